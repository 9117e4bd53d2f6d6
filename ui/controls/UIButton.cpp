// The button's data, construction, mouse behaviour, preferred size and setters.
#include "UIButton.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/PMessage.h"
#include "graphics/PDirectRenderer.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/core/UIColor.h"
#include "ui/core/UIUtf8.h"
#include "ui/core/UIWindow.h"

#include "UIButtonFace.h"
#include "UIControlTheme.h"

namespace {

// Turns mouse input into the button's value, pressed and hover state, posts copies of the held
// message, and works out the size from the label or image. A press or release first offers itself
// to the callback and posts only if that declines and has not taken the button out of its window.
// CalcPreferredSize runs _PlaceBox, measures the label, then runs _MeasureContent and
// _ApplySizeLimits; derived kinds override the first and third of these steps. SetLabel stores a
// text, measures it and, where the element's flags ask, fits the frame to it. Most other setters
// just store what the next measuring or drawing reads.
constexpr uint32 kButtonElementFlags = 0xC004A;

// Adds up the three parts GetHeight reports for the text's font, or for the system font when the
// text has none. With no font to be had the result is 0.
float LineHeight(PText2* text)
{
	PFont* font = text->Font();
	PFont* own = nullptr;
	if (font == nullptr)
		font = own = PFontManager::Get()->GetFont("system", 0, 0, 0);
	int32 a = 0, d = 0, l = 0;
	if (font != nullptr)
		font->GetHeight(&a, &d, &l);
	// Only the font fetched here is released; the one from text->Font() was not acquired by this
	// function.
	if (own != nullptr)
		own->Release();
	return (float)(a + d + l);
}

// Falls back to the system font as LineHeight does, and gives 0 without one.
float Ascent(PText2* text)
{
	PFont* font = text->Font();
	PFont* own = nullptr;
	if (font == nullptr)
		font = own = PFontManager::Get()->GetFont("system", 0, 0, 0);
	int32 a = 0;
	if (font != nullptr)
		font->GetHeight(&a, nullptr, nullptr);
	if (own != nullptr)
		own->Release();
	return (float)a;
}

bool IsPaddedKind(uint32 alignment)
{
	// The mask drops the no-face and left or right text bits: kAlignText | kAlignTextLeft is
	// 0x121, and 0x121 & 0x7F is 0x21, still a padded kind.
	const uint32 kind = alignment & 0x7F;
	return kind == kAlignText || kind == kAlignImageBeforeText || kind == kAlignImageAfterText;
}

}  // namespace

UIButton::UIButton(PRect frame, const char* name, const char* label, const PMessage* message,
	ButtonPressCallback callback) :
	UIAbstractButton(frame, name, message),
	fCallback(callback)
{
	_Init(label);
	SetSizing(-1, -1, -1, -1, -2, 0);
}

UIButton::UIButton(const char* name, const char* label, uint32 what, ButtonPressCallback callback) :
	UIAbstractButton(PRect(0, 0, 1, 1), name, what),
	fCallback(callback)
{
	_Init(label);
	SetSizing(-1, -1, -1, -1, -2, 0);
}

UIButton::UIButton(const char* label, uint32 what, ButtonPressCallback callback) :
	UIButton(nullptr, label, what, callback)
{
}

UIButton::UIButton(const char* label, const PMessage* message, ButtonPressCallback callback) :
	UIAbstractButton(PRect(0, 0, 1, 1), nullptr, message),
	fCallback(callback)
{
	_Init(label);
}

// Common to the constructors. The string pointers must be null before SetLabel runs, because
// _SetString frees whatever they point to, and the measuring it starts reads the alignment, images
// and margins set here.
void UIButton::_Init(const char* label)
{
	fAlignment = kAlignText;
	fLabelText = nullptr;
	fSecondText = nullptr;
	fBoxX = fBoxY = fBoxWidth = fBoxHeight = 0;
	fTextX = fTextY = -1;
	fLabelWidth = fLabelHeight = 0;
	fFixedWidth = -1;
	fLabel = nullptr;
	fSecondString = nullptr;
	fLabelInline[0] = '\0';
	fSecondInline[0] = '\0';
	memset(fCornerTexts, 0, sizeof(fCornerTexts));
	fCornerColors[0] = fCornerColors[1] = fCornerColors[2] = 0;
	fSpinArrow = 0;
	fHorizontalMargin = 30;
	// A starting value: _MeasureContent works it out anew for content other than a lone image.
	fVerticalMargin = 8;
	fCustomFace = false;
	fCustomOn = false;
	fFaceColor = 0;
	fFaceHSV = 0;
	fOnColor = 0;
	fCustomLabelColors = false;
	fLabelColorOff = fLabelColorOn = 0;
	fEdgeColor = 0;
	fEdgeStyle = -1;
	fCornerStyle = -1;
	fBottomLineColor = 0;
	fHoverColor = 0xFF477EC1;
	fImages[0] = fImages[1] = fImages[2] = nullptr;
	for (PDirectRenderer*& d : fDecorations)
		d = nullptr;
	SetFlags(kButtonElementFlags);
	// SetLabel writes into this object and measures it, so it has to exist first.
	fLabelText = new PText2(label, nullptr, 0xFF000000);
	// During construction the virtual steps resolve to this class's own, so a derived kind's
	// _PlaceBox and _MeasureContent take no part in this first measuring; such a kind has to
	// measure again once it is built.
	SetLabel(label, true);
}

// Frees the strings, texts and decorations. The images are not the button's and are left alone.
UIButton::~UIButton()
{
	_SetString(&fLabel, fLabelInline, nullptr);
	_SetString(&fSecondString, fSecondInline, nullptr);
	delete fLabelText;
	delete fSecondText;
	for (PDirectRenderer* d : fDecorations)
		delete d;
}

// Keeps a text of up to 63 bytes in the inline buffer, where its terminator still fits, and a
// longer one on the heap. The old storage is given up before the text is read, so the text must
// not lie in it; the setters pass a copy for that reason. A null text leaves the field null, which
// differs from an empty string.
void UIButton::_SetString(char** field, char* inlineBuffer, const char* text)
{
	if (*field != nullptr && *field != inlineBuffer)
		free(*field);
	*field = nullptr;
	if (text == nullptr)
		return;
	const size_t length = strlen(text);
	if (length < kInlineTextSize) {
		memcpy(inlineBuffer, text, length + 1);
		*field = inlineBuffer;
	} else
		*field = strdup(text);
}

// #pragma mark - Mouse

void UIButton::PressFromKeys()
{
	// Skips the callback and leaves the value as it is: the message carries the current "state",
	// but no "mousedown", buttons or modifiers.
	_Post(nullptr, -1, false, true);
}

void UIButton::_Post(const UIMouseEvent* press, int32 mouseDown, bool addressHandler, bool fromKeys)
{
	const PMessage* model = Message();
	if (model == nullptr)
		return;
	// A button without a target gets its window and the element's target at its first posting, and
	// keeps them.
	if (PInvoker::Target() == nullptr)
		PInvoker::SetTarget(Window(), UIElement::Target());
	// The fields go into a copy: a press thread, the window thread and the looper's handlers
	// may all read the held message at once, so nobody edits it.
	PMessage message(*model);
	if (addressHandler)
		fAddressed.store(true, std::memory_order_relaxed);
	// A handler already named in the message is kept.
	if (fAddressed.load(std::memory_order_relaxed) && message.HandlerObject() == nullptr)
		message.SetHandlerObject(UIElement::Target());
	// Callers change the value before posting, so this is the state after the input: a toggle
	// going from 0 to 1 posts 1, a released push button posts 0.
	message.AddInt32("state", fValue);
	if (press != nullptr) {
		UIAddButtonsField(&message, press->buttons);
		UIAddModifiersField(&message, press->modifiers);
	}
	if (mouseDown >= 0)
		message.AddBool("mousedown", mouseDown > 0);
	if (fromKeys)
		message.AddBool("keys", true);
	(void)Invoke(&message);
}

void UIButton::_RunPress(const UIMouseEvent& event)
{
	// Taken before the callback runs, so that the check after it reads nothing from a button that
	// may be gone. A button with no window runs its callback but posts nothing.
	UIWindow* window = Window();
	bool handled = false;
	if (fCallback != nullptr)
		handled = fCallback(this, event);
	// The callback may have taken the button out of its window.
	if (window == nullptr || !window->HasElement(this))
		return;
	if (!handled)
		_Post(&event, 1, true);
}

void UIButton::MouseDown(const UIMouseEvent& event)
{
	// A blocked click leaves value and look alone, yet still reaches the callback and the posting
	// below.
	const bool blocked = (event.Control() && (fStyle & kButtonKeepOnControlClick) != 0)
		|| (event.IsSecondary() && (fStyle & kButtonKeepOnRightClick) != 0);
	if ((fStyle & kButtonInactive) != 0)
		return;
	// The state is drawn by whichever thread paints: it changes under "ViewHier" (a press on
	// the window thread holds nothing else).
	if ((fStyle & kButtonToggle) != 0) {
		if (!blocked) {
			UIHierarchyLocker locker(Window());
			fPressed = false;
			// Switches between 0 and 1; a larger value, such as 3, also goes to 0.
			fValue = fValue + 1 > 1 ? 0 : fValue + 1;
			Invalidate(true);
		}
		// The lock ended with the block above, so the callback and the posting run without it.
		_RunPress(event);
		return;
	}
	// A radio button that is already on ignores the press: it is neither switched off nor reported
	// again.
	if ((fStyle & kButtonRadio) != 0 && fValue > 0)
		return;
	if (!blocked) {
		UIHierarchyLocker locker(Window());
		fPressed = true;
		// With this style the press is remembered in fPressed, but the value and the painted look
		// stay.
		if ((fStyle & kButtonPressWithoutValue) == 0) {
			fValue = 1;
			Invalidate(true);
		}
	}
	// The press is reported at once unless the style waits for the release; kButtonInvokeBoth
	// reports it here and again in MouseUp.
	if ((fStyle & kButtonInvokeOnRelease) == 0 || (fStyle & kButtonInvokeBoth) != 0)
		_RunPress(event);
}

void UIButton::MouseUp(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	fPressed = false;
	// Toggles and radio buttons did their work at the press, so without kButtonInvokeBoth their
	// release ends here.
	if ((fStyle & kButtonInvokeBoth) == 0
		&& (fStyle & (kButtonToggle | kButtonRadio | kButtonInactive)) != 0)
		return;
	// A push button springs back before anything is posted, so its release message carries state
	// 0.
	if ((fStyle & kButtonToggle) == 0 && (fStyle & kButtonFollowPointer) == 0)
		fValue = 0;
	// With kButtonInvokeOnRelease, letting go outside the button cancels the click; with
	// kButtonInvokeBoth the release is reported wherever it happens.
	const bool report = (fStyle & kButtonInvokeBoth) != 0
		|| ((fStyle & kButtonInvokeOnRelease) != 0 && ContainsPoint(point));
	if (report) {
		UIWindow* window = Window();
		bool handled = false;
		if (fCallback != nullptr)
			handled = fCallback(this, event);
		// The callback may have removed the button, so this path leaves without touching it again,
		// not even to repaint.
		if (window != nullptr && !window->HasElement(this))
			return;
		if (!handled) {
			PMessage* message = Message();
			// A message with a callback of its own is not addressed to the target element, unless
			// the button reports both press and release.
			const bool address = (fStyle & kButtonInvokeBoth) != 0 || message == nullptr
				|| message->Callback() == nullptr;
			_Post(nullptr, 0, address);
		}
	}
	Invalidate(false);
}

void UIButton::MouseMoved(PPoint /*point*/, UITransit transit, PMessage* /*drag*/)
{
	// On the window thread, which holds nothing here: the state changes under "ViewHier".
	UIHierarchyLocker locker(Window());
	if ((fStyle & kButtonHover) != 0
		&& (transit == UITransit::kEntered || transit == UITransit::kExited)) {
		fHovered = transit == UITransit::kEntered;
		Invalidate(false);
	}
	// Passing the pointer over a toggle or radio button changes its hover look at most, not its
	// value.
	if ((fStyle & kButtonRadio) != 0 || (fStyle & kButtonToggle) != 0)
		return;
	// Dragging off a held button lifts it, and dragging back lowers it because fPressed is still
	// set. With kButtonFollowPointer, entering is enough without a press.
	if (transit == UITransit::kExited && fValue == 1) {
		fValue = 0;
		Invalidate(false);
		// These postings leave "mousedown" out, which tells them from a press (true) and a release
		// (false).
		if ((fStyle & kButtonInvokeBoth) != 0)
			_Post(nullptr, -1, false);
	} else if (transit == UITransit::kEntered && fValue == 0
		&& (fPressed || (fStyle & kButtonFollowPointer) != 0)) {
		fValue = 1;
		Invalidate(false);
		if ((fStyle & kButtonInvokeBoth) != 0)
			_Post(nullptr, -1, false);
	}
}

void UIButton::Hide()
{
	// Otherwise a button hidden under the pointer could come back still painted as hovered.
	fHovered = false;
	UIElement::Hide();
}

void UIButton::SetEnabled(bool enabled)
{
	UIElement::SetEnabled(enabled);
}

// #pragma mark - Size

void UIButton::CalcPreferredSize()
{
	const float lineHeight = LineHeight(fLabelText);
	_PlaceBox(lineHeight);
	// The label is measured whole, not as the last drawing cut it to its box: the drawing
	// cuts it again from this width, and a wider box shows more of it.
	if (fLabel != nullptr
		&& (fSecondString == nullptr || fValue == 0 || !_ShowsSecondStringWhenOn()
			|| (fStyle & kButtonTwoLines) != 0))
		fLabelText->SetText(fLabel);
	int32 lw = 0, lh = 0;
	// While the button is on and shows its second string in the label's place, the text object was
	// not reset above, and what it holds now is what gets measured.
	fLabelText->GetRotatedSize(&lw, &lh);
	fLabelWidth = (float)lw;
	fLabelHeight = (float)lh;
	float width = 0, height = 0;
	_MeasureContent(lineHeight, Ascent(fLabelText), &width, &height);
	_ApplySizeLimits(width, height);
}

// The box fills the frame.
void UIButton::_PlaceBox(float /*lineHeight*/)
{
	fBoxX = fBoxY = fBoxWidth = fBoxHeight = 0;
}

// An image button's content is its image, a text button's its label, centred.
void UIButton::_MeasureContent(float lineHeight, float /*ascent*/, float* width, float* height)
{
	// Matches with or without the no-face bit: 0x94 and 0x14 both count. Without an image the
	// content is 1 x 1, which _ApplySizeLimits treats as empty.
	if ((fAlignment & ~kAlignNoFace) == kAlignImageOnly) {
		*width = fImages[0] != nullptr ? (float)fImages[0]->Width() : 1;
		*height = fImages[0] != nullptr ? (float)fImages[0]->Height() : 1;
	} else {
		fTextX = -1;
		fTextY = -1;
		fVerticalMargin = lineHeight + 6 - fLabelHeight;
		*width = fLabelWidth;
		*height = fLabelHeight;
	}
}

// The size limits and the preferred size from the content's, by the element's flags.
void UIButton::_ApplySizeLimits(float width, float height)
{
	float minW, maxW, minH, maxH;
	GetSizing(&minW, &maxW, &minH, &maxH, nullptr, nullptr);
	// Uses the widest size allowed so far, before the flags below may replace it.
	if ((fStyle & kButtonStretchBox) != 0 || (width > maxW && _BoxTakesMaxWidth()))
		fBoxWidth = maxW - fBoxX;
	// With nothing to measure, the current frame becomes the preferred size and the limits stay
	// untouched.
	if (width <= 1 && height <= 1) {
		const PRect f = Frame();
		SetPreferredSize(f.Width(), f.Height());
		return;
	}
	const bool padded = IsPaddedKind(fAlignment);
	const uint32 flags = Flags();
	// Each bit lets the content set one limit; the others keep what GetSizing returned. A text
	// label 50 wide gets a minimum of 60 and, with the margin of 30, a maximum of 80.
	if ((flags & 0x40000) != 0)
		minW = padded ? width + 10 : width;
	if ((flags & 0x80000) != 0)
		minH = padded ? height + 4 : height;
	if ((flags & 0x100000) != 0)
		maxW = padded ? width + fHorizontalMargin : width;
	if ((flags & 0x200000) != 0)
		maxH = padded ? height + fVerticalMargin : height;
	float pw = width, ph = height;
	// Only plain text adds its margins to the preferred size. Image with text starts from the bare
	// content, and the clamp below lifts it: 50 becomes 60 when the minimum was set from the
	// content.
	if ((fAlignment & 0x7F) == kAlignText) {
		pw = width + fHorizontalMargin;
		ph = height + fVerticalMargin;
	}
	// The minimum is applied last, so it wins if the limits cross.
	pw = std::max(std::min(pw, maxW), minW);
	ph = std::max(std::min(ph, maxH), minH);
	SetSizeLimits(this, minW, maxW, minH, maxH);
	SetPreferredSize(pw, ph);
}

// Reads the preferred size already stored, so CalcPreferredSize has to run first. An unchanged
// size causes neither a resize nor a relayout.
void UIButton::_Fit(bool width, bool height, bool invalidate)
{
	float pw = 0, ph = 0;
	GetPreferredSize(&pw, &ph);
	const PRect f = Frame();
	const float w = width ? pw : f.Width();
	const float h = height ? ph : f.Height();
	if (w != f.Width() || h != f.Height()) {
		ResizeTo(w, h, invalidate);
		if (invalidate && Window() != nullptr)
			Window()->Relayout(0);
	}
}

// #pragma mark - Setters

UIButton* UIButton::SetValue(int32 value)
{
	UI_VERIFY_MAY_CHANGE(this);
	fValue = value;
	// Without this, the pointer entering again would lower the button as if it were still held.
	fPressed = false;
	Invalidate(false);
	return this;
}

UIButton* UIButton::SetLabel(const char* text, bool invalidate)
{
	// The window thread may be drawing the label meanwhile.
	UIHierarchyLocker locker(Window());
	if (text == nullptr) {
		_SetString(&fLabel, fLabelInline, nullptr);
		return this;
	}
	// A text may be set from a copy of itself.
	char* copy = strdup(text);
	_SetString(&fLabel, fLabelInline, copy);
	free(copy);
	// Set here so that a new label is the one measured, even while the button is on and showing
	// its second string.
	fLabelText->SetText(fLabel);
	CalcPreferredSize();
	const uint32 flags = Flags();
	// The two bits ask for the frame to follow the content, 0x1000 in width and 0x2000 in height.
	// With neither, only the stored preferred size changes.
	if ((flags & (0x1000 | 0x2000)) == 0) {
		if (invalidate)
			Invalidate(false);
		return this;
	}
	_Fit((flags & 0x1000) != 0, (flags & 0x2000) != 0, invalidate);
	if (invalidate)
		Invalidate(false);
	return this;
}

UIButton* UIButton::SetSecondText(const char* text)
{
	// The string is stored in any case, but the text object is made or updated only if the style
	// already shows it, so the style belongs before this call.
	const bool shown = (fStyle & (kButtonTwoLines | kButtonShowSecondText)) != 0;
	if (text == nullptr) {
		_SetString(&fSecondString, fSecondInline, nullptr);
		if (shown) {
			if (fSecondText == nullptr)
				fSecondText = new PText2("", nullptr, 0xFF000000);
			fSecondText->SetText("");
		}
		return this;
	}
	char* copy = strdup(text);
	_SetString(&fSecondString, fSecondInline, copy);
	free(copy);
	if (shown) {
		if (fSecondText == nullptr)
			fSecondText = new PText2(fSecondString, nullptr, 0xFF000000);
		else
			fSecondText->SetText(fSecondString);
	}
	const uint32 flags = Flags();
	if ((flags & (0x1000 | 0x2000)) != 0) {
		CalcPreferredSize();
		float pw = 0, ph = 0;
		GetPreferredSize(&pw, &ph);
		const PRect f = Frame();
		ResizeTo((flags & 0x1000) != 0 ? pw : f.Width(), (flags & 0x2000) != 0 ? ph : f.Height(),
			true);
		if (Window() != nullptr)
			Window()->Relayout(0);
	}
	Invalidate(false);
	return this;
}

UIButton* UIButton::SetShowSecondText(bool show)
{
	fStyle = show ? fStyle | kButtonTwoLines : fStyle & ~kButtonTwoLines;
	return this;
}

UIButton* UIButton::SetCornerTexts(const char* text1, ColorCode colour1, const char* text2,
	ColorCode colour2, const char* text3, ColorCode colour3)
{
	if (fSecondText == nullptr)
		fSecondText = new PText2("", nullptr, 0xFF000000);
	fStyle |= kButtonCornerTexts;
	const char* texts[3] = {text1, text2, text3};
	const ColorCode colours[3] = {colour1, colour2, colour3};
	for (int32 i = 0; i < 3; i++) {
		// A null text empties its corner and leaves the corner's colour as it was.
		if (texts[i] == nullptr) {
			fCornerTexts[i][0] = '\0';
			continue;
		}
		CopyTextUtf8(fCornerTexts[i], texts[i], kCornerTextSize);
		fCornerColors[i] = colours[i];
	}
	return this;
}

const char* UIButton::CornerText(int32 index) const
{
	// An index outside 0 to 2 gives null; a corner that was never set gives an empty string.
	return index >= 0 && index < 3 ? fCornerTexts[index] : nullptr;
}

// Nothing is measured here: the size follows the new font at the next CalcPreferredSize.
UIButton* UIButton::SetFonts(PFont* labelFont, PFont* secondFont)
{
	fLabelText->SetFont(labelFont);
	if (fSecondText != nullptr)
		fSecondText->SetFont(secondFont != nullptr ? secondFont : labelFont);
	return this;
}

UIButton* UIButton::SetImages(const PBitmap* normal, const PBitmap* on, const PBitmap* disabled)
{
	// Just the pointers are kept and the button never frees them, so the bitmaps must live as long
	// as it uses them.
	fImages[0] = normal;
	fImages[1] = on;
	fImages[2] = disabled;
	return this;
}

UIButton* UIButton::SetFixedWidth(float width)
{
	fFixedWidth = width;
	return this;
}

UIButton* UIButton::SetBottomLineColor(uint32 colour)
{
	fBottomLineColor = colour;
	return this;
}

UIButton* UIButton::SetColor(uint32 colour)
{
	fCustomFace = true;
	fFaceColor = colour;
	// The colour is held in both forms, and each of the colour setters updates the two together so
	// that they cannot drift apart.
	fFaceHSV = PackedRGBToHSV(colour);
	return this;
}

UIButton* UIButton::SetColorHSV(uint32 hsv)
{
	fCustomFace = true;
	fFaceHSV = hsv;
	fFaceColor = PackedHSVToRGB(hsv);
	return this;
}

UIButton* UIButton::SetHue(uint8 hue)
{
	fCustomFace = true;
	// Puts the hue in the third byte and leaves the lower two at 0: hue 0x55 gives 0xFF550000.
	fFaceHSV = 0xFF000000 + (uint32)hue * 65536;
	fFaceColor = PackedHSVToRGB(fFaceHSV);
	return this;
}

UIButton* UIButton::SetOnColor(uint32 colour)
{
	fCustomOn = true;
	fOnColor = colour;
	return this;
}

UIButton* UIButton::SetHoverColor(uint32 colour)
{
	fHoverColor = colour;
	return this;
}

UIButton* UIButton::SetLabelColors(ColorCode off, ColorCode on)
{
	fCustomLabelColors = true;
	fLabelColorOff = off;
	fLabelColorOn = on;
	return this;
}

UIButton* UIButton::SetEdgeStyle(uint32 edgeColour, int32 edgeStyle, int32 cornerStyle)
{
	fEdgeColor = edgeColour;
	fEdgeStyle = edgeStyle;
	fCornerStyle = cornerStyle;
	return this;
}

UIButton* UIButton::SetStyle(uint32 style)
{
	// Replaces every style bit, including those set by SetShowSecondText and SetCornerTexts, so
	// call those afterwards.
	fStyle = style;
	return this;
}

UIButton* UIButton::SetAlignment(uint32 alignment)
{
	fAlignment = alignment;
	return this;
}

void UIButton::SetDecorations(PDirectRenderer* normal, PDirectRenderer* disabled,
	PDirectRenderer* on, PDirectRenderer* disabledOn)
{
	PDirectRenderer* given[4] = {normal, disabled, on, disabledOn};
	for (int32 i = 0; i < 4; i++) {
		// Passing a renderer again in its own slot keeps it. It must not move to another slot,
		// where this loop would free it, nor fill two slots, since each is deleted on its own.
		if (fDecorations[i] != given[i])
			delete fDecorations[i];
		fDecorations[i] = given[i];
	}
}

void UIButton::MenuArrowRect(float* x, float* y, float* width, float* height) const
{
	const PRect f = Frame();
	*x = fBoxX;
	*y = fBoxY;
	*width = fBoxWidth > 0 ? fBoxWidth : f.Width();
	*height = fBoxHeight > 0 ? fBoxHeight : f.Height();
}

// Gives the box as stored, where a width or height of 0 stands for the frame's; MenuArrowRect puts
// the frame's size in instead.
void UIButton::GetBoxRect(float* x, float* y, float* width, float* height) const
{
	*x = fBoxX;
	*y = fBoxY;
	*width = fBoxWidth;
	*height = fBoxHeight;
}

void UIButton::GetTextOffset(float* x, float* y) const
{
	*x = fTextX;
	*y = fTextY;
}

void UIButton::DrawFace(const PBitmap* bitmap, PRect face, uint32 edgeStyle, uint32 edgeColour,
	uint32 radius, uint32 faceColour, uint32 faceHSV, int32 shading, bool pressed)
{
	DrawButtonFace(bitmap, face, edgeStyle, edgeColour, radius, faceColour, faceHSV, shading,
		pressed);
}
