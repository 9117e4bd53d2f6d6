// Left presses in the header column: the master track's two switches, a track's mute, solo,
// view options, envelope lanes and plug-in editor buttons, renaming a track in place, the drag
// of a track out as a MIDI file, the lane height and key-strip drags, selecting (arming) a
// track; and the group track's options, overwrite switch and list of tracks.
#include "SongView.h"

#include <algorithm>
#include <cmath>

#include "app/controls/MouseTracking.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/InspectorModel.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "app/edits/TrackHeaderCommands.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PMenu.h"
#include "ui/core/EditBox.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "SongViewServices.h"

namespace {

// Routes a left press in the header column by the kind of lane under it, then by position, to a
// drag, a menu, a rename or a command on the track. Lane positions include the vertical scroll,
// while the master track's row and the group list are tested with the scroll taken off. The
// commands take a track ID and the window, and most handlers stop without repainting when one
// fails. Group rows are found through fGroupList as the last drawing left it, so the list must be
// drawn before a press can hit a row.
constexpr int32 kIcon = kHeaderIconSize;
constexpr int32 kHeightBand = 4;
constexpr int32 kTrackNameCapacity = 128;
constexpr uint32 kRenameBoxFlags = 0x641;

float RoundOffset(float value)
{
	// A half goes down: 2.5 gives 2, 2.6 gives 3 and -0.5 gives -1. Drawing, drop and press code
	// must round the scroll alike, or hits shift by a pixel.
	return std::floor(value + 0.499f);
}

// The track of that ID as the song holds it now, null when it is gone.
Track* TrackWithID(int32 trackID)
{
	// Null also when the song cannot be locked, so callers cannot tell that from a track that is
	// gone.
	SongRead read;
	return read.IsLocked() ? FindTrack(read.Song(), trackID) : nullptr;
}

}  // namespace

void SongView::HeaderMouseDown(SongViewLane* lane, PPoint point, int32 clicks)
{
	const int32 x = (int32)point.x;
	const int32 y = (int32)point.y;
	const int32 sy = (int32)RoundOffset(ScrollOffset().y);
	if (lane == nullptr) {
		// A press below the lanes clears the selection: no track stays armed, -1 is remembered and
		// a null track is published.
		if (!DisarmEveryTrack(Window()))
			return;
		_RememberSelectedTrack(-1);
		_Publish(kTrackSelectionChanged, nullptr, false);
		Invalidate(false);
		return;
	}
	if (lane->kind == kLaneMasterTrack) {
		// The master track's row does not scroll with the lanes, so the scroll is taken off before
		// comparing with lane->y.
		const int32 yf = y - sy;
		const int32 left = (int32)fMasterIconX;
		const int32 top = lane->y + (int32)fMasterIconY;
		if (yf < top || yf > top + kIcon)
			return;
		if (x >= left && x <= left + kIcon) {
			SongViewServices* host = SongViewHost();
			// Read before the switch flips, because the prompt is set only when the notes are
			// about to be shown.
			const bool shown = host->ShowsInputNotes();
			if (!shown)
				SetLiveChordLabel("(Hold Down A Chord)");
			host->SetShowInputNotes(!shown);
		} else if (x >= left + kIcon + 1 && x < left + 2 * kIcon + 1) {
			if (!ToggleVoiceLeading(Window()))
				return;
			Update();
			Invalidate(false);
		}
		return;
	}
	if (lane->kind == kLaneGroupTrack) {
		_GroupHeaderPress(lane, point, clicks);
		return;
	}
	if (lane->kind != kLaneTrack && lane->kind != kLaneEnvelope && lane->kind != kLaneController)
		return;
	// The bottom 4 pixels resize the lane: at y 100 and height 60 these are 156 to 159. They are
	// tested before the key strip, so a press in the corner resizes.
	if (y >= lane->y + lane->height - kHeightBand && y < lane->y + lane->height) {
		DragTrackHeight(lane, false, true);
		return;
	}
	if (lane->kind == kLaneTrack && lane->editor != nullptr) {
		const float strip = lane->editor->KeyboardDrawnWidth();
		// The strip ends at the header's right edge: with lane->x at 200 and a strip of 32,
		// presses beyond 168 zoom. A strip of 8 or less is passed over and the press goes on to
		// the header.
		if (strip > 8.0f && point.x > (float)lane->x - strip) {
			DragLaneZoom(lane, point, 1, clicks);
			return;
		}
	}
	// Both branches below use the track. Envelope and controller lanes have no buttons here, so a
	// press on them just selects their track.
	if (lane->track == nullptr)
		return;
	if (lane->kind == kLaneTrack)
		_HeaderTrackPress(lane, point, clicks);
	else
		_SelectTrack(lane->track->ID());
}

void SongView::_HeaderTrackPress(SongViewLane* lane, PPoint point, int32 clicks)
{
	const int32 x = (int32)point.x;
	const int32 y = (int32)point.y;
	const int32 x0 = (int32)fHeaderIconX;
	const int32 y0 = lane->y + (int32)fHeaderIconY;
	Track* track = lane->track;
	// Taken before anything runs that lets the window work on; from here the commands find the
	// track by this ID.
	const int32 trackID = track->ID();
	// Control comes first, so that with it held a press on a button or the name drags the track
	// out as well.
	if (UIHolds(CurrentTrackingInput()->ModifierKeys(), UIModifier::kControl)) {
		DragTrackOut(track);
		return;
	}
	// The name starts after the mute and solo cells, each one icon plus one pixel wide.
	const int32 nameLeft = x0 + 2 * kIcon + 2;
	if (clicks == 2 && x >= nameLeft && y >= y0 && y < y0 + kIcon) {
		const PRect frame = Frame();
		const float sy = RoundOffset(ScrollOffset().y);
		// Lane positions count the scroll in, so it is taken off to get window coordinates; the
		// field stands 2 pixels over the icon row at top and bottom.
		const PRect field(frame.left + (float)nameLeft, frame.top - sy + (float)(y0 - 2),
			frame.left + (float)fHeaderWidth - 1, frame.top - sy + (float)(y0 + kIcon + 2));
		_RenameTrack(trackID, field);
		// The window worked on while the name was typed: the press goes on as a press on the
		// name of the track found again.
		_SelectTrack(trackID);
		return;
	}
	// A lane no taller than its first icon row has no active icons; the press can still hit the
	// corner button or select the track.
	if (lane->height > (int32)fHeaderIconY + kIcon) {
		if (y >= y0 && y < y0 + kIcon) {
			if (x >= x0 && x < x0 + kIcon) {
				_ToggleMute(trackID, true, false);
				return;
			}
			if (x >= x0 + kIcon + 1 && x < x0 + 2 * kIcon + 1) {
				_ToggleSolo(trackID);
				return;
			}
		} else if (y >= y0 + kIcon + 1 && y < y0 + 2 * kIcon + 1) {
			// On an audio track the first and third buttons of this row swallow the press, while
			// the second lets it run on to the corner test and the selection.
			const bool audio = track->Kind() == kTrackKindAudio;
			if (x >= x0 && x < x0 + kIcon) {
				if (!audio)
					(void)ShowViewOptionsMenu(x0, y0 + 2 * kIcon + 1, track);
				return;
			}
			if (x >= x0 + kIcon + 1 && x < x0 + 2 * kIcon + 1 && !audio) {
				bool automatable = false;
				{
					// The block ends the notice before the plug-in editor is opened below.
					ChangeNotice notice(_EditorContext(), true);
					if (!ToggleEnvelopeLanes(trackID, Window(), true, &automatable))
						return;
				}
				// With nothing to automate there are no lanes to show, and the button opens the
				// plug-in's editor instead.
				if (!automatable)
					(void)OpenTrackPluginEditor(trackID, Window());
				return;
			}
			if (x >= x0 + 2 * kIcon + 2 && x < x0 + 3 * kIcon + 2) {
				if (!audio)
					(void)OpenTrackPluginEditor(trackID, Window());
				return;
			}
		}
	}
	const int32 cornerX = (int32)fLanesButtonX;
	const int32 cornerY = lane->y + (int32)fLanesButtonY;
	// The 8 by 10 corner button works at any lane height, since it lies outside the height test
	// above.
	if (x >= cornerX && x < cornerX + 8 && y >= cornerY && y < cornerY + 10) {
		// The view rebuilds itself: the other views hear of the lanes.
		ChangeNotice notice(_EditorContext(), false);
		if (!ToggleEnvelopeLanes(trackID, Window(), false, nullptr))
			return;
		Rebuild();
		return;
	}
	_SelectTrack(trackID);
}

void SongView::_SelectTrack(int32 trackID)
{
	const ArmResult armed = ArmTrackAlone(trackID, Window());
	if (armed == ArmResult::kNoSong)
		return;
	// Remembered even when the track was armed already; the publishing and repainting below happen
	// only when the arming changed.
	_RememberSelectedTrack(trackID);
	if (armed == ArmResult::kAlreadyArmed)
		return;
	_Publish(kTrackSelectionChanged, TrackWithID(trackID), false);
	Invalidate(false);
}

void SongView::_ToggleMute(int32 trackID, bool invalidateHeader, bool publishToSelf)
{
	ChangeNotice notice(_EditorContext(), publishToSelf);
	if (!ToggleTrackMuteFromHeader(trackID, Window()))
		return;
	if (invalidateHeader) {
		// Only the header column is repainted, over the full height of the view.
		const PRect frame = Frame();
		InvalidateRect(PRect(frame.left, frame.top, frame.left + (float)fHeaderWidth, frame.bottom),
			UIInvalidate::kDeferred);
	}
}

void SongView::_ToggleSolo(int32 trackID)
{
	ChangeNotice notice(_EditorContext(), true);
	if (!ToggleTrackSoloFromHeader(trackID, Window()))
		return;
	const PRect frame = Frame();
	InvalidateRect(PRect(frame.left, frame.top, frame.left + (float)fHeaderWidth, frame.bottom),
		UIInvalidate::kDeferred);
}

void SongView::_RenameTrack(int32 trackID, PRect field)
{
	UIWindow* window = Window();
	if (window == nullptr)
		return;
	char name[kTrackNameCapacity];
	// The box edits this local copy, so the song keeps its name until RenameTrackFromHeader runs.
	// A track that is gone opens no box.
	if (!CopyTrackName(trackID, name, sizeof(name)))
		return;
	EditBoxRequest* request = new EditBoxRequest(window->ConvertToScreen(field), name,
		kTrackNameCapacity - 1, kRenameBoxFlags, nullptr, nullptr, nullptr);
	request->SetHost(EditBoxHostOf(window));
	window->SetOpenEditBox(request);
	// The window works on while the box runs: the track is looked up again by its ID.
	window->Unlock();
	const int32 result = OpenEditBox(request);
	// The lock is taken back before the window's open box is cleared and the song changed. If that
	// fails, or the box returns nonzero, the old name stays.
	const bool locked = window->Lock();
	window->SetOpenEditBox(nullptr);
	ChangeNotice notice(_EditorContext(), true);
	if (!locked || result != 0 || !RenameTrackFromHeader(trackID, name, Window()))
		return;
	Invalidate(false);
}

// #pragma mark - The group track's header

int32 SongView::_GroupRowAt(int32 x, int32 yView) const
{
	const GroupTrackList& list = fGroupList;
	// No row is hit until the list has been drawn, which also keeps the division below from a zero
	// height. With top 40, height 18 and 4 rows, yView 40 to 111 hits, and 75 gives row 1.
	if (list.rowHeight <= 0 || list.rowsDrawn <= 0 || x < list.left || x > list.left + list.width
		|| yView < list.top || yView >= list.top + list.rowsDrawn * list.rowHeight)
		return -1;
	return (yView - list.top) / list.rowHeight;
}

int32 SongView::_GroupRowTrack(int32 row) const
{
	const GroupTrackList& list = fGroupList;
	if (row < 0 || row >= list.rowsDrawn || row >= GroupTrackList::kMaxRows)
		return -1;
	if (list.hasMore != 0 && row == list.rowsDrawn - 2)
		return list.pickedTrack;
	// The rows as the drawing laid them out: a track the list skips shifts no row.
	return list.rowTracks[row];
}

void SongView::_GroupHeaderPress(SongViewLane* lane, PPoint point, int32 clicks)
{
	const int32 x = (int32)point.x;
	const int32 y = (int32)point.y;
	const int32 sy = (int32)RoundOffset(ScrollOffset().y);
	const int32 yView = y - sy;
	// Tested before the height band here, so the strip's bottom pixels zoom instead of resizing.
	if (lane->editor != nullptr) {
		const float strip = lane->editor->KeyboardDrawnWidth();
		if (strip > 8.0f && point.x > (float)lane->x - strip) {
			DragLaneZoom(lane, point, 1, clicks);
			return;
		}
	}
	if (y >= lane->y + lane->height - kHeightBand && y < lane->y + lane->height) {
		DragTrackHeight(lane, false, true);
		return;
	}
	const int32 optionsX = (int32)fGroupOptionsIconX;
	const int32 optionsY = lane->y + (int32)fGroupOptionsIconY;
	if (x >= optionsX && x <= optionsX + kIcon && y >= optionsY && y <= optionsY + kIcon) {
		(void)ShowViewOptionsMenu(optionsX, optionsY + 1 + kIcon, nullptr);
		return;
	}
	const int32 overwriteX = (int32)fOverwriteIconX;
	const int32 overwriteY = lane->y + (int32)fOverwriteIconY;
	if (x >= overwriteX && x <= overwriteX + kIcon && y >= overwriteY && y <= overwriteY + kIcon) {
		_ToggleGroupOverwrite();
		return;
	}
	const int32 row = _GroupRowAt(x, yView);
	if (row < 0)
		return;
	// When there is an overflow row it is the last one drawn; it stands for no single track, so it
	// opens the menu.
	if (fGroupList.hasMore != 0 && row == fGroupList.rowsDrawn - 1) {
		_PickOverflowTrack(point, sy);
		return;
	}
	_GroupRowPress(lane, row, point, clicks);
}

void SongView::_ToggleGroupOverwrite()
{
	(void)ToggleGroupOverwrite(Window());
	Invalidate(false);
}

void SongView::_PickOverflowTrack(PPoint point, int32 sy)
{
	PMenu menu;
	// The menu starts at the row above the overflow row. With 4 rows drawn first is 2, and the
	// second item picks track 3. When only the overflow row fits, first is -1 and is raised to 0.
	const int32 first = fGroupList.rowsDrawn - 2;
	{
		SongRead read;
		if (!read.IsLocked())
			return;
		// Tracks go in without gaps, because the chosen item's index plus first must give the
		// track's index. The song lock is released before the menu runs.
		for (int32 i = std::max(first, 0); i < read.Song()->CountTracks(); i++) {
			PMenuItem* item = new PMenuItem(read.Song()->TrackAt(i)->DisplayName(), nullptr);
			item->SetMarked(i == fGroupList.pickedTrack);
			menu.AddItem(item);
		}
	}
	UIWindow* window = Window();
	const PRect frame = Frame();
	PPoint where(frame.left + point.x, frame.top + point.y - (float)sy);
	if (window != nullptr)
		where = window->ConvertToScreen(where);
	if (PMenuItem* chosen = menu.Go(where, window)) {
		fGroupList.pickedTrack = std::max(first, 0) + menu.IndexOf(chosen);
		Invalidate(false);
	}
}

void SongView::_GroupRowPress(SongViewLane* lane, int32 row, PPoint point, int32 clicks)
{
	const int32 x = (int32)point.x;
	Track* track = nullptr;
	{
		SongRead read;
		if (read.IsLocked())
			track = read.Song()->TrackAt(_GroupRowTrack(row));
	}
	if (track == nullptr)
		return;
	const int32 trackID = track->ID();
	if (UIHolds(CurrentTrackingInput()->ModifierKeys(), UIModifier::kControl)) {
		DragTrackOut(track);
		return;
	}
	const int32 x0 = (int32)fHeaderIconX;
	const int32 nameLeft = x0 + 3 * kIcon + 3;
	if (clicks == 2 && x >= nameLeft) {
		const PRect frame = Frame();
		// Unlike a lane's position, the list's top already has the scroll taken off.
		const float top = frame.top + (float)(fGroupList.top + row * fGroupList.rowHeight);
		_RenameTrack(trackID,
			PRect(frame.left + (float)nameLeft, top - 2, frame.left + (float)fHeaderWidth - 1,
				top + 18));
		// The window worked on while the name was typed.
		track = TrackWithID(trackID);
		if (track == nullptr)
			return;
	}
	// The row was settled from y, so the icons are told apart by x alone.
	if (x >= x0 && x < x0 + kIcon) {
		_ToggleMute(trackID, true, true);
		return;
	}
	if (x >= x0 + kIcon + 1 && x < x0 + 2 * kIcon + 1) {
		_ToggleSolo(trackID);
		return;
	}
	if (x >= x0 + 2 * kIcon + 2 && x < x0 + 3 * kIcon + 2) {
		ChangeNotice notice(_EditorContext(), true);
		if (!CycleTrackDisplayOption(trackID, Window()))
			return;
		Invalidate(false);
		return;
	}
	// Unlike _SelectTrack this goes on when the track was armed already, since the selected
	// phrases may still have to move to it.
	if (ArmTrackAlone(trackID, Window()) == ArmResult::kNoSong)
		return;
	_RememberSelectedTrack(trackID);
	_Publish(kTrackSelectionChanged, track, false);
	if (!SongViewHost()->MoveSelectionToTrack(track, lane->editor)) {
		// Nothing moved: the other views show the track's lane selected as it is.
		Invalidate(false);
		ChangeNotice notice(_EditorContext(), false);
		notice.Tell(kTrackContentsChanged, track);
	} else
		Rebuild();
}
