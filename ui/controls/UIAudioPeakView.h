// A stereo level meter: two segmented bars on a 30 dB scale with falling hold marks.
#pragma once

#include "framework/PColor.h"
#include "ui/core/UIElement.h"
#include "ui/core/UITheme.h"

#include "UIPeakLevels.h"

class PText2;

class UIAudioPeakView : public UIElement {
public:
	static constexpr int32 kScaleLabels = 11;

	// A preferred size of 0 or less asks for 200 x 18.
	UIAudioPeakView(PRect frame, const char* name, float preferredWidth, float preferredHeight);
	~UIAudioPeakView() override;

	void Draw(PBitmap* target) override;
	void CalcPreferredSize() override;

	// From the meter thread: raises the shown levels; the caller invalidates.
	void SetLevels(float left, float right) { fLevels.SetLevels(left, right); }
	UIPeakLevels::Snapshot Levels() const { return fLevels.Current(); }
	// Lets the levels fall as a drawing now would, for a meter that is not drawn.
	void Fall();
	// Whether the meter last showed empty bars and no level has come since. Any thread.
	bool AtRest() const { return fLevels.ShownAtRest(); }
	// Draws at a given time (microseconds of the monotonic clock); Draw uses the clock itself.
	void DrawAt(PBitmap* target, int64 now);
	PRect MeterRect() const;

private:
	void _DrawScale(PBitmap* target, PRect meter, int32 cells);

	UIPeakLevels fLevels;
	PColor fBackground;
	PColor fSegment;
	PColor fHold;
	PText2* fLeftLabel;
	PText2* fRightLabel;
	PText2* fUnitLabel;
	PText2** fScale;
	// Widths of the scale labels and of the unit, measured once.
	float fScaleWidths[kScaleLabels];
	float fUnitWidth;
	float fLabelWidth;
	float fLabelHeight;
	float fPreferredWidth;
	float fPreferredHeight;
};
