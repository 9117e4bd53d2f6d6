// An open popup menu and its open submenus: layout, highlight, keyboard and mouse navigation,
// and the drawing of each level. The popup windows show the levels; this decides what they show.
#pragma once

#include <vector>

#include "framework/PPoint.h"
#include "framework/PRect.h"
#include "framework/PTypes.h"

class PBitmap;
class PMenu;
class PMenuItem;

class UIMenuTracker {
public:
	// Key codes the menu answers.
	static constexpr int32 kKeyHome = 1;
	static constexpr int32 kKeyEnd = 4;
	static constexpr int32 kKeyEnter = 10;
	static constexpr int32 kKeyReturn = 13;
	static constexpr int32 kKeyEscape = 27;
	static constexpr int32 kKeyLeft = 28;
	static constexpr int32 kKeyRight = 29;
	static constexpr int32 kKeyUp = 30;
	static constexpr int32 kKeyDown = 31;
	static constexpr int32 kKeySpace = 32;
	static constexpr int32 kKeyPageUp = 11;
	static constexpr int32 kKeyPageDown = 12;
	// Deeper submenus are not opened (their items could not be chosen).
	static constexpr int32 kMaxLevels = 3;

	// The bands at the top and the bottom of a menu taller than the screen, with their arrows.
	static constexpr float kScrollBand = 16;

	// One shown menu, in screen coordinates. A menu taller than the screen shows a part of its
	// items between two scroll bands; items holds where each item is shown now, scrolled.
	struct Level {
		PMenu* menu = nullptr;
		PRect frame;
		std::vector<PRect> items;
		int32 highlighted = -1;
		// How far the items are scrolled up, and how far they can be.
		float scroll = 0;
		float maxScroll = 0;

		bool Scrolls() const { return maxScroll > 0; }
		// The part of the frame that shows items.
		PRect ItemArea() const;
	};

	// Opens the top level with its left-top at where, kept inside screen (a screen's area).
	UIMenuTracker(PMenu* menu, PPoint where, PRect screen);

	// Events; each returns true when what is shown changed.
	bool KeyDown(int32 key);
	bool MouseMoved(PPoint screen);
	bool MouseDown(PPoint screen);
	bool MouseUp(PPoint screen);
	// The wheel turned over the menu: steps notches, down for a positive count.
	bool Wheel(PPoint screen, int32 steps);
	// Called while the pointer rests: a pointer on a scroll band scrolls its menu on.
	bool Tick(PPoint screen);
	// Scrolls a long menu until the item is shown whole.
	bool Reveal(int32 level, int32 index) { return _Reveal(level, index); }
	// The window lost the pointer grab or the focus: the menu closes without a choice.
	void Cancel();

	bool IsDone() const { return fDone; }
	// The chosen plain item, null until one is chosen or when cancelled.
	PMenuItem* Chosen() const { return fChosen; }

	int32 CountLevels() const { return (int32)fLevels.size(); }
	const Level& LevelAt(int32 index) const { return fLevels[(size_t)index]; }

	// Size of a menu and each item's rectangle relative to its left-top.
	static void LayOut(const PMenu* menu, float* width, float* height, std::vector<PRect>* items);
	// Draws a level with its left-top at the bitmap's origin.
	static void DrawLevel(const PBitmap* bitmap, const Level& level);

private:
	void _Open(PMenu* menu, PPoint where, float parentLeft);
	void _CloseAbove(int32 level);
	int32 _LevelAt(PPoint screen) const;
	int32 _ItemAt(const Level& level, PPoint screen) const;
	bool _Highlight(int32 level, int32 index, bool openSubmenu);
	bool _Activate(int32 level);
	int32 _Step(const Level& level, int32 from, int32 direction) const;
	int32 _PageStep(const Level& level, int32 from, int32 direction) const;
	bool _ScrollBy(int32 levelIndex, float delta);
	bool _Reveal(int32 levelIndex, int32 index);

	std::vector<Level> fLevels;
	PRect fScreen;
	bool fDone = false;
	bool fPressed = false;
	PMenuItem* fChosen = nullptr;
};
