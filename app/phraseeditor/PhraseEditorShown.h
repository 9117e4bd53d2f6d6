// The walk over the placements a piano roll shows, and what it reads of their tracks and
// compositions; for the element's own files.
#pragma once

#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "phrases/PlacedPhrase.h"

#include "PhraseEditorElement.h"

// Calls visit(placement, track) for every shown placement: the placements of every track of
// the element's track list in track and position order when the list is not empty (track never
// null), else the element's own placements (track null).
template <typename Visit>
void ForEachShownPhrase(const PhraseEditorElement& element, Visit visit)
{
	const int32 tracks = element.CountTracks();
	if (tracks == 0) {
		for (int32 i = 0; i < element.CountPhrases(); i++)
			visit(element.PhraseAt(i), (Track*)nullptr);
		return;
	}
	for (int32 t = 0; t < tracks; t++) {
		Track* track = element.TrackAt(t);
		for (int32 i = 0; i < track->CountPhrases(); i++)
			visit(track->PhraseAt(i), track);
	}
}

// The track of a placement: the composition layer's track behind its placement interface.
inline Track* TrackOfPlacement(const PlacedPhrase* placement)
{
	return placement != nullptr ? dynamic_cast<Track*>(placement->GetTrack()) : nullptr;
}

// The composition a track belongs to; null for a track of no composition or of another owner.
inline Composition* CompositionOfTrack(const Track* track)
{
	return track != nullptr ? dynamic_cast<Composition*>(track->Composition()) : nullptr;
}

// The phrase-envelope mode of the track's composition, 0 without one.
inline int32 PhraseEnvelopeModeOf(const Track* track)
{
	const Composition* composition = CompositionOfTrack(track);
	return composition != nullptr ? composition->PhraseEnvelopeMode() : 0;
}

// Audio, line and freehand phrases: they have no resize handle of their own.
inline bool IsShapedPhrase(const Phrase* source)
{
	return (source->Flags() & (kPhraseAudio | kPhraseLine | kPhraseFreehandLine)) != 0;
}
