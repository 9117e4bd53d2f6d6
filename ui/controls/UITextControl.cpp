// A one-line text field with an optional label over the in-place edit box.
#include "UITextControl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/core/EditBox.h"
#include "ui/core/UIColor.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIUtf8.h"
#include "ui/core/UIWindow.h"

#include "UIControlTheme.h"

namespace {

// Shows a stored text and, on a press in the field, opens an edit box that works on a separate
// buffer. MouseDown waits in OpenEditBox with the window unlocked, while the two edit callbacks
// report through hooks and messages. Once the box returns, the typed text moves into the text
// object and a pending Enter is posted. fEditOpen decides which of the two texts Text() returns,
// and fGuard lets the destructor wait for a press still in progress.
constexpr uint32 kTextControlFlags = 0xC0242;
// In the order left, top, right, bottom, which fEdges and Draw share.
const PColor kNormalEdges[4] = {PColor(0x40000000), PColor(0x40000000), PColor(0x80FFFFFF),
	PColor(0x80FFFFFF)};
const PColor kActiveEdge(0, 0, 250, 255);

float FontLineHeight(PText2* text)
{
	PFont* font = text != nullptr ? text->Font() : nullptr;
	PFont* own = nullptr;
	if (font == nullptr)
		font = own = PFontManager::Get()->GetFont("system", 0, 0, 0);
	int32 a = 0, d = 0, l = 0;
	if (font != nullptr)
		font->GetHeight(&a, &d, &l);
	// Only the font fetched here is released; one that came from the text is merely borrowed.
	if (own != nullptr)
		own->Release();
	return (float)(a + d + l);
}

// Ascent to the lowest descender: the height one line of the text needs.
float GlyphHeight(PText2* text)
{
	PFont* font = text != nullptr ? text->Font() : nullptr;
	int32 a = 0, d = 0;
	if (font != nullptr)
		font->GetHeight(&a, &d, nullptr);
	// The descent is negative, so subtracting adds it: ascent 12 and descent -3 give 15, where
	// FontLineHeight would start from 9. Without a font the result is 0.
	return (float)(a - d);
}

}  // namespace

// The message is copied, so the caller keeps its own. Both hooks stay empty and the control
// reports by posting.
UITextControl::UITextControl(PRect frame, const char* name, const char* label, float divider,
	uint32 flags, const PMessage* message) :
	UIElement(frame, name, kTextControlFlags, 1, 4096, 1, 4096, 0, 0),
	fDivider(divider),
	fEnterHook(nullptr),
	fChangeHook(nullptr),
	fMessage(message != nullptr ? new PMessage(*message) : nullptr),
	fFlags(flags)
{
	_Init(frame, label);
}

// Reports through the hooks alone: with no message, _Post does nothing.
UITextControl::UITextControl(PRect frame, const char* name, const char* label, float divider,
	uint32 flags, TextControlHook enterHook, TextControlHook changeHook) :
	UIElement(frame, name, kTextControlFlags, 1, 4096, 1, 4096, 0, 0),
	fDivider(divider),
	fEnterHook(enterHook),
	fChangeHook(changeHook),
	fMessage(nullptr),
	fFlags(flags)
{
	_Init(frame, label);
}

void UITextControl::_Init(PRect frame, const char* label)
{
	SetFlags(kTextControlFlags);
	fLabel = label != nullptr ? new PText2(label, nullptr, 0xFF000000) : nullptr;
	fBuffer = new char[kBufferSize];
	fBuffer[0] = '\0';
	fInsetX = fInsetY = 4;
	fText = new PText2("", nullptr, 0xFF000000);
	fLabelHeight = 0;
	fRequest = nullptr;
	fPressed = false;
	fEditOpen = false;
	fEnterPending = false;
	SetDefaultEdgeColors(false);
	SetDefaultEdgeColors(true);
	SetDefaultFillColor(false);
	SetDefaultFillColor(true);
	// Needs fLabel, which is set above. A font height of 17 gives 17 + 6 = 23, or 25 with edges.
	fLineHeight = FontLineHeight(fLabel) + 6 + ((fFlags & kTextFieldEdges) != 0 ? 2 : 0);
	fLabelAbove = (fFlags & kTextFieldLabelAbove) != 0 ? 1 : 0;
	fFieldWidth = std::max(frame.Width(), 10.0f);
	// Without the line-height flag the frame's height is used, but never less than one line.
	fFieldHeight =
		(fFlags & kTextFieldLineHeight) != 0 ? fLineHeight : std::max(frame.Height(), fLineHeight);
	Relayout();
}

UITextControl::~UITextControl()
{
	// Comes first, so that a MouseDown returning from its box sees the mark and leaves the members
	// alone.
	fGuard.MarkDestroyed();
	if (fEditOpen && Window() != nullptr)
		Window()->RemoveObserver(this);
	// The press thread may still be inside the box; it leaves without touching the control
	// once it sees the mark, and the buffer it edits stays until then.
	fGuard.WaitIdle(
		[](void* cookie) {
			UITextControl* self = (UITextControl*)cookie;
			// A null request means that no box is open and there is nothing to close.
			if (self->fRequest != nullptr)
				CloseEditBox(self->fRequest);
		},
		this);
	delete fText;
	delete fLabel;
	delete[] fBuffer;
	delete fMessage;
}

float UITextControl::_Divider(float* labelHeight)
{
	float d = fDivider;
	*labelHeight = 0;
	if (fLabel == nullptr)
		return 0;
	// The label is measured only when its size matters. A negative divider means fit to the label:
	// one 60 wide gives 68. With a divider of 0 or more beside the field, the reported height
	// stays 0.
	if (d < 0 || fLabelAbove != 0) {
		int32 lw = 0, lh = 0;
		fLabel->GetRotatedSize(&lw, &lh);
		*labelHeight = (float)lh;
		if (d < 0)
			d = (float)lw + 8;
	}
	return d;
}

PRect UITextControl::_FieldRect(float d, float labelHeight) const
{
	const PRect F = Frame();
	const float b = (fFlags & kTextFieldEdges) != 0 ? 1 : 0;
	// The left and right borders cancel out to F.right - b: a frame 200 wide and 24 high at 0,
	// with d 68 and b 1, gives a field from 69 to 199 and from 1 to 23.
	if (fLabelAbove == 0)
		return PRect(F.left + d + b, F.top + b, F.left + d + b + F.Width() - d - 2 * b,
			F.top + b + F.Height() - 2 * b);
	// With the label above, d is ignored and the label's height plus 8 moves the field down.
	const float divider = fLabel != nullptr ? labelHeight + 8 : 0;
	return PRect(F.left + b, F.top + divider + b, F.left + b + F.Width() - 2 * b,
		F.top + divider + b + F.Height() - divider - 2 * b);
}

void UITextControl::Relayout()
{
	float lh = 0;
	const float d = _Divider(&lh);
	fLabelHeight = lh;
	fInsetX = fInsetY = 4;
	// From here on the divider is a height, so a value given to SetDivider does not last in this
	// layout.
	if (fLabelAbove != 0)
		fDivider = fLabel != nullptr ? lh + 8 : 0;
	// MouseDown tests presses against this rectangle, so it must be renewed whenever frame, label
	// or divider changes.
	fField = _FieldRect(d, lh);
}

void UITextControl::CalcPreferredSize()
{
	int32 w = 0, h = 0;
	if (fLabel != nullptr)
		fLabel->GetRotatedSize(&w, &h);
	float lw = (float)w, lh = (float)h;
	if (fLabel != nullptr)
		lw += 8;
	// The wider of label and divider wins: a label of 60 + 8 with a divider of 100 gives 100. A
	// negative divider never wins.
	if (fDivider >= lw)
		lw = fDivider;
	float pw, ph, minW, minH;
	if (fLabelAbove == 0) {
		pw = lw + fFieldWidth;
		ph = std::max(fFieldHeight, lh);
		// Leaves the field at least 32 wide beside the label.
		minW = lw + 32;
		minH = std::max(fLineHeight, lh);
	} else {
		pw = std::max(fFieldWidth, lw);
		ph = fLabel != nullptr ? lh + 8 + fFieldHeight : fFieldHeight;
		minW = lw;
		minH = fLabel != nullptr ? lh + 8 + fLineHeight : fLineHeight;
	}
	float curMinW, curMaxW, curMinH, curMaxH;
	GetSizing(&curMinW, &curMaxW, &curMinH, &curMaxH, nullptr, nullptr);
	const uint32 flags = Flags();
	// Only limits whose flag is set follow the computed sizes. kTextControlFlags holds the two
	// minimum bits, so the maximums stay as they were.
	SetSizeLimits(this, (flags & 0x40000) != 0 ? minW : curMinW,
		(flags & 0x100000) != 0 ? pw : curMaxW, (flags & 0x80000) != 0 ? minH : curMinH,
		(flags & 0x200000) != 0 ? ph : curMaxH);
	SetPreferredSize(pw, ph);
}

// A container's layout sets the frame before it calls these, so the field follows the frame
// whether or not the call itself changes it.
void UITextControl::MoveTo(PPoint point, bool invalidate)
{
	UIElement::MoveTo(point, invalidate);
	Relayout();
}

void UITextControl::ResizeTo(float width, float height, bool invalidate)
{
	UIElement::ResizeTo(width, height, invalidate);
	Relayout();
}

void UITextControl::Notice(uint32 /*code*/)
{
}

void UITextControl::MouseMoved(PPoint /*point*/, UITransit /*transit*/, PMessage* /*drag*/)
{
}

const char* UITextControl::Text() const
{
	// While the box is open this is the live buffer, so a change hook reads what has been typed so
	// far.
	return fEditOpen ? fBuffer : fText->Text();
}

void UITextControl::SetText(const char* text)
{
	// Null leaves the text alone; pass an empty string to clear it.
	if (text == nullptr)
		return;
	{
		// The window thread may be drawing the text meanwhile.
		UIHierarchyLocker locker(Window());
		fText->SetText(text);
		// Text() returns the new text from now on, and MouseDown's test of this flag keeps the
		// typed buffer from replacing it when the box closes.
		fEditOpen = false;
	}
	Invalidate(false);
}

const char* UITextControl::Label() const
{
	return fLabel != nullptr ? fLabel->Text() : nullptr;
}

void UITextControl::SetLabel(const char* label)
{
	if (fLabel == nullptr)
		fLabel = new PText2(label, nullptr, 0xFF000000);
	else
		fLabel->SetText(label);
	// The label's size can move the field, through a negative divider or a label above.
	Relayout();
	Invalidate(false);
}

void UITextControl::SetDivider(float divider)
{
	fDivider = divider;
	Relayout();
	Invalidate(false);
}

void UITextControl::SetEdgeColors(bool active, PColor left, PColor top, PColor right, PColor bottom)
{
	PColor* set = fEdges[active ? 1 : 0];
	set[0] = left, set[1] = top, set[2] = right, set[3] = bottom;
}

void UITextControl::SetEdgeColors(bool active, const PColor* left, const PColor* top,
	const PColor* right, const PColor* bottom)
{
	PColor* set = fEdges[active ? 1 : 0];
	const PColor* given[4] = {left, top, right, bottom};
	for (int32 i = 0; i < 4; i++) {
		// A null pointer keeps that edge's present colour.
		if (given[i] != nullptr)
			set[i] = *given[i];
	}
}

void UITextControl::SetFillColor(bool active, PColor colour)
{
	fFill[active ? 1 : 0] = colour;
}

void UITextControl::SetFillColor(bool active, const PColor* colour)
{
	if (colour != nullptr)
		fFill[active ? 1 : 0] = *colour;
}

void UITextControl::SetDefaultEdgeColors(bool active)
{
	for (int32 i = 0; i < 4; i++)
		fEdges[active ? 1 : 0][i] = active ? kActiveEdge : kNormalEdges[i];
}

void UITextControl::SetDefaultFillColor(bool active)
{
	fFill[active ? 1 : 0] = ColorWhite;
}

void UITextControl::CloseEdit()
{
	// This only asks the box to close; MouseDown does the rest after OpenEditBox returns.
	if (fEditOpen && fRequest != nullptr)
		CloseEditBox(fRequest);
}

void UITextControl::Draw(PBitmap* target)
{
	UIWindow* window = Window();
	if (window == nullptr || target == nullptr)
		return;
	const UITheme& theme = ThemeOf(window);
	const PRect F = Frame();
	float lh = 0;
	float d = _Divider(&lh);
	const float b = (fFlags & kTextFieldEdges) != 0 ? 1 : 0;
	uint32 labelColour = ResolveControlColor(window, kColorOnReference,
		target->GetPixel(PPoint(F.left + 1, F.top + 2)));
	const bool enabled = IsEnabled();
	if (!enabled)
		labelColour =
			BlendColorAlpha(labelColour, theme.secondOverlayColor, theme.secondOverlayAlpha);
	if (fLabel != nullptr) {
		fLabel->SetColor(labelColour);
		fLabel->Draw(target, PPoint(F.left, F.top + 3 + b), 1);
	} else
		d = 0;
	if (fLabelAbove != 0)
		d = fLabel != nullptr ? fLabelHeight + 8 : 0;
	// The label's height is the one Relayout stored, so the drawn field matches the one that takes
	// presses.
	const PRect field = _FieldRect(fLabelAbove != 0 ? 0 : d, fLabelHeight);
	FillRect(target, field, 1, fFill[0].ToARGB());
	fText->SetColor(enabled ? 0xFF000000 : 0xFF808080);
	// The line stands centred in the field, descenders included, where the edit box shows it
	// while typing: the field's height counts the descent as the font reports it, negated.
	const float textTop =
		std::max(field.top, std::floor(field.top + (field.Height() - GlyphHeight(fText)) * 0.5f));
	// A field 30 high at top 10 with glyphs 15 high puts the text at floor(17.5) = 17. Glyphs
	// taller than the field start at its top.
	fText->Draw(target, PPoint(field.left + fInsetX, textTop), 1);
	if ((fFlags & kTextFieldEdges) != 0) {
		// The active set shows only during a press, and only if its flag is on.
		const PColor* c = fEdges[fPressed && (fFlags & kTextFieldActiveEdges) != 0 ? 1 : 0];
		if (fLabelAbove == 0) {
			FillRect(target, PRect(F.left + d, F.top, F.left + d + 1, F.bottom), 1, c[0].ToARGB());
			FillRect(target, PRect(F.left + d, F.top, F.right, F.top + 1), 1, c[1].ToARGB());
			FillRect(target, PRect(F.left + d, F.bottom - 1, F.right, F.bottom), 1, c[3].ToARGB());
			// Drawn last, so the right edge lies over the top and bottom ones in the corners.
			FillRect(target, PRect(F.right - 1, F.top, F.right, F.bottom), 1, c[2].ToARGB());
		} else {
			FillRect(target, PRect(F.left, F.top + d, F.left + 1, F.bottom), 1, c[0].ToARGB());
			FillRect(target, PRect(F.left, F.top + d, F.right, F.top + d + 1), 1, c[1].ToARGB());
			FillRect(target, PRect(F.left, F.bottom - 1, F.right, F.bottom), 1, c[3].ToARGB());
			FillRect(target, PRect(F.right - 1, F.top + d, F.right, F.bottom), 1, c[2].ToARGB());
		}
	}
}

void UITextControl::MouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	UIWindow* window = Window();
	if (window == nullptr || !fField.Contains(point) || (fFlags & kTextFieldReadOnly) != 0
		|| fEditOpen)
		return;
	fPressed = true;
	PRect grown = fField;
	grown.InsetBy(-1, -1);
	InvalidateRect(grown, UIInvalidate::kDeferred);
	// Must run before fEditOpen is set, since Text() would then return this same buffer and not
	// the stored text.
	CopyTextUtf8(fBuffer, Text(), kBufferSize);
	PRect box = fField;
	box.InsetBy(2, 2);
	// One byte is kept back for the terminator.
	EditBoxRequest* request = new EditBoxRequest(box, fBuffer, (int32)kBufferSize - 1,
		kEditBoxFieldFlags, OnEditEnter, OnEditChanged, this);
	request->SetHost(EditBoxHostOf(window));
	// Stored before the window is unlocked, so that CloseEdit, MouseDownElsewhere and the
	// destructor can reach the open box.
	fRequest = request;
	AllowHelp(window, false);
	fEditOpen = true;
	window->AddObserver(this, true, false);
	int32 result;
	{
		// Lives to the end of this block, so the destructor's WaitIdle holds until the last member
		// has been used.
		UIControlGuard::Busy busy(fGuard.Shared());
		// The window keeps working while the box is open; the lock is not taken again.
		window->Unlock();
		result = OpenEditBox(request);
		if (busy.Destroyed())
			return;
		// The box has returned, so nothing may ask it to close any more.
		fRequest = nullptr;
		// The field shows the typed text before it stops reading the box's buffer.
		if (result == 0 && fEditOpen && strcmp(fBuffer, fText->Text()) != 0)
			SetText(fBuffer);
		// Cleared before the Enter is posted, so a receiver that calls Text() gets the stored
		// text.
		fEditOpen = false;
		// Whoever hears of the Enter reads the field: it holds the typed text by now.
		if (fEnterPending.exchange(false) && result == 0)
			_Post(true);
		window->RemoveObserver(this);
		AllowHelp(window, true);
		fPressed = false;
		InvalidateRect(grown, UIInvalidate::kDeferred);
		window->UpdateNow();
	}
}

bool UITextControl::TakesKeyFocus(PPoint* pressAt) const
{
	if ((fFlags & kTextFieldReadOnly) != 0 || fEditOpen || fField.Width() < 1
		|| fField.Height() < 1)
		return false;
	// The middle of the field, where a MouseDown would open the box: a field from 69 to 199 gives
	// x 134.
	if (pressAt != nullptr)
		*pressAt = PPoint(std::floor((fField.left + fField.right) / 2),
			std::floor((fField.top + fField.bottom) / 2));
	return true;
}

void UITextControl::MouseDownElsewhere(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	// A press on the label is still inside the frame and leaves the box open.
	if (!Frame().Contains(point) && fEditOpen && fRequest != nullptr)
		CloseEditBox(fRequest);
}

void UITextControl::_Post(bool enter)
{
	if (fMessage == nullptr || Window() == nullptr)
		return;
	// One message object serves every post, so the values of the previous one are taken out first.
	fMessage->RemoveName("enterpressed");
	fMessage->RemoveName("element");
	fMessage->AddBool("enterpressed", enter);
	fMessage->AddPointer("element", this);
	(void)Window()->PostMessageTo(fMessage, UIElement::Target());
}

void UITextControl::OnEditChanged(EditBoxRequest* /*request*/, void* cookie)
{
	UITextControl* control = (UITextControl*)cookie;
	if (control->fChangeHook != nullptr)
		control->fChangeHook(control);
	control->_Post(false);
}

void UITextControl::OnEditEnter(EditBoxRequest* /*request*/, void* cookie)
{
	UITextControl* control = (UITextControl*)cookie;
	// The hook runs while the box is still open, so Text() gives it the typed buffer.
	if (control->fEnterHook != nullptr)
		control->fEnterHook(control);
	// Posting waits until MouseDown has stored the text. MouseDown reads and clears this mark in
	// one step, so an Enter whose box ends with a result other than 0 is dropped and does not
	// reach the next edit.
	control->fEnterPending = true;
}
