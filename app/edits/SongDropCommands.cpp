// The song view's drops on the harmony and on the tracks' instruments.
#include "SongDropCommands.h"

#include "app/edits/EditorServices.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/ProgressionPlacement.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "music/ChordProgression.h"
#include "music/Instrument.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "InspectorModel.h"

namespace {

// Every buffer below passes its own sizeof to the copy, so a longer name or path needs a change
// only here.
constexpr int32 kTextSize = 256;
constexpr int32 kPathSize = 512;

// The section the drop names, as the song holds it: its real one for a reference.
StructureUnit* LiveSection(Composition* composition, const StructureUnit* section)
{
	// Has to come before the section is read: the pointer comes from the drop, and a unit the song
	// does not hold must not be asked whether it is real.
	if (!IsLiveUnit(composition, section))
		return nullptr;
	StructureUnit* unit = const_cast<StructureUnit*>(section);
	// The callers test the result for null, so a reference that resolves to nothing counts as no
	// section.
	return unit->IsReal() ? unit : unit->Resolve();
}

}  // namespace

bool DropInstrumentOnTrack(int32 trackID, const Instrument* instrument, UIWindow* window)
{
	SongEdit edit(0, window);
	Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
	if (track == nullptr || instrument == nullptr)
		return false;
	char name[kTextSize];
	// Copied before the track is changed, so the history text does not depend on the instrument
	// object afterwards.
	StrCopy(name, instrument->fName, sizeof(name));
	track->SetInstrument(instrument);
	(void)edit.Song()->DisarmAllTracks();
	// Follows the disarming of all tracks, which leaves this one as the only armed track. In the
	// reverse order it would be disarmed again.
	track->SetInputArmed(true);
	edit.TellPlayer();
	edit.Tell(kTrackPropertiesChanged, track);
	edit.RecordFormat("Track instrument changed to '%s'", name);
	return true;
}

StructureUnit* DropChordOnSection(const StructureUnit* section, const Chord* chord,
	UIWindow* window)
{
	SongEdit edit(0, window);
	StructureUnit* fragment = edit.IsOpen() ? LiveSection(edit.Song(), section) : nullptr;
	if (fragment == nullptr || chord == nullptr)
		return nullptr;
	// The drop changes the kind of chord and not its root, so the root is saved around the copy. A
	// section with root 7 still has root 7 afterwards, whatever root the dropped chord has.
	const int32 root = fragment->fChord.GetRoot();
	fragment->fChord.CopyFrom(*chord);
	fragment->fChord.SetRoot(root);
	if (edit.LockStructure()) {
		// Covers just this section: with a start of 1920 and a length of 960 the range runs from
		// 1920 to 2880.
		edit.Song()->InvalidateRange(fragment->fStart, fragment->fStart + fragment->fLength);
		edit.UnlockStructure();
	}
	// The name is asked of a copy, so the section's chord is left alone by it. The copy is made
	// after SetRoot, so the text shows the root that was kept.
	Chord named(fragment->fChord);
	char chordName[kTextSize];
	char path[kPathSize];
	StrCopy(chordName, named.GetLongDisplayName(15, nullptr), sizeof(chordName));
	fragment->GetPath(path, sizeof(path));
	edit.TellPlayer();
	edit.Tell(kFragmentDataChanged, fragment);
	edit.RecordFormat("Chord set to '%s' in '%s'", chordName, path);
	return fragment;
}

bool DropProgressionOnLineAt(int32 lineStart, const ChordProgression* progression, UIWindow* window)
{
	SongEdit edit(0, window);
	// LockStructure stands last, so the lock is tried only when the edit is open and there is a
	// progression to place.
	if (!edit.IsOpen() || progression == nullptr || !edit.LockStructure())
		return false;
	Composition* composition = edit.Song();
	StructureUnit* line = composition->UnitAt(lineStart, 2);
	// For a reference the progression goes into the unit it stands for. The range invalidated
	// below is then that unit's, which need not contain lineStart.
	if (line != nullptr && !line->IsReal())
		line = line->Resolve();
	// Tested after resolving, because both the lookup and Resolve can leave no line or one of
	// another depth.
	if (line == nullptr || line->fDepth != 2)
		return false;
	// The last argument is twice the beats per bar the line inherits: 8 for four beats, 6 for
	// three.
	PlaceProgressionOnStructure(progression, line, 0, 1, 2 * line->InheritedBeatsPerBar());
	composition->InvalidateStructure();
	composition->UpdateStructure();
	if (composition->RootUnit() != nullptr)
		composition->RootUnit()->ClearSelection();
	// Read after UpdateStructure, so the range uses the start and length the line has by then.
	composition->InvalidateRange(line->fStart, line->fStart + line->fLength);
	edit.UnlockStructure();
	char name[kTextSize];
	StrCopy(name, progression->GetName(), sizeof(name));
	edit.TellPlayer();
	edit.Tell(kSongStructureChanged);
	edit.RecordFormat("Progression '%s' assigned to line", name);
	return true;
}

bool DropProgressionOnSection(const StructureUnit* section, const ChordProgression* progression,
	UIWindow* window)
{
	SongEdit edit(0, window);
	StructureUnit* fragment = edit.IsOpen() ? LiveSection(edit.Song(), section) : nullptr;
	// The section is already resolved, so this is the parent of the real one and not of a
	// reference the drop hit. A unit without a parent is turned away by the next test.
	StructureUnit* line = fragment != nullptr ? fragment->Parent() : nullptr;
	// The lock is again the last condition, so a drop turned away by the other two does not take
	// it.
	if (line == nullptr || progression == nullptr || !edit.LockStructure())
		return false;
	Composition* composition = edit.Song();
	// Saved before the structure is updated: the invalidation below covers the line as it stood at
	// the drop, where DropProgressionOnLineAt reads the range afterwards.
	const int32 start = line->fStart;
	const int32 end = line->fStart + line->fLength;
	char name[kTextSize];
	char path[kPathSize];
	bool placed = false;
	// Only a section of depth 3 has a line as its parent, and the progression is laid over that
	// whole line, not just the section that was hit.
	if (fragment->fDepth == 3) {
		PlaceProgressionOnStructure(progression, line, 0, 1, 2 * fragment->InheritedBeatsPerBar());
		composition->InvalidateStructure();
		composition->UpdateStructure();
		if (composition->RootUnit() != nullptr)
			composition->RootUnit()->ClearSelection();
		StrCopy(name, progression->GetName(), sizeof(name));
		line->GetPath(path, sizeof(path));
		placed = true;
	}
	composition->InvalidateRange(start, end);
	edit.UnlockStructure();
	edit.TellPlayer();
	edit.Tell(kSongStructureChanged);
	// name and path are filled only where the progression was placed, so the history text must not
	// be built without this test.
	if (placed)
		edit.RecordFormat("Progression set to '%s' in '%s'", name, path);
	return true;
}

namespace {

// What a drop on a placement changes: the lane's track, which names the version, and the track
// holding the placement. Both null unless the song holds them and the placement plays MIDI.
struct PlacementDrop {
	Track* laneTrack = nullptr;
	Track* owner = nullptr;
	PlacedPhrase* placement = nullptr;
};

PlacementDrop FindPlacementDrop(Composition* song, int32 laneTrackID, const PlacedPhrase* placement)
{
	// Every refusal returns this empty value, so callers need to test only owner before using the
	// other two members.
	PlacementDrop drop;
	Track* laneTrack = song != nullptr ? FindTrack(song, laneTrackID) : nullptr;
	// Looked up separately from the lane's track, since the two may differ: the lock and the
	// changes belong to the owner, the lane's track only gives its name to the history.
	Track* owner = laneTrack != nullptr ? LiveTrackOf(song, placement) : nullptr;
	// The phrase is asked for only once LiveTrackOf has found the placement in the song; the order
	// of the two conditions matters.
	if (owner == nullptr || placement->GetPhrase()->IsAudio())
		return drop;
	drop.laneTrack = laneTrack;
	drop.owner = owner;
	// Found in the song: the drop may change it.
	drop.placement = const_cast<PlacedPhrase*>(placement);
	return drop;
}

// Why the track took no placement of the phrase at the tick, on the status line: a tick past the
// song's sections, or a morpher with no phrase before it to morph from.
void TellRefusedPlacement(Composition* song, const Phrase* phrase, int32 tick)
{
	EditorServices* editor = Editor();
	if (editor == nullptr)
		return;
	// A negative tick is not held against the song's range. A morpher refused at -1 gets the
	// morpher text, while one dropped past the last section gets the text about the song.
	const bool inSong = tick < 0 || song->Structure()->UnitAt(tick) != nullptr;
	if (inSong && (phrase->Flags() & kPhraseMorpher) != 0)
		editor->SetStatusText(kStatusError,
			"A Phrase Morpher needs a phrase before it on the track to morph from.");
	else
		editor->SetStatusText(kStatusError, "A phrase can only be placed within the song.");
}

}  // namespace

bool FillTrackWithDroppedPhrase(int32 trackID, const Phrase* phrase, int32 start, int32 end,
	UIWindow* window)
{
	SongEdit edit(0, window);
	Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
	if (track == nullptr || phrase == nullptr || track->Kind() == kTrackKindAudio)
		return false;
	{
		// Held for the fill alone and released before the player and the views are told.
		PAutoLocker locker(track->Locker());
		track->FillWithPhrase(phrase, start, end, false);
	}
	char phraseName[kTextSize];
	char trackName[kTextSize];
	StrCopy(phraseName, phrase->Name(), sizeof(phraseName));
	StrCopy(trackName, track->DisplayName(), sizeof(trackName));
	edit.TellPlayer();
	edit.Tell(kTrackContentsChanged);
	edit.RecordFormat("Track filled with phrase '%s' in '%s'", phraseName, trackName);
	return true;
}

bool ReplaceDroppedOnPlacement(int32 laneTrackID, const PlacedPhrase* placement,
	const Phrase* phrase, UIWindow* window)
{
	SongEdit edit(0, window);
	// Song() is null when the edit could not be opened, and the lookup turns that into an empty
	// drop, so IsOpen needs no test of its own.
	const PlacementDrop drop = FindPlacementDrop(edit.Song(), laneTrackID, placement);
	if (drop.owner == nullptr || phrase == nullptr)
		return false;
	PlacedPhrase* hit = drop.placement;
	{
		PAutoLocker locker(drop.owner->Locker());
		(void)drop.owner->ReplaceGroupPhrase(hit, phrase);
		// Both phrases are asked for after the replacement, so the flag lands on what the
		// placement holds now and not on what it held before.
		hit->GetPhrase()->AddFlags(kPhraseRegenerate);
		hit->GetRendered()->AddFlags(kPhraseRegenerate);
	}
	edit.TellPlayer();
	edit.Tell(kTrackContentsChanged);
	char phraseName[kTextSize];
	char trackName[kTextSize];
	StrCopy(phraseName, phrase->Name(), sizeof(phraseName));
	StrCopy(trackName, drop.laneTrack->DisplayName(), sizeof(trackName));
	// Taken after the replacement and before the rendering, so the history names the place where
	// the phrase was changed.
	const int32 tick = hit->GetPosition();
	(void)edit.Song()->RenderAll(0, kTrackRangeEnd, 0, false);
	edit.RecordFormat("Phrase changed to '%s' in track '%s' @%.2f", phraseName, trackName,
		HistoryBeats(tick));
	return true;
}

PhraseDrop AddDroppedPhrase(int32 trackID, const Phrase* phrase, int32 tick, UIWindow* window,
	const std::function<void()>& placed)
{
	SongEdit edit(0, window);
	Composition* song = edit.Song();
	if (song == nullptr)
		return PhraseDrop::kNothing;
	// A negative ID means that no track was named, and the first armed one is used. Only then does
	// a missing track give kNoTrack; an ID of 0 or more that is not found gives kNothing.
	Track* track = trackID >= 0 ? FindTrack(song, trackID) : song->ArmedTrackAt(0);
	if (track == nullptr)
		return trackID >= 0 ? PhraseDrop::kNothing : PhraseDrop::kNoTrack;
	if (phrase == nullptr || track->Kind() == kTrackKindAudio)
		return PhraseDrop::kNothing;
	auto* placement = new PlacedPhrase(phrase);
	bool added = false;
	{
		PAutoLocker locker(track->Locker());
		// The track takes the placement over unless it answers 0, so only in that case is it
		// deleted here.
		if (track->AddPhrase(placement, tick) == 0)
			delete placement;
		else
			added = true;
	}
	edit.TellPlayer();
	// A refusal leaves before Tell and RecordFormat, so it shows on the status line and makes no
	// version.
	if (!added) {
		TellRefusedPlacement(song, phrase, tick);
		return PhraseDrop::kRefused;
	}
	// Runs only after a success, with the track lock released, the edit still open and the views
	// not yet told. An empty function is skipped.
	if (placed)
		placed();
	edit.Tell(kTrackContentsChanged);
	char phraseName[kTextSize];
	char trackName[kTextSize];
	StrCopy(phraseName, phrase->Name(), sizeof(phraseName));
	StrCopy(trackName, track->DisplayName(), sizeof(trackName));
	edit.RecordFormat("Phrase '%s' added to track '%s' @%.2f", phraseName, trackName,
		HistoryBeats(tick));
	return PhraseDrop::kAdded;
}

bool AddDroppedVariation(int32 laneTrackID, const PlacedPhrase* placement,
	const Modificator* variation, UIWindow* window)
{
	SongEdit edit(0, window);
	const PlacementDrop drop = FindPlacementDrop(edit.Song(), laneTrackID, placement);
	if (drop.owner == nullptr || variation == nullptr)
		return false;
	{
		PAutoLocker locker(drop.owner->Locker());
		(void)drop.placement->AddVariation(*variation, -1);
		// Invalidates the track that holds the placement, under the same lock as the addition, and
		// not the lane's track.
		drop.owner->InvalidateAll();
	}
	char name[kTextSize];
	char trackName[kTextSize];
	StrCopy(name, variation->GetName(), sizeof(name));
	StrCopy(trackName, drop.laneTrack->DisplayName(), sizeof(trackName));
	edit.TellPlayer();
	edit.Tell(kTrackContentsChanged);
	edit.RecordFormat("Variation '%s' added to phrase in track '%s' @%.2f", name, trackName,
		HistoryBeats(drop.placement->GetPosition()));
	return true;
}
