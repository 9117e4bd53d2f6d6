// The controller-lane editor: mapping, the nearest point and the tool drag.
#include "ControllerLane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/controls/MouseTracking.h"
#include "app/edits/ControllerLaneCommands.h"
#include "app/edits/EditorServices.h"
#include "app/songview/SongView.h"
#include "framework/PList.h"
#include "framework/PMenu.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "ui/core/UIWindow.h"

namespace {

// Sample i lies i/128 of the way from press to pointer, so the last, 127, stops just short of the
// pointer. The overlay gets one point per sample and must have room for this many.
constexpr int32 kToolSamples = 128;
// The upper tick of the changed span when a scale or offset has no selection and so covers the
// lane from tick 0.
constexpr int32 kChangedSpanEnd = 0x7FFF0000;


float Minimum(const SongViewLane& lane)
{
	return LaneParameter(lane).fMinimum;
}

float Maximum(const SongViewLane& lane)
{
	return LaneParameter(lane).fMaximum;
}

const char* ToolHistory(int32 mode)
{
	switch (mode) {
		case kLaneModeFreehandSet:
		case kLaneModeFreehandReplace:
			return "Controller edited (Freehand)";
		case kLaneModeLineSet:
		case kLaneModeLineReplace:
			return "Controller edited (Line Tool)";
		case kLaneModeExponentialSet:
		case kLaneModeExponentialReplace:
			return "Controller edited (Exponential Tool)";
		case kLaneModeCurveSet:
		case kLaneModeCurveReplace:
			return "Controller edited (Curve Tool)";
		case kLaneModeScaleSelection:
			return "Controller edited (Scale Selection)";
		default:
			return "Controller edited (Offset Selection)";
	}
}

// The selection's four ticks in rising order, and its tick range.
void SelectionTicks(const ControllerRangeSelection& selection, int32 ticks[4])
{
	// A drag to the left leaves the anchor above the end, so all four are read backwards: anchor
	// 1000, innerStart 900, innerEnd 600 and end 500 give 500, 600, 900, 1000. Only the outer pair
	// is compared; the inner pair follows it.
	if (selection.anchorTick <= selection.endTick) {
		ticks[0] = selection.anchorTick;
		ticks[1] = selection.innerStart;
		ticks[2] = selection.innerEnd;
		ticks[3] = selection.endTick;
	} else {
		ticks[0] = selection.endTick;
		ticks[1] = selection.innerEnd;
		ticks[2] = selection.innerStart;
		ticks[3] = selection.anchorTick;
	}
}

}  // namespace

// Only the pointer that matches the lane's kind is passed on; the other is null even if the lane
// record holds one.
ControllerLaneTarget LaneTarget(const SongViewLane& lane)
{
	ControllerLaneTarget target;
	target.trackID = lane.trackID;
	target.controller = lane.kind == kLaneController ? lane.controller : nullptr;
	target.envelope = lane.kind == kLaneEnvelope ? lane.envelope : nullptr;
	target.paramIndex = lane.paramIndex;
	target.itemIndex = lane.itemIndex;
	return target;
}

ModificatorParam LaneParameter(const SongViewLane& lane)
{
	if (lane.kind == kLaneController && lane.controller != nullptr)
		return lane.controller->fDefinition;
	if (lane.kind == kLaneEnvelope && lane.envelope != nullptr)
		return lane.envelope->GetParam(lane.paramIndex);
	// A lane without a usable source gets an empty parameter instead of an error, in step with
	// CountLanePoints, which answers 0, and GetLanePoint, which answers false.
	ModificatorParam none = {};
	return none;
}

int32 CountLanePoints(const SongViewLane& lane)
{
	if (lane.kind == kLaneController && lane.controller != nullptr)
		return lane.controller->CountPoints();
	if (lane.kind == kLaneEnvelope && lane.envelope != nullptr)
		return lane.envelope->Envelope(lane.paramIndex).fCount;
	return 0;
}

// When neither source applies, tick and value are left untouched, so callers must test the result
// before using them.
bool GetLanePoint(const SongViewLane& lane, int32 index, int32* tick, float* value)
{
	if (lane.kind == kLaneController && lane.controller != nullptr)
		return lane.controller->GetPoint(index, tick, value) == P_OK;
	if (lane.kind == kLaneEnvelope && lane.envelope != nullptr)
		return lane.envelope->GetEnvelopePoint(lane.paramIndex, index, tick, value) == P_OK;
	return false;
}

// The state of one drag.
struct ControllerLane::Drag {
	TrackingInput* input = nullptr;
	UIWindow* window = nullptr;
	// Press, previous and current are window positions; _ContentPoint converts them before they
	// are mapped to ticks and values.
	PPoint press;
	PPoint previous;
	PPoint current;
	UIMouseButton buttons = UIMouseButton::kNone;
	// Both stay -1 until the first Touch; a negative firstTick tells _WriteBackVelocity that no
	// points were changed.
	int32 firstTick = -1;
	int32 lastTick = -1;
	// Copied from fEditMode at the press, so the tool stays the same for the whole drag.
	int32 mode = 0;
	// Freehand: -1 left, 1 right, 0 undecided.
	int32 direction = 0;
	int32 startTick = 0;
	float startValue = 0;
	// The step being drawn, for the time it holds the song lock.
	ControllerToolStep* step = nullptr;

	// Refreshes current and buttons only. The drag loops move previous forward themselves, once a
	// step has been handled.
	void Read() { input->GetMouse(window, &current, &buttons); }
	// Widens the touched span and takes its ticks in either order: Touch(300, 200) and then
	// Touch(500, 450) leave 200 to 500.
	void Touch(int32 a, int32 b)
	{
		const int32 low = std::min(a, b);
		const int32 high = std::max(a, b);
		firstTick = firstTick < 0 ? low : std::min(firstTick, low);
		lastTick = std::max(lastTick, high);
	}
};

ControllerLane::ControllerLane(SongView* view) :
	fView(view),
	fEditMode(kLaneModePoints),
	fSnapTicks(64)
{
}

// Defined here because fSnapMenu's unique_ptr needs the complete PMenu, which the header only
// forward-declares.
ControllerLane::~ControllerLane() = default;

// #pragma mark - Mapping

void ControllerLane::EventToPoint(const SongViewLane& lane, int32 tick, float value, float* x,
	float* y, float* yFraction) const
{
	// A beat is 256 ticks and 0.00390625 is 1/256: with a beat 40 pixels wide, a tick 128 after
	// the lane's start lies 20 pixels right of the indent.
	const float beatWidth = (float)fView->BeatWidth();
	if (x != nullptr)
		*x = (float)(lane.x + kLaneIndent)
			+ (float)((float)(tick - lane.startTick) * beatWidth) * 0.00390625f;
	const float minimum = Minimum(lane);
	const float range = Maximum(lane) - minimum;
	const float span = (float)(lane.height - 5);
	// An empty range or a lane too low to show one draws every value at the bottom.
	const float fraction = range != 0.0f && span > 0.0f ? (value - minimum) / range : 0.0f;
	// The drawable span runs from 3 pixels below the lane's top to 2 above its bottom. For a lane
	// at y 0, 105 high, with range 0 to 127, value 127 gives 103 - 100 = 3 and value 0 gives 103.
	const float exact = (float)(lane.y + lane.height) - 2.0f - std::max(span, 0.0f) * fraction;
	if (y != nullptr)
		*y = std::floor(exact);
	// The part that the floor above removed, so y plus yFraction is the exact position.
	if (yFraction != nullptr)
		*yFraction = exact - std::floor(exact);
}

void ControllerLane::PointToEvent(const SongViewLane& lane, float x, float y, int32* tick,
	float* value) const
{
	// Unlike EventToPoint this divides by the beat width, so a width of 0 is raised to 1.
	const float beatWidth = (float)std::max(1, fView->BeatWidth());
	// Truncation goes towards the lane's start on both sides: with a beat of 100 pixels, one pixel
	// is 2.56 ticks and gives +2 to the right and -2 to the left. The tick is not limited to the
	// lane.
	if (tick != nullptr)
		*tick = lane.startTick
			+ (int32)std::trunc((x - (float)kLaneIndent - (float)lane.x) / beatWidth * 256.0f);
	if (value == nullptr)
		return;
	const float minimum = Minimum(lane);
	// The inverse of EventToPoint: in a lane at y 0, 105 high, with range 0 to 127, y 53 gives
	// (103 - 53) / 100 of the range, 63.5. Nothing limits the value, so the tool drags clamp the
	// pointer first.
	const float span = (float)(lane.height - 5);
	if (span <= 0.0f) {
		*value = minimum;
		return;
	}
	*value = minimum + ((float)(lane.y + lane.height - 2) - y) / span * (Maximum(lane) - minimum);
}

// Relies on the points being in rising tick order, since the scan breaks off at the first one past
// the lane's end or well past the position. Distances are squared pixels.
LanePointHit ControllerLane::FindNearestPoint(const SongViewLane& lane, float x, float y) const
{
	LanePointHit hit;
	const bool envelope = lane.kind == kLaneEnvelope;
	float previousX = -100.0f;
	const int32 count = CountLanePoints(lane);
	for (int32 j = 0; j < count; j++) {
		int32 tick = 0;
		float value = 0;
		if (!GetLanePoint(lane, j, &tick, &value))
			break;
		if (tick < lane.startTick)
			continue;
		if (tick > lane.startTick + lane.lengthTicks)
			break;
		float px = 0;
		float py = 0;
		EventToPoint(lane, tick, value, &px, &py, nullptr);
		// Controller lanes measure the horizontal distance alone.
		const float distance = (px - x) * (px - x) + (envelope ? (py - y) * (py - y) : 0.0f);
		// Ends the scan once the point before was already at or right of x. With x 50 and points
		// at 40, 60 and 70, both 40 and 60 are measured and 70 stops the loop.
		if (px > x && previousX >= x)
			break;
		previousX = px;
		// Strictly less, so of two points equally far away the one with the lower index wins.
		if (distance < hit.distance) {
			hit.distance = distance;
			hit.index = j;
		}
	}
	return hit;
}

// #pragma mark - Coordinates

PPoint ControllerLane::_ContentPoint(PPoint window) const
{
	// The scroll offset is floored here and in _WindowPoint alike, so the two conversions undo
	// each other as long as the view has not scrolled or moved in between.
	const PRect frame = fView->Frame();
	const PPoint scroll = fView->ScrollOffset();
	return PPoint(window.x - frame.left + std::floor(scroll.x),
		window.y - frame.top + std::floor(scroll.y));
}

PPoint ControllerLane::_WindowPoint(PPoint content) const
{
	const PRect frame = fView->Frame();
	const PPoint scroll = fView->ScrollOffset();
	return PPoint(content.x + frame.left - std::floor(scroll.x),
		content.y + frame.top - std::floor(scroll.y));
}

PPoint ControllerLane::_ClampContent(const SongViewLane& lane, PPoint content, bool clampX,
	int32 rightInset) const
{
	if (clampX)
		content.x = std::clamp(content.x, (float)(lane.x + kLaneIndent),
			(float)std::max(lane.x + kLaneIndent, lane.x + lane.width - rightInset));
	// std::clamp requires that the upper bound is not below the lower one. A lane 4 pixels high at
	// y 0 would have bounds 3 and 2; the max raises the upper one to 3. The x bounds above are
	// guarded the same way.
	content.y = std::clamp(content.y, (float)(lane.y + 3),
		(float)std::max(lane.y + 3, lane.y + lane.height - 2));
	return content;
}

PPoint ControllerLane::_Clamp(const SongViewLane& lane, PPoint window, bool clampX) const
{
	// The tools stop one pixel short of the lane's right edge.
	return _WindowPoint(_ClampContent(lane, _ContentPoint(window), clampX, 1));
}

void ControllerLane::_Redraw()
{
	UIWindow* window = fView->Window();
	if (window != nullptr)
		window->InvalidateRect(fView->Frame(), UIInvalidate::kNow, fView);
}

// #pragma mark - The tool drag

void ControllerLane::DragTool(SongViewLane lane, PPoint where)
{
	// Leaves before the pointer is read or the overlay touched, so a refused lane shows no trace
	// of the press.
	if (lane.kind != kLaneController || lane.controller == nullptr
		|| (lane.controller->fDefinition.fStyle & kParamStyleNoLaneEdits) != 0)
		return;
	Drag drag;
	drag.input = CurrentTrackingInput();
	drag.window = fView->Window();
	drag.mode = fEditMode;
	drag.Read();
	// With all three positions equal, the loops below change nothing until the pointer first
	// moves.
	drag.press = drag.previous = drag.current;
	const UIModifier modifiers = drag.input->ModifierKeys();
	// Shift or Alt makes a selection whatever tool is chosen. This path skips _Release, so it
	// records no history step.
	if (UIHoldsAny(modifiers, UIModifier::kShift | UIModifier::kAlt)) {
		_SelectionDrag(lane, where, &drag);
		return;
	}
	// The point mode and numbers outside the enum have no tool drag.
	if (drag.mode < kLaneModeFreehandSet || drag.mode > kLaneModeOffsetSelection)
		return;

	SongViewOverlay& overlay = fView->Overlay();
	overlay.flags = 3;
	overlay.pointCount = 0;
	overlay.lineColor = kOverlayLineColour;
	overlay.textColor = kLabelColour;
	overlay.text[0] = '\0';
	overlay.points[overlay.pointCount++] = drag.press;
	// Scaling and offsetting work on the existing range selection, so they branch off before it is
	// dropped below.
	if (drag.mode >= kLaneModeScaleSelection) {
		_ScaleOrOffset(lane, &drag);
		return;
	}
	fView->ControllerRange().lane = nullptr;
	// The line tool ramps from this fixed start on each step, while freehand starts from the
	// previous position.
	const PPoint start = _ContentPoint(drag.press);
	PointToEvent(lane, start.x, start.y, &drag.startTick, &drag.startValue);
	while (drag.buttons == UIMouseButton::kPrimary) {
		if (drag.current != drag.previous) {
			drag.current = _Clamp(lane, drag.current, true);
			{
				// Each step changes the lane's points as an edit of its own; the version is
				// stored once at the release.
				ControllerToolStep step(LaneTarget(lane));
				// Breaking out ends the drag but still reaches _Release, which hides the overlay
				// and records what earlier steps changed.
				if (!step.IsOpen())
					break;
				// The step lives on the stack of this inner block, so the pointer is cleared
				// before the block ends. The block closes before the redraw and the pause, so the
				// step is not held across them.
				drag.step = &step;
				_Draw(lane, &drag);
				drag.step = nullptr;
			}
			drag.previous = drag.current;
			_Redraw();
		}
		drag.input->Pause(drag.window, kToolPause);
		drag.Read();
	}
	_Release(lane, drag, ToolHistory(drag.mode));
}

// Needs drag->step set, which DragTool does around _Draw. The Replace tools have the even mode
// numbers 2, 4, 6 and 8, the Set tools the odd ones.
void ControllerLane::_Apply(MIDIController* controller, int32 t1, float v1, int32 t2, float v2,
	Drag* drag)
{
	// A lane of fixed events (the velocity lane: one point per note) never gains or loses a
	// point, so its Replace tools set values as the Set tools do.
	const bool replace =
		drag->mode % 2 == 0 && (controller->fDefinition.fFlags & kParamDiscreteEvents) == 0;
	// Ramp is given rising ticks even when the pointer moves left; each value travels with its
	// tick.
	if (t2 < t1) {
		std::swap(t1, t2);
		std::swap(v1, v2);
	}
	// The grid is kept at one tick or more.
	drag->step->Ramp(t1, v1, t2, v2, replace, std::max(1, fSnapTicks));
	drag->Touch(t1, t2);
}

void ControllerLane::_Draw(const SongViewLane& lane, Drag* drag)
{
	SongViewOverlay& overlay = fView->Overlay();
	const PPoint now = _ContentPoint(drag->current);
	int32 tick = 0;
	float value = 0;
	PointToEvent(lane, now.x, now.y, &tick, &value);
	// The label shows the value under the pointer, except for the sampled tools, which replace it
	// with their last sample.
	float labelValue = value;

	if (drag->mode <= kLaneModeFreehandReplace) {
		// A purely vertical move is no turn and leaves the direction as it was.
		const bool turned = (drag->direction > 0 && drag->current.x < drag->previous.x)
			|| (drag->direction < 0 && drag->current.x > drag->previous.x);
		if (turned) {
			// On a turn the trace starts again from the previous position, so the line shown does
			// not double back on itself.
			overlay.pointCount = 0;
			overlay.points[overlay.pointCount++] = drag->previous;
		}
		// A full overlay only stops the trace from growing; the lane's points are still edited
		// below.
		if (overlay.pointCount < SongViewOverlay::kMaxPoints)
			overlay.points[overlay.pointCount++] = drag->current;
		if (drag->current.x < drag->previous.x)
			drag->direction = -1;
		else if (drag->current.x > drag->previous.x)
			drag->direction = 1;
		// The ramp starts at the previous position, so ticks skipped by a fast pointer between two
		// polls are covered too.
		const PPoint before = _ContentPoint(drag->previous);
		int32 previousTick = 0;
		float previousValue = 0;
		PointToEvent(lane, before.x, before.y, &previousTick, &previousValue);
		_Apply(lane.controller, previousTick, previousValue, tick, value, drag);
	} else if (drag->mode <= kLaneModeLineReplace) {
		overlay.pointCount = 2;
		overlay.points[0] = drag->press;
		overlay.points[1] = drag->current;
		_Apply(lane.controller, drag->startTick, drag->startValue, tick, value, drag);
	} else {
		// The exponential and the curve tools: 128 samples from the press to the pointer.
		const bool curve = drag->mode >= kLaneModeCurveSet;
		const PPoint p0 = drag->press;
		const PPoint p1 = drag->current;
		overlay.pointCount = 0;
		int32 lastTick = 0;
		float lastValue = 0;
		for (int32 i = 0; i < kToolSamples; i++) {
			const float step = (float)i / kToolSamples;
			const float x = std::floor(p0.x + (float)i * (p1.x - p0.x) / kToolSamples);
			// The curve is half a cosine wave: from y 100 to 20 it gives 100 at the start, about
			// 88 after a quarter and 60 halfway. The exponential starts slowly: 2^-4 / 3.9375 is
			// about 1.6% of the height at the start, 2^-1 / 3.9375 about 12.7% halfway and 98.3%
			// at sample 127.
			const float y = curve
				? (p0.y + p1.y) / 2
					- ((p1.y - p0.y) / 2) * std::sin((float)M_PI / 2 + (float)M_PI * step)
				: p0.y + (p1.y - p0.y) * std::pow(2.0f, 6.0f * step - 4.0f) / 3.9375f;
			overlay.points[overlay.pointCount++] = PPoint(x, y);
			const PPoint content = _ContentPoint(PPoint(x, y));
			int32 sampleTick = 0;
			float sampleValue = 0;
			PointToEvent(lane, content.x, content.y, &sampleTick, &sampleValue);
			// The first sample only supplies the starting point, so 128 samples make 127 joined
			// ramps, all within the one open step.
			if (i > 0)
				_Apply(lane.controller, lastTick, lastValue, sampleTick, sampleValue, drag);
			lastTick = sampleTick;
			lastValue = sampleValue;
		}
		labelValue = lastValue;
	}
	overlay.textPosition = PPoint(drag->current.x - 8, drag->current.y - 12);
	// The max comes before the cast because converting a negative float to unsigned is undefined.
	// The fraction is dropped: 63.5 shows as 63.
	snprintf(overlay.text, sizeof(overlay.text), "%u", (unsigned)std::max(0.0f, labelValue));
}

void ControllerLane::_SelectionDrag(const SongViewLane& lane, PPoint where, Drag* drag)
{
	ControllerRangeSelection& selection = fView->ControllerRange();
	const int32 anchor =
		fView->PixelsToTicks((int32)std::trunc(where.x) - lane.x - kLaneIndent) + lane.startTick;
	// Alt is read once for the value band: with it the band runs from the pressed value to the
	// pointer, without it over the lane's whole range. Later changes of Alt affect only the inner
	// ticks.
	const bool valueBand = UIHolds(drag->input->ModifierKeys(), UIModifier::kAlt);
	selection.lane = lane.controller;
	selection.anchorTick = selection.endTick = anchor;
	selection.innerStart = selection.innerEnd = anchor;
	selection.valueA = Minimum(lane);
	selection.valueB = Maximum(lane);
	if (valueBand) {
		float value = 0;
		PointToEvent(lane, where.x, where.y, nullptr, &value);
		selection.valueA = selection.valueB = value;
	}
	// Letting go of the keys sets innerStart, and pressing them again fixes innerEnd. Press at
	// tick 100, let go at 300, press again at 500 and end at 600: the ticks are 100, 300, 500,
	// 600. Keys held throughout leave innerStart at the anchor and innerEnd at the end.
	bool fadeInSet = false;
	bool fadeOutFixed = false;
	bool keysWereHeld = true;
	while (drag->buttons == UIMouseButton::kPrimary) {
		if (drag->current != drag->previous) {
			drag->current = _Clamp(lane, drag->current, true);
			const PPoint content = _ContentPoint(drag->current);
			int32 tick = 0;
			float value = 0;
			PointToEvent(lane, content.x, content.y, &tick, &value);
			selection.endTick = tick;
			if (valueBand)
				selection.valueB = value;
			// The keys are looked at only when the pointer has moved, so a change while it rests
			// takes effect at the next move.
			const bool held =
				UIHoldsAny(drag->input->ModifierKeys(), UIModifier::kShift | UIModifier::kAlt);
			if (held && !keysWereHeld) {
				selection.innerEnd = tick;
				fadeOutFixed = true;
			} else if (held && !fadeOutFixed)
				selection.innerEnd = tick;
			else if (!held && !keysWereHeld)
				selection.innerEnd = tick;
			else if (!held && keysWereHeld) {
				// Only the first release sets innerStart; later ones leave it alone, though
				// innerEnd follows the pointer again while the keys are up.
				if (!fadeInSet)
					selection.innerStart = tick;
				fadeInSet = true;
			}
			keysWereHeld = held;
			drag->previous = drag->current;
			_Redraw();
		}
		drag->input->Pause(drag->window, kToolPause);
		drag->Read();
	}
}

void ControllerLane::_ScaleOrOffset(const SongViewLane& lane, Drag* drag)
{
	MIDIController* controller = lane.controller;
	const ControllerRangeSelection& selection = fView->ControllerRange();
	const bool selected = selection.lane != nullptr;
	int32 ticks[4] = {-1, -1, -1, -1};
	if (selected)
		SelectionTicks(selection, ticks);
	const float low = std::min(selection.valueA, selection.valueB);
	const float high = std::max(selection.valueA, selection.valueB);
	PList points;
	// A band of exactly 0 to 127 counts as no limit on values, and no list is made. Otherwise the
	// points are gathered once, before the loop, so the choice does not change as their values
	// move in or out of the band.
	const bool listed = selected && !(selection.valueA == 0.0f && selection.valueB == 127.0f);
	if (listed)
		controller->SelectPointsInRect(&points, ticks[0], ticks[3], low, high);
	const bool scale = drag->mode == kLaneModeScaleSelection;
	// Converted to window coordinates because the press and pointer heights it is compared with
	// are window positions.
	const float base = _WindowPoint(PPoint(0, (float)(lane.y + lane.height - 2))).y;
	const float range = controller->fDefinition.fMaximum - controller->fDefinition.fMinimum;
	// A press on the base line or below it has no height to scale by: the factor stays 1.
	const float pressHeight = base - drag->press.y;
	// With the base at y 200 and the press at 150, a pointer at 100 gives 100 / 50, a factor of 2;
	// back at 150 the factor is 1.
	auto factorAt = [&](float y) {
		if (pressHeight <= 0.0f)
			return 1.0f;
		return (base - y) / pressHeight;
	};
	// Moving up 128 pixels adds the parameter's whole range: with range 127, 64 pixels up add
	// 63.5.
	auto deltaAt = [&](float y) { return range * (drag->press.y - y) / 128.0f; };
	const ControllerLaneTarget target = LaneTarget(lane);
	ControllerSpan span;
	std::copy(ticks, ticks + 4, span.ticks);
	span.points = listed ? &points : nullptr;
	span.centre = low;

	while (drag->buttons == UIMouseButton::kPrimary) {
		// Only height matters to these two tools, so sideways moves make no step and x is left
		// unclamped.
		if (drag->current.y != drag->previous.y) {
			drag->current = _Clamp(lane, drag->current, false);
			SongViewOverlay& overlay = fView->Overlay();
			// Each step undoes the one before and applies its own, as an edit of its own.
			if (scale) {
				const float factor = factorAt(drag->current.y);
				if (!ScaleLaneValues(target, span, factorAt(drag->previous.y), factor))
					break;
				snprintf(overlay.text, sizeof(overlay.text), "*%.3f", (double)factor);
			} else {
				const float delta = deltaAt(drag->current.y);
				if (!OffsetLaneValues(target, span, deltaAt(drag->previous.y), delta))
					break;
				snprintf(overlay.text, sizeof(overlay.text), "%+.0f", (double)delta);
			}
			overlay.textPosition = PPoint(drag->current.x + 3, drag->current.y - 8);
			drag->previous = drag->current;
			_Redraw();
		}
		drag->input->Pause(drag->window, kToolPause);
		drag->Read();
	}
	// The span handed on is the selection's outer ticks, fades included, or the whole lane without
	// a selection.
	if (selected) {
		drag->firstTick = ticks[0];
		drag->lastTick = ticks[3];
	} else {
		drag->firstTick = 0;
		drag->lastTick = kChangedSpanEnd;
	}
	// Comes before _Release, so that the velocities written back into the notes are the clamped
	// ones.
	ClampLaneValues(target, drag->firstTick, drag->lastTick);
	_Release(lane, *drag, ToolHistory(drag->mode));
}

void ControllerLane::_WriteBackVelocity(const SongViewLane& lane, int32 firstTick, int32 lastTick)
{
	// Only the lane whose controller name equals the velocity label has notes behind its points.
	if (firstTick < 0 || lane.track == nullptr || lane.controller == nullptr
		|| strcmp(lane.controller->GetName(), kVelocityLaneLabel) != 0)
		return;
	WriteBackVelocityLane(lane.trackID, firstTick, lastTick);
	// The update can rebuild the view's lane table; the lane reference stays valid because it
	// refers to DragTool's own copy.
	fView->Update();
}

void ControllerLane::_Release(const SongViewLane& lane, const Drag& drag, const char* history)
{
	// The notes are written back before RecordLaneEdit, so the stored version holds them along
	// with the lane's points.
	_WriteBackVelocity(lane, drag.firstTick, drag.lastTick);
	// Cleared before the redraw, so that the redraw removes the tool's line and label.
	fView->Overlay().flags = 0;
	_Redraw();
	// The drag changed its points in steps of their own; its version is stored once here, with
	// the lane's track written anew.
	RecordLaneEdit(lane.trackID, history);
}
