// The phrase and progression browsers: which phrases may be edited, the coupling with the
// composition's selection, editing, removal, the preview instrument choice, previews that stop
// and release their button, and opening progressions in the progression editor.
#include "phrases/Phrase.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/chordpalette/ProgressionEditor.h"
#include "app/edits/SongEvents.h"
#include "composition/Track.h"
#include "music/ChordProgressionDB.h"
#include "phrases/PlacedPhrase.h"
#include "playback/RTSongRenderer.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UITextControl.h"

#include "PanelTestSupport.h"
#include "UIPhraseDBLayer.h"
#include "UIProgressionDBLayer.h"

namespace {

using Strings = std::vector<std::string>;

// Hears one event and keeps its objects and states.
class Heard : public Context {
public:
	// The parent is the root context in these tests. A Heard hears only events published after its
	// construction, so each test creates it just before the clicks it wants to follow.
	Heard(Context* parent, const char* event) : Context(parent, "heard", false)
	{
		SubscribeEvent(event, nullptr, this);
	}
	// Messages other than context events are swallowed too: the answer is true either way, and
	// nothing is recorded for them.
	bool MessageReceived(PMessage* message) override
	{
		if (message->what == P_CONTEXT_EVENT) {
			fObjects.push_back(message->GetPointer("object"));
			fStates.push_back(message->GetInt32("state"));
		}
		return true;
	}
	// Grows in step with fStates, one entry per event, so back() of both describes the same event.
	// Test for emptiness first, since back() on an empty vector is undefined.
	std::vector<void*> fObjects;
	std::vector<int32> fStates;
};

// Clicks the record's row as a user does (its group opened first).
void ClickRecord(UIWindow* window, DatabaseView* view, const DBRecord* record, bool toggle = false)
{
	// Rows are matched by the record pointer they carry, not by their text. With toggle set, the
	// row joins the selection instead of replacing it, which the removal tests use to select two
	// records.
	UIList* list = view->recordList;
	for (int32 i = 0; i < list->CountItems(); i++) {
		if (list->ItemAt(i)->Data() == record) {
			// A failed ASSERT leaves only this helper. The calling test runs on with the selection
			// as it was.
			ASSERT_TRUE(window->Lock());
			list->HandleItemMouseDown(list->ItemAt(i), toggle, true);
			window->Unlock();
			return;
		}
	}
	// A record without a row is reported but does not stop the test. The record is dereferenced
	// here, so the caller must not pass null.
	ADD_FAILURE() << "no row of " << record->fName;
}

// Names come in the order SelectedRecords yields them; sort before comparing when the order does
// not matter.
Strings SelectedNames(UIElement* view)
{
	Strings names;
	for (DBRecord* record : SelectedRecords(view))
		names.push_back(record->fName);
	return names;
}

// Returns the first record whose name matches exactly, or null. Several callers read fPayload from
// the result at once, so those names have to exist in the shipped data.
DBRecord* Named(Database* database, const char* name)
{
	for (int32 i = 0; i < database->CountRecords(); i++) {
		if (strcmp(database->RecordAt(i)->fName, name) == 0)
			return database->RecordAt(i);
	}
	return nullptr;
}

}  // namespace

TEST_F(PanelTest, OnlyNotePhrasesAndNamedPresetsMayBeRemovedEditedAndPreviewed)
{
	auto* phrases = Panel<UIPhraseDBLayer>("PhraseDB");
	// Built with "Chord Generator" selected, unannounced: the buttons wait for a selection.
	ASSERT_NE(SelectedRecord(phrases->View(), 0), nullptr);
	EXPECT_STREQ(SelectedRecord(phrases->View(), 0)->fName, "Chord Generator");
	EXPECT_FALSE(phrases->PreviewButton()->IsEnabled());

	// The preset carries the generator flag, yet the table below expects it to be editable: the
	// flag alone must not lock a phrase.
	Phrase* preset = new Phrase();
	preset->SetName("Strum Preset");
	preset->AddFlags(kPhraseGenerator);
	preset->SetExplanation("A Preset of the chord generator");
	gPhraseDB->AddPhrase(preset, "Generator Presets");

	Heard heard(&fEditor->fRoot, kPhraseSelected);
	struct Case {
		const char* name;
		bool editable;
	};
	// The order makes the buttons change in both directions: off for the first generator, on for
	// the phrase, still on for the preset, off again for the last generator.
	const Case cases[] = {{"Chord Generator", false}, {"Rising Triad", true},
		{"Strum Preset", true}, {"Bass Generator", false}};
	for (const Case& c : cases) {
		DBRecord* record = Named(gPhraseDB, c.name);
		ASSERT_NE(record, nullptr) << c.name;
		ClickRecord(Window(), phrases->BrowserView(), record);
		EXPECT_EQ(phrases->RemoveButton()->IsEnabled(), c.editable) << c.name;
		EXPECT_EQ(phrases->EditButton()->IsEnabled(), c.editable) << c.name;
		EXPECT_EQ(phrases->PreviewButton()->IsEnabled(), c.editable) << c.name;
		ASSERT_FALSE(heard.fObjects.empty());
		EXPECT_EQ(heard.fObjects.back(), record->fPayload) << c.name;
		// The state is 0 because the coupling toggle is off; the coupling test expects 1 from the
		// same event with the toggle on.
		EXPECT_EQ(heard.fStates.back(), 0) << c.name;
	}

	// The edit goes to the phrase editor's page.
	ClickRecord(Window(), phrases->BrowserView(), Named(gPhraseDB, "Rising Triad"));
	// Send returns only after a second, answered message has passed through the looper, so the
	// results can be checked without a wait.
	Send(phrases, kPhraseEdit);
	EXPECT_EQ(fEditor->fEdited, Named(gPhraseDB, "Rising Triad")->fPayload);
	EXPECT_EQ(fEditor->fPages, (Strings{"Phrase Editor"}));

	// A removal passes the built-in generators by.
	ClickRecord(Window(), phrases->BrowserView(), Named(gPhraseDB, "Chord Generator"), true);
	// Two records are selected now, the toggled click having kept "Rising Triad". The count must
	// still fall by one only.
	const int32 before = gPhraseDB->CountRecords();
	Send(phrases, kPhraseRemove);
	EXPECT_EQ(gPhraseDB->CountRecords(), before - 1);
	EXPECT_EQ(Named(gPhraseDB, "Rising Triad"), nullptr);
	EXPECT_NE(Named(gPhraseDB, "Chord Generator"), nullptr);
	EXPECT_FALSE(phrases->RemoveButton()->IsEnabled());
}

TEST_F(PanelTest, TheCouplingToggleMakesTheLibraryFollowTheCompositionsSelection)
{
	auto* phrases = Panel<UIPhraseDBLayer>("PhraseDB");
	fEditor->fComposition.reset(new Composition());
	Track* track = fEditor->fComposition->AddTrack(nullptr);
	std::vector<PlacedPhrase*> placements;
	for (const char* name : {"Call", "Octave Leap", "Rising Triad"}) {
		const Phrase* phrase = static_cast<const Phrase*>(Named(gPhraseDB, name)->fPayload);
		placements.push_back(track->AppendPhrase(new PlacedPhrase(phrase)));
	}
	// The editor's list holds plain pointers to the placements; their order is that of the track.
	fEditor->fSelected = placements;
	Context publisher(&fEditor->fRoot, "songeditor", false);
	// Publishes on the looper thread and then syncs, so the panel's reaction is over before the
	// selection is read.
	auto changed = [&] {
		OnLooper([&] {
			publisher.PublishEvent(kPhraseSelectionChanged, nullptr, nullptr, 0, nullptr, false);
		});
		Sync();
	};

	// With the toggle still off, the event must leave the library's selection alone, whatever it
	// was.
	const Strings before = SelectedNames(phrases->View());
	changed();
	EXPECT_EQ(SelectedNames(phrases->View()), before);

	ASSERT_TRUE(Window()->Lock());
	phrases->CouplingToggle()->SetValue(1);
	Window()->Unlock();
	changed();
	Strings selected = SelectedNames(phrases->View());
	std::sort(selected.begin(), selected.end());
	EXPECT_EQ(selected, (Strings{"Call", "Octave Leap", "Rising Triad"}));

	// With the toggle on, a pick in the library says so to the song editor.
	Heard heard(&fEditor->fRoot, kPhraseSelected);
	ClickRecord(Window(), phrases->BrowserView(), Named(gPhraseDB, "Call"));
	ASSERT_FALSE(heard.fStates.empty());
	EXPECT_EQ(heard.fStates.back(), 1);
	fEditor->fSelected.clear();
}

TEST_F(PanelTest, ThePreviewInstrumentChoiceFollowsTheTracksOfTheComposition)
{
	// One start of the panels: the choice saved earlier, the tracks present (true for an audio
	// track), then the choice expected and the start of its marked menu label.
	struct Case {
		int32 stored;
		std::vector<bool> audioTracks;
		int32 choice;
		const char* label;
	};
	// Choices from 0 up are track indexes, while names count from one. A stored 5 with two tracks
	// falls back to index 1, "Track 2". An audio track keeps its place in the count, so index 1
	// after one is still "Track 2". The negative choices name preview instruments and survive
	// although a track exists; a stored 3 without tracks becomes -1.
	const Case cases[] = {
		{5, {false, false}, 1, "Track 'Track 2'"},
		{1, {true, false}, 1, "Track 'Track 2'"},
		{-1, {false}, -1, "Chord Preview"},
		{-2, {false}, -2, "Scale Preview"},
		{3, {}, -1, "Chord Preview"},
	};
	for (const Case& c : cases) {
		// The panels go before the state is replaced, because a deleted panel writes its own
		// choice into the same "PhraseDB" state. In the other order that would overwrite the
		// stored value under test.
		DeletePanels();
		fEditor->fComposition.reset(new Composition());
		for (bool audio : c.audioTracks) {
			if (audio)
				(void)fEditor->fComposition->AddAudioTrack();
			else
				fEditor->fComposition->AddTrack(nullptr);
		}
		for (int32 i = 0; i < fEditor->fComposition->CountTracks(); i++) {
			char name[32];
			snprintf(name, sizeof(name), "Track %d", i + 1);
			fEditor->fComposition->TrackAt(i)->SetName(name);
		}
		PMessage state;
		state.AddInt32("pp_instrument_track", c.stored);
		fEditor->fRoot.StateMessage()->ReplaceMessage("PhraseDB", &state);
		CreatePanels();
		auto* phrases = Panel<UIPhraseDBLayer>("PhraseDB");
		EXPECT_EQ(phrases->PreviewChoice(), c.choice) << c.stored;
		const PMenuItem* marked = phrases->InstrumentField()->Menu()->FindMarked();
		ASSERT_NE(marked, nullptr) << c.stored;
		// Searching backwards from position 0 can match only at the start, so this is a prefix
		// test; whatever follows the prefix in the label is left open.
		EXPECT_EQ(std::string(marked->Label()).rfind(c.label, 0), 0u)
			<< c.stored << ": " << marked->Label();
	}
	// The choice is kept for the next start.
	DeletePanels();
	PMessage state;
	ASSERT_EQ(fEditor->fRoot.StateMessage()->FindMessage("PhraseDB", &state), P_OK);
	// The last case stored 3 and had no tracks, so what is saved is the corrected -1, not the
	// value read.
	EXPECT_EQ(state.GetInt32("pp_instrument_track"), -1);
	CreatePanels();
}

TEST_F(PanelTest, APreviewPlaysUntilItEndsOrIsPressedAgainAndThenReleasesItsButton)
{
	StartEngine();
	auto* phrases = Panel<UIPhraseDBLayer>("PhraseDB");
	ClickRecord(Window(), phrases->BrowserView(), Named(gPhraseDB, "Call"));
	UIButton* button = phrases->PreviewButton();
	ASSERT_TRUE(button->IsEnabled());

	ASSERT_TRUE(Window()->Lock());
	// Send delivers only the message, not the press, so the button is put down by hand first.
	// Otherwise its release could not be observed.
	Locked([&] { button->SetValue(1); });
	Window()->Unlock();
	Send(phrases, kPhrasePreview);
	auto player = [&] { return phrases->PreviewPlayer().IsPlaying(); };
	// The looper releases the button when the preview ends: read under the looper's lock.
	auto released = [&] {
		// Syncing first lets the looper work off what is queued. A failed lock counts as not yet
		// released, and WaitUntil asks again.
		Sync();
		if (!Window()->Lock())
			return false;
		const bool up = button->Value() == 0;
		Window()->Unlock();
		return up;
	};
	ASSERT_TRUE(player());
	// Pressed again while it plays, it stops, and the end releases the button.
	Send(phrases, kPhrasePreview);
	// The stop is immediate once Send returns, but the button comes up later through the looper,
	// hence the wait that follows.
	EXPECT_FALSE(player());
	ASSERT_TRUE(WaitUntil(released));
	EXPECT_TRUE(button->IsEnabled());

	// A preview that runs out releases the button too: "Call" lasts one bar.
	ASSERT_TRUE(Window()->Lock());
	Locked([&] { button->SetValue(1); });
	Window()->Unlock();
	Send(phrases, kPhrasePreview);
	ASSERT_TRUE(player());
	ASSERT_TRUE(WaitUntil([&] { return released() && !player(); }, 10000));

	// Without the instrument nothing plays, and the user is told.
	fEditor->fPreviews[0].fName[0] = '\0';
	// PreviewInstrument still returns a non-null pointer here; only the name is empty. The panel
	// therefore has to treat an instrument without a name as not found.
	Send(phrases, kPhrasePreview);
	EXPECT_FALSE(player());
	// Comparing the whole list also shows that the earlier previews reported no error.
	EXPECT_EQ(fEditor->fErrors, (Strings{"Phrase preview instrument not found."}));
}

TEST_F(PanelTest, ProgressionsOpenInTheProgressionEditorAndTheirButtonsFollowTheSelection)
{
	auto* progressions = Panel<UIProgressionDBLayer>("ProgressionDB");
	Context* page = new Context(&fEditor->fRoot, "progressioneditor", false);
	page->SetHandler([](void* context, PMessage* message) {
		auto* self = static_cast<Context*>(context);
		self->SetInt32("last", (int32)message->what);
		self->StateMessage()->ReplacePointer("progression", message->GetPointer("progression"));
		return true;
	});
	EXPECT_FALSE(progressions->PreviewButton()->IsEnabled());

	// "Edit" without a selection starts an empty progression.
	Send(progressions, kProgressionOpen);
	EXPECT_EQ(page->GetInt32("last", 0), (int32)kProgressionEditorReset);
	EXPECT_EQ(fEditor->fPages, (Strings{"Progression Editor"}));

	// Records 0 and 1 are both used below.
	ASSERT_GT(gChordProgressionDB->CountRecords(), 1);
	DBRecord* first = gChordProgressionDB->RecordAt(0);
	Heard heard(&fEditor->fRoot, kProgressionSelected);
	ClickRecord(Window(), progressions->BrowserView(), first);
	EXPECT_TRUE(progressions->EditButton()->IsEnabled());
	EXPECT_EQ(heard.fStates.back(), 2);
	EXPECT_EQ(heard.fObjects.back(), first->fPayload);
	// A double click opens it.
	ASSERT_TRUE(Window()->Lock());
	// The click is reported directly on this thread under the window's lock, so the result is read
	// without a sync.
	UIList* list = progressions->BrowserView()->recordList;
	for (int32 i = 0; i < list->CountItems(); i++) {
		if (list->ItemAt(i)->Data() == first)
			list->ReportItemClicked(list->ItemAt(i));
	}
	Window()->Unlock();
	EXPECT_EQ(page->GetInt32("last", 0), (int32)kProgressionEditorShow);
	EXPECT_EQ(page->StateMessage()->GetPointer("progression"), first->fPayload);
	EXPECT_EQ(fEditor->fPages.size(), 2u);

	// Removing two refreshes the views and disables the buttons.
	DBRecord* second = gChordProgressionDB->RecordAt(1);
	ClickRecord(Window(), progressions->BrowserView(), second, true);
	// Both records are selected at this point, so the count must fall by two. Neither record
	// pointer is read after the removal.
	const int32 count = gChordProgressionDB->CountRecords();
	Send(progressions, kProgressionRemove);
	EXPECT_EQ(gChordProgressionDB->CountRecords(), count - 2);
	EXPECT_FALSE(progressions->PreviewButton()->IsEnabled());
	EXPECT_EQ(SelectedRecord(progressions->View(), 0), nullptr);

	// A stored choice past the last track becomes the last track; without tracks -1.
	DeletePanels();
	fEditor->fComposition.reset(new Composition());
	for (int32 i = 0; i < 3; i++)
		fEditor->fComposition->AddTrack(nullptr);
	PMessage state;
	// Three tracks have indexes 0 to 2, so the stored 7 becomes 2.
	state.AddInt32("prp_instrument_track", 7);
	fEditor->fRoot.StateMessage()->ReplaceMessage("ProgressionDB", &state);
	CreatePanels();
	EXPECT_EQ(Panel<UIProgressionDBLayer>("ProgressionDB")->PreviewChoice(), 2);
	// Deleted while its parent, the editor's root context, still exists; TearDown destroys that
	// later.
	delete page;
}

TEST_F(PanelTest, AProgressionTheProgressionEditorAddsIsSelectedInTheBrowserPastItsFilter)
{
	auto* progressions = Panel<UIProgressionDBLayer>("ProgressionDB");
	DatabaseView* view = progressions->BrowserView();
	ASSERT_NE(view, nullptr);
	// A filter that hides every record.
	ASSERT_TRUE(Window()->Lock());
	view->filterMode = kFilterHasTag;
	StrCopy(view->filterText, "nosuchtag");
	// Setting the fields alone does not change the rows; the list has to be filled again for the
	// filter to take hold.
	FillRecordList(view);
	Window()->Unlock();
	Heard heard(&fEditor->fRoot, kProgressionSelected);

	ProgressionEditorContext page(&fEditor->fRoot);
	// Declared after the page, so the element tree is destroyed before the context it was built
	// from.
	std::unique_ptr<UIElement> pageRoot(page.BuildWindow(nullptr));
	page.NameField()->SetText("Added Tune");
	page.GroupField()->SetText("Mine");
	// The page's "Add" as its button sends it.
	PMessage add(FourCC('P', 'R', 'd', 'b'));
	ASSERT_TRUE(Window()->Lock());
	(void)ProgressionEditorContext::HandleMessage(&page, &add);
	Window()->Unlock();
	Headless().Idle();

	const DBRecord* selected = SelectedRecord(progressions->View(), 0);
	ASSERT_NE(selected, nullptr);
	EXPECT_STREQ(selected->fName, "Added Tune");
	EXPECT_STREQ(selected->fGroupPath, "Mine");
	// The added record would not match "nosuchtag", so selecting it requires the filter to be
	// dropped.
	EXPECT_EQ(view->filterMode, kFilterNone);
	ASSERT_FALSE(heard.fObjects.empty());
	EXPECT_EQ(heard.fObjects.back(), selected->fPayload);

	// Without the browser the page adds and selects nothing.
	DeletePanels();
	const int32 count = gChordProgressionDB->CountRecords();
	(void)ProgressionEditorContext::HandleMessage(&page, &add);
	// The fields still hold "Added Tune" and "Mine", so a second add under the same name and group
	// makes another record instead of replacing the first.
	EXPECT_EQ(gChordProgressionDB->CountRecords(), count + 1);
}
