// Tests of fitting a placement's rendered copy to its custom length by the resize modes.
#include "phrases/PlacedPhrase.h"

#include <vector>

#include <gtest/gtest.h>

#include "PhraseTestSupport.h"

namespace {

struct Span {
	int32 start;
	int32 length;

	bool operator==(const Span& other) const
	{
		return start == other.start && length == other.length;
	}
};

std::vector<Span> Spans(const Phrase& phrase)
{
	std::vector<Span> spans;
	for (int32 i = 0; i < phrase.CountEvents(); i++)
		spans.push_back({phrase.GetEvent(i)->fStart, phrase.GetEvent(i)->fLength});
	return spans;
}

// A placement of length 1024 whose rendered copy holds the spans, resized in a mode.
std::vector<Span> Fitted(int32 mode, int32 custom, std::vector<Span> spans,
	int32* renderedLength = nullptr)
{
	Phrase phrase;
	phrase.SetLength(1024);
	for (const Span& span : spans)
		phrase.AddEvent(MakeEvent(span.start, span.length));
	PlacedPhrase placement(&phrase);
	placement.SetResizeMode(mode);
	placement.SetCustomLength(custom);
	placement.Generate(nullptr, nullptr);
	placement.ApplyCustomLength();
	if (renderedLength != nullptr)
		*renderedLength = placement.GetRendered()->Length();
	return Spans(*placement.GetRendered());
}

using Spans_ = std::vector<Span>;

TEST(PlacedPhraseLengthTest, Scale)
{
	int32 length = 0;
	EXPECT_EQ(Fitted(kResizeScale, 1536, {{100, 100}, {1000, 100}}, &length),
		(Spans_{{150, 150}, {1500, 36}}));
	EXPECT_EQ(length, 1536);
	EXPECT_EQ(Fitted(kResizeScale, 512, {{100, 101}}), (Spans_{{50, 50}}));
}

TEST(PlacedPhraseLengthTest, Repeat)
{
	EXPECT_EQ(Fitted(kResizeRepeat, 1536, {{0, 256}, {512, 768}}),
		(Spans_{{0, 256}, {512, 768}, {1024, 256}}));
	EXPECT_EQ(Fitted(kResizeRepeat, 3072, {{0, 256}, {512, 768}}),
		(Spans_{{0, 256}, {512, 768}, {1024, 256}, {1536, 768}, {2048, 256}, {2560, 512}}));
	EXPECT_EQ(Fitted(kResizeRepeat, 600, {{0, 256}, {512, 768}, {700, 10}}),
		(Spans_{{0, 256}, {512, 88}}));
}

TEST(PlacedPhraseLengthTest, Sustain)
{
	EXPECT_EQ(Fitted(kResizeSustain, 2048, {{768, 240}, {500, 500}}),
		(Spans_{{768, 1280}, {500, 500}}));
	EXPECT_EQ(Fitted(kResizeSustain, 512, {{256, 512}, {512, 100}}), (Spans_{{256, 256}}));
}

TEST(PlacedPhraseLengthTest, RegenerateCutsOnly)
{
	EXPECT_EQ(Fitted(kResizeRegenerate, 2048, {{768, 512}, {0, 4000}}),
		(Spans_{{768, 512}, {0, 2048}}));
}

TEST(PlacedPhraseLengthTest, OffModeKeepsTheNotesAndTakesTheLength)
{
	Phrase phrase;
	phrase.SetLength(1024);
	phrase.AddEvent(MakeEvent(900, 500));
	PlacedPhrase placement(&phrase);
	placement.SetCustomLength(1536);
	placement.Generate(nullptr, nullptr);
	placement.ApplyCustomLength();
	EXPECT_EQ(Spans(*placement.GetRendered()), (Spans_{{900, 500}}));
	EXPECT_EQ(placement.GetCustomLength(), 1024);
	EXPECT_EQ(placement.GetRendered()->Length(), 1024);
}

TEST(PlacedPhraseLengthTest, LinkedPlacementsAreNeverRefitted)
{
	Phrase phrase;
	phrase.SetLength(1024);
	phrase.AddEvent(MakeEvent(0, 256));
	PlacedPhrase original(&phrase);
	original.SetResizeMode(kResizeRepeat);
	original.SetCustomLength(2048);
	original.Generate(nullptr, nullptr);
	original.ApplyCustomLength();

	PlacedPhrase ghost(&phrase);
	ghost.SetPosition(4096);
	ASSERT_TRUE(ghost.SetLinkedOriginal(&original, kLinkGhost));
	ghost.SetResizeMode(kResizeScale);
	ghost.SetCustomLength(512);
	ghost.Generate(nullptr, nullptr);
	ghost.ApplyCustomLength();
	EXPECT_EQ(Spans(*ghost.GetRendered()), (Spans_{{0, 256}, {1024, 256}}));
	EXPECT_EQ(ghost.GetCustomLength(), 2048);
}

TEST(PlacedPhraseLengthTest, PhrasesWithoutLengthAreOnlyCut)
{
	Phrase phrase;
	phrase.AddEvent(MakeEvent(0, 300));
	phrase.AddEvent(MakeEvent(600, 10));
	for (int32 mode = kResizeScale; mode <= kResizeRegenerate; mode++) {
		PlacedPhrase placement(&phrase);
		placement.SetResizeMode(mode);
		placement.SetCustomLength(512);
		placement.Generate(nullptr, nullptr);
		placement.ApplyCustomLength();
		EXPECT_EQ(Spans(*placement.GetRendered()), (Spans_{{0, 300}})) << mode;
	}
}

}  // namespace

TEST(PlacedPhraseLengthTest, HugeCustomLengthsEndAndGiveSoundLengths)
{
	for (int32 mode : {kResizeScale, kResizeRepeat, kResizeSustain}) {
		int32 length = 0;
		std::vector<Span> spans =
			Fitted(mode, 0x7FFFFFFF, {{-100, 200}, {100, 100}, {1000, 24}}, &length);
		EXPECT_LE(length, kMaxPlacementTicks) << mode;
		EXPECT_LE(spans.size(), (size_t)kMaxSoundingEventIndex + 1) << mode;
		for (const Span& span : spans) {
			EXPECT_GE(span.length, 1) << mode;
			EXPECT_LE((int64)span.start + span.length, (int64)kMaxPlacementTicks) << mode;
		}
	}
}
