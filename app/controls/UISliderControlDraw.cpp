// The slider's drawing: border, bar, thumbs, end texts and the value and complement texts.
#include "UISliderControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/PColor.h"
#include "framework/PStringUtils.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PGradient.h"
#include "graphics/PText2.h"
#include "ui/controls/UITruncate.h"
#include "ui/core/UIColor.h"

#include "ValueFormat.h"

namespace {

constexpr uint32 kBorderGrey = 0xFF888888;
constexpr uint32 kThumbBlack = 0xFF000000;
constexpr uint32 kThumbGrey = 0xFF666666;
constexpr uint32 kTopShade = 0x22000000;
constexpr uint32 kBottomShine = 0x44FFFFFF;

// The darker top and lighter bottom edge over a span of the bar.
void Shade(PBitmap* target, float a, float b, float top)
{
	FillRect(target, PRect(a, top + 1, b, top + 3), 1, kTopShade);
	FillRect(target, PRect(a, top + 18, b, top + 19), 1, kBottomShine);
}

// The least space between two texts of the bar.
constexpr float kTextGap = 6;

int32 TextWidth(PText2* text)
{
	int32 width = 0;
	text->GetPreferredSize(&width, nullptr);
	return width;
}

}  // namespace

const char* UISliderControl::_RangeLabelFormat()
{
	if (fRangeLabelFormat[0] == '\0')
		BuildSliderRangeFormat(fLabelFormat, fRangeLabelFormat, sizeof(fRangeLabelFormat));
	return fRangeLabelFormat;
}

const char* UISliderControl::_RangeComplementFormat()
{
	if (fRangeComplementFormat[0] == '\0') {
		BuildSliderRangeFormat(fComplementFormat, fRangeComplementFormat,
			sizeof(fRangeComplementFormat));
	}
	return fRangeComplementFormat;
}

void UISliderControl::_ValueText(char* out, size_t size)
{
	if (!IsEnabled()) {
		const char* colon = strchr(fLabelFormat, ':');
		if (colon != nullptr) {
			// The label before the colon, its doubled '%' shown once.
			size_t length = 0;
			for (const char* c = fLabelFormat; c < colon && length + 1 < size; c++) {
				out[length++] = *c;
				if (c[0] == '%' && c + 1 < colon && c[1] == '%')
					c++;
			}
			if (size > 0)
				out[length] = '\0';
			return;
		}
		FormatValues(out, size, fLabelFormat, 1, fValue);
		return;
	}
	if (!fRangeMode || fValue == fUpperValue)
		FormatValues(out, size, fLabelFormat, 1, fValue);
	else
		FormatValues(out, size, _RangeLabelFormat(), 2, fValue, fUpperValue);
}

void UISliderControl::_ComplementText(char* out, size_t size)
{
	if (!fRangeMode || fValue == fUpperValue) {
		float complement = fMinimum + (1 - fPosition) * (fMaximum - fMinimum);
		if (_RoundsDown())
			complement = std::ceil(complement - _RoundingSlack());
		FormatValues(out, size, fComplementFormat, 1, complement);
	} else {
		FormatValues(out, size, _RangeComplementFormat(), 2, fMaximum - fUpperValue,
			fMaximum - fValue);
	}
}

void UISliderControl::GetTexts(char* value, char* complement, size_t size)
{
	_ValueText(value, size);
	if (IsEnabled() && fComplementFormat[0] != '\0')
		_ComplementText(complement, size);
	else if (size > 0)
		complement[0] = '\0';
}

void UISliderControl::_ShortenValueText(const char* text, int32 width, char* out, size_t size)
{
	// The label before the last ": " is cut, the value after it kept whole.
	const char* colon = strstr(text, ": ");
	for (const char* next = colon; next != nullptr; next = strstr(next + 1, ": "))
		colon = next;
	if (colon == nullptr) {
		(void)TruncateToWidth(fValueText, text, out, size, width, false);
		return;
	}
	const std::string label(text, (size_t)(colon - text));
	fValueText->SetText(colon);
	const int32 valueWidth = TextWidth(fValueText);
	char cut[kTextSize];
	(void)TruncateToWidth(fValueText, label.c_str(), cut, sizeof(cut), width - valueWidth, false);
	snprintf(out, size, "%s%s", cut, colon);
}

void UISliderControl::_DrawBar(PBitmap* target, PRect frame, int32 p1, int32 p2)
{
	const float L = frame.left, T = frame.top, W = frame.Width();
	const float inner = W - 2;
	if (fBarStyle == kSliderBarHue) {
		for (int32 column = 0; column < (int32)inner; column++) {
			const uint8 hue = (uint8)(int32)((float)column * (255.0f / inner));
			uint8 r, g, b;
			HSVToRGB(hue, (uint8)fHueSaturation, (uint8)fHueBrightness, &r, &g, &b);
			const float x = L + 1 + (float)column;
			FillRect(target, PRect(x, T + 1, x + 1, T + 19), 0, PColor(r, g, b).ToARGB());
		}
		return;
	}
	if (fBarStyle == kSliderBarGreyRamp) {
		FillLinearGradient(target, PRect(L + 1, T + 1, L + W - 1, T + 19), PPoint(L + 1, T),
			PColor(0xFF606060), PPoint(L + W - 1, T), PColor(0xFFFFFFFF));
		return;
	}
	const float x1 = L + 1 + (float)p1, x2 = L + 1 + (float)p2;
	FillRect(target, PRect(L + 1, T + 1, x1, T + 19), 0, fFillColor);
	Shade(target, L + 1, x1, T);
	if (fRangeMode) {
		FillLinearGradient(target, PRect(x1, T + 1, x2, T + 19), PPoint(x1, T), PColor(fFillColor),
			PPoint(x2, T), PColor(fRestColor));
		Shade(target, x1, x2, T);
	}
	FillRect(target, PRect(x2, T + 1, L + W - 1, T + 19), 0, fRestColor);
	Shade(target, x2, L + W - 1, T);
}

void UISliderControl::_DrawThumbs(PBitmap* target, PRect frame, int32 p1, int32 p2)
{
	const float L = frame.left, T = frame.top;
	const float a = (float)p1, b = (float)p2;
	FillRect(target, PRect(L + 1 + a, T + 1, L + 2 + a, T + 19), 0, kThumbBlack);
	FillRect(target, PRect(L + a, T + 2, L + 1 + a, T + 18), 0, kThumbGrey);
	if (fRangeMode) {
		FillRect(target, PRect(L + 1 + b, T + 1, L + 2 + b, T + 19), 0, kThumbBlack);
		FillRect(target, PRect(L + 2 + b, T + 2, L + 3 + b, T + 18), 0, kThumbGrey);
	} else
		FillRect(target, PRect(L + 2 + a, T + 2, L + 3 + a, T + 18), 0, kThumbGrey);
}

// A thumb that stands under the value text: its columns take the bar's colours again beside it
// in the text's rows, so that the text reads whole and the thumb shows as a notch above and below.
void UISliderControl::_NotchThumbUnderText(PBitmap* target, PRect frame, int32 offset,
	float textLeft, float textRight)
{
	const float L = frame.left, T = frame.top;
	const float x = L + (float)offset;
	if (x + 3 <= textLeft - 1 || x >= textRight + 1)
		return;
	for (int32 column = 0; column < 3; column++) {
		const float at = x + (float)column;
		// The grey left of the black line and the black line take the filled part's colour, the
		// grey right of it the rest's.
		const float from = column < 2 ? x - 1 : x + 3;
		for (float row = T + 4; row < T + 17; row++)
			FillRect(target, PRect(at, row, at + 1, row + 1), 0,
				target->GetPixel(PPoint(from, row)));
	}
}

void UISliderControl::Draw(PBitmap* target)
{
	if (target == nullptr)
		return;
	const PRect frame = Frame();
	const float L = frame.left, T = frame.top, W = frame.Width();
	const float inner = W - 2;
	fRestColor = 0xFFFFFFFF;

	FillRect(target, PRect(L, T, L + 1, T + 20), 0, kBorderGrey);
	FillRect(target, PRect(L, T, L + W, T + 1), 0, kBorderGrey);
	FillRect(target, PRect(L + W - 1, T, L + W, T + 20), 0, kBorderGrey);
	FillRect(target, PRect(L, T + 19, L + W, T + 20), 0, kBorderGrey);

	const bool enabled = IsEnabled();
	if (!enabled) {
		FillRect(target, PRect(L + 1, T + 1, L + W - 1, T + 19), 0, 0xFFDDDDDD);
		Shade(target, L + 1, L + W - 1, T);
	} else {
		const int32 p1 = ThumbOffset(false);
		const int32 p2 = ThumbOffset(true);
		_DrawBar(target, frame, p1, p2);
		_DrawThumbs(target, frame, p1, p2);
	}

	// The texts share the bar without overprinting each other: the middle text gives way to
	// the value and complement texts, then the end texts go, and last the value text's label is
	// shortened, its value kept.
	char value[kTextSize];
	char complement[kTextSize];
	GetTexts(value, complement, sizeof(value));
	fValueText->SetText(value);
	const float valueWidth = (float)TextWidth(fValueText);
	float complementWidth = 0;
	if (complement[0] != '\0') {
		fComplementText->SetText(complement);
		complementWidth = (float)TextWidth(fComplementText);
	}
	float minimumWidth = 0, maximumWidth = 0;
	if (fMinimumText[0] != '\0') {
		fEndText->SetText(fMinimumText);
		minimumWidth = (float)TextWidth(fEndText);
	}
	if (fMaximumText[0] != '\0') {
		fEndText->SetText(fMaximumText);
		maximumWidth = (float)TextWidth(fEndText);
	}
	// The space the value text has between the left margin and what stands right of it.
	const auto room = [&](bool ends) {
		const float leftMargin =
			ends && fMinimumText[0] != '\0' ? std::max(24.0f, minimumWidth + 8) : 0;
		const float rightMargin =
			ends && fMaximumText[0] != '\0' ? std::max(24.0f, maximumWidth + 8) : 0;
		const float right = complement[0] != '\0'
			? W - 4 - complementWidth - rightMargin - kTextGap
			: W - 4 - (ends && fMaximumText[0] != '\0' ? maximumWidth + kTextGap : 0);
		return right - 4 - leftMargin;
	};
	const bool ends = valueWidth <= room(true);
	const float leftMargin =
		ends && fMinimumText[0] != '\0' ? std::max(24.0f, minimumWidth + 8) : 0;
	const float rightMargin =
		ends && fMaximumText[0] != '\0' ? std::max(24.0f, maximumWidth + 8) : 0;
	const float valueLeft = L + 4 + leftMargin;
	if (!ends && valueWidth > room(false)) {
		char shortened[kTextSize];
		_ShortenValueText(value, (int32)room(false), shortened, sizeof(shortened));
		fValueText->SetText(shortened);
	}
	const float valueRight = valueLeft + (float)TextWidth(fValueText);
	const float complementLeft = L + W - 4 - complementWidth - rightMargin;

	// An enabled slider's end texts in a grey as dark as reads on the bar beside the text.
	const auto drawEnd = [&](PPoint at) {
		fEndText->SetColor(enabled
				? ReadableColor(kBorderGrey, target->GetPixel(PPoint(at.x - 1, at.y + 7)))
				: kBorderGrey);
		fEndText->Draw(target, at);
	};
	if (ends && fMinimumText[0] != '\0') {
		fEndText->SetText(fMinimumText);
		drawEnd(PPoint(L + 4, T + 3));
	}
	if (fMiddleText[0] != '\0') {
		const float m = std::floor(inner * 0.5f);
		fEndText->SetText(fMiddleText);
		const float middleRight = L + 5 + m + (float)TextWidth(fEndText);
		const bool clear = L + 1 + m >= valueRight + kTextGap
			&& (complement[0] == '\0' || middleRight + kTextGap <= complementLeft)
			&& (!ends || fMaximumText[0] == '\0'
				|| middleRight + kTextGap <= L + W - 4 - maximumWidth);
		if (clear) {
			FillRect(target, PRect(L + 1 + m, T + 5, L + 2 + m, T + 15), 0, kBorderGrey);
			drawEnd(PPoint(L + 5 + m, T + 3));
		}
	}
	if (ends && fMaximumText[0] != '\0') {
		fEndText->SetText(fMaximumText);
		drawEnd(PPoint(L + W - 4 - maximumWidth, T + 3));
	}

	if (enabled) {
		_NotchThumbUnderText(target, frame, ThumbOffset(false), valueLeft, valueRight);
		if (fRangeMode)
			_NotchThumbUnderText(target, frame, ThumbOffset(true) + 1, valueLeft, valueRight);
	}
	fValueText->SetColor(enabled ? 0xFF000000 : kBorderGrey);
	fValueText->Draw(target, PPoint(valueLeft, T + 3));
	if (complement[0] != '\0') {
		fComplementText->SetColor(0xFF000000);
		fComplementText->Draw(target, PPoint(complementLeft, T + 3));
	}
}
