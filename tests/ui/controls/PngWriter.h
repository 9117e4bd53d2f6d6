// Writes a 32-bit bitmap as an RGBA PNG file, for pictures of the controls that people look at.
#pragma once

#include <cstdio>
#include <vector>

#include <png.h>

#include "graphics/PBitmap.h"

// RGBA rows of width x height pixels into the open file; false when libpng fails.
inline bool WritePngRows(FILE* file, const png_byte* image, int32 width, int32 height)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
	if (info == nullptr || setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
		return false;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int32 y = 0; y < height; y++)
		png_write_row(png, image + (size_t)y * width * 4);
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
	// Every pixel opaque, as the window shows it whatever alpha the drawing left; made before
	// libpng's long jump can be taken, so that nothing with a destructor lives across it.
	std::vector<png_byte> image((size_t)w * h * 4);
	for (int32 y = 0; y < h; y++) {
		for (int32 x = 0; x < w; x++) {
			const uint32 p = bitmap.Pixels()[(size_t)y * stride + x];
			png_byte* out = &image[((size_t)y * w + x) * 4];
			out[0] = (png_byte)(p >> 16);
			out[1] = (png_byte)(p >> 8);
			out[2] = (png_byte)p;
			out[3] = 255;
		}
	}
	FILE* file = fopen(path, "wb");
	if (file == nullptr)
		return false;
	const bool written = WritePngRows(file, image.data(), w, h);
	return fclose(file) == 0 && written;
}
