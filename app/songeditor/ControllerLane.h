// The song view's editor of controller lanes: ticks and values mapped to lane positions and
// back, the point under the pointer, and the tool drag that draws, scales, offsets and selects
// a lane's points while the left button is held.
#pragma once

#include "framework/PPoint.h"
#include "framework/PTypes.h"

class MIDIController;
class SongView;
struct SongViewLane;

// The lane tools (the lane context menu chooses one).
enum LaneEditMode : int32 {
	kLaneModePoints = 0,
	kLaneModeFreehandSet = 1,
	kLaneModeFreehandReplace = 2,
	kLaneModeLineSet = 3,
	kLaneModeLineReplace = 4,
	kLaneModeExponentialSet = 5,
	kLaneModeExponentialReplace = 6,
	kLaneModeCurveSet = 7,
	kLaneModeCurveReplace = 8,
	kLaneModeScaleSelection = 9,
	kLaneModeOffsetSelection = 10,
};

// The point under a position: its index (-1 none) and its squared distance in pixels.
struct LanePointHit {
	int32 index = -1;
	float distance = 1e9f;
};

// One per song view, on the window's thread. It keeps the tool and the grid; the lane records
// are the view's and are never kept past a call.
class ControllerLane {
public:
	static constexpr float kHitDistance = 25.0f;
	// The polling pause of the tool drag, microseconds.
	static constexpr int32 kToolPause = 10000;
	static constexpr uint32 kOverlayLineColour = 0xFFFF9600;
	static constexpr uint32 kLabelColour = 0xFF888888;

	explicit ControllerLane(SongView* view);

	int32 EditMode() const { return fEditMode; }
	void SetEditMode(int32 mode) { fEditMode = mode; }
	// Ticks: 256, 128, ... 1.
	int32 SnapTicks() const { return fSnapTicks; }
	void SetSnapTicks(int32 ticks) { fSnapTicks = ticks; }

	// Lane content coordinates. A lane whose range is empty, or that is 5 pixels high or
	// less, maps every value to its bottom and every position to its minimum.
	void EventToPoint(const SongViewLane& lane, int32 tick, float value, float* x, float* y,
		float* yFraction) const;
	void PointToEvent(const SongViewLane& lane, float x, float y, int32* tick, float* value) const;
	// The controller point nearest to x among those left of it and the first right of it,
	// measured horizontally.
	LanePointHit FindNearestPoint(const SongViewLane& lane, float x, float y) const;

	// The drag of the tools from a press at where (content coordinates) until the left button
	// is let go: reads the pointer through the tracking input, changes the lane's points,
	// writes the velocity lane back into the notes and records one history step.
	void DragTool(const SongViewLane& lane, PPoint where);

private:
	struct Drag;

	void _SelectionDrag(const SongViewLane& lane, PPoint where, Drag* drag);
	void _ScaleOrOffset(const SongViewLane& lane, Drag* drag);
	void _Draw(const SongViewLane& lane, Drag* drag);
	void _Apply(MIDIController* controller, int32 t1, float v1, int32 t2, float v2, Drag* drag);
	void _Release(const SongViewLane& lane, const Drag& drag, const char* history);
	void _Redraw();
	PPoint _ContentPoint(PPoint window) const;
	PPoint _WindowPoint(PPoint content) const;
	PPoint _Clamp(const SongViewLane& lane, PPoint window, bool clampX) const;

	SongView* fView;
	int32 fEditMode;
	int32 fSnapTicks;
};
