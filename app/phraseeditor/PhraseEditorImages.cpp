// The accent marks and magnet icons, drawn once into pixel arrays of their own with 4 x 4
// samples per pixel for smooth edges.
#include "PhraseEditorImages.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "graphics/PBitmap.h"

namespace {

constexpr int32 kSamples = 4;

// The bitmaps are built on the pixel arrays beside them. Both live in one static object, so the
// pointers handed out stay usable while the program runs and callers must not free them.
struct SharedImages {
	uint32 accentPixels[kAccentMarkCount][kAccentMarkSize * kAccentMarkSize];
	uint32 magnetPixels[kMagnetIconCount][kMagnetIconSize * kMagnetIconSize];
	PBitmap accents[kAccentMarkCount];
	PBitmap magnets[kMagnetIconCount];
};

SharedImages sStore;
// Stays null until all pictures are finished. The release store in Make pairs with the acquire
// loads of the getters: whoever sees the pointer also sees the completed pixels.
std::atomic<const SharedImages*> sImages{nullptr};
std::once_flag sImagesMade;

// Scales each channel by 140/256, about 55 percent: 0xD8 is 216, and 216 * 140 >> 8 gives 118. The
// result is always opaque.
uint32 Darker(uint32 colour)
{
	const uint32 r = ((colour >> 16) & 0xFF) * 140 >> 8;
	const uint32 g = ((colour >> 8) & 0xFF) * 140 >> 8;
	const uint32 b = (colour & 0xFF) * 140 >> 8;
	return 0xFF000000 | r << 16 | g << 8 | b;
}

// The colour of a picture at a sample point, alpha 0 outside the shape.
typedef uint32 (*SampleFunction)(int32 kind, float x, float y);

uint32 AccentSample(int32 kind, float x, float y)
{
	static const uint32 kFills[kAccentMarkCount] = {0xFFFFFFFF, 0xFFC4C4C4, 0xFF5A5A5A, 0xFF000000};
	// Adding the two axis distances makes the shape a diamond around (8, 8). The fill reaches to
	// 5.5 and a black rim to 7.25: the point (8, 2) has distance 6 and falls on the rim.
	const float d = std::fabs(x - 8) + std::fabs(y - 8);
	if (d <= 5.5f)
		return kFills[kind];
	return d <= 7.25f ? 0xFF000000 : 0;
}

// A horseshoe whose legs run along u towards the opening, its bend centred at (7, 9).
uint32 MagnetSample(int32 kind, float x, float y)
{
	const bool upright = kind == kMagnetIconUpright;
	// One shape serves both directions. For the upright icon u grows as y falls, so the opening
	// points to the top; otherwise it points to the right.
	const float u = upright ? 18 - y : x;
	const float v = upright ? x : y;
	const float bendU = 7, middleV = 9, outer = 7.5f, inner = 3.0f, end = 16.5f;
	// across is the distance from the bend's centre or, along the legs, from the middle line. edge
	// is how far the sample lies inside the nearest outline, and is negative outside. With u = 7
	// and v = 3, across is 6 and edge is the smaller of 3 and 1.5.
	float across, edge;
	if (u <= bendU) {
		across = std::hypot(u - bendU, v - middleV);
		edge = std::fmin(across - inner, outer - across);
	} else {
		across = std::fabs(v - middleV);
		edge = std::fmin(std::fmin(across - inner, outer - across), end - u);
	}
	if (edge < 0 || u > end)
		return 0;
	uint32 colour;
	// Beyond 12.5 the legs get their light tips; the rest is grey when off, otherwise red on one
	// side of the middle and blue on the other.
	if (u > 12.5f)
		colour = kind == kMagnetIconOff ? 0xFFE4E4E4 : 0xFFD8D8D8;
	else if (kind == kMagnetIconOff)
		colour = 0xFF9A9A9A;
	else
		colour = v < middleV ? 0xFFD83030 : 0xFF3058D8;
	// Samples less than 0.8 inside the outline are darkened, which draws the contour.
	return edge < 0.8f ? Darker(colour) : colour;
}

void Render(uint32* pixels, int32 size, int32 kind, SampleFunction sample)
{
	for (int32 y = 0; y < size; y++) {
		for (int32 x = 0; x < size; x++) {
			uint32 covered = 0, red = 0, green = 0, blue = 0;
			for (int32 j = 0; j < kSamples; j++) {
				for (int32 i = 0; i < kSamples; i++) {
					// Samples are taken at the centres of the sub-squares, at 0.125, 0.375, 0.625
					// and 0.875 of the pixel.
					const uint32 c =
						sample(kind, x + (i + 0.5f) / kSamples, y + (j + 0.5f) / kSamples);
					if ((c >> 24) == 0)
						continue;
					covered++;
					red += (c >> 16) & 0xFF;
					green += (c >> 8) & 0xFF;
					blue += c & 0xFF;
				}
			}
			uint32 pixel = 0;
			if (covered > 0) {
				// Coverage goes into alpha alone, and the colour is averaged over the covered
				// samples only, so edges fade out without turning dark. With 8 of 16 samples
				// covered, alpha is 8 * 255 / 16 = 127.
				const uint32 alpha = covered * 255 / (kSamples * kSamples);
				pixel =
					alpha << 24 | (red / covered) << 16 | (green / covered) << 8 | (blue / covered);
			}
			pixels[y * size + x] = pixel;
		}
	}
}

void Make()
{
	for (int32 i = 0; i < kAccentMarkCount; i++) {
		Render(sStore.accentPixels[i], kAccentMarkSize, i, AccentSample);
		sStore.accents[i] =
			PBitmap(PRect(0, 0, kAccentMarkSize, kAccentMarkSize), 4, sStore.accentPixels[i]);
	}
	for (int32 i = 0; i < kMagnetIconCount; i++) {
		Render(sStore.magnetPixels[i], kMagnetIconSize, i, MagnetSample);
		sStore.magnets[i] =
			PBitmap(PRect(0, 0, kMagnetIconSize, kMagnetIconSize), 4, sStore.magnetPixels[i]);
	}
	// Must remain the last step, or a getter on another thread could hand out an unfinished
	// picture.
	sImages.store(&sStore, std::memory_order_release);
}

}  // namespace

void MakePhraseEditorImages()
{
	// Repeated calls do nothing, and a call made while another thread is still drawing waits until
	// it is done.
	std::call_once(sImagesMade, Make);
}

// Returns null for an unknown mark and also until MakePhraseEditorImages has run, so callers must
// check. Getting a picture never draws it.
const PBitmap* AccentMarkImage(int32 mark)
{
	const SharedImages* images = sImages.load(std::memory_order_acquire);
	if (images == nullptr || mark < 0 || mark >= kAccentMarkCount)
		return nullptr;
	return &images->accents[mark];
}

const PBitmap* MagnetImage(int32 icon)
{
	const SharedImages* images = sImages.load(std::memory_order_acquire);
	if (images == nullptr || icon < 0 || icon >= kMagnetIconCount)
		return nullptr;
	return &images->magnets[icon];
}
