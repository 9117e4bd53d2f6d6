// Tests of transposition by inversion over key sets and scale degrees.
#include "phrases/KeyInversion.h"

#include <vector>

#include <gtest/gtest.h>

#include "PlacedPhraseTestSupport.h"

namespace {

// Sets of keys are moved by octaves until they lie about the given amount higher or lower, and
// scale degrees are mapped to the degree such a move reaches. Transposed takes its keys by value
// and returns the changed copy, so each expectation starts from a fresh set. The remaining tests
// use extreme amounts and keys to show that the octave steps come to an end.
std::vector<int16> Transposed(int32 mode, int32 amount, std::vector<int16> keys, bool skip = false)
{
	TransposeByInversion(mode, amount, (int32)keys.size(), keys.data(), skip);
	return keys;
}

TEST(KeyInversionTest, TransposeByInversionMovesSingleKeysByOctaves)
{
	using Keys = std::vector<int16>;
	// 60 lies below 60 + 3 = 63 and rises to 72, while 64 and 67 stay. Mode 1 leaves the moved key
	// in its place in the array.
	EXPECT_EQ(Transposed(1, 3, {60, 64, 67}), (Keys{72, 64, 67}));
	EXPECT_EQ(Transposed(2, 3, {60, 64, 67}), (Keys{64, 67, 72}));
	EXPECT_EQ(Transposed(1, -3, {60, 64, 67}), (Keys{60, 64, 55}));
	EXPECT_EQ(Transposed(2, -3, {60, 64, 67}), (Keys{55, 60, 64}));
	EXPECT_EQ(Transposed(2, 5, {60}), (Keys{72}));
	// The target is 60 - 14 = 46: one octave down gives 48, still above it, so a second one
	// follows.
	EXPECT_EQ(Transposed(2, -14, {60}), (Keys{36}));
	// Here the target is 68, above all three keys, so each of them rises an octave.
	EXPECT_EQ(Transposed(2, 8, {60, 64, 67}), (Keys{72, 76, 79}));
	// Mode 2 leaves the set sorted.
	EXPECT_EQ(Transposed(2, 1, {67, 60, 64}), (Keys{64, 67, 72}));
	EXPECT_EQ(Transposed(0, 3, {60, 64, 67}), (Keys{60, 64, 67}));
	EXPECT_EQ(Transposed(2, 0, {64, 60}), (Keys{64, 60}));
	EXPECT_EQ(Transposed(2, 3, {60, 64, 67}, true), (Keys{60, 64, 67}));
	// Equal keys and an empty set end.
	EXPECT_EQ(Transposed(2, 3, {60, 60}), (Keys{72, 84}));
	EXPECT_EQ(Transposed(2, 3, {}), Keys{});
}

TEST(KeyInversionTest, DamagedAmountsStayBounded)
{
	// The result must equal that of the largest permitted amount, which bounds the number of
	// octave steps.
	std::vector<int16> keys = Transposed(2, -2000000000, {60, 64, 67});
	EXPECT_EQ(keys, Transposed(2, -kMaxTransposeAmount, {60, 64, 67}));
}

TEST(KeyInversionTest, InversionIndexForKey)
{
	Scale major = MajorScale();
	EXPECT_EQ(InversionIndexForKey(0, &major, 2, 3), 1);
	EXPECT_EQ(InversionIndexForKey(4, &major, 2, 12), 11);
	EXPECT_EQ(InversionIndexForKey(2, &major, 2, -3), 0);
	// Mode 0, an amount of 0 or a missing scale returns the index unchanged.
	EXPECT_EQ(InversionIndexForKey(2, &major, 0, 3), 2);
	EXPECT_EQ(InversionIndexForKey(2, &major, 2, 0), 2);
	EXPECT_EQ(InversionIndexForKey(2, nullptr, 2, 3), 2);
	// Mode 1 counts from the degree's own key: E + 3 is G, two steps.
	EXPECT_EQ(InversionIndexForKey(2, &major, 1, 3), 4);
	// Index -5 is degree 2 one octave down, so the same two steps lead to -3.
	EXPECT_EQ(InversionIndexForKey(-5, &major, 1, 3), -3);
	EXPECT_EQ(InversionIndexForKey(2, &major, 1, -3), 2);
}

TEST(KeyInversionTest, ApplyInversionToKeysRevoicesByDegrees)
{
	int16 intervals[7] = {0, 2, 4, 5, 7, 9, 11};
	// One step up: 0 leaves the bottom and returns as 12 at the top, so every slot takes the next
	// degree.
	ApplyInversionToKeys(2, 3, 7, intervals);
	const int16 shifted[7] = {2, 4, 5, 7, 9, 11, 12};
	for (int32 i = 0; i < 7; i++)
		EXPECT_EQ(intervals[i], shifted[i]) << i;

	int16 chord[3] = {60, 64, 67};
	ApplyInversionToKeys(2, -5, 3, chord);
	EXPECT_EQ(chord[0], 55);
	EXPECT_EQ(chord[1], 60);
	EXPECT_EQ(chord[2], 64);
}

}  // namespace

TEST(KeyInversionTest, KeysNearTheLimitsOfTheirWidthEnd)
{
	for (int32 mode : {1, 2}) {
		// Just the sizes are checked: the point is that the calls return when an octave step would
		// leave the 16-bit range.
		for (int32 amount : {30, -30, kMaxTransposeAmount, -kMaxTransposeAmount}) {
			std::vector<int16> high = Transposed(mode, amount, {32700, 32767});
			std::vector<int16> low = Transposed(mode, amount, {-32768, -32700});
			std::vector<int16> wide = Transposed(mode, amount, {-32768, 32767});
			EXPECT_EQ(high.size(), 2u);
			EXPECT_EQ(low.size(), 2u);
			EXPECT_EQ(wide.size(), 2u);
		}
	}
}
