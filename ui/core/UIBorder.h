// The toolkit's frame element: lines along the edges of its frame around one child kept inset by
// the border's thickness, or a stack of parallel lines used as a separator rule.
#pragma once

#include <vector>

#include "framework/PColor.h"

#include "UIElement.h"

// The layout mode of a framing border: only UIBorder understands it.
constexpr int32 UI_LAYOUT_BORDER = 202;

class UIBorder : public UIElement {
public:
	// Kind 0: n-pixel bands in one plain colour.
	UIBorder(PRect frame, const char* name, int32 n, PColor colour);
	// Kind 1: n rings with one colour per side.
	UIBorder(PRect frame, const char* name, int32 n, PColor left, PColor top, PColor right,
		PColor bottom);
	// Kind 2: n rings, entry i of each side's list for ring i (0 outermost). The lists are
	// copied; each must hold n colours.
	UIBorder(PRect frame, const char* name, int32 n, const PColor* left, const PColor* top,
		const PColor* right, const PColor* bottom);
	// Kind 3: n lines stacked from the top (orientation 0) or the left edge; overlay, when it
	// belongs to the border's window, is drawn over the lines inside the frame (not owned).
	UIBorder(PRect frame, const char* name, int32 n, int32 orientation, const PColor* lines,
		float startInset, float endInset, UIElement* overlay);
	~UIBorder() override;

	void Draw(PBitmap* target) override;
	void Layout(float width, float height, bool invalidate) override;
	void CalcSizeLimits(bool recursive) override;

	int32 Kind() const { return fKind; }
	int32 LineCount() const { return fCount; }

private:
	void _Init(int32 kind, int32 n);

	int32 fKind = 0;
	int32 fCount = 0;
	PColor fColor;
	PColor fSides[4];  // left, top, right, bottom
	std::vector<PColor> fLists[4];
	int32 fOrientation = 0;
	float fStartInset = 0;
	float fEndInset = 0;
	std::vector<PColor> fLines;
	UIElement* fOverlay = nullptr;
};
