// One row of a list: its state (selected, expanded, visible, level, parent, child count, data
// and tag), its clicks (selection, expander, drags of rows) and the decorations every row kind
// shares (the expander and the drop marker).
#pragma once

#include "framework/PRect.h"
#include "graphics/PBitmap.h"
#include "ui/core/UIElement.h"

class PText2;
class UIList;

// Drag modes (low two bits): anywhere, not at all, among siblings only.
enum : int32 {
	UI_DRAG_ANYWHERE = 0,
	UI_DRAG_NEVER = 1,
	UI_DRAG_SIBLINGS = 2
};

// Narrows a bitmap's bounds to a row's visible part for the time of the row's drawing.
class UIRowDrawBounds {
public:
	UIRowDrawBounds(PBitmap* bitmap, PRect visible) : fBitmap(bitmap), fOld(bitmap->Bounds())
	{
		bitmap->SetBounds(fOld & visible);
	}
	~UIRowDrawBounds() { fBitmap->SetBounds(fOld); }
	UIRowDrawBounds(const UIRowDrawBounds&) = delete;
	UIRowDrawBounds& operator=(const UIRowDrawBounds&) = delete;

private:
	PBitmap* fBitmap;
	PRect fOld;
};

// The measures text rows size themselves by: a text's laid-out width and height in whole pixels
// (as turned by its font) and the line height of its font, ascent to descent plus leading (0
// without a font).
void RowTextSize(PText2* text, float* width, float* height);
float RowTextLineHeight(PText2* text);

class UIListItem : public UIElement {
public:
	static constexpr int32 kHoldRounds = 25;  // of 10 ms before a press becomes a drag
	static constexpr float kClickSlop = 10;

	explicit UIListItem(UIList* list);
	UIListItem(UIList* list, UIElement* content);
	~UIListItem() override;

	void MouseDown(const UIMouseEvent& event) override;
	void MouseWheel(const UIMouseEvent& event, float delta) override;
	void SetEnabled(bool enabled) override;
	// The expander and the drop marker over the row rectangle.
	virtual void DrawDecorations(PBitmap* bitmap, PRect row);
	// A row kind's own drag picture; false: the list draws the row.
	virtual bool MakeDragImage(PBitmap* image, bool* ownsPixels, PPoint* hotSpot, PPoint point);

	UIList* List() const { return fList; }
	UIElement* ContentElement() const { return fContent; }
	// The element the list places: the content element, else the row itself.
	UIElement* Shown() { return fContent != nullptr ? fContent : this; }
	UIListItem* ParentItem() const { return fParentItem; }
	int32 Level() const { return fLevel; }
	int32 ChildCount() const { return fChildCount; }
	bool IsSelected() const { return fSelected; }
	bool IsSelectable() const { return fSelectable; }
	UIListItem* SetSelectable(bool selectable);
	int32 DragMode() const { return fDragMode; }
	UIListItem* SetDragMode(int32 mode);
	int32 SelectionMode() const { return fSelectionMode; }
	UIListItem* SetSelectionMode(int32 mode);
	bool IsExpanded() const { return fExpanded; }
	UIListItem* SetExpanded(bool expanded);
	bool IsVisible() const { return fVisible; }
	void SetVisible(bool visible) { fVisible = visible; }
	void* Data() const { return fData; }
	UIListItem* SetData(void* data);
	char* Tag() const { return fTag; }
	void SetTag(char* text, bool owned);
	void SetExpanderBox(PRect box, int32 style);
	void GetExpanderBox(PRect* box, int32* style) const;

	// Take "ViewHier" themselves, as SetEnabled does: the window thread draws the state.
	void Select();
	void Deselect();
	// The part of the row inside the list's frame; false when they do not overlap.
	bool ClipToList(PRect* visible);
	// Left and right of the list, top and bottom of the row.
	PRect RowRect();

private:
	friend class UIList;
	void _RepaintInList();
	void _Drag(PPoint point);

	UIElement* fContent;
	UIListItem* fParentItem;
	UIList* fList;
	int32 fLevel;
	bool fSelected;
	bool fItemEnabled;
	bool fExpanded;
	bool fVisible;
	bool fSelectable;
	int32 fDragMode;
	int32 fSelectionMode;
	int32 fChildCount;
	void* fData;
	char* fTag;
	bool fTagOwned;
	PRect fExpanderBox;
	int32 fExpanderStyle;
	bool fInMouseDown;
	// Placement kept by the list: shown in its view, and the row's top in the content.
	bool fInView;
	uint32 fViewStamp;
	float fContentTop;
};
