// The properties page's edits of the selected placements.
#include "PhrasePropertyCommands.h"

#include <vector>

#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PList.h"
#include "framework/PStringUtils.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"

#include "InspectorModel.h"

namespace {

// Lengths asked for in beats are checked against this and then, as ticks, against
// kMaxPlacementTicks in ChangeFirstLength.
constexpr int32 kMaxLengthBeats = 1000;
// Ticks of one eighth: entry 7 gives 7 * 32 = 224, which stays below the 256 that the "& 255"
// masks below work with.
constexpr int32 kEighth = 32;

// Marks a generator placement to generate again, every random choice drawn anew.
void RegenerateWithNewSeeds(PlacedPhrase* placement)
{
	Phrase* phrase = placement->GetPhrase();
	phrase->AddFlags(kPhraseRegenerate);
	if (Modificator* generator = phrase->GetGenerator())
		(void)generator->SetSeedsFixed(false);
	// The flag is asked first, so a phrase without it is never searched for a rhythm generator;
	// with it the pointer may still be null.
	if ((phrase->Flags() & kPhraseHasRhythmGenerator) != 0) {
		if (Modificator* rhythm = phrase->GetRhythmGenerator())
			(void)rhythm->SetSeedsFixed(false);
	}
}

// The first selected placement and its track, under the edit's lock.
PlacedPhrase* FirstSelected(Composition* song, Track** track)
{
	std::vector<PlacedPhrase*> selected;
	CollectSelectedPlacements(song, &selected);
	// With an empty selection *track is not written, so callers set it to null beforehand and go
	// by the returned pointer.
	if (selected.empty())
		return nullptr;
	*track = LiveTrackOf(song, selected[0]);
	return *track != nullptr ? selected[0] : nullptr;
}

// A new length of the first selected placement, or a new resized length.
bool ChangeFirstLength(bool resized, int32 ticks, bool* rerender)
{
	*rerender = false;
	SongEdit edit;
	Track* track = nullptr;
	PlacedPhrase* placement = edit.IsOpen() ? FirstSelected(edit.Song(), &track) : nullptr;
	// A null placement stands for three cases at once: the edit did not open, nothing is selected,
	// or the placement has no live track. Nothing has been changed or recorded at this point.
	if (placement == nullptr || ticks < 1 || ticks > kMaxPlacementTicks)
		return false;
	{
		PAutoLocker trackLock(track->Locker());
		if (resized)
			placement->SetCustomLength(ticks);
		else
			(void)placement->SetLength(ticks);
		// A generator gets its new length by being generated again. An ordinary phrase goes
		// through ClipToLength, which has to stay the left operand of the ||: with resized first,
		// a resize would skip the clipping.
		if (placement->GetPhrase()->IsGenerator()) {
			RegenerateWithNewSeeds(placement);
			*rerender = true;
		} else
			*rerender = placement->ClipToLength() || resized;
		if (*rerender)
			track->InvalidateAll();
	}
	// The event goes out after the block above has let go of the track's lock.
	if (*rerender)
		edit.Tell(kTrackContentsChanged);
	// The version is recorded even when nothing has to render again, so a false from the public
	// setters does not prove that the length stayed as it was.
	edit.Record(resized ? "Phrase resized" : "Phrase length changed");
	return true;
}

// The length the setters start from, or -1 without a selected placement on a live track. The read
// ends on return, so ChangeFirstLength looks the placement up again under its own edit.
int32 FirstLength(bool resized)
{
	SongRead read;
	Track* track = nullptr;
	PlacedPhrase* placement = read.Song() != nullptr ? FirstSelected(read.Song(), &track) : nullptr;
	if (placement == nullptr)
		return -1;
	return resized ? placement->GetEffectiveLength() : placement->GetLength();
}

// Calls change for every selected placement (and, with repeats, each of its repeat group) under
// its track's lock, then has the track render again; one edit recorded under the text. False
// without a selection.
template <typename Change>
bool ForEachSelected(bool repeats, const char* text, Change change)
{
	SongEdit edit;
	if (!edit.IsOpen())
		return false;
	// Collected into a list before any change is made, so the changes cannot disturb the search
	// for marks.
	std::vector<PlacedPhrase*> selected;
	CollectSelectedPlacements(edit.Song(), &selected);
	if (selected.empty())
		return false;
	for (PlacedPhrase* placement : selected) {
		// A placement without a live track is passed over; the others are still changed and the
		// edit is still recorded.
		Track* track = LiveTrackOf(edit.Song(), placement);
		if (track == nullptr)
			continue;
		PAutoLocker trackLock(track->Locker());
		PList group;
		// Without repeats, or when the track finds no group, the placement itself is the only
		// member, so the loop below serves both cases.
		if (!repeats || track->CollectRepeatGroup(placement, &group) == nullptr)
			group.AddItem(placement);
		for (int32 i = 0; i < group.CountItems(); i++)
			change(static_cast<PlacedPhrase*>(group.ItemAt(i)));
		track->InvalidateAll();
	}
	edit.Tell(kTrackContentsChanged);
	edit.Record(text);
	return true;
}

}  // namespace

bool SetFirstPhraseLength(int32 beats)
{
	const int32 length = FirstLength(false);
	if (beats < 1 || beats > kMaxLengthBeats || length < 0)
		return false;
	bool rerender = false;
	// Replaces the whole beats and keeps the ticks inside the beat: a length of 600 keeps 600 &
	// 255 = 88, and beats = 2 gives 88 plus two kInspectorBeat.
	return ChangeFirstLength(false, (length & 255) + beats * kInspectorBeat, &rerender) && rerender;
}

bool SetFirstPhraseLengthFraction(int32 eighths)
{
	const int32 length = FirstLength(false);
	if (eighths < 0 || eighths > 7 || length < 0)
		return false;
	bool rerender = false;
	// The reverse of SetFirstPhraseLength: the whole beats stay and the part below a beat is
	// replaced, so eighths = 3 adds 96 ticks to the snapped length. Should the sum come to 0,
	// ChangeFirstLength refuses it.
	return ChangeFirstLength(false, eighths * kEighth + SnapTickDown(length, kInspectorBeat),
			   &rerender)
		&& rerender;
}

bool SetFirstPhraseResizedLength(int32 beats)
{
	// Starts from the effective length instead of the phrase's own, as the result is stored as the
	// custom length.
	const int32 length = FirstLength(true);
	if (beats < 1 || beats > kMaxLengthBeats || length < 0)
		return false;
	bool rerender = false;
	return ChangeFirstLength(true, (length & 255) + beats * kInspectorBeat, &rerender) && rerender;
}

bool SetFirstPhraseResizedFraction(int32 eighths)
{
	const int32 length = FirstLength(true);
	if (eighths < 0 || eighths > 7 || length < 0)
		return false;
	bool rerender = false;
	return ChangeFirstLength(true, eighths * kEighth + SnapTickDown(length, kInspectorBeat),
			   &rerender)
		&& rerender;
}

bool SetSelectedResizeMode(int32 mode)
{
	if (mode < kResizeOff || mode > kResizeRegenerate)
		return false;
	return ForEachSelected(false, "Phrase resize mode changed", [mode](PlacedPhrase* placement) {
		placement->SetResizeMode(mode);
		// The mode is read back from the placement, so the custom length is set only where the
		// regenerate mode has really taken effect. It is set to the length in effect now.
		if (placement->GetResizeMode() == kResizeRegenerate
			&& placement->GetPhrase()->IsGenerator())
			placement->SetCustomLength(placement->GetEffectiveLength());
	});
}

int32 MagnetModeOfEntry(int32 entry)
{
	static const int32 kModes[] = {0, 1, 2, 128, 129};
	return entry >= 0 && entry < 5 ? kModes[entry] : -1;
}

int32 MagnetEntryOfMode(int32 mode)
{
	// Undoes the table above: 128 gives (3 + 128) & 0x7F = 3 and 129 gives 4, while 0, 1 and 2 are
	// their own entries.
	return (mode & 0x80) != 0 ? (3 + mode) & 0x7F : mode;
}

bool SetSelectedMagnet(int32 entry)
{
	const int32 mode = MagnetModeOfEntry(entry);
	// An entry outside the menu comes back as -1 and ends here, before an edit is opened.
	if (mode < 0)
		return false;
	return ForEachSelected(false, "Phrase magnet changed",
		[mode](PlacedPhrase* placement) { placement->SetMagnet(mode); });
}

bool SetSelectedTransposeMode(int32 mode)
{
	if (mode < kTransposeOff || mode > kTransposePhrase)
		return false;
	return ForEachSelected(true, "Phrase transpose mode changed",
		[mode](PlacedPhrase* placement) { placement->SetTranspose(1000, mode); });
}

bool TransposeSelected(int32 amount)
{
	// Both limits are allowed. A value beyond them returns before an edit is opened, so it adds no
	// version.
	if (amount < -36 || amount > 36)
		return false;
	return ForEachSelected(true, "*Phrase transposed",
		[amount](PlacedPhrase* placement) { placement->SetTranspose(amount, -1); });
}

bool RenamePlacement(const PlacedPhrase* placement, const char* name)
{
	if (name == nullptr)
		return false;
	SongEdit edit;
	// The placement is looked up in the song before it is followed, as the caller's pointer may be
	// out of date.
	Track* track = edit.IsOpen() ? LiveTrackOf(edit.Song(), placement) : nullptr;
	if (track == nullptr)
		return false;
	Phrase* phrase = const_cast<PlacedPhrase*>(placement)->GetPhrase();
	if (phrase->IsGenerator())
		return false;
	phrase->SetName(name);
	const_cast<PlacedPhrase*>(placement)->StoredChanged();
	edit.Tell(kPhrasePropertiesChanged, const_cast<PlacedPhrase*>(placement));
	// The name is read back from the phrase, so the history shows what was stored.
	edit.RecordFormat("Phrase renamed to '%s'", phrase->Name());
	return true;
}

bool SelectOriginal(const PlacedPhrase* original)
{
	// The selection is no part of the song.
	SongRead read;
	// Tested before the marks are cleared, so a pointer the song no longer knows leaves the
	// selection alone.
	if (!IsLivePlacement(read.Song(), original))
		return false;
	for (int32 i = 0; i < read.Song()->CountTracks(); i++)
		(void)read.Song()->TrackAt(i)->ClearPhraseMarks();
	// Set after the clearing loop, which would otherwise wipe this mark too.
	const_cast<PlacedPhrase*>(original)->SetMark(1);
	return true;
}
