// The blitter's choice between the row copier and the bilinear scaler, and BMP reading and writing.
#include "PBlitter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "PImageScaler.h"
#include "PResample.h"
#include "PlatFile.h"

namespace {

// Moves 32-bit images between buffers, converts between 3- and 4-byte pixels, and loads and saves
// BMP files. Blit only decides: equal sizes go to the row copier, others to the scaler. Both file
// writers share WriteBMP, which builds the header and padded rows in memory, while ReadBMP checks
// the header against the file size before it allocates a PImageBuffer and fills it. Rows in memory
// run top first, so writing walks them backwards and reading flips a bottom-up file afterwards.
constexpr int32 kFlipBufferSize = 5120;
constexpr int32 kFileHeaderSize = 14;
constexpr int32 kInfoHeaderSize = 40;
// Header block read at once: the information header with room for a colour table and masks.
constexpr int32 kHeaderBlockSize = 1068;
// Larger images are refused before anything is allocated.
constexpr int32 kMaxDimension = 32768;
constexpr int64 kMaxImageBytes = (int64)1 << 30;

// BMP fields are little-endian; writing byte by byte works at any address and with any host byte
// order.
void Put16(uint8* p, uint32 v)
{
	p[0] = (uint8)v;
	p[1] = (uint8)(v >> 8);
}

void Put32(uint8* p, uint32 v)
{
	for (int32 i = 0; i < 4; i++)
		p[i] = (uint8)(v >> (8 * i));
}

uint32 Get16(const uint8* p)
{
	return (uint32)p[0] | (uint32)p[1] << 8;
}

uint32 Get32(const uint8* p)
{
	return (uint32)p[0] | (uint32)p[1] << 8 | (uint32)p[2] << 16 | (uint32)p[3] << 24;
}

// Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, 16 bytes.
int32 PaddedRowBytes(int32 width, int32 bitsPerPixel)
{
	return (int32)((((int64)width * bitsPerPixel + 31) / 32) * 4);
}

bool WriteBMP(const char* path, int32 width, int32 height, const void* pixels, int32 bitsPerPixel)
{
	if (path == nullptr || pixels == nullptr || width < 1 || height < 1)
		return false;
	// With sides of at most 32768 a 32-bit row is at most 131072 bytes and fits in int32, but row
	// bytes times height can still reach 2^32, hence the size check further down.
	if (width > kMaxDimension || height > kMaxDimension)
		return false;
	const int32 pixelBytes = bitsPerPixel / 8;
	// The caller's rows have no padding: 5 pixels of 24 bits are 15 bytes here and 16 in the file.
	const int32 sourceRow = width * pixelBytes;
	const int32 fileRow = PaddedRowBytes(width, bitsPerPixel);
	// The header holds the file size in 32 bits.
	if ((uint64)fileRow * (uint64)height > 0xFFFFFFFFu - 54)
		return false;
	const uint32 imageSize = (uint32)fileRow * (uint32)height;
	uint8 header[kFileHeaderSize + kInfoHeaderSize] = {};
	header[0] = 'B';
	header[1] = 'M';
	Put32(header + 2, imageSize + 54);
	Put32(header + 10, 54);
	Put32(header + 14, kInfoHeaderSize);
	Put32(header + 18, (uint32)width);
	// A positive height declares the rows bottom first, matching the loop below.
	Put32(header + 22, (uint32)height);
	Put16(header + 26, 1);
	Put16(header + 28, (uint32)bitsPerPixel);
	Put32(header + 34, imageSize);
	const uint32 density = bitsPerPixel == 24 ? 2834 : 0;
	Put32(header + 38, density);
	Put32(header + 42, density);

	// The whole file is laid out in memory and then replaces the old one in a single step.
	const size_t fileSize = sizeof(header) + (size_t)imageSize;
	std::unique_ptr<uint8[]> bytes(new (std::nothrow) uint8[fileSize]);
	if (!bytes)
		return false;
	memcpy(bytes.get(), header, sizeof(header));
	uint8* out = bytes.get() + sizeof(header);
	// The format stores the bottom row first; the caller's buffer is only read.
	for (int32 y = height - 1; y >= 0; y--) {
		const uint8* row = (const uint8*)pixels + (int64)y * sourceRow;
		memcpy(out, row, (size_t)sourceRow);
		// The padding is zeroed because the buffer came uninitialised from new.
		memset(out + sourceRow, 0, (size_t)(fileRow - sourceRow));
		out += fileRow;
	}
	return PlatReplaceFile(PlatToSystemPath(path).c_str(), bytes.get(), fileSize);
}

}  // namespace

void Blit(bool useSourceAlpha, const uint32* source, int32 sourceStride, int32 sourceWidth,
	int32 sourceHeight, uint32* destination, int32 destinationStride, int32 destinationWidth,
	int32 destinationHeight, int32 opacity)
{
	if (opacity < 1)
		return;
	if (sourceWidth == destinationWidth && sourceHeight == destinationHeight) {
		CopyImageRows(useSourceAlpha, opacity, source, sourceStride, sourceWidth, sourceHeight,
			destination, destinationStride, destinationWidth, destinationHeight);
		return;
	}
	// The scale factors below divide by these sizes.
	if (sourceWidth < 1 || sourceHeight < 1)
		return;
	// Opacity travels in the low eight bits of the flags, so it is capped: 300 becomes 255.
	const uint32 flags =
		(uint32)(opacity > 255 ? 255 : opacity) | (useSourceAlpha ? 0 : kScaleReplace);
	ScaleBilinear(source, sourceStride, sourceWidth, sourceHeight, flags, destination,
		destinationStride, destinationWidth, destinationHeight,
		(float)destinationWidth / (float)sourceWidth,
		(float)destinationHeight / (float)sourceHeight);
}

void FlipRowsVertically(void* pixels, int32 rowBytes, int32 rowCount)
{
	if (pixels == nullptr || rowBytes < 1 || rowCount < 2)
		return;
	// Rows of up to 5120 bytes, 1280 pixels of 32 bits, need no heap allocation.
	uint8 fixed[kFlipBufferSize];
	uint8* row = rowBytes <= kFlipBufferSize ? fixed : (uint8*)malloc((size_t)rowBytes);
	if (row == nullptr)
		return;
	uint8* bytes = (uint8*)pixels;
	// With 5 rows, 0 swaps with 4 and 1 with 3; the middle row stays.
	for (int32 i = 0; i < rowCount / 2; i++) {
		uint8* a = bytes + (int64)i * rowBytes;
		uint8* b = bytes + (int64)(rowCount - 1 - i) * rowBytes;
		memcpy(row, a, (size_t)rowBytes);
		memcpy(a, b, (size_t)rowBytes);
		memcpy(b, row, (size_t)rowBytes);
	}
	if (row != fixed)
		free(row);
}

void ExpandRGB24ToRGB32(const uint8* source, uint32* destination, int32 count, bool opaque)
{
	if (source == nullptr || destination == nullptr)
		return;
	const uint32 alpha = opaque ? 0xFF000000 : 0;
	auto expand = [&](int32 i) {
		const uint8* p = source + (int64)i * 3;
		destination[i] = alpha | (uint32)p[2] << 16 | (uint32)p[1] << 8 | p[0];
	};
	// In place the wider words would overwrite bytes not yet read going forwards.
	if ((const void*)source == (const void*)destination) {
		// Pixel 3 is read from bytes 9 to 11 and written to 12 to 15, so going backwards
		// overwrites only bytes already read.
		for (int32 i = count - 1; i >= 0; i--)
			expand(i);
	} else {
		for (int32 i = 0; i < count; i++)
			expand(i);
	}
}

void PackRGB32ToRGB24(const uint32* source, uint8* destination, int32 count)
{
	if (source == nullptr || destination == nullptr)
		return;
	// Writing never overtakes reading: word i starts at byte 4i, its packed pixel at byte 3i.
	for (int32 i = 0; i < count; i++) {
		const uint32 w = source[i];
		uint8* p = destination + (int64)i * 3;
		p[0] = (uint8)w;
		p[1] = (uint8)(w >> 8);
		p[2] = (uint8)(w >> 16);
	}
}

bool WriteBMP32(const char* path, int32 width, int32 height, const void* pixels)
{
	return WriteBMP(path, width, height, pixels, 32);
}

bool WriteBMP24(const char* path, int32 width, int32 height, const void* pixels)
{
	return WriteBMP(path, width, height, pixels, 24);
}

// fRowBytes is declared before fBits, so it is already set when the allocation size is computed;
// keep that order. A failed allocation leaves Bits() null, which the caller must test.
PImageBuffer::PImageBuffer(int32 width, int32 height, int32 bitsPerPixel) :
	fWidth(width),
	fHeight(height),
	fBitsPerPixel(bitsPerPixel),
	fRowBytes(PaddedRowBytes(width, bitsPerPixel)),
	fBits(new (std::nothrow) uint8[(size_t)fRowBytes * (size_t)height])
{
}

PImageBuffer* ReadBMP(const char* path, void** pixels, int32* width, int32* height,
	int32* bitsPerPixel)
{
	if (path == nullptr)
		return nullptr;
	// Opened through the platform so that only a regular file is read.
	int fd = -1;
	if (PlatOpenFile(PlatToSystemPath(path).c_str(), kPlatRead, kPlatMustExist, &fd) != kPlatOpened)
		return nullptr;
	FILE* file = fdopen(fd, "rb");
	if (file == nullptr) {
		// A failed fdopen does not take the descriptor over, so it is closed here; on success the
		// fclose below closes it.
		PlatCloseFile(fd);
		return nullptr;
	}
	PImageBuffer* image = nullptr;
	uint8 fileHeader[kFileHeaderSize];
	// Zeroed because a small file may end before the block is full.
	uint8 info[kHeaderBlockSize] = {};
	int64 fileSize = -1;
	if (fseek(file, 0, SEEK_END) == 0)
		fileSize = ftell(file);
	if (fileSize >= kFileHeaderSize + kInfoHeaderSize && fseek(file, 0, SEEK_SET) == 0
		&& fread(fileHeader, 1, kFileHeaderSize, file) == kFileHeaderSize && fileHeader[0] == 'B'
		&& fileHeader[1] == 'M') {
		const size_t infoBytes = fread(info, 1, kHeaderBlockSize, file);
		const uint32 headerSize = Get32(info);
		const int32 w = (int32)Get32(info + 4);
		const int32 h = (int32)Get32(info + 8);
		const uint32 planes = Get16(info + 12);
		const int32 bits = (int32)Get16(info + 14);
		const uint32 compression = Get32(info + 16);
		const uint32 coloursUsed = Get32(info + 32);
		// Uncompressed 24- or 32-bit images only (32-bit ones may declare bit-field masks).
		const bool headerOk = infoBytes >= (size_t)kInfoHeaderSize
			&& headerSize >= (uint32)kInfoHeaderSize && headerSize <= (uint32)kHeaderBlockSize
			&& planes == 1 && (bits == 24 || bits == 32)
			&& (compression == 0 || (compression == 3 && bits == 32)) && coloursUsed <= 256 && w > 0
			&& w <= kMaxDimension && h != 0 && h >= -kMaxDimension && h <= kMaxDimension;
		if (headerOk) {
			// The range check has already excluded the one int32 value whose negation overflows.
			const int32 rows = h < 0 ? -h : h;
			const int64 rowBytes = PaddedRowBytes(w, bits);
			const int64 imageBytes = rowBytes * rows;
			// Pixels follow a plain header at 14 + 40 = 54; a bit-field file with the 40-byte
			// header carries three 4-byte masks after it, giving 66.
			const int64 dataOffset = kFileHeaderSize + (int64)headerSize + (int64)coloursUsed * 4
				+ (compression == 3 && headerSize == (uint32)kInfoHeaderSize ? 12 : 0);
			// Both limits are tested before allocation, so a header that claims more pixels than
			// the file holds costs no memory.
			if (imageBytes <= kMaxImageBytes && dataOffset + imageBytes <= fileSize
				&& fseek(file, (long)dataOffset, SEEK_SET) == 0) {
				image = new PImageBuffer(w, rows, bits);
				if (image->Bits() == nullptr
					|| fread(image->Bits(), 1, (size_t)imageBytes, file) != (size_t)imageBytes) {
					delete image;
					image = nullptr;
				} else if (h > 0) {
					// Bottom-up files become top row first; top-down ones already are.
					FlipRowsVertically(image->Bits(), (int32)rowBytes, rows);
				}
			}
		}
	}
	fclose(file);
	// The outputs are written on success only, and *pixels points into the image, so it is valid
	// only until the image is deleted.
	if (image != nullptr) {
		if (pixels != nullptr)
			*pixels = image->Bits();
		if (width != nullptr)
			*width = image->Width();
		if (height != nullptr)
			*height = image->Height();
		if (bitsPerPixel != nullptr)
			*bitsPerPixel = image->BitsPerPixel();
	}
	return image;
}
