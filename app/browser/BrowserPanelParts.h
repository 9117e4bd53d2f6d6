// Pieces several browser panels build alike: their buttons and rows, the preview-instrument
// menu field, text fields, and the drag pictures of scales, chords and phrases.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/PPoint.h"
#include "framework/PTypes.h"

class Database;
class PBitmap;
struct DBRecord;
struct DatabaseView;
class PMenuItem;
class UIButton;
class UIDBLayer;
class UIElement;
class UIKeyboard;
class UIList;
class UIListItem;
class UIMenuField;
class UITextControl;

// A button whose message reaches the panel: frame (0, 0, -1, -1), the sizes as the Parts give
// them (fixed policy), a help text and its enabled state.
UIButton* MakePanelButton(UIDBLayer* panel, const char* name, const char* label, uint32 what,
	float minWidth, float maxWidth, float minHeight, float maxHeight, float weight,
	const char* help, bool enabled);
// A row of the given children (row layout, policy 0, weight 0).
UIElement* MakeRow(UIElement* first, UIElement* second = nullptr, UIElement* third = nullptr);
// A fixed spacer of width x height.
UIElement* MakeSpacer(float width, float height);
// A labelled text field of the editors ("Name:", "Group:", ...) with label width 42, as wide as
// the panel at most; its message, when what is not 0, reaches the panel on Enter.
UITextControl* MakePanelField(UIDBLayer* panel, const char* name, const char* label, uint32 what,
	float frameWidth, float maxWidth, const char* help);
// The preview-instrument field of the phrase and progression panels ("With"), its menu built
// from the open composition and the preview instruments, and the choice marked; *choice may be
// changed to the choice it settled on.
UIMenuField* MakePreviewInstrumentField(const char* name, const char* help, int32* choice,
	void (*callback)(UIMenuField*, PMenuItem*));
// The "instr_index" of a chosen entry of that field into *choice; false for an entry without.
bool ReadPreviewChoice(PMenuItem* item, int32* choice);

// The 30 x 30 preview toggle of the scale and chord editors, showing the play image.
UIButton* MakePlayButton(UIDBLayer* panel, const char* name, uint32 what, const char* help);
// "Remove" of an editor: 'RecR' for the view, which removes the selected records.
UIButton* MakeRemoveRecordsButton(UIDBLayer* panel, DatabaseView* view, const char* name,
	const char* help);
// The keyboard's marked keys, ascending; and the keys it is to show marked (nothing else).
std::vector<int16> MarkedKeys(const UIKeyboard* keyboard);
void MarkKeys(UIKeyboard* keyboard, int32 count, const int16* keys);
// The record's "group" tag, empty without one.
void RecordGroupTag(const DBRecord* record, char* out, size_t size);

// Sets the toggle's value back to 0 (a preview that did not start).
void ReleaseButton(UIButton* button);
// Replaces the record's "group" tag by the text (added unless empty) and recomputes its group
// path; true when the group path changed.
bool SetRecordGroup(Database* database, DBRecord* record, const char* group);

// Hides or shows the elements of a "More..." editor; true to show.
void ShowEditor(UIElement* const* elements, int32 count, bool show);

// Drag pictures (the lists' drag-preview hooks): a 64 x 32 sketch of a phrase, and a keyboard
// with the notes of a scale or a chord marked.
void BuildPhraseDragPreview(UIList* list, UIListItem* row, PBitmap* image, bool* ownsPixels,
	PPoint* hotSpot, PPoint point);
void BuildScaleDragPreview(UIList* list, UIListItem* row, PBitmap* image, bool* ownsPixels,
	PPoint* hotSpot, PPoint point);
void BuildChordDragPreview(UIList* list, UIListItem* row, PBitmap* image, bool* ownsPixels,
	PPoint* hotSpot, PPoint point);
