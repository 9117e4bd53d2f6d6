// The toolbar pictures, drawn with shapes whose edges are smoothed by sampling each pixel 4 x 4
// times.
#include "ToolbarIcons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "graphics/PBitmap.h"

namespace {

// Draws the toolbar icons in code and hands out their bitmaps. The first call of ToolbarIconBitmap
// builds a table of all icons; Make looks up each one's recipe, creates a clear canvas of the
// recipe's size and runs its draw function. Those functions combine a few shapes of Icon, each of
// which is only a test for whether a point lies inside. Fill samples that test and _Blend mixes
// the colour into the pixel. Coordinates are in pixels with y growing downwards, and later shapes
// cover earlier ones, so the order of calls matters.
constexpr int32 kSamples = 4;

// Shades of the pictures: dark strokes for the light toolbar, the active state in blue, record
// in red.
constexpr uint32 kInk = 0xFF2E3440;
constexpr uint32 kSoft = 0xFF6B7385;
constexpr uint32 kActive = 0xFF1E6FD9;
constexpr uint32 kRecord = 0xFFD23B3B;
constexpr uint32 kRecordLit = 0xFFFF4A3A;
constexpr uint32 kGrey = 0xFFA0A4AC;
constexpr uint32 kPaper = 0xFFF4F6FA;
constexpr uint32 kGreen = 0xFF2F9E55;

// One picture: its pixels (straight alpha) and the bitmap over them.
class Icon {
public:
	Icon(int32 width, int32 height) :
		fWidth(width),
		fHeight(height),
		fPixels(new uint32[(size_t)(width * height)]()),
		fBitmap(PRect(0, 0, (float)width, (float)height), 4, fPixels.get())
	{
	}

	const PBitmap* Bitmap() const { return &fBitmap; }

	// Paints colour over every pixel by the share of its samples inside the shape.
	void Fill(const std::function<bool(float x, float y)>& inside, uint32 colour)
	{
		for (int32 y = 0; y < fHeight; y++) {
			for (int32 x = 0; x < fWidth; x++) {
				int32 hits = 0;
				// Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on both axes. Only
				// pixels of the canvas are visited, so a shape reaching past it is cut off.
				for (int32 sy = 0; sy < kSamples; sy++) {
					for (int32 sx = 0; sx < kSamples; sx++)
						hits += inside(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples);
				}
				if (hits > 0)
					_Blend(&fPixels[(size_t)y * (size_t)fWidth + (size_t)x], colour,
						(float)hits / (kSamples * kSamples));
			}
		}
	}
	void Rect(float l, float t, float r, float b, uint32 colour)
	{
		// Left and top edges belong to the shape, right and bottom do not, so touching rectangles
		// never share a sample. An edge may fall within a pixel: a bar from y 8 to 8.8 takes three
		// of the four sample rows and covers 0.75.
		Fill([=](float x, float y) { return x >= l && x < r && y >= t && y < b; }, colour);
	}
	void RoundRect(float l, float t, float r, float b, float radius, uint32 colour)
	{
		Fill(
			[=](float x, float y) {
				if (x < l || x >= r || y < t || y >= b)
					return false;
				// (cx, cy) is the nearest point of the rectangle shrunk by the radius. Along the
				// middle the distance stays within the radius; only at the corners does the limit
				// round the shape. Both sides must be at least twice the radius, or std::clamp
				// gets its bounds in the wrong order.
				const float cx = std::clamp(x, l + radius, r - radius);
				const float cy = std::clamp(y, t + radius, b - radius);
				return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
			},
			colour);
	}
	void Circle(float cx, float cy, float radius, uint32 colour)
	{
		Fill([=](float x, float y) { return Square(x - cx) + Square(y - cy) <= radius * radius; },
			colour);
	}
	void Ring(float cx, float cy, float radius, float width, uint32 colour)
	{
		Fill(
			[=](float x, float y) {
				const float d = std::sqrt(Square(x - cx) + Square(y - cy));
				// The width is measured inwards, so a ring with a circle's radius lies on that
				// circle's rim.
				return d <= radius && d >= radius - width;
			},
			colour);
	}
	void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32 colour)
	{
		Fill(
			[=](float x, float y) {
				const float a = Side(x, y, x1, y1, x2, y2);
				const float b = Side(x, y, x2, y2, x3, y3);
				const float c = Side(x, y, x3, y3, x1, y1);
				// Accepting all signs positive or all negative lets callers give the corners in
				// either direction; a point on an edge counts as inside.
				return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
			},
			colour);
	}
	void Line(float x1, float y1, float x2, float y2, float width, uint32 colour)
	{
		Fill(
			[=](float x, float y) {
				const float dx = x2 - x1, dy = y2 - y1;
				// This is the squared length, which is what the projection divides by; a line of
				// no length becomes a dot.
				const float length = dx * dx + dy * dy;
				float t = length > 0 ? ((x - x1) * dx + (y - y1) * dy) / length : 0;
				// Holding t between the two ends gives the line round caps that reach half its
				// width past each end. Lines that share an end point therefore join without a gap.
				t = std::clamp(t, 0.0f, 1.0f);
				return Square(x - (x1 + t * dx)) + Square(y - (y1 + t * dy)) <= width * width / 4;
			},
			colour);
	}

private:
	static float Square(float value) { return value * value; }
	static float Side(float x, float y, float ax, float ay, float bx, float by)
	{
		// A cross product: its sign tells on which side of the line from a to b the point lies,
		// and 0 means on it.
		return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
	}
	static void _Blend(uint32* pixel, uint32 colour, float cover)
	{
		const float a = cover * (float)(colour >> 24) / 255.0f;
		const float under = (float)(*pixel >> 24) / 255.0f;
		// Alpha of the colour laid over what is already there. Half cover of an opaque colour on a
		// clear pixel gives 0.5, stored as 128.
		const float out = a + under * (1 - a);
		// Nothing to show, and the mix below would divide by zero.
		if (out <= 0)
			return;
		uint32 result = (uint32)std::lround(out * 255.0f) << 24;
		for (int32 shift = 0; shift <= 16; shift += 8) {
			const float c = (float)((colour >> shift) & 0xFF);
			const float u = (float)((*pixel >> shift) & 0xFF);
			// Each part is weighted by its alpha, then divided by the total because pixels hold
			// straight alpha. On a clear pixel the colour thus comes out unchanged, whatever the
			// cover.
			const float mixed = (c * a + u * under * (1 - a)) / out;
			// The clamp keeps a rounding error above 255 from carrying into the neighbouring
			// channel.
			result |= (uint32)std::lround(std::clamp(mixed, 0.0f, 255.0f)) << shift;
		}
		*pixel = result;
	}

	int32 fWidth;
	int32 fHeight;
	// Must stay declared before fBitmap, which is constructed over this memory and is destroyed
	// before it is freed.
	std::unique_ptr<uint32[]> fPixels;
	PBitmap fBitmap;
};

void Stop(Icon* icon, uint32 colour)
{
	icon->RoundRect(4, 4, 15, 15, 1.5f, colour);
}

void Play(Icon* icon, uint32 colour)
{
	icon->Triangle(5, 3, 16, 9.5f, 5, 16, colour);
}

void Record(Icon* icon, uint32 colour)
{
	icon->Circle(9.5f, 9.5f, 5.5f, colour);
}

// A bracketed region with a play triangle inside.
void PlaySelection(Icon* icon, uint32 colour)
{
	icon->Rect(3, 2, 5, 13, colour);
	icon->Rect(3, 2, 7, 4, colour);
	icon->Rect(3, 11, 7, 13, colour);
	icon->Rect(25, 2, 27, 13, colour);
	icon->Rect(23, 2, 27, 4, colour);
	icon->Rect(23, 11, 27, 13, colour);
	icon->Triangle(11, 3.5f, 20, 7.5f, 11, 11.5f, colour);
}

// Two arrows chasing each other round a loop.
void Loop(Icon* icon, uint32 colour)
{
	icon->Line(8, 4, 22, 4, 2, colour);
	icon->Line(8, 11, 22, 11, 2, colour);
	icon->Line(5, 7.5f, 8, 4, 2, colour);
	icon->Line(5, 7.5f, 8, 11, 2, colour);
	icon->Line(25, 7.5f, 22, 4, 2, colour);
	icon->Line(25, 7.5f, 22, 11, 2, colour);
	// The arrowheads point right on the top line and left on the bottom one, so the loop runs
	// clockwise.
	icon->Triangle(20, 1, 24, 4, 20, 7, colour);
	icon->Triangle(10, 8, 6, 11, 10, 14, colour);
}

void Metronome(Icon* icon)
{
	icon->Triangle(15, 3, 24, 27, 6, 27, kInk);
	// The smaller light triangle leaves only a rim of the dark one; the scale and the pendulum
	// must come after it.
	icon->Triangle(15, 6.5f, 21, 24, 9, 24, kPaper);
	icon->Rect(9, 19, 21, 20.5f, kSoft);
	icon->Line(15, 22, 21.5f, 6, 2, kActive);
	icon->Circle(19.5f, 11, 2.2f, kActive);
}

// Five staff lines with notes climbing them.
void Scales(Icon* icon)
{
	for (int32 i = 0; i < 5; i++)
		icon->Rect(3, 8 + 3.5f * i, 27, 8.8f + 3.5f * i, kSoft);
	const float notes[][2] = {{7, 22}, {12, 19}, {17, 15.5f}, {22, 12}};
	for (const auto& note : notes)
		icon->Circle(note[0], note[1], 2.1f, kInk);
}

// Three stacked note heads on a stem: a chord.
void Chords(Icon* icon)
{
	// Heads of radius 3 centred at x 12 just touch the stem at x 15.
	for (int32 i = 0; i < 3; i++)
		icon->Circle(12, 22 - 5.0f * i, 3, kInk);
	icon->Line(15, 22, 15, 4, 1.5f, kInk);
	icon->Rect(19, 5, 27, 7, kActive);
	icon->Rect(19, 10, 25, 12, kActive);
}

// Chord boxes in a row with arrows between them.
void Progressions(Icon* icon)
{
	for (int32 i = 0; i < 3; i++)
		icon->RoundRect(2 + 9.5f * i, 10, 9 + 9.5f * i, 20, 1.5f, i == 1 ? kActive : kInk);
}

// A little piano roll: bars of notes.
void Phrases(Icon* icon)
{
	icon->RoundRect(2, 4, 28, 26, 2, kPaper);
	// Each entry is left, right, top; each bar is 3 pixels high.
	const float bars[][3] = {{4, 8, 18}, {10, 14, 10}, {16, 20, 15}, {20, 26, 6}};
	for (const auto& bar : bars)
		icon->Rect(bar[0], bar[2], bar[1], bar[2] + 3, kInk);
	icon->Line(3, 24, 27, 24, 1, kSoft);
}

// A wave bent by a knob: variations of a phrase.
void Variations(Icon* icon)
{
	float lastX = 3, lastY = 15;
	for (int32 i = 1; i <= 24; i++) {
		const float x = 3 + i;
		// One and a half waves over 24 steps, swinging 7 pixels about y 15: step 4 is the first
		// crest at y 8, and step 24 ends back at 15.
		const float y = 15 - 7 * std::sin((float)i / 24 * 6.2832f * 1.5f);
		icon->Line(lastX, lastY, x, y, 2, kInk);
		lastX = x;
		lastY = y;
	}
	icon->Circle(22, 23, 4, kActive);
}

// Piano keys.
void Instruments(Icon* icon)
{
	icon->RoundRect(3, 6, 27, 25, 1.5f, kInk);
	for (int32 i = 0; i < 5; i++)
		icon->Rect(4.5f + 4.5f * i, 7.5f, 8 + 4.5f * i, 23.5f, kPaper);
	// The dark keys are centred on the gaps between light keys at x 8.5, 13 and 22. The gap at
	// 17.5 has none, as between E and F on a piano.
	for (float x : {7.0f, 11.5f, 20.5f})
		icon->Rect(x, 7.5f, x + 3, 16, kInk);
}

void File(Icon* icon)
{
	icon->Triangle(21, 3, 27, 9, 21, 9, kSoft);
	icon->Fill(
		[](float x, float y) {
			// The last condition cuts the top right corner along the diagonal from (21, 3) to (27,
			// 9), which the second outline stroke then follows.
			return x >= 6 && x < 27 && y >= 3 && y < 29
				&& !(x >= 21 && y < 9 && (x - 21) > (y - 3));
		},
		kPaper);
	icon->Line(6, 3, 21, 3, 1.5f, kInk);
	icon->Line(21, 3, 27, 9, 1.5f, kInk);
	icon->Line(27, 9, 27, 29, 1.5f, kInk);
	icon->Line(27, 29, 6, 29, 1.5f, kInk);
	icon->Line(6, 29, 6, 3, 1.5f, kInk);
	for (int32 i = 0; i < 4; i++)
		icon->Rect(10, 13 + 4.0f * i, 23, 14.5f + 4.0f * i, kSoft);
}

// Sections of a song laid out as blocks of two sizes.
void Structure(Icon* icon)
{
	icon->RoundRect(3, 6, 29, 12, 1.5f, kInk);
	icon->RoundRect(3, 14, 15, 20, 1.5f, kActive);
	icon->RoundRect(17, 14, 29, 20, 1.5f, kActive);
	for (int32 i = 0; i < 4; i++)
		icon->RoundRect(3 + 6.5f * i, 22, 8 + 6.5f * i, 27, 1, kSoft);
}

// Lanes gathered into one.
void Group(Icon* icon, uint32 colour)
{
	for (int32 i = 0; i < 3; i++)
		icon->RoundRect(3, 6 + 5.0f * i, 14, 9 + 5.0f * i, 1, kSoft);
	// Only the connecting lines and the box take the colour of the state; the lanes look the same
	// in both icons.
	icon->Line(15, 7.5f, 19, 15, 1.5f, colour);
	icon->Line(15, 17.5f, 19, 15, 1.5f, colour);
	icon->RoundRect(19, 9, 29, 21, 2, colour);
	icon->Rect(21, 12, 27, 13.5f, kPaper);
	icon->Rect(21, 16, 25, 17.5f, kPaper);
}

void PhraseMode(Icon* icon)
{
	icon->RoundRect(2, 8, 17, 16, 2, kActive);
	icon->RoundRect(12, 18, 30, 26, 2, kInk);
}

void NoteMode(Icon* icon)
{
	icon->RoundRect(2, 4, 30, 28, 2, kPaper);
	const float notes[][3] = {{5, 11, 20}, {12, 17, 14}, {18, 23, 17}, {23, 28, 9}};
	for (const auto& note : notes)
		icon->RoundRect(note[0], note[2], note[1], note[2] + 3, 1, kActive);
}

void Envelope(Icon* icon, uint32 colour)
{
	const float points[][2] = {{3, 24}, {9, 8}, {17, 14}, {23, 11}, {29, 24}};
	// The bound 5 is the number of points and must change with the array. The dots come after the
	// lines so that they lie on top.
	for (int32 i = 0; i + 1 < 5; i++)
		icon->Line(points[i][0], points[i][1], points[i + 1][0], points[i + 1][1], 2, colour);
	for (const auto& point : points)
		icon->Circle(point[0], point[1], 2, kInk);
}

void Help(Icon* icon)
{
	icon->Circle(16, 8, 7, kPaper);
	icon->Ring(16, 8, 7, 1.5f, kInk);
	icon->Line(13.5f, 6, 16, 3.8f, 1.6f, kInk);
	icon->Line(16, 3.8f, 18.5f, 6, 1.6f, kInk);
	icon->Line(18.5f, 6, 16, 8.5f, 1.6f, kInk);
	icon->Line(16, 8.5f, 16, 10, 1.6f, kInk);
	icon->Circle(16, 12.3f, 1, kInk);
}

void KeyboardHelp(Icon* icon)
{
	icon->RoundRect(4, 2, 28, 14, 2, kInk);
	for (int32 row = 0; row < 2; row++) {
		for (int32 i = 0; i < 5; i++)
			icon->Rect(6.5f + 4.2f * i, 4 + 4.0f * row, 9.5f + 4.2f * i, 6.5f + 4.0f * row, kPaper);
	}
	icon->Rect(10, 11.5f, 22, 12.8f, kPaper);
}

// The size of an icon and how it is drawn.
struct IconRecipe {
	int32 index;
	int32 width;
	int32 height;
	// A plain function pointer, so the lambdas in the table cannot capture anything; they only fix
	// the colour.
	void (*draw)(Icon* icon);
};

// The order is free, as Make searches by index. Each size must leave room for the coordinates its
// draw function uses.
const IconRecipe kRecipes[] = {
	{kIconStop, 19, 19, [](Icon* icon) { Stop(icon, kInk); }},
	{kIconStopActive, 19, 19, [](Icon* icon) { Stop(icon, kActive); }},
	{kIconPlay, 19, 19, [](Icon* icon) { Play(icon, kInk); }},
	{kIconPlayActive, 19, 19, [](Icon* icon) { Play(icon, kGreen); }},
	{kIconRecord, 19, 19, [](Icon* icon) { Record(icon, kRecord); }},
	{kIconRecordActive, 19, 19, [](Icon* icon) { Record(icon, kRecordLit); }},
	{kIconRecordDisabled, 19, 19, [](Icon* icon) { Record(icon, kGrey); }},
	{kIconPlaySelection, 30, 15, [](Icon* icon) { PlaySelection(icon, kInk); }},
	{kIconPlaySelectionDisabled, 30, 15, [](Icon* icon) { PlaySelection(icon, kGrey); }},
	{kIconLoop, 30, 15, [](Icon* icon) { Loop(icon, kInk); }},
	{kIconLoopActive, 30, 15, [](Icon* icon) { Loop(icon, kActive); }},
	{kIconMetronome, 30, 30, Metronome},
	{kIconScales, 30, 30, Scales},
	{kIconChords, 30, 30, Chords},
	{kIconProgressions, 30, 30, Progressions},
	{kIconPhrases, 30, 30, Phrases},
	{kIconVariations, 30, 30, Variations},
	{kIconInstruments, 30, 30, Instruments},
	{kIconFile, 32, 32, File},
	{kIconStructure, 32, 32, Structure},
	{kIconGroup, 32, 32, [](Icon* icon) { Group(icon, kInk); }},
	{kIconGroupActive, 32, 32, [](Icon* icon) { Group(icon, kActive); }},
	{kIconPhraseMode, 32, 32, PhraseMode},
	{kIconNoteMode, 32, 32, NoteMode},
	{kIconGlobalEnvelopeMode, 32, 32, [](Icon* icon) { Envelope(icon, kInk); }},
	{kIconTrackEnvelopeMode, 32, 32, [](Icon* icon) { Envelope(icon, kActive); }},
	{kIconFifthMode, 30, 29, [](Icon* icon) { icon->RoundRect(3, 3, 27, 26, 3, kSoft); }},
	{kIconMouseHelp, 32, 16, Help},
};

std::unique_ptr<Icon> Make(int32 index)
{
	for (const IconRecipe& recipe : kRecipes) {
		if (recipe.index == index) {
			auto icon = std::make_unique<Icon>(recipe.width, recipe.height);
			recipe.draw(icon.get());
			return icon;
		}
	}
	// The keyboard help, and any index the table does not have.
	auto icon = std::make_unique<Icon>(32, 16);
	KeyboardHelp(icon.get());
	return icon;
}

struct IconTable {
	IconTable()
	{
		// Make never returns null, so each entry holds an icon.
		for (int32 i = 0; i < kToolbarIconCount; i++)
			icons[i] = Make(i);
	}
	std::unique_ptr<Icon> icons[kToolbarIconCount];
};

}  // namespace

const PBitmap* ToolbarIconBitmap(int32 icon)
{
	// Built once, on the first call and even for an index out of range, then kept until the
	// program ends. The bitmaps handed out belong to the table and must not be freed by callers.
	static const IconTable sTable;
	if (icon < 0 || icon >= kToolbarIconCount)
		return nullptr;
	return sTable.icons[icon]->Bitmap();
}
