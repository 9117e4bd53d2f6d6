// Tests of controller lanes: identity, interpolation, rendering, point editing, the value tools
// and the "mctr" chunk and "cont" record.
#include "phrases/MIDIController.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PList.h"
#include "music/ChunkStream.h"
#include "music/RecordFile.h"
#include "phrases/Phrase.h"
#include "phrases/TrackEvent.h"

namespace {

// A controller lane is a list of points, each a tick and a value, plus a definition with its
// range, flags and captions. The tests edit lanes and compare them through Points, which copies a
// lane into a plain vector, or render them into events and check the bytes sent. MakeEnvelope
// prepares lanes that vary over time, since a new lane is constant and takes its value from the
// first point alone. PutWord, PutFloat and MakeChunk build chunks by hand, so that reading is also
// tested on data the writer would not produce.
struct Point {
	int32 tick;
	float value;

	// Values are compared exactly. This suits results that floats hold exactly; where a fade curve
	// adds rounding, the tests use EXPECT_NEAR instead.
	bool operator==(const Point& other) const { return tick == other.tick && value == other.value; }
};

// Found by the test library through the argument type, so a failed comparison of two point lists
// prints ticks and values instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Point& point)
{
	return out << "(" << point.tick << ", " << point.value << ")";
}

std::vector<Point> Points(const MIDIController& lane)
{
	std::vector<Point> result;
	for (int32 i = 0; i < lane.CountPoints(); i++) {
		Point point;
		EXPECT_EQ(lane.GetPoint(i, &point.tick, &point.value), P_OK);
		result.push_back(point);
	}
	return result;
}

// An envelope lane (not constant) with the given points after the first one at tick 0.
void MakeEnvelope(MIDIController* lane, float first, const std::vector<Point>& more)
{
	// While this flag is set, ValueAt ignores the points after the first, and Render sends at most
	// one event. Other flags are kept.
	lane->fDefinition.fFlags &= ~(uint32)kParamConstant;
	// This removes even the first point, unlike RemovePoint(-1), which keeps it. The lane is
	// without points until the next line adds one at tick 0.
	lane->ClearPoints();
	lane->AddPoint(0, first, 0, 0);
	for (const Point& point : more)
		lane->AddPoint(point.tick, point.value, 0, 0);
}

// Renders into a list and takes the events out of it.
std::vector<TrackEvent> RenderEvents(const MIDIController& lane, int32 from, int32 to)
{
	// Render puts newly allocated events into the list and leaves them to the caller, so each is
	// copied out and then deleted.
	PList list;
	lane.Render(from, to, &list);
	std::vector<TrackEvent> events;
	for (int32 i = 0; i < list.CountItems(); i++) {
		TrackEvent* event = (TrackEvent*)list.ItemAt(i);
		events.push_back(*event);
		delete event;
	}
	return events;
}

std::vector<uint8> WrittenChunk(const MIDIController& lane)
{
	ChunkStream stream;
	EXPECT_EQ(lane.WriteChunk(&stream), P_OK);
	// The stream's position after writing is the length of the chunk, and the copy outlives the
	// stream.
	return std::vector<uint8>(stream.Buffer(), stream.Buffer() + stream.Position());
}

void PutWord(std::vector<uint8>* bytes, int32 value)
{
	// Lowest byte first. The value is made unsigned before the shift, so negative numbers work
	// too: -4 becomes FC FF FF FF.
	for (int32 i = 0; i < 4; i++)
		bytes->push_back((uint8)((uint32)value >> (8 * i)));
}

void PutFloat(std::vector<uint8>* bytes, float value)
{
	int32 bits;
	// Copies the bit pattern; a cast would convert the number and turn 30.5 into 30.
	memcpy(&bits, &value, 4);
	PutWord(bytes, bits);
}

// An "mctr" chunk around the given payload words.
std::vector<uint8> MakeChunk(const std::vector<uint8>& payload)
{
	std::vector<uint8> bytes;
	// The size word counts itself and the tag, hence the 8: a payload of 4 bytes gives 12. Padding
	// added below is not counted.
	PutWord(&bytes, (int32)payload.size() + 8);
	for (char c : {'m', 'c', 't', 'r'})
		bytes.push_back((uint8)c);
	bytes.insert(bytes.end(), payload.begin(), payload.end());
	while (bytes.size() % 4 != 0)
		bytes.push_back(0);
	return bytes;
}

TEST(MIDIControllerTest, ConstructionDefaults)
{
	MIDIController lane;
	EXPECT_STREQ(lane.GetName(), "MIDI Controller");
	EXPECT_STREQ(lane.fDefinition.fDescription, "MIDI Controller ");
	EXPECT_STREQ(lane.fDefinition.fFormat, "%.0f");
	// A new lane is constant, which is why tests that need a curve clear or overwrite the flags
	// first.
	EXPECT_EQ(lane.fDefinition.fFlags, (uint32)kParamConstant);
	EXPECT_EQ(lane.fDefinition.fStyle, 3u);
	EXPECT_EQ(lane.fDefinition.fLaneHeight, 48);
	EXPECT_EQ(lane.fDefinition.fMaximum, 127.0f);
	EXPECT_STREQ(lane.fDefinition.fCaptions[2], "127");
	EXPECT_EQ(lane.GetControllerNumber(), 0);
	EXPECT_EQ(lane.GetStatus(), 176);
	EXPECT_EQ(lane.GetByteCount(), 2);
	EXPECT_EQ(lane.GetLastRecordTick(), -1);
	EXPECT_EQ(Points(lane), (std::vector<Point>{{0, 0.0f}}));
	EXPECT_TRUE(lane.fEnvelope.fInline);
	// Up to twenty points are held inside the object itself; the growth test goes past that
	// number.
	EXPECT_EQ(lane.fEnvelope.fCapacity, 20);
	EXPECT_STREQ(GetControllerGroupName(), "MIDI Controllers");
	EXPECT_EQ(GetControllerColour(), 0xFFFFDDDDu);
}

TEST(MIDIControllerTest, SetControllerTakesPresets)
{
	struct Case {
		int32 number;
		int32 defaultValue;
		const char* name;
		const char* label;
		float value;
		const char* key;
	};
	// A default of -1 takes the preset value, such as 100 for volume, and a null name takes the
	// preset label. The key ends in the controller number as two hex digits, so 74 gives 4A.
	const Case cases[] = {
		{7, -1, nullptr, "MIDI Volume", 100.0f, "midi_ctrl_07"},
		{10, -1, nullptr, "MIDI Pan", 64.0f, "midi_ctrl_0A"},
		{74, -1, nullptr, "MIDI Controller 74", 0.0f, "midi_ctrl_4A"},
		{91, 30, "Room", "Room", 30.0f, "midi_ctrl_5B"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.number);
		MIDIController lane;
		lane.SetController(c.number, c.defaultValue, c.name);
		EXPECT_STREQ(lane.GetName(), c.label);
		EXPECT_EQ(lane.ValueAt(0), c.value);
		EXPECT_STREQ(lane.fDefinition.fKey, c.key);
		EXPECT_EQ(lane.GetStatus(), 176);
		EXPECT_EQ(lane.GetByteCount(), 1);
		EXPECT_EQ(lane.GetControllerNumber(), c.number);
	}
	MIDIController volume;
	volume.SetController(7, -1, nullptr);
	// The description adds the controller number on a second line, as the preset name does not
	// show it.
	EXPECT_STREQ(volume.fDefinition.fDescription, "MIDI Volume\nMIDI Controller 7");
}

TEST(MIDIControllerTest, SetMessageTypeForPitchBend)
{
	MIDIController lane;
	lane.SetMessageType(224, 2, -1, "Pitch Bend");
	// Messages other than control changes have no controller number, and -1 says so.
	EXPECT_EQ(lane.GetControllerNumber(), -1);
	EXPECT_EQ(lane.GetStatus(), 224);
	EXPECT_EQ(lane.fDefinition.fMinimum, 0.0f);
	// Two data bytes of 7 bits each give 128 * 128 = 16384 steps, so the top is 16383. A default
	// of -1 starts the lane at the center, 8192.
	EXPECT_EQ(lane.fDefinition.fMaximum, 16383.0f);
	EXPECT_STREQ(lane.fDefinition.fCaptions[2], "16383");
	EXPECT_EQ(lane.ValueAt(0), 8192.0f);
	EXPECT_STREQ(lane.fDefinition.fKey, "midi_ctrl_E0");
	EXPECT_STREQ(lane.fDefinition.fDescription,
		"Pitch Bend\nValue range: 0 to 16383\nCenter: 8192");

	MIDIController pressure;
	pressure.SetMessageType(0xD0, 1, 5, "Pressure");
	// A message with one data byte gets no range or center lines in its description.
	EXPECT_STREQ(pressure.fDefinition.fDescription, "Pressure");
	EXPECT_EQ(pressure.fDefinition.fMaximum, 127.0f);
	EXPECT_EQ(pressure.ValueAt(0), 5.0f);
}

TEST(MIDIControllerTest, ValueAtInterpolates)
{
	MIDIController lane;
	MakeEnvelope(&lane, 0.0f, {{1024, 100.0f}});
	// 256 is a quarter of the way to 1024, so the value is a quarter of 100. Outside the points
	// the nearest end value holds.
	EXPECT_EQ(lane.ValueAt(256), 25.0f);
	EXPECT_EQ(lane.ValueAt(-50), 0.0f);
	EXPECT_EQ(lane.ValueAt(5000), 100.0f);

	// Before a first point that starts later, the first point's value holds.
	MIDIController late;
	late.fDefinition.fFlags = 0;
	late.ClearPoints();
	late.AddPoint(100, 40.0f, 0, 0);
	late.AddPoint(200, 80.0f, 0, 0);
	EXPECT_EQ(late.ValueAt(50), 40.0f);
	EXPECT_EQ(late.ValueAt(150), 60.0f);

	// A constant lane is its first point whatever the other points say.
	MIDIController constant;
	constant.AddPoint(100, 90.0f, 0, 0);
	EXPECT_EQ(constant.ValueAt(100), 0.0f);
}

TEST(MIDIControllerTest, RenderEveryStepOrOnceForAConstant)
{
	MIDIController lane;
	lane.SetController(7, 64, nullptr);
	std::vector<TrackEvent> constant = RenderEvents(lane, 10, 60);
	// A constant lane sends its value at tick 0 alone, so a range that starts at 10 yields
	// nothing.
	EXPECT_TRUE(constant.empty());
	constant = RenderEvents(lane, 0, 60);
	ASSERT_EQ(constant.size(), 1u);
	EXPECT_EQ(constant[0].fTick, 0);
	EXPECT_EQ(constant[0].fKind, 176);
	EXPECT_EQ(constant[0].fValue, 64u);
	EXPECT_EQ(constant[0].fKey, 7);

	MakeEnvelope(&lane, 0.0f, {{64, 64.0f}});
	std::vector<TrackEvent> events = RenderEvents(lane, 10, 60);
	// Events fall on multiples of 16, not on 10 plus a step. The line rises by 1 per tick, so the
	// value at tick 32 is 32.
	ASSERT_EQ(events.size(), 3u);
	EXPECT_EQ(events[0].fTick, 16);
	EXPECT_EQ(events[1].fTick, 32);
	EXPECT_EQ(events[2].fTick, 48);
	EXPECT_EQ(events[1].fValue, 32u);
	EXPECT_EQ(events[1].fKey, 7);
}

// A lane scaled beyond its range (as a scale drag does before its release clamps) must still
// send valid data bytes.
TEST(MIDIControllerTest, SentValuesAreClampedToTheMessageRange)
{
	MIDIController cc;
	cc.SetController(11, 100, nullptr);
	// The point now holds 100 * 3 = 300, beyond the range of the lane. The four -1 arguments leave
	// the tick range open.
	cc.ScaleValues(3.0f, -1, -1, -1, -1);
	std::vector<TrackEvent> events = RenderEvents(cc, 0, 16);
	ASSERT_EQ(events.size(), 1u);
	EXPECT_EQ(events[0].fValue, 127u);

	struct Case {
		int32 status;
		int32 byteCount;
		float value;
		uint8 valueByte;
		uint8 keyByte;
	};
	// With two data bytes the value byte carries the upper 7 bits and the key byte the lower 7:
	// 129.7 is cut to 129 = 1 * 128 + 1. With one data byte the value goes into the key byte and
	// the value byte is 0.
	const Case cases[] = {
		{224, 2, 40000.0f, 127, 127},
		{224, 2, 16383.9f, 127, 127},
		{224, 2, 8192.0f, 64, 0},
		{224, 2, 129.7f, 1, 1},
		{224, 2, -300.0f, 0, 0},
		{0xD0, 1, 500.0f, 0, 127},
		{0xD0, 1, 12.9f, 0, 12},
		{0xD0, 1, -1.0f, 0, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.status << " " << c.value);
		MIDIController lane;
		lane.SetMessageType(c.status, c.byteCount, -1, nullptr);
		uint8 kind;
		uint8 valueByte;
		uint8 keyByte;
		lane.GetMessageBytes(c.value, &kind, &valueByte, &keyByte);
		EXPECT_EQ(kind, c.status);
		EXPECT_EQ(valueByte, c.valueByte);
		EXPECT_EQ(keyByte, c.keyByte);
	}

	MIDIController volume;
	volume.SetController(7, -1, nullptr);
	uint8 kind;
	uint8 valueByte;
	uint8 keyByte;
	// A control change also has one value byte, but its key byte is taken by the controller
	// number, so here the value goes into the value byte.
	volume.GetMessageBytes(300.0f, &kind, &valueByte, &keyByte);
	EXPECT_EQ(kind, 176);
	EXPECT_EQ(valueByte, 127);
	EXPECT_EQ(keyByte, 7);
}

TEST(MIDIControllerTest, AddPointReplacesOrSharesTicksAndGrows)
{
	MIDIController lane;
	// AddPoint returns the index where the point ended up. The lane starts with a point at tick 0,
	// so 100 and then 50 both land at 1, and 100 moves on to 2.
	EXPECT_EQ(lane.AddPoint(100, 5.0f, 0, 0), 1);
	EXPECT_EQ(lane.AddPoint(50, 6.0f, 0, 0), 1);
	EXPECT_EQ(lane.AddPoint(100, 7.0f, 0, 0), 2);
	EXPECT_EQ(Points(lane), (std::vector<Point>{{0, 0.0f}, {50, 6.0f}, {100, 7.0f}}));

	lane.fDefinition.fFlags |= kParamSharedTicks;
	// With shared ticks the new point goes behind the one already at 50 instead of replacing it.
	EXPECT_EQ(lane.AddPoint(50, 8.0f, 0, 0), 2);
	EXPECT_EQ(Points(lane), (std::vector<Point>{{0, 0.0f}, {50, 6.0f}, {50, 8.0f}, {100, 7.0f}}));

	// Past the twenty inline points the storage moves to the heap and keeps every point.
	MIDIController many;
	// 74 points are added to the one at tick 0, which makes 75. Each tick is ten times its index,
	// so a point lost or moved during growth shows up.
	for (int32 i = 1; i < 75; i++)
		many.AddPoint(i * 10, (float)i, 0, 0);
	EXPECT_FALSE(many.fEnvelope.fInline);
	ASSERT_EQ(many.CountPoints(), 75);
	for (int32 i = 0; i < 75; i++) {
		int32 tick;
		float value;
		ASSERT_EQ(many.GetPoint(i, &tick, &value), P_OK);
		EXPECT_EQ(tick, i * 10);
	}
	MIDIController copy(many);
	EXPECT_FALSE(copy.fEnvelope.fInline);
	// The copy needs a block of its own, or editing one lane would change the other.
	EXPECT_NE(copy.fEnvelope.fPoints, many.fEnvelope.fPoints);
	EXPECT_EQ(Points(copy), Points(many));

	MIDIController inlineCopy(lane);
	EXPECT_TRUE(inlineCopy.fEnvelope.fInline);
	// The copy's pointer must lead to its own inline array. A plain member copy would leave it
	// pointing into the source lane.
	EXPECT_EQ(inlineCopy.fEnvelope.fPoints, inlineCopy.fEnvelope.fInlinePoints);
	EXPECT_EQ(Points(inlineCopy), Points(lane));
}

// Points added in any order land where a walk from the first point puts them: a point at a
// taken tick replaces the first one there, or with shared ticks goes after the last one there.
TEST(MIDIControllerTest, AddPointPlacesAsAWalkFromTheStart)
{
	for (bool shared : {false, true}) {
		MIDIController lane;
		if (shared)
			lane.fDefinition.fFlags |= kParamSharedTicks;
		// Starting from the lane's own first point keeps the model right when the random tick is
		// 0.
		std::vector<Point> expected = Points(lane);
		uint32 seed = 12345;
		for (int32 n = 0; n < 600; n++) {
			// A fixed seed and unsigned wraparound give the same sequence in each run, so a
			// failure at point n can be repeated.
			seed = seed * 1103515245u + 12345u;
			// Mostly rising, as lanes are built, with steps back and repeated ticks.
			int32 tick = n % 3 == 0 ? (int32)((seed >> 8) % 400) : n * 2;
			float value = (float)(n % 97);
			size_t index = expected.size();
			bool replaced = false;
			for (size_t i = 0; i < expected.size(); i++) {
				// Equal ticks are tested before greater ones. With shared ticks this branch is
				// passed over, and the walk goes on to the first later tick, which puts the new
				// point behind the run.
				if (expected[i].tick == tick && !shared) {
					expected[i].value = value;
					index = i;
					replaced = true;
					break;
				}
				if (expected[i].tick > tick) {
					index = i;
					break;
				}
			}
			if (!replaced)
				expected.insert(expected.begin() + (std::ptrdiff_t)index, Point{tick, value});
			ASSERT_EQ(lane.AddPoint(tick, value, 0, 0), (int32)index) << "point " << n;
		}
		EXPECT_EQ(Points(lane), expected) << (shared ? "shared ticks" : "one point a tick");
	}
}

TEST(MIDIControllerTest, GetPointOutOfRange)
{
	MIDIController lane;
	int32 tick = 5;
	float value = 5.0f;
	EXPECT_EQ(lane.GetPoint(1, &tick, &value), P_ERROR);
	// A failed lookup writes zeros, so a caller that ignores the status does not keep its old
	// values.
	EXPECT_EQ(tick, 0);
	EXPECT_EQ(value, 0.0f);
	EXPECT_EQ(lane.GetPoint(-1, &tick, &value), P_ERROR);
}

TEST(MIDIControllerTest, RemovingPointsKeepsTheFirst)
{
	MIDIController lane;
	MakeEnvelope(&lane, 1.0f, {{500, 2.0f}, {1000, 3.0f}, {1500, 4.0f}});
	// The two flags say whether a point exactly at that end goes too. Tick 0 is included here, yet
	// the first point stays, because a lane keeps at least that one.
	lane.RemovePointsBetween(0, true, 1000, true);
	EXPECT_EQ(Points(lane), (std::vector<Point>{{0, 1.0f}, {1500, 4.0f}}));

	MakeEnvelope(&lane, 1.0f, {{500, 2.0f}, {1000, 3.0f}, {1500, 4.0f}});
	lane.RemovePointsBetween(500, false, 1500, false);
	// With both ends left out, 500 and 1500 stay and just 1000 goes.
	EXPECT_EQ(Points(lane), (std::vector<Point>{{0, 1.0f}, {500, 2.0f}, {1500, 4.0f}}));

	// An index past the end changes nothing, while -1 below removes every point but the first.
	lane.RemovePoint(5);
	EXPECT_EQ(lane.CountPoints(), 3);
	lane.RemovePoint(1);
	EXPECT_EQ(Points(lane), (std::vector<Point>{{0, 1.0f}, {1500, 4.0f}}));
	lane.AddPoint(700, 9.0f, 0, 0);
	lane.RemovePoint(-1);
	EXPECT_EQ(Points(lane), (std::vector<Point>{{0, 1.0f}}));
	lane.RemovePointsBetween(-100, true, 100, true);
	EXPECT_EQ(lane.CountPoints(), 1);
}

TEST(MIDIControllerTest, PointLookupAndRunValues)
{
	MIDIController lane;
	// Assigning the flags also drops the constant flag. Without shared ticks the second point at
	// 100 would replace the first.
	lane.fDefinition.fFlags = kParamSharedTicks;
	lane.AddPoint(100, 1.0f, 0, 0);
	lane.AddPoint(100, 2.0f, 0, 0);
	lane.AddPoint(200, 3.0f, 0, 0);
	// For a run of points at one tick this is the index of the first; a tick without a point gives
	// -1.
	EXPECT_EQ(lane.IndexOfPointAt(100), 1);
	EXPECT_EQ(lane.IndexOfPointAt(150), -1);

	EXPECT_EQ(lane.SetPointsValue(100, 9.0f, 2), 1);
	EXPECT_EQ(Points(lane), (std::vector<Point>{{0, 0.0f}, {100, 9.0f}, {100, 9.0f}, {200, 3.0f}}));
	// The count of 99 goes far past the run at tick 200, and the change ends with the points that
	// are there.
	EXPECT_EQ(lane.SetPointsValue(200, 5.0f, 99), 3);
	EXPECT_EQ(lane.ValueAt(0), 0.0f);
	// A tick without a point returns 0, which is also the index of the first point, so the next
	// line checks that the lane is unchanged.
	EXPECT_EQ(lane.SetPointsValue(150, 7.0f, 0), 0);
	EXPECT_EQ(Points(lane), (std::vector<Point>{{0, 0.0f}, {100, 9.0f}, {100, 9.0f}, {200, 5.0f}}));
}

TEST(MIDIControllerTest, LinearValuesAndRamps)
{
	MIDIController lane;
	MakeEnvelope(&lane, 0.0f, {{100, 0.0f}, {200, 0.0f}, {300, 0.0f}});
	// The ends may come in either order. From 10 at tick 100 to 30 at tick 300, tick 200 lies
	// halfway and gets 20.
	lane.SetLinearValues(300, 30.0f, 100, 10.0f);
	EXPECT_EQ(Points(lane),
		(std::vector<Point>{{0, 0.0f}, {100, 10.0f}, {200, 20.0f}, {300, 30.0f}}));
	// Both ends at one tick would make the slope a division by zero; the value given first is
	// used.
	lane.SetLinearValues(200, 50.0f, 200, 60.0f);
	EXPECT_EQ(lane.ValueAt(200), 50.0f);

	// Off-grid points go (the first stays as it is), grid points take the line, missing grid
	// points are added.
	MIDIController ramp;
	MakeEnvelope(&ramp, 5.0f, {{30, 1.0f}, {128, 1.0f}, {300, 1.0f}});
	// Drawn from right to left with a grid of 64: the point at 30 goes, 64 and 192 are added, and
	// 128 gets 100 * 128 / 256 = 50. The point at 300 lies beyond the ramp and stays.
	ramp.DrawLinearRamp(256, 100.0f, 0, 0.0f, 64);
	EXPECT_EQ(Points(ramp),
		(std::vector<Point>{{0, 0.0f}, {64, 25.0f}, {128, 50.0f}, {192, 75.0f}, {256, 100.0f},
			{300, 1.0f}}));

	MIDIController keepFirst;
	keepFirst.fDefinition.fFlags = 0;
	keepFirst.ClearPoints();
	keepFirst.AddPoint(10, 3.0f, 0, 0);
	// The old first point at 10 is off the grid but survives, and the new one at 0 goes in front
	// of it.
	keepFirst.DrawLinearRamp(0, 0.0f, 128, 128.0f, 64);
	EXPECT_EQ(Points(keepFirst),
		(std::vector<Point>{{0, 0.0f}, {10, 3.0f}, {64, 64.0f}, {128, 128.0f}}));

	// Triplet grids step from grid point to grid point.
	MIDIController triplet;
	triplet.fDefinition.fFlags = 0;
	triplet.DrawLinearRamp(0, 0.0f, 512, 512.0f, 170);
	std::vector<int32> ticks;
	for (const Point& point : Points(triplet))
		ticks.push_back(point.tick);
	// Plain multiples of 170 would give 510, but the third step lands on 512.
	EXPECT_EQ(ticks, (std::vector<int32>{0, 170, 340, 512}));
}

TEST(MIDIControllerTest, ClampAndSelect)
{
	MIDIController lane;
	MakeEnvelope(&lane, -5.0f, {{100, 50.0f}, {200, 150.0f}, {300, 200.0f}});
	// Both ends of the tick range count: the value at 200 is cut to 127, while the one at 300
	// keeps its 200.
	lane.ClampValues(0, 200, 0.0f, 127.0f);
	EXPECT_EQ(Points(lane),
		(std::vector<Point>{{0, 0.0f}, {100, 50.0f}, {200, 127.0f}, {300, 200.0f}}));
	PList selection;
	lane.SelectPointsInRect(&selection, 50, 300, 40.0f, 130.0f);
	// The point at 300 lies within the ticks but its value is above 130. The selection stores
	// point indices, not ticks or pointers.
	ASSERT_EQ(selection.CountItems(), 2);
	EXPECT_EQ(IndexItemAt(selection, 0), 1);
	EXPECT_EQ(IndexItemAt(selection, 1), 2);
}

TEST(MIDIControllerTest, ValueToolsFadeInAndOut)
{
	EXPECT_FLOAT_EQ(RaisedCosine(0.0f), 0.0f);
	EXPECT_FLOAT_EQ(RaisedCosine(0.5f), 0.5f);
	EXPECT_FLOAT_EQ(RaisedCosine(1.0f), 1.0f);

	MIDIController lane;
	MakeEnvelope(&lane, 0.0f, {{50, 0.0f}, {150, 0.0f}, {250, 0.0f}, {400, 0.0f}});
	// The effect rises from tick 0 to 100, is full up to 200 and falls to nothing at 300. At 50
	// and 250 the curve is at one half, so 5 of the 10 is added.
	lane.OffsetValues(10.0f, 0, 100, 200, 300);
	std::vector<Point> points = Points(lane);
	EXPECT_NEAR(points[1].value, 5.0f, 1e-4);
	EXPECT_EQ(points[2].value, 10.0f);
	EXPECT_NEAR(points[3].value, 5.0f, 1e-4);
	EXPECT_EQ(points[4].value, 0.0f);

	MIDIController scaled;
	MakeEnvelope(&scaled, 100.0f, {{500, 50.0f}});
	// A factor of 0 is replaced by 0.001, since zeros could not be scaled back. The expected
	// values use the same float product, so they can be compared exactly.
	scaled.ScaleValues(0.0f, -1, -1, -1, -1);
	EXPECT_EQ(Points(scaled), (std::vector<Point>{{0, 100.0f * 0.001f}, {500, 50.0f * 0.001f}}));

	// Unscale undoes Scale with the same arguments, fades included.
	MIDIController round;
	MakeEnvelope(&round, 10.0f, {{40, 20.0f}, {120, 30.0f}, {260, 40.0f}});
	round.ScaleValues(2.5f, 0, 100, 200, 300);
	// At tick 0 the fade has no effect and at 40 just a part of it, so the same weights are needed
	// to get the old values back.
	round.UnscaleValues(2.5f, 0, 100, 200, 300);
	std::vector<float> expected = {10.0f, 20.0f, 30.0f, 40.0f};
	points = Points(round);
	for (size_t i = 0; i < expected.size(); i++)
		EXPECT_NEAR(points[i].value, expected[i], 1e-4);

	// With a = b and c = d the full effect covers the whole range.
	MIDIController edges;
	MakeEnvelope(&edges, 0.0f, {{100, 0.0f}, {200, 0.0f}, {201, 0.0f}});
	// Fades without width must not divide by zero: 100 and 200 get the full 4 and 201 gets
	// nothing. The null selection stands for the whole lane.
	edges.OffsetValues(nullptr, 4.0f, 100, 100, 200, 200);
	EXPECT_EQ(Points(edges),
		(std::vector<Point>{{0, 0.0f}, {100, 4.0f}, {200, 4.0f}, {201, 0.0f}}));
}

TEST(MIDIControllerTest, SelectedValueTools)
{
	MIDIController lane;
	MakeEnvelope(&lane, 10.0f, {{100, 20.0f}, {200, 30.0f}});
	PList selection;
	AddIndexItem(&selection, 1);
	AddIndexItem(&selection, 2);
	lane.OffsetSelectedValues(&selection, 5.0f, -1, -1, -1, -1);
	EXPECT_EQ(Points(lane), (std::vector<Point>{{0, 10.0f}, {100, 25.0f}, {200, 35.0f}}));
	// Values are scaled around 20: 25 becomes 20 + 5 * 2 = 30, and 35 becomes 20 + 15 * 2 = 50.
	lane.ScaleSelectedValues(&selection, 2.0f, 20.0f, -1, -1, -1, -1);
	EXPECT_EQ(Points(lane), (std::vector<Point>{{0, 10.0f}, {100, 30.0f}, {200, 50.0f}}));
	lane.UnscaleSelectedValues(&selection, 2.0f, 20.0f, -1, -1, -1, -1);
	EXPECT_EQ(Points(lane), (std::vector<Point>{{0, 10.0f}, {100, 25.0f}, {200, 35.0f}}));
	// Selected points outside the tick range stay.
	lane.OffsetSelectedValues(&selection, 5.0f, 150, 150, 250, 250);
	EXPECT_EQ(Points(lane), (std::vector<Point>{{0, 10.0f}, {100, 25.0f}, {200, 40.0f}}));
}

TEST(MIDIControllerTest, ChunkRoundTripsByteExact)
{
	MIDIController volume;
	volume.SetController(7, -1, nullptr);
	volume.fDefinition.fFlags = 0;
	volume.fDefinition.fLaneHeight = 80;
	volume.AddPoint(512, 30.5f, 0, 0);
	volume.AddPoint(2048, 127.0f, 0, 0);

	MIDIController bend;
	bend.SetMessageType(224, 2, -1, "Bend");
	bend.AddPoint(100, 0.0f, 0, 0);

	for (const MIDIController* lane : {&volume, &bend}) {
		std::vector<uint8> bytes = WrittenChunk(*lane);
		ChunkStream reader(bytes.data(), (int32)bytes.size());
		MIDIController read;
		ASSERT_EQ(read.ReadChunk(&reader), P_OK);
		EXPECT_TRUE(reader.IsAtEnd());
		// Writing the lane again and comparing bytes covers the stored fields at once, also those
		// without a check of their own below.
		EXPECT_EQ(WrittenChunk(read), bytes);
		EXPECT_EQ(read.GetStatus(), lane->GetStatus());
		EXPECT_EQ(read.GetByteCount(), lane->GetByteCount());
		EXPECT_EQ(Points(read), Points(*lane));
	}

	// The label is not stored: the lane reads back with its preset name.
	std::vector<uint8> bytes = WrittenChunk(volume);
	ChunkStream reader(bytes.data(), (int32)bytes.size());
	MIDIController read;
	ASSERT_EQ(read.ReadChunk(&reader), P_OK);
	EXPECT_STREQ(read.GetName(), "MIDI Volume");
	EXPECT_EQ(read.fDefinition.fLaneHeight, 80);
}

TEST(MIDIControllerTest, ChunkLayout)
{
	MIDIController lane;
	lane.SetController(10, 32, nullptr);
	// The words that follow are version, controller number, status, byte count, flags, lane height
	// and point count. Then each point comes as value first and tick second.
	std::vector<uint8> expected;
	PutWord(&expected, 2);
	PutWord(&expected, 10);
	PutWord(&expected, 176);
	PutWord(&expected, 1);
	PutWord(&expected, 1);
	PutWord(&expected, 48);
	PutWord(&expected, 1);
	PutFloat(&expected, 32.0f);
	PutWord(&expected, 0);
	EXPECT_EQ(WrittenChunk(lane), MakeChunk(expected));
}

TEST(MIDIControllerTest, ChunkReadingRejectsAndBounds)
{
	// A wrong tag is refused and left unread.
	std::vector<uint8> other = MakeChunk({2, 0, 0, 0});
	// The tag starts at byte 4, behind the size word. Putting the position back to 0 lets a caller
	// try another reader on the same chunk.
	other[4] = 'x';
	ChunkStream wrongTag(other.data(), (int32)other.size());
	MIDIController lane;
	EXPECT_EQ(lane.ReadChunk(&wrongTag), P_ERROR);
	EXPECT_EQ(wrongTag.Position(), 0);

	// A wrong version is refused but passed over.
	std::vector<uint8> payload;
	PutWord(&payload, 3);
	std::vector<uint8> version = MakeChunk(payload);
	ChunkStream wrongVersion(version.data(), (int32)version.size());
	EXPECT_EQ(lane.ReadChunk(&wrongVersion), P_ERROR);
	// The size word is enough to step over a chunk whose contents are not understood, so reading
	// can go on behind it.
	EXPECT_TRUE(wrongVersion.IsAtEnd());

	// A count of 0 keeps one point, and a huge count is cut to the pairs that are there.
	struct Case {
		int32 count;
		int32 pairs;
		int32 expected;
	};
	// A count is limited by the pairs that fit in the chunk and never leaves the lane empty, so
	// 1000000000 with two pairs gives 2 points and -4 gives 1.
	const Case cases[] = {{0, 0, 1}, {-4, 0, 1}, {1000000000, 2, 2}, {0x7FFFFFFF, 0, 1}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.count);
		payload.clear();
		PutWord(&payload, 2);
		PutWord(&payload, 1);
		PutWord(&payload, 176);
		PutWord(&payload, 1);
		PutWord(&payload, 0);
		PutWord(&payload, 48);
		PutWord(&payload, c.count);
		for (int32 i = 0; i < c.pairs; i++) {
			PutFloat(&payload, 10.0f * (float)(i + 1));
			PutWord(&payload, 100 * i);
		}
		std::vector<uint8> bytes = MakeChunk(payload);
		ChunkStream reader(bytes.data(), (int32)bytes.size());
		MIDIController read;
		// These older points must be gone after reading; were they kept, the counts below would be
		// too high.
		read.AddPoint(300, 1.0f, 0, 0);
		read.AddPoint(400, 1.0f, 0, 0);
		ASSERT_EQ(read.ReadChunk(&reader), P_OK);
		EXPECT_EQ(read.CountPoints(), c.expected);
		EXPECT_STREQ(read.GetName(), "MIDI Modulation");
	}

	// Version 1 has no status and byte count words.
	payload.clear();
	PutWord(&payload, 1);
	PutWord(&payload, 64);
	PutWord(&payload, 0);
	PutWord(&payload, 60);
	PutWord(&payload, 2);
	PutFloat(&payload, 0.0f);
	PutWord(&payload, 0);
	PutFloat(&payload, 127.0f);
	PutWord(&payload, 256);
	std::vector<uint8> old = MakeChunk(payload);
	ChunkStream reader(old.data(), (int32)old.size());
	MIDIController sustain;
	ASSERT_EQ(sustain.ReadChunk(&reader), P_OK);
	EXPECT_STREQ(sustain.GetName(), "MIDI Sustain");
	EXPECT_EQ(sustain.fDefinition.fLaneHeight, 60);
	// Had the reader expected the two newer words, height and count would have been read as status
	// and byte count.
	EXPECT_EQ(Points(sustain), (std::vector<Point>{{0, 0.0f}, {256, 127.0f}}));
}

TEST(MIDIControllerTest, RecordRoundTrip)
{
	MIDIController bend;
	bend.SetMessageType(224, 2, -1, "Bend");
	bend.fDefinition.fFlags = 0;
	bend.AddPoint(256, 10000.0f, 0, 0);
	RecordFile writer;
	ASSERT_EQ(bend.WriteRecord(&writer), P_OK);
	ASSERT_EQ(writer.EndRecord(), P_OK);
	std::string text(writer.Text(), writer.TextLength());
	// The text record also marks a lane without a controller number by -1.
	EXPECT_NE(text.find("cont=-1,-1"), std::string::npos) << text;
	// Values and ticks are two parallel lists, so the second value belongs to the second tick.
	EXPECT_NE(text.find("env={val=8192.000,10000.000; t=0,256; }"), std::string::npos) << text;

	RecordFile reader(text.c_str(), text.c_str() + text.size());
	MIDIController read;
	ASSERT_EQ(read.ReadRecord(&reader), P_OK);
	EXPECT_EQ(read.GetStatus(), 224);
	EXPECT_EQ(read.GetByteCount(), 2);
	EXPECT_EQ(read.fDefinition.fFlags, 0u);
	EXPECT_EQ(Points(read), (std::vector<Point>{{0, 8192.0f}, {256, 10000.0f}}));

	// One point at tick 0 leaves out "t"; a record without "env" keeps one point.
	MIDIController pan;
	pan.SetController(10, -1, nullptr);
	RecordFile panWriter;
	ASSERT_EQ(pan.WriteRecord(&panWriter), P_OK);
	ASSERT_EQ(panWriter.EndRecord(), P_OK);
	std::string panText(panWriter.Text(), panWriter.TextLength());
	EXPECT_EQ(panText.find(" t="), std::string::npos) << panText;
	RecordFile panReader(panText.c_str(), panText.c_str() + panText.size());
	MIDIController panRead;
	// This point must not survive the read, although the record names no ticks at all.
	panRead.AddPoint(500, 3.0f, 0, 0);
	ASSERT_EQ(panRead.ReadRecord(&panReader), P_OK);
	EXPECT_EQ(Points(panRead), (std::vector<Point>{{0, 64.0f}}));

	const char* bare = "cont=1; trkh=70;\r\n";
	RecordFile bareReader(bare, bare + strlen(bare));
	MIDIController bareRead;
	bareRead.AddPoint(500, 3.0f, 0, 0);
	ASSERT_EQ(bareRead.ReadRecord(&bareReader), P_OK);
	// With no envelope in the record the extra point at 500 is still dropped, and one point
	// remains.
	EXPECT_EQ(bareRead.CountPoints(), 1);
	EXPECT_EQ(bareRead.fDefinition.fLaneHeight, 70);

	const char* none = "status=3;\r\n";
	RecordFile noneReader(none, none + strlen(none));
	// A record without "cont" is refused, since it does not describe a controller lane.
	EXPECT_EQ(bareRead.ReadRecord(&noneReader), P_ERROR);
}

}  // namespace
