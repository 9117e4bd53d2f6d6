// The song view's editor of controller lanes: ticks and values mapped to lane positions and
// back, the point under the pointer, and the tool drag that draws, scales, offsets and selects
// a lane's points while the left button is held.
#pragma once

#include <memory>

#include "framework/PPoint.h"
#include "framework/PTypes.h"
#include "phrases/ModificatorParam.h"

class MIDIController;
class PMenu;
class PMessage;
class SongView;
struct ControllerLaneTarget;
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

// The lane's parameter (a controller lane's definition, an envelope parameter with the
// envelope's own flags) and its points, for either kind of lane.
ModificatorParam LaneParameter(const SongViewLane& lane);
int32 CountLanePoints(const SongViewLane& lane);
bool GetLanePoint(const SongViewLane& lane, int32 index, int32* tick, float* value);
// The lane as the commands of app/edits name it.
ControllerLaneTarget LaneTarget(const SongViewLane& lane);

// The controller lane whose label marks the velocity lane.
constexpr const char* kVelocityLaneLabel = "Note On Velocity";

// The lane context menu's items, which BuildContextMenu makes and ApplyContextChoice carries out:
// the tool ("mode": a LaneEditMode), the whole controller lane selected or no selection, the grid
// ("q": ticks), the point nearest the press removed, and every point (those of the selection on a
// controller lane with one) removed.
constexpr uint32 kLaneMenuTool = FourCC('m', 'o', 'd', 'e');
constexpr uint32 kLaneMenuSelectAll = FourCC('s', 'e', 'a', 'l');
constexpr uint32 kLaneMenuDeselectAll = FourCC('d', 'e', 's', 'e');
constexpr uint32 kLaneMenuSnap = FourCC('q', 'u', 'a', 'n');
constexpr uint32 kLaneMenuRemovePoint = FourCC('R', 'e', 'm', 'o');
constexpr uint32 kLaneMenuRemoveAll = FourCC('R', 'e', 'm', 'A');

// One per song view, on the window's thread. It keeps the tool and the grid; the entry points
// take a copy of the lane record, since an update of the view during a drag rebuilds the table.
class ControllerLane {
public:
	static constexpr float kHitDistance = 25.0f;
	// The polling pause of the tool drag, microseconds.
	static constexpr int32 kToolPause = 10000;
	static constexpr uint32 kOverlayLineColour = 0xFFFF9600;
	static constexpr uint32 kLabelColour = 0xFF888888;

	explicit ControllerLane(SongView* view);
	~ControllerLane();

	int32 EditMode() const { return fEditMode; }
	void SetEditMode(int32 mode) { fEditMode = mode; }
	// Ticks: 256, 128, ... 1.
	int32 SnapTicks() const { return fSnapTicks; }
	void SetSnapTicks(int32 ticks) { fSnapTicks = ticks; }

	// Lane content coordinates; the range is the lane's controller's or envelope parameter's.
	// A lane whose range is empty, or that is 5 pixels high or less, maps every value to its
	// bottom and every position to its minimum.
	void EventToPoint(const SongViewLane& lane, int32 tick, float value, float* x, float* y,
		float* yFraction) const;
	void PointToEvent(const SongViewLane& lane, float x, float y, int32* tick, float* value) const;
	void EnvelopePointToPoint(const SongViewLane& lane, int32 tick, float value, float* x, float* y,
		float* yFraction) const
	{
		EventToPoint(lane, tick, value, x, y, yFraction);
	}
	void PointToEnvelopePoint(const SongViewLane& lane, float x, float y, int32* tick,
		float* value) const
	{
		PointToEvent(lane, x, y, tick, value);
	}
	// The point nearest to the position among those left of it and the first right of it; in
	// controller lanes measured horizontally.
	LanePointHit FindNearestPoint(const SongViewLane& lane, float x, float y) const;

	// A press of the left button alone at point (content coordinates) with the click count:
	// a tool drag, the freehand envelope, a double-click removal, or a point created or grabbed
	// and dragged. One history step "Controller edited".
	void MouseDown(SongViewLane lane, PPoint point, int32 clicks);
	// Ctrl-press in an envelope lane: points on the editor's "snap" grid as the pointer sweeps.
	void DrawEnvelopeFreehand(SongViewLane lane, PPoint point);
	// The lane's popup menu at point (any other press): built, opened, acted on.
	void ContextMenu(SongViewLane lane, PPoint point);
	// The menu for the lane and the press (the caller deletes it; its snap submenu is this
	// editor's until the next menu is built), and what a chosen entry's message does.
	PMenu* BuildContextMenu(const SongViewLane& lane, PPoint point);
	void ApplyContextChoice(const SongViewLane& lane, PPoint point, const PMessage* choice);

	// The drag of the tools from a press at where (content coordinates) until the left button
	// is let go: reads the pointer through the tracking input, changes the lane's points,
	// writes the velocity lane back into the notes and records one history step.
	void DragTool(SongViewLane lane, PPoint where);

private:
	struct Drag;

	void _SelectionDrag(const SongViewLane& lane, PPoint where, Drag* drag);
	void _ScaleOrOffset(const SongViewLane& lane, Drag* drag);
	void _Draw(const SongViewLane& lane, Drag* drag);
	void _Apply(MIDIController* controller, int32 t1, float v1, int32 t2, float v2, Drag* drag);
	void _Release(const SongViewLane& lane, const Drag& drag, const char* history);
	void _Redraw();
	void _DragPoint(const SongViewLane& lane, int32 index, bool created, bool ctrlAtPress);
	void _EnvelopeEdited(const SongViewLane& lane, bool added);
	void _WriteBackVelocity(const SongViewLane& lane, int32 firstTick, int32 lastTick);
	void _SetLabel(const SongViewLane& lane, PPoint window, float value);
	PPoint _ContentPoint(PPoint window) const;
	PPoint _WindowPoint(PPoint content) const;
	// Within x [left + 6, left + width - rightInset] (when clampX) and y [top + 3,
	// top + height - 2], in content coordinates; _Clamp does it to a window position.
	PPoint _ClampContent(const SongViewLane& lane, PPoint content, bool clampX,
		int32 rightInset) const;
	PPoint _Clamp(const SongViewLane& lane, PPoint window, bool clampX) const;

	SongView* fView;
	int32 fEditMode;
	int32 fSnapTicks;
	std::unique_ptr<PMenu> fSnapMenu;
};
