// The notes of a lane's phrases sorted into cells of the lane (columns, each cut into bands), for
// the repaints of one step of a note drag: the damage of the moved notes is cut into rects that
// each lie in one column, and the drawing of such a rect looks only at the notes listed for the
// cells it covers.
#pragma once

#include <vector>

#include "framework/PRect.h"
#include "framework/PTypes.h"

class PlacedPhrase;

class NoteColumns {
public:
	// The narrowest columns; wider ones double it. The widths of the columns and bands are
	// powers of two.
	static constexpr float kNarrowestColumn = 32;
	static constexpr float kBandHeight = 64;
	// How far a note's drawing reaches past its rect (the outline, a lane's extra row, a single
	// row's accent mark): a note farther than this from a rect draws nothing inside it.
	static constexpr float kNoteReach = 8;
	// What repainting one more rect costs, counted in pixels drawn: for a lane alone in its
	// window, and for a lane its host draws around (a song view of 32 tracks draws itself in
	// every rect about as long as this many pixels take).
	static constexpr float kRectCost = 1024;
	static constexpr float kHostedRectCost = 16384;

	// Damage that needs fewer rects than this is repainted as one rect around it: sorting the
	// notes into cells would cost more than looking at each of them once.
	static constexpr int32 kFewestCut = 3;

	// Cuts the damage (rects in window coordinates, overlapping as they may) into rects of
	// columns of the frame, each the span of the pieces inside one column with gaps of less
	// than a row closed, with the width of the columns that costs least (rectCost a rect and
	// one a pixel); wider columns until the cost rises again. Forgets the notes of the step
	// before. False when the damage stays whole, one rect around it (or none) costing less:
	// then no notes are to be added.
	bool CutDamage(const std::vector<PRect>& pieces, PRect frame, float rowHeight, float rectCost,
		std::vector<PRect>* rects);

	// The notes of a shown placement in the order they are drawn, with its box as drawn.
	void AddPhrase(const PlacedPhrase* placement, PRect box, const std::vector<PRect>& notes);

	// The indexes of the placement's notes that may draw inside clip, in ascending order,
	// when clip lies inside one column and the placement still has count notes; false when
	// every note has to be looked at. The indexes stay until the next call.
	bool NotesNear(const PlacedPhrase* placement, PRect clip, int32 count, const int32** indexes,
		int32* found);
	// The placement's box as it was when its notes were added.
	bool BoxOf(const PlacedPhrase* placement, PRect* box) const;

private:
	struct PhraseNotes {
		const PlacedPhrase* placement;
		PRect box;
		int32 count;
		// Where its cells' runs begin in fStarts, and its notes' rects in fRects.
		int32 firstStart;
		int32 firstRect;
	};
	struct Piece {
		int32 column;
		PRect rect;
	};

	int32 _ColumnOf(float x) const;
	int32 _BandOf(float y) const;
	// Where the placement is or would go in fByPlacement.
	size_t _Position(const PlacedPhrase* placement) const;
	const PhraseNotes* _Find(const PlacedPhrase* placement) const;
	void _Cut(const std::vector<PRect>& pieces, float width, float rowHeight,
		std::vector<PRect>* rects);
	// The columns and bands a note's reach covers.
	struct Cells {
		int32 firstColumn;
		int32 lastColumn;
		int32 firstBand;
		int32 lastBand;
	};
	Cells _CellsOf(PRect note) const;

	PRect fFrame;
	float fWidth = kNarrowestColumn;
	float fInverseWidth = 1 / kNarrowestColumn;
	int32 fColumns = 0;
	int32 fBands = 0;
	std::vector<PhraseNotes> fPhrases;
	// Sorted by placement, for the look-ups of the drawing.
	std::vector<int32> fByPlacement;
	// For each phrase, where each cell's notes begin in fNotes (column by column, band by band
	// inside each), and one more; the indexes of the notes of each cell; the notes' rects.
	std::vector<int32> fStarts;
	std::vector<int32> fNotes;
	std::vector<PRect> fRects;
	std::vector<Cells> fCells;
	std::vector<int32> fFilled;
	std::vector<int32> fNear;
	std::vector<Piece> fPieces;
	std::vector<PRect> fCut;
};
