// Tests of "MIDI Echo" on one placement and on a track's list of placements.
#include "generators/MidiEcho.h"

#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "generators/VariationRegistry.h"
#include "phrases/Phrase.h"

#include "NoteVariationTesting.h"

using namespace notevariationtest;

namespace {

Variation Echo(std::initializer_list<std::pair<int32, float>> values = {})
{
	return Variation(DefineMidiEcho, values);
}

}  // namespace

TEST(MidiEchoTest, Definition)
{
	Modificator echo;
	DefineMidiEcho(&echo);
	EXPECT_STREQ(echo.GetName(), "MIDI Echo");
	EXPECT_STREQ(echo.GetDescription(), "Repeat notes delayed");
	EXPECT_EQ(echo.fFlags, 0x1u);
	EXPECT_EQ(echo.fColour, 0xFFCCE4CCu);
	EXPECT_EQ(echo.fApply, &ApplyMidiEcho);
	ASSERT_EQ(echo.fCount, 5);
	const char* const keys[] = {"delay", "sdelay", "numreps", "decay", "swing"};
	const float defaults[] = {5.0f, 0.5f, 4.0f, 90.0f, 0.0f};
	const float maxima[] = {13.0f, 2.0f, 16.0f, 200.0f, 100.0f};
	for (int32 i = 0; i < 5; i++) {
		const ModificatorParam& param = echo.GetParam(i);
		EXPECT_STREQ(param.fKey, keys[i]);
		EXPECT_EQ(param.fFlags, 0x1000001u);
		EXPECT_EQ(param.fLaneHeight, 48);
		EXPECT_EQ(param.fMaximum, maxima[i]);
		EXPECT_EQ(echo.GetParamValue(i, 0), defaults[i]);
		EXPECT_EQ(param.fStyle, i == 0 ? 0x1u : 0x1Fu);
	}
	EXPECT_STREQ(echo.GetParam(0).fLabel,
		"Delay|2 Beats|1.5 Beats|1 Beat|3/4 Beat|2/3 Beat|1/2 Beat|1/3 Beat|1/4 Beat|1/5 Beat|"
		"1/6 Beat|1/8 Beat|1/16 Beat|Use Slider:");
	EXPECT_EQ(echo.GetParam(0).fKind, kParamKindMenu);
	EXPECT_STREQ(echo.GetParam(3).fFormat, "%.0f %%");
	EXPECT_STREQ(echo.GetParam(4).fCaptions[1], "+1/4");
	EXPECT_EQ(EchoDelayOfItem(4), 170);
	EXPECT_EQ(EchoDelayOfItem(11), 16);
	EXPECT_EQ(EchoDelayOfItem(12), 0);
}

TEST(MidiEchoTest, DefaultsOnOnePlacement)
{
	PlacedPhrase placement;
	FillRendered(&placement, 1024, {Note(0, 256)}, 512);
	Variation echo = Echo();
	echo.Apply(&placement);

	const Phrase* rendered = placement.GetRendered();
	EXPECT_EQ(TimesOf(rendered),
		(std::vector<NoteTimes>{{0, 128}, {128, 128}, {256, 128}, {384, 128}, {512, 256}}));
	const float levels[] = {1.0f, 0.9f, 0.81f, 0.729f, 0.6561f};
	for (int32 i = 0; i < 5; i++)
		EXPECT_NEAR(rendered->GetEvent(i)->fLevel, levels[i], 1e-5f) << i;
	EXPECT_EQ(rendered->Length(), 1024 + 512);
}

TEST(MidiEchoTest, DelaysAndSwing)
{
	struct Case {
		float fDelayItem;
		float fSliderDelay;
		float fSwing;
		int32 fStarts[4];
	};
	const Case cases[] = {
		// "1 Beat" with half of it swung onto the first and third echo.
		{2.0f, 0.5f, 50.0f, {384, 512, 896, 1024}},
		// "Use Slider:" takes the slider in beats: 0.3 beats are 76 ticks.
		{12.0f, 0.3f, 0.0f, {76, 152, 228, 304}},
		// A stored item past the last one reads as "Use Slider:".
		{13.0f, 1.0f, 0.0f, {256, 512, 768, 1024}},
		{0.0f, 0.5f, 0.0f, {512, 1024, 1536, 2048}},
	};
	for (const Case& test : cases) {
		PlacedPhrase placement;
		FillRendered(&placement, 1024, {Note(0, 16)});
		Variation echo = Echo({{kEchoDelayParam, test.fDelayItem},
			{kEchoSliderDelayParam, test.fSliderDelay}, {kEchoSwingParam, test.fSwing}});
		echo.Apply(&placement);
		const Phrase* rendered = placement.GetRendered();
		ASSERT_EQ(rendered->CountEvents(), 5) << test.fDelayItem;
		for (int32 r = 0; r < 4; r++)
			EXPECT_EQ(rendered->GetEvent(r + 1)->fStart, test.fStarts[r]) << test.fDelayItem;
	}
}

TEST(MidiEchoTest, NoRepetitionsChangeNothing)
{
	PlacedPhrase placement;
	FillRendered(&placement, 1024, {Note(0, 512), Note(256, 512, 64)});
	Variation echo = Echo({{kEchoRepetitionsParam, 0.0f}});
	echo.Apply(&placement);
	EXPECT_EQ(TimesOf(placement.GetRendered()), (std::vector<NoteTimes>{{0, 512}, {256, 512}}));
	EXPECT_EQ(placement.GetRendered()->Length(), 1024);

	echo.ApplyToList({&placement});
	EXPECT_EQ(placement.GetRendered()->CountEvents(), 2);
	EXPECT_EQ(placement.GetRendered()->Length(), 1024);
}

TEST(MidiEchoTest, RisingDecayIsLimitedOnlyOnATrack)
{
	PlacedPhrase single;
	PlacedPhrase tracked;
	FillRendered(&single, 1024, {Note(0, 64, 60, 0.5f)});
	FillRendered(&tracked, 1024, {Note(0, 64, 60, 0.5f)});
	Echo({{kEchoDecayParam, 150.0f}}).Apply(&single);
	Echo({{kEchoDecayParam, 150.0f}}).ApplyToList({&tracked});

	const float singleLevels[] = {1.5f, 2.25f, 3.375f, 5.0625f};
	const float trackLevels[] = {0.75f, 1.0f, 1.0f, 1.0f};
	ASSERT_EQ(single.GetRendered()->CountEvents(), 5);
	ASSERT_EQ(tracked.GetRendered()->CountEvents(), 5);
	for (int32 r = 0; r < 4; r++) {
		EXPECT_NEAR(single.GetRendered()->GetEvent(r + 1)->fLevel, singleLevels[r], 1e-5f);
		EXPECT_NEAR(tracked.GetRendered()->GetEvent(r + 1)->fLevel, trackLevels[r], 1e-5f);
	}
}

TEST(MidiEchoTest, EchoesMergeWithEqualNotes)
{
	// One echo at 128. The echo of the first note starts while the second sounds: on one
	// placement the 28 ticks left of it are too few, so that echo goes; on a track the second
	// note is cut and the echo kept.
	struct Case {
		bool fTrack;
		std::vector<NoteTimes> fExpected;
	};
	const Case cases[] = {
		{false, {{0, 100}, {100, 100}, {228, 100}}},
		{true, {{0, 100}, {100, 28}, {128, 100}, {228, 100}}},
	};
	for (const Case& test : cases) {
		PlacedPhrase placement;
		FillRendered(&placement, 1024, {Note(0, 100), Note(100, 100)});
		Variation echo = Echo({{kEchoRepetitionsParam, 1.0f}});
		if (test.fTrack)
			echo.ApplyToList({&placement});
		else
			echo.Apply(&placement);
		EXPECT_EQ(TimesOf(placement.GetRendered()), test.fExpected) << test.fTrack;
	}

	// An echo that would overlap a later equal note ends where that note starts; other keys
	// are not equal notes.
	PlacedPhrase placement;
	FillRendered(&placement, 1024, {Note(0, 100), Note(150, 50), Note(140, 300, 62)});
	Echo({{kEchoRepetitionsParam, 1.0f}}).Apply(&placement);
	const Phrase* rendered = placement.GetRendered();
	int32 echoOfFirst = rendered->IndexOfStart(128);
	ASSERT_GE(echoOfFirst, 0);
	EXPECT_EQ(rendered->GetEvent(echoOfFirst)->fLength, 22);
}

TEST(MidiEchoTest, TrackListReadsEachNoteAtItsTrackTime)
{
	Variation echo = Echo();
	Modificator* modificator = echo.Get();
	// Repetitions follow an envelope: 1 at the song start, 3 from tick 1024 on.
	modificator->fParams[kEchoRepetitionsParam].fFlags &= ~(uint32)kParamConstant;
	modificator->SetParamConstant(kEchoRepetitionsParam, 1.0f);
	modificator->AddEnvelopePoint(kEchoRepetitionsParam, 1024, 3.0f);

	PlacedPhrase first;
	PlacedPhrase second;
	PlacedPhrase empty;
	FillRendered(&first, 1024, {Note(0, 64), Note(1024, 64)}, 0);
	FillRendered(&second, 512, {Note(0, 64)}, 2048);
	FillRendered(&empty, 256, {}, 4096);
	echo.ApplyToList({&first, &second, &empty});

	// 1 echo of the note at track tick 0, 3 of the one at 1024; the tail is the last note's.
	EXPECT_EQ(first.GetRendered()->CountEvents(), 6);
	EXPECT_EQ(first.GetRendered()->Length(), 1024 + 3 * 128);
	EXPECT_EQ(second.GetRendered()->CountEvents(), 4);
	EXPECT_EQ(second.GetRendered()->Length(), 512 + 3 * 128);
	EXPECT_EQ(empty.GetRendered()->CountEvents(), 0);
	EXPECT_EQ(empty.GetRendered()->Length(), 256);
}

TEST(MidiEchoTest, StoredValuesOutsideTheirRangeAreLimited)
{
	// Values from a damaged file: the repetitions stay at most 16, the decay at least 0.
	PlacedPhrase placement;
	FillRendered(&placement, 1024, {Note(0, 64)});
	Echo({{kEchoRepetitionsParam, 1.0e9f}, {kEchoDecayParam, -50.0f}, {kEchoDelayParam, -3.0f}})
		.Apply(&placement);
	const Phrase* rendered = placement.GetRendered();
	ASSERT_EQ(rendered->CountEvents(), 17);
	EXPECT_EQ(rendered->GetEvent(1)->fStart, 512);
	EXPECT_EQ(rendered->GetEvent(1)->fLevel, 0.0f);
	EXPECT_EQ(rendered->Length(), 1024 + 16 * 512);
}

TEST(MidiEchoTest, OnePlacementReadsItsPositionAndTheDelayItemAtZero)
{
	Variation echo = Echo({{kEchoDelayParam, 2.0f}, {kEchoRepetitionsParam, 1.0f}});
	Modificator* modificator = echo.Get();
	const int32 followed[] = {kEchoDelayParam, kEchoRepetitionsParam};
	for (int32 param : followed) {
		modificator->fParams[param].fFlags &= ~(uint32)kParamConstant;
		modificator->AddEnvelopePoint(param, 1024, param == kEchoDelayParam ? 0.0f : 3.0f);
	}

	PlacedPhrase placement;
	FillRendered(&placement, 1024, {Note(0, 64), Note(512, 64, 64)}, 1024);
	echo.Apply(&placement);
	// Three echoes of each note, one beat apart: the item at tick 0 is "1 Beat".
	std::vector<int32> starts;
	for (int32 i = 0; i < placement.GetRendered()->CountEvents(); i++)
		starts.push_back(placement.GetRendered()->GetEvent(i)->fStart);
	EXPECT_EQ(starts, (std::vector<int32>{0, 256, 512, 512, 768, 768, 1024, 1280}));
	EXPECT_EQ(placement.GetRendered()->Length(), 1024 + 3 * 256);
}

TEST(MidiEchoTest, InsertingEchoesAtOnceMatchesInsertingThemOneByOne)
{
	// Phrases in start order with notes of the three forms (and none), equal notes apart or
	// touching, echoes on a grid that makes them meet sounding notes, earlier echoes and the
	// minimum length; every few rounds an unsorted phrase or overlapping equal notes, which
	// take the one-by-one way.
	uint32 state = 7;
	auto next = [&](uint32 range) {
		state = state * 1103515245u + 12345u;
		return (int32)((state >> 16) % range);
	};
	const uint32 kForms[] = {kEventChordForm, kEventBassForm, kEventAbsoluteForm, 0};
	for (int round = 0; round < 300; round++) {
		Phrase phrase;
		int32 tick = 0;
		int32 count = next(40);
		for (int32 i = 0; i < count; i++) {
			PhraseEvent note;
			note.fStart = tick;
			// Most rounds: notes no longer than the step to the next, so equal notes never
			// overlap and the echoes go in at once.
			bool apart = round % 4 != 0;
			note.fLength = apart ? 16 * (1 + next(2)) : 16 * (1 + next(6));
			note.fFlags = kForms[next(4)];
			note.fIndex = (int8)next(3);
			note.fOffset = (int8)(next(5) == 0 ? 1 : 0);
			note.fLevel = 1.0f;
			phrase.AddEvent(note);
			tick += apart ? 32 + 16 * next(3) : 16 * next(4);
		}
		if (round % 7 == 3 && count > 2)
			std::swap(*phrase.GetEvent(0), *phrase.GetEvent(count - 1));
		std::vector<PhraseEvent> echoes;
		for (int32 i = 0; i < count; i++) {
			for (int32 r = 1; r <= next(4); r++) {
				PhraseEvent echo = *phrase.GetEvent(i);
				echo.fStart += 16 * r * (1 + next(3));
				echo.fLevel = 0.5f;
				echoes.push_back(echo);
			}
		}
		int32 minimum = round % 2 == 0 ? 32 : 0;
		Phrase expected;
		expected.CopyFrom(phrase);
		std::vector<PhraseEvent> expectedEchoes = echoes;
		for (PhraseEvent& echo : expectedEchoes)
			expected.InsertEventMerging(&echo, minimum);
		InsertEchoEvents(&phrase, &echoes, minimum);
		ASSERT_EQ(phrase.CountEvents(), expected.CountEvents()) << round;
		for (int32 i = 0; i < expected.CountEvents(); i++) {
			ASSERT_EQ(phrase.GetEvent(i)->fStart, expected.GetEvent(i)->fStart)
				<< round << " " << i;
			ASSERT_EQ(phrase.GetEvent(i)->fLength, expected.GetEvent(i)->fLength)
				<< round << " " << i;
			ASSERT_EQ(phrase.GetEvent(i)->fFlags, expected.GetEvent(i)->fFlags)
				<< round << " " << i;
			ASSERT_EQ(phrase.GetEvent(i)->fIndex, expected.GetEvent(i)->fIndex)
				<< round << " " << i;
			ASSERT_EQ(phrase.GetEvent(i)->fLevel, expected.GetEvent(i)->fLevel)
				<< round << " " << i;
		}
		for (size_t e = 0; e < echoes.size(); e++)
			ASSERT_EQ(echoes[e].fLength, expectedEchoes[e].fLength) << round << " " << e;
	}
}
