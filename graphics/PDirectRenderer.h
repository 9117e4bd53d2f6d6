// Retained drawing lists: up to 31 items anchored to the edges of a bounds rect, redrawn at any size.
#pragma once

#include "PBitmap.h"

class PFont;
class PText2;

// Anchor codes: bits 15-14 the edge, 13-7 the reference, 6-0 a percentage (percent edge only).
enum : uint16 {
	kAnchorStart = 0x0000,
	kAnchorCentre = 0x4000,
	kAnchorEnd = 0x8000,
	kAnchorPercent = 0xC000,
	kAnchorEdgeMask = 0xC000,
	kAnchorSelf = 0x3F80,
	kAnchorReferenceMask = 0x3F80,
	kAnchorPercentMask = 0x007F
};

// The reference bits naming item index (0 .. 125).
constexpr uint16 AnchorItem(int32 index)
{
	return (uint16)(((index + 1) & 0x7F) << 7);
}

enum RenderItemKind {
	kRenderPixel = 0,
	kRenderHorizontalLine = 1,
	kRenderVerticalLine = 2,
	kRenderLine = 3,
	kRenderFrame = 4,
	kRenderRect = 5,
	kRenderText = 6,
	kRenderNothing = 7,
	kRenderLinearGradient = 8,
	kRenderBitmap = 9,
	kRenderEdges = 10,
	kRenderCorners = 11,
	kRenderGradientTrapezoid = 12
};

struct RenderItem {
	int32 kind;
	uint16 codes[4];  // x1, y1, x2, y2
	float offsets[4];
	float resolved[4];
	uint32 colour1;  // for a bitmap item: 1 when the item owns a copy of the bitmap
	uint32 colour2;
	uint32 colour3;
	uint32 colour4;
	int32 mode;
	uint16 secondCodes[4];   // gradient: x3, y3, x4, y4
	float secondOffsets[4];  // gradient offsets; the trapezoid keeps its slant in the first
	float secondResolved[4];
	void* object;  // the item's PText2, or its PBitmap
};

class PDirectRenderer {
public:
	static constexpr int32 kMaxItems = 31;

	explicit PDirectRenderer(PRect bounds = PRect());
	PDirectRenderer(const PDirectRenderer& other);
	virtual ~PDirectRenderer();

	PDirectRenderer& operator=(const PDirectRenderer&) = delete;

	// Adding. Each coordinate is an offset and its anchor code; each returns the new item's
	// index, or 0 (adding nothing) when the list is full. Nothing is resolved until the bounds
	// change.
	int32 AddPixel(float x1, uint16 cx1, float y1, uint16 cy1, uint32 colour, int32 mode);
	int32 AddHorizontalLine(float x1, uint16 cx1, float y1, uint16 cy1, float x2, uint16 cx2,
		uint32 colour, int32 mode);
	int32 AddVerticalLine(float x1, uint16 cx1, float y1, uint16 cy1, float y2, uint16 cy2,
		uint32 colour, int32 mode);
	int32 AddLine(float x1, uint16 cx1, float y1, uint16 cy1, float x2, uint16 cx2, float y2,
		uint16 cy2, uint32 colour, int32 mode);
	int32 AddFrame(float x1, uint16 cx1, float y1, uint16 cy1, float x2, uint16 cx2, float y2,
		uint16 cy2, uint32 colour, int32 mode);
	int32 AddRect(float x1, uint16 cx1, float y1, uint16 cy1, float x2, uint16 cx2, float y2,
		uint16 cy2, uint32 colour, int32 mode);
	// A null font means "system" at its default size.
	int32 AddText(float x1, uint16 cx1, float y1, uint16 cy1, uint32 colour, const char* text,
		PFont* font, int32 mode);
	// With copy the item owns a copy of the view and of its pixels; without, the caller's bitmap
	// must outlive the item.
	int32 AddBitmap(float x1, uint16 cx1, float y1, uint16 cy1, const PBitmap* bitmap, bool copy,
		int32 mode);
	int32 AddLinearGradient(float x1, uint16 cx1, float y1, uint16 cy1, float x2, uint16 cx2,
		float y2, uint16 cy2, uint32 colour1, uint32 colour2, float x3, uint16 cx3, float y3,
		uint16 cy3, float x4, uint16 cx4, float y4, uint16 cy4, int32 mode);
	int32 AddEdges(float x1, uint16 cx1, float y1, uint16 cy1, float x2, uint16 cx2, float y2,
		uint16 cy2, uint32 colour1, uint32 colour2, uint32 colour3, uint32 colour4, int32 mode);
	int32 AddCorners(float x1, uint16 cx1, float y1, uint16 cy1, float x2, uint16 cx2, float y2,
		uint16 cy2, uint32 colour1, uint32 colour2, uint32 colour3, uint32 colour4, int32 mode);
	int32 AddGradientTrapezoid(float x1, uint16 cx1, float y1, uint16 cy1, float x2, uint16 cx2,
		float y2, uint16 cy2, uint32 colour1, uint32 colour2, float slant, int32 mode);

	PRect Bounds() const { return fBounds; }
	// Resolves every item when the bounds really change.
	void SetBounds(PRect bounds);
	void ResolveAnchors();
	// Draws every item in index order; returns the target's valid bounds.
	PRect Draw(const PBitmap* target);

	int32 CountItems() const { return fItemCount; }
	// Null out of range; owners may change an item's colours in place.
	RenderItem* ItemAt(int32 index);
	// The object of the n-th item (from 0) of a kind, null when there is none.
	void* FindItemObject(int32 kind, int32 n) const;
	// Index below 0: every text item. Resolves afterwards.
	void SetItemText(const char* text, int32 index);
	// Does not resolve: the next resolution places the texts by their new size.
	void SetItemFont(PFont* font, int32 index);
	// The extent of the items laid out against the origin; bounds and coordinates stay as they were.
	void CalcExtent(float* width, float* height);

private:
	RenderItem* _NewItem(int32 kind, uint32 colour, int32 mode);
	void _SetCoordinates(RenderItem* item, const float* offsets, const uint16* codes, int32 count);
	int32 _AddFour(int32 kind, const float* offsets, const uint16* codes, uint32 colour,
		int32 mode);
	int32 _AddFourColours(int32 kind, const float* offsets, const uint16* codes,
		const uint32* colours, int32 mode);
	float _Resolve(const RenderItem* self, bool vertical, float offset, uint16 code) const;
	void _ResolvePair(RenderItem* item, bool vertical, const uint16* codes, const float* offsets,
		float* out);
	void _DrawItem(const RenderItem& item, const PBitmap* target);

	int32 fItemCount;
	RenderItem fItems[kMaxItems + 1];
	PRect fBounds;
};
