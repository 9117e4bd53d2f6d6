// Dispatch of what a row posts, whether it stands for a controller lane or for a variation.
#include "ParameterListMessages.h"

#include "app/controls/UISliderControl.h"
#include "app/edits/EditorServices.h"
#include "app/edits/ParameterListCommands.h"
#include "framework/PMessage.h"

#include "PanelControls.h"

namespace {

// Looks up the slider a toggle refers to; null once a panel rebuild has replaced it.
UISliderControl* LiveSlider(const PMessage* message)
{
	void* slider = nullptr;
	int32 serial = 0;
	if (message->FindPointer("slidercontrol", &slider) != P_OK
		|| message->FindInt32("sliderserial", &serial) != P_OK
		|| !IsPanelControl(slider, kPanelSlider, serial))
		return nullptr;
	return static_cast<UISliderControl*>(slider);
}

// Greys the slider out while an envelope is in charge, and puts the constant value back on it
// when the envelope is switched off.
void ShowMode(UISliderControl* slider, bool envelope, float value)
{
	if (slider == nullptr)
		return;
	if (!envelope)
		slider->SetValue(value, 3);
	slider->SetEnabled(!envelope);
}

// Copies out the fields the command needs from the message.
ListRowChange RowChangeOf(const PMessage* message)
{
	ListRowChange change;
	change.what = message->what;
	change.state = message->GetInt32("state");
	change.value = message->GetFloat("value");
	change.choice = message->GetFloat("val");
	change.event = message->GetInt32("event") != 0;
	if (message->FindInt32("cont", &change.parameter) != P_OK)
		change.parameter = -1;
	return change;
}

// The row's own display work: its slider, if it survived, and the curve displays.
ListRowSteps RowSteps(const PMessage* message)
{
	ListRowSteps steps;
	steps.showMode = [message](bool envelope, float value) {
		ShowMode(LiveSlider(message), envelope, value);
	};
	steps.redrawDisplays = [](Modificator* variation) { RedrawFunctionDisplays(variation); };
	return steps;
}

ListMessageOutcome OutcomeOf(const ListRowEffects& effects)
{
	ListMessageOutcome outcome;
	outcome.handled = effects.known;
	outcome.structureChangedToAll = effects.structureChangedToAll;
	outcome.structureChangedToOthers = effects.structureChangedToOthers;
	outcome.trackContentsChanged = effects.trackContentsChanged;
	return outcome;
}

bool IsVariationCode(uint32 what)
{
	return what == kVariationRowValue || what == kVariationRowEnvelopeMode
		|| what == kVariationRowEnvelopeShown || what == kVariationRowCheckBox
		|| what == kVariationRowChoice;
}

}  // namespace

ListMessageOutcome HandleTrackListMessage(const PMessage* message)
{
	ListMessageOutcome outcome;
	if (message == nullptr)
		return outcome;
	const bool lane = message->what == kLaneRowValue || message->what == kLaneRowEnvelopeMode
		|| message->what == kLaneRowEnvelopeShown;
	if (!lane && !IsVariationCode(message->what))
		return outcome;
	outcome.handled = true;
	Track* track = nullptr;
	if (Editor() == nullptr || message->FindPointer("track", &track) != P_OK)
		return outcome;
	int32 index = -1;
	if (message->FindInt32(lane ? "midictrl" : "ctrl", &index) != P_OK)
		return outcome;
	// The command validates the track pointer against the song before touching it.
	if (lane) {
		outcome =
			OutcomeOf(ChangeControllerLane(track, index, RowChangeOf(message), RowSteps(message)));
	} else {
		outcome =
			OutcomeOf(ChangeTrackVariation(track, index, RowChangeOf(message), RowSteps(message)));
	}
	return outcome;
}

ListMessageOutcome HandlePhraseVariationMessage(const PMessage* message, PlacedPhrase* current)
{
	ListMessageOutcome outcome;
	if (message == nullptr || !IsVariationCode(message->what))
		return outcome;
	outcome.handled = true;
	int32 index = -1;
	if (current == nullptr || message->FindInt32("ctrl", &index) != P_OK)
		return outcome;
	// Runs inside the caller's edit, which has already confirmed the placement is live.
	return OutcomeOf(
		ChangePhraseVariation(current, index, RowChangeOf(message), RowSteps(message)));
}
