// The browser panels with an editor below their list that "More..." shows and "Less..." hides
// (scales, chords, instruments): the toggle, the separator, and the editor's elements, which take
// no space while hidden so that the collapsed panel shows only the list, the toggle and a spacer.
// Each panel is made from one descriptor of what it differs in; the view, its settings, the
// selection event, the name and group fields, "Remove" and the preview are kept here.
#pragma once

#include <vector>

#include "ui/containers/UIList.h"

#include "BrowserPreview.h"
#include "UIDBLayer.h"

struct DBRecord;
class Database;
class Instrument;
class UIKeyboard;
class UITextControl;

// What one panel of the family differs in: its title, the database it shows, the settings key
// its view's columns are kept under and the name of the view's background, the codes the view
// posts, the column it sorts by (none: the view's own order), the event a selection publishes
// and how its records leave it as drags (no preview: the list's own).
struct EditorDBLayerDescriptor {
	const char* title;
	Database* database;
	const char* settingsKey;
	const char* viewName;
	uint32 addWhat;
	uint32 editWhat;
	uint32 selectWhat;
	const char* sortKey;
	const char* selectedEvent;
	UIListDragMessageHook dragMessage;
	UIListDragPreviewHook dragPreview;
};

class UIEditorDBLayer : public UIDBLayer {
public:
	~UIEditorDBLayer() override;

	bool MessageReceived(PMessage* message) override;

	UIButton* MoreButton() const { return fMore; }
	bool IsEditorShown() const { return fShown; }

	UITextControl* NameField() const { return fName; }
	UITextControl* GroupField() const { return fGroup; }
	UIButton* PreviewButton() const { return fPreview; }
	const BrowserPreview& PreviewPlayer() const { return fPlayer; }
	UIButton* RemoveButton() const { return fRemove; }

protected:
	// Makes the database's view (when there is a database) with the columns the settings kept,
	// then the "More..." toggle and the separator; the panel adds its editor's elements after.
	UIEditorDBLayer(Context* parent, const char* name, const EditorDBLayerDescriptor& descriptor);

	// Publishes the panel's selection event: the payload of the record shown and how many are
	// selected (0 with none).
	void PublishSelection(void* payload, int32 count);
	// Shows a record of a keyboard panel (scales, chords): the name, the record's group and the
	// keys marked, "Remove" enabled; or, without a record, empty fields, no keys, "Remove"
	// disabled. Publishes the selection first.
	void ShowKeyboardRecord(const DBRecord* record, void* payload, const char* name,
		UIKeyboard* keyboard, const std::vector<int16>& keys);
	// The preview instrument of that index, or null after releasing the preview button and
	// telling the user (the text shown).
	Instrument* PreviewInstrumentOrTell(int32 index, const char* missing);
	// After a record's payload changed: moves it to the group typed and marks its file changed
	// (written at the next save); when it moved, the views are refreshed and select it again.
	void StoreChangedRecord(Database* database, DBRecord* record, const char* group);
	// Appends the "More..." toggle and the separator (hidden) to the view's panel.
	void AddMoreButtonAndSeparator();
	// Appends an element of the editor to the view's panel, hidden.
	void AddEditorElement(UIElement* element);
	// "state" 0 hides the editor ("More..."), anything else shows it ("Less..."); the panel is
	// laid out again.
	void ShowEditor(int32 state);
	// A new record of the payload in the database: name, a "group" tag from the text, the first
	// file; the database takes both over and refreshes its views. The panel's view then selects
	// it without telling the panel.
	DBRecord* AddEditorRecord(Database* database, const char* name, void* payload,
		const char* group);

	UIButton* fMore;
	UIElement* fSeparator;
	UITextControl* fName;
	UITextControl* fGroup;
	UIButton* fRemove;
	UIButton* fPreview;
	BrowserPreview fPlayer;

private:
	const char* fSettingsKey;
	const char* fSelectedEvent;
	std::vector<UIElement*> fEditor;
	bool fShown;
};
