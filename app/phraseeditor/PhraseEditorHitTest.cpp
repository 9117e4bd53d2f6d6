// What the piano roll's mouse handlers ask of it: the phrase under a point (its magnet button,
// resize handle, start mark or box), the note under a point and its end zone, the note start
// nearest a point in the single-row view, and the small selection operations around them.
#include <algorithm>
#include <cmath>
#include <utility>

#include "PhraseEditorElement.h"
#include "PhraseEditorShown.h"

namespace {

constexpr float kMagnetButtonSize = 18;
constexpr float kResizeHandleWidth = 8;
constexpr float kStartMarkWidth = 8;
constexpr float kHandleMinimumHeight = 16;
constexpr float kEndZoneWidth = 10;
// The starting value for the nearest note search. The comparison is strict, so a phrase whose
// distance stays at this value can't win.
constexpr float kNoDistance = 100000;
// The note a line end point is drawn and hit as.
constexpr int32 kLineHandleLength = 128;
// Generated notes of the element's own phrases are hit only with this option.
constexpr uint32 kPEHitGeneratedNotes = 0x80000;

// Ends are left out: a phrase at 0 with length 960 is not in a range that starts at 960, because
// 960 > 960 is false.
bool OnTrackRange(PlacedPhrase* placement, int32 start, int32 end)
{
	const int32 position = placement->GetPosition();
	return position < end && position + placement->GetEffectiveLength() > start;
}

// The element's own phrases count with their ends included.
bool OnOwnRange(PlacedPhrase* placement, int32 start, int32 end)
{
	const int32 position = placement->GetPosition();
	// Here the same phrase of 0 to 960 does count for a range starting at 960, so a phrase that
	// only touches the edge can still be hit.
	return position <= end && position + placement->GetEffectiveLength() >= start;
}

// The bottom counts as part of the box, hence the added 1: a box from 100 to 115 is 16 high and
// just passes.
bool BoxIsTall(PRect box)
{
	return box.bottom + 1 - box.top >= kHandleMinimumHeight;
}

}  // namespace

// The button sits on top of the box, outside it. A point on the button is therefore usually not in
// the box and needs its own test in FindHitAt.
PRect PhraseEditorElement::MagnetButtonRect(PlacedPhrase* placement) const
{
	const PRect box = PhraseRect(placement);
	return PRect(box.left, box.top - kMagnetButtonSize, box.left + kMagnetButtonSize, box.top);
}

PRect PhraseEditorElement::ResizeHandleRect(PlacedPhrase* placement) const
{
	const PRect box = PhraseRect(placement);
	return PRect(box.right - kResizeHandleWidth, box.top, box.right, box.bottom);
}

PRect PhraseEditorElement::StartMarkRect(PlacedPhrase* placement) const
{
	const PRect box = PhraseRect(placement);
	float left = box.left;
	// Each editor row shifts the mark by its own width, so the marks of phrases that start
	// together lie side by side: row 2 starts 16 to the right of the box edge.
	if (placement->GetEditorRow() > 0)
		left += kStartMarkWidth * placement->GetEditorRow();
	return PRect(left, box.top - 9, left + kStartMarkWidth, box.top + 3);
}

// Wraps the envelope point in a temporary note so that NoteRect places it on the same scales as
// real notes. If there is no generator or no such point, tick and value keep their zeros.
PRect PhraseEditorElement::LineHandleRect(PlacedPhrase* placement, int32 pointIndex) const
{
	const Modificator* generator = placement->GetPhrase()->GetGenerator();
	int32 tick = 0;
	float value = 0;
	if (generator != nullptr)
		(void)generator->GetEnvelopePoint(0, pointIndex, &tick, &value);
	PhraseEvent end;
	end.fStart = tick;
	end.fLength = kLineHandleLength;
	// Clamping comes before the cast because converting a float outside the int16 range is
	// undefined.
	end.fKey = (int16)std::clamp<float>(std::trunc(value), -32768, 32767);
	float l, t, r, b;
	NoteRect(placement, end, &l, &t, &r, &b);
	// The square is at most 10 wide and centred on the row and on the note's start. With a row
	// height of 20 the side is 10 and half is 5, so the top is t + 10 - 5.
	const float side = std::min(fRowHeight, 10.0f);
	const float half = std::floor(side * 0.5f);
	const float top = t + std::floor(fRowHeight * 0.5f) - half;
	return PRect(l - half, top, l - half + side, top + side);
}

// Buttons, handles and marks win at once, in walking order; plain box hits are only collected and
// settled afterwards. So a button of a later phrase beats the box of an earlier one. On false,
// *placement is left untouched.
bool PhraseEditorElement::FindHitAt(PPoint point, PlacedPhrase** placement)
{
	PList candidates;

	if (CountTracks() > 0) {
		for (int32 t = 0; t < CountTracks(); t++) {
			Track* track = TrackAt(t);
			// Phrases on such tracks can't be hit here at all, not even by their buttons.
			if (track->DisplayOption() > 0 || PhraseEnvelopeModeOf(track) > 0)
				continue;
			for (int32 i = 0; i < track->CountPhrases(); i++) {
				PlacedPhrase* phrase = track->PhraseAt(i);
				if (!OnTrackRange(phrase, fStartTick, fEndTick))
					continue;
				if (MagnetButtonRect(phrase).Contains(point)) {
					*placement = phrase;
					return true;
				}
				const PRect box = PhraseRect(phrase);
				// A resize handle can be hit only where its box is shown: either all boxes are on,
				// or those of selected phrases are and this one is marked.
				const bool handles = (fOptions & kPEResizeHandles) != 0
					&& ((fOptions & kPEPhraseBoxes) != 0
						|| ((fOptions & kPESelectedBoxes) != 0 && phrase->GetMark() != 0));
				if (handles && BoxIsTall(box) && ResizeHandleRect(phrase).Contains(point)) {
					*placement = phrase;
					return true;
				}
				if (box.Contains(point))
					candidates.AddItem(phrase);
			}
		}
	} else {
		for (int32 i = 0; i < CountPhrases(); i++) {
			PlacedPhrase* phrase = PhraseAt(i);
			if (!OnOwnRange(phrase, fStartTick, fEndTick))
				continue;
			const PRect box = PhraseRect(phrase);
			// The start mark needs a tall box, while the magnet button works at any height.
			if ((BoxIsTall(box) && StartMarkRect(phrase).Contains(point))
				|| MagnetButtonRect(phrase).Contains(point)) {
				*placement = phrase;
				return true;
			}
			if (box.Contains(point))
				candidates.AddItem(phrase);
		}
	}
	if (candidates.CountItems() == 0)
		return false;
	// A single box wins without a look at its notes, so an empty phrase can be hit as long as
	// nothing overlaps it.
	if (candidates.CountItems() == 1) {
		*placement = static_cast<PlacedPhrase*>(candidates.ItemAt(0));
		return true;
	}

	// Between overlapping boxes the nearest note decides.
	const float frameTop = Frame().top;
	PlacedPhrase* winner = nullptr;
	float best = kNoDistance;
	for (int32 c = 0; c < candidates.CountItems(); c++) {
		PlacedPhrase* phrase = static_cast<PlacedPhrase*>(candidates.ItemAt(c));
		float distance = kNoDistance;
		// Audio phrases are not measured by notes; the distance to the left edge of their box
		// stands in.
		if (phrase->GetPhrase()->IsAudio())
			distance = std::fabs(PhraseRect(phrase).left - point.x);
		else {
			const Phrase* shown = ShownCopyToRead(phrase);
			for (int32 i = 0; i < shown->CountEvents(); i++) {
				const PhraseEvent& note = shown->Events()[i];
				float l, t, r, b;
				NoteRect(phrase, note, &l, &t, &r, &b);
				// Notes that end above the frame are not counted.
				if (b < frameTop)
					continue;
				float d;
				// Beside a note, the distance is the horizontal gap to its nearer end plus the
				// vertical gap to its top edge. Directly on a note it is zero or negative, so no
				// note elsewhere can beat it. Among notes under the point the higher low four mark
				// bits win: 3 gives -3 and beats 1, which gives -1.
				if (point.x < l)
					d = std::fabs(t - point.y) + std::fabs(l - point.x);
				else if (point.x >= r)
					d = std::fabs(t - point.y) + std::fabs(r - point.x);
				else if (t <= point.y && point.y < b)
					d = -(float)(note.fEditorMarks[_MarkSet()] & 15);
				else
					d = std::fabs(t - point.y);
				distance = std::min(distance, d);
			}
		}
		// On a tie the earlier candidate stays.
		if (distance < best) {
			best = distance;
			winner = phrase;
		}
	}
	if (winner == nullptr)
		return false;
	*placement = winner;
	return true;
}

// Takes the first matching note in walking order, not the nearest. The index refers to the events
// of the copy that ShownCopyToRead returns. Each output may be null, and none is written when
// nothing is found.
bool PhraseEditorElement::FindNoteAt(PPoint point, PlacedPhrase** placement, int32* index,
	bool* endZone)
{
	const float frameTop = Frame().top;
	const bool trackMode = CountTracks() > 0;
	bool found = false;
	ForEachShownPhrase(*this, [&](PlacedPhrase* phrase, Track*) {
		// The visitor can't end the walk, so after a hit the remaining phrases are passed over
		// here. Without this a later phrase would overwrite the result.
		if (found)
			return;
		if (trackMode ? !OnTrackRange(phrase, fStartTick, fEndTick)
					  : !OnOwnRange(phrase, fStartTick, fEndTick)) {
			return;
		}
		const Phrase* shown = ShownCopyToRead(phrase);
		for (int32 i = 0; i < shown->CountEvents(); i++) {
			const PhraseEvent& note = shown->Events()[i];
			if (!trackMode && (note.fFlags & kEventGenerated) != 0
				&& (fOptions & kPEHitGeneratedNotes) == 0) {
				continue;
			}
			float l, t, r, b;
			NoteRect(phrase, note, &l, &t, &r, &b);
			// The right and bottom edges are excluded, so two notes that share an edge don't both
			// claim it. A note whose top lies above the frame can't be hit, even if part of it
			// shows.
			if (t < frameTop || point.x < l || point.x >= r || point.y < t || point.y >= b)
				continue;
			if (placement != nullptr)
				*placement = phrase;
			if (index != nullptr)
				*index = i;
			// The zone is the last 10 pixels, but never more than the right half, so a short note
			// can still be grabbed by its body. From 100 to 140 it begins after 130; from 100 to
			// 112 it begins after the middle, 106.
			if (endZone != nullptr)
				*endZone = point.x > r - kEndZoneWidth && point.x > (l + r) * 0.5f;
			found = true;
			return;
		}
	});
	return found;
}

// First looks for the nearest note start within reach of the point, then falls back to a note that
// starts exactly on the snapped tick. That tick is written even when the result is false, and a
// note found nearby doesn't change it.
bool PhraseEditorElement::FindNoteStartNear(PPoint point, PlacedPhrase** placement, int32* index,
	int32* tick)
{
	if (tick != nullptr)
		*tick = XToSnappedTick(point.x, SnapTicks(), false);
	const float frameTop = Frame().top;
	const bool trackMode = CountTracks() > 0;
	PlacedPhrase* winner = nullptr;
	int32 winnerIndex = -1;
	float best = 10000000;
	ForEachShownPhrase(*this, [&](PlacedPhrase* phrase, Track*) {
		if (trackMode ? !OnTrackRange(phrase, fStartTick, fEndTick)
					  : !OnOwnRange(phrase, fStartTick, fEndTick)) {
			return;
		}
		const Phrase* copy = std::as_const(*phrase).GetEditCopy();
		for (int32 i = 0; i < copy->CountEvents(); i++) {
			float l, t, r, b;
			NoteRect(phrase, copy->Events()[i], &l, &t, &r, &b);
			if (t < frameTop)
				continue;
			// The reach to each side is a quarter of the note's height, rounded down: 4 for a note
			// 18 high. The right limit itself counts only when tracks are shown.
			const float w = std::floor((b - t) * 0.25f);
			const bool near = l - w <= point.x && (trackMode ? point.x <= l + w : point.x < l + w);
			const float distance = std::fabs(point.x - l);
			// The best distance is cut to a whole number before comparing, so a later note must be
			// clearly closer: after 3.7 a distance of 3.2 doesn't replace it, but 2.9 does.
			if (near && distance < std::trunc(best)) {
				best = distance;
				winner = phrase;
				winnerIndex = i;
			}
		}
	});
	if (winner != nullptr) {
		if (placement != nullptr)
			*placement = winner;
		if (index != nullptr)
			*index = winnerIndex;
		return true;
	}
	// Without a tick pointer the fallback has nothing to search for and returns false.
	return FindNoteStartingAt(placement, index, tick);
}

bool PhraseEditorElement::FindNoteStartingAt(PlacedPhrase** placement, int32* index,
	const int32* tick)
{
	if (placement == nullptr || index == nullptr || tick == nullptr)
		return false;
	const bool trackMode = CountTracks() > 0;
	// The sums are made in 64 bits so that large positions can't overflow.
	const int64 wanted = (int64)fStartTick + *tick;
	bool found = false;
	ForEachShownPhrase(*this, [&](PlacedPhrase* phrase, Track*) {
		if (found
			|| (trackMode ? !OnTrackRange(phrase, fStartTick, fEndTick)
						  : !OnOwnRange(phrase, fStartTick, fEndTick))) {
			return;
		}
		const Phrase* copy = std::as_const(*phrase).GetEditCopy();
		for (int32 i = 0; i < copy->CountEvents(); i++) {
			if ((int64)copy->Events()[i].fStart + phrase->GetPosition() == wanted) {
				*placement = phrase;
				*index = i;
				found = true;
				return;
			}
		}
	});
	return found;
}

// #pragma mark - Selection operations

void PhraseEditorElement::SelectRepeatGroup(PlacedPhrase* placement)
{
	Track* track = TrackOfPlacement(placement);
	if (track == nullptr)
		return;
	PList group;
	(void)track->CollectRepeatGroup(placement, &group);
	// Marks are only set here. Phrases outside the group keep theirs, so clearing an earlier
	// selection is up to the caller.
	for (int32 i = 0; i < group.CountItems(); i++)
		static_cast<PlacedPhrase*>(group.ItemAt(i))->SetMark(1);
}

void PhraseEditorElement::ToggleRepeatGroupSelection(PlacedPhrase* placement)
{
	Track* track = TrackOfPlacement(placement);
	if (track == nullptr)
		return;
	PList group;
	(void)track->CollectRepeatGroup(placement, &group);
	for (int32 i = 0; i < group.CountItems(); i++) {
		PlacedPhrase* member = static_cast<PlacedPhrase*>(group.ItemAt(i));
		// Each member flips by its own state, so a partly selected group is inverted, not made
		// uniform: 1, 0, 0 becomes 0, 1, 1.
		member->SetMark(member->GetMark() != 0 ? 0 : 1);
	}
}

// A phrase has the focus only while it alone holds selected notes; with none or several holders
// the focus is null. Returns true only if the focus changed, so a caller can skip work when it did
// not.
bool PhraseEditorElement::UpdateFocusPhrase()
{
	PlacedPhrase* focus = nullptr;
	int32 holders = 0;
	ForEachShownPhrase(*this, [&](PlacedPhrase* phrase, Track*) {
		if (std::as_const(*phrase).GetEditCopy()->CountSelected() > 0) {
			focus = phrase;
			holders++;
		}
	});
	if (holders != 1)
		focus = nullptr;
	if (focus == fFocusPhrase)
		return false;
	fFocusPhrase = focus;
	return true;
}

Track* PhraseEditorElement::TargetTrack() const
{
	// The remembered track counts only while this element still has it. Next comes the first track
	// with its armed flag set, and finally the first track.
	if (fArmedTrack != nullptr && HasTrack(fArmedTrack))
		return fArmedTrack;
	for (int32 t = 0; t < CountTracks(); t++) {
		if (TrackAt(t)->IsInputArmedFlag())
			return TrackAt(t);
	}
	return TrackAt(0);
}
