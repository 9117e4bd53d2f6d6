// Tests of the "Manual Editing" and "Dummy" pseudo-generators, of capturing a rhythm and of
// the first steps every apply function shares.
#include <vector>

#include <gtest/gtest.h>

#include "framework/PList.h"
#include "framework/PStringUtils.h"
#include "generators/ApplyContext.h"
#include "generators/GeneratorSupport.h"
#include "generators/PseudoGenerators.h"
#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"

namespace {

// Index, offset and flags get values that the apply functions are expected to replace, so an event
// left over or only half rewritten shows up in the checks.
void AddEvent(Phrase* phrase, int32 start, int8 level, int8 index = 2)
{
	PhraseEvent event;
	event.fStart = start;
	event.fLength = 64;
	event.fLevelCode = level;
	event.fIndex = index;
	event.fOffset = 3;
	event.fFlags = 0x4010;
	phrase->AddEvent(event);
}

}  // namespace

TEST(PseudoGeneratorTest, ManualEditingDefinition)
{
	Modificator modificator;
	// Flags, colour and description are set before the define call because they must outlive it.
	// Unlike the define functions of the phrase operations, this one is checked only for a name,
	// its parameter and the apply function.
	modificator.fFlags = 0x8;
	modificator.fColour = 0xFF112233;
	modificator.SetDescription("kept");
	DefineManualEditing(&modificator);
	EXPECT_STREQ(modificator.GetName(), "Manual Editing");
	ASSERT_EQ(modificator.fCount, 1);
	const ModificatorParam& snap = modificator.GetParam(0);
	EXPECT_STREQ(snap.fKey, "snap");
	EXPECT_STREQ(snap.fLabel, "Snap|1 Beat|Half Beat|Quarter Beat|1/8 Beat|1/16 Beat");
	EXPECT_EQ(snap.fFlags, 0x41u);
	EXPECT_EQ(snap.fStyle, 0x39u);
	EXPECT_EQ(snap.fKind, kParamKindMenu);
	EXPECT_EQ(snap.fMaximum, 4.0f);
	EXPECT_EQ(modificator.Envelope(0).fCount, 0);
	EXPECT_EQ(modificator.fApply, &ApplyManualEditing);
	EXPECT_EQ(modificator.fFlags, 0x8u);
	EXPECT_EQ(modificator.fColour, 0xFF112233u);
	EXPECT_STREQ(modificator.GetDescription(), "kept");

	Modificator dummy;
	DefineDummyGenerator(&dummy);
	EXPECT_STREQ(dummy.GetName(), "Dummy");
	EXPECT_EQ(dummy.fCount, 0);
	EXPECT_EQ(dummy.fApply, &ApplyDummyGenerator);
}

TEST(PseudoGeneratorTest, ManualEditingWritesTheStoredRhythm)
{
	Modificator rhythm;
	DefineManualEditing(&rhythm);
	// Each envelope point becomes one event that lasts until the next point, and the last one runs
	// to the end of the phrase: 1024 - 512 = 512. The point's value selects the level: -1 and -3
	// are taken as they are, and 2 gives -2.
	rhythm.AddEnvelopePoint(0, 0, -1.0f);
	rhythm.AddEnvelopePoint(0, 256, -3.0f);
	rhythm.AddEnvelopePoint(0, 512, 2.0f);
	PlacedPhrase placement;
	placement.SetLength(1024);
	// This event at 100 has to disappear, because applying replaces the contents of the phrase and
	// does not merge with them.
	AddEvent(placement.GetPhrase(), 100, -1);

	rhythm.Apply(&placement, nullptr, nullptr);
	const Phrase* phrase = placement.GetPhrase();
	ASSERT_EQ(phrase->CountEvents(), 3);
	const int32 lengths[] = {256, 256, 512};
	const int8 levels[] = {-1, -3, -2};
	for (int32 i = 0; i < 3; i++) {
		const PhraseEvent* event = phrase->GetEvent(i);
		EXPECT_EQ(event->fStart, i * 256);
		EXPECT_EQ(event->fLength, lengths[i]);
		EXPECT_EQ(event->fLevelCode, levels[i]);
		EXPECT_EQ(event->fFlags, 0x11u);
		EXPECT_EQ(event->fLevel, 1.0f);
		EXPECT_EQ(event->fIndex, 0);
	}

	// Any other value is weak; an empty rhythm leaves no events.
	rhythm.AddEnvelopePoint(0, 768, 7.0f);
	rhythm.Apply(&placement, nullptr, nullptr);
	EXPECT_EQ(placement.GetPhrase()->GetEvent(3)->fLevelCode, -3);
	rhythm.ClearEnvelope(0);
	rhythm.Apply(&placement, nullptr, nullptr);
	EXPECT_EQ(placement.GetPhrase()->CountEvents(), 0);
}

TEST(PseudoGeneratorTest, CapturingARhythmKeepsOnePointPerStart)
{
	PlacedPhrase placement;
	Phrase* phrase = placement.GetPhrase();
	// Several events share a start with differing levels. The first one added supplies the value,
	// not the strongest: -2 wins at 0 although -1 follows, and -3 wins at 256.
	AddEvent(phrase, 0, -2);
	AddEvent(phrase, 0, -1);
	AddEvent(phrase, 0, -3);
	AddEvent(phrase, 256, -3);
	AddEvent(phrase, 256, -1);
	Modificator rhythm;
	DefineManualEditing(&rhythm);
	// Capturing first discards the old rhythm. If this point at 999 survived, the count below
	// would be 3.
	rhythm.AddEnvelopePoint(0, 999, 1.0f);
	StoreRhythmInModificator(&rhythm, &placement);
	ASSERT_EQ(rhythm.Envelope(0).fCount, 2);
	int32 tick = 0;
	float value = 0.0f;
	ASSERT_EQ(rhythm.GetEnvelopePoint(0, 0, &tick, &value), P_OK);
	EXPECT_EQ(tick, 0);
	EXPECT_EQ(value, -2.0f);
	ASSERT_EQ(rhythm.GetEnvelopePoint(0, 1, &tick, &value), P_OK);
	EXPECT_EQ(tick, 256);
	EXPECT_EQ(value, -3.0f);

	// Captured and replayed, the rhythm comes back with its levels.
	placement.SetLength(512);
	// The phrase length is not part of the captured rhythm, so it is set before replaying. The
	// last event then lasts 512 - 256 = 256 ticks.
	rhythm.Apply(&placement, nullptr, nullptr);
	ASSERT_EQ(placement.GetPhrase()->CountEvents(), 2);
	EXPECT_EQ(placement.GetPhrase()->GetEvent(0)->fLevelCode, -2);
	EXPECT_EQ(placement.GetPhrase()->GetEvent(1)->fLength, 256);

	// The phrase still holds the two replayed events, so a single point at 128 shows that this
	// capture reads the rendered notes instead.
	placement.GetRendered()->MakeEmpty();
	AddEvent(placement.GetRendered(), 128, -1);
	StoreRenderedRhythmInModificator(&rhythm, &placement);
	ASSERT_EQ(rhythm.Envelope(0).fCount, 1);
	EXPECT_EQ(rhythm.Envelope(0).fPoints[0].fTick, 128);
}

TEST(PseudoGeneratorTest, DummyMakesEveryEventTheChordRoot)
{
	PlacedPhrase placement;
	// The differing indexes 60 and 38 and the offset 3 from AddEvent must all become 0, and the
	// flags 0x11. Start and level are kept, so the rhythm of the phrase survives.
	AddEvent(placement.GetPhrase(), 0, -1, 60);
	AddEvent(placement.GetPhrase(), 128, -2, 38);
	Modificator dummy;
	DefineDummyGenerator(&dummy);
	dummy.Apply(&placement, nullptr, nullptr);
	for (int32 i = 0; i < 2; i++) {
		const PhraseEvent* event = placement.GetPhrase()->GetEvent(i);
		EXPECT_EQ(event->fFlags, 0x11u);
		EXPECT_EQ(event->fIndex, 0);
		EXPECT_EQ(event->fOffset, 0);
		EXPECT_EQ(event->fStart, i * 128);
	}
	EXPECT_EQ(placement.GetPhrase()->GetEvent(1)->fLevelCode, -2);
}

TEST(GeneratorSupportTest, LengthMeterAndTargets)
{
	PlacedPhrase placement;
	// A new placement has no length, and a null placement is also answered with 0, so callers can
	// treat both as nothing to generate.
	EXPECT_EQ(GeneratorPhraseLength(&placement), 0);
	placement.SetLength(768);
	EXPECT_EQ(GeneratorPhraseLength(&placement), 768);
	EXPECT_EQ(GeneratorPhraseLength(nullptr), 0);

	ApplyContext context;
	// Without tags the meter falls back to 4 beats. A stored value of 0 does the same, and 7 is
	// used as given.
	EXPECT_EQ(ContextBeatsPerBar(nullptr, nullptr), 4);
	context.Add(FourCC('S', 'i', 'g', 'n'), 0);
	EXPECT_EQ(ContextBeatsPerBar(context.fTags, context.fValues), 4);
	// Without clearing, two entries would carry the same tag and the result would depend on which
	// one is found first.
	context.Clear();
	context.Add(FourCC('S', 'i', 'g', 'n'), 7);
	EXPECT_EQ(ContextBeatsPerBar(context.fTags, context.fValues), 7);

	Modificator variation;
	PList found;
	// The target pointer carries no type of its own. Without kModificatorTargetIsList it is taken
	// as one placement, with the flag as a list of them, so flag and pointer have to be changed
	// together.
	CollectTargetPlacements(&variation, &placement, &found);
	ASSERT_EQ(found.CountItems(), 1);
	EXPECT_EQ(found.ItemAt(0), &placement);
	PlacedPhrase other;
	PList track;
	track.AddItem(&placement);
	track.AddItem(&other);
	variation.fFlags |= kModificatorTargetIsList;
	// Emptied before each call so that the count covers that call alone.
	found.MakeEmpty();
	CollectTargetPlacements(&variation, &track, &found);
	ASSERT_EQ(found.CountItems(), 2);
	EXPECT_EQ(found.ItemAt(1), &other);
	found.MakeEmpty();
	// The list flag is still set here, and a null list adds no placements.
	CollectTargetPlacements(&variation, nullptr, &found);
	EXPECT_EQ(found.CountItems(), 0);
}
