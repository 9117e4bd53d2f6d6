// The dashed drag outline: drawing with its saved pixels, and erasing.
#include "LaneSelection.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "graphics/PBitmap.h"

namespace {

constexpr uint32 kDashColour = 0xFF000000;
// A pixel is part of a dash while this bit of its phase is set: two on, two off.
constexpr uint32 kDashBit = 0x2;

// Dash pixels an outline of the size needs at most: half the walk around its whole-pixel
// corners, which truncation may move by a pixel each way, and the two a pattern can gain.
int32 OutlinePixels(float width, float height)
{
	const double walk = 2.0 * (std::fabs((double)width) + std::fabs((double)height) + 2.0);
	if (!(walk < 1e9))
		return -1;
	return (int32)(walk / 2.0) + 4;
}

}  // namespace

LaneSelection::LaneSelection() :
	fVisible(0),
	fDrawn(0),
	fGrab{0, 0},
	fPointer{0, 0},
	fDrawnRect{0, 0, 0, 0},
	fComputedRect{0, 0, 0, 0},
	fDrawingPhase(0),
	fDashCounter(0),
	fSaveBuffer(new (std::nothrow) uint32[kDefaultSavePixels]),
	fSaveCapacity(fSaveBuffer != nullptr ? kDefaultSavePixels : 0),
	fWritePosition(0),
	fRunningPhase(0),
	fSize{0, 0}
{
}

LaneSelection::~LaneSelection() = default;

void LaneSelection::BeginMove(float left, float top, float right, float bottom, float x, float y)
{
	fDrawnRect[0] = left;
	fDrawnRect[1] = top;
	fDrawnRect[2] = right;
	fDrawnRect[3] = bottom;
	fSize[0] = right - left;
	fSize[1] = bottom - top;
	fGrab[0] = x - left;
	fGrab[1] = y - top;
	fPointer[0] = x;
	fPointer[1] = y;
	// An outline larger than any window stays undrawn: Draw checks it against the bitmap.
	const int32 needed = OutlinePixels(fSize[0], fSize[1]);
	if (needed > fSaveCapacity) {
		std::unique_ptr<uint32[]> grown(new (std::nothrow) uint32[needed]);
		if (grown != nullptr) {
			fSaveBuffer = std::move(grown);
			fSaveCapacity = needed;
			fDrawn = 0;
		}
	}
	Update();
}

void LaneSelection::MoveTo(float x, float y)
{
	fPointer[0] = x;
	fPointer[1] = y;
	Update();
}

void LaneSelection::Update()
{
	fComputedRect[0] = fPointer[0] - fGrab[0];
	fComputedRect[1] = fPointer[1] - fGrab[1];
	fComputedRect[2] = fComputedRect[0] + fSize[0];
	fComputedRect[3] = fComputedRect[1] + fSize[1];
}

template <typename Visit>
void LaneSelection::_WalkLine(PBitmap* bitmap, int32 x1, int32 y1, int32 x2, int32 y2, Visit visit)
{
	if (x1 != x2 && y1 != y2)
		return;
	uint32* pixels = bitmap->Pixels();
	const int32 stride = bitmap->Width();
	const int32 dx = x2 > x1 ? 1 : (x2 < x1 ? -1 : 0);
	const int32 dy = y2 > y1 ? 1 : (y2 < y1 ? -1 : 0);
	const int32 steps = x1 != x2 ? std::abs(x2 - x1) : std::abs(y2 - y1);
	int32 x = x1, y = y1;
	for (int32 i = 0; i < steps; i++, x += dx, y += dy) {
		if ((fRunningPhase & kDashBit) != 0)
			visit(&pixels[(int64)y * stride + x]);
		fRunningPhase++;
	}
}

void LaneSelection::DrawDashedLine(PBitmap* bitmap, int32 x1, int32 y1, int32 x2, int32 y2)
{
	_WalkLine(bitmap, x1, y1, x2, y2, [this](uint32* pixel) {
		// A pixel that finds the buffer full is left alone: whatever is drawn can be put back.
		if (fWritePosition >= fSaveCapacity)
			return;
		fSaveBuffer[fWritePosition++] = *pixel;
		*pixel = kDashColour;
	});
}

void LaneSelection::RestoreLine(PBitmap* bitmap, int32 x1, int32 y1, int32 x2, int32 y2)
{
	_WalkLine(bitmap, x1, y1, x2, y2, [this](uint32* pixel) {
		if (fWritePosition < fSaveCapacity)
			*pixel = fSaveBuffer[fWritePosition++];
	});
}

void LaneSelection::Draw(PBitmap* bitmap)
{
	if (fVisible == 0 || bitmap == nullptr || bitmap->Pixels() == nullptr)
		return;
	fDrawn = 1;
	fWritePosition = 0;
	fDrawingPhase = fRunningPhase = fDashCounter;
	for (int32 i = 0; i < 4; i++)
		fDrawnRect[i] = fComputedRect[i];
	const float* r = fDrawnRect;
	const float width = (float)bitmap->Width();
	const float height = (float)bitmap->Height();
	// Every corner inside the bitmap (the rectangle may come turned around).
	const bool inside = r[0] >= 0 && r[1] >= 0 && r[2] >= 0 && r[3] >= 0 && r[0] < width
		&& r[2] < width && r[1] < height && r[3] < height;
	if (!inside || OutlinePixels(r[2] - r[0], r[3] - r[1]) > fSaveCapacity) {
		fDrawn = 0;
		return;
	}
	const int32 left = (int32)r[0];
	const int32 top = (int32)r[1];
	const int32 right = (int32)r[2];
	const int32 bottom = (int32)r[3];
	DrawDashedLine(bitmap, left, top, right, top);
	DrawDashedLine(bitmap, right, top, right, bottom);
	DrawDashedLine(bitmap, right, bottom, left, bottom);
	DrawDashedLine(bitmap, left, bottom, left, top);
}

void LaneSelection::Erase(PBitmap* bitmap)
{
	if (fDrawn == 0 || bitmap == nullptr || bitmap->Pixels() == nullptr)
		return;
	fWritePosition = 0;
	fRunningPhase = fDrawingPhase;
	const int32 left = (int32)fDrawnRect[0];
	const int32 top = (int32)fDrawnRect[1];
	const int32 right = (int32)fDrawnRect[2];
	const int32 bottom = (int32)fDrawnRect[3];
	RestoreLine(bitmap, left, top, right, top);
	RestoreLine(bitmap, right, top, right, bottom);
	RestoreLine(bitmap, right, bottom, left, bottom);
	RestoreLine(bitmap, left, bottom, left, top);
	fDrawn = 0;
}
