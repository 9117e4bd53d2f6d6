// Presses on the master track: selecting chord sections (plain, Ctrl toggles, Shift extends),
// the chord palette under a section's chord name, the master-track inspector, splitting a
// section and gluing two neighbours with a double click, and dragging the boundary between two
// sections. The commands of the timeline make each change of the structure, and record it.
#include "SongView.h"

#include <algorithm>
#include <cmath>

#include "app/controls/MouseTracking.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "app/edits/TimelineCommands.h"
#include "app/panels/UIInspector.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PMessage.h"
#include "phrases/TickGrid.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIWindow.h"

#include "SongViewServices.h"

namespace {

// Pixels at either end of a section's cell that take hold of the boundary instead of the section:
// in a cell at x 100 that is 80 wide, presses below 104 or from 176 on.
constexpr int32 kEdgeZone = 4;
// In ticks from the section's start: a glue closer than this joins at the start, otherwise at the
// end.
constexpr int32 kGlueThreshold = 128;

// Halves go down: 10.5 gives 10, while 10.6 gives 11.
float RoundOffset(float value)
{
	return std::floor(value + 0.499f);
}

}  // namespace

// Control is tested before Shift, so it wins when both are held. When the command reports no
// change, nothing is published.
void SongView::_SelectSection(LaneCell* cell)
{
	const UIModifier modifiers = CurrentTrackingInput()->ModifierKeys();
	SectionPick pick = SectionPick::kOnly;
	if (UIHolds(modifiers, UIModifier::kControl))
		pick = SectionPick::kToggle;
	else if (UIHolds(modifiers, UIModifier::kShift))
		pick = SectionPick::kExtend;
	if (!SelectSectionByPress(cell->unit, pick, Window()))
		return;
	_Publish(kFragmentSelectionChanged, nullptr, false);
}

// What the press means is settled under the locks and kept in locals; the drag, split or glue runs
// after the song read has ended. The x of m includes the horizontal scroll, but its y leaves out
// the vertical one, since this row does not scroll down.
void SongView::MasterTrackPress(SongViewLane* lane, PPoint m, int32 clicks)
{
	StructureUnit* unit = nullptr;
	StructureUnit* left = nullptr;
	StructureUnit* right = nullptr;
	int32 tick = 0;
	bool chordName = false;
	bool split = false;
	bool glue = false;
	bool glueAtStart = false;
	{
		// The lanes are the view's, their sections the song's; the sections found here are
		// named to the commands, which find them again.
		UIHierarchyLocker hierarchy(Window());
		SongRead read;
		if (!read.IsLocked())
			return;
		// The snap is taken relative to the lane's first tick, which is added afterwards; rel
		// itself is kept to recognise the lane's start.
		const int32 rel =
			SnapTickNearest(PixelsToTicks((int32)(m.x - kLaneIndent) - fHeaderWidth), _SongSnap());
		tick = rel + lane->startTick;
		LaneCell* cell = LaneCellAt(lane, (int32)m.x, (int32)m.y);
		if (cell == nullptr || cell->unit == nullptr)
			return;
		unit = cell->unit;
		if (clicks < 2) {
			LaneCell* other = nullptr;
			// The right edge is tested first, so it wins where the two zones overlap in a cell
			// narrower than 8 pixels.
			if (m.x >= (float)(cell->x + cell->width - kEdgeZone)) {
				// One pixel past the cell lies the neighbour. Where none is found that side stays
				// null, and the drag is still tried with the one section.
				other = LaneCellAt(lane, cell->x + cell->width + 1, (int32)m.y);
				left = unit;
				right = other != nullptr ? other->unit : nullptr;
			} else if (m.x < (float)(cell->x + kEdgeZone)) {
				other = LaneCellAt(lane, cell->x - 1, (int32)m.y);
				left = other != nullptr ? other->unit : nullptr;
				right = unit;
			}
			if (left == nullptr && right == nullptr) {
				_SelectSection(cell);
				// The widths are those the last drawing stored in the cell. With x 100, nameX 4,
				// name 30 and suffix 12, presses from 104 to 145 ask for the palette.
				chordName =
					m.x < (float)cell->x + cell->nameX + cell->nameWidth + cell->suffixWidth;
			}
		} else {
			_SelectSection(cell);
			// A tick inside the section splits it. For a section from 1024 to 2048, tick 1536
			// splits, while 1024 and 2048 fall on an edge and may glue.
			split = tick != unit->fStart && tick != unit->fStart + unit->fLength;
			// The two ends of the lane are left out, as no neighbour lies beyond them.
			glue = !split && rel != 0 && tick != lane->startTick + lane->lengthTicks;
			glueAtStart = tick - unit->fStart < kGlueThreshold;
		}
	}
	if (clicks < 2) {
		if (left != nullptr || right != nullptr) {
			DragSectionBoundary(lane, left, right);
			return;
		}
		if (chordName) {
			_RepaintNow();
			UIHierarchyLocker hierarchy(Window());
			// The cell is looked up again after the repaint, and the palette opens only if the
			// same section is still under the press.
			LaneCell* cell = LaneCellAt(lane, (int32)m.x, (int32)m.y);
			if (cell != nullptr && cell->unit == unit)
				OpenSectionChordPopup(lane, cell);
		}
		Invalidate(false);
		return;
	}
	ChangeNotice notice(_EditorContext(), true);
	bool structureChanged = false;
	if (split)
		structureChanged = SplitSectionAt(unit, tick, Window());
	else if (glue) {
		// Nothing of the view keeps the section that goes: its cells are written anew before
		// anything draws them.
		UIHierarchyLocker hierarchy(Window());
		structureChanged = GlueSectionAtEdge(unit, glueAtStart, Window());
		if (structureChanged) {
			// The hovered cell points into the cells that Rebuild replaces, so it is dropped
			// first.
			fHoveredCell = nullptr;
			Rebuild();
		}
	}
	if (structureChanged)
		Rebuild();
	Invalidate(false);
}

void SongView::MasterTrackContextClick(SongViewLane* lane, PPoint m)
{
	StructureUnit* unit = nullptr;
	PPoint position;
	{
		// The lanes are the view's, their sections the song's; a section not selected yet is
		// selected by its command.
		UIHierarchyLocker hierarchy(Window());
		SongRead read;
		if (!read.IsLocked())
			return;
		LaneCell* cell = LaneCellAt(lane, (int32)m.x, (int32)m.y);
		if (cell == nullptr || cell->unit == nullptr)
			return;
		unit = cell->unit;
		// A section that is already selected is left alone, which keeps a selection of several
		// sections intact.
		if (unit->fSelected == 0)
			_SelectSection(cell);
		const PRect frame = Frame();
		position = PPoint(frame.left + (float)cell->x - std::floor(ScrollOffset().x),
			frame.top + (float)cell->y);
	}
	Invalidate(false);
	PMessage open(kInspectorOpen);
	open.AddPoint("pos", position);
	open.AddPointer("fragment", unit);
	open.AddPointer("window", Window());
	_PostToInspector(kInspectMasterTrack, &open);
}

// Follows the mouse until the button is released, moving the boundary in grid steps. Either
// section may be null; the drag object decides whether it can open.
void SongView::DragSectionBoundary(SongViewLane* lane, StructureUnit* left, StructureUnit* right)
{
	ChangeNotice notice(_RootContext(), false);
	const int32 grid = _StructureGrid();
	// Copied before the loop, because Rebuild rewrites the lanes during the drag; lane is not read
	// after this.
	const int32 laneX = lane->x;
	const int32 startTick = lane->startTick;
	{
		SectionBoundaryDrag drag(left, right, Window());
		if (!drag.IsOpen())
			return;
		MouseTracker tracker(Window());
		PPoint point;
		const PRect frame = Frame();
		(void)tracker.Poll(&point);
		(void)SetCursorShape(UI_CURSOR_SIZE_WE);
		// Reads the scroll offset at each call, so the boundary stays under the pointer if the
		// view scrolls meanwhile.
		auto contentX = [&](PPoint at) {
			return (int32)(at.x - frame.left + RoundOffset(ScrollOffset().x));
		};
		int32 last =
			SnapTickNearest(startTick + PixelsToTicks(contentX(point) - laneX - kLaneIndent), grid);
		while (tracker.Poll(&point)) {
			const int32 t = startTick
				+ SnapTickNearest(PixelsToTicks(contentX(point) - laneX - kLaneIndent), grid);
			// A tick is remembered only once its move succeeds, so a refused one is tried again at
			// the next poll.
			if (t != last && drag.MoveTo(t, grid)) {
				// Moving the boundary can shorten the song. With the position at 4000 and a new
				// length of 3840, the position is pulled back to 3840.
				if (drag.SongLength() < TimelinePosition())
					SetTimelinePosition(drag.SongLength(), false, false);
				Rebuild();
				_RepaintNow();
				last = t;
			}
			tracker.Pause(MouseTracker::kWaitPause);
		}
		(void)RestoreCursor();
		UIHierarchyLocker hierarchy(Window());
		if (drag.Finish()) {
			Rebuild();
			_RepaintNow();
		}
	}
}

void SongView::OpenSectionChordPopup(SongViewLane* lane, LaneCell* cell)
{
	(void)lane;
	const PRect frame = Frame();
	// The palette hangs one pixel below the cell's lower left corner; y is not scrolled, as the
	// row stays in place.
	PPoint point(frame.left + (float)cell->x - RoundOffset(ScrollOffset().x) + 1,
		frame.top + (float)(cell->y + cell->height) + 1);
	if (UIWindow* window = Window())
		point = window->ConvertToScreen(point);
	SongViewHost()->OpenSectionChordPalette(cell->unit, point);
}
