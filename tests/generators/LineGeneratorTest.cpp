// Tests of the line generator: key steps along a line, note filtering, snapping, lengths and
// transposition.
#include "generators/LineGenerator.h"

#include <gtest/gtest.h>

#include "generators/GeneratorRegistry.h"

#include "NoteGeneratorTestSupport.h"

using namespace notegentest;

namespace {

// Fixture around one line generator and one placement. Tests set the line and the parameters, then
// call Generate, which may run several times on the same placement. Parameters therefore stay in
// force from one call to the next within a test, until they are set again.
class LineGeneratorTest : public testing::Test {
protected:
	// Clearing first is needed because the default line already has points at 0 and 512, which
	// would otherwise stay in the envelope beside the new ones.
	void SetLine(int32 t0, float y0, int32 t1, float y1)
	{
		fGenerator->ClearEnvelope(kLineParamLine);
		fGenerator->AddEnvelopePoint(kLineParamLine, t0, y0);
		fGenerator->AddEnvelopePoint(kLineParamLine, t1, y1);
	}

	void Set(int32 param, float value) { fGenerator->SetParamConstant(param, value); }

	std::vector<PhraseEvent> Generate(const ApplyContext* context = nullptr, int32 position = 0)
	{
		fPlacement.SetPosition(position);
		// An old event far behind the line is added before each run. If Apply did not clear the
		// phrase, it would turn up in the output and upset the note counts.
		fPlacement.GetPhrase()->AddEvent(RhythmEvent(5000, 10));
		fResult = fGenerator->Apply(&fPlacement, context != nullptr ? context->fTags : nullptr,
			context != nullptr ? context->fValues : nullptr);
		return EventsOf(fPlacement.GetPhrase());
	}

	DefinedGenerator fGenerator{DefineLineGenerator};
	PlacedPhrase fPlacement;
	// Return value of the last Apply, which is the phrase length it reached.
	int32 fResult = 0;
};

}  // namespace

TEST_F(LineGeneratorTest, Definition)
{
	EXPECT_STREQ(fGenerator->GetName(), "LineGen");
	EXPECT_EQ(fGenerator->fApply, &ApplyLineGenerator);
	ASSERT_EQ(fGenerator->fCount, 6);
	const ModificatorParam& line = fGenerator->GetParam(kLineParamLine);
	EXPECT_STREQ(line.fKey, "line");
	EXPECT_EQ(line.fFlags, 0x40u);
	EXPECT_EQ(line.fMaximum, 127.0f);
	const ParamEnvelope& envelope = fGenerator->Envelope(kLineParamLine);
	ASSERT_EQ(envelope.fCount, 2);
	EXPECT_TRUE(envelope.fInline);
	EXPECT_EQ(envelope.fPoints[0].fTick, 0);
	EXPECT_EQ(envelope.fPoints[0].fValue, 48.0f);
	EXPECT_EQ(envelope.fPoints[1].fTick, 512);
	EXPECT_EQ(envelope.fPoints[1].fValue, 60.0f);

	const char* keys[] = {"line", "hsnap", "vsnap", "nlen", "xpose", "xamount"};
	const float defaults[] = {48.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
	for (int32 i = 0; i < 6; i++) {
		EXPECT_STREQ(fGenerator->GetParam(i).fKey, keys[i]);
		EXPECT_EQ(fGenerator->Envelope(i).fPoints[0].fValue, defaults[i]) << keys[i];
	}
	const ModificatorParam& amount = fGenerator->GetParam(kLineParamTransposeAmount);
	EXPECT_EQ(amount.fFlags, 0x1001u);
	EXPECT_EQ(amount.fMinimum, -12.0f);
	EXPECT_STREQ(amount.fFormat, "%.0f");
	EXPECT_STREQ(amount.fCaptions[0], "-12");
	EXPECT_STREQ(amount.fCaptions[2], "+12");
}

TEST_F(LineGeneratorTest, KeyStepsAlongALine)
{
	int32 ticks[kLineMaxSteps];
	int32 keys[kLineMaxSteps];
	// Both ends count, so twelve semitones give 13 steps. Ticks are cut to whole numbers: key 49
	// falls on 512 / 12 = 42.
	ASSERT_EQ(LineToKeySteps(0, 48.0f, 512, 60.0f, ticks, keys, kLineMaxSteps), 13);
	for (int32 k = 0; k < 13; k++) {
		EXPECT_EQ(keys[k], 48 + k);
		EXPECT_EQ(ticks[k], 512 * k / 12);
	}
	// Falling, with ends that round to the nearest key.
	ASSERT_EQ(LineToKeySteps(100, 64.6f, 400, 62.4f, ticks, keys, kLineMaxSteps), 4);
	// 64.6 rounds to 65 and 62.4 to 62, so the steps run from 65 down to 62.
	const int32 fallingKeys[] = {65, 64, 63, 62};
	for (int32 i = 0; i < 4; i++)
		EXPECT_EQ(keys[i], fallingKeys[i]);
	// Key 65 lies above the line's first value of 64.6, so its step is held at the line's start.
	EXPECT_EQ(ticks[0], 100);
	// Key 64 is reached after 300 * 0.6 / 2.2 = 81.8 ticks, cut to 81, which gives tick 181.
	EXPECT_EQ(ticks[1], 100 + (int32)(300.0 * (64.0 - 64.6) / (62.4 - 64.6)));
	EXPECT_LT(ticks[1], ticks[2]);

	// Both ends round to key 60, so there is no step to report. The generator still makes one note
	// from such a line, as FlatAndFallingLines shows.
	EXPECT_EQ(LineToKeySteps(0, 60.2f, 512, 59.6f, ticks, keys, kLineMaxSteps), 0);
	// The line crosses 128 keys, but no more than the given capacity of 5 may be written to the
	// arrays.
	EXPECT_EQ(LineToKeySteps(0, 0.0f, 512, 127.0f, ticks, keys, 5), 5);

	int32 tick = -1;
	// A level line has no single tick for its value, and interpolating would divide by 60 - 60.
	EXPECT_FALSE(LineTickAtValue(60.0f, 0, 512, 60.0f, 60.0f, &tick));
	ASSERT_TRUE(LineTickAtValue(54.0f, 0, 512, 48.0f, 60.0f, &tick));
	EXPECT_EQ(tick, 256);
	float value = 0.0f;
	// A quarter of the way, 128 of 512 ticks, adds a quarter of the 12 keys: 48 + 3 = 51. Ticks
	// beyond the line's ends, such as 600 below, are refused and not extrapolated.
	ASSERT_TRUE(LineValueAtTick(128, 0, 512, 48.0f, 60.0f, &value));
	EXPECT_EQ(value, 51.0f);
	EXPECT_FALSE(LineValueAtTick(600, 0, 512, 48.0f, 60.0f, &value));

	ASSERT_EQ(LineToKeyStepsShifted(0, 48.9f, 512, 50.9f, true, ticks, keys, kLineMaxSteps), 3);
	EXPECT_EQ(keys[0], 49);
	EXPECT_EQ(keys[2], 51);
	ASSERT_EQ(LineToKeyStepsShifted(0, 50.9f, 512, 48.9f, true, ticks, keys, kLineMaxSteps), 3);
	EXPECT_EQ(keys[0], 49);
	EXPECT_EQ(keys[1], 47);
}

TEST_F(LineGeneratorTest, DefaultLineInSemitones)
{
	// Usage 0 switches the note filter off, so all semitones of the line are kept.
	Set(kLineParamNoteUsage, 0.0f);
	std::vector<PhraseEvent> out = Generate();
	ASSERT_EQ(out.size(), 13u);
	for (int32 k = 0; k < 13; k++) {
		EXPECT_EQ(out[(size_t)k].fStart, 512 * k / 12);
		EXPECT_EQ(out[(size_t)k].fLength, 42);
		EXPECT_EQ(out[(size_t)k].fIndex, 48 + k);
		EXPECT_EQ(out[(size_t)k].fOffset, 0);
		EXPECT_EQ(out[(size_t)k].fFlags, 0x4810u);
		EXPECT_EQ(out[(size_t)k].fLevelCode, -1);
		EXPECT_EQ(out[(size_t)k].fLevel, 1.0f);
	}
	// The last note starts at 512 and lasts 42 ticks, so the phrase grows to 554, and Apply
	// returns the same number.
	EXPECT_EQ(fPlacement.GetPhrase()->Length(), 554);
	EXPECT_EQ(fResult, 554);
}

TEST_F(LineGeneratorTest, NoteFilters)
{
	// Without a context the scale is C major and the chord C major.
	std::vector<PhraseEvent> out = Generate();
	const int32 scaleKeys[] = {48, 50, 52, 53, 55, 57, 59, 60};
	// The notes that pass the filter are spread evenly over the line and do not stay where it
	// crosses their keys. Eight notes leave seven gaps, so key 50 starts at 512 / 7 = 73, although
	// the line reaches it at 85.
	const int32 scaleTicks[] = {0, 73, 146, 219, 292, 365, 438, 512};
	ASSERT_EQ(out.size(), 8u);
	for (size_t i = 0; i < 8; i++) {
		EXPECT_EQ(out[i].fIndex, scaleKeys[i]);
		EXPECT_EQ(out[i].fStart, scaleTicks[i]);
		EXPECT_EQ(out[i].fLength, 73);
	}

	// Usage 2 keeps chord notes only: 48, 52, 55 and 60, with starts 512 / 3 = 170 ticks apart.
	Set(kLineParamNoteUsage, 2.0f);
	out = Generate();
	ASSERT_EQ(out.size(), 4u);
	EXPECT_EQ(out[1].fIndex, 52);
	EXPECT_EQ(out[1].fStart, 170);

	// The chord of the context: D minor.
	ApplyContext context = MakeContext(4, {62, 65, 69});
	// The first chord note, 62, still starts at tick 0, and three notes over 600 ticks are 300
	// apart.
	SetLine(0, 60.0f, 600, 72.0f);
	out = Generate(&context);
	const int32 chordKeys[] = {62, 65, 69};
	ASSERT_EQ(out.size(), 3u);
	for (size_t i = 0; i < 3; i++) {
		EXPECT_EQ(out[i].fIndex, chordKeys[i]);
		EXPECT_EQ(out[i].fStart, (int32)(300 * i));
	}

	// A single remaining point makes one note at the line's start.
	SetLine(0, 60.0f, 300, 63.0f);
	Set(kLineParamNoteUsage, 2.0f);
	// Of this chord only 61 lies between 60 and 63. The one note takes the line's own first key,
	// 60, and its whole length of 300.
	context = MakeContext(4, {61, 66});
	out = Generate(&context);
	ASSERT_EQ(out.size(), 1u);
	EXPECT_EQ(out[0].fStart, 0);
	EXPECT_EQ(out[0].fIndex, 60);
	EXPECT_EQ(out[0].fLength, 300);
}

TEST_F(LineGeneratorTest, FlatAndFallingLines)
{
	SetLine(256, 60.3f, 768, 59.8f);
	struct Case {
		float nlen;
		int32 length;
	};
	// A flat line is one held note from 256 to 768. Its length is that of the line, whichever item
	// is chosen for the note length.
	const Case flat[] = {{0.0f, 512}, {1.0f, 512}, {2.0f, 512}, {3.0f, 512}, {8.0f, 512}};
	for (const Case& c : flat) {
		Set(kLineParamNoteLength, c.nlen);
		std::vector<PhraseEvent> out = Generate();
		ASSERT_EQ(out.size(), 1u);
		EXPECT_EQ(out[0].fStart, 256);
		EXPECT_EQ(out[0].fIndex, 60);
		EXPECT_EQ(out[0].fLength, c.length) << "nlen " << c.nlen;
	}
	// Both points share one tick, so the line has no length to hold; the note then gets 128 ticks.
	SetLine(0, 60.0f, 0, 60.0f);
	Set(kLineParamNoteLength, 1.0f);
	std::vector<PhraseEvent> out = Generate();
	ASSERT_EQ(out.size(), 1u);
	EXPECT_EQ(out[0].fLength, 128);

	// Stored with its points the other way round, and falling.
	fGenerator->ClearEnvelope(kLineParamLine);
	// Appending keeps the stored order, with the later point first. The generator has to order the
	// points by tick itself: 60 at tick 0, falling to 48 at tick 600.
	fGenerator->AppendEnvelopePoint(kLineParamLine, 600, 48.0f);
	fGenerator->AppendEnvelopePoint(kLineParamLine, 0, 60.0f);
	Set(kLineParamNoteUsage, 0.0f);
	out = Generate();
	ASSERT_EQ(out.size(), 13u);
	for (size_t i = 0; i < out.size(); i++) {
		EXPECT_EQ(out[i].fIndex, 60 - (int32)i);
		EXPECT_EQ(out[i].fStart, 600 * (int32)i / 12);
	}
}

TEST_F(LineGeneratorTest, HorizontalSnap)
{
	// Item 2 moves a tick to the middle of its beat. The beat from 1024 to 1280 has its middle at
	// 1152, so early and late ticks both end there.
	EXPECT_EQ(SnapLineTick(1034, 2), 1152);
	EXPECT_EQ(SnapLineTick(1274, 2), 1152);
	EXPECT_EQ(SnapLineTick(1160, 2), 1152);
	// Item 3 snaps to thirds of 512 ticks: 0, 170, 341 and 512. The borders are at one, three and
	// five sixths, cut to 85, 256 and 426, and a tick on a border goes up.
	const int32 offsets[] = {84, 85, 255, 256, 425, 426};
	const int32 snapped[] = {0, 170, 170, 341, 341, 512};
	for (int32 i = 0; i < 6; i++)
		EXPECT_EQ(SnapLineTick(1024 + offsets[i], 3), 1024 + snapped[i]) << offsets[i];
	// 130 is past the middle of its beat, 128, so it goes up to 256.
	EXPECT_EQ(SnapLineTick(130, 1), 256);
	EXPECT_EQ(SnapLineTick(100, 4), 128);
	EXPECT_EQ(SnapLineTick(13, 8), 16);
	// Item 9 stands for no snapping and returns the tick unchanged.
	EXPECT_EQ(SnapLineTick(13, 9), 13);

	// Applied to absolute ticks: a placement at tick 1024.
	SetLine(10, 60.0f, 250, 62.0f);
	Set(kLineParamNoteUsage, 0.0f);
	Set(kLineParamHorizontalSnap, 2.0f);
	std::vector<PhraseEvent> out = Generate(nullptr, 1024);
	// The steps at 10, 130 and 250 are ticks 1034, 1154 and 1274 of the track and all snap to
	// 1152, which is 128 within the phrase. Notes that land on the same tick are kept, not merged.
	ASSERT_EQ(out.size(), 3u);
	EXPECT_EQ(out[0].fStart, 128);
	EXPECT_EQ(out[2].fStart, 128);

	Set(kLineParamHorizontalSnap, 9.0f);
	out = Generate(nullptr, 1024);
	ASSERT_EQ(out.size(), 3u);
	EXPECT_EQ(out[0].fStart, 10);
	EXPECT_EQ(out[1].fStart, 130);
}

TEST_F(LineGeneratorTest, NoteLengths)
{
	Set(kLineParamNoteUsage, 0.0f);
	struct Case {
		float nlen;
		int32 first;
		int32 last;
	};
	// The semitone line steps 42 ticks, with the first gap 42 and the last 512 - 469 = 43.
	const Case cases[] = {
		{0.0f, 42, 43},
		{1.0f, 42, 42},
		{2.0f, 512, 512},
		{4.0f, 128, 128},
		{6.0f, 32, 32},
		{8.0f, 40, 40},
		{9.0f, 40, 40},
	};
	// Item 0 gives each note the gap to the next one, and the last note repeats the gap before it,
	// 43. Item 1 uses the first gap, 42, for all notes. The other items here are fixed lengths
	// that do not depend on the line.
	for (const Case& c : cases) {
		Set(kLineParamNoteLength, c.nlen);
		std::vector<PhraseEvent> out = Generate();
		ASSERT_EQ(out.size(), 13u);
		EXPECT_EQ(out.front().fLength, c.first) << "nlen " << c.nlen;
		EXPECT_EQ(out.back().fLength, c.last) << "nlen " << c.nlen;
	}
}

TEST_F(LineGeneratorTest, EverySecondNoteTransposed)
{
	Set(kLineParamNoteUsage, 0.0f);
	Set(kLineParamTransposeAmount, 3.0f);
	Set(kLineParamTransposeMode, 0.0f);
	std::vector<PhraseEvent> out = Generate();
	ASSERT_EQ(out.size(), 13u);
	for (size_t i = 0; i < out.size(); i++) {
		// Counting from 0, the odd notes are shifted. The index keeps the line's key, and the
		// shift goes into the offset alone.
		EXPECT_EQ(out[i].fOffset, i % 2 == 1 ? 3 : 0);
		EXPECT_EQ(out[i].fFlags, 0x4810u);
	}
	Set(kLineParamTransposeMode, 1.0f);
	// The stored -30 is limited to the parameter's minimum, -12.
	Set(kLineParamTransposeAmount, -30.0f);
	out = Generate();
	EXPECT_EQ(out[0].fFlags, 0x4810u);
	// Mode 1 also changes the flags, but only on the shifted notes; the first note keeps those of
	// mode 0.
	EXPECT_EQ(out[1].fFlags, 0x4840u);
	EXPECT_EQ(out[1].fOffset, -12);
}

TEST_F(LineGeneratorTest, StoredLineOutsideTheKeyRange)
{
	SetLine(0, 120.0f, 256, 400.0f);
	Set(kLineParamNoteUsage, 0.0f);
	std::vector<PhraseEvent> out = Generate();
	// The line is cut off at key 127, which leaves the keys 120 to 127.
	ASSERT_EQ(out.size(), 8u);
	EXPECT_EQ(out.back().fIndex, 127);

	// A line without points gives one short note and no crash.
	fGenerator->ClearEnvelope(kLineParamLine);
	out = Generate();
	ASSERT_EQ(out.size(), 1u);
	EXPECT_EQ(out[0].fLength, 128);
}

TEST_F(LineGeneratorTest, NearestScaleNotesInEveryKey)
{
	// Scale notes stand on the scale's root: A minor is not C minor, F# major is not C major.
	struct Key {
		int32 root;
		// Semitones above the root, so the same list gives different keys for each root: with root
		// 9, interval 3 is key 57 + 3 = 60.
		std::vector<int32> intervals;
		int32 from;
		std::vector<int32> keys;
	};
	const Key keys[] = {
		{9, {0, 2, 3, 5, 7, 8, 10}, 57, {57, 59, 60, 62, 64, 65, 67, 69}},
		{6, {0, 2, 4, 5, 7, 9, 11}, 66, {66, 68, 70, 71, 73, 75, 77, 78}},
		{2, {0, 2, 3, 5, 7, 9, 10}, 62, {62, 64, 65, 67, 69, 71, 72, 74}},
	};
	for (const Key& key : keys) {
		// Built by hand because the scale is needed here, while MakeContext is given only a meter
		// and chord keys.
		ApplyContext context;
		context.Add(FourCC('S', 'i', 'g', 'n'), 4);
		context.Add(FourCC('S', 'c', 'R', 't'), key.root);
		// The number of intervals is added along with them, each interval under its own tag
		// counted up from the first.
		context.Add(FourCC('S', 'c', 'l', 'N'), (int32)key.intervals.size());
		for (size_t k = 0; k < key.intervals.size(); k++)
			context.Add(ContextTag(FourCC('S', 'c', '0', '0'), (int32)k), key.intervals[k]);
		// The line rises one octave from the root, so both ends are root notes and seven scale
		// degrees give eight keys. Note usage stays at its default, the scale filter.
		SetLine(0, (float)key.from, 512, (float)(key.from + 12));
		std::vector<PhraseEvent> out = Generate(&context);
		std::vector<int32> played;
		for (const PhraseEvent& event : out)
			played.push_back(event.fIndex);
		EXPECT_EQ(key.keys, played) << "root " << key.root;
	}
}
