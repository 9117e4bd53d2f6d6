// A passive element that plots one parameter of a Modificator over a few beats as a filled
// curve: the row of a parameter of kind 7 (the "Velocity Generator" shows its function with it).
#pragma once

#include "ui/core/UIElement.h"

class Modificator;

// Draws on the window thread under the hierarchy lock and reads the parameter's envelope there
// without a lock of its own; the panel that made it is rebuilt before the Modificator goes.
class UIFunctionDisplay : public UIElement {
public:
	static constexpr uint32 kBackgroundColour = 0xFFDDDDDD;
	static constexpr uint32 kCurveColour = 0xFF6688AA;
	static constexpr uint32 kBeatLineColour = 0xFF888888;
	static constexpr uint32 kBeatLineOnCurveColour = 0xFF88AACC;

	// Fixed at width x height; the Modificator is not owned. Registered as a live panel control
	// for its lifetime.
	UIFunctionDisplay(float width, float height, Modificator* modificator, int32 parameter);
	~UIFunctionDisplay() override;

	void Draw(PBitmap* target) override;
	void CalcPreferredSize() override;

	Modificator* GetModificator() const { return fModificator; }
	int32 Parameter() const { return fParameter; }

private:
	Modificator* fModificator;
	int32 fParameter;
};
