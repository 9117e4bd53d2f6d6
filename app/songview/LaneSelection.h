// The dashed outline of a phrase dragged outside the lanes: drawn straight into the window's
// back bitmap, saving every pixel it covers so that erasing puts them back, with a dash pattern
// that crawls one pixel per step.
#pragma once

#include <memory>

#include "framework/PTypes.h"

class PBitmap;

// Window thread, under the window's hierarchy lock (which guards the back bitmap). Made by the
// drag at its start and deleted at its end.
class LaneSelection {
public:
	LaneSelection();
	~LaneSelection();

	LaneSelection(const LaneSelection&) = delete;
	LaneSelection& operator=(const LaneSelection&) = delete;

	// The grabbed phrase's rectangle and the press point, window coordinates. The save buffer
	// is sized here for the outline of this rectangle: drawing it never allocates.
	void BeginMove(float left, float top, float right, float bottom, float x, float y);
	void MoveTo(float x, float y);
	// The computed rectangle: the pointer less the grab offset, of the rectangle's size.
	void Update();
	void SetVisible(bool visible) { fVisible = visible ? 1 : 0; }
	bool IsVisible() const { return fVisible != 0; }
	bool IsDrawn() const { return fDrawn != 0; }

	// Draws at the computed rectangle; an outline not wholly inside the bitmap is not drawn.
	void Draw(PBitmap* bitmap);
	// Puts back what the last Draw covered.
	void Erase(PBitmap* bitmap);
	void AdvanceDashPhase() { fDashCounter++; }

	// Horizontal and vertical lines only, end point excluded.
	void DrawDashedLine(PBitmap* bitmap, int32 x1, int32 y1, int32 x2, int32 y2);
	void RestoreLine(PBitmap* bitmap, int32 x1, int32 y1, int32 x2, int32 y2);

	// Pixels the save buffer holds.
	int32 SaveCapacity() const { return fSaveCapacity; }

private:
	static constexpr int32 kDefaultSavePixels = 4000;

	template <typename Visit>
	void _WalkLine(PBitmap* bitmap, int32 x1, int32 y1, int32 x2, int32 y2, Visit visit);

	uint8 fVisible;
	uint8 fDrawn;
	float fGrab[2];
	float fPointer[2];
	float fDrawnRect[4];
	float fComputedRect[4];
	uint32 fDrawingPhase;
	uint32 fDashCounter;
	std::unique_ptr<uint32[]> fSaveBuffer;
	int32 fSaveCapacity;
	int32 fWritePosition;
	uint32 fRunningPhase;
	// Width and height of the rectangle given to BeginMove.
	float fSize[2];
};
