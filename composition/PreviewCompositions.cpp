// The preview compositions: small documents that let the user hear a phrase, an instrument, a
// chord, a scale or a progression before using it.
#include "PreviewCompositions.h"

#include "music/Chord.h"
#include "music/ChordProgression.h"
#include "music/Instrument.h"
#include "music/Scale.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"

#include "Composition.h"
#include "StructureUnit.h"
#include "Track.h"

namespace {

constexpr const char* kPreviewTrackName = "PreviewTrack";
constexpr const char* kBassPreviewTrackName = "BassPreview";
constexpr int32 kAcousticGuitarChords = 1;
constexpr int32 kProgressionChordTicks = 512;
// The chord phrases of the progression previews sound at most this many notes.
constexpr int32 kPreviewChordNotes = 6;
constexpr int32 kStrumTicks = 10;

// Event forms of the previews.
constexpr uint32 kChordNote = 0x11;
constexpr uint32 kChordNoteInChord = 0x111;
constexpr uint32 kBassNote = 0x190;
constexpr uint32 kSemitoneIndex = 0x18;
constexpr uint32 kAbsoluteKey = 0x4010;

const int16 kMajorScaleIntervals[] = {0, 2, 4, 5, 7, 9, 11};

// Makes one event with every field set here. What index and offset mean depends on the flags: with
// kAbsoluteKey, for one, the callers pass the key itself as the index.
PhraseEvent PreviewEvent(int32 start, int32 length, uint32 flags, int32 index, int32 offset)
{
	PhraseEvent event;
	event.fStart = start;
	event.fGridOffset = 0;
	event.fLength = length;
	event.fLevel = 1.0f;
	event.fLevelCode = kAccentStrong;
	event.fFlags = flags;
	event.fLinkWord = -1;
	for (int32 i = 0; i < kEventConnectionWords; i++)
		event.fConnectionWords[i] = 0;
	// Keys and indexes of the previews lie in 0..127; anything else is clamped so it cannot wrap.
	event.fIndex = int8(index < -128 ? -128 : (index > 127 ? 127 : index));
	event.fOffset = int8(offset < -128 ? -128 : (offset > 127 ? 127 : offset));
	return event;
}

void SetChromaticScale(Scale* scale)
{
	int16 chromatic[12];
	for (int32 i = 0; i < 12; i++)
		chromatic[i] = int16(i);
	scale->SetName("tmp");
	scale->SetRoot(0);
	scale->SetIntervals(12, chromatic);
}

void SetMajorChord(Chord* chord)
{
	static const int16 kTriad[] = {0, 4, 7};
	chord->SetName("Major");
	chord->SetIntervals(3, kTriad);
}

// A composition with its root unit set up as every preview has it.
Composition* NewPreview(const char* name, float tempo, int32 length)
{
	// The caller receives the new composition and may overwrite what is set here. The chromatic
	// scale and the major triad stand where it has no scale or chord of its own to give; the
	// progression previews pass length 0, since AddChordUnits sets it later.
	Composition* composition = new Composition();
	composition->SetName(name);
	StructureUnit* root = composition->RootUnit();
	root->fTempo = tempo;
	root->fBeatsPerBar = 4;
	root->fStart = 0;
	root->fLength = length;
	SetChromaticScale(&root->fScale);
	SetMajorChord(&root->fChord);
	return composition;
}

void Place(Track* track, const Phrase& phrase, int32 tick)
{
	// Callers hand in local phrases, and the bass preview rewrites its phrase between calls, so
	// this relies on the placement not needing the caller's phrase after it is made.
	track->AddPhrase(new PlacedPhrase(&phrase), tick);
}

// One unit per chord, 512 ticks each, below the root.
void AddChordUnits(Composition* composition, const ChordProgression& progression)
{
	StructureUnit* root = composition->RootUnit();
	int32 count = progression.CountChords();
	for (int32 i = 0; i < count; i++) {
		StructureUnit* unit = new StructureUnit();
		// The unit gets its own copy of the chord, so the default octave is set there and the
		// caller's progression stays as it was.
		unit->fChord = *progression.ChordAt(i);
		if (!unit->fChord.HasOctave())
			unit->fChord.SetDefaultOctave();
		unit->fLength = kProgressionChordTicks;
		unit->fStart = kProgressionChordTicks * i;
		root->AppendChild(unit);
	}
	// Four chords give units at 0, 512, 1024 and 1536 and a root length of 2048; an empty
	// progression leaves length 0.
	root->fLength = kProgressionChordTicks * count;
	// The units and lengths were written straight into the tree, so the composition is told
	// afterwards that its structure and layout changed.
	composition->InvalidateStructure();
	composition->InvalidateLayout();
}

void FillChordPhrase(Phrase* phrase, bool guitarChords)
{
	phrase->MakeEmpty();
	phrase->SetLength(kProgressionChordTicks);
	for (int32 j = 0; j < kPreviewChordNotes; j++) {
		// The notes name positions in the chord, 0 to 5, and no keys, so one phrase serves every
		// chord of a progression. Guitar chords start their notes 10 ticks apart, at 0, 10 and so
		// on up to 50; other chords start them together.
		phrase->AddEvent(PreviewEvent(guitarChords ? kStrumTicks * j : 0, kProgressionChordTicks,
			kChordNoteInChord, j, 0));
	}
}

}  // namespace

int32 KeyAtOrAbove(int16 key, int16 floor)
{
	// Adding 12 before the second remainder keeps the class in 0..11 for negative keys too: -1
	// gives 11.
	int32 keyClass = ((key % 12) + 12) % 12;
	int32 floorClass = ((floor % 12) + 12) % 12;
	// Puts the key's class into the floor's octave and moves it up one octave if it lies below the
	// floor, so the result is within floor..floor + 11. With floor 40, key 38 gives 38 and then
	// 50, while key 57 gives 45.
	int32 result = floor - floorClass + keyClass;
	if (keyClass < floorClass)
		result += 12;
	return result;
}

Composition* Composition::CreatePhrasePreview(const Phrase* phrase, float tempo, const Chord* chord,
	const Scale* scale, const Instrument* instrument, int32 repetitions, bool guitarChords)
{
	if (repetitions < 0)
		repetitions = 0;
	// A missing or empty phrase counts as 1024 ticks, so the length stays positive and the
	// division below is sound. With a null phrase the composition still gets its track, but
	// nothing is placed.
	int32 length = phrase != nullptr && phrase->Length() > 0 ? phrase->Length() : 1024;
	// The song is bounded like any other: repeats past it are not placed.
	int64 total = int64(repetitions) * length;
	// The product is taken in 64 bits, as it may not fit an int32. At 1024 ticks a phrase, at most
	// 2097151 repetitions remain, which also keeps each start tick in the loop below in range.
	if (total > 0x7FFFFFFF) {
		repetitions = int32(0x7FFFFFFF / length);
		total = int64(repetitions) * length;
	}
	Composition* composition = NewPreview("phrase", tempo > 0.0f ? tempo : 120.0f, int32(total));
	StructureUnit* root = composition->RootUnit();
	if (scale != nullptr)
		root->fScale = *scale;
	if (chord != nullptr)
		root->fChord = *chord;
	Track* track = composition->AddTrack(instrument, instrument != nullptr);
	track->SetName(kPreviewTrackName);
	if (guitarChords)
		track->SetKind(kTrackKindGuitarChords);
	for (int32 i = 0; i < repetitions && phrase != nullptr; i++)
		Place(track, *phrase, i * length);
	return composition;
}

Composition* Composition::CreateInstrumentPreview(const Instrument* instrument, const Chord* chord)
{
	Composition* composition = NewPreview("scale", 120.0f, 1280);
	if (chord != nullptr)
		composition->RootUnit()->fChord = *chord;
	Track* track = composition->AddTrack(instrument, false);
	track->SetName(kPreviewTrackName);

	Phrase phrase;
	phrase.SetLength(1024);
	if (instrument != nullptr) {
		// The first matching function decides the phrase, so the order of the tests matters: an
		// instrument with both harmony and bass gets the chord. Without an instrument the phrase
		// is placed empty.
		int32 functions = instrument->fFunctions;
		if ((functions & kInstrumentHarmony) != 0) {
			bool strum = instrument->fChordType == kAcousticGuitarChords;
			if (strum)
				track->SetKind(kTrackKindGuitarChords);
			for (int32 i = 0; i < 6; i++)
				phrase.AddEvent(
					PreviewEvent(strum ? kStrumTicks * i : 0, 1024, kChordNoteInChord, i, 0));
		} else if ((functions & kInstrumentPercussion) != 0) {
			static const int32 kStarts[] = {0, 256, 512, 768, 896, 1024, 1152};
			for (int32 start : kStarts)
				phrase.AddEvent(PreviewEvent(start, 128, kChordNoteInChord, 0, 0));
		} else if ((functions & kInstrumentArpeggiated) != 0) {
			// Sixteen steps of 64 ticks fill the 1024 ticks of the phrase.
			static const int32 kIndexes[] = {0, 3, 0, 3, 1, 4, 1, 4, 0, 3, 0, 3, 1, 4, 1, 0};
			for (int32 i = 0; i < 16; i++)
				phrase.AddEvent(PreviewEvent(64 * i, 64, kChordNote, kIndexes[i], 0));
		} else if ((functions & kInstrumentBass) != 0) {
			phrase.AddEvent(PreviewEvent(0, 256, kBassNote, 0, -24));
			phrase.AddEvent(PreviewEvent(256, 256, kBassNote, 1, -26));
			phrase.AddEvent(PreviewEvent(512, 256, kBassNote, 2, -27));
			phrase.AddEvent(PreviewEvent(768, 256, kBassNote, 2, -28));
		} else if ((functions & kInstrumentSoundFX) != 0) {
			phrase.AddEvent(PreviewEvent(0, 1024, kChordNoteInChord, 0, 0));
		} else {
			// Two short notes and a long one, 128 + 128 + 768 ticks, fill the phrase for an
			// instrument with none of the functions above.
			phrase.AddEvent(PreviewEvent(0, 128, kChordNoteInChord, 0, 0));
			phrase.AddEvent(PreviewEvent(128, 128, kChordNoteInChord, 1, 0));
			phrase.AddEvent(PreviewEvent(256, 768, kChordNoteInChord, 2, 0));
		}
	}
	Place(track, phrase, 0);
	return composition;
}

Composition* Composition::CreateChordPreview(const Chord& chord, const Instrument* instrument)
{
	Composition* composition = NewPreview("chord", 120.0f, 1024);
	Chord& rootChord = composition->RootUnit()->fChord;
	rootChord = chord;
	// The argument is asked and the root's copy changed, as the argument is const.
	if (!chord.HasOctave())
		rootChord.SetDefaultOctave();
	Phrase phrase;
	phrase.SetLength(1024);
	// Every note of the chord is played, without the limit of six that the progression previews
	// have. They end at 896, which leaves 128 ticks of the phrase silent.
	for (int32 j = 0; j < chord.GetNoteCount(); j++)
		phrase.AddEvent(PreviewEvent(0, 896, kChordNote, j, 0));
	Track* track = composition->AddTrack(instrument, instrument != nullptr);
	track->SetName(kPreviewTrackName);
	Place(track, phrase, 0);
	return composition;
}

Composition* Composition::CreateScaleRunPreview(const Scale& scale, const Instrument* instrument)
{
	int32 n = scale.CountIntervals();
	// n notes up, the first one an octave higher, and n notes down, 128 ticks each. A seven-note
	// scale gives 15 notes and 1920 ticks; an empty scale gives 128 ticks without a note.
	int32 length = (2 * n + 1) * 128;
	Composition* composition = NewPreview("scale", 120.0f, length);
	Phrase phrase;
	phrase.SetLength(length);
	// Only the intervals of the scale are used, not its root: the root unit keeps the chromatic
	// scale, and each interval goes in as the index with 60 as the offset.
	for (int32 i = 0; i < n; i++)
		phrase.AddEvent(PreviewEvent(128 * i, 128, kSemitoneIndex, scale.IntervalAt(i), 60));
	if (n > 0)
		phrase.AddEvent(PreviewEvent(128 * n, 128, kSemitoneIndex, scale.IntervalAt(0) + 12, 60));
	for (int32 i = 0; i < n; i++) {
		// The way down starts right after the octave note. With n = 7 it takes slots 8 to 14 and
		// reads the intervals from 6 back to 0.
		phrase.AddEvent(
			PreviewEvent(128 * (n + 1 + i), 128, kSemitoneIndex, scale.IntervalAt(n - 1 - i), 60));
	}
	Track* track = composition->AddTrack(instrument, instrument != nullptr);
	track->SetName(kPreviewTrackName);
	Place(track, phrase, 0);
	return composition;
}

Composition* Composition::CreateProgressionPreview(const ChordProgression& progression,
	const Composition* source, const Instrument* chordInstrument, const Instrument* bassInstrument,
	int32 mode, int16 bassFloor, bool guitarChords, bool rootPosition, const Scale* scale)
{
	// Mode 2 adds a bass track to the chord track, and mode 3 plays the chords on one track for
	// each armed track of the source. Any other value plays the chord track alone.
	if (mode == 0)
		mode = 1;
	// Mode 3 needs a source with at least one armed track. The loop further down uses source
	// without testing it again, so this check must stay ahead of it.
	if (mode == 3 && (source == nullptr || source->ArmedTrackAt(0) == nullptr))
		mode = 1;
	Composition* composition = NewPreview("progression", 120.0f, 0);
	StructureUnit* root = composition->RootUnit();
	if (scale != nullptr) {
		root->fScale = *scale;
	} else {
		root->fScale.SetName("tmp");
		root->fScale.SetRoot(0);
		root->fScale.SetIntervals(7, kMajorScaleIntervals);
	}
	// The chord keys below are worked out in this fixed scale whatever scale the caller gave; the
	// bass uses the root unit's scale instead.
	Scale cMajor("C Major", 7, kMajorScaleIntervals);
	AddChordUnits(composition, progression);
	int32 count = progression.CountChords();

	Phrase chordPhrase;
	FillChordPhrase(&chordPhrase, guitarChords);
	Phrase bassPhrase;
	bassPhrase.SetLength(kProgressionChordTicks);
	bassPhrase.AddEvent(PreviewEvent(0, kProgressionChordTicks, kBassNote, 0, 0));

	if (mode == 3) {
		// Armed tracks are read until the first null. This mode returns early, so rootPosition,
		// bassFloor and both instruments have no effect in it.
		for (int32 n = 0; source->ArmedTrackAt(n) != nullptr; n++) {
			Track* track = composition->AddTrack(source->ArmedTrackAt(n)->GetInstrument(), true);
			track->SetName(kPreviewTrackName);
			if (guitarChords)
				track->SetKind(kTrackKindGuitarChords);
			for (int32 i = 0; i < count; i++)
				Place(track, chordPhrase, kProgressionChordTicks * i);
		}
		return composition;
	}

	Track* track = composition->AddTrack(chordInstrument, true);
	track->SetName(kPreviewTrackName);
	if (guitarChords)
		track->SetKind(kTrackKindGuitarChords);
	for (int32 i = 0; i < count; i++) {
		// In root position the shared phrase is placed and its chord indexes are left to be
		// resolved. Otherwise each chord gets a phrase of its own with the keys fixed here.
		if (rootPosition) {
			Place(track, chordPhrase, kProgressionChordTicks * i);
			continue;
		}
		Chord chord = *progression.ChordAt(i);
		int32 notes =
			chord.GetNoteCount() < kPreviewChordNotes ? chord.GetNoteCount() : kPreviewChordNotes;
		Phrase voiced;
		voiced.SetLength(kProgressionChordTicks);
		for (int32 j = 0; j < notes; j++) {
			int32 key = chord.GetPitch(j, &cMajor);
			// Keys above 67 come down by one octave, once: 72 becomes 60, 67 stays, and 80 becomes
			// 68. This folds the upper notes of a chord in among the lower ones.
			if (key > 67)
				key -= 12;
			// The start comes from the shared phrase, so a guitar strum carries over. That phrase
			// holds six events and notes is at most six, so event j exists.
			voiced.AddEvent(PreviewEvent(chordPhrase.GetEvent(j)->fStart, kProgressionChordTicks,
				kAbsoluteKey, key, 0));
		}
		Place(track, voiced, kProgressionChordTicks * i);
	}
	if (mode == 2) {
		Track* bass = composition->AddTrack(bassInstrument, true);
		bass->SetName(kBassPreviewTrackName);
		for (int32 i = 0; i < count; i++) {
			// The one bass event is rewritten for each chord before it is placed. Its flags change
			// to an absolute key, and the index then carries the key.
			PhraseEvent* event = bassPhrase.GetEvent(0);
			event->fFlags = kAbsoluteKey;
			int32 key =
				KeyAtOrAbove(int16(progression.ChordAt(i)->GetBassPitch(&root->fScale)), bassFloor);
			// The key can lie up to 11 above the floor, so a high floor can pass the top: floor
			// 120 and a key of class 11 give 131, which is held at 127 to fit the int8.
			event->fIndex = int8(key < 0 ? 0 : (key > 127 ? 127 : key));
			Place(bass, bassPhrase, kProgressionChordTicks * i);
		}
	}
	return composition;
}

Composition* Composition::CreateProgressionBrowserPreview(const ChordProgression& progression,
	const Instrument* instrument, bool guitarChords)
{
	// The instrument can turn guitar chords on but not off. This has to come before the phrase is
	// filled, since the strum depends on it.
	if (instrument != nullptr && instrument->fChordType == kAcousticGuitarChords)
		guitarChords = true;
	Composition* composition = NewPreview("progression", 120.0f, 0);
	AddChordUnits(composition, progression);
	Phrase chordPhrase;
	FillChordPhrase(&chordPhrase, guitarChords);
	Track* track = composition->AddTrack(instrument, instrument != nullptr);
	track->SetName(kPreviewTrackName);
	if (guitarChords)
		track->SetKind(kTrackKindGuitarChords);
	int32 count = progression.CountChords();
	for (int32 i = 0; i < count; i++)
		Place(track, chordPhrase, kProgressionChordTicks * i);
	// Runs after the chords are placed, as it works on the placements 0 to count - 1. The count
	// test keeps an empty progression from passing -1 as the last index; guitar chords are left as
	// they are.
	if (!guitarChords && count > 0)
		track->InterpolateTranspositions(0, count - 1, 1);
	return composition;
}
