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

// The label and the shortcut text of an item's display text.
void SplitDisplay(const PMenuItem* item, std::string* label, std::string* shortcut)
{
	const char* text = item->DisplayText() != nullptr ? item->DisplayText() : item->Label();
	const char* tab = strchr(text, '\t');
	*label = tab != nullptr ? std::string(text, tab) : std::string(text);
	*shortcut = tab != nullptr ? std::string(tab + 1) : std::string();
	// The display text doubles '&' for the native menus; this menu shows it once.
	std::string single;
	for (size_t i = 0; i < label->size(); i++) {
		single += (*label)[i];
		if ((*label)[i] == '&' && i + 1 < label->size() && (*label)[i + 1] == '&')
			i++;
	}
	*label = single;
}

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

void DrawArrow(const PBitmap* bitmap, float x, float centre, uint32 colour)
{
	for (int32 i = 0; i < 4; i++)
		FillRect(bitmap,
			PRect(x + (float)i, centre - 3 + (float)i, x + (float)i + 1, centre + 4 - (float)i), 1,
			colour);
}

}  // namespace

UIMenuTracker::UIMenuTracker(PMenu* menu, PPoint where, PRect screen) : fScreen(screen)
{
	if (menu == nullptr) {
		fDone = true;
		return;
	}
	_Open(menu, where, where.x);
}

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
	if (height != nullptr)
		*height = std::max(y + kBorder, 2 * kBorder + kSeparatorHeight);
}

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
	const int32 count = level.menu != nullptr ? level.menu->CountItems() : 0;
	for (int32 i = 0; i < count && i < (int32)level.items.size(); i++) {
		const PMenuItem* item = level.menu->ItemAt(i);
		PRect r = level.items[(size_t)i];
		r.OffsetBy(o.x - level.frame.left, o.y - level.frame.top);
		if (item->IsSeparator()) {
			const float mid = std::floor((r.top + r.bottom) * 0.5f);
			FillRect(bitmap, PRect(r.left + 4, mid, r.right - 4, mid + 1), 0, kSeparator);
			continue;
		}
		const bool lit = i == level.highlighted && item->IsEnabled();
		if (i == level.highlighted)
			FillRect(bitmap, r, 0, item->IsEnabled() ? kHighlight : 0xFFDDDDDD);
		const uint32 colour = !item->IsEnabled() ? kDisabledText : lit ? kHighlightText : kText;
		std::string label, shortcut;
		SplitDisplay(item, &label, &shortcut);
		PText2 text(label.c_str(), nullptr, colour);
		int32 tw = 0, th = 0;
		text.GetPreferredSize(&tw, &th);
		const float ty = r.top + std::floor((r.Height() - (float)th) * 0.5f);
		text.Draw(bitmap, PPoint(r.left + kMarkColumn, ty), 1);
		if (!shortcut.empty()) {
			PText2 keys(shortcut.c_str(), nullptr, colour);
			int32 sw = 0, sh = 0;
			keys.GetPreferredSize(&sw, &sh);
			keys.Draw(bitmap, PPoint(r.right - kArrowColumn - (float)sw, ty), 1);
		}
		if (item->IsMarked())
			DrawTick(bitmap, r.left + 6, r.top + std::floor((r.Height() - 9) * 0.5f), colour);
		if (item->Submenu() != nullptr)
			DrawArrow(bitmap, r.right - 10, r.top + std::floor(r.Height() * 0.5f), colour);
	}
}

void UIMenuTracker::_Open(PMenu* menu, PPoint where, float parentLeft)
{
	Level level;
	level.menu = menu;
	float w = 0, h = 0;
	LayOut(menu, &w, &h, &level.items);
	float x = where.x;
	float y = where.y;
	if (fScreen.IsValid()) {
		// A submenu that would leave the screen opens to the left of its parent instead.
		if (x + w > fScreen.right)
			x = fLevels.empty() ? fScreen.right - w : parentLeft - w + 2;
		if (y + h > fScreen.bottom)
			y = fScreen.bottom - h;
		x = std::max(x, fScreen.left);
		y = std::max(y, fScreen.top);
	}
	level.frame = PRect(x, y, x + w, y + h);
	for (PRect& r : level.items)
		r.OffsetBy(x, y);
	fLevels.push_back(level);
}

void UIMenuTracker::_CloseAbove(int32 level)
{
	while ((int32)fLevels.size() > level + 1)
		fLevels.pop_back();
}

int32 UIMenuTracker::_LevelAt(PPoint screen) const
{
	for (int32 i = (int32)fLevels.size() - 1; i >= 0; i--) {
		const PRect& f = fLevels[(size_t)i].frame;
		if (screen.x >= f.left && screen.x < f.right && screen.y >= f.top && screen.y < f.bottom)
			return i;
	}
	return -1;
}

int32 UIMenuTracker::_ItemAt(const Level& level, PPoint screen) const
{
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
	const bool changed = level.highlighted != index || (int32)fLevels.size() != levelIndex + 1;
	PMenu* shownSubmenu =
		(int32)fLevels.size() > levelIndex + 1 ? fLevels[(size_t)levelIndex + 1].menu : nullptr;
	const PMenuItem* item = level.menu->ItemAt(index);
	if (shownSubmenu != nullptr && item != nullptr && item->Submenu() == shownSubmenu
		&& level.highlighted == index)
		return false;
	level.highlighted = index;
	_CloseAbove(levelIndex);
	if (openSubmenu && item != nullptr && item->Submenu() != nullptr && item->IsEnabled()
		&& (int32)fLevels.size() < kMaxLevels) {
		const PRect r = fLevels[(size_t)levelIndex].items[(size_t)index];
		const PRect parent = fLevels[(size_t)levelIndex].frame;
		_Open(item->Submenu(), PPoint(parent.right - 2, r.top - kBorder), parent.left);
		return true;
	}
	return changed;
}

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

bool UIMenuTracker::_Activate(int32 levelIndex)
{
	Level& level = fLevels[(size_t)levelIndex];
	PMenuItem* item = level.menu->ItemAt(level.highlighted);
	if (item == nullptr || item->IsSeparator() || !item->IsEnabled())
		return false;
	if (item->Submenu() != nullptr) {
		if ((int32)fLevels.size() == levelIndex + 1
			&& _Highlight(levelIndex, level.highlighted, true)) {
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
	const int32 deepest = (int32)fLevels.size() - 1;
	Level& level = fLevels.back();
	switch (key) {
		case kKeyUp:
		case kKeyDown:
			level.highlighted = _Step(level, level.highlighted, key == kKeyDown ? 1 : -1);
			return true;
		case kKeyHome:
			level.highlighted = _Step(level, -1, 1);
			return true;
		case kKeyEnd:
			level.highlighted = _Step(level, -1, -1);
			return true;
		case kKeyRight: {
			const PMenuItem* item = level.menu->ItemAt(level.highlighted);
			if (item == nullptr || item->Submenu() == nullptr)
				return false;
			return _Activate(deepest);
		}
		case kKeyLeft:
			if (deepest == 0)
				return false;
			fLevels.pop_back();
			return true;
		case kKeyEscape:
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
	if (index < 0 || fLevels[(size_t)levelIndex].menu->ItemAt(index)->IsSeparator())
		return false;
	return _Highlight(levelIndex, index, true);
}

bool UIMenuTracker::MouseDown(PPoint screen)
{
	if (fDone)
		return false;
	const int32 levelIndex = _LevelAt(screen);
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
	if (item == nullptr || item->Submenu() != nullptr)
		return false;
	fLevels[(size_t)levelIndex].highlighted = index;
	_CloseAbove(levelIndex);
	return _Activate(levelIndex);
}

void UIMenuTracker::Cancel()
{
	fDone = true;
	fChosen = nullptr;
}
