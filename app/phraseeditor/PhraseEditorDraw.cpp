// The piano roll's drawing: the fit of beat width and row height to the frame, then in a fixed
// order the background, the keyboard strip, the row shading, the chord and scale overlays, the
// grid lines, the phrase envelope, the rubber band, the phrases, the envelope being edited and
// the border.
#include <algorithm>
#include <cmath>

#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "music/NoteNames.h"
#include "phrases/TickGrid.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorShown.h"

namespace {

constexpr uint32 kBackgroundColour = 0xFFFFFFFF;
constexpr uint32 kRowShadeColour = 0xFFF0F0F0;
constexpr uint32 kChordToneColour = 0xFFE0F0E0;
constexpr uint32 kChordLowestClassColour = 0xFFE9F0FF;
constexpr uint32 kChordLowestColour = 0xFFC0E0F8;
constexpr uint32 kChordPitchColour = 0xFFD0E8D0;
constexpr uint32 kTripletLighter = 0x101010;
constexpr uint32 kBeatLineColour = 0xFFBBBBBB;
constexpr uint32 kSubdivisionColour = 0xFFDDDDDD;
constexpr uint32 kRubberBandColour = 0x35000000;
constexpr uint32 kRunOnShade = 0x18000000;
constexpr uint32 kBorderDark = 0xFF808080;
constexpr uint32 kBorderLight = 0xFFAAAAAA;
// Pitches of a chord record compared for the sounding-pitch shade.
constexpr int32 kShadedChordPitches = 7;

int32 PitchClassOf(int32 note)
{
	return ((note + 120) % 12 + 12) % 12;
}

bool IsBlackKeyNote(int32 note)
{
	return IsBlackKey(PitchClassOf(note));
}

// Whether a row from top to bottom may touch a pixel of the clip: its fill covers the pixels its
// edges lie in, a pixel past each of them at most.
bool RowMayShow(PRect clip, float top, float bottom)
{
	return bottom + 1 >= clip.top && top - 1 <= clip.bottom;
}

// Whether a row ending at bottom, and every row above it, lies wholly above the clip.
bool RowAboveClip(PRect clip, float bottom)
{
	return bottom + 1 < clip.top;
}

// The colour of the beat lines of the grids 256, 170 and 85, by beat width.
uint32 BeatLineColour(int32 beatWidth)
{
	if (beatWidth >= 12)
		return 0xFFCCCCCC;
	if (beatWidth >= 10)
		return 0xFFD8D8D8;
	if (beatWidth >= 8)
		return 0xFFDDDDDD;
	if (beatWidth >= 6)
		return 0xFFE2E2E2;
	return 0xFFEAEAEA;
}

// The grid rectangle's geometry shared by the layers of one drawing.
struct GridGeometry {
	PRect frame;
	float left;  // L: where the first beat line lies, less the inset
	float inset;
	float contentWidth;   // CW
	float contentHeight;  // CH
};

// Draws the one-pixel grid lines, each the rectangle of its column over the content's rows.
// Where the lines start on a whole pixel it notes the visible lines' columns once and writes
// them row by row, which is what a fill per line would leave, at the cost of the pixels alone.
class GridPainter {
public:
	// Lines at least 2 pixels apart over the widest clip that keeps the notes short.
	static constexpr int32 kMaxNotedLines = 2048;

	GridPainter(PBitmap* target, const GridGeometry& grid) : fTarget(target), fGrid(grid)
	{
		const float origin = grid.left + grid.inset;
		const float top = grid.frame.top + grid.inset;
		if (origin != std::floor(origin) || top != std::floor(top)
			|| grid.contentHeight != std::floor(grid.contentHeight))
			return;
		const PRect bounds = target->Bounds();
		fClip = target->ClipRectToPixels(PRect(bounds.left, top, bounds.right,
											 top + grid.contentHeight),
			&fFirst, nullptr);
		fNoting = fClip.IsValid() && fFirst != nullptr;
		fOrigin = (int32)(origin - fClip.left);
	}

	// Calls lines(painter), which draws its lines with Line.
	template <typename Lines>
	void Paint(Lines lines)
	{
		lines(*this);
		if (!fNoting)
			return;
		fNoting = false;
		if (fOverflow) {
			lines(*this);
			return;
		}
		const int32 rows = fClip.IntegerHeight();
		for (int32 y = 0; y < rows; y++) {
			uint32* row = fFirst + (int64)y * fTarget->Width();
			for (int32 i = 0; i < fCount; i++)
				row[fColumns[i]] = fColours[i];
		}
	}

	void Line(int32 x, uint32 colour)
	{
		if (fNoting) {
			const int32 column = fOrigin + x;
			if (column < 0 || column >= fClip.IntegerWidth())
				return;
			if (fCount == kMaxNotedLines) {
				fOverflow = true;
				return;
			}
			fColumns[fCount] = column;
			fColours[fCount++] = colour;
			return;
		}
		const float at = fGrid.left + fGrid.inset + (float)x;
		FillRect(fTarget,
			PRect(at, fGrid.frame.top + fGrid.inset, at + 1,
				fGrid.frame.top + fGrid.inset + fGrid.contentHeight),
			0, colour);
	}
	// Where the lines drawn every period from 0 (and at offsets below the period from there)
	// may meet the clip: from the first such multiple of the period to the end; all of them
	// where lines are not noted.
	void Range(int32 period, int32 end, int32* from, int32* to) const
	{
		*from = 0;
		*to = end;
		if (!fNoting || period <= 0)
			return;
		const int32 first = -fOrigin;
		if (first > period)
			*from = (first - period) / period * period;
		*to = std::min(end, fClip.IntegerWidth() - fOrigin);
	}
	// Only while it lies below the content width.
	void LineInside(int32 x, uint32 colour)
	{
		if ((float)x < fGrid.contentWidth)
			Line(x, colour);
	}

private:
	PBitmap* fTarget;
	const GridGeometry& fGrid;
	bool fNoting = false;
	bool fOverflow = false;
	PRect fClip;
	uint32* fFirst = nullptr;
	int32 fOrigin = 0;
	int32 fCount = 0;
	int32 fColumns[kMaxNotedLines];
	uint32 fColours[kMaxNotedLines];
};

}  // namespace

void PhraseEditorElement::_FitToFrame(PRect frame)
{
	if ((fOptions & kPEFitWidth) != 0) {
		const float available = frame.Width() - 2 * fInset - _KeyboardShift() - _Indent();
		// A frame narrower than the beats shown still keeps one pixel per beat.
		const int32 width = std::clamp<int32>((int32)available / _BeatsShown(), 1,
			std::max<int32>(1, fMaxBeatWidth));
		fBeatWidth = width;
	}
	if ((fOptions & kPEFitHeight) != 0) {
		if (_IsSingleRow())
			fHeight = kSingleRowHeight;
		else {
			fHeight = frame.Height();
			const int32 rows = std::max<int32>(1, fContentTopNote - fContentBottomNote + 1);
			SetZoom((frame.Height() - 2 * fInset) / rows);
		}
	}
	fFittedFrame = frame;
}

void PhraseEditorElement::Draw(PBitmap* target)
{
	const PRect frame = Frame();
	if (frame != fFittedFrame)
		_FitToFrame(frame);
	const float indent = _Indent();
	GridGeometry grid;
	grid.frame = frame;
	grid.left = frame.left + _KeyboardShift() + indent;
	grid.inset = fInset;
	grid.contentWidth = (float)((int64)fBeatWidth * _BeatsShown());
	const float rangeWidth = grid.contentWidth;
	if (fRunsOn)
		grid.contentWidth = std::max(grid.contentWidth, frame.right - grid.left - 2 * fInset);
	const int32 rows = std::max<int32>(fMinRows, fTopNote - fBottomNote + 1);
	grid.contentHeight = fHeight > 0 ? fHeight - 2 * fInset : rows * fRowHeight;
	if (fTopNote == 0)
		UpdateNoteRange();
	fContentWidth = grid.contentWidth;
	fContentHeight = grid.contentHeight;
	if (target == nullptr)
		return;

	const float gridRight = grid.left + 2 * fInset + grid.contentWidth;
	const float gridBottom = frame.top + 2 * fInset + grid.contentHeight;
	FillRect(target, PRect(frame.left, frame.top, gridRight, gridBottom), 0, kBackgroundColour);
	const PRect saved = target->Bounds();
	target->SetBounds(saved & frame);
	const bool plainRows = (fOptions & (kPESingleRow | kPEAudioLane)) == 0;
	if ((fOptions & kPEKeyboard) != 0 && plainRows)
		DrawKeyboardAndNames(target, grid.left - indent, frame.top, fKeyboardWidth);
	if (!_IsSingleRow())
		BuildOverlapGroups();
	const PRect gridClip =
		target->Bounds() & PRect(grid.left - indent, frame.top, gridRight, gridBottom);
	if (!gridClip.IsValid()) {
		target->SetBounds(saved);
		return;
	}
	target->SetBounds(gridClip);

	if (plainRows) {
		if (fShadeScaleNotes != 0 && fRowHeight >= 3.0f)
			_ShadeOverlays(target, frame, grid.left, fScaleOverlays, false);
		else if ((fOptions & kPEShadeBlackKeys) != 0 && fRowHeight >= 4.0f)
			_ShadeRows(target, frame, grid.left);
		if ((fOptions & kPEWhiteKeySeparators) != 0 && fRowHeight >= 4.0f && fShadeScaleNotes == 0)
			_DrawWhiteKeySeparators(target, frame, grid.left);
		if (fShadeChordNotes != 0 && fRowHeight >= 3.0f)
			_ShadeOverlays(target, frame, grid.left, fChordOverlays, true);
	}
	if ((fOptions & kPEGridLines) != 0)
		_DrawGridLines(target, frame, grid.left);
	if ((fEditMode == kPEModeSongPhrases || fEditMode == kPEModeSongNotes) && fShowEnvelope != 0) {
		if (Modificator* envelope = _BackgroundEnvelope())
			DrawEnvelope(target, envelope);
	}
	if (fRubberBand[0] >= 0) {
		FillRect(target,
			PRect(std::min(fRubberBand[0], fRubberBand[2]),
				std::min(fRubberBand[1], fRubberBand[3]), std::max(fRubberBand[0], fRubberBand[2]),
				std::max(fRubberBand[1], fRubberBand[3])),
			1, kRubberBandColour);
	}
	_DrawPhrases(target);
	// Past the range's end the grid only runs on.
	if (grid.contentWidth > rangeWidth) {
		FillRect(target, PRect(grid.left + fInset + rangeWidth, frame.top, gridRight, gridBottom),
			1, kRunOnShade);
	}
	target->SetBounds(saved);
	_DrawEditedEnvelope(target);
	if ((fOptions & kPEBorder) != 0)
		_DrawBorder(target, frame);
}

// #pragma mark - Rows

// The row walks start one row below the lowest shown row and go up while a row reaches the
// frame's top; the row top of note n is the bottom edge of note n + 1's row.
void PhraseEditorElement::_ShadeRows(PBitmap* target, PRect frame, float left)
{
	const float right = left + 2 * fInset + fContentWidth;
	const PRect clip = target->Bounds();
	int32 note = fBottomNote - 1;
	for (float top = frame.bottom - fInset - fYOffset; top + fRowHeight >= frame.top;
		 top -= fRowHeight, note++) {
		if (RowAboveClip(clip, top + fRowHeight))
			break;
		if (RowMayShow(clip, top, top + fRowHeight) && IsBlackKeyNote(note))
			FillRect(target, PRect(left + 1, top, right, top + fRowHeight), 0, kRowShadeColour);
	}
}

void PhraseEditorElement::_DrawWhiteKeySeparators(PBitmap* target, PRect frame, float left)
{
	const float right = left + 2 * fInset + fContentWidth;
	const PRect clip = target->Bounds();
	int32 note = fBottomNote;
	for (float top = frame.bottom - fInset - fYOffset - fRowHeight; top >= frame.top;
		 top -= fRowHeight, note++) {
		if (RowAboveClip(clip, top + 1))
			break;
		if (RowMayShow(clip, top, top + 1) && !IsBlackKeyNote(note + 1))
			FillRect(target, PRect(left + 1, top, right, top + 1), 0, kRowShadeColour);
	}
}

void PhraseEditorElement::_ShadeOverlays(PBitmap* target, PRect frame, float left,
	const PList& overlays, bool chords)
{
	int32 first = 0;
	while (first < overlays.CountItems()
		&& !static_cast<const PhraseOverlay*>(overlays.ItemAt(first))->Covers(fStartTick))
		first++;
	int32 tick = fStartTick;
	for (int32 r = first; r < overlays.CountItems() && tick < fEndTick; r++) {
		const PhraseOverlay* overlay = static_cast<const PhraseOverlay*>(overlays.ItemAt(r));
		const int32 end =
			(int32)std::min<int64>((int64)overlay->fStart + overlay->fLength, fEndTick);
		// Shading changes only at whole beats: a boundary inside a beat moves to its start.
		const float x0 = (float)(((int64)(tick - fStartTick) >> 8) * fBeatWidth);
		const float x1 = (float)(((int64)(end - fStartTick) >> 8) * fBeatWidth);
		tick = end;
		int32 note = fBottomNote - 1;
		for (float top = frame.bottom - fInset - fYOffset; top + fRowHeight >= frame.top;
			 top -= fRowHeight, note++) {
			const int32 pitchClass = PitchClassOf(note);
			uint32 colour = 0;
			if (!chords) {
				const bool inScale = overlay->fMarks[pitchClass] != 0;
				if ((fShadeScaleNotes == 1 && inScale) || (fShadeScaleNotes == 2 && !inScale))
					colour = kRowShadeColour;
			} else if (overlay->fMarks[pitchClass] != 0) {
				colour = kChordToneColour;
				if (pitchClass == PitchClassOf(overlay->fLowest)) {
					colour = kChordLowestClassColour;
					if (note == overlay->fLowest)
						colour = kChordLowestColour;
				}
				for (int32 i = 0; i < overlay->fCount && i < kShadedChordPitches; i++) {
					if (note != overlay->fLowest && note == overlay->fPitches[i])
						colour = kChordPitchColour;
				}
			}
			if (colour != 0) {
				FillRect(target, PRect(left + 1 + x0, top + 1, left + 1 + x1, top + fRowHeight - 1),
					0, colour);
			}
		}
	}
}

// #pragma mark - Grid lines

void PhraseEditorElement::_DrawGridLines(PBitmap* target, PRect frame, float left)
{
	GridGeometry geometry;
	geometry.frame = frame;
	geometry.left = left;
	geometry.inset = fInset;
	geometry.contentWidth = fContentWidth;
	geometry.contentHeight = fContentHeight;
	GridPainter grid(target, geometry);
	const int32 width = fBeatWidth;
	const int32 step = GridTicks();
	const int32 end = (int32)fContentWidth;
	const uint32 beat = BeatLineColour(width);
	const uint32 triplet = beat + kTripletLighter;
	// The step chooses the kind of grid; the beat width whether it is drawn at all, so that
	// dense views draw no lines.
	if (step == 256) {
		if (width > 6) {
			grid.Paint([&](GridPainter& painter) {
				int32 from, to;
				painter.Range(width, end, &from, &to);
				for (int32 x = from; x < to; x += width)
					painter.Line(x, beat);
			});
		}
	} else if (step == kTripletGridHalfNote) {
		if (width > 4) {
			grid.Paint([&](GridPainter& painter) {
				int32 from, to;
				painter.Range(2 * width, end, &from, &to);
				for (int32 x = from; x < to; x += 2 * width) {
					painter.Line(x, beat);
					painter.LineInside(x + 2 * width / 3, triplet);
					painter.LineInside(x + 4 * width / 3, triplet);
				}
			});
		}
	} else if (step == kTripletGridQuarter) {
		if (width > 6) {
			grid.Paint([&](GridPainter& painter) {
				int32 from, to;
				painter.Range(width, end, &from, &to);
				for (int32 x = from; x < to; x += width) {
					painter.Line(x, beat);
					painter.LineInside(x + width / 3, triplet);
					painter.LineInside(x + 2 * width / 3, triplet);
				}
			});
		}
	} else if (width > 2) {
		// Each level of subdivision only where the one before was drawn and its lines lie more
		// than 6 pixels apart.
		const bool level1 = step <= 128 && width / 2 > 6;
		const bool level2 = level1 && step <= 64 && width / 4 > 6;
		const bool level3 = level2 && step <= 32 && width / 8 > 6;
		const bool level4 = level3 && step <= 16 && width / 16 > 6;
		const bool level5 = level4 && step <= 8 && width / 32 > 6;
		grid.Paint([&](GridPainter& painter) {
			int32 from, to;
			painter.Range(width, end, &from, &to);
			for (int32 x = from; x < to; x += width) {
				painter.Line(x, kBeatLineColour);
				if (level1)
					painter.Line(x + width / 2, kSubdivisionColour);
				if (level2) {
					painter.Line(x + width / 4, kSubdivisionColour);
					painter.Line(x + width / 2 + width / 4, kSubdivisionColour);
				}
				if (level3) {
					painter.Line(x + width / 8, kSubdivisionColour);
					painter.Line(x + width / 4 + width / 8, kSubdivisionColour);
					painter.Line(x + width / 2 + width / 8, kSubdivisionColour);
					painter.Line(x + width / 2 + width / 4 + width / 8, kSubdivisionColour);
				}
				for (int32 j = 0; level4 && j < 8; j++)
					painter.Line(x + width / 16 + j * width / 8, kSubdivisionColour);
				for (int32 j = 0; level5 && j < 16; j++)
					painter.Line(x + width / 32 + j * width / 16, kSubdivisionColour);
			}
		});
	}
}

// #pragma mark - Phrases

void PhraseEditorElement::_DrawPhrases(PBitmap* target)
{
	fDrawPass = fOptions & kPEPhraseBoxes;
	PlacedPhrase* previous = nullptr;
	PList deferred;
	// Selected phrases of the song lanes' tracks that show no phrase boxes.
	PList deferredNotes;
	auto sameStart = [&](PlacedPhrase* placement) {
		placement->SetEditorRow(
			previous != nullptr && previous->GetPosition() == placement->GetPosition()
				? previous->GetEditorRow() + 1
				: 0);
	};
	// Selected phrases go last so that they lie on top, unless overlap lanes show them side by
	// side.
	auto defers = [&](PlacedPhrase* placement) {
		return fOverlapLaneMode == kOverlapLanesOff && placement->GetMark() != 0;
	};
	auto onTrack = [&](PlacedPhrase* placement) {
		const int32 position = placement->GetPosition();
		return position < fEndTick && position + placement->GetEffectiveLength() > fStartTick;
	};

	// A phrase that passed its range test: its same-start index, then drawn or deferred.
	auto pass = [&](PlacedPhrase* placement, bool boxOnly) {
		sameStart(placement);
		if (defers(placement))
			deferred.AddItem(placement);
		else {
			if (boxOnly)
				fDrawPass |= kPEBoxPass;
			DrawPhrase(target, placement);
		}
		previous = placement;
	};

	for (int32 i = 0; CountTracks() == 0 && i < CountPhrases(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		const int32 position = placement->GetPosition();
		if (position <= fEndTick && position + placement->GetEffectiveLength() >= fStartTick)
			pass(placement, false);
	}
	for (int32 t = 0; t < CountTracks(); t++) {
		Track* track = TrackAt(t);
		if (track->DisplayOption() == 2)
			continue;
		if ((fDrawPass & kPEPhraseBoxes) == 0) {
			for (int32 i = 0; i < track->CountPhrases(); i++) {
				if (onTrack(track->PhraseAt(i)))
					pass(track->PhraseAt(i), false);
			}
			continue;
		}
		// The song lanes: the shaded boxes of the track's phrases first, then their notes.
		const bool boxes = track->DisplayOption() == 0 && PhraseEnvelopeModeOf(track) == 0;
		if (boxes) {
			for (int32 i = 0; i < track->CountPhrases(); i++) {
				if (onTrack(track->PhraseAt(i)))
					pass(track->PhraseAt(i), true);
			}
		}
		for (int32 i = 0; i < track->CountPhrases(); i++) {
			PlacedPhrase* placement = track->PhraseAt(i);
			if (!onTrack(placement))
				continue;
			previous = placement;
			if (defers(placement)) {
				// Without a box pass nothing has deferred the selected phrase yet: its notes
				// go last, still without a box.
				if (!boxes)
					deferredNotes.AddItem(placement);
				continue;
			}
			fDrawPass &= ~(kPEBoxPass | kPEPhraseBoxes);
			DrawPhrase(target, placement);
		}
		fDrawPass |= kPEPhraseBoxes;
		fDrawPass &= ~kPEBoxPass;
	}
	for (int32 i = 0; i < deferred.CountItems(); i++)
		DrawPhrase(target, static_cast<PlacedPhrase*>(deferred.ItemAt(i)));
	if (deferredNotes.CountItems() == 0)
		return;
	const uint32 drawPass = fDrawPass;
	fDrawPass &= ~(kPEBoxPass | kPEPhraseBoxes);
	for (int32 i = 0; i < deferredNotes.CountItems(); i++)
		DrawPhrase(target, static_cast<PlacedPhrase*>(deferredNotes.ItemAt(i)));
	fDrawPass = drawPass;
}

// #pragma mark - Envelopes and border

Modificator* PhraseEditorElement::_BackgroundEnvelope() const
{
	Track* track = TrackAt(0);
	if (track == nullptr || track->Kind() == kTrackKindAudio || track->Composition() == nullptr)
		return nullptr;
	if (track->HasOwnPhraseEnvelope())
		return track->PhraseEnvelope();
	return track->Composition()->GlobalPhraseEnvelope();
}

void PhraseEditorElement::_DrawEditedEnvelope(PBitmap* target)
{
	if (fEditMode != kPEModeGlobalEnvelope && fEditMode != kPEModeTrackEnvelope)
		return;
	Track* track = TrackAt(0);
	if (track == nullptr || track->Kind() == kTrackKindAudio || track->Composition() == nullptr)
		return;
	Modificator* envelope = fEditMode == kPEModeGlobalEnvelope
		? track->Composition()->GlobalPhraseEnvelope()
		: track->PhraseEnvelope();
	if (envelope != nullptr)
		DrawEnvelope(target, envelope);
}

void PhraseEditorElement::_DrawBorder(PBitmap* target, PRect frame)
{
	// The keyboard's width counts whether or not the strip is shown.
	const float right = frame.left + fKeyboardWidth + _Indent() + 2 * fInset + fContentWidth;
	const float bottom = frame.top + 2 * fInset + fContentHeight;
	FillRect(target, PRect(frame.left, frame.top, right, frame.top + fInset), 0, kBorderDark);
	FillRect(target, PRect(frame.left, frame.top + fInset + fContentHeight, right, bottom), 0,
		kBorderLight);
	FillRect(target, PRect(frame.left, frame.top, frame.left + fInset, bottom), 0, kBorderDark);
	FillRect(target, PRect(right - fInset, frame.top, right, bottom), 0, kBorderLight);
}
