// The editor's start, its composition and its quit inside the test process.
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "music/Instrument.h"
#include "playback/PlaybackSetup.h"
#include "ui/containers/UITabGroup.h"

#include "ShellTestSupport.h"

namespace {

// The titles of the alerts shown, in order.
std::mutex sAlertsLock;
std::vector<std::string> sAlerts;

void RecordAlert(UIWindow* window)
{
	std::lock_guard<std::mutex> hold(sAlertsLock);
	sAlerts.push_back(window->Title());
}

class EditorTest : public testing::Test {
protected:
	void SetUp() override
	{
		{
			std::lock_guard<std::mutex> hold(sAlertsLock);
			sAlerts.clear();
		}
		SetAlertShownHook(RecordAlert);
	}
	void TearDown() override { SetAlertShownHook(nullptr); }

	std::vector<std::string> Alerts()
	{
		std::lock_guard<std::mutex> hold(sAlertsLock);
		return sAlerts;
	}

	// An edit of the composer, ended with its history version as every edit is.
	void Edit(const char* composer)
	{
		const std::string text = std::string("Composer set to '") + composer + "'";
		ASSERT_TRUE(EditSong(text.c_str(),
			[&](Composition* composition) { composition->SetComposer(composer); }));
	}

	HeadlessProgram fProgram;
};

}  // namespace

TEST_F(EditorTest, FirstStartSeedsTheFolderBuildsTheDefaultSongAndQuitsInOrder)
{
	ASSERT_TRUE(fProgram.Start());
	EditorWindow* editor = fProgram.Editor();
	EXPECT_TRUE(fProgram.Exists("DB/Chords.mvCHRD"));
	EXPECT_TRUE(fProgram.Exists("Themes/Default.mvTHEM"));

	UITabGroup* tabs = editor->MainTabGroup();
	ASSERT_NE(tabs, nullptr);
	const char* order[] = {"Composition", "Phrase Editor", "Progression Editor", "Mixer",
		"MIDI Import", "History", "Settings", "Support"};
	ASSERT_EQ(tabs->CountTabs(), 8);
	for (int32 i = 0; i < 8; i++)
		EXPECT_STREQ(tabs->TabAt(i)->label, order[i]);
	// The first start's welcome floats over the page; the splash is gone.
	EXPECT_EQ(editor->Window()->CountLayers(), 1);
	EXPECT_EQ(editor->SplashText(), nullptr);

	ASSERT_TRUE(LockSongForTest(editor));
	Composition* song = editor->CurrentComposition();
	EXPECT_STREQ(song->Name(), "Untitled");
	EXPECT_STREQ(song->Composer(), "Composer Name");
	EXPECT_EQ(song->FilePath(), nullptr);
	StructureUnit* root = song->RootUnit();
	EXPECT_EQ(root->InheritedTempo(), 120.0f);
	EXPECT_EQ(root->InheritedBeatsPerBar(), 4);
	EXPECT_STREQ(root->fScale.GetName(), "Major");
	StructureUnit* line = root->ChildAt(0)->ChildAt(0);
	ASSERT_EQ(line->CountChildren(), 4);
	const int32 roots[4] = {0, 5, 7, 0};
	for (int32 i = 0; i < 4; i++) {
		EXPECT_EQ(line->ChildAt(i)->fLength, 1024);
		EXPECT_STREQ(line->ChildAt(i)->fChord.GetName(), "Major");
		EXPECT_EQ(line->ChildAt(i)->fChord.GetRoot(), roots[i]);
	}
	ASSERT_EQ(song->CountTracks(), 1);
	// With the system's General MIDI font the default instrument sounds from it, not from a
	// MIDI port that may have nothing behind it.
	if (!FindDefaultSoundFont().empty()) {
		EXPECT_EQ(song->TrackAt(0)->GetInstrument()->fKind, kInstrumentKindSoundFont);
	}
	UnlockSongForTest(editor);

	// The untitled work is kept beside its recovery file from the first version on.
	EXPECT_TRUE(fProgram.Exists("Recovered.mvCOMP"));
	EXPECT_EQ(TheHistory().CountVersions(), 1);
	EXPECT_NE(fProgram.Read("SettingsV2/LastSession.txt").find("Recovered.mvCOMP"),
		std::string::npos);
	EXPECT_TRUE(fProgram.WritePicture(std::string(MELVANTA_BUILD_DIR) + "/editor-headless.png"));

	EXPECT_TRUE(fProgram.Quit());
	EXPECT_TRUE(Alerts().empty());
	EXPECT_FALSE(fProgram.Exists("SettingsV2/LastSession.txt"));
	EXPECT_FALSE(fProgram.Exists("Recovered.mvCOMP"));
	EXPECT_FALSE(fProgram.Exists("Recovered.mvCOMP.history"));
	PPreferenceFile settings("settings", fProgram.Path("SettingsV2").c_str(), false);
	EXPECT_EQ(settings.GetInt32("firsttime", 1), 0);
	EXPECT_STREQ(settings.GetString("lastver", ""), "2.2");
	EXPECT_EQ(settings.GetInt32("open_last", 1), 0);
	PRect frame;
	EXPECT_EQ(settings.CurrentMessage()->FindRect("win", &frame), P_OK);

	// The next start greets no more.
	ASSERT_TRUE(fProgram.Start());
	EXPECT_EQ(fProgram.Editor()->Window()->CountLayers(), 0);
	EXPECT_TRUE(fProgram.Quit());
}

TEST_F(EditorTest, QuitWithChangesAsksAndCancelOrAFailedSaveKeepsEverything)
{
	ASSERT_TRUE(fProgram.Start());
	Edit("Ann");
	EXPECT_TRUE(fProgram.Editor()->HasUnsavedChanges());

	PushAlertAnswer(2);  // Cancel
	EXPECT_FALSE(fProgram.Quit());
	ASSERT_NE(fProgram.Editor(), nullptr);

	// Yes with a file that cannot be written: the user is told and the quit goes no further.
	PushAlertAnswer(0);  // Yes, then OK to the failure
	PushAlertAnswer(0);
	UIFilePanelAnswer answer;
	answer.result = 0;
	answer.path = "/proc/melvanta-test-song";
	PushFilePanelAnswer(answer);
	EXPECT_FALSE(fProgram.Quit());
	ASSERT_NE(fProgram.Editor(), nullptr);
	EXPECT_EQ(fProgram.CompositionName(), "melvanta-test-song");
	const std::vector<std::string> alerts = Alerts();
	ASSERT_EQ(alerts.size(), 3u);
	EXPECT_EQ(alerts[2], "Save Error");
	EXPECT_TRUE(fProgram.Exists("Recovered.mvCOMP"));

	// No: the work is dropped and its recovery file with it.
	PushAlertAnswer(1);
	EXPECT_TRUE(fProgram.Quit());
	EXPECT_FALSE(fProgram.Exists("Recovered.mvCOMP"));
	EXPECT_FALSE(fProgram.Exists("SettingsV2/LastSession.txt"));
}

TEST_F(EditorTest, QuitWithChangesSavesAnUntitledSongUnderTheChosenNameWithItsHistory)
{
	ASSERT_TRUE(fProgram.Start());
	Edit("Ann");
	PushAlertAnswer(0);  // Yes
	UIFilePanelAnswer answer;
	answer.result = 0;
	answer.path = fProgram.Folder() + "/Ballad";
	PushFilePanelAnswer(answer);
	EXPECT_TRUE(fProgram.Quit());
	EXPECT_TRUE(fProgram.Exists("Ballad.mvCOMP"));
	EXPECT_TRUE(fProgram.Exists("Ballad.mvCOMP.history/index"));
	EXPECT_FALSE(fProgram.Exists("Recovered.mvCOMP"));
	EXPECT_FALSE(fProgram.Exists("Recovered.mvCOMP.history"));

	Composition saved;
	ASSERT_EQ(saved.Load(fProgram.Path("Ballad.mvCOMP").c_str()), P_OK);
	EXPECT_STREQ(saved.Name(), "Ballad");
	EXPECT_STREQ(saved.Composer(), "Ann");
	PPreferenceFile settings("settings", fProgram.Path("SettingsV2").c_str(), false);
	PMessage recent;
	ASSERT_EQ(settings.FindMessage("lastcomps", &recent), P_OK);
	EXPECT_NE(std::string(recent.GetString("path")).find("Ballad.mvCOMP"), std::string::npos);
}

TEST_F(EditorTest, OpenLastSavesAtQuitAndReopensWithoutAsking)
{
	ASSERT_TRUE(fProgram.SetUp());
	App::Settings()->SetInt32("open_last", 1, true);
	ASSERT_TRUE(fProgram.Start());
	Edit("Bea");
	EXPECT_TRUE(fProgram.Quit());
	EXPECT_TRUE(Alerts().empty());
	EXPECT_TRUE(fProgram.Exists("Untitled.mvCOMP"));
	EXPECT_FALSE(fProgram.Exists("Recovered.mvCOMP"));

	ASSERT_TRUE(fProgram.Start());
	EditorWindow* editor = fProgram.Editor();
	ASSERT_TRUE(LockSongForTest(editor));
	EXPECT_STREQ(editor->CurrentComposition()->Composer(), "Bea");
	ASSERT_NE(editor->CurrentComposition()->FilePath(), nullptr);
	UnlockSongForTest(editor);
	EXPECT_FALSE(editor->HasUnsavedChanges());
	EXPECT_TRUE(fProgram.Quit());
}

TEST_F(EditorTest, ATemplateStartsUntitledAndACrashMarkerWithoutItsFileStartsAnew)
{
	ASSERT_TRUE(fProgram.SetUp());
	{
		Composition song;
		song.SetName("Template Song");
		ASSERT_EQ(song.Save(fProgram.Path("default.mvCOMP").c_str()), P_OK);
	}
	// A crash left a marker whose file has gone since.
	std::filesystem::create_directories(fProgram.Path("SettingsV2"));
	const std::string gone = fProgram.Path("Gone.mvCOMP");
	std::ofstream(fProgram.Path("SettingsV2/LastSession.txt"), std::ios::binary) << gone << '\0';
	testing::internal::CaptureStderr();
	ASSERT_TRUE(fProgram.Start());
	const std::string told = testing::internal::GetCapturedStderr();
	EXPECT_NE(told.find("melvanta: Recovery not successful!"), std::string::npos) << told;
	EditorWindow* editor = fProgram.Editor();
	ASSERT_TRUE(LockSongForTest(editor));
	// The template's contents, untitled: saving can never write over the template.
	EXPECT_STREQ(editor->CurrentComposition()->Name(), "Untitled");
	EXPECT_EQ(editor->CurrentComposition()->FilePath(), nullptr);
	UnlockSongForTest(editor);
	EXPECT_TRUE(fProgram.Quit());
	EXPECT_TRUE(fProgram.Exists("default.mvCOMP"));
}

TEST_F(EditorTest, RecoveredWorkCountsAsUnsavedAndSkippingRecoveryLeavesItAlone)
{
	ASSERT_TRUE(fProgram.SetUp());
	// What a crash leaves: a song's file with a newer version in its history and the marker.
	const std::string path = fProgram.Path("Tune.mvCOMP");
	{
		Composition song;
		song.SetName("Tune");
		ASSERT_EQ(song.Save(path.c_str()), P_OK);
		History& history = TheHistory();
		history.Open(path.c_str());
		song.SetComposer("Before the crash");
		ASSERT_EQ(history.StoreComposition("Composer set", &song), P_OK);
		history.Flush(false);
	}
	ASSERT_TRUE(fProgram.Start(true));
	// Skipped: a new song; the crashed one's file and history stay as they were.
	EXPECT_EQ(fProgram.CompositionName(), "Untitled");
	EXPECT_TRUE(fProgram.Exists("Tune.mvCOMP.history/index"));
	EXPECT_TRUE(fProgram.Quit());

	TheHistory().SetBaseFolder(fProgram.Path("SettingsV2").c_str());
	TheHistory().Open(path.c_str());
	ASSERT_TRUE(fProgram.Start());
	EditorWindow* editor = fProgram.Editor();
	ASSERT_TRUE(LockSongForTest(editor));
	EXPECT_STREQ(editor->CurrentComposition()->Composer(), "Before the crash");
	EXPECT_NE(editor->CurrentComposition()->FilePath(), nullptr);
	UnlockSongForTest(editor);
	EXPECT_TRUE(editor->HasUnsavedChanges());
	PushAlertAnswer(1);
	EXPECT_TRUE(fProgram.Quit());
	EXPECT_EQ(Alerts().size(), 1u);
}
