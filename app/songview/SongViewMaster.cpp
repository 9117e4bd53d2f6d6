// Presses on the master track: selecting chord sections (plain, Ctrl toggles, Shift extends),
// the chord palette under a section's chord name, the master-track inspector, splitting a
// section and gluing two neighbours with a double click, and dragging the boundary between two
// sections. Every change of the structure is made under the song and render locks and recorded.
#include "SongView.h"

#include <algorithm>
#include <cmath>

#include "app/controls/EditorServices.h"
#include "app/controls/MouseTracking.h"
#include "app/controls/SongEdit.h"
#include "app/controls/SongEvents.h"
#include "app/edits/TimelineCommands.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PMessage.h"
#include "phrases/TickGrid.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIWindow.h"

#include "SongViewServices.h"

namespace {

constexpr uint32 kOpenWhat = FourCC('o', 'p', 'e', 'n');
constexpr int32 kEdgeZone = 4;
constexpr int32 kGlueThreshold = 128;

float RoundOffset(float value)
{
	return std::floor(value + 0.499f);
}

}  // namespace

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

void SongView::MasterTrackPress(SongViewLane* lane, PPoint m, int32 clicks)
{
	bool structureChanged = false;
	{
		SongEdit edit(0, Window());
		if (!edit.IsOpen())
			return;
		Composition* composition = edit.Song();
		const int32 rel =
			SnapTickNearest(PixelsToTicks((int32)(m.x - kLaneIndent) - fHeaderWidth), _SongSnap());
		const int32 tick = rel + lane->startTick;
		LaneCell* cell = LaneCellAt(lane, (int32)m.x, (int32)m.y);
		if (cell == nullptr || cell->unit == nullptr)
			return;
		if (clicks < 2) {
			if (m.x >= (float)(cell->x + cell->width - kEdgeZone)) {
				LaneCell* right = LaneCellAt(lane, cell->x + cell->width + 1, (int32)m.y);
				edit.End();
				DragSectionBoundary(lane, cell, right);
				return;
			}
			if (m.x < (float)(cell->x + kEdgeZone)) {
				LaneCell* left = LaneCellAt(lane, cell->x - 1, (int32)m.y);
				edit.End();
				DragSectionBoundary(lane, left, cell);
				return;
			}
		}
		_SelectSection(cell);
		StructureUnit* unit = cell->unit;
		if (clicks < 2) {
			if (m.x < (float)cell->x + cell->nameX + cell->nameWidth + cell->suffixWidth) {
				edit.End();
				_RepaintNow();
				OpenSectionChordPopup(lane, cell);
			}
			Invalidate(false);
			return;
		}
		if (tick != unit->fStart && tick != unit->fStart + unit->fLength) {
			if (tick > unit->fStart && tick < unit->fStart + unit->fLength && edit.LockStructure()
				&& unit->SplitAt(tick - unit->fStart) != 0) {
				edit.TellPlayer();
				structureChanged = true;
				edit.Record("Chord section split");
				edit.End();
			}
		} else if (rel != 0 && tick != lane->startTick + lane->lengthTicks) {
			StructureUnit* parent = unit->Parent();
			StructureUnit* survivor = unit;
			StructureUnit* removed = nullptr;
			if (tick - unit->fStart < kGlueThreshold) {
				survivor = FindUnitAt(unit->fStart - 1, parent, -1);
				removed = unit;
			} else
				removed = FindUnitAt(unit->fStart + unit->fLength, parent, -1);
			if (survivor == nullptr || removed == nullptr || survivor == removed
				|| survivor->Parent() != removed->Parent() || !edit.LockStructure())
				return;
			survivor->fLength += removed->fLength;
			// Nothing of the view keeps the unit that goes: its cells are written anew below
			// before anything draws them.
			fHoveredCell = nullptr;
			composition->RemoveUnit(removed);
			composition->InvalidateStructure();
			composition->UpdateStructure();
			edit.UnlockStructure();
			// The cells are written from the tree as it is now before the song lock goes.
			Rebuild();
			edit.TellPlayer();
			structureChanged = true;
			edit.Record("Chord sections glued");
			edit.End();
		}
	}
	if (structureChanged) {
		Rebuild();
		_Publish(kSongStructureChanged, nullptr, true);
	}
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
		if (unit->fSelected == 0)
			_SelectSection(cell);
		const PRect frame = Frame();
		position = PPoint(frame.left + (float)cell->x - std::floor(ScrollOffset().x),
			frame.top + (float)cell->y);
	}
	Invalidate(false);
	PMessage open(kOpenWhat);
	open.AddPoint("pos", position);
	open.AddPointer("fragment", unit);
	open.AddPointer("window", Window());
	_PostToInspector(kInspectMasterTrack, &open);
}

void SongView::DragSectionBoundary(SongViewLane* lane, LaneCell* left, LaneCell* right)
{
	if (left == nullptr || right == nullptr || left->unit == nullptr || right->unit == nullptr)
		return;
	const int32 grid = _StructureGrid();
	StructureUnit* a = left->unit;
	StructureUnit* b = right->unit;
	const int32 laneX = lane->x;
	const int32 startTick = lane->startTick;
	int32 aStart = 0;
	{
		SongEdit edit(0, Window());
		if (!edit.IsOpen())
			return;
		Composition* composition = edit.Song();
		MouseTracker tracker(Window());
		PPoint point;
		const PRect frame = Frame();
		(void)tracker.Poll(&point);
		(void)SetCursorShape(UI_CURSOR_SIZE_WE);
		auto contentX = [&](PPoint at) {
			return (int32)(at.x - frame.left + RoundOffset(ScrollOffset().x));
		};
		int32 last =
			SnapTickNearest(startTick + PixelsToTicks(contentX(point) - laneX - kLaneIndent), grid);
		const int32 rightEnd = b->fStart + b->fLength;
		while (tracker.Poll(&point)) {
			const int32 t = startTick
				+ SnapTickNearest(PixelsToTicks(contentX(point) - laneX - kLaneIndent), grid);
			if (t != last && t >= a->fStart + grid && t <= rightEnd - grid
				&& edit.LockStructure()) {
				a->fLength = t - a->fStart;
				b->fStart = t;
				b->fLength = rightEnd - t;
				composition->InvalidateLayout();
				composition->InvalidateRange(0, kTrackRangeEnd);
				composition->UpdateStructure();
				// The player renders again as soon as the tree holds still.
				edit.UnlockStructure();
				edit.TellPlayer();
				StructureUnit* root = composition->RootUnit();
				if (root != nullptr && root->fLength < TimelinePosition())
					SetTimelinePosition(root->fLength, false, false);
				Rebuild();
				_RepaintNow();
				last = t;
			}
			tracker.Pause(MouseTracker::kWaitPause);
		}
		StructureUnit* root = composition->RootUnit();
		if (root != nullptr && root->fLength % 256 != 0 && edit.LockStructure()) {
			composition->LayoutUnitsToBeats(nullptr);
			composition->InvalidateLayout();
			composition->InvalidateRange(0, kTrackRangeEnd);
			edit.UnlockStructure();
			edit.TellPlayer();
			Rebuild();
			_RepaintNow();
		}
		aStart = a->fStart;
		(void)RestoreCursor();
		edit.RecordFormat("Fragment resized at %.2f", HistoryBeats(aStart));
	}
	_PublishOnRoot(kSongStructureChanged, nullptr, false);
}

void SongView::OpenSectionChordPopup(SongViewLane* lane, LaneCell* cell)
{
	(void)lane;
	const PRect frame = Frame();
	PPoint point(frame.left + (float)cell->x - RoundOffset(ScrollOffset().x) + 1,
		frame.top + (float)(cell->y + cell->height) + 1);
	if (UIWindow* window = Window())
		point = window->ConvertToScreen(point);
	SongViewHost()->OpenSectionChordPalette(cell->unit, point);
}
