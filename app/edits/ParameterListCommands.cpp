// The list rows' changes of the controller lanes and variations.
#include "ParameterListCommands.h"

#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"

namespace {

// A parameter whose envelope the song view draws in a lane.
constexpr uint32 kEnvelopeShown = kParamRecordArmed;

// The version texts of the two owners.
struct VersionTexts {
	const char* modeChanged;
	const char* valueDragged;
	const char* valueChosen;
};

const VersionTexts kTrackTexts = {"Track controller envelope mode changed",
	"*Track controller parameter changed", "Track controller changed"};
const VersionTexts kPhraseTexts = {"Phrase variation envelope mode changed",
	"*Phrase variation parameter changed", "*Phrase variation parameter changed"};

// The variations' owner: the track rendered again after a change (none for a phrase outside a
// track) and its version texts.
struct VariationOwner {
	PlacementTrack* track;
	const VersionTexts* texts;
};

void Invalidate(const VariationOwner& owner)
{
	if (owner.track != nullptr)
		owner.track->InvalidateAll();
}

// The song lock is held: the composition's track that is the pointer, null for none.
Track* TrackOfSong(Composition* song, const Track* track)
{
	for (int32 i = 0; song != nullptr && track != nullptr && i < song->CountTracks(); i++) {
		if (song->TrackAt(i) == track)
			return song->TrackAt(i);
	}
	return nullptr;
}

ListRowEffects ChangeVariation(SongEdit& edit, Modificator* variation, const VariationOwner& owner,
	const ListRowChange& change, const ListRowSteps& steps)
{
	ListRowEffects effects;
	const int32 parameter = change.parameter;
	if (variation == nullptr || parameter < 0 || parameter >= variation->fCount
		|| parameter >= kModificatorMaxParams)
		return effects;
	const ModificatorParam definition = variation->GetParam(parameter);
	uint32& flags = variation->fParams[parameter].fFlags;
	const bool rerenders = (flags & kParamPublishTrackChange) != 0;
	const char* text = nullptr;
	switch (change.what) {
		case kVariationRowEnvelopeMode: {
			const bool envelope = change.state > 0;
			if (envelope)
				flags = (flags & ~(uint32)kParamConstant) | kEnvelopeShown;
			else {
				flags &= ~kEnvelopeShown;
				if ((definition.fStyle & kParamStyleSetConstant) != 0)
					flags |= kParamConstant;
			}
			if (steps.showMode)
				steps.showMode(envelope, ParameterPointValue(variation, parameter, 0));
			Invalidate(owner);
			effects.structureChangedToAll = true;
			text = owner.texts->modeChanged;
			break;
		}
		case kVariationRowEnvelopeShown:
			// Shown or not, kept with the song without a version.
			flags = change.state > 0 ? flags | kEnvelopeShown : flags & ~kEnvelopeShown;
			effects.structureChangedToOthers = true;
			edit.MarkChanged();
			break;
		case kVariationRowValue:
			SetParameterPointValue(variation, parameter, 0, change.value);
			flags |= kParamChangedByUser;
			Invalidate(owner);
			if (rerenders) {
				effects.trackContentsChanged = true;
				if (steps.redrawDisplays)
					steps.redrawDisplays(variation);
			}
			if (change.event)
				text = owner.texts->valueDragged;
			break;
		case kVariationRowCheckBox:
		case kVariationRowChoice:
			SetParameterPointValue(variation, parameter, 0,
				change.what == kVariationRowChoice
					? change.choice
					: (change.state != 0 ? definition.fMaximum : definition.fMinimum));
			Invalidate(owner);
			effects.trackContentsChanged = rerenders;
			text = owner.texts->valueChosen;
			break;
		default:
			effects.known = false;
			break;
	}
	if (text != nullptr)
		edit.Record(text);
	return effects;
}

}  // namespace

ListRowEffects ChangeControllerLane(const Track* trackPointer, int32 laneIndex,
	const ListRowChange& change, const ListRowSteps& steps)
{
	ListRowEffects effects;
	SongEdit edit;
	Track* track = edit.IsOpen() ? TrackOfSong(edit.Song(), trackPointer) : nullptr;
	MIDIController* lane = track != nullptr ? track->ControllerLaneAt(laneIndex) : nullptr;
	if (lane == nullptr)
		return effects;
	// The lane's points and flags are written with its track.
	track->MarkContentChanged();
	uint32& flags = lane->fDefinition.fFlags;
	const char* text = nullptr;
	float sent = 0;
	bool send = false;
	switch (change.what) {
		case kLaneRowValue:
			sent = change.value;
			if (lane->CountPoints() > 0)
				lane->fEnvelope.fPoints[0].fValue = sent;
			else
				(void)lane->AddPoint(0, sent, 0, 0);
			send = true;
			if (change.event)
				text = "*Midi controller parameter changed";
			break;
		case kLaneRowEnvelopeMode: {
			const bool envelope = change.state > 0;
			flags = envelope ? (flags & ~(uint32)kParamConstant) | kEnvelopeShown
							 : (flags & ~kEnvelopeShown) | kParamConstant;
			int32 tick = 0;
			float value = 0;
			(void)lane->GetPoint(0, &tick, &value);
			if (steps.showMode)
				steps.showMode(envelope, value);
			track->InvalidateAll();
			effects.structureChangedToAll = true;
			text = "Midi controller envelope mode changed";
			break;
		}
		case kLaneRowEnvelopeShown:
			// Shown or not, kept with the song without a version.
			flags = change.state > 0 ? flags | kEnvelopeShown : flags & ~kEnvelopeShown;
			effects.structureChangedToOthers = true;
			edit.MarkChanged();
			break;
		default:
			effects.known = false;
			break;
	}
	if (send && Editor() != nullptr)
		Editor()->SendControllerValue(track, lane, sent);
	if (text != nullptr)
		edit.Record(text);
	return effects;
}

ListRowEffects ChangeTrackVariation(const Track* trackPointer, int32 variationIndex,
	const ListRowChange& change, const ListRowSteps& steps)
{
	SongEdit edit;
	Track* track = edit.IsOpen() ? TrackOfSong(edit.Song(), trackPointer) : nullptr;
	if (track == nullptr)
		return ListRowEffects();
	return ChangeVariation(edit, track->EnvelopeAt(variationIndex), {track, &kTrackTexts}, change,
		steps);
}

ListRowEffects ChangePhraseVariation(PlacedPhrase* placement, int32 variationIndex,
	const ListRowChange& change, const ListRowSteps& steps)
{
	if (placement == nullptr)
		return ListRowEffects();
	// Nested in the caller's edit when it has one: that edit stores the version.
	SongEdit edit;
	return ChangeVariation(edit, placement->GetVariation(variationIndex),
		{placement->GetTrack(), &kPhraseTexts}, change, steps);
}

float ParameterPointValue(const Modificator* modificator, int32 parameter, int32 index)
{
	int32 tick = 0;
	float value = 0;
	if (modificator == nullptr
		|| modificator->GetEnvelopePoint(parameter, index, &tick, &value) != P_OK)
		return 0;
	return value;
}

void SetParameterPointValue(Modificator* modificator, int32 parameter, int32 index, float value)
{
	ParamEnvelope* envelope =
		modificator != nullptr ? modificator->EditEnvelope(parameter) : nullptr;
	if (envelope == nullptr || index < 0)
		return;
	if (index < envelope->fCount)
		envelope->fPoints[index].fValue = value;
	else if (index == envelope->fCount)
		(void)modificator->AppendEnvelopePoint(parameter, index, value);
}
