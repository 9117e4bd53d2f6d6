// Tests of converting absolute keys into relative notes, checked by resolving them back.
#include "phrases/RelativeNoteConversion.h"

#include <gtest/gtest.h>

#include "phrases/NoteResolution.h"
#include "phrases/PhraseEvent.h"

#include "PlacedPhraseTestSupport.h"

namespace {

struct Converted {
	uint32 flags = 0;
	int8 index = 0;
	int8 offset = 0;
	int8 octave = 0;
};

// Starts from a zeroed result on each call, so nothing carries over from an earlier conversion.
// Scale and chord may be null.
Converted Convert(int32 mode, int32 key, const Scale* scale, Chord* chord)
{
	Converted out;
	ConvertKeyToRelativeNote(mode, key, scale, chord, &out.flags, &out.index, &out.offset,
		&out.octave);
	return out;
}

TEST(RelativeNoteConversionTest, ChordModes)
{
	Scale major = MajorScale();
	Chord root = ChordOfKeys({60});
	// 65 is on the scale, yet over this one-key chord it is stored as semitones: 65 - 60 = 5.
	Converted fourth = Convert(kRelativeChordScaleOrSemitones, 65, &major, &root);
	EXPECT_EQ(fourth.flags, 0x11u);
	EXPECT_EQ(fourth.index, 0);
	EXPECT_EQ(fourth.offset, 5);

	Chord triad = ChordOfKeys({60, 64, 67});
	// Over the triad the same mode counts scale steps: 62 is one step above 60, and the flags
	// change from 0x11 to 0x41 to say how the offset is to be read.
	Converted second = Convert(kRelativeChordScaleOrSemitones, 62, &major, &triad);
	EXPECT_EQ(second.flags, 0x41u);
	EXPECT_EQ(second.index, 0);
	EXPECT_EQ(second.offset, 1);

	Converted semitones = Convert(kRelativeChordSemitones, 62, &major, &triad);
	EXPECT_EQ(semitones.flags, 0x11u);
	EXPECT_EQ(semitones.offset, 2);
	// Off the scale, steps give way to semitones.
	Converted sharp = Convert(kRelativeChordScaleSteps, 61, &major, &triad);
	EXPECT_EQ(sharp.flags, 0x11u);
	EXPECT_EQ(sharp.offset, 1);
}

TEST(RelativeNoteConversionTest, ScaleModeAndMissingHarmony)
{
	Scale major = MajorScale();
	// Index 3 is the scale's fourth degree, 5 semitones up: 60 + 5 + 12 * 1 = 77.
	Converted degree = Convert(kRelativeScaleSemitones, 77, &major, nullptr);
	EXPECT_EQ(degree.flags, 0x12u);
	EXPECT_EQ(degree.index, 3);
	EXPECT_EQ(degree.offset, 0);
	EXPECT_EQ(degree.octave, 1);

	Converted absolute = Convert(kRelativeScaleSemitones, 77, nullptr, nullptr);
	EXPECT_EQ(absolute.flags, (uint32)kEventAbsoluteForm);
	EXPECT_EQ(absolute.index, 77);
	// A chord mode without a chord falls back to the absolute key even though a scale is at hand.
	absolute = Convert(kRelativeChordSemitones, 77, &major, nullptr);
	EXPECT_EQ(absolute.flags, (uint32)kEventAbsoluteForm);
}

TEST(RelativeNoteConversionTest, TheSecondScaleDecidesMembershipAndSteps)
{
	Scale major = MajorScale();
	Scale dMajor = MajorScale(2);
	Chord triad = ChordOfKeys({60, 64, 67});
	Converted out;
	// 61 is off the first scale but on the second, where it lies one step above the chord's 60.
	ConvertKeyToRelativeNoteEx(kRelativeChordScaleSteps, 61, &major, &dMajor, &triad, &out.flags,
		&out.index, &out.offset, &out.octave);
	EXPECT_EQ(out.flags, 0x41u);
	EXPECT_EQ(out.offset, 1);
	EXPECT_EQ(Convert(kRelativeChordScaleSteps, 61, &major, &triad).flags, 0x11u);
	ConvertKeyToRelativeNoteEx(kRelativeScaleSemitones, 61, &major, &dMajor, &triad, &out.flags,
		&out.index, &out.offset, &out.octave);
	EXPECT_EQ(out.flags, 0x12u);
	EXPECT_EQ(out.index, 6);
	// Degree 6 of the scale on 2 is 11 semitones above its root, so 60 + 2 + 11 = 73; offset and
	// octave together must bring it down by 12.
	EXPECT_EQ(60 + 2 + 11 + out.offset + 12 * out.octave, 61);
}

// Every key converted in every mode resolves back to itself under the same harmony.
TEST(RelativeNoteConversionTest, ConvertedKeysResolveBack)
{
	Scale scales[2] = {MajorScale(), MajorScale(9)};
	for (Scale& scale : scales) {
		// Relies on the modes being numbered from 0 with kRelativeChordScaleSteps last; a mode
		// added after it would go untested.
		for (int32 mode = 0; mode <= kRelativeChordScaleSteps; mode++) {
			for (int32 key = 36; key <= 96; key++) {
				Chord chord = ChordOfKeys({57, 60, 64});
				Converted note = Convert(mode, key, &scale, &chord);
				PhraseEvent event;
				event.fFlags = note.flags;
				event.fIndex = note.index;
				event.fOffset = note.offset;
				event.fOctave = note.octave;
				// Both calls take a chord they could change, so resolving gets a fresh one.
				Chord again = ChordOfKeys({57, 60, 64});
				EXPECT_EQ(ResolveEventKey(&event, &again, &scale, false, false, 0, 0), key)
					<< "mode " << mode << " key " << key << " root " << scale.GetRoot();
			}
		}
	}
}

TEST(RelativeNoteConversionTest, ConvertKeyToChordNote)
{
	Scale major = MajorScale();
	Chord triad = ChordOfKeys({60, 64, 67});
	uint32 flags = 0;
	int8 index = 0;
	int8 offset = 0;
	ConvertKeyToChordNote(69, 2, false, &major, &triad, &flags, &index, &offset);
	EXPECT_EQ(flags, 0x41u);
	EXPECT_EQ(index, 2);
	EXPECT_EQ(offset, 1);
	// The same variables are reused: 0x41 must become exactly 0x11, so the flags are replaced, not
	// added to. 70 is off the scale and lies 3 semitones above the chord's 67.
	ConvertKeyToChordNote(70, 2, false, &major, &triad, &flags, &index, &offset);
	EXPECT_EQ(flags, 0x11u);
	EXPECT_EQ(offset, 3);
	// Counted from the top, index -1 stands on 67, the highest chord key, and 0x200 joins the
	// flags. No scale is needed for semitones.
	ConvertKeyToChordNote(70, -1, true, nullptr, &triad, &flags, &index, &offset);
	EXPECT_EQ(flags, 0x211u);
	EXPECT_EQ(index, -1);
	EXPECT_EQ(offset, 3);

	// A from-top note in scale steps still counts from the top when resolved.
	ConvertKeyToChordNote(69, -1, true, &major, &triad, &flags, &index, &offset);
	EXPECT_EQ(flags, 0x241u);
	PhraseEvent event;
	event.fFlags = flags;
	event.fIndex = index;
	event.fOffset = offset;
	EXPECT_EQ(ResolveEventKey(&event, &triad, &major, false, false, 0, 0), 69);
}

}  // namespace
