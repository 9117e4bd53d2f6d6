// A stereo level meter: two segmented bars on a 30 dB scale with falling hold marks.
#include "UIAudioPeakView.h"

#include <algorithm>
#include <cmath>

#include "graphics/PBitmapDraw.h"
#include "graphics/PText2.h"
#include "platform/PlatTime.h"
#include "ui/core/UIColor.h"
#include "ui/core/UIWindow.h"

#include "UIControlTheme.h"

namespace {

// Paints two rows of cells, left channel above right, with a hold mark in each, channel letters at
// the side and a dB scale beneath. Levels come in through fLevels from the meter thread; a drawing
// takes a snapshot at its own time, and that taking is also what lets them fall, so Fall takes one
// and throws it away. The constructor measures the texts once, and DrawAt and _DrawScale place
// them from those sizes. Bars and scale use the same cell count, which keeps the numbers in line
// with the cells.
const char* const kScaleTexts[UIAudioPeakView::kScaleLabels] = {"0", "-3", "-6", "-9", "-12", "-15",
	"-18", "-21", "-24", "-27", "-\xE2\x88\x9E"};
// The least room between two texts of the scale row.
constexpr float kScaleGap = 2;

}  // namespace

UIAudioPeakView::UIAudioPeakView(PRect frame, const char* name, float preferredWidth,
	float preferredHeight) :
	UIElement(frame, name, 0x40, 1, 4096, 1, 4096, 0, 0),
	fBackground(0, 0, 0, 255),
	fSegment(0, 178, 0, 255),
	fHold(50, 255, 0, 128),
	fLeftLabel(new PText2("L", nullptr, 0xFF000000)),
	fRightLabel(new PText2("R", nullptr, 0xFF000000)),
	fUnitLabel(new PText2("dB", nullptr, 0xFF000000)),
	fScale(new PText2*[kScaleLabels]),
	fLabelWidth(0),
	fLabelHeight(0),
	fPreferredWidth(preferredWidth),
	fPreferredHeight(preferredHeight)
{
	for (int32 i = 0; i < kScaleLabels; i++) {
		fScale[i] = new PText2(kScaleTexts[i], nullptr, 0xFF000000);
		int32 width = 0;
		fScale[i]->GetPreferredSize(&width, nullptr);
		fScaleWidths[i] = (float)width;
	}
	int32 w = 0, h = 0;
	fUnitLabel->GetPreferredSize(&w, nullptr);
	fUnitWidth = (float)w;
	// Only "L" is measured; its height centres both channel letters later.
	fLeftLabel->GetPreferredSize(&w, &h);
	fLabelWidth = (float)w;
	fLabelHeight = (float)h;
}

UIAudioPeakView::~UIAudioPeakView()
{
	delete fLeftLabel;
	delete fRightLabel;
	delete fUnitLabel;
	for (int32 i = 0; i < kScaleLabels; i++)
		delete fScale[i];
	delete[] fScale;
}

PRect UIAudioPeakView::MeterRect() const
{
	const PRect f = Frame();
	// The 14 at the left hold the channel letters and the 14 below hold the scale: a frame of 200
	// x 18 leaves 186 x 4 for the bars.
	return PRect(f.left + 14, f.top, f.right, f.bottom - 14);
}

void UIAudioPeakView::CalcPreferredSize()
{
	SetPreferredSize(fPreferredWidth > 0 ? fPreferredWidth : 200,
		fPreferredHeight > 0 ? fPreferredHeight : 18);
	float minW, maxW, minH, maxH;
	GetSizing(&minW, &maxW, &minH, &maxH, nullptr, nullptr);
	const uint32 flags = Flags();
	// Each flag bit swaps one limit for the meter's own; a limit whose bit is clear stays as the
	// sizing had it.
	SetSizeLimits(this, (flags & 0x40000) != 0 ? 64 : minW, (flags & 0x100000) != 0 ? 1024 : maxW,
		(flags & 0x80000) != 0 ? 10 : minH, (flags & 0x200000) != 0 ? 32 : maxH);
}

void UIAudioPeakView::Draw(PBitmap* target)
{
	DrawAt(target, PlatMonotonicMicroseconds());
}

void UIAudioPeakView::Fall()
{
	(void)fLevels.TakeForDrawing(PlatMonotonicMicroseconds());
}

void UIAudioPeakView::DrawAt(PBitmap* target, int64 now)
{
	if (IsHidden() || target == nullptr)
		return;
	const PRect f = Frame();
	const PRect r = MeterRect();
	// Cells start 4 apart and one more unit closes the row: a width of 186 gives 185 >> 2 = 46
	// cells, ending at r.left + 185. A width of 0 gives -1, which the check before the bars turns
	// away.
	const int32 cells = (r.IntegerWidth() - 1) >> 2;
	// Two bars and the line between them end at t + 2 * barH + 2, inside the meter: a height of 19
	// gives 8 and an end at t + 18. A height under 3 gives a negative number and no bars.
	const int32 barH = (r.IntegerHeight() - 3) >> 1;
	const float t = r.top;
	const float right = r.left + 4 * (float)cells + 1;
	// Taken before the check for room, so the levels fall even when the meter is too small to show
	// bars.
	const UIPeakLevels::Snapshot levels = fLevels.TakeForDrawing(now);

	auto bar = [&](float level, float hold, float top, float bottom) {
		FillRect(target, PRect(r.left, top, right, bottom), 0, fBackground.ToARGB());
		const int32 n = LitSegments(level, cells);
		for (int32 i = 0; i < n; i++)
			FillRect(target, PRect(r.left + 4 * (float)i, top, r.left + 4 * (float)i + 3, bottom),
				0, fSegment.ToARGB());
		// Painted after the lit cells, so the mark stays visible where it stands among them.
		const float x = r.left + 4 * (float)HoldSegment(hold, cells);
		FillRect(target, PRect(x, top, x + 3, bottom), 0, fHold.ToARGB());
	};
	if (cells >= 1 && barH >= 0) {
		bar(levels.leftLevel, levels.leftHold, t, t + (float)barH + 1);
		FillRect(target, PRect(r.left, t + (float)barH + 1, right, t + (float)barH + 2), 1,
			fBackground.ToARGB());
		bar(levels.rightLevel, levels.rightHold, t + (float)barH + 2, t + 2 * (float)barH + 2);
	}

	const uint32 base =
		Window() != nullptr ? ResolveControlColor(Window(), kColorBase, 0) : 0xFFFFFFFF;
	FillRect(target, PRect(f.left, f.top, r.left, f.bottom), 0, base);
	FillRect(target, PRect(r.left, t + 2 * (float)barH + 2, f.right, f.bottom), 0, base);
	// Negative when the letters are taller than a bar: 8 against 13 gives floor(-2.5) = -3, and
	// the letter overlaps evenly above and below.
	const float centre = std::floor(((float)barH - fLabelHeight) * 0.5f);
	// Black, or as light as it must be to read on a dark theme's base.
	const uint32 ink = ReadableColor(0xFF000000, base);
	for (PText2* label : {fLeftLabel, fRightLabel, fUnitLabel})
		label->SetColor(ink);
	for (int32 i = 0; i < kScaleLabels; i++)
		fScale[i]->SetColor(ink);
	fLeftLabel->Draw(target, PPoint(f.left + 1, t + 2 + centre), 1);
	fRightLabel->Draw(target, PPoint(f.left + 1, t + 3 + (float)barH + centre), 1);
	fUnitLabel->Draw(target, PPoint(f.left + 1, r.bottom + 1), 1);
	_DrawScale(target, r, cells);
}

// Each label stands centred on its place along the bars, inside the row and right of the unit;
// from "0" leftwards a label that would come closer than the gap to the one kept before it, or
// to the unit, is left out, so that a narrow meter shows fewer labels rather than a smear.
void UIAudioPeakView::_DrawScale(PBitmap* target, PRect meter, int32 cells)
{
	const PRect f = Frame();
	const float lowest = f.left + 1 + fUnitWidth + kScaleGap;
	const float span = 4 * (float)std::max(cells, 0);
	float limit = f.right;
	for (int32 i = 0; i < kScaleLabels; i++) {
		const float width = fScaleWidths[i];
		// One label per tenth of the span: with 46 cells the span is 184, and "-9" (i = 3) stands
		// at 0.7 * 184 = 128.8 from the meter's left.
		const float mark = meter.left + (1.0f - 0.1f * (float)i) * span;
		float left = std::floor(mark - width * 0.5f);
		left = std::min(left, f.right - width);
		// Applied after the right edge, so the unit's room wins; a label pushed right by it into
		// its neighbour fails the next test.
		left = std::max(left, lowest);
		if (left + width > limit || left + width > f.right)
			continue;
		fScale[i]->Draw(target, PPoint(left, meter.bottom + 1), 1);
		// Moves only for a label that was drawn, so one left out takes no room from the next.
		limit = left - kScaleGap;
	}
}
