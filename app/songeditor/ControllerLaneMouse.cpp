// The lane editor's presses: the point drag, the double-click removal, the freehand envelope
// and the lane's context menu.
#include "ControllerLane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/controls/MouseTracking.h"
#include "app/edits/ControllerLaneCommands.h"
#include "app/edits/EditorServices.h"
#include "app/inspectors/PanelControls.h"
#include "app/songview/SongView.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/TickGrid.h"
#include "ui/core/UIWindow.h"

namespace {

// Runs the mouse side of a lane that shows either controller events or one envelope parameter.
// MouseDown reads the modifier keys once and picks the gesture: a tool drag, a freehand envelope,
// a double-click removal, or a point that is found or created and then handed to _DragPoint. The
// drags poll the mouse in loops of their own, change points through the lane commands as they go,
// and show the value in the view's overlay. The context menu is built by BuildContextMenu, and the
// chosen item's message comes back to ApplyContextChoice, which shares fEditMode and fSnapTicks
// with the drags.
const char* const kControllerEdited = "Controller edited";
// The pauses of the point drag, the grab's settling read and the freehand envelope.
constexpr int32 kPointPause = 40000;
// Pauses are in microseconds: 40000 limits the point drag to about 25 reads a second, 20000 the
// freehand sweep to about 50.
constexpr int32 kGrabPause = 4000;
constexpr int32 kFreehandPause = 20000;
// "Select All" spans this far.
constexpr int32 kWholeLaneEnd = 0x7F000000;

// One choice of the snap submenu. Its ticks travel as "q" in the item's message and end up in
// fSnapTicks, so they must stay within the 1 to 256 that ApplyContextChoice accepts.
struct SnapEntry {
	const char* label;
	int32 ticks;
};
// A beat is 256 ticks and each entry halves the one before, down to a single tick.
const SnapEntry kSnapEntries[] = {{"1 Beat", 256}, {"1/2 Beat", 128}, {"1/4 Beat", 64},
	{"1/8 Beat", 32}, {"1/16 Beat", 16}, {"1/32 Beat", 8}, {"1/64 Beat", 4}, {"1/128 Beat", 2},
	{"1/256 Beat", 1}};

// Indexed by the lane mode, so the order must follow the mode constants. The Replace variants sit
// at the even indices 2, 4, 6 and 8, which the menu's parity test relies on.
const char* const kModeLabels[] = {"Create And Adjust Events Mode", "Freehand Set Mode",
	"Freehand Replace Mode", "Line Tool Set Mode", "Line Tool Replace Mode",
	"Exponential Tool Set Mode", "Exponential Tool Replace Mode", "Curve Tool Set Mode",
	"Curve Tool Replace Mode", "Scale Selection", "Offset Selection"};

// A true result also promises that lane.controller can be dereferenced.
bool IsControllerLane(const SongViewLane& lane)
{
	return lane.kind == kLaneController && lane.controller != nullptr;
}

// The index check matters as much as the pointer: paramIndex selects an entry of the envelope's
// fixed parameter array.
bool IsEnvelopeLane(const SongViewLane& lane)
{
	return lane.kind == kLaneEnvelope && lane.envelope != nullptr && lane.paramIndex >= 0
		&& lane.paramIndex < kModificatorMaxParams;
}

// The press changed its lane's points in steps of their own (each under the song lock, as the
// player renders meanwhile); its version is stored once at its end, with the lane's track
// written anew.
void RecordPress(const SongViewLane& lane, const char* text)
{
	RecordLaneEdit(lane.trackID, text);
}

}  // namespace

// #pragma mark - Bookkeeping

void ControllerLane::_EnvelopeEdited(const SongViewLane& lane, bool added)
{
	// Callers need not test the lane kind: a controller lane, or an envelope without a track,
	// drops out here.
	if (!IsEnvelopeLane(lane) || lane.track == nullptr)
		return;
	RenderLaneEnvelope(LaneTarget(lane), added);
	if (added)
		RedrawFunctionDisplays(lane.envelope);
}

void ControllerLane::_SetLabel(const SongViewLane& lane, PPoint window, float value)
{
	// The overlay belongs to the view and is drawn with it, so the text appears with the caller's
	// next _Redraw.
	SongViewOverlay& overlay = fView->Overlay();
	if (IsControllerLane(lane)) {
		overlay.textPosition = PPoint(window.x - 8, window.y - 12);
		// The cast drops the fraction, so 99.7 reads "99". Negative values are raised to 0 first,
		// as converting a negative float to unsigned is undefined.
		snprintf(overlay.text, sizeof(overlay.text), "%u", (unsigned)std::max(0.0f, value));
	} else {
		overlay.textPosition = PPoint(window.x - 8, window.y - 14);
		snprintf(overlay.text, sizeof(overlay.text), "%.3f", (double)value);
	}
}

// #pragma mark - The press

void ControllerLane::MouseDown(SongViewLane lane, PPoint point, int32 clicks)
{
	// Past this test a lane that is not a controller lane is a valid envelope lane, which the rest
	// of the press takes for granted.
	const bool controllerLane = IsControllerLane(lane);
	if (!controllerLane && !IsEnvelopeLane(lane))
		return;
	const UIModifier modifiers = CurrentTrackingInput()->ModifierKeys();
	// Ctrl is sampled at the press and passed on, so letting go of the key during the drag does
	// not change what the drag may move.
	const bool ctrlAtPress = controllerLane && UIHolds(modifiers, UIModifier::kControl);
	const ModificatorParam parameter = LaneParameter(lane);
	if ((parameter.fStyle & kParamStyleNoLaneEdits) != 0)
		return;
	// On a controller lane, Shift or Alt selects the tool drag even in the point mode. Envelope
	// lanes pass by here and have Ctrl for their freehand drawing instead.
	if (controllerLane
		&& (fEditMode != kLaneModePoints
			|| UIHoldsAny(modifiers, UIModifier::kShift | UIModifier::kAlt))) {
		DragTool(lane, point);
		return;
	}
	if (!controllerLane && UIHolds(modifiers, UIModifier::kControl)) {
		DrawEnvelopeFreehand(lane, point);
		return;
	}

	// A press creates no point in a fixed lane, but a point already there can still be grabbed.
	const bool fixed = (parameter.fFlags & kParamDiscreteEvents) != 0;
	const LanePointHit hit = FindNearestPoint(lane, point.x, point.y);
	int32 index = hit.index;
	// Compared below with a squared horizontal distance, so no square root is taken.
	float best = hit.distance;
	// A press nearer to a grid line than to any point takes the grid line's point.
	if (controllerLane && index >= 0 && !fixed) {
		int32 tick = 0;
		float value = 0;
		// The press is turned into a tick, snapped, and turned back into an x. With a snap of 64,
		// tick 150 goes to 128, and the x of 128 is what competes with the nearest point.
		PointToEvent(lane, point.x, point.y, &tick, &value);
		const int32 snapped = SnapTickNearest(tick, std::max(1, fSnapTicks));
		float gridX = 0;
		EventToPoint(lane, snapped, value, &gridX, nullptr, nullptr);
		if ((gridX - point.x) * (gridX - point.x) < best) {
			// A point on that grid tick counts as hit exactly, hence the distance 0. When there is
			// none, index becomes -1 and a new point is created further down.
			index = lane.controller->IndexOfPointAt(snapped);
			if (index >= 0)
				best = 0;
		}
	}
	SongViewOverlay& overlay = fView->Overlay();
	// The flag 2 holds during the press and 0 ends it. The text is emptied so that the label of an
	// earlier press does not show before the first _SetLabel.
	overlay.flags = 2;
	overlay.textColor = kLabelColour;
	overlay.text[0] = '\0';

	if (clicks == 2) {
		// The first point of a lane is never removed.
		if (index > 0 && !RemoveLanePoint(LaneTarget(lane), index))
			return;
		overlay.flags = 0;
		_Redraw();
		RecordPress(lane, kControllerEdited);
		return;
	}

	bool created = false;
	// The nearest point can be far away. Beyond kHitDistance it is dropped, and from here on index
	// means either a new point or none.
	if (index < 0 || best > kHitDistance) {
		index = -1;
		if (!fixed) {
			int32 tick = 0;
			float value = 0;
			// The bounds below go through min and max because std::clamp requires the lower one
			// first, and a parameter may run from a high fMinimum to a low fMaximum.
			PointToEvent(lane, point.x, point.y, &tick, &value);
			// A click in the lane's top or bottom pixels lies just outside the range.
			value = std::clamp(value, std::min(parameter.fMinimum, parameter.fMaximum),
				std::max(parameter.fMinimum, parameter.fMaximum));
			if (controllerLane)
				tick = SnapTickNearest(tick, std::max(1, fSnapTicks));
			index = AddLanePoint(LaneTarget(lane), tick, value);
			created = true;
		}
		// The new envelope point is rendered before the drag starts, so a click without any
		// movement takes effect as well.
		if (created && !controllerLane)
			_EnvelopeEdited(lane, true);
		_Redraw();
	}
	if (index >= 0)
		_DragPoint(lane, index, created, ctrlAtPress);

	// The point is read again because the drag may have changed its tick and value. Its index is
	// still right, since the drag never lets it pass a neighbour.
	if (controllerLane && index >= 0) {
		int32 tick = 0;
		float value = 0;
		if (lane.controller->GetPoint(index, &tick, &value) == P_OK)
			_WriteBackVelocity(lane, tick, tick);
	}
	overlay.flags = 0;
	_Redraw();
	RecordPress(lane, kControllerEdited);
}

void ControllerLane::_DragPoint(const SongViewLane& lane, int32 index, bool created,
	bool ctrlAtPress)
{
	const bool controllerLane = IsControllerLane(lane);
	TrackingInput* input = CurrentTrackingInput();
	UIWindow* window = fView->Window();
	PPoint previous;
	UIMouseButton buttons = UIMouseButton::kNone;
	input->GetMouse(window, &previous, &buttons);
	bool forced = false;
	if (!created) {
		// Only a grabbed point gets this second reading; if the button is already up, the loop
		// below does not run at all.
		if (buttons == UIMouseButton::kPrimary) {
			input->GetMouse(window, &previous, &buttons);
			input->Pause(window, kGrabPause);
		}
		// A grabbed controller point takes the value under the pointer at once.
		forced = controllerLane;
	}
	const bool sharedTicks = (LaneParameter(lane).fFlags & kParamSharedTicks) != 0;
	const ControllerLaneTarget target = LaneTarget(lane);
	// The first point of a lane keeps its tick; controller points move sideways only with Ctrl
	// held at the press.
	const bool setTick = index > 0 && (!controllerLane || ctrlAtPress);
	// Sharing is asked for only when an existing point of a kParamSharedTicks controller is
	// dragged, not for a point this press created.
	const bool shareValue = controllerLane && !created && sharedTicks;
	PPoint current = previous;
	int32 hint = 0;
	// Runs while the primary button alone is down; a second button ends the drag just as a release
	// does.
	while (buttons == UIMouseButton::kPrimary) {
		// The first pass sees no movement, as current starts equal to previous. The forced flag
		// lets that pass through once for a grabbed controller point.
		if (forced || current != previous) {
			forced = false;
			const PPoint content = _ClampContent(lane, _ContentPoint(current), true, 0);
			int32 tick = 0;
			float value = 0;
			PointToEvent(lane, content.x, content.y, &tick, &value);
			// A new controller point stays on the grid when Ctrl lets it move sideways, while a
			// grabbed one follows the pointer tick by tick.
			if (created && controllerLane)
				tick = SnapTickNearest(tick, std::max(1, fSnapTicks));
			// The tick is held between the neighbours, equality included: between points at 128
			// and 256, a pointer at tick 300 yields 256. This keeps the points in order and the
			// index valid for the whole drag.
			const int32 count = CountLanePoints(lane);
			int32 neighbour = 0;
			float ignored = 0;
			if (index > 0 && GetLanePoint(lane, index - 1, &neighbour, &ignored))
				tick = std::max(tick, neighbour);
			if (index < count - 1 && GetLanePoint(lane, index + 1, &neighbour, &ignored))
				tick = std::min(tick, neighbour);
			if (!MoveLanePoint(target, index, tick, value, setTick, shareValue, &hint))
				return;
			if (!controllerLane)
				_EnvelopeEdited(lane, true);
			_SetLabel(lane, current, value);
			_Redraw();
			previous = current;
		}
		input->Pause(window, kPointPause);
		input->GetMouse(window, &current, &buttons);
	}
}

// The lane is taken by value, so this drag keeps its own record whatever becomes of the view's
// lane table meanwhile.
void ControllerLane::DrawEnvelopeFreehand(SongViewLane lane, PPoint point)
{
	if (!IsEnvelopeLane(lane))
		return;
	// Called again at each movement, so a changed "snap" setting counts at once. The minimum of 1
	// keeps a zero or negative setting from becoming the grid.
	auto snap = []() {
		return std::max(1, Editor() != nullptr ? Editor()->IntSetting("snap", 64) : 64);
	};
	int32 tick = 0;
	float value = 0;
	PointToEvent(lane, point.x, point.y, &tick, &value);
	// The first point goes to the exact tick of the press, while the sweep starts from the grid
	// tick nearest to it.
	const ControllerLaneTarget target = LaneTarget(lane);
	(void)AddLanePoint(target, tick, value);
	EnvelopeSweep sweep;
	sweep.last = SnapTickNearest(tick, snap());
	sweep.anchor = tick;
	sweep.rightward = true;
	_EnvelopeEdited(lane, true);
	SongViewOverlay& overlay = fView->Overlay();
	overlay.flags = 2;
	overlay.textColor = kLabelColour;
	overlay.text[0] = '\0';
	_Redraw();

	TrackingInput* input = CurrentTrackingInput();
	UIWindow* window = fView->Window();
	PPoint previous;
	UIMouseButton buttons = UIMouseButton::kNone;
	input->GetMouse(window, &previous, &buttons);
	PPoint current = previous;
	while (buttons == UIMouseButton::kPrimary) {
		if (current != previous) {
			const PPoint content = _ClampContent(lane, _ContentPoint(current), true, 0);
			PointToEvent(lane, content.x, content.y, &tick, &value);
			const int32 grid = snap();
			const int32 snapped = SnapTickNearest(tick, grid);
			// The sweep carries its state from call to call. Rendering and redrawing happen only
			// when it returns true, so small movements within one grid step can cost nothing more.
			if (SweepEnvelope(target, &sweep, snapped, grid, value)) {
				_EnvelopeEdited(lane, true);
				// The label follows the clamped position rather than the raw pointer, so it stays
				// with the lane when the mouse leaves it.
				_SetLabel(lane, _WindowPoint(content), value);
				_Redraw();
			}
			previous = current;
		}
		input->Pause(window, kFreehandPause);
		input->GetMouse(window, &current, &buttons);
	}
	overlay.flags = 0;
	_Redraw();
}

// #pragma mark - The context menu

PMenu* ControllerLane::BuildContextMenu(const SongViewLane& lane, PPoint point)
{
	// The unique_ptr owns the menu while it is filled; release() then passes it to the caller, who
	// must delete it.
	auto menu = std::make_unique<PMenu>();
	const ModificatorParam parameter = LaneParameter(lane);
	if ((parameter.fStyle & kParamStyleNoLaneEdits) != 0) {
		menu->AddItem((new PMenuItem("Editing is not possible", nullptr))->SetEnabled(false));
		return menu.release();
	}
	const bool controllerLane = IsControllerLane(lane);
	const bool fixed = (parameter.fFlags & kParamDiscreteEvents) != 0;
	const LanePointHit hit = FindNearestPoint(lane, point.x, point.y);

	if (controllerLane) {
		for (int32 mode = kLaneModePoints; mode <= kLaneModeOffsetSelection; mode++) {
			// Fixed lanes lose the Replace tools and keep the Set and selection tools.
			const bool replace = mode > 0 && mode < kLaneModeScaleSelection && mode % 2 == 0;
			if (fixed && replace)
				continue;
			PMessage message(kLaneMenuTool);
			message.AddInt32("mode", mode);
			const char* label = mode == 0 && fixed ? "Adjust Events Mode" : kModeLabels[mode];
			menu->AddItem((new PMenuItem(label, &message))->SetMarked(fEditMode == mode));
		}
		menu->AddSeparator();
		menu->AddItem(new PMenuItem("Select All", kLaneMenuSelectAll));
		menu->AddItem(new PMenuItem("Deselect All", kLaneMenuDeselectAll));
		menu->AddItem(
			(new PMenuItem("Select Range By Shift+drag, ...", nullptr))->SetEnabled(false));
		menu->AddItem((new PMenuItem("...Release/repress Shift To Make Smooth Transition", nullptr))
						  ->SetEnabled(false));
		menu->AddSeparator();
		// The member owns the submenu and the item gets a bare pointer. Building the next menu
		// destroys this submenu, so an earlier menu must be finished with by then.
		fSnapMenu = std::make_unique<PMenu>();
		PMenu* snap = fSnapMenu.get();
		const char* marked = "";
		for (const SnapEntry& entry : kSnapEntries) {
			PMessage message(kLaneMenuSnap);
			message.AddInt32("q", entry.ticks);
			snap->AddItem(
				(new PMenuItem(entry.label, &message))->SetMarked(fSnapTicks == entry.ticks));
			if (fSnapTicks == entry.ticks)
				marked = entry.label;
		}
		char label[64];
		snprintf(label, sizeof(label), "Snap&&Quantize: %s", marked);
		menu->AddItem(new PMenuItem(label, snap));
		menu->AddSeparator();
	}
	if (!fixed) {
		// The same test as in ApplyContextChoice: not the first point, and within kHitDistance.
		if (hit.index > 0 && hit.distance <= kHitDistance)
			menu->AddItem(new PMenuItem(controllerLane ? "Remove Controller Event"
													   : "Remove Point  [double-click]",
				kLaneMenuRemovePoint));
		const char* all = !controllerLane ? "Remove All Envelope Points"
			: fView->ControllerRange().lane == lane.controller
			? "Remove Controller Events In Selection"
			: "Remove All Controller Events";
		menu->AddItem(new PMenuItem(all, kLaneMenuRemoveAll));
	}
	// The snap block of a fixed controller lane ends in a separator with nothing after it. A fixed
	// envelope lane can arrive here with an empty menu, hence the count test.
	const int32 count = menu->CountItems();
	if (count > 0 && menu->ItemAt(count - 1)->IsSeparator())
		delete menu->RemoveItemAt(count - 1);
	return menu.release();
}

void ControllerLane::ApplyContextChoice(const SongViewLane& lane, PPoint point,
	const PMessage* choice)
{
	if (choice == nullptr)
		return;
	int32 number = 0;
	ControllerRangeSelection& selection = fView->ControllerRange();
	// Whatever the choice changes of the lane is the track's; the selection changes under the
	// same lock.
	LaneMenuEdit edit(LaneTarget(lane));
	switch (choice->what) {
		case kLaneMenuTool:
			// The range is tested again here because fEditMode later indexes kModeLabels. Mode and
			// snap change no points, so both return without a redraw.
			if (choice->FindInt32("mode", &number) == P_OK && number >= kLaneModePoints
				&& number <= kLaneModeOffsetSelection)
				fEditMode = number;
			return;
		case kLaneMenuSnap:
			if (choice->FindInt32("q", &number) == P_OK && number >= 1 && number <= 256)
				fSnapTicks = number;
			return;
		case kLaneMenuSelectAll:
			if (!IsControllerLane(lane))
				return;
			selection.lane = lane.controller;
			selection.anchorTick = selection.innerStart = 0;
			selection.endTick = selection.innerEnd = kWholeLaneEnd;
			selection.valueA = lane.controller->fDefinition.fMinimum;
			selection.valueB = lane.controller->fDefinition.fMaximum;
			break;
		case kLaneMenuDeselectAll:
			selection.lane = nullptr;
			break;
		case kLaneMenuRemovePoint: {
			// The point is searched for again at the clicked position, as the lane may have
			// changed while the menu was open.
			const LanePointHit hit = FindNearestPoint(lane, point.x, point.y);
			if (hit.index <= 0 || hit.distance > kHitDistance)
				return;
			edit.RemovePoints(hit.index);
			// As undoable as the double-click that removes a point.
			edit.Record(kControllerEdited);
			break;
		}
		case kLaneMenuRemoveAll:
			// A selection on this very lane limits the removal to its ticks, matching the item's
			// wording. The anchor may lie after the end, so the two are ordered first.
			if (IsControllerLane(lane) && selection.lane == lane.controller)
				edit.RemovePointsBetween(std::min(selection.anchorTick, selection.endTick),
					std::max(selection.anchorTick, selection.endTick));
			else
				edit.RemovePoints(-1);
			edit.Record(kControllerEdited);
			break;
		default:
			return;
	}
	_Redraw();
}

void ControllerLane::ContextMenu(SongViewLane lane, PPoint point)
{
	// The menu must outlive the call to ApplyContextChoice, which reads the message of one of its
	// items.
	std::unique_ptr<PMenu> menu(BuildContextMenu(lane, point));
	UIWindow* window = fView->Window();
	if (window == nullptr)
		return;
	const PRect frame = fView->Frame();
	const PPoint scroll = fView->ScrollOffset();
	// Content to window to screen: with x 500, a frame left of 40 and a scroll of 300, the window
	// x is 240.
	const PPoint screen = window->ConvertToScreen(
		PPoint(point.x + frame.left - scroll.x, point.y + frame.top - scroll.y));
	PMenuItem* chosen = menu->Go(screen, window);
	if (chosen != nullptr)
		ApplyContextChoice(lane, point, chosen->Message());
}
