// Chord extraction from the notes of a placement: windows, bars, partitions and joining.
#include "phrases/PlacedPhrase.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PList.h"
#include "phrases/ChordMatch.h"
#include "phrases/Modificator.h"
#include "phrases/PhraseServices.h"

#include "HarmonyTestSupport.h"

using harmonytest::Place;
using harmonytest::SmallChordDB;

namespace {

// "name@root start+length" per chord found.
std::vector<std::string> Fit(PlacedPhrase* placement, const ChordDB* database, int32 beatInBar,
	bool mergeEqual = true)
{
	PList output;
	placement->FitNotesToChords(4, beatInBar, database, &output, mergeEqual, 48);
	std::vector<std::string> found;
	for (int32 i = 0; i < output.CountItems(); i++) {
		FittedChord* fitted = (FittedChord*)output.ItemAt(i);
		found.push_back(std::string(fitted->fChord.GetName()) + "@"
			+ std::to_string(fitted->fChord.GetRoot()) + " " + std::to_string(fitted->fStart) + "+"
			+ std::to_string(fitted->fLength));
		delete fitted;
	}
	return found;
}

}  // namespace

TEST(PlacedPhraseChordsTest, WindowCountsLongNotesAndNotesCarriedIn)
{
	SmallChordDB database;
	struct Case {
		int32 start;
		int32 length;
		int32 pitchClasses;
	};
	const Case cases[] = {
		// A passing note inside the window.
		{300, 79, 2},
		{300, 80, 3},
		// Begun half a beat before the window.
		{128, 128 + 191, 2},
		{128, 128 + 192, 3},
	};
	for (const Case& c : cases) {
		auto placement = Place({{c.start, c.length, 60}, {300, 100, 64}, {300, 100, 67}}, 1024);
		ChordMatchResult result;
		Chord chord;
		bool found = placement->DetectChordInRange(256, 512, 48, database.Get(), &chord, &result);
		EXPECT_TRUE(found);
		EXPECT_EQ(result.fPitchClassCount, c.pitchClasses) << c.start << "+" << c.length;
		if (c.pitchClasses == 3) {
			EXPECT_STREQ(chord.GetName(), "Major");
		}
	}
}

TEST(PlacedPhraseChordsTest, RelativeNotesYieldNoChord)
{
	SmallChordDB database;
	auto placement = Place({{0, 256, 60}, {0, 256, 64}}, 1024);
	placement->GetPhrase()->AddEvent(MakeEvent(0, 256, kEventChordForm, 2));
	ChordMatchResult result;
	EXPECT_FALSE(placement->DetectChordInRange(0, 256, 48, database.Get(), nullptr, &result));
	EXPECT_EQ(result.fBestCount, 0);
}

TEST(PlacedPhraseChordsTest, StretchesFollowTheBarsOfTheSong)
{
	SmallChordDB database;
	// Two beats from the last beat of a bar: one beat in each bar.
	auto late = Place({{0, 256, 60}, {0, 256, 64}, {0, 256, 67}, {256, 256, 65}, {256, 256, 69},
						  {256, 256, 72}},
		512, 768);
	EXPECT_EQ(Fit(late.get(), database.Get(), 3),
		(std::vector<std::string>{"Major@0 0+1", "Major@5 1+1"}));

	// One beat from the second beat of a bar.
	auto single = Place({{0, 256, 60}, {0, 256, 64}, {0, 256, 67}}, 256, 256);
	EXPECT_EQ(Fit(single.get(), database.Get(), 1), (std::vector<std::string>{"Major@0 0+1"}));

	PlacedPhrase empty;
	EXPECT_TRUE(Fit(&empty, database.Get(), 0).empty());
}

TEST(PlacedPhraseChordsTest, ImperfectBarJoinsAPerfectNeighbourThatCoversIt)
{
	SmallChordDB database;
	// C E alone has an extra note in every chord; C E G covers both bars perfectly.
	auto placement =
		Place({{0, 1024, 60}, {0, 1024, 64}, {1024, 1024, 60}, {1024, 1024, 64}, {1024, 1024, 67}},
			2048);
	EXPECT_EQ(Fit(placement.get(), database.Get(), 0), (std::vector<std::string>{"Major@0 0+8"}));
}

TEST(PlacedPhraseChordsTest, BarOfManyPitchClassesIsSplitAtBeats)
{
	SmallChordDB database;
	auto placement = Place({{0, 512, 60}, {0, 512, 64}, {0, 512, 67}, {512, 512, 65},
							   {512, 512, 69}, {512, 512, 72}},
		1024);
	EXPECT_EQ(Fit(placement.get(), database.Get(), 0),
		(std::vector<std::string>{"Major@0 0+2", "Major@5 2+2"}));
}

TEST(PlacedPhraseChordsTest, BarsLongerThanThePartLimitStayWhole)
{
	SmallChordDB database;
	// A note on every beat of a 24-beat bar, cycling through C E G and F A C: the partition
	// search would have to try two to the power of 23 splits.
	auto placement = std::make_unique<PlacedPhrase>();
	const int16 keys[] = {60, 64, 67, 65, 69, 72};
	for (int32 beat = 0; beat < 24; beat++)
		placement->GetPhrase()->AddEvent(MakeKeyEvent(beat * 256, 256, keys[beat % 6]));
	placement->SetLength(24 * 256);
	PList output;
	placement->FitNotesToChords(24, 0, database.Get(), &output, true, 48);
	EXPECT_EQ(output.CountItems(), 0);
}

TEST(PlacedPhraseChordsTest, EqualNeighboursMergeOnRequest)
{
	SmallChordDB database;
	auto placement = Place({{0, 1024, 60}, {0, 1024, 64}, {0, 1024, 67}, {1024, 1024, 64},
							   {1024, 1024, 67}, {1024, 1024, 72}},
		2048);
	EXPECT_EQ(Fit(placement.get(), database.Get(), 0), (std::vector<std::string>{"Major@0 0+8"}));
	EXPECT_EQ(Fit(placement.get(), database.Get(), 0, false),
		(std::vector<std::string>{"Major@0 0+4", "Major@0 4+4"}));
}

TEST(PlacedPhraseChordsTest, AnticipatedNotesBelongToTheNextBar)
{
	SmallChordDB database;
	// F A C played 20 ticks before the second bar counts for it, not for the first.
	auto placement = Place({{0, 1000, 60}, {0, 1000, 64}, {0, 1000, 67}, {1004, 1044, 65},
							   {1004, 1044, 69}, {1004, 1044, 72}},
		2048);
	EXPECT_EQ(Fit(placement.get(), database.Get(), 0),
		(std::vector<std::string>{"Major@0 0+4", "Major@5 4+4"}));
	EXPECT_EQ(placement->GetPhrase()->GetEvent(3)->fGridOffset, -20);
}

namespace {

class FakeGenerators : public PhraseGeneratorService {
public:
	status_t CopyPhraseByName(const char*, Phrase*) override { return -1; }
	const Phrase* FindRhythmGenerator(const char*) override { return nullptr; }
	void DefineDummyGenerator(Modificator* modificator) override { modificator->SetName("Dummy"); }
	void DefineManualEditing(Modificator* modificator) override
	{
		modificator->SetName("Manual Editing");
		modificator->fCount = 1;
	}
};

class ManualRhythmTest : public testing::Test {
protected:
	void SetUp() override { SetPhraseGeneratorService(&fGenerators); }
	void TearDown() override { SetPhraseGeneratorService(nullptr); }

	FakeGenerators fGenerators;
};

}  // namespace

TEST_F(ManualRhythmTest, OrdinaryPhraseBecomesADummyWithItsRhythm)
{
	auto placement = Place({{0, 256, 60}, {0, 256, 64}, {512, 256, 67}}, 1024);
	placement->GetPhrase()->GetEvent(0)->fLevelCode = kAccentStrong;
	placement->GetPhrase()->GetEvent(1)->fLevelCode = kAccentWeak;
	placement->GetPhrase()->GetEvent(2)->fLevel = 0.5f;
	placement->GetPhrase()->GetEvent(2)->fLevelCode = kAccentMedium;
	placement->AttachManualRhythmGenerator();
	const Phrase& source = *placement->GetPhrase();
	EXPECT_STREQ(source.Name(), "Dummy");
	EXPECT_EQ(source.Flags(), (uint32)(kPhraseGenerator | kPhraseHasRhythmGenerator));
	ASSERT_NE(source.GetGenerator(), nullptr);
	EXPECT_STREQ(source.GetGenerator()->GetName(), "Dummy");
	Modificator* rhythm = source.GetRhythmGenerator();
	ASSERT_NE(rhythm, nullptr);
	EXPECT_STREQ(rhythm->GetName(), "Manual Editing");
	// One point per onset, valued by the rhythm level of its first note (not the float level),
	// so that "Manual Editing" gives the accents back.
	int32 tick;
	float value;
	ASSERT_EQ(rhythm->GetEnvelopePoint(0, 0, &tick, &value), 0);
	EXPECT_EQ(tick, 0);
	EXPECT_FLOAT_EQ(value, (float)kAccentStrong);
	ASSERT_EQ(rhythm->GetEnvelopePoint(0, 1, &tick, &value), 0);
	EXPECT_EQ(tick, 512);
	EXPECT_FLOAT_EQ(value, (float)kAccentMedium);
	EXPECT_NE(rhythm->GetEnvelopePoint(0, 2, &tick, &value), 0);

	// A generator phrase that has its rhythm generator keeps it.
	placement->AttachManualRhythmGenerator();
	EXPECT_EQ(placement->GetPhrase()->GetRhythmGenerator(), rhythm);
}
