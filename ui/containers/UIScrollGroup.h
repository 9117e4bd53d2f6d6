// The scroll group: frames one target with up to two scroll bars, an optional border and up to
// three accessories in the horizontal bar's strip, computes its limits from the target's and
// clips the target to the visible area. The bars scroll the target themselves.
#pragma once

#include "framework/PPoint.h"
#include "ui/core/UIElement.h"
#include "ui/core/UITheme.h"

class UIBorder;
class UIScrollbar;

constexpr int32 UI_LAYOUT_SCROLL_GROUP = 200;

// Scroll flag: the target keeps its size and moves under a viewport.
constexpr uint32 UI_SCROLL_VIEWPORT = 0x1;

class UIScrollGroup : public UIElement {
public:
	static constexpr float kBarThickness = 16;

	// Bar positions: 0 none (the bar is hidden), 1 top or left, 2 (or any other) bottom or right.
	UIScrollGroup(PRect frame, const char* name, int32 horizontalPosition, int32 verticalPosition,
		UIElement* target, UIBorder* border);
	~UIScrollGroup() override;

	void Draw(PBitmap* bitmap) override;
	void Layout(float width, float height, bool invalidate) override;
	void CalcSizeLimits(bool recursive) override;

	UIScrollbar* ScrollBar(bool vertical) const { return vertical ? fVertical : fHorizontal; }
	UIElement* ScrolledElement() const { return fTarget; }
	UIBorder* Border() const { return fBorder; }
	int32 BarPosition(bool vertical) const
	{
		return vertical ? fVerticalPosition : fHorizontalPosition;
	}
	void SetBarPosition(bool vertical, int32 position);
	uint32 ScrollFlags() const { return fScrollFlags; }
	void SetScrollFlags(uint32 flags);
	void SetBackgroundColor(ColorCode colour) { fBackground = colour; }
	UIScrollGroup* SetAccessoryWidth(float width);
	UIScrollGroup* SetAccessories(UIElement* a, UIElement* b, UIElement* c);
	void SetLinkedElement(UIElement* element, bool vertical);
	UIElement* LinkedElement(bool vertical) const;

	// Places the border, the target, the bars and the accessories inside rect.
	void Arrange(PRect rect);
	// The area the target shows through (window coordinates).
	PRect VisibleRect() const;

private:
	float _HorizontalThickness() const;
	float _VerticalThickness() const;

	int32 fHorizontalPosition;
	int32 fVerticalPosition;
	uint32 fScrollFlags;
	UIScrollbar* fHorizontal;
	UIScrollbar* fVertical;
	UIBorder* fBorder;
	UIElement* fTarget;
	ColorCode fBackground;
	UIElement* fAccessoryA;
	UIElement* fAccessoryB;
	UIElement* fAccessoryC;
	float fAccessoryWidth;
	PPoint fLastScrollOffset;
};
