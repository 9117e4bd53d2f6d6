// The element that shows a fixed 32-bit picture at an offset inside its frame, blended by the
// picture's alpha; its size stays that of the frame it was built with.
#pragma once

#include <memory>

#include "UIElement.h"
#include "UIRasterImage.h"

class UIRasterGraphics : public UIElement {
public:
	// See UIRasterImage for how the pixels are taken over.
	UIRasterGraphics(PRect frame, const char* name, const uint32* pixels, int32 width, int32 height,
		bool share, PPoint offset, PRect sourceRect, int32 targetWidth, int32 targetHeight,
		bool colourKey, uint32 keyColour);
	~UIRasterGraphics() override;

	void Draw(PBitmap* target) override;
	void CalcPreferredSize() override;

	const PBitmap* Image() const { return fImage.Bitmap(); }

private:
	PPoint fOffset;
	UIRasterImage fImage;
	float fPreferredWidth;
	float fPreferredHeight;
};
