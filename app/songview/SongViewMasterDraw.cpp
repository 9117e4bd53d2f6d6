// The master-track row: its header cell with the chord-override and voice-leading switches, and
// one cell per fragment with the chord in force there, whose text widths the mouse handling
// reads back.
#include "SongView.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/core/UIColor.h"
#include "ui/core/UIWindow.h"

#include "SongViewServices.h"

namespace {

constexpr uint32 kMasterHeader = 0xFFB5B5B5;
constexpr uint32 kBlack = 0xFF000000;
constexpr uint32 kWhite = 0xFFFFFFFF;
constexpr uint32 kHeaderEdge = 0xFF888888;
constexpr uint32 kMarginLine = 0xFF808080;
constexpr uint32 kRecordingColour = 0xFFFF8080;
constexpr uint32 kHoveredColour = 0xFF2848D8;
constexpr uint32 kOutOfScaleColour = 0xFFDD0000;
constexpr uint32 kLiveUnassigned = 0xFF777777;
constexpr uint32 kLiveChord = 0xFFAAAAAA;
// Pixels from the cell's left edge to the name; also stored as nameX, so drawing and hit testing
// agree.
constexpr float kNameInset = 4;
constexpr float kNameLift = 3;

}  // namespace

// Stores the text shown in the header while input notes are shown. Null counts as empty, and
// longer text is cut to the buffer.
void SongView::SetLiveChordLabel(const char* text)
{
	// strncpy writes no terminator when the text fills the count, hence the explicit one on the
	// next line.
	strncpy(fLiveChordLabel, text != nullptr ? text : "", sizeof(fLiveChordLabel) - 1);
	fLiveChordLabel[sizeof(fLiveChordLabel) - 1] = '\0';
	const PRect frame = Frame();
	// The repaint is limited to the top 60 pixels of the header column, where this row is drawn.
	InvalidateRect(PRect(frame.left, frame.top, frame.left + (float)fHeaderWidth, frame.top + 60),
		UIInvalidate::kDeferred);
}

// The caller must hold the right to read the song. The scrolled origins ox and oy are ignored,
// because the header moves in neither direction.
void SongView::DrawMasterTrackHeader(PBitmap* target, SongViewLane* lane, float fl, float ft,
	float ox, float oy)
{
	P_VERIFY(MayReadSong());
	(void)ox;
	(void)oy;
	const float top = ft + (float)lane->y;
	const float bottom = top + (float)lane->height;
	const float right = fl + (float)lane->x;
	// The fills overlap and the later ones win: the grey right edge covers the end of the top
	// line, and the bottom line covers the end of that edge.
	FillRect(target, PRect(fl, top + 1, right, bottom), 0, kMasterHeader);
	FillRect(target, PRect(fl, top, right, top + 1), 0, kBlack);
	FillRect(target, PRect(right - 1, top, right, bottom), 0, kHeaderEdge);
	FillRect(target, PRect(fl, bottom - 1, right, bottom), 0, kBlack);
	// The indent between the header and the first cell is painted here, since DrawChordCells clips
	// to the lane and paints just the cells.
	FillRect(target, PRect(right, top, right + (float)kLaneIndent, bottom), 0, kWhite);
	FillRect(target, PRect(right, top, right + (float)kLaneIndent, top + 1), 0, kMarginLine);

	SongViewServices* host = SongViewHost();
	const bool inputNotes = host->ShowsInputNotes();
	const float iconTop = top + fMasterIconY;
	_DrawIcon(target, inputNotes ? kIconChordOverrideLit : kIconChordOverride, fl + fMasterIconX,
		iconTop);
	// Without a composition or a root unit the switch is drawn grey.
	const StructureUnit* root = fComposition != nullptr ? fComposition->RootUnit() : nullptr;
	const bool voiceLeading = root != nullptr && root->fVoiceLeadingMode != 0;
	_DrawIcon(target, voiceLeading ? kIconVoiceLeading : kIconVoiceLeadingGrey,
		fl + fMasterIconX + (float)kHeaderIconSize + 1, iconTop);

	// The label is clipped to the header column; the old bounds must be put back before returning,
	// or later drawing on this bitmap would be clipped too.
	const PRect saved = target->Bounds();
	PRect bounds = saved;
	bounds.right = std::min(bounds.right, fl + (float)fHeaderWidth);
	target->SetBounds(bounds);
	// A label wider than the header (a long chord name, the call for a chord) ends in "...",
	// as the track names do.
	const float labelX = fMasterIconX + 2 * ((float)kHeaderIconSize + 1) + 3;
	// With a header of 200 and labelX at 50, the label gets 148 pixels, leaving 2 free at the
	// right.
	const std::string label = _FittedLabel(inputNotes ? fLiveChordLabel : "Master Track",
		(float)fHeaderWidth - labelX - 2);
	_DrawLabel(target, label.c_str(), fl + labelX, top + 3, kMasterHeader);
	target->SetBounds(saved);
}

// Draws the cells that meet the visible part of the row and, through _DrawCellName, refreshes the
// text widths kept in them. The caller must hold the right to read the song.
void SongView::DrawChordCells(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
	float oy)
{
	P_VERIFY(MayReadSong());
	(void)oy;
	const PRect saved = target->Bounds();
	const float top = ft + (float)lane->y;
	// Horizontally the row follows the scrolled origin ox; vertically it is placed from ft, so it
	// stays put when the view scrolls down.
	PRect bounds = saved
		& PRect(ox + (float)lane->x, top, ox + (float)(lane->x + lane->width),
			top + (float)lane->height);
	// Cells scrolled to the left would otherwise paint over the header column.
	bounds.left = std::max(bounds.left, fl + (float)fHeaderWidth);
	target->SetBounds(bounds);

	SongViewServices* host = SongViewHost();
	const uint32 selectedColour = host->SelectedCellColour();
	const bool live = fComposition != nullptr && fComposition->IsLiveChordInput();
	const float lift = PFontManager::Get()->IsLegacyOS() ? 1 : 0;
	for (int32 i = 0; lane->cells != nullptr && i < lane->cellCount; i++) {
		LaneCell* cell = &lane->cells[i];
		const float x = ox + (float)cell->x;
		const float y = ft + (float)cell->y;
		const float w = (float)cell->width;
		const float h = (float)cell->height;
		// The cells run from left to right, so the first one past the right edge ends the loop.
		// With a clip from 200 to 800, a cell from 60 to 160 is skipped below, and one at 810
		// stops the drawing.
		if (x > bounds.right || y > bounds.bottom || y + h < bounds.top)
			break;
		if (x + w < bounds.left)
			continue;
		StructureUnit* unit = cell->unit;
		// A section with a record mark keeps its own colour even when selected.
		const bool selected = unit->fSelected != 0 && unit->fRecordMark == 0;
		const uint32 ground = selected ? selectedColour : cell->color;
		FillRect(target, PRect(x, y, x + w, y + h), 0, ground);
		FillRect(target, PRect(x, y, x + 1, y + h), 1, 0x20000000);
		FillRect(target, PRect(x, y, x + w, y + 1), 1, 0x40000000);
		FillRect(target, PRect(x, y + h - 1, x + w, y + h), 1, 0x40000000);

		_DrawCellName(target, cell, x, y, ground, live, lift);
	}
	target->SetBounds(saved);
}

// Besides drawing, this stores nameX and the widths in the cell. MasterTrackPress and MouseMoved
// test the pointer against them, so a change of the layout here moves those zones as well.
void SongView::_DrawCellName(PBitmap* target, LaneCell* cell, float x, float y, uint32 ground,
	bool live, float lift)
{
	StructureUnit* unit = cell->unit;
	const bool reference = (cell->flags & kCellReference) != 0;
	const bool outOfScale = (cell->flags & kCellOutOfScale) != 0;
	const bool hovered = cell == fHoveredCell;
	Chord* chord = unit->InheritedChord();
	cell->nameX = kNameInset;
	if (chord == nullptr) {
		uint32 colour = hovered ? kHoveredColour
			: reference         ? fColorGrey.ToARGB()
								: fColorBlack.ToARGB();
		// Here live input overrides the hover colour too, unlike for a cell with a chord.
		if (live)
			colour = kLiveUnassigned;
		fTextLarge->SetText("<unassigned>");
		fTextLarge->SetColor(ReadableColor(colour, ground));
		int32 width = 0, height = 0;
		fTextLarge->GetPreferredSize(&width, &height);
		cell->nameWidth = (float)width;
		// Clears the width left by an earlier chord, so the clickable text ends with the
		// placeholder.
		cell->suffixWidth = 0;
		(void)fTextLarge->Draw(target, PPoint(x + kNameInset, y - kNameLift));
		return;
	}
	uint32 colour;
	bool final = false;
	// The order of the tests sets the precedence: a reference never takes the hover colour, and
	// hovering hides the out-of-scale red of an ordinary cell.
	if (reference && outOfScale)
		colour = kOutOfScaleColour;
	else if (reference)
		colour = fColorGrey.ToARGB();
	else if (hovered) {
		colour = kHoveredColour;
		final = true;
	} else if (outOfScale)
		colour = kOutOfScaleColour;
	else
		colour = fColorBlack.ToARGB();
	// Live input replaces the colour chosen above except for a hovered cell that is not a
	// reference.
	if (live && !final)
		colour = kLiveChord;
	// The live and the reference names are fainter, as far as they still read.
	colour = ReadableColor(colour, ground);
	// The name is built in a copy: a chord keeps its text in itself, and a render on another
	// thread may read the song's chord meanwhile.
	Chord shown(*chord);
	char* suffix = nullptr;
	// A negative naming value is raised to 0 before it is passed on.
	char* name = shown.GetDisplayName(std::max<int32>(0, unit->InheritedChordNaming()),
		unit->InheritedScale(), true, true, &suffix);
	// Without a suffix, the pointer is set to the terminator, so the cut below changes nothing and
	// the bold part is empty.
	if (suffix == nullptr)
		suffix = name + strlen(name);
	// The root part alone: the name is cut at the suffix for a moment.
	const char kept = *suffix;
	*suffix = '\0';
	// For a text "Cmaj7" whose suffix starts at "maj7", the large text receives "C". The kept
	// character must be back before the bold text is set, or that would be empty.
	fTextLarge->SetText(name);
	*suffix = kept;
	fTextBold->SetText(suffix);
	fTextLarge->SetColor(colour);
	fTextBold->SetColor(colour);
	int32 nameWidth = 0, suffixWidth = 0, height = 0;
	fTextLarge->GetPreferredSize(&nameWidth, &height);
	fTextBold->GetPreferredSize(&suffixWidth, &height);
	cell->nameWidth = (float)nameWidth;
	cell->suffixWidth = (float)suffixWidth;
	// Relative to the cell's left edge, like nameX: 4 plus a name width of 30 gives 34.
	cell->suffixX = cell->nameX + cell->nameWidth;
	(void)fTextLarge->Draw(target, PPoint(x + kNameInset, y - kNameLift + lift));
	(void)fTextBold->Draw(target, PPoint(x + kNameInset + (float)nameWidth, y - kNameLift + lift));
}
