// Tests of laying chord progressions over the structure: beat layouts per meter, fragment names,
// division over sections and assignment to existing children.
#include "composition/ProgressionPlacement.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "music/Chord.h"
#include "music/ChordProgression.h"
#include "phrases/ProgramRandom.h"

namespace {

constexpr int32 kBeat = 256;

Chord MakeChord(int32 root, std::vector<int16> intervals)
{
	Chord chord;
	chord.Set("chord", int32(intervals.size()), intervals.data(), 0, -1);
	chord.SetRoot(root);
	return chord;
}

// Major triads are more consonant than the diminished one.
ChordProgression Progression(int32 count, int32 strongest = -1)
{
	ChordProgression progression;
	for (int32 i = 0; i < count; i++) {
		if (i == strongest || strongest < 0)
			progression.AddChord(MakeChord(i, {0, 4, 7}));
		else
			progression.AddChord(MakeChord(i, {0, 3, 6}));
	}
	return progression;
}

class PlacementTest : public testing::Test {
protected:
	StructureUnit* Line(int32 beats, int32 meter)
	{
		StructureUnit* root = fSong.RootUnit();
		root->fBeatsPerBar = meter;
		StructureUnit* verse = new StructureUnit();
		verse->SetName("Verse1");
		root->AppendChild(verse);
		StructureUnit* line = new StructureUnit();
		line->SetName("Line1");
		line->fLength = beats * kBeat;
		verse->AppendChild(line);
		fSong.InvalidateStructure();
		fSong.UpdateStructure();
		return line;
	}

	std::vector<int32> Beats(const StructureUnit* unit)
	{
		std::vector<int32> beats;
		for (int32 i = 0; i < unit->CountChildren(); i++)
			beats.push_back(unit->ChildAt(i)->fLength / kBeat);
		return beats;
	}

	Composition fSong;
};

}  // namespace

TEST_F(PlacementTest, FourFourLayouts)
{
	SetRandomSeed(1);
	StructureUnit* line = Line(16, 4);
	ChordProgression four = Progression(4);
	PlaceProgressionOnStructure(&four, line, 0, 1, 16);
	EXPECT_EQ((std::vector<int32>{4, 4, 4, 4}), Beats(line));
	for (int32 i = 0; i < 4; i++) {
		EXPECT_EQ(std::string("M").append(std::to_string(i)), line->ChildAt(i)->Name());
		EXPECT_EQ(i, line->ChildAt(i)->fChord.GetRoot());
	}

	// Three chords: the most consonant one takes the spare four beats.
	ChordProgression three = Progression(3, 1);
	PlaceProgressionOnStructure(&three, line, 16, 1, 16);
	EXPECT_EQ((std::vector<int32>{4, 8, 4}), Beats(line));

	// Ten beats for three chords: k = 4, one merge of the least consonant chord with its
	// neighbour (2 + 2 or 1 + 3), the last chord filling the rest.
	for (uint32 seed = 1; seed < 20; seed++) {
		SetRandomSeed(seed);
		PlaceProgressionOnStructure(&three, line, 10, 1, 16);
		std::vector<int32> beats = Beats(line);
		ASSERT_EQ(3u, beats.size());
		EXPECT_EQ(10, beats[0] + beats[1] + beats[2]);
		bool merged =
			beats[0] + beats[1] == 4 || (beats[0] == 4 && (beats[1] == 2 || beats[1] == 3));
		EXPECT_TRUE(merged) << beats[0] << " " << beats[1] << " " << beats[2];
	}

	// More chords than beats: one beat each, the chords past the beats left out.
	ChordProgression many = Progression(6);
	PlaceProgressionOnStructure(&many, line, 4, 1, 16);
	EXPECT_EQ((std::vector<int32>{1, 1, 1, 1}), Beats(line));
}

TEST_F(PlacementTest, OtherMeters)
{
	SetRandomSeed(3);
	StructureUnit* line = Line(12, 3);
	ChordProgression two = Progression(2);
	PlaceProgressionOnStructure(&two, line, 0, 1, 16);
	EXPECT_EQ((std::vector<int32>{6, 6}), Beats(line));

	// 3/4 with more chords than triples fit: pairs of 2 + 1.
	ChordProgression five = Progression(5);
	PlaceProgressionOnStructure(&five, line, 12, 1, 16);
	std::vector<int32> beats = Beats(line);
	int32 total = 0;
	for (int32 b : beats)
		total += b;
	EXPECT_EQ(12, total);

	StructureUnit* other = Line(6, 5);
	ChordProgression three = Progression(3);
	PlaceProgressionOnStructure(&three, other, 0, 1, 16);
	EXPECT_EQ((std::vector<int32>{1, 1, 4}), Beats(other));
}

TEST_F(PlacementTest, EmptyProgressionsAndFragmentsChangeNothing)
{
	StructureUnit* line = Line(8, 4);
	ChordProgression two = Progression(2);
	PlaceProgressionOnStructure(&two, line, 0, 1, 16);
	ChordProgression empty;
	PlaceProgressionOnStructure(&empty, line, 0, 1, 16);
	EXPECT_EQ(2, line->CountChildren());
	StructureUnit* fragment = line->ChildAt(0);
	PlaceProgressionOnStructure(&two, fragment, 0, 1, 16);
	EXPECT_EQ(nullptr, fragment->Children());

	// A progression longer than the working tables is cut to them.
	ChordProgression long_ = Progression(200);
	PlaceProgressionOnStructure(&long_, line, 400, 1, 16);
	EXPECT_EQ(kMaxPlacedChords, line->CountChildren());
}

TEST_F(PlacementTest, SectionsShareTheProgression)
{
	SetRandomSeed(5);
	StructureUnit* root = fSong.RootUnit();
	root->fBeatsPerBar = 4;
	StructureUnit* verse = new StructureUnit();
	verse->SetName("Verse1");
	root->AppendChild(verse);
	for (int32 i = 0; i < 5; i++) {
		StructureUnit* line = new StructureUnit();
		line->SetName(("Line" + std::to_string(i + 1)).c_str());
		line->fLength = 4 * kBeat;
		verse->AppendChild(line);
	}
	fSong.InvalidateStructure();
	fSong.UpdateStructure();
	// Two chords over five sections: chord 0 over three, chord 1 over two.
	ChordProgression two = Progression(2);
	PlaceProgressionOnSections(&two, verse, 0, false);
	std::vector<int32> roots;
	for (int32 i = 0; i < 5; i++) {
		StructureUnit* line = verse->ChildAt(i);
		ASSERT_EQ(1, line->CountChildren());
		roots.push_back(line->ChildAt(0)->fChord.GetRoot());
	}
	EXPECT_EQ((std::vector<int32>{0, 0, 0, 1, 1}), roots);

	// The whole progression on every section.
	PlaceProgressionOnSections(&two, verse, 0, true);
	for (int32 i = 0; i < 5; i++)
		EXPECT_EQ(2, verse->ChildAt(i)->CountChildren());

	// Seven chords over five sections: every chord placed once, in order.
	ChordProgression seven = Progression(7);
	PlaceProgressionOnSections(&seven, verse, 0, false);
	roots.clear();
	for (int32 i = 0; i < 5; i++) {
		StructureUnit* line = verse->ChildAt(i);
		for (int32 j = 0; j < line->CountChildren(); j++)
			roots.push_back(line->ChildAt(j)->fChord.GetRoot());
	}
	EXPECT_EQ((std::vector<int32>{0, 1, 2, 3, 4, 5, 6}), roots);
}

TEST_F(PlacementTest, AssignToExistingChildren)
{
	StructureUnit* line = Line(16, 4);
	ChordProgression four = Progression(4);
	PlaceProgressionOnStructure(&four, line, 0, 1, 16);
	// Fewer chords than children: the longest runs take the extra children.
	ChordProgression two;
	two.AddChord(MakeChord(9, {0, 3, 7}));
	two.AddChord(MakeChord(2, {0, 3, 7}));
	PlaceProgressionOnStructure(&two, line, -1, 1, 16);
	ASSERT_EQ(4, line->CountChildren());
	std::vector<int32> roots;
	for (int32 i = 0; i < 4; i++)
		roots.push_back(line->ChildAt(i)->fChord.GetRoot());
	EXPECT_EQ((std::vector<int32>{9, 9, 9, 2}), roots);

	// More chords than children: child j gets chord j.
	ChordProgression six = Progression(6);
	AssignProgressionToChildren(&six, line);
	for (int32 i = 0; i < 4; i++)
		EXPECT_EQ(i, line->ChildAt(i)->fChord.GetRoot());
}

TEST(WeightPickTest, PicksMarkWhatTheyPick)
{
	float weights[] = {0.5f, 0.9f, 0.9f, 0.1f};
	EXPECT_EQ(1, PickHighestWeight(weights, 4));
	EXPECT_EQ(2, PickHighestWeight(weights, 4));
	float lows[] = {0.5f, 0.9f, 0.9f, 0.1f};
	EXPECT_EQ(3, PickLowestWeight(lows, 4));
	EXPECT_EQ(0, PickLowestWeight(lows, 4));
	EXPECT_EQ(1, PickLowestWeight(lows, 4));
	EXPECT_EQ(2, PickLowestWeight(lows, 4));
	EXPECT_EQ(-1, PickLowestWeight(lows, 4));
	EXPECT_EQ(0, PickHighestWeight(weights, 4));
	EXPECT_EQ(3, PickHighestWeight(weights, 4));
	EXPECT_EQ(-1, PickHighestWeight(weights, 4));
	float high[] = {1000.0f, 1000.0f};
	EXPECT_EQ(-1, PickRandomLowestWeight(high, 2));
	float low[] = {-1000.0f};
	EXPECT_EQ(0, PickRandomHighestWeight(low, 1));
	EXPECT_EQ(0, PickRandomHighestWeight(low, 0));

	SetRandomSeed(9);
	float ties[] = {0.5f, 0.7f, 0.7f, 0.7f};
	int32 picked = PickRandomHighestWeight(ties, 4);
	EXPECT_GE(picked, 1);
	EXPECT_FLOAT_EQ(-1000.0f, ties[picked]);

	int32 out[3];
	const float scores[] = {0.0f, 5.0f, 1.0f};
	const float spreads[] = {0.0f, 0.0f, 0.0f};
	ChooseByNoisyWeight(out, 3, 3, 3, scores, spreads, true, false);
	EXPECT_EQ((std::vector<int32>{0, 1, 2}), std::vector<int32>(out, out + 3));
	ChooseByNoisyWeight(out, 3, 2, 2, scores, spreads, false, true);
	EXPECT_EQ((std::vector<int32>{-1, 0, 1}), std::vector<int32>(out, out + 3));
}
