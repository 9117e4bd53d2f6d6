// Labels drawn again and again (the phrase names of a piano roll, the names of the song view's
// rows) as images: each label's text is laid out and rendered once, and every later drawing of
// the same text in the same font and colour blends the kept image, which leaves the pixels the
// text object's own drawing leaves.
#pragma once

#include <string>
#include <vector>

#include "graphics/PBitmap.h"

class PFont;
class PText2;

class NameLabelImages {
public:
	// Labels kept by default; the one used longest ago makes room for a new one.
	static constexpr int32 kKept = 16;

	explicit NameLabelImages(int32 kept = kKept) : fKept(kept) {}

	// Draws the text object at where as PText2::Draw does. Text of more than one line is drawn
	// by the text object itself.
	void Draw(const PBitmap* target, PText2* text, PPoint where);

private:
	struct Image {
		std::string text;
		const PFont* font = nullptr;
		uint32 colour = 0;
		int32 width = 0;
		int32 height = 0;
		uint64 used = 0;
		std::vector<uint32> pixels;
	};

	const Image* _Find(PText2* text);

	int32 fKept;
	std::vector<Image> fImages;
	uint64 fUses = 0;
};
