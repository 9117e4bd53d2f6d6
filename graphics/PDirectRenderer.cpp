// Retained drawing lists: adding anchored items, resolving their anchors and replaying them.
#include "PDirectRenderer.h"

#include <cmath>
#include <cstring>

#include "PBitmapDraw.h"
#include "PFontManager.h"
#include "PGradient.h"
#include "PLine.h"
#include "PText2.h"

namespace {

// The coordinate arrays put x at even indexes and y at odd ones, and the second point two places
// after the first; _ResolvePair() counts on that spacing.
constexpr int32 kX1 = 0;
constexpr int32 kY1 = 1;
constexpr int32 kX2 = 2;
constexpr int32 kY2 = 3;

inline uint16 Edge(uint16 code)
{
	return code & kAnchorEdgeMask;
}

// Gives 0 to 127: 0 stands for the bounds, 127 for the item itself, and n for item n - 1.
// AnchorItem(2) is 3 << 7 = 0x180, which comes back here as 3 and so names fItems[2].
inline int32 Reference(uint16 code)
{
	return (code & kAnchorReferenceMask) >> 7;
}

// True when a first coordinate is measured from the item's own far end. That end has to be
// resolved before it, which reverses the usual order in _ResolvePair().
inline bool HangsOnOwnEnd(uint16 code)
{
	return Edge(code) == kAnchorEnd && (code & kAnchorReferenceMask) == kAnchorSelf;
}

// A view and a pixel buffer of its own, copied from another view.
PBitmap* CopyBitmapWithPixels(const PBitmap& bitmap)
{
	// Widening the first factor makes the whole product 64-bit. An empty or pixelless source
	// leaves pixels null, and the copy is then a view without a buffer.
	const int64 size = (int64)bitmap.Height() * bitmap.Width() * bitmap.BytesPerPixel();
	uint8* pixels = nullptr;
	if (size > 0 && bitmap.Pixels() != nullptr) {
		pixels = new uint8[(size_t)size];
		memcpy(pixels, bitmap.Pixels(), (size_t)size);
	}
	PBitmap* copy = new PBitmap(bitmap);
	*copy = PBitmap(copy->Frame(), bitmap.Bounds(), bitmap.BytesPerPixel(), pixels);
	return copy;
}

// Counterpart of CopyBitmapWithPixels(), for bitmaps the list owns. The buffer's address is read
// from the view, so the buffer has to go before the view does.
void DeleteBitmapWithPixels(PBitmap* bitmap)
{
	if (bitmap == nullptr)
		return;
	delete[](uint8*) bitmap->Pixels();
	delete bitmap;
}

}  // namespace

PDirectRenderer::PDirectRenderer(PRect bounds) : fItemCount(0), fItems(), fBounds(bounds)
{
}

// Text objects and owned bitmaps are duplicated, so that each list can delete its own. A borrowed
// bitmap stays shared, and its owner must keep it alive for both lists.
PDirectRenderer::PDirectRenderer(const PDirectRenderer& other) :
	fItemCount(other.fItemCount),
	fItems(),
	fBounds(other.fBounds)
{
	// Copies whole records, resolved coordinates included, so the new list can be drawn without
	// resolving again. Until the loop has replaced them, its owned objects are still those of the
	// other list.
	memcpy(fItems, other.fItems, sizeof(fItems));
	for (int32 i = 0; i < fItemCount; i++) {
		RenderItem& item = fItems[i];
		if (item.kind == kRenderText && item.object != nullptr)
			item.object = new PText2(*(const PText2*)item.object);
		else if (item.kind == kRenderBitmap && item.colour1 != 0 && item.object != nullptr)
			item.object = CopyBitmapWithPixels(*(const PBitmap*)item.object);
	}
}

// Deletes what the items own: their texts, and bitmaps whose colour1 marks a private copy.
// Borrowed bitmaps are left to the caller.
PDirectRenderer::~PDirectRenderer()
{
	for (int32 i = 0; i < fItemCount; i++) {
		RenderItem& item = fItems[i];
		if (item.kind == kRenderText)
			delete (PText2*)item.object;
		else if (item.kind == kRenderBitmap && item.colour1 != 0)
			DeleteBitmapWithPixels((PBitmap*)item.object);
		item.object = nullptr;
	}
}

// Adding

RenderItem* PDirectRenderer::_NewItem(int32 kind, uint32 colour, int32 mode)
{
	// Prepares the next slot without counting it. The Add method raises fItemCount once the record
	// is filled, so a list that is full, or an item not yet finished, leaves the count as it was.
	if (fItemCount >= kMaxItems)
		return nullptr;
	RenderItem* item = &fItems[fItemCount];
	// Zeroed codes and offsets mean the start edge of the bounds with no shift, so coordinates an
	// Add method doesn't set still resolve to something defined.
	memset(item, 0, sizeof(RenderItem));
	item->kind = kind;
	item->colour1 = colour;
	item->mode = mode;
	return item;
}

// With a count of 2 the second point keeps its zeroes. ResolveAnchors() works it out for pixels,
// texts and bitmaps from the first point and the object's size.
void PDirectRenderer::_SetCoordinates(RenderItem* item, const float* offsets, const uint16* codes,
	int32 count)
{
	for (int32 i = 0; i < count; i++) {
		item->offsets[i] = offsets[i];
		item->codes[i] = codes[i];
	}
}

int32 PDirectRenderer::AddPixel(float x1, uint16 cx1, float y1, uint16 cy1, uint32 colour,
	int32 mode)
{
	RenderItem* item = _NewItem(kRenderPixel, colour, mode);
	if (item == nullptr)
		return 0;
	const float offsets[2] = {x1, y1};
	const uint16 codes[2] = {cx1, cy1};
	_SetCoordinates(item, offsets, codes, 2);
	// The old count is the new item's index, and raising it makes the item part of the list.
	return fItemCount++;
}

int32 PDirectRenderer::AddHorizontalLine(float x1, uint16 cx1, float y1, uint16 cy1, float x2,
	uint16 cx2, uint32 colour, int32 mode)
{
	RenderItem* item = _NewItem(kRenderHorizontalLine, colour, mode);
	if (item == nullptr)
		return 0;
	// The second y shares the first one's anchor and lies one pixel further. Drawing doesn't read
	// it, but items anchored to this line's end and CalcExtent() do.
	const float offsets[4] = {x1, y1, x2, y1 + 1};
	const uint16 codes[4] = {cx1, cy1, cx2, cy1};
	_SetCoordinates(item, offsets, codes, 4);
	return fItemCount++;
}

int32 PDirectRenderer::AddVerticalLine(float x1, uint16 cx1, float y1, uint16 cy1, float y2,
	uint16 cy2, uint32 colour, int32 mode)
{
	RenderItem* item = _NewItem(kRenderVerticalLine, colour, mode);
	if (item == nullptr)
		return 0;
	// As with the horizontal line, x2 is x1 plus one pixel on the same anchor, giving the line a
	// width that other items can refer to.
	const float offsets[4] = {x1, y1, x1 + 1, y2};
	const uint16 codes[4] = {cx1, cy1, cx1, cy2};
	_SetCoordinates(item, offsets, codes, 4);
	return fItemCount++;
}

// Common ending of the kinds that need just two corners and one colour; the kind alone tells
// _DrawItem() how to treat them.
int32 PDirectRenderer::_AddFour(int32 kind, const float* offsets, const uint16* codes,
	uint32 colour, int32 mode)
{
	RenderItem* item = _NewItem(kind, colour, mode);
	if (item == nullptr)
		return 0;
	_SetCoordinates(item, offsets, codes, 4);
	return fItemCount++;
}

int32 PDirectRenderer::AddLine(float x1, uint16 cx1, float y1, uint16 cy1, float x2, uint16 cx2,
	float y2, uint16 cy2, uint32 colour, int32 mode)
{
	const float offsets[4] = {x1, y1, x2, y2};
	const uint16 codes[4] = {cx1, cy1, cx2, cy2};
	return _AddFour(kRenderLine, offsets, codes, colour, mode);
}

int32 PDirectRenderer::AddFrame(float x1, uint16 cx1, float y1, uint16 cy1, float x2, uint16 cx2,
	float y2, uint16 cy2, uint32 colour, int32 mode)
{
	const float offsets[4] = {x1, y1, x2, y2};
	const uint16 codes[4] = {cx1, cy1, cx2, cy2};
	return _AddFour(kRenderFrame, offsets, codes, colour, mode);
}

int32 PDirectRenderer::AddRect(float x1, uint16 cx1, float y1, uint16 cy1, float x2, uint16 cx2,
	float y2, uint16 cy2, uint32 colour, int32 mode)
{
	const float offsets[4] = {x1, y1, x2, y2};
	const uint16 codes[4] = {cx1, cy1, cx2, cy2};
	return _AddFour(kRenderRect, offsets, codes, colour, mode);
}

int32 PDirectRenderer::AddText(float x1, uint16 cx1, float y1, uint16 cy1, uint32 colour,
	const char* text, PFont* font, int32 mode)
{
	RenderItem* item = _NewItem(kRenderText, colour, mode);
	if (item == nullptr)
		return 0;
	const float offsets[2] = {x1, y1};
	const uint16 codes[2] = {cx1, cy1};
	_SetCoordinates(item, offsets, codes, 2);
	// The item owns this object: the destructor deletes it and the copy constructor duplicates it.
	// The font is handed on to PText2, and the colour is set again from colour1 at each draw.
	item->object = new PText2(text, font, colour);
	return fItemCount++;
}

int32 PDirectRenderer::AddBitmap(float x1, uint16 cx1, float y1, uint16 cy1, const PBitmap* bitmap,
	bool copy, int32 mode)
{
	if (bitmap == nullptr)
		return 0;
	// A bitmap has no colour of its own, so colour1 serves as the ownership flag that the
	// destructor and the copy constructor test. Changing it through ItemAt() would change who
	// frees the pixels.
	RenderItem* item = _NewItem(kRenderBitmap, copy ? 1 : 0, mode);
	if (item == nullptr)
		return 0;
	const float offsets[2] = {x1, y1};
	const uint16 codes[2] = {cx1, cy1};
	_SetCoordinates(item, offsets, codes, 2);
	item->object = copy ? CopyBitmapWithPixels(*bitmap) : (void*)bitmap;
	return fItemCount++;
}

// The first four coordinates are the rectangle to fill. The second four are the two points between
// which colour1 passes into colour2, and they have anchors of their own, so they may lie outside
// the rectangle.
int32 PDirectRenderer::AddLinearGradient(float x1, uint16 cx1, float y1, uint16 cy1, float x2,
	uint16 cx2, float y2, uint16 cy2, uint32 colour1, uint32 colour2, float x3, uint16 cx3,
	float y3, uint16 cy3, float x4, uint16 cx4, float y4, uint16 cy4, int32 mode)
{
	RenderItem* item = _NewItem(kRenderLinearGradient, colour1, mode);
	if (item == nullptr)
		return 0;
	const float offsets[4] = {x1, y1, x2, y2};
	const uint16 codes[4] = {cx1, cy1, cx2, cy2};
	_SetCoordinates(item, offsets, codes, 4);
	item->colour2 = colour2;
	const float secondOffsets[4] = {x3, y3, x4, y4};
	const uint16 secondCodes[4] = {cx3, cy3, cx4, cy4};
	for (int32 i = 0; i < 4; i++) {
		item->secondOffsets[i] = secondOffsets[i];
		item->secondCodes[i] = secondCodes[i];
	}
	return fItemCount++;
}

// The colours go clockwise: top, right, bottom, left for edges, and from the top left corner round
// to the bottom left for corners. The first is stored by _NewItem().
int32 PDirectRenderer::_AddFourColours(int32 kind, const float* offsets, const uint16* codes,
	const uint32* colours, int32 mode)
{
	RenderItem* item = _NewItem(kind, colours[0], mode);
	if (item == nullptr)
		return 0;
	_SetCoordinates(item, offsets, codes, 4);
	item->colour2 = colours[1];
	item->colour3 = colours[2];
	item->colour4 = colours[3];
	return fItemCount++;
}

int32 PDirectRenderer::AddEdges(float x1, uint16 cx1, float y1, uint16 cy1, float x2, uint16 cx2,
	float y2, uint16 cy2, uint32 colour1, uint32 colour2, uint32 colour3, uint32 colour4,
	int32 mode)
{
	const float offsets[4] = {x1, y1, x2, y2};
	const uint16 codes[4] = {cx1, cy1, cx2, cy2};
	const uint32 colours[4] = {colour1, colour2, colour3, colour4};
	return _AddFourColours(kRenderEdges, offsets, codes, colours, mode);
}

int32 PDirectRenderer::AddCorners(float x1, uint16 cx1, float y1, uint16 cy1, float x2, uint16 cx2,
	float y2, uint16 cy2, uint32 colour1, uint32 colour2, uint32 colour3, uint32 colour4,
	int32 mode)
{
	const float offsets[4] = {x1, y1, x2, y2};
	const uint16 codes[4] = {cx1, cy1, cx2, cy2};
	const uint32 colours[4] = {colour1, colour2, colour3, colour4};
	return _AddFourColours(kRenderCorners, offsets, codes, colours, mode);
}

int32 PDirectRenderer::AddGradientTrapezoid(float x1, uint16 cx1, float y1, uint16 cy1, float x2,
	uint16 cx2, float y2, uint16 cy2, uint32 colour1, uint32 colour2, float slant, int32 mode)
{
	RenderItem* item = _NewItem(kRenderGradientTrapezoid, colour1, mode);
	if (item == nullptr)
		return 0;
	const float offsets[4] = {x1, y1, x2, y2};
	const uint16 codes[4] = {cx1, cy1, cx2, cy2};
	_SetCoordinates(item, offsets, codes, 4);
	item->colour2 = colour2;
	// The slant is a plain number, not a coordinate: it has no anchor code, and ResolveAnchors()
	// doesn't touch it for this kind.
	item->secondOffsets[0] = slant;
	return fItemCount++;
}

// Resolution

float PDirectRenderer::_Resolve(const RenderItem* self, bool vertical, float offset,
	uint16 code) const
{
	float start;
	float end;
	// Picks the span that the edge is measured on. Another item's span is its resolved one, so an
	// item should refer to lower indexes: those have been resolved in the same pass, while higher
	// ones still hold their former values.
	const int32 reference = Reference(code);
	const RenderItem* item = nullptr;
	if (reference == 127)
		item = self;
	else if (reference > 0 && reference - 1 < fItemCount)
		item = &fItems[reference - 1];
	// References past the last item fall back to the bounds.
	if (item != nullptr) {
		start = item->resolved[vertical ? kY1 : kX1];
		end = item->resolved[vertical ? kY2 : kX2];
	} else {
		start = vertical ? fBounds.top : fBounds.left;
		end = vertical ? fBounds.bottom : fBounds.right;
	}
	switch (Edge(code)) {
		case kAnchorEnd:
			return end + offset;
		case kAnchorCentre:
			// Rounding down before the offset is added keeps the anchor on a whole pixel: a span
			// of 10 to 31 with offset 2 gives 20.5, then 20, then 22.
			return std::floor((start + end) * 0.5f) + offset;
		case kAnchorPercent: {
			// For 25 percent of a span from 10 to 51 with offset 3, 10 + 0.25 x 41 = 20.25 is cut
			// to 20 and gives 23. The field has seven bits, so values up to 127 can reach past the
			// end.
			const float fraction = (float)(code & kAnchorPercentMask) * 0.01f;
			return std::floor(start + fraction * (end - start)) + offset;
		}
		default:
			return start + offset;
	}
}

void PDirectRenderer::_ResolvePair(RenderItem* item, bool vertical, const uint16* codes,
	const float* offsets, float* out)
{
	// codes, offsets and out hold (first x, first y, second x, second y).
	const int32 first = vertical ? 1 : 0;
	const int32 second = first + 2;
	// An item's own span is read while it is being filled in, so the order matters. With bounds
	// ending at 200, x2 at the end and x1 at 20 before its own end, x2 must become 200 first for
	// x1 to become 180.
	if (HangsOnOwnEnd(codes[first])) {
		out[second] = _Resolve(item, vertical, offsets[second], codes[second]);
		out[first] = _Resolve(item, vertical, offsets[first], codes[first]);
	} else {
		// The usual order lets the second coordinate hang on the first: x1 at 10 and x2 at 50 from
		// the item's own start give 10 and 60.
		out[first] = _Resolve(item, vertical, offsets[first], codes[first]);
		out[second] = _Resolve(item, vertical, offsets[second], codes[second]);
	}
}

// Works in index order, so that later items can be anchored to the final box of earlier ones. Each
// item first gets its two points from the codes; kinds whose size comes from their content then
// correct the second.
void PDirectRenderer::ResolveAnchors()
{
	for (int32 i = 0; i < fItemCount; i++) {
		RenderItem* item = &fItems[i];
		_ResolvePair(item, false, item->codes, item->offsets, item->resolved);
		_ResolvePair(item, true, item->codes, item->offsets, item->resolved);
		switch (item->kind) {
			case kRenderPixel:
				// Start and end become the same point, so an item anchored to a pixel finds it
				// from either edge.
				item->resolved[kX2] = item->resolved[kX1];
				item->resolved[kY2] = item->resolved[kY1];
				break;
			case kRenderText: {
				// The box comes from the rotated text, and stays 0 by 0 without an object. A
				// centred text moves back by half its size: with a width of 41 and a centre at
				// 100, x1 becomes 80 and x2 121. The other edges place its top left corner.
				int32 w = 0, h = 0;
				if (item->object != nullptr)
					((PText2*)item->object)->GetRotatedSize(&w, &h);
				if (Edge(item->codes[kX1]) == kAnchorCentre)
					item->resolved[kX1] -= std::floor((float)w * 0.5f);
				if (Edge(item->codes[kY1]) == kAnchorCentre)
					item->resolved[kY1] -= std::floor((float)h * 0.5f);
				item->resolved[kX2] = item->resolved[kX1] + (float)w;
				item->resolved[kY2] = item->resolved[kY1] + (float)h;
				break;
			}
			case kRenderBitmap: {
				const PBitmap* bitmap = (const PBitmap*)item->object;
				if (bitmap == nullptr)
					break;
				// Centring goes by the size of Bounds(), which is also the size _DrawItem() gives
				// the bitmap on the target.
				const PRect valid = bitmap->Bounds();
				if (Edge(item->codes[kX1]) == kAnchorCentre)
					item->resolved[kX1] -= std::floor(valid.Width() * 0.5f);
				if (Edge(item->codes[kY1]) == kAnchorCentre)
					item->resolved[kY1] -= std::floor(valid.Height() * 0.5f);
				item->resolved[kX2] = item->resolved[kX1] + (float)bitmap->Width();
				item->resolved[kY2] = item->resolved[kY1] + (float)bitmap->Height();
				break;
			}
			case kRenderLinearGradient:
				// "Itself" still names the first set: _Resolve reads item->resolved.
				_ResolvePair(item, false, item->secondCodes, item->secondOffsets,
					item->secondResolved);
				_ResolvePair(item, true, item->secondCodes, item->secondOffsets,
					item->secondResolved);
				break;
			default:
				break;
		}
	}
}

// Equal bounds return early, without resolving. Items added since the last resolution therefore
// need a direct call of ResolveAnchors() before they are drawn.
void PDirectRenderer::SetBounds(PRect bounds)
{
	if (bounds.left == fBounds.left && bounds.top == fBounds.top && bounds.right == fBounds.right
		&& bounds.bottom == fBounds.bottom)
		return;
	fBounds = bounds;
	ResolveAnchors();
}

// Resolves against bounds of no size, so that offsets alone decide the layout, then measures the
// box round the results. A single rectangle from x 5 to 45 gives a width of 40. Either pointer may
// be null.
void PDirectRenderer::CalcExtent(float* width, float* height)
{
	const PRect remembered = fBounds;
	fBounds = PRect(0, 0, 0, 0);
	ResolveAnchors();
	float minX = 10000, minY = 10000, maxX = 0, maxY = 0;
	auto widen = [&](float x, float y) {
		minX = std::fmin(minX, x);
		maxX = std::fmax(maxX, x);
		minY = std::fmin(minY, y);
		maxY = std::fmax(maxY, y);
	};
	for (int32 i = 0; i < fItemCount; i++) {
		const RenderItem& item = fItems[i];
		widen(item.resolved[kX1], item.resolved[kY1]);
		if (item.kind != kRenderPixel)
			widen(item.resolved[kX2], item.resolved[kY2]);
	}
	if (width != nullptr)
		*width = maxX - minX;
	if (height != nullptr)
		*height = maxY - minY;
	// Puts the bounds back and resolves again for them. If they were the empty bounds used here,
	// SetBounds() returns early and the coordinates already fit.
	SetBounds(remembered);
}

// Items

RenderItem* PDirectRenderer::ItemAt(int32 index)
{
	if (index < 0 || index >= fItemCount)
		return nullptr;
	return &fItems[index];
}

void* PDirectRenderer::FindItemObject(int32 kind, int32 n) const
{
	int32 seen = 0;
	for (int32 i = 0; i < fItemCount; i++) {
		if (fItems[i].kind != kind)
			continue;
		// The count is compared before it is raised, so n starts at 0. Kinds other than text and
		// bitmap give null even when the n-th item exists, and a negative n matches nothing.
		if (seen++ == n)
			return kind == kRenderText || kind == kRenderBitmap ? fItems[i].object : nullptr;
	}
	return nullptr;
}

void PDirectRenderer::SetItemText(const char* text, int32 index)
{
	for (int32 i = 0; i < fItemCount; i++) {
		if ((index < 0 || i == index) && fItems[i].kind == kRenderText
			&& fItems[i].object != nullptr)
			((PText2*)fItems[i].object)->SetText(text);
	}
	// A new text can change the item's size, which moves its box if centred and shifts whatever is
	// anchored to it.
	ResolveAnchors();
}

void PDirectRenderer::SetItemFont(PFont* font, int32 index)
{
	for (int32 i = 0; i < fItemCount; i++) {
		if ((index < 0 || i == index) && fItems[i].kind == kRenderText
			&& fItems[i].object != nullptr)
			((PText2*)fItems[i].object)->SetFont(font);
	}
}

// Drawing

void PDirectRenderer::_DrawItem(const RenderItem& item, const PBitmap* target)
{
	// Drawing relies wholly on the resolved coordinates; codes and offsets play no part here. The
	// second point is exclusive: x from 10 to 20 covers ten pixels.
	const float x1 = item.resolved[kX1];
	const float y1 = item.resolved[kY1];
	const float x2 = item.resolved[kX2];
	const float y2 = item.resolved[kY2];
	const uint32 c = item.colour1;
	const int32 mode = item.mode;
	switch (item.kind) {
		case kRenderPixel:
			FillRect(*target, PRect(x1, y1, x1 + 1, y1 + 1), mode, c);
			break;
		case kRenderHorizontalLine:
			FillRect(*target, PRect(x1, y1, x2, y1 + 1), mode, c);
			break;
		case kRenderVerticalLine:
			FillRect(*target, PRect(x1, y1, x1 + 1, y2), mode, c);
			break;
		case kRenderLine:
			DrawLine(*target, target->Bounds(), PPoint(x1, y1), PPoint(x2, y2), mode, c);
			break;
		case kRenderFrame:
			// Four strips, one pixel thick, lie just inside the box: for y from 10 to 20 the top
			// one fills row 10 and the bottom one row 19.
			FillRect(*target, PRect(x1, y1, x2, y1 + 1), mode, c);
			FillRect(*target, PRect(x1, y2 - 1, x2, y2), mode, c);
			FillRect(*target, PRect(x1, y1, x1 + 1, y2), mode, c);
			FillRect(*target, PRect(x2 - 1, y1, x2, y2), mode, c);
			break;
		case kRenderRect:
			FillRect(*target, PRect(x1, y1, x2, y2), mode, c);
			break;
		case kRenderText:
			if (item.object != nullptr) {
				PText2* text = (PText2*)item.object;
				// Takes the colour from the item each time, so a change of colour1 through
				// ItemAt() shows at the next draw.
				text->SetColor(c);
				text->Draw(target, PPoint(x1, y1));
			}
			break;
		case kRenderLinearGradient:
			FillLinearGradient(*target, PRect(x1, y1, x2, y2),
				PPoint(item.secondResolved[kX1], item.secondResolved[kY1]), PColor(c),
				PPoint(item.secondResolved[kX2], item.secondResolved[kY2]), PColor(item.colour2));
			break;
		case kRenderBitmap:
			if (item.object != nullptr) {
				const PBitmap* bitmap = (const PBitmap*)item.object;
				// The destination is sized by the bitmap's Bounds(), not by x2 and y2, which serve
				// anchoring and the extent.
				const PRect valid = bitmap->Bounds();
				DrawBitmap(*target, *bitmap, PRect(x1, y1, x1 + valid.Width(), y1 + valid.Height()),
					mode);
			}
			break;
		case kRenderEdges:
			// The strips stop one pixel short of every corner, which leaves exactly the four
			// pixels kRenderCorners paints. In a box from 10 to 20 the top strip runs from x 11 to
			// 19.
			FillRect(*target, PRect(x1 + 1, y1, x2 - 1, y1 + 1), mode, c);
			FillRect(*target, PRect(x2 - 1, y1 + 1, x2, y2 - 1), mode, item.colour2);
			FillRect(*target, PRect(x1 + 1, y2 - 1, x2 - 1, y2), mode, item.colour3);
			FillRect(*target, PRect(x1, y1 + 1, x1 + 1, y2 - 1), mode, item.colour4);
			break;
		case kRenderCorners:
			FillRect(*target, PRect(x1, y1, x1 + 1, y1 + 1), mode, c);
			FillRect(*target, PRect(x2 - 1, y1, x2, y1 + 1), mode, item.colour2);
			FillRect(*target, PRect(x2 - 1, y2 - 1, x2, y2), mode, item.colour3);
			FillRect(*target, PRect(x1, y2 - 1, x1 + 1, y2), mode, item.colour4);
			break;
		case kRenderGradientTrapezoid:
			FillGradientTrapezoid(target, x1, y1, x2, y2, c, item.colour2, item.secondOffsets[0],
				mode);
			break;
		default:
			break;
	}
}

// Draws with the coordinates of the last resolution and doesn't resolve by itself. Later items
// paint over earlier ones; a null target draws nothing and gives an empty PRect.
PRect PDirectRenderer::Draw(const PBitmap* target)
{
	if (target == nullptr)
		return PRect();
	for (int32 i = 0; i < fItemCount; i++)
		_DrawItem(fItems[i], target);
	return target->Bounds();
}
