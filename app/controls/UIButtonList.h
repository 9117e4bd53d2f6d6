// A drawn row of item boxes with centred labels, optionally with small insertion points between
// them: a click makes an item current or selected, or arms an insertion point; a right click on
// a current item offers "Remove Chord".
#pragma once

#include "framework/PList.h"
#include "ui/core/UIElement.h"

#include "UIButtonArray.h"

class PMessage;
class PText2;

// Posts go to the element's window with its target as handler object: the press message with
// "dataptr" and "label" (and "enabled" in selection mode), the release message unchanged.
class UIButtonList : public UIElement {
public:
	static constexpr int32 kInsertionSize = 12;
	// The "Remove Chord" item of the menu a secondary press on an item opens; the list answers
	// it itself by removing the current item.
	static constexpr uint32 kRemoveCurrentWhat = FourCC('D', 'e', 'l', '!');

	// Both messages may be null; they are copied. The reserved flag is kept and not used.
	UIButtonList(bool insertionPoints, bool reserved, bool mouse, bool selectable, int32 itemWidth,
		int32 itemHeight, const PMessage* pressMessage, const PMessage* releaseMessage, int32 gap);
	~UIButtonList() override;

	void Draw(PBitmap* target) override;
	void MouseDown(const UIMouseEvent& event) override;
	void MouseUp(const UIMouseEvent& event) override;
	void MouseMoved(PPoint point, UITransit transit, PMessage* dragMessage) override;
	void CalcPreferredSize() override;

	// A colour of 0 stands for 0xFFEEEEEE. Label and data stay the caller's.
	void AddItem(const char* label, void* data, uint32 colour, bool disabled);
	// At the armed insertion point (which moves on behind it), else over the current item.
	void InsertItem(const char* label, void* data, uint32 colour, bool disabled);
	void SetItem(int32 index, const char* label, void* data, uint32 colour, bool disabled);
	void RemoveCurrent();
	void Clear();
	void DeselectAll();
	void SetItemSize(int32 width, int32 height);
	int32 CountItems() const { return fItems.CountItems(); }
	void* ItemData(int32 index) const;
	const char* ItemLabel(int32 index) const;
	const ButtonCell* ItemAt(int32 index) const { return (const ButtonCell*)fItems.ItemAt(index); }
	// -1 for none; an insertion index while InsertMode.
	int32 CurrentIndex() const { return fCurrent; }
	bool InsertMode() const { return fInsertMode; }
	// The working sizes, as the last drawing pass left them.
	int32 ItemWidth() const { return fItemWidth; }
	int32 Gap() const { return fGap; }

private:
	void _ResetSizes();
	void _Overwrite(ButtonCell* cell, const char* label, void* data, uint32 colour, bool disabled);
	void _DrawInsertionPoint(PBitmap* target, int32 x, int32 top, bool armed);
	void _Post(PMessage* message);

	int32 fItemWidth;
	int32 fItemHeight;
	int32 fGap;
	int32 fBaseItemWidth;
	int32 fBaseItemHeight;
	int32 fBaseGap;
	int32 fCurrent;
	PMessage* fPressMessage;
	PMessage* fReleaseMessage;
	PText2* fLabelText;
	bool fInsertMode;
	bool fInsertionPoints;
	bool fReserved;
	bool fMouse;
	bool fSelectable;
	PList fItems;
};
