// Every drawing primitive stays inside its target's frame and valid bounds, whatever the rect.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "PBitmapDraw.h"
#include "PBoxBlur.h"
#include "PDirectRenderer.h"
#include "PGradient.h"
#include "PImageScaler.h"
#include "PLine.h"

namespace {

// The frame spans x 5 to 21 and y -3 to 9, right and bottom exclusive. The rects and bounds below
// are chosen around those edges: PRect(21, -3, 30, 9), for instance, starts exactly where the
// frame ends.
constexpr int32 kWidth = 16;
constexpr int32 kHeight = 12;
// 64 words are four rows of 16, so a write up to four rows above or below the pixels lands in a
// guard word and is noticed instead of leaving the vector.
constexpr int32 kGuard = 64;
// ChangedOutside finds a write by comparing with this value, so a stray write of exactly this word
// would go unseen. Keep it different from the colours the tests draw.
constexpr uint32 kFill = 0x12345678;
constexpr uint32 kGuardWord = 0xDEADBEEF;

// A buffer with guard words before and after the pixels, and a view of it at origin (5, -3).
struct GuardedCanvas {
	// The bitmap points into the storage of words, so words must not be resized once this has run.
	explicit GuardedCanvas(PRect bounds) : words(kGuard + kWidth * kHeight + kGuard, kGuardWord)
	{
		for (int32 i = 0; i < kWidth * kHeight; i++)
			words[kGuard + i] = kFill;
		bitmap = PBitmap(PRect(5, -3, 5 + kWidth, -3 + kHeight), bounds, 4, words.data() + kGuard);
	}

	// One loop checks both guard runs. The trailing one starts at word 64 + 192 = 256, right after
	// the last pixel.
	bool GuardsIntact() const
	{
		for (int32 i = 0; i < kGuard; i++) {
			if (words[i] != kGuardWord || words[kGuard + kWidth * kHeight + i] != kGuardWord)
				return false;
		}
		return true;
	}

	// Pixels that changed although they lie outside allowed (window coordinates).
	int32 ChangedOutside(PRect allowed) const
	{
		int32 n = 0;
		for (int32 y = 0; y < kHeight; y++) {
			for (int32 x = 0; x < kWidth; x++) {
				// A pixel is judged by its top-left corner in window coordinates, against a
				// half-open rect. With allowed (8, 0, 14, 4), column 3 has wx 8 and is inside,
				// while column 9 has wx 14 and is outside. An invalid rect admits no pixel, so
				// each change then counts.
				const float wx = 5.0f + x, wy = -3.0f + y;
				const bool inside = allowed.IsValid() && wx >= allowed.left && wx < allowed.right
					&& wy >= allowed.top && wy < allowed.bottom;
				if (!inside && words[kGuard + y * kWidth + x] != kFill)
					n++;
			}
		}
		return n;
	}

	std::vector<uint32> words;
	PBitmap bitmap;
};

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Covers the exact frame, huge and infinite rects, partial overlaps, a rect that only touches the
// frame, inverted and zero-width ones, and NaN edges. 2147483520 is the largest float below 2^31
// and 2147483647.0f rounds up to 2^31, so code that converts these edges to int32 has to limit
// them first.
const PRect kRects[] = {
	PRect(5, -3, 21, 9),
	PRect(-1e9f, -1e9f, 1e9f, 1e9f),
	PRect(-1e30f, -1e30f, 1e30f, 1e30f),
	PRect(-kInf, -kInf, kInf, kInf),
	PRect(20.5f, 8.5f, 1e9f, 1e9f),
	PRect(-1e9f, -1e9f, 5.5f, -2.5f),
	PRect(21, -3, 30, 9),
	PRect(0, 0, -1, -1),
	PRect(10, 2, 10, 2),
	PRect(kNaN, 0, 10, 5),
	PRect(0, kNaN, kNaN, 5),
	PRect(6.9f, -2.1f, 7.1f, -1.9f),
	PRect(2147483520.0f, 0, 2147483647.0f, 5),
	PRect(-2147483648.0f, -2147483648.0f, -2147483520.0f, 5),
};

// Valid bounds equal to the frame, within it, far beyond it, partly overlapping it, apart from it,
// and default-built.
const PRect kBoundsCases[] = {
	PRect(5, -3, 21, 9),
	PRect(8, 0, 14, 4),
	PRect(-1e9f, -1e9f, 1e9f, 1e9f),
	PRect(0, 0, 7, 1),
	PRect(100, 100, 200, 200),
	PRect(),
};

// The part of the frame the bounds leave drawable.
PRect Drawable(const PBitmap& bitmap)
{
	// Bounds may reach beyond the pixels, so the frame has to limit them as well. Bounds (0, 0, 7,
	// 1) leave (5, 0, 7, 1), which is two pixels.
	return bitmap.Frame() & bitmap.Bounds();
}

}  // namespace

TEST(ClipExtremesTest, RectanglePrimitivesStayInsideTheDrawableArea)
{
	std::vector<uint32> tile(7 * 5, 0x80FF00FF);
	const PBitmap source(PRect(0, 0, 7, 5), 4, tile.data());
	// This source claims bounds far larger than its 35 pixels, so a primitive that limits its
	// reads by the bounds alone would run off the tile.
	const PBitmap wideSource(PRect(0, 0, 7, 5), PRect(-1e9f, -1e9f, 1e9f, 1e9f), 4, tile.data());
	for (const PRect& bounds : kBoundsCases) {
		for (const PRect& rect : kRects) {
			// The limit must match the number of cases: there is no default branch, so a new
			// primitive needs both a case and a higher limit. The canvas is built anew for each
			// combination, so that a change can be put down to a single op, rect and bounds.
			for (int32 op = 0; op < 16; op++) {
				GuardedCanvas canvas(bounds);
				const PBitmap& b = canvas.bitmap;
				switch (op) {
					case 0:
						FillRect(b, rect, 0, 0xFF00FF00);
						break;
					case 1:
						FillRect(b, rect, 1, 0x8000FF00);
						break;
					case 2:
						FillRectMasked(b, rect, 0, 0xFF00FF00, 0x00FF00FF);
						break;
					case 3:
						FillRectMasked(b, rect, 1, 0x80FFFFFF, 0xFF00FF00);
						break;
					case 4:
						GreyOutRect(b, rect, 100);
						break;
					case 5:
						DrawBitmap(b, source, rect, 0);
						break;
					case 6:
						DrawBitmap(b, wideSource, rect, 1);
						break;
					case 7:
						DrawBitmapTiled(b, source, rect, 0);
						break;
					case 8:
						DrawBitmapTiledX(b, wideSource, rect, 0);
						break;
					case 9:
						DrawBitmapTiledY(b, source, rect, 1);
						break;
					case 10:
						CopyBitmap(b, source, rect, 0);
						break;
					case 11:
						FillLinearGradient(b, rect, PPoint(0, 0), PColor(0xFF000000), PPoint(30, 0),
							PColor(0xFFFFFFFF));
						break;
					case 12:
						FillDotPattern(b, rect, PColor(0xFF000000), PColor(0xFFFFFFFF),
							PColor(0xFF808080), 3, 4, 1);
						break;
					case 13:
						BlurRect(b, rect, 3);
						break;
					case 14:
						DrawBitmapScaled(b, source, rect, 0);
						break;
					case 15:
						DrawBitmapScaled(b, wideSource, rect, 1);
						break;
				}
				EXPECT_TRUE(canvas.GuardsIntact()) << "op " << op;
				EXPECT_EQ(canvas.ChangedOutside(Drawable(b)), 0)
					<< "op " << op << " rect " << rect.left << "," << rect.top << "," << rect.right
					<< "," << rect.bottom << " bounds " << bounds.left << "," << bounds.top;
			}
		}
	}
}

TEST(ClipExtremesTest, BlurredDrawAndTrapezoidStayInside)
{
	std::vector<uint32> tile(7 * 5, 0xFF808080);
	const PBitmap source(PRect(0, 0, 7, 5), PRect(-1e9f, -1e9f, 1e9f, 1e9f), 4, tile.data());
	for (const PRect& bounds : kBoundsCases) {
		for (const PRect& rect : kRects) {
			// A radius of 300 is far larger than both the 7 x 5 source and the 16 x 12 target, so
			// the blur window reaches past both on each side.
			for (int32 radius : {0, 2, 300}) {
				GuardedCanvas canvas(bounds);
				DrawBitmapBlurred(canvas.bitmap, source, rect, radius);
				EXPECT_TRUE(canvas.GuardsIntact());
				EXPECT_EQ(canvas.ChangedOutside(Drawable(canvas.bitmap)), 0) << radius;
			}
			// A slant of 1e9 moves the sides far out of the frame, and NaN makes comparisons with
			// the resulting positions false.
			for (float slant : {0.0f, 3.0f, -2.5f, 1e9f, kNaN}) {
				GuardedCanvas canvas(bounds);
				FillGradientTrapezoid(&canvas.bitmap, rect.left, rect.top, rect.right, rect.bottom,
					0xFF000000, 0xFFFFFFFF, slant, 0);
				EXPECT_TRUE(canvas.GuardsIntact());
				EXPECT_EQ(canvas.ChangedOutside(Drawable(canvas.bitmap)), 0) << slant;
			}
		}
	}
}

TEST(ClipExtremesTest, LinesWithFarEndPointsStayInside)
{
	// The loops pair each point with each other point in both directions, and with itself, so
	// lines of zero length are drawn too.
	const PPoint points[] = {
		PPoint(5, -3),
		PPoint(20, 8),
		PPoint(-1e9f, -1e9f),
		PPoint(1e9f, 1e9f),
		PPoint(1e9f, -1e9f),
		PPoint(12, 1e9f),
		PPoint(-1e30f, 4),
		PPoint(21, 9),
		PPoint(4.5f, -3.5f),
		PPoint(13.25f, 2.75f),
		PPoint(kNaN, 2),
		PPoint(kInf, -kInf),
	};
	const PRect clips[] = {PRect(-1e9f, -1e9f, 1e9f, 1e9f), PRect(7, -1, 12, 3), PRect()};
	for (const PRect& bounds : kBoundsCases) {
		for (const PRect& clip : clips) {
			for (const PPoint& a : points) {
				for (const PPoint& b : points) {
					for (int32 mode : {0, 1}) {
						GuardedCanvas canvas(bounds);
						DrawLine(canvas.bitmap, clip, a, b, mode, 0x80FF0000);
						EXPECT_TRUE(canvas.GuardsIntact());
						// The clip admits end points up to half a pixel beyond its edges.
						PRect grown = clip;
						// Growing the clip by one pixel allows for that half pixel after rounding.
						// Clip (7, -1, 12, 3) becomes (6, -2, 13, 4), and with bounds (8, 0, 14,
						// 4) the allowed area is (8, 0, 13, 4). The drawable area itself is not
						// widened.
						EXPECT_EQ(canvas.ChangedOutside(
									  Drawable(canvas.bitmap) & grown.InsetBy(-1, -1)),
							0)
							<< a.x << "," << a.y << " - " << b.x << "," << b.y << " clip "
							<< clip.left;
					}
				}
			}
		}
	}
}

TEST(ClipExtremesTest, ScalerReadsAndWritesOnlyItsBlocks)
{
	const int32 modes[] = {100, 200, 75, 66, 50, 33, 25, -1, -2, 0x4000 | 50, 0x2000 | 75,
		0x4000 | 200, 7};
	// Each size serves as source and as destination, so the pairs include growing, shrinking and
	// equal blocks, such as 1 x 1 to 13 x 2 and back.
	const int32 sizes[][2] = {{1, 1}, {2, 1}, {3, 2}, {4, 4}, {5, 3}, {7, 5}, {13, 2}};
	const float factors[] = {0.5f, 1.0f, 2.0f, 0.3f, 3.7f};
	for (int32 mode : modes) {
		for (const auto& s : sizes) {
			// Each block exactly as large as it says, so a stray read or write trips the sanitizer.
			std::vector<uint32> source((size_t)s[0] * s[1], 0x80FF8040);
			for (const auto& d : sizes) {
				for (int32 quality : {0, 1, 10}) {
					for (float factor : factors) {
						for (int32 opacity : {255, 128}) {
							// The destination lies between guard words, so a write up to 64 words
							// outside it shows up even in a build without the sanitizer.
							std::vector<uint32> guarded(kGuard + d[0] * d[1] + kGuard, kGuardWord);
							uint32* destination = guarded.data() + kGuard;
							// The pitches are in bytes and the rows have no padding: a block 7
							// pixels wide has a pitch of 28.
							ScaleImage(mode, quality, opacity == 128, source.data(), s[0] * 4, s[0],
								s[1], destination, d[0] * 4, d[0], d[1], factor, factor, opacity);
							bool intact = true;
							for (int32 i = 0; i < kGuard; i++)
								intact = intact && guarded[i] == kGuardWord
									&& guarded[kGuard + d[0] * d[1] + i] == kGuardWord;
							EXPECT_TRUE(intact)
								<< mode << " " << s[0] << "x" << s[1] << " -> " << d[0] << "x"
								<< d[1] << " q" << quality << " f" << factor;
						}
					}
				}
			}
		}
	}
}

TEST(ClipExtremesTest, RetainedListItemsAtFarOffsetsStayInside)
{
	std::vector<uint32> tile(3 * 2, 0xFF00FF00);
	const PBitmap source(PRect(0, 0, 3, 2), 4, tile.data());
	const float offsets[] = {-1e9f, -3, 0, 7.5f, 1e9f, kInf, kNaN};
	const PRect listBounds[] = {PRect(5, -3, 21, 9), PRect(-1e9f, -1e9f, 1e9f, 1e9f), PRect()};
	for (float a : offsets) {
		// Taking a and b from the same table in both orders yields items whose left lies right of
		// their right, as well as empty and NaN extents.
		for (float b : offsets) {
			PDirectRenderer list;
			list.AddPixel(a, 0, b, kAnchorEnd, 0xFFFF0000, 0);
			list.AddHorizontalLine(a, 0, b, 0, b, kAnchorEnd, 0x80FF0000, 1);
			list.AddVerticalLine(b, kAnchorCentre, a, 0, b, kAnchorEnd, 0xFFFF0000, 0);
			list.AddLine(a, 0, b, 0, b, kAnchorEnd, a, kAnchorEnd, 0xFFFF0000, 1);
			list.AddFrame(a, 0, a, 0, b, kAnchorEnd, b, kAnchorEnd, 0x80FF0000, 1);
			list.AddRect(a, kAnchorPercent | 50, b, 0, b, kAnchorEnd, a, kAnchorEnd, 0xFFFF0000, 0);
			list.AddEdges(a, 0, b, 0, b, kAnchorEnd, a, kAnchorEnd, 1, 2, 3, 4, 0);
			list.AddCorners(b, 0, a, 0, a, kAnchorEnd, b, kAnchorEnd, 1, 2, 3, 4, 0);
			list.AddLinearGradient(a, 0, b, 0, b, kAnchorEnd, a, kAnchorEnd, 0xFF000000, 0xFFFFFFFF,
				a, 0, b, 0, b, kAnchorEnd, a, kAnchorEnd, 0);
			list.AddBitmap(a, kAnchorCentre, b, kAnchorCentre, &source, true, 0);
			list.AddGradientTrapezoid(a, 0, 0, 0, b, kAnchorEnd, 4, 0, 0xFF000000, 0xFFFFFFFF, b,
				0);
			// References past the last item and to the item itself.
			list.AddRect(a, AnchorItem(40), b, kAnchorSelf, b, kAnchorEnd | AnchorItem(30), a,
				kAnchorEnd, 0xFF0000FF, 0);
			for (const PRect& bounds : listBounds) {
				// SetBounds resolves the anchors only when the bounds differ, and neighbouring
				// entries of listBounds do differ. The items are therefore placed anew here,
				// without a call to ResolveAnchors.
				list.SetBounds(bounds);
				for (const PRect& valid : kBoundsCases) {
					GuardedCanvas canvas(valid);
					list.Draw(&canvas.bitmap);
					EXPECT_TRUE(canvas.GuardsIntact());
					EXPECT_EQ(canvas.ChangedOutside(Drawable(canvas.bitmap)), 0) << a << " " << b;
				}
			}
		}
	}
}
