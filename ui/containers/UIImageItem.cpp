// The image row: drawing, preferred size and its own drag image.
#include "UIImageItem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"

#include "UIList.h"

// Draws a row with an optional image and a text after it, over a fill chosen by the selection
// state. CalcPreferredSize sets both the row's size and the text's top offset, so it has to run
// before Draw for the text to sit right. ImageRect places the image for Draw and MakeDragImage
// alike, which keeps the drag's hot spot in step with the screen. An image given to the
// constructor is stored without copying.
UIImageItem::UIImageItem(const char* text, PBitmap* image, bool owned, float verticalAlignment) :
	UIListItem(nullptr),
	fText(new PText2(text != nullptr ? text : "", nullptr, 0xFF000000)),
	fTextColor(0, 0, 0),
	fSelectedTextColor(0, 0, 0),
	fBackground(0xFFFFFFFF),
	fSelection(0xFFD2D2D2),
	fTextTop(0),
	fImage(image),
	fImageOwned(owned),
	fAlignment(verticalAlignment)
{
	SetFlags(Flags() | UI_FLAG_DRAWS | 0x40000 | 0x80000 | 0x100000 | 0x200000);
}

UIImageItem::~UIImageItem()
{
	_FreeImage();
	delete fText;
}

// An owned image must have pixels from malloc and a view from new, since that is how they are
// freed here. The pointer is cleared either way.
void UIImageItem::_FreeImage()
{
	if (fImage != nullptr && fImageOwned) {
		free(fImage->Pixels());
		delete fImage;
	}
	fImage = nullptr;
}

const char* UIImageItem::Text() const
{
	return fText->Text();
}

void UIImageItem::SetText(const char* text)
{
	fText->SetText(text != nullptr ? text : "");
	// Only a row that sizes itself to its text resizes here; the list then drops its old
	// placement, measures and lays out, in that order.
	if ((Flags() & 0x3000) != 0) {
		int32 w = 0, h = 0;
		fText->GetRotatedSize(&w, &h);
		CalcPreferredSize();
		ResizeTo((Flags() & 0x1000) != 0 ? (float)w : Frame().Width(),
			(Flags() & 0x2000) != 0 ? (float)h : Frame().Height(), true);
		if (UIList* list = List()) {
			list->InvalidatePlacement();
			list->CalcSizeLimits(false);
			float pw, ph;
			list->GetPreferredSize(&pw, &ph);
			list->Layout(pw, ph, true);
		}
	}
	Invalidate(false);
}

PBitmap* UIImageItem::Image(bool* owned, float* verticalAlignment) const
{
	if (owned != nullptr)
		*owned = fImageOwned;
	if (verticalAlignment != nullptr)
		*verticalAlignment = fAlignment;
	return fImage;
}

void UIImageItem::SetImage(PBitmap* image, bool adopt, float verticalAlignment)
{
	// Must come before the owned flag changes, because the old flag decides whether the old image
	// is freed.
	_FreeImage();
	fImageOwned = adopt;
	fAlignment = verticalAlignment;
	if (image == nullptr || adopt) {
		fImage = image;
		return;
	}
	// A copy of the view with pixels of its own (not owned: the owned flag stays as given).
	const size_t bytes = image->ByteSize() > 0 ? (size_t)image->ByteSize() : 0;
	void* pixels = bytes > 0 ? malloc(bytes) : nullptr;
	if (pixels != nullptr && image->Pixels() != nullptr)
		memcpy(pixels, image->Pixels(), bytes);
	fImage = new PBitmap(image->Frame(), image->Bounds(), image->BytesPerPixel(), pixels);
}

void UIImageItem::SetColors(PColor text, PColor selectedText, uint32 background, uint32 selection)
{
	fTextColor = text;
	fSelectedTextColor = selectedText;
	fBackground = background;
	fSelection = selection;
}

// With the fallback spacing of 12 and 12, a row at level 2 starts at 12 + 12 * 2 = 36.
float UIImageItem::_TextStart() const
{
	float content = 12, level = 12;
	if (List() != nullptr)
		List()->GetSpacing(&content, &level, nullptr);
	return content + level * (float)Level();
}

PRect UIImageItem::ImageRect() const
{
	if (fImage == nullptr)
		return PRect();
	const PRect bounds = fImage->Bounds();
	// An alignment of 0 is top, 0.5 middle and 1 bottom: an image 20 high in a row of 40 at 0.5
	// gets top 10. The result is kept at 1 or more.
	float top = std::floor(fAlignment * (Frame().Height() - bounds.Height()));
	if (top < 1)
		top = 1;
	const float T = _TextStart();
	return PRect(T, top, T + bounds.Width(), top + bounds.Height());
}

void UIImageItem::Draw(PBitmap* bitmap)
{
	const PRect R = RowRect();
	if (!IsSelected()) {
		if (fBackground != 0)
			FillRect(bitmap, R, 1, fBackground);
	} else if (fSelection != 0)
		FillRect(bitmap, R, 1, fSelection);
	float start = _TextStart();
	const PPoint at = Frame().LeftTop();
	if (fImage != nullptr) {
		DrawBitmap(bitmap, fImage, ImageRect().OffsetBy(at.x, at.y), 1);
		start += fImage->Bounds().Width() + 10;
	}
	fText->SetColor((IsSelected() ? fSelectedTextColor : fTextColor).ToARGB());
	fText->Draw(bitmap, at + PPoint(start, fTextTop));
}

void UIImageItem::CalcPreferredSize()
{
	int32 tw = 0, th = 0;
	fText->GetRotatedSize(&tw, &th);
	float L = 0;
	if (PFont* font = fText->Font()) {
		int32 ascent = 0, descent = 0, leading = 0;
		font->GetHeight(&ascent, &descent, &leading);
		L = (float)(ascent - descent + leading);
	}
	// In a list the row takes the full content width; alone, it is as wide as its text.
	const float width =
		List() != nullptr ? List()->GetContentRect(nullptr, nullptr).Width() : (float)tw;
	// For a text 15 high and L = 15, the height is 15 + 1 + 6 = 22 and the text top is 1 + 3 = 4.
	// An image 30 high raises the row to 32.
	float height = (float)th + 1 + std::floor(0.4f * L);
	if (fImage != nullptr && fImage->Bounds().Height() + 2 > height)
		height = fImage->Bounds().Height() + 2;
	fTextTop = 1 + std::floor(0.2f * L);
	SetPreferredSize(width, height);
	SetSizing(width, width, height, height, -4, 0);
}

// Lends the row's own pixels, so the image must outlive the drag. A press at (40, 15) on an image
// placed at (36, 10) gives hot spot (4, 5); a press outside the image uses its centre. Without an
// image the outputs stay untouched.
bool UIImageItem::MakeDragImage(PBitmap* image, bool* ownsPixels, PPoint* hotSpot, PPoint point)
{
	if (fImage == nullptr)
		return false;
	*image = *fImage;
	*ownsPixels = false;
	PRect place = ImageRect().OffsetBy(Frame().left, Frame().top);
	if (place.Contains(point))
		*hotSpot = point - place.LeftTop();
	else
		*hotSpot = PPoint(std::floor(place.Width() / 2), std::floor(place.Height() / 2));
	return true;
}
