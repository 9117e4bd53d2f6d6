// Parameter rows: the control through which the user sees and changes one parameter of a
// Modificator (a slider, check box, choice menu, bit-set menu, pair of split sliders or function
// display), labelled from the parameter's definition, its description as help tip, showing the
// first points of the parameter's envelope and posting a copy of the row's message when changed.
#pragma once

#include "app/edits/ParameterListCommands.h"
#include "framework/PRect.h"
#include "framework/PTypes.h"

class Modificator;
class PMessage;
class UICheckBox;
class UIElement;
class UIFunctionDisplay;
class UIMenuField;
class UISlider3Control;
class UISliderControl;
struct ModificatorParam;

// The message codes of one panel family, by row kind.
struct ParameterRowCodes {
	uint32 slider;    // kind 0
	uint32 checkBox;  // kind 2
	uint32 choice;    // kind 3
	uint32 split;     // kind 4
	uint32 twoTexts;  // kind 5
	uint32 bitSet;    // kind 6
};

// The rows' codes of the generator panel (the source phrase's generator) and of the
// rhythm-generator panel, by row kind; the panels' rows post them to the phrase inspector, whose
// generator row messages handle them ("cont": the parameter, with the row's value).
constexpr uint32 kGeneratorSliderRow = FourCC('g', 'e', '!', '!');
constexpr uint32 kGeneratorCheckBoxRow = FourCC('g', 'e', 'C', '!');
constexpr uint32 kGeneratorChoiceRow = FourCC('g', 'e', 'M', '!');  // "val"
constexpr uint32 kGeneratorSplitRow = FourCC('g', 'e', '3', '!');
constexpr uint32 kGeneratorTwoTextsRow = FourCC('g', 'e', '2', '!');
constexpr uint32 kGeneratorBitSetRow = FourCC('g', 'e', 'M', 'M');  // "val"
constexpr uint32 kRhythmSliderRow = FourCC('G', 'e', '!', '!');
constexpr uint32 kRhythmCheckBoxRow = FourCC('G', 'e', 'C', '!');
constexpr uint32 kRhythmChoiceRow = FourCC('G', 'e', 'M', '!');  // "val"
constexpr uint32 kRhythmSplitRow = FourCC('G', 'e', '3', '!');
constexpr uint32 kRhythmTwoTextsRow = FourCC('G', 'e', '2', '!');
constexpr uint32 kRhythmBitSetRow = FourCC('G', 'e', 'M', 'M');  // "val"

// The generator panel's codes and the rhythm-generator panel's.
extern const ParameterRowCodes kGeneratorRowCodes;
extern const ParameterRowCodes kRhythmRowCodes;

// The code of a kind in a family, 0 for the kinds that post nothing (1, 7, 8 and above).
uint32 ParameterRowCode(const ParameterRowCodes& codes, int32 kind);

// ParameterPointValue and SetParameterPointValue, the rows' reading and setting of a parameter's
// envelope points, are declared with the list commands that set them too.

// The row controls. Each copies the message (a menu item copies it with its own "val"), carries
// the description as help tip and shows the parameter's envelope without posting.
// Kind 0: the slider "uisc" of a definition (a controller lane's too) at value, with text, the
// format, range and the three end captions; its background is transparent.
UISliderControl* MakeSliderRow(const ModificatorParam& definition, float value, const char* text,
	PRect frame, const PMessage* message);
// Kind 2: on when point 0 differs from offValue (0.0 in the generator panels, the minimum in
// the lists); sized 10 to 300 by 10 to 50, fixed.
UICheckBox* MakeCheckBoxRow(const Modificator* modificator, int32 parameter, float offValue,
	PRect frame, const PMessage* message);
// Kinds 3 and 6: the menu field "dat" captioned "%s:" of the label's first part, its items the
// parts after it up to the end or an empty part. A choice's items carry "val" 0, 1, 2 ... and the
// one equal to point 0 is marked; a bit set's carry 1, 2, 4 ... and each bit set in point 0 is
// marked. Without the constant flag (0x1) the field is disabled.
UIMenuField* MakeChoiceRow(const Modificator* modificator, int32 parameter, bool bitSet,
	PMessage* message);
// Kind 4: the two sliders "uisc3" of one range over points 0 and 1, texts from the four split
// captions.
UISlider3Control* MakeSplitRow(const Modificator* modificator, int32 parameter,
	const PMessage* message);
// Kind 5: the slider "uisc2" showing the first two captions as its text and second text.
UISliderControl* MakeTwoTextSliderRow(const Modificator* modificator, int32 parameter,
	const PMessage* message);
// Kind 7: the display "function", 240 x 48.
UIFunctionDisplay* MakeFunctionDisplayRow(Modificator* modificator, int32 parameter);

// A bit set's value as its bits; a value no int32 holds (from a file) as none.
int32 ParameterBits(float value);

// The caption of a choice label: the text before the first '|' ("Interval|1 Beat|2 Beats" gives
// "Interval"); the whole label without one.
void ChoiceCaption(const char* label, char* out, size_t size);
