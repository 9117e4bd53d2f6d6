// The song view object: construction and destruction, the two refreshes, the coordinate system
// and its conversions, the lookups of lanes and cells, the preferred size and the wheel.
#include "SongView.h"

#include <cmath>

#include "app/controls/LiveControls.h"
#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PThread.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "phrases/MIDIController.h"
#include "ui/core/UIWindow.h"

#include "LaneSelection.h"
#include "SongViewIcons.h"
#include "SongViewLaneHost.h"
#include "SongViewServices.h"

namespace {

// Sets up the song view with its timeline thread and player callbacks, and keeps its lanes in step
// with the composition. Rebuild goes through BuildLanes and Update through UpdateLanes; both hold
// the window's hierarchy lock throughout and the lane locks while the lanes change, then hand the
// resulting content size to the scrolling. The lookups search the lane records left by that, in
// content coordinates, which the wheel handler reaches by adding the scroll offset. IsLaneCurrent
// tells whether a lane's remembered pointers still belong to the composition.
constexpr uint32 kSongViewFlags = 0x5a;
constexpr int32 kTimelinePriority = 10;
constexpr float kTextSize = 14.0f;
// Until the first drawing reads the window's work colour.
constexpr uint32 kInitialBackground = 0xFF7F7F7F;

// Shared by all song views; atomic, so that reading and setting it need no lock.
std::atomic<uint32> sHeaderColour{kInitialBackground};

PText2* MakeText(const char* font, float size)
{
	// A null font name gives a text without a font.
	PFont* made = font != nullptr ? PFontManager::Get()->GetFont(font, 0, size, 0) : nullptr;
	PText2* text = new PText2("", made, 0xFF000000);
	if (made != nullptr)
		made->Release();
	return text;
}

// Scroll offsets enter pixel arithmetic rounded so.
float RoundOffset(float value)
{
	// Halves go down: 2.5 gives floor(2.999) = 2, while 2.6 gives 3.
	return std::floor(value + 0.499f);
}

// Whether the track is still one of the composition's; index is where it was last.
bool HoldsTrack(const Composition* composition, const Track* track, int32 index, int32 id)
{
	if (composition == nullptr || track == nullptr)
		return false;
	// The pointer is compared before it is followed, as the track may be gone since the lane was
	// made. The ID then tells the remembered track from a new one at the same address.
	if (composition->TrackAt(index) == track)
		return track->ID() == id;
	// A track that has moved to another index still counts.
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		if (composition->TrackAt(i) == track)
			return track->ID() == id;
	}
	return false;
}

}  // namespace

SongView::SongView() :
	UIElement(PRect(0, 0, 100, 100), "SongView", UI_FLAG_DRAWS, 1.0f, 4096.0f, 1.0f, 4096.0f, 0, 0),
	fTimelinePosition(0),
	fLaneAreaHeight(0),
	fQuitTimeline(false),
	fFollowPlayback(false),
	fTimeDisplay1(nullptr),
	fTimeDisplay2(nullptr),
	fEditMode(kSongModePhrases),
	fNoteEditLane(nullptr),
	fContentWidth(0),
	fContentHeight(0),
	fComposition(nullptr),
	fText(MakeText(nullptr, 0)),
	fTextLarge(MakeText("system", kTextSize)),
	fTextBold(MakeText("systembold", kTextSize)),
	fColorBlack(0, 0, 0, 255),
	fColorGrey(100, 100, 100, 255),
	fBackgroundColor(kInitialBackground),
	fRulerHeight(kSongViewRulerHeight),
	fBeatWidth(kSongViewBeatWidth),
	fHeaderWidth(kSongViewHeaderWidth),
	fLaneCount(0),
	fLaneCapacity(0),
	fGroupTrackHeight(kGroupTrackHeight),
	fHasGroupTrack(false),
	fHeaderIconX(7),
	fHeaderIconY(0),
	fMasterIconX(1),
	fMasterIconY(2),
	fLanesButtonX(2),
	fLanesButtonY(3),
	fGroupOptionsIconX(1),
	fGroupOptionsIconY(0),
	fOverwriteIconX(90),
	fOverwriteIconY(0),
	fHoveredCell(nullptr),
	fLaneEditState{0, 64},
	fOverlay(new SongViewOverlay),
	fStructureChanged(false),
	fLiveChordLabel{},
	fStopSample(0),
	fStopPending(false),
	fLaneHost(new SongViewLaneHost(this))
{
	SetFlags(kSongViewFlags);
	for (int32 i = 0; i < kHeaderIconCount; i++)
		fHeaderIcons[i].SetFromTGA(HeaderIconImage(i));

	RegisterLiveControl(this);
	// The thread receives this view, so it starts only after the members are initialised.
	fTimelineThread.reset(new PThread("timeline", TimelineThreadMain, kTimelinePriority, this));
	(void)fTimelineThread->Resume();
	InstallPlayerCallbacks();
}

SongView::~SongView()
{
	UnregisterLiveControl(this);
	// The thread is waited for before the lane editors are deleted below, so it cannot run while
	// they go.
	QuitTimeline();
	RemovePlayerCallbacks();
	// The list does not delete its items: the view owns the editors.
	for (int32 i = 0; i < fLaneEditors.CountItems(); i++)
		delete LaneEditorAt(i);
	fLaneEditors.MakeEmpty();
}

void SongView::QuitTimeline()
{
	// Stored before the signal, so that a thread woken by it finds the request already made.
	fQuitTimeline.store(true, std::memory_order_release);
	fTimelineWake.Signal();
	// A repeated call ends here, so the view can be told to quit ahead of its destructor.
	if (fTimelineThread == nullptr)
		return;
	// Blocks until the thread has ended; the caller must hold no lock the thread still needs on
	// its way out.
	int32 exitCode = 0;
	(void)fTimelineThread->WaitFor(&exitCode);
	fTimelineThread.reset();
}

// #pragma mark - Refreshing

void SongView::SetComposition(Composition* composition)
{
	const LaneLocks locks = _LockForLanes();
	if (!locks.held) {
		// A window that stopped paints no more: letting go of a composition needs only the
		// song lock, which every reader of it takes.
		if (composition == nullptr) {
			SongRead read;
			fComposition = nullptr;
		}
		// A new composition is not taken over without the locks: the view keeps the one it had.
		return;
	}
	fComposition = composition;
	SongViewHost()->ResetShownUnit();
	// Takes the lane locks again inside the ones held here, so they have to nest. Holding them
	// across both steps keeps others who take them from seeing the new composition with the old
	// lanes.
	Rebuild();
	_UnlockForLanes(locks);
}

void SongView::Rebuild()
{
	// The window thread paints with the content rectangle and the scroll offset set here.
	UIHierarchyLocker hierarchy(Window());
	const LaneLocks locks = _LockForLanes();
	if (locks.held) {
		if (fEditMode == kSongModeNotes)
			InvalidateAllTracks();
		// Points at a cell of the lanes about to be built again, so it is dropped first.
		fHoveredCell = nullptr;
		BuildLanes(_ShownUnit());
		_UnlockForLanes(locks);
	}
	// Done even when the locks were refused, with the sizes the last layout left.
	SetContentRect(PRect(0, 0, (float)fContentWidth, (float)fContentHeight), 1.0f, 1.0f);
	(void)VisibleContentRect();
	Invalidate(false);
}

void SongView::Update(bool repaint)
{
	UIHierarchyLocker hierarchy(Window());
	const LaneLocks locks = _LockForLanes();
	if (locks.held) {
		if (fEditMode == kSongModeNotes)
			InvalidateAllTracks();
		UpdateLanes(_ShownUnit());
		_UnlockForLanes(locks);
	}
	// Setting the content repaints the whole view: without repaint only a change of its size
	// does.
	const PRect content(0, 0, (float)fContentWidth, (float)fContentHeight);
	// With repaint false, content that stays 1200 by 600 is left alone, while growth to 1200 by
	// 640 sets it again.
	if (repaint || content != GetContentRect(nullptr, nullptr)) {
		SetContentRect(content, 1.0f, 1.0f);
		(void)VisibleContentRect();
	}
	if (repaint)
		Invalidate(false);
}

void SongView::InvalidateAllTracks()
{
	if (fComposition == nullptr)
		return;
	// Only commits the tracks' phrase edits; repainting is left to the callers.
	for (int32 i = 0; i < fComposition->CountTracks(); i++)
		fComposition->TrackAt(i)->CommitPhraseEdits();
}

// #pragma mark - Coordinates

void SongView::SetBeatWidth(int32 pixels, bool update)
{
	// Must not be 0, since PixelsToTicks divides by it. Without update the lanes keep their old
	// positions until the next refresh.
	fBeatWidth = pixels;
	if (update)
		Update();
}

int32 SongView::TicksToPixels(int32 ticks) const
{
	// A beat is 256 ticks: at 24 pixels a beat, 128 ticks give 3072 >> 8 = 12. The 64-bit product
	// keeps long songs from overflowing.
	return (int32)(((int64)fBeatWidth * ticks) >> 8);
}

int32 SongView::PixelsToTicks(int32 pixels) const
{
	// Truncates, so a round trip can lose a pixel: at 24 pixels a beat, 13 pixels give 138 ticks,
	// which convert back to 12.
	return (int32)(((int64)pixels * 256) / fBeatWidth);
}

SongViewLane* SongView::LaneAt(int32 x, int32 y, const Track* track)
{
	for (int32 i = 0; i < fLaneCount; i++) {
		SongViewLane* lane = &fLanes[i];
		if (track != nullptr && lane->track != track)
			continue;
		// The timeline lane also answers for kLaneIndent pixels past its width. Right and bottom
		// edges are excluded, so adjoining lanes do not both claim a border pixel.
		const int32 right = lane->x + lane->width + (lane->kind == kLaneTimeline ? kLaneIndent : 0);
		if (x >= lane->x && x < right && y >= lane->y && y < lane->y + lane->height)
			return lane;
	}
	return nullptr;
}

SongViewLane* SongView::LaneAtY(int32 x, int32 y)
{
	(void)x;
	// Goes by height alone, so a point in the header beside a lane finds it too.
	for (int32 i = 0; i < fLaneCount; i++) {
		SongViewLane* lane = &fLanes[i];
		if (y >= lane->y && y < lane->y + lane->height)
			return lane;
	}
	return nullptr;
}

LaneCell* SongView::LaneCellAt(SongViewLane* lane, int32 x, int32 y)
{
	if (lane == nullptr || lane->kind != kLaneMasterTrack || lane->cells == nullptr)
		return nullptr;
	// Cells are compared with the point directly, without taking off the lane's position.
	for (int32 i = 0; i < lane->cellCount; i++) {
		LaneCell* cell = &lane->cells[i];
		if (x >= cell->x && x < cell->x + cell->width && y >= cell->y && y < cell->y + cell->height)
			return cell;
	}
	return nullptr;
}

SongViewLane* SongView::LaneRecordAt(int32 index) const
{
	if (index < 0 || index >= fLaneCount)
		return nullptr;
	// Points into the view's own records: not to be kept across a rebuild.
	return &fLanes[index];
}

PhraseEditorElement* SongView::LaneEditorAt(int32 index) const
{
	return static_cast<PhraseEditorElement*>(fLaneEditors.ItemAt(index));
}

bool SongView::IsLaneCurrent(const SongViewLane& lane) const
{
	switch (lane.kind) {
		case kLaneTimeline:
		case kLaneMasterTrack:
			return true;
		case kLaneGroupTrack:
			if (lane.editor == nullptr || fComposition == nullptr)
				return false;
			// One missing track makes the whole lane outdated; an editor without tracks passes.
			for (int32 i = 0; i < lane.editor->CountTracks(); i++) {
				const Track* track = lane.editor->TrackAt(i);
				bool found = false;
				for (int32 t = 0; t < fComposition->CountTracks() && !found; t++)
					found = fComposition->TrackAt(t) == track;
				if (!found)
					return false;
			}
			return true;
		default:
			break;
	}
	// Has to come before the cases below, which follow lane.track.
	if (!HoldsTrack(fComposition, lane.track, lane.trackIndex, lane.trackID))
		return false;
	const Track* track = lane.track;
	if (lane.kind == kLaneEnvelope) {
		bool found = track->EnvelopeAt(lane.itemIndex) == lane.envelope;
		for (int32 i = 0; i < track->CountEnvelopes() && !found; i++)
			found = track->EnvelopeAt(i) == lane.envelope;
		// The envelope is followed for its count only once it has been found on the track.
		return found && lane.paramIndex >= 0 && lane.paramIndex < lane.envelope->fCount
			&& lane.paramIndex < kModificatorMaxParams;
	}
	if (lane.kind == kLaneController) {
		// The velocity lane is asked for apart from the indexed controller lanes.
		if (lane.controller != nullptr && track->VelocityLane() == lane.controller)
			return true;
		bool found = track->ControllerLaneAt(lane.itemIndex) == lane.controller;
		for (int32 i = 0; i < track->CountControllerLanes() && !found; i++)
			found = track->ControllerLaneAt(i) == lane.controller;
		return found && lane.controller != nullptr;
	}
	return lane.kind == kLaneTrack;
}

// #pragma mark - UIElement

void SongView::Draw(PBitmap* target)
{
	DrawView(target);
}

void SongView::CalcPreferredSize()
{
	// Before the first layout there is no content size, so the frame's stands in.
	if (fContentWidth == 0 && fContentHeight == 0) {
		const PRect frame = Frame();
		SetPreferredSize(frame.Width(), frame.Height());
	} else
		SetPreferredSize((float)fContentWidth, (float)fContentHeight);
}

void SongView::MouseWheel(const UIMouseEvent& event, float delta)
{
	const PPoint point = event.position;
	const PRect frame = Frame();
	const PPoint scroll = ScrollOffset();
	// From window to content coordinates: a pointer at 250 with the frame at 50 and a scroll of
	// 100.5 gives 250 + 100 - 50 = 300.
	const int32 cx = (int32)(point.x + RoundOffset(scroll.x) - frame.left);
	const int32 cy = (int32)(point.y + RoundOffset(scroll.y) - frame.top);
	SongViewLane* lane = LaneAt(cx, cy, nullptr);
	auto hasEditor = [](const SongViewLane* candidate) {
		return candidate != nullptr && candidate->editor != nullptr
			&& (candidate->kind == kLaneTrack || candidate->kind == kLaneGroupTrack);
	};
	if (!hasEditor(lane)) {
		// Off the note lanes the wheel works only over the header, whose edge is tested without
		// the scroll offset.
		if (point.x >= frame.left + (float)fHeaderWidth)
			return;
		lane = LaneAtY(cx, (int32)(point.y - frame.top + RoundOffset(scroll.y)));
		if (!hasEditor(lane))
			return;
		// Here the pointer must be over the keyboard strip left of the lane: with the lane at 200
		// and a strip of 40, cx has to be above 160.
		const float strip = lane->editor->KeyboardDrawnWidth();
		if (!(strip > 8.0f) || !((float)cx > (float)lane->x - strip))
			return;
	}
	PhraseEditorElement* editor = lane->editor;
	const bool shift = event.Shift();
	// A delta of 0 counts as positive. Shift zooms by one step; otherwise the notes scroll by 4,
	// against the sign of delta.
	if (delta >= 0) {
		if (shift)
			editor->ZoomSteps(1);
		else
			editor->ScrollNotes(-4);
	} else {
		if (shift)
			editor->ZoomSteps(-1);
		else
			editor->ScrollNotes(4);
	}
	// Follows either change, before the repaint that shows it.
	editor->UpdateNoteRange();
	Invalidate(false);
}

// #pragma mark - Shared colour

uint32 SongView::HeaderColour()
{
	// Relaxed order is enough, as no other data is published along with the colour.
	return sHeaderColour.load(std::memory_order_relaxed);
}

void SongView::SetHeaderColour(uint32 colour)
{
	sHeaderColour.store(colour, std::memory_order_relaxed);
}
