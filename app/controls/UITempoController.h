// The tempo field: a caption, a selector of beats per minute and a "Tap Tempo" button that takes
// the tempo from the rhythm of the user's clicks.
#pragma once

#include "app/edits/StructureCommands.h"
#include "framework/PMessage.h"
#include "ui/core/UIBackground.h"

class UIButton;
class UIMenuSelector;
class UIString;

// Threads: the callbacks run on the owning window's thread; the tap times are touched only there.
class UITempoController : public UIBackground {
public:
	static constexpr int32 kTapCount = 5;
	// A pause longer than this starts a new run of taps.
	static constexpr ptime_t kTapPause = 3000000;
	static constexpr float kMinimumTempo = kLowestUnitTempo;
	static constexpr float kMaximumTempo = kHighestUnitTempo;

	// Posts what to its target on every change; the callback, when given, is installed on each
	// posted message.
	UITempoController(PRect frame, const char* name, const char* label, uint32 what,
		PMessageCallback callback, void* cookie);
	~UITempoController() override;

	void SetEnabled(bool enabled) override;

	// Quiet; the selector clamps to 20 .. 1200.
	void SetTempo(float tempo);
	float Tempo() const;
	// The text the selector shows instead of the value ("Unset").
	void SetLabel(const char* text);

	UIMenuSelector* Selector() const { return fSelector; }
	UIButton* TapButton() const { return fTapButton; }
	int32 TapCount() const { return fTapCount; }

	// One tap at the given system time (what a press of the Tap button does with the clock).
	void Tap(ptime_t now);
	// The clock the Tap button reads (SystemTimeMicroseconds when null); tests play taps with it.
	static void SetTapClock(ptime_t (*clock)());

	static void TempoChanged(UIMenuSelector* selector, int32 index);
	static bool TapTempo(UIButton* button, const UIMouseEvent& event);

private:
	void _Post(UIElement* from, bool withTempo);

	uint32 fWhat;
	PMessageCallback fCallback;
	void* fCookie;
	UIString* fCaption;
	UIMenuSelector* fSelector;
	UIButton* fTapButton;
	ptime_t fTapTimes[kTapCount];
	int32 fTapCount;
};
