// The instrument browser panel "Instruments": the instrument presets of the instrument database,
// dragged onto tracks and choosers as 'DRin', and below them a preset editor that "More..."
// shows: name, group, functions, chord type, a category from the user's categories (kept in the
// settings as "usercategories"), tags, and "Preview", "Remove" and "Change" for one or several
// selected presets.
#pragma once

#include <vector>

#include "app/edits/SongEvents.h"

#include "UIEditorDBLayer.h"

class PMenu;
class PMenuItem;
class PPreferenceFile;
class UIMenuField;
class UITagMenu;
class UITextControl;
struct DBRecord;

constexpr uint32 kInstrumentSelect = FourCC('I', 'n', 's', 'S');
constexpr uint32 kInstrumentEdit = FourCC('I', 'n', 's', 'E');
constexpr uint32 kInstrumentAdd = FourCC('I', 'n', 's', 'A');
constexpr uint32 kInstrumentFunction = FourCC('f', 'u', 'n', 'c');
constexpr uint32 kInstrumentRemove = FourCC('I', 'n', 's', 'R');
constexpr uint32 kInstrumentPreview = FourCC('P', 'V', 'I', 'n');
constexpr uint32 kInstrumentChange = FourCC('A', 'C', 'I', 'n');
constexpr uint32 kCategoryAdd = FourCC('A', 'd', 'd', '!');
constexpr uint32 kCategoryRemove = FourCC('R', 'e', 'm', '!');
// A user category of the category field's menu ("name"), answered by _CategoryPicked.
constexpr uint32 kCategoryPick = FourCC('c', 'a', 't', 'g');
extern const char* const kUserCategoriesKey;

class UIInstrumentDBLayer : public UIEditorDBLayer {
public:
	UIInstrumentDBLayer(Context* parent, const char* name);

	bool MessageReceived(PMessage* message) override;

	static void FunctionFieldPicked(UIMenuField* field, PMenuItem* item);
	static void ChordTypeFieldPicked(UIMenuField* field, PMenuItem* item);
	static void CategoryFieldPicked(UIMenuField* field, PMenuItem* item);

	UIMenuField* FunctionField() const { return fFunctions; }
	UIMenuField* ChordTypeField() const { return fChordType; }
	UIMenuField* CategoryField() const { return fCategory; }
	UITagMenu* TagField() const { return fTags; }
	UIButton* ChangeButton() const { return fChange; }

	// The user's categories from the settings; the sixteen General MIDI families stored there
	// when there are none.
	static PMessage UserCategories(PPreferenceFile* settings);

private:
	// The editor's function, chord type and category menus, and its remove, change and preview
	// buttons.
	void _MakeMenuFields(float width);
	void _AddEditorButtons();
	void _Selected(const PMessage* message);
	void _ShowSelection(const std::vector<DBRecord*>& selected, DBRecord* named);
	void _EnableEditor(bool enabled);
	void _ShowTags(DBRecord* const* records, int32 count);
	void _RebuildCategories(const char* marked);
	void _CategoryPicked(PMenuItem* item);

	// UIInstrumentDBLayerActions.cpp: "Change", "Remove" and "Preview".
	void _ChangeOne(DBRecord* record);
	void _ChangeSeveral();
	void _ChangeRecord(DBRecord* record, bool several);
	void _Remove();
	bool _Preview();

	UIMenuField* fFunctions;
	UIMenuField* fChordType;
	UIMenuField* fCategory;
	UITagMenu* fTags;
	UIButton* fChange;
};
