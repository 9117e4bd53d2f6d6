// The tempo field: its parts, the selector's changes and the tap tempo.
#include "UITempoController.h"

#include <atomic>

#include "framework/PSystem.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIWindow.h"

#include "ElementLocks.h"

namespace {

// Lays out a caption, a selector and a button in one row and turns both ways of setting the tempo
// into a posted message. A change in the selector arrives in TempoChanged, which stores the value
// and posts it. A click arrives in TapTempo, which reads the clock and hands the time to Tap; Tap
// sets and posts a tempo once enough taps have come in a row. Both callbacks find their controller
// through the user data set in the constructor. The tap clock is one setting shared by every
// controller.
std::atomic<ptime_t (*)()> sTapClock{nullptr};

// Wide enough for "1200.00" beside the arrows in the interface font.
constexpr float kSelectorWidth = 90;

}  // namespace

UITempoController::UITempoController(PRect frame, const char* name, const char* label, uint32 what,
	PMessageCallback callback, void* cookie) :
	UIBackground(frame, name, 0, 1),
	fWhat(what),
	fCallback(callback),
	fCookie(cookie),
	fCaption(new UIString(label, nullptr, kColorOnReference)),
	fSelector(new UIMenuSelector("", "", nullptr, 0xD6, TempoChanged)),
	fTapButton(new UIButton(PRect(0, 0, 9, 9), "UITC", "Tap Tempo", nullptr, TapTempo)),
	fTapTimes{},
	fTapCount(0)
{
	SetColor(0x00FFFFFF, false);
	SetFlags(Flags() | UI_FLAG_MOUSE_MOVED);
	SetLayoutMode(UI_LAYOUT_ROW);
	SetSizing(-1, -1, -1, -1, UI_SIZE_FIXED, 0);
	SetSpacing(0);

	fCaption->SetSizing(80, 4096, 1, 100, UI_SIZE_FIXED, 0.4f);
	fSelector->SetSizing(kSelectorWidth, kSelectorWidth, 10, 50, UI_SIZE_FIXED, 0);
	fSelector->SetUserData(this);
	fSelector->SetFloatRange(kMinimumTempo, kMaximumTempo, 1, "%.2f", false);
	fSelector->SetHelpText("Tempo in beats per minute.");
	fSelector->SetFloatValue(120);
	fTapButton->SetStyle(0);
	fTapButton->SetSizing(32, 120, 9, 99, UI_SIZE_FIXED, 0.5f);
	fTapButton->SetHelpText("Adjust tempo by tapping");
	fTapButton->SetUserData(this);
	AddChildren(fCaption, fSelector, fTapButton);
}

UITempoController::~UITempoController() = default;

void UITempoController::SetEnabled(bool enabled)
{
	HierarchyScope hierarchy(this);
	fCaption->SetEnabled(enabled);
	fSelector->SetEnabled(enabled);
	fTapButton->SetEnabled(enabled);
}

void UITempoController::SetTempo(float tempo)
{
	HierarchyScope hierarchy(this);
	fSelector->SetFloatValue(tempo);
}

float UITempoController::Tempo() const
{
	return fSelector->FloatValue();
}

void UITempoController::SetLabel(const char* text)
{
	HierarchyScope hierarchy(this);
	fSelector->SetLabel(text);
}

void UITempoController::SetTapClock(ptime_t (*clock)())
{
	sTapClock.store(clock);
}

// Nothing is posted while the element has no window. The target is that of the part the user
// touched, not of the controller, and "tempo" is in the message only when withTempo is set.
void UITempoController::_Post(UIElement* from, bool withTempo)
{
	UIWindow* window = from->Window();
	if (window == nullptr)
		return;
	PMessage message(fWhat);
	message.AddPointer("tempocontroller", this);
	if (withTempo)
		message.AddFloat("tempo", Tempo());
	if (fCallback != nullptr)
		message.SetCallback(fCallback, fCookie);
	(void)window->PostMessageTo(&message, from->Target());
}

void UITempoController::TempoChanged(UIMenuSelector* selector, int32)
{
	UITempoController* controller = static_cast<UITempoController*>(selector->UserData());
	if (controller == nullptr)
		return;
	controller->SetTempo(selector->FloatValue());
	controller->_Post(selector, true);
}

bool UITempoController::TapTempo(UIButton* button, const UIMouseEvent&)
{
	UITempoController* controller = static_cast<UITempoController*>(button->UserData());
	if (controller == nullptr)
		return true;
	ptime_t (*clock)() = sTapClock.load();
	controller->Tap(clock != nullptr ? clock() : SystemTimeMicroseconds());
	return true;
}

void UITempoController::Tap(ptime_t now)
{
	// Measured from the latest tap, so a slow but steady run goes on; a gap of exactly kTapPause
	// still belongs to it.
	if (now - fTapTimes[0] > kTapPause)
		fTapCount = 0;
	fTapCount++;
	// Shifted from the end down, so that no time is overwritten before it is copied; index 0 is
	// the newest.
	for (int32 i = kTapCount - 1; i > 0; i--)
		fTapTimes[i] = fTapTimes[i - 1];
	fTapTimes[0] = now;
	// The count keeps growing past kTapCount, so from the fifth tap on each further one sets the
	// tempo again from the latest five.
	if (fTapCount < kTapCount)
		return;
	// The four intervals of the last five taps, in whole microseconds.
	const int64 interval = (int64)(fTapTimes[0] - fTapTimes[kTapCount - 1]) >> 2;
	// Taps 500000 microseconds apart span 2000000, a quarter of which is 500000, giving 120. An
	// interval of zero or less cannot be divided by and gives the maximum.
	if (interval > 0)
		SetTempo((float)(60000000.0 / (double)interval));
	else
		SetTempo(kMaximumTempo);
	_Post(fTapButton, false);
}
