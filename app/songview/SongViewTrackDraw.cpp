// The header cell of a track lane: its background in the track's colour or grey, the mute and
// solo buttons, the name, the row of display-options, envelope-lanes and plug-in editor buttons,
// and the piano keys of the lane editor against the header's right edge.
#include "SongView.h"

#include <algorithm>
#include <cstring>

#include "app/edits/SongEdit.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Track.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PText2.h"
#include "playback/VstInstance.h"
#include "ui/controls/UITruncate.h"

namespace {

// Must stay equal to kKeyStrip in the help tips, which tests the pointer against the same strip.
constexpr float kKeyStripWidth = 32;

// Has no test for audio tracks of its own; DrawTrackHeader calls it inside its branch for other
// kinds.
bool HasPluginEditor(Track* track)
{
	const Instrument* instrument = track->GetInstrument();
	if (instrument == nullptr || instrument->fKind != kInstrumentKindVST)
		return false;
	const VstInstance* instance = instrument->GetVstInstance();
	return instance != nullptr && instance->HasEditor();
}

}  // namespace

// Past the mute and solo icons, the pixel between them and a margin of 3. With the icons at 4 and
// a size of 16 that is 4 + 32 + 1 + 3 = 40.
float SongView::_HeaderLabelLeft() const
{
	return fHeaderIconX + 2 * (float)kHeaderIconSize + 1 + 3;
}

// With lane.x at 200 and the label starting at 40, the room is 200 - 32 - 3 - 40 = 125 beside a
// keyboard and 157 without. A narrow header can make it negative, which _FittedLabel raises to 1.
float SongView::_HeaderLabelRoom(const SongViewLane& lane) const
{
	const bool keyboard = lane.track != nullptr && lane.track->Kind() != kTrackKindAudio
		&& lane.editor != nullptr && (lane.editor->Options() & kPESingleRow) == 0;
	return (float)lane.x - (keyboard ? kKeyStripWidth : 0) - 3 - _HeaderLabelLeft();
}

std::string SongView::_HeaderLabel(const SongViewLane& lane, bool* cut)
{
	const char* name = lane.track != nullptr ? lane.track->DisplayName() : "???";
	// The comparison is of the text, so any difference from the full name counts as a cut.
	std::string shown = _FittedLabel(name, _HeaderLabelRoom(lane));
	*cut = shown != name;
	return shown;
}

std::string SongView::_FittedLabel(const char* label, float room)
{
	std::string shown(strlen(label) + 4, '\0');
	TruncateToWidth(fText.get(), label, shown.data(), shown.size(), std::max(1, (int32)room),
		false);
	// Drops the unused zero bytes of the buffer; left in, they would make every label differ from
	// its name and so count as cut.
	shown.resize(strlen(shown.c_str()));
	return shown;
}

// The caller must hold the right to read the song. Drawing is clipped to the header, and the clip
// found on entry is put back at the end; the early return comes before it is changed.
void SongView::DrawTrackHeader(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
	float oy)
{
	P_VERIFY(MayReadSong());
	(void)ft;
	const float top = oy + (float)lane->y;
	const float height = (float)lane->height;
	const float headerWidth = (float)lane->x;
	const PRect saved = target->Bounds();
	const PRect header =
		saved & PRect(fl, top, fl + headerWidth + (float)kLaneIndent, top + height);
	if (!header.IsValid())
		return;
	target->SetBounds(header);
	Track* track = lane->track;
	const bool armed = track != nullptr && track->IsInputArmed();
	_DrawHeaderBackground(target, fl, top, height, headerWidth, lane->color, armed);

	const float rowTop = top + fHeaderIconY;
	float x = fl + fHeaderIconX;
	_DrawIcon(target, track != nullptr && track->IsMuted() ? kIconMuteOn : kIconMuteOff, x, rowTop);
	x += (float)kHeaderIconSize + 1;
	_DrawIcon(target, track != nullptr && track->IsSolo() ? kIconSoloOn : kIconSoloOff, x, rowTop);
	bool cut = false;
	_DrawLabel(target, _HeaderLabel(*lane, &cut).c_str(), fl + _HeaderLabelLeft(), top + 1,
		_HeaderColour(lane->color, armed));

	if (track != nullptr && track->Kind() != kTrackKindAudio) {
		const float secondRow = rowTop + (float)kHeaderIconSize + 1;
		x = fl + fHeaderIconX;
		_DrawIcon(target, kIconDisplayOptions, x, secondRow);
		x += (float)kHeaderIconSize + 1;
		// x moves on only if this button is drawn, so the plug-in button takes the second place or
		// the third. TrackIconTip relies on this layout.
		if (track->HasAutomatableLanes()) {
			_DrawIcon(target,
				track->UpdateEnvelopeLanesShown() ? kIconEnvelopesShown : kIconEnvelopesHidden, x,
				secondRow);
			x += (float)kHeaderIconSize + 1;
		}
		// The last of the row.
		if (HasPluginEditor(track))
			_DrawIcon(target, kIconPluginEditor, x, secondRow);

		PRect strip = target->Bounds();
		strip.top = std::max(strip.top, top);
		strip.bottom = std::min(strip.bottom, top + height);
		target->SetBounds(strip);
		_PlaceLaneEditor(*lane, ox, oy);
		if (lane->editor != nullptr) {
			// A single-row editor has no keyboard, the same condition by which _HeaderLabelRoom
			// gives the label the strip's width.
			if ((lane->editor->Options() & kPESingleRow) == 0)
				lane->editor->DrawKeyboardAndNames(target, fl + headerWidth - 1, top,
					kKeyStripWidth);
		}
	}
	_DrawHeaderSeparator(target, fl, top, height);
	target->SetBounds(saved);
}
