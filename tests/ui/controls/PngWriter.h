// Writes a 32-bit bitmap as an RGBA PNG file, for pictures of the controls that people look at.
#pragma once

#include <cstdio>
#include <vector>

#include <png.h>

#include "graphics/PBitmap.h"

// libpng reports failure by a long jump: the rows are made before it, and nothing this function
// changes after the jump point is read after a jump (GCC 12 at -O3 cannot compile the other way).
inline bool WritePngRows(FILE* file, const std::vector<png_byte>& rows, png_uint_32 width,
	png_uint_32 height)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	if (png == nullptr)
		return false;
	png_infop info = png_create_info_struct(png);
	if (info == nullptr || setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
		return false;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (png_uint_32 y = 0; y < height; y++)
		png_write_row(png, const_cast<png_bytep>(rows.data() + (size_t)y * width * 4));
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return true;
}

// True when the whole file was written. The picture is the bitmap's top-left width x height
// pixels (the whole bitmap for 0).
inline bool WritePng(const PBitmap& bitmap, const char* path, int32 width = 0, int32 height = 0)
{
	const int32 stride = bitmap.Width();
	const int32 w = width > 0 && width < bitmap.Width() ? width : bitmap.Width();
	const int32 h = height > 0 && height < bitmap.Height() ? height : bitmap.Height();
	if (bitmap.Pixels() == nullptr || w < 1 || h < 1)
		return false;
	std::vector<png_byte> rows((size_t)w * (size_t)h * 4);
	for (int32 y = 0; y < h; y++) {
		for (int32 x = 0; x < w; x++) {
			const uint32 p = bitmap.Pixels()[(size_t)y * stride + x];
			png_byte* out = &rows[((size_t)y * w + x) * 4];
			out[0] = (png_byte)(p >> 16);
			out[1] = (png_byte)(p >> 8);
			out[2] = (png_byte)p;
			// The window shows every pixel opaque, whatever alpha the drawing left.
			out[3] = 255;
		}
	}
	FILE* file = fopen(path, "wb");
	if (file == nullptr)
		return false;
	const bool written = WritePngRows(file, rows, (png_uint_32)w, (png_uint_32)h);
	return fclose(file) == 0 && written;
}
