// The lanes past the song's end: in a view wider than the song each lane runs on to the view's
// right edge in the colours of time the song does not hold yet, the master track without cells,
// the others with their beat and bar lines and their separator. (The ruler counts on by itself.)
#include "SongView.h"

#include <algorithm>
#include <climits>

#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "graphics/PBitmapDraw.h"
#include "phrases/TickGrid.h"

namespace {

constexpr uint32 kMasterPastEnd = 0xFFC6C6C6;
constexpr uint32 kMasterEdge = 0x40000000;
constexpr uint32 kBodyPastEnd = 0xFFE6E6E6;
constexpr uint32 kBeatLine = 0xFFD9D9D9;
constexpr uint32 kBarLine = 0xFFC4C4C4;
constexpr uint32 kSeparatorColour = 0xFF808080;
// Beat lines closer together than this are left out, as the piano rolls leave theirs.
constexpr int32 kNarrowestBeat = 6;

}  // namespace

void SongView::_DrawLanePastEnd(PBitmap* target, const SongViewLane& lane, float fl, float ft,
	float ox, float oy)
{
	if (lane.kind == kLaneTimeline)
		return;
	const float top = (lane.kind == kLaneMasterTrack ? ft : oy) + (float)lane.y;
	const float bottom = top + (float)lane.height;
	const float end = ox + (float)(lane.x + lane.width);
	const PRect saved = target->Bounds();
	PRect strip = saved & PRect(end, top, Frame().right, bottom);
	strip.left = std::max(strip.left, fl + (float)fHeaderWidth);
	if (!strip.IsValid())
		return;
	target->SetBounds(strip);
	if (lane.kind == kLaneMasterTrack) {
		FillRect(target, PRect(end, top, strip.right, bottom), 0, kMasterPastEnd);
		FillRect(target, PRect(end, top, strip.right, top + 1), 1, kMasterEdge);
		FillRect(target, PRect(end, bottom - 1, strip.right, bottom), 1, kMasterEdge);
		target->SetBounds(saved);
		return;
	}
	FillRect(target, PRect(end, top, strip.right, bottom - 1), 0, kBodyPastEnd);
	if (fBeatWidth >= kNarrowestBeat) {
		int32 beatsPerBar = 4;
		if (fComposition != nullptr && fComposition->RootUnit() != nullptr)
			beatsPerBar = std::max<int32>(1, fComposition->RootUnit()->InheritedBeatsPerBar());
		const float origin = ox + (float)(lane.x + kLaneIndent);
		const int32 songEnd = lane.startTick + lane.lengthTicks;
		// From the song's end, or the first beat the strip shows, to the view's edge.
		const double shown = (double)(strip.left - origin) * kTicksPerBeat / fBeatWidth;
		const int32 first = (int32)std::clamp(((double)lane.startTick + shown) / kTicksPerBeat, 0.0,
			(double)(INT32_MAX / kTicksPerBeat));
		for (int32 beat = std::max(std::max(0, songEnd) / kTicksPerBeat, first);
			 beat < INT32_MAX / kTicksPerBeat; beat++) {
			const float x = origin + (float)TicksToPixels(beat * kTicksPerBeat - lane.startTick);
			if (x >= strip.right)
				break;
			FillRect(target, PRect(x, top, x + 1, bottom - 1), 0,
				beat % beatsPerBar == 0 ? kBarLine : kBeatLine);
		}
	}
	FillRect(target, PRect(end, bottom - 1, strip.right, bottom), 0, kSeparatorColour);
	target->SetBounds(saved);
}
