// The cells of a lane a drag step repaints by: the damage cut into columns and the notes near each
// cell.
#include "NoteColumns.h"

#include <algorithm>
#include <cmath>
#include <functional>

// Both run for every note at every step: the widths are powers of two, so that multiplying by
// their inverse divides exactly, and the offsets are kept from below 0, so that the conversion
// rounds down.
int32 NoteColumns::_ColumnOf(float x) const
{
	const int32 column = (int32)(std::max(x - fFrame.left, 0.0f) * fInverseWidth);
	// Positions outside the frame count to the first or last column, so the result is always a
	// usable index. With columns 64 wide, an x 100 from the left gives 1.56 and so column 1.
	return std::min(column, fColumns - 1);
}

int32 NoteColumns::_BandOf(float y) const
{
	const int32 band = (int32)(std::max(y - fFrame.top, 0.0f) * (1 / kBandHeight));
	return std::min(band, fBands - 1);
}

namespace {

// The pixels of the rects inside the frame.
double PixelsInside(const std::vector<PRect>& rects, PRect frame)
{
	double pixels = 0;
	for (const PRect& rect : rects) {
		const PRect inside = rect & frame;
		// Rects wholly outside the frame add nothing, since their pixels cost no painting.
		if (inside.IsValid())
			pixels += (double)inside.Width() * (double)inside.Height();
	}
	return pixels;
}

}  // namespace

// Starts a new step: the phrases of the last one are forgotten, as their cells belong to the old
// grid. AddPhrase may follow only a true result, because the grid is set up only then. On false,
// rects holds the one rect around all the damage, or nothing when no piece is valid.
bool NoteColumns::CutDamage(const std::vector<PRect>& pieces, PRect frame, float rowHeight,
	float rectCost, std::vector<PRect>* rects)
{
	fPhrases.clear();
	fByPlacement.clear();
	fStarts.clear();
	fNotes.clear();
	fRects.clear();
	fFrame = frame;
	PRect whole;
	for (const PRect& piece : pieces)
		whole = whole.IsValid() ? (whole | piece) : piece;
	rects->clear();
	if (whole.IsValid())
		rects->push_back(whole);
	// A choice costs rectCost for each rect plus the pixels painted. With a rectCost of 1000, one
	// rect of 800 x 100 costs 81000, while five of 64 x 100 cost 37000 and would win if five are
	// enough for kFewestCut.
	double least = rectCost + PixelsInside(*rects, frame);
	float chosen = 0;
	const float span = std::max(frame.Width(), 1.0f);
	// Widths double until one covers the frame. Once a cut has won, the first wider one that does
	// not improve on it ends the search.
	for (float width = kNarrowestColumn;; width *= 2) {
		_Cut(pieces, width, rowHeight, &fCut);
		const double cost = (double)fCut.size() * rectCost + PixelsInside(fCut, frame);
		if ((int32)fCut.size() >= kFewestCut && cost < least) {
			least = cost;
			chosen = width;
			// Swapping hands the old buffer to fCut for the next round, which _Cut empties first,
			// so no rects are copied.
			rects->swap(fCut);
		} else if (chosen > 0)
			break;
		if (width >= span)
			break;
	}
	if (chosen == 0)
		return false;
	fWidth = chosen;
	fInverseWidth = 1 / chosen;
	// At least one column and one band, so that the clamping in _ColumnOf and _BandOf never yields
	// -1.
	fColumns = std::max(1, (int32)std::ceil(span / chosen));
	fBands = std::max(1, (int32)std::ceil(std::max(frame.Height(), 1.0f) / kBandHeight));
	return true;
}

void NoteColumns::_Cut(const std::vector<PRect>& pieces, float width, float rowHeight,
	std::vector<PRect>* rects)
{
	fPieces.clear();
	rects->clear();
	for (const PRect& piece : pieces) {
		if (!piece.IsValid())
			continue;
		// A piece that begins left of the frame starts in column 0. With the frame at 0 and a
		// width of 64, a piece from 100 to 200 starts in column 1 and is cut into 100-128, 128-192
		// and 192-200.
		const int32 first =
			(int32)std::floor((std::max(piece.left, fFrame.left) - fFrame.left) / width);
		for (int32 column = first;; column++) {
			const float columnLeft = fFrame.left + (float)column * width;
			if (columnLeft >= piece.right)
				break;
			const PRect inside(std::max(piece.left, columnLeft), piece.top,
				std::min(piece.right, columnLeft + width), piece.bottom);
			if (inside.IsValid())
				fPieces.push_back(Piece{column, inside});
		}
	}
	// The merging below looks only at the next piece, so pieces of a column must be neighbours and
	// run from top to bottom.
	std::sort(fPieces.begin(), fPieces.end(), [](const Piece& a, const Piece& b) {
		return a.column != b.column ? a.column < b.column : a.rect.top < b.rect.top;
	});
	// Pieces of a column that overlap or lie less than a row apart become one rect.
	for (size_t i = 0; i < fPieces.size();) {
		PRect rect = fPieces[i].rect;
		size_t next = i + 1;
		while (next < fPieces.size() && fPieces[next].column == fPieces[i].column
			&& fPieces[next].rect.top <= rect.bottom + rowHeight) {
			// The grown bottom is what the next piece is measured against, so merges chain: with
			// rows of 10, 0-20 takes in 28-40 and then a piece starting at 45.
			rect = rect | fPieces[next].rect;
			next++;
		}
		rects->push_back(rect);
		i = next;
	}
}

// The note is widened by its reach, so it is also listed in neighbouring cells it only touches.
// NotesNear depends on this when it looks in the clip's own cells alone.
NoteColumns::Cells NoteColumns::_CellsOf(PRect note) const
{
	return Cells{_ColumnOf(note.left - kNoteReach), _ColumnOf(note.right + kNoteReach),
		_BandOf(note.top - kNoteReach), _BandOf(note.bottom + kNoteReach)};
}

void NoteColumns::AddPhrase(const PlacedPhrase* placement, PRect box,
	const std::vector<PRect>& notes)
{
	const int32 cells = fColumns * fBands;
	const PhraseNotes phrase{placement, box, (int32)notes.size(), (int32)fStarts.size(),
		(int32)fRects.size()};
	fRects.insert(fRects.end(), notes.begin(), notes.end());
	// Counted first, then each cell's run filled in the notes' own order.
	const size_t base = fStarts.size();
	// One entry more than there are cells: the notes of a cell run from its start to the start of
	// the next. Counts go one place further on, so that the running sum turns them into starts.
	fStarts.resize(base + (size_t)cells + 1, 0);
	// Taken after the resize, which may move the storage.
	int32* starts = fStarts.data() + base;
	fCells.resize(notes.size());
	for (size_t i = 0; i < notes.size(); i++) {
		const Cells reach = _CellsOf(notes[i]);
		fCells[i] = reach;
		for (int32 column = reach.firstColumn; column <= reach.lastColumn; column++) {
			for (int32 band = reach.firstBand; band <= reach.lastBand; band++)
				starts[column * fBands + band + 1]++;
		}
	}
	// Runs continue after those of earlier phrases. With 10 notes listed already and counts of 2,
	// 0 and 3, the starts become 10, 12, 12 and 15.
	starts[0] = (int32)fNotes.size();
	for (int32 cell = 0; cell < cells; cell++)
		starts[cell + 1] += starts[cell];
	fNotes.resize((size_t)starts[cells]);
	// A copy serves as the write positions, leaving the starts themselves unchanged for NotesNear.
	fFilled.assign(starts, starts + cells);
	for (size_t i = 0; i < notes.size(); i++) {
		const Cells& reach = fCells[i];
		for (int32 column = reach.firstColumn; column <= reach.lastColumn; column++) {
			for (int32 band = reach.firstBand; band <= reach.lastBand; band++) {
				const size_t cell = (size_t)column * (size_t)fBands + (size_t)band;
				fNotes[(size_t)fFilled[cell]++] = (int32)i;
			}
		}
	}
	const int32 index = (int32)fPhrases.size();
	fPhrases.push_back(phrase);
	// Only this index list is kept sorted, while the phrases stay in the order added. A placement
	// added twice is found as its latest entry, which is inserted ahead of the equal one.
	fByPlacement.insert(fByPlacement.begin() + _Position(placement), index);
}

size_t NoteColumns::_Position(const PlacedPhrase* placement) const
{
	const auto at = std::lower_bound(fByPlacement.begin(), fByPlacement.end(), placement,
		[this](int32 entry, const PlacedPhrase* key) {
			// std::less orders any two pointers, which a plain < does not promise for separate
			// objects.
			return std::less<const PlacedPhrase*>()(fPhrases[(size_t)entry].placement, key);
		});
	return (size_t)(at - fByPlacement.begin());
}

const NoteColumns::PhraseNotes* NoteColumns::_Find(const PlacedPhrase* placement) const
{
	const size_t at = _Position(placement);
	// The position is only where the placement would belong, so it may be the end or hold another
	// placement.
	if (at == fByPlacement.size() || fPhrases[(size_t)fByPlacement[at]].placement != placement)
		return nullptr;
	return &fPhrases[(size_t)fByPlacement[at]];
}

// False means the cells cannot answer, which differs from true with none found. The count must
// equal the one given to AddPhrase, since the indexes fit only that list. The result points into
// fNear and lasts until the next call.
bool NoteColumns::NotesNear(const PlacedPhrase* placement, PRect clip, int32 count,
	const int32** indexes, int32* found)
{
	const PhraseNotes* phrase = _Find(placement);
	if (phrase == nullptr || phrase->count != count || !clip.IsValid())
		return false;
	const int32 column = _ColumnOf(clip.left);
	const float columnLeft = fFrame.left + (float)column * fWidth;
	// Only one column is searched, so the clip must lie within it, as the rects from a successful
	// CutDamage do inside the frame.
	if (clip.left < columnLeft || clip.right > columnLeft + fWidth)
		return false;
	// A note whose reach meets the clip meets it in one of the clip's cells; one listed in
	// two of them is taken once.
	const int32* starts = fStarts.data() + phrase->firstStart;
	const PRect* rects = fRects.data() + phrase->firstRect;
	const PRect reach = PRect(clip).InsetBy(-kNoteReach, -kNoteReach);
	fNear.clear();
	for (int32 band = _BandOf(clip.top); band <= _BandOf(clip.bottom); band++) {
		const int32 cell = column * fBands + band;
		for (int32 i = starts[cell]; i < starts[cell + 1]; i++) {
			const int32 note = fNotes[(size_t)i];
			const PRect& rect = rects[note];
			if (rect.left <= reach.right && rect.right >= reach.left && rect.top <= reach.bottom
				&& rect.bottom >= reach.top)
				fNear.push_back(note);
		}
	}
	// Sorting brings the two entries of a note listed in two bands together for unique, and gives
	// the notes back in their own order.
	std::sort(fNear.begin(), fNear.end());
	fNear.erase(std::unique(fNear.begin(), fNear.end()), fNear.end());
	*indexes = fNear.data();
	*found = (int32)fNear.size();
	return true;
}

// Gives back the box handed to AddPhrase; for an unknown placement the caller's box is left
// untouched.
bool NoteColumns::BoxOf(const PlacedPhrase* placement, PRect* box) const
{
	const PhraseNotes* phrase = _Find(placement);
	if (phrase == nullptr)
		return false;
	*box = phrase->box;
	return true;
}
