// Tests of the event buffer: ordered insertion with note-offs first, growth, removal and
// truncation.
#include "composition/EventBuffer.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

struct Expected {
	int32 tick;
	uint8 kind;
	uint8 key;
};

void ExpectTicks(const EventBuffer& buffer, std::initializer_list<Expected> expected)
{
	ASSERT_EQ((int32)expected.size(), buffer.CountEvents());
	int32 i = 0;
	for (const Expected& e : expected) {
		const TrackEvent* event = buffer.EventAt(i);
		EXPECT_EQ(e.tick, event->fTick) << "event " << i;
		EXPECT_EQ(e.kind, event->fKind) << "event " << i;
		EXPECT_EQ(e.key, event->fKey) << "event " << i;
		i++;
	}
}

TEST(EventBufferTest, NoteOffGoesBeforeEventsAtItsTick)
{
	EventBuffer buffer;
	buffer.AddAtTick(0, 0x90, 100, 60);
	buffer.AddAtTick(256, kTrackEventNoteOn, 100, 62);
	buffer.AddAtTick(256, 0xB0, 64, 7);
	buffer.AddAtTick(256, kTrackEventNoteOff, 0, 60);
	buffer.AddAtTick(256, 0x80, 0, 61);
	buffer.AddAtTick(256, 0xB0, 65, 8);
	// Earlier than everything: to the front.
	buffer.AddAtTick(-10, 0x80, 0, 59);
	// Out of order between two ticks: after the events not later than it.
	buffer.AddAtTick(100, 0x90, 90, 64);
	ExpectTicks(buffer,
		{{-10, 0x80, 59}, {0, 0x90, 60}, {100, 0x90, 64}, {256, 0x80, 61},
			{256, kTrackEventNoteOff, 60}, {256, kTrackEventNoteOn, 62}, {256, 0xB0, 7},
			{256, 0xB0, 8}});
	EXPECT_EQ(100u, buffer.EventAt(1)->fValue);
}

TEST(EventBufferTest, StoresOnlyTheLowBytes)
{
	EventBuffer buffer;
	buffer.AddAtTick(0, 0xE0, 0x1FF, 0x180);
	EXPECT_EQ(0xFFu, buffer.EventAt(0)->fValue);
	EXPECT_EQ(0x80, buffer.EventAt(0)->fKey);
}

TEST(EventBufferTest, TimeStampedEventsKeepTheirOrderAndChannel)
{
	EventBuffer buffer;
	buffer.AddAtTime(1000, 0x90, 100, 60, 3);
	buffer.AddAtTime(500, 0x90, 100, 62, 3);
	buffer.AddAtTime(1000, 0x80, 0, 62, 3);
	buffer.AddAtTime(0x100000000ull, 0xB0, 1, 7, 15);
	ASSERT_EQ(4, buffer.CountEvents());
	EXPECT_EQ(500u, buffer.EventAt(0)->fTime);
	EXPECT_EQ(0x80, buffer.EventAt(1)->fKind);
	EXPECT_EQ(0x90, buffer.EventAt(2)->fKind);
	EXPECT_EQ(0x100000000ull, buffer.EventAt(3)->fTime);
	EXPECT_EQ(15, buffer.EventAt(3)->fChannel);
	EXPECT_EQ(0, buffer.EventAt(3)->fTick);

	// Events at exactly the time stay.
	buffer.TruncateAfter(0x100000000ull);
	EXPECT_EQ(4, buffer.CountEvents());
	buffer.TruncateAfter(999);
	EXPECT_EQ(1, buffer.CountEvents());
	buffer.TruncateAfter(0);
	EXPECT_EQ(0, buffer.CountEvents());
}

TEST(EventBufferTest, GrowsByDoublingAndKeepsOrder)
{
	EventBuffer buffer;
	EXPECT_EQ(256, buffer.Capacity());
	for (int32 i = 0; i < 256; i++)
		buffer.AddAtTick(i * 2, 0x90, 100, (uint8)(i & 0x7F));
	EXPECT_EQ(256, buffer.Capacity());
	// The 257th insertion, out of order.
	buffer.AddAtTick(3, kTrackEventNoteOff, 0, 1);
	EXPECT_EQ(512, buffer.Capacity());
	ASSERT_EQ(257, buffer.CountEvents());
	for (int32 i = 1; i < 257; i++)
		EXPECT_LE(buffer.EventAt(i - 1)->fTick, buffer.EventAt(i)->fTick);
	EXPECT_EQ(3, buffer.EventAt(2)->fTick);

	buffer.Clear();
	EXPECT_EQ(0, buffer.CountEvents());
	EXPECT_EQ(512, buffer.Capacity());

	buffer.DestroyEvents();
	EXPECT_EQ(0, buffer.Capacity());
	buffer.AddAtTick(5, 0x90, 1, 2);
	EXPECT_EQ(1, buffer.CountEvents());
	EXPECT_EQ(256, buffer.Capacity());
}

TEST(EventBufferTest, RemovesEventsAndIgnoresBadIndexes)
{
	EventBuffer buffer;
	for (int32 i = 0; i < 4; i++)
		buffer.AddAtTick(i, 0x90, 100, (uint8)(60 + i));
	buffer.RemoveAt(1);
	buffer.RemoveAt(-1);
	buffer.RemoveAt(3);
	ExpectTicks(buffer, {{0, 0x90, 60}, {2, 0x90, 62}, {3, 0x90, 63}});
	buffer.RemoveAt(2);
	ExpectTicks(buffer, {{0, 0x90, 60}, {2, 0x90, 62}});
	EXPECT_EQ(nullptr, buffer.EventAt(2));
}

TEST(EventBufferTest, NoteTableAndStartTime)
{
	EventBuffer buffer;
	for (int32 i = 0; i < EventBuffer::kNoteTableSize; i++)
		ASSERT_EQ(0xFF, buffer.NoteTable()[i]);
	buffer.SetStartTime(12345);
	EXPECT_EQ(12345u, buffer.StartTime());
}

}  // namespace

TEST(EventBufferTest, MergingEarlierEventsGivesTheOrderOfAddingThemFirst)
{
	// Runs of note-ons, note-offs (both forms) and controllers on a few shared ticks, so that
	// every kind of tie occurs; the merge must match adding the earlier run first.
	const uint8 kKinds[] = {kTrackEventNoteOn, kTrackEventNoteOff, 0x80, 0xB0, 0x90};
	uint32 state = 12345;
	auto next = [&](uint32 range) {
		state = state * 1103515245u + 12345u;
		return (state >> 16) % range;
	};
	for (int round = 0; round < 200; round++) {
		EventBuffer together;
		EventBuffer earlier;
		EventBuffer later;
		int32 earlierCount = (int32)next(40);
		int32 laterCount = (int32)next(400);
		for (int32 i = 0; i < earlierCount + laterCount; i++) {
			int32 tick = (int32)next(12) * 16;
			uint8 kind = kKinds[next(5)];
			uint16 key = (uint16)i;
			together.AddAtTick(tick, kind, 1, key);
			(i < earlierCount ? earlier : later).AddAtTick(tick, kind, 1, key);
		}
		ASSERT_TRUE(later.MergeEarlier(earlier));
		ASSERT_EQ(later.CountEvents(), together.CountEvents()) << round;
		for (int32 i = 0; i < together.CountEvents(); i++) {
			ASSERT_EQ(later.EventAt(i)->fTick, together.EventAt(i)->fTick) << round << " " << i;
			ASSERT_EQ(later.EventAt(i)->fKind, together.EventAt(i)->fKind) << round << " " << i;
			ASSERT_EQ(later.EventAt(i)->fKey, together.EventAt(i)->fKey) << round << " " << i;
		}
	}
}

// Single adds in any order and a batch added after earlier single adds both give the order of
// inserting each event by walking back from the end, as the buffer always has.
TEST(EventBufferTest, SingleAddsAndBatchesKeepTheOrderOfInsertingOneByOne)
{
	const uint8 kKinds[] = {kTrackEventNoteOn, kTrackEventNoteOff, 0x80, 0xB0, 0x90};
	uint32 state = 777;
	auto next = [&](uint32 range) {
		state = state * 1103515245u + 12345u;
		return (state >> 16) % range;
	};
	for (int round = 0; round < 200; round++) {
		std::vector<TrackEvent> walked;
		EventBuffer single;
		EventBuffer batched;
		int32 before = (int32)next(60);
		int32 count = before + (int32)next(600);
		for (int32 i = 0; i < count; i++) {
			if (i == before)
				batched.BeginBatch();
			int32 tick = (int32)next(round % 2 == 0 ? 12 : 400) * 16;
			uint8 kind = kKinds[next(5)];
			TrackEvent event = {};
			event.fTick = tick;
			event.fKind = kind;
			event.fKey = (uint8)(i & 0xFF);
			event.fValue = (uint8)(i >> 8);
			bool noteOff = kind == kTrackEventNoteOff || kind == 0x80;
			size_t at = walked.size();
			while (at > 0 && walked[at - 1].fTick > tick)
				at--;
			if (noteOff)
				while (at > 0 && walked[at - 1].fTick == tick)
					at--;
			walked.insert(walked.begin() + (std::ptrdiff_t)at, event);
			single.AddAtTick(tick, kind, event.fValue, event.fKey);
			batched.AddAtTick(tick, kind, event.fValue, event.fKey);
		}
		if (count == before)
			batched.BeginBatch();
		batched.EndBatch();
		for (const EventBuffer* buffer : {&single, &batched}) {
			ASSERT_EQ(buffer->CountEvents(), (int32)walked.size()) << round;
			for (size_t i = 0; i < walked.size(); i++) {
				const TrackEvent* event = buffer->EventAt((int32)i);
				ASSERT_EQ(event->fTick, walked[i].fTick) << round << " " << i;
				ASSERT_EQ(event->fKind, walked[i].fKind) << round << " " << i;
				ASSERT_EQ(event->fKey, walked[i].fKey) << round << " " << i;
				ASSERT_EQ(event->fValue, walked[i].fValue) << round << " " << i;
			}
		}
	}
}

// A buffer of fixed capacity adds one by one inside a batch too, dropping what does not fit.
TEST(EventBufferTest, FixedCapacityBuffersAddAtOnceInABatch)
{
	EventBuffer buffer;
	ASSERT_TRUE(buffer.SetFixedCapacity(2));
	buffer.BeginBatch();
	buffer.AddAtTick(20, kTrackEventNoteOn, 1, 60);
	EXPECT_EQ(buffer.CountEvents(), 1);
	buffer.AddAtTick(10, kTrackEventNoteOn, 1, 61);
	buffer.AddAtTick(30, kTrackEventNoteOn, 1, 62);
	buffer.EndBatch();
	ExpectTicks(buffer, {{10, kTrackEventNoteOn, 61}, {20, kTrackEventNoteOn, 60}});
	EXPECT_EQ(buffer.DroppedEvents(), 1);
}

namespace {

// The ticks of the buffer's events, in order.
std::vector<int32> TicksOf(const EventBuffer& buffer)
{
	std::vector<int32> ticks;
	for (int32 i = 0; i < buffer.CountEvents(); i++)
		ticks.push_back(buffer.EventAt(i)->fTick);
	return ticks;
}

}  // namespace

TEST(EventBufferTest, ARenderSplicedFromAFrozenOneSharesItAndAChangeCopiesFirst)
{
	EventBuffer earlier;
	for (int32 tick = 0; tick < 10; tick++)
		earlier.AddAtTick(tick * 100, kTrackEventNoteOn, 100, 60);
	earlier.Freeze();
	ASSERT_TRUE(earlier.IsFrozen());
	EventBuffer window;
	window.AddAtTick(450, kTrackEventNoteOn, 90, 62);

	// Its own events replaced in place, and another buffer made from it: both see the window
	// where the ticks 400 and 500 were, the events around it as they were.
	EventBuffer later;
	ASSERT_TRUE(
		later.SpliceFrom(earlier, earlier.IndexAtTick(400), earlier.IndexAtTick(600), window));
	EXPECT_EQ(TicksOf(later), (std::vector<int32>{0, 100, 200, 300, 450, 600, 700, 800, 900}));
	EXPECT_EQ(later.IndexAtTick(450), 4);
	EXPECT_EQ(later.IndexAtTick(451), 5);
	EXPECT_EQ(later.IndexAtTick(5000), later.CountEvents());
	EXPECT_EQ(TicksOf(earlier).size(), 10u) << "the earlier render is left as it was";

	// A change of either copies its events first: the other keeps its own.
	later.AddAtTick(50, kTrackEventNoteOff, 0, 60);
	EXPECT_FALSE(later.IsFrozen());
	EXPECT_EQ(TicksOf(later).front(), 0);
	EXPECT_EQ(later.CountEvents(), 10);
	EXPECT_EQ(TicksOf(earlier),
		(std::vector<int32>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));

	// Splices made one from the other keep a bounded number of pieces, and their events.
	EventBuffer chain;
	ASSERT_TRUE(chain.CopyEventsFrom(earlier));
	EXPECT_TRUE(chain.IsFrozen());
	for (int32 round = 0; round < 100; round++) {
		EventBuffer step;
		step.AddAtTick(round % 10 * 100, kTrackEventNoteOn, 80, 64);
		const int32 at = chain.IndexAtTick(round % 10 * 100);
		ASSERT_TRUE(chain.SpliceFrom(chain, at, at + 1, step));
	}
	EXPECT_LE(chain.CountPieces(), 33);
	EXPECT_EQ(TicksOf(chain), TicksOf(earlier));
	EXPECT_EQ(chain.EventAt(3)->fKey, 64);
	EXPECT_EQ(earlier.EventAt(3)->fKey, 60);
}
