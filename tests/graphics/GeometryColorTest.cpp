// Tests of points, rectangles, colours, their archives and the RGB, HSV and HLS conversions.
#include <gtest/gtest.h>

#include "PColor.h"
#include "PMessage.h"
#include "PRect.h"

namespace {

// Compares edge by edge because PRect's own equality treats two invalid rectangles as the same, so
// EXPECT_EQ could not tell (0, 0, -1, -1) from another invalid result.
void ExpectRect(const PRect& r, float l, float t, float rr, float b)
{
	EXPECT_FLOAT_EQ(r.left, l);
	EXPECT_FLOAT_EQ(r.top, t);
	EXPECT_FLOAT_EQ(r.right, rr);
	EXPECT_FLOAT_EQ(r.bottom, b);
}

// Three 8-bit channels whose meaning depends on the test: red, green, blue; hue, saturation,
// value; or hue, lightness, saturation.
struct Triple {
	uint8 a, b, c;
};

}  // namespace

TEST(PointTest, ArithmeticAndComparison)
{
	const PPoint a(1, 2);
	const PPoint b(3, 5);
	EXPECT_EQ(a + b, PPoint(4, 7));
	EXPECT_EQ(b - a, PPoint(2, 3));
	EXPECT_EQ(a * 2.5f, PPoint(2.5f, 5));
	EXPECT_TRUE(a != PPoint(1, 3));
	EXPECT_EQ(PPoint(), OriginPoint);
	EXPECT_EQ(FarAwayPoint, PPoint(-8192, -8192));
}

TEST(RectTest, DefaultIsInvalidAndContainsNothing)
{
	const PRect r;
	ExpectRect(r, 0, 0, -1, -1);
	EXPECT_FALSE(r.IsValid());
	EXPECT_FALSE(r.Contains(PPoint(0, 0)));
}

TEST(RectTest, ContainsIncludesAllEdges)
{
	// The right and bottom edges belong to the rectangle, yet the width is right - left = 10, not
	// the 11 whole positions from 0 to 10.
	const PRect r(0, 0, 10, 10);
	EXPECT_TRUE(r.Contains(PPoint(10, 10)));
	EXPECT_TRUE(r.Contains(PPoint(0, 0)));
	EXPECT_FALSE(r.Contains(PPoint(10.5f, 5)));
	EXPECT_EQ(r.IntegerWidth(), 10);
}

TEST(RectTest, IntersectionAndUnion)
{
	// Rectangles that merely share the edge x = 10 do not intersect, although a zero-size
	// rectangle lying inside another does give a valid zero-size result.
	EXPECT_FALSE((PRect(0, 0, 10, 10) & PRect(10, 0, 20, 10)).IsValid());
	ExpectRect(PRect(0, 0, 10, 10) & PRect(5, 5, 5, 5), 5, 5, 5, 5);
	ExpectRect(PRect(0, 0, 10, 10) & PRect(5, -5, 20, 8), 5, 0, 10, 8);
	// An invalid operand on either side makes the union invalid, so a running union has to start
	// from a real rectangle and not from PRect().
	EXPECT_FALSE((PRect(0, 0, 10, 10) | PRect()).IsValid());
	EXPECT_FALSE((PRect() | PRect(0, 0, 10, 10)).IsValid());
	ExpectRect(PRect(0, 0, 10, 10) | PRect(5, -5, 20, 8), 0, -5, 20, 10);
}

TEST(RectTest, EqualityTreatsAllInvalidRectsAlike)
{
	EXPECT_TRUE(PRect() == PRect(5, 5, 1, 1));
	EXPECT_FALSE(PRect() == PRect(0, 0, 1, 1));
	EXPECT_FALSE(PRect(0, 0, 1, 1) == PRect());
	EXPECT_TRUE(PRect(0, 0, 1, 1) != PRect());
	EXPECT_TRUE(PRect(1, 2, 3, 4) == PRect(1, 2, 3, 4));
	EXPECT_TRUE(PRect(1, 2, 3, 4) != PRect(1, 2, 3, 5));
}

TEST(RectTest, SizesOfFractionalRects)
{
	// The true width is 9.7: IntegerWidth drops the fraction while PixelArea gives 10, so the area
	// is not the product of the integer sizes.
	const PRect r(0.5f, 0, 10.2f, 1);
	EXPECT_EQ(r.IntegerWidth(), 9);
	EXPECT_EQ(r.PixelArea(), 10);
	EXPECT_EQ(PRect(0, 0, 10, 10).IntegerHeight(), 10);
}

TEST(RectTest, InPlaceChangesReturnCopies)
{
	// Each call changes r and returns the result, so every expectation builds on the one before;
	// reordering the lines changes the numbers.
	PRect r(10, 10, 20, 30);
	ExpectRect(r.InsetBy(2, 3), 12, 13, 18, 27);
	ExpectRect(r.InsetByPoint(PPoint(-2, -3)), 10, 10, 20, 30);
	ExpectRect(r.OffsetBy(5, -5), 15, 5, 25, 25);
	ExpectRect(r.OffsetByPoint(PPoint(-5, 5)), 10, 10, 20, 30);
	ExpectRect(r.OffsetTo(0, 1), 0, 1, 10, 21);
	ExpectRect(r.OffsetToPoint(PPoint(3, 3)), 3, 3, 13, 23);
	ExpectRect(r, 3, 3, 13, 23);
	EXPECT_EQ(r.LeftTop(), PPoint(3, 3));
	EXPECT_EQ(r.RightTop(), PPoint(13, 3));
	EXPECT_EQ(r.LeftBottom(), PPoint(3, 23));
	EXPECT_EQ(r.RightBottom(), PPoint(13, 23));
}

TEST(RectTest, CenterInUsesOnlyTheContainerSize)
{
	PRect r(0, 0, 10, 10);
	// The container is 30 x 21, giving (30 - 10) / 2 = 10 and (21 - 10) / 2 = 5.5, cut to 5. Its
	// origin of (100, 100) is not added.
	ExpectRect(r.CenterIn(PRect(100, 100, 130, 121)), 10, 5, 20, 15);
}

TEST(ColorTest, WordsAndBytes)
{
	const PColor c(0xFF555BC9u);
	EXPECT_EQ(c.alpha, 255);
	EXPECT_EQ(c.red, 85);
	EXPECT_EQ(c.green, 91);
	EXPECT_EQ(c.blue, 201);
	EXPECT_EQ(c.ToARGB(), 0xFF555BC9u);
	// The constructor takes alpha last, while the packed word carries it in the top byte.
	EXPECT_EQ(PColor(1, 2, 3, 4).ToARGB(), 0x04010203u);
	PColor d;
	EXPECT_EQ(d.ToARGB(), 0u);
	d.SetARGB(0x80112233);
	EXPECT_EQ(d, PColor(0x11, 0x22, 0x33, 0x80));
	d.CopyFrom(ColorWhite);
	EXPECT_EQ(d.Copy(), ColorWhite);
	EXPECT_EQ(PColor::FromARGB(0xFF000000), ColorBlack);
	EXPECT_EQ(ColorLightGrey.ToARGB(), 0xFFE8E8E8u);
	// The transparent constant is white with alpha 0, so it does not equal a default colour, whose
	// word is 0.
	EXPECT_EQ(ColorTransparent.ToARGB(), 0x00FFFFFFu);
}

TEST(ColorTest, ArchiveRoundTrip)
{
	PMessage message(FourCC('c', 'o', 'l', 'r'));
	ASSERT_EQ(PColor(10, 20, 30, 40).Archive(&message), P_OK);
	int16 value = 0;
	ASSERT_EQ(message.FindInt16("green", &value), P_OK);
	EXPECT_EQ(value, 20);
	PColor back;
	ASSERT_EQ(back.Unarchive(&message), P_OK);
	EXPECT_EQ(back, PColor(10, 20, 30, 40));
	EXPECT_EQ(PColor().Archive(nullptr), P_BAD_VALUE);
}

TEST(ColorTest, UnarchiveWithAMissingFieldChangesNothing)
{
	PMessage message(FourCC('c', 'o', 'l', 'r'));
	message.AddInt16("red", 1);
	message.AddInt16("green", 2);
	message.AddInt16("blue", 3);
	// Alpha is the missing field. The nines differ from the archived 1, 2 and 3, so a field stored
	// before the failure was noticed would show.
	PColor c(9, 9, 9, 9);
	EXPECT_EQ(c.Unarchive(&message), P_BAD_VALUE);
	EXPECT_EQ(c, PColor(9, 9, 9, 9));
	EXPECT_EQ(c.Unarchive(nullptr), P_BAD_VALUE);
}

TEST(ColorConversionTest, RGBToHSV)
{
	// The hue circle spans 0 to 255, which puts green at 85 and blue at 170. (255, 0, 128) lies
	// 128/255 of a sixth before red: 255 - 42.5 x 128 / 255 = 233.67, cut to 233. Greys and black
	// have no hue and report 0.
	const struct {
		Triple rgb, hsv;
	} cases[] = {
		{{255, 0, 0}, {0, 255, 255}},
		{{0, 255, 0}, {85, 255, 255}},
		{{0, 0, 255}, {170, 255, 255}},
		{{255, 0, 128}, {233, 255, 255}},
		{{128, 128, 128}, {0, 0, 128}},
		{{0, 0, 0}, {0, 0, 0}},
	};
	for (const auto& c : cases) {
		Triple out;
		RGBToHSV(c.rgb.a, c.rgb.b, c.rgb.c, &out.a, &out.b, &out.c);
		EXPECT_EQ(out.a, c.hsv.a) << (int)c.rgb.a << "," << (int)c.rgb.b << "," << (int)c.rgb.c;
		EXPECT_EQ(out.b, c.hsv.b);
		EXPECT_EQ(out.c, c.hsv.c);
	}
}

TEST(ColorConversionTest, HSVToRGB)
{
	// With saturation 0 the hue must have no influence, so every channel equals the value.
	for (int h = 0; h < 256; h += 17) {
		for (int v = 0; v < 256; v += 51) {
			Triple out;
			HSVToRGB((uint8)h, 0, (uint8)v, &out.a, &out.b, &out.c);
			EXPECT_EQ(out.a, v);
			EXPECT_EQ(out.b, v);
			EXPECT_EQ(out.c, v);
		}
	}
	// Hues 0 and 255 both mean red, which closes the circle. In the last case the lowest channel
	// is 245 x 215 / 255 = 206.57, cut to 206.
	const struct {
		Triple hsv, rgb;
	} cases[] = {
		{{255, 255, 255}, {255, 0, 0}},
		{{0, 255, 255}, {255, 0, 0}},
		{{85, 255, 255}, {0, 255, 0}},
		{{170, 255, 255}, {0, 0, 255}},
		// A track colour: hue 39, saturation 40, value 245.
		{{39, 40, 245}, {245, 241, 206}},
	};
	for (const auto& c : cases) {
		Triple out;
		HSVToRGB(c.hsv.a, c.hsv.b, c.hsv.c, &out.a, &out.b, &out.c);
		EXPECT_EQ(out.a, c.rgb.a) << (int)c.hsv.a;
		EXPECT_EQ(out.b, c.rgb.b) << (int)c.hsv.a;
		EXPECT_EQ(out.c, c.rgb.c) << (int)c.hsv.a;
	}
}

TEST(ColorConversionTest, HLSBothWays)
{
	Triple hls;
	RGBToHLS(255, 0, 0, &hls.a, &hls.b, &hls.c);
	EXPECT_EQ(hls.a, 0);
	EXPECT_EQ(hls.b, 127);
	EXPECT_EQ(hls.c, 255);
	// Lightness 254.5 uses the divisor 511 - 255 - 254 = 2: 255 x 1 / 2.
	RGBToHLS(255, 254, 255, &hls.a, &hls.b, &hls.c);
	EXPECT_EQ(hls.b, 254);
	EXPECT_EQ(hls.c, 127);
	RGBToHLS(90, 90, 90, &hls.a, &hls.b, &hls.c);
	EXPECT_EQ(hls.a, 0);
	EXPECT_EQ(hls.b, 90);
	EXPECT_EQ(hls.c, 0);

	Triple rgb;
	HLSToRGB(0, 77, 0, &rgb.a, &rgb.b, &rgb.c);
	EXPECT_EQ(rgb.a, 77);
	EXPECT_EQ(rgb.b, 77);
	EXPECT_EQ(rgb.c, 77);
	// Hue 0, lightness 127, saturation 255: M2 = 127 x 510 / 65025, M1 = 127 / 127.5 - M2.
	HLSToRGB(0, 127, 255, &rgb.a, &rgb.b, &rgb.c);
	// Red does not survive a round trip: lightness 127.5 was cut to 127, and that brings back 254.
	EXPECT_EQ(rgb.a, 254);
	EXPECT_EQ(rgb.b, 0);
	EXPECT_EQ(rgb.c, 0);
}

TEST(ColorConversionTest, HueToChannelWrapsAndSegments)
{
	EXPECT_EQ(HueToChannel(0.0f, 1.0f, 100.0f), 255);
	EXPECT_EQ(HueToChannel(0.0f, 1.0f, 200.0f), 0);
	// 21.25 is half of the rising sixth; -233.75 wraps to the same hue.
	EXPECT_EQ(HueToChannel(0.0f, 1.0f, 21.25f), 127);
	EXPECT_EQ(HueToChannel(0.0f, 1.0f, 21.25f - 255.0f), 127);
	// 148.75 is the middle of the falling sixth from 127.5 to 170.
	EXPECT_EQ(HueToChannel(0.0f, 1.0f, 148.75f), 127);
}
