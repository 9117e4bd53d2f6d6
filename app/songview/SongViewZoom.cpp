// The track inspector's zoom commands: the lanes fitted to the view (all of them, all at their
// smallest, all but one track's, or one track's alone), animated in twelve steps; and the
// lane-height operations they are made of. Each lane keeps its height where its model keeps it:
// the track, the envelope parameter, the controller lane or the view (the group track).
#include "SongView.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app/edits/SongEdit.h"
#include "app/edits/TrackHeaderCommands.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PSystem.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "ui/core/UIWindow.h"

#include "SongViewLaneOptions.h"

namespace {

constexpr int32 kZoomSteps = 12;
constexpr int32 kZoomPause = 40000;
constexpr int32 kSmallestLane = 16;
constexpr int32 kMinBeatWidth = 1;
constexpr int32 kMaxBeatWidth = 1024;

bool IsResizable(const SongViewLane& lane)
{
	switch (lane.kind) {
		case kLaneTrack:
			return lane.track != nullptr && lane.track->Kind() != kTrackKindPercussion;
		case kLaneEnvelope:
		case kLaneController:
		case kLaneGroupTrack:
			return true;
		default:
			return false;
	}
}

// The beat width a zoom ends at, set under the window's hierarchy lock: its thread draws with it.
void SetBeatWidthDrawn(SongView* view, int32 width)
{
	UIHierarchyLocker hierarchy(view->Window());
	view->SetBeatWidth(width, false);
}

// The track's ID while the song holds it, -1 once it is gone (a zoom sleeps between its steps,
// and a press may take the track away meanwhile); height receives its lane's height.
int32 LiveTrackID(const Track* track, int32* height)
{
	SongRead read;
	Composition* song = read.Song();
	for (int32 i = 0; track != nullptr && song != nullptr && i < song->CountTracks(); i++) {
		if (song->TrackAt(i) != track)
			continue;
		if (height != nullptr)
			*height = song->TrackAt(i)->Height();
		return song->TrackAt(i)->ID();
	}
	return -1;
}

}  // namespace

int32 SongView::CountResizableLanes(int32* fixedHeight, int32* totalHeight) const
{
	int32 count = 0, fixed = 0, total = 0;
	for (int32 i = 0; i < fLaneCount; i++) {
		total += fLanes[i].height;
		if (IsResizable(fLanes[i]))
			count++;
		else
			fixed += fLanes[i].height;
	}
	if (fixedHeight != nullptr)
		*fixedHeight = fixed;
	if (totalHeight != nullptr)
		*totalHeight = total;
	return count;
}

int32 SongView::HeightWithoutTrack(const Track* track) const
{
	int32 height = 0;
	for (int32 i = 0; i < fLaneCount; i++) {
		const SongViewLane& lane = fLanes[i];
		const bool resizable = lane.kind == kLaneTrack || lane.kind == kLaneEnvelope
			|| lane.kind == kLaneController || lane.kind == kLaneGroupTrack;
		if (!(resizable && lane.track == track))
			height += lane.height;
	}
	return height;
}

float SongView::TrackLaneY(const Track* track) const
{
	for (int32 i = 0; i < fLaneCount; i++) {
		const SongViewLane& lane = fLanes[i];
		if ((lane.kind == kLaneTrack || lane.kind == kLaneGroupTrack) && lane.track == track)
			return (float)lane.y;
	}
	return 0;
}

int32 SongView::LaneOrdinal(const SongViewLane* lane) const
{
	int32 ordinal = 1;
	for (int32 i = 0; i < fLaneCount && &fLanes[i] != lane; i++) {
		const SongViewLane& other = fLanes[i];
		if (other.kind == lane->kind && other.track == lane->track
			&& other.envelope == lane->envelope && other.controller == lane->controller)
			ordinal++;
	}
	return ordinal;
}

namespace {

// The lane's new height in the view's record of it, and where the song keeps it as a change for
// the song (the group track's stays with the view); true when it changed. The view's hierarchy
// lock and the song lock held.
bool NoteHeight(SongViewLane& lane, int32 height, int32* groupHeight,
	std::vector<LaneHeightChange>* changes)
{
	height = BoundedLaneHeight(height);
	if (lane.height == height)
		return false;
	LaneHeightChange change;
	change.height = height;
	switch (lane.kind) {
		case kLaneTrack:
			break;
		case kLaneEnvelope:
			change.envelope = lane.envelope;
			change.paramIndex = lane.paramIndex;
			break;
		case kLaneController:
			change.controller = lane.controller;
			break;
		case kLaneGroupTrack:
			*groupHeight = height;
			lane.height = height;
			return true;
		default:
			return false;
	}
	if (lane.track != nullptr
		&& (lane.kind == kLaneTrack || change.envelope != nullptr
			|| change.controller != nullptr)) {
		change.trackID = lane.track->ID();
		changes->push_back(change);
	}
	lane.height = height;
	return true;
}

}  // namespace

void SongView::_RefreshLaneHeights()
{
	UIWindow* window = Window();
	if (window != nullptr)
		window->EnableUpdates(false, false, false);
	Update();
	if (window != nullptr)
		window->EnableUpdates(true, false, false);
	_RepaintNow();
}

void SongView::_StoreLaneHeights(const std::function<void(const NoteLaneHeight&)>& choose)
{
	std::vector<LaneHeightChange> changes;
	bool changed = false;
	{
		// The lanes are the view's; the tracks they show are read under the song lock.
		UIHierarchyLocker hierarchy(Window());
		SongRead read;
		if (!read.IsLocked())
			return;
		choose([&](SongViewLane& lane, int32 height) {
			changed = NoteHeight(lane, height, &fGroupTrackHeight, &changes) || changed;
		});
	}
	if (!changes.empty())
		(void)StoreLaneHeights(changes, Window());
	if (changed)
		_RefreshLaneHeights();
}

void SongView::SetLaneHeights(int32 height)
{
	_StoreLaneHeights([&](const NoteLaneHeight& note) {
		for (int32 i = 0; i < fLaneCount; i++) {
			if (IsResizable(fLanes[i]))
				note(fLanes[i], height);
		}
	});
}

void SongView::StepLaneHeights(int32 height)
{
	_StoreLaneHeights([&](const NoteLaneHeight& note) {
		for (int32 i = 0; i < fLaneCount; i++) {
			if (IsResizable(fLanes[i]))
				note(fLanes[i], (fLanes[i].height + height) / 2);
		}
	});
}

void SongView::SetFocusLaneHeights(int32 others, Track* track, int32 trackHeight)
{
	_StoreLaneHeights([&](const NoteLaneHeight& note) {
		for (int32 i = 0; i < fLaneCount; i++) {
			SongViewLane& lane = fLanes[i];
			if (!IsResizable(lane))
				continue;
			const bool focus = lane.kind == kLaneTrack && lane.track == track;
			note(lane, focus ? trackHeight : others);
		}
	});
}

void SongView::StepFocusLaneHeights(int32 others, Track* track, int32 trackHeight, int32 limit)
{
	_StoreLaneHeights([&](const NoteLaneHeight& note) {
		SongViewLane* focus = nullptr;
		for (int32 i = 0; i < fLaneCount; i++) {
			SongViewLane& lane = fLanes[i];
			if (!IsResizable(lane))
				continue;
			if (lane.kind == kLaneTrack && lane.track == track) {
				focus = &lane;
				continue;
			}
			note(lane, (lane.height + others) / 2);
		}
		if (focus != nullptr) {
			// What the others take once they have their new heights.
			const int32 fixed = HeightWithoutTrack(track);
			int32 height = (focus->height + trackHeight) / 2;
			if (height + fixed > limit)
				height = limit - fixed;
			note(*focus, height);
		}
	});
}

void SongView::StepTrackHeight(int32 height, Track* track)
{
	if (track == nullptr)
		return;
	int32 current = 0;
	const int32 trackID = LiveTrackID(track, &current);
	if (trackID < 0
		|| !SetTrackLaneHeight(trackID, BoundedLaneHeight((current + height) / 2), Window()))
		return;
	_RefreshLaneHeights();
}

void SongView::SetTrackHeight(int32 height, Track* track)
{
	const int32 trackID = LiveTrackID(track, nullptr);
	if (trackID < 0 || !SetTrackLaneHeight(trackID, BoundedLaneHeight(height), Window()))
		return;
	_RefreshLaneHeights();
}

void SongView::_ZoomSteps(int32 target, const std::function<void(int32)>& step)
{
	for (int32 i = 0; i < kZoomSteps; i++) {
		{
			// The window's thread draws the lanes at the beat width.
			UIHierarchyLocker hierarchy(Window());
			fBeatWidth = std::clamp((target + fBeatWidth) >> 1, kMinBeatWidth, kMaxBeatWidth);
		}
		step(i);
		(void)SnoozeMicroseconds(kZoomPause);
	}
}

namespace {

// The song's length in beats at the view's zoom; one at least, so that a song shorter than a
// beat divides by nothing.
int32 BeatsShown(int32 contentWidth, int32 headerWidth, int32 beatWidth)
{
	return std::max(1, (contentWidth - headerWidth) / std::max(1, beatWidth));
}

}  // namespace

void SongView::ZoomAllLanesToWorkspace()
{
	int32 fixed = 0;
	const int32 count = CountResizableLanes(&fixed, nullptr);
	if (count == 0)
		return;
	const PRect frame = Frame();
	const int32 width = (int32)frame.Width() - fHeaderWidth;
	const int32 height = (int32)frame.Height();
	const int32 beats = BeatsShown(fContentWidth, fHeaderWidth, fBeatWidth);
	const int32 h = std::max(kSmallestLane, (height - fixed) / count);
	const int32 b = std::clamp(width / beats, kMinBeatWidth, kMaxBeatWidth);
	const int32 grow = fBeatWidth < b ? 1 : 0;
	_ZoomSteps(b + grow, [&](int32) { StepLaneHeights(h + grow); });
	SetBeatWidthDrawn(this, b);
	SetLaneHeights(h);
	_RefreshLaneHeights();
}

void SongView::ZoomOutAllLanes()
{
	const PRect frame = Frame();
	const int32 width = (int32)frame.Width() - fHeaderWidth;
	const int32 beats = BeatsShown(fContentWidth, fHeaderWidth, fBeatWidth);
	const int32 b =
		std::clamp((int32)((double)width * 3.0 * 0.25 / beats), kMinBeatWidth, kMaxBeatWidth);
	_ZoomSteps(b, [&](int32) { StepLaneHeights(kSmallestLane); });
	SetBeatWidthDrawn(this, b);
	SetLaneHeights(kSmallestLane);
	_RefreshLaneHeights();
}

void SongView::ZoomOutAllExceptTrack(Track* track)
{
	int32 fixed = 0;
	const int32 count = CountResizableLanes(&fixed, nullptr);
	if (count == 0)
		return;
	const PRect frame = Frame();
	const int32 width = (int32)frame.Width() - fHeaderWidth;
	const int32 height = (int32)frame.Height();
	const int32 beats = BeatsShown(fContentWidth, fHeaderWidth, fBeatWidth);
	const int32 h = std::max(kSmallestLane, height - fixed - kSmallestLane * (count - 1));
	const int32 b = std::clamp(width / beats, kMinBeatWidth, kMaxBeatWidth);
	const int32 grow = fBeatWidth < b ? 1 : 0;
	_ZoomSteps(b + grow,
		[&](int32) { StepFocusLaneHeights(kSmallestLane + grow, track, h, height); });
	SetBeatWidthDrawn(this, b);
	SetFocusLaneHeights(kSmallestLane, track, h);
	_RefreshLaneHeights();
}

void SongView::ZoomTrackToWorkspace(Track* track)
{
	const PRect frame = Frame();
	const int32 width = (int32)frame.Width() - fHeaderWidth;
	const int32 height = (int32)frame.Height();
	const int32 beats = BeatsShown(fContentWidth, fHeaderWidth, fBeatWidth);
	const int32 b = std::clamp(width / beats, kMinBeatWidth, kMaxBeatWidth);
	const int32 grow = fBeatWidth < b ? 1 : 0;
	const float targetY = TrackLaneY(track);
	_ZoomSteps(b + grow, [&](int32) {
		const PPoint scroll = ScrollOffset();
		ScrollTo(PPoint(scroll.x, std::floor((scroll.y + targetY) * 0.5f)));
		StepTrackHeight(height, track);
	});
	SetBeatWidthDrawn(this, b);
	SetTrackHeight(height, track);
}
