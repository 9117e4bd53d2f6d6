// The core's own plain text label and push button, used by alerts until the controls install
// theirs.
#include "UIAlert.h"

#include <cstring>
#include <memory>
#include <string>

#include "framework/PMessage.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"

#include "UIElement.h"
#include "UITheme.h"
#include "UIWindow.h"

namespace {

// Text in the default font, drawn at the frame's left-top.
class UIAlertText : public UIElement {
public:
	// The text starts out black; Draw sets the real colour, since the theme is known only through
	// the window.
	UIAlertText(const char* text, uint32 colourCode) :
		UIElement(PRect(0, 0, -1, -1), nullptr, 0x40, 1, 4096, 1, 4096, 0, 0),
		fText(text, nullptr, 0xFF000000),
		fColourCode(colourCode)
	{
	}

	void CalcPreferredSize() override
	{
		int32 w = 0, h = 0;
		fText.GetPreferredSize(&w, &h);
		SetPreferredSize((float)w, (float)h);
	}

	void Draw(PBitmap* bitmap) override
	{
		UIWindow* window = Window();
		// Resolved at each draw, so a changed theme shows at the next repaint. The base colour is
		// passed along as the background the text stands on; without a window the text is black.
		const uint32 base = window != nullptr ? window->ResolveColor(kColorBase, 0) : 0xFFFFFFFF;
		fText.SetColor(window != nullptr ? window->ResolveColor(fColourCode, base) : 0xFF000000);
		fText.Draw(bitmap, Frame().LeftTop(), 1);
	}

private:
	PText2 fText;
	uint32 fColourCode;
};

int32 TextWidth(const std::string& text)
{
	if (text.empty())
		return 0;
	// Measured with the same default font as the button's label, so the widths agree with what
	// Draw paints.
	PText2 measure(text.c_str(), nullptr, 0xFF000000);
	int32 w = 0, h = 0;
	measure.GetPreferredSize(&w, &h);
	return w;
}

// The default button's ring, dark enough to read on the face and on the base colour.
constexpr uint32 kDefaultRing = 0xFF1E4E9C;

// A face with its label centred; a press inside followed by a release inside posts the message.
// The default button wears a ring, the letter that presses it is underlined.
class UIAlertButton : public UIElement {
public:
	// Copies the message, so the caller's may be a local, as it is in UIAlert::_BuildTree. A null
	// label becomes an empty one, and a mnemonic outside the label becomes -1, which lets Draw cut
	// the label without a further check.
	UIAlertButton(const char* label, const PMessage* message, uint32 face, UIAlertButtonRole role,
		int32 mnemonic) :
		UIElement(PRect(0, 0, -1, -1), nullptr, 0x48, 1, 4096, 1, 4096, 0, 0),
		fLabel(label != nullptr ? label : ""),
		fText(fLabel.c_str(), nullptr, 0xFF000000),
		fMessage(new PMessage(*message)),
		fFace(face),
		fRole(role),
		fMnemonic(mnemonic >= 0 && (size_t)mnemonic < fLabel.size() ? mnemonic : -1)
	{
	}

	void CalcPreferredSize() override
	{
		int32 w = 0, h = 0;
		fText.GetPreferredSize(&w, &h);
		// Leaves 12 pixels left and right and 5 above and below: a label of 40 x 14 asks for 64 x
		// 24.
		SetPreferredSize((float)w + 24, (float)h + 10);
	}

	void Draw(PBitmap* bitmap) override
	{
		const PRect f = Frame();
		FillRect(bitmap, f, 0, fPressed ? 0xFF909090 : fFace);
		// Light top and left edges and dark bottom and right ones make the face look raised.
		FillRect(bitmap, PRect(f.left, f.top, f.right, f.top + 1), 1, 0xA0FFFFFF);
		FillRect(bitmap, PRect(f.left, f.bottom - 1, f.right, f.bottom), 1, 0xA0000000);
		FillRect(bitmap, PRect(f.left, f.top, f.left + 1, f.bottom), 1, 0xA0FFFFFF);
		FillRect(bitmap, PRect(f.right - 1, f.top, f.right, f.bottom), 1, 0xA0000000);
		// Painted after the edges, which it covers with its two pixels.
		if (fRole == kAlertButtonDefault) {
			FillRect(bitmap, PRect(f.left, f.top, f.right, f.top + 2), 0, kDefaultRing);
			FillRect(bitmap, PRect(f.left, f.bottom - 2, f.right, f.bottom), 0, kDefaultRing);
			FillRect(bitmap, PRect(f.left, f.top, f.left + 2, f.bottom), 0, kDefaultRing);
			FillRect(bitmap, PRect(f.right - 2, f.top, f.right, f.bottom), 0, kDefaultRing);
		}
		int32 w = 0, h = 0;
		fText.GetPreferredSize(&w, &h);
		const float x = std::floor(f.left + (f.Width() - w) * 0.5f);
		const float y = std::floor(f.top + (f.Height() - h) * 0.5f);
		fText.Draw(bitmap, PPoint(x, y), 1);
		if (fFocused)
			_DrawFocus(bitmap, f);
		if (fMnemonic >= 0) {
			// The letter's place is the difference of two measured prefixes: for byte 1 of "Skip"
			// it starts at the width of "S" and ends at the width of "Sk". The alert picks only
			// ASCII letters and digits, so the cut after the letter does not split a character.
			const int32 before = TextWidth(fLabel.substr(0, (size_t)fMnemonic));
			const int32 letter = TextWidth(fLabel.substr(0, (size_t)fMnemonic + 1)) - before;
			const float underline = y + (float)h - 2;
			FillRect(bitmap,
				PRect(x + (float)before, underline, x + (float)(before + letter), underline + 1), 0,
				0xFF000000);
		}
	}

	void SetFocused(bool focused)
	{
		fFocused = focused;
		Invalidate(false);
	}

	void MouseDown(const UIMouseEvent&) override
	{
		fPressed = true;
		Invalidate(false);
	}

	void MouseUp(const UIMouseEvent& event) override
	{
		// A release without a press here, or outside the frame, posts nothing, so the user can
		// still back out by dragging off the button.
		const bool inside = fPressed && Frame().Contains(event.position);
		fPressed = false;
		Invalidate(false);
		UIWindow* window = Window();
		if (inside && window != nullptr)
			window->PostMessage(fMessage.get());
	}

private:
	// A dotted line inside the face's edge, as desktops mark the focused button.
	static void _DrawFocus(PBitmap* bitmap, PRect f)
	{
		// Four pixels in, the line stays clear of the default button's two-pixel ring.
		const PRect in(f.left + 4, f.top + 4, f.right - 4, f.bottom - 4);
		// Steps of two paint one pixel and leave one out, which makes the dots.
		for (float x = in.left; x < in.right; x += 2) {
			FillRect(bitmap, PRect(x, in.top, x + 1, in.top + 1), 0, 0xFF000000);
			FillRect(bitmap, PRect(x, in.bottom - 1, x + 1, in.bottom), 0, 0xFF000000);
		}
		for (float y = in.top; y < in.bottom; y += 2) {
			FillRect(bitmap, PRect(in.left, y, in.left + 1, y + 1), 0, 0xFF000000);
			FillRect(bitmap, PRect(in.right - 1, y, in.right, y + 1), 0, 0xFF000000);
		}
	}

	// Must stay declared before fText and fMnemonic: members are initialised in this order, and
	// both read the label in the constructor.
	std::string fLabel;
	PText2 fText;
	std::unique_ptr<PMessage> fMessage;
	uint32 fFace;
	UIAlertButtonRole fRole;
	int32 fMnemonic;
	bool fPressed = false;
	bool fFocused = false;
};

class CoreParts : public UIAlertParts {
public:
	UIElement* MakeText(const char* text, uint32 colourCode) override
	{
		return new UIAlertText(text, colourCode);
	}
	UIElement* MakeButton(const char* label, const PMessage* message, uint32 face,
		UIAlertButtonRole role, int32 mnemonic) override
	{
		return new UIAlertButton(label, message, face, role, mnemonic);
	}
	void SetButtonFocus(UIElement* button, bool focused) override
	{
		// Parts can be replaced while an alert is open, so the element may be a button of another
		// kind; the cast then gives null and the call does nothing.
		if (auto* alertButton = dynamic_cast<UIAlertButton*>(button))
			alertButton->SetFocused(focused);
	}
};

}  // namespace

UIAlertParts* CoreAlertParts()
{
	// Built on the first call, which C++ makes safe between threads, and kept until the process
	// ends; callers must not delete it.
	static CoreParts sCore;
	return &sCore;
}
