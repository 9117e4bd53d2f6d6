// A menu field that edits a small set of tags, each "key" or "key=value": the menu lists them,
// then "Add..." (typed in place) and "Remove '%s'" for the tag chosen last.
#pragma once

#include <atomic>

#include "framework/PList.h"
#include "ui/controls/UIControlGuard.h"
#include "ui/controls/UIMenuField.h"

class AttributeList;
class EditBoxRequest;

// Menu entry codes.
constexpr uint32 kTagMenuTag = FourCC('t', 'a', 'g', ' ');
constexpr uint32 kTagMenuAdd = FourCC('A', 'd', 'd', '!');
constexpr uint32 kTagMenuRemove = FourCC('R', 'e', 'm', '!');

// Option bits.
constexpr uint32 kTagMenuSorted = 0x1;

// Threads: presses run on a "MouseDown" thread of their own, where "Add..." runs its edit box
// without the window's looper lock; everything else on the owner's window's threads.
class UITagMenu : public UIMenuField {
public:
	static constexpr int32 kTagTextSize = 128;
	static constexpr float kEditWidth = 132;

	UITagMenu(const char* name, const char* caption, uint32 options, float maximumWidth,
		float labelWidth);
	~UITagMenu() override;

	// Adds the tag, or replaces the one with the same key and a value; the menu is not rebuilt.
	void AddTag(const char* text);
	void AddTagFromAttributes(const AttributeList* attributes);
	const char* TagAt(int32 index) const;
	int32 CountTags() const { return fTags.CountItems(); }
	void ClearTags();
	// -1 marks nothing.
	void RebuildMenu(int32 markedIndex);
	// Rebuilds with the first tag equal to text marked; nothing when no tag equals it.
	void SelectTag(const char* text);
	// Every tag followed by "; "; valid until the next call or the menu's end.
	const char* TagsAsText();
	// True while the edit box of "Add..." is open.
	bool IsEditing() const { return fEditRequest.load() != nullptr; }

	static void MenuSelected(UIMenuField* field, PMenuItem* chosen);

private:
	void _AddFromEditBox();

	uint32 fOptions;
	float fLabelWidth;
	PList fTags;
	char* fText;
	int32 fTextCapacity;
	std::atomic<EditBoxRequest*> fEditRequest;
	UIControlGuard fGuard;
};
