// Tests of "Double Phrase", "Triple Phrase" and "Mirror Horizontally".
#include "generators/PhraseOperations.h"

#include <vector>

#include <gtest/gtest.h>

#include "generators/VariationRegistry.h"

#include "NoteVariationTesting.h"

using namespace notevariationtest;

// Each define function fills a blank Modificator and hands back the same pointer, which is what
// lets the later tests pass these functions around as values. A parameter count of 0 means the
// three operations have nothing to set.
TEST(PhraseOperationsTest, Definitions)
{
	struct Case {
		Modificator* (*fDefine)(Modificator*);
		const char* fName;
		const char* fDescription;
		ModificatorApplyFunc fApply;
	};
	const Case cases[] = {
		{DefineDoublePhrase, "Double Phrase", "Double the phrase keeping the same length.",
			ApplyDoublePhrase},
		{DefineTriplePhrase, "Triple Phrase", "Triple the phrase keeping the same length.",
			ApplyTriplePhrase},
		{DefineMirrorHorizontally, "Mirror Horizontally", "The phrase is mirrored horizontally.",
			ApplyMirrorHorizontally},
	};
	for (const Case& test : cases) {
		Modificator variation;
		EXPECT_EQ(test.fDefine(&variation), &variation);
		EXPECT_STREQ(variation.GetName(), test.fName);
		EXPECT_STREQ(variation.GetDescription(), test.fDescription);
		EXPECT_EQ(variation.fFlags, 0u);
		EXPECT_EQ(variation.fColour, kModificatorDefaultColour);
		EXPECT_EQ(variation.fCount, 0);
		EXPECT_EQ(variation.fApply, test.fApply);
	}
}

TEST(PhraseOperationsTest, Transforms)
{
	// The grid offset 7 is a marker. The table compares start and length alone, so only the check
	// after the loop follows this value into a copy.
	PhraseEvent late = Note(512, 128);
	late.fGridOffset = 7;
	struct Case {
		Modificator* (*fDefine)(Modificator*);
		int32 fLength;
		std::vector<PhraseEvent> fNotes;
		std::vector<NoteTimes> fExpected;
	};
	// Doubling halves starts and lengths, then adds a copy half the phrase later: Note(512, 512)
	// becomes {256, 256} and {768, 256}. Tripling divides by three and drops the fraction, so 100
	// ticks give 33, with copies 256 apart. Mirroring puts a note at length - (start + its
	// length): 1024 - (512 + 128) = 384, and 1024 - (900 + 300) = -176.
	const Case cases[] = {
		{DefineDoublePhrase, 1024, {Note(0, 256), Note(512, 512)},
			{{0, 128}, {256, 256}, {512, 128}, {768, 256}}},
		// Each copy lies half the length (rounded down) after the note it copies.
		{DefineDoublePhrase, 1023, {Note(0, 256), Note(512, 512)},
			{{0, 128}, {256, 256}, {511, 128}, {767, 256}}},
		{DefineTriplePhrase, 768, {Note(0, 768)}, {{0, 256}, {256, 256}, {512, 256}}},
		{DefineTriplePhrase, 768, {Note(0, 100), Note(300, 100)},
			{{0, 33}, {100, 33}, {256, 33}, {356, 33}, {512, 33}, {612, 33}}},
		// A note reaching past the end starts before 0.
		{DefineMirrorHorizontally, 1024, {Note(0, 256), late, Note(900, 300)},
			{{-176, 300}, {384, 128}, {768, 256}}},
	};
	for (const Case& test : cases) {
		PlacedPhrase placement;
		FillRendered(&placement, test.fLength, test.fNotes);
		Variation(test.fDefine).Apply(&placement);
		EXPECT_EQ(TimesOf(placement.GetRendered()), test.fExpected) << test.fLength;
		EXPECT_EQ(placement.GetRendered()->Length(), test.fLength);
	}

	// Grid offsets and the other fields travel with the notes.
	PlacedPhrase placement;
	FillRendered(&placement, 1024, {Note(0, 256), late});
	Variation(DefineDoublePhrase).Apply(&placement);
	// The doubled notes start at 0, 256, 512 and 768, so event 3 is the copy of late, not the
	// shortened note itself.
	EXPECT_EQ(placement.GetRendered()->GetEvent(3)->fGridOffset, 7);
	EXPECT_EQ(placement.GetRendered()->GetEvent(3)->fKey, 60);
}

TEST(PhraseOperationsTest, EmptyPhraseStaysEmpty)
{
	Modificator* (*const defines[])(
		Modificator*) = {DefineDoublePhrase, DefineTriplePhrase, DefineMirrorHorizontally};
	for (auto define : defines) {
		PlacedPhrase placement;
		// With no notes there is nothing to copy or mirror, but the length of 1024 has to survive
		// all the same.
		FillRendered(&placement, 1024, {});
		Variation(define).Apply(&placement);
		EXPECT_EQ(placement.GetRendered()->CountEvents(), 0);
		EXPECT_EQ(placement.GetRendered()->Length(), 1024);
	}
}

TEST(PhraseOperationsTest, AttachedToAPlacement)
{
	// As a phrase variation, applied by the placement to its rendered copy.
	PlacedPhrase placement;
	FillRendered(&placement, 1024, {Note(0, 256)});
	Variation mirror(DefineMirrorHorizontally);
	placement.AddVariation(*mirror.Get(), -1);
	placement.ApplyVariations(nullptr, nullptr);
	// The note ends at 256, so its mirrored start is 1024 - 256 = 768, as when the variation is
	// applied directly.
	EXPECT_EQ(TimesOf(placement.GetRendered()), (std::vector<NoteTimes>{{768, 256}}));
}
