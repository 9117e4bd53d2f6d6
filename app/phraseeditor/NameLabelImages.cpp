// A one-line text is drawn as the font manager's text surface blended at the text's whole-pixel
// position: the surface holds the block's coverage in alpha over the text's colour. That block,
// copied after the text is drawn once into a scratch bitmap, is what every later drawing blends.
#include "NameLabelImages.h"

#include <algorithm>
#include <cstring>

#include "graphics/PBitmapDraw.h"
#include "graphics/PFontManager.h"
#include "graphics/PPixelSpans.h"
#include "graphics/PText2.h"

namespace {

constexpr uint32 kBlack = 0xFF000000;
constexpr uint32 kWhite = 0xFFFFFFFF;

bool IsOneLine(const char* text)
{
	return strpbrk(text, "\r\n") == nullptr;
}

// Whether the image blended over the background leaves what was drawn over it.
bool Reproduces(const std::vector<uint32>& image, const std::vector<uint32>& drawn,
	uint32 background, int32 width)
{
	std::vector<uint32> row((size_t)width);
	for (size_t at = 0; at < image.size(); at += (size_t)width) {
		std::fill(row.begin(), row.end(), background);
		CopySpan(row.data(), &image[at], width, 1);
		if (!std::equal(row.begin(), row.end(), drawn.begin() + (ptrdiff_t)at))
			return false;
	}
	return true;
}

}  // namespace

const NameLabelImages::Image* NameLabelImages::_Find(PText2* text)
{
	const char* string = text->Text();
	const uint32 colour = text->Color();
	for (Image& image : fImages) {
		if (image.colour == colour && image.font == text->Font() && image.text == string) {
			image.used = ++fUses;
			return &image;
		}
	}
	if (text->Angle() != 0 || string[0] == '\0')
		return nullptr;
	// The block the text object draws its line as.
	PFontManager* manager = PFontManager::Get();
	int32 width = 0, height = 0;
	manager->GetStringWidth(string, (int32)strlen(string), text->Font(), &width, &height);
	if (width < 1 || height < 1)
		return nullptr;
	if (!manager->LockSurface())
		return nullptr;
	// The text surface keeps the block of the last text drawn, under the lock held here. The text
	// goes over black and over white: the block is the image only when blending it over each
	// gives what the drawing gave, which a block left from other text (the text manager draws
	// nothing it cannot decode) never does unless it is wholly transparent and so draws nothing.
	const size_t size = (size_t)width * height;
	std::vector<uint32> pixels(size, 0);
	std::vector<uint32> drawn[2] = {std::vector<uint32>(size, kBlack),
		std::vector<uint32>(size, kWhite)};
	const int32 columns = std::min(width, PFontManager::kSurfaceWidth);
	const int32 rows = std::min(height, PFontManager::kSurfaceHeight);
	for (int32 pass = 0; pass < 2; pass++) {
		const PBitmap bitmap(PRect(0, 0, (float)width, (float)height), 4, drawn[pass].data());
		(void)text->Draw(&bitmap, PPoint(0, 0));
		if (pass > 0)
			continue;
		const uint32* surface = manager->SurfacePixels();
		for (int32 y = 0; y < rows; y++) {
			memcpy(&pixels[(size_t)y * width], surface + (int64)y * PFontManager::kSurfaceWidth,
				sizeof(uint32) * columns);
		}
	}
	manager->UnlockSurface();
	if (!Reproduces(pixels, drawn[0], kBlack, width)
		|| !Reproduces(pixels, drawn[1], kWhite, width))
		return nullptr;

	Image* slot = nullptr;
	if ((int32)fImages.size() < fKept)
		slot = &fImages.emplace_back();
	else {
		slot = &*std::min_element(fImages.begin(), fImages.end(),
			[](const Image& a, const Image& b) { return a.used < b.used; });
	}
	slot->text = string;
	slot->font = text->Font();
	slot->colour = colour;
	slot->width = width;
	slot->height = height;
	slot->used = ++fUses;
	slot->pixels = std::move(pixels);
	return slot;
}

void NameLabelImages::Draw(const PBitmap* target, PText2* text, PPoint where)
{
	if (target == nullptr || text == nullptr || text->Font() == nullptr)
		return;
	const Image* image = IsOneLine(text->Text()) ? _Find(text) : nullptr;
	if (image == nullptr) {
		(void)text->Draw(target, where);
		return;
	}
	const float x = (float)(int32)where.x;
	const float y = (float)(int32)where.y;
	const PBitmap source(PRect(0, 0, (float)image->width, (float)image->height), 4,
		const_cast<uint32*>(image->pixels.data()));
	(void)DrawBitmap(target, &source,
		PRect(x, y, x + (float)image->width, y + (float)image->height), 1);
}
