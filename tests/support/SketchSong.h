// Songs that the tests and benchmarks of the editor write for it to open: the structure of one
// fragment at 120 beats a minute in 4/4, placements of notes of absolute keys, and a long song of
// beats on many tracks.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PStringUtils.h"
#include "music/Database.h"
#include "music/Instrument.h"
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

// A song of beats over tracks x bars, saved to path: every track on a channel of its own (the
// drum channel left out, channels shared past fifteen tracks) with a placement of four bars every
// four bars, a note on every beat, and on every other track on every half beat, over two octaves
// and a half. Track t plays instruments[t % size] when instruments are given, each a group and a
// name (a MIDI description: the file keeps only those), else the default instrument. Each pair of
// heights gives a track, by its index, the height of lane a user dragged it to.
inline status_t SaveBeatSong(const char* path, const char* name, int32 tracks, int32 bars,
	const std::vector<std::pair<std::string, std::string>>& instruments = {},
	const std::vector<std::pair<int32, int32>>& heights = {})
{
	constexpr int32 kBeatTicks = 256;
	constexpr int32 kBarTicks = 4 * kBeatTicks;
	Composition song;
	OutlineSketchSong(&song, name, bars * kBarTicks);
	// The tracks' descriptions point at their records until the song is written.
	std::vector<std::unique_ptr<DBRecord>> records;
	for (int32 t = 0; t < tracks; t++) {
		Instrument instrument;
		if (!instruments.empty()) {
			const auto& named = instruments[(size_t)t % instruments.size()];
			records.push_back(std::make_unique<DBRecord>());
			StrCopy(records.back()->fGroupPath, named.first.c_str());
			StrCopy(instrument.fName, named.second.c_str());
			instrument.fRecord = records.back().get();
			instrument.fKind = kInstrumentKindMIDI;
		}
		Track* track = song.AddTrack(instruments.empty() ? nullptr : &instrument);
		for (const auto& [index, height] : heights)
			if (index == t)
				track->SetHeight(height);
		const int32 channel = t % 15;
		track->SetMidiChannel((uint8)(channel < 9 ? channel + 1 : channel + 2));
		const int32 step = t % 2 == 0 ? kBeatTicks : kBeatTicks / 2;
		for (int32 bar = 0; bar < bars; bar += 4) {
			std::vector<SketchNote> notes;
			for (int32 tick = 0, n = 0; tick < 4 * kBarTicks; tick += step, n++)
				notes.push_back({tick, step * 3 / 4, 48 + (t * 5 + bar + n * 7) % 30});
			(void)PlaceSketchNotes(track, bar * kBarTicks, 4 * kBarTicks, notes, 0.6f, 80);
		}
	}
	return song.Save(path);
}
