// The output frame FIFO: counts at empty and full, growth, wrap-around and the conversions.
#include "playback/FrameRingBuffer.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Stereo frames whose left sample is the frame number and right its negative.
std::vector<float> Frames(int32 first, int32 count)
{
	// Frames(3, 2) gives 3, -3, 4, -4: a lost, repeated or swapped sample shows in the values.
	std::vector<float> frames;
	for (int32 i = 0; i < count; i++) {
		frames.push_back((float)(first + i));
		frames.push_back(-(float)(first + i));
	}
	return frames;
}

}  // namespace

TEST(FrameRingBufferTest, EmptyAndFullAreTold)
{
	// Room for 4 frames, with growth allowed up to 8. All 4 are usable: no slot is given up to
	// tell full from empty.
	FrameRingBuffer ring(4, 8, 8);
	ASSERT_EQ(ring.InitCheck(), P_OK);
	EXPECT_EQ(ring.CountReadable(), 0);
	EXPECT_EQ(ring.CountWritable(), 4);

	std::vector<float> in = Frames(0, 4);
	ASSERT_EQ(ring.Write(in.data(), 4), P_OK);
	EXPECT_EQ(ring.CountReadable(), 4);
	EXPECT_EQ(ring.CountWritable(), 0);
	EXPECT_EQ(ring.CountContiguousWritable(), 0);

	// Zero-frame operations leave a full ring full and an empty one empty.
	int32 count = -1;
	ASSERT_EQ(ring.Write(in.data(), 0), P_OK);
	// The count starts at -1 to show that a read of nothing still sets it.
	ring.ReadInto(nullptr, 0, &count);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(ring.CountReadable(), 4);

	std::vector<float> out(8);
	// out has room for 4 stereo frames only, so asking for 10 relies on the read stopping at what
	// is held.
	ring.ReadInto(out.data(), 10, &count);
	EXPECT_EQ(count, 4);
	EXPECT_EQ(out, in);
	EXPECT_EQ(ring.CountReadable(), 0);
	EXPECT_EQ(ring.CountWritable(), 4);
	ring.ReadInto(out.data(), 0, &count);
	EXPECT_EQ(ring.CountReadable(), 0);
}

TEST(FrameRingBufferTest, GrowsByTheMissingFramesUpToTheMaximum)
{
	FrameRingBuffer ring(4, 10, 8);
	std::vector<float> in = Frames(0, 3);
	ASSERT_EQ(ring.Write(in.data(), 3), P_OK);
	std::vector<float> more = Frames(3, 5);
	ASSERT_EQ(ring.Write(more.data(), 5), P_OK);  // one free, four missing
	EXPECT_EQ(ring.Capacity(), 8);
	EXPECT_EQ(ring.ResizeCount(), 1);
	EXPECT_EQ(ring.CountWritable(), 0);

	// Beyond the maximum: refused, the content intact.
	std::vector<float> tooMuch = Frames(8, 3);
	// 8 held and 3 more make 11, over the maximum of 10. The write is refused whole; the two
	// frames that would fit are not taken.
	EXPECT_EQ(ring.Write(tooMuch.data(), 3), P_ERROR);
	EXPECT_EQ(ring.Capacity(), 8);
	std::vector<float> out(16);
	int32 count = 0;
	ring.ReadInto(out.data(), 8, &count);
	EXPECT_EQ(count, 8);
	EXPECT_EQ(out, Frames(0, 8));
}

TEST(FrameRingBufferTest, FramesAcrossTheWrapComeOutInOrder)
{
	FrameRingBuffer ring(6, 6, 8);
	std::vector<float> first = Frames(0, 4);
	ASSERT_EQ(ring.Write(first.data(), 4), P_OK);
	std::vector<float> scratch(8);
	int32 count = 0;
	ring.ReadInto(scratch.data(), 3, &count);  // read index 3, write index 4
	std::vector<float> second = Frames(4, 5);  // the free space is split by the end
	// Frames 4 and 5 go to slots 4 and 5, frames 6 to 8 to slots 0 to 2.
	ASSERT_EQ(ring.Write(second.data(), 5), P_OK);
	EXPECT_EQ(ring.CountReadable(), 6);
	// The ring is full, but only slots 3 to 5 can be read before the end.
	EXPECT_EQ(ring.CountContiguousReadable(), 3);

	float left[6];
	float right[6];
	ring.ReadStereo(left, right, 6, &count);
	ASSERT_EQ(count, 6);
	for (int32 i = 0; i < 6; i++) {
		EXPECT_EQ(left[i], (float)(3 + i));
		EXPECT_EQ(right[i], -(float)(3 + i));
	}
}

TEST(FrameRingBufferTest, Int16ConversionClampsBeforeConverting)
{
	struct Case {
		float sample;
		int16 expected;
	} cases[] = {
		{0.5f, 16383},
		{-1.0f, -32767},
		{1.0f, 32767},
		{0.0f, 0},
		{1.1f, 32767},
		{-3.0f, -32767},
		{1e30f, 32767},
	};
	FrameRingBuffer ring(16, 16, 8);
	for (const Case& c : cases) {
		float frame[2] = {c.sample, -c.sample};
		ASSERT_EQ(ring.Write(frame, 1), P_OK);
		// Starting from 1 shows that the zero case really writes its output.
		int16 out[2] = {1, 1};
		int32 count = 0;
		ring.ReadInt16(out, 1, &count);
		ASSERT_EQ(count, 1);
		EXPECT_EQ(out[0], c.expected) << c.sample;
		EXPECT_EQ(out[1], (int16)-c.expected) << c.sample;
	}
}

TEST(FrameRingBufferTest, ShortReadsTellWhatArrived)
{
	FrameRingBuffer ring(8, 8, 8);
	std::vector<float> in = Frames(0, 2);
	ASSERT_EQ(ring.Write(in.data(), 2), P_OK);
	int16 out[8] = {};
	int32 count = 0;
	ring.ReadInt16(out, 4, &count);
	EXPECT_EQ(count, 2);
	// The short read has emptied the ring, so nothing is left to discard.
	EXPECT_EQ(ring.Discard(5), 0);
}

TEST(FrameRingBufferTest, AdvancesAreBoundedByWhatIsHeld)
{
	FrameRingBuffer ring(4, 4, 8);
	// Six is cut to the capacity of 4, and the ring does not grow.
	ring.AdvanceWrite(6);
	EXPECT_EQ(ring.CountReadable(), 4);
	ring.AdvanceRead(3);
	EXPECT_EQ(ring.CountReadable(), 1);
	ring.AdvanceRead(-2);  // takes back two frames just read
	EXPECT_EQ(ring.CountReadable(), 3);
	// Only 3 frames are held, so taking back 5 stops at empty and the count does not go negative.
	ring.AdvanceWrite(-5);
	EXPECT_EQ(ring.CountReadable(), 0);
}
