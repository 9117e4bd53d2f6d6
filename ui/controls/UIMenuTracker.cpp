// An open popup menu and its open submenus: layout, highlight, keyboard and mouse navigation,
// and the drawing of each level.
#include "UIMenuTracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "framework/PMenu.h"
#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PText2.h"

namespace {

// Runs an open popup menu as a stack of levels, the first menu at the bottom and the deepest
// submenu last. _Open lays a menu out, fits it to the screen and pushes it; _CloseAbove pops what
// lies over a level. Item rectangles are kept in screen coordinates and moved when a level
// scrolls, so hit tests and drawing use the same ones. Mouse, wheel and key calls change the
// highlight, the scroll position or the stack until an item is chosen or the menu is cancelled,
// which sets fDone; the input methods then do nothing more.
constexpr float kBorder = 1;
constexpr float kMarkColumn = 20;
constexpr float kArrowColumn = 18;
constexpr float kShortcutGap = 24;
constexpr float kItemPadding = 6;
constexpr float kSeparatorHeight = 7;
constexpr float kMinimumWidth = 60;

constexpr uint32 kMenuBackground = 0xFFF2F2F2;
constexpr uint32 kMenuBorder = 0xFF7A7A7A;
constexpr uint32 kHighlight = 0xFF3875D7;
constexpr uint32 kText = 0xFF000000;
constexpr uint32 kHighlightText = 0xFFFFFFFF;
constexpr uint32 kDisabledText = 0xFF9A9A9A;
constexpr uint32 kSeparator = 0xFFC8C8C8;
constexpr uint32 kBandArrow = 0xFF505050;
constexpr uint32 kBandArrowSpent = 0xFFC0C0C0;
// How far a resting pointer on a scroll band scrolls per tick, and a wheel notch per step.
constexpr float kTickScroll = 8;
constexpr int32 kWheelRows = 3;

// The label and the shortcut text of an item's display text.
void SplitDisplay(const PMenuItem* item, std::string* label, std::string* shortcut)
{
	// An item without a display text falls back to its label. Text after the first tab is the
	// shortcut: "Open\tCtrl+O" gives "Open" and "Ctrl+O".
	const char* text = item->DisplayText() != nullptr ? item->DisplayText() : item->Label();
	const char* tab = strchr(text, '\t');
	*label = tab != nullptr ? std::string(text, tab) : std::string(text);
	*shortcut = tab != nullptr ? std::string(tab + 1) : std::string();
	// The display text doubles '&' for the native menus; this menu shows it once.
	std::string single;
	// Of each pair one '&' is kept and the other skipped, so "Cut && Paste" becomes "Cut & Paste";
	// a single '&' stays.
	for (size_t i = 0; i < label->size(); i++) {
		single += (*label)[i];
		if ((*label)[i] == '&' && i + 1 < label->size() && (*label)[i + 1] == '&')
			i++;
	}
	*label = single;
}

// An empty text is measured as a space, which gives it the height of a line, but its width is
// reported as 0. LayOut uses that 0 to leave out the shortcut column.
void TextSize(const std::string& text, int32* width, int32* height)
{
	PText2 measure(text.empty() ? " " : text.c_str(), nullptr, kText);
	measure.GetPreferredSize(width, height);
	if (text.empty())
		*width = 0;
}

void DrawTick(const PBitmap* bitmap, float x, float y, uint32 colour)
{
	// An eight-pixel check mark, two pixels thick: down three, then up five.
	static constexpr int8 kRows[8] = {4, 5, 6, 5, 4, 3, 2, 1};
	for (int32 i = 0; i < 8; i++) {
		const float column = x + (float)i;
		const float row = y + (float)kRows[i];
		FillRect(bitmap, PRect(column, row, column + 1, row + 2), 1, colour);
	}
}

// Points right: four columns, 7, 5, 3 and 1 pixels high, around the centre row.
void DrawArrow(const PBitmap* bitmap, float x, float centre, uint32 colour)
{
	for (int32 i = 0; i < 4; i++)
		FillRect(bitmap,
			PRect(x + (float)i, centre - 3 + (float)i, x + (float)i + 1, centre + 4 - (float)i), 1,
			colour);
}

// A triangle seven pixels wide in a scroll band: pointing up or down.
void DrawBandArrow(const PBitmap* bitmap, PRect band, bool up, uint32 colour)
{
	const float cx = std::floor((band.left + band.right) * 0.5f);
	const float top = std::floor((band.top + band.bottom) * 0.5f) - 2;
	// Row i is 2 * i + 1 pixels wide. Pointing up, the single pixel is the top row; pointing down,
	// the order is reversed.
	for (int32 i = 0; i < 4; i++) {
		const float row = top + (float)(up ? i : 3 - i);
		FillRect(bitmap, PRect(cx - (float)i, row, cx + (float)i + 1, row + 1), 0, colour);
	}
}

// The first item's height stands for a row when scrolling by wheel or page. It is at least 1,
// because _PageStep divides by it.
float RowHeight(const UIMenuTracker::Level& level)
{
	return level.items.empty() ? 16 : std::max(1.0f, level.items.front().Height());
}

}  // namespace

// The part of the frame where items show and can be hit. A level that scrolls loses a band at the
// top and at the bottom, where the arrows are drawn and Tick scrolls.
PRect UIMenuTracker::Level::ItemArea() const
{
	if (!Scrolls())
		return frame;
	return PRect(frame.left, frame.top + kScrollBand, frame.right, frame.bottom - kScrollBand);
}

UIMenuTracker::UIMenuTracker(PMenu* menu, PPoint where, PRect screen) : fScreen(screen)
{
	if (menu == nullptr) {
		// With no menu the tracker is finished from the start, with no level open.
		fDone = true;
		return;
	}
	_Open(menu, where, where.x);
}

// Measures in two passes, because every rectangle needs the final width, which depends on the
// widest label and shortcut. The rectangles are relative to the menu's corner; _Open moves them to
// the screen. Any of the three results may be null.
void UIMenuTracker::LayOut(const PMenu* menu, float* width, float* height,
	std::vector<PRect>* items)
{
	float labelWidth = 0;
	float shortcutWidth = 0;
	float y = kBorder;
	std::vector<float> heights;
	const int32 count = menu != nullptr ? menu->CountItems() : 0;
	for (int32 i = 0; i < count; i++) {
		const PMenuItem* item = menu->ItemAt(i);
		if (item->IsSeparator()) {
			// Separators get a height too, so that a rectangle's index is also the item's index in
			// the menu.
			heights.push_back(kSeparatorHeight);
			continue;
		}
		std::string label, shortcut;
		SplitDisplay(item, &label, &shortcut);
		int32 w = 0, h = 0, sw = 0, sh = 0;
		TextSize(label.empty() ? std::string(" ") : label, &w, &h);
		TextSize(shortcut, &sw, &sh);
		labelWidth = std::max(labelWidth, (float)w);
		shortcutWidth = std::max(shortcutWidth, (float)sw);
		heights.push_back((float)std::max(h, sh) + kItemPadding);
	}
	// With labels up to 80 wide and shortcuts up to 40, this is 20 + 80 + 24 + 40 + 18 = 182, and
	// 184 with the borders.
	float w = kMarkColumn + labelWidth + (shortcutWidth > 0 ? kShortcutGap + shortcutWidth : 0)
		+ kArrowColumn;
	w = std::max(w, kMinimumWidth) + 2 * kBorder;
	if (items != nullptr)
		items->clear();
	for (float h : heights) {
		if (items != nullptr)
			items->push_back(PRect(kBorder, y, w - kBorder, y + h));
		y += h;
	}
	if (width != nullptr)
		*width = w;
	// A menu without items still gets the height of one separator and its borders, 9 in all.
	if (height != nullptr)
		*height = std::max(y + kBorder, 2 * kBorder + kSeparatorHeight);
}

// Draws one level into a bitmap whose origin stands for the frame's corner; screen rectangles are
// shifted by the difference between the two.
void UIMenuTracker::DrawLevel(const PBitmap* bitmap, const Level& level)
{
	const PPoint o = bitmap->Origin();
	const float w = level.frame.Width();
	const float h = level.frame.Height();
	FillRect(bitmap, PRect(o.x, o.y, o.x + w, o.y + h), 0, kMenuBackground);
	FillRect(bitmap, PRect(o.x, o.y, o.x + w, o.y + 1), 0, kMenuBorder);
	FillRect(bitmap, PRect(o.x, o.y + h - 1, o.x + w, o.y + h), 0, kMenuBorder);
	FillRect(bitmap, PRect(o.x, o.y, o.x + 1, o.y + h), 0, kMenuBorder);
	FillRect(bitmap, PRect(o.x + w - 1, o.y, o.x + w, o.y + h), 0, kMenuBorder);
	// Items are drawn only inside the item area: a scrolled item never covers a band.
	PRect area = level.ItemArea();
	area.OffsetBy(o.x - level.frame.left, o.y - level.frame.top);
	PBitmap clipped = *bitmap;
	clipped.SetBounds(bitmap->Bounds() & area);
	const int32 count = level.menu != nullptr ? level.menu->CountItems() : 0;
	// Both counts limit the loop, so an item added to the menu after it was laid out is not looked
	// up without a rectangle.
	for (int32 i = 0; i < count && i < (int32)level.items.size(); i++) {
		const PMenuItem* item = level.menu->ItemAt(i);
		PRect r = level.items[(size_t)i];
		r.OffsetBy(o.x - level.frame.left, o.y - level.frame.top);
		if (r.bottom <= area.top || r.top >= area.bottom)
			continue;
		if (item->IsSeparator()) {
			const float mid = std::floor((r.top + r.bottom) * 0.5f);
			FillRect(&clipped, PRect(r.left + 4, mid, r.right - 4, mid + 1), 0, kSeparator);
			continue;
		}
		const bool lit = i == level.highlighted && item->IsEnabled();
		// A disabled item under the highlight gets a grey bar and keeps its disabled text colour.
		if (i == level.highlighted)
			FillRect(&clipped, r, 0, item->IsEnabled() ? kHighlight : 0xFFDDDDDD);
		const uint32 colour = !item->IsEnabled() ? kDisabledText : lit ? kHighlightText : kText;
		std::string label, shortcut;
		SplitDisplay(item, &label, &shortcut);
		PText2 text(label.c_str(), nullptr, colour);
		int32 tw = 0, th = 0;
		text.GetPreferredSize(&tw, &th);
		const float ty = r.top + std::floor((r.Height() - (float)th) * 0.5f);
		text.Draw(&clipped, PPoint(r.left + kMarkColumn, ty), 1);
		if (!shortcut.empty()) {
			PText2 keys(shortcut.c_str(), nullptr, colour);
			int32 sw = 0, sh = 0;
			keys.GetPreferredSize(&sw, &sh);
			keys.Draw(&clipped, PPoint(r.right - kArrowColumn - (float)sw, ty), 1);
		}
		if (item->IsMarked())
			DrawTick(&clipped, r.left + 6, r.top + std::floor((r.Height() - 9) * 0.5f), colour);
		if (item->Submenu() != nullptr)
			DrawArrow(&clipped, r.right - 10, r.top + std::floor(r.Height() * 0.5f), colour);
	}
	// The arrows go to the full bitmap, as the clipped one leaves out the bands. An arrow turns
	// pale when its direction has nothing left to scroll.
	if (level.Scrolls()) {
		const PRect up(o.x + 1, o.y + 1, o.x + w - 1, o.y + kScrollBand);
		const PRect down(o.x + 1, o.y + h - kScrollBand, o.x + w - 1, o.y + h - 1);
		DrawBandArrow(bitmap, up, true, level.scroll > 0 ? kBandArrow : kBandArrowSpent);
		DrawBandArrow(bitmap, down, false,
			level.scroll < level.maxScroll ? kBandArrow : kBandArrowSpent);
	}
}

// Takes the wanted corner in screen coordinates and adds the menu as the deepest level. The push
// can move the stored levels in memory, so a reference to a Level taken before this call must not
// be used after it.
void UIMenuTracker::_Open(PMenu* menu, PPoint where, float parentLeft)
{
	Level level;
	level.menu = menu;
	float w = 0, h = 0;
	LayOut(menu, &w, &h, &level.items);
	float x = where.x;
	float y = where.y;
	float shownHeight = h;
	if (fScreen.IsValid()) {
		// A submenu that would leave the screen opens to the left of its parent instead.
		if (x + w > fScreen.right)
			x = fLevels.empty() ? fScreen.right - w : parentLeft - w + 2;
		// A menu taller than the screen takes the screen's height and scrolls its items.
		if (h > fScreen.Height()) {
			shownHeight = std::floor(fScreen.Height());
			y = fScreen.top;
			// The height of all items less the height that shows between the bands. For bands 16
			// high, a menu of 1202 on a screen of 800 can scroll by 1200 - 768 = 432.
			level.maxScroll = (h - 2 * kBorder) - (shownHeight - 2 * kScrollBand);
		}
		if (y + shownHeight > fScreen.bottom)
			y = fScreen.bottom - shownHeight;
		// These come last, so a menu too wide for the screen keeps its left edge in view.
		x = std::max(x, fScreen.left);
		y = std::max(y, fScreen.top);
	}
	level.frame = PRect(x, y, x + w, y + shownHeight);
	// The rectangles already start one border down, so the border is taken off again to put the
	// first item right below the upper band.
	const float itemsTop = level.Scrolls() ? y + kScrollBand - kBorder : y;
	for (PRect& r : level.items)
		r.OffsetBy(x, itemsTop);
	fLevels.push_back(level);
	// A long menu opens at its marked entry.
	if (level.Scrolls() && menu != nullptr) {
		for (int32 i = 0; i < menu->CountItems(); i++) {
			if (menu->ItemAt(i)->IsMarked() && !menu->ItemAt(i)->IsSeparator()) {
				// The stored level is used from here on, as the local one was copied by the push.
				Level& shown = fLevels.back();
				// The scroll distance puts the marked item in the middle of the area; _ScrollBy
				// limits it for items near either end.
				const PRect area = shown.ItemArea();
				const PRect r = shown.items[(size_t)i];
				(void)_ScrollBy((int32)fLevels.size() - 1,
					r.top - area.top - std::floor((area.Height() - r.Height()) * 0.5f));
				break;
			}
		}
	}
}

// Scrolls by whole pixels within 0 and maxScroll and shifts the item rectangles by the distance
// really moved. At 425 of 432, a delta of 8 moves by 7. It returns false if nothing moved, and
// open submenus then stay open.
bool UIMenuTracker::_ScrollBy(int32 levelIndex, float delta)
{
	Level& level = fLevels[(size_t)levelIndex];
	const float target = std::clamp(std::round(level.scroll + delta), 0.0f, level.maxScroll);
	const float moved = target - level.scroll;
	if (moved == 0)
		return false;
	level.scroll = target;
	for (PRect& r : level.items)
		r.OffsetBy(0, -moved);
	// A submenu stays beside the item that opened it: it closes when that item moves.
	_CloseAbove(levelIndex);
	return true;
}

// Scrolls just far enough to show the item whole: one that ends 6 pixels below the area scrolls by
// 6.
bool UIMenuTracker::_Reveal(int32 levelIndex, int32 index)
{
	Level& level = fLevels[(size_t)levelIndex];
	if (!level.Scrolls() || index < 0 || index >= (int32)level.items.size())
		return false;
	const PRect area = level.ItemArea();
	const PRect r = level.items[(size_t)index];
	if (r.top < area.top)
		return _ScrollBy(levelIndex, r.top - area.top);
	if (r.bottom > area.bottom)
		return _ScrollBy(levelIndex, r.bottom - area.bottom);
	return false;
}

void UIMenuTracker::_CloseAbove(int32 level)
{
	while ((int32)fLevels.size() > level + 1)
		fLevels.pop_back();
}

int32 UIMenuTracker::_LevelAt(PPoint screen) const
{
	// Searched from the deepest level down, because a submenu overlaps its parent by two pixels
	// and lies on top.
	for (int32 i = (int32)fLevels.size() - 1; i >= 0; i--) {
		const PRect& f = fLevels[(size_t)i].frame;
		if (screen.x >= f.left && screen.x < f.right && screen.y >= f.top && screen.y < f.bottom)
			return i;
	}
	return -1;
}

int32 UIMenuTracker::_ItemAt(const Level& level, PPoint screen) const
{
	// Scrolled items keep rectangles that reach under the bands and beyond the frame, so the area
	// is tested first.
	const PRect area = level.ItemArea();
	if (screen.y < area.top || screen.y >= area.bottom)
		return -1;
	for (size_t i = 0; i < level.items.size(); i++) {
		const PRect& r = level.items[i];
		if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom)
			return (int32)i;
	}
	return -1;
}

bool UIMenuTracker::_Highlight(int32 levelIndex, int32 index, bool openSubmenu)
{
	Level& level = fLevels[(size_t)levelIndex];
	// Closing a deeper level counts as a change too, even if the highlight stays on the same item.
	const bool changed = level.highlighted != index || (int32)fLevels.size() != levelIndex + 1;
	PMenu* shownSubmenu =
		(int32)fLevels.size() > levelIndex + 1 ? fLevels[(size_t)levelIndex + 1].menu : nullptr;
	const PMenuItem* item = level.menu->ItemAt(index);
	// The pointer is still on the item whose submenu is open. Leaving here keeps that submenu and
	// its own highlight instead of reopening it at every move.
	if (shownSubmenu != nullptr && item != nullptr && item->Submenu() == shownSubmenu
		&& level.highlighted == index)
		return false;
	level.highlighted = index;
	_CloseAbove(levelIndex);
	// kMaxLevels limits the depth, even for a menu that contains itself.
	if (openSubmenu && item != nullptr && item->Submenu() != nullptr && item->IsEnabled()
		&& (int32)fLevels.size() < kMaxLevels) {
		const PRect r = fLevels[(size_t)levelIndex].items[(size_t)index];
		const PRect parent = fLevels[(size_t)levelIndex].frame;
		// One border higher than the item, so that the submenu's first row lines up with it. If
		// there is no room on the right, _Open uses the parent's left edge.
		_Open(item->Submenu(), PPoint(parent.right - 2, r.top - kBorder), parent.left);
		return true;
	}
	return changed;
}

// Finds the next item that is not a separator, wrapping at the ends; disabled items are not
// skipped. A negative start means no highlight and begins at the first or last item. With 5 items,
// going down from 4 gives (4 + 1 + 5) % 5 = 0. A menu of nothing but separators gives -1 after one
// round.
int32 UIMenuTracker::_Step(const Level& level, int32 from, int32 direction) const
{
	const int32 count = level.menu->CountItems();
	if (count == 0)
		return -1;
	int32 index = from;
	for (int32 tries = 0; tries < count; tries++) {
		index = index < 0 ? (direction > 0 ? 0 : count - 1) : (index + direction + count) % count;
		if (!level.menu->ItemAt(index)->IsSeparator())
			return index;
	}
	return -1;
}

int32 UIMenuTracker::_PageStep(const Level& level, int32 from, int32 direction) const
{
	// One row less than fits, so a row of the old page stays in view: an area of 768 with rows of
	// 22 holds 34 and moves by 33.
	const int32 rows = std::max(1, (int32)(level.ItemArea().Height() / RowHeight(level)) - 1);
	int32 index = from < 0 ? (direction > 0 ? -1 : level.menu->CountItems()) : from;
	// A page step stops at the first or last item and does not wrap as _Step does.
	index = std::clamp(index + direction * rows, 0, std::max(0, level.menu->CountItems() - 1));
	// To the nearest item in the direction that is not a separator, else back.
	for (int32 i = index; i >= 0 && i < level.menu->CountItems(); i += direction) {
		if (!level.menu->ItemAt(i)->IsSeparator())
			return i;
	}
	// Reached when only separators are left in that direction, or when the menu is empty, which
	// gives -1.
	return _Step(level, index, -direction);
}

bool UIMenuTracker::_Activate(int32 levelIndex)
{
	Level& level = fLevels[(size_t)levelIndex];
	PMenuItem* item = level.menu->ItemAt(level.highlighted);
	if (item == nullptr || item->IsSeparator() || !item->IsEnabled())
		return false;
	if (item->Submenu() != nullptr) {
		// A submenu that is already open is left as it is. At kMaxLevels _Highlight opens nothing
		// and returns false, so no highlight is moved on the wrong level.
		if ((int32)fLevels.size() == levelIndex + 1
			&& _Highlight(levelIndex, level.highlighted, true)) {
			// Looked up again, since opening the submenu may have moved the level referred to
			// above.
			Level& opened = fLevels.back();
			opened.highlighted = _Step(opened, -1, 1);
		}
		return true;
	}
	fChosen = item;
	fDone = true;
	return true;
}

bool UIMenuTracker::KeyDown(int32 key)
{
	if (fDone || fLevels.empty())
		return false;
	// Keys act on the deepest level only, so nothing lies above it to close when its highlight
	// moves.
	const int32 deepest = (int32)fLevels.size() - 1;
	Level& level = fLevels.back();
	switch (key) {
		case kKeyUp:
		case kKeyDown:
			level.highlighted = _Step(level, level.highlighted, key == kKeyDown ? 1 : -1);
			(void)_Reveal(deepest, level.highlighted);
			return true;
		case kKeyPageUp:
		case kKeyPageDown:
			level.highlighted = _PageStep(level, level.highlighted, key == kKeyPageDown ? 1 : -1);
			(void)_Reveal(deepest, level.highlighted);
			return true;
		case kKeyHome:
			level.highlighted = _Step(level, -1, 1);
			(void)_Reveal(deepest, level.highlighted);
			return true;
		case kKeyEnd:
			level.highlighted = _Step(level, -1, -1);
			(void)_Reveal(deepest, level.highlighted);
			return true;
		case kKeyRight: {
			const PMenuItem* item = level.menu->ItemAt(level.highlighted);
			// Without a submenu the key is reported as unused, so the caller can give it another
			// meaning.
			if (item == nullptr || item->Submenu() == nullptr)
				return false;
			return _Activate(deepest);
		}
		case kKeyLeft:
			if (deepest == 0)
				return false;
			// The parent's highlight is still on the item that opened the submenu, so the keys
			// carry on from there.
			fLevels.pop_back();
			return true;
		case kKeyEscape:
			// Escape closes one submenu at a time and cancels the whole menu only at the first
			// level.
			if (deepest == 0) {
				Cancel();
				return true;
			}
			fLevels.pop_back();
			return true;
		case kKeyEnter:
		case kKeyReturn:
		case kKeySpace:
			return _Activate(deepest);
		default:
			return false;
	}
}

bool UIMenuTracker::MouseMoved(PPoint screen)
{
	if (fDone)
		return false;
	const int32 levelIndex = _LevelAt(screen);
	if (levelIndex < 0)
		return false;
	const int32 index = _ItemAt(fLevels[(size_t)levelIndex], screen);
	// Over a separator, a border or a scroll band the highlight and any open submenu stay as they
	// are.
	if (index < 0 || fLevels[(size_t)levelIndex].menu->ItemAt(index)->IsSeparator())
		return false;
	return _Highlight(levelIndex, index, true);
}

bool UIMenuTracker::MouseDown(PPoint screen)
{
	if (fDone)
		return false;
	const int32 levelIndex = _LevelAt(screen);
	// A press outside every level cancels the menu. A press inside only moves the highlight; the
	// choice is made on release.
	if (levelIndex < 0) {
		Cancel();
		return true;
	}
	fPressed = true;
	return MouseMoved(screen);
}

bool UIMenuTracker::MouseUp(PPoint screen)
{
	if (fDone)
		return false;
	const int32 levelIndex = _LevelAt(screen);
	if (levelIndex < 0)
		return false;
	const int32 index = _ItemAt(fLevels[(size_t)levelIndex], screen);
	const PMenuItem* item = index >= 0 ? fLevels[(size_t)levelIndex].menu->ItemAt(index) : nullptr;
	// Releasing on an item with a submenu chooses nothing, since moving onto it has already opened
	// the submenu.
	if (item == nullptr || item->Submenu() != nullptr)
		return false;
	fLevels[(size_t)levelIndex].highlighted = index;
	_CloseAbove(levelIndex);
	return _Activate(levelIndex);
}

bool UIMenuTracker::Wheel(PPoint screen, int32 steps)
{
	if (fDone || fLevels.empty())
		return false;
	int32 levelIndex = _LevelAt(screen);
	// With the pointer outside every level, the wheel scrolls the deepest one.
	if (levelIndex < 0)
		levelIndex = (int32)fLevels.size() - 1;
	const Level& level = fLevels[(size_t)levelIndex];
	if (!level.Scrolls())
		return false;
	// Positive steps move towards the end of the menu; one step with rows of 22 scrolls 66 pixels.
	// The reference to the level stays valid, because scrolling closes only the levels above it.
	if (!_ScrollBy(levelIndex, (float)(steps * kWheelRows) * RowHeight(level)))
		return false;
	// The item now under the pointer is the one lit.
	const int32 index = _ItemAt(fLevels[(size_t)levelIndex], screen);
	fLevels[(size_t)levelIndex].highlighted =
		index >= 0 && !level.menu->ItemAt(index)->IsSeparator() ? index : -1;
	return true;
}

// Meant to be called again and again while the pointer rests: each call over a band scrolls by
// kTickScroll, and false means there was nothing to scroll.
bool UIMenuTracker::Tick(PPoint screen)
{
	if (fDone)
		return false;
	const int32 levelIndex = _LevelAt(screen);
	if (levelIndex < 0 || !fLevels[(size_t)levelIndex].Scrolls())
		return false;
	const Level& level = fLevels[(size_t)levelIndex];
	const PRect area = level.ItemArea();
	if (screen.y < area.top)
		return _ScrollBy(levelIndex, -kTickScroll);
	if (screen.y >= area.bottom)
		return _ScrollBy(levelIndex, kTickScroll);
	return false;
}

void UIMenuTracker::Cancel()
{
	fDone = true;
	// Done with no chosen item is how a cancelled menu differs from a finished choice.
	fChosen = nullptr;
}
