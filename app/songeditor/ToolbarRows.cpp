// The song editor's wrapping toolbar rows and the page root that gives them their width.
#include "ToolbarRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The room between two lines of a row.
constexpr float kLineGap = 4;

bool TakesPart(const UIElement* child)
{
	return !((child->Flags() & UI_FLAG_HIDDEN_TAKES_NO_SPACE) && child->IsHidden());
}

// A gap between groups, which a line does not begin with.
bool IsGap(const UIElement* child)
{
	return child->Name() != nullptr && strcmp(child->Name(), "gap") == 0;
}

}  // namespace

WrappingRow::WrappingRow() : UIElement(UI_LAYOUT_ROW, nullptr, 0, 0)
{
}

bool WrappingRow::SetWrapWidth(float width)
{
	fWrapWidth = width;
	return _Break(width, nullptr, nullptr) != fLines;
}

int32 WrappingRow::_Break(float width, std::vector<Placed>* placed,
	std::vector<float>* heights) const
{
	float left, top, right, bottom;
	GetInsets(&left, &top, &right, &bottom);
	const float room = std::max(0.0f, width - left - right);
	int32 line = 0;
	float x = 0;
	float lineHeight = 0;
	bool lineEmpty = true;
	for (int32 i = 0; i < CountChildren(); i++) {
		UIElement* child = ChildAt(i);
		if (!TakesPart(child))
			continue;
		float childWidth, childHeight;
		child->GetPreferredSize(&childWidth, &childHeight);
		if (!lineEmpty && x + childWidth > room) {
			if (heights != nullptr)
				heights->push_back(lineHeight);
			line++;
			x = 0;
			lineHeight = 0;
			lineEmpty = true;
		}
		// A gap at a line's start takes no room.
		if (lineEmpty && IsGap(child) && line > 0)
			childWidth = 0;
		if (placed != nullptr)
			placed->push_back({child, line, x, childWidth});
		x += childWidth + Spacing();
		lineHeight = std::max(lineHeight, childHeight);
		lineEmpty = lineEmpty && IsGap(child);
	}
	if (heights != nullptr)
		heights->push_back(lineHeight);
	return line + 1;
}

void WrappingRow::CalcSizeLimits(bool recursive)
{
	// Measured as one row first: the children's sizes and the row's preferred width.
	UIElement::CalcSizeLimits(recursive);
	float preferredWidth, preferredHeight;
	GetPreferredSize(&preferredWidth, &preferredHeight);
	if (fWrapWidth <= 0)
		fWrapWidth = preferredWidth;
	std::vector<float> heights;
	fLines = _Break(fWrapWidth, nullptr, &heights);
	float widest = 0;
	for (int32 i = 0; i < CountChildren(); i++) {
		float childWidth;
		ChildAt(i)->GetPreferredSize(&childWidth, nullptr);
		if (TakesPart(ChildAt(i)))
			widest = std::max(widest, childWidth);
	}
	float left, top, right, bottom;
	GetInsets(&left, &top, &right, &bottom);
	float height = top + bottom + kLineGap * (float)(heights.size() - 1);
	for (float lineHeight : heights)
		height += lineHeight;
	SetEffectiveSizing(widest + left + right, 4096, height, height);
	SetPreferredSize(std::min(preferredWidth, std::max(fWrapWidth, widest + left + right)), height);
}

void WrappingRow::Layout(float width, float, bool invalidate)
{
	std::vector<Placed> placed;
	std::vector<float> heights;
	_Break(width, &placed, &heights);
	std::vector<float> tops(heights.size(), 0);
	float left, top, right, bottom;
	GetInsets(&left, &top, &right, &bottom);
	float y = top;
	for (size_t line = 0; line < heights.size(); line++) {
		tops[line] = y;
		y += heights[line] + kLineGap;
	}
	const PRect frame = Frame();
	for (const Placed& place : placed) {
		UIElement* child = place.child;
		float minWidth, maxWidth, minHeight, maxHeight, policy, cross;
		child->GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, &policy, &cross);
		float childHeight;
		child->GetPreferredSize(nullptr, &childHeight);
		const float lineHeight = heights[(size_t)place.line];
		// As a row places them: a fixed child at its preferred height, the others as high as
		// the line within their limits.
		if (policy != UI_SIZE_FIXED)
			childHeight = std::max(std::min(lineHeight, maxHeight), minHeight);
		const float x = std::floor(frame.left + left + place.x);
		const float y0 =
			std::floor(frame.top + tops[(size_t)place.line] + (lineHeight - childHeight) * cross);
		child->MoveTo(PPoint(x, y0), true);
		child->ResizeTo(std::floor(place.width), std::floor(childHeight), invalidate);
		if (child->LayoutMode() != UI_LAYOUT_NONE)
			child->Layout(std::floor(place.width), std::floor(childHeight), invalidate);
	}
}

SongEditorRoot::SongEditorRoot(const char* name) : UIBackground(PRect(0, 0, 100, 100), name, 0, 0)
{
}

void SongEditorRoot::Relayout(bool invalidate)
{
	CalcSizeLimits(true);
	Layout(Frame().Width(), Frame().Height(), invalidate);
}

void SongEditorRoot::Layout(float width, float height, bool invalidate)
{
	float left, top, right, bottom;
	GetInsets(&left, &top, &right, &bottom);
	bool changed = false;
	for (WrappingRow* row : fRows) {
		// A row inside a container of this page wraps at the width its container leaves it.
		float room = width - left - right;
		for (UIElement* parent = row->Parent(); parent != nullptr && parent != this;
			 parent = parent->Parent()) {
			float l, t, r, b;
			parent->GetInsets(&l, &t, &r, &b);
			room -= l + r;
		}
		changed = row->SetWrapWidth(room) || changed;
	}
	if (changed)
		CalcSizeLimits(true);
	UIBackground::Layout(width, height, invalidate);
}
