// The group track: its header with the title, the display-options and overwrite buttons and the
// list of the composition's tracks (with an overflow row when they do not fit), and its body,
// the lane editor that shows the phrases of every grouped track.
#include "SongView.h"

#include <algorithm>
#include <cstdio>

#include "app/edits/SongEdit.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PText2.h"
#include "ui/core/UIColor.h"

namespace {

// Draws the group track's lane in two passes, the header column and the body, and both require
// that the song may be read. Header positions start at fl and the scrolled lane's at ox, and each
// pass narrows the target's bounds and puts the saved ones back at its end. The header pass also
// lays out the track list: _DrawGroupList records in fGroupList where the list lies and which
// track stands in which row. Presses on the header are resolved from that record, so a change to
// the layout here changes what a press hits.
constexpr uint32 kGroupHeader = 0xFFB5B5B5;
constexpr uint32 kSeparatorColour = 0xFF808080;
constexpr uint32 kWhite = 0xFFFFFFFF;
constexpr uint32 kBlack = 0xFF000000;
constexpr float kKeyStripWidth = 32;
constexpr float kStripWidth = 7;

// The count, the rows and the picked track all go through this one test, so the number in the
// overflow row agrees with the rows drawn.
bool IsListed(const Track* track)
{
	return track->ID() != kMetronomeTrackID;
}

}  // namespace

int32 SongView::_DrawGroupRow(PBitmap* target, int32 trackIndex, float fl, float y, float rowHeight,
	float width)
{
	Track* track = fComposition->TrackAt(trackIndex);
	// With no track at this index nothing is drawn, and -1 makes _DrawGroupList fall back to the
	// row's own track.
	if (track == nullptr)
		return -1;
	const bool armed = track->IsInputArmed();
	const uint32 rowColour = _HeaderColour(kGroupHeader, armed);
	FillRect(target, PRect(fl, y, fl + width, y + rowHeight), 0, rowColour);
	if (fTrackHeaderTheme == 1) {
		FillRect(target, PRect(fl, y, fl + kStripWidth, y + rowHeight), 0,
			SaturateColor(track->Colour(), armed ? 80 : 40));
	}
	const float iconTop = y + fHeaderIconY + 1;
	float x = fl + fHeaderIconX;
	_DrawIcon(target, track->IsMuted() ? kIconMuteOn : kIconMuteOff, x, iconTop);
	// Each icon takes its own size plus one pixel, and the name follows the third. _GroupRowPress
	// tests the same steps from fHeaderIconX, so the two must change together.
	x += (float)kHeaderIconSize + 1;
	_DrawIcon(target, track->IsSolo() ? kIconSoloOn : kIconSoloOff, x, iconTop);
	x += (float)kHeaderIconSize + 1;
	const int32 option = track->DisplayOption();
	_DrawIcon(target,
		option == 0 ? kIconGroupEditable : (option == 1 ? kIconGroupReadOnly : kIconGroupHidden), x,
		iconTop);
	x += (float)kHeaderIconSize + 1;
	// A name wider than its row ends in "...".
	_DrawLabel(target, _FittedLabel(track->DisplayName(), fl + width - 3 - (x + 3)).c_str(), x + 3,
		y + 1, rowColour);
	return trackIndex;
}

void SongView::DrawGroupTrackHeader(PBitmap* target, SongViewLane* lane, float fl, float ft,
	float ox, float oy)
{
	P_VERIFY(MayReadSong());
	const float top = oy + (float)lane->y;
	const float height = (float)lane->height;
	const float headerWidth = (float)lane->x;
	FillRect(target,
		PRect(ox + headerWidth, top + height - 1, ox + headerWidth + (float)lane->width,
			top + height),
		0, kSeparatorColour);
	FillRect(target,
		PRect(fl + headerWidth, top, fl + headerWidth + (float)kLaneIndent, top + height), 0,
		kWhite);
	FillRect(target, PRect(fl + headerWidth, top, fl + headerWidth + (float)kLaneIndent, top + 1),
		0, kSeparatorColour);
	FillRect(target, PRect(fl, top, fl + headerWidth, top + height - 1), 0, kGroupHeader);
	_DrawIcon(target, kIconDisplayOptions, fl + fGroupOptionsIconX, top + fGroupOptionsIconY);

	const PRect saved = target->Bounds();
	// The separator line and the indent strip above lie right of the header column and are drawn
	// before the bounds shrink to it; the title, the switch and the list come after, so they keep
	// to the column.
	PRect bounds = saved;
	bounds.right = std::min(bounds.right, fl + (float)fHeaderWidth);
	target->SetBounds(bounds);
	// The title ends in "..." where a wide font would run it into the overwrite switch.
	const float titleLeft = fl + fGroupOptionsIconX + 1 + (float)kHeaderIconSize + 3;
	_DrawLabel(target, _FittedLabel("Group Track", fl + fOverwriteIconX - 2 - titleLeft).c_str(),
		titleLeft, top + 1, kGroupHeader);
	const bool overwrite = fComposition != nullptr && fComposition->GroupTrackOverwrite() != 0;
	_DrawIcon(target, overwrite ? kIconOverwriteOn : kIconOverwriteOff, fl + fOverwriteIconX,
		top + fOverwriteIconY);

	_DrawGroupList(target, *lane, fl, ft, top);
	_DrawHeaderSeparator(target, fl, top, height);
	target->SetBounds(saved);
}

void SongView::_DrawGroupList(PBitmap* target, const SongViewLane& lane, float fl, float ft,
	float top)
{
	const float height = (float)lane.height;
	GroupTrackList& list = fGroupList;
	const float listTop = top + fGroupOptionsIconY + (float)kHeaderIconSize;
	const float rowHeight = (float)kHeaderIconSize + 2;
	const float width = (float)fHeaderWidth;
	list.left = (int32)fl;
	list.top = (int32)listTop;
	list.width = (int32)width;
	list.rowHeight = (int32)rowHeight;
	list.rowsDrawn = 0;
	list.hasMore = 0;
	// A lane height other than the one last drawn makes the rows below reset the picked track.
	const bool heightChanged = lane.height != list.lastLaneHeight;
	list.lastLaneHeight = lane.height;
	const float bottom = top + height;

	// The rows count only the tracks the list shows: the metronome's track takes no row and is
	// not among those the overflow row stands for.
	const int32 count = fComposition != nullptr ? fComposition->CountTracks() : 0;
	int32 listed = 0;
	for (int32 i = 0; i < count; i++)
		listed += IsListed(fComposition->TrackAt(i)) ? 1 : 0;
	float y = listTop;
	int32 position = 0;
	for (int32 i = 0; i < count && list.rowsDrawn < GroupTrackList::kMaxRows; i++) {
		Track* track = fComposition->TrackAt(i);
		if (!IsListed(track))
			continue;
		// A row is drawn only when the whole of it fits above the lane's bottom.
		if (y + rowHeight > bottom)
			break;
		const int32 remaining = listed - position;
		// The last row that fits becomes the overflow row, unless it can show the last listed
		// track itself. With 6 listed tracks and room for 4 rows, positions 0 and 1 show their own
		// tracks, position 2 the picked one, and position 3 says 3 more tracks. With 4 tracks,
		// position 3 shows its own track.
		if (y + 2 * rowHeight > bottom && position < listed - 1) {
			_DrawOverflowRow(target, remaining, fl, y, rowHeight, width);
			list.hasMore = 1;
			list.rowTracks[list.rowsDrawn++] = -1;
			break;
		}
		// The row above the overflow row shows the track picked from the overflow.
		const bool abovePicked =
			!heightChanged && y + 3 * rowHeight > bottom && position + 1 < listed - 1;
		int32 shown = -1;
		if (abovePicked) {
			const Track* picked = fComposition->TrackAt(fGroupList.pickedTrack);
			if (picked != nullptr && IsListed(picked))
				shown = _DrawGroupRow(target, fGroupList.pickedTrack, fl, y, rowHeight, width);
		}
		// A picked track the list no longer has shows the row's own track.
		if (shown < 0)
			shown = _DrawGroupRow(target, i, fl, y, rowHeight, width);
		// Keeps the index that was really drawn, picked or own. The overflow row above stores -1
		// instead and counts in rowsDrawn too.
		list.rowTracks[list.rowsDrawn++] = shown;
		y += rowHeight;
		position++;
		// Each row overwrites the pick, which ends as the track of the last row drawn, so after a
		// resize the row above the overflow row stays on its own track until another is picked.
		if (heightChanged)
			list.pickedTrack = i;
	}
	// The layout used target coordinates. Without fl and ft it is relative to the view, which is
	// what _GroupRowAt compares; the vertical scroll at the time of drawing is still in it.
	list.left = (int32)(list.left - fl);
	list.top = (int32)(list.top - ft);
}

void SongView::_DrawOverflowRow(PBitmap* target, int32 remaining, float fl, float y,
	float rowHeight, float width)
{
	FillRect(target, PRect(fl, y, fl + width, y + rowHeight), 0, kGroupHeader);
	char text[64];
	snprintf(text, sizeof(text), "%d more track%s...", (int)remaining, remaining > 1 ? "s" : "");
	fText->SetText(text);
	fText->SetColor(kBlack);
	(void)fText->Draw(target, PPoint(fl + 10, y + 1));
	int32 textWidth = 0, textHeight = 0;
	fText->GetPreferredSize(&textWidth, &textHeight);
	FillRect(target,
		PRect(fl + 10, y + rowHeight - 3, fl + 10 + (float)textWidth, y + rowHeight - 2), 0,
		kBlack);
}

void SongView::DrawGroupTrackBody(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
	float oy)
{
	P_VERIFY(MayReadSong());
	(void)ft;
	const float top = oy + (float)lane->y;
	const float headerWidth = (float)lane->x;
	const PRect saved = target->Bounds();
	const PRect bounds = _LaneBodyBounds(saved, *lane, fl, ox, oy, kKeyStripWidth) & Frame();
	target->SetBounds(bounds);
	_PlaceLaneEditor(*lane, ox, oy);
	if (lane->editor != nullptr) {
		// A lane scrolled out of the frame leaves no valid bounds, and the editor is then not
		// drawn.
		if (bounds.IsValid())
			lane->editor->Draw(target);
		// A lane without a track still gets the keyboard strip; only percussion and audio tracks
		// go without it.
		const Track* track = lane->track;
		if (track == nullptr
			|| (track->Kind() != kTrackKindPercussion && track->Kind() != kTrackKindAudio))
			lane->editor->DrawKeyboardAndNames(target, fl + headerWidth - 1, top, kKeyStripWidth);
	}
	target->SetBounds(saved);
}
