// The timeline row: its header cell and the ruler with the beat (or bar and beat) numbers,
// thinned by the beat width, the tick marks, the timeline region and the song's end marker.
#include "SongView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PText2.h"
#include "phrases/TickGrid.h"

#include "SongViewServices.h"

namespace {

constexpr uint32 kWhite = 0xFFFFFFFF;
constexpr uint32 kBlack = 0xFF000000;
constexpr uint32 kHeaderEdge = 0xFF888888;
constexpr uint32 kMinorTick = 0xFF666666;
constexpr uint32 kRegionColour = 0xFFCCCCFF;
// The ruler past the song's end, its numbers and its ticks.
constexpr uint32 kPastEndColour = 0xFFE6E6E6;
constexpr uint32 kPastEndInk = 0xFF8C8C8C;
// Its numbers: as faint as still reads on its ground (4.5:1).
constexpr uint32 kPastEndLabel = 0xFF666666;
constexpr uint32 kPastEndTick = 0xFFA8A8A8;
// The end marker's tab right of the song's last tick.
constexpr int32 kEndMarkerWidth = 7;
// A view is at most 4096 pixels wide: at one pixel a beat no more beats than that follow.
constexpr int32 kMaxBeatsPastEnd = 4096;
// The beat width from which the end's number fits beside the marker before the next number.
constexpr int32 kEndLabelBeatWidth = 24;
// Beats up to this far left of the clip are still drawn: their labels reach into it.
constexpr float kLabelReach = 64;
// Room for "bar.beat" of any two numbers.
constexpr int32 kLabelSize = 24;

bool IsBarFormat(int32 format)
{
	return format >= 2 && format <= 4;
}

bool BarLabelled(int32 beatWidth, int32 beat)
{
	if (beatWidth >= 25)
		return true;
	if (beatWidth >= 15)
		return beat % 2 == 0;
	if (beatWidth >= 9)
		return beat % 4 == 0;
	if (beatWidth >= 3)
		return beat % 8 == 0;
	if (beatWidth >= 1)
		return beat % 32 == 0;
	return false;
}

bool BeatLabelled(int32 beatWidth, int32 beat)
{
	if (beatWidth >= 23)
		return true;
	if (beatWidth >= 17)
		return beat < 99 || beat % 2 != 0;
	if (beatWidth >= 11)
		return beat % 2 == 0;
	if (beatWidth >= 9)
		return beat % 2 == 0 && (beat < 99 || beat % 4 == 0);
	if (beatWidth >= 5)
		return beat % 4 == 0;
	if (beatWidth >= 3)
		return beat % 8 == 0;
	if (beatWidth >= 1)
		return beat % 20 == 0;
	return false;
}

void FormatBarLabel(char* label, int32 beat, int32 beatsPerBar)
{
	int32 bar = beat / beatsPerBar;
	int32 inBar = beat - bar * beatsPerBar;
	snprintf(label, kLabelSize, "%d.%d", (int)(bar + 1), (int)(inBar + 1));
}

// The next number of a decimal label in place: 99 becomes 100. A label that is not a plain
// positive number is written anew.
void IncrementLabel(char* label, int32 next)
{
	const size_t length = strlen(label);
	bool digits = length > 0 && length + 1 < (size_t)kLabelSize;
	for (size_t i = 0; i < length && digits; i++)
		digits = label[i] >= '0' && label[i] <= '9';
	if (!digits) {
		snprintf(label, kLabelSize, "%d", (int)next);
		return;
	}
	for (size_t i = length; i-- > 0;) {
		if (label[i] != '9') {
			label[i]++;
			return;
		}
		label[i] = '0';
	}
	label[0] = '1';
	label[length] = '0';
	label[length + 1] = '\0';
}

// The end marker: a white tab with a black outline right of a full-height black line at e.
void DrawEndMarker(PBitmap* target, float e, float top, float bottom)
{
	FillRect(target, PRect(e, top, e + 1, bottom), 0, kBlack);
	for (int32 column = 1; column <= 5; column++) {
		const float inset = column <= 2 ? 0 : (float)(column - 2);
		const float x = e + (float)column;
		FillRect(target, PRect(x, top + inset, x + 1, top + inset + 1), 0, kBlack);
		FillRect(target, PRect(x, top + inset + 1, x + 1, bottom - inset - 1), 0, kWhite);
		FillRect(target, PRect(x, bottom - inset - 1, x + 1, bottom - inset), 0, kBlack);
	}
	FillRect(target, PRect(e + 6, top + 4, e + 7, bottom - 4), 0, kBlack);
}

}  // namespace

void SongView::DrawTimelineHeader(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
	float oy)
{
	P_VERIFY(MayReadSong());
	(void)ox;
	(void)oy;
	const float top = ft + (float)lane->y;
	const float bottom = top + (float)lane->height;
	const float right = fl + (float)lane->x;
	FillRect(target, PRect(fl, top + 1, right, bottom), 0, kWhite);
	FillRect(target, PRect(fl, top, right, top + 1), 0, kBlack);
	FillRect(target, PRect(right - 1, top, right, bottom), 0, kHeaderEdge);
	const PRect saved = target->Bounds();
	PRect bounds = saved;
	bounds.right = std::min(bounds.right, fl + (float)fHeaderWidth);
	target->SetBounds(bounds);
	_DrawLabel(target, "Timeline", fl + 3, top + 3, kWhite);
	target->SetBounds(saved);
}

void SongView::DrawRuler(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
	float oy)
{
	P_VERIFY(MayReadSong());
	(void)oy;
	const PRect saved = target->Bounds();
	PRect bounds = saved;
	bounds.left = std::max(bounds.left, fl + (float)fHeaderWidth);
	target->SetBounds(bounds);

	const float top = ft + (float)lane->y;
	const float bottom = top + (float)lane->height;
	const float laneLeft = ox + (float)lane->x;
	const float laneRight = laneLeft + (float)lane->width;
	const float origin = laneLeft + (float)kLaneIndent;
	FillRect(target, PRect(laneLeft, top, laneRight, bottom), 0, lane->color);

	_DrawRulerRegion(target, *lane, top, bottom, origin, laneRight);
	_DrawRulerBeats(target, *lane, top, bottom, origin, laneRight);
	DrawEndMarker(target, laneRight, top, bottom);
	target->SetBounds(saved);
}

void SongView::_DrawRulerRegion(PBitmap* target, const SongViewLane& lane, float top, float bottom,
	float origin, float laneRight)
{
	auto xOf = [&](int32 tick) { return origin + (float)TicksToPixels(tick - lane.startTick); };
	int32 regionStart = 0, regionEnd = 0;
	if (SongViewHost()->TimelineRegion(&regionStart, &regionEnd) && regionStart < regionEnd) {
		const int32 shownStart = lane.startTick;
		const int32 shownEnd = lane.startTick + lane.lengthTicks;
		const bool startInside = regionStart >= shownStart && regionStart < shownEnd;
		const bool endInside = regionEnd >= shownStart && regionEnd < shownEnd;
		float from = 0, to = 0;
		bool band = true;
		if (startInside)
			from = xOf(regionStart);
		else if (regionStart < shownStart)
			from = origin;
		else
			band = false;
		if (endInside)
			to = xOf(regionEnd);
		else if (regionEnd >= shownEnd && band)
			to = laneRight;
		else
			band = false;
		if (band)
			FillRect(target, PRect(from, top, to, bottom), 0, kRegionColour);
	}
}

void SongView::_DrawRulerBeats(PBitmap* target, const SongViewLane& lane, float top, float bottom,
	float origin, float laneRight)
{
	const int32 format = SongViewHost()->TimeFormat(true);
	const bool bars = IsBarFormat(format);
	int32 beatsPerBar = 4;
	if (fComposition != nullptr && fComposition->RootUnit() != nullptr)
		beatsPerBar = std::max<int32>(1, fComposition->RootUnit()->InheritedBeatsPerBar());
	int32 beat = lane.startTick >> 8;
	int32 count = lane.lengthTicks >> 8;
	char label[kLabelSize] = {};
	if (bars)
		FormatBarLabel(label, beat, beatsPerBar);
	else
		snprintf(label, sizeof(label), "%d", (int)(beat + 1));
	// The song's beats, then past its end (right of the end marker's tab) the beats a wider
	// view shows in grey up to its right edge.
	const float pastEnd = laneRight + (float)kEndMarkerWidth;
	const float viewRight = std::min(target->Bounds().right, Frame().right);
	if (pastEnd < viewRight)
		FillRect(target, PRect(pastEnd, top, viewRight, bottom), 0, kPastEndColour);
	if (viewRight > laneRight) {
		const float beats = (viewRight - laneRight) / (float)std::max<int32>(1, fBeatWidth);
		count += (int32)std::min(beats, (float)kMaxBeatsPastEnd) + 1;
	}
	const int32 songBeats = (lane.lengthTicks + kTicksPerBeat - 1) / kTicksPerBeat;
	for (float x = origin; count > 0 && x < target->Bounds().right && top < target->Bounds().bottom;
		 count--) {
		const bool past = beat - (lane.startTick >> 8) >= songBeats;
		// The beat at the song's end has its tick under the marker and its number beside it.
		const bool atEnd = past && x < pastEnd;
		const bool labelled = bars ? BarLabelled(fBeatWidth, beat) : BeatLabelled(fBeatWidth, beat);
		if (atEnd && labelled && fBeatWidth >= kEndLabelBeatWidth) {
			fText->SetText(label);
			fText->SetColor(kPastEndLabel);
			(void)fText->Draw(target, PPoint(pastEnd + 1, top + 1));
		}
		if (x >= target->Bounds().left - kLabelReach && !atEnd) {
			if (labelled) {
				fText->SetText(label);
				fText->SetColor(past ? kPastEndLabel : kBlack);
				(void)fText->Draw(target, PPoint(x, top + 1));
			}
			if (beat % 4 == 0)
				FillRect(target, PRect(x, top + 16, x + 1, top + 20), 0,
					past ? kPastEndInk : kBlack);
			else if (fBeatWidth > 2)
				FillRect(target, PRect(x, top + 16, x + 1, top + 20), 0,
					past ? kPastEndTick : kMinorTick);
		}
		x += (float)fBeatWidth;
		beat++;
		if (bars)
			FormatBarLabel(label, beat, beatsPerBar);
		else
			IncrementLabel(label, beat + 1);
	}
}
