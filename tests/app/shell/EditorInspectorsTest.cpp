// The inspectors on a started editor in the test process, reached on the window's thread with the
// messages the song view and the keys send them: the master track opened on a section, whose
// chord choice is a version of the editor's history and what the next rendering plays; the track
// inspector's instrument choice, which renames a track named after its preset; and a second's
// drag of a generator's slider, one version of the history, applied to the song; a phrase
// dropped on a line of the structure panel, which fills it on the track the song view selected;
// a controller lane's slider heard at once; the track's fill over the section the view shows.
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/browser/DatabaseView.h"
#include "app/browser/UIDBLayer.h"
#include "app/chordpalette/ChordPalette.h"
#include "app/controls/UIChordController.h"
#include "app/controls/UIScaleController.h"
#include "app/edits/InspectorHost.h"
#include "app/inspectors/SliderDrag.h"
#include "app/inspectors/UICompositionInspector.h"
#include "app/inspectors/UIMasterTrackInspector.h"
#include "app/inspectors/UIPhraseInspector.h"
#include "app/inspectors/UIStructureInspector.h"
#include "app/inspectors/UIStructureListItem.h"
#include "app/panels/UIInspector.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "app/songview/SongView.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "generators/PhraseDB.h"
#include "music/ChordDB.h"
#include "music/ChordProgressionDB.h"
#include "music/InstrumentDB.h"
#include "music/ScaleDB.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "playback/AudioRenderer.h"
#include "playback/InstrumentOutputs.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UITabGroup.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

#include "MasterTrackHeaderPress.h"
#include "ShellTestSupport.h"
#include "SoundTestSupport.h"

namespace {

constexpr uint32 kRunOnWindow = FourCC('t', 'R', 'u', 'n');
// The window's code of F1; F2 to F4 follow it.
constexpr int32 kKeyF1 = 4097;

bool RunPosted(void*, PMessage* message)
{
	(*static_cast<std::function<void()>*>(message->GetPointer("function")))();
	return true;
}

// A song of one verse with one line of three one-bar sections, in C major, with C major, C
// major and A minor, written where the editor reads its default song.
bool WriteDefaultSong(const std::string& path)
{
	Composition song;
	song.SetName("Untitled");
	StructureUnit* verse = new StructureUnit();
	verse->SetName("Verse 1");
	song.RootUnit()->AppendChild(verse);
	StructureUnit* line = new StructureUnit();
	line->SetName("Line 1");
	verse->AppendChild(line);
	if (gScaleDB->GetScaleByName("Major", &song.RootUnit()->fScale) != P_OK)
		return false;
	const struct {
		const char* name;
		const char* chord;
		int32 root;
	} sections[] = {{"A", "Major", 0}, {"B", "Major", 0}, {"C", "Minor", 9}};
	for (const auto& entry : sections) {
		StructureUnit* section = new StructureUnit();
		section->SetName(entry.name);
		section->fLength = 1024;
		if (gChordDB->GetChordByName(entry.chord, &section->fChord) != P_OK)
			return false;
		section->fChord.SetRoot(entry.root);
		line->AppendChild(section);
	}
	song.InvalidateStructure();
	return song.Save(path.c_str()) == P_OK;
}

class EditorInspectorsTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The start in two halves: the song needs the chord and scale databases to be written.
		ASSERT_TRUE(fProgram.SetUp());
		App::LoadDatabases();
		ASSERT_TRUE(WriteDefaultSong(std::string(gApplication->Directory()) + "/default.mvCOMP"));
		fEditor = fProgram.Editor();
		ASSERT_NE(fEditor, nullptr);
		ASSERT_EQ(fEditor->Start(true), P_OK);
		// The window's thread walks its handlers under its looper lock.
		ASSERT_TRUE(fEditor->Window()->Lock());
		const status_t added = fEditor->Window()->AddHandler(kRunOnWindow, RunPosted, nullptr);
		fEditor->Window()->Unlock();
		ASSERT_EQ(added, P_OK);
	}

	void TearDown() override
	{
		if (fEditor != nullptr && fEditor->HasUnsavedChanges())
			PushAlertAnswer(1);
		EXPECT_TRUE(fProgram.Quit());
	}

	// Runs the function on the window's looper thread, as a press or a key is handled there,
	// and returns when it is done.
	void OnWindow(std::function<void()> function)
	{
		PMessage message(kRunOnWindow);
		message.AddPointer("function", &function);
		PMessage reply;
		ASSERT_EQ(fEditor->Window()->PostMessage(&message, nullptr, &reply), P_OK);
	}

	// The message posted to the named inspector on the window's thread.
	void Post(const char* inspector, PMessage* message)
	{
		OnWindow([&] {
			Context* context = fEditor->RootContext()->FindChildByName(inspector);
			ASSERT_NE(context, nullptr) << inspector;
			(void)context->PostMessage(message, false);
		});
	}

	// The phrase browser's record of that name selected, as a click on its row selects it; null
	// when there is none.
	const DBRecord* SelectBrowserPhrase(const char* name)
	{
		const DBRecord* record = gPhraseDB->FindRecordByName(name);
		bool selected = false;
		OnWindow([&] {
			auto* browser =
				dynamic_cast<UIDBLayer*>(fEditor->RootContext()->FindChildByName("PhraseDB"));
			selected = browser != nullptr && record != nullptr
				&& SelectRecordByName(browser->View(), record->fName, record->fGroupPath, true);
		});
		return selected ? record : nullptr;
	}

	template <typename Inspector>
	Inspector* Find(const char* name)
	{
		return dynamic_cast<Inspector*>(fEditor->RootContext()->FindChildByName(name));
	}

	// The song's fragment sections, in order.
	std::vector<StructureUnit*> Sections()
	{
		std::vector<StructureUnit*> sections;
		if (!LockSongForTest(fEditor))
			return sections;
		PList list;
		fEditor->CurrentComposition()->RootUnit()->CollectUnits(&list, 3, 6, false);
		for (int32 i = 0; i < list.CountItems(); i++)
			sections.push_back(static_cast<StructureUnit*>(list.ItemAt(i)));
		UnlockSongForTest(fEditor);
		return sections;
	}

	// The pitch classes the first track's phrases render to, phrase by phrase: what the song
	// player plays next.
	std::vector<std::set<int32>> RenderedPitchClasses()
	{
		std::vector<std::set<int32>> classes;
		if (!LockSongForTest(fEditor))
			return classes;
		Composition* song = fEditor->CurrentComposition();
		(void)song->RenderAll(0, kTrackRangeEnd);
		if (song->CountTracks() > 0) {
			Track* track = song->TrackAt(0);
			for (int32 i = 0; i < track->CountPhrases(); i++) {
				std::set<int32> phrase;
				const Phrase* rendered = track->PhraseAt(i)->GetRendered();
				for (int32 e = 0; e < rendered->CountEvents(); e++) {
					// Chord notes the chord does not have resolve to no key and do not sound.
					const int32 key = rendered->GetEvent(e)->fKey;
					if (key != kUnresolvedKey)
						phrase.insert(key % 12);
				}
				classes.push_back(phrase);
			}
		}
		UnlockSongForTest(fEditor);
		return classes;
	}

	HeadlessProgram fProgram;
	EditorWindow* fEditor = nullptr;
};

}  // namespace

TEST_F(EditorInspectorsTest, TheMasterTrackOpensOnASectionAndItsChordIsRecordedAndPlayed)
{
	// A then H: a harmony track with the chord generator on each section.
	OnWindow([&] {
		fEditor->HandleKeyDown(UIKeyEvent('A', UIModifier::kNone));
		fEditor->HandleKeyDown(UIKeyEvent('H', UIModifier::kNone));
	});
	ASSERT_NE(LastVersionText().find("filled with master track chords"), std::string::npos)
		<< LastVersionText();
	const std::set<int32> cMajor = {0, 4, 7}, gMajor = {7, 11, 2}, aMinor = {9, 0, 4};
	EXPECT_EQ(RenderedPitchClasses(), (std::vector<std::set<int32>>{cMajor, cMajor, aMinor}));

	// The song view's press on the second section opens the panel on it in the editor window.
	const std::vector<StructureUnit*> sections = Sections();
	ASSERT_EQ(sections.size(), 3u);
	PMessage open(FourCC('o', 'p', 'e', 'n'));
	open.AddPointer("fragment", sections[1]);
	open.AddPointer("window", fEditor->Window());
	open.AddPoint("pos", PPoint(160, 120));
	Post("MasterTrack", &open);
	auto* master = Find<UIMasterTrackInspector>("MasterTrack");
	ASSERT_NE(master, nullptr);
	EXPECT_TRUE(master->panel.IsOpen());
	EXPECT_EQ(master->panel.Window(), fEditor->Window());
	EXPECT_STREQ(master->Title(), "Master Track");
	EXPECT_EQ(master->CurrentUnit(), sections[1]);

	// G as the chord's base note: a version of the history, and the section now plays G major.
	const int32 versions = TheHistory().CountVersions();
	PMessage chord(FourCC('f', 'r', 'C', 'h'));
	chord.AddInt32("note", 7);
	Post("MasterTrack", &chord);
	EXPECT_EQ(TheHistory().CountVersions(), versions + 1);
	EXPECT_EQ(LastVersionText(), "Chord changed to G Major @4.00");
	EXPECT_EQ(RenderedPitchClasses(), (std::vector<std::set<int32>>{cMajor, gMajor, aMinor}));

	// The panel's chord and scale preview buttons play through the editor window.
	UIWindow* window = fEditor->Window();
	UIButton* chordButton = nullptr;
	UIButton* scaleButton = nullptr;
	void* chordController = nullptr;
	void* scaleController = nullptr;
	OnWindow([&] {
		UIHierarchyLocker locker(window);
		auto* chords = dynamic_cast<UIChordController*>(window->FindElementInLayers("frchord"));
		auto* scales = dynamic_cast<UIScaleController*>(window->FindElementInLayers("frscale"));
		ASSERT_NE(chords, nullptr);
		ASSERT_NE(scales, nullptr);
		chordController = chords;
		scaleController = scales;
		chordButton = chords->PreviewButton();
		scaleButton = scales->PreviewButton();
	});
	const struct {
		uint32 what;
		const char* field;
		void* controller;
		UIButton* button;
	} previews[] = {{FourCC('p', 'r', 'C', 'h'), "chordcontroller", chordController, chordButton},
		{FourCC('p', 'r', 'S', 'c'), "scalecontroller", scaleController, scaleButton}};
	AudioRenderer* engine = fEditor->AudioEngine();
	ASSERT_NE(engine, nullptr);
	for (const auto& preview : previews) {
		ASSERT_NE(preview.button, nullptr) << preview.field;
		PMessage press(preview.what);
		press.AddPointer(preview.field, preview.controller);
		Post("MasterTrack", &press);
		EXPECT_TRUE(WaitUntil([&] { return engine->FindSource(preview.button) != nullptr; }))
			<< preview.field;
		// The second press stops it.
		Post("MasterTrack", &press);
		EXPECT_TRUE(WaitUntil([&] { return engine->FindSource(preview.button) == nullptr; }))
			<< preview.field;
	}
	OnWindow([&] { master->panel.Close(); });
}

TEST_F(EditorInspectorsTest, ChoosingAnInstrumentRenamesATrackNamedAfterItsPreset)
{
	OnWindow([&] { fEditor->HandleKeyDown(UIKeyEvent('A', UIModifier::kNone)); });
	ASSERT_TRUE(LockSongForTest(fEditor));
	ASSERT_EQ(fEditor->CurrentComposition()->CountTracks(), 1);
	Track* track = fEditor->CurrentComposition()->TrackAt(0);
	ASSERT_STREQ(track->Name(), "{preset}");
	UnlockSongForTest(fEditor);
	const Instrument* organ = gInstrumentDB->FindInstrument("GeneralMIDI", "Church Organ");
	ASSERT_NE(organ, nullptr);

	PMessage open(FourCC('o', 'p', 'e', 'n'));
	open.AddPointer("track", track);
	open.AddPointer("window", fEditor->Window());
	open.AddPoint("pos", PPoint(40, 120));
	Post("Track", &open);
	PMessage chosen(FourCC('T', 'R', 'I', 'n'));
	chosen.AddPointer("instrument", organ);
	Post("Track", &chosen);
	EXPECT_EQ(LastVersionText(), "Instrument 'Church Organ' selected");
	ASSERT_TRUE(LockSongForTest(fEditor));
	EXPECT_STREQ(track->Name(), "{preset}");
	EXPECT_STREQ(track->DisplayName(), "Church Organ");
	UnlockSongForTest(fEditor);
	OnWindow([&] { Find<UIInspector>("Track")->panel.Close(); });
}

TEST_F(EditorInspectorsTest, ASecondsSliderDragChangesOnlyThePreviewAndApplyGivesTheSongItsNotes)
{
	OnWindow([&] { fEditor->HandleKeyDown(UIKeyEvent('A', UIModifier::kNone)); });
	PlacedPhrase* placed = nullptr;
	{
		Phrase generic;
		ASSERT_EQ(gPhraseDB->CopyPhraseByName("Generic Generator", &generic), P_OK);
		bool added = false;
		ASSERT_TRUE(EditSong("Phrase added", [&](Composition* composition) {
			placed = new PlacedPhrase(&generic);
			added = composition->TrackAt(0)->AddPhrase(placed, 1024) != 0;
			if (added)
				placed->SetMark(1);
			else
				delete placed;
		}));
		ASSERT_TRUE(added);
	}

	PMessage open(FourCC('o', 'p', 'e', 'n'));
	open.AddPointer("phrase", placed);
	open.AddPointer("window", fEditor->Window());
	open.AddPoint("pos", PPoint(200, 160));
	Post("Phrase", &open);
	auto* inspector = Find<UIPhraseInspector>("Phrase");
	ASSERT_NE(inspector, nullptr);
	ASSERT_TRUE(inspector->panel.IsOpen());
	ASSERT_NE(inspector->Preview(), nullptr);
	ASSERT_NE(inspector->WorkingCopy(), nullptr);
	const inspectortest::SliderDrag drag(inspector->WorkingCopy()->GetPhrase()->GetGenerator());
	ASSERT_GE(drag.index, 0);

	// A second's drag on the wall clock: pressed, moved every 20 ms, released. A move whose time
	// has passed while the previous one was handled is left out, as the window's pointer motion
	// is coalesced.
	const int32 versions = TheHistory().CountVersions();
	using Clock = std::chrono::steady_clock;
	const Clock::time_point start = Clock::now();
	for (int32 step = 0; step <= 50; step++) {
		const Clock::time_point due = start + std::chrono::milliseconds(20 * step);
		if (step > 0 && step < 50 && Clock::now() > due + std::chrono::milliseconds(20))
			continue;
		std::this_thread::sleep_until(due);
		PMessage move = drag.Step(step, 50);
		Post("Phrase", &move);
	}
	// The drag changes the page's working copy, no part of the song: no version.
	ASSERT_LT(Clock::now() - start, std::chrono::milliseconds(1900))
		<< "the drag was held up past the history's merging of its steps";
	EXPECT_EQ(TheHistory().CountVersions(), versions) << LastVersionText();

	// "Apply To Selection": the song's phrase renders the preview's notes, one version.
	PMessage apply(FourCC('A', 'p', 'l', 'P'));
	Post("Phrase", &apply);
	EXPECT_EQ(TheHistory().CountVersions(), versions + 1);
	EXPECT_EQ(LastVersionText().rfind("Generator", 0), 0u) << LastVersionText();
	std::vector<int32> preview, song;
	OnWindow([&] {
		const Phrase* working = inspector->Preview()->PhraseAt(0)->GetRendered();
		for (int32 i = 0; i < working->CountEvents(); i++)
			preview.push_back(working->GetEvent(i)->fKey);
	});
	ASSERT_TRUE(LockSongForTest(fEditor));
	(void)fEditor->CurrentComposition()->RenderAll(0, kTrackRangeEnd);
	for (int32 i = 0; i < placed->GetRendered()->CountEvents(); i++)
		song.push_back(placed->GetRendered()->GetEvent(i)->fKey);
	UnlockSongForTest(fEditor);
	EXPECT_FALSE(preview.empty());
	EXPECT_EQ(song, preview);
	OnWindow([&] { inspector->panel.Close(); });
}

TEST_F(EditorInspectorsTest, TheRecentsButtonsOpenThePanelsOfTheRecentCompositionsAndMidiFiles)
{
	// A MIDI file the import was given (a tempo track and the song's one), and a path that is no
	// MIDI file.
	const std::string midi = std::string(gApplication->Directory()) + "/Riff.mid";
	{
		Composition riff;
		riff.AddTrack(nullptr);
		ASSERT_EQ(riff.ExportMidi(midi.c_str()), P_OK);
	}
	PMessage given(FourCC('O', 'p', 'e', 'n'));
	given.AddString("file", midi.c_str());
	Post("midiimporter", &given);
	PMessage notMidi(FourCC('O', 'p', 'e', 'n'));
	notMidi.AddString("file", (std::string(gApplication->Directory()) + "/default.mvCOMP").c_str());
	Post("midiimporter", &notMidi);
	OnWindow([&] {
		fEditor->AddRecentComposition("Older Song", "/songs/Older Song.mvCOMP");
		fEditor->AddRecentComposition("Last Song", "/songs/Last Song.mvCOMP");
		Find<UIInspector>("Composition")->panel.Open(fEditor->Window(), PPoint(160, 120), 0x19);
	});
	auto* inspector = Find<UICompositionInspector>("Composition");
	// Each panel is the file inspector's child at its button's right-top corner, one row per
	// recent file, newest first.
	for (const uint32 what : {FourCC('O', 'p', 'n', 'R'), FourCC('O', 'p', 'M', 'R')}) {
		PMessage recents(what);
		Post("Composition", &recents);
		UIInspector* panel = nullptr;
		std::vector<std::string> rows;
		OnWindow([&] {
			panel = dynamic_cast<UIInspector*>(inspector->FindChildByName("recent files"));
			ASSERT_NE(panel, nullptr);
			UIButton* button = what == FourCC('O', 'p', 'n', 'R')
				? inspector->CompositionRecentsButton()
				: inspector->MidiRecentsButton();
			EXPECT_EQ(panel->panel.Frame().left, button->Frame().right);
			EXPECT_EQ(panel->panel.Frame().top, button->Frame().top);
			UIElement* list = panel->PageAt(0);
			for (int32 i = 0; i < list->CountChildren(); i++) {
				if (auto* row = dynamic_cast<UIButton*>(list->ChildAt(i)))
					rows.emplace_back(row->Label());
			}
		});
		ASSERT_NE(panel, nullptr);
		if (what == FourCC('O', 'p', 'n', 'R')) {
			EXPECT_STREQ(panel->Title(), "Recent Compositions (Click To Open):");
			EXPECT_EQ(rows, (std::vector<std::string>{"Last Song", "Older Song"}));
		} else {
			EXPECT_STREQ(panel->Title(), "Recent MIDI Files (Click To Open):");
			EXPECT_EQ(rows, (std::vector<std::string>{"Riff.mid  (2 tracks)"}));
		}
		PMessage close(FourCC('c', 'l', 's', '!'));
		OnWindow([&] { (void)panel->MessageReceived(&close); });
	}
	// A recent MIDI file chosen: the panel closes and the MIDI import's page shows.
	PMessage chosen(FourCC('O', 'M', 'R', 'e'));
	chosen.AddString("path", midi.c_str());
	Post("Composition", &chosen);
	OnWindow([&] {
		EXPECT_FALSE(inspector->panel.IsOpen());
		EXPECT_EQ(fEditor->MainTabGroup()->SelectedIndex(), kPageMidiImport);
	});
}

// The structure inspector fills a line with a dropped phrase on the track the song view selected
// last: the selection follows the presses on the track headers, and a track that went leaves
// nothing selected.
// The phrase selected in the phrase browser is the one I inserts, and the track inspector's fill
// names it.
TEST_F(EditorInspectorsTest, ThePhraseBrowsersSelectionIsThePhraseTheCommandsPlace)
{
	auto key = [&](char letter) {
		OnWindow([&] { fEditor->HandleKeyDown(UIKeyEvent(letter, UIModifier::kNone)); });
	};
	auto placedNames = [&] {
		std::vector<std::string> names;
		if (LockSongForTest(fEditor)) {
			Track* track = fEditor->CurrentComposition()->TrackAt(0);
			for (int32 i = 0; track != nullptr && i < track->CountPhrases(); i++)
				names.push_back(track->PhraseAt(i)->GetPhrase()->Name());
			UnlockSongForTest(fEditor);
		}
		return names;
	};
	key('A');
	// Without a selection the insert falls back to the chord generator.
	key('I');
	EXPECT_EQ(placedNames(), (std::vector<std::string>{"Chord Generator"}));

	const DBRecord* record = SelectBrowserPhrase("Generic Generator");
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(Inspectors()->SelectedBrowserPhrase(), record->fPayload);
	key('I');
	EXPECT_EQ(placedNames().size(), 2u);
	EXPECT_EQ(placedNames().back(), "Generic Generator");
}

// Chords saved as a progression by the master track inspector, with its browser option on, are
// shown selected in the progression browser, which opens for them.
TEST_F(EditorInspectorsTest, ChordsSavedAsAProgressionAreShownInTheirBrowser)
{
	const std::vector<StructureUnit*> sections = Sections();
	ASSERT_GE(sections.size(), 2u);
	ASSERT_TRUE(LockSongForTest(fEditor));
	sections[0]->fSelected = 1;
	sections[1]->fSelected = 1;
	UnlockSongForTest(fEditor);
	PMessage on(FourCC('o', 'p', 'n', '!'));
	on.AddInt32("state", 1);
	Post("MasterTrack", &on);
	const int32 before = gChordProgressionDB->CountProgressions();
	PMessage save(FourCC('S', 'a', 'C', 'h'));
	Post("MasterTrack", &save);
	ASSERT_EQ(gChordProgressionDB->CountProgressions(), before + 1);
	bool open = false;
	std::string selected;
	OnWindow([&] {
		auto* browser =
			dynamic_cast<UIDBLayer*>(fEditor->RootContext()->FindChildByName("ProgressionDB"));
		ASSERT_NE(browser, nullptr);
		open = browser->IsOpen();
		const DBRecord* record = SelectedRecord(browser->View(), 0);
		selected = record != nullptr ? record->fName : "";
	});
	EXPECT_TRUE(open);
	EXPECT_FALSE(selected.empty());
	EXPECT_NE(gChordProgressionDB->FindRecordByName(selected.c_str()), nullptr);
}

// The master track's header opens the structure inspector to another button than the left, and
// a press on a section's chord name aims the chord palette at that section.
TEST_F(EditorInspectorsTest, TheMasterTrackOpensTheStructureInspectorAndThePaletteOnASection)
{
	SongView* view = fEditor->GetSongView();
	ASSERT_NE(view, nullptr);
	// The lanes are read and pressed under the window's hierarchy lock, as the window's press
	// threads take it: its painting thread rewrites their cells as it draws.
	int32 masterIndex = -1;
	int32 cells = 0;
	const StructureUnit* section = nullptr;
	OnWindow([&] {
		UIHierarchyLocker locker(fEditor->Window());
		for (int32 i = 0; i < view->CountLanes() && masterIndex < 0; i++) {
			if (view->LaneRecordAt(i)->kind == kLaneMasterTrack)
				masterIndex = i;
		}
		if (masterIndex >= 0) {
			cells = view->LaneRecordAt(masterIndex)->cellCount;
			section = cells > 0 ? view->LaneRecordAt(masterIndex)->cells[0].unit : nullptr;
		}
	});
	ASSERT_GE(masterIndex, 0);
	ASSERT_GT(cells, 0);
	ASSERT_NE(section, nullptr);
	auto* structure = Find<UIStructureInspector>("Structure");
	ASSERT_NE(structure, nullptr);
	EXPECT_FALSE(structure->panel.IsOpen());
	OnWindow([&] {
		UIHierarchyLocker locker(fEditor->Window());
		SongViewLane* master = view->LaneRecordAt(masterIndex);
		view->HeaderContextClick(master, PPoint(10, (float)master->y + 5), 1);
	});
	EXPECT_TRUE(structure->panel.IsOpen());

	OnWindow([&] {
		UIHierarchyLocker locker(fEditor->Window());
		SongViewLane* master = view->LaneRecordAt(masterIndex);
		if (master->cellCount > 0)
			view->OpenSectionChordPopup(master, &master->cells[0]);
	});
	const void* aimed = nullptr;
	ASSERT_TRUE(WaitUntil([&] {
		UIWindow* palette = ChordPalette::window.load();
		if (palette == nullptr || !palette->Lock())
			return false;
		aimed = ChordPalette::targetSection.unit;
		palette->Unlock();
		return aimed != nullptr;
	}));
	EXPECT_EQ(aimed, section);
}

// The chord-override switch on the master track's header shows the held input notes, with the
// label that asks for a chord, and a second press hides them.
TEST_F(EditorInspectorsTest, TheMasterTracksChordOverrideSwitchShowsTheInputNotes)
{
	SongView* view = fEditor->GetSongView();
	ASSERT_NE(view, nullptr);
	auto pressSwitch = [&] {
		OnWindow([&] {
			UIHierarchyLocker locker(fEditor->Window());
			PressChordOverrideSwitch(view);
		});
	};
	ASSERT_FALSE(fEditor->ShowsInputNotes());
	pressSwitch();
	EXPECT_TRUE(fEditor->ShowsInputNotes());
	EXPECT_STREQ(view->LiveChordLabel(), "(Hold Down A Chord)");
	pressSwitch();
	EXPECT_FALSE(fEditor->ShowsInputNotes());
}

// The inspectors ask whether the song view edits notes (the master track inspector's
// reharmonisation then reads the notes' edit copies): F2 switches it to note editing, F1 back.
TEST_F(EditorInspectorsTest, TheInspectorsAreToldWhenTheSongViewEditsNotes)
{
	auto inNoteMode = [&] {
		bool notes = false;
		OnWindow([&] { notes = Inspectors()->InNoteMode(); });
		return notes;
	};
	EXPECT_FALSE(inNoteMode());
	for (int32 mode : {1, 0}) {
		OnWindow([&] { fEditor->HandleKeyDown(UIKeyEvent(kKeyF1 + mode, UIModifier::kNone)); });
		EXPECT_TRUE(WaitUntil([&] { return inNoteMode() == (mode == 1); })) << "mode " << mode;
	}
}

// The lane the track inspector adds is the one the editor remembers for its list to select.
TEST_F(EditorInspectorsTest, TheControllerLaneTheTrackInspectorAddsIsTheOneItsListSelects)
{
	OnWindow([&] { fEditor->HandleKeyDown(UIKeyEvent('A', UIModifier::kNone)); });
	PMessage add(FourCC('M', 'i', 'd', 'C'));
	add.AddString("name", "Modulation");
	add.AddInt32("ctrl", 1);
	add.AddInt32("default", 0);
	add.AddInt32("status", 0xB0);
	add.AddInt32("numbytes", 3);
	Post("Track", &add);
	const MIDIController* added = nullptr;
	ASSERT_TRUE(LockSongForTest(fEditor));
	Track* track = fEditor->CurrentComposition()->TrackAt(0);
	if (track != nullptr && track->CountControllerLanes() > 0)
		added = track->ControllerLaneAt(track->CountControllerLanes() - 1);
	UnlockSongForTest(fEditor);
	ASSERT_NE(added, nullptr);
	EXPECT_EQ(fEditor->RememberedControllerLane(), added);
}

namespace {

// The built-in synthesizer's queue as the live dispatch reaches it, recorded.
class LiveSynthRecorder : public SynthEventSink {
public:
	struct Event {
		uint8 status, channel, data1, data2;
	};
	bool QueueEvent(uint64, uint8 status, uint8 channel, uint8 data1, uint8 data2) override
	{
		std::lock_guard<std::mutex> hold(fLock);
		fEvents.push_back({status, channel, data1, data2});
		return true;
	}
	void DropEventsAfter(uint64) override {}
	void SetEventTimeBase(uint64) override {}
	void ControlChange(int32, int32, int32, int32) override {}
	void AllSoundOff(int32) override {}
	std::vector<Event> Of(uint8 status)
	{
		std::lock_guard<std::mutex> hold(fLock);
		std::vector<Event> found;
		for (const Event& event : fEvents)
			if (event.status == status)
				found.push_back(event);
		return found;
	}

private:
	std::mutex fLock;
	std::vector<Event> fEvents;
};

}  // namespace

// A controller lane's slider sends the lane's message to the track's instrument as it moves,
// in the lane's units: a control change's 7 bits, a pitch bend's 14 split in two bytes.
TEST_F(EditorInspectorsTest, AControllerLanesSliderIsHeardAtOnceOnItsTrack)
{
	OnWindow([&] { fEditor->HandleKeyDown(UIKeyEvent('A', UIModifier::kNone)); });
	const struct {
		const char* name;
		int32 controller;
		int32 status;
		int32 bytes;
		float value;
		uint8 data1, data2;
	} lanes[] = {{"Modulation", 1, 0xB0, 3, 100.7f, 1, 100},
		{"Pitch Bend", -1, 0xE0, 2, 12000.0f, 12000 & 127, 12000 >> 7}};
	Track* track = nullptr;
	int32 channel = -1;
	ASSERT_TRUE(LockSongForTest(fEditor));
	track = fEditor->CurrentComposition()->TrackAt(0);
	if (track != nullptr && track->GetInstrument()->fKind == kInstrumentKindSoundFont)
		channel = track->MidiChannel() - 1;
	UnlockSongForTest(fEditor);
	ASSERT_GE(channel, 0) << "the new track plays the built-in synthesizer";
	LiveSynthRecorder synth;
	SetInstrumentOutputs(&synth, nullptr);
	struct Restore {
		~Restore() { SetInstrumentOutputs(nullptr, nullptr); }
	} restore;
	for (int32 i = 0; i < (int32)std::size(lanes); i++) {
		PMessage add(FourCC('M', 'i', 'd', 'C'));
		add.AddString("name", lanes[i].name);
		add.AddInt32("ctrl", lanes[i].controller);
		add.AddInt32("default", 0);
		add.AddInt32("status", lanes[i].status);
		add.AddInt32("numbytes", lanes[i].bytes);
		Post("Track", &add);
		PMessage moved(FourCC('m', 'c', '!', '!'));
		moved.AddPointer("track", track);
		moved.AddInt32("midictrl", i);
		moved.AddFloat("value", lanes[i].value);
		moved.AddInt32("event", 1);
		Post("Track", &moved);
		const std::vector<LiveSynthRecorder::Event> sent = synth.Of((uint8)lanes[i].status);
		ASSERT_EQ(sent.size(), 1u) << lanes[i].name;
		EXPECT_EQ(sent[0].channel, channel) << lanes[i].name;
		EXPECT_EQ(sent[0].data1, lanes[i].data1) << lanes[i].name;
		EXPECT_EQ(sent[0].data2, lanes[i].data2) << lanes[i].name;
	}
}

// The track inspector's fill with the browser's phrase covers the part of the song the song
// editor shows: the line the structure inspector's row made the view.
TEST_F(EditorInspectorsTest, TheTrackFillCoversTheLineTheStructureInspectorShows)
{
	OnWindow([&] { fEditor->HandleKeyDown(UIKeyEvent('A', UIModifier::kNone)); });
	// A second line of one bar after the first's three: the view the row makes.
	StructureUnit* second = new StructureUnit();
	second->SetName("Line 2");
	ASSERT_TRUE(LockSongForTest(fEditor));
	Composition* song = fEditor->CurrentComposition();
	song->RootUnit()->ChildAt(0)->AppendChild(second);
	StructureUnit* section = new StructureUnit();
	section->SetName("D");
	section->fLength = 1024;
	section->fChord = song->RootUnit()->ChildAt(0)->ChildAt(0)->ChildAt(0)->fChord;
	second->AppendChild(section);
	song->InvalidateStructure();
	song->LayoutUnitsToBeats(nullptr);
	song->InvalidateLayout();
	const int32 secondStart = second->fStart;
	UnlockSongForTest(fEditor);
	ASSERT_EQ(secondStart, 3 * 1024);
	const DBRecord* record = SelectBrowserPhrase("Generic Generator");
	ASSERT_NE(record, nullptr);
	auto* structure = Find<UIStructureInspector>("Structure");
	ASSERT_NE(structure, nullptr);
	PMessage open(FourCC('S', 't', 'r', 'c'));
	Post("songeditor", &open);
	ASSERT_TRUE(structure->panel.IsOpen());
	bool clicked = false;
	OnWindow([&] {
		UIHierarchyLocker locker(fEditor->Window());
		UIList* list = structure->List();
		for (int32 i = 0; i < list->CountItems() && !clicked; i++) {
			auto* row = dynamic_cast<UIStructureListItem*>(list->ItemAt(i));
			if (row != nullptr && row->Unit() == second) {
				list->ReportItemClicked(row);
				clicked = true;
			}
		}
	});
	ASSERT_TRUE(clicked);
	EXPECT_EQ(fEditor->ActiveStructureUnit(), second);

	PMessage fill(FourCC('F', 'i', 'l', '!'));
	Post("Track", &fill);
	int32 first = -1, last = -1, covered = 0;
	ASSERT_TRUE(LockSongForTest(fEditor));
	Track* track = fEditor->CurrentComposition()->TrackAt(0);
	for (int32 i = 0; track != nullptr && i < track->CountPhrases(); i++) {
		PlacedPhrase* placement = track->PhraseAt(i);
		if (first < 0)
			first = placement->GetPosition();
		last = placement->GetPosition() + placement->GetLength();
		covered += placement->GetLength();
	}
	UnlockSongForTest(fEditor);
	EXPECT_EQ(first, 3 * 1024);
	EXPECT_EQ(last, 4 * 1024);
	EXPECT_EQ(covered, 1024);
	OnWindow([&] { structure->panel.Close(); });
}

// The track inspector's zoom keys reach the song view: '-' makes every track's lane 16 pixels,
// '+' shares the view's height among them, '/' gives the armed track the whole height and '*'
// gives it what the others leave at 16 pixels.
TEST_F(EditorInspectorsTest, TheZoomKeysFitTheLanesToTheSongView)
{
	auto key = [&](char letter) {
		OnWindow([&] { fEditor->HandleKeyDown(UIKeyEvent(letter, UIModifier::kNone)); });
	};
	auto heights = [&] {
		std::vector<int32> out;
		if (LockSongForTest(fEditor)) {
			Composition* song = fEditor->CurrentComposition();
			for (int32 i = 0; i < song->CountTracks(); i++)
				out.push_back(song->TrackAt(i)->Height());
			UnlockSongForTest(fEditor);
		}
		return out;
	};
	key('A');
	key('A');
	ASSERT_EQ(heights().size(), 2u);
	SongView* view = fEditor->GetSongView();
	ASSERT_NE(view, nullptr);
	int32 fixed = 0;
	int32 lanes = 0;
	int32 viewHeight = 0;
	OnWindow([&] {
		UIHierarchyLocker locker(fEditor->Window());
		lanes = view->CountResizableLanes(&fixed, nullptr);
		viewHeight = (int32)view->Frame().Height();
	});
	ASSERT_EQ(lanes, 2);
	ASSERT_GT(viewHeight - fixed, 2 * 16);

	key('-');
	EXPECT_EQ(heights(), (std::vector<int32>{16, 16}));
	key('+');
	const int32 shared = (viewHeight - fixed) / 2;
	EXPECT_EQ(heights(), (std::vector<int32>{shared, shared}));
	// The second track, added last, is the armed one the inspector works on.
	key('*');
	EXPECT_EQ(heights(), (std::vector<int32>{16, viewHeight - fixed - 16}));
	key('/');
	EXPECT_EQ(heights()[1], viewHeight);
}

TEST_F(EditorInspectorsTest, APhraseDroppedOnALineFillsTheTrackTheSongViewSelected)
{
	// Two tracks; the one added last is the selected one. Its add undone, it went, and nothing
	// is selected; added again, the new track is.
	auto key = [&](char letter) {
		OnWindow([&] { fEditor->HandleKeyDown(UIKeyEvent(letter, UIModifier::kNone)); });
	};
	auto trackIDs = [&] {
		std::vector<int32> ids;
		if (LockSongForTest(fEditor)) {
			Composition* song = fEditor->CurrentComposition();
			for (int32 i = 0; i < song->CountTracks(); i++)
				ids.push_back(song->TrackAt(i)->ID());
			UnlockSongForTest(fEditor);
		}
		return ids;
	};
	key('A');
	key('A');
	std::vector<int32> ids = trackIDs();
	ASSERT_EQ(ids.size(), 2u);
	EXPECT_EQ(Inspectors()->SelectedTrackID(), ids[1]);
	// (Z posts the undo to the window.)
	key('Z');
	ASSERT_TRUE(WaitUntil([&] { return trackIDs().size() == 1; }));
	EXPECT_EQ(Inspectors()->SelectedTrackID(), -1);
	key('A');
	ids = trackIDs();
	ASSERT_EQ(ids.size(), 2u);
	const int32 firstID = ids[0], secondID = ids[1];
	EXPECT_EQ(Inspectors()->SelectedTrackID(), secondID);
	StructureUnit* line = nullptr;
	ASSERT_TRUE(LockSongForTest(fEditor));
	line = fEditor->CurrentComposition()->RootUnit()->ChildAt(0)->ChildAt(0);
	UnlockSongForTest(fEditor);

	// A press on a track header's name selects that track. A press comes under the window's
	// hierarchy lock, as the window's press threads take it.
	auto pressHeader = [&](int32 trackID) {
		OnWindow([&] {
			UIHierarchyLocker locker(fEditor->Window());
			SongView* view = fEditor->GetSongView();
			ASSERT_NE(view, nullptr);
			PPoint point(-1, -1);
			{
				SongRead read;
				const PRect frame = view->Frame();
				for (int32 i = 0; i < view->CountLanes(); i++) {
					SongViewLane* lane = view->LaneRecordAt(i);
					if (lane->kind == kLaneTrack && lane->track != nullptr
						&& lane->track->ID() == trackID)
						point = PPoint(frame.left + 100, frame.top + (float)lane->y + 5);
				}
			}
			ASSERT_GE(point.x, 0) << trackID;
			view->MouseDown(UIMouseEvent(point, UIMouseButton::kPrimary, 1, UIModifier::kNone));
		});
	};
	pressHeader(firstID);
	EXPECT_EQ(Inspectors()->SelectedTrackID(), firstID);
	pressHeader(secondID);
	EXPECT_EQ(Inspectors()->SelectedTrackID(), secondID);
	pressHeader(firstID);

	// The structure panel opened from the toolbar, a phrase dropped on the line's row.
	// The browser's record itself, as its drag carries it.
	const Phrase* phrase = nullptr;
	for (int32 i = 0; phrase == nullptr && gPhraseDB->PhraseAt(i) != nullptr; i++)
		if (strcmp(gPhraseDB->PhraseAt(i)->Name(), "Generic Generator") == 0)
			phrase = gPhraseDB->PhraseAt(i);
	ASSERT_NE(phrase, nullptr);
	auto* structure = Find<UIStructureInspector>("Structure");
	ASSERT_NE(structure, nullptr);
	PMessage open(FourCC('S', 't', 'r', 'c'));
	Post("songeditor", &open);
	ASSERT_TRUE(structure->panel.IsOpen());
	auto drop = [&] {
		PMessage message(FourCC('D', 'R', 'p', 'h'));
		message.AddPointer("phrase", phrase);
		OnWindow([&] {
			UIHierarchyLocker locker(fEditor->Window());
			UIList* list = structure->List();
			for (int32 i = 0; i < list->CountItems(); i++) {
				auto* row = dynamic_cast<UIStructureListItem*>(list->ItemAt(i));
				if (row != nullptr && row->Unit() == line) {
					const PRect frame = list->RowFrame(i);
					message.AddPoint("drop_point",
						PPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
				}
			}
		});
		Post("Structure", &message);
	};
	const int32 versions = TheHistory().CountVersions();
	drop();
	ASSERT_EQ(TheHistory().CountVersions(), versions + 1);
	// (Both tracks bear their instrument's name: the lanes below tell them apart.)
	EXPECT_EQ(LastVersionText().rfind("Line filled with phrase 'Generic Generator' in '", 0), 0u)
		<< LastVersionText();
	// The line's three bars are covered on the first track, the second keeps nothing.
	auto covered = [&](int32 trackID) {
		int32 ticks = 0;
		if (LockSongForTest(fEditor)) {
			Track* track = fEditor->CurrentComposition()->FindTrackByID(trackID);
			for (int32 i = 0; track != nullptr && i < track->CountPhrases(); i++)
				ticks += track->PhraseAt(i)->GetLength();
			UnlockSongForTest(fEditor);
		}
		return ticks;
	};
	EXPECT_EQ(covered(firstID), 3 * 1024);
	EXPECT_EQ(covered(secondID), 0);

	// Undone, the track is empty again.
	key('Z');
	EXPECT_TRUE(WaitUntil([&] { return covered(firstID) == 0; }));
	EXPECT_EQ(covered(secondID), 0);
	OnWindow([&] { structure->panel.Close(); });
}
