// Drawing of every button-like control: face, texts, corner texts, image, arrows, decorations.
#include "UIButton.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PDirectRenderer.h"
#include "graphics/PImageScaler.h"
#include "graphics/PText2.h"
#include "ui/core/UIColor.h"
#include "ui/core/UIWindow.h"

#include "UIControlTheme.h"
#include "UITruncate.h"

namespace {

float Half(float v)
{
	return std::floor(v * 0.5f);
}

constexpr uint32 kSpinHighlight = 0xFF57E4FF;
constexpr uint32 kSpinEdge = 0x8E000000;
constexpr uint32 kSpinFill = 0x26000000;
// The ring of a toggle that shows its on state by no image of its own.
constexpr uint32 kToggleOnRing = 0xFF3D9BFF;

void Span(const PBitmap* b, float left, float top, float right, float bottom, uint32 colour)
{
	FillRect(b, PRect(left, top, right, bottom), 1, colour);
}

}  // namespace

void UIButton::Draw(PBitmap* target)
{
	UIWindow* window = Window();
	if (window == nullptr || target == nullptr)
		return;
	const UITheme& theme = ThemeOf(window);
	const PRect F = Frame();
	const bool exact33 = fAlignment == kAlignCheckBox;
	const bool field = fAlignment == kAlignMenuField || fAlignment == kAlignValueSelector;

	// 1. Colours
	uint32 face = fCustomFace ? fFaceColor : theme.buttonShade;
	const uint32 faceHSV = fCustomFace ? fFaceHSV : theme.button;
	uint32 on = fCustomOn ? fOnColor
						  : BlendColorAlpha(face, theme.firstOverlayColor, theme.firstOverlayAlpha);
	if ((fStyle & kButtonHover) != 0 && fHovered) {
		PPoint mouse;
		uint32 buttons = 0;
		window->GetMouse(&mouse, &buttons);
		if (F.Contains(mouse))
			face = on = fHoverColor;
	}

	// 2. Box
	PRect B;
	B.left = F.left + fBoxX;
	B.top = F.top + fBoxY;
	B.right = fBoxWidth > 0 ? B.left + fBoxWidth : F.right + fBoxWidth;
	B.bottom = fBoxHeight > 0 ? B.top + fBoxHeight : F.bottom + fBoxHeight;
	B.right = std::min(B.right, F.right);
	B.bottom = std::min(B.bottom, F.bottom);

	// 3. Text positions
	float lx, ly, sx = 0, sy = 0;
	if ((fStyle & kButtonTwoLines) != 0 && fSecondText != nullptr) {
		int32 w2 = 0, h2 = 0;
		fSecondText->GetRotatedSize(&w2, &h2);
		lx = fTextX >= 0 ? fTextX : Half(F.Width() - fLabelWidth);
		if ((fAlignment & kAlignTextLeft) != 0)
			lx = 4;
		else if ((fAlignment & kAlignTextRight) != 0)
			lx = B.right - F.left - fLabelWidth - 2;
		ly = fTextY >= 0 ? fTextY : Half(F.Height() - (fLabelHeight + (float)h2 + 2));
		sx = fTextX >= 0 ? fTextX : Half(F.Width() - (float)w2);
		if ((fAlignment & kAlignTextLeft) != 0)
			sx = 4;
		else if ((fAlignment & kAlignTextRight) != 0)
			sx = B.right - F.left - fLabelWidth - 2;
		sy = fTextY >= 0 ? fTextY : ly + fLabelHeight + 2;
	} else if (field) {
		lx = fTextX >= 0 ? fTextX : (B.left - F.left) + Half(B.Width() - fLabelWidth);
		ly = fTextY >= 0 ? fTextY : (B.top - F.top) + Half(B.Height() - fLabelHeight);
		sx = 1;
		sy = ly;
	} else {
		if (fSecondString != nullptr) {
			fLabelText->SetText(fValue == 0 ? fLabel : fSecondString);
			int32 w = 0, h = 0;
			fLabelText->GetRotatedSize(&w, &h);
			fLabelWidth = (float)w;
			fLabelHeight = (float)h;
		}
		lx = fTextX >= 0 ? fTextX : Half(F.Width() - fLabelWidth);
		// A check box's label stands at its offset from the box, which may be above the box.
		ly = fTextY >= 0 || exact33 ? fTextY : Half(F.Height() - fLabelHeight);
	}
	lx = std::max(lx, 0.0f);
	if (!exact33)
		ly = std::max(ly, -2.0f);

	// 4. Truncation, from the full label every time
	if (!exact33 && (fAlignment & kAlignLabel) != 0 && fLabel != nullptr) {
		const float m = fAlignment == kAlignMenuField ? 10
			: fAlignment == kAlignValueSelector       ? 20
													  : 0;
		if (lx + fLabelWidth >= B.Width() - m) {
			const size_t size = strlen(fLabel) + 12;
			char* buffer = (char*)malloc(size);
			if (buffer != nullptr) {
				TruncateToWidth(fLabelText, fLabel, buffer, size, (int32)(B.Width() - lx - m),
					false);
				fLabelText->SetText(buffer);
				free(buffer);
			}
		} else if (fSecondString == nullptr || field || (fStyle & kButtonTwoLines) != 0)
			fLabelText->SetText(fLabel);
	}

	// 5. Image and label placement
	const PBitmap* shownImage = fValue != 0 ? fImages[1] : fImages[0];
	float W = shownImage != nullptr ? (float)shownImage->Width() : 0;
	float H = shownImage != nullptr ? (float)shownImage->Height() : 0;
	if (exact33 && fValue == 0)
		W = H = 0;
	float ix = B.left, iy = B.top + Half(B.Height() - H);
	const uint32 kind = fAlignment & 0x7F;
	if (kind == kAlignCheckBox || kind == kAlignImageOnly)
		ix = B.left + Half(B.Width() - W);
	else if (kind == kAlignImageLeftArrow)
		ix = B.left + 4;
	else if (kind == kAlignImageBeforeText) {
		const float g = W + 6;
		if ((fAlignment & kAlignTextLeft) != 0) {
			ix = B.left + 2;
			lx = sx = 2 + g;
		} else if ((fAlignment & kAlignTextRight) != 0) {
			lx = B.right - F.left - fLabelWidth - 2;
			ix = B.left + lx - g;
		} else {
			lx = lx + Half(g);
			ix = B.left + lx - g;
		}
	} else if (kind == kAlignImageAfterText) {
		const float g = W + 6;
		if ((fAlignment & kAlignTextLeft) != 0) {
			ix = B.left + 2;
			lx = 2 + g;
		} else if ((fAlignment & kAlignTextRight) != 0) {
			const float r = B.right - F.left - g - 2;
			ix = B.left + r;
			lx = r - 2 - fLabelWidth;
		} else {
			lx = lx - Half(g);
			ix = B.left + lx + fLabelWidth + 6;
		}
	} else if (kind == kAlignText) {
		if ((fAlignment & kAlignTextLeft) != 0)
			lx = 4;
		else if ((fAlignment & kAlignTextRight) != 0)
			lx = B.right - F.left - fLabelWidth - 2;
	}

	// 6. Edge and corner
	uint32 corner = (uint32)theme.corner;
	if ((exact33 || field) && corner > 4)
		corner = 4;
	if (fCornerStyle != -1)
		corner = (uint32)fCornerStyle;
	const uint32 edgeColour = fEdgeColor != 0 ? fEdgeColor : theme.edgeShade;
	const uint32 edgeStyle = fEdgeStyle != -1 ? (uint32)fEdgeStyle : (uint32)theme.edge;

	// 7. Text colours, from what lies under the control before it is painted
	uint32 labelColour, secondColour;
	if (exact33) {
		labelColour = fCustomLabelColors ? fLabelColorOff
										 : ResolveControlColor(window, kColorOnReference,
											 target->GetPixel(PPoint(B.left + lx, B.top + ly)));
		secondColour = 0xFF000000;
	} else if (field) {
		labelColour =
			ResolveControlColor(window, fCustomLabelColors ? fLabelColorOff : theme.buttonText, 0);
		secondColour = ResolveControlColor(window, kColorOnReference,
			target->GetPixel(PPoint(F.left + sx, F.top + sy)));
	} else {
		if (fCustomLabelColors) {
			if (fValue != 0)
				labelColour = ResolveControlColor(window, fLabelColorOn, 0);
			else
				labelColour = fLabelColorOff != 0
					? ResolveControlColor(window, fLabelColorOff, 0)
					: ResolveControlColor(window, theme.buttonText, 0);
		} else
			labelColour = ResolveControlColor(window, theme.buttonText, 0);
		secondColour = labelColour;
	}

	// 8. State
	const bool enabled = IsEnabled();
	const bool isOn = fValue != 0;
	const int32 state = enabled ? (isOn ? 2 : 0) : (isOn ? 3 : 1);
	PDirectRenderer* decoration = fDecorations[state];
	if (decoration != nullptr) {
		decoration->SetBounds(enabled ? B : F);
		decoration->Draw(target);
	} else {
		uint32 stateEdge = edgeColour, stateFace = face, stateLabel = labelColour,
			   stateSecond = secondColour;
		uint32 arrowColour = labelColour, context = face, hsv = faceHSV;
		bool pressed = false, corners = true;
		const PBitmap* image = fImages[0];
		const uint32 o1 = theme.firstOverlayColor, a1 = theme.firstOverlayAlpha;
		const uint32 o2 = theme.secondOverlayColor, a2 = theme.secondOverlayAlpha;
		switch (state) {
			case 0:
				if (exact33)
					image = nullptr;
				break;
			case 2:
				stateEdge = BlendColorAlpha(edgeColour, o1, a1);
				stateFace = on;
				hsv = 0;
				pressed = true;
				stateSecond = BlendColor(secondColour, o1);
				context = on;
				image = fImages[1];
				break;
			case 1:
				stateEdge = BlendColorAlpha(edgeColour, o2, a2);
				stateFace = BlendColorAlpha(face, o2, a2);
				hsv = 0;
				stateLabel = BlendColorAlpha(labelColour, o2, a2);
				stateSecond = BlendColorAlpha(secondColour, o2, a2);
				arrowColour = BlendColor(labelColour, o2);
				corners = false;
				image = fImages[2] != nullptr ? fImages[2] : (exact33 ? nullptr : fImages[0]);
				break;
			default:
				stateEdge = BlendColorAlpha(BlendColorAlpha(edgeColour, o1, a1), o2, a2);
				stateFace = BlendColorAlpha(on, o2, a2);
				hsv = 0;
				pressed = true;
				stateLabel = BlendColorAlpha(labelColour, o2, a2);
				stateSecond = BlendColorAlpha(secondColour, o2, a2);
				arrowColour = BlendColor(labelColour, o2);
				corners = false;
				image = fImages[2] != nullptr && !exact33 ? fImages[2] : fImages[1];
				break;
		}

		// 9. Face
		if ((fAlignment & kAlignNoFace) == 0)
			DrawFace(target, B, edgeStyle, stateEdge, corner, stateFace, hsv, theme.buttonShading,
				pressed);

		// 10. Texts
		if ((fAlignment & kAlignLabel) != 0) {
			fLabelText->SetColor(stateLabel);
			fLabelText->Draw(target, PPoint(B.left + lx, B.top + ly), 1);
			if (fSecondText != nullptr
				&& (fStyle & (kButtonTwoLines | kButtonShowSecondText)) != 0) {
				fSecondText->SetColor(stateSecond);
				fSecondText->Draw(target, PPoint(F.left + sx, F.top + sy), 1);
			}
		}

		// 11. Corner texts
		if (corners && fSecondText != nullptr && (fStyle & kButtonCornerTexts) != 0) {
			for (int32 i = 0; i < 2; i++) {
				if (fCornerTexts[i][0] == '\0')
					continue;
				fSecondText->SetText(fCornerTexts[i]);
				fSecondText->SetColor(ResolveControlColor(window, fCornerColors[i], context));
				int32 w = 0, h = 0;
				fSecondText->GetPreferredSize(&w, &h);
				const PPoint at = i == 0 ? PPoint(F.left + 2, F.bottom - (float)h)
										 : PPoint(F.right - (float)w - 2, F.bottom - (float)h);
				fSecondText->Draw(target, at, 1);
			}
		}

		// 12. Image
		if ((fAlignment & kAlignImage) != 0 && image != nullptr) {
			float w = (float)image->Width(), h = (float)image->Height();
			const PBitmap* drawn = image;
			if (exact33 && isOn && fImages[1] != nullptr) {
				w = (float)fImages[1]->Width();
				h = (float)fImages[1]->Height();
				// On a dark button shade the light tick reads better.
				if (ResolveControlColor(window, kColorOnButton, 0) == 0xFFFFFFFF
					&& fImages[0] != nullptr)
					drawn = fImages[0];
			}
			DrawBitmapScaled(target, drawn, PRect(ix, iy, ix + w, iy + h), 1);
		}

		// A toggle whose on image is its normal one would look the same on and off: its on
		// state wears a ring in the accent colour.
		if (isOn && (fStyle & kButtonToggle) != 0 && !exact33 && (fAlignment & kAlignImage) != 0
			&& fImages[0] != nullptr && fImages[1] == fImages[0]) {
			const PRect ring(B.left + 1, B.top + 1, B.right - 1, B.bottom - 1);
			constexpr float kRing = 2;
			Span(target, ring.left, ring.top, ring.right, ring.top + kRing, kToggleOnRing);
			Span(target, ring.left, ring.bottom - kRing, ring.right, ring.bottom, kToggleOnRing);
			Span(target, ring.left, ring.top, ring.left + kRing, ring.bottom, kToggleOnRing);
			Span(target, ring.right - kRing, ring.top, ring.right, ring.bottom, kToggleOnRing);
		}

		// 13. Menu arrow
		if ((fAlignment & 0xF) == 7) {
			const float cy = std::floor((B.top + B.bottom) * 0.5f) - 2;
			for (int32 i = 0; i < 4; i++)
				Span(target, B.right - 10 + (float)i, cy + (float)i, B.right - 3 - (float)i,
					cy + (float)i + 1, arrowColour);
		}
	}

	// 14. Bottom line, spin arrows and submenu marker in every state
	if (fBottomLineColor != 0)
		Span(target, F.left, F.bottom - 1, F.right, F.bottom, fBottomLineColor);
	if (fAlignment == kAlignValueSelector) {
		// Eight rows per arrow where the box has room, fewer in a shorter box, so that both stay
		// inside the face's edges; the tips keep their column.
		const int32 rows = std::clamp((int32)std::floor((B.Height() - 3) * 0.5f), 1, 8);
		const float x0 = B.right - 19 + (float)(8 - rows);
		const float y0 = B.top + Half(B.Height()) - 1;
		const float widest = (float)(2 * rows - 1);
		float x = x0, y = y0, w = widest;
		while (w > 0) {
			Span(target, x, y, x + 1, y + 1, kSpinEdge);
			Span(target, x + 1, y, x + w, y + 1, fSpinArrow == 1 ? kSpinHighlight : kSpinFill);
			w -= 2, x += 1, y -= 1;
		}
		x = x0, y = y0 + 2, w = widest;
		while (w > 0) {
			Span(target, x, y, x + w - 1, y + 1, fSpinArrow == 2 ? kSpinHighlight : kSpinFill);
			Span(target, x + w - 1, y, x + w, y + 1, 0xFFFFFFFF);
			w -= 2, x += 1, y += 1;
		}
	}
	if ((fStyle & kButtonSubmenuMarker) != 0) {
		const float s = std::floor(B.Height() / 6);
		float n = 2 * s + 1;
		float x = B.right - s - 4;
		float y = B.top + Half(B.Height()) - s;
		const bool dark = ResolveControlColor(window, kColorOnReference,
							  target->GetPixel(PPoint(B.right - 4, B.top + 4)))
			== 0xFF000000;
		const uint32 edge = dark ? 0x8E000000 : 0xDDFFFFFF;
		const uint32 fill = dark ? 0x26000000 : 0xAAFFFFFF;
		while (n > 0) {
			if (n > 1)
				Span(target, x, y, x + 1, y + n - 1, fill);
			Span(target, x, y + n - 1, x + 1, y + n, edge);
			n -= 2, x += 1, y += 1;
		}
	}
}
