// The button grid: its cell table, labels, drawing, clicks and preferred size.
#include "UIButtonArray.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/core/UIWindow.h"

namespace {

// Draws a grid of clickable cells with optional headers and posts one message on a press and
// another on the release. The cells lie row by row in a single calloc block, while the header
// labels are heap copies in two lists. Labels normally come first, because the first SetCell sizes
// a missing table from their counts. Drawing and hit testing both start from _GridOrigin and step
// by cell size plus gap, so a change to that geometry has to be made in both.
constexpr uint32 kElementFlags = 0x48;
constexpr uint32 kEdgeColour = 0x40000000;
constexpr uint32 kSelectedColour = 0xFF000000;
constexpr uint32 kDisabledColour = 0xFFBBBBBB;
constexpr uint32 kSharpColumnColour = 0xFF666666;
constexpr uint32 kColumnColour = 0xFFFFFFFF;
constexpr uint32 kTextColour = 0xFF000000;
constexpr uint32 kSelectedTextColour = 0xFFFFFFFF;
constexpr float kHeaderFontSize = 14;

// Null gives an empty string, so stored labels are never null. The copy comes from new[] and has
// to be freed with delete[], as _FreeLabels and RemoveColumnLabel do.
char* CopyText(const char* text)
{
	const size_t length = text != nullptr ? strlen(text) : 0;
	char* copy = new char[length + 1];
	if (length > 0)
		memcpy(copy, text, length);
	copy[length] = '\0';
	return copy;
}

int32 TextWidth(PText2* text, int32* height = nullptr)
{
	int32 width = 0;
	int32 h = 0;
	text->GetRotatedSize(&width, &h);
	if (height != nullptr)
		*height = h;
	return width;
}

}  // namespace

// Each strip stops one pixel short of the corners: for x = 0 and width 10 the top one runs from 1
// to 9. The corners stay unpainted, and the translucent strips never overlap, which would darken
// the shared pixels.
void DrawCellEdges(PBitmap* target, int32 x, int32 y, int32 width, int32 height)
{
	const float l = (float)x, t = (float)y, r = (float)(x + width), b = (float)(y + height);
	FillRect(target, PRect(l, t + 1, l + 1, b - 1), 1, kEdgeColour);
	FillRect(target, PRect(l + 1, t, r - 1, t + 1), 1, kEdgeColour);
	FillRect(target, PRect(r - 1, t + 1, r, b - 1), 1, kEdgeColour);
	FillRect(target, PRect(l + 1, b - 1, r - 1, b), 1, kEdgeColour);
}

// Both messages are copied, so the caller keeps its own. fLastColumn and fLastRow start at 1,
// which makes the preferred size cover at least two by two cells. With fCellFontSize at 0, the
// first cell of another size makes Draw fetch a font.
UIButtonArray::UIButtonArray(int32 cellWidth, int32 cellHeight, uint32 style,
	const PMessage* pressMessage, const PMessage* releaseMessage, int32 horizontalGap,
	int32 verticalGap) :
	UIElement(PRect(0, 0, 1, 1), "buttonlist", kElementFlags, 1, 4096, 1, 4096, UI_SIZE_FIXED, 0),
	fColumns(0),
	fRows(0),
	fLastColumn(1),
	fLastRow(1),
	fStyle(style),
	fPressMessage(pressMessage != nullptr ? new PMessage(*pressMessage) : nullptr),
	fReleaseMessage(releaseMessage != nullptr ? new PMessage(*releaseMessage) : nullptr),
	fCells(nullptr),
	fHeaderHeight(kHeaderHeight),
	fHeaderWidth(kHeaderWidth),
	fCellWidth(cellWidth),
	fCellHeight(cellHeight),
	fHorizontalGap(horizontalGap),
	fVerticalGap(verticalGap),
	fCellFont(nullptr),
	fCellFontSize(0)
{
	PFontManager* fonts = PFontManager::Get();
	fHeaderFont = fonts->GetFont("system", 0, kHeaderFontSize, 0);
	fColumnHeaderText = new PText2("", fHeaderFont, kTextColour);
	PFont* bold = fonts->GetFont("systembold", 0, 0, 0);
	fRowHeaderText = new PText2("", bold, kTextColour);
	if (bold != nullptr)
		bold->Release();
	fCellText = new PText2("", nullptr, kTextColour);
}

UIButtonArray::~UIButtonArray()
{
	// The text objects go before the references to the fonts they were given are dropped.
	delete fColumnHeaderText;
	delete fRowHeaderText;
	delete fCellText;
	if (fCellFont != nullptr)
		fCellFont->Release();
	if (fHeaderFont != nullptr)
		fHeaderFont->Release();
	// The table comes from calloc and therefore goes to free, unlike the labels.
	free(fCells);
	_FreeLabels(&fColumnLabels);
	_FreeLabels(&fRowLabels);
	delete fPressMessage;
	delete fReleaseMessage;
}

// #pragma mark - Table

void UIButtonArray::_FreeLabels(PList* labels)
{
	for (int32 i = 0; i < labels->CountItems(); i++)
		delete[](char*) labels->ItemAt(i);
	labels->MakeEmpty();
}

// Brings the table, labels and extents back to their state after construction, so the next SetCell
// sizes a new table. The label and data pointers inside the cells are not owned and are just
// forgotten.
void UIButtonArray::Clear()
{
	_FreeLabels(&fColumnLabels);
	_FreeLabels(&fRowLabels);
	free(fCells);
	fCells = nullptr;
	fColumns = fRows = 0;
	fLastColumn = fLastRow = 1;
}

void UIButtonArray::AddColumnLabel(const char* text)
{
	fColumnLabels.AddItem(CopyText(text));
	Invalidate(false);
}

void UIButtonArray::AddRowLabel(const char* text)
{
	fRowLabels.AddItem(CopyText(text));
	Invalidate(false);
}

// Only the header text goes; the cell table keeps its columns and contents.
void UIButtonArray::RemoveColumnLabel(int32 index)
{
	delete[](char*) fColumnLabels.RemoveItemAt(index);
	Invalidate(false);
}

// Cells in the overlap of the old and new size survive, the others start zeroed and thus hidden
// until SetCell. A zero or negative size, or a failed allocation, leaves no table and both counts
// at 0. Pointers from CellAt are invalid afterwards.
void UIButtonArray::SetGridSize(int32 columns, int32 rows)
{
	columns = columns > 0 ? columns : 0;
	rows = rows > 0 ? rows : 0;
	ButtonCell* cells = nullptr;
	if (columns > 0 && rows > 0)
		cells = (ButtonCell*)calloc((size_t)columns * rows, sizeof(ButtonCell));
	if (cells != nullptr && fCells != nullptr) {
		const int32 keptColumns = columns < fColumns ? columns : fColumns;
		const int32 keptRows = rows < fRows ? rows : fRows;
		// Copied row by row because the row length changes: going from 3 to 4 columns, row 1 moves
		// from index 3 to index 4.
		for (int32 row = 0; row < keptRows; row++) {
			memcpy(cells + (size_t)row * columns, fCells + (size_t)row * fColumns,
				(size_t)keptColumns * sizeof(ButtonCell));
		}
	}
	free(fCells);
	fCells = cells;
	fColumns = cells != nullptr ? columns : 0;
	fRows = cells != nullptr ? rows : 0;
}

ButtonCell* UIButtonArray::CellAt(int32 column, int32 row) const
{
	if (fCells == nullptr || column < 0 || column >= fColumns || row < 0 || row >= fRows)
		return nullptr;
	return &fCells[(size_t)row * fColumns + column];
}

// The label and data pointers are stored as they are, so the label's text must outlive its use in
// the cell. A colour of 0 selects the default, and setting a cell again deselects it and shows it.
// A position outside the table is ignored.
void UIButtonArray::SetCell(int32 column, int32 row, const char* label, void* data, uint32 colour,
	bool enabled, float fontSize)
{
	// Labels added after the table exists do not enlarge it; that takes a call to SetGridSize.
	if (fCells == nullptr)
		SetGridSize(fColumnLabels.CountItems(), fRowLabels.CountItems());
	ButtonCell* cell = CellAt(column, row);
	if (cell == nullptr)
		return;
	cell->label = label;
	cell->data = data;
	cell->fontSize = fontSize;
	cell->colour = colour != 0 ? colour : kDefaultCellColour;
	cell->enabled = enabled;
	cell->selected = false;
	cell->shown = true;
	// The extents only grow here; CalcPreferredSize turns these highest indices into counts by
	// adding one.
	if (column > fLastColumn)
		fLastColumn = column;
	if (row > fLastRow)
		fLastRow = row;
}

void UIButtonArray::SetCellEnabled(int32 column, int32 row, bool enabled)
{
	if (ButtonCell* cell = CellAt(column, row)) {
		cell->enabled = enabled;
		Invalidate(false);
	}
}

void UIButtonArray::SetCellShown(int32 column, int32 row, bool shown)
{
	if (ButtonCell* cell = CellAt(column, row)) {
		cell->shown = shown;
		Invalidate(false);
	}
}

void UIButtonArray::DeselectAll()
{
	for (int32 i = 0; fCells != nullptr && i < fColumns * fRows; i++)
		fCells[i].selected = false;
	Invalidate(false);
}

void UIButtonArray::SetCellSize(int32 width, int32 height)
{
	fCellWidth = width;
	fCellHeight = height;
	Invalidate(false);
}

// #pragma mark - Geometry and drawing

PPoint UIButtonArray::_GridOrigin() const
{
	const PRect frame = Frame();
	return PPoint(frame.left + ((fStyle & kButtonArrayRowHeaders) != 0 ? fHeaderWidth : 0),
		frame.top + ((fStyle & kButtonArrayColumnHeaders) != 0 ? fHeaderHeight : 0));
}

// The indices are not checked, so Draw can also place headers of columns beyond the table. With
// cells 20 wide and a gap of 4, column 3 starts 72 to the right of the grid origin.
PPoint UIButtonArray::CellOrigin(int32 column, int32 row) const
{
	const PPoint origin = _GridOrigin();
	return PPoint(origin.x + (float)(column * (fCellWidth + fHorizontalGap)),
		origin.y + (float)(row * (fCellHeight + fVerticalGap)));
}

void UIButtonArray::CalcPreferredSize()
{
	// Every column counts with its gap, the last one included: 12 columns of 20 + 4 take 288.
	float width = (float)((fLastColumn + 1) * (fCellWidth + fHorizontalGap));
	float height = (float)((fLastRow + 1) * (fCellHeight + fVerticalGap));
	if ((fStyle & kButtonArrayRowHeaders) != 0)
		width += (float)fHeaderWidth;
	if ((fStyle & kButtonArrayColumnHeaders) != 0)
		height += (float)fHeaderHeight;
	float maxWidth, maxHeight;
	GetDeclaredSizing(nullptr, &maxWidth, nullptr, &maxHeight);
	// The computed size is also the minimum, while the maximum stays as declared.
	SetEffectiveLimits(width, maxWidth, height, maxHeight);
	SetPreferredSize(width, height);
}

void UIButtonArray::Draw(PBitmap* target)
{
	const PRect frame = Frame();
	const int32 halfGap = fHorizontalGap >> 1;
	const int32 labels = fColumnLabels.CountItems();
	if ((fStyle & kButtonArrayColumnBackgrounds) != 0) {
		for (int32 column = 0; column < labels; column++) {
			const char* label = ColumnLabelAt(column);
			const float x = CellOrigin(column, 0).x;
			// A background reaches half a gap to either side: with width 20 and gap 4 it runs from
			// x - 2 to x + 21. A label such as "C#" gets the dark colour; testing the first
			// character keeps the look at the second inside an empty label.
			FillRect(target,
				PRect(x - (float)halfGap, frame.top, x + (float)(fCellWidth - 1 + halfGap),
					frame.bottom - 1),
				0, label[0] != '\0' && label[1] == '#' ? kSharpColumnColour : kColumnColour);
		}
	}
	if (labels > 0) {
		// Runs to the larger of the two counts; columns without a label draw an empty text.
		for (int32 column = 0; column < fColumns || column < labels; column++) {
			fColumnHeaderText->SetText(column < labels ? ColumnLabelAt(column) : "");
			const float x = CellOrigin(column, 0).x;
			const int32 width = TextWidth(fColumnHeaderText);
			// Rounding down keeps the text on whole steps: a text 13 wide in a cell of 20 starts 3
			// in, and one 25 wide starts 3 before the cell.
			fColumnHeaderText->Draw(target,
				PPoint(x + std::floor((float)(fCellWidth - width) / 2), frame.top));
		}
	}
	const int32 rowLabels = fRowLabels.CountItems();
	for (int32 row = 0; row < rowLabels; row++) {
		fRowHeaderText->SetText((const char*)fRowLabels.ItemAt(row));
		const int32 width = TextWidth(fRowHeaderText);
		const PPoint origin = CellOrigin(0, row);
		// Right-aligned, ending 8 before the first column.
		fRowHeaderText->Draw(target, PPoint(origin.x - (float)width - 8, origin.y + 4));
	}

	for (int32 row = 0; row < fRows; row++) {
		for (int32 column = 0; column < fColumns; column++) {
			const ButtonCell* cell = CellAt(column, row);
			if (!cell->shown)
				continue;
			const PPoint origin = CellOrigin(column, row);
			const int32 x = (int32)origin.x;
			const int32 y = (int32)origin.y;
			// Disabling wins over selection: the cell keeps its flag but is drawn grey with dark
			// text.
			const bool selected = cell->enabled && cell->selected;
			const uint32 fill =
				!cell->enabled ? kDisabledColour : (selected ? kSelectedColour : cell->colour);
			FillRect(target,
				PRect((float)(x + 1), (float)(y + 1), (float)(x + fCellWidth - 1),
					(float)(y + fCellHeight - 1)),
				0, fill);
			DrawCellEdges(target, x, y, fCellWidth, fCellHeight);

			fCellText->SetText(cell->label);
			// The font of the last size drawn is kept, so a run of cells with equal sizes fetches
			// it once. The text gets the new font before the old reference is released.
			if (cell->fontSize != fCellFontSize) {
				PFont* font = PFontManager::Get()->GetFont("system", 0, cell->fontSize, 0);
				if (font != nullptr) {
					fCellText->SetFont(font);
					if (fCellFont != nullptr)
						fCellFont->Release();
					fCellFont = font;
				}
				// Recorded even when no font was found, so that the following cells of this size
				// do not ask again.
				fCellFontSize = cell->fontSize;
			}
			fCellText->SetColor(selected ? kSelectedTextColour : kTextColour);
			int32 height = 0;
			const int32 width = TextWidth(fCellText, &height);
			fCellText->Draw(target,
				PPoint((float)x + std::floor((float)(fCellWidth - width) / 2),
					(float)y + std::floor((float)(fCellHeight - height) / 2)));
		}
	}
}

// #pragma mark - Mouse

void UIButtonArray::_Post(PMessage* message)
{
	// Without a window the message is dropped. The array keeps and reuses its message after
	// posting.
	UIWindow* window = Window();
	if (window != nullptr && message != nullptr)
		(void)window->PostMessageTo(message, UIElement::Target());
}

void UIButtonArray::MouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	const PPoint origin = _GridOrigin();
	const int32 dx = (int32)(point.x - origin.x);
	const int32 dy = (int32)(point.y - origin.y);
	const int32 across = fCellWidth + fHorizontalGap;
	const int32 down = fCellHeight + fVerticalGap;
	// Guards the divisions below against a zero step.
	if (across <= 0 || down <= 0)
		return;
	const int32 column = dx / across;
	const int32 row = dy / down;
	const int32 inColumn = dx % across;
	const int32 inRow = dy % down;
	ButtonCell* cell = CellAt(column, row);
	// Clicks in a gap are ignored: with width 20 and gap 4, dx = 70 gives column 2 but inColumn
	// 22. The negative tests matter because division truncates toward zero: dx = -5, in the row
	// header, yields column 0 and only its remainder of -5 gives it away.
	if (inColumn < 0 || inColumn >= fCellWidth || inRow < 0 || inRow >= fCellHeight
		|| cell == nullptr || !cell->shown)
		return;
	// Pressing a disabled cell leaves the selection alone, yet the message below still goes out
	// with "enabled" false. A cell already selected posts again too.
	if (cell->enabled && !cell->selected) {
		DeselectAll();
		cell->selected = true;
	}
	if (fPressMessage != nullptr) {
		fPressMessage->ReplacePointer("dataptr", cell->data);
		fPressMessage->ReplaceString("label", cell->label != nullptr ? cell->label : "");
		fPressMessage->ReplaceBool("enabled", cell->enabled);
		_Post(fPressMessage);
	}
	Invalidate(false);
}

// Posted for any release the element receives, whether or not the press hit a cell, and with
// nothing in it about the cell.
void UIButtonArray::MouseUp(const UIMouseEvent& /*event*/)
{
	_Post(fReleaseMessage);
}

// Dragging across the grid changes no selection.
void UIButtonArray::MouseMoved(PPoint /*point*/, UITransit /*transit*/, PMessage* /*dragMessage*/)
{
}
