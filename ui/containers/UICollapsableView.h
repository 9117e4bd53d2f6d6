// A title line with a disclosure triangle; the children stack below it, indented, and a click
// on the triangle collapses the view to its title or expands it again.
#pragma once

#include "ui/core/UIElement.h"

// Holds the state that drawing, clicks and layout share: whether the view is expanded, its title
// and the title's measured size. SetIndent, SetBackgroundColor and SetExtra only store their
// values, so a visible change needs a repaint or relayout from elsewhere.
class PFont;
class PText2;

constexpr int32 UI_LAYOUT_COLLAPSABLE = 202;

class UICollapsableView : public UIElement {
public:
	// Side of the clickable square at the frame's top left corner.
	static constexpr float kTriangleBox = 13;
	// Fixed start of the title text; SetIndent moves the children but not the title.
	static constexpr float kTitleOffset = 23;

	UICollapsableView(const char* name, bool expanded, const char* title, PFont* font,
		uint32 titleColour, uint32 flags);
	~UICollapsableView() override;

	void Draw(PBitmap* bitmap) override;
	void MouseDown(const UIMouseEvent& event) override;
	void Layout(float width, float height, bool invalidate) override;
	void CalcSizeLimits(bool recursive) override;

	bool IsExpanded() const { return fExpanded; }
	void SetExpanded(bool expanded);
	float Indent() const { return fIndent; }
	void SetIndent(float indent) { fIndent = indent; }
	void SetTitle(const char* text, bool relayout);
	const char* Title() const;
	void SetTitleFont(PFont* font);
	PFont* TitleFont() const;
	void SetTitleColor(uint32 colour);
	uint32 TitleColor() const;
	void SetBackgroundColor(uint32 colour) { fBackground = colour; }
	void SetExtra(int32 first, int32 second);
	int32 TitleWidth() const { return fTitleWidth; }
	int32 TitleHeight() const { return fTitleHeight; }

	void LayoutChildren(float left, float top, float right, float bottom, bool invalidate);
	void RelayoutParent();

private:
	void _Measure();
	void _ResizeToTitle();

	bool fExpanded;
	// Set by a collapsed construction and cleared by the first CalcSizeLimits.
	bool fHideChildrenPending;
	float fIndent;
	// Owned; deleted in the destructor.
	PText2* fTitle;
	// Zero means that no background is filled.
	uint32 fBackground;
	int32 fTitleHeight;
	int32 fTitleWidth;
	int32 fExtra[2];
};
