// The song editor's commands on a track's controller and envelope lanes: points added, moved and
// removed, the tools' ramps, scales and offsets, the envelope swept freehand, the velocity lane
// written back into the notes and the version a press or a drag stores at its end.
#pragma once

#include "app/edits/SongEdit.h"
#include "framework/PTypes.h"

class Composition;
class MIDIController;
class Modificator;
class PList;

// One lane as the song view built it: its track by ID, and the controller (a controller lane) or
// the envelope and its parameter (an envelope lane). The pointers are only compared: each
// command finds the lane again among its track's under the song lock, first where itemIndex
// says the view found it (-1 the velocity lane). A lane the song no longer has is left alone.
struct ControllerLaneTarget {
	int32 trackID = -1;
	const MIDIController* controller = nullptr;
	const Modificator* envelope = nullptr;
	int32 paramIndex = 0;
	int32 itemIndex = -1;
};

// Window thread, no lock held: each command opens its edit, or nests in the caller's.

// The version a press or a drag stores at its end, after it changed its lane's points in edits
// of their own: the track (when the song still has it) is marked to be written anew, and text
// recorded.
void RecordLaneEdit(int32 trackID, const char* text);

// A point at tick with value added to the lane; its index, -1 when the edit could not be opened
// or the song no longer has the lane.
int32 AddLanePoint(const ControllerLaneTarget& lane, int32 tick, float value);
// The lane's point at index removed, an envelope's track rendered again; false when the edit
// could not be opened.
bool RemoveLanePoint(const ControllerLaneTarget& lane, int32 index);
// The point at index takes value, and tick as well with setTick; with shareValue every controller
// point at its tick takes the value (hint as SetPointsValue takes and returns it). False when
// the edit could not be opened or the lane has no such point.
bool MoveLanePoint(const ControllerLaneTarget& lane, int32 index, int32 tick, float value,
	bool setTick, bool shareValue, int32* hint);
// An envelope lane's track rendered again after its points changed; with changedByUser the
// parameter is marked as the user's.
void RenderLaneEnvelope(const ControllerLaneTarget& lane, bool changedByUser);

// Where a freehand sweep of an envelope lane stands: the last grid tick written, the tick it
// turned at and its direction.
struct EnvelopeSweep {
	int32 last = 0;
	int32 anchor = 0;
	bool rightward = true;
};
// The sweep reaching the grid tick snapped (grid ticks apart) at value: a point a grid step
// past the last one written replaces those it passes over. False when it wrote nothing.
bool SweepEnvelope(const ControllerLaneTarget& lane, EnvelopeSweep* sweep, int32 snapped,
	int32 grid, float value);

// The span a scale or an offset of a controller lane works on: the selection's four ticks in
// rising order (-1 each without one) and the points picked by value (null for all of them),
// scaled about centre.
struct ControllerSpan {
	int32 ticks[4] = {-1, -1, -1, -1};
	const PList* points = nullptr;
	float centre = 0;
};
// One step of a drag: the previous step's factor or delta undone, the new one applied. False
// when the edit could not be opened or the song no longer has the lane.
bool ScaleLaneValues(const ControllerLaneTarget& lane, const ControllerSpan& span,
	float previousFactor, float factor);
bool OffsetLaneValues(const ControllerLaneTarget& lane, const ControllerSpan& span,
	float previousDelta, float delta);
// The values in [firstTick, lastTick] brought into the controller's range.
void ClampLaneValues(const ControllerLaneTarget& lane, int32 firstTick, int32 lastTick);

// The velocity lane of the track written back into its notes over [firstTick, lastTick], under
// the track's lock, which its renders hold.
void WriteBackVelocityLane(int32 trackID, int32 firstTick, int32 lastTick);

// One step of a drawing tool on a controller lane: an edit of its own while the pointer moves
// (the player renders between steps), its version recorded at the release (RecordLaneEdit).
class ControllerToolStep {
public:
	explicit ControllerToolStep(const ControllerLaneTarget& lane);

	ControllerToolStep(const ControllerToolStep&) = delete;
	ControllerToolStep& operator=(const ControllerToolStep&) = delete;

	// Whether the edit is open and the song still has the lane; else the step changes nothing.
	bool IsOpen() const { return fController != nullptr; }
	// The values from (t1, v1) to (t2, v2), t1 <= t2: with replace the points between give way
	// to a ramp on the grid, else those there take the line's values.
	void Ramp(int32 t1, float v1, int32 t2, float v2, bool replace, int32 grid);

private:
	SongEdit fEdit;
	MIDIController* fController;
};

// What a choice of a lane's context menu changes: one edit around the whole choice, in which the
// view reads and changes its selection (Song() for the lock) and the lane's points go.
class LaneMenuEdit {
public:
	// Marks the lane's track to be written anew when the song still has it.
	explicit LaneMenuEdit(const ControllerLaneTarget& lane);

	LaneMenuEdit(const LaneMenuEdit&) = delete;
	LaneMenuEdit& operator=(const LaneMenuEdit&) = delete;

	// Null when the edit could not be opened.
	Composition* Song() const { return fEdit.Song(); }
	// The point at index, or (index -1) every point, removed; an envelope's track rendered again.
	void RemovePoints(int32 index);
	// A controller lane's points in [from, to] removed.
	void RemovePointsBetween(int32 from, int32 to);
	void Record(const char* text) { fEdit.Record(text); }

private:
	SongEdit fEdit;
	ControllerLaneTarget fLane;
};
