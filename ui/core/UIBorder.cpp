// The border element: its drawing, the placing of its framed child and its size needs.
#include "UIBorder.h"

#include <algorithm>

#include "graphics/PBitmap.h"

#include "UIPanelDrawing.h"
#include "UIToolkitServices.h"
#include "UIWindow.h"

namespace {

// Draws lines along the edges of a frame, or a stack of parallel lines, and fits one child inside.
// Each constructor sets the kind through _Init and fills the colour fields that Draw reads for
// that kind. CalcSizeLimits works outward, adding the line count on both sides of the child's
// needs, and Layout works inward, taking the same amount off; the two insets must stay equal.
// Child 0 alone takes part.
constexpr uint32 kBorderFlags = UI_FLAG_DRAWS;

// A null pointer or a count of 0 gives an empty list, which callers detect by its size.
std::vector<PColor> CopyList(const PColor* colours, int32 n)
{
	return colours != nullptr && n > 0 ? std::vector<PColor>(colours, colours + n)
									   : std::vector<PColor>();
}

}  // namespace

UIBorder::UIBorder(PRect frame, const char* name, int32 n, PColor colour) :
	UIElement(frame, name, kBorderFlags, 1, 4096, 1, 4096, 0, 0)
{
	_Init(kBorderBands, n);
	fColor = colour;
}

UIBorder::UIBorder(PRect frame, const char* name, int32 n, PColor left, PColor top, PColor right,
	PColor bottom) :
	UIElement(frame, name, kBorderFlags, 1, 4096, 1, 4096, 0, 0)
{
	_Init(kBorderRings, n);
	fSides[0] = left;
	fSides[1] = top;
	fSides[2] = right;
	fSides[3] = bottom;
}

UIBorder::UIBorder(PRect frame, const char* name, int32 n, const PColor* left, const PColor* top,
	const PColor* right, const PColor* bottom) :
	UIElement(frame, name, kBorderFlags, 1, 4096, 1, 4096, 0, 0)
{
	_Init(kBorderRingLists, n);
	fLists[0] = CopyList(left, fCount);
	fLists[1] = CopyList(top, fCount);
	fLists[2] = CopyList(right, fCount);
	fLists[3] = CopyList(bottom, fCount);
	// A missing list draws nothing rather than reading what is not there.
	for (const std::vector<PColor>& list : fLists) {
		// Once fCount is 0 it stays so: with n = 3 and a null right list, right sets it to 0, and
		// bottom, holding 3, differs from 0 and sets it again. The inset becomes 0 too, so the
		// child fills the frame.
		if ((int32)list.size() != fCount)
			fCount = 0;
	}
}

UIBorder::UIBorder(PRect frame, const char* name, int32 n, int32 orientation, const PColor* lines,
	float startInset, float endInset, UIElement* overlay) :
	UIElement(frame, name, kBorderFlags, 1, 4096, 1, 4096, 0, 0)
{
	_Init(kBorderLineStack, n);
	fOrientation = orientation;
	fLines = CopyList(lines, fCount);
	fStartInset = startInset;
	fEndInset = endInset;
	fOverlay = overlay;
	// Must follow _Init, which has just set UI_LAYOUT_BORDER; with this mode Layout returns at
	// once and CalcSizeLimits adds no inset.
	SetLayoutMode(UI_LAYOUT_NONE);
}

// Runs before any list is copied, because the constructors pass the corrected fCount to CopyList.
void UIBorder::_Init(int32 kind, int32 n)
{
	fKind = kind;
	// A negative count frames nothing.
	fCount = n > 0 ? n : 0;
	SetLayoutMode(UI_LAYOUT_BORDER);
}

UIBorder::~UIBorder() = default;

void UIBorder::Draw(PBitmap* target)
{
	if (target == nullptr)
		return;
	const UITheme* theme = WindowTheme(Window());
	const PRect frame = Frame();
	switch (fKind) {
		case kBorderBands:
			DrawBorderRings(target, frame, kBorderBands, fCount, &fColor, nullptr, theme);
			break;
		case kBorderRings:
			DrawBorderRings(target, frame, kBorderRings, fCount, fSides, nullptr, theme);
			break;
		case kBorderRingLists: {
			if (fCount == 0)
				break;
			const PColor* lists[4] = {fLists[0].data(), fLists[1].data(), fLists[2].data(),
				fLists[3].data()};
			DrawBorderRings(target, frame, kBorderRingLists, fCount, nullptr, lists, theme);
			break;
		}
		default: {
			// The size of the list is passed instead of fCount, so a null lines pointer draws no
			// lines although fCount still holds n.
			DrawLineStack(target, frame, (int32)fLines.size(), fOrientation, fLines.data(),
				fStartInset, fEndInset, theme);
			if (fOverlay != nullptr && fOverlay->Window() == Window()) {
				const PRect bounds = target->Bounds();
				const PRect clip = bounds & frame;
				if (clip.IsValid()) {
					// Narrowing the bitmap's bounds keeps the overlay inside the border's frame.
					// They must be put back, or whatever is drawn into this bitmap next would be
					// cut to the same area.
					target->SetBounds(clip);
					fOverlay->Draw(target);
					target->SetBounds(bounds);
				}
			}
			break;
		}
	}
}

void UIBorder::Layout(float width, float height, bool invalidate)
{
	if (LayoutMode() != UI_LAYOUT_BORDER)
		return;
	UIElement* child = ChildAt(0);
	if (child == nullptr) {
		if (invalidate)
			Invalidate(false);
		return;
	}
	const float n = (float)fCount;
	const PRect frame = Frame();
	child->MoveTo(PPoint(frame.left + n, frame.top + n), true);
	// With a width of 100 and 3 lines the child starts 3 pixels in and is 94 wide.
	child->ResizeTo(width - 2 * n, height - 2 * n, true);
	// A child without a layout mode has nothing to arrange, so its new frame is enough and the
	// border asks for the repaint itself.
	if (child->LayoutMode() == UI_LAYOUT_NONE) {
		if (invalidate)
			Invalidate(false);
		return;
	}
	child->Layout(width - 2 * n, height - 2 * n, invalidate);
}

void UIBorder::CalcSizeLimits(bool recursive)
{
	UIElement* child = ChildAt(0);
	if (child == nullptr)
		return;
	float w = 0, h = 0;
	// A child with a layout is always measured from its content, a plain one only when recursive
	// is set; otherwise its present frame size counts as preferred.
	if (child->LayoutMode() != UI_LAYOUT_NONE) {
		child->CalcSizeLimits(recursive);
		child->GetPreferredSize(&w, &h);
	} else if (recursive) {
		child->CalcPreferredSize();
		child->GetPreferredSize(&w, &h);
	} else {
		w = child->Frame().Width();
		h = child->Frame().Height();
	}
	float cMinW, cMaxW, cMinH, cMaxH;
	child->GetSizing(&cMinW, &cMaxW, &cMinH, &cMaxH, nullptr, nullptr);
	// The maximum is applied last, so it wins if the child's limits cross.
	w = std::min(std::max(w, cMinW), cMaxW);
	h = std::min(std::max(h, cMinH), cMaxH);
	child->SetPreferredSize(w, h);

	float minW, maxW, minH, maxH, prefW, prefH;
	GetSizing(&minW, &maxW, &minH, &maxH, nullptr, nullptr);
	GetPreferredSize(&prefW, &prefH);
	if (LayoutMode() == UI_LAYOUT_BORDER) {
		// With 2 lines the inset is 4, so child widths of 50 to 200 become 54 to 204.
		const float inset = 2 * (float)fCount;
		minW = cMinW + inset;
		maxW = cMaxW + inset;
		minH = cMinH + inset;
		maxH = cMaxH + inset;
		prefW = w + inset;
		prefH = h + inset;
	}
	float dMinW, dMaxW, dMinH, dMaxH;
	GetDeclaredSizing(&dMinW, &dMaxW, &dMinH, &dMaxH);
	// Declared limits can only narrow the range: a declared minimum of 60 raises 54 to 60, while a
	// declared maximum of 4096 leaves 204 alone.
	minW = std::max(minW, dMinW);
	minH = std::max(minH, dMinH);
	maxW = std::min(maxW, dMaxW);
	maxH = std::min(maxH, dMaxH);
	SetEffectiveLimits(minW, maxW, minH, maxH);
	// Clamped after both limits are final, so the stored preference agrees with them.
	prefW = std::min(std::max(prefW, minW), maxW);
	prefH = std::min(std::max(prefH, minH), maxH);
	SetPreferredSize(prefW, prefH);
}
