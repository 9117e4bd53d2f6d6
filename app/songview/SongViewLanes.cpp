// The song view's lanes: building the records and lane editors from the composition, refreshing
// them in place, the master track's cells and the locks both take.
#include "SongView.h"

#include <algorithm>
#include <cstring>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "phrases/MIDIController.h"
#include "ui/core/UIWindow.h"

#include "SongViewLaneOptions.h"
#include "SongViewServices.h"

namespace {

constexpr uint32 kTimelineColour = 0xFFFFFFFF;
constexpr uint32 kRecordingColour = 0xFFFF8080;
constexpr uint32 kGroupBuiltColour = 0xFFB5B5B5;
constexpr uint32 kGroupUpdatedColour = 0xFFFFFFFF;
int32 TrackLaneHeight(const Track* track)
{
	return track->Kind() == kTrackKindPercussion ? kPercussionLaneHeight
												 : BoundedLaneHeight(track->Height());
}

bool IsShownAsLane(uint32 flags)
{
	return (flags & kParamRecordArmed) != 0;
}

// Whether the unit lies in the tree below root (or is root).
bool InTree(const StructureUnit* root, const StructureUnit* unit)
{
	if (root == unit)
		return true;
	for (int32 i = 0; i < root->CountChildren(); i++) {
		if (InTree(root->ChildAt(i), unit))
			return true;
	}
	return false;
}

// A fragment is shown as referenced when it, its line or its section is a reference or stands
// for another unit.
bool IsReferenced(StructureUnit* fragment)
{
	for (StructureUnit* unit = fragment; unit != nullptr && unit->fDepth >= kUnitDepthVerse;
		 unit = unit->Parent()) {
		if (!unit->IsReal())
			return true;
		// A real unit stands for itself unless its name is a path: only then is it looked up.
		if (strchr(unit->Name(), '/') != nullptr && unit->Resolve() != unit)
			return true;
	}
	return false;
}

}  // namespace

// #pragma mark - Locks

SongView::LaneLocks SongView::_LockForLanes(bool trySong)
{
	LaneLocks locks;
	UIWindow* window = Window();
	if (window != nullptr && !window->LockHierarchy())
		return locks;
	if (!fViewLock.Lock()) {
		if (window != nullptr)
			window->UnlockHierarchy();
		return locks;
	}
	if (!LockSongForReading(trySong)) {
		fViewLock.Unlock();
		if (window != nullptr)
			window->UnlockHierarchy();
		return locks;
	}
	locks.window = window;
	locks.held = true;
	return locks;
}

void SongView::_UnlockForLanes(const LaneLocks& locks)
{
	if (!locks.held)
		return;
	UnlockSongAfterReading();
	fViewLock.Unlock();
	if (locks.window != nullptr)
		locks.window->UnlockHierarchy();
}

// #pragma mark - Shown unit and cells

StructureUnit* SongView::_ShownUnit() const
{
	if (fComposition == nullptr)
		return nullptr;
	StructureUnit* root = fComposition->RootUnit();
	StructureUnit* shown = SongViewHost()->ShownUnit(fComposition);
	// A unit the song editor still names after an edit removed it is not followed.
	if (shown == nullptr || root == nullptr || !InTree(root, shown))
		return root;
	return shown;
}

void SongView::_CollectFragments(StructureUnit* unit, PList* fragments) const
{
	if (unit->fDepth >= kUnitDepthFragment) {
		if (unit->fDepth == kUnitDepthFragment)
			fragments->AddItem(unit);
		return;
	}
	// A reference unit holds the copies the structure keeps of what it stands for.
	for (int32 i = 0; i < unit->CountChildren(); i++)
		_CollectFragments(unit->ChildAt(i), fragments);
}

StructureUnit* SongView::_PrepareStructure(StructureUnit* shown)
{
	if (fComposition == nullptr)
		return nullptr;
	{
		PAutoLocker structure(fComposition->RenderLocker());
		fComposition->UpdateStructure();
	}
	if (shown == nullptr || !InTree(fComposition->RootUnit(), shown))
		return fComposition->RootUnit();
	return shown;
}

void SongView::_WriteCells(SongViewLane* master, StructureUnit* shown)
{
	master->cells = fCells.get();
	master->cellCount = 0;
	fCellsLayoutCount = fComposition != nullptr ? fComposition->LayoutCount() : 0;
	fCellsShown = shown;
	fCellsBeatWidth = fBeatWidth;
	if (shown == nullptr)
		return;
	PList fragments;
	_CollectFragments(shown, &fragments);
	SongViewServices* host = SongViewHost();
	const uint32 fragmentColour = host->FragmentColour();
	const uint32 referenceColour = host->ReferenceFragmentColour();
	const int32 count = std::min(fragments.CountItems(), kMaxLaneCells);
	for (int32 i = 0; i < count; i++) {
		StructureUnit* fragment = static_cast<StructureUnit*>(fragments.ItemAt(i));
		LaneCell& cell = fCells[i];
		cell.unit = fragment;
		cell.x = fHeaderWidth + kLaneIndent + TicksToPixels(fragment->fStart - master->startTick);
		cell.y = master->y;
		cell.width = TicksToPixels(fragment->fLength);
		cell.height = fRulerHeight;
		cell.flags = IsReferenced(fragment) ? (uint32)kCellReference : 0u;
		const Chord* chord = fragment->InheritedChord();
		const Scale* scale = fragment->InheritedScale();
		if (chord == nullptr || scale == nullptr || !scale->ContainsChord(*chord))
			cell.flags |= kCellOutOfScale;
		if (fragment->fRecordMark != 0)
			cell.color = kRecordingColour;
		else
			cell.color = (cell.flags & kCellReference) != 0 ? referenceColour : fragmentColour;
	}
	master->cellCount = count;
}

void SongView::_RefreshCells()
{
	for (int32 i = 0; i < fLaneCount; i++) {
		if (fLanes[i].kind == kLaneMasterTrack) {
			_WriteCells(&fLanes[i], _ShownUnit());
			return;
		}
	}
}

// #pragma mark - Records

bool SongView::_GrowLanes()
{
	const int32 capacity = fLaneCapacity + kLaneRecordStep;
	std::unique_ptr<SongViewLane[]> grown(new (std::nothrow) SongViewLane[capacity]);
	if (grown == nullptr)
		return false;
	for (int32 i = 0; i < fLaneCount; i++)
		grown[i] = fLanes[i];
	fLanes = std::move(grown);
	fLaneCapacity = capacity;
	return true;
}

SongViewLane* SongView::_AppendLane()
{
	if (fLaneCount >= fLaneCapacity && !_GrowLanes())
		return nullptr;
	SongViewLane* lane = &fLanes[fLaneCount++];
	*lane = SongViewLane();
	return lane;
}

void SongView::_PlaceEditor(SongViewLane* lane)
{
	const PRect frame = Frame();
	const PPoint scroll = ScrollOffset();
	const float left = frame.left + (float)lane->x - std::floor(scroll.x + 0.499f);
	const float top = frame.top + (float)lane->y + 1 - std::floor(scroll.y + 0.499f);
	lane->editor->MoveTo(PPoint(left, top), false);
	lane->editor->ResizeTo((float)(lane->width + kLaneIndent), (float)(lane->height - 1), false);
}


void SongView::_RegenerateTracks()
{
	if (fComposition == nullptr)
		return;
	const int32 count = fComposition->CountTracks();
	if (fEditMode == kSongModeNotes) {
		for (int32 i = 0; i < count; i++)
			fComposition->TrackAt(i)->GeneratePhrases(0, kTrackRangeEnd);
		return;
	}
	// What the lanes show is each placement's rendered copy: regenerating what an edit made
	// dirty is enough. The event buffers the player and the exports read stay as they are, and
	// so do the player's windows (the editor prepares those after its edit).
	PAutoLocker renderLocker(fComposition->RenderLocker());
	for (int32 i = 0; i < count; i++) {
		Track* track = fComposition->TrackAt(i);
		if (track->IsDirty())
			track->Render(INT32_MIN, INT32_MAX, nullptr);
	}
}

void SongView::_FinishLayout(int32 totalHeight)
{
	const int32 timelineHeight = fLaneCount > 0 ? fLanes[0].height : 0;
	fLaneAreaHeight = totalHeight - timelineHeight;
	fContentHeight = totalHeight;
	int32 widest = 0;
	for (int32 i = 0; i < fLaneCount; i++)
		widest = std::max(widest, fLanes[i].width);
	fContentWidth = widest + fHeaderWidth;
}

// #pragma mark - Build

namespace {

// One lane of a track as the walk below finds it.
struct TrackLane {
	int32 kind;
	Track* track;
	int32 trackIndex;
	MIDIController* controller;
	Modificator* envelope;
	int32 paramIndex;
	// The controller lane's or envelope's index in the track; -1 for the velocity lane.
	int32 itemIndex;
	int32 height;
};

// The lanes of the composition's tracks in their order: each track's own lane, then (in note
// mode, rebuilt first) its velocity lane, its shown controller lanes and its shown envelope
// parameters. Builds and updates both walk them so; visit returns false to end the walk.
template <typename Visit>
void WalkTrackLanes(Composition* composition, bool noteMode, Visit visit)
{
	for (int32 i = 0; composition != nullptr && i < composition->CountTracks(); i++) {
		Track* track = composition->TrackAt(i);
		if (track->IsLaneHidden())
			continue;
		if (!visit(
				TrackLane{kLaneTrack, track, i, nullptr, nullptr, 0, -1, TrackLaneHeight(track)}))
			return;
		auto controller = [&](MIDIController* lane, int32 index) {
			return visit(TrackLane{kLaneController, track, i, lane, nullptr, 0, index,
				BoundedLaneHeight(lane->fDefinition.fLaneHeight)});
		};
		if (noteMode && track->VelocityLane() != nullptr
			&& IsShownAsLane(track->VelocityLane()->fDefinition.fFlags)) {
			track->BuildVelocityLane();
			if (!controller(track->VelocityLane(), -1))
				return;
		}
		for (int32 c = 0; c < track->CountControllerLanes(); c++) {
			MIDIController* lane = track->ControllerLaneAt(c);
			if (IsShownAsLane(lane->fDefinition.fFlags) && !controller(lane, c))
				return;
		}
		for (int32 e = 0; e < track->CountEnvelopes(); e++) {
			Modificator* envelope = track->EnvelopeAt(e);
			const int32 count = std::min<int32>(envelope->fCount, kModificatorMaxParams);
			for (int32 p = 0; p < count; p++) {
				if (IsShownAsLane(envelope->fParams[p].fFlags)
					&& !visit(TrackLane{kLaneEnvelope, track, i, nullptr, envelope, p, e,
						BoundedLaneHeight(envelope->fParams[p].fLaneHeight)}))
					return;
			}
		}
	}
}

// Where the lanes go, top to bottom: each spans the shown range at the same x and width.
struct LaneStack {
	int32 x;
	int32 start;
	int32 length;
	int32 width;
	int32 y;

	void Place(SongViewLane* lane, int32 height, uint32 colour)
	{
		lane->startTick = start;
		lane->lengthTicks = length;
		lane->x = x;
		lane->y = y;
		lane->width = width;
		lane->height = height;
		lane->color = colour;
		y += height;
	}
};

// The stack of a view's lanes over the shown unit's range, from the top.
LaneStack StackFor(const SongView& view, const StructureUnit* shown)
{
	const int32 start = shown != nullptr ? shown->fStart : 0;
	const int32 length = shown != nullptr ? std::max<int32>(0, shown->fLength) : 0;
	return LaneStack{view.HeaderWidth(), start, length, view.TicksToPixels(length) + kLaneIndent,
		0};
}

int32 OverlapSetting()
{
	EditorServices* editor = Editor();
	return editor != nullptr ? editor->IntSetting("overlap", kOverlapLanesStacked)
							 : kOverlapLanesStacked;
}

}  // namespace

void SongView::BuildLanes(StructureUnit* shown)
{
	const LaneLocks locks = _LockForLanes();
	if (!locks.held)
		return;
	if (fLanes == nullptr && !_GrowLanes()) {
		_UnlockForLanes(locks);
		return;
	}
	if (fCells == nullptr)
		fCells.reset(new LaneCell[kMaxLaneCells]);
	fLaneCount = 0;
	fHoveredCell = nullptr;
	fStructureChanged = false;
	for (int32 i = 0; i < fLaneEditors.CountItems(); i++)
		delete LaneEditorAt(i);
	fLaneEditors.MakeEmpty();
	fHasGroupTrack = false;

	Composition* composition = fComposition;
	shown = _PrepareStructure(shown);
	if (composition != nullptr) {
		_RegenerateTracks();
		const bool grouped = composition->GroupTrackMode() != 0;
		for (int32 i = 0; i < composition->CountTracks(); i++) {
			Track* track = composition->TrackAt(i);
			track->SetLaneHidden(grouped);
			// The metronome's track is never shown.
			track->SetInGroupTrack(grouped && track->ID() != kMetronomeTrackID);
			fHasGroupTrack = fHasGroupTrack || track->IsInGroupTrack();
		}
	}

	LaneStack stack = StackFor(*this, shown);
	auto append = [&](int32 kind, int32 height, uint32 colour) {
		SongViewLane* lane = _AppendLane();
		if (lane != nullptr) {
			lane->kind = kind;
			stack.Place(lane, height, colour);
		}
		return lane;
	};

	(void)append(kLaneTimeline, fRulerHeight, kTimelineColour);
	const bool recording = shown != nullptr && shown->fRecordMark != 0;
	SongViewLane* master = append(kLaneMasterTrack, fRulerHeight,
		recording ? kRecordingColour : SongViewHost()->FragmentColour());
	if (master != nullptr)
		_WriteCells(master, shown);

	WalkTrackLanes(composition, fEditMode == kSongModeNotes, [&](const TrackLane& found) {
		SongViewLane* lane = append(found.kind, found.height, found.track->Colour());
		if (lane == nullptr)
			return false;
		lane->track = found.track;
		lane->trackIndex = found.trackIndex;
		lane->trackID = found.track->ID();
		lane->controller = found.controller;
		lane->envelope = found.envelope;
		lane->paramIndex = found.paramIndex;
		lane->itemIndex = found.itemIndex;
		if (found.kind == kLaneTrack) {
			lane->editor = _CreateTrackEditor(found.track, shown);
			_FitNoteRange(lane);
			_PlaceEditor(lane);
			lane->editor->SetOverlapLaneMode(OverlapSetting());
		}
		return true;
	});

	if (fHasGroupTrack) {
		SongViewLane* lane =
			append(kLaneGroupTrack, BoundedLaneHeight(fGroupTrackHeight), kGroupBuiltColour);
		if (lane != nullptr) {
			lane->editor = _CreateGroupEditor(shown);
			_FitNoteRange(lane);
			_PlaceEditor(lane);
			lane->editor->SetOverlapLaneMode(OverlapSetting());
		}
	}
	_FinishLayout(stack.y);
	_UnlockForLanes(locks);
}

// #pragma mark - Update

void SongView::UpdateLanes(StructureUnit* shown)
{
	const LaneLocks locks = _LockForLanes();
	if (!locks.held)
		return;
	// Nothing built yet, or built for another composition's lanes: a build it is.
	if (fLaneCount < 2) {
		BuildLanes(shown);
		_UnlockForLanes(locks);
		return;
	}
	Composition* composition = fComposition;
	shown = _PrepareStructure(shown);
	if (composition != nullptr) {
		if (fEditMode != kSongModeNotes)
			_RegenerateTracks();
		fHasGroupTrack = false;
		for (int32 i = 0; i < composition->CountTracks(); i++)
			fHasGroupTrack = fHasGroupTrack || composition->TrackAt(i)->IsInGroupTrack();
	} else
		fHasGroupTrack = false;

	// The shown range follows the structure: a lengthened song shows its new beats and phrases.
	LaneStack stack = StackFor(*this, shown);
	int32 index = 0;
	auto next = [&](int32 kind, const Track* track, int32 height, uint32 colour) {
		if (index >= fLaneCount)
			return (SongViewLane*)nullptr;
		SongViewLane* lane = &fLanes[index];
		if (lane->kind != kind || lane->track != track)
			return (SongViewLane*)nullptr;
		index++;
		stack.Place(lane, height, colour);
		return lane;
	};

	bool matches = next(kLaneTimeline, nullptr, fRulerHeight, kTimelineColour) != nullptr;
	const bool recording = shown != nullptr && shown->fRecordMark != 0;
	SongViewLane* master = matches ? next(kLaneMasterTrack, nullptr, fRulerHeight,
							   recording ? kRecordingColour : SongViewHost()->FragmentColour())
								   : nullptr;
	matches = master != nullptr;
	// Cells of the layout, unit and beat width they were written for stand for the fragments
	// where they lie (the structure was brought up to date above, so a removed fragment has
	// changed the layout); they keep their colours until the drawing writes them again. Any
	// other change writes them now.
	if (matches
		&& (fStructureChanged || composition == nullptr || master->cells == nullptr
			|| composition->LayoutCount() != fCellsLayoutCount || shown != fCellsShown
			|| fBeatWidth != fCellsBeatWidth))
		_WriteCells(master, shown);

	if (matches) {
		WalkTrackLanes(composition, fEditMode == kSongModeNotes, [&](const TrackLane& found) {
			SongViewLane* lane = next(found.kind, found.track, found.height, found.track->Colour());
			matches = lane != nullptr && lane->controller == found.controller
				&& lane->envelope == found.envelope && lane->paramIndex == found.paramIndex
				&& (found.kind != kLaneTrack || lane->editor != nullptr);
			if (!matches)
				return false;
			lane->trackIndex = found.trackIndex;
			lane->itemIndex = found.itemIndex;
			if (found.kind == kLaneTrack)
				_UpdateTrackEditor(lane, shown);
			return true;
		});
	}
	if (matches && fHasGroupTrack) {
		SongViewLane* lane = next(kLaneGroupTrack, nullptr, BoundedLaneHeight(fGroupTrackHeight),
			kGroupUpdatedColour);
		// A group track holding a track the composition no longer has is built again.
		matches = lane != nullptr && lane->editor != nullptr && IsLaneCurrent(*lane);
		if (matches)
			_UpdateGroupEditor(lane, shown);
	}
	// A caller that changed which lanes exist and asked only for an update gets a build: no
	// record is refreshed for a track, envelope or lane it does not show.
	if (!matches || index != fLaneCount) {
		BuildLanes(shown);
		_UnlockForLanes(locks);
		return;
	}
	_FinishLayout(stack.y);
	fStructureChanged = false;
	_UnlockForLanes(locks);
}
