// The chord value type: a root with up to 32 intervals, bass, octave, inversion and voicing state.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class ChunkStream;
class PList;
class Scale;

constexpr int32 kChordNameSize = 32;
constexpr int32 kChordShortNamesSize = 64;
constexpr int32 kChordTextSize = 64;
constexpr int32 kChordMaxNotes = 32;
constexpr int32 kInversionPatternSize = 64;

constexpr int32 kChordNoBass = -1;
constexpr int32 kChordNoOctave = -1;
// The saved octave while voice leading is off.
constexpr int32 kChordNothingSaved = -10;
// The octave a chord sounds in when one is switched on.
constexpr int32 kChordDefaultOctave = 5;
// What a stored chord can hold: octaves up to this, keys and intervals within plus or minus this.
constexpr int32 kChordHighestOctave = 10;
constexpr int32 kChordLimitKey = 127;

// Kinds.
constexpr int32 kKeyboardChord = 0;
// The intervals of a guitar chord are absolute MIDI pitches, one per played string.
constexpr int32 kGuitarChord = 1;

// Status values and bits. The display names set the bits on scale-degree chords.
constexpr int32 kChordStatusNotInScale = 3;  // after a failed MakeScaleRelative
constexpr int32 kChordStatusOutsideScale = 0x1;
constexpr int32 kChordStatusNotHeptatonic = 0x4;
constexpr int32 kChordStatusNoTonality = 0x8;

// Notation modes of the display names (the low four bits of the mode word).
constexpr int32 kNotationNoteNames = 0;
constexpr int32 kNotationRoman = 1;
constexpr int32 kNotationRomanCased = 2;
constexpr int32 kNotationFunction = 3;
// What progressions, lists and files use.
constexpr int32 kNotationProgression = 15;
constexpr int32 kNotationModeMask = 0xF;
// Asks for the octave number after the numeral.
constexpr int32 kNotationWithOctave = 0x400;

// Copied by value everywhere; owns no heap memory. The fields are public because the song
// structure, the inspectors and the phrase code read them directly. The computed and voiced
// pitches are caches that every pitch getter refreshes first.
class Chord {
public:
	Chord();
	Chord(const Chord& other) = default;
	Chord& operator=(const Chord& other) = default;
	~Chord();

	// Setting
	// Name and notes are taken only when given (a count of 0 without notes empties the chord);
	// with normalise the first note is an absolute pitch that gives octave and root, and the
	// notes become intervals above it. The name "tmp" always gives the major triad.
	Chord& Set(const char* name, int32 count, const int16* notes, int32 kind, int32 bass,
		bool normalise = false);
	// Everything but the voiced pitches and the cached bass pitch.
	void CopyFrom(const Chord& other);
	// The notes with name, root and octave; keeps this chord's inversion, voice leading, status.
	void CopyNotesFrom(const Chord& other);
	// Up to seven intervals; arguments equal to 255 are skipped.
	void SetFromNoteList(const char* name, int16 n1, int16 n2 = 255, int16 n3 = 255, int16 n4 = 255,
		int16 n5 = 255, int16 n6 = 255, int16 n7 = 255);
	// Replaces the intervals (at most 32 are taken) and recomputes the consonance.
	void SetIntervals(int32 count, const int16* intervals);

	// Access
	const char* GetName() const { return fName; }
	void SetName(const char* name);
	const char* GetShortNames() const { return fShortNames; }
	void SetShortNames(const char* shortNames);
	bool Exists() const { return fName[0] != '\0'; }
	int32 GetNoteCount() const { return fNoteCount; }
	// 0 outside the notes.
	int16 IntervalAt(int32 index) const;
	const int16* Intervals() const { return fIntervals; }
	int32 GetKind() const { return fKind; }
	void SetKind(int32 kind) { fKind = kind; }
	int32 GetBass() const { return fBass; }
	bool HasBass() const { return fBass >= 0; }
	// value % 12, or no bass for a negative value.
	void SetBass(int32 value);
	// bass % 12 when set, else the root.
	int32 GetBassClass() const;
	// The root pitch class or scale degree; 0 for a chord without notes.
	int32 GetRoot() const;
	// A value of 12 or more also sets the octave to value / 12 and keeps value % 12.
	void SetRoot(int32 value);
	int32 GetOctave() const { return fOctave; }
	void SetOctave(int32 octave) { fOctave = octave; }
	bool HasOctave() const { return fOctave >= 0; }
	void SetOctaveEnabled(bool on) { fOctave = on ? kChordDefaultOctave : kChordNoOctave; }
	void SetDefaultOctave() { fOctave = kChordDefaultOctave; }
	void ClearOctave() { fOctave = kChordNoOctave; }
	bool IsScaleDegree() const { return fScaleDegree != 0; }
	void SetScaleDegree(bool on) { fScaleDegree = on ? 1 : 0; }
	int32 GetStatus() const { return fStatus; }
	float GetConsonance() const { return fConsonance; }

	// Absolute pitches. The scale is needed only by scale-degree chords; without an octave
	// the chord sounds around middle C (60).
	const int16* ComputePitches(const Scale* scale = nullptr);
	int32 CountComputedPitches() const { return fComputedCount; }
	// 60 for a chord without notes or past the top; negative indexes continue below by octaves.
	int32 GetPitch(int32 index, const Scale* scale = nullptr);
	// Negative indexes count from the top note (-1 is the highest).
	int32 GetPitchFromTop(int32 index, const Scale* scale = nullptr);
	int32 GetRootPitch(const Scale* scale = nullptr) const;
	int32 GetBassPitch(const Scale* scale = nullptr) const;

	// Scale-degree chords
	void MakeAbsolute(const Scale* scale);
	// 1 when the chord is (now) a scale-degree chord; 0 with status 3 when it does not fit.
	int32 MakeScaleRelative(const Scale* scale);

	// Comparisons (intervals compared as stored)
	bool HasSameNotes(const Chord& other) const;
	bool IsIdentical(const Chord& other) const;
	bool HasSameRootAndName(const Chord& other) const;
	bool ContainsNotesOf(const Chord& other) const;
	bool BeginsWithNotesOf(const Chord& other) const;
	bool ContainsChordShape(const Chord& smaller, int32* extra = nullptr) const;

	// Intervals
	bool HasInterval(int32 value) const;
	// Keeps the list ascending; -1 when the chord already holds 32 intervals.
	status_t AddInterval(int32 value);
	void RemoveInterval(int32 value);
	// The first equal interval, else the first of the same class; -1 when none.
	int32 FindIntervalIndex(int32 value) const;
	int32 FindPitchIndex(int32 pitch) const;
	// Bit 11 is C, bit 0 is B.
	uint32 GetPitchClassMask() const;
	bool HasTension(int32 degree) const;
	void SetTension(int32 degree, bool on, const Scale* scale);
	// 5, 6, 7, 8, 9, 11, 13 from the span of the intervals, or 0 above two octaves.
	int32 GetHighestDegree() const;

	// The mean consonance weight of every note pair; 1.0 with fewer than two notes.
	void ComputeHarmony();

	// The "chrd" chunk: WriteChunk returns 0, ReadChunk 0 or -1 with the chord unchanged.
	status_t WriteChunk(ChunkStream* stream) const;
	[[nodiscard]] status_t ReadChunk(ChunkStream* stream);

	// Short names and symbols (the returned texts live in the text buffer until the next call)
	bool HasShortName(const char* text) const;
	const char* GetFirstShortName();
	const char* GetShortNameText() { return GetFirstShortName(); }
	// Root note name, alias number alias and optionally "/bass"; null without that alias.
	const char* GetSymbol(bool withBass, int32 alias);
	// Sets the chord from a symbol such as Cm7, F#/A#, IV, vi or V/V, looking the quality up
	// among the aliases of the global chord database.
	void ParseSymbol(const char* text);
	// The short display text; rootEnd receives where the root part ends in it.
	char* GetDisplayName(int32 mode, const Scale* scale, bool withBass, bool withOctave,
		char** rootEnd = nullptr);
	// As GetDisplayName with the chord's full name in place of its alias.
	char* GetLongDisplayName(int32 mode, const Scale* scale);

	// Inversion patterns: count-prefixed groups of signed octave offsets, one group per note,
	// ended by a zero count.
	void SetInversion(int32 n);
	void ClearInversion() { fInversion[0] = 0; }
	bool HasInversion() const { return fInversion[0] != 0; }
	const uint8* GetInversionPattern() const { return fInversion; }
	void SetInversionPattern(const uint8* pattern);
	// Bytes up to and including the end mark, at most 64; 1 for an empty pattern.
	static int32 GetPatternLength(const uint8* pattern);
	// Parses "[1,2;0]" into out (64 bytes) and returns the index of the end mark.
	static int32 ParseInversionPattern(const char* text, uint8* out);
	void ParseInversion(const char* text);
	// "1st inv", "2nd inv", "3rd inv" or the groups as "1,2;0".
	static void FormatInversionPattern(const uint8* pattern, char* out, size_t outSize);
	void GetInversionText(char* out, size_t outSize) const;

	// Voicing
	void ApplyInversion();
	const int16* ComputeVoicing(const Scale* scale = nullptr);
	int32 CountVoicedPitches() const { return fVoicedCount; }
	const int16* VoicedPitches() const { return fVoiced; }
	// Index of the voiced pitch nearest to pitch in pitch class, with pitch = voiced pitch +
	// 12 * octave + offset; -1 when nothing is voiced.
	int32 FindNearestVoicedNote(const Scale* scale, int32 pitch, int8* offset, int8* octave);

	// Voice leading
	bool IsVoiceLeadingOn() const { return fSavedOctave > kChordNothingSaved; }
	void SetVoiceLeading(bool on, const Chord* previous, const Scale* scale);
	// Movement between this chord's and the other's voiced pitches as they stand.
	int32 GetVoiceLeadingDistance(const Chord& other, int32* signedTotal = nullptr) const;

	// Colours (opaque ARGB)
	uint32 GetColor() const;
	uint32 GetHarmonyColor() const;

	// Guitar form from the global guitar chord table, tried under every alias with the bass,
	// then without; falls back to a copy of this chord in octave 5. 0 when a fingering was
	// found, -1 otherwise. A null target means this chord.
	status_t LookUpGuitarChord(const Scale* scale, Chord* target = nullptr);

	char fName[kChordNameSize];
	// Comma-separated aliases; the first may be empty (the bare root letter).
	char fShortNames[kChordShortNamesSize];
	char fText[kChordTextSize];
	int32 fNoteCount;
	int16 fIntervals[kChordMaxNotes];
	int16 fBass;
	int32 fKind;
	float fConsonance;
	uint8 fInversion[kInversionPatternSize];
	int32 fSavedOctave;
	uint8 fSavedInversion[kInversionPatternSize];
	int16 fRoot;
	int32 fOctave;
	int32 fScaleDegree;
	int32 fComputedCount;
	int16 fComputed[kChordMaxNotes];
	int32 fVoicedCount;
	int16 fVoiced[kChordMaxNotes];
	int32 fStatus;
	int16 fCachedBassPitch;

private:
	int32 _Base() const { return fOctave >= 0 ? fOctave * 12 : 60; }
	char* _BuildDisplayName(int32 mode, const Scale* scale, bool withBass, bool withOctave,
		bool isLong, char** rootEnd);
};

// Ascending order of two int16 values, for sorting (a - b).
int CompareInt16(const void* a, const void* b);

// Total movement between two pitch lists; lists of different lengths match the shorter one in
// order against every choice of positions of the longer one. The signed total goes to
// signedTotal when given.
int32 VoiceLeadingDistance(const int16* first, int32 firstCount, const int16* second,
	int32 secondCount, int32* signedTotal = nullptr);
// The same over lists whose items are pitches stored as pointer-sized integers.
int32 VoiceLeadingDistance(const PList* first, const PList* second, int32* signedTotal = nullptr);

// Notes of first whose interval class occurs in second; 0 when either is missing.
int32 CountCommonPitchClasses(const Chord* first, const Chord* second);
