// The scroll bar: scrolls one target element along one axis. It draws a recessed strip with an
// arrow box at each end and a thumb, remembers where it drew them and runs its own tracking
// loops for arrows, paging, thumb drags and, with the zoom thumb style, resizing the thumb.
#pragma once

#include <atomic>

#include "framework/PRect.h"
#include "ui/core/UIElement.h"

class PBitmap;

// Called while the user resizes a zoom thumb: the content width that would make the visible
// part fill the resized thumb, -1 as the height, the cookie, and whether the view's start stays.
typedef void (
	*ScrollbarZoomHandler)(float contentWidth, float contentHeight, void* cookie, bool keepStart);

// Style bits.
enum : uint32 {
	UI_SCROLLBAR_DOUBLE_CLICK_JUMP = 0x1,
	UI_SCROLLBAR_ZOOM_THUMB = 0x2,
};

// Threads: drawing on the compositing thread under the hierarchy lock; MouseDown on the window
// thread, where it gives up the window's looper lock while it tracks and takes it back before
// it returns; the setters before the window shows the bar.
class UIScrollbar : public UIElement {
public:
	static constexpr float kResizeHandle = 12;

	UIScrollbar(PRect frame, const char* name, int32 orientation, UIElement* target,
		float thickness, float minimumResizeLength);
	~UIScrollbar() override;

	void Draw(PBitmap* bitmap) override;
	void MouseDown(const UIMouseEvent& event) override;
	void MouseMoved(PPoint point, UITransit transit, PMessage* dragMessage) override;
	void MouseWheel(const UIMouseEvent& event, float delta) override;
	void CalcPreferredSize() override;

	void SetTarget(UIElement* target) { fTarget = target; }
	UIElement* Target() const { return fTarget; }
	void SetLinkedElement(UIElement* element) { fLinked = element; }
	UIElement* LinkedElement() const { return fLinked; }
	bool IsVertical() const { return fOrientation != 0; }
	float Thickness() const { return fThickness; }
	void SetThickness(float thickness);
	void SetSteps(float lineStep, float stepIncrement, float maximumStep);
	void GetSteps(float* lineStep, float* stepIncrement, float* maximumStep) const;
	void SetTimings(int32 arrowRepeat, int32 pageRepeat, int32 initialDelay);
	void GetTimings(int32* arrowRepeat, int32* pageRepeat, int32* initialDelay) const;
	uint32 Style() const { return fStyle; }
	void SetStyle(uint32 style);
	void SetViewportMode(bool viewport) { fViewportMode = viewport; }
	bool IsViewportMode() const { return fViewportMode; }
	void SetZoomHandler(ScrollbarZoomHandler handler, void* cookie);
	bool IsBusy() const { return fBusy; }
	bool IsResizing() const { return fResizing; }

	// The thumb from the target's rectangles and the arrow zones as last drawn.
	PRect ThumbRect();
	// The zones as last drawn (invalid before the first drawing).
	PRect StartArrowZone() const { return fStartZone; }
	PRect EndArrowZone() const { return fEndZone; }
	PRect ThumbZone() const { return fThumbZone; }

	// The smallest and largest scroll offsets along the axis for the bar's model.
	float MinimumOffset();
	float MaximumOffset();

	// The shared magnifier glyph (null until a bar gets the zoom thumb style).
	static PBitmap* MagnifierImage();

private:
	float _Along(PPoint p) const { return IsVertical() ? p.y : p.x; }
	float _Start(PRect r) const { return IsVertical() ? r.top : r.left; }
	float _End(PRect r) const { return IsVertical() ? r.bottom : r.right; }
	float _Extent(PRect r) const { return IsVertical() ? r.Height() : r.Width(); }
	PRect _Reference();
	void _Apply(float offset, bool wheel);
	void _RepaintNow();
	void _TrackArrow(bool start, PPoint point, UIMouseButton buttons, uint32 clicks);
	void _TrackThumb(PPoint point, UIMouseButton buttons);
	void _TrackPage(UIMouseButton buttons);
	void _TrackResize(PPoint point, UIMouseButton buttons, bool far);
	bool _InHandle(PPoint point, bool far) const;
	PPoint _Sample(UIMouseButton* buttons, PPoint press, bool fine);

	UIElement* fTarget;
	UIElement* fLinked;
	int32 fOrientation;
	float fThickness;
	float fLineStep;
	float fStepIncrement;
	float fMaximumStep;
	float fCurrentStep;
	float fMinimumResizeLength;
	int32 fArrowRepeat;
	int32 fPageRepeat;
	int32 fInitialDelay;
	// Set by a press on the window thread, read from any thread.
	std::atomic<bool> fBusy;
	uint32 fStyle;
	PRect fStartZone;
	PRect fEndZone;
	PRect fThumbZone;
	PRect fTrackZone;
	bool fViewportMode;
	ScrollbarZoomHandler fZoomHandler;
	void* fZoomCookie;
	// Set by a press on the window thread, read from any thread.
	std::atomic<bool> fResizing;
};
