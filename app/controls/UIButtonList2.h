// An ordered list shown as a wrapping row of toggle buttons, one per item, with a small "+"
// insert button in front of every item and one more at the end: the user selects an item (to
// replace or remove it) or an insertion point (to insert items there).
#pragma once

#include "framework/PList.h"
#include "ui/core/UIElement.h"

class PMessage;
class UIButton;

// The layout mode word of the list: it places its buttons itself.
constexpr int32 kButtonListLayout = 101;

// The owner's press message carries "dataptr" and "label" of the pressed item; the release
// message goes as given. Both go to the list's window with its target as handler object. The
// button messages and the owner's calls run on the window's looper thread, the item menu on the
// thread of the item button's press; the list takes no lock of its own.
class UIButtonList2 : public UIElement {
public:
	static constexpr int32 kInsertButtonSize = 16;
	// The list's own buttons post these to HandleButtonMessage: an item button (pointer
	// "button", "serial", bool "mousedown") and an insertion button ("button", "serial"). The
	// item menu's "Remove Chord", which ItemMouseDown answers by removing the item.
	static constexpr uint32 kItemWhat = FourCC('B', 'u', 't', 't');
	static constexpr uint32 kInsertWhat = FourCC('I', 'n', 's', 'r');
	static constexpr uint32 kRemoveItemWhat = FourCC('D', 'e', 'l', '!');

	// Both messages may be null; they are copied.
	UIButtonList2(bool insertButtons, bool highlightFromItemFlags, int32 itemWidth,
		int32 itemHeight, const PMessage* pressMessage, const PMessage* releaseMessage,
		int32 spacing);
	~UIButtonList2() override;

	void Draw(PBitmap* target) override;
	void Layout(float width, float height, bool invalidate) override;
	void CalcSizeLimits(bool recursive) override;

	// The item operations take the hierarchy lock themselves, from whichever thread they come.
	// Label and data stay the caller's: the label must live, unchanged, as long as the item.
	void InsertItem(const char* label, void* data);
	// At the selected insertion point (which moves on behind the new item), or in place of the
	// selected item; nothing without a selection.
	void SetItems(const char* label, void* data);
	void RemoveSelectedItem();
	void RemoveAllItems();
	int32 CountItems() const { return fItems.CountItems(); }
	void* ItemDataAt(int32 index) const;
	const char* ItemLabelAt(int32 index) const;
	void SetItemAt(int32 index, const char* label, void* data);
	void ClearItemFlags();

	// -1 for none; an insertion index while IsInsertionSelected.
	int32 SelectedIndex() const { return fSelected; }
	bool IsInsertionSelected() const { return fInsertionSelected; }
	bool IsItemFlagged(int32 index) const;
	// The buttons, null out of range; the trailing insert button is InsertButtonAt(count).
	UIButton* ItemButtonAt(int32 index) const;
	UIButton* InsertButtonAt(int32 index) const;

	// Places the existing buttons without making any.
	void Arrange();

	static bool HandleButtonMessage(void* list, PMessage* message);
	static bool ItemMouseDown(UIButton* button, const UIMouseEvent& event);

private:
	struct Item;

	void _ResetSizes();
	UIButton* _MakeItemButton(Item* item, int32 index, float x, float y);
	UIButton* _MakeInsertButton(int32 index, float x, float y);
	void _AddButtons(Item* item, int32 index);
	void _ClearSelection();
	void _SelectInsertion(int32 index);
	void _SelectItem(int32 index);
	void _Rebuild();
	// The index of our button with that address and number, -1 when it is none of ours.
	int32 _IndexOfItemButton(const UIButton* button, int32 serial) const;
	int32 _IndexOfInsertButton(const UIButton* button, int32 serial) const;
	Item* _ItemAt(int32 index) const { return (Item*)fItems.ItemAt(index); }
	void _Post(PMessage* message);

	int32 fItemWidth;
	int32 fItemHeight;
	int32 fSpacing;
	int32 fDeclaredItemWidth;
	int32 fDeclaredItemHeight;
	int32 fDeclaredSpacing;
	int32 fSelected;
	PMessage* fPressMessage;
	PMessage* fReleaseMessage;
	bool fInsertionSelected;
	bool fInsertButtons;
	bool fHighlightFromItemFlags;
	PList fItems;
	UIButton* fTrailingInsertButton;
};
