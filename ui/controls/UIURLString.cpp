// A text that acts as a link: lit while the mouse is over it; a press posts or opens it.
#include "UIURLString.h"

#include <cstring>

#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "graphics/PText2.h"
#include "ui/core/UIWindow.h"

#include "UIControlTheme.h"
#include "UIURLOpen.h"

namespace {

// Contains 0x1000 and 0x2000, for which _Fit sizes the element to its text, and 0x40000 and
// 0x80000, for which CalcPreferredSize makes the text size the minimum. 0x100000 and 0x200000 are
// not in it, so the maximum stays as set.
constexpr uint32 kLinkFlags = 0xC304A;

}  // namespace

UIURLString::UIURLString(PRect frame, const char* name, const char* text, PFont* font,
	ColorCode /*colour*/, uint32 flags) :
	UIElement(frame, name, flags | 0x4A, 1, 4096, 1, 4096, 0, 0),
	fText(new PText2(text, font, 0xFF000000)),
	fBackground(0),
	fHoverColor(0xFF9BC0FF),
	fNormalColor(kColorOnReference),
	fHovered(false),
	fMessage(nullptr)
{
	SetSizing(-1, -1, -1, -1, -2, 0);
}

// Keeps its own copy of the message, which the destructor deletes. With a null message a press
// opens the text itself.
UIURLString::UIURLString(const char* text, const PMessage* message, PFont* font,
	ColorCode /*colour*/) :
	UIElement(PRect(0, 0, 1, 1), nullptr, kLinkFlags, 1, 4096, 1, 4096, 0, 0),
	fText(new PText2(text, font, 0xFF000000)),
	fBackground(0),
	fHoverColor(0xFF0000FF),
	fNormalColor(kColorOnReference),
	fHovered(false),
	fMessage(message != nullptr ? new PMessage(*message) : nullptr)
{
	SetSizing(-1, -1, -1, -1, -2, 0);
}

UIURLString::~UIURLString()
{
	delete fText;
	delete fMessage;
}

void UIURLString::MouseMoved(PPoint /*point*/, UITransit transit, PMessage* /*drag*/)
{
	// Moves inside the element change nothing and cause no redraw.
	if (transit == UITransit::kEntered || transit == UITransit::kExited) {
		fHovered = transit == UITransit::kEntered;
		Invalidate(false);
	}
}

void UIURLString::Draw(PBitmap* target)
{
	UIWindow* window = Window();
	if (window == nullptr || target == nullptr)
		return;
	const PRect f = Frame();
	// The normal colour is resolved with the pixel already in the target, so the background must
	// be drawn before this and the pixel read before the text covers it.
	const uint32 colour = fHovered
		? fHoverColor
		: ResolveControlColor(window, fNormalColor, target->GetPixel(f.LeftTop()));
	fText->SetColor(colour);
	fText->Draw(target, f.LeftTop(), 1);
}

void UIURLString::MouseDown(const UIMouseEvent&)
{
	// MouseMoved must have reported the mouse entering first; a press without that is ignored.
	if (!fHovered)
		return;
	// A message takes precedence: the text is then never opened. Clearing the hover state means
	// that a further press counts only after the mouse has entered again.
	if (fMessage != nullptr) {
		if (Window() != nullptr)
			(void)Window()->PostMessageTo(fMessage, UIElement::Target());
		fHovered = false;
		return;
	}
	const char* text = fText->Text();
	if (strchr(text, '@') != nullptr) {
		// A bare address becomes a mail draft; a text that already is a mailto address opens as it is.
		if (strncmp(text, "mailto:", 7) == 0)
			(void)OpenURL(text);
		else
			(void)SendMail(text, nullptr, nullptr);
	} else
		(void)OpenURL(text);
}

void UIURLString::CalcPreferredSize()
{
	int32 w = 0, h = 0;
	fText->GetRotatedSize(&w, &h);
	float minW, maxW, minH, maxH;
	// The current limits are read first, so a limit whose flag is not set is written back
	// unchanged.
	GetSizing(&minW, &maxW, &minH, &maxH, nullptr, nullptr);
	const uint32 flags = Flags();
	SetSizeLimits(this, (flags & 0x40000) != 0 ? (float)w : minW,
		(flags & 0x100000) != 0 ? (float)w : maxW, (flags & 0x80000) != 0 ? (float)h : minH,
		(flags & 0x200000) != 0 ? (float)h : maxH);
	SetPreferredSize((float)w, (float)h);
}

void UIURLString::_Fit()
{
	// 0x1000 fits the width and 0x2000 the height; the other dimension keeps its current value.
	// With neither flag a new text only causes a redraw. The limits are renewed before ResizeTo so
	// that they already match the new text.
	if ((Flags() & (0x1000 | 0x2000)) != 0) {
		CalcPreferredSize();
		int32 w = 0, h = 0;
		fText->GetRotatedSize(&w, &h);
		const PRect f = Frame();
		ResizeTo((Flags() & 0x1000) != 0 ? (float)w : f.Width(),
			(Flags() & 0x2000) != 0 ? (float)h : f.Height(), true);
		if (Window() != nullptr)
			Window()->Relayout(0);
	}
	Invalidate(false);
}

void UIURLString::SetText(const char* text)
{
	// Null counts as empty. An unchanged text returns here and spares the window a new layout.
	if (strcmp(text != nullptr ? text : "", fText->Text()) == 0)
		return;
	fText->SetText(text);
	_Fit();
}

void UIURLString::SetFont(PFont* font)
{
	fText->SetFont(font);
	_Fit();
}

void UIURLString::UpdateSize()
{
	// For use after changing the object from TextObject() directly, since such a change does not
	// pass through _Fit.
	_Fit();
}

const char* UIURLString::Text() const
{
	return fText->Text();
}

PFont* UIURLString::Font() const
{
	return fText->Font();
}

float UIURLString::Angle() const
{
	return (float)fText->Angle();
}
