// Tests of cutting a placement's notes to its length, freezing them to absolute keys and
// making the rendered notes the placement's own phrase.
#include "phrases/PlacedPhrase.h"

#include <vector>

#include <gtest/gtest.h>

#include "phrases/Modificator.h"

#include "PhraseTestSupport.h"
#include "PlacedPhraseTestSupport.h"

namespace {

PlacedPhrase PlacementOf(const std::vector<PhraseEvent>& events, int32 length)
{
	Phrase phrase;
	phrase.SetLength(length);
	for (const PhraseEvent& event : events)
		phrase.AddEvent(event);
	return PlacedPhrase(&phrase);
}

TEST(PlacedPhraseClipTest, ClipToLengthCutsBothEnds)
{
	PlacedPhrase placement =
		PlacementOf({MakeEvent(-100, 60), MakeEvent(-100, 300), MakeEvent(500, 100),
						MakeEvent(1000, 100), MakeEvent(1024, 10)},
			1024);
	EXPECT_TRUE(placement.ClipToLength());
	EXPECT_EQ(Starts(*placement.GetPhrase()), (std::vector<int32>{0, 500, 1000}));
	EXPECT_EQ(Lengths(*placement.GetPhrase()), (std::vector<int32>{200, 100, 24}));
	EXPECT_FALSE(placement.ClipToLength());

	// The event that takes a removed one's place is examined too.
	PlacedPhrase early = PlacementOf({MakeEvent(-50, 20), MakeEvent(-50, 20)}, 512);
	EXPECT_TRUE(early.ClipToLength());
	EXPECT_EQ(early.GetPhrase()->CountEvents(), 0);
	EXPECT_FALSE(early.ClipToLength());
}

TEST(PlacedPhraseClipTest, ClipToLengthLeavesGeneratorPhrases)
{
	Phrase phrase;
	phrase.SetLength(256);
	phrase.SetFlags(kPhraseGenerator);
	phrase.AddEvent(MakeEvent(200, 500));
	PlacedPhrase placement(&phrase);
	EXPECT_FALSE(placement.ClipToLength());
	EXPECT_EQ(Lengths(*placement.GetPhrase()), (std::vector<int32>{500}));
}

TEST(PlacedPhraseClipTest, ConvertToAbsoluteResolvesInContext)
{
	FakeTrack track;
	PhraseEvent cached = MakeEvent(0, 100, kEventChordForm | kEventCachedKey, 2);
	cached.fCachedKey = 64;
	PhraseEvent lostCache = MakeEvent(100, 100, kEventChordForm | kEventCachedKey, 0);
	lostCache.fCachedKey = -1000;
	PhraseEvent strict = MakeEvent(300, 100, kEventChordForm | kEventStrict, 5);
	PhraseEvent absolute = MakeKeyEvent(400, 100, 70);
	PlacedPhrase placement =
		PlacementOf({cached, lostCache, MakeEvent(200, 100, kEventChordForm, 1), strict, absolute},
			1024);
	placement.SetTrack(&track);
	placement.SetTranspose(2, 2);
	int32 invalidations = track.fInvalidations;

	// The chord under the notes changed since the first note was made relative from key 64.
	track.fChord = ChordOfKeys({62, 65, 69});
	placement.ConvertToAbsolute();
	const Phrase& source = *placement.GetPhrase();
	ASSERT_EQ(source.CountEvents(), 3);
	std::vector<int32> keys;
	for (int32 i = 0; i < source.CountEvents(); i++) {
		const PhraseEvent* event = source.GetEvent(i);
		EXPECT_EQ(event->fFlags, 0x4010u);
		EXPECT_EQ(event->fOffset, 0);
		EXPECT_EQ(event->fOctave, 0);
		EXPECT_EQ(event->fKey, event->fIndex);
		keys.push_back(event->fIndex);
	}
	// 64 from its cached key; index 1 of D F A moved up by 2 by inversion (F A D) is A; the
	// absolute key takes the amount.
	EXPECT_EQ(keys, (std::vector<int32>{64, 69, 72}));
	EXPECT_EQ(Starts(source), (std::vector<int32>{0, 200, 400}));
	EXPECT_EQ(placement.GetTranspose(), 0);
	EXPECT_EQ(track.fInvalidations, invalidations);
}

TEST(PlacedPhraseClipTest, ConvertToAbsoluteKeepsNotesWithoutHarmony)
{
	PlacedPhrase placement =
		PlacementOf({MakeEvent(0, 100, kEventChordForm, 1), MakeKeyEvent(100, 100, 60)}, 512);
	placement.SetTranspose(3, 2);
	placement.ConvertToAbsolute();
	const Phrase& source = *placement.GetPhrase();
	ASSERT_EQ(source.CountEvents(), 2);
	EXPECT_EQ(source.GetEvent(0)->fFlags, (uint32)kEventChordForm);
	EXPECT_EQ(source.GetEvent(0)->fIndex, 1);
	EXPECT_EQ(source.GetEvent(1)->fIndex, 63);
	EXPECT_EQ(placement.GetTranspose(), 0);

	FakeTrack track;
	track.fHasHarmony = false;
	PlacedPhrase onTrack = PlacementOf({MakeEvent(0, 100, kEventScaleForm, 2)}, 512);
	onTrack.SetTrack(&track);
	onTrack.ConvertToAbsolute();
	ASSERT_EQ(onTrack.GetPhrase()->CountEvents(), 1);
	EXPECT_EQ(onTrack.GetPhrase()->GetEvent(0)->fFlags, (uint32)kEventScaleForm);

	PlacedPhrase empty;
	empty.SetTranspose(4, 1);
	empty.ConvertToAbsolute();
	EXPECT_EQ(empty.GetTranspose(), 0);
}

TEST(PlacedPhraseClipTest, MakeRenderedTakesThePlayableRenderedNotes)
{
	Phrase phrase;
	phrase.SetLength(1024);
	phrase.SetName("Bass Generator");
	phrase.SetFlags(kPhraseGenerator | kPhraseHasRhythmGenerator | kPhraseLine | kPhraseRegenerate);
	PlacedPhrase placement(&phrase);
	Modificator variation;
	placement.AddVariation(variation, -1);
	placement.AddVariation(variation, -1);

	Phrase* rendered = placement.GetRendered();
	rendered->SetLength(1024);
	rendered->SetFlags(phrase.Flags());
	PhraseEvent played = MakeKeyEvent(0, 100, 48);
	played.fFlags |= kEventGenerated | kEventCachedKey;
	played.fLevel = 0.25f;
	PhraseEvent unresolved = MakeEvent(100, 100);
	unresolved.fKey = kUnresolvedKey;
	PhraseEvent tooHigh = MakeKeyEvent(200, 100, 127);
	tooHigh.fKey = 128;
	PhraseEvent relative = MakeEvent(300, 100, kEventChordForm, 2);
	relative.fKey = 67;
	for (const PhraseEvent& event : {played, unresolved, tooHigh, relative})
		rendered->AddEvent(event);

	placement.MakeRendered();
	const Phrase& source = *placement.GetPhrase();
	EXPECT_STREQ(source.Name(), "Rendered");
	EXPECT_EQ(source.Flags(), (uint32)kPhraseRegenerate);
	EXPECT_FALSE(source.IsGenerator());
	EXPECT_EQ(Starts(source), (std::vector<int32>{0, 300}));
	EXPECT_EQ(source.GetEvent(0)->fFlags, (uint32)kEventAbsoluteForm);
	EXPECT_EQ(source.GetEvent(0)->fLevel, 1.0f);
	EXPECT_EQ(source.GetEvent(1)->fFlags, (uint32)kEventChordForm);
	EXPECT_EQ(source.GetEvent(1)->fKey, 67);
	EXPECT_EQ(placement.CountVariations(), 0);
}

}  // namespace
