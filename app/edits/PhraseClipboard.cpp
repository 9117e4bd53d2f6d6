// The clipboard of placed phrases.
#include "PhraseClipboard.h"

#include <algorithm>

#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "InspectorModel.h"

namespace {

int32 IndexIn(const std::vector<PlacedPhrase*>& list, const PlacedPhrase* placement)
{
	for (size_t i = 0; placement != nullptr && i < list.size(); i++) {
		if (list[i] == placement)
			return (int32)i;
	}
	return -1;
}

// A copy that belongs to nothing: no track, no link into the song.
std::unique_ptr<PlacedPhrase> LooseCopy(const PlacedPhrase& placement)
{
	auto copy = std::make_unique<PlacedPhrase>(placement);
	(void)copy->SetLinkedOriginal(nullptr, kLinkGhost);
	copy->SetTrack(nullptr);
	copy->SetAnchor(nullptr, 0);
	copy->SetMark(0);
	return copy;
}

}  // namespace

PhraseClipboard::PhraseClipboard() = default;
PhraseClipboard::~PhraseClipboard() = default;

const PlacedPhrase* PhraseClipboard::ItemAt(int32 index) const
{
	return index >= 0 && index < CountItems() ? fEntries[(size_t)index].copy.get() : nullptr;
}

int32 PhraseClipboard::OriginalIndexAt(int32 index) const
{
	return index >= 0 && index < CountItems() ? fEntries[(size_t)index].original : -1;
}

int32 PhraseClipboard::Take(bool cut)
{
	fEntries.clear();
	SongEdit edit;
	if (!edit.IsOpen())
		return 0;
	{
		std::vector<PlacedPhrase*> selected;
		CollectSelectedPlacements(edit.Song(), &selected);
		for (PlacedPhrase* placement : selected) {
			Entry entry;
			entry.copy = LooseCopy(*placement);
			entry.trackID = TrackIDOf(placement);
			const PlacedPhrase* original = placement->GhostOriginal();
			entry.original = IndexIn(selected, original);
			if (original != nullptr && entry.original < 0) {
				// A ghost copied alone carries its own copies of its original's generators.
				const Phrase* source = original->GetPhrase();
				Phrase* phrase = entry.copy->GetPhrase();
				if (phrase->IsGenerator() && source->GetGenerator() != nullptr)
					phrase->AdoptGenerator(new Modificator(*source->GetGenerator()));
				if ((phrase->Flags() & kPhraseHasRhythmGenerator) != 0
					&& source->GetRhythmGenerator() != nullptr)
					phrase->AdoptRhythmGenerator(new Modificator(*source->GetRhythmGenerator()));
			}
			fEntries.push_back(std::move(entry));
		}
		if (cut) {
			for (PlacedPhrase* placement : selected) {
				Track* track = LiveTrackOf(edit.Song(), placement);
				if (track == nullptr)
					continue;
				PAutoLocker trackLock(track->Locker());
				(void)track->RemovePhrase(placement, true, true);
			}
		}
	}
	// The clipboard's ghosts point at the clipboard's originals.
	for (Entry& entry : fEntries) {
		if (entry.original >= 0)
			(void)entry.copy->SetLinkedOriginal(fEntries[(size_t)entry.original].copy.get(),
				kLinkGhost);
	}
	if (cut) {
		edit.Tell(kTrackContentsChanged);
		edit.Record("Phrases cut");
	}
	return CountItems();
}

PhraseClipboard::PasteResult PhraseClipboard::Paste(int32 position, int32 trackID, int32* end)
{
	if (fEntries.empty())
		return kPasteEmpty;
	int32 start = fEntries[0].copy->GetPosition();
	int32 last = start;
	for (Entry& entry : fEntries) {
		start = std::min(start, entry.copy->GetPosition());
		last = std::max(last, entry.copy->GetPosition() + entry.copy->GetEffectiveLength());
	}
	for (Entry& entry : fEntries)
		entry.copy->SetPosition(entry.copy->GetPosition() - start);
	if (position < 0)
		position = 0;
	SongEdit edit;
	if (!edit.IsOpen())
		return kPasteEmpty;
	{
		Composition* song = edit.Song();
		Track* target = trackID >= 0 ? FindTrack(song, trackID) : nullptr;
		if (trackID >= 0 && target == nullptr)
			return kPasteNoTrack;
		for (int32 i = 0; i < song->CountTracks(); i++)
			(void)song->TrackAt(i)->ClearPhraseMarks();
		// Every new placement is made and linked first (an original may come after its ghost),
		// then each goes onto its track.
		std::vector<std::unique_ptr<PlacedPhrase>> made(fEntries.size());
		std::vector<Track*> tracks(fEntries.size(), nullptr);
		for (size_t i = 0; i < fEntries.size(); i++) {
			tracks[i] = target != nullptr ? target : FindTrack(song, fEntries[i].trackID);
			if (tracks[i] != nullptr) {
				made[i] = LooseCopy(*fEntries[i].copy);
				made[i]->SetMark(1);
			}
		}
		for (size_t i = 0; i < fEntries.size(); i++) {
			const int32 original = fEntries[i].original;
			if (made[i] != nullptr && original >= 0 && made[(size_t)original] != nullptr)
				(void)made[i]->SetLinkedOriginal(made[(size_t)original].get(), kLinkGhost);
		}
		std::vector<PlacedPhrase*> added(fEntries.size(), nullptr);
		for (size_t i = 0; i < fEntries.size(); i++) {
			if (made[i] == nullptr)
				continue;
			const int32 tick = position + fEntries[i].copy->GetPosition();
			PAutoLocker trackLock(tracks[i]->Locker());
			if (tracks[i]->AddPhrase(made[i].get(), tick) != 0)
				added[i] = made[i].release();
		}
		// A placement its track refused goes; no ghost keeps pointing at it.
		for (size_t i = 0; i < fEntries.size(); i++) {
			if (made[i] == nullptr)
				continue;
			for (size_t j = 0; j < fEntries.size(); j++) {
				if (added[j] != nullptr && added[j]->GetLinkedOriginal() == made[i].get())
					(void)added[j]->SetLinkedOriginal(nullptr, kLinkGhost);
			}
		}
	}
	if (end != nullptr)
		*end = position + (last - start);
	edit.Tell(kTrackContentsChanged);
	edit.Record("Phrases pasted");
	return kPasted;
}
