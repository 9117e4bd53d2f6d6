// Pins the faces of the logical fonts to fixed files so that text sizes match on every machine.
#pragma once

#include "PNativeFont.h"

inline constexpr const char* kDejaVuSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kLiberationMonoFile =
	"/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf";

inline void PinTestFonts()
{
	PNativeFont::SetFaceFile("Segoe UI", kDejaVuSansFile);
	PNativeFont::SetFaceFile("Tahoma", kDejaVuSansFile);
	PNativeFont::SetFaceFile("Arial", kDejaVuSansFile);
	PNativeFont::SetFaceFile("Courier", kLiberationMonoFile);
}
