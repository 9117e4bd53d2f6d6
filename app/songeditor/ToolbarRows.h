// The song editor's toolbar rows: a row that breaks onto further lines where the page is too
// narrow for it, and the page's root, which gives those rows its width before it lays out.
#pragma once

#include <vector>

#include "ui/core/UIBackground.h"

// A row whose children keep their preferred sizes and go on to a new line where the next one
// would pass the right edge; each line is as high as its highest child. Its height follows the
// width it was last given by SetWrapWidth, so the page measures it at the width it will have.
class WrappingRow : public UIElement {
public:
	WrappingRow();

	// The width the row is measured and laid out at next; true when its lines change.
	bool SetWrapWidth(float width);
	int32 CountLines() const { return fLines; }

	void CalcSizeLimits(bool recursive) override;
	void Layout(float width, float height, bool invalidate) override;

private:
	struct Placed {
		UIElement* child;
		int32 line;
		float x, width;
	};

	// Breaks the children into lines at the width: each child's line and place, the lines'
	// heights; the number of lines.
	int32 _Break(float width, std::vector<Placed>* placed, std::vector<float>* heights) const;

	float fWrapWidth = 0;
	int32 fLines = 1;
};

// The page's root: a column that tells its wrapping rows its width, measures again when their
// lines change, then lays out as a column.
class SongEditorRoot : public UIBackground {
public:
	explicit SongEditorRoot(const char* name);

	void AddWrappingRow(WrappingRow* row) { fRows.push_back(row); }
	// Measures the whole page again and lays it out in its frame: after a row's children change.
	void Relayout(bool invalidate);

	void Layout(float width, float height, bool invalidate) override;

private:
	std::vector<WrappingRow*> fRows;
};
