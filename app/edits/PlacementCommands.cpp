// The placement commands of the phrase inspector.
#include "PlacementCommands.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PStringUtils.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

namespace {

// A new selected placement of the phrase on the track at the tick, owned by the track; null
// when the track refuses it.
PlacedPhrase* PlaceSelected(Track* track, const Phrase* phrase, int32 tick)
{
	auto* placement = new PlacedPhrase(phrase);
	// Marked before it is added, so the track receives it already selected.
	placement->SetMark(1);
	PAutoLocker trackLock(track->Locker());
	// A result of 0 means the track did not take the placement: it still belongs to this function
	// and is deleted. After any other result the track owns it.
	if (track->AddPhrase(placement, tick) == 0) {
		delete placement;
		return nullptr;
	}
	return placement;
}

// Finds the song's own track with this address. The given pointer is compared and never followed,
// so it may be out of date; null skips the loop.
Track* TrackByPointer(Composition* song, const Track* track)
{
	for (int32 i = 0; track != nullptr && i < song->CountTracks(); i++) {
		if (song->TrackAt(i) == track)
			return song->TrackAt(i);
	}
	return nullptr;
}

}  // namespace

InsertResult InsertBrowserPhrase(int32 tick, int32 note, const Track* trackPointer, int32* end)
{
	char name[kPhraseNameSize];
	{
		SongEdit edit;
		if (!edit.IsOpen())
			return kInsertNoSong;
		Composition* song = edit.Song();
		Track* track = TrackByPointer(song, trackPointer);
		if (track == nullptr)
			track = FirstArmedTrack(song);
		// The track is settled before the browser is asked, so with neither a track nor a phrase
		// the answer is kInsertNoTrack.
		if (track == nullptr)
			return kInsertNoTrack;
		const Phrase* phrase = ChooseBrowserPhrase();
		if (phrase == nullptr)
			return kInsertNoPhrase;
		if (tick < 0)
			tick = 0;
		PlacedPhrase* placement = PlaceSelected(track, phrase, tick);
		// A track that refuses the placement is reported with the same value as a missing track.
		if (placement == nullptr)
			return kInsertNoTrack;
		if (note > 0) {
			// The transposition goes by the placement's highest note, so its range is rendered
			// first. That render is out of date once the placement is transposed, hence the second
			// InvalidateAll.
			track->InvalidateAll();
			track->Render(placement->GetPosition(),
				placement->GetPosition() + placement->GetEffectiveLength(), nullptr, false);
			PAutoLocker trackLock(track->Locker());
			(void)placement->AutoTransposeToTopKey((float)note,
				Editor()->IntSetting("transpose_mode", kTransposePhrase));
			track->InvalidateAll();
		}
		// Read from the placement after adding and transposing, not worked out from the tick asked
		// for.
		if (end != nullptr)
			*end = placement->GetPosition() + placement->GetEffectiveLength();
		StrCopy(name, phrase->Name(), sizeof(name));
		tick = placement->GetPosition();
		edit.Tell(kTrackContentsChanged);
		edit.RecordFormat("Phrase '%s' added at %.2f", name, HistoryBeats(tick));
	}
	return kInserted;
}

bool InsertBrowserPhraseOnTrack(int32 trackID, int32 tick, const LaneTracks& lane, int32* end)
{
	char name[kPhraseNameSize];
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		const Phrase* phrase = ChooseBrowserPhrase();
		// Track and phrase are checked before the lane is deselected, so lacking either leaves the
		// selection as it was. A refusal by the track comes only after the marks are cleared.
		if (track == nullptr || phrase == nullptr)
			return false;
		(void)MarkLanePlacements(edit.Song(), lane, -1, false);
		PlacedPhrase* placement = PlaceSelected(track, phrase, tick < 0 ? 0 : tick);
		if (placement == nullptr)
			return false;
		// From here on tick is the position the placement really has, which end and the recorded
		// text both use.
		tick = placement->GetPosition();
		if (end != nullptr)
			*end = tick + placement->GetEffectiveLength();
		StrCopy(name, phrase->Name(), sizeof(name));
		edit.Tell(kTrackContentsChanged);
		edit.RecordFormat("Phrase '%s' added at %.2f", name, HistoryBeats(tick));
	}
	return true;
}

bool FillTrackFromBrowser(int32 trackID, int32 from, int32 to, const LaneTracks& lane)
{
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		const Phrase* phrase = ChooseBrowserPhrase();
		if (track == nullptr || phrase == nullptr)
			return false;
		(void)MarkLanePlacements(edit.Song(), lane, -1, false);
		PAutoLocker trackLock(track->Locker());
		// Comes after the lane is deselected, because the copies arrive selected and clearing
		// later would take their marks as well.
		track->FillWithPhrase(phrase, from, to, true);
		edit.Tell(kTrackContentsChanged);
		edit.Record("Track filled with phrases");
	}
	return true;
}

void RemoveSelectedPlacements(const LaneTracks& lane)
{
	{
		SongEdit edit;
		if (edit.IsOpen()) {
			std::vector<PlacedPhrase*> selected;
			// The selection is listed in full before the first removal, since removing while
			// walking a track's placements would shift them.
			CollectLaneSelection(edit.Song(), lane, &selected);
			for (PlacedPhrase* placement : selected) {
				// An earlier removal may have taken this one with it (a ghost's original).
				Track* track = LiveTrackOf(edit.Song(), placement);
				if (track == nullptr)
					continue;
				PAutoLocker trackLock(track->Locker());
				(void)track->RemovePhrase(placement, true, true);
			}
		}
		edit.Tell(kTrackContentsChanged);
		edit.Record("Phrases removed");
	}
}

void RemovePlacementsInRange(const LaneTracks& tracks, int32 from, int32 to, bool all)
{
	{
		SongEdit edit;
		for (int32 id : tracks) {
			Track* track = edit.IsOpen() ? FindTrack(edit.Song(), id) : nullptr;
			// An ID the song does not know is passed over and the remaining tracks are still
			// handled.
			if (track == nullptr)
				continue;
			PAutoLocker trackLock(track->Locker());
			track->RemovePhrasesInRange(from, to);
		}
		edit.Tell(kTrackContentsChanged);
		// all picks only the recorded text; what is removed depends on from and to alone.
		edit.Record(all ? "All phrases removed" : "Phrases removed");
	}
}

bool MarkPlacements(const LaneTracks& lane, int32 trackID, bool selected)
{
	SongEdit edit;
	// When the edit did not open, the && ends here with false and no mark is touched.
	return edit.IsOpen() && MarkLanePlacements(edit.Song(), lane, trackID, selected);
}

LaneTracks AllTrackIDs()
{
	LaneTracks ids;
	// Opened only to hold the song while the IDs are read: nothing is recorded, and the list stays
	// empty when it cannot be opened.
	SongEdit edit;
	for (int32 i = 0; edit.IsOpen() && i < edit.Song()->CountTracks(); i++)
		ids.push_back(edit.Song()->TrackAt(i)->ID());
	return ids;
}

bool ReplaceSelectedPlacements(const Phrase* picked, int32* firstTrackID,
	const PlacedPhrase** first)
{
	*firstTrackID = -1;
	*first = nullptr;
	SongEdit edit;
	Composition* composition = edit.Song();
	if (composition == nullptr || picked == nullptr)
		return false;
	// The selection is what the song marks selected now, as the view shows it: taken under the
	// edit, it names no placement an earlier edit or an undo has taken away. A replacement's
	// check of the track may take a later one away: each is looked for on its track before it
	// is used.
	std::vector<std::pair<Track*, PlacedPhrase*>> selected;
	for (int32 t = 0; t < composition->CountTracks(); t++) {
		Track* track = composition->TrackAt(t);
		for (int32 p = 0; p < track->CountPhrases(); p++) {
			PlacedPhrase* placement = track->PhraseAt(p);
			// Repeat copies are left out because ReplaceGroupPhrase changes a source together with
			// its group.
			if (placement->GetMark() != 0 && placement->RepeatSource() == nullptr)
				selected.emplace_back(track, placement);
		}
	}
	for (const auto& [track, placement] : selected) {
		// HasPhrase has to come first: it looks for the pointer on the track, and only a placement
		// found there may be followed to its phrase.
		if (!track->HasPhrase(placement) || placement->GetPhrase()->IsAudio())
			continue;
		// Looked for once more after the replacement, because the track may have dropped this very
		// placement and the lines below use it.
		if (track->ReplaceGroupPhrase(placement, picked) != P_OK || !track->HasPhrase(placement))
			continue;
		// Both the phrase and its rendered form are flagged to be generated again.
		placement->GetPhrase()->AddFlags(kPhraseRegenerate);
		placement->GetRendered()->AddFlags(kPhraseRegenerate);
		if (*first == nullptr) {
			*first = placement;
			*firstTrackID = track->ID();
		}
	}
	// Nothing was replaced, so no event is sent and no version recorded.
	if (*first == nullptr)
		return false;
	// The phrases the song held are gone from it: as undoable as any other placement.
	edit.TellPlayer();
	edit.Tell(kTrackContentsChanged);
	edit.RecordFormat("Selected phrases replaced by '%s'", picked->Name());
	return true;
}

PlacementResizeDrag::PlacementResizeDrag(UIWindow* window) : fEdit(0, window)
{
}

bool PlacementResizeDrag::Begin(const std::vector<PlacedPhrase*>& placements, int32 resizeMode)
{
	Composition* song = fEdit.Song();
	if (song == nullptr)
		return false;
	fResized.clear();
	for (PlacedPhrase* placement : placements) {
		if (!IsLivePlacement(song, placement))
			continue;
		// The length is noted before the resize mode is set, as the mode may alter the effective
		// length that Resize starts from.
		fResized.push_back({placement, placement->GetEffectiveLength()});
		placement->SetResizeMode(std::clamp(resizeMode, 0, 4));
	}
	if (fResized.empty())
		return false;
	// Position of the first placement that passed the check, kept for the text Finish records.
	fPosition = fResized.front().placement->GetPosition();
	return true;
}

void PlacementResizeDrag::Resize(int32 change, int32 snap)
{
	// Each length is worked out from the one at the press, so repeated calls do not add up. With a
	// start of 512, a change of -500 and a snap of 64, 12 is raised to 64; a start of 40 cannot go
	// below 40. std::clamp needs its lower bound not to exceed kMaxPlacementTicks.
	for (const Resized& entry : fResized) {
		Track* track = static_cast<Track*>(entry.placement->GetTrack());
		// A phrase keeps at least one grid step whatever the pointer asks.
		const int32 length = std::clamp(entry.startLength + change,
			std::min(snap, entry.startLength), kMaxPlacementTicks);
		PAutoLocker locker(track != nullptr ? track->Locker() : nullptr);
		entry.placement->SetCustomLength(length);
		if (track != nullptr)
			track->InvalidateAll();
	}
	// Told once per step, after the track locks taken in the loop have been released.
	if (!fResized.empty())
		fEdit.TellPlayer();
}

void PlacementResizeDrag::Finish()
{
	fEdit.Tell(kPhrasePropertiesChanged);
	// Without a resized placement no version is recorded, but the edit is still ended.
	if (fResized.size() == 1)
		fEdit.RecordFormat("Phrase resized @%.2f", HistoryBeats(fPosition));
	else if (!fResized.empty())
		fEdit.Record("Phrases resized");
	fEdit.End();
}

// #pragma mark - PlacementEditorOpen

PlacementEditorOpen::PlacementEditorOpen(UIWindow* window) : fEdit(0, window)
{
}

bool PlacementEditorOpen::UnitAt(int32 tick, StructureUnit** unit)
{
	// The song is tested before the structure lock is asked for. On false *unit is left unwritten,
	// so the caller must not read it.
	if (fEdit.Song() == nullptr || !fEdit.LockStructure())
		return false;
	*unit = fEdit.Song()->UnitAtClamped(tick, -1);
	fEdit.UnlockStructure();
	return true;
}
