// The phrase name labels of a piano roll as images: each label's text is laid out and rendered
// once, and every later drawing of the same text in the same colour blends the kept image, which
// leaves the pixels the text object's own drawing leaves.
#pragma once

#include <string>
#include <vector>

#include "graphics/PBitmap.h"

class PText2;

class NameLabelImages {
public:
	// Labels kept; the one used longest ago makes room for a new one.
	static constexpr int32 kKept = 16;

	// Draws the text object at where as PText2::Draw does. Text of more than one line is drawn
	// by the text object itself.
	void Draw(const PBitmap* target, PText2* text, PPoint where);

private:
	struct Image {
		std::string text;
		uint32 colour = 0;
		int32 width = 0;
		int32 height = 0;
		uint64 used = 0;
		std::vector<uint32> pixels;
	};

	const Image* _Find(PText2* text);

	std::vector<Image> fImages;
	uint64 fUses = 0;
};
