// The chord-generator and metronome fills of a track.
#include "TrackFill.h"

#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PList.h"
#include "generators/PhraseDB.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"

namespace {

// Ticks in one beat: a line of 1024 ticks holds four beats, so its clicks start at 0, 256, 512 and
// 768.
constexpr int32 kBeatTicks = 256;
constexpr int32 kClickLength = 64;
constexpr int16 kClickKey = 48;

void EmptyTrack(Track* track)
{
	track->RemovePhrasesInRange(0, kTrackRangeEnd);
}

}  // namespace

void AddChordGeneratorTrack(Composition* composition, Track* track, bool linkCopies)
{
	if (composition == nullptr || track == nullptr)
		return;
	PAutoLocker trackLock(track->Locker());
	EmptyTrack(track);
	PList leaves;
	composition->CollectLeafUnits(&leaves);
	Phrase phrase;
	if (gPhraseDB != nullptr)
		(void)gPhraseDB->CopyPhraseByName("Chord Generator", &phrase);
	// The first placement the track accepted, which need not be that of the first leaf: a refused
	// one is deleted below and must never become the original of a ghost.
	PlacedPhrase* first = nullptr;
	for (int32 i = 0; i < leaves.CountItems(); i++) {
		const StructureUnit* unit = static_cast<StructureUnit*>(leaves.ItemAt(i));
		PlacedPhrase* placement = new PlacedPhrase(&phrase);
		placement->SetResizeMode(kResizeSustain);
		placement->SetCustomLength(unit->fLength);
		if (linkCopies && first != nullptr)
			(void)placement->SetLinkedOriginal(first, kLinkGhost);
		// A return of 0 means the track did not take the placement, so it still belongs to this
		// loop. Once accepted it is the track's and must not be deleted here.
		if (track->AddPhrase(placement, unit->fStart) == 0) {
			delete placement;
			continue;
		}
		if (first == nullptr)
			first = placement;
	}
}

void AddMetronomeTrack(Composition* composition, Track* track, const Instrument* instrument)
{
	if (composition == nullptr || track == nullptr)
		return;
	{
		PAutoLocker trackLock(track->Locker());
		EmptyTrack(track);
		int32 tick = 0;
		// Walks line by line, each step starting where the last line ended. The length test ends
		// the walk at an empty line, which would otherwise leave tick in place and loop forever.
		for (StructureUnit* line = composition->UnitAt(tick, kUnitDepthLine);
			 line != nullptr && line->fLength > 0;
			 line = composition->UnitAt(tick, kUnitDepthLine)) {
			if (line->IsReal()) {
				PlacedPhrase* placement = new PlacedPhrase;
				Phrase* phrase = placement->GetPhrase();
				phrase->SetLength(line->fLength);
				phrase->SetFlags(kPhraseFixedOutput);
				int32 beatsPerBar = line->InheritedBeatsPerBar();
				// Keeps the modulo below from dividing by zero; with 1, each click is a strong
				// one.
				if (beatsPerBar < 1)
					beatsPerBar = 1;
				// The integer division drops a partial beat: a line of 1100 ticks gets 4 clicks,
				// and its last 76 ticks stay silent.
				for (int32 beat = 0; beat < line->fLength / kBeatTicks; beat++) {
					PhraseEvent event;
					event.fStart = beat * kBeatTicks;
					event.fLength = kClickLength;
					event.fLevel = 1.0f;
					event.fFlags = kEventAbsoluteForm;
					event.fKey = kClickKey;
					event.fIndex = (int8)kClickKey;
					// Beats are counted from the start of the line, not of the song: with 3 beats
					// per bar, beats 0, 3 and 6 are strong, and the next line starts strong again.
					event.fLevelCode = beat % beatsPerBar == 0 ? kAccentStrong : kAccentWeak;
					phrase->AddEvent(event);
				}
				(void)placement->SetLength(line->fLength);
				placement->SetResizeMode(kResizeScale);
				if (track->AddPhrase(placement, line->fStart) == 0)
					delete placement;
			}
			// Lines that are not real get no placement but still move the walk on.
			tick = line->fStart + line->fLength;
		}
	}
	track->SetKind(kTrackKindPercussion);
	track->SetName("Metronome");
	if (instrument != nullptr)
		track->SetInstrument(instrument);
}
