// The editor's audio cases on a started headless editor: audio files imported onto audio
// tracks and heard at their place, the previews of the choosers and the audio test, and the
// mixer page with its gains, its meters and the rows of the plug-in instances.
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/controls/UIScaleController.h"
#include "app/controls/UISliderControl.h"
#include "app/edits/InspectorHost.h"
#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "music/InstrumentDB.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"
#include "playback/VstTestSupport.h"
#include "ui/controls/UIAudioPeakView.h"
#include "ui/controls/UIButton.h"

#include "SoundFileBytes.h"
#include "SoundTestSupport.h"

namespace {

constexpr uint32 kAskForAudioFile = FourCC('A', 'u', 'F', 'i');
constexpr uint32 kAudioFileChosen = FourCC('A', 'u', 'd', 'O');
constexpr uint32 kMasterGain = FourCC('M', 'A', 'g', 'a');
constexpr uint32 kPluginGain = FourCC('V', 'S', 'g', 'a');
constexpr uint32 kAudioTest = FourCC('T', 'S', 'T', 'a');
constexpr uint32 kScalePreview = FourCC('p', 'r', 'S', 'c');
constexpr int32 kRate = soundfiles::kFileRate;
using soundfiles::SoundFileBytes;

class EditorAudioTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fProgram.Start());
		fEditor = fProgram.Editor();
		EditorWindowTestAccess::SetApplicationLooper(fEditor, &fApplication);
	}
	// The quit asks about the changes the test made: they go.
	void TearDown() override { PushAlertAnswer(1); }

	std::string WriteFile(const std::string& leaf, const std::string& bytes)
	{
		const std::string path = fProgram.Folder() + "/" + leaf;
		FILE* file = fopen(path.c_str(), "wb");
		EXPECT_NE(file, nullptr);
		if (file != nullptr) {
			fwrite(bytes.data(), 1, bytes.size(), file);
			fclose(file);
		}
		return path;
	}

	// An audio track added to the open composition; its ID.
	int32 AddAudioTrack()
	{
		int32 id = -1;
		{
			SongLock song(fEditor);
			id = song.Song()->AddAudioTrack()->ID();
			fEditor->SongPlayer()->CompositionChanged();
		}
		return id;
	}

	void Import(int32 trackID, int32 tick, const std::string& path)
	{
		{
			SongLock song(fEditor);
			fEditor->SetAudioImportTarget(song.Song()->FindTrackByID(trackID), tick);
		}
		PMessage chosen(kAudioFileChosen);
		chosen.AddString("file", path.c_str());
		Dispatch(fEditor, chosen);
	}

	MessageCatcher fApplication;
	HeadlessProgram fProgram;
	EditorWindow* fEditor = nullptr;
};

}  // namespace

TEST_F(EditorAudioTest, AnImportedAudioFileIsHeardInTheSongAtItsPosition)
{
	Dispatch(fEditor, kAskForAudioFile);
	ASSERT_TRUE(WaitUntil([&] { return fApplication.Count() == 1; }));
	const PMessage request = fApplication.Messages()[0];
	EXPECT_EQ(request.what, FourCC('o', 'p', 'e', 'n'));
	EXPECT_EQ(request.GetInt32("message"), (int32)kAudioFileChosen);
	EXPECT_EQ(request.GetPointer("looper"), fEditor->Window());
	EXPECT_STREQ(request.GetString("title"), "Select an audio file to open");
	EXPECT_STREQ(request.GetString("filters"),
		"Audio Files (*.wav, *.aif, *.aiff):*.wav;*.aif;*.aiff:All Files:*.*");
	ASSERT_EQ(fEditor->AudioEngine()->SampleRate(), kRate);

	struct Case {
		const char* leaf;
		bool aiff;
		int32 bits;
	} const cases[] = {{"take16.wav", false, 16}, {"take24.wav", false, 24},
		{"take16.aif", true, 16}, {"take24.aiff", true, 24}};
	AudioRenderer* engine = fEditor->AudioEngine();
	engine->CloseDevice();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.leaf);
		const int32 track = AddAudioTrack();
		const std::string path = WriteFile(c.leaf, SoundFileBytes(c.aiff, c.bits, kRate / 4));
		// A beat at 120 BPM: half a second, 24000 frames into the song.
		Import(track, 256, path);
		int64 first = -1;
		{
			SongLock song(fEditor);
			Track* target = song.Song()->FindTrackByID(track);
			ASSERT_EQ(target->CountPhrases(), 1);
			EXPECT_EQ(target->PhraseAt(0)->GetPosition(), 256);
			EXPECT_EQ(target->PhraseAt(0)->GetPhrase()->Frames(), kRate / 4);
		}
		EXPECT_EQ(EditorWindowTestAccess::Prefs(fEditor).audiodir, fProgram.Folder());

		// The song played offline: silence until the phrase's place, then its half scale.
		RTSongRenderer* player = fEditor->SongPlayer();
		{
			SongLock song(fEditor);
			player->Start(0, 0, -1, false);
		}
		std::vector<float> block(2 * 480);
		for (int64 frame = 0; frame < kRate && first < 0; frame += 480) {
			ASSERT_EQ(engine->RenderOffline(block.data(), 480), P_OK);
			for (int32 i = 0; i < 480 && first < 0; i++) {
				if (std::fabs(block[2 * i]) > 0.2f)
					first = frame + i;
			}
		}
		player->PlayNextOrStop();
		for (int32 i = 0; i < 4; i++)
			ASSERT_EQ(engine->RenderOffline(block.data(), 480), P_OK);
		EXPECT_NEAR((double)first, 24000.0, 480.0);
		// Each case plays alone.
		SongLock song(fEditor);
		song.Song()->FindTrackByID(track)->SetMuted(true);
	}
}

// The track and phrase inspectors' "Import Audio" goes through the editor: it asks the
// application for the panel, and the file chosen there lands where the inspector said.
TEST_F(EditorAudioTest, AnInspectorsImportAsksForTheFileAndPlacesItWhereTheInspectorSaid)
{
	const int32 track = AddAudioTrack();
	RunOnLooper(fEditor->Window(), [&] { Inspectors()->ImportAudioAt(track, 512); });
	ASSERT_TRUE(WaitUntil([&] { return fApplication.Count() == 1; }));
	const PMessage request = fApplication.Messages()[0];
	EXPECT_EQ(request.what, FourCC('o', 'p', 'e', 'n'));
	EXPECT_EQ(request.GetInt32("message"), (int32)kAudioFileChosen);

	ASSERT_FALSE(fEditor->HasUnsavedChanges());
	const int32 version = TheHistory().CurrentVersionID();
	PMessage chosen(kAudioFileChosen);
	chosen.AddString("file", WriteFile("take.wav", SoundFileBytes(false, 16, kRate / 4)).c_str());
	Dispatch(fEditor, chosen);
	{
		SongLock song(fEditor);
		Track* target = song.Song()->FindTrackByID(track);
		ASSERT_EQ(target->CountPhrases(), 1);
		EXPECT_EQ(target->PhraseAt(0)->GetPosition(), 512);
	}
	// The import stores no version, yet the quit and another file must ask to save it.
	EXPECT_EQ(TheHistory().CurrentVersionID(), version);
	EXPECT_TRUE(fEditor->HasUnsavedChanges());
	ASSERT_EQ(fEditor->SaveComposition((fProgram.Folder() + "/imported.mvCOMP").c_str()), P_OK);
	EXPECT_FALSE(fEditor->HasUnsavedChanges());
}

// A file that cannot be imported changes nothing and is told of by what is wrong with it.
TEST_F(EditorAudioTest, AReplyForATrackThatIsNoAudioTrackOrAnUnreadableFileChangesNothing)
{
	const std::string sound = WriteFile("take.wav", SoundFileBytes(false, 16, 100));
	int32 midi = -1;
	{
		SongLock song(fEditor);
		midi = song.Song()->TrackAt(0)->ID();
	}
	Import(midi, 0, sound);
	const int32 audio = AddAudioTrack();
	// An 8-bit file: the format byte of the 16-bit one's header, and half its frame size.
	std::string eightBit = SoundFileBytes(false, 16, 100);
	eightBit[32] = 1;
	eightBit[34] = 8;
	struct Case {
		std::string path;
		const char* text;
	} const cases[] = {
		{WriteFile("broken.wav", "RIFF....WAVEjunk"),
			"Audio File Open Error\nThe file \"broken.wav\" is damaged:\nit does not read as a "
			"WAV or AIFF file."},
		{WriteFile("eight.wav", eightBit),
			"Audio File Open Error\nOnly mono or stereo 16-, 24- or 32-bit PCM or float\nWAV or AIFF "
			"files can be imported."},
		{fProgram.Folder() + "/gone.wav",
			"Audio File Open Error\nThe file \"gone.wav\" could not be opened."},
	};
	for (size_t i = 0; i < std::size(cases); i++) {
		SCOPED_TRACE(cases[i].path);
		Import(audio, 0, cases[i].path);
		ASSERT_TRUE(WaitUntil([&] { return fApplication.Count() == i + 1; }));
		const PMessage alert = fApplication.Messages()[i];
		EXPECT_EQ(alert.what, FourCC('A', 'l', 'r', 't'));
		EXPECT_STREQ(alert.GetString("msg"), cases[i].text);
		EXPECT_EQ(alert.GetString("title"), nullptr);
	}
	{
		SongLock song(fEditor);
		EXPECT_EQ(song.Song()->FindTrackByID(midi)->CountPhrases(), 0);
		EXPECT_EQ(song.Song()->FindTrackByID(audio)->CountPhrases(), 0);
	}
	EXPECT_FALSE(fEditor->HasUnsavedChanges());
}

// While the panel of one import is asked for (up, or waiting behind an alert), asking again
// opens no second one; its answer, a file or a cancel, lets the next ask through.
TEST_F(EditorAudioTest, AnImportAskedAgainWhileItsPanelIsUpAsksOnce)
{
	Dispatch(fEditor, kAskForAudioFile);
	Dispatch(fEditor, kAskForAudioFile);
	ASSERT_TRUE(WaitUntil([&] { return fApplication.Count() >= 1; }));
	usleep(100000);
	ASSERT_EQ(fApplication.Count(), 1u);
	const int32 cancel = fApplication.Messages()[0].GetInt32("cancelmessage");
	ASSERT_NE(cancel, 0);
	Dispatch(fEditor, (uint32)cancel);
	Dispatch(fEditor, kAskForAudioFile);
	Dispatch(fEditor, kAskForAudioFile);
	ASSERT_TRUE(WaitUntil([&] { return fApplication.Count() >= 2; }));
	usleep(100000);
	EXPECT_EQ(fApplication.Count(), 2u);
}

TEST_F(EditorAudioTest, TheAudioTestPlaysThreeSecondsOfSineAsOneAudioPhrase)
{
	Dispatch(fEditor, kAudioTest);
	AudioRenderer* engine = fEditor->AudioEngine();
	ASSERT_TRUE(engine->RendererLock().Lock());
	ASSERT_EQ(engine->CountSources(), 2);
	RTSongRenderer* player = dynamic_cast<RTSongRenderer*>(engine->SourceAt(1));
	ASSERT_NE(player, nullptr);
	Composition* preview = player->GetComposition();
	ASSERT_EQ(preview->CountTracks(), 1);
	Track* track = preview->TrackAt(0);
	EXPECT_EQ(track->Kind(), 3);
	ASSERT_EQ(track->CountPhrases(), 1);
	const Phrase* phrase = track->PhraseAt(0)->GetPhrase();
	// Three seconds at 48 kHz: frames x 256 x 120 passes 2^31, the ticks do not.
	EXPECT_EQ(phrase->Frames(), 3 * kRate);
	EXPECT_EQ(phrase->Channels(), 2);
	EXPECT_EQ(preview->RootUnit()->fLength, 1536);
	EXPECT_NEAR(phrase->Samples()[2 * 12], 0.5f * std::sin(2.0 * M_PI * 440.0 * 12 / kRate), 1e-6);
	engine->RendererLock().Unlock();
}

TEST_F(EditorAudioTest, AChooserPreviewStopsOnTheSecondPressAndReleasesItsButton)
{
	UIScaleController* scale = nullptr;
	UIWindow* window = fEditor->Window();
	RunOnLooper(window, [&] {
		UIHierarchyLocker locker(window);
		scale =
			new UIScaleController(PRect(), "UISC", "Scale", 0, 0, kScalePreview, nullptr, nullptr);
		fEditor->Mixer().Column()->AddChild(scale);
	});
	UIButton* button = scale->PreviewButton();
	ASSERT_NE(button, nullptr);
	PMessage press(kScalePreview);
	press.AddPointer("scalecontroller", scale);

	AudioRenderer* engine = fEditor->AudioEngine();
	Dispatch(fEditor, press);
	EXPECT_NE(engine->FindSource(button), nullptr);
	RunOnLooper(window, [&] {
		UIHierarchyLocker locker(window);
		button->SetValue(1);
	});
	// The second press stops it; once the engine let go of it the button pops up again.
	Dispatch(fEditor, press);
	ASSERT_TRUE(WaitUntil([&] { return engine->FindSource(button) == nullptr; }));
	ASSERT_TRUE(WaitUntil([&] {
		UIHierarchyLocker locker(window);
		return button->Value() == 0;
	}));

	// Without a scale preview instrument nothing plays.
	fEditor->PreviewInstrument(1)->fName[0] = '\0';
	Dispatch(fEditor, press);
	EXPECT_EQ(engine->FindSource(button), nullptr);
	EXPECT_TRUE(HasLayerText(window,
		"Scale Preview Instrument not found!\nCheck the Settings/Preview tab."));
	// A message for a chooser that has gone meanwhile is dropped.
	RunOnLooper(window, [&] {
		UIHierarchyLocker locker(window);
		fEditor->Mixer().Column()->RemoveChild(scale);
		delete scale;
	});
	Dispatch(fEditor, press);
}

TEST_F(EditorAudioTest, APhrasePreviewForATrackPastTheLastIsRefused)
{
	Phrase phrase;
	RunOnLooper(fEditor->Window(), [&] {
		EXPECT_FALSE(
			fEditor->Previews().StartPhrase(&phrase, nullptr, nullptr, 5, 1, false, &phrase));
		EXPECT_TRUE(
			fEditor->Previews().StartPhrase(&phrase, nullptr, nullptr, 0, 1, false, &phrase));
	});
	EXPECT_TRUE(HasLayerText(fEditor->Window(), "Phrase Preview Instrument not found!"));
	EXPECT_NE(fEditor->AudioEngine()->FindSource(&phrase), nullptr);
	EXPECT_TRUE(fEditor->Previews().Stop(&phrase));
}

TEST_F(EditorAudioTest, TheMasterGainStaysInItsRangeAndTheMetersFollowTheOutput)
{
	UIElement* column = fEditor->Mixer().Column();
	ASSERT_NE(column, nullptr);
	ASSERT_EQ(column->CountChildren(), 4);
	UISliderControl* master = dynamic_cast<UISliderControl*>(column->ChildAt(2)->ChildAt(0));
	ASSERT_NE(master, nullptr);
	EXPECT_STREQ(master->LabelFormat(), "Master Gain: %.2f");

	// The slider's value is the gain; at 0 the engine keeps its least, 0.0001.
	AudioRenderer* engine = fEditor->AudioEngine();
	for (const auto& [value, expected] : {std::pair<float, float>{2.0f, 2.0f}, {0.0f, 0.0001f}}) {
		RunOnLooper(fEditor->Window(), [&] {
			UIHierarchyLocker locker(fEditor->Window());
			master->SetValue(value, 3);
		});
		Dispatch(fEditor, kMasterGain);
		EXPECT_FLOAT_EQ(engine->MasterGain(), expected);
		EXPECT_FLOAT_EQ(EditorWindowTestAccess::Prefs(fEditor).master_gain, expected);
	}
	RunOnLooper(fEditor->Window(), [&] {
		UIHierarchyLocker locker(fEditor->Window());
		master->SetValue(1.0f, 3);
	});
	Dispatch(fEditor, kMasterGain);

	// The test tone's half scale reaches the master meter even while the page is hidden.
	Dispatch(fEditor, kAudioTest);
	ASSERT_TRUE(
		WaitUntil([&] { return fEditor->Mixer().MasterMeter()->Levels().leftLevel > 0.4f; }));
	EXPECT_LE(fEditor->Mixer().MasterMeter()->Levels().leftLevel, 0.51f);
}

TEST(EditorMixerSettings, AGainReadFromTheSettingsIsBroughtIntoRange)
{
	HeadlessProgram program;
	ASSERT_TRUE(program.SetUp());
	App::Settings()->SetFloat("master_gain", 50.0f, true);
	App::Settings()->SetFloat("sf2_gain", std::nanf(""), true);
	ASSERT_TRUE(program.Start());
	EditorWindow* editor = program.Editor();
	EXPECT_FLOAT_EQ(editor->AudioEngine()->MasterGain(), 2.0f);
	EXPECT_FLOAT_EQ(EditorWindowTestAccess::Prefs(editor).master_gain, 2.0f);
	EXPECT_FLOAT_EQ(EditorWindowTestAccess::Prefs(editor).sf2_gain, 0.0f);
}

TEST_F(EditorAudioTest, EachPluginInstanceOfTheSongHasARowAndAGoneOneIsLeftAlone)
{
	VstHost* host = VstHost::Existing();
	ASSERT_NE(host, nullptr);
	const std::string plugin = TestInstrumentPath();
	// The window's handler that takes the plug-in library's scan reads the registry and the
	// instrument database's views: the test registers and imports under its lock.
	ASSERT_TRUE(fEditor->Window()->Lock());
	const bool added = host->AddPlugin(plugin.c_str(), nullptr, nullptr, nullptr);
	const int32 imported = added ? gInstrumentDB->ImportInstrumentFile(plugin.c_str(), false) : 0;
	fEditor->Window()->Unlock();
	ASSERT_TRUE(added);
	ASSERT_EQ(imported, 1);
	const Instrument* preset =
		gInstrumentDB->GetInstrumentInGroup("melvanta_test_instrument.so", 0);
	ASSERT_NE(preset, nullptr);
	int32 first = -1, second = -1;
	{
		SongLock song(fEditor);
		first = song.Song()->AddTrack(preset)->ID();
		second = song.Song()->AddTrack(preset)->ID();
		fEditor->SongPlayer()->CompositionChanged();
	}
	RunOnLooper(fEditor->Window(), [&] { fEditor->Mixer().BuildInstanceRows(); });
	// Rebuilt again: the earlier rows go (deleted, not only taken out).
	RunOnLooper(fEditor->Window(), [&] { fEditor->Mixer().BuildInstanceRows(); });

	UIElement* column = fEditor->Mixer().Column();
	ASSERT_EQ(column->CountChildren(), 6);
	std::vector<VstInstance*> instances;
	for (int32 row = 4; row < 6; row++) {
		UIElement* cells = column->ChildAt(row);
		ASSERT_EQ(cells->CountChildren(), 3);
		EXPECT_STREQ(static_cast<UIButton*>(cells->ChildAt(0))->Label(), "Edit");
		const std::string label = static_cast<UISliderControl*>(cells->ChildAt(1))->LabelFormat();
		EXPECT_EQ(label, "Test Instrument Instance " + std::to_string(row - 3) + ": %.2f");
		VstInstance* instance = nullptr;
		for (int32 i = 0; i < host->CountInstances(); i++) {
			if (host->GetInstanceAt(i, nullptr, nullptr)->MeterView() == cells->ChildAt(2))
				instance = host->GetInstanceAt(i, nullptr, nullptr);
		}
		ASSERT_NE(instance, nullptr) << row;
		instances.push_back(instance);
	}

	// Each instance's editor is titled by its place among the song's instances of the plug-in.
	for (int32 i = 0; i < 2; i++) {
		PMessage edit(FourCC('V', 'S', 'T', 'e'));
		edit.AddPointer("vsti", instances[i]);
		Dispatch(fEditor, edit);
		EXPECT_EQ(std::string(instances[i]->EditorTitle()),
			"Test Instrument Instance " + std::to_string(i + 1));
	}

	// A gain reaches a live instance; one sent to an instance whose track went is dropped.
	PMessage gain(kPluginGain);
	gain.AddPointer("vsti", instances[0]);
	gain.AddFloat("value", 1.5f);
	Dispatch(fEditor, gain);
	EXPECT_FLOAT_EQ(instances[0]->OutputGain(), 1.5f);
	Track* gone = nullptr;
	{
		SongLock song(fEditor);
		Track* candidate = song.Song()->FindTrackByID(second);
		const bool secondPlaysIt =
			candidate->GetInstrumentRecord()->GetVstInstance() == instances[1];
		gone = song.Song()->RemoveTrackByID(secondPlaysIt ? second : first);
		// Out of the list, out of the player's table, then deleted with its plug-in.
		fEditor->SongPlayer()->CompositionChanged();
	}
	delete gone;
	EXPECT_FALSE(host->HasInstance(instances[1]));
	PMessage late(kPluginGain);
	late.AddPointer("vsti", instances[1]);
	late.AddFloat("value", 0.5f);
	Dispatch(fEditor, late);
	// With one instance left its row shows the plug-in's name alone.
	RunOnLooper(fEditor->Window(), [&] { fEditor->Mixer().BuildInstanceRows(); });
	ASSERT_EQ(column->CountChildren(), 5);
	EXPECT_STREQ(static_cast<UISliderControl*>(column->ChildAt(4)->ChildAt(1))->LabelFormat(),
		"Test Instrument: %.2f");
}
