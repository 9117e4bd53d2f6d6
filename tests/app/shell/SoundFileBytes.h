// Sound files made in memory for the import tests: stereo frames at half scale, as WAV or AIFF.
#pragma once

#include <string>

#include "framework/PTypes.h"

namespace soundfiles {

// The files' frame rate.
constexpr int32 kFileRate = 48000;

inline void PutLittle(std::string* out, uint32 value, int32 bytes)
{
	for (int32 i = 0; i < bytes; i++)
		out->push_back((char)((value >> (8 * i)) & 0xFF));
}

inline void PutBig(std::string* out, uint32 value, int32 bytes)
{
	for (int32 i = bytes - 1; i >= 0; i--)
		out->push_back((char)((value >> (8 * i)) & 0xFF));
}

// A stereo file of frames at half scale, as WAV or AIFF of 16 or 24 bits.
inline std::string SoundFileBytes(bool aiff, int32 bits, int32 frames)
{
	const int32 width = bits / 8;
	const uint32 half = 1u << (bits - 2);
	std::string data;
	for (int32 i = 0; i < 2 * frames; i++) {
		if (aiff)
			PutBig(&data, half, width);
		else
			PutLittle(&data, half, width);
	}
	std::string file;
	if (!aiff) {
		file = "RIFF";
		PutLittle(&file, (uint32)(36 + data.size()), 4);
		file += "WAVEfmt ";
		PutLittle(&file, 16, 4);
		PutLittle(&file, 1, 2);
		PutLittle(&file, 2, 2);
		PutLittle(&file, kFileRate, 4);
		PutLittle(&file, (uint32)(kFileRate * 2 * width), 4);
		PutLittle(&file, (uint32)(2 * width), 2);
		PutLittle(&file, (uint32)bits, 2);
		file += "data";
		PutLittle(&file, (uint32)data.size(), 4);
		return file + data;
	}
	std::string common;
	PutBig(&common, 2, 2);
	PutBig(&common, (uint32)frames, 4);
	PutBig(&common, (uint32)bits, 2);
	// 48000 as an 80-bit extended number.
	PutBig(&common, 16383 + 15, 2);
	PutBig(&common, 0xBB800000, 4);
	PutBig(&common, 0, 4);
	file = "FORM";
	PutBig(&file, (uint32)(4 + 8 + common.size() + 16 + data.size()), 4);
	file += "AIFFCOMM";
	PutBig(&file, (uint32)common.size(), 4);
	file += common;
	file += "SSND";
	PutBig(&file, (uint32)(8 + data.size()), 4);
	PutBig(&file, 0, 4);
	PutBig(&file, 0, 4);
	return file + data;
}

}  // namespace soundfiles
