// Tests of transposition by inversion: key sets, scale degrees, the transpose fields of a
// placement and the chord keys moved with their bass.
#include <vector>

#include <gtest/gtest.h>

#include "phrases/KeyInversion.h"
#include "phrases/Modificator.h"

#include "PlacedPhraseTestSupport.h"

namespace {

std::vector<int16> Inverted(int32 mode, int32 amount, std::vector<int16> keys)
{
	ApplyInversionToKeys(mode, amount, (int32)keys.size(), keys.data());
	return keys;
}

struct BassResult {
	std::vector<int16> keys;
	int16 bass;
};

BassResult WithBass(int32 mode, int32 amount, std::vector<int16> keys, int16 bass)
{
	PlacedPhrase placement;
	placement.SetTranspose(amount, mode);
	placement.ApplyTransposeWithBass((int32)keys.size(), keys.data(), &bass);
	return {keys, bass};
}

typedef std::vector<int16> Keys;

TEST(PlacedPhraseTransposeTest, InversionIndexForKeyAtTheEdges)
{
	Scale major = MajorScale();
	// Mode 1 counts from the degree's own key, also below the root; F + 1 is no scale note.
	EXPECT_EQ(InversionIndexForKey(-1, &major, 1, 1), 0);
	EXPECT_EQ(InversionIndexForKey(3, &major, 1, 1), 3);
	EXPECT_EQ(InversionIndexForKey(0, &major, 2, -1), -1);

	// Steps count from the scale's root pitch class in mode 2: in D major +2 reaches E.
	Scale dMajor = MajorScale(2);
	EXPECT_EQ(InversionIndexForKey(0, &dMajor, 2, 2), 1);
	EXPECT_EQ(InversionIndexForKey(0, &dMajor, 2, 1), 0);
}

TEST(PlacedPhraseTransposeTest, ApplyInversionToKeysByMode)
{
	Keys major = {0, 2, 4, 5, 7, 9, 11};
	EXPECT_EQ(Inverted(2, -1, major), (Keys{-1, 0, 2, 4, 5, 7, 9}));
	// Mode 1 moves only the degrees whose own key reaches the next scale note.
	EXPECT_EQ(Inverted(1, 1, major), (Keys{0, 2, 5, 5, 7, 9, 12}));
	EXPECT_EQ(Inverted(2, 1, major), major);
	EXPECT_EQ(Inverted(0, 5, major), major);
	EXPECT_EQ(Inverted(2, 4, {60, 64, 67}), (Keys{64, 67, 72}));
}

TEST(PlacedPhraseTransposeTest, SetTransposeStoresAndInvalidates)
{
	FakeTrack track;
	PlacedPhrase placement;
	placement.SetTrack(&track);
	EXPECT_EQ(placement.GetTranspose(), 0);
	EXPECT_EQ(placement.GetTransposeMode(), 2);

	placement.SetTranspose(200, -1);
	EXPECT_EQ(placement.GetTranspose(), 0);
	EXPECT_EQ(placement.GetTransposeMode(), 2);
	EXPECT_EQ(track.fInvalidations, 1);

	placement.SetTranspose(-5, 1);
	EXPECT_EQ(placement.GetTranspose(), -5);
	EXPECT_EQ(placement.GetTransposeMode(), 1);
	EXPECT_EQ(track.fInvalidations, 2);
}

TEST(PlacedPhraseTransposeTest, SetTransposeMovesTheLineOfALineGenerator)
{
	Phrase line;
	line.SetFlags(kPhraseGenerator | kPhraseLine);
	Modificator* generator = new Modificator();
	generator->fCount = 1;
	generator->SetParamConstant(0, 60.0f);
	generator->AddEnvelopePoint(0, 512, 64.0f);
	line.AdoptGenerator(generator);
	PlacedPhrase placement(&line);
	FakeTrack track;
	placement.SetTrack(&track);

	placement.SetTranspose(3, 2);
	const ParamEnvelope& pitch = placement.GetPhrase()->GetGenerator()->Envelope(0);
	ASSERT_EQ(pitch.fCount, 2);
	EXPECT_EQ(pitch.fPoints[0].fValue, 63.0f);
	EXPECT_EQ(pitch.fPoints[1].fValue, 67.0f);
	EXPECT_NE(placement.GetPhrase()->Flags() & kPhraseRegenerate, 0u);
	EXPECT_EQ(placement.GetTranspose(), 3);
	EXPECT_EQ(placement.GetTransposeMode(), 0);
	EXPECT_EQ(track.fInvalidations, 1);

	// Only the difference moves the line.
	placement.SetTranspose(1, 2);
	EXPECT_EQ(pitch.fPoints[0].fValue, 61.0f);
	EXPECT_EQ(placement.GetTransposeMode(), 0);
}

TEST(PlacedPhraseTransposeTest, ApplyTransposeSkipsGuitarChords)
{
	FakeTrack track;
	PlacedPhrase placement;
	placement.SetTrack(&track);
	placement.SetTranspose(3, 2);
	Keys keys = {60, 64, 67};
	placement.ApplyTranspose(3, keys.data());
	EXPECT_EQ(keys, (Keys{64, 67, 72}));

	track.fKind = kTrackKindGuitarChords;
	keys = {60, 64, 67};
	placement.ApplyTranspose(3, keys.data());
	EXPECT_EQ(keys, (Keys{60, 64, 67}));
}

TEST(PlacedPhraseTransposeTest, ApplyTransposeWithBassMovesTheBassAlong)
{
	BassResult down = WithBass(2, -3, {60, 64, 67}, 48);
	EXPECT_EQ(down.keys, (Keys{55, 60, 64}));
	EXPECT_EQ(down.bass, 48);

	// Three passes down to 59; the bass goes below the target, then below the last pass's
	// lowest key (52).
	down = WithBass(1, -8, {60, 64, 67}, 67);
	EXPECT_EQ(down.keys, (Keys{48, 52, 55}));
	EXPECT_EQ(down.bass, 43);

	BassResult up = WithBass(1, 3, {60, 64, 67}, 48);
	EXPECT_EQ(up.keys, (Keys{72, 64, 67}));
	EXPECT_EQ(up.bass, 72);
	up = WithBass(2, 3, {60, 64, 67}, 48);
	EXPECT_EQ(up.keys, (Keys{64, 67, 72}));

	// A moved key may land on the key it was measured against.
	up = WithBass(1, 5, {60, 72}, 50);
	EXPECT_EQ(up.keys, (Keys{72, 72}));
	EXPECT_EQ(up.bass, 74);

	// Sets of equal keys still end: each pass moves the key by an octave.
	EXPECT_EQ(WithBass(2, -3, {60}, 36).keys, (Keys{48}));
	EXPECT_EQ(WithBass(2, 3, {60}, 36).keys, (Keys{72}));
	EXPECT_EQ(WithBass(1, 3, {60, 60}, 36).keys, (Keys{72, 72}));

	BassResult none = WithBass(0, 3, {64, 60}, 40);
	EXPECT_EQ(none.keys, (Keys{64, 60}));
	EXPECT_EQ(none.bass, 40);

	PlacedPhrase placement;
	placement.SetTranspose(-4, 2);
	Keys keys = {60, 64, 67};
	placement.ApplyTransposeWithBass(3, keys.data(), nullptr);
	EXPECT_EQ(keys, (Keys{52, 55, 60}));
}

}  // namespace
