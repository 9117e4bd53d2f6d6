// The scroll bar's mouse: tracking loops for the arrows, the thumb, paging and the zoom thumb's
// resize handles, the cursor over those handles, and the wheel.
#include "UIScrollbar.h"

#include <cmath>

#include "framework/PSystem.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIWindow.h"

namespace {

// Gives up the window's looper lock for the time of a tracking loop and takes it back.
class LooperUnlock {
public:
	explicit LooperUnlock(UIWindow* window) : fWindow(window)
	{
		if (fWindow != nullptr)
			fWindow->Unlock();
	}
	~LooperUnlock()
	{
		if (fWindow != nullptr)
			(void)fWindow->Lock();
	}
	// A copy would unlock and lock the window a second time, so copying is ruled out.
	LooperUnlock(const LooperUnlock&) = delete;
	LooperUnlock& operator=(const LooperUnlock&) = delete;

private:
	UIWindow* fWindow;
};

void Sleep(int32 microseconds)
{
	// Whole milliseconds, as the repeat timings are meant.
	(void)SnoozeMicroseconds((ptime_t)(microseconds / 1000) * 1000);
}

}  // namespace

// Fine mode passes on a tenth of the movement since the press: pressed at 100 with the mouse now
// at 150, it reports 105. Without a window the buttons read as none, which ends the caller's loop.
PPoint UIScrollbar::_Sample(UIMouseButton* buttons, PPoint press, bool fine)
{
	PPoint point;
	*buttons = UIMouseButton::kNone;
	if (Window() != nullptr)
		Window()->GetMouse(&point, buttons);
	if (fine)
		point = PPoint(press.x + (point.x - press.x) * 0.1f, press.y + (point.y - press.y) * 0.1f);
	return point;
}

// A handle is the outer 12 pixels of the thumb, cut to the thumb's length. In a thumb from 40 to
// 56 the handles are 40..52 and 44..56 and overlap; MouseDown asks for the far one first, so it
// wins at 48.
bool UIScrollbar::_InHandle(PPoint point, bool far) const
{
	PRect handle = fThumbZone;
	if (far) {
		float start = _End(handle) - kResizeHandle;
		if (start < _Start(handle))
			start = _Start(handle);
		(IsVertical() ? handle.top : handle.left) = start;
	} else {
		float end = _Start(handle) + kResizeHandle;
		if (end > _End(handle))
			end = _End(handle);
		(IsVertical() ? handle.bottom : handle.right) = end;
	}
	return handle.IsValid() && handle.Contains(point);
}

// Sends the press to one tracking loop, which runs until the button is released or there is
// nothing left to scroll. The zones are those of the last drawing. Handles lie inside the thumb
// and the thumb inside the track, so the smaller areas are tested first. A press that arrives
// while another is tracked is dropped.
void UIScrollbar::MouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	const UIMouseButton buttons = event.buttons;
	const uint32 clicks = event.clicks;
	if (fBusy || fTarget == nullptr)
		return;
	fBusy = true;
	{
		LooperUnlock unlock(Window());
		if ((fStyle & UI_SCROLLBAR_ZOOM_THUMB) != 0 && fThumbZone.IsValid()
			&& fThumbZone.Contains(point) && (_InHandle(point, true) || _InHandle(point, false))) {
			bool far = _InHandle(point, true);
			// Makes Draw paint the dragged zone; it is cleared before the final repaint so that
			// the thumb is computed from the target again.
			fResizing = true;
			if (!IsVertical())
				_TrackResize(point, buttons, far);
			fResizing = false;
			// Let go, the thumb stands where the zoom it asked for puts it, not where the
			// pointer left it.
			_RepaintNow();
		} else if (fStartZone.IsValid() && fStartZone.Contains(point))
			_TrackArrow(true, point, buttons, clicks);
		else if (fEndZone.IsValid() && fEndZone.Contains(point))
			_TrackArrow(false, point, buttons, clicks);
		else if (fThumbZone.IsValid() && fThumbZone.Contains(point))
			_TrackThumb(point, buttons);
		else if (fTrackZone.IsValid() && fTrackZone.Contains(point))
			_TrackPage(buttons);
	}
	// Cleared only after the inner scope has taken the looper lock back.
	fBusy = false;
}

// The limits are read once, at the press. With the default steps, offsets from 0 go 0.1, 0.3, 0.6,
// as the step grows by 0.1 each time. The secondary button resets the step to 1 on every turn, so
// it moves evenly.
void UIScrollbar::_TrackArrow(bool start, PPoint point, UIMouseButton buttons, uint32 clicks)
{
	const bool fine = buttons == UIMouseButton::kSecondary;
	const float minimum = MinimumOffset();
	const float maximum = MaximumOffset();
	float offset = _Along(fTarget->ScrollOffset());
	fCurrentStep = fLineStep;
	// A double click jumps straight to the end, if not already there, and skips the repeat loop.
	if (clicks == 2 && (fStyle & UI_SCROLLBAR_DOUBLE_CLICK_JUMP) != 0) {
		float end = start ? minimum : maximum;
		bool there = start ? (fViewportMode ? offset <= 0 : offset == minimum) : offset == maximum;
		if (!there) {
			_Apply(end, false);
			if (Window() != nullptr)
				Window()->UpdateNow();
		}
		return;
	}
	(void)point;
	float position = offset;
	bool repeating = false;
	UIMouseButton held = UIMouseButton::kNone;
	(void)_Sample(&held, point, false);
	while ((start ? offset > minimum : offset < maximum) && held != UIMouseButton::kNone) {
		if (fine)
			fCurrentStep = 1.0f;
		position += start ? -fCurrentStep : fCurrentStep;
		if (fStepIncrement > 0)
			fCurrentStep += fStepIncrement;
		if (fMaximumStep > 0 && fCurrentStep > fMaximumStep)
			fCurrentStep = fMaximumStep;
		offset = position;
		if (start && offset < minimum)
			offset = minimum;
		if (!start && offset > maximum)
			offset = maximum;
		_Apply(offset, false);
		_RepaintNow();
		Sleep(repeating ? fArrowRepeat : fInitialDelay);
		repeating = true;
		(void)_Sample(&held, point, false);
	}
	Invalidate(false);
}

// Reverses ThumbRect: the pointer's place in the free track becomes a fraction of the scroll
// range. With 150 pixels free, content 0..400 and a frame of 100, a thumb 75 into the track gives
// 0.5 * 300 = 150.
void UIScrollbar::_TrackThumb(PPoint point, UIMouseButton buttons)
{
	const bool fine = buttons == UIMouseButton::kSecondary;
	const PRect content = fTarget->GetContentRect(nullptr, nullptr);
	// Evaluated again for each move, because a redraw may have stored a thumb of another size.
	// Below half a pixel the division would be meaningless.
	auto freeTrack = [this]() {
		return _Extent(Frame()) - _Extent(fStartZone) - _Extent(fEndZone) - _Extent(fThumbZone);
	};
	if (freeTrack() < 0.5f)
		return;
	// The distance from the thumb's start to the pointer is kept, so the thumb does not jump to
	// the pointer when grabbed.
	const float grab = _Along(point) - _Start(fThumbZone);
	float last = _Along(point);
	UIMouseButton held = UIMouseButton::kNone;
	PPoint mouse = _Sample(&held, point, fine);
	while (held != UIMouseButton::kNone) {
		float m = _Along(mouse);
		if (!(m - _Start(fThumbZone) == grab || m == last)) {
			float track = freeTrack();
			if (track >= 0.5f) {
				float fraction = (m - grab - (_Start(Frame()) + _Extent(fStartZone))) / track;
				float frameExtent = _Extent(fTarget->Frame());
				float offset;
				if (!fViewportMode) {
					offset = fraction * (_Extent(content) - frameExtent) + _Start(content);
					float largest = _End(content) - frameExtent;
					if (offset > largest)
						offset = largest;
					// The lower limit comes last and wins when the content is shorter than the
					// frame: content 0..50 in a frame of 100 has largest = -50, and the offset
					// ends at 0.
					if (offset < _Start(content))
						offset = _Start(content);
				} else {
					float largest = frameExtent - _Extent(content);
					offset = fraction * largest;
					if (offset > largest)
						offset = largest;
					if (offset < 0)
						offset = 0;
				}
				if (offset != _Along(fTarget->ScrollOffset())) {
					_Apply(offset, false);
					_RepaintNow();
				}
			}
		}
		last = m;
		Sleep(fArrowRepeat);
		mouse = _Sample(&held, point, fine);
		_RepaintNow();
	}
}

// Pages towards the pointer and stops moving once the thumb lies under it. With content 0..400 and
// a frame of 100 the offsets are 100, 200, 300; the secondary button moves by 50.
void UIScrollbar::_TrackPage(UIMouseButton buttons)
{
	const bool fine = buttons == UIMouseButton::kSecondary;
	float offset = _Along(fTarget->ScrollOffset());
	bool repeating = false;
	UIMouseButton held = UIMouseButton::kNone;
	PPoint mouse = _Sample(&held, PPoint(), false);
	while (held != UIMouseButton::kNone) {
		PRect thumb = ThumbRect();
		if (!thumb.Contains(mouse)) {
			float page = _Extent(fTarget->Frame());
			if (fine)
				page *= 0.5f;
			offset += _Along(mouse) < _Start(thumb) ? -page : page;
		}
		float maximum = MaximumOffset();
		float minimum = MinimumOffset();
		if (offset > maximum)
			offset = maximum;
		if (offset < minimum)
			offset = minimum;
		_Apply(offset, false);
		_RepaintNow();
		Sleep(repeating ? fPageRepeat : fInitialDelay);
		repeating = true;
		mouse = _Sample(&held, PPoint(), false);
	}
}

// Works on x only. The dragged edge is set from its position at the press, so clamping on one turn
// leaves no error for the next.
void UIScrollbar::_TrackResize(PPoint point, UIMouseButton buttons, bool far)
{
	const bool fine = buttons == UIMouseButton::kSecondary;
	const float recordedLeft = fThumbZone.left;
	const float recordedRight = fThumbZone.right;
	const float grab = point.x - fThumbZone.left;
	float lastX = point.x;
	UIMouseButton held = UIMouseButton::kNone;
	PPoint mouse = _Sample(&held, point, fine);
	while (held != UIMouseButton::kNone) {
		if (!(mouse.x - fThumbZone.left == grab || mouse.x == lastX)) {
			if (!far) {
				fThumbZone.left = recordedLeft + (mouse.x - point.x);
				if (fThumbZone.Width() < fMinimumResizeLength)
					fThumbZone.left = fThumbZone.right - fMinimumResizeLength;
				// Applied after the minimum length, so the arrow box limit wins if the two
				// conflict.
				if (fThumbZone.left < fStartZone.right)
					fThumbZone.left = fStartZone.right;
			} else {
				fThumbZone.right = recordedRight + (mouse.x - point.x);
				if (fThumbZone.Width() < fMinimumResizeLength)
					fThumbZone.right = fThumbZone.left + fMinimumResizeLength;
				if (fThumbZone.right > fEndZone.left)
					fThumbZone.right = fEndZone.left;
			}
			float track = Frame().Width() - fStartZone.Width() - fEndZone.Width();
			float thumb = fThumbZone.Width();
			if (track > 0 && thumb > 0 && fZoomHandler != nullptr) {
				// With 100 visible and a track of 200, a thumb of 50 asks for a content width of
				// 400 and a thumb of 100 for 200. The handler runs while MouseDown has given up
				// the looper lock. Dragging the far end keeps the view's start.
				float width = _Reference().Width() / (thumb / track);
				fZoomHandler(width, -1.0f, fZoomCookie, far);
			}
		}
		lastX = mouse.x;
		Sleep(fArrowRepeat);
		mouse = _Sample(&held, point, fine);
		_RepaintNow();
	}
}

// The shape is set on every move, inside or outside, so the handle cursor does not linger once the
// pointer leaves the handle.
void UIScrollbar::MouseMoved(PPoint point, UITransit, PMessage*)
{
	if ((fStyle & UI_SCROLLBAR_ZOOM_THUMB) == 0)
		return;
	if (_InHandle(point, true) || _InHandle(point, false))
		(void)SetCursorShape(IsVertical() ? 2 : 1);
	else
		(void)SetCursorShape(0);
}

// A positive delta scrolls towards the start. floor makes whole steps: a delta of 1.5 moves by -2,
// one of -1.5 by 1. Only the limit in the direction of travel is tested.
void UIScrollbar::MouseWheel(const UIMouseEvent&, float delta)
{
	if (fTarget == nullptr)
		return;
	float d = -delta;
	float offset = _Along(fTarget->ScrollOffset()) + std::floor(d);
	if (d < 0) {
		float minimum = MinimumOffset();
		if (offset < minimum)
			offset = minimum;
	} else {
		float maximum = MaximumOffset();
		if (offset > maximum)
			offset = maximum;
		if (fViewportMode && offset < 0)
			offset = 0;
	}
	_Apply(offset, true);
	if (Window() != nullptr)
		Window()->UpdateNow();
}
