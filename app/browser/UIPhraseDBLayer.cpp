// The phrase browser panel.
#include "UIPhraseDBLayer.h"

#include <cstring>
#include <vector>

#include "app/controls/GlyphImages.h"
#include "app/controls/LiveControls.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PLocker.h"
#include "framework/PMenu.h"
#include "framework/PStringUtils.h"
#include "generators/PhraseDB.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UIWindow.h"

#include "BrowserDrags.h"
#include "BrowserPanelParts.h"
#include "DatabaseView.h"


namespace {

// Shows the phrase database and keeps its selection in step with the composition's when the
// coupling toggle is on. Buttons and the view send messages to MessageReceived, which passes them
// to the private handlers; changes of the composition's selection come in as context events. Each
// library selection is published as an event with the toggle's value, and also decides whether
// Remove, Edit and Preview are enabled. The chosen preview instrument lives in fChoice, which is
// loaded in the constructor, updated by the menu callback and saved in the destructor.
constexpr const char* kChoiceKey = "pp_instrument_track";
constexpr const char* kSettingsKey = "phraseDB";
constexpr int32 kStructureDepth = 3;

const char* const kCouplingHelp =
	"Phrase selection in the composition will select the same phrases in the library\n"
	"Selecting a phrase in the library will overwrite the selected phrases in the "
	"composition\nThis feature lets you replace all selected phrases with a single click!";

Phrase* PhraseOf(const DBRecord* record)
{
	return record != nullptr ? static_cast<Phrase*>(record->fPayload) : nullptr;
}

}  // namespace

// A phrase that is no generator passes at once. A generator passes only if its explanation
// contains "Preset" in exactly this spelling: "Bass Preset 2" does, "bass preset" does not, and
// neither does a missing explanation.
bool IsEditablePhrase(const Phrase* phrase)
{
	if (phrase == nullptr)
		return false;
	if (!phrase->IsGenerator())
		return true;
	const char* explanation = phrase->Explanation();
	return explanation != nullptr && strstr(explanation, "Preset") != nullptr;
}

UIPhraseDBLayer::UIPhraseDBLayer(Context* parent, const char* name) :
	UIDBLayer(parent, name, "Phrases", 9),
	fChoice(kPreviewChordInstrument),
	fPreview(nullptr),
	fEdit(nullptr),
	fRemove(nullptr),
	fCouple(nullptr),
	fInstruments(nullptr)
{
	// Replaces the default with the stored choice. It must come before the instrument field is
	// made, as that field is given the address of fChoice.
	fChoice = GetInt32(kChoiceKey, kPreviewChordInstrument);

	const PMessage couple = PanelMessage(kPhraseCouple);
	fCouple = new UIButton(PRect(0, 0, 20, 20), "", "<=", &couple);
	fCouple->SetSizing(20, 20, 20, 20, UI_SIZE_FIXED, 0);
	fCouple->SetValue(0);
	fCouple->SetStyle(kButtonToggle);
	fCouple->SetAlignment(kAlignImageOnly);
	fCouple->SetImages(GlyphImage(kGlyphCouple), GlyphImage(kGlyphCoupleActive),
		GlyphImage(kGlyphCouple));
	fCouple->SetHelpText(kCouplingHelp);
	AddHeaderButton(fCouple);

	const PMessage saved = SavedSettings(kSettingsKey);
	const float width = (float)PanelWidth();
	if (gPhraseDB != nullptr) {
		SetView(CreateDatabaseView(gPhraseDB, kViewReportSelected, EditorWindowOf(), fBackground,
					this, width, 0, 0, kPhraseSelect, "group", "name", nullptr, &saved),
			"phrasedbeditor");
	}
	if (fView != nullptr) {
		fView->recordList->SetDragMessageHook(BuildPhraseDragMessage);
		fView->recordList->SetDragPreviewHook(BuildPhraseDragPreview);
		(void)SelectRecordByName(View(), "Chord Generator", kGeneratorPhraseGroup, false);
	}

	fRemove = MakePanelButton(this, "removephrase", "Remove", kPhraseRemove, 82, width, 10, 19, 0,
		"Remove phrase from the database", false);
	fEdit = MakePanelButton(this, "editphrase", "Edit", kPhraseEdit, 82, width, 10, 19, 1,
		"Manually edit the phrase in the phrase editor", false);
	fPreview = MakePanelButton(this, "previewphrase", "Preview", kPhrasePreview, 62, 62, 10, 19, 1,
		"Preview the phrase using the instrument below.\n"
		"The chord at the current position of the timeline will be used.",
		false);
	fPreview->SetStyle(kButtonToggle);
	// The player gets the button only after it exists; _Preview relies on this pairing when it
	// asks the player to stop.
	fPlayer.SetButton(fPreview, this);
	fInstruments = MakePreviewInstrumentField("PPinst",
		"Specify phrase preview instrument\nfrom a wide range of options.", &fChoice,
		OnPreviewInstrumentChosen);
	// OnPreviewInstrumentChosen is static and finds its panel through this target; without it a
	// menu choice would change nothing.
	fInstruments->UIElement::SetTarget(this);

	UIElement* panel = ViewPanel();
	panel->AddChild(MakeRow(fRemove, fEdit));
	panel->AddChild(MakeRow(fPreview, fInstruments));
	panel->AddChild(MakeSpacer(1, 10));

	// Changes in the composition arrive in MessageReceived as P_CONTEXT_EVENT. The destructor
	// undoes both this and the registration below.
	SubscribeEvent(kPhraseSelectionChanged, nullptr, this);
	RegisterEvent(kPhraseSelected);
}

UIPhraseDBLayer::~UIPhraseDBLayer()
{
	UnregisterEvent(kPhraseSelected);
	UnsubscribeEvent(kPhraseSelectionChanged);
	SetInt32(kChoiceKey, fChoice);
	StoreAndDestroyView(kSettingsKey);
}

// Takes the panel from the field's target, which the constructor set. A target of another type, or
// a panel that is no longer live, leaves the choice as it was.
void UIPhraseDBLayer::OnPreviewInstrumentChosen(UIMenuField* field, PMenuItem* item)
{
	auto* panel =
		field != nullptr ? dynamic_cast<UIPhraseDBLayer*>(field->UIElement::Target()) : nullptr;
	if (panel != nullptr && IsLiveControl(panel))
		(void)ReadPreviewChoice(item, &panel->fChoice);
}

bool UIPhraseDBLayer::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	switch (message->what) {
		// Events are told apart by their name. The event counts as handled even when the toggle is
		// off, but then the library keeps its own selection.
		case P_CONTEXT_EVENT: {
			const char* name = message->GetString("name");
			if (name != nullptr && strcmp(name, kPhraseSelectionChanged) == 0
				&& fCouple->Value() != 0)
				_FollowComposition();
			return true;
		}
		case kPhraseSelect:
			_SelectionChanged(message);
			return true;
		case kPhraseEdit:
			_Edit();
			return true;
		case kPhraseRemove:
			_Remove();
			return true;
		case kPhrasePreview:
			return _Preview();
		default:
			return UIDBLayer::MessageReceived(message);
	}
}

void UIPhraseDBLayer::_EnableButtons(bool enabled)
{
	// One lock covers all three buttons, so they change state together.
	UIHierarchyLocker locker(fPreview->Window());
	fRemove->SetEnabled(enabled);
	fEdit->SetEnabled(enabled);
	fPreview->SetEnabled(enabled);
}

void UIPhraseDBLayer::_SelectionChanged(const PMessage* message)
{
	const DBRecord* record = static_cast<const DBRecord*>(message->GetPointer("record"));
	// An empty selection is published too, with a null phrase, so that listeners hear that nothing
	// is selected.
	if (record == nullptr) {
		PublishEvent(kPhraseSelected, nullptr, nullptr, 0, nullptr, false);
		_EnableButtons(false);
		return;
	}
	Phrase* phrase = PhraseOf(record);
	PublishEvent(kPhraseSelected, nullptr, phrase, fCouple->Value(), nullptr, false);
	// A built-in generator is published like any other phrase but leaves the three buttons
	// disabled.
	_EnableButtons(IsEditablePhrase(phrase));
}

// Works in two steps: names and groups are collected under the song lock, then the view's
// selection is changed after the lock is released. With no usable placement the library's
// selection stays untouched.
void UIPhraseDBLayer::_FollowComposition()
{
	EditorServices* editor = Editor();
	if (editor == nullptr)
		return;
	// Names and groups are copied under the lock: no placement is kept past it.
	struct Wanted {
		char name[kRecordNameSize];
		char group[kGroupPathSize];
	};
	std::vector<Wanted> wanted;
	{
		SongRead read;
		if (!read.IsLocked())
			return;
		for (int32 i = 0; i < editor->CountSelectedPlacements(); i++) {
			PlacedPhrase* placement = editor->SelectedPlacementAt(i);
			const Phrase* phrase = placement != nullptr ? placement->GetPhrase() : nullptr;
			if (phrase == nullptr)
				continue;
			Wanted entry;
			StrCopy(entry.name, phrase->Name());
			StrCopy(entry.group, phrase->Group());
			wanted.push_back(entry);
		}
	}
	for (size_t i = 0; i < wanted.size(); i++) {
		// The first entry sets the selection and the later ones extend it: for placements of A, B
		// and C this selects A, then adds B and C.
		if (i == 0)
			(void)SelectRecordByName(View(), wanted[i].name, wanted[i].group, false);
		else
			(void)AddRecordToSelection(View(), wanted[i].name, wanted[i].group, false);
	}
}

void UIPhraseDBLayer::_Edit()
{
	// Of several selected phrases only the first is opened. It is handed to the editor before the
	// page is shown.
	const DBRecord* record = SelectedRecord(View(), 0);
	if (record == nullptr || Editor() == nullptr)
		return;
	Editor()->EditDatabasePhrase(PhraseOf(record));
	Editor()->ShowPage("Phrase Editor");
}

void UIPhraseDBLayer::_Remove()
{
	if (gPhraseDB == nullptr)
		return;
	std::vector<DBRecord*> removable;
	// A mixed selection is filtered: of three selected phrases, one of them a built-in generator,
	// two are removed and the generator stays.
	for (DBRecord* record : SelectedRecords(View())) {
		if (IsEditablePhrase(PhraseOf(record)))
			removable.push_back(record);
	}
	RemoveAndRetire(gPhraseDB, removable);
	if (removable.empty())
		return;
	gPhraseDB->RefreshViews();
	UIHierarchyLocker locker(fRemove->Window());
	fRemove->SetEnabled(false);
}

bool UIPhraseDBLayer::_Preview()
{
	if (fPlayer.StopIfPlaying())
		return true;
	EditorServices* editor = Editor();
	if (editor == nullptr) {
		ReleaseButton(fPreview);
		return false;
	}
	Composition* preview = nullptr;
	bool noInstrument = false;
	{
		SongRead read;
		// Looked up under the lock because the choice may name an instrument of one of the song's
		// tracks.
		const Instrument* instrument = PreviewChoiceInstrument(fChoice);
		const Phrase* phrase = PhraseOf(SelectedRecord(View(), 0));
		// Remembered so that the error popup can wait until the song lock is released.
		noInstrument = instrument == nullptr;
		Composition* composition = read.Song();
		if (instrument != nullptr && phrase != nullptr) {
			StructureUnit* unit = nullptr;
			if (composition != nullptr) {
				// Tempo, chord and scale come from the unit at the timeline position, or from the
				// root unit if there is none at that tick. Without a song the preview gets a tempo
				// of 120 and neither chord nor scale.
				unit = composition->UnitAt(editor->TimelineTick(), kStructureDepth);
				if (unit == nullptr)
					unit = composition->RootUnit();
			}
			const float tempo = unit != nullptr ? unit->InheritedTempo() : 120.0f;
			const Chord* chord = unit != nullptr ? unit->InheritedChord() : nullptr;
			const Scale* scale = unit != nullptr ? unit->InheritedScale() : nullptr;
			preview =
				Composition::CreatePhrasePreview(phrase, tempo, chord, scale, instrument, 1, false);
		}
	}
	// A missing phrase and a missing instrument both end here, but only the missing instrument is
	// reported to the user.
	if (preview == nullptr) {
		// Nothing plays: the toggle does not stay pressed.
		ReleaseButton(fPreview);
		if (noInstrument)
			editor->ShowErrorPopup("Phrase preview instrument not found.");
		return false;
	}
	(void)fPlayer.Start(preview);
	return false;
}
