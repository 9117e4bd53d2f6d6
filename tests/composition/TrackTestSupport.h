// Fixtures of the track tests: a small document that owns tracks over a song structure, and
// helpers that build units, chords and placed phrases.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "composition/SongStructure.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "composition/TrackOwner.h"
#include "music/Chord.h"
#include "music/Scale.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

namespace tracktest {

constexpr int32 kBeat = 256;

class TestStructure : public SongStructure {
protected:
	void InvalidateTrackRange(int32, int32) override {}
};

// Owns the structure and whatever tracks the test appends.
class FakeOwner : public TrackOwner {
public:
	~FakeOwner() override
	{
		for (Track* track : fTracks)
			delete track;
	}

	SongStructure* Structure() override { return &fStructure; }
	TempoMap* GetTempoMap() override { return fTempoMap; }
	int32 CountTracks() const override { return (int32)fTracks.size(); }
	Track* TrackAt(int32 index) const override
	{
		return index >= 0 && index < (int32)fTracks.size() ? fTracks[(size_t)index] : nullptr;
	}
	int32 RenderBufferIndex() const override { return fRenderIndex; }
	Modificator* GlobalPhraseEnvelope() override { return fGlobalEnvelope; }
	bool IsLiveChordInput() const override { return false; }
	uint8 FreeMidiChannel(int32, const char*, const VstInstance*) override { return fFreeChannel; }
	int32 InstanceOrdinal(const VstInstance*) override { return fOrdinal; }
	int32 InstanceFileHandle(const VstInstance* instance) override
	{
		for (size_t i = 0; i < fFileInstances.size(); i++) {
			if (fFileInstances[i] == instance)
				return (int32)i + 1;
		}
		return 0;
	}
	void RenderRange(int32 from, int32 to) override
	{
		for (Track* track : fTracks)
			track->Render(from, to, track->CurrentEventBuffer());
	}

	Track* AddTrack(const Instrument* instrument = nullptr)
	{
		Track* track = new Track((int32)fTracks.size(), instrument, this, false);
		fTracks.push_back(track);
		return track;
	}

	TestStructure fStructure;
	std::vector<Track*> fTracks;
	int32 fRenderIndex = 0;
	Modificator* fGlobalEnvelope = nullptr;
	TempoMap* fTempoMap = nullptr;
	uint8 fFreeChannel = 1;
	int32 fOrdinal = 0;
	// The instances a file being written names, numbered from 1 in this order.
	std::vector<const VstInstance*> fFileInstances;
};

// A chord sounding exactly the given keys (the first gives root and octave).
inline Chord ChordOfKeys(std::vector<int16> keys)
{
	Chord chord;
	chord.Set("test", (int32)keys.size(), keys.data(), kKeyboardChord, kChordNoBass, true);
	return chord;
}

inline Scale MajorScale()
{
	static const int16 kIntervals[7] = {0, 2, 4, 5, 7, 9, 11};
	return Scale("Ionian", 7, kIntervals);
}

// Appends a leaf to parent with the length, chord and (when given) scale.
inline StructureUnit* AddUnit(StructureUnit* parent, const char* name, int32 length,
	const Chord* chord = nullptr, const Scale* scale = nullptr)
{
	StructureUnit* unit = new StructureUnit;
	unit->SetName(name);
	unit->fLength = length;
	if (chord != nullptr)
		unit->fChord = *chord;
	if (scale != nullptr)
		unit->fScale = *scale;
	parent->AppendChild(unit);
	return unit;
}

// Root with a C major scale; one verse, one line, and one fragment per chord, each of the length.
inline void BuildSong(SongStructure* structure, const std::vector<Chord>& chords, int32 length)
{
	StructureUnit* root = structure->RootUnit();
	Scale scale = MajorScale();
	root->fScale = scale;
	StructureUnit* verse = AddUnit(root, "Verse1", 0);
	StructureUnit* line = AddUnit(verse, "Line1", 0);
	for (size_t i = 0; i < chords.size(); i++) {
		char name[2] = {(char)('A' + i), '\0'};
		AddUnit(line, name, length, &chords[i]);
	}
	structure->InvalidateStructure();
	structure->UpdateStructure();
}

inline PhraseEvent ChordNote(int32 start, int32 length, int8 index, float level = 1.0f)
{
	PhraseEvent event;
	event.fStart = start;
	event.fLength = length;
	event.fFlags = kEventChordForm;
	event.fIndex = index;
	event.fLevel = level;
	return event;
}

// A placement of an ordinary phrase of the events at the position.
inline PlacedPhrase* NewPlacement(int32 position, int32 length,
	const std::vector<PhraseEvent>& events)
{
	Phrase phrase;
	phrase.SetName("Test");
	phrase.SetLength(length);
	for (const PhraseEvent& event : events)
		phrase.AddEvent(event);
	PlacedPhrase* placement = new PlacedPhrase(&phrase);
	placement->SetPosition(position);
	return placement;
}

// The keys of the rendered copy, in event order.
inline std::vector<int32> RenderedKeys(PlacedPhrase* placement)
{
	std::vector<int32> keys;
	const Phrase* rendered = placement->GetRendered();
	for (int32 i = 0; i < rendered->CountEvents(); i++)
		keys.push_back(rendered->Events()[i].fKey);
	return keys;
}

}  // namespace tracktest
