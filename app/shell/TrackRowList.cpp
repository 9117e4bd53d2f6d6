// The track rows.
#include "TrackRowList.h"

#include <cstdio>

#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PText2.h"

namespace {

// Keeps a list of coloured, labelled rows, each standing for a caller's item, paints them into a
// bitmap from the top down and finds the row under a point. Drawing and hit testing share the
// pitch, row height plus gap, so a change to one must be made in the other. Draw takes an origin,
// while RowAt measures from the list's own top left corner. When the rows do not all fit, the last
// one drawn becomes a grey line with the count of the rest.
constexpr uint32 kMoreRowColour = 0xFFAAAAAA;
constexpr uint32 kSelectedColour = 0xFF000000;
constexpr uint32 kEdgeColour = 0x40000000;
constexpr uint32 kGreyedText = 0xFF9B9B9B;
constexpr uint32 kText = 0xFF000000;
constexpr uint32 kSelectedText = 0xFFFFFFFF;

}  // namespace

TrackRowList::TrackRowList(int32 width, int32 rowHeight, int32 gap) :
	fWidth(width),
	fRowHeight(rowHeight),
	fGap(gap),
	fVisibleHeight(0.0f),
	fMoreRow(-1),
	fText(new PText2("", nullptr, 0xFF000000))
{
}

TrackRowList::~TrackRowList()
{
	Clear();
}

void TrackRowList::SetSize(int32 width, int32 rowHeight)
{
	fWidth = width;
	fRowHeight = rowHeight;
}

void TrackRowList::Clear()
{
	// The list holds bare pointers, so the rows are deleted before it is emptied. The callers'
	// items are left alone.
	for (int32 i = 0; i < fRows.CountItems(); i++)
		delete _RowAt(i);
	fRows.MakeEmpty();
}

void TrackRowList::ClearSelection()
{
	for (int32 i = 0; i < fRows.CountItems(); i++)
		_RowAt(i)->selected = false;
}

void TrackRowList::AddRow(const char* text, void* item, uint32 colour, bool selected, bool greyed)
{
	fRows.AddItem(new Row{text, item, colour, nullptr, !greyed, selected});
}

// The colour is read through the pointer at each Draw, so a change shows at the next one; the
// variable must outlive the row.
void TrackRowList::AddRowWithColourRef(const char* text, void* item, const uint32* colour,
	bool selected, bool greyed)
{
	fRows.AddItem(new Row{text, item, 0, colour, !greyed, selected});
}

TrackRowList::Row* TrackRowList::_RowAt(int32 index) const
{
	return static_cast<Row*>(fRows.ItemAt(index));
}

void* TrackRowList::RowItem(int32 index) const
{
	const Row* row = _RowAt(index);
	return row != nullptr ? row->item : nullptr;
}

void* TrackRowList::ItemAt(int32 index) const
{
	return index >= 0 && index < fRows.CountItems() ? _RowAt(index)->item : nullptr;
}

void TrackRowList::SetSelected(int32 index, bool selected)
{
	if (index >= 0 && index < fRows.CountItems())
		_RowAt(index)->selected = selected;
}

bool TrackRowList::IsSelected(int32 index) const
{
	return index >= 0 && index < fRows.CountItems() && _RowAt(index)->selected;
}

int32 TrackRowList::RowAt(PPoint point) const
{
	const int32 pitch = fRowHeight + fGap;
	if (pitch <= 0)
		return -1;
	const int32 y = (int32)point.y;
	const int32 index = y / pitch;
	const int32 within = y % pitch;
	// With rows of 20 and a gap of 4, y = 50 is 2 into row 2, while y = 46 is 22 into row 1, in
	// the gap below it, and hits nothing.
	if (within < 0 || within >= fRowHeight || index >= fRows.CountItems() || point.x >= fWidth)
		return -1;
	return index;
}

void* TrackRowList::ItemAtPoint(PPoint point) const
{
	return ItemAt(RowAt(point));
}

void TrackRowList::Draw(PBitmap* bitmap, PPoint origin, float visibleHeight)
{
	fVisibleHeight = visibleHeight;
	fMoreRow = -1;
	if (bitmap == nullptr)
		return;
	const float x = origin.x;
	const float bottom = origin.y + visibleHeight;
	const int32 count = fRows.CountItems();
	float top = origin.y;
	for (int32 i = 0; i < count; i++, top += (float)(fRowHeight + fGap)) {
		if (top + (float)fRowHeight > bottom)
			break;
		const Row* row = _RowAt(i);
		// True when the next row would end below the bottom. With five rows of 20, a gap of 4 and
		// a height of 70, row 2 ends at 68 but row 3 would end at 92, so row 2 reads "3 more
		// tracks...", itself included.
		const bool more = top + (float)fGap + 2.0f * (float)fRowHeight > bottom && i < count - 1;
		if (more)
			fMoreRow = i;
		uint32 fill = row->colourRef != nullptr ? *row->colourRef : row->colour;
		if (more)
			fill = kMoreRowColour;
		else if (row->selected)
			fill = kSelectedColour;
		const float right = x + (float)fWidth;
		const float rowBottom = top + (float)fRowHeight;
		(void)FillRect(bitmap, PRect(x + 1, top + 1, right - 1, rowBottom - 1), 0, fill);
		(void)FillRect(bitmap, PRect(x, top + 1, x + 1, rowBottom - 1), 1, kEdgeColour);
		(void)FillRect(bitmap, PRect(x + 1, top, right - 1, top + 1), 1, kEdgeColour);
		(void)FillRect(bitmap, PRect(right - 1, top + 1, right, rowBottom - 1), 1, kEdgeColour);
		(void)FillRect(bitmap, PRect(x + 1, rowBottom - 1, right - 1, rowBottom), 1, kEdgeColour);

		char moreText[48];
		const char* label = row->text != nullptr ? row->text : "";
		uint32 colour = !row->enabled ? kGreyedText : (row->selected ? kSelectedText : kText);
		if (more) {
			snprintf(moreText, sizeof(moreText), "%d more tracks...", (int)(count - i));
			label = moreText;
			colour = kSelectedText;
		}
		fText->SetText(label);
		fText->SetColor(colour);
		// The label stops at the row's right edge.
		const PRect bounds = bitmap->Bounds();
		PRect clipped = bounds;
		// The clip only narrows: a bitmap that ends before the row keeps its own edge.
		if (clipped.right > right)
			clipped.right = right;
		bitmap->SetBounds(clipped);
		(void)fText->Draw(bitmap, PPoint(x + 2, top + 1));
		// Put back for each row, or the narrowed bounds would stay on the caller's bitmap.
		bitmap->SetBounds(bounds);
	}
}
