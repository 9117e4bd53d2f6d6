// Moving a reading stream to a chunk's end: in one step within the data, and never past it.
#include "phrases/ChunkSkip.h"

#include <vector>

#include <gtest/gtest.h>

TEST(ChunkSkipTest, MovesToTheEndAndNeverPastTheData)
{
	std::vector<uint8> data(1000, 7);
	struct Case {
		int32 from;
		int32 end;
		int32 expected;
	};
	// An end beyond the data stops at the last whole step of 256 bytes that fits.
	for (const Case& c : {Case{0, 600, 600}, Case{10, 10, 10}, Case{100, 50, 100},
			 Case{0, 1000, 1000}, Case{0, 1300, 768}, Case{900, 5000, 900}}) {
		ChunkStream stream(data.data(), (int32)data.size());
		uint8 scratch[1000];
		ASSERT_EQ(stream.Read(scratch, c.from), 0);
		SkipChunkBytes(&stream, c.end);
		EXPECT_EQ(stream.Position(), c.expected) << c.from << " to " << c.end;
	}
}
