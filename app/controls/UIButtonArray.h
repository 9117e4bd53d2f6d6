// A grid of labelled cells with optional column and row header bands: a click selects a cell
// and posts the owner's press message, the release posts the owner's release message.
#pragma once

#include "framework/PList.h"
#include "ui/core/UIElement.h"

class PFont;
class PMessage;
class PText2;

// One cell of the grid, and one item of the drawn button list. Label and data are the owner's and
// must outlive the cell.
struct ButtonCell {
	const char* label;
	void* data;
	float fontSize;  // points of the "system" font
	uint32 colour;   // fill of an enabled, unselected cell
	bool enabled;
	bool selected;
	bool shown;  // neither drawn nor clickable when off
};

// Style bits.
enum : uint32 {
	kButtonArrayColumnHeaders = 0x1,
	kButtonArrayRowHeaders = 0x2,
	kButtonArrayColumnBackgrounds = 0x4
};

// Posts go to the element's window with its target as handler object: the press message with
// "dataptr" (pointer), "label" (string) and "enabled" (bool) of the clicked cell, the release
// message unchanged. Window threads, as every element.
class UIButtonArray : public UIElement {
public:
	static constexpr int32 kHeaderHeight = 22;
	static constexpr int32 kHeaderWidth = 120;
	// A colour of 0 given to SetCell stands for this.
	static constexpr uint32 kDefaultCellColour = 0xFFEEEEEE;

	// Both messages may be null; they are copied.
	UIButtonArray(int32 cellWidth, int32 cellHeight, uint32 style, const PMessage* pressMessage,
		const PMessage* releaseMessage, int32 horizontalGap, int32 verticalGap);
	~UIButtonArray() override;

	void Draw(PBitmap* target) override;
	void MouseDown(const UIMouseEvent& event) override;
	void MouseUp(const UIMouseEvent& event) override;
	void MouseMoved(PPoint point, UITransit transit, PMessage* dragMessage) override;
	void CalcPreferredSize() override;

	// Frees the labels and the cell table; no redraw.
	void Clear();
	void AddColumnLabel(const char* text);
	void AddRowLabel(const char* text);
	void RemoveColumnLabel(int32 index);
	// Keeps the cells both tables share; new cells are hidden. No redraw.
	void SetGridSize(int32 columns, int32 rows);
	// Positions outside the table are ignored; no redraw.
	void SetCell(int32 column, int32 row, const char* label, void* data, uint32 colour,
		bool enabled, float fontSize);
	void SetCellEnabled(int32 column, int32 row, bool enabled);
	void SetCellShown(int32 column, int32 row, bool shown);
	ButtonCell* CellAt(int32 column, int32 row) const;
	void DeselectAll();
	void SetCellSize(int32 width, int32 height);
	void SetLastColumn(int32 index) { fLastColumn = index; }
	void SetStyle(uint32 style) { fStyle = style; }
	uint32 Style() const { return fStyle; }
	int32 Columns() const { return fColumns; }
	int32 Rows() const { return fRows; }
	int32 CountColumnLabels() const { return fColumnLabels.CountItems(); }
	const char* ColumnLabelAt(int32 index) const
	{
		return (const char*)fColumnLabels.ItemAt(index);
	}
	// The top-left corner of a cell in window coordinates.
	PPoint CellOrigin(int32 column, int32 row) const;

private:
	PPoint _GridOrigin() const;
	void _FreeLabels(PList* labels);
	void _Post(PMessage* message);

	int32 fColumns;
	int32 fRows;
	int32 fLastColumn;
	int32 fLastRow;
	uint32 fStyle;
	PMessage* fPressMessage;
	PMessage* fReleaseMessage;
	ButtonCell* fCells;
	int32 fHeaderHeight;
	int32 fHeaderWidth;
	int32 fCellWidth;
	int32 fCellHeight;
	int32 fHorizontalGap;
	int32 fVerticalGap;
	PText2* fColumnHeaderText;
	PText2* fRowHeaderText;
	PText2* fCellText;
	PFont* fCellFont;
	PFont* fHeaderFont;
	float fCellFontSize;
	PList fColumnLabels;
	PList fRowLabels;
};

// Draws the four one-pixel edges of a box in 0x40000000, blended, with the corners left open.
void DrawCellEdges(PBitmap* target, int32 x, int32 y, int32 width, int32 height);
