// Tests of the blitter, pixel-format conversions, BMP files and the box blur.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/TempFolder.h"

#include "PBitmapDraw.h"
#include "PBlitter.h"
#include "PBoxBlur.h"
#include "PImageScaler.h"

namespace {

// A path in a folder of this run's own, removed with everything in it when the tests end.
std::string TempPath(const char* name)
{
	// As a function static, the folder is made on the first call and shared by the tests of this
	// process. Suite and test names in the file name keep two tests that ask for the same name
	// apart.
	static TempFolder folder;
	// Null outside a running test, so TempPath can only be called from a test body, not from a
	// global initialiser.
	const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
	return folder / (std::string(info->test_suite_name()) + "_" + info->name() + "_" + name);
}

// A file that can't be opened gives an empty vector and no error, so callers assert the size
// before they index into the result.
std::vector<uint8> ReadAll(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the low byte first, one byte at a time, so unaligned offsets such as 2 or 10 work on any
// host. Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would
// overflow a signed int. There is no bounds check: at + 3 must lie inside the vector.
uint32 Get32(const std::vector<uint8>& b, size_t at)
{
	return (uint32)b[at] | (uint32)b[at + 1] << 8 | (uint32)b[at + 2] << 16
		| (uint32)b[at + 3] << 24;
}

// The multiplication copies v into all four bytes, alpha included: Grey(100) is 0x64646464. It
// needs v in 0 to 255, or the bytes carry into each other.
uint32 Grey(int v)
{
	return (uint32)v * 0x01010101u;
}

}  // namespace

TEST(BlitTest, EqualSizesCopyOrFade)
{
	const uint32 source[2] = {0x80FFFFFF, 0x12345678};
	uint32 target[2] = {0xFF000000, 0};
	Blit(false, source, 8, 2, 1, target, 8, 2, 1, 255);
	EXPECT_EQ(target[0], 0x80FFFFFFu);
	EXPECT_EQ(target[1], 0x12345678u);
	uint32 faded = 0xFF000000;
	// The rounding is down, not towards zero, which shows in the falling alpha: (128 - 255) x 128
	// / 256 = -63.5 becomes -64, and 255 - 64 = 0xBF. The rising colours get 127.5 cut to 0x7F.
	Blit(false, source, 8, 1, 1, &faded, 4, 1, 1, 128);
	// d + floor((s - d) x 128 / 256) per channel.
	EXPECT_EQ(faded, 0xBF7F7F7Fu);
	uint32 untouched = 5;
	Blit(true, source, 8, 1, 1, &untouched, 4, 1, 1, 0);
	EXPECT_EQ(untouched, 5u);
}

TEST(BlitTest, OtherSizesScaleBilinearly)
{
	const uint32 source[2] = {Grey(0), Grey(100)};
	uint32 target[4] = {};
	// A target pixel x samples source position x x 2 / 4. Pixel 1 falls at 0.5, halfway between 0
	// and 100; pixel 3 falls at 1.5, past the last source pixel, and takes that pixel's value.
	Blit(false, source, 8, 2, 1, target, 16, 4, 1, 255);
	EXPECT_EQ(target[1], Grey(50));
	EXPECT_EQ(target[3], Grey(100));
}

TEST(PixelFormatTest, ExpandAndPack)
{
	const uint8 bytes[3] = {0x11, 0x22, 0x33};
	uint32 word = 0;
	// The first byte lands in the low bits (blue) and the third in red. The last argument chooses
	// between alpha 0 and alpha 255.
	ExpandRGB24ToRGB32(bytes, &word, 1, false);
	EXPECT_EQ(word, 0x00332211u);
	ExpandRGB24ToRGB32(bytes, &word, 1, true);
	EXPECT_EQ(word, 0xFF332211u);

	// In place: six pixels of three bytes grow into six words of the same buffer.
	uint32 buffer[6] = {};
	uint8* raw = (uint8*)buffer;
	for (int i = 0; i < 18; i++)
		raw[i] = (uint8)(i + 1);
	// Source and target overlap: word 0 covers byte 3, the first byte of pixel 1, so a plain
	// front-to-back loop would destroy input it has yet to read. Pixel 5 comes from bytes 16, 17,
	// 18, hence 0x121110.
	ExpandRGB24ToRGB32(raw, buffer, 6, true);
	EXPECT_EQ(buffer[0], 0xFF030201u);
	EXPECT_EQ(buffer[5], 0xFF121110u);

	const uint32 words[5] = {0xAA112233, 0xBB445566, 0xCC778899, 0xDDAABBCC, 0xEE010203};
	// Exactly 15 bytes for five pixels, so a packer that stored a whole word for the last pixel
	// would write past the array.
	uint8 packed[15] = {};
	PackRGB32ToRGB24(words, packed, 5);
	const uint8 expected[15] = {0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77, 0xCC, 0xBB,
		0xAA, 3, 2, 1};
	for (int i = 0; i < 15; i++)
		EXPECT_EQ(packed[i], expected[i]) << i;
}

TEST(PixelFormatTest, FlipRows)
{
	uint32 rows[3] = {1, 2, 3};
	// The second argument is the row length in bytes. With an odd number of rows the middle one
	// stays where it is.
	FlipRowsVertically(rows, 4, 3);
	EXPECT_EQ(rows[0], 3u);
	EXPECT_EQ(rows[1], 2u);
	EXPECT_EQ(rows[2], 1u);
	// Rows longer than the fixed buffer take a heap row.
	std::vector<uint8> wide(2 * 6000);
	wide[0] = 7;
	wide[6000] = 9;
	FlipRowsVertically(wide.data(), 6000, 2);
	EXPECT_EQ(wide[0], 9);
	EXPECT_EQ(wide[6000], 7);
}

TEST(BMPTest, Write32StoresTheBottomRowFirst)
{
	const std::string path = TempPath("a.bmp");
	uint32 pixels[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
	ASSERT_TRUE(WriteBMP32(path.c_str(), 2, 2, pixels));
	// The rows are stored bottom up, but the caller's pixels must not be left flipped.
	EXPECT_EQ(pixels[0], 0xFF000001u);
	EXPECT_EQ(pixels[3], 0xFF000004u);
	const std::vector<uint8> file = ReadAll(path);
	// 14 bytes of file header, 40 of info header and 4 pixels of 4 bytes. Asserted, because the
	// reads below index up to byte 69.
	ASSERT_EQ(file.size(), 70u);
	EXPECT_EQ(file[0], 'B');
	EXPECT_EQ(file[1], 'M');
	EXPECT_EQ(Get32(file, 2), 70u);
	EXPECT_EQ(Get32(file, 10), 54u);
	EXPECT_EQ(Get32(file, 14), 40u);
	EXPECT_EQ(Get32(file, 18), 2u);
	EXPECT_EQ(Get32(file, 22), 2u);
	EXPECT_EQ(file[26], 1);
	EXPECT_EQ(file[28], 32);
	EXPECT_EQ(Get32(file, 30), 0u);
	EXPECT_EQ(Get32(file, 34), 16u);
	EXPECT_EQ(Get32(file, 38), 0u);
	// The pixel data starts with the first pixel of the bottom row and ends, 12 bytes later, with
	// the last pixel of the top row.
	EXPECT_EQ(Get32(file, 54), 0xFF000003u);
	EXPECT_EQ(Get32(file, 66), 0xFF000002u);
	remove(path.c_str());
}

TEST(BMPTest, Write24PadsRows)
{
	const std::string path = TempPath("b.bmp");
	const uint8 pixels[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
	ASSERT_TRUE(WriteBMP24(path.c_str(), 3, 1, pixels));
	const std::vector<uint8> file = ReadAll(path);
	// Three pixels take 9 bytes, and BMP rows are padded to a multiple of 4, so the row occupies
	// 12. The three padding bytes must be zero.
	ASSERT_EQ(file.size(), 54u + 12u);
	EXPECT_EQ(Get32(file, 34), 12u);
	EXPECT_EQ(Get32(file, 38), 2834u);
	EXPECT_EQ(Get32(file, 42), 2834u);
	EXPECT_EQ(file[28], 24);
	EXPECT_EQ(file[54 + 8], 9);
	EXPECT_EQ(file[54 + 9], 0);
	EXPECT_EQ(file[54 + 11], 0);
	remove(path.c_str());
}

TEST(BMPTest, WritersRefuseBadArgumentsAndUnwritablePaths)
{
	const uint32 pixel = 0;
	const std::string path = TempPath("c.bmp");
	EXPECT_FALSE(WriteBMP32(path.c_str(), 1, 1, nullptr));
	EXPECT_FALSE(WriteBMP32(path.c_str(), 0, 1, &pixel));
	EXPECT_FALSE(WriteBMP24(path.c_str(), 1, -1, &pixel));
	// The folder named here is never created, so opening the file fails.
	EXPECT_FALSE(WriteBMP32((TempPath("missing") + "/x.bmp").c_str(), 1, 1, &pixel));
}

TEST(BMPTest, ReadBackTopRowFirst)
{
	const std::string path = TempPath("d.bmp");
	const uint32 pixels[6] = {1, 2, 3, 4, 5, 6};
	ASSERT_TRUE(WriteBMP32(path.c_str(), 3, 2, pixels));
	void* bits = nullptr;
	int32 w = 0, h = 0, depth = 0;
	// The returned buffer belongs to the caller. The pixels are read through bits, so the buffer
	// is deleted only after the last read.
	PImageBuffer* image = ReadBMP(path.c_str(), &bits, &w, &h, &depth);
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(w, 3);
	EXPECT_EQ(h, 2);
	EXPECT_EQ(depth, 32);
	const uint32* words = (const uint32*)bits;
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(words[i], pixels[i]) << i;
	delete image;

	const std::string path24 = TempPath("e.bmp");
	const uint8 rgb[6] = {1, 2, 3, 4, 5, 6};
	ASSERT_TRUE(WriteBMP24(path24.c_str(), 1, 2, rgb));
	// Width and height may be null when the caller doesn't want them. The source rows are packed
	// at 3 bytes, while the rows read back keep the file's 4, so the second row starts at byte 4.
	image = ReadBMP(path24.c_str(), &bits, nullptr, nullptr, &depth);
	ASSERT_NE(image, nullptr);
	EXPECT_EQ(depth, 24);
	EXPECT_EQ(image->RowBytes(), 4);
	EXPECT_EQ(((const uint8*)bits)[4], 4);
	delete image;
	remove(path.c_str());
	remove(path24.c_str());
}

TEST(BMPTest, ReadRefusesDamagedFiles)
{
	EXPECT_EQ(ReadBMP(TempPath("none.bmp").c_str(), nullptr, nullptr, nullptr, nullptr), nullptr);
	// A pipe where an image is expected is refused at once, not waited on.
	const std::string pipe = TempPath("pipe.bmp");
	// Opening a pipe for reading normally blocks until a writer appears, and none ever does here,
	// so a reader that simply opened it would hang the test.
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
	EXPECT_EQ(ReadBMP(pipe.c_str(), nullptr, nullptr, nullptr, nullptr), nullptr);
	remove(pipe.c_str());
	const std::string path = TempPath("bad.bmp");
	const uint32 pixels[4] = {};
	ASSERT_TRUE(WriteBMP32(path.c_str(), 2, 2, pixels));
	std::vector<uint8> file = ReadAll(path);
	{
		std::vector<uint8> wrong = file;
		wrong[0] = 'X';
		// The temporary stream is destroyed at the end of the statement, which flushes and closes
		// the file before ReadBMP opens it.
		std::ofstream(path, std::ios::binary)
			.write((const char*)wrong.data(), (std::streamsize)wrong.size());
		EXPECT_EQ(ReadBMP(path.c_str(), nullptr, nullptr, nullptr, nullptr), nullptr);
	}
	{
		// Claims far more rows than the file holds.
		std::vector<uint8> tall = file;
		// The low byte of the height: 2 rows become 255, which would need 2040 bytes where the
		// file has 16.
		tall[22] = 0xFF;
		std::ofstream(path, std::ios::binary)
			.write((const char*)tall.data(), (std::streamsize)tall.size());
		EXPECT_EQ(ReadBMP(path.c_str(), nullptr, nullptr, nullptr, nullptr), nullptr);
	}
	{
		// Twenty bytes end inside the headers, before the width is complete.
		std::ofstream(path, std::ios::binary).write((const char*)file.data(), 20);
		EXPECT_EQ(ReadBMP(path.c_str(), nullptr, nullptr, nullptr, nullptr), nullptr);
	}
	remove(path.c_str());
}

TEST(BoxBlurTest, UniformRowKeepsItsLevelInTheMiddle)
{
	std::vector<uint32> row(10, Grey(100));
	std::vector<uint32> out(10, 0);
	BlurRows(out.data(), 10, row.data(), 10, 1, 10, 5);
	// Pixel 0 has only 3 pixels in its window, and floor(65536 / 3) = 21845 falls just short of a
	// third: 50 x 3 x 21845 x 2 = 6553500, whose bits from 16 up are 99 (0x63). Green and blue
	// drop to the even 98.
	EXPECT_EQ(out[0], 0x63636262u);
	// A full window holds 4 pixels, and 65536 / 4 is exact, so the level survives. The odd 101
	// below keeps its low bit in alpha and red only.
	EXPECT_EQ(out[4], 0x64646464u);
	std::vector<uint32> odd(10, Grey(101));
	BlurRows(out.data(), 10, odd.data(), 10, 1, 10, 5);
	EXPECT_EQ(out[4], 0x65656464u);
}

TEST(BoxBlurTest, EdgeCountsAndShrinkingWindows)
{
	// Pixels 0, 0, 240, 0, 0 with W = 4 (counts 3, 4, 4, 3, 2): every window but the last
	// holds the 240. Alpha and red: 120 x floor(65536 / c) x 2, bits 16-23; green and blue even.
	const std::vector<uint32> line = {0, 0, Grey(240), 0, 0};
	std::vector<uint32> out(5, 0);
	// The window of pixel i runs from i - 1 to i + 2, cut at the line's ends. It is therefore not
	// centred, and the last pixel sees only pixels 3 and 4.
	BlurRows(out.data(), 5, line.data(), 5, 1, 5, 4);
	EXPECT_EQ(out[0], 0x4F4F4E4Eu);
	EXPECT_EQ(out[1], 0x3C3C3C3Cu);
	EXPECT_EQ(out[2], 0x3C3C3C3Cu);
	EXPECT_EQ(out[3], 0x4F4F4E4Eu);
	EXPECT_EQ(out[4], 0u);
	// A window below 2 copies; one wider than the line shrinks to half of it.
	BlurRows(out.data(), 5, line.data(), 5, 1, 5, 1);
	EXPECT_EQ(out, line);
	std::vector<uint32> wide(5, 0), half(5, 0);
	// Half of a 5 pixel line is 2, the same half width that a window of 4 has, so both calls must
	// agree.
	BlurRows(wide.data(), 5, line.data(), 5, 1, 5, 50);
	BlurRows(half.data(), 5, line.data(), 5, 1, 5, 4);
	EXPECT_EQ(wide, half);
	// Columns blur the same way down.
	std::vector<uint32> column(5, 0);
	BlurColumns(column.data(), 1, line.data(), 1, 5, 1, 4);
	EXPECT_EQ(column, half);
}

TEST(BoxBlurTest, WideWindowsOnLongLinesKeepTheirLevel)
{
	// A window above 255 counts as 255 before it is compared with the line, so no sum holds more
	// than 254 pixels and the channels never carry into each other.
	for (int32 length : {256, 300, 600}) {
		// These lines are all longer than 255, so the cap decides and not the line length. In the
		// shortest, 256, the window of pixel 128 runs from 2 to 255 and just fits its 254 pixels.
		for (int32 window : {256, 400, 1000}) {
			const std::vector<uint32> line((size_t)length, Grey(250));
			std::vector<uint32> out((size_t)length, 0);
			BlurRows(out.data(), length, line.data(), length, 1, length, window);
			std::vector<uint32> capped((size_t)length, 0);
			BlurRows(capped.data(), length, line.data(), length, 1, length, 255);
			EXPECT_EQ(out, capped) << length << " " << window;
			// The middle window of 254 pixels: alpha and red 249, green and blue 248 (even).
			EXPECT_EQ(out[(size_t)length / 2], 0xF9F9F8F8u) << length << " " << window;
		}
	}
}

TEST(BoxBlurTest, BlockInPlaceMatchesTwoPasses)
{
	std::vector<uint32> block(6 * 5);
	for (size_t i = 0; i < block.size(); i++)
		block[i] = Grey((int)(i * 37 % 251));
	std::vector<uint32> rows(block.size()), expected(block.size());
	// The expected result is built first, since the in-place call overwrites its own input. Rows
	// go before columns, and the rounding of each pass makes that order matter.
	BlurRows(rows.data(), 6, block.data(), 6, 5, 6, 3);
	BlurColumns(expected.data(), 6, rows.data(), 6, 5, 6, 3);
	BlurBlock(block.data(), 6, block.data(), 6, 5, 6, 3);
	EXPECT_EQ(block, expected);
}

TEST(BoxBlurTest, BlurRectStaysInsideTheRect)
{
	std::vector<uint32> pixels(8 * 8, 0);
	pixels[3 * 8 + 3] = Grey(250);
	const PBitmap bitmap(PRect(0, 0, 8, 8), 4, pixels.data());
	std::vector<uint32> before = pixels;
	BlurRect(bitmap, PRect(2, 2, 5, 5), 0);
	EXPECT_EQ(pixels, before);
	// The rect is half open and covers pixels 2, 3 and 4. The pixel left of the bright one must
	// pick up some of it, while everything outside keeps its zero.
	BlurRect(bitmap, PRect(2, 2, 5, 5), 1);
	EXPECT_NE(pixels[3 * 8 + 2], 0u);
	for (int32 y = 0; y < 8; y++)
		for (int32 x = 0; x < 8; x++)
			if (x < 2 || x >= 5 || y < 2 || y >= 5) {
				EXPECT_EQ(pixels[(size_t)y * 8 + x], 0u) << x << "," << y;
			}
}

TEST(BoxBlurTest, DrawBlurredReplacesAndRadiusZeroBlends)
{
	std::vector<uint32> source(4 * 4, 0x80FFFFFF);
	std::vector<uint32> target(4 * 4, 0xFF000000);
	const PBitmap from(PRect(0, 0, 4, 4), 4, source.data());
	const PBitmap to(PRect(0, 0, 4, 4), 4, target.data());
	DrawBitmapBlurred(to, from, PRect(0, 0, 4, 4), 0);
	EXPECT_EQ(target[5], 0xFF808080u);
	// Only columns 0 and 1 are drawn again. With a radius the source's alpha 0x80 is stored as it
	// is instead of being blended to opaque.
	DrawBitmapBlurred(to, from, PRect(0, 0, 2, 4), 1);
	// Window 3 (half 1) over a uniform source keeps alpha and red; green and blue come out even.
	EXPECT_EQ(target[0], 0x80FFFEFEu);
	// A window of one pixel (the last of a line) halves and doubles, losing red's low bit.
	EXPECT_EQ(target[3 * 4 + 1], 0x80FEFEFEu);
	EXPECT_EQ(target[2], 0xFF808080u);
}

namespace {

// Field values for MakeBMP, not the layout in the file. The case table fills them by position, so
// the order of the members matters.
struct BMPHeader {
	int32 width;
	int32 height;
	int32 bits;
	int32 planes;
	uint32 compression;
	uint32 coloursUsed;
	uint32 headerSize;
};

// The inverse of Get32, low byte first. The vector must already hold at + 4 bytes.
void Put32(std::vector<uint8>& b, size_t at, uint32 v)
{
	for (int i = 0; i < 4; i++)
		b[at + i] = (uint8)(v >> (8 * i));
}

// A file with the header and dataBytes bytes of pixel data counting 0, 1, 2 ...
std::vector<uint8> MakeBMP(const BMPHeader& h, size_t dataBytes)
{
	// The palette gets real room, so a file with a huge colour count is refused for the count and
	// not for being short.
	std::vector<uint8> file(14 + h.headerSize + h.coloursUsed * 4 + dataBytes, 0);
	file[0] = 'B';
	file[1] = 'M';
	Put32(file, 2, (uint32)file.size());
	Put32(file, 10, 14 + h.headerSize + h.coloursUsed * 4);
	Put32(file, 14, h.headerSize);
	Put32(file, 18, (uint32)h.width);
	Put32(file, 22, (uint32)h.height);
	file[26] = (uint8)h.planes;
	file[28] = (uint8)h.bits;
	Put32(file, 30, h.compression);
	// With a 12 byte header and 24 data bytes the file has 50 bytes, and this write ends exactly
	// at the last one. Fewer data bytes would take it past the end.
	Put32(file, 46, h.coloursUsed);
	// The pixel data is written last and, behind a 12 byte header, overwrites the fields from
	// offset 26 on.
	const size_t start = file.size() - dataBytes;
	for (size_t i = 0; i < dataBytes; i++)
		file[start + i] = (uint8)i;
	return file;
}

}  // namespace

TEST(BMPTest, ReadChecksTheHeaderAgainstTheFile)
{
	const std::string path = TempPath("h.bmp");
	// Both readable shapes need 24 bytes: two rows of 12. Among the refused sizes, 0x80000000 has
	// no positive counterpart in 32 bits, and 0x10000 x 0x10000 x 4 is 2^34, which wraps to 0 in
	// 32-bit arithmetic and would slip past a length check made there.
	struct Case {
		BMPHeader header;
		size_t dataBytes;
		bool readable;
	} cases[] = {
		{{3, 2, 24, 1, 0, 0, 40}, 24, true},
		{{3, -2, 32, 1, 0, 0, 40}, 24, true},
		{{3, 2, 24, 1, 0, 0, 40}, 23, false},
		{{3, 2, 32, 1, 0, 0, 40}, 23, false},
		{{3, 2, 8, 1, 0, 0, 40}, 24, false},
		{{3, 2, 16, 1, 0, 0, 40}, 24, false},
		{{3, 2, 0, 1, 0, 0, 40}, 24, false},
		{{0, 2, 32, 1, 0, 0, 40}, 24, false},
		{{-3, 2, 32, 1, 0, 0, 40}, 24, false},
		{{3, 0, 32, 1, 0, 0, 40}, 24, false},
		{{3, (int32)0x80000000, 32, 1, 0, 0, 40}, 24, false},
		{{0x7FFFFFFF, 0x7FFFFFFF, 32, 1, 0, 0, 40}, 24, false},
		{{0x10000, 0x10000, 32, 1, 0, 0, 40}, 24, false},
		{{3, 2, 32, 0, 0, 0, 40}, 24, false},
		{{3, 2, 32, 1, 1, 0, 40}, 24, false},
		{{3, 2, 32, 1, 0, 100000, 40}, 24, false},
		{{3, 2, 32, 1, 0, 0, 12}, 24, false},
	};
	for (const Case& c : cases) {
		const std::vector<uint8> file = MakeBMP(c.header, c.dataBytes);
		std::ofstream(path, std::ios::binary)
			.write((const char*)file.data(), (std::streamsize)file.size());
		void* bits = nullptr;
		// Starting at -1 shows whether a refused file left the outputs alone.
		int32 w = -1, h = -1, depth = -1;
		PImageBuffer* image = ReadBMP(path.c_str(), &bits, &w, &h, &depth);
		EXPECT_EQ(image != nullptr, c.readable)
			<< c.header.width << "x" << c.header.height << "x" << c.header.bits;
		if (image == nullptr) {
			// Nothing is reported for a refused file.
			EXPECT_EQ(bits, nullptr);
			EXPECT_EQ(w, -1);
			continue;
		}
		EXPECT_EQ(w, 3);
		EXPECT_EQ(h, 2);
		EXPECT_EQ(depth, c.header.bits);
		const uint8* bytes = (const uint8*)bits;
		// The only readable case with a positive height is the 24-bit one. Its rows swap places
		// whole, so the top row starts with byte 12 and the file's padding bytes come along, as
		// byte 23 shows.
		if (c.header.height > 0) {
			// 24-bit rows are 12 bytes with their padding; the bottom row comes first in the file.
			EXPECT_EQ(image->RowBytes(), 12);
			EXPECT_EQ(bytes[0], 12);
			EXPECT_EQ(bytes[12], 0);
			EXPECT_EQ(bytes[23], 11);
		} else {
			// A top-down file is already top row first.
			EXPECT_EQ(bytes[0], 0);
			EXPECT_EQ(bytes[23], 23);
		}
		delete image;
	}
	remove(path.c_str());
}
