// One note event of a phrase: onset, length, level, flags and an absolute key or a chord-, scale-
// or semitone-relative note; a plain record copied byte for byte.
#pragma once

#include "framework/PTypes.h"

// Event flags
enum {
	kEventChordForm = 0x1,
	kEventScaleForm = 0x2,
	kEventExtendedForm = 0x4,
	kEventSemitoneForm = 0x8,
	kEventOffsetSemitones = 0x10,
	kEventOffsetOntoScale = 0x20,
	kEventOffsetScaleSteps = 0x40,
	kEventBassForm = 0x80,
	kEventStrict = 0x100,
	kEventFromTop = 0x200,
	kEventSelected = 0x400,
	kEventGenerated = 0x800,
	kEventResolvedBeyond = 0x2000,
	kEventAbsoluteForm = 0x4000,
	kEventCachedKey = 0x8000,
	kEventTie = 0x10000,
};

// The bits that make up a note's form, and the offset unit bits.
constexpr uint32 kEventFormMask = 0x43FF;
constexpr uint32 kEventOffsetUnitMask = 0x70;

// The note kinds the note editors offer, by a note's flags: chord 0, scale 1, bass 2, absolute
// 3; a note of none of them reads as a chord note.
constexpr int32 EventNoteKind(uint32 flags)
{
	if ((flags & kEventChordForm) != 0)
		return 0;
	if ((flags & kEventScaleForm) != 0)
		return 1;
	if ((flags & kEventBassForm) != 0)
		return 2;
	if ((flags & kEventAbsoluteForm) != 0)
		return 3;
	return 0;
}

// The offset units they offer: scale steps 0, semitones 1, semitones snapped onto the scale 2;
// none reads as scale steps.
constexpr int32 EventOffsetUnit(uint32 flags)
{
	if ((flags & kEventOffsetScaleSteps) != 0)
		return 0;
	if ((flags & kEventOffsetSemitones) != 0)
		return 1;
	if ((flags & kEventOffsetOntoScale) != 0)
		return 2;
	return 0;
}

// The key of a note that cannot be resolved.
constexpr int16 kUnresolvedKey = -1000;

// Accent levels of the level code.
constexpr int8 kAccentStrong = -1;
constexpr int8 kAccentMedium = -2;
constexpr int8 kAccentWeak = -3;

// Resolution's harmony classes.
enum {
	kHarmonyNeither = 0,
	kHarmonyScaleNote = 1,
	kHarmonyChordTone = 2,
};

constexpr int32 kEventConnectionWords = 3;
constexpr int32 kEventEditorMarks = 2;
constexpr int32 kEventEditorWords = 2;

struct PhraseEvent {
	// Defined below, where the compiler sees it: whole arrays of events are made at once.
	PhraseEvent();

	// Initialises count consecutive events in place.
	static void ConstructArray(PhraseEvent* events, int32 count);

	// Whether this event and other denote the same note, for merging overlaps; the octave is
	// not compared.
	bool IsSameNote(const PhraseEvent& other) const;

	int32 End() const { return fStart + fLength; }
	// The onset before a variation moved it off the grid.
	int32 GridPosition() const { return fStart - fGridOffset; }

	// Ticks from the start of the phrase; may be negative.
	int32 fStart;
	int32 fGridOffset;
	// Ticks; -1 for an open-ended note that its placement closes.
	int32 fLength;
	// 0.0 .. 1.0
	float fLevel;
	uint32 fFlags;
	// Written by resolution; only 0..127 sounds.
	int16 fKey;
	// The key before conversion to relative form; valid with kEventCachedKey.
	int16 fCachedKey;
	// -1 when unset.
	int32 fLinkWord;
	// 0 when unset.
	int32 fConnectionWords[kEventConnectionWords];
	// Chord-tone, scale-degree or extended index, semitone number, or the MIDI key.
	int8 fIndex;
	int8 fOffset;
	int8 fOctave;
	// Velocity 1..127, or an accent level kAccentStrong .. kAccentWeak.
	int8 fLevelCode;
	uint8 fHarmonyClass;
	// Working state of the phrase editor; never stored.
	uint8 fEditorMarks[kEventEditorMarks];
	void* fEditorWords[kEventEditorWords];
};

inline PhraseEvent::PhraseEvent() :
	fStart(0),
	fGridOffset(0),
	fLength(0),
	fLevel(0.0f),
	fFlags(0),
	fKey(0),
	fCachedKey(0),
	fLinkWord(-1),
	fConnectionWords{0, 0, 0},
	fIndex(0),
	fOffset(0),
	fOctave(0),
	fLevelCode(0),
	fHarmonyClass(0),
	fEditorMarks{0, 0},
	fEditorWords{nullptr, nullptr}
{
}

// The sort order of events: start, then index, offset and octave, each ascending; -1, 0 or 1.
int32 ComparePhraseEvents(const PhraseEvent& a, const PhraseEvent& b);
