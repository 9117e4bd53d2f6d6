// A rectangle of four floats (left, top, right, bottom); (0, 0, -1, -1) is "no rectangle".
#pragma once

#include <cmath>

#include "PPoint.h"
#include "PTypes.h"

struct PRect {
	float left = 0;
	float top = 0;
	float right = -1;
	float bottom = -1;

	constexpr PRect() = default;
	constexpr PRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	constexpr PRect(PPoint leftTop, PPoint rightBottom) :
		left(leftTop.x),
		top(leftTop.y),
		right(rightBottom.x),
		bottom(rightBottom.y)
	{
	}

	// Corners
	constexpr PPoint LeftTop() const { return PPoint(left, top); }
	constexpr PPoint RightTop() const { return PPoint(right, top); }
	constexpr PPoint LeftBottom() const { return PPoint(left, bottom); }
	constexpr PPoint RightBottom() const { return PPoint(right, bottom); }

	// Size
	constexpr float Width() const { return right - left; }
	constexpr float Height() const { return bottom - top; }
	int32 IntegerWidth() const { return (int32)std::floor(right - left); }
	int32 IntegerHeight() const { return (int32)std::floor(bottom - top); }
	// Pixels touched when the rect is painted; used to weigh merging dirty regions.
	int32 PixelArea() const { return (int32)(std::ceil(Width()) * std::ceil(Height())); }

	// Changing in place; each returns a copy of the result.
	PRect InsetBy(float dx, float dy)
	{
		left += dx;
		top += dy;
		right -= dx;
		bottom -= dy;
		return *this;
	}
	PRect InsetByPoint(PPoint delta) { return InsetBy(delta.x, delta.y); }
	PRect OffsetTo(float x, float y)
	{
		right += x - left;
		bottom += y - top;
		left = x;
		top = y;
		return *this;
	}
	PRect OffsetToPoint(PPoint where) { return OffsetTo(where.x, where.y); }
	PRect OffsetBy(float dx, float dy)
	{
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
		return *this;
	}
	PRect OffsetByPoint(PPoint delta) { return OffsetBy(delta.x, delta.y); }
	// Only the container's size counts: the result is placed relative to (0, 0).
	PRect CenterIn(const PRect& container)
	{
		const float w = Width();
		const float h = Height();
		left = std::floor((container.Width() - w) * 0.5f);
		top = std::floor((container.Height() - h) * 0.5f);
		right = left + w;
		bottom = top + h;
		return *this;
	}

	// Tests
	constexpr bool IsValid() const { return left <= right && top <= bottom; }
	// All four edges belong to the rect.
	constexpr bool Contains(PPoint p) const
	{
		return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
	}

	// Union; the invalid rect when either side is invalid, so accumulating callers test first.
	constexpr PRect operator|(const PRect& o) const
	{
		if (!IsValid() || !o.IsValid())
			return PRect();
		return PRect(left < o.left ? left : o.left, top < o.top ? top : o.top,
			right > o.right ? right : o.right, bottom > o.bottom ? bottom : o.bottom);
	}
	// Intersection; rects that only touch along an edge do not intersect.
	constexpr PRect operator&(const PRect& o) const
	{
		if (!IsValid() || !o.IsValid())
			return PRect();
		if (!(right > o.left && left < o.right && top < o.bottom && bottom > o.top))
			return PRect();
		return PRect(left > o.left ? left : o.left, top > o.top ? top : o.top,
			right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom);
	}
	// All invalid rects are equal to each other.
	constexpr bool operator==(const PRect& o) const
	{
		if (!IsValid())
			return !o.IsValid();
		if (!o.IsValid())
			return false;
		return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
	}
	constexpr bool operator!=(const PRect& o) const { return !(*this == o); }
};
