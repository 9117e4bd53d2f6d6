// Tests of the chord generator: its definition, the entry list, the voicings and note lengths.
#include "generators/ChordGenerator.h"

#include <gtest/gtest.h>

#include "generators/GeneratorRegistry.h"
#include "generators/RhythmEvents.h"
#include "music/Chord.h"
#include "music/Scale.h"

#include "NoteGeneratorTestSupport.h"

using namespace notegentest;

namespace {

// Applies the chord generator to small hand-made rhythms and checks the notes it writes. Generate
// stores both menu values, refills the shared placement, applies the generator and returns the
// events, so each call starts from its own rhythm. Tests that apply the generator themselves use a
// placement of their own, and a parameter they don't set keeps the value it had before. The notes
// carry chord note indices rather than keys; a chord turns them into keys in a later step.
class ChordGeneratorTest : public testing::Test {
protected:
	std::vector<PhraseEvent> Generate(int32 length, const std::vector<PhraseEvent>& rhythm,
		float extension, float lengths)
	{
		fGenerator->SetParamConstant(kChordGeneratorExtension, extension);
		fGenerator->SetParamConstant(kChordGeneratorNoteLengths, lengths);
		FillPlacement(&fPlacement, length, rhythm);
		fGenerator->Apply(&fPlacement, nullptr, nullptr);
		return EventsOf(fPlacement.GetPhrase());
	}

	DefinedGenerator fGenerator{DefineChordGenerator};
	PlacedPhrase fPlacement;
};

}  // namespace

TEST_F(ChordGeneratorTest, Definition)
{
	EXPECT_STREQ(fGenerator->GetName(), "Chord Generator");
	EXPECT_EQ(fGenerator->fApply, &ApplyChordGenerator);
	ASSERT_EQ(fGenerator->fCount, 2);
	const char* keys[] = {"extension", "notelengths"};
	const float maxima[] = {4.0f, 6.0f};
	for (int32 i = 0; i < 2; i++) {
		const ModificatorParam& param = fGenerator->GetParam(i);
		EXPECT_STREQ(param.fKey, keys[i]);
		EXPECT_EQ(param.fKind, kParamKindMenu);
		EXPECT_EQ(param.fMaximum, maxima[i]);
		EXPECT_EQ(param.fFlags, 0x1u);
		EXPECT_EQ(param.fStyle, 0x39u);
		EXPECT_EQ(fGenerator->GetParamValue(i, 0), 0.0f);
	}
	// The text before the first bar is the menu's title, so five choices follow, with the values 0
	// to 4 that the maximum 4.0 allows.
	EXPECT_STREQ(fGenerator->GetParam(0).fLabel,
		"Extension|None|Extension 1|Extension 2|Extension 3|Extension 4");
}

TEST_F(ChordGeneratorTest, EveryBeatPlaysSixChordNotes)
{
	std::vector<PhraseEvent> out = Generate(1024, EvenRhythm(1024, 256), 0.0f, 0.0f);
	ASSERT_EQ(out.size(), 24u);
	for (size_t i = 0; i < out.size(); i++) {
		// Six notes share each start: event 13 gives 13 / 6 = 2, so it starts at 512 and has index
		// 1.
		EXPECT_EQ(out[i].fStart, (int32)(i / 6) * 256);
		EXPECT_EQ(out[i].fLength, 256);
		EXPECT_EQ(out[i].fIndex, (int8)(i % 6));
		EXPECT_EQ(out[i].fOffset, 0);
		EXPECT_EQ(out[i].fFlags, 0x911u);
		EXPECT_EQ(out[i].fLevel, 1.0f);
		EXPECT_EQ(out[i].fLevelCode, -1);
		EXPECT_EQ(out[i].fGridOffset, 0);
	}

	// Over a triad the notes past the third stay silent.
	const int16 triad[] = {60, 64, 67};
	Chord chord;
	chord.Set("C", 3, triad, kKeyboardChord, kChordNoBass, true);
	const int16 intervals[] = {0, 2, 4, 5, 7, 9, 11};
	Scale scale("Ionian", 7, intervals);
	fPlacement.GetRendered()->CopyFrom(*fPlacement.GetPhrase());
	// The range reaches far past the phrase's 1024 ticks, so every event gets its key. The keys
	// are read from the rendered phrase, which is why it is filled first.
	fPlacement.ResolveNotes(0, 1 << 20, &chord, &scale, false, false, false);
	const Phrase* rendered = fPlacement.GetRendered();
	for (int32 i = 0; i < 6; i++) {
		int16 key = rendered->GetEvent(i)->fKey;
		// A triad has no notes for indices 3 to 5, which shows as a key outside 0 to 127.
		if (i < 3)
			EXPECT_EQ(key, triad[i]);
		else
			EXPECT_FALSE(key >= 0 && key <= 127) << "note " << i << " sounds as " << key;
	}
}

TEST_F(ChordGeneratorTest, ExtensionPatterns)
{
	struct Note {
		bool bass;
		int8 index;
		int8 offset;
	};
	// Row extension - 1 holds the four notes that replace the plain indices 0 to 2: one bass, then
	// three chord notes, with offsets in multiples of 12.
	const Note patterns[4][4] = {
		{{true, 0, -12}, {false, 0, 0}, {false, 2, 0}, {false, 1, 12}},
		{{true, 0, -24}, {false, 1, -12}, {false, 0, 0}, {false, 1, 12}},
		{{true, 0, -24}, {false, 2, -12}, {false, 1, 0}, {false, 2, 0}},
		{{true, 0, -12}, {false, 2, -12}, {false, 1, 0}, {false, 0, 12}},
	};
	for (int32 extension = 1; extension <= 4; extension++) {
		PlacedPhrase placement;
		// Two beats with different level codes show that the notes take the code of their own
		// rhythm event: 2 beats of 7 notes make 14.
		FillPlacement(&placement, 512, {RhythmEvent(0, 256, -2), RhythmEvent(256, 256, -3)});
		fGenerator->SetParamConstant(kChordGeneratorExtension, (float)extension);
		fGenerator->Apply(&placement, nullptr, nullptr);
		std::vector<PhraseEvent> out = EventsOf(placement.GetPhrase());
		ASSERT_EQ(out.size(), 14u) << "extension " << extension;
		for (int32 n = 0; n < 7; n++) {
			const PhraseEvent& event = out[(size_t)n];
			SCOPED_TRACE(testing::Message() << "extension " << extension << " note " << n);
			EXPECT_EQ(event.fLevelCode, -2);
			EXPECT_EQ(out[(size_t)n + 7].fLevelCode, -3);
			if (n >= 4) {
				EXPECT_EQ(event.fFlags, 0x911u);
				// After the four pattern notes come indices 3, 4 and 5, for n = 4, 5 and 6.
				EXPECT_EQ(event.fIndex, n - 1);
				EXPECT_EQ(event.fOffset, 0);
				continue;
			}
			const Note& expected = patterns[extension - 1][n];
			EXPECT_EQ(event.fFlags, expected.bass ? 0x890u : 0x911u);
			EXPECT_EQ(event.fIndex, expected.index);
			EXPECT_EQ(event.fOffset, expected.offset);
		}
	}
}

TEST_F(ChordGeneratorTest, EventsAtOneStartMakeOneEntry)
{
	RhythmSlot entries[3 + kRhythmSlotSpare] = {};
	Phrase phrase;
	phrase.AddEvent(RhythmEvent(0, 100, -1));
	phrase.AddEvent(RhythmEvent(0, 50, -3));
	phrase.AddEvent(RhythmEvent(512, 64, -2));
	// The first event at 0 is also the longer one, so level -1 and length 100 are both its own.
	ASSERT_EQ(BuildNoteEntries(&phrase, entries, true), 2);
	EXPECT_EQ(entries[0].fStart, 0);
	EXPECT_EQ(entries[0].fLevel, -1);
	EXPECT_EQ(entries[0].fLength, 100);
	EXPECT_EQ(entries[1].fStart, 512);
	EXPECT_EQ(entries[1].fLevel, -2);

	RhythmSlot startsOnly[3 + kRhythmSlotSpare] = {};
	ASSERT_EQ(BuildNoteEntries(&phrase, startsOnly, false), 2);
	EXPECT_EQ(startsOnly[0].fLength, 0);

	// In mode 0 a note lasts until the next start or the phrase's end: 0 to 512 and 512 to 1024.
	// The rhythm's own lengths 100, 50 and 64 play no part.
	std::vector<PhraseEvent> out = Generate(1024,
		{RhythmEvent(0, 100, -1), RhythmEvent(0, 50, -3), RhythmEvent(512, 64, -2)}, 0.0f, 0.0f);
	ASSERT_EQ(out.size(), 12u);
	EXPECT_EQ(out[0].fLength, 512);
	EXPECT_EQ(out[5].fLevelCode, -1);
	EXPECT_EQ(out[6].fStart, 512);
	EXPECT_EQ(out[6].fLength, 512);
}

TEST_F(ChordGeneratorTest, NoteLengthModes)
{
	struct Case {
		std::vector<int32> starts;
		float mode;
		int32 length;
	};
	// Starts 0, 256 and 384 in 1024 ticks leave gaps of 256, 128 and 640; mode 1 gives all notes
	// the smallest, 128. A single start at 256 has just the gap to the end, 768.
	const Case cases[] = {
		{{0, 256, 384}, 1.0f, 128},
		{{256}, 1.0f, 768},
		{{0, 256, 384}, 2.0f, 256},
		{{0, 256, 384}, 6.0f, 16},
	};
	for (const Case& c : cases) {
		std::vector<PhraseEvent> rhythm;
		for (int32 start : c.starts)
			rhythm.push_back(RhythmEvent(start, 32));
		PlacedPhrase placement;
		FillPlacement(&placement, 1024, rhythm);
		fGenerator->SetParamConstant(kChordGeneratorNoteLengths, c.mode);
		fGenerator->Apply(&placement, nullptr, nullptr);
		std::vector<PhraseEvent> out = EventsOf(placement.GetPhrase());
		ASSERT_EQ(out.size(), c.starts.size() * 6);
		for (const PhraseEvent& event : out)
			EXPECT_EQ(event.fLength, c.length) << "mode " << c.mode;
	}
}

TEST_F(ChordGeneratorTest, EmptyRhythmAndStoredValuesOutsideTheMenus)
{
	EXPECT_TRUE(Generate(1024, {}, 2.0f, 0.0f).empty());

	// A stored extension past the menu takes the last pattern, a negative one the first.
	std::vector<PhraseEvent> high = Generate(256, {RhythmEvent(0, 256)}, 17.0f, 99.0f);
	// Seven notes mean that a pattern was used; the plain chord has six. Offset -12 also opens the
	// first pattern, and index 2 comes second in the third one too, so only both together point to
	// the last.
	ASSERT_EQ(high.size(), 7u);
	EXPECT_EQ(high[0].fOffset, -12);
	EXPECT_EQ(high[1].fIndex, 2);
	EXPECT_EQ(high[0].fLength, 16);

	PlacedPhrase placement;
	FillPlacement(&placement, 256, {RhythmEvent(0, 256)});
	// Below the menus the generator acts as for 0: six plain notes, each lasting to the phrase's
	// end at 256.
	fGenerator->SetParamConstant(kChordGeneratorExtension, -3.0f);
	fGenerator->SetParamConstant(kChordGeneratorNoteLengths, -1.0f);
	fGenerator->Apply(&placement, nullptr, nullptr);
	ASSERT_EQ(placement.GetPhrase()->CountEvents(), 6);
	EXPECT_EQ(placement.GetPhrase()->GetEvent(0)->fLength, 256);
}
