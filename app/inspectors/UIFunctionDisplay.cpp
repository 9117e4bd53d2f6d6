// The function display: one value lookup and a few fills per pixel column.
#include "UIFunctionDisplay.h"

#include <algorithm>
#include <cmath>

#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "phrases/Modificator.h"
#include "phrases/TickGrid.h"

#include "PanelControls.h"

// Plots one parameter of a Modificator as a filled curve with a line at each beat. The constructor
// fixes the size and registers the element as a panel control, and the destructor undoes the
// registration. Draw samples the parameter afresh on each call and caches nothing, so the
// Modificator must outlive the element's last drawing.
UIFunctionDisplay::UIFunctionDisplay(float width, float height, Modificator* modificator,
	int32 parameter) :
	UIElement(PRect(0, 0, 1, 1), "fn", UI_FLAG_DRAWS, width, width, height, height, UI_SIZE_FIXED,
		0),
	fModificator(modificator),
	fParameter(parameter)
{
	RegisterPanelControl(this, kPanelFunctionDisplay);
}

UIFunctionDisplay::~UIFunctionDisplay()
{
	UnregisterPanelControl(this);
}

void UIFunctionDisplay::CalcPreferredSize()
{
	float minWidth = 0, minHeight = 0;
	GetDeclaredSizing(&minWidth, nullptr, &minHeight, nullptr);
	SetPreferredSize(minWidth, minHeight);
}

void UIFunctionDisplay::Draw(PBitmap* target)
{
	if (target == nullptr)
		return;
	const PRect frame = Frame();
	// Values outside 0 .. 1 would reach beyond the frame: the fills stay inside it.
	const PRect saved = target->Bounds();
	target->SetBounds(saved & frame);
	FillRect(target, frame, 0, kBackgroundColour);
	if (fModificator == nullptr || fParameter < 0 || fParameter >= fModificator->fCount) {
		target->SetBounds(saved);
		return;
	}

	const ModificatorParam definition = fModificator->GetParam(fParameter);
	// The smaller range end gives the beats shown. With 4 beats over 200 pixels, each column
	// advances t by 0.02 beats.
	const float span = std::min(definition.fRangeLow2, definition.fRangeHigh2);
	const float width = frame.Width();
	const float height = frame.Height();
	const float step = span / width;
	float t = 0;
	for (int32 x = 0; (float)x < width; x++, t += step) {
		const float left = frame.left + (float)x;
		const float v = fModificator->GetParamValue(fParameter, (int32)(t * kTicksPerBeat));
		// The fraction of a pixel becomes the alpha of the pixel above the solid part, smoothing
		// the edge. For a height of 30 and v = 0.75, y is 22.5: 22 solid pixels and one with alpha
		// 127.
		const float y = height * v;
		const float yi = std::floor(y);
		FillRect(target, PRect(left, frame.bottom - yi, left + 1, frame.bottom), 0, kCurveColour);
		const uint32 alpha = (uint32)((y - yi) * 255);
		FillRect(target, PRect(left, frame.bottom - yi - 1, left + 1, frame.bottom - yi), 1,
			(alpha << 24) | (kCurveColour & 0xFFFFFF));
		// True where a whole beat begins between the previous column and this one. At the first
		// column t - step is negative, so the left edge gets a line too.
		if (std::floor(t - step) < std::floor(t)) {
			FillRect(target, PRect(left, frame.top, left + 1, frame.bottom - yi - 1), 0,
				kBeatLineColour);
			FillRect(target, PRect(left, frame.bottom - yi - 1, left + 1, frame.bottom), 0,
				kBeatLineOnCurveColour);
		}
	}
	target->SetBounds(saved);
}
