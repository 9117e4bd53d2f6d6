// What the song player plays of a track: a render of the whole song, made anew only when
// something it holds changed since the last one.
#include "Track.h"

#include <climits>

#include "phrases/MIDIController.h"
#include "phrases/PlacedPhrase.h"
#include "platform/PlatDebug.h"

#include "PlayerEvents.h"
#include "TrackOwner.h"

std::shared_ptr<const PlayerEvents> Track::PublishPlayerEvents()
{
	P_VERIFY_NOT_REAL_TIME();
	P_VERIFY(fOwner == nullptr || fOwner->RenderLocker() == nullptr
		|| fOwner->RenderLocker()->IsLockedByCurrentThread());
	if (!Lock())
		return nullptr;
	// An audio track renders no events (and so never becomes clean); its clips follow the
	// placements.
	const bool audio = fKind == kTrackKindAudio;
	if (!audio && fDirty)
		Render(INT32_MIN, INT32_MAX, nullptr);
	const HeldOutput& held = fHeld[kPlayerHeld];
	bool current = fPlayerEvents != nullptr && held.fValid && held.fStaleFrom >= held.fStaleTo
		&& (audio || !fDirty) && !fPhrasesUnsorted && fPlayerEvents->TrackID() == fID;
	if (!current) {
		std::shared_ptr<PlayerEvents> events = std::make_shared<PlayerEvents>();
		events->SetTrackID(fID);
		if (fPhrasesUnsorted) {
			SortPhrases();
			fPhrasesUnsorted = 0;
		}
		if (audio)
			_CollectAudioClips(events.get());
		else
			_RenderPlayerEvents(events.get());
		fPlayerEvents = std::move(events);
		fHeld[kPlayerHeld] = {0, kTrackRangeEnd, 0, true, 0, 0};
	}
	std::shared_ptr<const PlayerEvents> result = fPlayerEvents;
	Unlock();
	return result;
}

void Track::_RenderPlayerEvents(PlayerEvents* events)
{
	// As Render writes the whole song, but for the constant lanes: their one value goes at the
	// start of every window the player plays, wherever it starts.
	for (int32 i = 0; i < fControllerLanes.CountItems(); i++) {
		const MIDIController* lane = ControllerLaneAt(i);
		if (!lane->IsConstant())
			continue;
		uint8 kind;
		uint8 value;
		uint8 key;
		lane->GetMessageBytes(lane->ValueAt(0), &kind, &value, &key);
		events->AddWindowStartEvent(kind, value, key);
	}
	fLaneEvents.Clear();
	_RenderLanePoints(0, kTrackRangeEnd, false, 0, &fLaneEvents);

	EventBuffer* buffer = events->MutableEvents();
	buffer->BeginBatch();
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		if (placement->GetPosition() >= kTrackRangeEnd)
			break;
		// One pass over the whole song, from nothing sounding.
		placement->ForgetSoundingNotes(kSoundingForPlayer);
		placement->RenderMidi(0, kTrackRangeEnd, buffer, kSoundingForPlayer);
	}
	buffer->EndBatch();
	(void)buffer->MergeEarlier(fLaneEvents);
	fLaneEvents.Clear();
	events->IndexSoundingNotes();
}

void Track::_CollectAudioClips(PlayerEvents* events)
{
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		// A linked copy plays its original's audio.
		const PlacedPhrase* audio =
			placement->RootOriginal() != nullptr ? placement->RootOriginal() : placement;
		const Phrase* phrase = audio->GetPhrase();
		if (phrase->Samples() == nullptr || phrase->Frames() <= 0)
			continue;
		events->AddAudioClip(PlayerAudioClip{placement->GetPosition(), phrase->SharedSamples(),
			phrase->Channels(), phrase->Frames()});
	}
	events->SetAudioGain(EnvelopeAt(0));
}
