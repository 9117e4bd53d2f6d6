// The progression browser panel.
#include "UIProgressionDBLayer.h"

#include <vector>

#include "app/chordpalette/ProgressionEditor.h"
#include "app/controls/LiveControls.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "framework/PLocker.h"
#include "framework/PPreferenceFile.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UIWindow.h"

#include "BrowserDrags.h"
#include "BrowserPanelParts.h"
#include "DatabaseView.h"


namespace {

// Lists the chord progressions and connects them with the progression editor and the preview
// player. Messages from the view and the buttons meet in MessageReceived; a selection enables the
// buttons and is published as an event, and an invoked record is also opened in the editor. In the
// other direction, a hook lets the progression editor have a newly added progression selected
// here. That hook must be set only while the panel exists, so the constructor installs it last and
// the destructor clears it first.
constexpr const char* kChoiceKey = "prp_instrument_track";
constexpr const char* kSettingsKey = "progressionDB";
constexpr const char* kEditorContext = "progressioneditor";
constexpr const char* kEditorPage = "Progression Editor";

ChordProgression* ProgressionOf(const DBRecord* record)
{
	return record != nullptr ? static_cast<ChordProgression*>(record->fPayload) : nullptr;
}

// The progression editor added a progression: the browser shows it selected.
void SelectAddedProgression(const char* name, const char* group)
{
	// The hook is a plain function without a panel pointer, so the panel is looked up by its
	// context name. If it isn't there, or has no view, the new progression is simply not selected.
	auto* panel = dynamic_cast<UIProgressionDBLayer*>(Context::FindByName("ProgressionDB"));
	if (panel != nullptr && panel->View() != nullptr)
		(void)SelectRecordByName(panel->View(), name, group, true);
}

}  // namespace

UIProgressionDBLayer::UIProgressionDBLayer(Context* parent, const char* name) :
	UIDBLayer(parent, name, "Progressions", 9),
	fChoice(kPreviewChordInstrument),
	fPreview(nullptr),
	fRemove(nullptr),
	fEdit(nullptr),
	fInstruments(nullptr)
{
	// Has to precede MakePreviewInstrumentField, which works on the address of fChoice.
	fChoice = GetInt32(kChoiceKey, kPreviewChordInstrument);
	PMessage saved = SavedSettings(kSettingsKey);
	// Without an editor there are no settings, and the saved view layout is used unchanged. A
	// settings file that lacks "firsttimeV2" counts as a first start, because the default is 1.
	PPreferenceFile* settings = Editor() != nullptr ? Editor()->Settings() : nullptr;
	// A first start shows the progressions by their groups, unsorted.
	if (settings != nullptr && settings->GetInt32("firsttimeV2", 1) > 0) {
		// Changed in the local copy before the view is created from it, so the view opens with
		// these values at once.
		saved.ReplaceString("grp", "group");
		saved.ReplaceString("srt", "");
	}
	const float width = (float)PanelWidth();
	if (gChordProgressionDB != nullptr) {
		SetView(CreateDatabaseView(gChordProgressionDB, 0, EditorWindowOf(), fBackground, this,
					width, kProgressionAdd, kProgressionEdit, kProgressionSelect, "group", "name",
					nullptr, &saved),
			"progressiondbeditor");
	}
	if (fView != nullptr)
		fView->recordList->SetDragMessageHook(BuildProgressionDragMessage);

	// All three buttons start disabled, as their last argument says, and wait for _Selected to
	// enable them.
	fRemove = MakePanelButton(this, "removeprogression", "Remove", kProgressionRemove, 82, 82, 19,
		19, 0, "Remove the selected chord progression from the database.", false);
	fEdit = MakePanelButton(this, "editprogression", "Edit", kProgressionOpen, 82, 82, 19, 19, 1,
		"Edit the selected chord progression in the progression editor.", false);
	fPreview = MakePanelButton(this, "previewprogression", "Preview", kProgressionPreview, 62, 62,
		19, 19, 0, "Preview the chord progression using the instrument below.", false);
	fPreview->SetStyle(kButtonToggle);
	fPlayer.SetButton(fPreview, this);
	fInstruments = MakePreviewInstrumentField("PRPinst",
		"Specify chord progression preview instrument\nfrom a wide range of options.", &fChoice,
		OnPreviewInstrumentChosen);
	// The static menu callback reads this target to find the panel whose fChoice it should set.
	fInstruments->UIElement::SetTarget(this);

	UIElement* panel = ViewPanel();
	panel->AddChild(MakeRow(fRemove, fEdit));
	panel->AddChild(MakeRow(fPreview, fInstruments));
	panel->AddChild(MakeSpacer(1, 10));

	RegisterEvent(kProgressionSelected);
	// Installed at the very end, when the view that the hook selects in has been set up.
	SetProgressionSelectHook(SelectAddedProgression);
}

UIProgressionDBLayer::~UIProgressionDBLayer()
{
	// Comes before the view is destroyed, so that a progression added later can't reach a panel
	// that is going away.
	SetProgressionSelectHook(nullptr);
	UnregisterEvent(kProgressionSelected);
	SetInt32(kChoiceKey, fChoice);
	StoreAndDestroyView(kSettingsKey);
}

void UIProgressionDBLayer::OnPreviewInstrumentChosen(UIMenuField* field, PMenuItem* item)
{
	auto* panel = field != nullptr ? dynamic_cast<UIProgressionDBLayer*>(field->UIElement::Target())
								   : nullptr;
	if (panel != nullptr && IsLiveControl(panel))
		(void)ReadPreviewChoice(item, &panel->fChoice);
}

bool UIProgressionDBLayer::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	switch (message->what) {
		// The view is given these two codes, but they are taken without any effect. A progression
		// is opened through kProgressionOpen or through an invoked selection.
		case kProgressionAdd:
		case kProgressionEdit:
			return true;
		case kProgressionSelect:
			_Selected(message);
			return true;
		case kProgressionOpen:
			// With nothing selected the record is null, and the true makes the editor reset
			// instead of keeping its old progression.
			_OpenInEditor(SelectedRecord(View(), 0), true);
			return true;
		case kProgressionRemove:
			_Remove();
			return true;
		// The result of _Preview is dropped: the message counts as handled whether playback
		// started, stopped or failed.
		case kProgressionPreview:
			(void)_Preview();
			return true;
		default:
			return UIDBLayer::MessageReceived(message);
	}
}

void UIProgressionDBLayer::_EnableButtons(bool enabled)
{
	UIHierarchyLocker locker(Window());
	fRemove->SetEnabled(enabled);
	fEdit->SetEnabled(enabled);
	fPreview->SetEnabled(enabled);
}

void UIProgressionDBLayer::_Selected(const PMessage* message)
{
	const DBRecord* record = static_cast<const DBRecord*>(message->GetPointer("record"));
	if (record == nullptr) {
		// Nothing is left to act on, so the buttons go off and listeners get a null progression.
		_EnableButtons(false);
		PublishEvent(kProgressionSelected, nullptr, nullptr, 0, nullptr, false);
		return;
	}
	_EnableButtons(true);
	PublishEvent(kProgressionSelected, nullptr, ProgressionOf(record), 2, nullptr, false);
	// An invoked record is opened as well as selected. It passes false, but since the record is
	// not null here, no reset could follow anyway.
	if (message->GetBool("invoked"))
		_OpenInEditor(record, false);
}

// A record is sent to the editor as a progression to show. Without one, the editor is reset if
// resetWithout is set and otherwise left alone. The page is brought up in every one of these
// cases, even if the editor's context isn't found.
void UIProgressionDBLayer::_OpenInEditor(const DBRecord* record, bool resetWithout)
{
	if (Context* editor = Root()->FindChildByName(kEditorContext)) {
		if (record != nullptr) {
			PMessage show(kProgressionEditorShow);
			show.AddPointer("progression", ProgressionOf(record));
			(void)editor->PostMessage(&show, false);
		} else if (resetWithout)
			(void)editor->PostWhat(kProgressionEditorReset, false);
	}
	if (Editor() != nullptr)
		Editor()->ShowPage(kEditorPage);
}

void UIProgressionDBLayer::_Remove()
{
	if (gChordProgressionDB == nullptr)
		return;
	const std::vector<DBRecord*> records = SelectedRecords(View());
	RemoveAndRetire(gChordProgressionDB, records);
	if (records.empty())
		return;
	gChordProgressionDB->RefreshViews();
	// The removed progressions were the selection, so all three buttons go off until another one
	// is selected.
	_EnableButtons(false);
}

bool UIProgressionDBLayer::_Preview()
{
	// A press while the preview plays ends it and goes no further.
	if (fPlayer.StopIfPlaying())
		return true;
	const ChordProgression* progression = ProgressionOf(SelectedRecord(View(), 0));
	EditorServices* editor = Editor();
	// The toggle is released on each early exit, or it would stay pressed with nothing playing.
	if (progression == nullptr || editor == nullptr) {
		ReleaseButton(fPreview);
		return false;
	}
	const Instrument* instrument = nullptr;
	{
		// The track instruments the choice names are the song's.
		SongRead read;
		instrument = PreviewChoiceInstrument(fChoice);
	}
	if (instrument == nullptr) {
		ReleaseButton(fPreview);
		// Shown after the song lock's block has ended, so the lock is not held while the user
		// reads the message.
		editor->ShowErrorPopup(
			"Chord Preview Instrument not found!\nCheck the Settings/Preview tab.");
		return false;
	}
	Composition* preview = nullptr;
	{
		SongRead read;
		preview = Composition::CreateProgressionBrowserPreview(*progression, instrument, false);
	}
	(void)fPlayer.Start(preview);
	return false;
}
