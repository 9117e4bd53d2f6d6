// The browsers inside the started editor: made at the start under "app", opened and closed by the
// song editor's browser buttons' messages to the editor window, their view settings kept in the
// settings file from one start to the next, and deleted, open, at the quit.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/browser/BrowserDrags.h"
#include "app/browser/BrowserPanels.h"
#include "app/browser/DatabaseView.h"
#include "app/browser/UIDBLayer.h"
#include "app/browser/UIPhraseDBLayer.h"
#include "app/browser/UIProgressionDBLayer.h"
#include "app/chordpalette/ProgressionEditor.h"
#include "app/controls/UIChordController.h"
#include "app/controls/UIKeyboard.h"
#include "app/controls/UIScaleController.h"
#include "app/phraseeditor/PhraseEditorPanel.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PPreferenceFile.h"
#include "framework/PStringUtils.h"
#include "generators/PhraseDB.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/ChordProgressionDB.h"
#include "music/ModificatorDB.h"
#include "music/Scale.h"
#include "music/ScaleDB.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIListItem.h"
#include "ui/containers/UITabGroup.h"
#include "ui/core/UILayer.h"
#include "ui/core/UIRoundedBackground.h"

#include "ShellTestSupport.h"

namespace {

// Hears the browsers' events as the song editor does.
class Listener : public Context {
public:
	explicit Listener(Context* parent) : Context(parent, "listener", false)
	{
		SubscribeEvent("BrowserOpened", nullptr, this);
		SubscribeEvent("BrowserClosed", nullptr, this);
	}
	bool MessageReceived(PMessage* message) override
	{
		fWhat.push_back(message->what);
		if (message->what == P_CONTEXT_EVENT) {
			const char* object = message->GetString("objname");
			fHeard.push_back(
				std::string(message->GetString("name")) + " " + (object ? object : ""));
		}
		return true;
	}
	std::vector<std::string> fHeard;
	std::vector<uint32> fWhat;
};

// Posts to the editor window and waits until it was handled.
void PostAndWait(UIWindow* window, PMessage message)
{
	ASSERT_EQ(window->PostMessage(&message), P_OK);
	PMessage reply;
	(void)window->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
}

}  // namespace

TEST(EditorBrowsers, TheBrowserButtonsMessagesOpenThemAndTheirSettingsLastTheQuit)
{
	HeadlessProgram program;
	ASSERT_TRUE(program.Start());
	EditorWindow* editor = program.Editor();
	Context* root = editor->RootContext();
	for (const char* name : kBrowserPanelNames)
		EXPECT_NE(dynamic_cast<UIDBLayer*>(root->FindChildByName(name)), nullptr) << name;
	auto* phrases = dynamic_cast<UIDBLayer*>(root->FindChildByName("PhraseDB"));
	auto* scales = dynamic_cast<UIDBLayer*>(root->FindChildByName("ScaleDB"));
	ASSERT_TRUE(editor->Window()->Lock());
	Listener* listener = new Listener(root);
	editor->Window()->Unlock();

	PMessage button(FourCC('d', 'b', '!', 'P'));
	button.AddInt32("buttons", 1);
	PostAndWait(editor->Window(), button);
	ASSERT_TRUE(phrases->IsOpen());
	EXPECT_EQ(phrases->Background()->Frame().left, 0);
	EXPECT_EQ(phrases->Background()->Frame().top, 64);
	EXPECT_EQ(editor->BrowserPanels().Count(true), 1);
	PMessage scaleButton(FourCC('d', 'b', '!', 'S'));
	scaleButton.AddInt32("buttons", 2);
	PostAndWait(editor->Window(), scaleButton);
	ASSERT_TRUE(scales->IsOpen());
	EXPECT_EQ(editor->BrowserPanels().Count(false), 1);
	EXPECT_EQ(scales->Background()->Frame().right, editor->Window()->ClientRect().Width());
	PostAndWait(editor->Window(), button);
	EXPECT_FALSE(phrases->IsOpen());
	EXPECT_EQ(editor->BrowserPanels().Count(true), 0);
	EXPECT_EQ(listener->fHeard,
		(std::vector<std::string>{"BrowserOpened PhraseDB", "BrowserOpened ScaleDB",
			"BrowserClosed PhraseDB"}));
	// Its end stores its state in the settings, which the window's handlers write too: under the
	// window's lock, as it was made.
	ASSERT_TRUE(editor->Window()->Lock());
	delete listener;
	editor->Window()->Unlock();

	// A page asked for by a panel is shown.
	editor->ShowPage("Phrase Editor");
	EXPECT_EQ(editor->MainTabGroup()->SelectedIndex(), kPagePhraseEditor);

	// The scale browser's view settings reach the settings file; the scale panel is still open
	// when the program quits.
	DatabaseView* view = scales->BrowserView();
	ASSERT_NE(view, nullptr);
	StrCopy(view->sortKey, "-group");
	EXPECT_TRUE(program.Quit());
	PPreferenceFile settings("settings", (program.Folder() + "/SettingsV2").c_str(), false);
	PMessage panel, saved;
	ASSERT_EQ(settings.PersistentMessage()->FindMessage("ScaleDB", &panel), P_OK);
	ASSERT_EQ(panel.FindMessage("scaleDB", &saved), P_OK);
	EXPECT_STREQ(saved.GetString("srt"), "-group");
}

TEST(EditorBrowsers, ThePanelsReadTheTimelineAndEditADatabasePhraseAsACopyInThePhraseEditor)
{
	HeadlessProgram program;
	ASSERT_TRUE(program.Start());
	EditorWindow* editor = program.Editor();
	ASSERT_NE(editor->GetSongView(), nullptr);
	ASSERT_TRUE(editor->Window()->Lock());
	editor->GetSongView()->SetTimelinePosition(1920, true, true);
	editor->Window()->Unlock();
	EXPECT_EQ(editor->TimelineTick(), 1920);

	// The phrase browser's "Edit" on the first phrase with notes.
	ASSERT_NE(gPhraseDB, nullptr);
	DBRecord* record = nullptr;
	for (int32 i = 0; DBRecord* each = gPhraseDB->RecordAt(i); i++) {
		if (IsEditablePhrase(static_cast<const Phrase*>(each->fPayload))
			&& static_cast<const Phrase*>(each->fPayload)->CountEvents() > 0) {
			record = each;
			break;
		}
	}
	ASSERT_NE(record, nullptr);
	const Phrase* stored = static_cast<const Phrase*>(record->fPayload);
	auto* phrases = dynamic_cast<UIDBLayer*>(editor->RootContext()->FindChildByName("PhraseDB"));
	ASSERT_NE(phrases, nullptr);
	ASSERT_TRUE(SelectRecordByName(phrases->View(), record->fName, record->fGroupPath, false));
	PhraseEditorPanel* panel = editor->PhraseEditor();
	ASSERT_NE(panel, nullptr);
	const int32 states = panel->CountUndoStates();
	PostAndWait(editor->Window(), phrases->PanelMessage(kPhraseEdit));
	EXPECT_EQ(editor->MainTabGroup()->SelectedIndex(), kPagePhraseEditor);
	// The page edits a copy of the record's phrase, which it writes back to that record.
	const Phrase& edited = panel->SourcePhrase();
	ASSERT_NE(&edited, stored);
	EXPECT_EQ(edited.CountEvents(), stored->CountEvents());
	EXPECT_TRUE(panel->DatabaseTarget());
	// The load is a step of the page's undo list.
	EXPECT_EQ(panel->CountUndoStates(), states + 1);
	EXPECT_EQ(panel->UndoIndex(), states);
}

TEST(EditorBrowsers, ARowDroppedOutsideTheSongViewGoesToTheChooserOfItsKindOrTheElementsContext)
{
	HeadlessProgram program;
	ASSERT_TRUE(program.Start());
	EditorWindow* editor = program.Editor();
	UIWindow* window = editor->Window();
	ASSERT_NE(gScaleDB, nullptr);
	ASSERT_NE(gChordDB, nullptr);
	ASSERT_GT(gScaleDB->CountRecords(), 1);
	ASSERT_GT(gChordDB->CountRecords(), 0);

	// A panel of the tests' own over the pages: two scale choosers, a chord chooser and an
	// element that reports to a context.
	// The window's handlers write the root's state, which a new context reads: under its lock.
	ASSERT_TRUE(editor->Window()->Lock());
	Listener* heard = new Listener(editor->RootContext());
	editor->Window()->Unlock();
	UIElement* column = new UIElement(UI_LAYOUT_COLUMN, "droptargets", 0, 0);
	auto* scales = new UIScaleController(PRect(0, 0, 300, 90), "dropscale", "Scale", 0,
		FourCC('s', 'c', 'l', '1'), FourCC('s', 'c', 'p', '1'), nullptr, nullptr);
	auto* disabled = new UIScaleController(PRect(0, 0, 300, 90), "dropscale2", "Scale", 0,
		FourCC('s', 'c', 'l', '2'), FourCC('s', 'c', 'p', '2'), nullptr, nullptr);
	auto* chords = new UIChordController(PRect(0, 0, 300, 90), "dropchord", 0, "",
		FourCC('c', 'h', 'd', '1'), FourCC('c', 'h', 'p', '1'));
	UIElement* plain = new UIElement(PRect(0, 0, 300, 40), "plain", 0, 300, 300, 40, 40, 0, 0);
	plain->SetTarget(heard);
	column->AddChildren(scales, disabled, chords);
	column->AddChild(plain);
	ASSERT_TRUE(window->Lock());
	disabled->SetEnabled(false);
	(void)window->AddLayer(column, PPoint(200, 80), 1, 0, true, 0, false, false, false, false,
		false);
	window->Unlock();
	PostAndWait(window, PMessage(FourCC('s', 'y', 'n', 'c')));

	auto centre = [&](UIElement* element) {
		const PRect frame = element->Frame();
		return PPoint(std::floor((frame.left + frame.right) / 2),
			std::floor((frame.top + frame.bottom) / 2));
	};
	auto drop = [&](uint32 what, const char* field, const void* payload, UIElement* on) {
		PMessage message(what);
		message.AddPointer("record", nullptr);
		message.AddPointer(field, payload);
		message.AddPoint("drop_point", centre(on));
		PostAndWait(window, message);
	};
	// A scale the choosers do not show yet, dropped on a part of the chooser.
	const Scale* other = nullptr;
	for (int32 i = 0; other == nullptr && i < gScaleDB->CountRecords(); i++) {
		const Scale* scale = static_cast<const Scale*>(gScaleDB->RecordAt(i)->fPayload);
		if (scale != nullptr && !scale->Equals(scales->Scale())
			&& !scale->Equals(disabled->Scale()))
			other = scale;
	}
	ASSERT_NE(other, nullptr);
	drop(kDragScale, "scale", other, scales->Keyboard());
	EXPECT_TRUE(scales->Scale().Equals(*other));
	drop(kDragScale, "scale", other, disabled);
	EXPECT_FALSE(disabled->Scale().Equals(*other));

	const Chord* chord = static_cast<const Chord*>(gChordDB->RecordAt(0)->fPayload);
	// A chord that is none of the database's is not taken.
	Chord foreign;
	foreign.CopyFrom(*chord);
	foreign.SetName("Foreign");
	drop(kDragChord, "chord", &foreign, chords);
	EXPECT_TRUE(chords->Chord() == nullptr || strcmp(chords->Chord()->GetName(), "Foreign") != 0);
	drop(kDragChord, "chord", chord, chords);
	ASSERT_NE(chords->Chord(), nullptr);
	EXPECT_STREQ(chords->Chord()->GetName(), chord->GetName());
	// A chord on a scale chooser changes nothing there and goes nowhere else.
	drop(kDragChord, "chord", chord, scales);
	EXPECT_TRUE(scales->Scale().Equals(*other));

	drop(kDragPhrase, "phrase", nullptr, plain);
	drop(kDragVariation, "modificator", nullptr, plain);
	EXPECT_EQ(heard->fWhat, (std::vector<uint32>{kDragPhrase, kDragVariation}));

	ASSERT_TRUE(window->Lock());
	window->RemoveLayerOf(column, true);
	window->Unlock();
	delete heard;
}

TEST(EditorBrowsers, APhraseRowDroppedOnATrackLaneOfTheCompositionPageIsPlacedThere)
{
	HeadlessProgram program;
	ASSERT_TRUE(program.Start());
	EditorWindow* editor = program.Editor();
	UIWindow* window = editor->Window();
	SongView* view = editor->GetSongView();
	ASSERT_NE(view, nullptr);
	ASSERT_NE(gPhraseDB, nullptr);
	const Phrase* phrase = nullptr;
	for (int32 i = 0; DBRecord* each = gPhraseDB->RecordAt(i); i++) {
		const Phrase* candidate = static_cast<const Phrase*>(each->fPayload);
		if (phrase == nullptr && IsEditablePhrase(candidate) && candidate->CountEvents() > 0)
			phrase = candidate;
	}
	ASSERT_NE(phrase, nullptr);

	// The middle of the first track's lane, where a user lets go of the browser's row.
	PPoint point;
	Track* track = nullptr;
	ASSERT_TRUE(window->Lock());
	for (int32 i = 0; track == nullptr && i < view->CountLanes(); i++) {
		SongViewLane* lane = view->LaneRecordAt(i);
		if (lane != nullptr && lane->kind == kLaneTrack && lane->track != nullptr) {
			track = lane->track;
			const PRect frame = view->Frame();
			point = PPoint(frame.left + (float)(lane->x + lane->width / 4),
				frame.top + (float)(lane->y + lane->height / 2));
		}
	}
	window->Unlock();
	ASSERT_NE(track, nullptr);
	ASSERT_TRUE(LockSongForTest(editor));
	const int32 placed = track->CountPhrases();
	UnlockSongForTest(editor);
	PMessage drop(kDragPhrase);
	drop.AddPointer("phrase", const_cast<Phrase*>(phrase));
	drop.AddPoint("drop_point", point);
	PostAndWait(window, drop);

	ASSERT_TRUE(LockSongForTest(editor));
	const int32 now = track->CountPhrases();
	bool found = false;
	for (int32 i = 0; i < now; i++)
		found = found || strcmp(track->PhraseAt(i)->GetPhrase()->Name(), phrase->Name()) == 0;
	UnlockSongForTest(editor);
	EXPECT_EQ(now, placed + 1);
	EXPECT_TRUE(found) << phrase->Name();
	// The quit's question about the changed song: "No".
	PushAlertAnswer(1);
}

TEST(EditorBrowsers, TheSelectedPlacementsAreThoseTheSongMarksInTrackOrder)
{
	// Declared first, so that it outlives the placements the quit deletes.
	Phrase phrase;
	phrase.SetLength(512);
	HeadlessProgram program;
	ASSERT_TRUE(program.Start());
	EditorWindow* editor = program.Editor();
	ASSERT_TRUE(LockSongForTest(editor));
	Composition* song = editor->CurrentComposition();
	ASSERT_NE(song, nullptr);
	Track* first = song->AddTrack(nullptr);
	Track* second = song->AddTrack(nullptr);
	PlacedPhrase* a = first->AppendPhrase(new PlacedPhrase(&phrase));
	PlacedPhrase* b = first->AppendPhrase(new PlacedPhrase(&phrase));
	PlacedPhrase* c = second->AppendPhrase(new PlacedPhrase(&phrase));
	EXPECT_EQ(editor->CountSelectedPlacements(), 0);
	EXPECT_EQ(editor->SelectedPlacementAt(0), nullptr);
	c->SetMark(1);
	b->SetMark(1);
	EXPECT_EQ(editor->CountSelectedPlacements(), 2);
	EXPECT_EQ(editor->SelectedPlacementAt(0), b);
	EXPECT_EQ(editor->SelectedPlacementAt(1), c);
	EXPECT_EQ(editor->SelectedPlacementAt(2), nullptr);
	EXPECT_EQ(editor->SelectedPlacementAt(-1), nullptr);
	(void)a;
	// A placement that goes takes its place in the selection with it.
	(void)second->RemovePhrase(c, true, false);
	EXPECT_EQ(editor->CountSelectedPlacements(), 1);
	EXPECT_EQ(editor->SelectedPlacementAt(1), nullptr);
	UnlockSongForTest(editor);
}

TEST(EditorBrowsers, TheProgressionBrowsersEditOpensTheSelectedProgressionOnTheEditorsPage)
{
	HeadlessProgram program;
	ASSERT_TRUE(program.Start());
	EditorWindow* editor = program.Editor();
	ASSERT_NE(editor->ProgressionEditor(), nullptr);
	ASSERT_NE(gChordProgressionDB, nullptr);
	DBRecord* record = gChordProgressionDB->RecordAt(0);
	ASSERT_NE(record, nullptr);
	auto* progressions =
		dynamic_cast<UIDBLayer*>(editor->RootContext()->FindChildByName("ProgressionDB"));
	ASSERT_NE(progressions, nullptr);
	ASSERT_TRUE(SelectRecordByName(progressions->View(), record->fName, record->fGroupPath, false));
	PostAndWait(editor->Window(), progressions->PanelMessage(kProgressionOpen));
	PostAndWait(editor->Window(), PMessage(FourCC('s', 'y', 'n', 'c')));
	EXPECT_EQ(editor->MainTabGroup()->SelectedIndex(), kPageProgressionEditor);
	EXPECT_EQ(editor->ProgressionEditor()->LoadedProgression(), record->fPayload);
}

// The keys a chord controller took in from MIDI make a chord the database did not know: it is
// added, and the chord browser shows it selected.
TEST(EditorBrowsers, AChordPlayedInThatTheDatabaseDidNotKnowIsShownSelectedInTheChordBrowser)
{
	HeadlessProgram program;
	ASSERT_TRUE(program.Start());
	EditorWindow* editor = program.Editor();
	auto* chords = dynamic_cast<UIDBLayer*>(editor->RootContext()->FindChildByName("ChordDB"));
	ASSERT_NE(chords, nullptr);
	ASSERT_NE(gChordDB, nullptr);
	const uint8 keys[] = {60, 61, 62, 63, 66};
	Chord known;
	ASSERT_NE(gChordDB->FindChordByNotes(keys, 5, &known, false), P_OK) << "a chord it knew";
	const int32 records = gChordDB->CountRecords();
	Chord made;
	UIChordController::PostScrollTo(editor->Window(), keys, 5, &made);
	PostAndWait(editor->Window(), PMessage(FourCC('s', 'y', 'n', 'c')));
	EXPECT_EQ(gChordDB->CountRecords(), records + 1);
	DBRecord* selected = SelectedRecord(chords->View(), 0);
	ASSERT_NE(selected, nullptr);
	EXPECT_STREQ(selected->fName, made.GetName());
	EXPECT_EQ(SelectedRecord(chords->View(), 1), nullptr);
}

TEST(EditorBrowsers, AClickOnAVariationAttachesItToTheMarkedPlacementAndASecondTakesItOff)
{
	// Declared first, so that it outlives the placements the quit deletes.
	Phrase phrase;
	phrase.SetLength(512);
	HeadlessProgram program;
	ASSERT_TRUE(program.Start());
	EditorWindow* editor = program.Editor();
	ASSERT_NE(gModificatorDB, nullptr);
	ASSERT_TRUE(LockSongForTest(editor));
	Track* track = editor->CurrentComposition()->AddTrack(nullptr);
	PlacedPhrase* marked = track->AppendPhrase(new PlacedPhrase(&phrase));
	PlacedPhrase* other = track->AppendPhrase(new PlacedPhrase(&phrase));
	marked->SetMark(1);
	UnlockSongForTest(editor);

	auto* variations =
		dynamic_cast<UIDBLayer*>(editor->RootContext()->FindChildByName("VariationDB"));
	ASSERT_NE(variations, nullptr);
	UIList* list = variations->BrowserView()->recordList;
	UIListItem* row = nullptr;
	for (int32 i = 0; i < list->CountItems() && row == nullptr; i++) {
		if (list->ItemAt(i)->Data() != nullptr)
			row = list->ItemAt(i);
	}
	ASSERT_NE(row, nullptr);
	const Modificator* variation =
		static_cast<const Modificator*>(static_cast<const DBRecord*>(row->Data())->fPayload);
	auto click = [&](bool extend) {
		ASSERT_TRUE(editor->Window()->Lock());
		list->HandleItemMouseDown(row, extend, true);
		editor->Window()->Unlock();
	};
	click(false);
	ASSERT_TRUE(LockSongForTest(editor));
	ASSERT_EQ(marked->CountVariations(), 1);
	EXPECT_STREQ(marked->GetVariation(0)->GetName(), variation->GetName());
	EXPECT_EQ(other->CountVariations(), 0);
	UnlockSongForTest(editor);
	click(true);
	ASSERT_TRUE(LockSongForTest(editor));
	EXPECT_EQ(marked->CountVariations(), 0);
	UnlockSongForTest(editor);
}
