// The phrase envelope as a polyline across the time range, on the vertical scale of the note
// rows, with a round marker on every point a segment leaves from.
#include <algorithm>
#include <cmath>

#include "graphics/PAntialiasedShapes.h"
#include "phrases/Modificator.h"
#include "ui/core/UIColor.h"

#include "LevelLine.h"
#include "PhraseEditorElement.h"
#include "PhraseEditorShown.h"

namespace {

constexpr uint32 kBlack = 0xFF000000;
constexpr uint32 kGlobalMarkers = 0xFF008FFF;
constexpr uint32 kBehindNotes = 0xFFCCCCCC;

// Thicker lines as the rows grow.
int32 LineWidthFor(float rowHeight)
{
	if (rowHeight > 9)
		return 5;
	if (rowHeight > 7)
		return 4;
	if (rowHeight > 5)
		return 3;
	if (rowHeight > 3)
		return 2;
	return 1;
}

}  // namespace

void PhraseEditorElement::EnvelopePointToXY(int32 tick, float value, float* x, float* y,
	float* fraction) const
{
	const float exact = NoteToY(value);
	const float floored = std::floor(exact);
	if (x != nullptr)
		*x = TickToX(tick);
	if (y != nullptr)
		*y = floored;
	if (fraction != nullptr)
		*fraction = exact - floored;
}

void PhraseEditorElement::DrawEnvelope(PBitmap* target, const Modificator* envelope)
{
	if (target == nullptr || envelope == nullptr)
		return;
	const float startValue = envelope->GetParamValue(0, fStartTick);
	const float endValue = envelope->GetParamValue(0, fEndTick);
	uint32 line = kBehindNotes;
	uint32 markers = kBehindNotes;
	if (fEditMode == kPEModeTrackEnvelope) {
		Track* track = TrackAt(0);
		line = track != nullptr && track->HasOwnPhraseEnvelope()
			? SetSaturation(track->Colour(), 255)
			: kBlack;
		markers = kBlack;
	} else if (fEditMode == kPEModeGlobalEnvelope) {
		line = kBlack;
		markers = kGlobalMarkers;
	}
	const int32 width = LineWidthFor(fRowHeight);
	const float radius = std::max(2.0f * width, 5.0f);
	const float left = GridLeft();
	const float right = left + 2 * fInset + (float)((int64)fBeatWidth * _BeatsShown());
	auto yOf = [&](float value) {
		float y;
		EnvelopePointToXY(fStartTick, value, nullptr, &y, nullptr);
		return y;
	};

	PPoint from(left, yOf(startValue));
	bool fromPoint = false;
	bool closed = false;
	auto segment = [&](PPoint to) {
		// Each segment goes before the marker at its start, so the markers lie on the lines. A
		// level one, the common case across a whole lane, is drawn without the pixel walk.
		if (IsLevelLine(from.x, from.y, to.x, to.y))
			DrawLevelLine(target, from.x, to.x, from.y, line, width);
		else
			DrawWideAntialiasedLine(target, from.x, from.y, to.x, to.y, line, width);
		if (fromPoint)
			DrawShadedDot(target, from.x, from.y, radius, markers, true);
	};
	int32 tick;
	float value;
	for (int32 j = 0; envelope->GetEnvelopePoint(0, j, &tick, &value) == 0; j++) {
		if (tick < fStartTick)
			continue;
		if (tick == fStartTick) {
			from = PPoint(left, yOf(value));
			fromPoint = true;
			continue;
		}
		if (tick > fEndTick) {
			segment(PPoint(right, yOf(endValue)));
			closed = true;
			break;
		}
		PPoint to;
		EnvelopePointToXY(tick, value, &to.x, &to.y, nullptr);
		segment(to);
		from = to;
		fromPoint = true;
		if (tick == fEndTick) {
			// A point at the end has no marker and no closing segment.
			closed = true;
			break;
		}
	}
	if (!closed)
		segment(PPoint(right, yOf(endValue)));
}
