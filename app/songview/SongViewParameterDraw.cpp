// The envelope and controller lanes below a track: their shared header and gradient background,
// the envelope's shaded curve with its point markers, the controller's value bars and the range
// selection of the controller-lane editor.
#include "SongView.h"

#include <algorithm>
#include <cmath>

#include "app/edits/SongEdit.h"
#include "composition/Track.h"
#include "graphics/PAlphaRampSpans.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PGradient.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"

namespace {

constexpr uint32 kSeparatorColour = 0xFF808080;
// Black at alpha 0x40, which is 64 of 255; the envelope's edge row scales the same 64, so change
// both together.
constexpr uint32 kCurveShade = 0x40000000;
constexpr uint32 kMarkerColour = 0xFF000000;
constexpr uint32 kBarEdge = 0xFF808080;
constexpr uint32 kBarColour = 0xFF404040;
constexpr uint32 kSelectionColour = 0x30000000;
// Equal to the alpha byte of kSelectionColour, so the ramps at a selection's ends meet its solid
// middle without a step.
constexpr uint16 kSelectionAlpha = 0x30;
constexpr float kLabelIndent = 11;

// Null for other lane kinds and for a lane whose controller or envelope is missing; the header
// then shows an empty label and the envelope body draws nothing.
const ModificatorParam* LaneParameter(const SongViewLane& lane)
{
	if (lane.kind == kLaneController && lane.controller != nullptr)
		return &lane.controller->fDefinition;
	if (lane.kind == kLaneEnvelope && lane.envelope != nullptr)
		return &lane.envelope->ParamDefinition(lane.paramIndex);
	return nullptr;
}

}  // namespace

float SongView::_LaneTickX(const SongViewLane& lane, int32 tick) const
{
	// The factor is 1/256: fBeatWidth is the width of 256 ticks. With a beat width of 32, a tick
	// 128 after the lane's start lies 16 pixels right of the indent. The result is unrounded and
	// lacks the scroll offset ox, which callers add.
	return (float)(lane.x + kLaneIndent)
		+ (float)(tick - lane.startTick) * (float)fBeatWidth * 0.00390625f;
}

float SongView::_LaneValueY(const SongViewLane& lane, float value, float minimum, float maximum,
	float* fraction) const
{
	const float height = (float)lane.height;
	// A parameter whose range is empty draws at its minimum.
	const float span = maximum - minimum;
	const float share = span != 0 && std::isfinite(span) ? (value - minimum) / span : 0.0f;
	// The minimum lies 2 pixels above the lane's bottom and the maximum 3 below its top: with y 0
	// and height 45 they land on 43 and 3. Values outside the range are not clamped.
	const float exact = (float)(lane.y + lane.height - 2) - (height - 5) * share;
	const float whole = std::floor(exact);
	// How far the exact height lies below the returned row: 32.6 returns 32 and leaves 0.6.
	if (fraction != nullptr)
		*fraction = exact - whole;
	return whole;
}

void SongView::DrawParameterLaneHeader(PBitmap* target, SongViewLane* lane, float fl, float ft,
	float ox, float oy)
{
	P_VERIFY(MayReadSong());
	(void)ft;
	const float top = oy + (float)lane->y;
	const float height = (float)lane->height;
	const float headerWidth = (float)lane->x;
	const float width = (float)lane->width;
	// The body is placed by ox and the header by fl, so the gradient goes first and the header
	// background covers whatever part of it reaches underneath.
	FillLinearGradient(target, PRect(ox + headerWidth, top, ox + headerWidth + width, top + height),
		PPoint(ox + headerWidth, top), PColor(0xFFFFFFFF), PPoint(ox + headerWidth, top + height),
		PColor(lane->color));
	FillRect(target,
		PRect(ox + headerWidth, top + height - 1, ox + headerWidth + width, top + height), 0,
		kSeparatorColour);
	const bool armed = lane->track != nullptr && lane->track->IsInputArmed();
	_DrawHeaderBackground(target, fl, top, height, headerWidth, lane->color, armed);
	const ModificatorParam* parameter = LaneParameter(*lane);
	const PRect saved = target->Bounds();
	PRect bounds = saved;
	// Keeps a long label from running out of the header into the lane; the old bounds come back at
	// the end.
	bounds.right = std::min(bounds.right, fl + (float)fHeaderWidth);
	target->SetBounds(bounds);
	_DrawLabel(target, parameter != nullptr ? parameter->fLabel : "", fl + kLabelIndent, top + 1,
		_HeaderColour(lane->color, armed));
	_DrawHeaderSeparator(target, fl, top, height);
	target->SetBounds(saved);
}

void SongView::DrawEnvelopeLaneBody(PBitmap* target, SongViewLane* lane, float fl, float ft,
	float ox, float oy)
{
	P_VERIFY(MayReadSong());
	(void)ft;
	const Modificator* envelope = lane->envelope;
	const ModificatorParam* parameter = LaneParameter(*lane);
	if (envelope == nullptr || parameter == nullptr)
		return;
	const float top = oy + (float)lane->y;
	const float height = (float)lane->height;
	const PRect saved = target->Bounds();
	const PRect bounds = _LaneBodyBounds(saved, *lane, fl, ox, oy, 0);
	target->SetBounds(bounds);

	const float minimum = parameter->fMinimum;
	const float maximum = parameter->fMaximum;
	// Ticks per pixel in 1/256 ticks: a beat width of 64 gives 1024, or 4 ticks a column. The
	// lower limit of 1 prevents a division by zero.
	const int32 step = 65536 / std::max<int32>(1, fBeatWidth);
	// 64 bits, since a start tick of 8388608 or more times 256 would overflow an int32.
	int64 ticks256 = (int64)lane->startTick * 256;
	const int32 end = lane->x + lane->width;
	for (int32 column = lane->x + kLaneIndent; column < end; column++, ticks256 += step) {
		const int32 tick = (int32)(ticks256 / 256);
		float fraction = 0;
		const float y = _LaneValueY(*lane, envelope->GetParamValue(lane->paramIndex, tick), minimum,
			maximum, &fraction);
		const float x = ox + (float)column;
		FillRect(target, PRect(x, oy + y, x + 1, top + height), 1, kCurveShade);
		// Smooths the curve's edge by shading the row above it in proportion to the part covered:
		// a fraction of 0.25 gives alpha 48, and 0 gives the full 64.
		const uint32 alpha = (uint32)(64.0f - fraction * 64.0f);
		FillRect(target, PRect(x, oy + y - 1, x + 1, oy + y), 1, alpha << 24);
	}

	if ((parameter->fStyle & kParamStyleNoLaneEdits) == 0) {
		const int32 last = lane->startTick + lane->lengthTicks;
		int32 tick = 0;
		float value = 0;
		for (int32 j = 0; envelope->GetEnvelopePoint(lane->paramIndex, j, &tick, &value) == 0;
			 j++) {
			// Ending here relies on the points coming in tick order; a point exactly on the lane's
			// last tick still gets its marker.
			if (tick > last)
				break;
			if (tick < lane->startTick)
				continue;
			const float px = _LaneTickX(*lane, tick);
			const float py = _LaneValueY(*lane, value, minimum, maximum, nullptr);
			FillRect(target, PRect(ox + px - 2, oy + py - 2, ox + px + 2, oy + py + 2), 0,
				kMarkerColour);
		}
	}
	target->SetBounds(saved);
}

void SongView::DrawControllerLaneBody(PBitmap* target, SongViewLane* lane, float fl, float ft,
	float ox, float oy)
{
	P_VERIFY(MayReadSong());
	(void)ft;
	const MIDIController* controller = lane->controller;
	if (controller == nullptr)
		return;
	const float top = oy + (float)lane->y;
	const float height = (float)lane->height;
	const PRect saved = target->Bounds();
	const PRect bounds = _LaneBodyBounds(saved, *lane, fl, ox, oy, 0);
	target->SetBounds(bounds);

	const float minimum = controller->fDefinition.fMinimum;
	const float maximum = controller->fDefinition.fMaximum;
	const int32 end = lane->startTick + lane->lengthTicks;
	const ControllerRangeSelection& range = fControllerRange;
	if (range.lane == controller && range.anchorTick < end) {
		// The two values may come in either order. The higher one gives the box's top, as y grows
		// downwards.
		const float low = std::min(range.valueA, range.valueB);
		const float high = std::max(range.valueA, range.valueB);
		const float boxTop = oy + _LaneValueY(*lane, high, minimum, maximum, nullptr);
		const float boxBottom = oy + _LaneValueY(*lane, low, minimum, maximum, nullptr);
		const float laneRight = (float)(lane->x + lane->width);
		auto box = [&](float left, float right) {
			return PRect(ox + left, boxTop, ox + right, boxBottom);
		};
		// A selection that began before this lane's start is filled evenly from the lane's left
		// edge, with no ramps.
		if (range.anchorTick < lane->startTick) {
			const float right = range.endTick < end ? _LaneTickX(*lane, range.endTick) : laneRight;
			FillRect(target, box((float)lane->x, right), 1, kSelectionColour);
		} else {
			// Both inner edges are rounded down once and shared by the solid part and its ramps,
			// so neighbours meet on a whole pixel without a gap or a doubly shaded column.
			const float inner1 = std::floor(_LaneTickX(*lane, range.innerStart));
			const float inner2 = std::floor(_LaneTickX(*lane, range.innerEnd));
			// Opacity rises from anchorTick to innerStart, holds until innerEnd and falls to
			// endTick. With 0, 64, 192 and 256, each ramp covers 64 ticks; a ramp of no length is
			// skipped.
			if (range.innerStart > range.anchorTick) {
				const float left = std::floor(_LaneTickX(*lane, range.anchorTick));
				const float right = range.innerStart > end ? laneRight : inner1;
				(void)FillAlphaRampRect(*target, box(left, right), 1, 0xFF000000, 0,
					kSelectionAlpha);
			}
			FillRect(target, box(inner1, range.innerEnd > end ? laneRight : inner2), 1,
				kSelectionColour);
			if (range.endTick > range.innerEnd) {
				const float right =
					range.endTick > end ? laneRight : _LaneTickX(*lane, range.endTick);
				(void)FillAlphaRampRect(*target, box(inner2, right), 1, 0xFF000000, kSelectionAlpha,
					0);
			}
		}
	}

	const float bottom = top + height;
	int32 tick = 0;
	float value = 0;
	// Bars come after the selection so that its shade doesn't tint them. The loop ends at the
	// first index GetPoint does not answer with 0.
	for (int32 i = 0; controller->GetPoint(i, &tick, &value) == 0; i++) {
		if (tick > end)
			break;
		if (tick < lane->startTick)
			continue;
		// Whole pixels keep the one-pixel edge and the three-pixel body sharp. A value at the
		// minimum still shows as a bar 2 pixels high.
		const float px = std::floor(_LaneTickX(*lane, tick));
		const float py = oy + _LaneValueY(*lane, value, minimum, maximum, nullptr);
		FillRect(target, PRect(ox + px - 2, py, ox + px - 1, bottom), 0, kBarEdge);
		FillRect(target, PRect(ox + px - 1, py, ox + px + 2, bottom), 0, kBarColour);
		// Drawn last, since it replaces the top row of the body.
		FillRect(target, PRect(ox + px - 1, py, ox + px + 2, py + 1), 0, kBarEdge);
	}
	target->SetBounds(saved);
}
