// Writes a 32-bit bitmap as an RGBA PNG file, for pictures of the controls that people look at.
#pragma once

#include <cstdio>
#include <vector>

#include <png.h>

#include "graphics/PBitmap.h"

// Writes the rows once the file is open; libpng's error path returns here through setjmp, so
// this function keeps no local that changes after it.
inline bool WritePngRows(FILE* file, const PBitmap& bitmap, int32 width, int32 height)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	if (png == nullptr)
		return false;
	png_infop info = png_create_info_struct(png);
	std::vector<png_byte> row((size_t)width * 4);
	if (info == nullptr || setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
		return false;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	const int32 stride = bitmap.Width();
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			const uint32 p = bitmap.Pixels()[(size_t)y * stride + x];
			row[(size_t)x * 4 + 0] = (png_byte)(p >> 16);
			row[(size_t)x * 4 + 1] = (png_byte)(p >> 8);
			row[(size_t)x * 4 + 2] = (png_byte)p;
			// The window shows every pixel opaque, whatever alpha the drawing left.
			row[(size_t)x * 4 + 3] = 255;
		}
		png_write_row(png, row.data());
	}
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return true;
}

// True when the whole file was written. The picture is the bitmap's top-left width x height
// pixels (the whole bitmap for 0).
inline bool WritePng(const PBitmap& bitmap, const char* path, int32 width = 0, int32 height = 0)
{
	const int32 w = width > 0 && width < bitmap.Width() ? width : bitmap.Width();
	const int32 h = height > 0 && height < bitmap.Height() ? height : bitmap.Height();
	if (bitmap.Pixels() == nullptr || w < 1 || h < 1)
		return false;
	FILE* file = fopen(path, "wb");
	if (file == nullptr)
		return false;
	const bool rows = WritePngRows(file, bitmap, w, h);
	return fclose(file) == 0 && rows;
}
