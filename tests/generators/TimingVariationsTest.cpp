// Tests of "Staccato-Legato", "Swing", "Strumming", "Quantize" and "Humanize".
#include "generators/TimingVariations.h"

#include <gtest/gtest.h>

#include "generators/VariationRegistry.h"
#include "generators/VariationTestSupport.h"
#include "phrases/ProgramRandom.h"

using variationtest::ApplyToList;
using variationtest::MakePlacement;
using variationtest::Note;
using variationtest::PlacementList;
using variationtest::RenderedAt;
using variationtest::UseEnvelope;

namespace {

Modificator Defined(Modificator* (*define)(Modificator*))
{
	Modificator modificator;
	define(&modificator);
	return modificator;
}

}  // namespace

// #pragma mark - Staccato-Legato

TEST(StaccatoLegatoTest, StaccatoMovesLengthsTowardsAQuarterBeat)
{
	struct Case {
		float fValue;
		int32 fLength;
		int32 fExpected;
	};
	const Case cases[] = {{-100, 512, 64}, {-100, 32, 64}, {-50, 512, 288}, {0, 512, 512}};
	for (const Case& c : cases) {
		Modificator variation = Defined(DefineStaccatoLegato);
		variation.SetParamConstant(0, c.fValue);
		auto placement = MakePlacement(0, 1024, {{0, c.fLength}});
		variation.Apply(placement.get(), nullptr, nullptr);
		EXPECT_EQ(RenderedAt(*placement, 0).fLength, c.fExpected) << c.fValue << " " << c.fLength;
	}
}

TEST(StaccatoLegatoTest, LegatoOnAPlacementReachesTheNextNoteOrThePhraseEnd)
{
	Modificator variation = Defined(DefineStaccatoLegato);
	variation.SetParamConstant(0, 100);
	// The second note starts 300 ticks after the first and 100 after its end; a third note
	// inside the first one's sound does not count as the next note.
	auto placement = MakePlacement(512, 1024, {{0, 200}, {100, 50}, {300, 100}});
	variation.Apply(placement.get(), nullptr, nullptr);
	EXPECT_EQ(RenderedAt(*placement, 0).fLength, 300);
	EXPECT_EQ(RenderedAt(*placement, 1).fLength, 200);
	EXPECT_EQ(RenderedAt(*placement, 2).fLength, 724);

	Modificator half = Defined(DefineStaccatoLegato);
	half.SetParamConstant(0, 50);
	auto other = MakePlacement(0, 1024, {{0, 200}, {300, 100}});
	half.Apply(other.get(), nullptr, nullptr);
	EXPECT_EQ(RenderedAt(*other, 0).fLength, 250);

	// A rendered copy that fits any length ends where the placement ends.
	auto open = MakePlacement(0, 768, {{512, 64}});
	open->GetRendered()->SetLength(0);
	variation.Apply(open.get(), nullptr, nullptr);
	EXPECT_EQ(RenderedAt(*open, 0).fLength, 256);
}

TEST(StaccatoLegatoTest, LegatoOnATrackLooksIntoTheFollowingPlacements)
{
	Modificator variation = Defined(DefineStaccatoLegato);
	variation.SetParamConstant(0, 100);
	PlacementList list;
	// A note reaching past the next placement's first note is shortened to it.
	PlacedPhrase* first = list.Add(MakePlacement(0, 512, {{0, 600}, {256, 64}}));
	PlacedPhrase* second = list.Add(MakePlacement(512, 512, {{128, 64}}));
	ApplyToList(&variation, &list);
	EXPECT_EQ(RenderedAt(*first, 0).fLength, 256);
	EXPECT_EQ(RenderedAt(*first, 1).fLength, 640 - 256);
	// The last note lasts until its placement's end.
	EXPECT_EQ(RenderedAt(*second, 0).fLength, 1024 - 640);
}

TEST(StaccatoLegatoTest, LegatoNeverLeavesANoteWithoutLength)
{
	Modificator variation = Defined(DefineStaccatoLegato);
	variation.SetParamConstant(0, 100);
	PlacementList list;
	// The first note was moved 60 ticks late; the next note by grid position starts before it.
	PlacedPhrase* placement = list.Add(MakePlacement(0, 512, {{60, 64, 60, 60}, {32, 64}}));
	ApplyToList(&variation, &list);
	EXPECT_EQ(RenderedAt(*placement, 0).fLength, 1);
}

// #pragma mark - Swing

TEST(SwingTest, BeatDivisionDelaysTheSecondAndFourthBeat)
{
	Modificator variation = Defined(DefineSwing);
	variation.SetParamConstant(1, 50);
	// Starts 0, 128, 256, 512, 768 and, with a grid offset of 4, 260 (grid position 256).
	auto placement = MakePlacement(1024, 1024, {{0}, {128}, {256}, {512}, {768}, {260, 64, 60, 4}});
	variation.Apply(placement.get(), nullptr, nullptr);
	const int32 expected[] = {0, 128, 320, 512, 832, 324};
	for (int32 i = 0; i < 6; i++) {
		EXPECT_EQ(RenderedAt(*placement, i).fStart, expected[i]) << i;
		EXPECT_EQ(RenderedAt(*placement, i).fGridOffset, i == 5 ? 4 : 0) << i;
	}
}

TEST(SwingTest, TripletDivisionHitsOnlyTheMiddleOfEachThree)
{
	Modificator variation = Defined(DefineSwing);
	variation.SetParamConstant(0, 1);
	variation.SetParamConstant(1, 100);
	auto placement = MakePlacement(512, 512, {{170}, {171}, {341}, {0}});
	variation.Apply(placement.get(), nullptr, nullptr);
	EXPECT_EQ(RenderedAt(*placement, 0).fStart, 170 + 128);
	EXPECT_EQ(RenderedAt(*placement, 1).fStart, 171 + 128);
	EXPECT_EQ(RenderedAt(*placement, 2).fStart, 341);
	EXPECT_EQ(RenderedAt(*placement, 3).fStart, 0);
}

TEST(SwingTest, FinerDivisionsAndTrackLists)
{
	// Half beats: grid positions 128 and 384 are the second and fourth interval.
	Modificator variation = Defined(DefineSwing);
	variation.SetParamConstant(0, 2);
	variation.SetParamConstant(1, 100);
	PlacementList list;
	PlacedPhrase* first = list.Add(MakePlacement(0, 512, {{128}, {256}}));
	PlacedPhrase* second = list.Add(MakePlacement(256, 512, {{128}}));
	ApplyToList(&variation, &list);
	EXPECT_EQ(RenderedAt(*first, 0).fStart, 256);
	EXPECT_EQ(RenderedAt(*first, 1).fStart, 256);
	EXPECT_EQ(RenderedAt(*second, 0).fStart, 256);
}

TEST(SwingTest, DivisionBeyondItsItemsIsTheLastItem)
{
	std::vector<Note> notes;
	for (int32 start = 0; start < 256; start += 2)
		notes.push_back({start});
	Modificator last = Defined(DefineSwing);
	last.SetParamConstant(0, 9);
	last.SetParamConstant(1, 100);
	Modificator stored = Defined(DefineSwing);
	stored.SetParamConstant(0, 57);
	stored.SetParamConstant(1, 400);
	auto expected = MakePlacement(0, 256, notes);
	auto placement = MakePlacement(0, 256, notes);
	last.Apply(expected.get(), nullptr, nullptr);
	stored.Apply(placement.get(), nullptr, nullptr);
	for (int32 i = 0; i < (int32)notes.size(); i++)
		EXPECT_EQ(RenderedAt(*placement, i).fStart, RenderedAt(*expected, i).fStart) << i;
}

// #pragma mark - Strumming

TEST(StrummingTest, ChordNotesFollowEachOtherUpOrDown)
{
	struct Case {
		float fValue;
		int32 fG;
		int32 fC;
		int32 fE;
	};
	const Case cases[] = {{100, 102, 0, 51}, {-100, 0, 102, 51}};
	for (const Case& c : cases) {
		Modificator variation = Defined(DefineStrumming);
		variation.SetParamConstant(0, c.fValue);
		// G, C, E stored in that order, then a single note.
		auto placement =
			MakePlacement(0, 1024, {{256, 64, 67}, {256, 64, 60}, {256, 64, 64}, {512, 64, 62}});
		variation.Apply(placement.get(), nullptr, nullptr);
		EXPECT_EQ(RenderedAt(*placement, 0).fStart, 256 + c.fG) << c.fValue;
		EXPECT_EQ(RenderedAt(*placement, 1).fStart, 256 + c.fC) << c.fValue;
		EXPECT_EQ(RenderedAt(*placement, 2).fStart, 256 + c.fE) << c.fValue;
		EXPECT_EQ(RenderedAt(*placement, 3).fStart, 512);
		for (int32 i = 0; i < 4; i++)
			EXPECT_EQ(RenderedAt(*placement, i).GridPosition(), i < 3 ? 256 : 512);
	}
}

TEST(StrummingTest, NotesWithoutAKeyStayInPlace)
{
	Modificator variation = Defined(DefineStrumming);
	variation.SetParamConstant(0, 100);
	auto placement = MakePlacement(0, 1024,
		{{0, 64, -1000}, {0, 64, 64}, {0, 64, 60}, {256, 64, 60}, {256, 64, -1}});
	variation.Apply(placement.get(), nullptr, nullptr);
	EXPECT_EQ(RenderedAt(*placement, 0).fStart, 0);
	EXPECT_EQ(RenderedAt(*placement, 1).fStart, 51);
	EXPECT_EQ(RenderedAt(*placement, 2).fStart, 0);
	// A group of one sounding note moves nothing.
	EXPECT_EQ(RenderedAt(*placement, 3).fStart, 256);
	EXPECT_EQ(RenderedAt(*placement, 4).fStart, 256);
}

// #pragma mark - Quantize

TEST(QuantizeTest, PlainGridsRoundToTheNearestPoint)
{
	struct Case {
		float fItem;
		float fAmount;
		int32 fStart;
		int32 fExpected;
	};
	const Case cases[] = {
		{0, 100, 130, 256},
		{0, 100, 127, 0},
		{0, 100, 128, 256},
		{0, 50, 130, 193},
		{0, 0, 130, 130},
		{1, 100, 190, 128},
		{4, 100, 9, 16},
		{0, 100, -200, 0},
		// A stored item beyond the list is the last one (Septuplets 7:6, 219 ticks).
		{99, 100, 200, 219},
	};
	for (const Case& c : cases) {
		Modificator variation = Defined(DefineQuantize);
		variation.SetParamConstant(0, c.fItem);
		variation.SetParamConstant(1, c.fAmount);
		auto placement = MakePlacement(0, 1024, {{c.fStart, 64, 60, 5}});
		variation.Apply(placement.get(), nullptr, nullptr);
		EXPECT_EQ(RenderedAt(*placement, 0).fStart, c.fExpected) << c.fItem << " " << c.fStart;
		EXPECT_EQ(RenderedAt(*placement, 0).fGridOffset, 5);
		EXPECT_EQ(RenderedAt(*placement, 0).fLength, 64);
	}
}

TEST(QuantizeTest, TupletGridsAreLaidFromTheirGroupOfBeats)
{
	Modificator triplets = Defined(DefineQuantize);
	triplets.SetParamConstant(0, 6);
	auto placement = MakePlacement(512, 1024, {{100}, {300}, {85}});
	triplets.Apply(placement.get(), nullptr, nullptr);
	EXPECT_EQ(RenderedAt(*placement, 0).fStart, 170);
	EXPECT_EQ(RenderedAt(*placement, 1).fStart, 340);
	// A remainder of exactly half the grid rounds down.
	EXPECT_EQ(RenderedAt(*placement, 2).fStart, 0);

	// On a track each placement uses its own position: at 256 the two-beat group starts at 0.
	PlacementList list;
	PlacedPhrase* first = list.Add(MakePlacement(0, 256, {{100}}));
	PlacedPhrase* second = list.Add(MakePlacement(256, 256, {{0}}));
	ApplyToList(&triplets, &list);
	EXPECT_EQ(RenderedAt(*first, 0).fStart, 170);
	EXPECT_EQ(RenderedAt(*second, 0).fStart, 340 - 256);

	// Eighth-note triplets start at the beat of the position; quintuplets 5:4 at the group
	// of four beats.
	Modificator eighths = Defined(DefineQuantize);
	eighths.SetParamConstant(0, 7);
	auto inBeat = MakePlacement(300, 256, {{0}});
	eighths.Apply(inBeat.get(), nullptr, nullptr);
	EXPECT_EQ(RenderedAt(*inBeat, 0).fStart, 256 + 85 - 300);
	Modificator fives = Defined(DefineQuantize);
	fives.SetParamConstant(0, 10);
	auto inBar = MakePlacement(1280, 256, {{100}});
	fives.Apply(inBar.get(), nullptr, nullptr);
	EXPECT_EQ(RenderedAt(*inBar, 0).fStart, 1024 + 408 - 1280);
}

TEST(QuantizeTest, GridTable)
{
	const int32 grids[] = {256, 128, 64, 32, 16, 384, 170, 85, 192, 153, 204, 146, 219};
	const int32 groups[] = {0, 0, 0, 0, 0, 3, 2, 1, 3, 3, 4, 4, 6};
	for (int32 i = 0; i < 13; i++) {
		EXPECT_EQ(QuantizeGridOfItem(i), grids[i]);
		EXPECT_EQ(QuantizeGroupBeatsOfItem(i), groups[i]);
	}
	EXPECT_EQ(QuantizeGridOfItem(13), 0);
	EXPECT_EQ(QuantizeGridOfItem(-1), 0);
}

// #pragma mark - Humanize

TEST(HumanizeTest, OffsetsFollowTheSeededDraws)
{
	Modificator variation = Defined(DefineHumanize);
	variation.SetParamConstant(0, 100);
	variation.fParams[0].fSeed = 12345;
	variation.fParams[0].fFlags |= kParamSeedFixed;
	auto placement = MakePlacement(0, 1024, {{0}, {256, 64, 60, 30}, {512}});
	variation.Apply(placement.get(), nullptr, nullptr);

	SetRandomSeed(12345);
	const int32 starts[] = {0, 256, 512};
	for (int32 i = 0; i < 3; i++) {
		float d = (float)(Random() & 0x7FFF) / 32767.0f * 64.0f;
		EXPECT_EQ(RenderedAt(*placement, i).fStart, (int32)((double)starts[i] + d)) << i;
		EXPECT_EQ(RenderedAt(*placement, i).fGridOffset, (int32)d) << i;
		EXPECT_GE(RenderedAt(*placement, i).fGridOffset, 0);
		EXPECT_LE(RenderedAt(*placement, i).fGridOffset, 64);
	}

	// The same seed gives the same offsets on the next render.
	auto again = MakePlacement(0, 1024, {{0}, {256, 64, 60, 30}, {512}});
	variation.Apply(again.get(), nullptr, nullptr);
	for (int32 i = 0; i < 3; i++)
		EXPECT_EQ(RenderedAt(*again, i).fStart, RenderedAt(*placement, i).fStart);
}

TEST(HumanizeTest, NoAmountOnlyResetsTheGridOffsets)
{
	Modificator variation = Defined(DefineHumanize);
	auto placement = MakePlacement(0, 1024, {{10, 64, 60, 10}, {300, 64, 60, -4}});
	variation.Apply(placement.get(), nullptr, nullptr);
	EXPECT_EQ(RenderedAt(*placement, 0).fStart, 10);
	EXPECT_EQ(RenderedAt(*placement, 1).fStart, 300);
	EXPECT_EQ(RenderedAt(*placement, 0).fGridOffset, 0);
	EXPECT_EQ(RenderedAt(*placement, 1).fGridOffset, 0);
	// The first application drew a seed and fixed it.
	EXPECT_NE(variation.fParams[0].fFlags & kParamSeedFixed, 0u);
}

TEST(TimingVariationsTest, EnvelopesAreReadAtTrackTicks)
{
	// A swing envelope that only swings from track tick 1024 on.
	Modificator variation = Defined(DefineSwing);
	UseEnvelope(&variation, 1);
	variation.SetParamConstant(1, 0);
	variation.AddEnvelopePoint(1, 1023, 0);
	variation.AddEnvelopePoint(1, 1024, 100);
	variation.EditParamDefinition(1)->fStyle |= kParamStyleHold;
	auto early = MakePlacement(0, 1024, {{256}});
	auto late = MakePlacement(1024, 1024, {{256}});
	variation.Apply(early.get(), nullptr, nullptr);
	variation.Apply(late.get(), nullptr, nullptr);
	EXPECT_EQ(RenderedAt(*early, 0).fStart, 256);
	EXPECT_EQ(RenderedAt(*late, 0).fStart, 384);
}
