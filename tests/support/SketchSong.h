// Songs that the tests and benchmarks of the editor write for it to open: the structure of one
// fragment at 120 beats a minute in 4/4, and placements of notes of absolute keys.
#pragma once

#include <vector>

#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

// One note: ticks and a MIDI key.
struct SketchNote {
	int32 start;
	int32 length;
	int32 key;
};

// The song's name, 120 beats a minute in 4/4, and one fragment "AA" of lengthTicks in the line
// "Line 1" of the section "Verse 1".
inline void OutlineSketchSong(Composition* song, const char* name, int32 lengthTicks)
{
	song->SetName(name);
	StructureUnit* root = song->RootUnit();
	root->fTempo = 120.0f;
	root->fBeatsPerBar = 4;
	StructureUnit* verse = new StructureUnit();
	verse->SetName("Verse 1");
	root->AppendChild(verse);
	StructureUnit* line = new StructureUnit();
	line->SetName("Line 1");
	verse->AppendChild(line);
	StructureUnit* bars = new StructureUnit();
	bars->SetName("AA");
	bars->fLength = lengthTicks;
	line->AppendChild(bars);
	song->InvalidateStructure();
}

// A placement of lengthTicks at tick on the track holding the notes at the level and velocity
// given; false when the track refused it.
inline bool PlaceSketchNotes(Track* track, int32 tick, int32 lengthTicks,
	const std::vector<SketchNote>& notes, float level = 0.8f, int32 velocity = 100)
{
	PlacedPhrase* placement = new PlacedPhrase();
	placement->GetPhrase()->SetLength(lengthTicks);
	for (const SketchNote& note : notes) {
		PhraseEvent event;
		event.fStart = note.start;
		event.fLength = note.length;
		event.fKey = (int16)note.key;
		event.fIndex = (int8)event.fKey;
		event.fFlags = kEventAbsoluteForm;
		event.fLevel = level;
		event.fLevelCode = (int8)velocity;
		placement->GetPhrase()->AddEvent(event);
	}
	placement->SetLength(lengthTicks);
	if (track->AddPhrase(placement, tick) != 0)
		return true;
	delete placement;
	return false;
}
