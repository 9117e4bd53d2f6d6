// The scale, chord and instrument panels' view, selection and "More..." editor.
#include "UIEditorDBLayer.h"

#include "app/edits/EditorServices.h"
#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/Database.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UIWindow.h"

#include "BrowserPanelParts.h"
#include "DatabaseView.h"

// Builds the list view, the "More..." toggle and the separator that the derived panels extend, and
// keeps the elements that hide and show together in fEditor. Order matters in construction: view,
// toggle, separator, then whatever the derived constructor appends with AddEditorElement. Later a
// kBrowserMore message leads to ShowEditor, which switches that list and lays the panel out again.
// Selections go out through one event, registered from construction to destruction. New and moved
// records are selected again by name and group path once the database has them.
UIEditorDBLayer::UIEditorDBLayer(Context* parent, const char* name,
	const EditorDBLayerDescriptor& descriptor) :
	UIDBLayer(parent, name, descriptor.title, 9),
	fMore(nullptr),
	fSeparator(nullptr),
	fName(nullptr),
	fGroup(nullptr),
	fRemove(nullptr),
	fPreview(nullptr),
	fSettingsKey(descriptor.settingsKey),
	fSelectedEvent(descriptor.selectedEvent),
	fShown(false)
{
	const PMessage saved = SavedSettings(fSettingsKey);
	if (descriptor.database != nullptr) {
		SetView(CreateDatabaseView(descriptor.database, 0, EditorWindowOf(), fBackground, this,
					(float)PanelWidth(), descriptor.addWhat, descriptor.editWhat,
					descriptor.selectWhat, "group", descriptor.sortKey, nullptr, &saved),
			descriptor.viewName);
	}
	if (fView != nullptr) {
		fView->recordList->SetDragMessageHook(descriptor.dragMessage);
		if (descriptor.dragPreview != nullptr)
			fView->recordList->SetDragPreviewHook(descriptor.dragPreview);
	}
	AddMoreButtonAndSeparator();
	RegisterEvent(fSelectedEvent);
}

UIEditorDBLayer::~UIEditorDBLayer()
{
	UnregisterEvent(fSelectedEvent);
	StoreAndDestroyView(fSettingsKey);
}

bool UIEditorDBLayer::MessageReceived(PMessage* message)
{
	if (message != nullptr && message->what == kBrowserMore) {
		ShowEditor(message->GetInt32("state"));
		return false;
	}
	return UIDBLayer::MessageReceived(message);
}

void UIEditorDBLayer::AddMoreButtonAndSeparator()
{
	fMore = AddMoreButton();
	ViewPanel()->AddChild(fMore);
	fSeparator = CreateSeparator();
	AddEditorElement(fSeparator);
}

void UIEditorDBLayer::AddEditorElement(UIElement* element)
{
	// The flag goes on before Hide, so that a hidden element leaves no gap in the column. fEditor
	// keeps the bare pointer for ShowEditor, so the element must live as long as the panel can be
	// toggled.
	element->SetFlags(element->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
	ViewPanel()->AddChild(element);
	element->Hide();
	fEditor.push_back(element);
}

void UIEditorDBLayer::ShowEditor(int32 state)
{
	fShown = state != 0;
	{
		// The lock covers only the label and the change of visibility. The block ends before
		// Relayout, which takes the hierarchy lock itself.
		UIHierarchyLocker locker(Window());
		fMore->SetLabel(fShown ? "Less..." : "More...");
		::ShowEditor(fEditor.data(), (int32)fEditor.size(), fShown);
	}
	Relayout();
}

DBRecord* UIEditorDBLayer::AddEditorRecord(Database* database, const char* name, void* payload,
	const char* group)
{
	DBRecord* record = new DBRecord;
	StrCopy(record->fName, name);
	record->fPayload = payload;
	// Index 0 is the first file; -1 marks a database without files. Index, tags and group are all
	// set before AddRecord, so the views it refreshes see a complete record.
	record->fFileIndex = database->CountFiles() > 0 ? 0 : -1;
	record->fTags = new AttributeList;
	(void)SetRecordGroup(database, record, group);
	database->AddRecord(record);
	(void)SelectRecordByName(View(), record->fName, record->fGroupPath, false);
	return record;
}

void UIEditorDBLayer::PublishSelection(void* payload, int32 count)
{
	PublishEvent(fSelectedEvent, nullptr, payload, count, nullptr, false);
}

void UIEditorDBLayer::ShowKeyboardRecord(const DBRecord* record, void* payload, const char* name,
	UIKeyboard* keyboard, const std::vector<int16>& keys)
{
	if (payload == nullptr) {
		PublishSelection(nullptr, 0);
		{
			UIHierarchyLocker locker(fRemove->Window());
			fRemove->SetEnabled(false);
		}
		fName->SetText("");
		fGroup->SetText("");
		MarkKeys(keyboard, 0, nullptr);
		return;
	}
	PublishSelection(payload, 1);
	fName->SetText(name);
	char group[kGroupPathSize];
	RecordGroupTag(record, group, sizeof(group));
	fGroup->SetText(group);
	MarkKeys(keyboard, (int32)keys.size(), keys.data());
	UIHierarchyLocker locker(fRemove->Window());
	fRemove->SetEnabled(true);
}

Instrument* UIEditorDBLayer::PreviewInstrumentOrTell(int32 index, const char* missing)
{
	Instrument* instrument = UsablePreviewInstrument(index);
	if (instrument == nullptr) {
		ReleaseButton(fPreview);
		if (Editor() != nullptr)
			Editor()->ShowErrorPopup(missing);
	}
	return instrument;
}

void UIEditorDBLayer::StoreChangedRecord(Database* database, DBRecord* record, const char* group)
{
	// The file is marked changed whether or not the group differs, since the payload was edited.
	// Only a move needs the refresh, and the selection is then found again under the new group
	// path.
	const bool moved = SetRecordGroup(database, record, group);
	database->SetRecordFileDirty(record, true);
	if (!moved)
		return;
	database->RefreshViews();
	database->NotifyListeners();
	(void)SelectRecordByName(View(), record->fName, record->fGroupPath, false);
}
