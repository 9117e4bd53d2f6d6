// The "Phrase Editor" page in a started editor: its build from the settings, the four loaders
// and the apply button, writing the phrase into the song and the phrase database, the note
// rows, the options, the editor's undo and redo on the page, recordings and previews.
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <regex>
#include <thread>

#include "app/browser/DatabaseView.h"
#include "app/browser/UIDBLayer.h"
#include "app/chordpalette/PaletteMessages.h"
#include "app/edits/InspectorHost.h"
#include "composition/History.h"
#include "music/ChordDB.h"
#include "platform/PlatWindowHeadless.h"
#include "playback/MidiDevices.h"
#include "playback/RTSongRenderer.h"
#include "support/Wait.h"
#include "ui/containers/UIList.h"
#include "ui/core/UIWindow.h"

#include "PhraseEditorPageSupport.h"
#include "PreviewPlayers.h"

namespace {

// The undo test posts these two codes to the editor window. What they act on depends on the
// selected tab: with the phrase editor shown they move the page's own undo list, and with the
// composition page shown they leave that list alone.
constexpr uint32 kHistoryUndo = FourCC('H', 'U', 'n', 'd');
constexpr uint32 kHistoryRedo = FourCC('H', 'R', 'e', 'd');

// The entry is dereferenced unchecked, so the index must name an existing entry of the field's
// menu.
bool Marked(const UIMenuField* field, int32 index)
{
	return field->Menu()->ItemAt(index)->IsMarked();
}

// The indexes of the marked entries of a menu.
std::vector<int32> MarkedEntries(const UIMenuField* field)
{
	// The indexes come out in ascending order, so a test can compare the result with a literal
	// list. That also catches an entry that is marked but should not be, which asking for single
	// entries with Marked() would not.
	std::vector<int32> marked;
	for (int32 i = 0; i < field->Menu()->CountItems(); i++) {
		if (field->Menu()->ItemAt(i)->IsMarked())
			marked.push_back(i);
	}
	return marked;
}

// This checks the shape only, 19 characters of digits and separators, and not whether the numbers
// form a real date. It is used with regex_match, which must match the whole text, so a caller has
// to cut off whatever follows the time first.
const std::regex kDateTime("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}");

}  // namespace

// #pragma mark - the page's build

TEST(PhraseEditorPageBuild, TheControlsShowTheSettingsAndANewPhrase)
{
	// The view marks are positions in the view options menu. The beat width option is its own
	// position, the note height option n sits at 6 + n, and the entries from 12 to 17 are on/off
	// options. With no settings the marks 2 and 8 therefore mean width 2 and height 2; in the
	// second case width 4 and height 0 give 4 and 6, and 15 is the keyboard notes option.
	struct Case {
		const char* what;
		std::vector<std::pair<const char*, int32>> settings;
		const char* snap;
		const char* grid;
		std::vector<int32> viewMarks;
		const char* mapping;
		int32 mode;
		const char* repeats;
	};
	const Case cases[] = {
		{"no settings", {}, "1/4", "1/4", {2, 8, 12, 13, 14, 16, 17}, "Chd+Scl/semi", 2, "Once"},
		{"every option changed",
			{{"pesnap", 1}, {"pegrid", 170}, {"pebeatwidthoption", 4}, {"penoteheightoption", 0},
				{"pe_show_parameters", 0}, {"pe_auto_extend_phrase", 0}, {"pe_color_notes", 0},
				{"pe_show_all_keyboard_notes", 1}, {"pe_shade_chord_notes", 0},
				{"pe_shade_scale_notes", 0}, {"pe_algo", 0}, {"pe_play_n_times_option", 8}},
			"Off", "Triplet", {4, 6, 15}, "Scl+semi", 0, "8 Times"},
	};
	// Each case needs a program of its own, because the page is built from the settings as they
	// are at the start. This is also why the test does not use the PhraseEditorPage fixture, whose
	// SetUp() starts the editor at once.
	for (const Case& test : cases) {
		HeadlessProgram program;
		ASSERT_TRUE(program.SetUp());
		// The settings have to be written between SetUp() and Start(); written after the start
		// they would not be what the page was built from.
		for (const auto& setting : test.settings)
			App::Settings()->SetInt32(setting.first, setting.second, true);
		ASSERT_TRUE(program.Start());
		EditorWindow* editor = program.Editor();
		PhraseEditorPanel* panel = editor->PhraseEditor();
		ASSERT_NE(panel, nullptr) << test.what;
		// The test runs on its own thread and reads the controls directly, so it holds the
		// window's lock meanwhile. The lock is released again before the preferences are saved and
		// the program quits.
		ASSERT_TRUE(editor->Window()->Lock());
		EXPECT_EQ(std::string(panel->SnapSelector()->Label()), test.snap) << test.what;
		EXPECT_EQ(std::string(panel->GridSelector()->Label()), test.grid) << test.what;
		EXPECT_EQ(MarkedEntries(panel->ViewOptionsField()), test.viewMarks) << test.what;
		EXPECT_EQ(std::string(panel->NoteMappingField()->Label()), test.mapping) << test.what;
		EXPECT_EQ(std::string(panel->RepeatCountField()->Label()), test.repeats) << test.what;
		EXPECT_EQ(panel->GuitarChordsBox()->Value(), 0) << test.what;

		// The page is the second tab; a new phrase of four beats is being edited.
		UITabGroup* tabs = editor->MainTabGroup();
		EXPECT_EQ(tabs->IndexOfTab("Phrase Editor"), 1);
		EXPECT_EQ(tabs->IndexOfContent("proot"), 1);
		EXPECT_STREQ(panel->NameField()->Text(), "{datetime} New Phrase");
		EXPECT_STREQ(panel->GroupField()->Text(), "{composer}/{length}");
		EXPECT_FALSE(panel->ApplyButton()->IsEnabled());
		EXPECT_EQ(LabelOf(panel->ApplyButton()), "Apply Changes");
		EXPECT_EQ(panel->LengthSelector()->IntValue(), 4);
		// The selector counts beats and the piano roll counts ticks, at 256 ticks to a beat: 4 *
		// 256 = 1024.
		EXPECT_EQ(panel->Element()->EndTick(), 1024);
		EXPECT_EQ(panel->SelectedNoteIndex(), -1);
		EXPECT_FALSE(panel->NoteKindSelector()->IsEnabled());
		EXPECT_EQ(std::string(panel->IndexOptionsField()->Label()), "-/-");
		// The song's root has no chord of its own: the database's major chord stands in.
		ASSERT_NE(panel->ChordController()->Chord(), nullptr);
		EXPECT_STREQ(panel->ChordController()->Chord()->GetName(), "Major");
		editor->Window()->Unlock();

		// What the page changed is what the settings keep.
		ASSERT_TRUE(editor->Window()->Lock());
		// Entry 9 is note height 3. Neither case starts with that height (the first has 2, the
		// second 0), so finding 3 in the settings afterwards proves that the choice was written.
		PhraseEditorPanel::OnViewOptionChosen(panel->ViewOptionsField(),
			panel->ViewOptionsField()->Menu()->ItemAt(9));
		editor->Window()->Unlock();
		editor->SavePreferences();
		// The default of -1 is a value neither option takes here, so a key that was never written
		// fails the check instead of passing by accident.
		EXPECT_EQ(App::Settings()->GetInt32("penoteheightoption", -1), 3) << test.what;
		EXPECT_EQ(App::Settings()->GetInt32("pe_algo", -1), test.mode) << test.what;
		EXPECT_TRUE(program.Quit());
	}
}

// #pragma mark - loading

TEST_F(PhraseEditorPage, EachLoaderSetsTheTargetTheNameTheGroupAndTheApplyButton)
{
	// The length of 1000 is no whole number of beats, which shows the two roundings apart: the
	// length selector rounds down, 1000 / 256 = 3, while the piano roll's end rounds up to the
	// next beat, 1024.
	std::unique_ptr<Phrase> stranger =
		MakePhrase("Nowhere Phrase", 1000, {{0, 128, kEventChordForm, 0}});
	const DBRecord* stored = gPhraseDB->FindRecordByName("Rising Triad");
	ASSERT_NE(stored, nullptr);
	const Phrase* record = (const Phrase*)stored->fPayload;
	// A generator record would be edited as the notes it makes and not as it is stored, so the
	// plain expectations below hold only for an ordinary phrase.
	ASSERT_FALSE(record->IsGenerator());
	const std::string recordGroup = stored->fGroupPath;
	std::unique_ptr<Phrase> song = MakePhrase("Arp", 2048, {{0, 256, kEventChordForm, 1}});
	Track* track = nullptr;
	PlacedPhrase* original = Place(*song, 0, &track);
	std::unique_ptr<Phrase> other = MakePhrase("Ghost", 512, {});
	// The ghost's own phrase is empty, 512 ticks long and named "Ghost". When the page then shows
	// "Arp" with 2048 ticks, that can only come from the linked original. It is placed at 2048
	// because the original fills the ticks from 0 up to there.
	PlacedPhrase* ghost = Place(*other, 2048);
	ASSERT_NE(ghost, nullptr);
	{
		// The song view draws the placements on the window thread.
		UIHierarchyLocker hierarchy(editor->Window());
		ASSERT_TRUE(ghost->SetLinkedOriginal(original, kLinkGhost));
		ghost->Generate(nullptr, nullptr);
	}

	// Each load runs on the window's looper. The beats are what the length selector shows, rounded
	// down, and the end is the piano roll's last tick, rounded up to a whole beat.
	struct Case {
		const char* what;
		std::function<void()> load;
		std::string name;
		std::string group;
		bool enabled;
		const char* label;
		int32 beats;
		int32 end;
	};
	const Case cases[] = {
		{"a record of the database", [&] { panel->EditDatabasePhrase(record); }, record->Name(),
			recordGroup, true, "Apply Changes To Phrase In Database", record->Length() / 256,
			(record->Length() + 255) / 256 * 256},
		{"a phrase no record carries", [&] { panel->EditDatabasePhrase(stranger.get()); },
			"Nowhere Phrase", "{composer}/{length}", true, "Apply Changes To Phrase In Database", 3,
			1024},
		{"a ghost copy in the song: its root original", [&] { EditPlacement(ghost, track); }, "Arp",
			"{title}", true, "Apply Changes To Phrase In Composition", 8, 2048},
		{"a copy without a way back", [&] { CopyPlacement(original); }, "{datetime} New Phrase",
			"{composer}/{length}", false, "Apply Changes", 8, 2048},
		{"reset", [&] { panel->NewPhrase(); }, "{datetime} New Phrase", "{composer}/{length}",
			false, "Apply Changes", 4, 1024},
	};
	// All cases run on the same page in this order, so each loader has to replace what the one
	// before it left. The copy, for example, follows a composition target and must take away both
	// the enabled apply button and its long label.
	for (const Case& test : cases) {
		OnLooper([&] {
			test.load();
			EXPECT_EQ(std::string(panel->NameField()->Text()), test.name) << test.what;
			EXPECT_EQ(std::string(panel->GroupField()->Text()), test.group) << test.what;
			EXPECT_EQ(panel->ApplyButton()->IsEnabled(), test.enabled) << test.what;
			EXPECT_EQ(LabelOf(panel->ApplyButton()), test.label) << test.what;
			EXPECT_EQ(panel->LengthSelector()->IntValue(), test.beats) << test.what;
			EXPECT_EQ(panel->Element()->EndTick(), test.end) << test.what;
			// The pointers are compared, not the contents: the piano roll has to show the very
			// object the page edits, or edits made in one would not appear in the other.
			EXPECT_EQ(panel->Element()->PhraseAt(0), panel->EditedPhrase()) << test.what;
		});
	}
	// The ghost copy's target is the original it shows; the caller shows the page.
	OnLooper([&] {
		// A failed ASSERT inside the lambda leaves only the lambda and not the test, so the test
		// body goes on after OnLooper() returns.
		ASSERT_EQ(static_cast<EditorServices*>(editor)->PhraseEditor(), panel);
		UIHierarchyLocker tree(editor->Window());
		ASSERT_TRUE(LockSongForTest(editor));
		panel->EditCompositionPhrase(ghost, track, nullptr);
		panel->ShowPage();
		EXPECT_EQ(editor->MainTabGroup()->SelectedIndex(), kPagePhraseEditor);
		Track* found = nullptr;
		PlacedPhrase* target = nullptr;
		// The search walks the song and hands back pointers into it, so the song lock is kept
		// until both results have been compared.
		EXPECT_EQ(panel->FindCompositionTarget(editor->CurrentComposition(), &found, &target),
			kPhraseTargetFound);
		EXPECT_EQ(target, original);
		EXPECT_EQ(found, track);
		UnlockSongForTest(editor);
	});
}

// The inspector calls with the song lock held, while loading a phrase takes the window's tree
// first and the song lock second. Loading on the spot would reverse that order, so the request
// must only be noted and carried out after the caller has returned.
TEST_F(PhraseEditorPage, AnInspectorsCopyIsLoadedOnceItLetsTheSongLockGo)
{
	std::unique_ptr<Phrase> song = MakePhrase("Worked", 1536, {{0, 256, kEventChordForm, 2}});
	Track* track = nullptr;
	PlacedPhrase* placement = Place(*song, 0, &track);
	ASSERT_NE(placement, nullptr);
	OnLooper([&] {
		// Starting on the composition page with an empty new phrase makes both later checks mean
		// something: the page switch and the single event can only come from the requested load.
		editor->MainTabGroup()->SelectTab(kPageComposition);
		panel->NewPhrase();
		{
			// The song view draws the placement under the tree lock.
			UIHierarchyLocker tree(editor->Window());
			ASSERT_TRUE(LockSongForTest(editor));
			placement->Generate(nullptr, nullptr);
			UnlockSongForTest(editor);
		}
		// The inspector asks with the song lock held, as its edits do.
		ASSERT_TRUE(LockSongForTest(editor));
		// Only the song lock is held here and not the tree. The event count is read before the
		// unlock, when the page must still hold the empty phrase from NewPhrase().
		Inspectors()->EditPhraseCopy(placement);
		EXPECT_EQ(panel->SourcePhrase().CountEvents(), 0) << "nothing is loaded under the lock";
		UnlockSongForTest(editor);
	});
	// The load was put off to a later turn of the looper. Idle() posts three messages in a row and
	// waits for each, so what a handler posted, and what that posted in turn, has run before the
	// checks.
	Idle();
	OnLooper([&] {
		EXPECT_EQ(panel->SourcePhrase().CountEvents(), 1);
		EXPECT_EQ(panel->SourcePhrase().Length(), 1536);
		EXPECT_FALSE(panel->DatabaseTarget());
		EXPECT_EQ(LabelOf(panel->ApplyButton()), "Apply Changes");
		EXPECT_EQ(editor->MainTabGroup()->SelectedIndex(), kPagePhraseEditor);
	});
}

// This covers the naming, the group and the contents of a stored placement, and that nothing is
// stored while the caller still holds the song lock. An ordinary phrase goes to "Saved" as a
// "Mod", a generator phrase to "Saved/Generator Presets" as a "Preset".
TEST_F(PhraseEditorPage, APlacedPhraseSavedToTheBrowserIsStoredUnderAFreeName)
{
	// Taking "Groove Mod 1" beforehand forces the search for a free name one step further, to
	// "Groove Mod 2". The release() gives up the test's ownership, so the test must not delete the
	// phrase afterwards.
	gPhraseDB->AddPhrase(MakePhrase("Groove Mod 1", 1024, {}).release(), "Tests");
	std::unique_ptr<Phrase> groove = MakePhrase("Groove", 1024, {{0, 256, kEventChordForm, 0}});
	PlacedPhrase* plain = Place(*groove, 0);
	Phrase chords;
	ASSERT_EQ(gPhraseDB->CopyPhraseByName("Chord Generator", &chords), P_OK);
	ASSERT_TRUE(chords.IsGenerator());
	chords.SetName("Chords");
	PlacedPhrase* generated = Place(chords, 1024);
	ASSERT_NE(plain, nullptr);
	ASSERT_NE(generated, nullptr);
	OnLooper([&] {
		{
			UIHierarchyLocker tree(editor->Window());
			ASSERT_TRUE(LockSongForTest(editor));
			// The preset is stored from the notes the generator has made, so they must exist
			// before the save is asked for. The check for more than zero events further down rests
			// on this.
			generated->Generate(nullptr, nullptr);
			UnlockSongForTest(editor);
		}
		// The inspector asks with the song lock held.
		ASSERT_TRUE(LockSongForTest(editor));
		// The order of the two requests matters: the browser ends up with the record stored last
		// selected, which here is the preset.
		Inspectors()->SavePhraseToBrowser(plain);
		Inspectors()->SavePhraseToBrowser(generated);
		EXPECT_EQ(gPhraseDB->FindRecordByName("Groove Mod 2"), nullptr)
			<< "nothing is stored under the lock";
		UnlockSongForTest(editor);
	});
	Idle();
	// The first free "Mod" name, in "Saved"; a generator phrase as the notes it made, a preset.
	const DBRecord* mod = gPhraseDB->FindRecordByName("Groove Mod 2");
	ASSERT_NE(mod, nullptr);
	EXPECT_STREQ(mod->fGroupPath, "Saved");
	const Phrase* modPhrase = (const Phrase*)mod->fPayload;
	EXPECT_EQ(modPhrase->CountEvents(), 1);
	ASSERT_NE(modPhrase->Explanation(), nullptr);
	EXPECT_TRUE(std::regex_match(modPhrase->Explanation(),
		std::regex(std::string("Added ") + "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}")));
	const DBRecord* preset = gPhraseDB->FindRecordByName("Chords Preset 1");
	ASSERT_NE(preset, nullptr);
	EXPECT_STREQ(preset->fGroupPath, "Saved/Generator Presets");
	const Phrase* presetPhrase = (const Phrase*)preset->fPayload;
	EXPECT_FALSE(presetPhrase->IsGenerator());
	EXPECT_GT(presetPhrase->CountEvents(), 0);
	// The browser shows the last one stored, selected.
	OnLooper([&] {
		// The cast gives null both when no element has that name and when the element is of
		// another type, and the assertion below stops on either.
		auto* browser =
			dynamic_cast<UIDBLayer*>(editor->RootContext()->FindChildByName("PhraseDB"));
		ASSERT_NE(browser, nullptr);
		EXPECT_EQ(SelectedRecord(browser->View(), 0), preset);
	});
}

// A generator has no notes of its own to edit, and this one gives no length either. The page has
// to let it play over four beats and keep the result as an ordinary phrase, while still
// remembering which record it came from.
TEST_F(PhraseEditorPage, AGeneratorRecordOfNoLengthIsEditedAsItsNotesOverFourBeats)
{
	// The loop ends at the first generator, as its condition also tests the pointer. PhraseAt()
	// and RecordAt() are used with the same index for the same entry.
	const DBRecord* generatorRecord = nullptr;
	for (int32 i = 0; i < gPhraseDB->CountRecords() && generatorRecord == nullptr; i++) {
		if (gPhraseDB->PhraseAt(i)->IsGenerator())
			generatorRecord = gPhraseDB->RecordAt(i);
	}
	ASSERT_NE(generatorRecord, nullptr);
	Phrase shown;
	// The length is set to 0 on a copy, so the record in the database stays as it was. The page
	// still finds that record, because the copy has the same name: the record name and the group
	// checked below come from it.
	shown.CopyFrom(*(const Phrase*)generatorRecord->fPayload);
	shown.SetLength(0);
	const std::string name = shown.Name();
	OnLooper([&] {
		panel->EditDatabasePhrase(&shown);
		EXPECT_FALSE(panel->SourcePhrase().IsGenerator());
		EXPECT_EQ(panel->SourcePhrase().GetGenerator(), nullptr);
		EXPECT_EQ(panel->SourcePhrase().Length(), 1024);
		EXPECT_GT(panel->SourcePhrase().CountEvents(), 0);
		EXPECT_STREQ(panel->DatabaseRecordName(), name.c_str());
		EXPECT_STREQ(panel->GroupTemplate(), generatorRecord->fGroupPath);
	});
	// "Apply Changes" gives the record the notes as an ordinary phrase.
	Send(kPEApplyWhat);
	// The record is looked up again by name, since applying replaces it. The pointer found at the
	// start of the test is not used after this point.
	const DBRecord* replaced = gPhraseDB->FindRecordByName(name.c_str());
	ASSERT_NE(replaced, nullptr);
	const Phrase* payload = (const Phrase*)replaced->fPayload;
	EXPECT_FALSE(payload->IsGenerator());
	EXPECT_EQ(payload->CountEvents(), panel->SourcePhrase().CountEvents());
}

// #pragma mark - writing the phrase

TEST_F(PhraseEditorPage, ApplyingToTheSongVersionsAKeptNameAndWritesThePlacement)
{
	// The placement starts at tick 1024 and not at 0, so the position check after each apply would
	// notice if the placement had been put back at the start of the track.
	std::unique_ptr<Phrase> song = MakePhrase("Arp", 1024, {{0, 256, kEventChordForm, 0}});
	Track* track = nullptr;
	PlacedPhrase* placement = Place(*song, 1024, &track);
	OnLooper([&] {
		EditPlacement(placement, track);
		// An edit in the piano roll: a second note in the edit copy.
		PhraseEvent note = *panel->EditedPhrase()->GetEditCopy()->GetEvent(0);
		// The new note is a copy of event 0 with only its start and index changed. Starting at 512
		// it comes after the first note, which is why it is looked for as event 1 after the apply.
		note.fStart = 512;
		note.fIndex = 2;
		panel->EditedPhrase()->GetEditCopy()->AddEvent(note);
		editor->MainTabGroup()->SelectTab(kPagePhraseEditor);
	});
	// A row of the phrase browser is selected before each apply.
	UIDBLayer* browser =
		dynamic_cast<UIDBLayer*>(editor->RootContext()->FindChildByName("PhraseDB"));
	ASSERT_NE(browser, nullptr);
	ASSERT_NE(browser->BrowserView(), nullptr);
	UIList* rows = browser->BrowserView()->recordList;
	// The first apply finds the loaded name "Arp" unchanged and makes it "Arp v1". The name field
	// then shows "Arp v1", again unchanged at the second apply, and the number is counted up to
	// "Arp v2" instead of a second suffix being added.
	const char* const names[] = {"Arp v1", "Arp v2"};
	for (const char* expected : names) {
		OnLooper([&] {
			UIHierarchyLocker locker(window);
			// Row 1 is selected, so the list needs at least two rows. Selecting changes a control,
			// which is done under the tree lock as well as on the looper.
			ASSERT_GT(rows->CountItems(), 1);
			rows->SelectItemAt(1);
		});
		Send(kPEApplyWhat);
		OnLooper([&] { EXPECT_LT(rows->CurrentSelection(0), 0) << expected; });
		ASSERT_TRUE(LockSongForTest(editor));
		EXPECT_STREQ(placement->GetPhrase()->Name(), expected);
		EXPECT_EQ(placement->GetPhrase()->CountEvents(), 2);
		EXPECT_EQ(placement->GetPhrase()->GetEvent(1)->fStart, 512);
		EXPECT_EQ(placement->GetPosition(), 1024);
		EXPECT_EQ(placement->GetEditCopy()->CountSelected(), 0);
		UnlockSongForTest(editor);
		EXPECT_EQ(editor->MainTabGroup()->SelectedIndex(), kPageComposition);
		EXPECT_STREQ(panel->NameField()->Text(), expected);
		// A successful apply leaves for the composition page, so the phrase page is selected again
		// before the next round.
		OnLooper([&] { editor->MainTabGroup()->SelectTab(kPagePhraseEditor); });
	}
	// A new name, with tokens: taken as it expands.
	OnLooper([&] { panel->NameField()->SetText("{title} riff {length}"); });
	// The typed name differs from the one the page loaded, so no version number is added. The
	// phrase is 1024 ticks long, which makes {length} the beat count 4.
	Send(kPEApplyWhat);
	ASSERT_TRUE(LockSongForTest(editor));
	EXPECT_EQ(std::string(placement->GetPhrase()->Name()),
		std::string(editor->CurrentComposition()->Name()) + " riff 4");
	UnlockSongForTest(editor);
}

// The page must not write through a target that has gone since the phrase was loaded. Each case
// removes the target at another level, the placement, its track or the whole composition, and
// expects a notice, the same page still shown and the edited phrase kept.
TEST_F(PhraseEditorPage, ApplyingToAGoneTargetIsRefusedAndChangesNothing)
{
	std::unique_ptr<Phrase> song = MakePhrase("Keep", 1024, {{0, 256, kEventChordForm, 0}});
	struct Case {
		const char* what;
		std::function<void(Track*, PlacedPhrase*)> remove;
		const char* message;
	};
	const Case cases[] = {
		{"the placement was deleted",
			[&](Track* track, PlacedPhrase* placement) {
				ASSERT_TRUE(LockSongForTest(editor));
				(void)track->RemovePhrase(placement, true, true);
				UnlockSongForTest(editor);
			},
			"Cannot apply edited phrase: original phrase was deleted!"},
		{"the track was deleted",
			[&](Track* track, PlacedPhrase*) {
				ASSERT_TRUE(LockSongForTest(editor));
				// The removed track belongs to the test from here on. The player is told of the
				// change while the song lock is still held, and the track is deleted only after
				// that.
				Track* removed = editor->CurrentComposition()->RemoveTrackByID(track->ID());
				editor->SongPlayer()->CompositionChanged();
				UnlockSongForTest(editor);
				delete removed;
			},
			"Cannot apply edited phrase: track or original phrase was deleted!"},
		{"another composition was opened",
			[&](Track*, PlacedPhrase*) {
				ASSERT_TRUE(editor->ReplaceComposition(editor->BuildDefaultComposition()));
			},
			"Cannot apply edited phrase: track or original phrase was deleted!"},
	};
	for (const Case& test : cases) {
		// Place() takes the song's first track or adds one when there is none, so each case gets a
		// working target even though the case before it removed a placement, a track or the whole
		// song. Tick 0 is free again for the same reason.
		Track* track = nullptr;
		PlacedPhrase* placement = Place(*song, 0, &track);
		OnLooper([&] {
			EditPlacement(placement, track);
			editor->MainTabGroup()->SelectTab(kPagePhraseEditor);
		});
		// The removal runs on the test's thread, outside the looper, and takes the song lock
		// itself where it needs it. The track and the placement may be gone afterwards, so nothing
		// below uses the two pointers.
		test.remove(track, placement);
		Send(kPEApplyWhat);
		EXPECT_TRUE(ShowsPopup(test.message)) << test.what;
		EXPECT_EQ(editor->MainTabGroup()->SelectedIndex(), kPagePhraseEditor) << test.what;
		// A version number would have made this "Keep v1", so the plain name shows that the
		// refusal came before anything was renamed.
		EXPECT_STREQ(panel->EditedPhrase()->GetPhrase()->Name(), "Keep") << test.what;
	}
}

TEST_F(PhraseEditorPage, ApplyingToTheDatabaseReplacesTheRecordAndAddingAddsOne)
{
	std::unique_ptr<Phrase> kept = MakePhrase("Test Lick", 1024, {{0, 128, kEventChordForm, 0}});
	gPhraseDB->AddPhrase(kept.release(), "Tests");
	// The count is taken after the test's own record has been added, so later counts tell a
	// replacement (equal) from an addition (one more).
	const int32 records = gPhraseDB->CountRecords();
	OnLooper([&] {
		panel->EditDatabasePhrase(
			(const Phrase*)gPhraseDB->FindRecordByName("Test Lick")->fPayload);
		panel->NameField()->SetText("Test Lick {length}");
		panel->GroupField()->SetText("Tests/{composer}");
	});
	// The expected group is built from the song's composer, read under the song lock. When the
	// song names none, the {composer} token becomes the word "Composer".
	std::string composer;
	ASSERT_TRUE(LockSongForTest(editor));
	composer = editor->CurrentComposition()->Composer();
	UnlockSongForTest(editor);
	if (composer.empty())
		composer = "Composer";

	Send(kPEApplyWhat);
	// The same count together with the vanished old name means the record was replaced: an added
	// record would have raised the count, and an edit without renaming would have left "Test Lick"
	// findable.
	EXPECT_EQ(gPhraseDB->CountRecords(), records);
	EXPECT_EQ(gPhraseDB->FindRecordByName("Test Lick"), nullptr);
	const DBRecord* renamed = gPhraseDB->FindRecordByName("Test Lick 4");
	ASSERT_NE(renamed, nullptr);
	EXPECT_EQ(std::string(renamed->fGroupPath), "Tests/" + composer);
	const Phrase* stored = (const Phrase*)renamed->fPayload;
	ASSERT_NE(stored->Explanation(), nullptr);
	EXPECT_TRUE(std::regex_match(stored->Explanation(),
		std::regex(std::string("Last Edited ") + "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}")));
	// The record keeps being the target under its new name.
	OnLooper([&] { panel->NameField()->SetText("Test Lick Final"); });
	// Nothing is loaded between the two applies. The page must have taken over the name "Test Lick
	// 4" after the first one, or the second would not find its record and the count would not stay
	// the same.
	Send(kPEApplyWhat);
	EXPECT_NE(gPhraseDB->FindRecordByName("Test Lick Final"), nullptr);
	EXPECT_EQ(gPhraseDB->CountRecords(), records);

	// "Add To Phrase Browser": a new record with the tokens expanded; the target stays.
	OnLooper([&] { panel->NewPhrase(); });
	Send(kPEAddToBrowserWhat);
	ASSERT_EQ(gPhraseDB->CountRecords(), records + 1);
	const DBRecord* added = gPhraseDB->RecordAt(gPhraseDB->CountRecords() - 1);
	const std::string name = added->fName;
	// The last 11 characters are " New Phrase" and what stands before them must be the date and
	// time. The length is checked first because size() - 11 is unsigned: for a shorter name it
	// would wrap round to a huge position, and substr() would throw.
	ASSERT_GT(name.size(), 11u);
	EXPECT_TRUE(std::regex_match(name.substr(0, name.size() - 11), kDateTime)) << name;
	EXPECT_EQ(name.substr(name.size() - 11), " New Phrase");
	EXPECT_EQ(std::string(added->fGroupPath), composer + "/4");
	EXPECT_EQ(std::string(((const Phrase*)added->fPayload)->Explanation()).substr(0, 6), "Added ");
	// The page still counts as aimed at the database but names no record, so adding a phrase does
	// not make the new record the one that a later apply would replace.
	EXPECT_TRUE(panel->DatabaseTarget());
	EXPECT_STREQ(panel->DatabaseRecordName(), "");
}

// #pragma mark - the note rows

TEST_F(PhraseEditorPage, TheNoteRowsShowTheSelectedNote)
{
	// One note is described by its flags and index, followed by what each row must show for it.
	// The index row changes its kind with the note: a scale note with index 3 shows the numeral
	// "IV" from a list, while 12 and -1 lie outside the numerals and fall back to a plain number
	// range. An absolute note lists key names instead, so 60 reads "C4".
	struct Case {
		const char* what;
		uint32 flags;
		int8 index;
		const char* kind;
		const char* indexLabel;
		int32 indexKind;
		bool indexEnabled;
		bool relativeRows;  // octave, offset, unit and options enabled
		const char* unit;
		const char* options;
		std::vector<int32> marks;
	};
	const Case cases[] = {
		{"a chord note", kEventChordForm, 5, "Chord", "5", kSelectorIntRange, true, true,
			"Scale Steps", "C/T", {1, 4}},
		{"a scale note", kEventScaleForm | kEventOffsetSemitones, 3, "Scale", "IV",
			kSelectorIntItems, true, true, "Semitones", "C/T", {1, 4}},
		{"a scale note past the numerals", kEventScaleForm, 12, "Scale", "12", kSelectorIntRange,
			true, true, "Scale Steps", "C/T", {1, 4}},
		{"a scale note below them", kEventScaleForm, -1, "Scale", "-1", kSelectorIntRange, true,
			true, "Scale Steps", "C/T", {1, 4}},
		{"a bass note", kEventBassForm, 0, "Bass", "0", kSelectorIntRange, false, true,
			"Scale Steps", "C/T", {1, 4}},
		{"an absolute note", kEventAbsoluteForm, 60, "Abs.", "C4", kSelectorIntItems, true, false,
			"Scale Steps", "C/T", {1, 4}},
		{"snapped semitones: the nearest unit", kEventChordForm | kEventOffsetOntoScale, 0, "Chord",
			"0", kSelectorIntRange, true, true, "Semitones", "C/T", {1, 4}},
		{"both index options", kEventChordForm | kEventStrict | kEventFromTop, 1, "Chord", "1",
			kSelectorIntRange, true, true, "Scale Steps", "I/O", {0, 3}},
	};
	for (const Case& test : cases) {
		// Octave -1, offset 2 and a medium accent are the same in every case, so their labels need
		// no columns in the table. The absolute note is checked only for having the octave and
		// offset rows disabled, not for their labels.
		std::unique_ptr<Phrase> phrase =
			MakePhrase("Rows", 1024, {{0, 256, test.flags, test.index, -1, 2, kAccentMedium}});
		OnLooper([&] {
			panel->EditDatabasePhrase(phrase.get());
			panel->UpdateNoteMappingSelectors(0);
			EXPECT_EQ(panel->SelectedNoteIndex(), 0) << test.what;
			EXPECT_EQ(LabelOf(panel->NoteKindSelector()), test.kind) << test.what;
			EXPECT_EQ(LabelOf(panel->NoteIndexSelector()), test.indexLabel) << test.what;
			EXPECT_EQ(panel->NoteIndexSelector()->Kind(), test.indexKind) << test.what;
			EXPECT_EQ(panel->NoteIndexSelector()->IsEnabled(), test.indexEnabled) << test.what;
			EXPECT_TRUE(panel->NoteKindSelector()->IsEnabled()) << test.what;
			EXPECT_TRUE(panel->AccentSelector()->IsEnabled()) << test.what;
			EXPECT_EQ(LabelOf(panel->AccentSelector()), "Medium") << test.what;
			// The controls are of different classes, so each is cast to the common base: a braced
			// list in a range for needs one element type.
			for (UIElement* row :
				{(UIElement*)panel->OctaveSelector(), (UIElement*)panel->NoteOffsetSelector(),
					(UIElement*)panel->OffsetUnitSelector(),
					(UIElement*)panel->IndexOptionsField()})
				EXPECT_EQ(row->IsEnabled(), test.relativeRows) << test.what;
			if (test.relativeRows) {
				EXPECT_EQ(LabelOf(panel->OctaveSelector()), "-1") << test.what;
				EXPECT_EQ(LabelOf(panel->NoteOffsetSelector()), "+2") << test.what;
			}
			EXPECT_EQ(LabelOf(panel->OffsetUnitSelector()), test.unit) << test.what;
			EXPECT_EQ(LabelOf(panel->IndexOptionsField()), test.options) << test.what;
			EXPECT_EQ(MarkedEntries(panel->IndexOptionsField()), test.marks) << test.what;
		});
	}
	// No single note: every row empty and disabled; the length stays as it is shown.
	OnLooper([&] {
		// The phrase is four beats long. A 7 that no loader would have set shows, when it is still
		// there afterwards, that clearing the note rows does not touch the length.
		Locked([&] { panel->LengthSelector()->SetIntValue(7); });
		panel->UpdateNoteMappingSelectors(-1);
		EXPECT_EQ(panel->SelectedNoteIndex(), -1);
		for (UIElement* row : {(UIElement*)panel->NoteKindSelector(),
				 (UIElement*)panel->NoteIndexSelector(), (UIElement*)panel->OctaveSelector(),
				 (UIElement*)panel->NoteOffsetSelector(), (UIElement*)panel->OffsetUnitSelector(),
				 (UIElement*)panel->IndexOptionsField(), (UIElement*)panel->AccentSelector()})
			EXPECT_FALSE(row->IsEnabled());
		EXPECT_EQ(LabelOf(panel->IndexOptionsField()), "-/-");
		EXPECT_EQ(panel->LengthSelector()->IntValue(), 7);
		// An index past the notes is no note either.
		panel->UpdateNoteMappingSelectors(5);
		EXPECT_EQ(panel->SelectedNoteIndex(), -1);
	});
	// The piano roll's notice shows its note through the window's handler.
	PMessage selected(kPENoteSelectedWhat);
	// The notice carries the note's index in "note_ix". Sent without that field, as further down,
	// it counts as no note selected and gives -1.
	selected.AddInt32("note_ix", 0);
	Send(selected);
	EXPECT_EQ(panel->SelectedNoteIndex(), 0);
	Send(kPENoteSelectedWhat);
	EXPECT_EQ(panel->SelectedNoteIndex(), -1);
}

// The controls are set first, under the tree lock, and then their static handlers are called as
// the controls would do. Each handler reads the value from the control, writes it into the
// selected note of the edit copy and resolves the note's key anew.
TEST_F(PhraseEditorPage, TheNoteRowsWriteTheSelectedNote)
{
	// C major in octave 5: chord tone 1 resolves to E (64).
	std::unique_ptr<Phrase> phrase = MakePhrase("Rows", 1024,
		{{0, 256, kEventChordForm | kEventOffsetScaleSteps, 1},
			{256, 256, kEventChordForm | kEventStrict | kEventFromTop, 0}});
	OnLooper([&] {
		panel->EditDatabasePhrase(phrase.get());
		panel->UpdateNoteMappingSelectors(0);
		const PhraseEvent* note = panel->EditedPhrase()->GetEditCopy()->GetEvent(0);
		// MakePhrase() leaves the key of a relative note at 0, so finding 64 shows that loading
		// resolved the note against the chord before any row was changed.
		ASSERT_EQ(note->fKey, 64);
		const int32 states = panel->CountUndoStates();

		Locked([&] { panel->NoteKindSelector()->SetIntValue(3); });
		PhraseEditorPanel::OnNoteKindChosen(panel->NoteKindSelector(), 0);
		// The note is fetched again after the handler, so the checks do not rest on a pointer
		// taken before the change.
		note = panel->EditedPhrase()->GetEditCopy()->GetEvent(0);
		EXPECT_NE(note->fFlags & kEventAbsoluteForm, 0u);
		EXPECT_EQ(note->fFlags & (kEventChordForm | kEventScaleForm | kEventBassForm), 0u);
		// Making the note absolute keeps its pitch: the resolved key 64 becomes the index. The
		// label follows the naming in which 60 is C4, so 64 is E4.
		EXPECT_EQ(note->fIndex, 64);
		EXPECT_EQ(LabelOf(panel->NoteIndexSelector()), "E4");
		EXPECT_FALSE(panel->OctaveSelector()->IsEnabled());
		// Every change is a state of the phrase editor's undo list.
		EXPECT_EQ(panel->CountUndoStates(), states + 1);

		// Back to a chord note: the index starts at 0.
		Locked([&] { panel->NoteKindSelector()->SetIntValue(0); });
		PhraseEditorPanel::OnNoteKindChosen(panel->NoteKindSelector(), 0);
		note = panel->EditedPhrase()->GetEditCopy()->GetEvent(0);
		EXPECT_NE(note->fFlags & kEventChordForm, 0u);
		EXPECT_EQ(note->fIndex, 0);
		// Going back does not restore the old index 1. Index 0 is the chord's root, C, and so the
		// key drops from 64 to 60.
		EXPECT_EQ(note->fKey, 60);

		// A bass note disables the rows it does not use.
		Locked([&] { panel->NoteKindSelector()->SetIntValue(2); });
		PhraseEditorPanel::OnNoteKindChosen(panel->NoteKindSelector(), 0);
		EXPECT_FALSE(panel->NoteIndexSelector()->IsEnabled());
		EXPECT_FALSE(panel->OctaveSelector()->IsEnabled());
		EXPECT_TRUE(panel->AccentSelector()->IsEnabled());

		// Octave, offset, unit and accent land in their bytes.
		Locked([&] { panel->NoteKindSelector()->SetIntValue(0); });
		PhraseEditorPanel::OnNoteKindChosen(panel->NoteKindSelector(), 0);
		Locked([&] { panel->OctaveSelector()->SetIntValue(1); });
		PhraseEditorPanel::OnOctaveChosen(panel->OctaveSelector(), 0);
		Locked([&] { panel->NoteOffsetSelector()->SetIntValue(-2); });
		PhraseEditorPanel::OnNoteOffsetChosen(panel->NoteOffsetSelector(), 0);
		Locked([&] { panel->OffsetUnitSelector()->SetIntValue(1); });
		PhraseEditorPanel::OnOffsetUnitChosen(panel->OffsetUnitSelector(), 0);
		Locked([&] { panel->AccentSelector()->SetIntValue(99); });
		PhraseEditorPanel::OnAccentChosen(panel->AccentSelector(), 0);
		note = panel->EditedPhrase()->GetEditCopy()->GetEvent(0);
		EXPECT_EQ(note->fOctave, 1);
		EXPECT_EQ(note->fOffset, -2);
		// The unit decides the key checked last. The chord's root is 60, one octave up makes 72,
		// and two semitones down make 70. Two scale steps down in C major would have given A, 69,
		// so 70 also proves that the unit was taken into account.
		EXPECT_EQ(note->fFlags & kEventOffsetUnitMask, (uint32)kEventOffsetSemitones);
		EXPECT_EQ(note->fLevelCode, 99);
		// Two semitones below C5.
		EXPECT_EQ(note->fKey, 70);

		// "Cycle" while "Offset From Highest" is marked: C/O.
		panel->UpdateNoteMappingSelectors(1);
		EXPECT_EQ(LabelOf(panel->IndexOptionsField()), "I/O");
		UIMenuField* options = panel->IndexOptionsField();
		PhraseEditorPanel::OnIndexOptionChosen(options, options->Menu()->ItemAt(1));
		EXPECT_EQ(LabelOf(options), "C/O");
		EXPECT_EQ(MarkedEntries(options), (std::vector<int32>{1, 3}));
		note = panel->EditedPhrase()->GetEditCopy()->GetEvent(1);
		EXPECT_NE(note->fFlags & kEventFromTop, 0u);
		// The menu holds two independent pairs of options. Entry 1 clears the strict flag and
		// leaves the from-top flag alone; entry 4 then clears that one, and the label goes from
		// "I/O" over "C/O" to "C/T".
		EXPECT_EQ(note->fFlags & kEventStrict, 0u);
		PhraseEditorPanel::OnIndexOptionChosen(options, options->Menu()->ItemAt(4));
		EXPECT_EQ(LabelOf(options), "C/T");
		EXPECT_EQ(panel->EditedPhrase()->GetEditCopy()->GetEvent(1)->fFlags & 0x300u, 0u);
	});
	// The source takes the edits when they are committed.
	Send(kPEAddToBrowserWhat);
	// Until a commit the edits live only in the edit copy, which all the checks above read. Here
	// the placed phrase's own source is read, and it has the octave set through the row.
	EXPECT_EQ(panel->EditedPhrase()->GetPhrase()->GetEvent(0)->fOctave, 1);
}

// #pragma mark - the layout

TEST_F(PhraseEditorPage, TheToolsFitThePageAndShareALineWhereThereIsRoom)
{
	// The narrow window has no room for all tools side by side, so the note tools wrap to a second
	// line below the phrase tools. The wide window must keep both groups on one line.
	struct Case {
		float width, height;
		bool oneLine;
	};
	// The window's first size, and a large one.
	const Case cases[] = {{800, 600, false}, {1600, 1000, true}};
	for (const Case& test : cases) {
		OnLooper([&] {
			UIHierarchyLocker locker(window);
			window->ResizeClientTo(test.width, test.height);
			editor->MainTabGroup()->SelectTab(kPagePhraseEditor);
		});
		// The window takes in the sizes it was asked for (this one, and the last case's) on its
		// platform thread; lay it out once the last of them is in.
		auto* native = dynamic_cast<PlatWindowHeadless*>(window->NativeWindow());
		ASSERT_NE(native, nullptr);
		// Resizing, laying out and measuring are three separate looper calls with this wait after
		// the first. Measuring earlier could read frames computed for another size.
		native->WaitUntilIdle();
		OnLooper([&] {
			UIHierarchyLocker locker(window);
			ASSERT_EQ(window->ClientRect().Width(), test.width);
			window->Relayout(1);
		});
		OnLooper([&] {
			UIHierarchyLocker locker(window);
			const UIElement* phraseTools[] = {panel->SnapSelector(), panel->GridSelector(),
				panel->LengthSelector(), panel->ViewOptionsField(), panel->NoteMappingField()};
			const UIElement* noteTools[] = {panel->NoteKindSelector(), panel->NoteIndexSelector(),
				panel->OctaveSelector(), panel->NoteOffsetSelector(), panel->OffsetUnitSelector(),
				panel->IndexOptionsField(), panel->AccentSelector()};
			const PRect roll = panel->Element()->Frame();
			const float right = window->ClientRect().Width();
			// This holds the right edge of the tool before. As each tool must start strictly right
			// of it, the loop proves both the left-to-right order and that no two note tools
			// overlap; the first only has to start right of the window's edge.
			float previous = 0;
			for (const UIElement* tool : noteTools) {
				const PRect frame = tool->Frame();
				EXPECT_LE(frame.right, right) << test.width;
				EXPECT_LE(frame.bottom, roll.top) << test.width;
				EXPECT_GT(frame.left, previous) << test.width;
				previous = frame.right;
				// Both sides are booleans: the tops must be equal in the wide window and must
				// differ in the narrow one. For the narrow window the check below adds that the
				// second line lies under the first and not above it.
				EXPECT_EQ(frame.top == phraseTools[0]->Frame().top, test.oneLine) << test.width;
				if (!test.oneLine) {
					EXPECT_GE(frame.top, phraseTools[0]->Frame().bottom) << test.width;
				}
			}
			for (const UIElement* tool : phraseTools) {
				EXPECT_LE(tool->Frame().bottom, roll.top) << test.width;
				EXPECT_EQ(tool->Frame().top, phraseTools[0]->Frame().top) << test.width;
			}
			// The piano roll takes the width and what height the rows leave.
			EXPECT_GT(roll.Width(), right - 64) << test.width;
			EXPECT_GT(roll.Height(), test.height / 3) << test.width;
		});
	}
}

// The long label a composition target gives the apply button widens every container that
// holds it, so that a press anywhere on the drawn label reaches the button.
TEST_F(PhraseEditorPage, TheWholeLongApplyButtonAnswersPresses)
{
	std::unique_ptr<Phrase> song = MakePhrase("Arp", 1024, {{0, 256, kEventChordForm, 1}});
	Track* track = nullptr;
	PlacedPhrase* placement = Place(*song, 0, &track);
	ASSERT_NE(placement, nullptr);
	OnLooper([&] {
		UIHierarchyLocker locker(window);
		window->ResizeClientTo(800, 600);
		editor->MainTabGroup()->SelectTab(kPagePhraseEditor);
		// The window is laid out while the button still has its short label, and the long one
		// arrives only with the load that follows. No further layout is asked for, so the label
		// change itself has to make the button and its containers wider.
		window->Relayout(1);
		EditPlacement(placement, track);
	});
	OnLooper([&] {
		UIHierarchyLocker locker(window);
		UIButton* apply = panel->ApplyButton();
		ASSERT_EQ(LabelOf(apply), "Apply Changes To Phrase In Composition");
		float preferred = 0;
		apply->GetPreferredSize(&preferred, nullptr);
		const PRect frame = apply->Frame();
		// One unit of slack allows for rounding of the frame. A button left at the width of the
		// short label would fall short by far more.
		EXPECT_GE(frame.Width(), preferred - 1);
		EXPECT_LE(frame.right, window->ClientRect().Width());
		const float y = (frame.top + frame.bottom) / 2;
		// The three points lie near both ends and in the middle of the button's frame, halfway
		// down. The right-hand one would miss if any container around the button had kept its old
		// width and cut off the hit test there.
		for (const float x : {frame.left + 4, (frame.left + frame.right) / 2, frame.right - 4})
			EXPECT_EQ(window->FindElementAt(PPoint(x, y), false, true), apply) << x;
	});
}

// #pragma mark - the options

TEST_F(PhraseEditorPage, TheViewOptionsAndTheFirstBeat)
{
	// The second note ends exactly at the phrase's end, 768 + 256 = 1024. Inserting a beat moves
	// it beyond the old length, which is the case the key check below is for.
	std::unique_ptr<Phrase> phrase = MakePhrase("Beats", 1024,
		{{0, 256, kEventAbsoluteForm, 60}, {768, 256, kEventAbsoluteForm, 64}});
	OnLooper([&] {
		panel->EditDatabasePhrase(phrase.get());
		UIMenuField* view = panel->ViewOptionsField();
		PMenu* menu = view->Menu();
		PhraseEditorPanel::OnViewOptionChosen(view, menu->ItemAt(9));
		EXPECT_EQ(panel->Settings().noteHeightOption, 3);
		EXPECT_EQ(MarkedEntries(view), (std::vector<int32>{2, 9, 12, 13, 14, 16, 17}));
		// The beat width entries exclude each other, so choosing entry 0 must also take the mark
		// from entry 2. Entry 15 in the loop below is a switch of its own: the first pass turns it
		// on and the second off.
		PhraseEditorPanel::OnViewOptionChosen(view, menu->ItemAt(0));
		EXPECT_EQ(panel->Settings().beatWidthOption, 0);
		EXPECT_TRUE(Marked(view, 0));
		EXPECT_FALSE(Marked(view, 2));
		for (int32 pass = 0; pass < 2; pass++) {
			PhraseEditorPanel::OnViewOptionChosen(view, menu->ItemAt(15));
			EXPECT_EQ(panel->Settings().showAllKeyboardNotes, pass == 0 ? 1 : 0);
			EXPECT_EQ(Marked(view, 15), pass == 0);
		}

		// "Insert One Beat Before First": five beats, every note a beat later.
		const int32 states = panel->CountUndoStates();
		// The length grows by one beat, 1024 + 256 = 1280, and the starts move from 0 and 768 to
		// 256 and 1024. The whole step is one undo state, not one for each note or for the length.
		PhraseEditorPanel::OnViewOptionChosen(view, menu->ItemAt(20));
		PlacedPhrase* edited = panel->EditedPhrase();
		EXPECT_EQ(edited->GetLength(), 1280);
		EXPECT_EQ(panel->Element()->EndTick(), 1280);
		EXPECT_EQ(panel->LengthSelector()->IntValue(), 5);
		ASSERT_EQ(edited->GetPhrase()->CountEvents(), 2);
		EXPECT_EQ(edited->GetPhrase()->GetEvent(0)->fStart, 256);
		EXPECT_EQ(edited->GetPhrase()->GetEvent(1)->fStart, 1024);
		// The last note is resolved although it lies past the phrase as it was loaded.
		EXPECT_EQ(edited->GetEditCopy()->GetEvent(1)->fKey, 64);
		EXPECT_EQ(panel->CountUndoStates(), states + 1);
		// Removing the first beat is the exact reverse here, because the inserted beat is empty.
		// The same placed phrase object is edited throughout, so the pointer taken above still
		// serves.
		PhraseEditorPanel::OnViewOptionChosen(view, menu->ItemAt(19));
		EXPECT_EQ(edited->GetLength(), 1024);
		EXPECT_EQ(edited->GetPhrase()->GetEvent(0)->fStart, 0);
		EXPECT_EQ(panel->LengthSelector()->IntValue(), 4);

		// On a phrase of one beat "Remove First Beat" does nothing at all.
		std::unique_ptr<Phrase> beat = MakePhrase("Beat", 256, {{0, 128, kEventAbsoluteForm, 60}});
		panel->EditDatabasePhrase(beat.get());
		const int32 before = panel->CountUndoStates();
		PhraseEditorPanel::OnViewOptionChosen(view, menu->ItemAt(19));
		EXPECT_EQ(panel->EditedPhrase()->GetLength(), 256);
		EXPECT_EQ(panel->EditedPhrase()->GetPhrase()->GetEvent(0)->fStart, 0);
		EXPECT_EQ(panel->CountUndoStates(), before);

		// Snap and grid go to the piano roll; the length selector sets the phrase's length.
		Locked([&] { panel->SnapSelector()->SetIntValue(32); });
		PhraseEditorPanel::OnSnapChosen(panel->SnapSelector(), 0);
		Locked([&] { panel->GridSelector()->SetIntValue(170); });
		PhraseEditorPanel::OnGridChosen(panel->GridSelector(), 0);
		EXPECT_EQ(panel->Element()->SnapTicks(), 32);
		EXPECT_EQ(panel->Element()->GridTicks(), 170);
		EXPECT_EQ(panel->Settings().snapTicks, 32);
		Locked([&] { panel->LengthSelector()->SetIntValue(6); });
		PhraseEditorPanel::OnLengthChosen(panel->LengthSelector(), 0);
		// The selector's value is in beats: 6 * 256 = 1536 ticks.
		EXPECT_EQ(panel->EditedPhrase()->GetLength(), 1536);
	});
	// The piano roll's length notice reaches the selector.
	PMessage length(kPELengthChangedWhat);
	// The notice gives ticks, and the selector shows whole beats rounded down: 1000 / 256 = 3.
	length.AddInt32("length", 1000);
	Send(length);
	EXPECT_EQ(panel->LengthSelector()->IntValue(), 3);
}

// Choosing a mapping does two things: it becomes the setting and the phrase's mode for later
// notes, and it rewrites the selected notes at once in the new form while keeping their pitch.
TEST_F(PhraseEditorPage, TheNoteMappingConvertsTheSelectedNotes)
{
	std::unique_ptr<Phrase> phrase = MakePhrase("Map", 1024,
		{{0, 256, kEventAbsoluteForm | kEventSelected, 64}, {256, 256, kEventAbsoluteForm, 65}});
	OnLooper([&] {
		panel->EditDatabasePhrase(phrase.get());
		// The selection that counts is the one in the edit copy, so the first note is selected
		// there explicitly. The second note is left out to show that the conversion stops at the
		// selection.
		panel->EditedPhrase()->GetEditCopy()->SelectEvent(0);
		UIMenuField* mapping = panel->NoteMappingField();
		PhraseEditorPanel::OnNoteMappingChosen(mapping, mapping->Menu()->ItemAt(1));
		EXPECT_EQ(LabelOf(mapping), "Chord+semi");
		EXPECT_EQ(MarkedEntries(mapping), (std::vector<int32>{1}));
		EXPECT_EQ(panel->Settings().noteMappingMode, 1);
		EXPECT_EQ(panel->EditedPhrase()->GetRelativeMode(), 1);
		// E over C major: the chord's second tone; the unselected F stays absolute.
		const PhraseEvent* converted = panel->EditedPhrase()->GetEditCopy()->GetEvent(0);
		EXPECT_NE(converted->fFlags & kEventChordForm, 0u);
		// Chord tones count from 0, so C is 0 and E is 1. The unchanged key 64 below shows that
		// only the way the note is written has changed.
		EXPECT_EQ(converted->fIndex, 1);
		EXPECT_EQ(converted->fKey, 64);
		EXPECT_NE(panel->EditedPhrase()->GetEditCopy()->GetEvent(1)->fFlags & kEventAbsoluteForm,
			0u);
		// An entry without its message changes nothing.
		PMenuItem bare("bare", nullptr);
		PhraseEditorPanel::OnNoteMappingChosen(mapping, &bare);
		EXPECT_EQ(panel->Settings().noteMappingMode, 1);
	});
}

// #pragma mark - undo and redo

TEST_F(PhraseEditorPage, UndoAndRedoStepThroughTheLoadedAndEditedPhrases)
{
	// The three phrases last four, eight and two beats, so the length selector alone tells which
	// of them an undo step has brought back.
	std::unique_ptr<Phrase> first = MakePhrase("First", 1024, {{0, 256, kEventChordForm, 0}});
	std::unique_ptr<Phrase> second = MakePhrase("Second", 2048, {{0, 256, kEventChordForm, 1}});
	std::unique_ptr<Phrase> third = MakePhrase("Third", 512, {});
	OnLooper([&] {
		// The list is emptied first, so that the three loads take the places 0, 1 and 2 and the
		// index can be checked exactly. Two undo steps then reach place 0, where a third is
		// refused and moves nothing.
		panel->ClearUndo();
		panel->EditDatabasePhrase(first.get());
		panel->EditDatabasePhrase(second.get());
		panel->EditDatabasePhrase(third.get());
		EXPECT_EQ(panel->UndoIndex(), 2);
		EXPECT_TRUE(panel->Undo());
		EXPECT_TRUE(panel->Undo());
		EXPECT_STREQ(panel->SourcePhrase().Name(), "First");
		EXPECT_EQ(panel->LengthSelector()->IntValue(), 4);
		EXPECT_FALSE(panel->Undo());
		EXPECT_EQ(panel->UndoIndex(), 0);
		EXPECT_TRUE(panel->Redo());
		EXPECT_STREQ(panel->SourcePhrase().Name(), "Second");
		EXPECT_STREQ(panel->EditedPhrase()->GetPhrase()->Name(), "Second");
		// A new state after an undo drops the ones after it.
		EXPECT_TRUE(panel->Undo());
		// The page stands on "First" again, with "Second" and "Third" still to redo. Loading drops
		// those two and adds the new state, which leaves "First" and "Third": two states and
		// nothing to redo.
		panel->EditDatabasePhrase(third.get());
		EXPECT_EQ(panel->CountUndoStates(), 2);
		EXPECT_FALSE(panel->Redo());
	});

	// Undo after a second load brings the first phrase back; the target stays the second's.
	Track* track = nullptr;
	PlacedPhrase* placement = Place(*first, 0, &track);
	OnLooper([&] {
		EditPlacement(placement, track);
		panel->EditDatabasePhrase(second.get());
		EXPECT_TRUE(panel->Undo());
		EXPECT_STREQ(panel->SourcePhrase().Name(), "First");
		EXPECT_TRUE(panel->DatabaseTarget());
		EXPECT_EQ(LabelOf(panel->ApplyButton()), "Apply Changes To Phrase In Database");
	});

	// The editor's undo and redo are the page's own while the page is shown.
	const int32 versions = TheHistory().CountVersions();
	OnLooper([&] { editor->MainTabGroup()->SelectTab(kPagePhraseEditor); });
	Send(kHistoryRedo);
	EXPECT_STREQ(panel->SourcePhrase().Name(), "Second");
	Send(kHistoryUndo);
	EXPECT_STREQ(panel->SourcePhrase().Name(), "First");
	EXPECT_EQ(TheHistory().CountVersions(), versions);
	OnLooper([&] { editor->MainTabGroup()->SelectTab(kPageComposition); });
	// The page stands on "First" with "Second" still to redo, so a redo wrongly sent to it would
	// move the index. That is what gives the comparison below its force while another page is
	// shown.
	const int32 index = panel->UndoIndex();
	Send(kHistoryRedo);
	EXPECT_EQ(panel->UndoIndex(), index);
}

// #pragma mark - recording

TEST_F(PhraseEditorPage, ARecordingFromTheMidiInputBecomesTheEditedPhrase)
{
	// The notes are fed straight into the MIDI input's handler, so the test needs no device and
	// the times are exact.
	MidiDevices* devices = MidiDevices::Get();
	std::unique_ptr<Phrase> song = MakePhrase("Song", 1024, {});
	OnLooper([&] {
		ASSERT_TRUE(LockSongForTest(editor));
		// The recorder turns milliseconds into ticks by the song's tempo. At 60 beats a minute
		// 1000 ms are 256 ticks, which keeps every expected value whole.
		editor->CurrentComposition()->RootUnit()->fTempo = 60.0f;
		UnlockSongForTest(editor);
		panel->NameField()->SetText("Kept Name");
		Locked([&] { panel->RecordButton()->SetValue(1); });
	});
	const int32 states = panel->CountUndoStates();
	Send(kPERecordWhat);
	ASSERT_TRUE(devices->IsRecording());
	// At 60 BPM a beat is a second; the first event starts the clock.
	devices->HandleInput(0x90 | 62u << 8 | 100u << 16, 5000);
	// The times count from the first event, whose own stamp of 5000 plays no part. Key 65 starts
	// at 1000 ms, tick 256. Key 62 ends at 2500 ms, 2.5 * 256 = 640 ticks after its start at 0.
	// Key 65 ends at 3000 ms, tick 768, and so lasts 768 - 256 = 512. Its end is sent as a note-on
	// with velocity 0, which MIDI treats as a note-off.
	devices->HandleInput(0x90 | 65u << 8 | 90u << 16, 1000);
	devices->HandleInput(0x80 | 62u << 8, 2500);
	devices->HandleInput(0x90 | 65u << 8, 3000);
	// The second press of the toggle ends the recording at once.
	OnLooper([&] { Locked([&] { panel->RecordButton()->SetValue(0); }); });
	Send(kPERecordWhat);
	EXPECT_FALSE(devices->IsRecording());
	OnLooper([&] {
		EXPECT_EQ(panel->RecordButton()->Value(), 0);
		const Phrase& source = panel->SourcePhrase();
		ASSERT_EQ(source.CountEvents(), 2);
		EXPECT_EQ(source.GetEvent(0)->fStart, 0);
		EXPECT_EQ(source.GetEvent(0)->fLength, 640);
		EXPECT_EQ(source.GetEvent(1)->fStart, 256);
		EXPECT_EQ(source.GetEvent(1)->fLength, 512);
		// The phrase ends where the last note does, at 768 ticks or three beats; nothing is added
		// to reach the four beats of a new phrase.
		EXPECT_EQ(source.Length(), 768);
		EXPECT_EQ(panel->Element()->EndTick(), 768);
		EXPECT_EQ(panel->LengthSelector()->IntValue(), 3);
		EXPECT_EQ(panel->EditedPhrase()->GetEditCopy()->GetEvent(1)->fKey, 65);
		EXPECT_EQ(panel->CountUndoStates(), states + 1);
		EXPECT_STREQ(panel->NameField()->Text(), "Kept Name");
	});

	// Nothing played: a notice, and the phrase stays.
	Send(kPERecordWhat);
	ASSERT_TRUE(devices->IsRecording());
	Send(kPERecordWhat);
	EXPECT_TRUE(ShowsPopup("No phrase was recorded."));
	EXPECT_EQ(panel->SourcePhrase().CountEvents(), 2);

	// A time-out of another MIDI devices object is not this recording's.
	Send(kPERecordWhat);
	// The pointer in "lParam" says which MIDI devices object ran out of time. This one carries the
	// page instead, so the handler must ignore it and the recording goes on.
	PMessage foreign(kMidiRecordTimeoutWhat);
	foreign.AddPointer("lParam", panel);
	Send(foreign);
	EXPECT_TRUE(devices->IsRecording());
	// A recorder that goes away ends its recording without being called back.
	OnLooper([&] { editor->ForgetMidiRecorder(panel); });
	EXPECT_FALSE(devices->IsRecording());
	// This time-out names the right object but comes after its recording has ended. Such a late
	// message must not end or load anything a second time, so the two notes stay.
	PMessage own(kMidiRecordTimeoutWhat);
	own.AddPointer("lParam", devices);
	Send(own);
	EXPECT_EQ(panel->SourcePhrase().CountEvents(), 2);
}

// #pragma mark - previews

TEST_F(PhraseEditorPage, PreviewsPlayUnderTheirKeysWithTheChosenInstrument)
{
	// Each preview is known by the button that started it. IsPlaying() and CompositionOf() are
	// asked with that button, which lets the phrase, palette and chord previews be told apart.
	PreviewPlayers* previews = editor->PhrasePreviews();
	ASSERT_NE(previews, nullptr);
	std::unique_ptr<Phrase> phrase = MakePhrase("Sound", 512, {{0, 256, kEventChordForm, 0}});
	Instrument* scale = editor->PreviewInstrument(kPreviewInstrumentScale);
	ASSERT_NE(scale, nullptr);
	UIButton* button = panel->PreviewButton();
	OnLooper([&] {
		panel->EditDatabasePhrase(phrase.get());
		// The scale preview instrument, three times.
		UIMenuField* instruments = panel->InstrumentField();
		// The menu's last entry is the scale preview instrument, and choosing it stores the index
		// -2. Tracks have indexes from 0 up, so the negative values are left for the preview
		// instruments.
		PMenuItem* last = instruments->Menu()->ItemAt(instruments->Menu()->CountItems() - 1);
		PhraseEditorPanel::OnPreviewInstrumentChosen(instruments, last);
		EXPECT_EQ(panel->PreviewInstrumentIndex(), -2);
		UIMenuField* repeats = panel->RepeatCountField();
		PhraseEditorPanel::OnPreviewRepeatChosen(repeats, repeats->Menu()->ItemAt(2));
		EXPECT_EQ(panel->Settings().previewRepeatCount, 3);
		Locked([&] { button->SetValue(1); });
	});
	Send(kPEPreviewWhat);
	ASSERT_TRUE(previews->IsPlaying(button));
	Composition* played = previews->CompositionOf(button);
	ASSERT_NE(played, nullptr);
	ASSERT_EQ(played->CountTracks(), 1);
	EXPECT_STREQ(played->TrackAt(0)->GetInstrument()->fName, scale->fName);
	// Repeating is done by placing the phrase several times on the preview's single track, so the
	// chosen count of three shows as three placements.
	EXPECT_EQ(played->TrackAt(0)->CountPhrases(), 3);
	// The toggle's second press ends it, and the toggle pops up.
	Send(kPEPreviewWhat);
	EXPECT_FALSE(previews->IsPlaying(button));
	EXPECT_TRUE(WaitUntil([&] {
		// The value starts as 1, so a looper call that did not run counts as "still down" and
		// cannot pass the check. The button is polled because the toggle is released some time
		// after the stop, not within the handler that was waited for.
		int32 value = 1;
		OnLooper([&] { value = button->Value(); });
		return value == 0;
	})) << "the preview toggle stayed down";

	// A stop posted right behind the start lands while the watcher wakes for the new player:
	// the toggle still pops up every time.
	for (int32 round = 0; round < 200; round++) {
		OnLooper([&] { Locked([&] { button->SetValue(1); }); });
		// Both messages are posted without a reply, so the stop is already queued when the start
		// is handled. Using Send() would wait in between and give the player the time this loop
		// means to deny it.
		PMessage toggle(kPEPreviewWhat);
		ASSERT_EQ(window->PostMessage(&toggle), P_OK);
		ASSERT_EQ(window->PostMessage(&toggle), P_OK);
		ASSERT_TRUE(WaitUntil(
			[&] {
				int32 value = 1;
				OnLooper([&] { value = button->Value(); });
				return value == 0;
			},
			2000))
			<< "the preview toggle stayed down in round " << round << " playing "
			<< previews->IsPlaying(button);
		ASSERT_FALSE(previews->IsPlaying(button));
	}

	// A chord from the palette: shown, and the phrase plays on while the button is held.
	Chord chosen;
	ASSERT_EQ(gChordDB->GetChordByName("Minor", &chosen), P_OK);
	chosen.SetRoot(2);
	PMessage press(kPEPaletteChordWhat);
	AddChordField(&press, "chord", chosen);
	press.AddInt32("mouseup", 0);
	Send(press);
	UIButton* palette = panel->ChordPaletteButton();
	EXPECT_STREQ(panel->ChordController()->Chord()->GetName(), "Minor");
	EXPECT_EQ(panel->ChordController()->Chord()->GetRoot(), 2);
	ASSERT_TRUE(previews->IsPlaying(palette));
	// A held chord button has no end known beforehand, so the phrase is laid out 100 times in a
	// row and the release cuts it off. The chosen chord is carried by the preview composition's
	// root unit, with its root 2 checked next.
	EXPECT_EQ(previews->CompositionOf(palette)->TrackAt(0)->CountPhrases(), 100);
	EXPECT_EQ(previews->CompositionOf(palette)->RootUnit()->fChord.GetRoot(), 2);
	PMessage release(kPEPaletteChordWhat);
	release.AddInt32("mouseup", 1);
	Send(release);
	EXPECT_FALSE(previews->IsPlaying(palette));
	// Without "Preview Phrase For Chord Selection" a choice only changes the chord.
	PMessage off(kPEPreviewForChordWhat);
	// With the option off, the same press message sent again must change the chord without
	// starting a preview.
	off.AddInt32("state", 0);
	Send(off);
	Send(press);
	EXPECT_FALSE(previews->IsPlaying(palette));

	// The chord controller's preview needs the chord preview instrument.
	UIButton* chordKey = panel->ChordController()->PreviewButton();
	Send(kPEChordPreviewWhat);
	EXPECT_TRUE(previews->IsPlaying(chordKey));
	Send(kPEChordPreviewWhat);
	EXPECT_FALSE(previews->IsPlaying(chordKey));
	Instrument* chordInstrument = editor->PreviewInstrument(kPreviewInstrumentChord);
	// Emptying the instrument's name makes the lookup fail. Only the first character needs saving,
	// as the rest of the name stays in the buffer behind the terminator. It is put back after
	// Send() has returned, when the handler has finished its lookup.
	const char saved = chordInstrument->fName[0];
	chordInstrument->fName[0] = '\0';
	Send(kPEChordPreviewWhat);
	chordInstrument->fName[0] = saved;
	EXPECT_FALSE(previews->IsPlaying(chordKey));
	EXPECT_TRUE(ShowsPopup("Chord Preview Instrument not found!\nCheck the Settings/Preview tab."));
}

// The option has two effects to check together: the notes already being edited are resolved again
// at once, and the preview's track gets the guitar chord kind. Turning it off must restore both.
TEST_F(PhraseEditorPage, UseGuitarChordsReResolvesThePhraseAndPreviewsItOnAGuitarChordTrack)
{
	PreviewPlayers* previews = editor->PhrasePreviews();
	ASSERT_NE(previews, nullptr);
	std::unique_ptr<Phrase> phrase = MakePhrase("Strum", 512,
		{{0, 256, kEventChordForm, 0}, {0, 256, kEventChordForm, 1}, {0, 256, kEventChordForm, 2}});
	// This reads the resolved keys of the three chord notes on the looper and returns them as a
	// list, so the states before, during and after the option can be compared as a whole.
	auto keys = [&] {
		std::vector<int32> shown;
		OnLooper([&] {
			const PlacedPhrase* edited = panel->EditedPhrase();
			for (int32 i = 0; i < 3; i++)
				shown.push_back(edited->GetEditCopy()->GetEvent(i)->fKey);
		});
		return shown;
	};
	// A negative state stands for a message without the "state" field.
	auto useGuitarChords = [&](int32 state) {
		PMessage message(kPEGuitarChordsWhat);
		if (state >= 0)
			message.AddInt32("state", state);
		Send(message);
	};
	UIButton* button = panel->PreviewButton();
	// This starts the preview, reads the kind of its first track and stops it again. The stop
	// belongs to it: the same message starts and ends a preview, so one left playing would turn
	// the next call's start into a stop. A result of -1 means there was no track to read.
	auto previewKind = [&] {
		OnLooper([&] { Locked([&] { button->SetValue(1); }); });
		Send(kPEPreviewWhat);
		EXPECT_TRUE(previews->IsPlaying(button));
		Composition* played = previews->CompositionOf(button);
		const int32 kind =
			played != nullptr && played->CountTracks() > 0 ? played->TrackAt(0)->Kind() : -1;
		Send(kPEPreviewWhat);
		EXPECT_FALSE(previews->IsPlaying(button));
		return kind;
	};
	OnLooper([&] {
		panel->EditDatabasePhrase(phrase.get());
		// The scale preview instrument plays the previews.
		UIMenuField* instruments = panel->InstrumentField();
		PMenuItem* last = instruments->Menu()->ItemAt(instruments->Menu()->CountItems() - 1);
		PhraseEditorPanel::OnPreviewInstrumentChosen(instruments, last);
	});
	const std::vector<int32> keyboardKeys = keys();
	EXPECT_EQ(previewKind(), kTrackKindNone) << "the plain preview's track";

	// On: the edited notes are those of the guitar's fingering of the chord, at once.
	useGuitarChords(1);
	EXPECT_TRUE(panel->UsesGuitarChords());
	EXPECT_NE(keys(), keyboardKeys);
	EXPECT_EQ(previewKind(), kTrackKindGuitarChords);

	// A message without "state" turns it off again.
	useGuitarChords(-1);
	EXPECT_FALSE(panel->UsesGuitarChords());
	EXPECT_EQ(keys(), keyboardKeys);
	EXPECT_EQ(previewKind(), kTrackKindNone);
}

// No control posts 'PEpc': whatever looper sends it, the option is kept and written with the
// settings at the quit.
TEST_F(PhraseEditorPage, ThePlayChordsOptionIsTakenFromAnyLooperAndWrittenWithTheSettings)
{
	// A looper of its own makes the message reach the window from a thread that is neither the
	// window's nor the test's.
	PLooper sender("play chords sender");
	sender.Run();
	auto postFromSender = [&](int32 state) {
		// The record lives on this function's stack while the sender's thread uses it through the
		// cookie, so the function must not return before the flag is set. The flag is atomic
		// because one thread writes it and another polls it.
		struct Post {
			UIWindow* window;
			int32 state;
			std::atomic<bool> done{false};
		} post{window, state};
		PMessage call(FourCC('c', 'a', 'l', 'l'));
		call.SetCallback(
			[](void* cookie, PMessage*) {
				Post* self = static_cast<Post*>(cookie);
				PMessage option(kPEPlayChordsWhat);
				if (self->state >= 0)
					option.AddInt32("state", self->state);
				(void)self->window->PostMessage(&option);
				// The flag is set only after the option has been posted. Once the test sees it,
				// the option is already in the window's queue, and the messages of Idle() line up
				// behind it.
				self->done.store(true);
				return true;
			},
			&post);
		ASSERT_EQ(sender.PostMessage(&call), P_OK);
		ASSERT_TRUE(WaitUntil([&] { return post.done.load(); }));
		Idle();
	};
	auto option = [&] {
		int32 value = -1;
		OnLooper([&] { value = editor->Prefs().pe_play_chords; });
		return value;
	};
	EXPECT_EQ(option(), 0);
	postFromSender(1);
	EXPECT_EQ(option(), 1);
	// "state" defaults to 0.
	postFromSender(-1);
	EXPECT_EQ(option(), 0);
	postFromSender(1);
	// The sender is ended before the program quits, so that its thread can no longer post to a
	// window that is being closed.
	sender.Quit();

	ASSERT_TRUE(fProgram.Quit());
	// The settings file is opened afresh after the quit, so the value is read from what was
	// written to disk and not from the running program's memory. The last state sent was 1, unlike
	// the initial 0.
	PPreferenceFile written("settings", fProgram.Path("SettingsV2").c_str(), false);
	EXPECT_EQ(written.GetInt32("pe_play_chords", -1), 1);
}

// The chosen index can outlive the track it names. Until the menu is filled again the lookup falls
// back to the chord preview instrument; filling the menu then moves the choice to the last track
// there is, or to -1 when there are none.
TEST_F(PhraseEditorPage, TheInstrumentChoiceFollowsTheTracks)
{
	OnLooper([&] {
		ASSERT_TRUE(LockSongForTest(editor));
		Composition* composition = editor->CurrentComposition();
		while (composition->CountTracks() < 3)
			(void)composition->AddTrack(nullptr);
		UnlockSongForTest(editor);
		// With three tracks the valid indexes are 0 to 2. Index 5 is out of range, which first
		// shows the fallback and then, after the menu is filled, the move to 2.
		panel->SetPreviewInstrumentIndex(5);
		uint8 channel = 0;
		EXPECT_EQ(editor->PhraseEditorInstrument(&channel),
			editor->PreviewInstrument(kPreviewInstrumentChord));
		editor->FillPreviewInstrumentMenu();
		EXPECT_EQ(panel->PreviewInstrumentIndex(), 2);
		PMenuItem* marked = panel->InstrumentField()->Menu()->FindMarked();
		ASSERT_NE(marked, nullptr);
		EXPECT_EQ(marked->Message()->GetInt32("instr_index"), 2);
		EXPECT_EQ(LabelOf(panel->InstrumentField()), marked->Label());
		ASSERT_TRUE(LockSongForTest(editor));
		EXPECT_EQ(editor->PhraseEditorInstrument(&channel),
			editor->CurrentComposition()->TrackAt(2)->GetInstrumentRecord());
		EXPECT_EQ(channel, editor->CurrentComposition()->TrackAt(2)->MidiChannel());
		UnlockSongForTest(editor);
	});
	// A composition without tracks replaces the song. The call is made from the test's thread,
	// outside OnLooper() and without the song lock.
	ASSERT_TRUE(editor->ReplaceComposition(new Composition()));
	OnLooper([&] {
		editor->FillPreviewInstrumentMenu();
		EXPECT_EQ(panel->PreviewInstrumentIndex(), -1);
		PMenu* menu = panel->InstrumentField()->Menu();
		// The two entries left are those that belong to no track. The first of them is marked and
		// goes with the index -1.
		EXPECT_EQ(menu->CountItems(), 2);
		EXPECT_EQ(menu->FindMarked(), menu->ItemAt(0));
	});
}

// #pragma mark - the harmony

TEST_F(PhraseEditorPage, TheChordControllersEditsChangeItsChord)
{
	UIChordController* controller = panel->ChordController();
	// Each edit is one message with the controller's address in it and a single field added by the
	// caller. The address tells the page whose chord is meant, and fields that are not sent must
	// leave the chord as it is.
	auto edit = [&](const std::function<void(PMessage*)>& fields) {
		PMessage message(kPEChordChangedWhat);
		message.AddPointer("chordcontroller", controller);
		fields(&message);
		Send(message);
	};
	OnLooper([&] {
		Chord chord;
		ASSERT_EQ(gChordDB->GetChordByName("Major", &chord), P_OK);
		chord.SetRoot(4);
		chord.ClearOctave();
		// Every chord fits the chromatic scale: no edit is replaced to fit.
		const Scale chromatic("tmp", 0, nullptr);
		controller->SetConstrainScale(&chromatic);
		controller->SetChord(&chord);
	});
	// Changing the chord's type keeps the rest: the root stays 4, and the octave, cleared
	// beforehand, is not brought in by the database's chord.
	edit([](PMessage* m) { m->AddString("name", "Minor 7th"); });
	EXPECT_STREQ(controller->Chord()->GetName(), "Minor 7th");
	EXPECT_EQ(controller->Chord()->GetRoot(), 4);
	EXPECT_FALSE(controller->Chord()->HasOctave());
	// A negative value names a scale degree, counted from -1, so -1 is degree 0; a value from 0 up
	// names the root note itself. The bass below follows the same count: -8 gives 7.
	edit([](PMessage* m) { m->AddInt32("note", -1); });
	EXPECT_TRUE(controller->Chord()->IsScaleDegree());
	EXPECT_EQ(controller->Chord()->GetRoot(), 0);
	edit([](PMessage* m) { m->AddInt32("note", 2); });
	EXPECT_FALSE(controller->Chord()->IsScaleDegree());
	EXPECT_EQ(controller->Chord()->GetRoot(), 2);
	// The octave field is one lower than the octave it stands for, so 3 is stored as 4.
	edit([](PMessage* m) { m->AddInt32("octave", 3); });
	EXPECT_EQ(controller->Chord()->GetOctave(), 4);
	edit([](PMessage* m) { m->AddInt32("bass", -8); });
	EXPECT_EQ(controller->Chord()->GetBass(), 7);
	edit([](PMessage* m) { m->AddInt32("inversion", 1); });
	EXPECT_TRUE(controller->Chord()->HasInversion());
	edit([](PMessage* m) { m->AddInt32("inversion", 0); });
	EXPECT_FALSE(controller->Chord()->HasInversion());
	// The phrase follows the chord: D minor seventh's root under a chord note of index 0.
	std::unique_ptr<Phrase> phrase = MakePhrase("Follow", 1024, {{0, 256, kEventChordForm, 0}});
	OnLooper([&] { panel->EditDatabasePhrase(phrase.get()); });
	edit([](PMessage* m) { m->AddInt32("note", 9); });
	// The key is compared modulo 12 because only the pitch class follows from the root 9; which
	// octave the note lands in is not the point here.
	EXPECT_EQ(panel->EditedPhrase()->GetEditCopy()->GetEvent(0)->fKey % 12, 9);
	// Another controller's message is not the page's.
	PMessage foreign(kPEChordChangedWhat);
	foreign.AddPointer("chordcontroller", panel);
	// The root 5 differs from the current 9, so the check would notice if a message with another
	// address were taken for the page's own.
	foreign.AddInt32("note", 5);
	Send(foreign);
	EXPECT_EQ(controller->Chord()->GetRoot(), 9);
}

// #pragma mark - locks

TEST_F(PhraseEditorPage, TheNoteRowsNeverWaitForTheLooperFromAThreadHoldingTheTree)
{
	// The test sets up the one situation in which two threads could block each other: the looper
	// holds its own lock and wants the tree, while a worker holds the tree and updates the note
	// rows. It passes only if the update leaves the part that needs the looper for later.
	std::unique_ptr<Phrase> phrase = MakePhrase("Lock", 1024, {{0, 256, kEventChordForm, 0}});
	OnLooper([&] { panel->EditDatabasePhrase(phrase.get()); });
	Idle();
	// The looper holds its lock and waits for the tree, which another thread holds while it
	// shows a note: the rows must not wait for the looper then.
	std::atomic<bool> treeHeld{false};
	std::atomic<bool> looperWaiting{false};
	std::atomic<bool> shown{false};
	// The launch policy is given because without it the work could be put off until get() is
	// called and would then never run at the same time as the looper.
	auto worker = std::async(std::launch::async, [&] {
		if (!window->LockHierarchy())
			return;
		treeHeld.store(true);
		(void)WaitUntil([&] { return looperWaiting.load(); });
		// The looper goes on from there to wait for the tree meanwhile.
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		panel->UpdateNoteMappingSelectors(0);
		// The flag is set before the tree is released, so it proves that the update came back
		// while the looper was still shut out. Set after the unlock, it would also count an update
		// that returned only once the looper was free.
		shown.store(true);
		window->UnlockHierarchy();
	});
	(void)WaitUntil([&] { return treeHeld.load(); });
	ASSERT_TRUE(treeHeld.load());
	struct Waiter {
		UIWindow* window;
		std::atomic<bool>* waiting;
	} waiter{window, &looperWaiting};
	PMessage wait(FourCC('w', 'a', 'i', 't'));
	wait.SetCallback(
		[](void* cookie, PMessage*) {
			Waiter* w = static_cast<Waiter*>(cookie);
			w->waiting->store(true);
			if (w->window->LockHierarchy())
				w->window->UnlockHierarchy();
			return true;
		},
		&waiter);
	// No reply is asked for, since waiting here would hang the test in the very case it looks for.
	// The waiter is a local object that the handler uses; the call to Idle() below returns only
	// after that handler has finished with it.
	ASSERT_EQ(window->PostMessage(&wait), P_OK);
	// Longer than the worker's own wait for the looper, so that a slow looper is told apart
	// from rows that wait for it for good.
	(void)WaitUntil([&] { return shown.load(); }, 30000);
	// Leaving the test normally is not possible in this case: the destructor of the future waits
	// for the worker, which would never end, so the process is aborted after the failure has been
	// recorded.
	if (!shown.load()) {
		ADD_FAILURE() << "the note rows waited for the looper lock while holding the tree";
		// The two threads wait for each other for good: nothing more can run.
		std::abort();
	}
	// This waits until the worker has released the tree and passes on an exception if it threw
	// one. Only then can the looper finish its own wait and get to the note.
	worker.get();
	// The looper shows the note once it is free.
	Idle();
	EXPECT_EQ(panel->SelectedNoteIndex(), 0);
	OnLooper([&] { EXPECT_EQ(LabelOf(panel->NoteKindSelector()), "Chord"); });
}
