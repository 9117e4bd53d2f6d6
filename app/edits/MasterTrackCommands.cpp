// The selection region, the progression of the selected chords and the reharmonisation of a
// unit.
#include "MasterTrackCommands.h"

#include <cstdio>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PList.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"
#include "phrases/ChordMatch.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/Reharmonize.h"

#include "InspectorModel.h"

namespace {

// A unit of the open composition as the reharmonisation sees it. The song lock is held while it
// is used.
class CompositionHarmonyUnit : public HarmonyUnit {
public:
	CompositionHarmonyUnit(Composition* composition, StructureUnit* unit) :
		fComposition(composition),
		fUnit(unit)
	{
	}

	int32 UnitStart() const override { return fUnit->fStart; }
	int32 UnitLength() const override { return fUnit->fLength; }
	void SetUnitChord(const Chord& chord) override { fUnit->fChord = chord; }
	int32 CountTracks() const override { return fComposition->CountTracks(); }
	int32 TrackKind(int32 track) const override { return _Track(track)->Kind(); }
	int32 CountPlacements(int32 track) const override { return _Track(track)->CountPhrases(); }
	PlacedPhrase* PlacementAt(int32 track, int32 index) const override
	{
		return _Track(track)->PhraseAt(index);
	}
	void ConvertPhraseToRelative(int32 track, int32 relativeMode, PlacedPhrase* placement) override
	{
		_Track(track)->ConvertPhraseToRelative(relativeMode, placement);
	}
	void InvalidateTrack(int32 track) override { _Track(track)->InvalidateAll(); }

private:
	Track* _Track(int32 index) const { return fComposition->TrackAt(index); }

	Composition* fComposition;
	StructureUnit* fUnit;
};

void AddCandidateEntries(PMenu* menu, Chord* chords, const int32* counts, int32 count,
	bool extraNotes)
{
	for (int32 i = 0; i < count && i < kChordMatchListSize; i++) {
		char label[160];
		const int32 n = counts[i];
		const char* name = chords[i].GetLongDisplayName(kNotationProgression, nullptr);
		if (extraNotes) {
			if (n <= 0)
				snprintf(label, sizeof(label), "%s (perfect match)", name);
			else if (n == 1)
				snprintf(label, sizeof(label), "%s (1 extra note in chord)", name);
			else
				snprintf(label, sizeof(label), "%s (%d extra notes in chord)", name, n);
		} else if (n <= 0)
			snprintf(label, sizeof(label), "%s (perfect match?)", name);
		else if (n == 1)
			snprintf(label, sizeof(label), "%s (1 non-chord note in composition)", name);
		else
			snprintf(label, sizeof(label), "%s (%d non-chord notes in composition)", name, n);
		PMessage message(kReharmonizeChosenCode);
		message.AddPointer("chordptr", &chords[i]);
		menu->AddItem(new PMenuItem(label, &message));
	}
}

}  // namespace

bool SelectionRegion(int32* start, int32* end, bool* sections)
{
	SongRead read;
	if (read.Song() == nullptr || read.Song()->RootUnit() == nullptr)
		return false;
	StructureUnit* root = read.Song()->RootUnit();
	PList list;
	root->CollectSelectedUnits(&list, kUnitDepthFragment, kUnitDepthFragment, false);
	if (list.CountItems() > 0) {
		const StructureUnit* first = static_cast<StructureUnit*>(list.ItemAt(0));
		const StructureUnit* last = static_cast<StructureUnit*>(list.ItemAt(list.CountItems() - 1));
		*start = first->fStart;
		*end = last->fStart + last->fLength;
		*sections = true;
		return true;
	}
	root->CollectSelectedUnits(&list, 0, 6, false);
	if (list.CountItems() == 0)
		return false;
	const StructureUnit* unit = static_cast<StructureUnit*>(list.ItemAt(0));
	*start = unit->fStart;
	*end = unit->fStart + unit->fLength;
	*sections = false;
	return true;
}

int32 CountSelectedUnits(int32 lowestDepth, int32 highestDepth)
{
	SongRead read;
	if (read.Song() == nullptr || read.Song()->RootUnit() == nullptr)
		return 0;
	PList list;
	read.Song()->RootUnit()->CollectSelectedUnits(&list, lowestDepth, highestDepth, false);
	return list.CountItems();
}

bool SaveSelectedChordsAsProgression(bool removeRepeated, char* name, size_t nameSize)
{
	if (name != nullptr && nameSize > 0)
		name[0] = '\0';
	ChordProgression* progression = new ChordProgression;
	{
		SongRead read;
		if (read.Song() == nullptr || read.Song()->RootUnit() == nullptr) {
			delete progression;
			return false;
		}
		PList list;
		read.Song()->RootUnit()->CollectSelectedUnits(&list, 0, 6, false);
		const Chord* last = nullptr;
		for (int32 i = 0; i < list.CountItems(); i++) {
			const Chord* chord = static_cast<StructureUnit*>(list.ItemAt(i))->InheritedChord();
			if (chord == nullptr
				|| (removeRepeated && last != nullptr && chord->HasSameNotes(*last)))
				continue;
			progression->AddChord(*chord);
			last = chord;
		}
	}
	char text[256];
	progression->FormatChordNames(text, sizeof(text));
	progression->SetName(text);
	if (name != nullptr && nameSize > 0)
		StrCopy(name, progression->GetName(), nameSize);
	if (gChordProgressionDB == nullptr) {
		delete progression;
		return false;
	}
	(void)gChordProgressionDB->AddProgression(progression, "New");
	return true;
}

int32 FillReharmonizeMenu(PMenu* menu, StructureUnit* unit, ChordMatchResult* result,
	bool useEditCopies)
{
	if (menu == nullptr || result == nullptr)
		return 0;
	menu->RemoveAllItems();
	result->ClearCounts();
	int32 found = 0;
	{
		SongRead read;
		if (IsLiveUnit(read.Song(), unit) && gChordDB != nullptr) {
			CompositionHarmonyUnit harmony(read.Song(), unit);
			const int16 bassLimit = (int16)Editor()->IntSetting("ALowestBass", 48);
			(void)DetectChordFromUsedKeys(&harmony, useEditCopies, bassLimit, gChordDB, result);
			found = result->fBestScore != 0 ? result->fBestCount : 0;
		}
	}
	if (found <= 0) {
		menu->AddItem((new PMenuItem("Not possible to reharmonize", nullptr))->SetEnabled(false));
		return 0;
	}
	menu->AddItem((new PMenuItem("Reharmonize with:", nullptr))->SetEnabled(false));
	AddCandidateEntries(menu, result->fListA, result->fListAExtra, found, true);
	if (result->fListBCount > 0) {
		menu->AddSeparator();
		AddCandidateEntries(menu, result->fListB, result->fListBOutside, result->fListBCount,
			false);
	}
	return found;
}

bool ReharmonizeUnit(StructureUnit* unit, const Chord& chord)
{
	SongEdit edit(SongEdit::kStructure);
	if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit))
		return false;
	Chord shown = chord;
	CompositionHarmonyUnit harmony(edit.Song(), unit);
	ConvertRangeToAbsolute(&harmony, 0, chord);
	edit.Song()->InvalidateRange(0, kWholeSongEnd);
	edit.Tell(kSongStructureChanged);
	edit.RecordFormat("Reharmonizing with %s",
		shown.GetLongDisplayName(kNotationNoteNames, nullptr));
	return true;
}
