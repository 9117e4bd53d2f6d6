// The composition-wide forms of the placement operations: each runs the track form on every
// track, and the range edits move the global phrase envelope with the placements.
#include "Composition.h"

#include "framework/PLocker.h"
#include "phrases/PlacedPhrase.h"

#include "Track.h"

// Moves the other composition's structure and placements into this one by exchange, not by
// copying. The root units are swapped before the track counts are compared, so with differing
// counts only the structure changes hands. Tracks are paired by index, not by ID.
void Composition::AdoptContents(Composition* other)
{
	if (other == nullptr || other == this)
		return;
	WillChange();
	ExchangeRootUnits(other);
	if (other->CountTracks() != CountTracks())
		return;
	for (int32 i = 0; i < CountTracks(); i++) {
		Track* track = TrackAt(i);
		Track* source = other->TrackAt(i);
		track->RemovePhrasesInRange(0, kSongEndTick);
		// The pointers are copied before the source track lets go of its placements; from then on
		// this loop owns each one and must either hand it to the track or delete it.
		PList placements(*source->Phrases());
		source->DetachAllPhrases();
		for (int32 p = 0; p < placements.CountItems(); p++) {
			PlacedPhrase* placement = static_cast<PlacedPhrase*>(placements.ItemAt(p));
			// Repeat copies are made anew for this structure.
			if (placement->RepeatSource() != nullptr) {
				delete placement;
				continue;
			}
			(void)placement->SetLinkedOriginal(nullptr, kLinkGhost);
			// A result of 0 means the track did not take the placement, so it is still owned here.
			if (track->AddPhrase(placement, placement->GetPosition()) == 0)
				delete placement;
		}
	}
}

void Composition::ShiftAfter(int32 tick, int32 delta)
{
	WillChange();
	for (int32 i = 0; i < CountTracks(); i++)
		TrackAt(i)->ShiftPhrasesAfter(tick, delta);
	GlobalPhraseEnvelope()->ShiftEnvelopeAfter(0, tick, delta);
}

void Composition::DeleteTimeRange(int32 firstTick, int32 length)
{
	WillChange();
	for (int32 i = 0; i < CountTracks(); i++)
		TrackAt(i)->DeleteTimeRange(firstTick, length);
	GlobalPhraseEnvelope()->CutEnvelopeAfter(0, firstTick, length);
}

// Works on the tracks alone: unlike a shift or a cut, it leaves the global phrase envelope as it
// is.
void Composition::DuplicateRangeAsGhosts(int32 firstTick, int32 length)
{
	WillChange();
	for (int32 i = 0; i < CountTracks(); i++)
		TrackAt(i)->DuplicateRangeAsGhosts(firstTick, length);
}

void Composition::SwapAdjacentRanges(int32 a, int32 aLength, int32 b, int32 bLength)
{
	WillChange();
	for (int32 i = 0; i < CountTracks(); i++)
		TrackAt(i)->SwapAdjacentRanges(a, aLength, b, bLength);
}

void Composition::AnchorPhrasesToLines()
{
	WillChange();
	for (int32 i = 0; i < CountTracks(); i++)
		TrackAt(i)->AnchorPhrasesToLines();
}

void Composition::RepositionAnchoredPhrases()
{
	PAutoLocker renderLocker(&fRenderLock);
	// Anchors are resolved against the structure, so its layout must be current before the first
	// track is repositioned.
	UpdateStructure();
	for (int32 i = 0; i < CountTracks(); i++)
		TrackAt(i)->RepositionAnchoredPhrases();
}

void Composition::UpdateRepeatCopies()
{
	for (int32 i = 0; i < CountTracks(); i++)
		TrackAt(i)->UpdateRepeatCopies();
}

// Returns the sum of what the tracks report as cleared; with a null exception no track is spared.
int32 Composition::ClearPhraseMarksExcept(const Track* except)
{
	int32 cleared = 0;
	for (int32 i = 0; i < CountTracks(); i++) {
		if (TrackAt(i) != except)
			cleared += TrackAt(i)->ClearPhraseMarks();
	}
	return cleared;
}

bool Composition::UpdateAudioPhraseLengths()
{
	// The conversions below between ticks and frames read the tempo map, so it is rebuilt first.
	BuildTempoMap();
	bool found = false;
	for (int32 i = 0; i < CountTracks(); i++) {
		Track* track = TrackAt(i);
		if (track->Kind() != kTrackKindAudio)
			continue;
		for (int32 p = 0; p < track->CountPhrases(); p++) {
			PlacedPhrase* placement = track->PhraseAt(p);
			found = true;
			int32 position = placement->GetPosition();
			int64 start = TickToTime(position);
			// The end is converted back to a tick, since tempo may change under the audio: a start
			// at frame 44100 with 22050 frames ends at frame 66150, and if that is tick 1480 for a
			// position of 1000, the length is 480.
			int32 length = TimeToTick(start + placement->GetPhrase()->Frames()) - position;
			placement->GetPhrase()->SetLength(length);
			placement->SetLength(length);
		}
	}
	return found;
}

// The result tells whether there is an audio placement at all, not whether its file could be
// loaded.
bool Composition::UpdateAudioPhraseTempo()
{
	bool found = false;
	for (int32 i = 0; i < CountTracks(); i++) {
		Track* track = TrackAt(i);
		if (track->Kind() != kTrackKindAudio)
			continue;
		for (int32 p = 0; p < track->CountPhrases(); p++) {
			PlacedPhrase* placement = track->PhraseAt(p);
			found = true;
			// A file that cannot be read leaves the placement silent; its name is kept.
			(void)placement->GetPhrase()->LoadAudioFile(TempoAt(placement->GetPosition()));
		}
	}
	BuildTempoMap();
	return found;
}

void Composition::SetPhraseEnvelopeMode(int32 mode)
{
	fPhraseEnvelopeMode = mode;
	// Only mode 1 needs envelopes in the tracks; one that a track already has is kept.
	if (mode != 1)
		return;
	for (int32 i = 0; i < CountTracks(); i++) {
		if (!TrackAt(i)->HasOwnPhraseEnvelope())
			TrackAt(i)->CopyGlobalPhraseEnvelope();
	}
}
