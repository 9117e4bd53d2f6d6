// The "More..." editor of the scale, chord and instrument panels.
#include "UIEditorDBLayer.h"

#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/Database.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

#include "BrowserPanelParts.h"
#include "DatabaseView.h"

UIEditorDBLayer::UIEditorDBLayer(Context* parent, const char* name, const char* title) :
	UIDBLayer(parent, name, title, 9),
	fMore(nullptr),
	fSeparator(nullptr),
	fShown(false)
{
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
	element->SetFlags(element->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
	ViewPanel()->AddChild(element);
	element->Hide();
	fEditor.push_back(element);
}

void UIEditorDBLayer::ShowEditor(int32 state)
{
	fShown = state != 0;
	{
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
	record->fFileIndex = database->CountFiles() > 0 ? 0 : -1;
	record->fTags = new AttributeList;
	(void)SetRecordGroup(database, record, group);
	database->AddRecord(record);
	(void)SelectRecordByName(View(), record->fName, record->fGroupPath, false);
	return record;
}
