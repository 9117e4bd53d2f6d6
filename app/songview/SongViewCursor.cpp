// The play cursor: the timeline position, its rectangle and the page flips that keep it in
// sight, the two time displays, the "timeline" thread that follows the song player, and the
// player's start and end callbacks.
#include "SongView.h"

#include <algorithm>
#include <cmath>

#include "app/controls/EditorCodes.h"
#include "app/controls/LiveControls.h"
#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PSystem.h"
#include "phrases/TickGrid.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

#include "SongViewServices.h"
#include "Timecode.h"

namespace {

constexpr ptime_t kTimelinePeriod = 25000;
constexpr int32 kBeatTicks = 256;
// The end of playback snaps only this close to a beat unless "snapcursor" is set.
constexpr int32 kStopSnapWindow = 16;
// The cursor scrolls the view once it comes this close to the right edge, or this far into
// the header column.
constexpr float kFollowRightMargin = 32;
// The arrowhead and line around the cursor's x.
constexpr float kCursorHalfWidth = 6;
constexpr float kCursorHeadHeight = 12;
constexpr uint64 kNoSamplePosition = ~(uint64)0;

float RoundOffset(float value)
{
	return std::floor(value + 0.499f);
}

RTSongRenderer* SongPlayer(AudioRenderer* engine)
{
	return engine != nullptr ? dynamic_cast<RTSongRenderer*>(engine->SourceAt(0)) : nullptr;
}

}  // namespace

// #pragma mark - Cursor geometry

PRect SongView::CursorRect() const
{
	const PRect frame = Frame();
	const float originX = frame.left - RoundOffset(ScrollOffset().x);
	const int32 start = fLaneCount > 0 ? fLanes[0].startTick : 0;
	const float x = originX + (float)(fHeaderWidth + kLaneIndent)
		+ (float)TicksToPixels(TimelinePosition() - start);
	const float y = frame.top + (float)(fLaneCount > 0 ? fLanes[0].height : fRulerHeight);
	return PRect(x - kCursorHalfWidth, y - kCursorHeadHeight, x + kCursorHalfWidth + 1,
		y + (float)CursorHeight());
}

PPoint SongView::CursorScrollPoint() const
{
	const int32 start = fLaneCount > 0 ? fLanes[0].startTick : 0;
	return PPoint((float)TicksToPixels(TimelinePosition() - start), 0);
}

// #pragma mark - Timeline position

void SongView::SetTimelinePosition(int32 tick, bool immediate, bool quiet)
{
	if (tick == TimelinePosition())
		return;
	// The cursor, the scroll and the time displays change under the hierarchy lock, which the
	// time displays' labels took already.
	UIHierarchyLocker locker(Window());
	const PRect oldRect = CursorRect();
	fTimelinePosition.store(tick, std::memory_order_relaxed);
	if (IsHidden()) {
		SetTimeDisplay(-1, false);
		return;
	}
	SetTimeDisplay(-1, quiet);
	if (immediate)
		_RepaintTimeDisplays();
	const PRect newRect = CursorRect();
	_FollowCursor(newRect);
	PRect both = oldRect;
	both.left = std::min(both.left, newRect.left);
	both.top = std::min(both.top, newRect.top);
	both.right = std::max(both.right, newRect.right);
	both.bottom = std::max(both.bottom, newRect.bottom);
	if (Window() != nullptr)
		Window()->InvalidateRect(both, immediate ? UIInvalidate::kNow : UIInvalidate::kDeferred,
			this);
	if (!immediate) {
		if (Context* context = dynamic_cast<Context*>(Target()))
			context->PublishEvent(kTimelinePositionChanged, nullptr, nullptr, TimelinePosition(),
				nullptr, false);
	}
}

void SongView::_RepaintTimeDisplays()
{
	UIWindow* window = Window();
	if (window == nullptr || !window->LockHierarchy())
		return;
	UIButton* displays[2] = {fTimeDisplay1, fTimeDisplay2};
	for (UIButton* display : displays) {
		if (display != nullptr)
			window->InvalidateRect(display->Frame(), UIInvalidate::kNow, display);
	}
	window->UnlockHierarchy();
}

void SongView::_FollowCursor(PRect cursor)
{
	const PRect frame = Frame();
	if (!(cursor.left > frame.right - kFollowRightMargin)
		&& !(cursor.right < frame.left + (float)(fHeaderWidth + kLaneIndent)))
		return;
	// A page flip: the cursor goes to the left edge of the lane area. The window thread paints
	// with the scroll offset and the content set here.
	UIHierarchyLocker hierarchy(Window());
	ScrollTo(PPoint(CursorScrollPoint().x, ScrollOffset().y));
	float zoomX = 1.0f, zoomY = 1.0f;
	SetContentRect(GetContentRect(&zoomX, &zoomY), 1.0f, 1.0f);
	UIWindow* window = Window();
	UIElement* parent = Parent();
	if (window == nullptr || parent == nullptr || !window->LockHierarchy())
		return;
	window->InvalidateRect(parent->Frame(), UIInvalidate::kNow, parent);
	for (int32 i = 2; i <= 3; i++) {
		if (UIElement* child = parent->ChildAt(i))
			window->InvalidateRect(child->Frame(), UIInvalidate::kNow, child);
	}
	window->UnlockHierarchy();
}

void SongView::SetTimeDisplay(int32 tick, bool quiet)
{
	if (tick < 0)
		tick = TimelinePosition();
	SongViewServices* host = SongViewHost();
	UIButton* displays[2] = {fTimeDisplay1, fTimeDisplay2};
	for (int32 i = 0; i < 2; i++) {
		if (displays[i] == nullptr)
			continue;
		char text[Timecode::kTextSize] = {};
		host->FormatTimecode(text, sizeof(text), tick, host->TimeFormat(i == 0));
		displays[i]->SetLabel(text, !quiet);
	}
}

void SongView::SetTimeDisplays(UIButton* primary, UIButton* secondary)
{
	fTimeDisplay1 = primary;
	fTimeDisplay2 = secondary;
}

// #pragma mark - The song player's callbacks

void SongView::InstallPlayerCallbacks()
{
	AudioRenderer* engine = AudioRenderer::Engine();
	if (engine == nullptr)
		return;
	RenderLocker locker(engine->RendererLock());
	if (RTSongRenderer* player = SongPlayer(engine); locker.IsLocked() && player != nullptr)
		player->SetCallbacks(OnPlayerStarted, OnPlayerStopped, this);
}

void SongView::RemovePlayerCallbacks()
{
	AudioRenderer* engine = AudioRenderer::Engine();
	if (engine == nullptr)
		return;
	// The render thread calls them under this lock: once it is taken no call is running, and
	// none comes after.
	RenderLocker locker(engine->RendererLock());
	if (RTSongRenderer* player = SongPlayer(engine);
		locker.IsLocked() && player != nullptr && player->CallbackUserData() == this)
		player->SetCallbacks(nullptr, nullptr, nullptr);
}

void SongView::OnPlayerStarted(int32 tick, float tempo, void* cookie)
{
	(void)tick;
	(void)tempo;
	SongView* view = static_cast<SongView*>(cookie);
	if (view == nullptr)
		return;
	view->BeginCursorFollow();
	SongViewHost()->TakeRecordingPass();
}

void SongView::OnPlayerStopped(void* cookie)
{
	SongView* view = static_cast<SongView*>(cookie);
	if (view == nullptr)
		return;
	view->StopCursorFollow();
	// Only the player's own position is read here; the timeline thread converts it under the
	// song lock and posts it.
	RTSongRenderer* player = SongPlayer(AudioRenderer::Engine());
	view->fStopSample.store(player != nullptr ? player->SongSamplePosition() : kNoSamplePosition,
		std::memory_order_relaxed);
	view->fStopSerial.store(view->PlaySerial(), std::memory_order_relaxed);
	view->fStopPending.store(true, std::memory_order_release);
	view->_WakeTimeline();
}

int32 SongView::SnapStopPosition(int32 pos, int32 songLength, bool snapToNearest)
{
	if (pos > songLength)
		pos = songLength;
	const int32 rest = pos & (kBeatTicks - 1);
	if (snapToNearest)
		return rest < kBeatTicks / 2 ? SnapTickDown(pos, kBeatTicks) : SnapTickUp(pos, kBeatTicks);
	if (rest <= kStopSnapWindow)
		return SnapTickDown(pos, kBeatTicks);
	if (rest >= kBeatTicks - kStopSnapWindow)
		return SnapTickUp(pos, kBeatTicks);
	return pos;
}

// #pragma mark - The timeline thread

int32 SongView::TimelineThreadMain(void* argument)
{
	SetThreadName("timeline");
	SongView* view = static_cast<SongView*>(argument);
	while (!view->fQuitTimeline.load(std::memory_order_acquire)) {
		if (!view->IsFollowingPlayback() && !view->fStopPending.load()) {
			view->fTimelineAsleep.store(true);
			if (!view->IsFollowingPlayback() && !view->fStopPending.load()
				&& !view->fQuitTimeline.load())
				(void)view->fTimelineWake.Wait(-1);
			view->fTimelineAsleep.store(false);
			continue;
		}
		(void)SnoozeMicroseconds(kTimelinePeriod);
		if (view->fQuitTimeline.load(std::memory_order_acquire))
			return 0;
		view->_PostPendingStop();
		if (view->IsFollowingPlayback())
			view->_TimelineRound();
	}
	return 0;
}

// Reads where the player is and posts it; the window's looper moves the cursor (the elements
// change on the window's threads only).
void SongView::_TimelineRound()
{
	AudioRenderer* engine = AudioRenderer::Engine();
	// Without a window there is nothing to show the cursor in.
	if (engine == nullptr || Window() == nullptr)
		return;
	// The song lock only tried: an edit may hold it long. A busy round is skipped; the next
	// one tries again.
	if (!LockSongForReading(true))
		return;
	bool known = false;
	int32 tick = 0;
	if (_CompositionIsCurrent()) {
		RenderLocker locker(engine->RendererLock());
		RTSongRenderer* player = locker.IsLocked() ? SongPlayer(engine) : nullptr;
		// A player that plays another composition (a preview in its place) is not followed.
		if (player != nullptr && player->GetComposition() == fComposition) {
			const uint64 position = player->SongSamplePosition();
			if (position != kNoSamplePosition) {
				tick = fComposition->TimeToTick((int64)position);
				known = true;
			}
		}
	}
	UnlockSongAfterReading();
	if (known)
		_PostCursorTick(tick);
}

void SongView::_PostCursorTick(int32 tick)
{
	fPostedCursorTick.store(((uint64)PlaySerial() << 32) | (uint32)tick, std::memory_order_relaxed);
	if (fCursorTickQueued.exchange(true, std::memory_order_acq_rel))
		return;
	UIWindow* window = Window();
	if (window == nullptr
		|| window->PostTypedMessageWithCallback(kCursorTickWhat, _CursorTickMessage, this) != P_OK)
		fCursorTickQueued.store(false, std::memory_order_release);
}

bool SongView::_CursorTickMessage(void* cookie, PMessage*)
{
	if (!IsLiveControl(cookie))
		return true;
	SongView* view = static_cast<SongView*>(cookie);
	view->fCursorTickQueued.store(false, std::memory_order_release);
	// A stop may have come after the request was posted: the stop's position wins. So does the
	// start of another play: the tick was the one before's.
	const uint64 posted = view->fPostedCursorTick.load(std::memory_order_relaxed);
	if (!view->IsFollowingPlayback() || (uint32)(posted >> 32) != view->PlaySerial())
		return true;
	const LaneLocks locks = view->_LockForLanes(true);
	if (!locks.held)
		return true;
	view->SetTimelinePosition((int32)(uint32)posted, true, true);
	view->_UnlockForLanes(locks);
	return true;
}

void SongView::_PostPendingStop()
{
	if (!fStopPending.exchange(false, std::memory_order_acq_rel))
		return;
	int32 pos = TimelinePosition();
	int32 songLength = INT32_MAX;
	// The song lock alone, held by whoever replaces the view's composition.
	EditorServices* editor = Editor();
	{
		SongRead read;
		if (editor != nullptr && !read.IsLocked())
			return;
		if (_CompositionIsCurrent()) {
			const uint64 sample = fStopSample.load(std::memory_order_relaxed);
			if (sample != kNoSamplePosition)
				pos = fComposition->TimeToTick((int64)sample);
			songLength = fComposition->RootUnit()->fLength;
		}
	}
	const bool nearest = editor != nullptr && editor->IntSetting("snapcursor", 0) != 0;
	pos = SnapStopPosition(pos, songLength, nearest);
	Context* transport = SongViewHost()->TransportContext();
	if (transport == nullptr)
		return;
	PMessage message(kTransportEnded);
	(void)message.AddInt32("newpos", pos);
	(void)message.AddInt32("serial", (int32)fStopSerial.load(std::memory_order_relaxed));
	(void)transport->PostMessage(&message, true);
}
