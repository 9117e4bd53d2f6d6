// The piano roll's mapping of ticks to x and notes to y, its beat width and row height (the
// zoom), the note range that follows the phrases, scrolling, snapping and its preferred size.
#include <algorithm>
#include <cmath>

#include "app/edits/EditorServices.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"
#include "ui/core/UIWindow.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorShown.h"

namespace {

constexpr int32 kLargestBeatWidth = 1024;
constexpr int16 kLowestShownNote = -12;
constexpr int16 kHighestShownNote = 140;
constexpr int16 kHighestScrolledNote = 96;
constexpr float kSmallestZoomStep = 3.0f;
constexpr int32 kDefaultStep = 64;
constexpr int32 kMaxSettingStep = 16 * kTicksPerBeat;

int32 TruncatedToInt(double value)
{
	if (!(value == value))
		return 0;
	return (int32)std::clamp(std::trunc(value), -2147483648.0, 2147483647.0);
}

// The element's own step when above 0; else the song view's setting (below 0) or the phrase
// editor's (0), 64 ticks by default.
int32 StepOrSetting(int32 own, const char* songKey, const char* editorKey)
{
	if (own > 0)
		return own;
	EditorServices* editor = Editor();
	const char* key = own < 0 ? songKey : editorKey;
	const int32 step = editor != nullptr ? editor->IntSetting(key, kDefaultStep) : kDefaultStep;
	// From the settings file: a step is a tick at least (the length of a drawn note) and 16
	// beats at most.
	return std::clamp(step, 1, kMaxSettingStep);
}

}  // namespace

// #pragma mark - Conversions

float PhraseEditorElement::_KeyboardShift() const
{
	return (fOptions & kPEKeyboard) != 0 && !_IsSingleRow() ? fKeyboardWidth : 0.0f;
}

int32 PhraseEditorElement::_BeatsShown() const
{
	return std::max<int32>(1, (fEndTick - fStartTick) >> 8);
}

float PhraseEditorElement::GridLeft() const
{
	return Frame().left + _KeyboardShift() + _Indent();
}

float PhraseEditorElement::TickToX(int32 tick) const
{
	const int64 offset = ((int64)tick - fStartTick) * fBeatWidth >> 8;
	return std::floor(GridLeft() + fInset + (float)offset);
}

int32 PhraseEditorElement::XToSnappedTick(float x, int32 snap, bool down) const
{
	// The window's looper may move the element while the mouse is tracked: the frame is read
	// under its lock, unless this thread holds the hierarchy lock, which comes after it.
	UIWindow* window = TargetWindow();
	const bool locked =
		window != nullptr && !window->IsHierarchyLockedByCurrentThread() && window->Lock();
	const float left = GridLeft();
	if (locked)
		window->Unlock();
	if (!(x >= left + fInset))
		return fStartTick;
	const int32 beatWidth = std::max<int32>(1, fBeatWidth);
	const int32 pixels256 = TruncatedToInt(((double)x - left - fInset) * 256.0);
	// Whole ticks: the pixel offset in 256ths divided by the beat width, truncated.
	const int32 ticks = pixels256 / beatWidth;
	int32 tick = TruncatedToInt((double)fStartTick + ticks);
	if (snap > 0)
		tick = down ? SnapTickDown(tick, snap) : SnapTickNearest(tick, snap);
	if (tick >= fEndTick)
		tick = fEndTick - snap;
	return tick;
}

float PhraseEditorElement::NoteToY(float note) const
{
	const float bottom = Frame().bottom - fInset - (float)fYOffset;
	return bottom - (note - fBottomNote) * fRowHeight;
}

float PhraseEditorElement::YToNoteF(float y, bool clip) const
{
	const PRect frame = Frame();
	if (clip && (y < frame.top + fInset || y > frame.bottom - fInset))
		return -1.0f;
	const float bottom = frame.bottom - fInset - (float)fYOffset;
	const float rowHeight = fRowHeight > 0 ? fRowHeight : 1.0f;
	return fBottomNote + (bottom - y) / rowHeight;
}

int32 PhraseEditorElement::YToNote(float y, bool clip) const
{
	return YToNoteWith(y, clip, fBottomNote, fRowHeight, fYOffset);
}

int32 PhraseEditorElement::YToNoteWith(float y, bool clip, int32 bottomNote, float rowHeight,
	int32 offset) const
{
	const PRect frame = Frame();
	if (clip && (y < frame.top + fInset || y > frame.bottom - fInset))
		return -1;
	const float bottom = frame.bottom - fInset - (float)offset;
	if (!(rowHeight > 0))
		rowHeight = 1.0f;
	return bottomNote + TruncatedToInt((bottom - y) / rowHeight);
}

// #pragma mark - Sizes and zoom

void PhraseEditorElement::SetBeatWidth(int32 width)
{
	width = std::min(width, kLargestBeatWidth);
	width = std::min(width, fMaxBeatWidth);
	// Every conversion from x to ticks divides by it.
	fBeatWidth = std::max(width, 1);
}

void PhraseEditorElement::SetWidth(float width)
{
	fWidth = width;
	SetBeatWidth(TruncatedToInt((width - 2 * fInset) / _BeatsShown()));
}

void PhraseEditorElement::SetHeight(float height)
{
	fHeight = _IsSingleRow() ? kSingleRowHeight : height;
}

void PhraseEditorElement::SetZoom(float rowHeight)
{
	if (_IsSingleRow()) {
		fRowHeight = kSingleRowHeight;
		return;
	}
	if (rowHeight >= 1.0f)
		fRowHeight = std::floor(rowHeight);
	else if (rowHeight >= 0.5f)
		fRowHeight = 0.5f;
	else if (rowHeight >= 0.25f)
		fRowHeight = 0.25f;
	else
		fRowHeight = 0.2f;
	if (fRowHeight > (float)fMaxRowHeight)
		fRowHeight = (float)fMaxRowHeight;
	// A largest row height below the smallest step would leave rows of no height.
	fRowHeight = std::max(fRowHeight, 0.2f);

	const int32 height = TruncatedToInt(fHeight);
	int32 rows = fContentTopNote - fContentBottomNote + 1;
	fBottomNote = fContentBottomNote;
	fTopNote = fContentTopNote;
	if (rows < fMinRows && height / fRowHeight < fMinRows)
		rows = fMinRows;
	if ((fOptions & kPECentreRows) != 0) {
		fYOffset = TruncatedToInt(height - rows * fRowHeight) >> 1;
		const int32 whole = (int32)fRowHeight;
		if (fRowHeight >= 1.0f && fYOffset >= whole) {
			const int32 spare = fYOffset / whole;
			fBottomNote = (int16)(fBottomNote - spare);
			fTopNote = (int16)(fTopNote + spare);
			fYOffset %= whole;
		}
	} else if (rows > 0 && fRowHeight != std::floor((float)height / rows)) {
		const int32 fitting = TruncatedToInt(height / fRowHeight);
		fBottomNote = (int16)(fBottomNote - ((fitting - rows) >> 1));
	}
}

void PhraseEditorElement::ZoomSteps(int32 steps)
{
	float zoom = fRequestedRowHeight >= 0 ? fRequestedRowHeight : fRowHeight;
	for (int32 i = 0; i < steps; i++) {
		if (zoom <= 0.2f)
			zoom = 0.25f;
		else if (zoom <= 0.25f)
			zoom = 0.5f;
		else if (zoom <= 0.5f)
			zoom = 1.0f;
		else
			zoom += 1.0f;
	}
	for (int32 i = 0; i < -steps; i++) {
		if (zoom <= 0.25f)
			zoom = 0.2f;
		else if (zoom <= 0.5f)
			zoom = 0.25f;
		else if (zoom <= 1.0f)
			zoom = 0.5f;
		else
			zoom -= 1.0f;
	}
	zoom = std::max(zoom, kSmallestZoomStep);
	zoom = std::min(zoom, (float)fMaxRowHeight);
	fRequestedRowHeight = zoom;
	SetZoom(zoom);
}

void PhraseEditorElement::ScrollNotes(int32 rows)
{
	int32 bottom = (fScrolledBottomNote < 0 ? fContentBottomNote : fScrolledBottomNote) + rows;
	if (bottom < 0) {
		bottom = 0;
		fYOffset = 0;
	} else if (bottom > kHighestScrolledNote)
		bottom = kHighestScrolledNote;
	fScrolledBottomNote = (int16)bottom;
	fRequestedRowHeight = fRowHeight;
}

void PhraseEditorElement::ScrollPixels(float dy)
{
	if (!std::isfinite(dy))
		return;
	const float rowHeight = fRowHeight > 0 ? fRowHeight : 1.0f;
	int32 rows = TruncatedToInt(dy / rowHeight);
	const int32 whole = (int32)rowHeight;
	const float rest = rowHeight >= 1.0f ? dy - (float)whole * rows : 0.0f;
	if (rest > 0) {
		fYOffset = TruncatedToInt(fYOffset - rest);
		while (fYOffset < 0) {
			rows++;
			fYOffset += whole;
		}
	} else if (rest < 0) {
		fYOffset = TruncatedToInt(fYOffset - rest);
		rows -= fYOffset / whole;
		fYOffset %= whole;
	}
	if (fScrolledBottomNote <= 0 || fScrolledBottomNote >= kHighestScrolledNote)
		fYOffset = 0;
	ScrollNotes(rows);
}

void PhraseEditorElement::ResetVerticalScroll()
{
	fScrolledBottomNote = -1;
	fRequestedRowHeight = -1.0f;
	fYOffset = 0;
	Invalidate();
}

void PhraseEditorElement::UpdateNoteRange()
{
	int16 lowest = kNoKeyRecorded;
	int16 highest = kNoKeyRecorded;
	// The keys of the copies the element draws: the last pass over a placement may have been
	// over its other copy (the edit copy's after a render, or the other way round). A track's
	// spans hold what its rendered copies give, so that a lane of the song looks the range up
	// instead of walking the whole track; edit copies, which the editors change note by note,
	// are walked.
	auto extend = [&](PlacedPhrase* placement) {
		const int32 position = placement->GetPosition();
		if (position < fEndTick && position + placement->GetEffectiveLength() > fStartTick)
			placement->ExtendKeyRangeOf(*ShownCopyToRead(placement), &lowest, &highest);
	};
	if (CountTracks() == 0) {
		for (int32 i = 0; i < CountPhrases(); i++)
			extend(PhraseAt(i));
	}
	fEditKeyRanges.resize((size_t)CountTracks());
	for (int32 t = 0; t < CountTracks(); t++) {
		Track* track = TrackAt(t);
		if (!ShowsEditCopies()) {
			if (!track->ExtendRenderedKeyRange(fStartTick, fEndTick, &lowest, &highest)) {
				for (int32 i = 0; i < track->CountPhrases(); i++)
					extend(track->PhraseAt(i));
			}
			continue;
		}
		// Every lane fits itself at every update in note editing: only the tracks whose edit
		// copies may have changed are walked again. The serials are read before the walk, so
		// that a change during it moves them past what is kept.
		EditKeyRange& kept = fEditKeyRanges[(size_t)t];
		const uint64 content = track->ContentSerial();
		const uint64 edits = track->EditCopiesSerial();
		if (kept.content != content || kept.edits != edits || kept.from != fStartTick
			|| kept.to != fEndTick || content == 0) {
			const int16 lowestBefore = lowest;
			const int16 highestBefore = highest;
			lowest = highest = kNoKeyRecorded;
			for (int32 i = 0; i < track->CountPhrases(); i++)
				extend(track->PhraseAt(i));
			kept = {content, edits, fStartTick, fEndTick, lowest, highest};
			lowest = lowestBefore;
			highest = highestBefore;
		}
		// As if its placements had been walked after those before.
		if (kept.lowest != kNoKeyRecorded && (lowest == kNoKeyRecorded || kept.lowest < lowest))
			lowest = kept.lowest;
		if (kept.highest != kNoKeyRecorded && (highest == kNoKeyRecorded || kept.highest > highest))
			highest = kept.highest;
	}
	if (lowest == kNoKeyRecorded && highest == kNoKeyRecorded) {
		lowest = 48;
		highest = 72;
	}
	fBottomNote = fContentBottomNote = lowest;
	fTopNote = fContentTopNote = highest;
	if (lowest < kLowestShownNote)
		fBottomNote = fContentBottomNote = kLowestShownNote;
	else if (highest > kHighestShownNote)
		fTopNote = fContentTopNote = kHighestShownNote;
	else if (highest < kLowestShownNote || lowest > kHighestShownNote || lowest == kNoKeyRecorded
		|| highest == kNoKeyRecorded) {
		fBottomNote = fContentBottomNote = 60;
		fTopNote = fContentTopNote = 72;
	}
	fContentBottomNote = (int16)(fContentBottomNote - fNoteRangeMargin);
	fContentTopNote = (int16)(fContentTopNote + fNoteRangeMargin);
	if (fScrolledBottomNote >= 0) {
		fContentTopNote = (int16)(fScrolledBottomNote + (fContentTopNote - fContentBottomNote));
		fContentBottomNote = fScrolledBottomNote;
		fBottomNote = fContentBottomNote;
		fTopNote = fContentTopNote;
	}
	while (fContentTopNote - fContentBottomNote < fMinRows) {
		fContentTopNote++;
		fContentBottomNote--;
	}
	const int32 rows =
		std::max<int32>(1, std::max<int32>(fMinRows, fContentTopNote - fContentBottomNote + 1));
	if (fRequestedRowHeight > 0)
		fRowHeight = fRequestedRowHeight;
	else
		SetZoom((fHeight - 2 * fInset) / rows);
}

int32 PhraseEditorElement::SnapTicks() const
{
	return StepOrSetting(fSnapTicks, "snap", "pesnap");
}

int32 PhraseEditorElement::GridTicks() const
{
	return StepOrSetting(fGridTicks, "grid", "pegrid");
}

void PhraseEditorElement::CalcPreferredSize()
{
	float width = fWidth > 0 ? fWidth : (float)fBeatWidth * _BeatsShown();
	width += _Indent();
	float height;
	if (_IsSingleRow())
		height = kSingleRowHeight;
	else if (fHeight > 0)
		height = fHeight;
	else
		height = std::floor((fTopNote - fBottomNote + 1) * fRowHeight);
	SetPreferredSize(width, height);
}
