// What a placed phrase needs of its track, of the rendered event buffer and of the generators
// layer, declared here as small interfaces that the composition and generators layers implement.
#pragma once

#include "framework/PTypes.h"

class Chord;
class Instrument;
class Modificator;
class PlacedPhrase;
class Scale;

// Track kind hints.
enum {
	kTrackKindNone = 0,
	kTrackKindPercussion = 1,
	kTrackKindGuitarChords = 2,
	kTrackKindAudio = 3,
};

// Implemented by the track that owns placements. Called under the track's lock.
class PlacementTrack {
public:
	virtual ~PlacementTrack() = default;

	// One of the track kind hints.
	virtual int32 Kind() const = 0;
	// The track's instrument record, or null.
	virtual const Instrument* GetInstrument() const = 0;
	// Empties the track's own generator context and fills it for generating the placement at
	// the structure units under its position and under position + effective length - 128. The
	// arrays stay owned by the track and valid until its next call.
	virtual void BuildContextForPlacement(PlacedPhrase* placement, const uint32** tags,
		const uint32** values) = 0;
	// The chord and scale in force at a track tick (inherited along the structure); false when
	// the track has no composition, no unit lies there or the chord or scale is missing.
	virtual bool ChordAndScaleAt(int32 tick, Chord* chord, Scale* scale) = 0;
	// Re-examines the track's placements after one of them changed its length.
	virtual void ValidatePhrases() = 0;
	// Told when a placement naming the track (one of its own, or a copy made from one) changed
	// where it lies, how long it is, what it links to or how it follows its neighbours; what the
	// track made of its placements is made again.
	virtual void PlacementChanged(const PlacedPhrase* placement) { (void)placement; }
	// Told when such a placement rendered its copy anew: its keys or its events' ticks changed.
	virtual void PlacementRendered(const PlacedPhrase* placement) { (void)placement; }
	// Told when something else a placement of the track stores changed (its phrase's name, how
	// it maps its notes): what the track writes of it is written anew.
	virtual void PlacementStoredChanged(const PlacedPhrase* placement) { (void)placement; }
	// Told when a placement's edit copy may change other than by the placement's own builds of
	// it: the next commit of the track's edit copies looks at its placements again.
	virtual void PlacementEditCopyTouched(const PlacedPhrase* placement) { (void)placement; }
	// Marks the whole song for rendering again.
	virtual void InvalidateAll() = 0;
	// The length in ticks of the root section of the track's composition; 0 when the track has
	// no composition.
	virtual int32 SongLength() const { return 0; }
};

// Implemented by the track's rendered event buffer: keeps the events in tick order, a note-off
// going before the events already at its tick.
class NoteEventSink {
public:
	virtual ~NoteEventSink() = default;

	virtual void AddAtTick(int32 tick, uint8 status, uint32 value, uint16 key) = 0;
};

// Implemented by the generators layer, which installs it at start-up.
class PlacementGeneratorService {
public:
	virtual ~PlacementGeneratorService() = default;

	// Used in place of the generator on percussion tracks: makes every event of the
	// placement's source phrase a chord-root note.
	virtual void ApplyDummyGenerator(Modificator* generator, PlacedPhrase* placement) = 0;
};

// The magnet step of a render pass; runs after generation and before the variations.
class PlacementMagnet {
public:
	virtual ~PlacementMagnet() = default;

	virtual void ApplyMagnet(PlacedPhrase* placement) = 0;
};

// The installed service; null until the generators layer installs one. The caller keeps
// ownership.
void SetPlacementGeneratorService(PlacementGeneratorService* service);
PlacementGeneratorService* GetPlacementGeneratorService();
