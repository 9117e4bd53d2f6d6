// The song editor's toolbar icons as a test finds them on a captured picture of the real program.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/AppDriver.h"
#include "app/inspectors/ToolbarIcons.h"
#include "graphics/PBitmap.h"

// The centre of the place on the picture that shows the toolbar icon as the program draws it
// (its opaque pixels, each channel within a few steps); (-1, -1) when the picture shows none.
inline void FindToolbarIcon(const ScreenPicture& picture, int32_t icon, int32_t* centreX,
	int32_t* centreY)
{
	*centreX = *centreY = -1;
	const PBitmap* bitmap = ToolbarIconBitmap(icon);
	if (bitmap == nullptr)
		return;
	const int32_t width = bitmap->Width(), height = bitmap->Height();
	std::vector<std::array<int32_t, 3>> opaque;
	for (int32_t y = 0; y < height; y++)
		for (int32_t x = 0; x < width; x++) {
			const uint32_t pixel = bitmap->Pixels()[y * width + x];
			if ((pixel >> 24) == 0xFF)
				opaque.push_back({x, y, (int32_t)(pixel & 0xFFFFFF)});
		}
	const auto near = [](uint32_t a, uint32_t b) {
		for (int32_t shift : {0, 8, 16})
			if (std::abs((int32_t)((a >> shift) & 0xFF) - (int32_t)((b >> shift) & 0xFF)) > 6)
				return false;
		return true;
	};
	for (int32_t top = 0; top + height <= picture.height; top++)
		for (int32_t left = 0; left + width <= picture.width; left++) {
			size_t matched = 0;
			for (; matched < opaque.size(); matched++) {
				const auto& [x, y, colour] = opaque[matched];
				if (!near(picture.At(left + x, top + y), (uint32_t)colour))
					break;
			}
			if (!opaque.empty() && matched == opaque.size()) {
				*centreX = left + width / 2;
				*centreY = top + height / 2;
				return;
			}
		}
}
