// The editor's commands on a started editor in the test process: the composition files, undo,
// redo and revert with the history page, the transport, the shortcuts, the sound-file export,
// the recordings controls ask for, the phrase editor's undo list and the track rows.
#include "EditorCommands.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/mount.h>

#include <gtest/gtest.h>

#include "app/controls/MidiRecording.h"
#include "app/edits/SongEdit.h"
#include "app/inspectors/UIMetronomeInspector.h"
#include "app/inspectors/UITimelineInspector.h"
#include "app/inspectors/UITransportInspector.h"
#include "app/songview/SongView.h"
#include "audio/SoundFile.h"
#include "composition/History.h"
#include "composition/PlayerEvents.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/LooperTestSupport.h"
#include "framework/PContext.h"
#include "framework/PContextEvents.h"
#include "framework/PMessage.h"
#include "graphics/PBitmap.h"
#include "graphics/PText2.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "platform/PlatFile.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "support/Wait.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIStringItem.h"
#include "ui/containers/UITabGroup.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

#include "CompositionOverview.h"
#include "ShellTestSupport.h"
#include "TrackRowList.h"

namespace {

std::mutex sAlertsLock;
std::vector<std::string> sAlerts;

void RecordAlert(UIWindow* window)
{
	std::lock_guard<std::mutex> hold(sAlertsLock);
	sAlerts.push_back(window->Title());
}

// Notes of one beat on the composition's first track, every beat from the start for bars bars.
void PlaceNotes(Composition* composition, int32 bars)
{
	Track* track = composition->TrackAt(0);
	PlacedPhrase* placement = new PlacedPhrase();
	Phrase* phrase = placement->GetPhrase();
	phrase->SetLength(bars * 1024);
	for (int32 beat = 0; beat < bars * 4; beat++) {
		PhraseEvent event;
		event.fStart = beat * 256;
		event.fLength = 200;
		event.fKey = (int16)(60 + beat % 12);
		event.fIndex = (int8)event.fKey;
		event.fFlags = kEventAbsoluteForm;
		event.fLevel = 0.8f;
		event.fLevelCode = 100;
		phrase->AddEvent(event);
	}
	placement->SetLength(bars * 1024);
	if (track->AddPhrase(placement, 0) == 0)
		delete placement;
}

class EditorCommandsTest : public testing::Test {
protected:
	void SetUp() override
	{
		{
			std::lock_guard<std::mutex> hold(sAlertsLock);
			sAlerts.clear();
		}
		SetAlertShownHook(RecordAlert);
		ASSERT_TRUE(fProgram.Start());
		fEditor = fProgram.Editor();
	}

	void TearDown() override
	{
		if (fEditor != nullptr && fEditor->HasUnsavedChanges())
			PushAlertAnswer(1);
		EXPECT_TRUE(fProgram.Quit());
		SetAlertShownHook(nullptr);
	}

	bool Send(uint32 what, const char* file = nullptr)
	{
		PMessage message(what);
		if (file != nullptr)
			message.AddString("file", file);
		return EditorWindow::MessageReceived(fEditor, &message);
	}

	// A row of the history page selected as a click does it, with nothing painting the list;
	// with only, the others are deselected first.
	void Select(UIList* list, int32 index, bool only = false)
	{
		UIHierarchyLocker hierarchy(fEditor->Window());
		if (only)
			list->DeselectAll();
		list->SelectItemAt(index);
	}

	// An edit as the views make them: the change and its version in one edit.
	void Rename(const char* name)
	{
		const std::string text = std::string("Composition renamed to '") + name + "'";
		ASSERT_TRUE(
			EditSong(text.c_str(), [&](Composition* composition) { composition->SetName(name); }));
	}

	std::string Composer()
	{
		std::string composer;
		if (LockSongForTest(fEditor)) {
			composer = fEditor->CurrentComposition()->Composer();
			UnlockSongForTest(fEditor);
		}
		return composer;
	}

	void ShowPage(int32 page)
	{
		UITabGroup* tabs = fEditor->MainTabGroup();
		tabs->SelectTab(tabs->IndexOfTab(kEditorPageLabels[page]));
	}

	std::vector<std::string> Alerts()
	{
		std::lock_guard<std::mutex> hold(sAlertsLock);
		return sAlerts;
	}

	HeadlessProgram fProgram;
	EditorWindow* fEditor = nullptr;
};

std::string VersionName(int32 n)
{
	const char* text = nullptr;
	(void)TheHistory().GetVersionInfo(n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
		&text, nullptr, nullptr);
	return text != nullptr ? text : "";
}

// Counts what the context hears of an event, on whichever thread publishes it.
void CountEvent(Context* listener, const char* event, std::atomic<int32>* count)
{
	listener->SubscribeEvent(
		event,
		[](void* cookie, Context*, void*, int32, PMessage*) {
			++*static_cast<std::atomic<int32>*>(cookie);
		},
		count);
}

}  // namespace

// #pragma mark - files

TEST_F(EditorCommandsTest, NewSaveAsSaveAndOpenKeepTheCompositionAndItsHistory)
{
	Rename("Sketch");
	// New with unsaved work asks; No drops it.
	PushAlertAnswer(1);
	ASSERT_TRUE(Send(kNewComposition));
	EXPECT_EQ(fProgram.CompositionName(), "Untitled");
	EXPECT_EQ(TheHistory().CountVersions(), 1);
	EXPECT_EQ(VersionName(0), "Project created");
	EXPECT_FALSE(fEditor->HasUnsavedChanges());
	AudioRenderer* engine = fEditor->AudioEngine();
	ASSERT_EQ(engine->SourceAt(0), fEditor->SongPlayer());
	ASSERT_TRUE(LockSongForTest(fEditor));
	EXPECT_EQ(fEditor->SongPlayer()->GetComposition(), fEditor->CurrentComposition());
	UnlockSongForTest(fEditor);

	// Save As: the extension is appended and an untitled composition takes the file's name.
	UIFilePanelAnswer answer;
	answer.result = 0;
	answer.path = fProgram.Folder() + "/Ballad";
	PushFilePanelAnswer(answer);
	ASSERT_TRUE(Send(kSaveCompositionAs));
	EXPECT_TRUE(fProgram.Exists("Ballad.mvCOMP"));
	EXPECT_EQ(fProgram.CompositionName(), "Ballad");
	EXPECT_EQ(fEditor->Window()->Title(), std::string("Ballad - Melvanta 2.2"));
	EXPECT_FALSE(fEditor->HasUnsavedChanges());
	ASSERT_GT(fEditor->CountRecentCompositions(), 0);
	EXPECT_STREQ(fEditor->RecentCompositionAt(fEditor->CountRecentCompositions() - 1)->path,
		fProgram.Path("Ballad.mvCOMP").c_str());

	// Save writes to that file without asking again (no panel answer is there to give).
	ASSERT_TRUE(EditSong("Composer set to 'Ann'",
		[](Composition* composition) { composition->SetComposer("Ann"); }));
	EXPECT_TRUE(fEditor->HasUnsavedChanges());
	ASSERT_TRUE(Send(kSaveComposition));
	EXPECT_FALSE(fEditor->HasUnsavedChanges());
	Composition saved;
	ASSERT_EQ(saved.Load(fProgram.Path("Ballad.mvCOMP").c_str()), P_OK);
	EXPECT_STREQ(saved.Composer(), "Ann");
	const int32 versions = TheHistory().CountVersions();

	// Open brings it back with the history kept beside it.
	ASSERT_TRUE(Send(kNewComposition));
	EXPECT_EQ(fProgram.CompositionName(), "Untitled");
	ASSERT_TRUE(Send(kOpenComposition, fProgram.Path("Ballad.mvCOMP").c_str()));
	EXPECT_EQ(fProgram.CompositionName(), "Ballad");
	EXPECT_EQ(Composer(), "Ann");
	EXPECT_EQ(TheHistory().CountVersions(), versions);
	EXPECT_FALSE(fEditor->HasUnsavedChanges());
	EXPECT_EQ(fEditor->Window()->Title(), std::string("Ballad - Melvanta 2.2"));

	// A file that is no composition changes nothing and says so.
	std::ofstream(fProgram.Path("junk.mvCOMP")) << "not a composition";
	ASSERT_TRUE(Send(kOpenComposition, fProgram.Path("junk.mvCOMP").c_str()));
	EXPECT_EQ(fProgram.CompositionName(), "Ballad");
	EXPECT_EQ(fEditor->LastPopupText().rfind("The composition could not be opened", 0), 0u);
}

TEST_F(EditorCommandsTest, AHistoryIndexRepairedWhenASongIsOpenedFromThePanelIsTold)
{
	ASSERT_EQ(fEditor->SaveAs(fProgram.Path("Ballad.mvCOMP").c_str()), P_OK);
	ASSERT_TRUE(Send(kNewComposition));
	// A record torn at the index's end: the index is repaired and the torn one kept aside.
	std::ofstream(fProgram.Path("Ballad.mvCOMP.history/index"), std::ios::binary | std::ios::app)
		<< "tor";
	UIFilePanelAnswer answer;
	answer.result = 0;
	answer.path = fProgram.Path("Ballad.mvCOMP");
	PushFilePanelAnswer(answer);
	PushAlertAnswer(0);
	const size_t before = Alerts().size();
	ASSERT_TRUE(Send(kOpenComposition));
	EXPECT_EQ(fProgram.CompositionName(), "Ballad");
	const std::vector<std::string> alerts = Alerts();
	ASSERT_EQ(alerts.size(), before + 1);
	EXPECT_EQ(alerts.back(), "Damaged Files");
	EXPECT_TRUE(fProgram.Exists("Ballad.mvCOMP.history/index.damaged"));
}

// An edit made outside the editor's own commands (an inspector's, the chord palette's) shows on
// the Composition page with its version.
TEST_F(EditorCommandsTest, EveryVersionRefreshesTheCompositionPage)
{
	ASSERT_NE(fEditor->Overview(), nullptr);
	Rename("Evening Song");
	ASSERT_TRUE(fEditor->Window()->LockHierarchy());
	const std::string heading = fEditor->Overview()->Heading();
	fEditor->Window()->UnlockHierarchy();
	EXPECT_EQ(heading, "Evening Song");
}

TEST_F(EditorCommandsTest, ASaveThatFindsTheDiskFullKeepsTheEarlierFileWhole)
{
	const std::string disk = fProgram.Path("tiny");
	std::filesystem::create_directory(disk);
	if (mount("melvanta-test", disk.c_str(), "tmpfs", 0, "size=96k") != 0)
		GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
	const std::string path = disk + "/Song.mvCOMP";
	ASSERT_EQ(fEditor->SaveAs(path.c_str()), P_OK);
	std::ifstream before(path, std::ios::binary);
	const std::string earlier((std::istreambuf_iterator<char>(before)), {});
	// Enough notes that the next save no longer fits.
	ASSERT_TRUE(
		EditSong("Notes added", [](Composition* composition) { PlaceNotes(composition, 1200); }));
	PushAlertAnswer(0);
	ASSERT_TRUE(Send(kSaveComposition));
	const std::vector<std::string> alerts = Alerts();
	ASSERT_FALSE(alerts.empty());
	EXPECT_EQ(alerts.back(), "Save Error");
	std::ifstream after(path, std::ios::binary);
	EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), earlier);
	EXPECT_TRUE(fEditor->HasUnsavedChanges());
	EXPECT_EQ(umount2(disk.c_str(), MNT_DETACH), 0);
}

TEST_F(EditorCommandsTest, MidiExportWritesTheFileOrSaysWhyNot)
{
	const std::string path = fProgram.Path("song.mid");
	ASSERT_TRUE(Send(kExportMidi, path.c_str()));
	EXPECT_TRUE(fProgram.Exists("song.mid"));
	ASSERT_TRUE(Send(kExportMidi, "/proc/no/such/folder/song.mid"));
	EXPECT_EQ(fEditor->LastPopupText().rfind("Error When Exporting The MIDI File!", 0), 0u);
}

// #pragma mark - undo, redo, revert and the history page

TEST_F(EditorCommandsTest, UndoRedoAndRevertMoveThroughTheVersionsOnlyWhereAllowed)
{
	for (const char* name : {"A", "B", "C"})
		Rename(name);
	ASSERT_TRUE(Send(kHistoryUndo));
	EXPECT_EQ(fProgram.CompositionName(), "B");
	ASSERT_TRUE(Send(kHistoryUndo));
	EXPECT_EQ(fProgram.CompositionName(), "A");
	ASSERT_TRUE(Send(kHistoryRedo));
	EXPECT_EQ(fProgram.CompositionName(), "B");
	EXPECT_EQ(fEditor->AudioEngine()->SourceAt(0), fEditor->SongPlayer());
	// A saved song stays saved to its file across the steps.
	ASSERT_EQ(fEditor->SaveAs(fProgram.Path("Steps.mvCOMP").c_str()), P_OK);
	ASSERT_TRUE(Send(kHistoryUndo));
	ASSERT_TRUE(LockSongForTest(fEditor));
	EXPECT_STREQ(fEditor->CurrentComposition()->FilePath(), fProgram.Path("Steps.mvCOMP").c_str());
	UnlockSongForTest(fEditor);
	ASSERT_TRUE(Send(kHistoryRedo));

	// Another page takes no history step.
	ShowPage(kPageMixer);
	ASSERT_TRUE(Send(kHistoryUndo));
	EXPECT_EQ(fProgram.CompositionName(), "B");
	ShowPage(kPageComposition);

	// Nothing moves while the song plays.
	fEditor->StartPlayback();
	ASSERT_TRUE(fEditor->IsPlaying());
	ASSERT_TRUE(Send(kHistoryUndo));
	EXPECT_EQ(fProgram.CompositionName(), "B");
	EXPECT_EQ(fEditor->LastPopupText(), "Undo is not allowed during playback!");
	fEditor->StopPlayback();

	// A version that cannot be read leaves the composition and the history where they were.
	const int32 current = TheHistory().CurrentVersionID();
	const int32 previous = TheHistory().PreviousOnBranch(-1);
	const std::string file = PlatToSystemPath(
		(std::string(TheHistory().HistoryFolder()) + "/" + std::to_string(previous)).c_str());
	ASSERT_TRUE(std::filesystem::exists(file)) << file;
	std::ofstream(file, std::ios::binary | std::ios::trunc) << "damaged";
	ASSERT_TRUE(Send(kHistoryUndo));
	EXPECT_EQ(fProgram.CompositionName(), "B");
	EXPECT_EQ(TheHistory().CurrentVersionID(), current);
	EXPECT_EQ(fEditor->LastPopupText(), "Undo: Invalid Composition File!");

	// Revert loads the version selected on the history page.
	ShowPage(kPageHistory);
	UIList* list = fEditor->HistoryPage().List();
	ASSERT_GE(list->CountItems(), 4);
	Select(list, 0);
	ASSERT_TRUE(Send(kHistoryRevert));
	EXPECT_EQ(fProgram.CompositionName(), "Untitled");
	EXPECT_EQ(TheHistory().CurrentVersionID(), (int32)(intptr_t)list->ItemAt(0)->Data());
}

TEST_F(EditorCommandsTest, TheHistoryPageShowsBranchesMarksAndTheCommandsThatApply)
{
	ShowPage(kPageHistory);
	for (const char* name : {"A", "B", "C", "D"})
		Rename(name);
	ASSERT_TRUE(Send(kHistoryUndo));
	ASSERT_TRUE(Send(kHistoryUndo));
	UIList* list = fEditor->HistoryPage().List();
	ASSERT_EQ(list->CountItems(), 5);
	for (int32 i = 0; i < 5; i++) {
		UIStringItem* row = static_cast<UIStringItem*>(list->ItemAt(i));
		EXPECT_EQ(row->ParentItem(), nullptr);
		const std::string text = row->Text();
		EXPECT_EQ(text.size() >= 2 && text.compare(text.size() - 2, 2, " >") == 0, i == 2) << i;
	}
	EXPECT_STREQ(static_cast<UIStringItem*>(list->ItemAt(2))->ColumnTextObject()->Text(),
		"Composition renamed to 'B'");
	// The names stand right of the widest time, marked or not.
	for (int32 i = 0; i < list->CountItems(); i++) {
		UIStringItem* row = static_cast<UIStringItem*>(list->ItemAt(i));
		int32 width = 0;
		row->TextObject()->GetPreferredSize(&width, nullptr);
		EXPECT_GT(row->ColumnOffset(), (float)width) << i;
	}
	EXPECT_TRUE(fEditor->HistoryPage().Button(0)->IsEnabled());
	EXPECT_TRUE(fEditor->HistoryPage().Button(1)->IsEnabled());

	// Latest only: the one end of the one branch.
	PMessage latest(kHistoryLatestOnly);
	latest.AddInt32("state", 1);
	ASSERT_TRUE(EditorWindow::MessageReceived(fEditor, &latest));
	EXPECT_EQ(list->CountItems(), 1);
	PMessage all(kHistoryLatestOnly);
	ASSERT_TRUE(EditorWindow::MessageReceived(fEditor, &all));
	EXPECT_EQ(list->CountItems(), 5);

	// An edit after going back starts a branch under the version it came from; a continuous
	// change shows without its mark.
	ASSERT_TRUE(EditSong("*Phrase variation parameter changed",
		[](Composition* composition) { composition->SetComposer("Dragged"); }));
	ASSERT_EQ(list->CountItems(), 6);
	UIStringItem* branch = static_cast<UIStringItem*>(list->ItemAt(3));
	ASSERT_NE(branch->ParentItem(), nullptr);
	EXPECT_EQ(branch->ParentItem(), list->ItemAt(2));
	EXPECT_STREQ(branch->ColumnTextObject()->Text(), "Phrase variation parameter changed");

	// The current version cannot be removed; another one goes at once.
	Select(list, list->IndexOf(branch));
	EditorHistoryPage::OnSelection(list, UI_LIST_SELECTED, 0);
	EXPECT_FALSE(fEditor->HistoryPage().Button(4)->IsEnabled());
	ASSERT_TRUE(Send(kHistoryRemove));
	EXPECT_EQ(list->CountItems(), 6);
	Select(list, 0, true);
	EditorHistoryPage::OnSelection(list, UI_LIST_SELECTED, 0);
	EXPECT_TRUE(fEditor->HistoryPage().Button(4)->IsEnabled());
	ASSERT_TRUE(Send(kHistoryRemove));
	EXPECT_EQ(list->CountItems(), 5);
}

TEST_F(EditorCommandsTest, RemovingLaterVersionsAroundTheCurrentOneReloadsTheComposition)
{
	ShowPage(kPageHistory);
	for (const char* name : {"A", "B", "C"})
		Rename(name);
	UIList* list = fEditor->HistoryPage().List();
	ASSERT_EQ(list->CountItems(), 4);
	// "A" selected, "C" current: the later versions go and "A" is what the editor shows.
	Select(list, 1);
	PushAlertAnswer(0);
	ASSERT_TRUE(Send(kHistoryRemoveLater));
	EXPECT_EQ(list->CountItems(), 2);
	EXPECT_EQ(fProgram.CompositionName(), "A");
	// Cancel asks and keeps everything.
	Select(list, 0);
	PushAlertAnswer(1);
	ASSERT_TRUE(Send(kHistoryRemoveLater));
	EXPECT_EQ(list->CountItems(), 2);
	// A root above the current version keeps it; one below it is refused with a reason.
	Select(list, 1, true);
	PushAlertAnswer(0);
	ASSERT_TRUE(Send(kHistoryRemoveEarlier));
	EXPECT_EQ(list->CountItems(), 1);
}

TEST(HistoryDeletion, RemovingAForkKeepsItsBranchesLinkedToTheTree)
{
	History history;
	history.Open(nullptr);
	const char data[] = "v";
	for (int32 i = 0; i < 3; i++)
		ASSERT_EQ(history.AddVersion("main", data, sizeof(data)), P_OK);
	// Back to version 2, then a branch from it.
	ASSERT_EQ(history.SelectVersion(2, nullptr, nullptr), P_OK);
	ASSERT_EQ(history.AddVersion("branch", data, sizeof(data)), P_OK);
	const int32 branch = history.CurrentVersionID();
	EXPECT_EQ(history.PreviousOnBranch(branch), 2);
	history.DeleteVersion(2);
	EXPECT_EQ(history.PreviousOnBranch(branch), 1);
	EXPECT_EQ(history.SelectVersion(1, nullptr, nullptr), P_OK);
}

// #pragma mark - transport

TEST_F(EditorCommandsTest, TheStartPreparesWhatPlaysAndSpaceRendersNoUneditedTrackAgain)
{
	// The serials of the renders the player would play now, by track ID; a render made for
	// the call itself has a serial past the probe's.
	Composition* song = fEditor->CurrentComposition();
	ASSERT_NE(song, nullptr);
	// Read under the song lock: the song view draws the placements meanwhile.
	auto published = [&] {
		std::vector<std::pair<int32, uint32>> serials;
		if (!LockSongForTest(fEditor))
			return serials;
		(void)song->PrepareWindows([&](Track* track, std::shared_ptr<const PlayerEvents> events) {
			if (track->ID() != kMetronomeTrackID && events != nullptr)
				serials.emplace_back(track->ID(), events->Serial());
		});
		UnlockSongForTest(fEditor);
		return serials;
	};
	// The start made them, before the probe, once the window came to the start's last request.
	ASSERT_TRUE(RunOnLooper(fEditor->Window(), [] {}));
	const PlayerEvents probe;
	const std::vector<std::pair<int32, uint32>> opened = published();
	ASSERT_FALSE(opened.empty());
	for (const auto& [id, serial] : opened)
		EXPECT_LT(serial, probe.Serial()) << "track " << id << " was rendered only now";

	// An edit hands its track over as it ends; Space then renders no track again that the play
	// does not change, and the tracks' event buffers are filled behind the player's start.
	{
		SongEdit edit;
		PlaceNotes(edit.Song(), 2);
		edit.MarkChanged();
		edit.TellPlayer();
	}
	const std::vector<std::pair<int32, uint32>> edited = published();
	EXPECT_NE(edited, opened);
	fEditor->StartPlayback();
	EXPECT_TRUE(fEditor->IsPlaying());
	EXPECT_EQ(published(), edited);
	EXPECT_GT(song->TrackAt(0)->CurrentEventBuffer()->CountEvents(), 0);
	fEditor->StopPlayback();
}

TEST_F(EditorCommandsTest, PlayStartsFromTheCursorOrTheSelectionAndStopStepsBack)
{
	// The play cursor is the song view's, the switches the transport's, the region the
	// timeline's.
	SongView* view = fEditor->GetSongView();
	UITransportInspector* transport = TransportInspector();
	UITimelineInspector* timeline = TimelineInspector();
	ASSERT_NE(view, nullptr);
	ASSERT_NE(transport, nullptr);
	ASSERT_NE(timeline, nullptr);
	UIButton* play = transport->ButtonAt(UITransportInspector::kPlayButton);
	auto playValue = [&] {
		UIHierarchyLocker locker(fEditor->Window());
		return play->Value();
	};
	// The play cursor's thread tells the transport of each stop within a period of 25 ms; the
	// notice moves the cursor to where the play ended, and the transport then tells the
	// program the play stopped. A case that set the cursor before that notice came would find
	// it moved: each stop waits for the notice of its own play.
	// Gone before the count it adds to, also when a check below ends the test early.
	std::atomic<int32> stopped{0};
	std::unique_ptr<Context> listener;
	{
		ASSERT_TRUE(fEditor->Window()->Lock());
		listener = std::make_unique<Context>(fEditor->RootContext(), "listener", false);
		fEditor->Window()->Unlock();
	}
	CountEvent(listener.get(), "PlaybackStopped", &stopped);
	auto stopAndSettle = [&] {
		const int32 before = stopped.load();
		fEditor->StopPlayback();
		EXPECT_TRUE(WaitUntil([&] { return stopped.load() > before; }));
	};
	struct Case {
		bool selectionOnly;
		int32 rangeStart, rangeEnd;
		EditorPlayStart expected;
	};
	const Case cases[] = {
		{true, 1024, 4096, {1024, 1024, 4096, false}},
		{true, 2048, 2048, {512, 0, -1, false}},
		{false, 1024, 4096, {512, 0, -1, false}},
	};
	for (const Case& test : cases) {
		// The cursor stays where the last play stopped: each case sets it again.
		view->SetTimelinePosition(512, false, true);
		timeline->SetRegion(true, test.rangeStart, test.rangeEnd);
		transport->UpdateTransportButtons(false, test.selectionOnly);
		fEditor->StartPlayback();
		EXPECT_TRUE(fEditor->IsPlaying());
		EXPECT_EQ(playValue(), 1);
		const EditorPlayStart& start = fEditor->LastPlayStart();
		EXPECT_EQ(start.start, test.expected.start) << test.rangeStart;
		EXPECT_EQ(start.loopStart, test.expected.loopStart) << test.rangeStart;
		EXPECT_EQ(start.end, test.expected.end) << test.rangeStart;
		stopAndSettle();
		EXPECT_EQ(playValue(), 0);
	}

	// A start right after a stop: the late notice of that stop (which the pause lets come)
	// leaves the new play alone.
	fEditor->StartPlayback();
	ASSERT_TRUE(WaitUntil([&] { return view->IsFollowingPlayback(); }));
	fEditor->StopPlayback();
	fEditor->StartPlayback();
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_TRUE(fEditor->IsPlaying());
	EXPECT_EQ(playValue(), 1);
	stopAndSettle();

	// The end of the play before, handled (here at once) while a start is under way (counted,
	// its button shown, the player not yet started): the button and the cursor stay.
	{
		view->SetTimelinePosition(768, false, true);
		const uint32 ended = view->PlaySerial();
		view->NotePlayStarting();
		transport->SetPlayButtonValue(1);
		PMessage late(kTransportEnded);
		(void)late.AddInt32("newpos", 3072);
		(void)late.AddInt32("serial", (int32)ended);
		(void)transport->PostMessage(&late, false);
		EXPECT_EQ(playValue(), 1);
		EXPECT_EQ(view->TimelinePosition(), 768);
		// The end of the play that is current is taken.
		PMessage current(kTransportEnded);
		(void)current.AddInt32("newpos", 3072);
		(void)current.AddInt32("serial", (int32)view->PlaySerial());
		(void)transport->PostMessage(&current, false);
		EXPECT_EQ(playValue(), 0);
		EXPECT_EQ(view->TimelinePosition(), 3072);
	}

	// Stop while stopped: to the region's start, then to the song's.
	timeline->SetRegion(true, 2048, 8192);
	view->SetTimelinePosition(5000, false, true);
	fEditor->StopPlayback();
	EXPECT_EQ(view->TimelinePosition(), 2048);
	fEditor->StopPlayback();
	EXPECT_EQ(view->TimelinePosition(), 0);

	// Every start prepares the metronome's hidden track, heard only while the metronome is on.
	transport->UpdateTransportButtons(false, false);
	auto metronome = [&]() {
		Track* track = nullptr;
		int32 count = 0;
		if (LockSongForTest(fEditor)) {
			Composition* composition = fEditor->CurrentComposition();
			track = composition->FindTrackByID(kMetronomeTrackID);
			count = composition->CountTracks();
			UnlockSongForTest(fEditor);
		}
		return std::make_pair(track, count);
	};
	const int32 tracks = metronome().second;
	fEditor->StartPlayback();
	fEditor->StopPlayback();
	ASSERT_NE(metronome().first, nullptr);
	EXPECT_TRUE(metronome().first->IsMuted());
	MetronomeInspector()->SetMetronomeOn(true);
	for (int32 i = 0; i < 2; i++) {
		fEditor->StartPlayback();
		fEditor->StopPlayback();
	}
	EXPECT_FALSE(metronome().first->IsMuted());
	// One track, refilled: the starts above made it already.
	EXPECT_EQ(metronome().second, tracks);
	MetronomeInspector()->SetMetronomeOn(false);
	fEditor->StartPlayback();
	fEditor->StopPlayback();
	EXPECT_TRUE(metronome().first->IsMuted());
}

// #pragma mark - shortcuts

namespace {

struct Received {
	std::mutex lock;
	std::vector<uint32> codes;
};

bool Capture(void* cookie, PMessage* message)
{
	Received* received = static_cast<Received*>(cookie);
	std::lock_guard<std::mutex> hold(received->lock);
	received->codes.push_back(message->what);
	return true;
}

// What the inspector contexts of the test received; their handler gets no cookie of its own.
Received* sInspectors = nullptr;

bool CaptureInContext(void*, PMessage* message)
{
	// The inspectors' contexts also hear the editor's events; the keys' commands are looked for.
	if (message->what == P_CONTEXT_EVENT)
		return true;
	return sInspectors != nullptr && Capture(sInspectors, message);
}

}  // namespace

TEST_F(EditorCommandsTest, KeysPostTheirCommandsToTheWindowAndTheInspectors)
{
	Received window;
	// The window's thread walks its handlers and writes the root's state under its looper lock.
	ASSERT_TRUE(fEditor->Window()->Lock());
	for (uint32 what :
		{kHistoryUndo, kHistoryRedo, kSaveComposition, kSaveCompositionAs, kExportMidi})
		(void)fEditor->Window()->AddHandler(what, Capture, &window);
	// The transport's keys reach the transport inspector, which tells the program.
	std::atomic<int32> started{0};
	std::atomic<int32> stopped{0};
	Context* listener = new Context(fEditor->RootContext(), "listener", false);
	fEditor->Window()->Unlock();
	CountEvent(listener, "PlaybackStarted", &started);
	CountEvent(listener, "PlaybackStopped", &stopped);
	// The editor's own track and phrase inspectors: what they answer themselves shows in the
	// song, what they leave to their context's handler is listened to.
	Received inspectors;
	Context* contexts[2] = {};
	ContextHandlerFunc handlers[2] = {};
	const char* names[2] = {"Track", "Phrase"};
	for (int32 i = 0; i < 2; i++) {
		contexts[i] = fEditor->RootContext()->FindChildByName(names[i]);
		ASSERT_NE(contexts[i], nullptr) << names[i];
		handlers[i] = contexts[i]->HandlerFunction();
		contexts[i]->SetHandler(CaptureInContext);
	}
	sInspectors = &inspectors;
	// The song's own tracks: Space's start adds the metronome's hidden one.
	auto tracks = [&]() {
		int32 count = -1;
		if (LockSongForTest(fEditor)) {
			Composition* composition = fEditor->CurrentComposition();
			count = 0;
			for (int32 i = 0; i < composition->CountTracks(); i++)
				count += composition->TrackAt(i)->ID() != kMetronomeTrackID ? 1 : 0;
			UnlockSongForTest(fEditor);
		}
		return count;
	};
	const int32 tracksBefore = tracks();

	const struct {
		int32 key;
		UIModifier modifiers;
	} keys[] = {{'Z', UIModifier::kNone}, {'Y', UIModifier::kNone}, {'S', UIModifier::kNone},
		{'S', UIModifier::kShift}, {'E', UIModifier::kNone}, {' ', UIModifier::kNone},
		{10, UIModifier::kNone}, {27, UIModifier::kNone}, {'-', UIModifier::kNone},
		{'A', UIModifier::kNone}, {'C', UIModifier::kNone}, {'V', UIModifier::kNone},
		{'Q', UIModifier::kNone}};
	// A key is handled under the window's looper lock, as its thread handles it.
	for (const auto& key : keys) {
		ASSERT_TRUE(fEditor->Window()->Lock());
		fEditor->HandleKeyDown(UIKeyEvent(key.key, key.modifiers));
		fEditor->Window()->Unlock();
	}
	const std::vector<uint32> expected = {kHistoryUndo, kHistoryRedo, kSaveComposition,
		kSaveCompositionAs, kExportMidi};
	(void)WaitUntil([&] {
		const bool added = tracks() > tracksBefore;
		std::lock_guard<std::mutex> hold(window.lock);
		return window.codes.size() >= expected.size() && added;
	});
	{
		std::lock_guard<std::mutex> hold(window.lock);
		EXPECT_EQ(window.codes, expected);
	}
	{
		std::lock_guard<std::mutex> hold(inspectors.lock);
		EXPECT_EQ(inspectors.codes, std::vector<uint32>{FourCC('M', 'i', 'n', '!')});
	}
	// A: the track inspector added a track.
	EXPECT_EQ(tracks(), tracksBefore + 1);
	for (int32 i = 0; i < 2; i++)
		contexts[i]->SetHandler(handlers[i]);
	// Space started, Enter and Esc stopped; the play cursor's thread may tell of that stop once
	// more when it sees it.
	EXPECT_EQ(started.load(), 1);
	EXPECT_GE(stopped.load(), 2);
	EXPECT_LE(stopped.load(), 3);
	// Its end stores its state in the settings, which the window's handlers write too (the plug-in
	// library's scan among them): under the window's lock, as it was made.
	ASSERT_TRUE(fEditor->Window()->Lock());
	delete listener;
	fEditor->Window()->Unlock();
	sInspectors = nullptr;
}

// #pragma mark - sound files

TEST_F(EditorCommandsTest, SoundFilesHoldTheWholeSongAndItsReleaseOrAreNotWritten)
{
	ASSERT_TRUE(
		EditSong("Notes added", [](Composition* composition) { PlaceNotes(composition, 2); }));
	AudioRenderer* engine = fEditor->AudioEngine();
	const int32 rate = engine->SampleRate();
	// Two bars at 120 beats a minute: four seconds at the engine's rate, as the tempo map has it.
	const int64 song = 4 * (int64)rate;
	ASSERT_TRUE(LockSongForTest(fEditor));
	EXPECT_EQ(fEditor->CurrentComposition()->TickToTime(2048), song);
	UnlockSongForTest(fEditor);
	for (const bool wav : {true, false}) {
		const std::string path = fProgram.Path(wav ? "song.wav" : "song.aiff");
		ASSERT_TRUE(Send(wav ? kExportWav : kExportAiff, path.c_str()));
		SoundFile file(path.c_str(), wav ? kSoundFileTypeWav : kSoundFileTypeAiff, kSoundFileRead);
		ASSERT_EQ(file.InitCheck(), P_OK) << path;
		ASSERT_NE(file.Format(), nullptr);
		EXPECT_EQ(file.Format()->channels, 2);
		EXPECT_EQ(file.Format()->bitsPerSample, 16);
		EXPECT_EQ((int32)file.Format()->sampleRate, rate);
		std::vector<int16_t> samples;
		std::vector<int16_t> block(2 * 4096);
		int64 count = 4096;
		while (file.ReadFrames(block.data(), &count) == P_OK && count > 0) {
			samples.insert(samples.end(), block.begin(), block.begin() + 2 * count);
			count = 4096;
		}
		const int64 frames = (int64)samples.size() / 2;
		EXPECT_GE(frames, song) << path;
		EXPECT_LE(frames, song + 11 * (int64)rate) << path;
		double loud = 0, end = 0;
		for (int64 i = 0; i < 2 * rate; i++)
			loud = std::fmax(loud, std::abs((double)samples[(size_t)i]));
		for (int64 i = 2 * frames - rate / 4; i < 2 * frames; i++)
			end = std::fmax(end, std::abs((double)samples[(size_t)i]));
		EXPECT_GT(loud, 300) << "the song sounds";
		EXPECT_LT(end, 30) << "the release has died away";
	}
	EXPECT_FALSE(engine->IsSuspended());

	// A file that cannot be made: said at once, the engine left as it was.
	ASSERT_TRUE(Send(kExportWav, "/proc/no/such/folder/song.wav"));
	EXPECT_EQ(fEditor->LastPopupText(), "Could not create sound file!");
	EXPECT_FALSE(engine->IsSuspended());
	EXPECT_FALSE(engine->IsRenderingOffline());
}

// #pragma mark - recordings and services

namespace {

struct Recorded {
	int32 calls = 0;
	int32 count = -1;
};

void OnRecorded(void* instance, uint32* events, int32 count, int32)
{
	Recorded* recorded = static_cast<Recorded*>(instance);
	recorded->calls++;
	recorded->count = count;
	delete[] events;
}

}  // namespace

TEST_F(EditorCommandsTest, OneMidiRecordingRunsAtATimeForTheControlThatAskedForIt)
{
	Recorded recorded;
	auto request = [&](bool withCallback, int32 state) {
		PMessage message(kMidiRecordRequestWhat);
		if (state >= 0)
			message.AddInt32("state", state);
		message.AddPointer("recorder_instance", &recorded);
		if (withCallback)
			message.AddPointer("recorder_callback", (void*)OnRecorded);
		message.AddInt32("stop_seconds", 1);
		(void)EditorWindow::MessageReceived(fEditor, &message);
	};
	// Without a callback nothing starts.
	request(false, 1);
	EXPECT_EQ(fEditor->Recording().Recorder(), nullptr);
	request(true, -1);
	EXPECT_EQ(fEditor->Recording().Recorder(), &recorded);
	// Any request while one runs ends it and hands the events over.
	request(true, 0);
	EXPECT_EQ(fEditor->Recording().Recorder(), nullptr);
	EXPECT_EQ(recorded.calls, 1);
	EXPECT_EQ(recorded.count, 0);
	// A control that goes away is never called back.
	request(true, -1);
	fEditor->ForgetMidiRecorder(&recorded);
	EXPECT_EQ(fEditor->Recording().Recorder(), nullptr);
	request(true, -1);
	EXPECT_EQ(fEditor->Recording().Recorder(), &recorded);
	fEditor->ForgetMidiRecorder(&recorded);
	EXPECT_EQ(recorded.calls, 1);

	EXPECT_EQ(fEditor->IntSetting("deselect_other_phrases", 7), 1);
	EXPECT_EQ(fEditor->IntSetting("no such key", 7), 7);
}

TEST_F(EditorCommandsTest, AMidiImportShowsItsTracksInTheSongView)
{
	SongView* view = fEditor->GetSongView();
	ASSERT_NE(view, nullptr);
	// Read on the window's thread, after what it was sent: the import's structure change
	// builds the lanes again there.
	auto trackLanes = [&]() {
		int32 count = 0;
		EXPECT_TRUE(RunOnLooper(fEditor->Window(), [&] {
			for (int32 i = 0; i < view->CountLanes(); i++)
				count += view->LaneRecordAt(i)->kind == kLaneTrack ? 1 : 0;
		}));
		return count;
	};
	const int32 before = trackLanes();
	ASSERT_GT(before, 0);

	// Tracks imported into the open composition: its lanes are built again.
	ASSERT_TRUE(LockSongForTest(fEditor));
	(void)fEditor->CurrentComposition()->AddTrack(nullptr);
	UnlockSongForTest(fEditor);
	ASSERT_TRUE(Send(kImportedComposition));
	EXPECT_EQ(trackLanes(), before + 1);

	// An imported composition of its own takes the open one's place in the view.
	Composition* imported = new Composition();
	for (int32 i = 0; i < 3; i++)
		(void)imported->AddTrack(nullptr);
	PMessage message(kImportedComposition);
	message.AddPointer("song", imported);
	ASSERT_TRUE(EditorWindow::MessageReceived(fEditor, &message));
	EXPECT_EQ(view->GetComposition(), imported);
	EXPECT_EQ(trackLanes(), 3);
	EXPECT_EQ(LastVersionText(), "MIDI file imported");
}

// #pragma mark - track rows

TEST(TrackRowList, WholeRowsOnlyTheLastStandingForTheRestAndGapsHitNothing)
{
	TrackRowList rows(100, 20, 2);
	int32 items[6];
	for (int32 i = 0; i < 6; i++)
		rows.AddRow("Track", &items[i], 0xFF3080C0, i == 1, i == 2);
	std::vector<uint32> pixels(120 * 140, 0xFFFFFFFF);
	PBitmap bitmap(PRect(0, 0, 120, 140), 4, pixels.data());
	rows.Draw(&bitmap, PPoint(0, 0), 100);
	// Rows at 0, 22, 44 and 66; the fourth stands for the three that do not fit.
	EXPECT_TRUE(rows.IsMoreRow(3));
	EXPECT_FALSE(rows.IsMoreRow(2));
	// Probed below the labels.
	EXPECT_EQ(pixels[(size_t)(66 + 18) * 120 + 97], 0xFFAAAAAAu);
	EXPECT_EQ(pixels[(size_t)(88 + 18) * 120 + 97], 0xFFFFFFFFu);
	EXPECT_EQ(pixels[(size_t)(22 + 18) * 120 + 97], 0xFF000000u) << "selected";
	EXPECT_EQ(pixels[(size_t)(44 + 18) * 120 + 97], 0xFF3080C0u);
	struct Hit {
		float x, y;
		int32 row;
	};
	const Hit hits[] = {{5, 0, 0}, {5, 19, 0}, {5, 21, -1}, {5, 22, 1}, {99, 23, 1}, {100, 23, -1},
		{5, 5 * 22 + 3, 5}, {5, 6 * 22 + 3, -1}};
	for (const Hit& hit : hits)
		EXPECT_EQ(rows.RowAt(PPoint(hit.x, hit.y)), hit.row) << hit.x << "," << hit.y;
	EXPECT_EQ(rows.ItemAtPoint(PPoint(5, 22)), &items[1]);
	EXPECT_EQ(rows.ItemAt(6), nullptr);
	rows.SetSelected(9, true);
	EXPECT_FALSE(rows.IsSelected(9));
	rows.ClearSelection();
	EXPECT_FALSE(rows.IsSelected(1));
}
