// Tests of the lead-in notes that join a bass line to the next phrase's first note.
#include "generators/BassConnection.h"

#include <vector>

#include <gtest/gtest.h>

#include "generators/ApplyContext.h"
#include "generators/RhythmEvents.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/ProgramRandom.h"

namespace {

constexpr int32 kLength = 1024;
constexpr uint32 kBassSemitones = 0x90;

const int32 kMajorScale[] = {0, 2, 4, 5, 7, 9, 11};

// A line of four beat-long events; the last two have the given offset and flags, so that the
// last event left after either cut carries them.
void FillLine(Phrase* phrase, int32 lastOffset, uint32 lastFlags = kBassSemitones)
{
	phrase->MakeEmpty();
	phrase->SetLength(kLength);
	for (int32 i = 0; i < 4; i++) {
		PhraseEvent event;
		event.fStart = i * 256;
		event.fLength = 256;
		event.fLevel = 0.8f;
		event.fLevelCode = -1;
		event.fFlags = i >= 2 ? lastFlags : kBassSemitones;
		event.fOffset = (int8)(i >= 2 ? lastOffset : 0);
		phrase->AddEvent(event);
	}
}

// A context with a following note and the placement's chord bass; endBass 0 leaves out the end
// chord entries.
ApplyContext MakeContext(int32 next, int32 bass, int32 endBass = 0, bool scale = false)
{
	ApplyContext context;
	context.Add(FourCC('C', 't', 'B', 'a'), bass);
	context.Add(FourCC('C', 't', '0', '0'), bass + 12);
	if (scale) {
		context.Add(FourCC('S', 'c', 'l', 'N'), 7);
		context.AddIndexed(FourCC('S', 'c', '0', '0'), 7, kMajorScale);
	}
	if (endBass != 0) {
		context.Add(FourCC('C', 'T', 'B', 'a'), endBass);
		context.Add(FourCC('C', 'T', '0', '0'), endBass + 12);
	}
	context.Add(FourCC('X', 'n', 'o', 't'), next);
	context.Add(FourCC('X', 'f', 'l', 'g'), 0x11);
	context.Add(FourCC('X', 'i', 'd', 'x'), 0);
	context.Add(FourCC('X', 'o', 'f', 's'), 0);
	return context;
}

void Connect(Phrase* phrase, const ApplyContext& context, int32 connect, int32 direction,
	int32 notes = 1, int32 length = kLength)
{
	ConnectBassToNextPhrase(phrase, notes, connect, direction, length, context.fTags,
		context.fValues);
}

std::vector<int32> Offsets(const Phrase& phrase)
{
	std::vector<int32> offsets;
	for (int32 i = 0; i < phrase.CountEvents(); i++)
		offsets.push_back(phrase.GetEvent(i)->fOffset);
	return offsets;
}

// A seed whose first fraction lies on the asked side of one half.
uint32 SeedWithFirstFraction(bool high)
{
	for (uint32 seed = 1;; seed++) {
		SetRandomSeed(seed);
		if ((DrawFraction() >= 0.5f) == high)
			return seed;
	}
}

}  // namespace

TEST(BassConnectionTest, NothingWithoutAFollowingPhraseOrConnection)
{
	Phrase phrase;
	FillLine(&phrase, 7);
	ApplyContext context = MakeContext(52, 48);
	ApplyContext withoutNext;
	withoutNext.Add(FourCC('C', 't', 'B', 'a'), 48);

	Connect(&phrase, withoutNext, kBassConnectTwoNotes, kBassConnectConverge);
	Connect(&phrase, context, kBassConnectNone, kBassConnectConverge);
	ConnectBassToNextPhrase(&phrase, 1, kBassConnectOneNote, 1, kLength, nullptr, nullptr);
	EXPECT_EQ(Offsets(phrase), (std::vector<int32>{0, 0, 7, 7}));
	EXPECT_EQ(phrase.GetEvent(3)->fLength, 256);
}

TEST(BassConnectionTest, OneNoteApproachesFromTheChosenSide)
{
	struct Case {
		int32 direction;
		int32 last;
		int32 expected;
	};
	// Target offset 4: the next phrase starts four semitones above the bass.
	const Case cases[] = {
		{kBassConnectConverge, 7, 5},
		{kBassConnectConverge, 1, 3},
		{kBassConnectConverge, 4, 4},
		{kBassConnectOpposite, 7, 3},
		{kBassConnectOpposite, 1, 5},
		{kBassConnectOpposite, 4, 4},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.direction << " from " << c.last);
		Phrase phrase;
		FillLine(&phrase, c.last);
		Connect(&phrase, MakeContext(52, 48), kBassConnectOneNote, c.direction);
		ASSERT_EQ(phrase.CountEvents(), 5);
		EXPECT_EQ(phrase.GetEvent(3)->fLength, 128);
		const PhraseEvent* lead = phrase.GetEvent(4);
		EXPECT_EQ(lead->fStart, kLength - 128);
		EXPECT_EQ(lead->fLength, 128);
		EXPECT_EQ(lead->fGridOffset, 0);
		EXPECT_EQ(lead->fLevel, 1.0f);
		EXPECT_EQ(lead->fLevelCode, -2);
		EXPECT_EQ(lead->fOctave, 0);
		EXPECT_EQ(lead->fFlags, kBassSemitones);
		EXPECT_EQ(lead->fIndex, 0);
		EXPECT_EQ(lead->fOffset, c.expected);
	}
}

TEST(BassConnectionTest, MixedOneNoteDrawsOnce)
{
	for (bool high : {false, true}) {
		uint32 seed = SeedWithFirstFraction(high);
		SetRandomSeed(seed);
		Random();
		uint32 after = GetRandomSeed();

		Phrase phrase;
		FillLine(&phrase, 4);
		SetRandomSeed(seed);
		Connect(&phrase, MakeContext(52, 48), kBassConnectOneNote, kBassConnectMixed);
		EXPECT_EQ(GetRandomSeed(), after);
		EXPECT_EQ(phrase.GetEvent(4)->fOffset, high ? 5 : 3);
	}
}

TEST(BassConnectionTest, TwoNotesUseTheMidpointOfBothChords)
{
	struct Case {
		int32 direction;
		int32 last;
		int32 endBass;
		int32 ownBass;
		int32 first;
		int32 second;
	};
	// The next phrase starts on key 60; offsets are semitones above the basses.
	const Case cases[] = {
		// P 7, O 4, O2 4: M 4 is not above O + 1.
		{kBassConnectConverge, 7, 56, 56, 6, 5},
		// P 0, O 5, O2 -3: M 1 lies below O - 1.
		{kBassConnectConverge, 0, 55, 63, 1, 4},
		{kBassConnectOpposite, 0, 55, 63, 7, 6},
		{kBassConnectOpposite, 7, 56, 48, 2, 3},
		// O 0, O2 -5: the midpoint rounds toward minus infinity, to -3.
		{kBassConnectConverge, -10, 60, 65, -3, -1},
		{kBassConnectConverge, 4, 56, 56, 4, 4},
		{kBassConnectOpposite, 4, 56, 40, 4, 4},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message()
			<< c.direction << " from " << c.last << " over " << c.endBass << "/" << c.ownBass);
		Phrase phrase;
		FillLine(&phrase, c.last);
		Connect(&phrase, MakeContext(60, c.ownBass, c.endBass), kBassConnectTwoNotes, c.direction);
		ASSERT_EQ(phrase.CountEvents(), 5);
		EXPECT_EQ(phrase.GetEvent(2)->fLength, 256);
		EXPECT_EQ(phrase.GetEvent(3)->fStart, kLength - 256);
		EXPECT_EQ(phrase.GetEvent(4)->fStart, kLength - 128);
		EXPECT_EQ(phrase.GetEvent(3)->fLength, 128);
		EXPECT_EQ(phrase.GetEvent(3)->fOffset, c.first);
		EXPECT_EQ(phrase.GetEvent(4)->fOffset, c.second);
		EXPECT_EQ(phrase.GetEvent(4)->fFlags, kBassSemitones);
	}
}

TEST(BassConnectionTest, MixedTwoNotesAlternateOrBracket)
{
	struct Case {
		bool high;
		int32 last;
		int32 first;
		int32 second;
	};
	// O 4, O2 4 (M 4).
	const Case cases[] = {
		{false, 7, 6, 3},
		{false, 0, 2, 5},
		{false, 4, 2, 5},
		{true, 7, 3, 5},
		{true, 0, 5, 3},
		{true, 4, 5, 3},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.high << " from " << c.last);
		Phrase phrase;
		FillLine(&phrase, c.last);
		SetRandomSeed(SeedWithFirstFraction(c.high));
		Connect(&phrase, MakeContext(60, 56), kBassConnectTwoNotes, kBassConnectMixed);
		ASSERT_EQ(phrase.CountEvents(), 5);
		EXPECT_EQ(phrase.GetEvent(3)->fOffset, c.first);
		EXPECT_EQ(phrase.GetEvent(4)->fOffset, c.second);
	}
}

TEST(BassConnectionTest, ScaleStepsAndChordNoteTargets)
{
	// C major from C3 (48): G3 is four scale steps up; F#3 is off the scale.
	Phrase phrase;
	FillLine(&phrase, 0);
	Connect(&phrase, MakeContext(55, 48, 0, true), kBassConnectOneNote, kBassConnectConverge);
	EXPECT_EQ(phrase.GetEvent(4)->fFlags, 0xC0u);
	EXPECT_EQ(phrase.GetEvent(4)->fOffset, 3);

	FillLine(&phrase, 5);
	Connect(&phrase, MakeContext(54, 48, 0, true), kBassConnectOneNote, kBassConnectConverge);
	EXPECT_EQ(phrase.GetEvent(4)->fFlags, 0xC0u);
	EXPECT_EQ(phrase.GetEvent(4)->fOffset, 1);

	// "Use All Chord Notes" counts from the end chord's first note (CT00 = 62 here): C4 is two
	// semitones, G3 four scale steps below it.
	FillLine(&phrase, 0);
	Connect(&phrase, MakeContext(60, 48, 50), kBassConnectOneNote, kBassConnectConverge, 5);
	EXPECT_EQ(phrase.GetEvent(4)->fFlags, 0x11u);
	EXPECT_EQ(phrase.GetEvent(4)->fOffset, -1);
	FillLine(&phrase, 0);
	Connect(&phrase, MakeContext(55, 36, 50, true), kBassConnectOneNote, kBassConnectConverge, 5);
	EXPECT_EQ(phrase.GetEvent(4)->fFlags, 0x41u);
	EXPECT_EQ(phrase.GetEvent(4)->fOffset, -3);
}

TEST(BassConnectionTest, ShortPlacementsAndEmptyCutsStayBounded)
{
	// The cut falls back to the phrase's end; the lead-in starts before the phrase.
	Phrase phrase;
	phrase.SetLength(100);
	PhraseEvent event;
	event.fLength = 100;
	event.fFlags = kBassSemitones;
	phrase.AddEvent(event);
	Connect(&phrase, MakeContext(52, 48), kBassConnectOneNote, kBassConnectConverge, 1, 100);
	ASSERT_EQ(phrase.CountEvents(), 2);
	EXPECT_EQ(phrase.GetEvent(0)->fStart, -28);
	EXPECT_EQ(phrase.GetEvent(0)->fOffset, 3);
	EXPECT_EQ(phrase.GetEvent(1)->fLength, 100);

	// Every event starts after the cut: the lead-in lands on the target.
	Phrase late;
	late.SetLength(kLength);
	event.fStart = 900;
	late.AddEvent(event);
	Connect(&late, MakeContext(52, 48), kBassConnectTwoNotes, kBassConnectConverge);
	EXPECT_EQ(Offsets(late), (std::vector<int32>{4, 4}));
}

TEST(BassConnectionTest, ScaleStepsStandOnTheScalesRoot)
{
	// From the root a fifth up is four scale steps in A minor, F# major, D dorian and E-flat
	// major, as C3 to G3 in C major; F# and E-flat major are not on a scale built on C.
	struct Key {
		int32 root;
		std::vector<int32> intervals;
	};
	const Key keys[] = {{9, {0, 2, 3, 5, 7, 8, 10}}, {6, {0, 2, 4, 5, 7, 9, 11}},
		{2, {0, 2, 3, 5, 7, 9, 10}}, {3, {0, 2, 4, 5, 7, 9, 11}}};
	for (const Key& key : keys) {
		ApplyContext context;
		context.Add(FourCC('C', 't', 'B', 'a'), 36 + key.root);
		context.Add(FourCC('C', 't', '0', '0'), 48 + key.root);
		context.Add(FourCC('S', 'c', 'R', 't'), key.root);
		context.Add(FourCC('S', 'c', 'l', 'N'), 7);
		context.AddIndexed(FourCC('S', 'c', '0', '0'), 7, key.intervals.data());
		context.Add(FourCC('X', 'n', 'o', 't'), 43 + key.root);
		context.Add(FourCC('X', 'f', 'l', 'g'), 0x11);
		context.Add(FourCC('X', 'i', 'd', 'x'), 0);
		context.Add(FourCC('X', 'o', 'f', 's'), 0);
		Phrase phrase;
		FillLine(&phrase, 0);
		Connect(&phrase, context, kBassConnectOneNote, kBassConnectConverge);
		ASSERT_EQ(phrase.CountEvents(), 5) << key.root;
		EXPECT_EQ(phrase.GetEvent(4)->fFlags, 0xC0u) << key.root;
		EXPECT_EQ(phrase.GetEvent(4)->fOffset, 3) << key.root;
	}
}
