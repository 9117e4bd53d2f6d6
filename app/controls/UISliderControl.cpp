// The slider: values and positions, reports, the press with its drag loop, and the wheel.
#include "UISliderControl.h"

#include <cmath>
#include <cstring>

#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "framework/PSystem.h"
#include "graphics/PText2.h"
#include "ui/core/UIWindow.h"

#include "ElementLocks.h"

namespace {

// The pause between two reads of the mouse, in microseconds: 20000 makes about 50 reads a second.
constexpr ptime_t kDragPoll = 20000;
// The share of the mouse's travel that a fine drag passes on: 100 pixels from the press count as
// 2.
constexpr float kFineFactor = 0.02f;

// Gives up the window's looper lock for the time of a drag loop and takes it back.
class LooperRelease {
public:
	// Must be built by the thread that holds the looper lock. A null window makes both ends do
	// nothing; otherwise the window has to outlive the scope, because the destructor locks it
	// through the same pointer.
	explicit LooperRelease(UIWindow* window) : fWindow(window)
	{
		if (fWindow != nullptr)
			fWindow->Unlock();
	}
	~LooperRelease()
	{
		if (fWindow != nullptr)
			(void)fWindow->Lock();
	}
	LooperRelease(const LooperRelease&) = delete;
	LooperRelease& operator=(const LooperRelease&) = delete;

private:
	UIWindow* fWindow;
};

float Clamp(float value, float low, float high)
{
	return value < low ? low : (value > high ? high : value);
}

// Appends the text to the format, each '%' doubled; what does not fit whole is left out.
void AppendAsText(char* format, size_t size, const char* text)
{
	size_t length = strlen(format);
	for (const char* c = text; *c != '\0'; c++) {
		const size_t needed = *c == '%' ? 2 : 1;
		// One byte stays free for the terminator, and a '%' goes in only as a pair, since a single
		// one would start a conversion. With size 64 and length 62 a plain character still fits,
		// while a '%' ends the loop.
		if (length + needed >= size)
			break;
		format[length++] = *c;
		if (*c == '%')
			format[length++] = '%';
	}
	format[length] = '\0';
}

}  // namespace

void BuildSliderRangeFormat(const char* format, char* out, size_t outSize)
{
	if (format == nullptr)
		format = "";
	// Doubled '%' signs are printed text, so the search steps over each pair and stops at the
	// first single one.
	const char* percent = strchr(format, '%');
	while (percent != nullptr && percent[1] == '%')
		percent = strchr(percent + 2, '%');
	if (percent == nullptr) {
		StrCopy(out, format, outSize);
		return;
	}
	// The conversion: the '%' and the character after it, then, past any dots, every further
	// character that is one of 0 1 2 3 l f d u ("%.0f", "%.12f" and "%d" whole, "%5.1f" as "%5").
	const char* end = percent + 1;
	for (;;) {
		while (*end == '.')
			end++;
		if (*end == '\0' || strchr("0123lfdu", *end) == nullptr)
			break;
		end++;
	}
	// A character outside the set still belongs to the conversion: "%x" is taken whole and gives
	// "%x-%x". A '%' at the very end stays alone, so that end never passes the terminator.
	if (end < percent + 2 && percent[1] != '\0')
		end = percent + 2;
	// For "Tempo: %.0f bpm", before is 7, conversion is 4 and end points at " bpm".
	const size_t before = (size_t)(percent - format);
	const size_t conversion = (size_t)(end - percent);
	// A format of up to 63 characters grows by its conversion and a '-' to at most 127, which fits
	// these 192 bytes.
	char built[UISliderControl::kFormatSize * 3];
	snprintf(built, sizeof(built), "%.*s%.*s-%.*s%s", (int)before, format, (int)conversion, percent,
		(int)conversion, percent, end);
	StrCopy(out, built, outSize);
}

UISliderControl::UISliderControl(PRect frame, const char* name, const char* label,
	const char* format, float minimum, float maximum, const char* minimumText,
	const char* middleText, const char* maximumText, const PMessage* message) :
	UIBackground(frame, name, 0, 0),
	fValueText(nullptr),
	fComplementText(nullptr),
	fEndText(nullptr),
	fFillColor(0xFFB4EBB4),
	fRestColor(0xFFFFFFFF),
	fPosition(0),
	fUpperPosition(0),
	fCallback(nullptr),
	fTracking(false),
	fRangeMode(false),
	fBarStyle(kSliderBarPlain),
	fHueSaturation(0),
	fHueBrightness(0),
	fValue(kUnsetValue),
	fUpperValue(0),
	fPreferredWidth(frame.Width() < 40 ? 260 : frame.Width()),
	fMinimum(0),
	fMaximum(0),
	fMessage(nullptr)
{
	SetFlags(UI_FLAG_DRAWS | UI_FLAG_MOUSE_DOWN);
	SetSizing(-1, -1, -1, -1, UI_SIZE_FIXED, 0);
	// The control owns this copy and reuses it for every report; the destructor deletes it.
	if (message != nullptr) {
		fMessage = new PMessage(*message);
		fMessage->AddPointer("slidercontrol", this);
	}
	// An empty range format means "not built yet": the drawing code builds it on first use. An
	// empty complement format means that no complement text is drawn.
	fLabelFormat[0] = fComplementFormat[0] = fRangeLabelFormat[0] = fRangeComplementFormat[0] =
		'\0';
	SetRange(minimum, maximum);
	SetEndTexts(minimumText, middleText, maximumText);
	if (label != nullptr && label[0] != '\0') {
		// A '%' of the label is text ("Amount %" of a plug-in's parameter), not a conversion.
		AppendAsText(fLabelFormat, sizeof(fLabelFormat), label);
		// Taken from the label as given, not from the escaped copy: "Amount %" with "%.0f" ends up
		// as "Amount %%: %.0f".
		const char last = label[strlen(label) - 1];
		if (last == ':')
			StrAppend(fLabelFormat, " ");
		else if (last != ' ')
			StrAppend(fLabelFormat, ": ");
		StrAppend(fLabelFormat, format);
	} else
		StrCopy(fLabelFormat, format);
	fValueText = new PText2("", nullptr, 0xFF000000);
	fComplementText = new PText2("", nullptr, 0xFF000000);
	fEndText = new PText2("", nullptr, 0xFF888888);
	CalcPreferredSize();
}

UISliderControl::~UISliderControl()
{
	delete fValueText;
	delete fComplementText;
	delete fEndText;
	delete fMessage;
}

void UISliderControl::CalcPreferredSize()
{
	SetPreferredSize(fPreferredWidth, kHeight);
}

// #pragma mark - Settings

void UISliderControl::SetRange(float minimum, float maximum)
{
	// Only the limits change; the values and thumb positions keep their numbers, so set the range
	// before the values.
	fMinimum = minimum;
	fMaximum = maximum;
}

void UISliderControl::SetEndTexts(const char* minimumText, const char* middleText,
	const char* maximumText)
{
	StrCopy(fMinimumText, minimumText);
	StrCopy(fMiddleText, middleText);
	StrCopy(fMaximumText, maximumText);
}

void UISliderControl::SetLabelAndFormat(const char* labelFormat, const char* complementFormat)
{
	StrCopy(fLabelFormat, labelFormat);
	StrCopy(fComplementFormat, complementFormat);
}

void UISliderControl::SetRangeMode(bool on)
{
	fRangeMode = on;
}

void UISliderControl::SetBarStyle(int32 style, int32 saturation, int32 brightness)
{
	fBarStyle = style;
	fHueSaturation = saturation;
	fHueBrightness = brightness;
}

void UISliderControl::SetColors(uint32 fill, uint32 rest)
{
	fFillColor = fill;
	fRestColor = rest;
}

SliderCallback UISliderControl::GetCallback(SliderCallback* out) const
{
	if (out != nullptr)
		*out = fCallback;
	return fCallback;
}

// #pragma mark - Values

bool UISliderControl::_RoundsDown() const
{
	// The label format decides the arithmetic too, not just the text: with "%.0f" in it, the
	// values taken from a position are whole numbers, and callbacks and messages carry them that
	// way.
	return strstr(fLabelFormat, "%.0f") != nullptr;
}

float UISliderControl::_RoundingSlack() const
{
	// The position's float steps must not turn 70 into 69 nor a complement of 30 into 31.
	return std::fabs(fMaximum - fMinimum) * 1e-5f;
}

float UISliderControl::_ValueAt(float position) const
{
	// With a range of 0 to 100 the slack is 0.001, so 69.9999 becomes 70 while 69.9 still becomes
	// 69.
	const float value = fMinimum + position * (fMaximum - fMinimum);
	return _RoundsDown() ? std::floor(value + _RoundingSlack()) : value;
}

float UISliderControl::_PositionAt(float x) const
{
	// The bar lies between two border columns of one pixel: a width of 202 leaves 200, and x =
	// left + 101 gives 0.5. Beyond the ends the result stays 0 or 1, so a drag may leave the bar.
	const float inner = Frame().Width() - 2;
	if (inner <= 0)
		return 0;
	return Clamp((x - Frame().left - 1) / inner, 0, 1);
}

int32 UISliderControl::ThumbOffset(bool upper) const
{
	const float inner = Frame().Width() - 2;
	// Outside range mode both offsets are the same, which leaves no gap between the two parts of
	// the bar.
	const float position = upper && fRangeMode ? fUpperPosition : fPosition;
	// Adding 0.4 rounds to a near pixel with the exact half going down: 100.5 gives 100, 100.7
	// gives 101.
	return (int32)std::floor(inner * position + 0.4f);
}

void UISliderControl::SetValue(float value, int32 flags)
{
	HierarchyScope hierarchy(this);
	// Clamped before the comparison, so a value beyond the range does nothing when the slider
	// already stands at that end.
	value = Clamp(value, fMinimum, fMaximum);
	if (value == fValue)
		return;
	fValue = value;
	// Flags 0 and 2 change the value and leave the thumb where it is; 1 and 3 move it. Equal
	// limits would divide by zero, so the thumb then goes to the left end.
	if ((flags & 1) != 0)
		fPosition = fMaximum != fMinimum ? (value - fMinimum) / (fMaximum - fMinimum) : 0;
	if (flags != 3)
		_Report(kSliderCommit, false);
	Invalidate(false);
}

void UISliderControl::SetRangeValues(float lower, float upper)
{
	HierarchyScope hierarchy(this);
	lower = Clamp(lower, fMinimum, fMaximum);
	upper = Clamp(upper, fMinimum, fMaximum);
	// The upper value wins: 70 and 30 become 30 and 30.
	if (lower > upper)
		lower = upper;
	const float span = fMaximum - fMinimum;
	// A position is rewritten only when its value changes. After a drag to 0.704 that shows 70,
	// setting 70 again leaves the thumb at 0.704 instead of making it jump.
	if (lower != fValue) {
		fValue = lower;
		fPosition = span != 0 ? (lower - fMinimum) / span : 0;
	}
	if (upper != fUpperValue) {
		fUpperValue = upper;
		fUpperPosition = span != 0 ? (upper - fMinimum) / span : 0;
	}
	Invalidate(false);
}

float UISliderControl::Value() const
{
	HierarchyScope hierarchy(this);
	return fValue;
}

float UISliderControl::ValueMax() const
{
	HierarchyScope hierarchy(this);
	return fUpperValue;
}

float UISliderControl::Position() const
{
	HierarchyScope hierarchy(this);
	return fPosition;
}

void UISliderControl::SetPosition(float position)
{
	HierarchyScope hierarchy(this);
	// The position is kept unrounded while the value may be rounded down: 0.707 of 0 to 100 shows
	// 70, and small steps still add up.
	fPosition = position;
	fValue = _ValueAt(position);
	Invalidate(false);
}

// #pragma mark - Reports

void UISliderControl::_Call(int32 event, float value)
{
	if (fCallback != nullptr)
		fCallback(this, event, value, -1);
}

void UISliderControl::_Report(int32 event, bool withUpper)
{
	UIWindow* window = Window();
	if (window == nullptr || fMessage == nullptr)
		return;
	// The fields of the one message are overwritten for each report. "valuemax" is touched only in
	// range reports.
	fMessage->ReplaceFloat("value", fValue);
	if (withUpper)
		fMessage->ReplaceFloat("valuemax", fUpperValue);
	fMessage->ReplaceInt32("event", event);
	(void)window->PostMessageTo(fMessage, UIElement::Target());
}

void UISliderControl::_RepaintNow()
{
	// The drag loop keeps the window thread busy until the button goes up, so the paint is asked
	// for at once.
	Invalidate(false);
	if (Window() != nullptr)
		Window()->UpdateNow();
}

// #pragma mark - Mouse

PPoint UISliderControl::_ReadMouse(PPoint press, bool fine, UIMouseButton* buttons)
{
	// Without a window the button reads as released, which ends the drag loop.
	PPoint mouse;
	*buttons = UIMouseButton::kNone;
	if (Window() != nullptr)
		Window()->GetMouse(&mouse, buttons);
	// The press is the fixed point of a fine drag: pressed at 100 with the mouse now at 150, the
	// result is 101.
	if (fine)
		mouse = PPoint(press.x + (mouse.x - press.x) * kFineFactor,
			press.y + (mouse.y - press.y) * kFineFactor);
	return mouse;
}

void UISliderControl::MouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	// The looper lock is given up during a drag, so a second press can arrive before the first is
	// over; it is ignored.
	if (fTracking)
		return;
	fTracking = true;
	{
		// The inner block ends before fTracking is cleared, so the lock is held again by then.
		LooperRelease release(Window());
		const PRect f = Frame();
		const bool inside = point.x >= f.left && point.x < f.left + f.Width() && point.y >= f.top
			&& point.y < f.top + kHeight;
		if (inside) {
			const bool fine = event.IsSecondary();
			if (fRangeMode)
				_TrackRange(point, fine);
			else
				_TrackSingle(point, fine);
		}
	}
	fTracking = false;
}

void UISliderControl::_TrackSingle(PPoint press, bool fine)
{
	// The thumb jumps to the press even for a fine drag; only the movement after it is scaled.
	_MoveThumb(false, press.x);
	// The callback comes before the message, so a value that it sets is the one reported.
	_Call(kSliderPress, fValue);
	_Report(kSliderPress, false);
	// Taken after the press has moved the thumb: a click without a drag sends the press event but
	// no commit.
	const float pressValue = fValue;
	_RepaintNow();

	float lastX = press.x;
	UIMouseButton held = UIMouseButton::kNone;
	PPoint mouse = _ReadMouse(press, fine, &held);
	while (held != UIMouseButton::kNone) {
		// Only sideways movement counts; a resting mouse sends nothing.
		if (mouse.x != lastX) {
			_MoveThumb(false, mouse.x);
			_Call(kSliderDrag, fValue);
			_Report(kSliderDrag, false);
			_RepaintNow();
		}
		lastX = mouse.x;
		(void)SnoozeMicroseconds(kDragPoll);
		mouse = _ReadMouse(press, fine, &held);
	}
	if (fValue != pressValue) {
		_Call(kSliderCommit, fValue);
		_Report(kSliderCommit, false);
	}
}

void UISliderControl::_TrackRange(PPoint press, bool fine)
{
	const float inner = Frame().Width() - 2;
	// With 200 pixels and both thumbs at 0.5, the lower one counts as 99.8 and the upper as 100: a
	// press at 99 takes the lower thumb, one at 100 the upper. The choice holds for the whole
	// drag.
	const float offset = press.x - Frame().left - 1;
	// The nearer thumb; with both at one place a press left of them takes the lower one.
	const bool upper = !(std::fabs(inner * (fPosition - 0.001f) - offset)
		<= std::fabs(inner * fUpperPosition - offset));
	_MoveThumb(upper, press.x);
	if (upper)
		_Call(kSliderUpperPress, fUpperValue);
	else
		_Call(kSliderPress, fValue);
	_Report(kSliderPress, true);
	const float pressValue = fValue;
	const float pressUpper = fUpperValue;
	_RepaintNow();

	float lastX = press.x;
	UIMouseButton held = UIMouseButton::kNone;
	PPoint mouse = _ReadMouse(press, fine, &held);
	while (held != UIMouseButton::kNone) {
		if (mouse.x != lastX) {
			_MoveThumb(upper, mouse.x);
			_Call(upper ? kSliderUpperDrag : kSliderDrag, upper ? fUpperValue : fValue);
			// The other thumb is carried along when the two would cross.
			if (fUpperPosition < fPosition) {
				// Both thumbs get the same x and so meet exactly. Each has its own callback, and
				// one message then reports the pair.
				_MoveThumb(!upper, mouse.x);
				_Call(upper ? kSliderDrag : kSliderUpperDrag, upper ? fValue : fUpperValue);
			}
			// The message uses the plain event codes for either thumb; only the callback tells
			// which one moved.
			_Report(kSliderDrag, true);
			_RepaintNow();
		}
		lastX = mouse.x;
		(void)SnoozeMicroseconds(kDragPoll);
		mouse = _ReadMouse(press, fine, &held);
	}
	// A change of either value commits, including that of a carried thumb, but the callback names
	// just the thumb that was pressed.
	if (fValue != pressValue || fUpperValue != pressUpper) {
		if (upper)
			_Call(kSliderUpperCommit, fUpperValue);
		else
			_Call(kSliderCommit, fValue);
		_Report(kSliderCommit, true);
	}
}

void UISliderControl::_MoveThumb(bool upper, float x)
{
	// Painting may run on another thread that holds the hierarchy lock; the callbacks are made
	// without it.
	HierarchyScope hierarchy(this);
	// Position and value change under one lock, so a painter that holds it sees a matching pair.
	const float position = _PositionAt(x);
	if (upper) {
		fUpperPosition = position;
		fUpperValue = _ValueAt(position);
	} else {
		fPosition = position;
		fValue = _ValueAt(position);
	}
}

void UISliderControl::MouseWheel(const UIMouseEvent& event, float delta)
{
	// The step is a share of the whole range, not a value: a delta of 30 moves the thumb by 0.1,
	// with Shift by 0.0075.
	const float step = event.Shift() ? delta / 4000 : delta / 300;
	float position = fPosition + step;
	// SetPosition does not clamp, so the end that the wheel turns towards is checked here.
	if (delta >= 0 && position > 1)
		position = 1;
	if (delta < 0 && position < 0)
		position = 0;
	SetPosition(position);
	// A wheel step is complete in itself: the callback gets the press code, the message the commit
	// code.
	_Call(kSliderPress, fValue);
	_Report(kSliderCommit, false);
	Invalidate(false);
}
