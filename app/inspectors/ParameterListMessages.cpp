// The receivers of the list rows' messages.
#include "ParameterListMessages.h"

#include "app/controls/UISliderControl.h"
#include "app/edits/EditorServices.h"
#include "app/edits/ParameterListCommands.h"
#include "framework/PMessage.h"

#include "PanelControls.h"

namespace {

// The slider a toggle's message names, when a rebuild has not deleted it since.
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

// While an envelope drives the value the slider cannot be moved; back to one value, it shows
// that value again.
void ShowMode(UISliderControl* slider, bool envelope, float value)
{
	if (slider == nullptr)
		return;
	if (!envelope)
		slider->SetValue(value, 3);
	slider->SetEnabled(!envelope);
}

// The message's fields the change reads.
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

// The row's own steps: the mode switch's slider, when still there, and the function displays.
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
	// The track is only compared with the song's by the command.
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
	// Within the caller's edit, which found the placement in the song.
	return OutcomeOf(
		ChangePhraseVariation(current, index, RowChangeOf(message), RowSteps(message)));
}
