// Block moves between raw 32-bit pixel buffers, pixel-format conversions and BMP files.
#pragma once

#include <memory>

#include "PTypes.h"

// Equal sizes copy 1:1 (blending by the source alpha when asked), other sizes scale bilinearly.
// Strides are in bytes; an opacity below 1 draws nothing.
void Blit(bool useSourceAlpha, const uint32* source, int32 sourceStride, int32 sourceWidth,
	int32 sourceHeight, uint32* destination, int32 destinationStride, int32 destinationWidth,
	int32 destinationHeight, int32 opacity);

// Exchanges row i with row count - 1 - i.
void FlipRowsVertically(void* pixels, int32 rowBytes, int32 rowCount);
// Three bytes b0, b1, b2 a pixel become (A << 24) | (b2 << 16) | (b1 << 8) | b0, A 0xFF when
// opaque else 0; source and destination may be the same buffer.
void ExpandRGB24ToRGB32(const uint8* source, uint32* destination, int32 count, bool opaque);
// The low three bytes of every word, one pixel after the other.
void PackRGB32ToRGB24(const uint32* source, uint8* destination, int32 count);

// Uncompressed BMP files from top-row-first pixels (24-bit rows packed at 3 bytes a pixel).
// False for null pixels, an empty size, or a file that could not be written completely; the
// file is written beside its final name and moved there only once complete.
[[nodiscard]] bool WriteBMP32(const char* path, int32 width, int32 height, const void* pixels);
[[nodiscard]] bool WriteBMP24(const char* path, int32 width, int32 height, const void* pixels);

// An image read from a file: its rows top first, each RowBytes() long.
class PImageBuffer {
public:
	PImageBuffer(int32 width, int32 height, int32 bitsPerPixel);

	int32 Width() const { return fWidth; }
	int32 Height() const { return fHeight; }
	int32 BitsPerPixel() const { return fBitsPerPixel; }
	// 32-bit rows are width x 4 bytes; 24-bit rows are padded to a multiple of 4.
	int32 RowBytes() const { return fRowBytes; }
	int64 ByteSize() const { return (int64)fRowBytes * fHeight; }
	uint8* Bits() const { return fBits.get(); }

private:
	int32 fWidth;
	int32 fHeight;
	int32 fBitsPerPixel;
	int32 fRowBytes;
	std::unique_ptr<uint8[]> fBits;
};

// Reads an uncompressed 24- or 32-bit BMP file. Null when the file cannot be read or its header
// does not describe an image the file holds. The caller deletes the result; outputs (each may
// be null) are the pixels, width, height and bits per pixel.
PImageBuffer* ReadBMP(const char* path, void** pixels, int32* width, int32* height,
	int32* bitsPerPixel);
