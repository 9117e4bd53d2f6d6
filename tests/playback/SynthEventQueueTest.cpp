// The synthesizer queue: time order, drops, the statuses it plays, the counter's wrap and the
// render thread's posts.
#include "playback/SynthEventQueue.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks a queue of timed events against a stand-alone fake synthesizer whose clock is set by
// hand. Each test ties engine time to the target's counter, queues events and drains them, in most
// cases after moving the counter. The target turns every play call into a string in one list, so a
// single comparison covers which events played, their values and their order. The list grows from
// drain to drain unless a test clears it, so later expectations repeat the earlier plays.
class RecordingTarget : public SynthEventTarget {
public:
	uint32 SampleCounter() const override { return fCounter; }
	void PlayNoteOn(int32 channel, int32 key, int32 velocity) override
	{
		fPlayed.push_back("on " + std::to_string(channel) + " " + std::to_string(key) + " "
			+ std::to_string(velocity));
	}
	void PlayNoteOff(int32 channel, int32 key) override
	{
		fPlayed.push_back("off " + std::to_string(channel) + " " + std::to_string(key));
	}
	void PlayControlChange(int32 channel, int32 controller, int32 value) override
	{
		fPlayed.push_back("cc " + std::to_string(channel) + " " + std::to_string(controller) + " "
			+ std::to_string(value));
	}
	void PlayAllSoundOff(int32 channel) override
	{
		fPlayed.push_back("sound off " + std::to_string(channel));
	}
	void PlayPitchBend(int32 channel, int32 value) override
	{
		fPlayed.push_back("bend " + std::to_string(channel) + " " + std::to_string(value));
	}

	uint32 fCounter = 0;
	std::vector<std::string> fPlayed;
};

}  // namespace


TEST(SynthEventQueueTest, DrainsDueEntriesInTimeOrderThenInsertionOrder)
{
	SynthEventQueue queue;
	RecordingTarget target;
	queue.SetTimeBase(&target, 0);
	ASSERT_TRUE(queue.Insert(300, 0x90, 0, 3, 100));
	ASSERT_TRUE(queue.Insert(100, 0x90, 0, 1, 100));
	ASSERT_TRUE(queue.Insert(200, 0x90, 0, 2, 100));
	ASSERT_TRUE(queue.Insert(200, 0x80, 0, 9, 0));

	// One tick short of 200: only the entry at 100 is due, although 300 went in before it.
	target.fCounter = 199;
	queue.Drain(&target);
	EXPECT_EQ(target.fPlayed, (std::vector<std::string>{"on 0 1 100"}));
	target.fCounter = 1000;
	queue.Drain(&target);
	// The two entries at 200 keep their insertion order, note 2 on before note 9 off, and 300
	// comes last.
	EXPECT_EQ(target.fPlayed,
		(std::vector<std::string>{"on 0 1 100", "on 0 2 100", "off 0 9", "on 0 3 100"}));
	EXPECT_EQ(queue.CountEntries(), 0);
}


TEST(SynthEventQueueTest, PostedEntriesJoinInTimeOrderWithTheTimeTheyWerePostedAt)
{
	SynthEventQueue queue;
	RecordingTarget target;
	queue.SetTimeBase(&target, 0);
	ASSERT_TRUE(queue.Insert(200, 0x90, 0, 2, 100));
	ASSERT_TRUE(queue.Post(200, 0x90, 0, 3, 100));
	ASSERT_TRUE(queue.Post(100, 0x90, 0, 1, 100));
	// Posted entries count at once, before a drain has taken them over: one inserted plus two
	// posted.
	EXPECT_EQ(queue.CountEntries(), 3);
	target.fCounter = 250;
	queue.Drain(&target);
	// At the equal time 200 the inserted note 2 precedes the posted note 3.
	EXPECT_EQ(target.fPlayed, (std::vector<std::string>{"on 0 1 100", "on 0 2 100", "on 0 3 100"}));

	// Posted after a re-basing, before the drain takes it: its time is the new base's.
	target.fCounter = 1000;
	queue.SetTimeBase(&target, 5000);
	ASSERT_TRUE(queue.Post(5100, 0x80, 0, 1, 0));
	// The post at 5100 is due at counter 1000 + (5100 - 5000) = 1100, so 1099 must add nothing to
	// the three plays.
	target.fCounter = 1099;
	queue.Drain(&target);
	EXPECT_EQ(target.fPlayed.size(), 3u);
	target.fCounter = 1100;
	queue.Drain(&target);
	EXPECT_EQ(target.fPlayed.back(), "off 0 1");
	EXPECT_EQ(queue.CountEntries(), 0);
}


TEST(SynthEventQueueTest, PlaysControllersBendsAndDropsOtherStatuses)
{
	SynthEventQueue queue;
	RecordingTarget target;
	queue.SetTimeBase(&target, 0);
	ASSERT_TRUE(queue.Insert(0, 0xB0, 3, 120, 0));
	ASSERT_TRUE(queue.Insert(0, 0xB0, 3, 123, 0));
	ASSERT_TRUE(queue.Insert(0, 0xC0, 3, 5, 0));
	ASSERT_TRUE(queue.Insert(0, 0xD0, 3, 5, 0));
	ASSERT_TRUE(queue.Insert(0, 0xE0, 3, 0, 64));
	queue.Drain(&target);
	// Controller 120 comes out as the sound-off call, while 123 passes as an ordinary controller.
	// 0xC0 and 0xD0 are accepted by Insert yet play nothing. The bend joins two 7-bit bytes, low
	// one first: 0 + 64 * 128 = 8192.
	EXPECT_EQ(target.fPlayed,
		(std::vector<std::string>{"sound off 3", "cc 3 123 0", "bend 3 8192"}));
}


TEST(SynthEventQueueTest, TimesAreRebasedOntoTheSynthesizerCounter)
{
	SynthEventQueue queue;
	RecordingTarget target;
	target.fCounter = 5000;
	// Engine time 1000000 is counter 5000 from now on.
	queue.SetTimeBase(&target, 1000000);
	ASSERT_TRUE(queue.Insert(1000064, 0x90, 1, 60, 90));
	// The event is due at 5000 + 64 = 5064; this is one tick early.
	target.fCounter = 5063;
	queue.Drain(&target);
	EXPECT_TRUE(target.fPlayed.empty());
	target.fCounter = 5064;
	queue.Drain(&target);
	EXPECT_EQ(target.fPlayed, (std::vector<std::string>{"on 1 60 90"}));
}


TEST(SynthEventQueueTest, OrderSurvivesTheCounterWrap)
{
	SynthEventQueue queue;
	RecordingTarget target;
	target.fCounter = 0xFFFFFF00u;
	queue.SetTimeBase(&target, 0xFFFFFF00u);
	// The second event lies past the wrap of the 32-bit counter: it stays after the first
	// and is not due before it.
	ASSERT_TRUE(queue.Insert(0x100000010ull, 0x90, 0, 2, 1));
	ASSERT_TRUE(queue.Insert(0xFFFFFF80ull, 0x90, 0, 1, 1));
	// 16 ticks past the first event and 128 short of the second, whose low 32 bits are 0x10. A
	// plain unsigned comparison would take 0x10 for long past and play it now.
	target.fCounter = 0xFFFFFF90u;
	queue.Drain(&target);
	EXPECT_EQ(target.fPlayed, (std::vector<std::string>{"on 0 1 1"}));
	target.fCounter = 0x20;
	queue.Drain(&target);
	EXPECT_EQ(target.fPlayed, (std::vector<std::string>{"on 0 1 1", "on 0 2 1"}));
}


TEST(SynthEventQueueTest, DropAfterWorksAcrossTheRingEndAndAFullRingRefuses)
{
	SynthEventQueue queue;
	RecordingTarget target;
	queue.SetTimeBase(&target, 0);
	// Move both indices near the end of the array.
	for (int32 i = 0; i < 1020; i++)
		ASSERT_TRUE(queue.Insert(0, 0x80, 0, 1, 0));
	queue.Drain(&target);
	target.fPlayed.clear();
	for (int32 i = 0; i < 8; i++)
		ASSERT_TRUE(queue.Insert((uint64)(100 + i * 10), 0x90, 0, (uint8)i, 1));
	// The entries lie at 100, 110 and so on up to 170, so a cut at 125 keeps three.
	queue.DropAfter(125);
	EXPECT_EQ(queue.CountEntries(), 3);
	target.fCounter = 1000;
	queue.Drain(&target);
	EXPECT_EQ(target.fPlayed, (std::vector<std::string>{"on 0 0 1", "on 0 1 1", "on 0 2 1"}));

	// With two indices, one slot has to stay free to tell a full ring from an empty one.
	for (int32 i = 0; i < SynthEventQueue::kRingSize - 1; i++)
		ASSERT_TRUE(queue.Insert(2000, 0x90, 0, 1, 1));
	EXPECT_FALSE(queue.Insert(2000, 0x90, 0, 1, 1));
	EXPECT_EQ(queue.CountEntries(), SynthEventQueue::kRingSize - 1);
	// A post the full ring cannot take waits for room instead of being lost.
	ASSERT_TRUE(queue.Post(2000, 0x80, 0, 9, 0));
	target.fPlayed.clear();
	target.fCounter = 3000;
	// The first drain makes room and the second picks up the post if it was still waiting.
	queue.Drain(&target);
	queue.Drain(&target);
	ASSERT_EQ(target.fPlayed.size(), (size_t)SynthEventQueue::kRingSize);
	EXPECT_EQ(target.fPlayed.back(), "off 0 9");
}
