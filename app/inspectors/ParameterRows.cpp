// Builds the controls of one parameter's row in a generator's or a variation's panel.
#include "ParameterRows.h"

#include <cstdio>
#include <cstring>

#include "app/controls/UISlider3Control.h"
#include "app/controls/UISliderControl.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "phrases/Modificator.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"

#include "UIFunctionDisplay.h"

namespace {

// Turns a parameter's definition and the first points of its envelope into a ready control.
// ParameterRowCode picks the message code for a row kind, and the Make functions take range,
// captions and help text from the definition and, except for the plain slider and the function
// display, read the shown value through ParameterPointValue. Labels of choices and bit sets pack
// the caption and the menu items into one string split at '|', which ChoiceCaption and
// MakeChoiceRow take apart. No state is kept between calls, and a new control is returned without
// a parent.
constexpr uint32 kTransparentWhite = 0x00FFFFFF;
constexpr float kFunctionDisplayWidth = 240;
constexpr float kFunctionDisplayHeight = 48;
// A bit set's menu has one entry per bit, and its value is a 32-bit word.
constexpr int32 kMaxBitItems = 31;
const char* const kNothingChosen = "Select";

// Indexes into a definition's fCaptions. The four split texts follow the three slider captions, so
// they are entries 3 to 6.
enum {
	kLeftCaption = 0,
	kMiddleCaption = 1,
	kRightCaption = 2,
	kFirstSplitText = 3,
};

}  // namespace

// Filled by position, so the codes must stand in the field order of ParameterRowCodes. All are
// uint32, so two swapped codes would still compile and rows would post the wrong message.
const ParameterRowCodes kGeneratorRowCodes = {kGeneratorSliderRow, kGeneratorCheckBoxRow,
	kGeneratorChoiceRow, kGeneratorSplitRow, kGeneratorTwoTextsRow, kGeneratorBitSetRow};
const ParameterRowCodes kRhythmRowCodes = {kRhythmSliderRow, kRhythmCheckBoxRow, kRhythmChoiceRow,
	kRhythmSplitRow, kRhythmTwoTextsRow, kRhythmBitSetRow};

uint32 ParameterRowCode(const ParameterRowCodes& codes, int32 kind)
{
	switch (kind) {
		case kParamKindSlider:
			return codes.slider;
		case kParamKindCheckBox:
			return codes.checkBox;
		case kParamKindMenu:
			return codes.choice;
		case kParamKindThreeValues:
			return codes.split;
		case kParamKindTwoValues:
			return codes.twoTexts;
		case kParamKindBitMenu:
			return codes.bitSet;
		default:
			return 0;
	}
}

int32 ParameterBits(float value)
{
	// The range is tested before the cast because converting a float that int32 can't hold is
	// undefined. The upper bound is 2^31, NaN fails the first comparison and gives 0, and a
	// fraction is cut off, so 5.7 gives 5.
	return value >= 0.0f && value < 2147483648.0f ? (int32)value : 0;
}

void ChoiceCaption(const char* label, char* out, size_t size)
{
	// The cut is made in the copy, so the label itself keeps its items for MakeChoiceRow. A null
	// label gives an empty caption.
	StrCopy(out, label != nullptr ? label : "", size);
	if (char* bar = strchr(out, '|'))
		*bar = '\0';
}

UISliderControl* MakeSliderRow(const ModificatorParam& definition, float value, const char* text,
	PRect frame, const PMessage* message)
{
	auto* slider = new UISliderControl(frame, "uisc", text, definition.fFormat, definition.fMinimum,
		definition.fMaximum, definition.fCaptions[kLeftCaption],
		definition.fCaptions[kMiddleCaption], definition.fCaptions[kRightCaption], message);
	slider->SetHelpText(definition.fDescription);
	slider->SetColor(kTransparentWhite, true);
	slider->SetValue(value, 3);
	return slider;
}

UICheckBox* MakeCheckBoxRow(const Modificator* modificator, int32 parameter, float offValue,
	PRect frame, const PMessage* message)
{
	const ModificatorParam& definition = modificator->ParamDefinition(parameter);
	auto* box = new UICheckBox(frame, "", definition.fLabel, message);
	box->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
	box->SetHelpText(definition.fDescription);
	// An exact comparison: with offValue 0, a point of 0.5 already shows as on.
	box->SetValue(ParameterPointValue(modificator, parameter, 0) != offValue ? 1 : 0);
	return box;
}

UIMenuField* MakeChoiceRow(const Modificator* modificator, int32 parameter, bool bitSet,
	PMessage* message)
{
	// Must outlive the loop below, since item and end point into this definition's label.
	const ModificatorParam definition = modificator->GetParam(parameter);
	char caption[kParamLabelSize];
	ChoiceCaption(definition.fLabel, caption, sizeof(caption));
	char captionText[kParamLabelSize + 2];
	snprintf(captionText, sizeof(captionText), "%s:", caption);
	auto* field = new UIMenuField(PRect(0, 0, 0, 0), "dat", captionText, kNothingChosen, -1,
		nullptr, bitSet ? (kMenuFieldToggleMark | kMenuFieldListMarked) : 3, nullptr);
	field->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
	field->SetHelpText(definition.fDescription);

	const float shown = ParameterPointValue(modificator, parameter, 0);
	const char* item = strchr(definition.fLabel, '|');
	// With "Interval|1 Beat|2 Beats" a choice gets "1 Beat" at 0 and "2 Beats" at 1, a bit set
	// gets them at 1 and 2. The 31st and last bit item has 2^30, which both float and int32 hold
	// exactly.
	float value = bitSet ? 1.0f : 0.0f;
	for (int32 count = 0;
		 item != nullptr && item[1] != '\0' && item[1] != '|' && (!bitSet || count < kMaxBitItems);
		 count++) {
		item++;
		const char* end = strchr(item, '|');
		char text[kParamLabelSize];
		const size_t length = end != nullptr ? (size_t)(end - item) : strlen(item);
		// The part ends at a bar, not at a terminator, so the size passed is what stops the copy:
		// the part's length plus one, or the whole buffer for a longer part.
		StrCopy(text, item, length + 1 < sizeof(text) ? length + 1 : sizeof(text));
		// One message serves all items, so "val" must be set before each item copies it. The
		// caller's message is left with the last item's value.
		message->ReplaceFloat("val", value);
		auto* entry = new PMenuItem(text, message);
		// A bit set at 5 marks the items 1 and 4. A choice needs an exact match, so a point of 1.5
		// marks nothing.
		entry->SetMarked(bitSet ? (ParameterBits(shown) & (int32)value) != 0 : value == shown);
		field->Menu()->AddItem(entry);
		value = bitSet ? value * 2 : value + 1;
		item = end;
	}
	// Has to follow the loop, which sets the marks this reads.
	field->UpdateLabelFromMarked();
	if ((definition.fFlags & kParamConstant) == 0)
		field->SetEnabled(false);
	return field;
}

UISlider3Control* MakeSplitRow(const Modificator* modificator, int32 parameter,
	const PMessage* message)
{
	const ModificatorParam& definition = modificator->ParamDefinition(parameter);
	// Steps over whole captions, so texts[0] is fCaptions[3] and texts[3] is fCaptions[6].
	const char(*texts)[kParamCaptionSize] = definition.fCaptions + kFirstSplitText;
	auto* split = new UISlider3Control(PRect(10, 100, 276, 340), "uisc3", false, texts[0], texts[1],
		texts[2], texts[3], definition.fMinimum, definition.fMaximum, message);
	split->SetHelpText(definition.fDescription);
	split->SetValue1(ParameterPointValue(modificator, parameter, 0));
	split->SetValue2(ParameterPointValue(modificator, parameter, 1));
	return split;
}

UISliderControl* MakeTwoTextSliderRow(const Modificator* modificator, int32 parameter,
	const PMessage* message)
{
	const ModificatorParam& definition = modificator->ParamDefinition(parameter);
	auto* slider = new UISliderControl(PRect(10, 100, 276, 340), "uisc2",
		definition.fCaptions[kLeftCaption], definition.fFormat, definition.fMinimum,
		definition.fMaximum, nullptr, nullptr, nullptr, message);
	// Passes the middle caption where the constructor was given the definition's format, so both
	// texts now come from the captions.
	slider->SetLabelAndFormat(definition.fCaptions[kLeftCaption],
		definition.fCaptions[kMiddleCaption]);
	slider->SetHelpText(definition.fDescription);
	slider->SetValue(ParameterPointValue(modificator, parameter, 0), 3);
	return slider;
}

UIFunctionDisplay* MakeFunctionDisplayRow(Modificator* modificator, int32 parameter)
{
	// Takes no message and no value: the display gets the modificator itself and the parameter's
	// index.
	auto* display = new UIFunctionDisplay(kFunctionDisplayWidth, kFunctionDisplayHeight,
		modificator, parameter);
	display->SetName("function");
	return display;
}
