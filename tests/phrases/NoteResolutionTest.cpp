// Tests of relative-note resolution: every note form, the offsets, transposition by inversion,
// drum placements, the resolution window and the key range.
#include "phrases/NoteResolution.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "phrases/PlacedPhrase.h"

#include "PhraseTestSupport.h"
#include "PlacedPhraseTestSupport.h"

namespace {

// Checks how relative notes turn into keys, mostly through the fixture's Resolve, which puts one
// event into a new PlacedPhrase and reads back the key that ResolveNotes stored. The fixture's
// chord, scale, track, amount and mode are the inputs, so a test changes them before it calls
// Resolve, and fLastEvent holds the event of the latest call only. Tests that need several events,
// a variation transpose or a narrower window build their own placement. Others call
// ResolveEventKey, ResolveEventKeyInContext or ApplyRelativeOffset directly, because these report
// failure differently from ResolveNotes.
constexpr int32 kWholeSong = 1 << 20;

// The index doubles as the key itself in the semitone and absolute forms, so as an int8 it reaches
// only -128 to 127. The octave adds twelve semitones per unit: chord index 0 with offset -3
// semitones and octave 1 gives 60 - 3 + 12 = 69.
PhraseEvent Note(uint32 flags, int8 index, int8 offset = 0, int8 octave = 0)
{
	PhraseEvent event = MakeEvent(0, 256, flags, index, offset);
	event.fOctave = octave;
	return event;
}

class ResolutionTest : public testing::Test {
protected:
	// The key one event resolves to in a placement of its own.
	int32 Resolve(const PhraseEvent& event, bool allowBeyond = false, bool transpose = false)
	{
		PlacedPhrase placement;
		placement.SetTrack(fTrack);
		placement.SetTranspose(fAmount, fMode);
		placement.GetRendered()->AddEvent(event);
		// ResolveNotes may re-voice the chord it is given, so it gets a copy. With fChord itself,
		// one transposed call would change what the next call starts from.
		Chord chord = fChord;
		// ResolveNotes takes transpose before allowBeyond, the reverse of Resolve's own
		// parameters. The last argument leaves the edit copy alone.
		placement.ResolveNotes(0, kWholeSong, &chord, &fScale, transpose, allowBeyond, false);
		// The event is copied out because the placement that owns it ends with this call.
		fLastEvent = *placement.GetRendered()->GetEvent(0);
		return fLastEvent.fKey;
	}

	Chord fChord = ChordOfKeys({60, 64, 67});
	Scale fScale = MajorScale();
	FakeTrack* fTrack = nullptr;
	int32 fAmount = 0;
	int32 fMode = kTransposePhrase;
	PhraseEvent fLastEvent;
};

TEST_F(ResolutionTest, ChordTonesWrapByOctaves)
{
	struct Case {
		int8 index;
		uint32 extra;
		int32 key;
	};
	// With three tones, index 3 wraps to 60 + 12 and index -4 to 67 - 24 = 43. Counted from the
	// top, -1 is the highest tone itself, so each negative index lands an octave higher than
	// without the flag: -4 gives 55.
	const Case cases[] = {
		{0, 0, 60},
		{3, 0, 72},
		{4, 0, 76},
		{-1, 0, 55},
		{-3, 0, 48},
		{-4, 0, 43},
		{-1, kEventFromTop, 67},
		{-4, kEventFromTop, 55},
		{-7, kEventFromTop, 43},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Resolve(Note(kEventChordForm | c.extra, c.index)), c.key)
			<< "index " << (int)c.index << " flags " << c.extra;
	}
	// An event without any form bit is a chord tone.
	EXPECT_EQ(Resolve(Note(kEventSelected, 1)), 64);
}

TEST_F(ResolutionTest, StrictIndexesPastTheEnd)
{
	EXPECT_EQ(Resolve(Note(kEventChordForm | kEventStrict, 3)), kUnresolvedKey);
	// The flag tells a key found by going past the end from an ordinary one, so it must stay clear
	// when the index is refused and also when it lies inside the chord.
	EXPECT_EQ(fLastEvent.fFlags & kEventResolvedBeyond, 0u);
	EXPECT_EQ(Resolve(Note(kEventChordForm | kEventStrict, 3), true), 72);
	EXPECT_NE(fLastEvent.fFlags & kEventResolvedBeyond, 0u);
	// A chord spanning an octave gets one more octave beyond its end.
	fChord = ChordOfKeys({60, 64, 67, 72});
	// Plain wrapping would give 60 + 12 = 72, which the chord already holds as its last tone. The
	// additional octave makes it 84.
	EXPECT_EQ(Resolve(Note(kEventChordForm | kEventStrict, 4), true), 84);
	EXPECT_EQ(Resolve(Note(kEventChordForm | kEventStrict, 2), true), 67);
	EXPECT_EQ(fLastEvent.fFlags & kEventResolvedBeyond, 0u);
	// Scale degrees get no extra octave.
	EXPECT_EQ(Resolve(Note(kEventScaleForm | kEventStrict, 7), true), 72);
	EXPECT_EQ(Resolve(Note(kEventScaleForm | kEventStrict, 7)), kUnresolvedKey);
}

TEST_F(ResolutionTest, ScaleExtendedSemitoneBassAndAbsoluteForms)
{
	EXPECT_EQ(Resolve(Note(kEventScaleForm, 0)), 60);
	EXPECT_EQ(Resolve(Note(kEventScaleForm, 7)), 72);
	EXPECT_EQ(Resolve(Note(kEventScaleForm, -1)), 59);
	EXPECT_EQ(Resolve(Note(kEventScaleForm | kEventFromTop, -1)), 71);
	// Extended notes of C major under C E G: D F A B, without an octave of their own.
	EXPECT_EQ(Resolve(Note(kEventExtendedForm, 0, 0, 5)), 62);
	// Octave 5 contributes 60 here. Index 3 is B, 11 + 60 = 71, and index 4 wraps to D an octave
	// up, 2 + 12 + 60 = 74.
	EXPECT_EQ(Resolve(Note(kEventExtendedForm, 3, 0, 5)), 71);
	EXPECT_EQ(Resolve(Note(kEventExtendedForm, 4, 0, 5)), 74);
	EXPECT_EQ(Resolve(Note(kEventSemitoneForm, -12)), -12);
	EXPECT_EQ(Resolve(Note(kEventSemitoneForm, -1)), -1);
	EXPECT_EQ(Resolve(Note(kEventSemitoneForm, 5, 0, 5)), 65);
	EXPECT_EQ(Resolve(Note(kEventBassForm, 0)), 60);
	EXPECT_EQ(Resolve(Note(kEventAbsoluteForm, 70)), 70);

	Scale g = MajorScale(7);
	fScale = g;
	// The degrees count from the scale's root: G is 67, so degree 1 is A at 69.
	EXPECT_EQ(Resolve(Note(kEventScaleForm, 1)), 69);
}

TEST_F(ResolutionTest, Offsets)
{
	// Onto the scale: a scale note stays, a key between two moves up.
	EXPECT_EQ(Resolve(Note(kEventChordForm | kEventOffsetOntoScale, 1, 1)), 65);
	// 65 + 1 = 66 lies between F and G and moves up to 67.
	EXPECT_EQ(Resolve(Note(kEventSemitoneForm | kEventOffsetOntoScale, 65, 1)), 67);
	EXPECT_EQ(Resolve(Note(kEventSemitoneForm | kEventOffsetOntoScale, 60, 1)), 62);
	// In scale steps, either way.
	EXPECT_EQ(Resolve(Note(kEventChordForm | kEventOffsetScaleSteps, 1, 2)), 67);
	EXPECT_EQ(Resolve(Note(kEventChordForm | kEventOffsetScaleSteps, 0, -2)), 57);
	// Key -125 is a G, so one step down is F at -127. This holds only if pitch classes of negative
	// keys are found by rounding down, not by a plain remainder.
	EXPECT_EQ(Resolve(Note(kEventSemitoneForm | kEventOffsetScaleSteps, -125, -1)), -127);
	EXPECT_EQ(Resolve(Note(kEventChordForm | kEventOffsetSemitones, 0, -3, 1)), 69);
}

// Transpositions and keys read from a file can be anything: the sums stay bounded and the key
// is the nearest one stored.
TEST_F(ResolutionTest, ExtremeTranspositionsSaturate)
{
	for (int32 transpose : {INT32_MIN, INT32_MAX}) {
		PlacedPhrase placement;
		Phrase* rendered = placement.GetRendered();
		rendered->AddEvent(Note(kEventChordForm | kEventOffsetScaleSteps, 0, -5, -10));
		placement.SetVariationTranspose(transpose);
		placement.ResolveNotes(0, kWholeSong, &fChord, &fScale, false, false, false);
		// The negative octave and offset push further down from INT32_MIN, where a plain 32-bit
		// sum would overflow. From INT32_MAX they still leave a key far above the 16-bit range, so
		// both ends saturate.
		EXPECT_EQ(rendered->GetEvent(0)->fKey, transpose < 0 ? -32768 : 32767);
	}
	PhraseEvent down = Note(kEventSemitoneForm | kEventOffsetScaleSteps, 0, -100);
	// The key is brought to the bound first and the offset applied afterwards, so the result may
	// pass the bound by the offset's size. A hundred steps of a seven-note scale are about 170
	// semitones, hence the margin of 200.
	int32 key = ApplyRelativeOffset(INT32_MIN, down, fScale);
	EXPECT_LT(key, -kKeyBound);
	EXPECT_GT(key, -kKeyBound - 200);
	PhraseEvent up = Note(kEventSemitoneForm | kEventOffsetSemitones, 0, 100);
	EXPECT_EQ(ApplyRelativeOffset(INT32_MAX, up, fScale), kKeyBound + 100);
}

// Scale-step offsets against a plain walk over the scale's notes, and offsets onto the scale
// that land on it, for random scales, keys and offsets.
TEST(NoteResolutionTest, ScaleOffsetsMatchAWalkOverTheScale)
{
	// Comparing pitch classes lets roots and intervals outside one octave count, as the random
	// scales below contain both.
	auto inScale = [](const Scale& scale, int32 key) {
		for (int32 k = 0; k < scale.CountIntervals(); k++) {
			if (KeyPitchClass(scale.GetRoot() + scale.IntervalAt(k)) == KeyPitchClass(key))
				return true;
		}
		return false;
	};
	// A fixed seed makes each run test the same cases, so a reported round can be repeated. The
	// low bits are shifted away because in such a generator they repeat after a short period.
	uint32 state = 7;
	auto next = [&state](int32 range) {
		state = state * 1103515245u + 12345u;
		return (int32)((state >> 8) % (uint32)range);
	};
	for (int32 round = 0; round < 3000; round++) {
		int16 intervals[12];
		// The count runs from 0 to 12, so scales without notes take part. Intervals run from -6 to
		// 23 and may repeat or come unsorted.
		int32 count = next(13);
		for (int32 k = 0; k < count; k++)
			intervals[k] = (int16)(next(30) - 6);
		Scale scale;
		scale.SetIntervals(count, intervals);
		scale.SetRoot(next(24) - 6);
		int32 key = next(200) - 40;
		bool steps = next(2) == 0;
		PhraseEvent event =
			Note(kEventSemitoneForm | (steps ? kEventOffsetScaleSteps : kEventOffsetOntoScale), 0,
				(int8)(next(41) - 20));
		int32 expected = key + event.fOffset;
		if (steps) {
			expected = key;
			int32 direction = event.fOffset > 0 ? 1 : -1;
			// Without notes there is nothing to step to, so the key stays. The same check keeps
			// the inner loop from running forever; with at least one note it ends within twelve
			// semitones.
			for (int32 i = 0; scale.CountIntervals() > 0 && i < std::abs(event.fOffset); i++) {
				expected += direction;
				while (!inScale(scale, expected))
					expected += direction;
			}
		} else if (scale.CountIntervals() > 0 && !inScale(scale, expected)) {
			// Moved onto the scale: only a key already on it is checked here.
			EXPECT_NE(ApplyRelativeOffset(key, event, scale), expected) << "round " << round;
			continue;
		}
		ASSERT_EQ(ApplyRelativeOffset(key, event, scale), expected)
			<< "round " << round << " key " << key << " offset " << (int)event.fOffset;
	}
}

TEST_F(ResolutionTest, HarmonyClassKeyRangeAndVariationTranspose)
{
	PlacedPhrase placement;
	Phrase* rendered = placement.GetRendered();
	rendered->AddEvent(Note(kEventChordForm, 0));
	rendered->AddEvent(Note(kEventScaleForm, 1));
	rendered->AddEvent(Note(kEventSemitoneForm, 61));
	rendered->AddEvent(Note(kEventSemitoneForm, -100));
	// Resolving only widens the recorded range, so it is reset first to hold nothing but the keys
	// of this call.
	placement.ResetKeyRange();
	placement.SetVariationTranspose(12);
	placement.ResolveNotes(0, kWholeSong, &fChord, &fScale, false, false, false);
	EXPECT_EQ(rendered->GetEvent(0)->fKey, 72);
	EXPECT_EQ(rendered->GetEvent(0)->fHarmonyClass, kHarmonyChordTone);
	EXPECT_EQ(rendered->GetEvent(1)->fKey, 74);
	EXPECT_EQ(rendered->GetEvent(1)->fHarmonyClass, kHarmonyScaleNote);
	EXPECT_EQ(rendered->GetEvent(2)->fKey, 73);
	EXPECT_EQ(rendered->GetEvent(2)->fHarmonyClass, kHarmonyNeither);
	// -88 is resolved but lies outside the range that is recorded.
	EXPECT_EQ(rendered->GetEvent(3)->fKey, -88);
	EXPECT_EQ(placement.GetLowestKey(), 72);
	EXPECT_EQ(placement.GetHighestKey(), 74);
}

TEST_F(ResolutionTest, TheWindowAndNotesBeforeTheSong)
{
	PlacedPhrase placement;
	Phrase* rendered = placement.GetRendered();
	rendered->AddEvent(MakeEvent(-100, 300));
	rendered->AddEvent(MakeEvent(0, 256));
	rendered->AddEvent(MakeEvent(1024, 256));
	rendered->AddEvent(MakeEvent(2048, 256));
	for (int32 i = 0; i < rendered->CountEvents(); i++)
		rendered->GetEvent(i)->fKey = 7;
	// The window is half open, from 1024 up to but not including 2048: the event at 1024 resolves
	// and the one at 2048 keeps its marker 7. The event starting at -100 resolves as well,
	// although it lies before the window.
	placement.ResolveNotes(1024, 1024, &fChord, &fScale, false, false, false);
	EXPECT_EQ(rendered->GetEvent(0)->fKey, 60);
	EXPECT_EQ(rendered->GetEvent(1)->fKey, 7);
	EXPECT_EQ(rendered->GetEvent(2)->fKey, 60);
	EXPECT_EQ(rendered->GetEvent(3)->fKey, 7);

	// The edit copy is resolved only when asked for.
	placement.GetEditCopy()->AddEvent(MakeEvent(0, 256));
	placement.ResolveNotes(0, 256, &fChord, &fScale, false, false, true);
	EXPECT_EQ(placement.GetEditCopy()->GetEvent(0)->fKey, 60);
}

TEST_F(ResolutionTest, NothingResolvesWithoutChordScaleOrVoicing)
{
	PlacedPhrase placement;
	PhraseEvent event = Note(kEventChordForm, 0);
	event.fKey = 33;
	placement.GetRendered()->AddEvent(event);
	Chord empty;
	placement.ResolveNotes(0, kWholeSong, nullptr, &fScale, false, false, false);
	placement.ResolveNotes(0, kWholeSong, &fChord, nullptr, false, false, false);
	placement.ResolveNotes(0, kWholeSong, &empty, &fScale, false, false, false);
	// One check covers all three calls, since any of them resolving the event would have replaced
	// 33. ResolveNotes leaves the old key in place, whereas ResolveEventKey returns kUnresolvedKey
	// for the same inputs.
	EXPECT_EQ(placement.GetRendered()->GetEvent(0)->fKey, 33);
	EXPECT_EQ(ResolveEventKey(&event, &empty, &fScale, false, false, 0, 0), kUnresolvedKey);
	EXPECT_EQ(ResolveEventKey(&event, &fChord, nullptr, false, false, 0, 0), kUnresolvedKey);

	// A scale without notes leaves scale degrees unresolved.
	Scale none;
	fScale = none;
	EXPECT_EQ(Resolve(Note(kEventScaleForm, 0)), kUnresolvedKey);
	// With no scale notes to step over, the offset does nothing and the chord tone keeps its key.
	EXPECT_EQ(Resolve(Note(kEventChordForm | kEventOffsetScaleSteps, 0, 2)), 60);
}

TEST_F(ResolutionTest, DrumPlacementsPlayTheInstrumentNote)
{
	FakeTrack track;
	fTrack = &track;
	track.fKind = kTrackKindPercussion;
	// A percussion track without an instrument gives 60, not the 65 that scale degree 3 would
	// have. A negative instrument note falls back to the same key.
	EXPECT_EQ(Resolve(Note(kEventScaleForm, 3)), 60);
	track.fHasInstrument = true;
	track.fInstrument.fNote = 38;
	EXPECT_EQ(Resolve(Note(kEventScaleForm, 3)), 38);
	// Key 38 is a D, which C major contains, yet a drum note is given no harmony class.
	EXPECT_EQ(fLastEvent.fHarmonyClass, kHarmonyNeither);
	track.fInstrument.fNote = -1;
	EXPECT_EQ(Resolve(Note(kEventChordForm, 2)), 60);

	// When the track's kind says nothing, the instrument's functions decide: percussion plays note
	// 42, while a bass instrument resolves the event normally to 67.
	track.fKind = kTrackKindNone;
	track.fInstrument.fFunctions = kInstrumentPercussion;
	track.fInstrument.fNote = 42;
	EXPECT_EQ(Resolve(Note(kEventChordForm, 2)), 42);
	track.fInstrument.fFunctions = kInstrumentBass;
	EXPECT_EQ(Resolve(Note(kEventChordForm, 2)), 67);
}

TEST_F(ResolutionTest, TranspositionByInversion)
{
	FakeTrack track;
	fTrack = &track;
	fAmount = 3;
	// Phrase mode: the chord becomes E G C, so every tone moves on to the next.
	EXPECT_EQ(Resolve(Note(kEventChordForm, 0), false, true), 64);
	EXPECT_EQ(Resolve(Note(kEventChordForm, 2), false, true), 72);
	EXPECT_EQ(Resolve(Note(kEventBassForm, 0), false, true), 72);
	// Scale degrees move by the steps the amount spans (one here).
	EXPECT_EQ(Resolve(Note(kEventScaleForm, 0), false, true), 62);
	EXPECT_EQ(Resolve(Note(kEventScaleForm, 6), false, true), 72);
	EXPECT_EQ(Resolve(Note(kEventAbsoluteForm, 60), false, true), 63);
	// Without the transpose flag nothing moves but absolute notes.
	EXPECT_EQ(Resolve(Note(kEventChordForm, 0), false, false), 60);
	EXPECT_EQ(Resolve(Note(kEventAbsoluteForm, 60), false, false), 63);

	// Notes mode: C jumps up an octave and keeps its index.
	fMode = kTransposeNotes;
	EXPECT_EQ(Resolve(Note(kEventChordForm, 0), false, true), 72);
	EXPECT_EQ(Resolve(Note(kEventChordForm, 1), false, true), 64);

	// Guitar voicings are never re-voiced.
	fMode = kTransposePhrase;
	track.fKind = kTrackKindGuitarChords;
	EXPECT_EQ(Resolve(Note(kEventChordForm, 0), false, true), 60);
}

TEST_F(ResolutionTest, LinePhrasesKeepTheirAbsoluteKeys)
{
	PlacedPhrase placement;
	placement.GetPhrase()->SetFlags(kPhraseLine);
	placement.SetTranspose(5, kTransposePhrase);
	placement.GetRendered()->AddEvent(Note(kEventAbsoluteForm, 60));
	// An ordinary phrase would give 60 + 5 = 65 here, transposed flag or not. The flag that
	// prevents this is read from the phrase, not from the rendered copy.
	placement.ResolveNotes(0, kWholeSong, &fChord, &fScale, true, false, false);
	EXPECT_EQ(placement.GetRendered()->GetEvent(0)->fKey, 60);
}

TEST_F(ResolutionTest, ResolveEventKeyOfOneEvent)
{
	PhraseEvent event = Note(kEventScaleForm, 0);
	EXPECT_EQ(ResolveEventKey(&event, &fChord, &fScale, true, false, kTransposePhrase, 3), 62);
	event = Note(kEventChordForm, 0, 0, 1);
	Chord chord = fChord;
	// The re-voicing is written into the caller's chord, as the next check shows, so a copy is
	// passed: the later cases need fChord with 67 still on top.
	EXPECT_EQ(ResolveEventKey(&event, &chord, &fScale, true, false, kTransposePhrase, 3), 76);
	EXPECT_EQ(chord.VoicedPitches()[0], 64);
	event = Note(kEventAbsoluteForm, 60);
	// Unlike ResolveNotes, which moves absolute notes even without the transpose flag, this
	// function moves them only when the flag is set.
	EXPECT_EQ(ResolveEventKey(&event, &fChord, &fScale, false, false, kTransposePhrase, 3), 60);
	EXPECT_EQ(ResolveEventKey(&event, &fChord, &fScale, true, false, kTransposePhrase, 3), 63);
	event = Note(kEventChordForm | kEventStrict | kEventOffsetSemitones, 5, 2, 1);
	EXPECT_EQ(ResolveEventKey(&event, &fChord, &fScale, false, false, 0, 0), kUnresolvedKey);
	EXPECT_EQ(ResolveEventKey(&event, &fChord, &fScale, false, true, 0, 0), 67 + 12 + 2 + 12);
	EXPECT_NE(event.fFlags & kEventResolvedBeyond, 0u);
}

TEST_F(ResolutionTest, ResolveEventKeyInContext)
{
	FakeTrack track;
	PlacedPhrase placement;
	placement.SetPosition(1000);
	PhraseEvent event = Note(kEventChordForm, 1);
	event.fStart = 24;
	// Without a track, and likewise without harmony, the result is 0, not kUnresolvedKey.
	EXPECT_EQ(placement.ResolveEventKeyInContext(&event, false), 0);

	placement.SetTrack(&track);
	EXPECT_EQ(placement.ResolveEventKeyInContext(&event, false), 64);
	// The harmony is asked for at the event's song position, 1000 + 24.
	EXPECT_EQ(track.fAskedTick, 1024);
	placement.SetTranspose(3, kTransposePhrase);
	EXPECT_EQ(placement.ResolveEventKeyInContext(&event, false), 67);

	PhraseEvent absolute = Note(kEventAbsoluteForm, 50);
	EXPECT_EQ(placement.ResolveEventKeyInContext(&absolute, false), 53);
	placement.SetTranspose(3, kTransposeOff);
	EXPECT_EQ(placement.ResolveEventKeyInContext(&absolute, false), 50);

	track.fHasHarmony = false;
	EXPECT_EQ(placement.ResolveEventKeyInContext(&event, false), 0);
}

TEST(RhythmLevelTest, LevelCodesGiveVelocities)
{
	// Codes from 0 up are velocities themselves, -1 to -4 stand for four fixed levels, and
	// anything lower takes the last level, 40. The loop can use sizeof as its count because each
	// code is one byte.
	const int8 codes[] = {0, 1, 90, 127, -1, -2, -3, -4, -128};
	const int32 velocities[] = {0, 1, 90, 127, 100, 80, 60, 40, 40};
	for (size_t i = 0; i < sizeof(codes); i++)
		EXPECT_EQ(RhythmLevelToVelocity(codes[i]), velocities[i]) << (int)codes[i];
}

}  // namespace
