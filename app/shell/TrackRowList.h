// A small list of coloured track rows that draws itself into a bitmap and answers hit tests:
// whole rows only, the last one that fits standing for the rows that do not ("%d more
// tracks...").
#pragma once

#include <memory>

#include "framework/PList.h"
#include "framework/PPoint.h"
#include "framework/PTypes.h"

class PBitmap;
class PText2;

// Not locked: used by one thread at a time.
class TrackRowList {
public:
	TrackRowList(int32 width, int32 rowHeight, int32 gap);
	~TrackRowList();

	TrackRowList(const TrackRowList&) = delete;
	TrackRowList& operator=(const TrackRowList&) = delete;

	void SetSize(int32 width, int32 rowHeight);
	void Clear();
	void ClearSelection();
	float VisibleHeight() const { return fVisibleHeight; }

	// The text is not copied: the caller keeps it alive while the row exists.
	void AddRow(const char* text, void* item, uint32 colour, bool selected, bool greyed);
	// The colour is read through the pointer at every draw.
	void AddRowWithColourRef(const char* text, void* item, const uint32* colour, bool selected,
		bool greyed);
	int32 CountRows() const { return fRows.CountItems(); }
	void* RowItem(int32 index) const;
	void* ItemAt(int32 index) const;
	void SetSelected(int32 index, bool selected);
	bool IsSelected(int32 index) const;
	// Whether the last draw showed the row as the "more" row.
	bool IsMoreRow(int32 index) const { return index == fMoreRow; }

	// The row under the point (list coordinates), -1 for none: the gaps hit nothing.
	int32 RowAt(PPoint point) const;
	void* ItemAtPoint(PPoint point) const;

	void Draw(PBitmap* bitmap, PPoint origin, float visibleHeight);

private:
	struct Row {
		const char* text;
		void* item;
		uint32 colour;
		const uint32* colourRef;
		bool enabled;
		bool selected;
	};

	Row* _RowAt(int32 index) const;

	int32 fWidth;
	int32 fRowHeight;
	int32 fGap;
	float fVisibleHeight;
	int32 fMoreRow;
	std::unique_ptr<PText2> fText;
	PList fRows;
};
