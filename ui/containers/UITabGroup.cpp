// The tab group: tabs and pages, selection, the tab images, layout with wrapping rows, drawing,
// clicks by the alpha of the tab images, and size limits from the pages.
#include "UITabGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PDirectRenderer.h"
#include "graphics/PText2.h"
#include "ui/core/UIColor.h"
#include "ui/core/UIWindow.h"

#include "UIStackedSizing.h"

namespace {

// Keeps a list of tab records, each joining a page to a cached renderer and an image painted from
// it. A null renderer marks a tab as stale: LayoutTabs rebuilds it, drops the old image, places
// the tabs in rows, paints missing images and moves the pages below the bar. Draw copies those
// images to the screen, and clicks read the same pixels to find the tab. A change of label, custom
// colours or selection therefore shows after the next LayoutTabs. Labels are strdup copies and
// must be released with free.
char* CopyLabel(const char* label, const UIElement* page)
{
	return strdup(label != nullptr ? label : page->Name());
}

}  // namespace

// Tab 0 counts as selected from the start, without a callback. The theme base of 0 makes the first
// Draw rebuild the renderers whenever the resolved base colour is not 0.
UITabGroup::UITabGroup(PRect frame, const char* name, uint32 styleFlags) :
	UIElement(frame, name, 0x48, 1, 4096, 1, 4096, 0, 0),
	fStyle(styleFlags),
	fSelected(0),
	fTabHeight(0),
	fLastRowWidth(0),
	fRowCount(1),
	fBackground(0),
	fBuilder(BuildTabRenderer),
	fSelectionCallback(nullptr),
	fLineColor(120, 120, 120, 128),
	fUnselectedFill(200, 200, 200, 255),
	fSelectedFill(220, 220, 220, 255),
	fUnselectedText(0xDED232),
	fSelectedText(0xDED132),
	fThemeWindow(nullptr),
	fLastThemeBase(0)
{
	SetLayoutMode(UI_LAYOUT_TAB_GROUP);
}

UITabGroup::~UITabGroup()
{
	for (int32 i = 0; i < fTabs.CountItems(); i++)
		_FreeRecord(TabAt(i));
	fTabs.MakeEmpty();
}

// The bitmap was built on the separate pixel array, so both go together. Afterwards the null image
// tells LayoutTabs to paint a new one.
void UITabGroup::_FreeImage(TabRecord* tab)
{
	if (tab->image != nullptr && tab->imageOwned) {
		delete tab->image;
		delete[] tab->pixels;
	}
	tab->image = nullptr;
	tab->pixels = nullptr;
	tab->imageOwned = false;
}

// Leaves the page alone; its removal from the group is up to the caller.
void UITabGroup::_FreeRecord(TabRecord* tab)
{
	free(tab->label);
	delete tab->renderer;
	_FreeImage(tab);
	delete tab;
}

// The group's own window comes first and the theme window stands in while there is none. With
// neither, the code is returned unchanged.
uint32 UITabGroup::_Resolve(uint32 code) const
{
	const UIWindow* window = Window() != nullptr ? Window() : fThemeWindow;
	return window != nullptr ? window->ResolveColor(code, 0) : code;
}

// #pragma mark - tabs

void UITabGroup::AddTab(const char* label, UIElement* page, int32 index,
	TabActivationCallback activation)
{
	if (page == nullptr)
		return;
	TabRecord* tab = new TabRecord;
	tab->content = page;
	tab->label = CopyLabel(label, page);
	tab->activation = activation;
	// With three tabs, -1 or 3 appends and 1 inserts before the second tab.
	if (index < 0 || index >= fTabs.CountItems())
		fTabs.AddItem(tab);
	else
		fTabs.AddItemAt(tab, index);
	if (page->Window() == nullptr)
		(void)AddChild(page, -1, true);
	// Layout waits until the group is in a window and has a real width. It also hides the new page
	// if its tab isn't the selected one.
	if (Window() != nullptr && Frame().Width() > 1.0f)
		LayoutTabs(Frame());
}

void UITabGroup::RemoveTab(int32 index)
{
	// A neighbour is selected while the old tab is still in the list, so callbacks get indices
	// from before the removal. Removing selected tab 0 selects 1, which the decrement below turns
	// back into 0; removing selected tab 2 selects 1, which stays.
	if (index == fSelected)
		SelectTab(index > 0 ? index - 1 : index + 1);
	TabRecord* tab = TabAt(index);
	if (tab != nullptr) {
		(void)RemoveChild(tab->content, true);
		fTabs.RemoveItemAt(index);
		_FreeRecord(tab);
		if (index < fSelected)
			fSelected--;
	}
	LayoutTabs(Frame());
	Invalidate(false);
}

void UITabGroup::SetTabLabel(int32 index, const char* label)
{
	TabRecord* tab = TabAt(index);
	if (tab == nullptr)
		return;
	free(tab->label);
	tab->label = CopyLabel(label, tab->content);
	// Dropping the renderer is enough, because LayoutTabs discards the image when it builds a new
	// one.
	delete tab->renderer;
	tab->renderer = nullptr;
	LayoutTabs(Frame());
}

void UITabGroup::SetTabContent(int32 index, UIElement* page)
{
	TabRecord* tab = TabAt(index);
	UIWindow* window = Window();
	// Needs a window whose lock can be taken; otherwise the call changes nothing and the new page
	// is not adopted.
	if (tab == nullptr || page == nullptr || window == nullptr || !window->Lock())
		return;
	(void)RemoveChild(tab->content, true);
	// The old page is destroyed here, so callers must not use it afterwards.
	delete tab->content;
	tab->content = page;
	(void)AddChild(page, -1, true);
	// The new page counts as showing, which lets LayoutTabs hide it if its tab isn't selected.
	tab->pageHidden = false;
	LayoutTabs(Frame());
	window->Unlock();
}

void UITabGroup::SetTabCustomColors(int32 index, PColor fill, PColor text)
{
	TabRecord* tab = TabAt(index);
	if (tab == nullptr)
		return;
	// Custom colours replace the selected pair when the renderer is built; while unselected, the
	// tab keeps the group's colours.
	tab->customColors = true;
	tab->customFill = fill;
	tab->customText = text;
	delete tab->renderer;
	tab->renderer = nullptr;
	if (Window() != nullptr && Frame().Width() > 1.0f)
		LayoutTabs(Frame());
}

// Returns the first match when labels repeat, and -1 for a null label.
int32 UITabGroup::IndexOfTab(const char* label) const
{
	for (int32 i = 0; label != nullptr && i < fTabs.CountItems(); i++) {
		if (strcmp(TabAt(i)->label, label) == 0)
			return i;
	}
	return -1;
}

int32 UITabGroup::IndexOfContent(const char* name) const
{
	for (int32 i = 0; name != nullptr && i < fTabs.CountItems(); i++) {
		if (strcmp(TabAt(i)->content->Name(), name) == 0)
			return i;
	}
	return -1;
}

// #pragma mark - selection

void UITabGroup::SelectTab(int32 index)
{
	UIWindow* window = Window();
	// Remembers whether the lock was really taken, so that the unlock at the end matches it.
	// Without a window the selection still changes.
	const bool locked = window != nullptr && window->LockHierarchy();
	// Choosing the current tab again runs no callbacks but still lays the tabs out.
	if (index != fSelected) {
		for (int32 i = 0; i < fTabs.CountItems(); i++) {
			TabRecord* tab = TabAt(i);
			if (i == index) {
				if (!tab->pageHidden)
					continue;
				// Activation callbacks run before the page is shown or hidden and before fSelected
				// changes, so SelectedIndex() still gives the old tab. They run in tab order:
				// going from 2 to 0 reports 0 as selected before 2 as deselected.
				if (tab->activation != nullptr)
					tab->activation(this, i, kTabSelected);
				tab->content->Show();
				tab->pageHidden = false;
			} else {
				if (tab->pageHidden)
					continue;
				if (tab->activation != nullptr)
					tab->activation(this, i, kTabDeselected);
				tab->content->Hide();
				tab->pageHidden = true;
			}
			// The fill and text colours depend on selection, so a tab whose state changed needs a
			// new renderer.
			delete tab->renderer;
			tab->renderer = nullptr;
		}
		// Must be set before LayoutTabs, which compares each index with it to choose a tab's look.
		fSelected = index;
		if (fSelectionCallback != nullptr)
			fSelectionCallback(this, index);
	}
	if (window != nullptr)
		LayoutTabs(Frame());
	if (locked)
		window->UnlockHierarchy();
}

void UITabGroup::SelectionCallback(TabSelectionCallback* callback) const
{
	if (callback != nullptr)
		*callback = fSelectionCallback;
}

// #pragma mark - appearance

UITabGroup* UITabGroup::SetBackgroundColor(ColorCode colour)
{
	fBackground = colour;
	return this;
}

// These colours are read while a renderer is being built; a tab already built keeps its own until
// it is rebuilt.
void UITabGroup::SetTabColor(PColor unselected, PColor selected)
{
	fUnselectedFill = unselected;
	fSelectedFill = selected;
}

void UITabGroup::SetTextColors(PColor unselected, PColor selected)
{
	fUnselectedText = unselected;
	fSelectedText = selected;
}

void UITabGroup::SetLineColor(PColor colour)
{
	// Draw reads the line colour directly, so a repaint is enough.
	fLineColor = colour;
	Invalidate(false);
}

void UITabGroup::SetStyleFlags(uint32 flags)
{
	fStyle = flags;
	Invalidate(false);
}

void UITabGroup::GetColors(PColor* unselectedFill, PColor* selectedFill, PColor* unselectedText,
	PColor* selectedText) const
{
	if (unselectedFill != nullptr)
		*unselectedFill = fUnselectedFill;
	if (selectedFill != nullptr)
		*selectedFill = fSelectedFill;
	if (unselectedText != nullptr)
		*unselectedText = fUnselectedText;
	if (selectedText != nullptr)
		*selectedText = fSelectedText;
}

// A width or height of 0 or less asks for the natural size. A text of 52 by 14 gives a tab of 80
// by 18 and an advance of 80 - 11 = 69, so the next tab overlaps this one by the slant.
PDirectRenderer* UITabGroup::BuildTabRenderer(UITabGroup* group, const char* label, float* advance,
	float width, float height, bool selected, TabRecord* record)
{
	PColor unselectedFill, selectedFill, unselectedText, selectedText;
	group->GetColors(&unselectedFill, &selectedFill, &unselectedText, &selectedText);
	if (record != nullptr && record->customColors) {
		selectedFill = record->customFill;
		selectedText = record->customText;
	}
	const uint32 fill = group->_Resolve((selected ? selectedFill : unselectedFill).ToARGB());
	const uint32 text = group->_Resolve((selected ? selectedText : unselectedText).ToARGB());
	PDirectRenderer* renderer = new PDirectRenderer(PRect(0, 0, -1, -1));
	(void)renderer->AddGradientTrapezoid(0, 0x0000, 0, 0x0000, 0, 0x8000, 0, 0x8000,
		BlendColor(fill, selected ? 0xC0FFFFFF : 0x80FFFFFF), fill, kSlant, 0);
	const int32 item = renderer->AddText(0, 0x4000, -1, 0x4000, text, label, nullptr, 1);
	int32 tw = 0, th = 0;
	// The text can be measured once it has been added. If no text object is found, the size falls
	// back to 28 by 4.
	if (PText2* label2 = static_cast<PText2*>(renderer->FindItemObject(kRenderText, 0)))
		label2->GetRotatedSize(&tw, &th);
	(void)item;
	float h = (float)th + 4;
	float w = (float)tw + 28;
	if (width > 0)
		w = width;
	if (height > 0)
		h = height;
	if (advance != nullptr)
		*advance = w - kSlant;
	renderer->SetBounds(PRect(0, 0, w, h));
	return renderer;
}

// #pragma mark - layout and drawing

void UITabGroup::LayoutTabs(PRect frame)
{
	UIWindow* window = Window();
	const bool locked = window != nullptr && window->LockHierarchy();
	fRowCount = 1;
	float maxHeight = 0, maxWidth = 0;
	const int32 count = fTabs.CountItems();
	// The first pass builds stale tabs at their natural size and finds the largest height and
	// width.
	for (int32 i = 0; i < count; i++) {
		TabRecord* tab = TabAt(i);
		if (tab->renderer == nullptr) {
			tab->renderer = fBuilder(this, tab->label, &tab->advance, -1, -1, i == fSelected, tab);
			_FreeImage(tab);
		}
		maxHeight = std::max(maxHeight, tab->renderer->Bounds().Height());
		maxWidth = std::max(maxWidth, tab->renderer->Bounds().Width());
	}
	fTabHeight = maxHeight;
	const bool equal = (fStyle & UI_TABS_EQUAL_WIDTH) != 0;
	for (int32 i = 0; i < count; i++) {
		TabRecord* tab = TabAt(i);
		PRect b = tab->renderer->Bounds();
		// The second pass rebuilds tabs that are too small: with heights of 18 and 20, the first
		// is built again at 20. Widths are evened out just for the equal-width style.
		if (b.Height() < maxHeight || (equal && b.Width() < maxWidth)) {
			delete tab->renderer;
			tab->renderer = fBuilder(this, tab->label, &tab->advance, equal ? maxWidth : -1,
				maxHeight, i == fSelected, tab);
			_FreeImage(tab);
		}
	}
	float x = 0, y = 0;
	for (int32 i = 0; i < count; i++) {
		TabRecord* tab = TabAt(i);
		const float w = tab->renderer->Bounds().Width();
		// In a frame 150 wide, tabs of width 80 and advance 69 start at 0 and 69, since 69 + 80 =
		// 149 fits. The third would end at 218, so it starts a second row at x = 0.
		if ((fStyle & UI_TABS_WRAP) != 0 && x + w > frame.Width()) {
			fRowCount++;
			x = 0;
			y += fTabHeight;
		}
		const PRect place(x, y, x + w, y + fTabHeight);
		tab->renderer->SetBounds(place);
		// An existing image is kept when its tab moves, because Draw places it by the renderer's
		// bounds.
		if (tab->image == nullptr) {
			const int32 iw = (int32)place.Width(), ih = (int32)place.Height();
			// An empty or oversized tab gets no image, and both Draw and _Hit then pass over it.
			if (iw > 0 && ih > 0 && iw <= 4096 && ih <= 4096) {
				// The array starts zeroed, so whatever the renderer leaves unpainted has alpha 0
				// and doesn't take clicks.
				tab->pixels = new uint32[(size_t)iw * ih]();
				tab->image = new PBitmap(place, 4, tab->pixels);
				tab->imageOwned = true;
				tab->renderer->Draw(tab->image);
			}
		}
		// Brings page visibility into line with fSelected without running activation callbacks.
		if (i == fSelected) {
			if (tab->pageHidden) {
				tab->content->Show();
				tab->pageHidden = false;
			}
		} else if (!tab->pageHidden) {
			tab->content->Hide();
			tab->pageHidden = true;
		}
		x += tab->advance;
	}
	fLastRowWidth = x;
	// Two rows of 18 make a bar of 36, which leaves 164 for the pages in a frame 200 high.
	const float bar = (float)fRowCount * fTabHeight;
	const float top = frame.top + bar, height = frame.Height() - bar;
	for (int32 i = 0; i < count; i++) {
		UIElement* page = TabAt(i)->content;
		page->MoveTo(PPoint(frame.left, top), false);
		if (page->LayoutMode() != 0)
			page->Layout(frame.Width(), height, false);
		// Position and size are set again after the page's own layout, so the page ends up filling
		// the area whatever that layout chose.
		page->MoveTo(PPoint(frame.left, top), false);
		page->ResizeTo(frame.Width(), height, false);
	}
	if (locked)
		window->UnlockHierarchy();
	Invalidate(false);
}

// Keeps the group's top left corner and lays out for the given size; under another layout mode it
// does nothing.
void UITabGroup::Layout(float width, float height, bool invalidate)
{
	if (LayoutMode() != UI_LAYOUT_TAB_GROUP)
		return;
	const PRect f = Frame();
	LayoutTabs(PRect(f.left, f.top, f.left + width, f.top + height));
	if (invalidate)
		Invalidate(false);
}

void UITabGroup::Draw(PBitmap* bitmap)
{
	const uint32 base = _Resolve(kColorBase);
	// Renderers hold colours that are already resolved, so a changed theme base means building all
	// of them again.
	if (base != fLastThemeBase) {
		for (int32 i = 0; i < fTabs.CountItems(); i++) {
			delete TabAt(i)->renderer;
			TabAt(i)->renderer = nullptr;
		}
		LayoutTabs(Frame());
		fLastThemeBase = base;
	}
	if ((fStyle & (UI_TABS_HIDDEN | UI_TABS_HIDDEN_TOO)) != 0)
		return;
	const PRect F = Frame();
	const float barBottom = F.top + (float)fRowCount * fTabHeight;
	if (fBackground != 0)
		FillRect(bitmap, PRect(F.left, F.top, F.right, barBottom), 1, _Resolve(fBackground));
	auto blit = [&](TabRecord* tab) {
		if (tab->image == nullptr || tab->renderer == nullptr)
			return;
		// Tab bounds are relative to the group and need its corner added.
		PRect at = tab->renderer->Bounds().OffsetBy(F.left, F.top);
		DrawBitmap(bitmap, tab->image, at, 1);
	};
	for (int32 i = 0; i < fTabs.CountItems(); i++) {
		if (i != fSelected)
			blit(TabAt(i));
	}
	// The line is drawn over the unselected tabs but under the selected one, which thus breaks the
	// line and covers its neighbours' overlapping edges.
	FillRect(bitmap, PRect(F.left, barBottom - 1, F.right, barBottom), 1, fLineColor.ToARGB());
	if (TabRecord* selected = TabAt(fSelected))
		blit(selected);
}

// Neighbouring tabs overlap along their slanted edges, so the rectangle alone can't decide; the
// pixel's alpha does. With the group at x = 10 and the tab at 69, a point at 100 tests image
// column 21.
bool UITabGroup::_Hit(int32 index, PPoint point) const
{
	TabRecord* tab = TabAt(index);
	if (tab == nullptr || tab->image == nullptr || tab->renderer == nullptr)
		return false;
	const PRect place = tab->renderer->Bounds();
	const int32 x = (int32)(point.x - Frame().left - place.left);
	const int32 y = (int32)(point.y - Frame().top - place.top);
	if (x < 0 || y < 0 || x >= tab->image->Width() || y >= tab->image->Height())
		return false;
	return (tab->pixels[(size_t)y * tab->image->Width() + x] >> 24) != 0;
}

int32 UITabGroup::TabAtPoint(PPoint point) const
{
	// Tests in the reverse of the drawing order: the selected tab lies on top, then later tabs lie
	// over earlier ones.
	if (_Hit(fSelected, point))
		return fSelected;
	for (int32 i = fTabs.CountItems() - 1; i >= 0; i--) {
		if (_Hit(i, point))
			return i;
	}
	return -1;
}

void UITabGroup::MouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	UIWindow* window = Window();
	// The lock is held across the hit test and the selection, so both work on the same tabs.
	if (window == nullptr || !window->Lock())
		return;
	const int32 hit = TabAtPoint(point);
	if (hit >= 0 && hit != fSelected)
		SelectTab(hit);
	window->Unlock();
}

void UITabGroup::CalcSizeLimits(bool recursive)
{
	UIStackedSizing sizing;
	const int32 children = CountChildren();
	for (int32 i = 0; i < children; i++) {
		UIElement* child = ChildAt(i);
		// A child without a layout mode has its preferred size computed when recursive, or else
		// keeps its current size as the preferred one. Either way its sizes must be settled before
		// they are added to the sum below.
		if (child->LayoutMode() == 0) {
			if (recursive)
				child->CalcPreferredSize();
			else
				child->SetPreferredSize(child->Frame().Width(), child->Frame().Height());
		} else
			child->CalcSizeLimits(recursive);
		sizing.Add(child);
	}
	float gMinW, gMaxW, gMinH, gMaxH, gPw, gPh;
	GetSizing(&gMinW, &gMaxW, &gMinH, &gMaxH, nullptr, nullptr);
	GetPreferredSize(&gPw, &gPh);
	if (children > 0 && LayoutMode() == UI_LAYOUT_TAB_GROUP) {
		gMinW = sizing.minW;
		gMinH = sizing.minH;
		// With the flag set, the maximum never drops below the minimum: 80 against a minimum of
		// 100 gives 100.
		gMaxW = (Flags() & UI_FLAG_MAX_WIDTH_SMALLEST) != 0
			? std::max(sizing.smallMaxW, sizing.minW)
			: sizing.maxW;
		gMaxH = (Flags() & UI_FLAG_MAX_HEIGHT_SMALLEST) != 0
			? std::max(sizing.smallMaxH, sizing.minH)
			: sizing.maxH;
		gPw = sizing.prefW;
		gPh = sizing.prefH;
		// Wrapping depends on the width, so the tabs are laid out at the preferred size to learn
		// the row count. This really moves the pages, which stay there until the next layout.
		LayoutTabs(PRect(0, 0, gPw, gPh));
		const float bar = (float)fRowCount * fTabHeight;
		gMinH += bar;
		gMaxH += bar;
		gPh += bar;
	}
	float dMinW, dMaxW, dMinH, dMaxH;
	GetDeclaredSizing(&dMinW, &dMaxW, &dMinH, &dMaxH);
	// Declared limits win over those of the pages: the minimum is raised to the declared minimum,
	// then cut at the declared maximum.
	gMinW = std::min(std::max(gMinW, dMinW), dMaxW);
	gMinH = std::min(std::max(gMinH, dMinH), dMaxH);
	gMaxW = std::min(gMaxW, dMaxW);
	gMaxH = std::min(gMaxH, dMaxH);
	SetEffectiveSizing(gMinW, gMaxW, gMinH, gMaxH);
	// The preferred size is held within the final limits: 218 with a maximum of 210 becomes 210.
	SetPreferredSize(std::min(std::max(gPw, gMinW), gMaxW), std::min(std::max(gPh, gMinH), gMaxH));
}
