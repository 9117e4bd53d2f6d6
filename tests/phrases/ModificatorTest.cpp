// Tests of the Modificator data type: values at a tick, seeds, envelope editing, deep copies
// and the "ctrl" chunk.
#include "phrases/Modificator.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PStringUtils.h"
#include "framework/TempFolder.h"
#include "music/ChunkStream.h"
#include "music/ModificatorDB.h"
#include "phrases/ProgramRandom.h"

#include "ModificatorTestSupport.h"

namespace {

// Lists the ticks in storage order without sorting, so comparing with an expected list also checks
// the order in which the envelope keeps its points. The loop is bounded by fCount, so an envelope
// without storage gives an empty list.
std::vector<int32> Ticks(const Modificator& modificator, int32 param)
{
	std::vector<int32> ticks;
	const ParamEnvelope& envelope = modificator.Envelope(param);
	for (int32 j = 0; j < envelope.fCount; j++)
		ticks.push_back(envelope.fPoints[j].fTick);
	return ticks;
}

// Takes the bytes up to Position(), the end of what was written, so two streams can be compared
// whole.
std::vector<uint8> Bytes(const ChunkStream& stream)
{
	return std::vector<uint8>(stream.Buffer(), stream.Buffer() + stream.Position());
}

// Reads 32 bits in the machine's own byte order. memcpy is used because a plain pointer cast would
// break aliasing rules and might be misaligned. The caller must keep at + 4 within the written
// bytes.
uint32 Word(const ChunkStream& stream, int32 at)
{
	uint32 value;
	memcpy(&value, stream.Buffer() + at, 4);
	return value;
}

// Gives each test a fresh modificator with one constant parameter at 0.5 and one envelope that
// rises in a straight line from 0.0 at tick 0 to 1.0 at tick 256. Many expected numbers below
// follow from that ramp.
class ModificatorTest : public testing::Test {
protected:
	void SetUp() override
	{
		DefineModificator(&fModificator, "Swing");
		fConstant = DefineParam(&fModificator, "amount", 0.5f);
		// The flags argument of 0 leaves out kParamConstant, so this parameter is evaluated along
		// its points. DefineParam itself supplies the first point, at tick 0.
		fEnvelope = DefineParam(&fModificator, "curve", 0.0f, 0);
		fModificator.AddEnvelopePoint(fEnvelope, 256, 1.0f);
	}

	Modificator fModificator;
	// Indices returned by DefineParam, 0 and 1 here. They address both fParams and the envelopes.
	int32 fConstant = 0;
	int32 fEnvelope = 0;
};

TEST(ModificatorObjectTest, NewModificatorIsEmpty)
{
	Modificator modificator;
	EXPECT_EQ(modificator.fCount, 0);
	EXPECT_EQ(modificator.GetColour(), 0xFFDDDDFFu);
	EXPECT_STREQ(modificator.GetName(), "");
	EXPECT_EQ(modificator.fFlags, 0u);
	// With no function set, Apply answers 0 and leaves its null arguments alone.
	EXPECT_EQ(modificator.Apply(nullptr, nullptr, nullptr), 0);
	// Asking for an envelope that has no storage still gives a readable one with null points, and
	// its value reads as 0.
	EXPECT_EQ(modificator.Envelope(0).fPoints, nullptr);
	EXPECT_EQ(modificator.GetParamValue(0, 0), 0.0f);
}

TEST_F(ModificatorTest, ValuesAtATick)
{
	// Linear between the two points: 64 / 256 of the way from 0.0 to 1.0 is 0.25. Past the last
	// point its value stays, and before the first point the first value is used.
	EXPECT_EQ(fModificator.GetParamValue(fEnvelope, 64), 0.25f);
	EXPECT_EQ(fModificator.GetParamValue(fEnvelope, 256), 1.0f);
	EXPECT_EQ(fModificator.GetParamValue(fEnvelope, 5000), 1.0f);
	EXPECT_EQ(fModificator.GetParamValue(fEnvelope, -10), 0.0f);
	// With the hold style the earlier point's value lasts until the next point is reached, so tick
	// 255 still gives 0.0 where interpolation would give almost 1.0.
	fModificator.EditParamDefinition(fEnvelope)->fStyle |= kParamStyleHold;
	EXPECT_EQ(fModificator.GetParamValue(fEnvelope, 255), 0.0f);

	// A constant parameter answers its first point, whatever else the envelope holds.
	fModificator.AddEnvelopePoint(fConstant, 100, 7.0f);
	EXPECT_EQ(fModificator.GetParamValue(fConstant, 100), 0.5f);
	// Clearing a constant parameter does not drop it to zero: the defined 0.5 is still answered.
	fModificator.ClearEnvelope(fConstant);
	EXPECT_EQ(fModificator.GetParamValue(fConstant, 0), 0.5f);
}

// A point at a negative tick is not used as the start of a ramp. Interpolating from 9.0 at -100 to
// 3.0 at 100 would give 6.0 at tick 0, but the expected answer is 9.0.
TEST_F(ModificatorTest, NegativeTicksNeverBecomeTheLowerPoint)
{
	fModificator.ClearEnvelope(fEnvelope);
	fModificator.AddEnvelopePoint(fEnvelope, -100, 9.0f);
	fModificator.AddEnvelopePoint(fEnvelope, 100, 3.0f);
	EXPECT_EQ(fModificator.GetParamValue(fEnvelope, -100), 9.0f);
	EXPECT_EQ(fModificator.GetParamValue(fEnvelope, 0), 9.0f);
	EXPECT_EQ(fModificator.GetParamValue(fEnvelope, 200), 3.0f);
}

TEST_F(ModificatorTest, AddingPointsKeepsTickOrderAndGrows)
{
	// A point already sits at tick 256, so its value is replaced in place: index 1 is returned and
	// the count stays 2. Tick 128 is new and goes in between, which also makes it index 1.
	EXPECT_EQ(fModificator.AddEnvelopePoint(fEnvelope, 256, 0.75f), 1);
	EXPECT_EQ(fModificator.Envelope(fEnvelope).fCount, 2);
	EXPECT_EQ(fModificator.GetParamValue(fEnvelope, 256), 0.75f);
	EXPECT_EQ(fModificator.AddEnvelopePoint(fEnvelope, 128, 0.5f), 1);
	EXPECT_EQ(Ticks(fModificator, fEnvelope), (std::vector<int32>{0, 128, 256}));

	// Three points exist, and ticks 768 to 4864 add 17 more. These 20 still fit the inline array;
	// the next one moves the envelope to separate storage.
	for (int32 i = 3; i < 20; i++)
		fModificator.AddEnvelopePoint(fEnvelope, i * 256, 0.0f);
	EXPECT_TRUE(fModificator.Envelope(fEnvelope).fInline);
	fModificator.AddEnvelopePoint(fEnvelope, 20 * 256, 0.0f);
	EXPECT_FALSE(fModificator.Envelope(fEnvelope).fInline);
	EXPECT_EQ(fModificator.Envelope(fEnvelope).fCapacity, 70);
	EXPECT_EQ(fModificator.Envelope(fEnvelope).fCount, 21);
	// The earlier points must survive the move out of the inline array.
	EXPECT_EQ(fModificator.GetParamValue(fEnvelope, 128), 0.5f);

	// Appending puts the point at the end whatever its tick, so tick 1 lands at index 21, behind
	// tick 5120. Code that relies on tick order has to use AddEnvelopePoint instead.
	EXPECT_EQ(fModificator.AppendEnvelopePoint(fEnvelope, 1, 2.0f), 21);
	int32 tick = 0;
	float value = 0.0f;
	EXPECT_EQ(fModificator.GetEnvelopePoint(fEnvelope, 21, &tick, &value), P_OK);
	EXPECT_EQ(tick, 1);
	EXPECT_EQ(value, 2.0f);
	// An index past the end fails and also resets both outputs to zero, so no values from the
	// previous call linger in them.
	EXPECT_EQ(fModificator.GetEnvelopePoint(fEnvelope, 22, &tick, &value), P_ERROR);
	EXPECT_EQ(tick, 0);
	EXPECT_EQ(value, 0.0f);
}

TEST_F(ModificatorTest, AnEnvelopeHoldsAtMostItsBoundOfPoints)
{
	fModificator.ClearEnvelope(fEnvelope);
	// Even ticks leave gaps: tick 1 below is a genuinely new point, while tick 200 is already held
	// at index 100.
	for (int32 i = 0; i < kMaxEnvelopePoints; i++)
		ASSERT_EQ(fModificator.AppendEnvelopePoint(fEnvelope, i * 2, 1.0f), i);
	// Growth in steps must not carry the capacity beyond the bound.
	EXPECT_LE(fModificator.Envelope(fEnvelope).fCapacity, kMaxEnvelopePoints);
	// When full, both ways of adding a new point answer -1 and leave the count as it was.
	EXPECT_EQ(fModificator.AppendEnvelopePoint(fEnvelope, kMaxEnvelopePoints * 2, 0.0f), -1);
	EXPECT_EQ(fModificator.AddEnvelopePoint(fEnvelope, 1, 0.0f), -1);
	// A point at a tick already held still takes its new value.
	EXPECT_EQ(fModificator.AddEnvelopePoint(fEnvelope, 200, 0.25f), 100);
	EXPECT_EQ(fModificator.Envelope(fEnvelope).fCount, kMaxEnvelopePoints);
	EXPECT_EQ(fModificator.GetParamValue(fEnvelope, 200), 0.25f);
}

TEST_F(ModificatorTest, RemovingPoints)
{
	fModificator.ClearEnvelope(fEnvelope);
	for (int32 tick : {0, 100, 200, 300})
		fModificator.AddEnvelopePoint(fEnvelope, tick, (float)tick);
	// Writing the tick directly, as a drag would, leaves the order 0, 250, 200, 300.
	// RemovePointsPassedBy then drops the point at 200 that the moved one has jumped over, and
	// returns how many went.
	fModificator.EditEnvelope(fEnvelope)->fPoints[1].fTick = 250;
	EXPECT_EQ(fModificator.RemovePointsPassedBy(fEnvelope, 1), 1);
	EXPECT_EQ(Ticks(fModificator, fEnvelope), (std::vector<int32>{0, 250, 300}));

	// The same in the other direction: the point moved from 300 back to 10 has passed 250, so 250
	// is dropped.
	fModificator.EditEnvelope(fEnvelope)->fPoints[2].fTick = 10;
	EXPECT_EQ(fModificator.RemovePointsPassedBy(fEnvelope, 2), 1);
	EXPECT_EQ(Ticks(fModificator, fEnvelope), (std::vector<int32>{0, 10}));

	fModificator.ClearEnvelope(fEnvelope);
	for (int32 tick : {0, 1024, 1300, 1536, 2048})
		fModificator.AddEnvelopePoint(fEnvelope, tick, 1.0f);
	// Takes 512 ticks out after 1024. The point at 1300 lies inside the cut and disappears, later
	// points come 512 earlier, so 2048 lands on 1536, and a single point remains at 1024.
	fModificator.CutEnvelopeAfter(fEnvelope, 1024, 512);
	EXPECT_EQ(Ticks(fModificator, fEnvelope), (std::vector<int32>{0, 1024, 1536}));
	// A point exactly at the given tick stays and later ones move, here 1536 to 1546. The result 3
	// equals the number of points in the envelope, not the single point that moved.
	EXPECT_EQ(fModificator.ShiftEnvelopeAfter(fEnvelope, 1024, 10), 3);
	EXPECT_EQ(Ticks(fModificator, fEnvelope), (std::vector<int32>{0, 1024, 1546}));
	// The bounds may come in reverse order, and points lying on them are kept: 1024 goes while 0
	// and 1546 stay.
	fModificator.RemoveEnvelopePointsBetween(fEnvelope, 1546, 0);
	EXPECT_EQ(Ticks(fModificator, fEnvelope), (std::vector<int32>{0, 1546}));

	// Index -1 stands for the last point, here the one at 1546.
	fModificator.RemoveEnvelopePoint(fEnvelope, -1);
	EXPECT_EQ(Ticks(fModificator, fEnvelope), (std::vector<int32>{0}));
	fModificator.AddEnvelopePoint(fEnvelope, 50, 2.0f);
	fModificator.RemoveEnvelopePoint(fEnvelope, 0);
	EXPECT_EQ(Ticks(fModificator, fEnvelope), (std::vector<int32>{50}));
}

TEST_F(ModificatorTest, FirstAndLastPoints)
{
	// Appended out of order, the points are 0, 256, -5. First and last are therefore found by tick
	// and not by position in the array.
	fModificator.AppendEnvelopePoint(fEnvelope, -5, 3.0f);
	float value = 0.0f;
	EXPECT_EQ(fModificator.FirstEnvelopePoint(fEnvelope, &value), -5);
	EXPECT_EQ(value, 3.0f);
	// The value output is optional and may be null.
	EXPECT_EQ(fModificator.LastEnvelopePoint(fEnvelope, nullptr), 256);
	fModificator.ClearEnvelope(fEnvelope);
	// An empty envelope answers tick 0 and sets the value to 0.0, overwriting the 3.0 left from
	// before.
	EXPECT_EQ(fModificator.LastEnvelopePoint(fEnvelope, &value), 0);
	EXPECT_EQ(value, 0.0f);
}

TEST_F(ModificatorTest, SeedsRepeatOnceFixed)
{
	// The first call stores a seed, marks it fixed and starts the generator from it. The second
	// call finds it fixed and uses it again, so the same first number comes out.
	fModificator.SeedRandom(fConstant);
	uint32 seed = fModificator.fParams[fConstant].fSeed;
	EXPECT_NE(fModificator.fParams[fConstant].fFlags & kParamSeedFixed, 0u);
	EXPECT_EQ(GetRandomSeed(), seed);
	uint32 first = Random();
	fModificator.SeedRandom(fConstant);
	EXPECT_EQ(Random(), first);

	// A slot beyond the count keeps its seed too.
	fModificator.SeedRandom(8);
	EXPECT_NE(fModificator.fParams[8].fFlags & kParamSeedFixed, 0u);

	// The result counts the two defined parameters. Slot 8 lies beyond the count, so its flag is
	// left alone.
	EXPECT_EQ(fModificator.SetSeedsFixed(false), 2);
	EXPECT_EQ(fModificator.fParams[fConstant].fFlags & kParamSeedFixed, 0u);
	EXPECT_NE(fModificator.fParams[8].fFlags & kParamSeedFixed, 0u);
}

TEST_F(ModificatorTest, CopiesAreDeep)
{
	// With the point at 0 this makes 30 points, more than fit inline, so the copy has to allocate
	// storage of its own for this envelope.
	for (int32 i = 1; i < 30; i++)
		fModificator.AddEnvelopePoint(fEnvelope, i * 256, (float)i);
	// Slot 9 is beyond the count, yet its seed is copied, whereas fTransposeAmount starts again at
	// 0 in the copy.
	fModificator.fParams[9].fSeed = 77;
	fModificator.fTransposeAmount = 5;
	fModificator.fFlags = kModificatorTrackWide;

	Modificator copy(fModificator);
	EXPECT_STREQ(copy.GetName(), "Swing");
	EXPECT_EQ(copy.fCount, 2);
	EXPECT_EQ(copy.fFlags, (uint32)kModificatorTrackWide);
	EXPECT_EQ(copy.fParams[9].fSeed, 77u);
	EXPECT_EQ(copy.fTransposeAmount, 0);
	EXPECT_TRUE(copy.Envelope(fConstant).fInline);
	// An inline envelope's fPoints has to refer to the copy's own array. A plain member copy would
	// leave it pointing into the source.
	EXPECT_EQ(copy.Envelope(fConstant).fPoints, copy.Envelope(fConstant).fInlinePoints);
	EXPECT_NE(copy.Envelope(fEnvelope).fPoints, fModificator.Envelope(fEnvelope).fPoints);
	EXPECT_EQ(copy.Envelope(fEnvelope).fCapacity, fModificator.Envelope(fEnvelope).fCapacity);
	EXPECT_EQ(Ticks(copy, fEnvelope), Ticks(fModificator, fEnvelope));

	// Changes the original after copying. The copy still interpolates from 0.0 to 1.0 over 256
	// ticks and gives 0.5 at tick 128.
	fModificator.AddEnvelopePoint(fEnvelope, 128, 100.0f);
	EXPECT_EQ(copy.GetParamValue(fEnvelope, 128), 0.5f);

	// Assigning over a heap envelope releases it first; inline sources stay inline.
	Modificator small;
	DefineParam(&small, "amount", 0.25f);
	copy.Assign(small);
	EXPECT_EQ(copy.fCount, 1);
	EXPECT_TRUE(copy.Envelope(0).fInline);
	EXPECT_EQ(copy.Envelope(1).fPoints, nullptr);
	// Self-assignment must not release the points before reading them; the value 0.25 has to
	// survive.
	copy.Assign(copy);
	EXPECT_EQ(copy.GetParamValue(0, 0), 0.25f);
}

TEST_F(ModificatorTest, CopiesShareTheDefinitionUntilOneChangesIt)
{
	Modificator copy(fModificator);
	EXPECT_TRUE(copy.SharesDefinitionWith(fModificator));
	// EXPECT_EQ on two char pointers compares addresses, so this shows that both modificators
	// return the very same string and not just equal text.
	EXPECT_EQ(copy.ParamKey(fEnvelope), fModificator.ParamKey(fEnvelope));

	// Values, seeds and flags are each copy's own and leave the definition shared.
	copy.fParams[fConstant].fSeed = 5;
	copy.fParams[fConstant].fFlags &= ~(uint32)kParamConstant;
	// Changes the value of a parameter whose constant flag was just cleared. The original keeps
	// 0.5, which shows that points are not part of the shared definition.
	copy.SetParamConstant(fConstant, 0.9f);
	EXPECT_EQ(fModificator.fParams[fConstant].fSeed, 0u);
	EXPECT_NE(fModificator.fParams[fConstant].fFlags & kParamConstant, 0u);
	EXPECT_EQ(fModificator.GetParamValue(fConstant, 0), 0.5f);
	EXPECT_TRUE(copy.SharesDefinitionWith(fModificator));

	// A caption, a renamed label or a new name goes to the changed copy only.
	StrCopy(copy.EditParamDefinition(fEnvelope)->fCaptions[1], "middle");
	copy.SetName("Renamed Swing");
	// The first edit gives the copy a definition of its own, so the original still shows an empty
	// caption and its old name.
	EXPECT_FALSE(copy.SharesDefinitionWith(fModificator));
	EXPECT_STREQ(copy.ParamCaption(fEnvelope, 1), "middle");
	EXPECT_STREQ(fModificator.ParamCaption(fEnvelope, 1), "");
	EXPECT_STREQ(fModificator.GetName(), "Swing");
	EXPECT_STREQ(copy.ParamKey(fEnvelope), "curve");
	// Caption and parameter indices past their limits answer an empty string, so callers need no
	// check of their own.
	EXPECT_STREQ(copy.ParamCaption(fEnvelope, kParamCaptionCount), "");
	EXPECT_STREQ(copy.ParamKey(kModificatorMaxParams), "");
	// GetParam reflects the live state of this copy, while ParamDefinition keeps the defined seed
	// of 0, which writing to fParams does not change.
	EXPECT_EQ(copy.GetParam(fConstant).fSeed, 5u);
	EXPECT_EQ(copy.ParamDefinition(fConstant).fSeed, 0u);
}

TEST_F(ModificatorTest, EnvelopesTakeStorageOnlyWhenGivenPoints)
{
	// Slot 12 beyond the count gets the first storage after the two defined envelopes: the
	// inline points of those move with them.
	EXPECT_EQ(fModificator.Envelope(12).fPoints, nullptr);
	// The first point of an empty envelope gets index 0, even though slot 12 is far beyond the two
	// defined parameters.
	EXPECT_EQ(fModificator.AddEnvelopePoint(12, 64, 2.0f), 0);
	const ParamEnvelope& constant = fModificator.Envelope(fConstant);
	EXPECT_TRUE(constant.fInline);
	// If the envelopes are moved without resetting this pointer, it would still refer to the old
	// location of the inline array.
	EXPECT_EQ(constant.fPoints, constant.fInlinePoints);
	EXPECT_EQ(fModificator.GetParamValue(fConstant, 0), 0.5f);
	EXPECT_EQ(fModificator.GetParamValue(fEnvelope, 128), 0.5f);
	EXPECT_EQ(fModificator.Envelope(12).fCapacity, 50);
	// Slot 11 got nothing from the use of slot 12; storage is given per envelope and not for the
	// slots in between.
	EXPECT_EQ(fModificator.Envelope(11).fPoints, nullptr);
	EXPECT_EQ(fModificator.Envelope(11).fCount, 0);

	// A copy keeps storage only for the envelopes below its count.
	Modificator copy(fModificator);
	EXPECT_EQ(copy.Envelope(12).fPoints, nullptr);
	EXPECT_EQ(Ticks(copy, fEnvelope), Ticks(fModificator, fEnvelope));
	copy.AddEnvelopePoint(fEnvelope, 512, 4.0f);
	EXPECT_EQ(Ticks(fModificator, fEnvelope), (std::vector<int32>{0, 256}));
}

TEST_F(ModificatorTest, ApplyCallsTheFunction)
{
	// A lambda without captures converts to the plain function pointer. It writes 2 parameters +
	// 100 for the non-null tags = 102 to the target, and its own result 7 comes back through
	// Apply.
	fModificator.fApply = [](Modificator* self, void* target, const uint32* tags,
							  const uint32*) -> int32 {
		*(int32*)target = self->fCount + (tags != nullptr ? 100 : 0);
		return 7;
	};
	int32 target = 0;
	const uint32 tags[1] = {0};
	EXPECT_EQ(fModificator.Apply(&target, tags, nullptr), 7);
	EXPECT_EQ(target, 102);
}

TEST_F(ModificatorTest, RangesCollapseAndRandomize)
{
	// This reference is used again at the end, after another parameter has been defined, so it
	// relies on DefineParam not moving fParams.
	ModificatorParamState& param = fModificator.fParams[fConstant];
	param.fRangeLow1 = 2.0f;
	param.fRangeHigh1 = 4.0f;
	// The format shows no decimals, and random values are rounded to what it can show. From 2.0 to
	// 4.0 that leaves 2, 3 or 4, hence the whole-number check below.
	StrCopy(fModificator.EditParamDefinition(fConstant)->fFormat, "%.0f");
	SetRandomSeed(99);
	EXPECT_EQ(fModificator.RandomizeValues(), 2);
	float value = fModificator.GetParamValue(fConstant, 0);
	EXPECT_GE(value, 2.0f);
	EXPECT_LE(value, 4.0f);
	EXPECT_EQ(value, (float)(int32)value);

	int32 pair = DefineParam(&fModificator, "share", 0.0f);
	// In a two-value parameter the second point takes the rest up to the maximum: 10 - 3 = 7.
	// Equal range ends make the random first value certain to be 3.
	fModificator.EditParamDefinition(pair)->fKind = kParamKindTwoValues;
	fModificator.EditParamDefinition(pair)->fMaximum = 10.0f;
	fModificator.fParams[pair].fRangeLow1 = 3.0f;
	fModificator.fParams[pair].fRangeHigh1 = 3.0f;
	fModificator.RandomizeValues();
	EXPECT_EQ(fModificator.Envelope(pair).fPoints[0].fValue, 3.0f);
	EXPECT_EQ(fModificator.Envelope(pair).fPoints[1].fValue, 7.0f);

	// Collapsing sets both range ends to the current value, for all three parameters. The value
	// compared was read before the second RandomizeValues, so that run is also expected to give
	// this parameter the same number.
	EXPECT_EQ(fModificator.CollapseRanges(), 3);
	EXPECT_EQ(param.fRangeLow1, value);
	EXPECT_EQ(param.fRangeHigh1, value);
}

TEST_F(ModificatorTest, ChunkLayout)
{
	// "ab" and its terminator take 3 bytes, which puts the stream off alignment and makes the
	// chunk add one byte of padding before its header.
	ChunkStream stream;
	stream.WriteString("ab");
	EXPECT_EQ(fModificator.WriteChunk(&stream), P_OK);
	// Header at 4 after the padding; "cont" sizes leave out their trailing padding.
	EXPECT_EQ(memcmp(stream.Buffer() + 8, "ctrl", 4), 0);
	EXPECT_EQ(Word(stream, 4) % 4, 0u);
	// The stored size counts the header itself, from the size word at 4 to the end. The tag
	// follows at 8, the version at 12 and the name at 16.
	EXPECT_EQ(Word(stream, 4), (uint32)stream.Position() - 4);
	EXPECT_EQ(Word(stream, 12), 1u);
	EXPECT_STREQ((const char*)stream.Buffer() + 16, "Swing");
	// The name takes 5 + 1 bytes without padding and the parameter count 4, which ends at 26. The
	// first "cont" header is aligned to 4 and so starts at 28.
	int32 contAt = 16 + 6 + 4;
	contAt = (contAt + 3) & ~3;
	EXPECT_EQ(memcmp(stream.Buffer() + contAt + 4, "cont", 4), 0);
	// version, "amount", mode, seed, four ranges, lane height, count, one point.
	EXPECT_EQ(Word(stream, contAt), 8u + 4 + 7 + 4 + 4 + 16 + 4 + 4 + 8);
}

TEST_F(ModificatorTest, ChunkRoundTrip)
{
	ModificatorParamState& param = fModificator.fParams[fEnvelope];
	// Every stored field gets a value unlike its default, so a field that is left out or read in
	// the wrong order shows up. The seed also uses the top bit.
	param.fFlags |= kParamRecordArmed | kParamSeedFixed;
	param.fSeed = 0xDEADBEEF;
	param.fRangeLow1 = 0.1f;
	param.fRangeHigh1 = 0.9f;
	param.fRangeLow2 = -1.0f;
	param.fRangeHigh2 = 2.5f;
	param.fLaneHeight = 96;
	// Adds 23 points to the two already there. 25 exceed the inline array, so reading has to grow
	// the envelope too.
	for (int32 i = 2; i < 25; i++)
		fModificator.AddEnvelopePoint(fEnvelope, i * 100, (float)i / 10.0f);
	fModificator.fParams[fConstant].fFlags = kParamConstant;

	ChunkStream written;
	fModificator.WriteChunk(&written);

	Modificator target;
	DefineModificator(&target, "Swing");
	// Both parameters are defined with the opposite constant setting from the stored ones, so the
	// flags checked later must have come from the chunk.
	DefineParam(&target, "amount", 0.0f, 0);
	DefineParam(&target, "curve", 0.0f, kParamConstant);
	ChunkStream reader(written.Buffer(), written.Position());
	ASSERT_EQ(target.ReadChunk(&reader), P_OK);
	EXPECT_EQ(reader.Position(), written.Position());

	const ModificatorParam& read = target.GetParam(1);
	EXPECT_EQ(read.fFlags & (kParamConstant | kParamRecordArmed | kParamSeedFixed),
		(uint32)(kParamRecordArmed | kParamSeedFixed));
	EXPECT_EQ(read.fSeed, 0xDEADBEEFu);
	EXPECT_EQ(read.fRangeLow1, 0.1f);
	EXPECT_EQ(read.fRangeHigh1, 0.9f);
	EXPECT_EQ(read.fRangeLow2, -1.0f);
	EXPECT_EQ(read.fRangeHigh2, 2.5f);
	EXPECT_EQ(read.fLaneHeight, 96);
	EXPECT_EQ(Ticks(target, 1), Ticks(fModificator, fEnvelope));
	EXPECT_EQ(target.GetParamValue(1, 150), fModificator.GetParamValue(fEnvelope, 150));
	// A parameter stored with its seed not fixed reads back so: what was read is written back.
	EXPECT_EQ(target.fParams[0].fFlags & kParamSeedFixed, 0u);
	EXPECT_NE(target.fParams[0].fFlags & kParamConstant, 0u);
	EXPECT_EQ(target.GetParamValue(0, 0), 0.5f);

	// Writing what was read must give identical bytes, padding included.
	ChunkStream again;
	target.WriteChunk(&again);
	EXPECT_EQ(Bytes(again), Bytes(written));
	ChunkStream third;
	// The copy already holds these points when it reads them again. Reading has to replace them:
	// adding to them would make the third stream differ.
	Modificator copy(target);
	ChunkStream reread(again.Buffer(), again.Position());
	ASSERT_EQ(copy.ReadChunk(&reread), P_OK);
	copy.WriteChunk(&third);
	EXPECT_EQ(Bytes(third), Bytes(again));
}

TEST_F(ModificatorTest, StoredTicksBeyondTheLongestSongAreHeldToIt)
{
	Modificator stored;
	DefineModificator(&stored, "Swing");
	DefineParam(&stored, "amount", 0.5f);
	int32 curve = DefineParam(&stored, "curve", 0.0f, 0);
	// With the point from DefineParam at 0, these ticks sit close to both ends of int32. Reading
	// has to bring them to plus and minus kMaxEnvelopeTick.
	stored.AddEnvelopePoint(curve, INT32_MIN + 1, 0.5f);
	stored.AddEnvelopePoint(curve, INT32_MAX - 1, 1.0f);
	ChunkStream stream;
	stored.WriteChunk(&stream);

	ChunkStream reader(stream.Buffer(), stream.Position());
	ASSERT_EQ(fModificator.ReadChunk(&reader), P_OK);
	EXPECT_EQ(Ticks(fModificator, fEnvelope),
		(std::vector<int32>{-kMaxEnvelopeTick, 0, kMaxEnvelopeTick}));
	// Time inserted moves points no further than that either, also points an editor set.
	EXPECT_EQ(fModificator.ShiftEnvelopeAfter(fEnvelope, 0, 64), 3);
	EXPECT_EQ(Ticks(fModificator, fEnvelope),
		(std::vector<int32>{-kMaxEnvelopeTick, 0, kMaxEnvelopeTick}));
	// This modificator was not read from a chunk and still holds the extreme ticks. INT32_MAX - 1
	// + 64 would overflow int32, but the point ends at kMaxEnvelopeTick. INT32_MIN + 1 lies before
	// the insertion and is left unchanged.
	stored.ShiftEnvelopeAfter(curve, 0, 64);
	EXPECT_EQ(Ticks(stored, curve), (std::vector<int32>{INT32_MIN + 1, 0, kMaxEnvelopeTick}));
}

TEST_F(ModificatorTest, ReadingSkipsUnknownKeysAndStopsAtOtherChunks)
{
	Modificator stored;
	DefineModificator(&stored, "Swing");
	// No parameter of the fixture has this key, so its entry is skipped. It also makes "amount"
	// second in the chunk but first in the fixture, which shows that entries are matched by key
	// and not by position.
	DefineParam(&stored, "retired", 9.0f);
	DefineParam(&stored, "amount", 0.75f);
	ChunkStream stream;
	stored.WriteChunk(&stream);
	int32 end = stream.Position();
	// A different chunk follows directly. EndChunk is given the position where this chunk started.
	stream.BeginChunk("pdef", nullptr, 0);
	stream.WriteInt32(5);
	stream.EndChunk(end);

	ChunkStream reader(stream.Buffer(), stream.Position());
	ASSERT_EQ(fModificator.ReadChunk(&reader), P_OK);
	EXPECT_EQ(fModificator.GetParamValue(fConstant, 0), 0.75f);
	// "curve" is not in the chunk, so it keeps its ramp.
	EXPECT_EQ(fModificator.GetParamValue(fEnvelope, 64), 0.25f);
	// The reader is left at the start of the "pdef" chunk, ready for whoever handles it.
	EXPECT_EQ(reader.Position(), end);
}

TEST_F(ModificatorTest, ReadingFollowsTheFieldsWhateverTheStoredSize)
{
	Modificator stored;
	DefineModificator(&stored, "Swing");
	DefineParam(&stored, "amount", 0.125f);
	ChunkStream stream;
	stored.WriteChunk(&stream);
	// A header that still says 8, as a writer that never closed the chunk leaves it.
	const uint32 unclosed = 8;
	memcpy((void*)stream.Buffer(), &unclosed, 4);

	ChunkStream reader(stream.Buffer(), stream.Position());
	ASSERT_EQ(fModificator.ReadChunk(&reader), P_OK);
	EXPECT_EQ(fModificator.GetParamValue(fConstant, 0), 0.125f);
	// All fields were consumed although the stored size covers no more than the header.
	EXPECT_EQ(reader.Position(), stream.Position());
}

TEST_F(ModificatorTest, AParameterStoredWithoutPointsKeepsItsDefault)
{
	ChunkStream stream;
	int32 start = stream.Position();
	stream.BeginChunk("ctrl", nullptr, 0);
	stream.WriteInt32(1);
	stream.WriteString("Swing");
	stream.WriteInt32(1);
	ChunkStream cont;
	cont.WriteInt32(1);
	cont.WriteString("curve");
	for (int32 i = 0; i < 8; i++)
		cont.WriteInt32(0);
	cont.WriteInt32(-3);
	stream.AppendChunk("cont", cont);
	stream.EndChunk(start);

	ChunkStream reader(stream.Buffer(), stream.Position());
	ASSERT_EQ(fModificator.ReadChunk(&reader), P_OK);
	// The old ramp is replaced by a single point and the parameter becomes constant, so tick 500
	// gives the default 0.0 instead of the ramp's 1.0.
	EXPECT_EQ(fModificator.Envelope(fEnvelope).fCount, 1);
	EXPECT_NE(fModificator.fParams[fEnvelope].fFlags & kParamConstant, 0u);
	EXPECT_EQ(fModificator.GetParamValue(fEnvelope, 500), 0.0f);
}

TEST_F(ModificatorTest, ReadingRefusesOtherTagsAndVersions)
{
	ChunkStream other;
	other.BeginChunk("pdef", nullptr, 0);
	other.WriteInt32(1);
	other.EndChunk(0);
	ChunkStream reader(other.Buffer(), other.Position());
	EXPECT_EQ(fModificator.ReadChunk(&reader), P_ERROR);
	// After refusing a tag the position is back at the start, so the caller can try another reader
	// on the same chunk.
	EXPECT_EQ(reader.Position(), 0);

	ChunkStream wrongVersion;
	// The tag is one that ReadChunk accepts, so it is version 2 that causes the refusal. The
	// parameter values stay as they were.
	wrongVersion.BeginChunk("ctrp", nullptr, 0);
	wrongVersion.WriteInt32(2);
	wrongVersion.EndChunk(0);
	ChunkStream versionReader(wrongVersion.Buffer(), wrongVersion.Position());
	EXPECT_EQ(fModificator.ReadChunk(&versionReader), P_ERROR);
	EXPECT_EQ(fModificator.GetParamValue(fConstant, 0), 0.5f);

	ChunkStream empty;
	ChunkStream emptyReader(empty.Buffer(), 0);
	EXPECT_EQ(fModificator.ReadChunk(&emptyReader), P_ERROR);

	// A track's own envelope uses the tag "ctrp".
	ChunkStream track;
	fModificator.WriteChunk(&track);
	// The tag sits 4 bytes into the stream, behind the size word.
	memcpy((void*)(track.Buffer() + 4), "ctrp", 4);
	ChunkStream trackReader(track.Buffer(), track.Position());
	EXPECT_EQ(fModificator.ReadChunk(&trackReader), P_OK);
}

// The least that ModificatorDB needs from its service here. Delete matches the plain new used for
// the definition below, and registering no variations leaves the database with just what the test
// adds.
class TemplateService : public ModificatorService {
public:
	const char* NameOf(const Modificator* modificator) override { return modificator->GetName(); }
	void Delete(Modificator* modificator) override { delete modificator; }
	void RegisterBuiltinVariations(ModificatorDB*) override {}
};

TEST_F(ModificatorTest, ReadModificatorChunkCopiesTheNamedTemplate)
{
	TempFolder temp;
	std::string folder = temp.Path();
	TemplateService service;
	// Set before the database is built and cleared after it is destroyed, so the service is there
	// for the database's whole life.
	SetModificatorService(&service);
	auto database = std::make_unique<ModificatorDB>(folder.c_str());
	gModificatorDB = database.get();

	Modificator* definition = new Modificator;
	DefineModificator(definition, "Swing");
	DefineParam(definition, "amount", 0.0f);
	DefineParam(definition, "curve", 0.0f, 0);
	// The colour is a mark that can come from the template alone. The template's values differ
	// from the stored ones, so the checks can tell which side each result came from.
	definition->fColour = 0xFF112233;
	database->AddModificator(definition);

	ChunkStream stream;
	fModificator.WriteChunk(&stream);
	Modificator unknown;
	DefineModificator(&unknown, "Nothing Like It");
	unknown.WriteChunk(&stream);

	ChunkStream reader(stream.Buffer(), stream.Position());
	// The caller owns the returned modificator, so it goes straight into a unique_ptr.
	std::unique_ptr<Modificator> read(ReadModificatorChunk(&reader));
	ASSERT_NE(read, nullptr);
	EXPECT_EQ(read->GetColour(), 0xFF112233u);
	EXPECT_EQ(read->GetParamValue(0, 0), 0.5f);
	EXPECT_EQ(read->GetParamValue(1, 64), 0.25f);

	int32 before = reader.Position();
	// No template has this name: the result is null and the position does not move, which leaves
	// the chunk unread for the caller.
	EXPECT_EQ(ReadModificatorChunk(&reader), nullptr);
	EXPECT_EQ(reader.Position(), before);

	// The global pointer is cleared first so that it does not refer to a destroyed database, and
	// the service goes last.
	gModificatorDB = nullptr;
	database.reset();
	SetModificatorService(nullptr);
}

}  // namespace
