// Drawing of every button-like control. A layout step places the box, the texts and the image;
// the look follows from the theme, the button's own colours and its state; the paint steps then
// draw the face, texts, corner texts, image, ring and arrow, or the state's decoration instead,
// and last what shows in every state: the bottom line, what the kind draws over the state (the
// value selector's spin arrows) and the submenu marker. The check box and the fields change the
// steps they draw otherwise in their own classes.
#include "UIButton.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// A shaded face varies under its label: the label asks a little more than the least contrast.
constexpr double kShadedFaceMargin = 0.8;

float Half(float v)
{
	return std::floor(v * 0.5f);
}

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
	DrawLayout layout;
	_Layout(&layout);
	DrawLook look;
	_ResolveLook(window, target, layout, &look);
	PDirectRenderer* decoration = fDecorations[look.state];
	if (decoration != nullptr) {
		decoration->SetBounds(IsEnabled() ? layout.box : layout.frame);
		decoration->Draw(target);
	} else {
		_DrawFace(target, layout, look);
		_DrawLabels(target, layout, look);
		_DrawCornerTexts(target, layout, look);
		_DrawImage(target, layout, look);
		_DrawToggleRing(target, layout);
		_DrawMenuArrow(target, layout, look);
	}
	_DrawBottomLine(target, layout);
	_DrawOverState(target, layout);
	_DrawSubmenuMarker(target, layout);
}

// #pragma mark - Layout

void UIButton::_Layout(DrawLayout* layout)
{
	const PRect F = Frame();
	PRect B;
	B.left = F.left + fBoxX;
	B.top = F.top + fBoxY;
	B.right = fBoxWidth > 0 ? B.left + fBoxWidth : F.right + fBoxWidth;
	B.bottom = fBoxHeight > 0 ? B.top + fBoxHeight : F.bottom + fBoxHeight;
	B.right = std::min(B.right, F.right);
	B.bottom = std::min(B.bottom, F.bottom);
	layout->frame = F;
	layout->box = B;
	_ShortenSecondText(*layout);
	_PlaceTexts(layout);
	_ShortenLabel(*layout);
	_PlaceImage(layout);
}

// The texts' places before the image is placed.
void UIButton::_PlaceTexts(DrawLayout* layout)
{
	if ((fStyle & kButtonTwoLines) != 0 && fSecondText != nullptr) {
		_PlaceTwoLines(layout);
		layout->labelY = std::max(layout->labelY, -2.0f);
	} else
		_PlaceLabel(layout);
	layout->labelX = std::max(layout->labelX, 0.0f);
}

// The label centred in the frame, or at its offset. A button with a second string shows it for
// its label while on, so the label is measured again first.
void UIButton::_PlaceLabel(DrawLayout* layout)
{
	const PRect F = layout->frame;
	if (fSecondString != nullptr) {
		fLabelText->SetText(fValue == 0 ? fLabel : fSecondString);
		int32 w = 0, h = 0;
		fLabelText->GetRotatedSize(&w, &h);
		fLabelWidth = (float)w;
		fLabelHeight = (float)h;
	}
	layout->labelX = fTextX >= 0 ? fTextX : Half(F.Width() - fLabelWidth);
	layout->labelY = std::max(fTextY >= 0 ? fTextY : Half(F.Height() - fLabelHeight), -2.0f);
}

// The label above the second text, the pair centred in the frame or at the alignment's side; at
// the right the second line starts where the label does.
void UIButton::_PlaceTwoLines(DrawLayout* layout)
{
	const PRect F = layout->frame;
	int32 w2 = 0, h2 = 0;
	fSecondText->GetRotatedSize(&w2, &h2);
	layout->labelX = _AlignedTextX(*layout, fTextX >= 0 ? fTextX : Half(F.Width() - fLabelWidth));
	layout->labelY = fTextY >= 0 ? fTextY : Half(F.Height() - (fLabelHeight + (float)h2 + 2));
	layout->secondX = _AlignedTextX(*layout, fTextX >= 0 ? fTextX : Half(F.Width() - (float)w2));
	layout->secondY = fTextY >= 0 ? fTextY : layout->labelY + fLabelHeight + 2;
}

// A text's left from the frame: 4 at the left, the label's width and 2 from the box's right at
// the right, otherwise where it was.
float UIButton::_AlignedTextX(const DrawLayout& layout, float otherwise) const
{
	if ((fAlignment & kAlignTextLeft) != 0)
		return 4;
	if ((fAlignment & kAlignTextRight) != 0)
		return layout.box.right - layout.frame.left - fLabelWidth - 2;
	return otherwise;
}

// The label cut to the box, from the full label every time so that a wider box shows more
// again; a kind with arrows keeps room for them.
void UIButton::_ShortenLabel(const DrawLayout& layout)
{
	if ((fAlignment & kAlignLabel) == 0 || fLabel == nullptr)
		return;
	const float lx = layout.labelX;
	const float room = layout.box.Width();
	const float m = _ArrowRoom();
	if (lx + fLabelWidth >= room - m) {
		const size_t size = strlen(fLabel) + 12;
		char* buffer = (char*)malloc(size);
		if (buffer != nullptr) {
			TruncateToWidth(fLabelText, fLabel, buffer, size, (int32)(room - lx - m), false);
			fLabelText->SetText(buffer);
			free(buffer);
		}
	} else if (fSecondString == nullptr || !_ShowsSecondStringWhenOn()
		|| (fStyle & kButtonTwoLines) != 0)
		fLabelText->SetText(fLabel);
}

// The second text shown under the label cut to the frame line by line, before the texts are
// placed (4 pixels in from either side), from the full text every time as the label is; a line
// that is a path keeps its end, which names the file's folder.
void UIButton::_ShortenSecondText(const DrawLayout& layout)
{
	if (fSecondText == nullptr || fSecondString == nullptr
		|| (fStyle & (kButtonShowSecondText | kButtonTwoLines)) == 0)
		return;
	const int32 room = (int32)(layout.frame.Width() - 8);
	fSecondText->SetText(fSecondString);
	int32 width = 0, height = 0;
	fSecondText->GetRotatedSize(&width, &height);
	if (width < room || room <= 0)
		return;
	std::string shown;
	std::vector<char> buffer;
	const char* line = fSecondString;
	while (true) {
		const char* end = strchr(line, '\n');
		const std::string whole(line, end != nullptr ? (size_t)(end - line) : strlen(line));
		buffer.assign(whole.size() + 12, '\0');
		TruncateToWidth(fSecondText, whole.c_str(), buffer.data(), buffer.size(), room,
			!whole.empty() && whole[0] == '/');
		shown += buffer.data();
		if (end == nullptr)
			break;
		shown += '\n';
		line = end + 1;
	}
	fSecondText->SetText(shown.c_str());
}

// The image's place by the kind, centred in the box's height; an image beside the label moves
// the label, and a text button's label goes to its alignment's side.
void UIButton::_PlaceImage(DrawLayout* layout) const
{
	const PRect B = layout->box;
	const PBitmap* shown = fValue != 0 ? fImages[1] : fImages[0];
	const float W = shown != nullptr ? (float)shown->Width() : 0;
	const float H = shown != nullptr ? (float)shown->Height() : 0;
	layout->imageX = B.left;
	layout->imageY = B.top + Half(B.Height() - H);
	const uint32 kind = fAlignment & 0x7F;
	if (kind == kAlignImageOnly)
		layout->imageX = B.left + Half(B.Width() - W);
	else if (kind == kAlignImageLeftArrow)
		layout->imageX = B.left + 4;
	else if (kind == kAlignImageBeforeText || kind == kAlignImageAfterText)
		_PlaceImageBeside(W, layout);
	else if (kind == kAlignText)
		layout->labelX = _AlignedTextX(*layout, layout->labelX);
}

// The image before or after the label, 6 pixels apart: the pair at the alignment's side or
// centred together.
void UIButton::_PlaceImageBeside(float imageWidth, DrawLayout* layout) const
{
	const PRect F = layout->frame;
	const PRect B = layout->box;
	float& lx = layout->labelX;
	float& ix = layout->imageX;
	const float g = imageWidth + 6;
	const bool left = (fAlignment & kAlignTextLeft) != 0;
	const bool right = (fAlignment & kAlignTextRight) != 0;
	if ((fAlignment & 0x7F) == kAlignImageBeforeText) {
		if (left) {
			ix = B.left + 2;
			lx = layout->secondX = 2 + g;
		} else if (right) {
			lx = B.right - F.left - fLabelWidth - 2;
			ix = B.left + lx - g;
		} else {
			lx = lx + Half(g);
			ix = B.left + lx - g;
		}
	} else if (left) {
		ix = B.left + 2;
		lx = 2 + g;
	} else if (right) {
		const float r = B.right - F.left - g - 2;
		ix = B.left + r;
		lx = r - 2 - fLabelWidth;
	} else {
		lx = lx - Half(g);
		ix = B.left + lx + fLabelWidth + 6;
	}
}

// #pragma mark - Look

void UIButton::_ResolveLook(const UIWindow* window, const PBitmap* target, const DrawLayout& layout,
	DrawLook* look) const
{
	const UITheme& theme = ThemeOf(window);
	look->face = fCustomFace ? fFaceColor : theme.buttonShade;
	look->faceHSV = fCustomFace ? fFaceHSV : theme.button;
	look->on = fCustomOn
		? fOnColor
		: BlendColorAlpha(look->face, theme.firstOverlayColor, theme.firstOverlayAlpha);
	if (ShowsHover())
		look->face = look->on = fHoverColor;
	uint32 corner = (uint32)theme.corner;
	if (_KeepsSmallCorners() && corner > 4)
		corner = 4;
	look->corner = fCornerStyle != -1 ? (uint32)fCornerStyle : corner;
	look->edge = fEdgeColor != 0 ? fEdgeColor : theme.edgeShade;
	look->edgeStyle = fEdgeStyle != -1 ? (uint32)fEdgeStyle : (uint32)theme.edge;
	look->shading = theme.buttonShading;
	_ResolveTextColors(window, target, layout, look);
	_FitFaceToLabel(window, look);
	_ApplyStateLook(theme, look);
}

// A face on which not even the best colour of its label can read, as a mid grey seen through a
// panel, is taken just far enough from that colour; the label then reads on it.
void UIButton::_FitFaceToLabel(const UIWindow* window, DrawLook* look) const
{
	if ((fAlignment & kAlignNoFace) != 0 || (fAlignment & kAlignLabel) == 0)
		return;
	const double opacity = window != nullptr ? window->DrawingOpacity() : 1;
	const double ratio = kReadableContrast + kShadedFaceMargin;
	for (uint32* face : {&look->face, &look->on}) {
		const uint32 best = ReadableColorThrough(look->label, *face, opacity, ratio);
		if (ContrastThrough(best, *face, opacity) >= ratio)
			continue;
		*face = ReadableColorThrough(*face, best, opacity, ratio);
		look->faceHSV = 0;
	}
}

// The texts' colours: the label's own while on or off, else the theme's.
void UIButton::_ResolveTextColors(const UIWindow* window, const PBitmap* /*target*/,
	const DrawLayout& /*layout*/, DrawLook* look) const
{
	ColorCode code = ThemeOf(window).buttonText;
	if (fCustomLabelColors && fValue != 0)
		code = fLabelColorOn;
	else if (fCustomLabelColors && fLabelColorOff != 0)
		code = fLabelColorOff;
	look->label = ResolveControlColor(window, code, 0);
	look->second = look->label;
}

// What the state calls for: on lowers the face and darkens it by the first overlay, disabled
// fades everything by the second and hides the corner texts; each state has its image.
void UIButton::_ApplyStateLook(const UITheme& theme, DrawLook* look) const
{
	const DrawLook own = *look;
	const uint32 o1 = theme.firstOverlayColor, a1 = theme.firstOverlayAlpha;
	const uint32 o2 = theme.secondOverlayColor, a2 = theme.secondOverlayAlpha;
	look->state = Look();
	look->arrow = own.label;
	look->context = own.face;
	look->image = _StateImage(look->state);
	switch (look->state) {
		case kButtonLookNormal:
			break;
		case kButtonLookOn:
			look->edge = BlendColorAlpha(own.edge, o1, a1);
			look->face = own.on;
			look->faceHSV = 0;
			look->pressed = true;
			look->second = BlendColor(own.second, o1);
			look->context = own.on;
			break;
		case kButtonLookDisabled:
			look->edge = BlendColorAlpha(own.edge, o2, a2);
			look->face = BlendColorAlpha(own.face, o2, a2);
			look->faceHSV = 0;
			look->label = BlendColorAlpha(own.label, o2, a2);
			look->second = BlendColorAlpha(own.second, o2, a2);
			look->arrow = BlendColor(own.label, o2);
			look->corners = false;
			break;
		case kButtonLookDisabledOn:
			look->edge = BlendColorAlpha(BlendColorAlpha(own.edge, o1, a1), o2, a2);
			look->face = BlendColorAlpha(own.on, o2, a2);
			look->faceHSV = 0;
			look->pressed = true;
			look->label = BlendColorAlpha(own.label, o2, a2);
			look->second = BlendColorAlpha(own.second, o2, a2);
			look->arrow = BlendColor(own.label, o2);
			look->corners = false;
			break;
	}
}

// Each state's picture: the normal one, the on one, and the disabled one where there is one.
const PBitmap* UIButton::_StateImage(ButtonLook state) const
{
	switch (state) {
		case kButtonLookOn:
			return fImages[1];
		case kButtonLookDisabled:
			return fImages[2] != nullptr ? fImages[2] : fImages[0];
		case kButtonLookDisabledOn:
			return fImages[2] != nullptr ? fImages[2] : fImages[1];
		case kButtonLookNormal:
			break;
	}
	return fImages[0];
}

// #pragma mark - Paint steps

void UIButton::_DrawFace(const PBitmap* target, const DrawLayout& layout,
	const DrawLook& look) const
{
	if ((fAlignment & kAlignNoFace) == 0)
		DrawFace(target, layout.box, look.edgeStyle, look.edge, look.corner, look.face,
			look.faceHSV, look.shading, look.pressed);
}

void UIButton::_DrawLabels(const PBitmap* target, const DrawLayout& layout, const DrawLook& look)
{
	if ((fAlignment & kAlignLabel) == 0)
		return;
	const PPoint at(layout.box.left + layout.labelX, layout.box.top + layout.labelY);
	// An enabled button's texts read on the face painted under them; a disabled one's fade on
	// purpose.
	const bool enabled = look.state == kButtonLookNormal || look.state == kButtonLookOn;
	const uint32 label = enabled && _ReadsLabelOnFace()
		? _ReadableOn(target, fLabelText, at, look.label)
		: look.label;
	fLabelText->SetColor(label);
	fLabelText->Draw(target, at, 1);
	if (fSecondText != nullptr && (fStyle & (kButtonTwoLines | kButtonShowSecondText)) != 0) {
		const PPoint second(layout.frame.left + layout.secondX, layout.frame.top + layout.secondY);
		fSecondText->SetColor(
			enabled ? _ReadableOn(target, fSecondText, second, look.second) : look.second);
		fSecondText->Draw(target, second, 1);
	}
}

// The first two corner texts at the frame's bottom left and bottom right, through the second
// text, in colours that read on the face.
void UIButton::_DrawCornerTexts(const PBitmap* target, const DrawLayout& layout,
	const DrawLook& look)
{
	if (!look.corners || fSecondText == nullptr || (fStyle & kButtonCornerTexts) == 0)
		return;
	const PRect F = layout.frame;
	for (int32 i = 0; i < 2; i++) {
		if (fCornerTexts[i][0] == '\0')
			continue;
		fSecondText->SetText(fCornerTexts[i]);
		int32 w = 0, h = 0;
		fSecondText->GetPreferredSize(&w, &h);
		const PPoint at = i == 0 ? PPoint(F.left + 2, F.bottom - (float)h)
								 : PPoint(F.right - (float)w - 2, F.bottom - (float)h);
		fSecondText->SetColor(_ReadableOn(target, fSecondText, at,
			ResolveControlColor(Window(), fCornerColors[i], look.context)));
		fSecondText->Draw(target, at, 1);
	}
}

uint32 UIButton::_ReadableOn(const PBitmap* target, PText2* text, PPoint at, uint32 colour) const
{
	int32 width = 0, height = 0;
	text->GetPreferredSize(&width, &height);
	// Inside the text's rows, off the frame's edge a corner text stands on.
	const UIWindow* window = Window();
	return ReadableColorThrough(colour,
		GroundUnder(target,
			PRect(at.x - 1, at.y + 1, at.x + (float)width + 1, at.y + (float)height - 1), colour),
		window != nullptr ? window->DrawingOpacity() : 1, kReadableContrast + kShadedFaceMargin);
}

void UIButton::_DrawImage(const PBitmap* target, const DrawLayout& layout,
	const DrawLook& look) const
{
	const PBitmap* image = look.image;
	if ((fAlignment & kAlignImage) == 0 || image == nullptr)
		return;
	const float x = layout.imageX, y = layout.imageY;
	DrawBitmapScaled(target, image,
		PRect(x, y, x + (float)image->Width(), y + (float)image->Height()), 1);
}

// A toggle whose on image is its normal one would look the same on and off: its on state wears
// a ring in the accent colour.
void UIButton::_DrawToggleRing(const PBitmap* target, const DrawLayout& layout) const
{
	if (!IsOn() || !IsToggle() || (fAlignment & kAlignImage) == 0 || fImages[0] == nullptr
		|| fImages[1] != fImages[0])
		return;
	const PRect B = layout.box;
	const PRect ring(B.left + 1, B.top + 1, B.right - 1, B.bottom - 1);
	constexpr float kRing = 2;
	Span(target, ring.left, ring.top, ring.right, ring.top + kRing, kToggleOnRing);
	Span(target, ring.left, ring.bottom - kRing, ring.right, ring.bottom, kToggleOnRing);
	Span(target, ring.left, ring.top, ring.left + kRing, ring.bottom, kToggleOnRing);
	Span(target, ring.right - kRing, ring.top, ring.right, ring.bottom, kToggleOnRing);
}

// The downward arrow of image buttons with an arrow (and of menu fields), at the box's right.
void UIButton::_DrawMenuArrow(const PBitmap* target, const DrawLayout& layout,
	const DrawLook& look) const
{
	if ((fAlignment & 0x7F) != kAlignImageLeftArrow)
		return;
	_DrawDownArrow(target, layout, look);
}

void UIButton::_DrawDownArrow(const PBitmap* target, const DrawLayout& layout, const DrawLook& look)
{
	const PRect B = layout.box;
	const float cy = std::floor((B.top + B.bottom) * 0.5f) - 2;
	for (int32 i = 0; i < 4; i++)
		Span(target, B.right - 10 + (float)i, cy + (float)i, B.right - 3 - (float)i,
			cy + (float)i + 1, look.arrow);
}

void UIButton::_DrawBottomLine(const PBitmap* target, const DrawLayout& layout) const
{
	const PRect F = layout.frame;
	if (fBottomLineColor != 0)
		Span(target, F.left, F.bottom - 1, F.right, F.bottom, fBottomLineColor);
}

// A right-pointing marker at the box's right, dark or light by what is painted under it.
void UIButton::_DrawSubmenuMarker(const PBitmap* target, const DrawLayout& layout) const
{
	if ((fStyle & kButtonSubmenuMarker) == 0)
		return;
	const PRect B = layout.box;
	const float s = std::floor(B.Height() / 6);
	float n = 2 * s + 1;
	float x = B.right - s - 4;
	float y = B.top + Half(B.Height()) - s;
	const bool dark = ResolveControlColor(Window(), kColorOnReference,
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
