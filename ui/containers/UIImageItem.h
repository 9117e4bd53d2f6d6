// A row that shows an image followed by a text, and drags its image instead of a picture of the
// whole row.
#pragma once

#include "framework/PColor.h"

#include "UIListItem.h"

class PText2;

class UIImageItem : public UIListItem {
public:
	// owned: the row frees the image (pixels and view) when it is replaced or the row goes.
	UIImageItem(const char* text, PBitmap* image, bool owned, float verticalAlignment);
	~UIImageItem() override;

	void Draw(PBitmap* bitmap) override;
	void CalcPreferredSize() override;
	bool MakeDragImage(PBitmap* image, bool* ownsPixels, PPoint* hotSpot, PPoint point) override;

	const char* Text() const;
	void SetText(const char* text);
	PBitmap* Image(bool* owned, float* verticalAlignment) const;
	void SetImage(PBitmap* image, bool adopt, float verticalAlignment);
	void SetColors(PColor text, PColor selectedText, uint32 background, uint32 selection);
	// The image's place relative to the row frame's left-top.
	PRect ImageRect() const;

private:
	void _FreeImage();
	float _TextStart() const;

	PText2* fText;
	PColor fTextColor;
	PColor fSelectedTextColor;
	uint32 fBackground;
	uint32 fSelection;
	float fTextTop;
	PBitmap* fImage;
	bool fImageOwned;
	float fAlignment;
};
