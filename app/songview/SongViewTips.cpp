// The song view's help tips: the chord, scale and tempo in force over a chord section, and what
// the switches and buttons of the header column do.
#include "SongView.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/edits/SongEdit.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "music/Instrument.h"
#include "music/Scale.h"
#include "playback/VstInstance.h"
#include "ui/core/UIWindow.h"

namespace {

constexpr int32 kIcon = kHeaderIconSize;
// Width of the piano keys at the header's right edge; it has to equal kKeyStripWidth in the
// header's drawing code, or the tip and the keys part ways.
constexpr int32 kKeyStrip = 32;

// Both ends count, so a range from x to x + kIcon takes kIcon + 1 positions. That is why the
// neighbouring icon's range starts at kIcon + 1: the two never overlap.
bool In(int32 v, int32 from, int32 to)
{
	return v >= from && v <= to;
}

const char* MuteTip(const Track* track)
{
	return track->IsMuted() ? "Track is muted.\nClick to unmute."
							: "Track is not muted.\nClick to mute.";
}

const char* SoloTip(const Track* track)
{
	return track->IsSolo() ? "Track is solo.\nClick to give up solo status."
						   : "Track is not solo.\nClick to make it solo.";
}

// An audio track is turned down whatever its instrument, and the null test has to come before
// fKind is read. An instrument of the VST kind may still have no instance, which counts as having
// no editor.
bool HasPluginEditor(const Track* track)
{
	const Instrument* instrument = track->GetInstrument();
	if (track->Kind() == kTrackKindAudio || instrument == nullptr
		|| instrument->fKind != kInstrumentKindVST)
		return false;
	const VstInstance* instance = instrument->GetVstInstance();
	return instance != nullptr && instance->HasEditor();
}

// The section tip: the chord (with its errors), the scale and the tempo in force.
std::string SectionTip(StructureUnit* unit)
{
	std::string text;
	Chord* inherited = unit->InheritedChord();
	if (inherited != nullptr) {
		// The name is asked of a copy, so nothing done while naming it reaches the chord object
		// the section inherits; the status is read from that inherited chord itself.
		Chord chord(*inherited);
		text = chord.GetLongDisplayName(15, nullptr);
		const int32 status = inherited->GetStatus();
		if ((status & 1) != 0)
			text += "\nChord has out of scale notes!";
		if (status == 2)
			text += "\nError: Chord could not be converted to relative!";
		if (status == 4)
			text += "\nError: Not a 7-note scale!";
		if (status == 8)
			text += "\nError: Scale not suitable for harmonic functions!";
	} else
		text = "Chord unassigned";
	text += "\nScale: ";
	Scale* scale = unit->InheritedScale();
	text += scale != nullptr ? scale->GetFullName() : "unassigned";
	char tempo[32];
	snprintf(tempo, sizeof(tempo), "\n%.2f BPM", (double)unit->InheritedTempo());
	text += tempo;
	return text;
}

// The tip of the mute, solo, display options, envelopes and plug-in icons of a track's header,
// whose first icon is at x0, y0; false off the icons. On an icon with no tip the tip is null.
bool TrackIconTip(Track* track, int32 hx, int32 hy, int32 x0, int32 y0, const char** tip)
{
	*tip = nullptr;
	// The grid repeats the steps of DrawTrackHeader, where the next icon starts one icon and one
	// pixel further on. With an icon size of 16 the columns would take x0 to x0 + 16, x0 + 17 to
	// x0 + 33 and x0 + 34 to x0 + 50. A change of spacing has to be made in both places.
	const bool row1 = In(hy, y0, y0 + kIcon);
	const bool row2 = In(hy, y0 + kIcon + 1, y0 + 1 + 2 * kIcon);
	const bool first = In(hx, x0, x0 + kIcon);
	const bool second = In(hx, x0 + kIcon + 1, x0 + 2 * kIcon + 1);
	const bool third = In(hx, x0 + 2 * kIcon + 2, x0 + 3 * kIcon + 2);
	if (row1 && first)
		*tip = MuteTip(track);
	else if (row1 && second)
		*tip = SoloTip(track);
	else if (row2 && first)
		*tip = "Track display options";
	else if (row2 && second) {
		// True with a null tip tells the caller that the place is taken, so it ends with no tip
		// instead of trying the name and the corner button.
		if (track->Kind() == kTrackKindAudio)
			return true;
		// This place is shared: the envelopes button has it when the track has automatable lanes,
		// otherwise the plug-in button moves up into it, as in the drawing.
		if (track->HasAutomatableLanes())
			*tip = track->UpdateEnvelopeLanesShown()
				? "Envelopes are displayed for editing.\nClick to hide envelopes."
				: "Envelopes are hidden.\nClick to show them.\n(First you need to add MIDI "
				  "controllers\nor variations to a track and turn a\nparameter into an "
				  "envelope)";
		else if (HasPluginEditor(track))
			*tip = "Open VSTi editor window.";
	} else if (row2 && third) {
		if (HasPluginEditor(track))
			*tip = "Open VSTi editor window.";
	} else
		return false;
	return true;
}


}  // namespace

void SongView::PrepareHelpText(PPoint point)
{
	std::string tip;
	{
		// The lanes under the window's hierarchy lock, the song under its own, in that order.
		UIHierarchyLocker hierarchy(Window());
		SongRead read;
		// A view with no window has no hierarchy to lock and may go on without it, but the song
		// lock is a must. If either test fails the tip stays empty, and the help text is set to
		// null.
		if ((hierarchy.IsLocked() || Window() == nullptr) && read.IsLocked())
			_HelpTextAt(point, read.Song(), &tip);
	}
	// Set with no lock of the document held.
	SetHelpText(tip.empty() ? nullptr : tip.c_str());
}

// Finds the lane under the point and hands over to the routine for its kind. The early returns
// leave the tip as it was, so the caller has to pass an empty string. Both locks taken in
// PrepareHelpText must be held, since lanes, tracks and sections are read here.
void SongView::_HelpTextAt(PPoint point, Composition* composition, std::string* tip)
{
	const PRect frame = Frame();
	const PressPoints points = _PressPoints(point);
	const bool header = point.x < frame.left + (float)fHeaderWidth;
	SongViewLane* lane = _LaneForPress(points, header);
	if (lane == nullptr)
		return;
	if (!header) {
		*tip = _LaneTipAt(*lane, point, points);
		return;
	}
	const int32 fx = (int32)(point.x - frame.left);
	const int32 fy = (int32)(point.y - frame.top);
	// The master lane is tested with fy, which has no scroll offset added, unlike the track lanes
	// below.
	if (lane->kind == kLaneMasterTrack) {
		*tip = _MasterHeaderTipAt(*lane, fx, fy);
		return;
	}
	if (lane->kind != kLaneTrack && lane->kind != kLaneGroupTrack)
		return;
	// Tested before the header's own tips, so the keys win over whatever lies beneath them. With a
	// header 200 wide, the strip is what lies beyond 168.
	if (point.x > frame.left + (float)(fHeaderWidth - kKeyStrip)) {
		*tip = "Drag the piano keyboard (or use the mouse wheel) to move the notes "
			   "vertically.\nShift-drag (or Shift-mouse wheel) will zoom the "
			   "keyboard.\nDouble-click will reset the piano keyboard to its default view.";
		return;
	}
	// Track lanes have their y in scrolled content, so the offset is added: 50 below the frame's
	// top with an offset of 200 is compared as 250.
	const int32 hy = (int32)(point.y - frame.top + points.sy);
	if (lane->kind == kLaneGroupTrack)
		*tip = _GroupHeaderTipAt(*lane, composition, fx, hy, points.sy);
	else if (lane->track != nullptr)
		*tip = _TrackHeaderTipAt(*lane, fx, hy);
}

std::string SongView::_LaneTipAt(const SongViewLane& lane, PPoint point,
	const PressPoints& points) const
{
	// A phrase whose box cuts its label has the whole label as its tip.
	std::string label;
	if (lane.kind == kLaneTrack && lane.editor != nullptr
		&& lane.editor->CutLabelAt(point, lane.track, &label))
		return label;
	if (lane.kind != kLaneMasterTrack)
		return std::string();
	for (int32 i = 0; i < lane.cellCount; i++) {
		const LaneCell& cell = lane.cells[i];
		// Strict at both ends: a cell at 100 with a width of 50 takes the whole positions 101 to
		// 149, and a point on the border gets no tip.
		if (cell.x < points.x && points.x < cell.x + cell.width)
			return cell.unit != nullptr ? SectionTip(cell.unit) : std::string();
	}
	return std::string();
}

std::string SongView::_MasterHeaderTipAt(const SongViewLane& lane, int32 fx, int32 fy) const
{
	const int32 left = (int32)fMasterIconX;
	const int32 top = lane.y + (int32)fMasterIconY;
	if (In(fx, left, left + kIcon) && In(fy, top, top + kIcon))
		return "Click to override master track chords from your MIDI keyboard.\nWhen no "
			   "keys are held down, the master track chords are used.";
	if (fx >= left + kIcon + 1 && fx < left + 2 * kIcon + 1 && fy >= top && fy < top + kIcon)
		return "Enable to automatically transpose and invert chords for better voice "
			   "leading.\nAll chords will follow the first chord. You can freely change "
			   "the first chord.";
	return std::string();
}

// Tries the lane's two buttons first, then the rows of the track list, and within a row the three
// icons by their x alone.
std::string SongView::_GroupHeaderTipAt(const SongViewLane& lane, Composition* composition,
	int32 hx, int32 hy, float sy) const
{
	const int32 ox = (int32)fGroupOptionsIconX, oy = lane.y + (int32)fGroupOptionsIconY;
	const int32 wx = (int32)fOverwriteIconX, wy = lane.y + (int32)fOverwriteIconY;
	if (In(hx, ox, ox + kIcon) && In(hy, oy, oy + kIcon))
		return "Group track display options";
	if (In(hx, wx, wx + kIcon) && In(hy, wy, wy + kIcon))
		return composition->GroupTrackOverwrite() >= 1
			? "Group track overwrite mode enabled:\n- tracks are automatically selected "
			  "based on phrase selection\n- clicking on a track will move all selected "
			  "phrases to that track"
			: "Group track overwrite mode disabled. Enable it\nto select tracks "
			  "automatically based on phrase\nselection and move phrases to the track "
			  "that you select.";
	const GroupTrackList& list = fGroupList;
	// The buttons scroll with the lane but the list's geometry is kept relative to the view, so
	// the offset added by the caller is taken off again.
	const int32 ly = hy - (int32)sy;
	// The row height test also guards the division below. Past this point the row is between 0 and
	// rowsDrawn - 1.
	if (list.rowHeight <= 0 || hx < list.left || hx >= list.left + list.width || ly < list.top
		|| ly >= list.top + list.rowsDrawn * list.rowHeight)
		return std::string();
	// With the list's top at 100 and rows 20 high, a point at 145 gives 45 / 20, which is row 2.
	const int32 row = (ly - list.top) / list.rowHeight;
	// When more tracks exist than fit, the last drawn row stands for the rest and must not be
	// looked up as an ordinary row.
	if (list.hasMore != 0 && row == list.rowsDrawn - 1)
		return "Select a track to display as the last item which did not fit in the list.\n";
	// A row's number is not used as a track index directly; _GroupRowTrack translates it first. A
	// row that leads to no track has no tip.
	Track* track = composition->TrackAt(_GroupRowTrack(row));
	if (track == nullptr)
		return std::string();
	const int32 x0 = (int32)fHeaderIconX;
	if (hx >= x0 && hx < x0 + kIcon)
		return MuteTip(track);
	if (hx >= x0 + kIcon + 1 && hx < x0 + 2 * kIcon + 1)
		return SoloTip(track);
	if (hx >= x0 + 2 * kIcon + 2 && hx < x0 + 3 * kIcon + 2)
		return "Hide or show the track in the group track.";
	return std::string();
}

// The lane's track must not be null, which _HelpTextAt checks before calling. Icons are tried
// first, then the name, then the small lanes button.
std::string SongView::_TrackHeaderTipAt(const SongViewLane& lane, int32 hx, int32 hy)
{
	Track* track = lane.track;
	const char* iconTip = nullptr;
	// A lane no higher than one icon skips the icon tips and goes straight to the name.
	if (lane.height > kIcon
		&& TrackIconTip(track, hx, hy, (int32)fHeaderIconX, lane.y + (int32)fHeaderIconY, &iconTip))
		return iconTip != nullptr ? iconTip : std::string();
	// A name the header cut has its whole self as its tip.
	if (In(hy, lane.y, lane.y + kIcon + 2) && hx >= (int32)_HeaderLabelLeft()) {
		// Just the flag is wanted here. Asking the routine that also makes the drawn text keeps
		// the tip in step with what the header really shows.
		bool cut = false;
		(void)_HeaderLabel(lane, &cut);
		if (cut)
			return track->DisplayName();
	}
	const int32 cornerX = (int32)fLanesButtonX;
	const int32 cornerY = lane.y + (int32)fLanesButtonY;
	// The button takes 8 by 10 positions, far edges excluded, and answers only for a track that
	// has lanes to show.
	if (track->HasAutomatableLanes() && hx >= cornerX && hx < cornerX + 8 && hy >= cornerY
		&& hy < cornerY + 10)
		return track->UpdateEnvelopeLanesShown()
			? "Controller envelope tracks are shown.\nClick to hide them."
			: "Controller envelope tracks are hidden.\nClick to show them.";
	return std::string();
}
