// Tests of filling structure lines from song-form patterns and pattern texts.
#include "composition/FormFill.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/ProgramRandom.h"

namespace {

// The tests fill a verse of two lines, eight beats each, with one-beat phrases and read the result
// back as text. SetUp builds the song and two phrases that differ only in their key, FillText runs
// the fill with fixed phrases and variations, and Letters turns the placements of a line back into
// letters by that key. Expected strings can therefore be compared directly with the pattern text.
constexpr int32 kBeat = 256;

class FormFillTest : public testing::Test {
protected:
	void SetUp() override
	{
		StructureUnit* root = fSong.RootUnit();
		root->fBeatsPerBar = 4;
		fVerse = Add(root, "Verse1", 0);
		// Each line gets its length from its single fragment, 8 * 256 = 2048 ticks, which is room
		// for eight one-beat steps.
		for (const char* name : {"Line1", "Line2"})
			Add(Add(fVerse, name, 0), "A", 8 * kBeat);
		// Letters depends on the start and length of the lines, so the structure has to be updated
		// before any fill.
		fSong.InvalidateStructure();
		fSong.UpdateStructure();
		fTrack = fSong.AddTrack(nullptr);
		MakePhrase(&fPhrases[0], 60);
		MakePhrase(&fPhrases[1], 64);
	}

	StructureUnit* Add(StructureUnit* parent, const char* name, int32 length)
	{
		StructureUnit* unit = new StructureUnit();
		unit->SetName(name);
		unit->fLength = length;
		parent->AppendChild(unit);
		return unit;
	}

	static void MakePhrase(Phrase* phrase, int32 key)
	{
		phrase->SetLength(kBeat);
		PhraseEvent event;
		event.fStart = 0;
		event.fLength = kBeat / 2;
		event.fFlags = kEventAbsoluteForm | kEventOffsetSemitones;
		// The index also identifies the phrase: Letters reads 60 as A and anything else as B.
		event.fIndex = int8(key);
		event.fOffset = 0;
		phrase->AddEvent(event);
	}

	// The letters of the placements in one line, with a '2' after those that carry a variation.
	std::string Letters(int32 line)
	{
		StructureUnit* unit = fVerse->ChildAt(line);
		std::string letters;
		for (int32 i = 0; i < fTrack->CountPhrases(); i++) {
			PlacedPhrase* placement = fTrack->PhraseAt(i);
			// The range is half open: a placement at the very start of the next line belongs to
			// that line only.
			if (placement->GetPosition() < unit->fStart
				|| placement->GetPosition() >= unit->fStart + unit->fLength)
				continue;
			if (!letters.empty())
				letters += " ";
			letters += placement->GetPhrase()->GetEvent(0)->fIndex == 60 ? "A" : "B";
			// The digit says only that some variation is present, not which one.
			if (placement->CountVariations() > 0)
				letters += "2";
		}
		return letters;
	}

	void FillText(StructureUnit* unit, const char* text, bool link, int32 fit = 0, int32 down = 0,
		int32 up = 0)
	{
		// The position in these arrays is the letter, A first and B second. Both variants share
		// one Modificator, so a test can see that a variation was applied but not tell the two
		// apart.
		const Phrase* phrases[] = {&fPhrases[0], &fPhrases[1]};
		const int32 lengths[] = {kBeat, kBeat};
		const Modificator* variations[] = {&fVariation, &fVariation};
		FillUnitWithFormText(unit, fTrack, 0, link, 0, text, 2, phrases, lengths, 2, variations,
			fit, down, up, -1, 1);
	}

	Composition fSong;
	StructureUnit* fVerse = nullptr;
	Track* fTrack = nullptr;
	Phrase fPhrases[2];
	Modificator fVariation;
};

}  // namespace

TEST_F(FormFillTest, TextsFillEveryLine)
{
	// Two steps repeat four times in each line, giving 8 placements per line and 16 in all.
	FillText(fVerse, "A B2", false);
	EXPECT_EQ("A B2 A B2 A B2 A B2", Letters(0));
	EXPECT_EQ("A B2 A B2 A B2 A B2", Letters(1));
	EXPECT_EQ(16, fTrack->CountPhrases());

	// Letters need no space between them. The count staying at 16 shows that a new fill replaces
	// the old placements instead of adding to them.
	FillText(fVerse, "AB", false);
	EXPECT_EQ("A B A B A B A B", Letters(0));
	EXPECT_EQ(16, fTrack->CountPhrases());

	// A fragment stands for its line; the other line keeps its placements.
	FillText(fVerse->ChildAt(1)->ChildAt(0), "A", false);
	EXPECT_EQ("A A A A A A A A", Letters(1));
	EXPECT_EQ("A B A B A B A B", Letters(0));

	// A variant digit outside the variants ends the reading after its step.
	FillText(fVerse->ChildAt(0), "A B7", false);
	EXPECT_EQ("A B", Letters(0));
	// Unknown letters count as A.
	FillText(fVerse->ChildAt(0), "x", false);
	EXPECT_EQ("A A A A A A A A", Letters(0));
}

TEST_F(FormFillTest, RepeatsBecomeGhostsOfTheLinesFirstPlacement)
{
	FillText(fVerse, "A B2", true);
	for (int32 line = 0; line < 2; line++) {
		StructureUnit* unit = fVerse->ChildAt(line);
		// Starts at null for each line, so a ghost in the second line must refer to an original in
		// that line, not in the first.
		PlacedPhrase* firstA = nullptr;
		for (int32 i = 0; i < fTrack->CountPhrases(); i++) {
			PlacedPhrase* placement = fTrack->PhraseAt(i);
			if (placement->GetPosition() < unit->fStart
				|| placement->GetPosition() >= unit->fStart + unit->fLength
				|| placement->GetPhrase()->GetEvent(0)->fIndex != 60)
				continue;
			if (firstA == nullptr) {
				firstA = placement;
				EXPECT_EQ(nullptr, placement->GhostOriginal());
			} else {
				EXPECT_EQ(firstA, placement->GhostOriginal());
			}
		}
		// Without this the test would pass on a line that holds no A at all.
		ASSERT_NE(nullptr, firstA);
	}
}

TEST_F(FormFillTest, MakersAndTranspositions)
{
	const Phrase* phrases[] = {&fPhrases[0], &fPhrases[1]};
	const int32 lengths[] = {kBeat, kBeat};
	// Zero variations go with a null array here.
	FillUnitWithFormPattern(fVerse, fTrack, 0, false, 0, &FormPattern10, 2, phrases, lengths, 0,
		nullptr, 0, 0, 0, -1, 1);
	EXPECT_EQ("A B A B A B A B", Letters(0));
	// Permutation 1 swaps the two letters.
	FillUnitWithFormPattern(fVerse, fTrack, 0, false, 1, &FormPattern9, 2, phrases, lengths, 0,
		nullptr, 0, 0, 0, -1, 1);
	EXPECT_EQ("B B A B B B A B", Letters(0));

	// Several seeds vary the random fit, and setting them makes each run repeatable. The limits 3
	// down and 4 up allow transpositions from -3 to 4.
	for (uint32 seed = 1; seed < 6; seed++) {
		SetRandomSeed(seed);
		FillText(fVerse, "A", false, kFormFitRandom, 3, 4);
		for (int32 i = 0; i < fTrack->CountPhrases(); i++) {
			int32 transpose = fTrack->PhraseAt(i)->GetTranspose();
			EXPECT_GE(transpose, -3);
			EXPECT_LE(transpose, 4);
		}
	}

	// Fitted under key 62: every placement ends at or below it.
	FillText(fVerse->ChildAt(0), "B", false, 62);
	ASSERT_GT(fTrack->CountPhrases(), 0);
	for (int32 i = 0; i < fTrack->CountPhrases(); i++) {
		PlacedPhrase* placement = fTrack->PhraseAt(i);
		// Line1 starts at tick 0, so comparing with its length is enough to pick its placements.
		// The other line still holds those of the random fills.
		if (placement->GetPosition() < fVerse->ChildAt(0)->fLength) {
			EXPECT_LE(placement->GetHighestKey(), 62);
		}
	}
}
