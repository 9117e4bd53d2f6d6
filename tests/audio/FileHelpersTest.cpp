// Tests of the file wrappers, the 16-bit interleave and mix helpers, and raw frame files.
#include "FileHelpers.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "RawFile.h"
#include "SampleInterleave.h"

using audiotest::PathExists;
using audiotest::ReadBytes;
using audiotest::TempFolder;
using audiotest::WriteBytes;

TEST(FileHelpersTest, WrappersSeekReadAndWrite)
{
	TempFolder folder;
	std::string path = folder.File("plain.bin");
	// Without the create flag a missing file is an error and is not made.
	EXPECT_EQ(FileOpen(path.c_str(), 0), -1);
	EXPECT_EQ(FileOpen(nullptr, 0), -1);

	int32 handle = FileOpen(path.c_str(), kFileCreate);
	ASSERT_GE(handle, 0);
	EXPECT_EQ(FileWrite(handle, "abcdefgh", 8), 8);
	// Origin 0 counts from the start and 1 from the current position. The three seeks land on 2,
	// then 2 + 3 = 5, then 8 - 1 = 7, which is the byte 'h'.
	EXPECT_EQ(FileSeek(handle, 2, 0), 2);
	EXPECT_EQ(FileSeek(handle, 3, 1), 5);
	EXPECT_EQ(FileSeek(handle, -1, 7), 7);  // any other origin counts from the end
	char byte = 0;
	EXPECT_EQ(FileRead(handle, &byte, 1), 1);
	EXPECT_EQ(byte, 'h');
	// Reading at the end of the file returns 0, not the -1 of an error.
	EXPECT_EQ(FileRead(handle, &byte, 1), 0);
	FileClose(handle);

	// Read-only handles refuse writes; read-write ones change the existing file in place.
	handle = FileOpen(path.c_str(), 0);
	ASSERT_GE(handle, 0);
	EXPECT_EQ(FileWrite(handle, "x", 1), -1);
	FileClose(handle);
	handle = FileOpen(path.c_str(), kFileReadWrite);
	ASSERT_GE(handle, 0);
	EXPECT_EQ(FileWrite(handle, "XY", 2), 2);
	FileClose(handle);
	std::vector<uint8_t> bytes = ReadBytes(path);
	EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "XYcdefgh");

	// The fourth byte stays zero and ends the string, because only three bytes are read.
	char head[4] = {};
	EXPECT_EQ(ReadFileHead(path.c_str(), head, 3), 3);
	EXPECT_STREQ(head, "XYc");
	EXPECT_EQ(ReadFileHead(folder.File("absent").c_str(), head, 3), -1);
}

TEST(FileHelpersTest, ExistenceTests)
{
	TempFolder folder;
	std::string path = folder.File("here.txt");
	WriteBytes(path, {'a'});
	EXPECT_TRUE(FileExists(path.c_str()));
	EXPECT_TRUE(CanWriteFile(path.c_str()));
	EXPECT_TRUE(FileOrFolderExists(path.c_str()));
	// A folder is no file for FileExists, but it counts for FileOrFolderExists.
	EXPECT_FALSE(FileExists(folder.Path().c_str()));
	EXPECT_TRUE(FileOrFolderExists(folder.Path().c_str()));
	EXPECT_FALSE(CanWriteFile(folder.File("absent").c_str()));
	EXPECT_FALSE(FileOrFolderExists(folder.File("absent").c_str()));
	EXPECT_FALSE(FileExists(nullptr));

	std::string sub = folder.File("sub");
	EXPECT_TRUE(CreateFolder(sub.c_str()));
	// Creating a folder that already exists fails, and so does creating one whose parent "a" is
	// missing: parents are not made on the way.
	EXPECT_FALSE(CreateFolder(sub.c_str()));
	EXPECT_FALSE(CreateFolder(folder.File("a/b").c_str()));
}

TEST(SampleInterleaveTest, SplitsJoinsAndMixesWithClamping)
{
	const int16 stereo[6] = {1, -1, 2, -2, 3, -3};
	int16 left[3] = {};
	int16 right[3] = {};
	// The size argument counts bytes, while the result counts frames. A stereo frame takes 4
	// bytes, so 3 bytes hold no frame, 12 bytes hold three and 11 bytes hold two whole ones.
	EXPECT_EQ(DeinterleaveStereo16(stereo, 3, left, right), 0);
	// A null channel is skipped, so one side can be extracted alone and the right array keeps its
	// zeros.
	EXPECT_EQ(DeinterleaveStereo16(stereo, 12, left, nullptr), 3);
	EXPECT_EQ(left[2], 3);
	EXPECT_EQ(right[2], 0);
	EXPECT_EQ(DeinterleaveStereo16(stereo, 11, nullptr, right), 2);
	EXPECT_EQ(right[1], -2);

	int16 joined[6] = {};
	EXPECT_EQ(InterleaveStereo16(joined, 12, left, right), 3);
	EXPECT_EQ(joined[0], 1);
	EXPECT_EQ(joined[3], -2);

	const int16 quad[8] = {10, 20, 30, 40, 11, 21, 31, 41};
	int16 a[2], b[2], c[2], d[2];
	EXPECT_EQ(DeinterleaveQuad16(quad, 16, a, b, c, d), 2);
	EXPECT_EQ(c[1], 31);
	int16 rebuilt[8] = {};
	// The third source is null. Slot 6 is the third channel of the second frame (4 + 2), and it
	// ends up 0.
	EXPECT_EQ(InterleaveQuad16(rebuilt, 16, a, b, nullptr, d), 2);
	EXPECT_EQ(rebuilt[5], 21);
	EXPECT_EQ(rebuilt[6], 0);
	// A frame of four channels takes 8 bytes, so 7 bytes give none.
	EXPECT_EQ(DeinterleaveQuad16(quad, 7, a, b, c, d), 0);

	int16 mix[4] = {30000, -30000, 100, -32768};
	const int16 add[4] = {10000, -10000, -50, 0};
	// Here the count is in samples, not bytes. Sums are clamped to the symmetric range of -32767
	// to 32767: 40000 becomes 32767, -40000 becomes -32767, and even -32768 + 0 is raised to
	// -32767.
	EXPECT_EQ(MixInt16(mix, add, 4), 4);
	EXPECT_EQ(mix[0], 32767);
	EXPECT_EQ(mix[1], -32767);
	EXPECT_EQ(mix[2], 50);
	EXPECT_EQ(mix[3], -32767);
	EXPECT_EQ(MixInt16(nullptr, add, 4), 0);
}

TEST(RawFileTest, WritesThroughATemporaryFileAndReadsFrames)
{
	TempFolder folder;
	std::string path = folder.File("take.raw");
	WriteBytes(path, {'o', 'l', 'd'});
	{
		// The inner scope matters: the destructor closes the file and puts the new content at the
		// path, which the checks after the block rely on.
		RawFile file(path.c_str(), RawFile::kCreate);
		ASSERT_EQ(file.InitCheck(), 0);
		ASSERT_EQ(file.SetFrameSize(4), 0);
		const int16 frames[6] = {1, 2, 3, 4, 5, 6};
		EXPECT_EQ(file.WriteFrames(frames, 3), 0);
		EXPECT_EQ(file.WriteFrames(frames, 0), -1);
		EXPECT_EQ(file.WriteFrames(nullptr, 1), -1);
		EXPECT_EQ(file.SizeBytes(), 12);
		EXPECT_EQ(file.CountFrames(), 3);
		int64 count = 1;
		int16 back[2];
		// A file opened for creation refuses reads.
		EXPECT_EQ(file.ReadFrames(back, &count), -1);
		// Until the file is closed, the old one stays in place.
		EXPECT_EQ(ReadBytes(path).size(), 3u);
		EXPECT_STREQ(file.Path(), path.c_str());
	}
	EXPECT_EQ(ReadBytes(path).size(), 12u);
	EXPECT_EQ(audiotest::CountTemporaries(folder.Path()), 0);

	RawFile reader(path.c_str(), RawFile::kRead);
	ASSERT_EQ(reader.InitCheck(), 0);
	reader.SetFrameSize(4);
	EXPECT_EQ(reader.SetFrameSize(0), -1);
	EXPECT_EQ(reader.CountFrames(), 3);
	// The file has three frames, so position 4 lies past its end.
	EXPECT_EQ(reader.SetFramePosition(4), -1);
	EXPECT_EQ(reader.SetFramePosition(-1), -1);
	EXPECT_EQ(reader.SetFramePosition(1), 0);
	int16 back[8] = {};
	// Four frames are requested from position 1 of 3, so the count comes back as 2 and the buffer
	// holds 3, 4, 5, 6.
	int64 count = 4;
	EXPECT_EQ(reader.ReadFrames(back, &count), 0);
	EXPECT_EQ(count, 2);
	EXPECT_EQ(back[0], 3);
	EXPECT_EQ(back[3], 6);
	count = 1;
	// With no frame left the call fails and sets the count to 0, unlike the shortened read before
	// it.
	EXPECT_EQ(reader.ReadFrames(back, &count), -1);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(reader.WriteFrames(back, 1), -1);

	RawFile missing(folder.File("absent.raw").c_str(), RawFile::kRead);
	EXPECT_EQ(missing.InitCheck(), -1);
	RawFile unset;
	// An object without a path reports no error; its null path is what shows that nothing is open.
	EXPECT_EQ(unset.InitCheck(), 0);
	EXPECT_EQ(unset.Path(), nullptr);
}

TEST(RawFileTest, AbortDeletesTheFile)
{
	TempFolder folder;
	std::string path = folder.File("old.raw");
	WriteBytes(path, {1, 2, 3, 4});
	{
		// An aborted new file never replaces the existing one.
		RawFile file(path.c_str(), RawFile::kCreate);
		const uint8_t frame = 9;
		EXPECT_EQ(file.WriteFrames(&frame, 1), 0);
		EXPECT_EQ(file.Abort(), 0);
		EXPECT_EQ(file.InitCheck(), -1);
	}
	// The original four bytes are still there, because the aborted data had gone to a temporary
	// file.
	EXPECT_EQ(ReadBytes(path).size(), 4u);
	EXPECT_EQ(audiotest::CountTemporaries(folder.Path()), 0);

	RawFile opened(path.c_str(), RawFile::kReadWrite);
	ASSERT_EQ(opened.InitCheck(), 0);
	// A file opened for changes has no temporary copy, so here aborting deletes the existing file
	// itself.
	EXPECT_EQ(opened.Abort(), 0);
	EXPECT_FALSE(PathExists(path));
}
