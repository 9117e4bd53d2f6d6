// Fixtures shared by the placed-phrase tests: a track, an event buffer, chords and scales.
#pragma once

#include <cstdint>
#include <vector>

#include "music/Chord.h"
#include "music/Instrument.h"
#include "music/Scale.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"

// A chord sounding exactly the given keys (the first gives root and octave).
inline Chord ChordOfKeys(std::vector<int16> keys)
{
	Chord chord;
	chord.Set("test", (int32)keys.size(), keys.data(), kKeyboardChord, kChordNoBass, true);
	return chord;
}

inline Scale MajorScale(int32 root = 0)
{
	static const int16 kIntervals[7] = {0, 2, 4, 5, 7, 9, 11};
	Scale scale("Ionian", 7, kIntervals);
	scale.SetRoot(root);
	return scale;
}

// A track with a fixed kind, instrument, and one chord and scale over the whole song.
class FakeTrack : public PlacementTrack {
public:
	int32 Kind() const override { return fKind; }
	const Instrument* GetInstrument() const override
	{
		return fHasInstrument ? &fInstrument : nullptr;
	}
	void BuildContextForPlacement(PlacedPhrase* placement, const uint32** tags,
		const uint32** values) override
	{
		fContextPlacement = placement;
		fContextCalls++;
		*tags = fTags;
		*values = fValues;
	}
	bool ChordAndScaleAt(int32 tick, Chord* chord, Scale* scale) override
	{
		fAskedTick = tick;
		if (!fHasHarmony)
			return false;
		*chord = fChord;
		*scale = fScale;
		return true;
	}
	void ValidatePhrases() override { fValidations++; }
	void InvalidateAll() override { fInvalidations++; }

	int32 fKind = kTrackKindNone;
	bool fHasInstrument = false;
	Instrument fInstrument;
	bool fHasHarmony = true;
	Chord fChord = ChordOfKeys({60, 64, 67});
	Scale fScale = MajorScale();
	uint32 fTags[2] = {FourCC('b', 'p', 'b', ' '), 0};
	uint32 fValues[2] = {4, 0};
	PlacedPhrase* fContextPlacement = nullptr;
	int32 fContextCalls = 0;
	int32 fAskedTick = -1;
	int32 fValidations = 0;
	int32 fInvalidations = 0;
};

struct SinkEvent {
	int32 fTick;
	uint8 fStatus;
	uint32 fValue;
	uint16 fKey;

	bool operator==(const SinkEvent& other) const
	{
		return fTick == other.fTick && fStatus == other.fStatus && fValue == other.fValue
			&& fKey == other.fKey;
	}
};

// Keeps the events in tick order, a note-off before the events already at its tick.
class RecordingSink : public NoteEventSink {
public:
	void AddAtTick(int32 tick, uint8 status, uint32 value, uint16 key) override
	{
		SinkEvent event = {tick, status, value, key};
		size_t at = 0;
		if (status == 128) {
			while (at < fEvents.size() && fEvents[at].fTick < tick)
				at++;
		} else {
			while (at < fEvents.size() && fEvents[at].fTick <= tick)
				at++;
		}
		fEvents.insert(fEvents.begin() + (std::ptrdiff_t)at, event);
	}

	std::vector<SinkEvent> fEvents;
};
