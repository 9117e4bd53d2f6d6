// The receivers of the list rows' messages.
#include "ParameterListMessages.h"

#include "app/controls/EditorServices.h"
#include "app/controls/SongEdit.h"
#include "app/controls/UISliderControl.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "framework/PMessage.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"

#include "PanelControls.h"
#include "ParameterRows.h"

namespace {

// A parameter whose envelope the song view draws in a lane.
constexpr uint32 kEnvelopeShown = kParamRecordArmed;

// The undo texts of the two owners.
struct UndoTexts {
	const char* modeChanged;
	const char* valueDragged;
	const char* valueChosen;
};

const UndoTexts kTrackTexts = {"Track controller envelope mode changed",
	"*Track controller parameter changed", "Track controller changed"};
const UndoTexts kPhraseTexts = {"Phrase variation envelope mode changed",
	"*Phrase variation parameter changed", "*Phrase variation parameter changed"};

// The variations' owner: the track rendered again after a change (none for a phrase outside a
// track) and its undo texts.
struct VariationOwner {
	PlacementTrack* track;
	const UndoTexts* texts;
};

void Invalidate(const VariationOwner& owner)
{
	if (owner.track != nullptr)
		owner.track->InvalidateAll();
}

bool IsTrackOfOpenComposition(const Track* track)
{
	Composition* composition = Editor() != nullptr ? Editor()->CurrentComposition() : nullptr;
	for (int32 i = 0; composition != nullptr && i < composition->CountTracks(); i++) {
		if (composition->TrackAt(i) == track)
			return true;
	}
	return false;
}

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

// Envelope mode on: the slider is disabled; off: enabled and showing the first point again.
void ShowMode(UISliderControl* slider, bool envelope, float value)
{
	if (slider == nullptr)
		return;
	if (!envelope)
		slider->SetValue(value, 3);
	slider->SetEnabled(!envelope);
}

ListMessageOutcome HandleLaneMessage(const PMessage* message, Track* track)
{
	ListMessageOutcome outcome;
	outcome.handled = true;
	const char* undo = nullptr;
	float sent = 0;
	bool send = false;
	{
		SongEdit edit;
		int32 index = -1;
		if (!edit.IsOpen() || !IsTrackOfOpenComposition(track)
			|| message->FindInt32("midictrl", &index) != P_OK)
			return outcome;
		MIDIController* lane = track->ControllerLaneAt(index);
		if (lane == nullptr)
			return outcome;
		// The lane's points and flags are written with its track.
		track->MarkContentChanged();
		const int32 state = message->GetInt32("state");
		uint32& flags = lane->fDefinition.fFlags;
		switch (message->what) {
			case FourCC('m', 'c', '!', '!'):
				sent = message->GetFloat("value");
				if (lane->CountPoints() > 0)
					lane->fEnvelope.fPoints[0].fValue = sent;
				else
					(void)lane->AddPoint(0, sent, 0, 0);
				send = true;
				if (message->GetInt32("event") != 0)
					undo = "*Midi controller parameter changed";
				break;
			case FourCC('m', 'c', 't', 'e'): {
				const bool envelope = state > 0;
				flags = envelope ? (flags & ~(uint32)kParamConstant) | kEnvelopeShown
								 : (flags & ~kEnvelopeShown) | kParamConstant;
				int32 tick = 0;
				float value = 0;
				(void)lane->GetPoint(0, &tick, &value);
				ShowMode(LiveSlider(message), envelope, value);
				track->InvalidateAll();
				outcome.structureChangedToAll = true;
				undo = "Midi controller envelope mode changed";
				break;
			}
			case FourCC('m', 'c', 'S', '!'):
				// Shown or not, kept with the song without a version.
				flags = state > 0 ? flags | kEnvelopeShown : flags & ~kEnvelopeShown;
				outcome.structureChangedToOthers = true;
				edit.MarkChanged();
				break;
			default:
				break;
		}
		if (send)
			Editor()->SendControllerValue(track, lane, sent);
		if (undo != nullptr)
			edit.Record(undo);
	}
	return outcome;
}

ListMessageOutcome HandleVariationMessage(SongEdit& edit, const PMessage* message,
	Modificator* variation, const VariationOwner& owner)
{
	ListMessageOutcome outcome;
	outcome.handled = true;
	int32 parameter = -1;
	if (variation == nullptr || message->FindInt32("cont", &parameter) != P_OK || parameter < 0
		|| parameter >= variation->fCount || parameter >= kModificatorMaxParams)
		return outcome;
	const ModificatorParam definition = variation->GetParam(parameter);
	uint32& flags = variation->fParams[parameter].fFlags;
	const bool rerenders = (flags & kParamPublishTrackChange) != 0;
	const int32 state = message->GetInt32("state");
	const char* undo = nullptr;
	switch (message->what) {
		case FourCC('p', 'c', 't', 'e'): {
			const bool envelope = state > 0;
			if (envelope)
				flags = (flags & ~(uint32)kParamConstant) | kEnvelopeShown;
			else {
				flags &= ~kEnvelopeShown;
				if ((definition.fStyle & kParamStyleSetConstant) != 0)
					flags |= kParamConstant;
			}
			ShowMode(LiveSlider(message), envelope, ParameterPointValue(variation, parameter, 0));
			Invalidate(owner);
			outcome.structureChangedToAll = true;
			undo = owner.texts->modeChanged;
			break;
		}
		case FourCC('p', 'c', 'S', '!'):
			// Shown or not, kept with the song without a version.
			flags = state > 0 ? flags | kEnvelopeShown : flags & ~kEnvelopeShown;
			outcome.structureChangedToOthers = true;
			edit.MarkChanged();
			break;
		case FourCC('p', 'c', '!', '!'):
			SetParameterPointValue(variation, parameter, 0, message->GetFloat("value"));
			flags |= kParamChangedByUser;
			Invalidate(owner);
			if (rerenders) {
				outcome.trackContentsChanged = true;
				RedrawFunctionDisplays(variation);
			}
			if (message->GetInt32("event") != 0)
				undo = owner.texts->valueDragged;
			break;
		case FourCC('p', 'c', 't', 'c'):
		case FourCC('p', 'c', 't', 'm'):
			SetParameterPointValue(variation, parameter, 0,
				message->what == FourCC('p', 'c', 't', 'm')
					? message->GetFloat("val")
					: (state != 0 ? definition.fMaximum : definition.fMinimum));
			Invalidate(owner);
			outcome.trackContentsChanged = rerenders;
			undo = owner.texts->valueChosen;
			break;
		default:
			outcome.handled = false;
			break;
	}
	if (undo != nullptr)
		edit.Record(undo);
	return outcome;
}

bool IsVariationCode(uint32 what)
{
	return what == FourCC('p', 'c', '!', '!') || what == FourCC('p', 'c', 't', 'e')
		|| what == FourCC('p', 'c', 'S', '!') || what == FourCC('p', 'c', 't', 'c')
		|| what == FourCC('p', 'c', 't', 'm');
}

}  // namespace

ListMessageOutcome HandleTrackListMessage(const PMessage* message)
{
	ListMessageOutcome outcome;
	if (message == nullptr)
		return outcome;
	const bool lane = message->what == FourCC('m', 'c', '!', '!')
		|| message->what == FourCC('m', 'c', 't', 'e')
		|| message->what == FourCC('m', 'c', 'S', '!');
	if (!lane && !IsVariationCode(message->what))
		return outcome;
	outcome.handled = true;
	Track* track = nullptr;
	if (Editor() == nullptr || message->FindPointer("track", &track) != P_OK)
		return outcome;
	if (lane)
		return HandleLaneMessage(message, track);

	SongEdit edit;
	int32 index = -1;
	if (!edit.IsOpen() || !IsTrackOfOpenComposition(track)
		|| message->FindInt32("ctrl", &index) != P_OK)
		return outcome;
	return HandleVariationMessage(edit, message, track->EnvelopeAt(index), {track, &kTrackTexts});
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
	SongEdit edit;
	return HandleVariationMessage(edit, message, current->GetVariation(index),
		{current->GetTrack(), &kPhraseTexts});
}
