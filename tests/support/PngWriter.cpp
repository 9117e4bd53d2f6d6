// The PNG writer of the tests' pictures, over libpng.
#include "PngWriter.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <png.h>

namespace {

// libpng reports an error by a long jump back to the setjmp here, so this function holds no
// object with a destructor and reads no local that changes after the setjmp; the caller owns
// the file, the structures and the row.
bool WriteImage(png_structp png, png_infop info, FILE* file, const PBitmap& bitmap, int32 width,
	int32 height, png_byte* row)
{
	if (setjmp(png_jmpbuf(png)))
		return false;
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
		png_write_row(png, row);
	}
	png_write_end(png, nullptr);
	return true;
}

}  // namespace

bool WritePng(const PBitmap& bitmap, const char* path, int32 width, int32 height)
{
	const int32 w = width > 0 && width < bitmap.Width() ? width : bitmap.Width();
	const int32 h = height > 0 && height < bitmap.Height() ? height : bitmap.Height();
	if (bitmap.Pixels() == nullptr || w < 1 || h < 1 || path == nullptr)
		return false;
	FILE* file = fopen(path, "wb");
	if (file == nullptr)
		return false;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
	std::vector<png_byte> row((size_t)w * 4);
	const bool written = info != nullptr && WriteImage(png, info, file, bitmap, w, h, row.data());
	png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
	return fclose(file) == 0 && written;
}
