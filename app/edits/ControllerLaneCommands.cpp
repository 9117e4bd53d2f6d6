// The song editor's commands on the controller and envelope lanes.
#include "ControllerLaneCommands.h"

#include <algorithm>

#include "composition/Composition.h"
#include "composition/SongStructure.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"

#include "InspectorModel.h"

namespace {

// The song lock is held for these.

MIDIController* FindController(Track* track, const ControllerLaneTarget& lane)
{
	// The pointer in the target may outlive its lane, so it is only compared here, never followed.
	// What is returned comes from the track itself.
	if (track == nullptr || lane.controller == nullptr)
		return nullptr;
	if (track->VelocityLane() == lane.controller)
		return track->VelocityLane();
	const int32 count = track->CountControllerLanes();
	// The lanes may have moved since the view was built: where it found this one comes first.
	if (lane.itemIndex >= 0 && lane.itemIndex < count
		&& track->ControllerLaneAt(lane.itemIndex) == lane.controller)
		return track->ControllerLaneAt(lane.itemIndex);
	for (int32 i = 0; i < count; i++) {
		if (track->ControllerLaneAt(i) == lane.controller)
			return track->ControllerLaneAt(i);
	}
	return nullptr;
}

Modificator* FindEnvelope(Track* track, const ControllerLaneTarget& lane)
{
	if (track == nullptr || lane.envelope == nullptr)
		return nullptr;
	const int32 count = track->CountEnvelopes();
	Modificator* found = nullptr;
	if (lane.itemIndex >= 0 && lane.itemIndex < count
		&& track->EnvelopeAt(lane.itemIndex) == lane.envelope)
		found = track->EnvelopeAt(lane.itemIndex);
	for (int32 i = 0; i < count && found == nullptr; i++) {
		if (track->EnvelopeAt(i) == lane.envelope)
			found = track->EnvelopeAt(i);
	}
	// The parameter must lie within both the fixed limit and the envelope's own count. An envelope
	// without that parameter counts as not found, so callers can index with paramIndex once they
	// have a result.
	if (found == nullptr || lane.paramIndex < 0 || lane.paramIndex >= kModificatorMaxParams
		|| lane.paramIndex >= found->fCount)
		return nullptr;
	return found;
}

// The lane's track, controller and envelope found again; the track alone when the lane is gone.
struct FoundLane {
	Track* track = nullptr;
	MIDIController* controller = nullptr;
	Modificator* envelope = nullptr;

	bool Exists() const { return controller != nullptr || envelope != nullptr; }
};

FoundLane Find(Composition* song, const ControllerLaneTarget& lane)
{
	FoundLane found;
	found.track = FindTrack(song, lane.trackID);
	found.controller = FindController(found.track, lane);
	// An envelope is looked up only when no controller matched, so at most one of the two is set.
	if (found.controller == nullptr)
		found.envelope = FindEnvelope(found.track, lane);
	return found;
}

// Renders the whole track again after a change to an envelope; does nothing for a controller lane
// or a lane that is gone.
void RenderEnvelope(Composition* song, const FoundLane& found, int32 param, bool changedByUser)
{
	if (found.envelope == nullptr)
		return;
	if (changedByUser)
		found.envelope->fParams[param].fFlags |= kParamChangedByUser;
	// Held over both calls, so that no other render under this lock comes between invalidating and
	// rendering. It is taken with the song lock already held; keep that order.
	PAutoLocker render(song->RenderLocker());
	found.track->Invalidate(0, kTrackRangeEnd);
	found.track->Render(0, kSongEndTick, found.track->CurrentEventBuffer(), false);
}

// The point at index, or every point for -1, removed from the lane.
void RemoveFrom(Composition* song, const FoundLane& found, int32 param, int32 index)
{
	if (found.controller != nullptr)
		found.controller->RemovePoint(index);
	else if (found.envelope != nullptr) {
		// A removal from an envelope is rendered at once, without marking the parameter as changed
		// by the user.
		found.envelope->RemoveEnvelopePoint(param, index);
		RenderEnvelope(song, found, param, false);
	}
}

// The lane's controller changed by change in an edit of its own (or the caller's); false when
// the edit could not be opened or the song no longer has the lane.
template <typename Change>
bool ChangeController(const ControllerLaneTarget& lane, Change change)
{
	SongEdit edit;
	if (!edit.IsOpen())
		return false;
	// Looked up only after the edit is open, and used only until it ends on return; the pointer
	// must not be kept beyond that.
	MIDIController* controller = Find(edit.Song(), lane).controller;
	if (controller == nullptr)
		return false;
	change(controller);
	return true;
}

}  // namespace

void RecordLaneEdit(int32 trackID, const char* text)
{
	SongEdit edit;
	Track* track = FindTrack(edit.Song(), trackID);
	if (track != nullptr)
		track->MarkContentChanged();
	// The text is recorded even when the track no longer exists.
	edit.Record(text);
}

// Returns what the lane's own add method gives, or -1 when the edit did not open or the lane is
// gone. A point added to an envelope is not rendered here; RenderLaneEnvelope does that.
int32 AddLanePoint(const ControllerLaneTarget& lane, int32 tick, float value)
{
	SongEdit edit;
	if (!edit.IsOpen())
		return -1;
	const FoundLane found = Find(edit.Song(), lane);
	if (found.controller != nullptr)
		return found.controller->AddPoint(tick, value, 0, 0);
	if (found.envelope != nullptr)
		return found.envelope->AddEnvelopePoint(lane.paramIndex, tick, value);
	return -1;
}

bool RemoveLanePoint(const ControllerLaneTarget& lane, int32 index)
{
	SongEdit edit;
	if (!edit.IsOpen())
		return false;
	// Does nothing when the lane is gone, so true says only that the edit was open.
	RemoveFrom(edit.Song(), Find(edit.Song(), lane), lane.paramIndex, index);
	return true;
}

bool MoveLanePoint(const ControllerLaneTarget& lane, int32 index, int32 tick, float value,
	bool setTick, bool shareValue, int32* hint)
{
	SongEdit edit;
	if (!edit.IsOpen())
		return false;
	const FoundLane found = Find(edit.Song(), lane);
	ParamEnvelope* points = found.controller != nullptr ? &found.controller->fEnvelope
		: found.envelope != nullptr ? found.envelope->EditEnvelope(lane.paramIndex)
									: nullptr;
	if (points == nullptr || index < 0 || index >= points->fCount)
		return false;
	// The point is written straight into the lane's array below, past the track's methods, so the
	// track has to be told when it is the velocity lane.
	if (found.controller != nullptr && found.controller == found.track->VelocityLane())
		found.track->VelocityLaneChangedInPlace();
	EnvelopePoint& point = points->fPoints[index];
	// Tick and value are stored as given, without sorting or clamping; a caller that relies on the
	// order of the points has to choose a fitting tick.
	if (setTick)
		point.fTick = tick;
	// Uses the tick just stored, so a moved point shares its value at its new place. The hint is
	// read and replaced for the next call, and must not be null in this case. Envelopes ignore
	// shareValue.
	if (shareValue && found.controller != nullptr)
		*hint = found.controller->SetPointsValue(point.fTick, value, *hint);
	else
		point.fValue = value;
	return true;
}

// Completes adding, moving and sweeping, which leave an envelope unrendered so that several steps
// can share one render.
void RenderLaneEnvelope(const ControllerLaneTarget& lane, bool changedByUser)
{
	SongEdit edit;
	if (edit.IsOpen())
		RenderEnvelope(edit.Song(), Find(edit.Song(), lane), lane.paramIndex, changedByUser);
}

// Draws one step of a drag across an envelope. The sweep keeps the last tick written, the
// direction, and as anchor the tick where the direction last turned. False means that nothing was
// written, be it for a missing lane or too small a move.
bool SweepEnvelope(const ControllerLaneTarget& lane, EnvelopeSweep* sweep, int32 snapped,
	int32 grid, float value)
{
	SongEdit edit;
	if (!edit.IsOpen())
		return false;
	Modificator* envelope = Find(edit.Song(), lane).envelope;
	if (envelope == nullptr)
		return false;
	const int32 param = lane.paramIndex;
	// With grid 10 and last 100, a snapped tick of 120 adds a point at 120, clears the older ones
	// between 100 and 120 and makes 120 the last.
	if (snapped > sweep->last) {
		if (!sweep->rightward)
			sweep->anchor = sweep->last;
		(void)envelope->AddEnvelopePoint(param, snapped, value);
		envelope->RemoveEnvelopePointsBetween(param, std::max(sweep->last, sweep->anchor), snapped);
		sweep->last = snapped;
		sweep->rightward = true;
		return true;
	}
	// Leftward the point goes one grid step right of the snapped tick: from last 120 with grid 10,
	// 90 writes at 100 and clears up to 120. Ticks from 110 to 120 change nothing, which keeps
	// small movements from turning the sweep.
	if (snapped < sweep->last - grid) {
		if (sweep->rightward)
			sweep->anchor = sweep->last;
		(void)envelope->AddEnvelopePoint(param, snapped + grid, value);
		envelope->RemoveEnvelopePointsBetween(param, snapped + grid,
			std::min(sweep->last, sweep->anchor));
		sweep->last = snapped + grid;
		sweep->rightward = false;
		return true;
	}
	return false;
}

// Takes back the previous step's factor before applying the new one, so steps of a drag do not
// multiply: 2 followed by 3 leaves the values scaled by 3, not 6. The caller must pass exactly the
// factor it applied last.
bool ScaleLaneValues(const ControllerLaneTarget& lane, const ControllerSpan& span,
	float previousFactor, float factor)
{
	return ChangeController(lane, [&](MIDIController* controller) {
		const int32* t = span.ticks;
		if (span.points != nullptr) {
			controller->UnscaleSelectedValues(span.points, previousFactor, span.centre, t[0], t[1],
				t[2], t[3]);
			controller->ScaleSelectedValues(span.points, factor, span.centre, t[0], t[1], t[2],
				t[3]);
		} else {
			controller->UnscaleValues(previousFactor, t[0], t[1], t[2], t[3]);
			controller->ScaleValues(factor, t[0], t[1], t[2], t[3]);
		}
	});
}

// Works like the scaling: a delta of 5 followed by 8 leaves the values 8 from where they began,
// not 13.
bool OffsetLaneValues(const ControllerLaneTarget& lane, const ControllerSpan& span,
	float previousDelta, float delta)
{
	return ChangeController(lane, [&](MIDIController* controller) {
		const int32* t = span.ticks;
		if (span.points != nullptr) {
			controller->OffsetSelectedValues(span.points, -previousDelta, t[0], t[1], t[2], t[3]);
			controller->OffsetSelectedValues(span.points, delta, t[0], t[1], t[2], t[3]);
		} else {
			controller->OffsetValues(-previousDelta, t[0], t[1], t[2], t[3]);
			controller->OffsetValues(delta, t[0], t[1], t[2], t[3]);
		}
	});
}

// Belongs after the last step of a drag. Between steps it would lose values: with a maximum of
// 127, 120 raised by 10 is cut to 127, and taking the 10 back gives 117.
void ClampLaneValues(const ControllerLaneTarget& lane, int32 firstTick, int32 lastTick)
{
	(void)ChangeController(lane, [&](MIDIController* controller) {
		controller->ClampValues(firstTick, lastTick, controller->fDefinition.fMinimum,
			controller->fDefinition.fMaximum);
	});
}

void WriteBackVelocityLane(int32 trackID, int32 firstTick, int32 lastTick)
{
	SongEdit edit;
	Track* track = FindTrack(edit.Song(), trackID);
	if (track == nullptr)
		return;
	// The notes change under the track's lock, which its renders hold.
	PAutoLocker locker(track->Locker());
	// The track's lock is taken inside the edit and, being declared later, released before the
	// edit ends.
	track->ApplyExpressionEnvelope(firstTick, lastTick);
}

// #pragma mark - ControllerToolStep

ControllerToolStep::ControllerToolStep(const ControllerLaneTarget& lane) : fController(nullptr)
{
	// The edit is a member and lasts as long as the step, which is why the controller can be kept
	// between calls of Ramp. It stays null for an envelope lane, and Ramp then does nothing.
	if (fEdit.IsOpen())
		fController = Find(fEdit.Song(), lane).controller;
}

void ControllerToolStep::Ramp(int32 t1, float v1, int32 t2, float v2, bool replace, int32 grid)
{
	if (fController == nullptr)
		return;
	// The grid matters only when the ramp replaces what is there.
	if (replace)
		fController->DrawLinearRamp(t1, v1, t2, v2, grid);
	else
		fController->SetLinearValues(t1, v1, t2, v2);
}

// #pragma mark - LaneMenuEdit

LaneMenuEdit::LaneMenuEdit(const ControllerLaneTarget& lane) : fLane(lane)
{
	// Marked when the menu edit begins, whether or not points are removed afterwards.
	Track* track = FindTrack(fEdit.Song(), lane.trackID);
	if (track != nullptr)
		track->MarkContentChanged();
}

void LaneMenuEdit::RemovePoints(int32 index)
{
	// The lane is looked up anew on each call instead of being kept; an index of -1 removes every
	// point.
	if (fEdit.IsOpen())
		RemoveFrom(fEdit.Song(), Find(fEdit.Song(), fLane), fLane.paramIndex, index);
}

void LaneMenuEdit::RemovePointsBetween(int32 from, int32 to)
{
	if (!fEdit.IsOpen())
		return;
	// Only controller lanes are handled; for an envelope the lookup gives null and nothing is
	// removed.
	MIDIController* controller = Find(fEdit.Song(), fLane).controller;
	if (controller != nullptr)
		(void)controller->RemovePointsBetween(from, true, to, true);
}
