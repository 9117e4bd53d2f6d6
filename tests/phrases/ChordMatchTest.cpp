// The chord matcher: pitch classes, the split-off bass, best and list modes, and calls from
// several threads at once.
#include "phrases/ChordMatch.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HarmonyTestSupport.h"

using harmonytest::SmallChordDB;

namespace {

void SetKeys(int32* table, const std::vector<int32>& keys)
{
	memset(table, 0, sizeof(int32) * kKeyTableSize);
	for (int32 key : keys)
		table[key] = 1;
}

std::string NameAndRoot(const Chord& chord)
{
	return std::string(chord.GetName()) + "@" + std::to_string(chord.GetRoot());
}

}  // namespace

TEST(ChordMatchTest, SplitsOffALoneLowBassOnly)
{
	SmallChordDB database;
	struct Case {
		std::vector<int32> keys;
		int16 bassLimit;
		std::vector<int32> classes;
		int32 bass;
	};
	const Case cases[] = {
		// C below the limit also sounds as 60: it is a chord note, not a bass.
		{{36, 60, 64, 67}, 48, {0, 4, 7}, -1},
		// D sounds only below the limit: it becomes the bass.
		{{38, 60, 64, 67}, 48, {0, 4, 7}, 2},
		// Not below the limit: D is one of the played pitch classes.
		{{38, 60, 64, 67}, 36, {0, 2, 4, 7}, -1},
	};
	for (const Case& c : cases) {
		int32 keys[kKeyTableSize] = {};
		for (int32 key : c.keys)
			keys[key] = 1;
		ChordMatchResult result;
		int32 count = FindChordCandidates(keys, 0, c.bassLimit, database.Get(), &result);
		ASSERT_EQ(count, (int32)c.classes.size()) << c.keys[0] << " limit " << c.bassLimit;
		EXPECT_EQ(std::vector<int32>(keys, keys + count), c.classes);
		EXPECT_EQ(result.fPitchClassCount, count);
		if (c.classes.size() == 3) {
			ASSERT_GE(result.fBestCount, 1);
			EXPECT_EQ(result.fBestScore, 0);
			EXPECT_EQ(NameAndRoot(result.fListA[0]), "Major@0");
			EXPECT_EQ(result.fListA[0].GetBass(), c.bass);
		} else {
			// C D E G lies in no chord of the database.
			EXPECT_EQ(result.fBestCount, 0);
			EXPECT_EQ(result.fBestScore, 0);
		}
	}
}

TEST(ChordMatchTest, BestModeKeepsTheChordsWithFewestExtraNotes)
{
	SmallChordDB database;
	int32 keys[kKeyTableSize];
	SetKeys(keys, {60, 64});
	ChordMatchResult result;
	ASSERT_EQ(FindChordCandidates(keys, 0, 0, database.Get(), &result), 2);
	// C E lies in C major, A minor (one extra each) and in C maj7, C7, F maj7 (two extra).
	EXPECT_EQ(result.fBestScore, 1);
	ASSERT_EQ(result.fBestCount, 2);
	EXPECT_EQ(NameAndRoot(result.fListA[0]), "Major@0");
	EXPECT_EQ(NameAndRoot(result.fListA[1]), "Minor@9");
	EXPECT_EQ(result.fCandidateTotal, 5);
	EXPECT_EQ(result.fListBCount, 0);
}

TEST(ChordMatchTest, ListModeSortsBothLists)
{
	SmallChordDB database;
	int32 keys[kKeyTableSize];
	SetKeys(keys, {60, 64, 67, 71});
	ChordMatchResult result;
	ASSERT_EQ(FindChordCandidates(keys, kChordMatchListMode, 48, database.Get(), &result), 4);
	EXPECT_EQ(result.fBestScore, kChordListModeScore);
	ASSERT_EQ(result.fBestCount, 1);
	EXPECT_EQ(NameAndRoot(result.fListA[0]), "Major 7@0");
	EXPECT_EQ(result.fListAExtra[0], 0);
	// All of C major and E minor sound, each with one note outside.
	ASSERT_EQ(result.fListBCount, 2);
	EXPECT_EQ(NameAndRoot(result.fListB[0]), "Major@0");
	EXPECT_EQ(NameAndRoot(result.fListB[1]), "Minor@4");
	EXPECT_EQ(result.fListBOutside[0], 1);
	EXPECT_EQ(result.fListBOutside[1], 1);

	// Sorted by extra notes first, then by note count.
	SetKeys(keys, {60, 64});
	ASSERT_EQ(FindChordCandidates(keys, kChordMatchListMode, 48, database.Get(), &result), 2);
	ASSERT_EQ(result.fBestCount, 5);
	EXPECT_EQ(NameAndRoot(result.fListA[0]), "Major@0");
	EXPECT_EQ(NameAndRoot(result.fListA[1]), "Minor@9");
	EXPECT_EQ(result.fListAExtra[2], 2);
	// Equal counts and sizes keep the order of the scan.
	EXPECT_EQ(NameAndRoot(result.fListA[2]), "Major 7@0");
	EXPECT_EQ(NameAndRoot(result.fListA[3]), "Major 7@5");
	EXPECT_EQ(NameAndRoot(result.fListA[4]), "Dominant 7@0");
}

TEST(ChordMatchTest, NothingSoundingZeroesTheCounts)
{
	SmallChordDB database;
	int32 keys[kKeyTableSize] = {};
	ChordMatchResult result;
	result.fBestCount = 7;
	result.fListBCount = 3;
	EXPECT_EQ(FindChordCandidates(keys, kChordMatchListMode, 48, database.Get(), &result), 0);
	EXPECT_EQ(result.fBestCount, 0);
	EXPECT_EQ(result.fListBCount, 0);
	EXPECT_EQ(result.fCandidateTotal, 0);
}

TEST(ChordMatchTest, RunsOnSeveralThreadsAtOnce)
{
	SmallChordDB database;
	auto work = [&](std::vector<int32> played, const char* expected, bool* ok) {
		*ok = true;
		for (int32 round = 0; round < 50; round++) {
			int32 keys[kKeyTableSize];
			SetKeys(keys, played);
			auto result = std::make_unique<ChordMatchResult>();
			FindChordCandidates(keys, 0, 48, database.Get(), result.get());
			if (result->fBestCount < 1 || NameAndRoot(result->fListA[0]) != expected)
				*ok = false;
		}
	};
	bool firstOk = false;
	bool secondOk = false;
	std::thread first(work, std::vector<int32>{60, 64, 67}, "Major@0", &firstOk);
	std::thread second(work, std::vector<int32>{57, 60, 64}, "Minor@9", &secondOk);
	first.join();
	second.join();
	EXPECT_TRUE(firstOk);
	EXPECT_TRUE(secondOk);
}
