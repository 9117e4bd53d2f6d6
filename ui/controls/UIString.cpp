// A static text element in one font and colour, sized to its text, in four drawing styles.
#include "UIString.h"

#include <cmath>
#include <cstring>

#include "graphics/PBitmapDraw.h"
#include "graphics/PText2.h"
#include "ui/core/UIColor.h"
#include "ui/core/UIWindow.h"

#include "UIControlTheme.h"

namespace {

// Keeps one text object and fits the element around it. Flag bits 0x1000 and 0x2000 let the
// measured text set the frame's width and height; with either bit, a new text or font is measured,
// fitted and passed on to the window's layout. Draw resolves the stored colour against the pixel
// beneath on each pass and hands the result to the text object, so the colour held there changes
// with drawing while fColor keeps the code that was set.
constexpr uint32 kStringFlags = 0xC3040;

// 76 R + 152 G + 28 B below 160 * 256.
bool IsDark(uint32 pixel)
{
	// The weights add up to 256, so a grey is compared by its own level: 0x80 gives 32768 and is
	// dark, 0xA0 gives exactly 40960 and is not. Alpha plays no part.
	return 76 * ((pixel >> 16) & 0xFF) + 152 * ((pixel >> 8) & 0xFF) + 28 * (pixel & 0xFF) < 0xA000;
}

}  // namespace

UIString::UIString(PRect frame, const char* name, const char* text, PFont* font, ColorCode colour) :
	UIElement(frame, name, kStringFlags, 1, 4096, 1, 4096, 0, 0),
	fText(new PText2(text, font, colour)),
	fColor(colour),
	fSecondColor(0),
	fStyle(kStringPlain)
{
	_Init();
}

UIString::UIString(const char* text, PFont* font, ColorCode colour) :
	UIString(PRect(0, 0, 64, 10), nullptr, text, font, colour)
{
}

// Only 0x40 is added to the caller's flags, so the 64 by 10 frame stays as it is unless they
// include 0x1000 or 0x2000.
UIString::UIString(const char* text, ColorCode colour, int32 style, uint32 secondColour,
	PFont* font, uint32 flags) :
	UIElement(PRect(0, 0, 64, 10), nullptr, flags | 0x40, 1, 4096, 1, 4096, 0, 0),
	fText(new PText2(text, font, colour)),
	fColor(colour),
	fSecondColor(secondColour),
	fStyle(style)
{
	_Init();
}

void UIString::_Init()
{
	fBackground = 0;
	fAlphaOn = false;
	fAlpha = 255;
	// Must be zero before CalcPreferredSize below reads them; zero means the measured text
	// decides.
	fFixedWidth = 0;
	fFixedHeight = 0;
	fOffsetX = fOffsetY = 0;
	SetSizing(-1, -1, -1, -1, -2, 0);
	if ((Flags() & (0x1000 | 0x2000)) != 0) {
		CalcPreferredSize();
		_Fit();
	}
}

UIString::~UIString()
{
	delete fText;
}

bool UIString::_Fit()
{
	const PRect f = Frame();
	float w = f.Width(), h = f.Height();
	int32 tw = 0, th = 0;
	fText->GetRotatedSize(&tw, &th);
	// An axis whose bit is clear keeps its present size.
	if ((Flags() & 0x1000) != 0)
		w = (float)tw;
	if ((Flags() & 0x2000) != 0)
		h = (float)th;
	const bool changed = std::floor(w + 0.5f) != f.Width() || std::floor(h + 0.5f) != f.Height();
	ResizeTo(w, h, true);
	return changed;
}

void UIString::CalcPreferredSize()
{
	int32 tw = 0, th = 0;
	fText->GetRotatedSize(&tw, &th);
	float minW, maxW, minH, maxH;
	GetSizing(&minW, &maxW, &minH, &maxH, nullptr, nullptr);
	const uint32 flags = Flags();
	// Each bit ties one limit to the text; the others keep what GetSizing returned. With
	// kStringFlags both minimums follow the text and both maximums stay.
	if ((flags & 0x40000) != 0)
		minW = (float)tw;
	if ((flags & 0x80000) != 0)
		minH = (float)th;
	if ((flags & 0x100000) != 0)
		maxW = (float)tw;
	if ((flags & 0x200000) != 0)
		maxH = (float)th;
	SetSizeLimits(this, minW, maxW, minH, maxH);
	SetContentRect(PRect(0, 0, (float)tw, (float)th), 1, 1);
	// A fixed size replaces the preferred size alone, each axis by itself; the limits and content
	// rectangle still follow the text.
	SetPreferredSize(fFixedWidth != 0 ? (float)fFixedWidth : (float)tw,
		fFixedHeight != 0 ? (float)fFixedHeight : (float)th);
}

void UIString::SetText(const char* text, bool relayout)
{
	if (text == nullptr)
		text = "";
	// An unchanged text ends here, without measuring, layout or redraw.
	if (strcmp(text, fText->Text()) == 0)
		return;
	// The window thread may be drawing the text meanwhile.
	UIHierarchyLocker locker(Window());
	fText->SetText(text);
	// Without relayout the text is swapped but neither measured nor redrawn; that is left to the
	// caller.
	if (!relayout)
		return;
	if ((Flags() & (0x1000 | 0x2000)) != 0) {
		CalcPreferredSize();
		// _Fit has to come first in the test: it resizes the frame even when no window is there to
		// lay out again.
		if (_Fit() && Window() != nullptr)
			Window()->Relayout(0);
	}
	Invalidate(false);
}

const char* UIString::Text() const
{
	return fText->Text();
}

void UIString::SetFont(PFont* font)
{
	fText->SetFont(font);
	if ((Flags() & (0x1000 | 0x2000)) != 0) {
		CalcPreferredSize();
		_Fit();
		if (Window() != nullptr)
			Window()->Relayout(0);
	}
	Invalidate(false);
}

PFont* UIString::Font() const
{
	return fText->Font();
}

UIString* UIString::SetColor(ColorCode colour)
{
	SetColorNoRedraw(colour);
	Invalidate(false);
	return this;
}

void UIString::SetColorNoRedraw(ColorCode colour)
{
	fColor = colour;
	fText->SetColor(colour);
}

uint32 UIString::Color() const
{
	// After a draw this can be a resolved or outline colour instead of the code given to SetColor.
	return fText->Color();
}

void UIString::SetAlpha(int32 alpha)
{
	fAlpha = alpha;
	fAlphaOn = true;
}

void UIString::SetFixedSize(int32 width, int32 height)
{
	// Takes effect at the next CalcPreferredSize.
	fFixedWidth = width;
	fFixedHeight = height;
}

void UIString::SetTextOffset(float x, float y)
{
	fOffsetX = x;
	fOffsetY = y;
}

void UIString::_DrawAt(PBitmap* target, PPoint where, uint32 colour)
{
	fText->SetColor(colour);
	fText->Draw(target, where, 1);
}

void UIString::Draw(PBitmap* target)
{
	UIWindow* window = Window();
	if (window == nullptr || target == nullptr)
		return;
	const UITheme& theme = ThemeOf(window);
	if (fBackground != 0)
		FillRect(target, Frame(), 1, ResolveControlColor(window, fBackground, 0));
	const PPoint scroll = ScrollOffset();
	PRect moved = Frame();
	// Rounds the scroll to whole pixels with an exact half going down: 2.5 gives 2, 2.6 gives 3.
	moved.OffsetBy(-std::floor(scroll.x + 0.499f), -std::floor(scroll.y + 0.499f));
	const PPoint p(moved.left + fOffsetX, moved.top + fOffsetY);
	// Read after the background fill, so a background of the element's own counts as what lies
	// under the text.
	const uint32 under = target->GetPixel(p);
	uint32 c = ResolveControlColor(window, fColor, under);
	if (fAlphaOn)
		c = (c & 0x00FFFFFF) | ((uint32)fAlpha & 0xFF) << 24;
	const bool enabled = IsEnabled();
	const uint32 d = BlendColorAlpha(c, theme.secondOverlayColor, theme.secondOverlayAlpha);
	// An enabled label reads on what lies under its text; a disabled one fades on purpose.
	int32 width = 0, height = 0;
	fText->GetPreferredSize(&width, &height);
	const uint32 ground =
		GroundUnder(target, PRect(p.x, p.y, p.x + (float)width, p.y + (float)height), c);
	const double opacity = window->DrawingOpacity();
	const uint32 m = enabled ? ReadableColorThrough(c, ground, opacity) : d;
	switch (fStyle) {
		case kStringShadow:
			// On dark ground the shadow copy is left out, and a disabled label takes c instead of
			// the blended d.
			if (IsDark(under)) {
				uint32 k = enabled ? m : c;
				if (fColor == 0xFF787878)
					k = enabled ? ReadableColorThrough(0xFFBBBBBB, ground, opacity) : 0xFF808080;
				_DrawAt(target, p, k);
			} else {
				_DrawAt(target, PPoint(p.x + 1, p.y + 1), fSecondColor);
				_DrawAt(target, p, m);
			}
			break;
		case kStringOutline:
			if (fColor == kColorOnReference && IsDark(target->GetPixel(PPoint(p.x, p.y - 2)))) {
				_DrawAt(target, p,
					enabled ? ReadableColorThrough(0xFFFFFFFF, ground, opacity) : 0xFF808080);
			} else {
				// Four copies, each one pixel off, form the outline; the text goes last to cover
				// their middle.
				_DrawAt(target, PPoint(p.x + 1, p.y), fSecondColor);
				_DrawAt(target, PPoint(p.x - 1, p.y), fSecondColor);
				_DrawAt(target, PPoint(p.x, p.y - 1), fSecondColor);
				_DrawAt(target, PPoint(p.x, p.y + 1), fSecondColor);
				_DrawAt(target, p, m);
			}
			break;
		case kStringDropShadow:
			_DrawAt(target, PPoint(p.x + 2, p.y + 2), fSecondColor);
			_DrawAt(target, p, m);
			break;
		default:
			_DrawAt(target, p, m);
			break;
	}
}
