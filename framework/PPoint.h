// A point of two floats, as messages carry it and the drawing code uses it.
#pragma once

struct PPoint {
	float x = 0;
	float y = 0;

	constexpr PPoint() = default;
	constexpr PPoint(float px, float py) : x(px), y(py) {}

	constexpr PPoint operator+(const PPoint& other) const
	{
		return PPoint(x + other.x, y + other.y);
	}
	constexpr PPoint operator-(const PPoint& other) const
	{
		return PPoint(x - other.x, y - other.y);
	}
	constexpr PPoint operator*(float factor) const { return PPoint(x * factor, y * factor); }
	constexpr bool operator==(const PPoint& other) const { return x == other.x && y == other.y; }
	constexpr bool operator!=(const PPoint& other) const { return !(*this == other); }
};

inline constexpr PPoint OriginPoint(0, 0);
// Where elements park a point that must lie outside every window.
inline constexpr PPoint FarAwayPoint(-8192, -8192);
