// The structure inspector's drops and row commands.
#include "StructureListCommands.h"

#include "app/edits/EditorServices.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/ProgressionPlacement.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PList.h"
#include "framework/PStringUtils.h"
#include "generators/PhraseDB.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"
#include "music/Scale.h"
#include "music/ScaleDB.h"
#include "phrases/Phrase.h"
#include "phrases/PlacementServices.h"

#include "InspectorModel.h"

namespace {

bool IsRecordOf(const Database* database, const void* payload)
{
	// A dragged pointer is only looked up here. The callers make this test before they use the
	// record, as it may have left its database during the drag; a null database or payload counts
	// as not found.
	return database != nullptr && payload != nullptr
		&& database->FindRecordByPayload(payload) != nullptr;
}

// A drop on a repeat acts on the unit it repeats.
StructureUnit* DropTarget(StructureUnit* unit)
{
	// Resolve gives null when a reference leads nowhere, so callers must test the result.
	return unit->IsReal() ? unit : unit->Resolve();
}

}  // namespace

bool DropScaleOnUnit(StructureUnit* unit, const Scale* scale)
{
	char text[128];
	int32 start = 0;
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit) || !IsRecordOf(gScaleDB, scale))
			return false;
		StructureUnit* target = DropTarget(unit);
		if (target == nullptr)
			return false;
		// The root is saved before the assignment overwrites it, with -1 for "no valid scale
		// before". A target rooted on 2 that receives a scale rooted on 0 stays on 2; without a
		// valid scale it takes the dropped root.
		const int32 root = target->fScale.IsValid() ? target->fScale.GetRoot() : -1;
		target->fScale = *scale;
		if (root >= 0)
			target->fScale.SetRoot(root);
		edit.Song()->InvalidateRange(0, kWholeSongEnd);
		Scale shown = target->fScale;
		StrCopy(text, shown.GetFullName(), sizeof(text));
		start = target->fStart;
		// The notice names the row that was dropped on, while the recorded text and position are
		// those of the target, which differs when the row is a reference.
		edit.Tell(kFragmentDataChanged, unit);
		edit.RecordFormat("Scale changed to %s @%.2f", text, HistoryBeats(start));
	}
	return true;
}

bool DropProgressionOnUnit(StructureUnit* unit, const ChordProgression* progression)
{
	const char* kind = nullptr;
	char name[128];
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit)
			|| !IsRecordOf(gChordProgressionDB, progression))
			return false;
		StructureUnit* target = DropTarget(unit);
		if (target == nullptr)
			return false;
		// The depth is the target's, not the row's. A section below a line falls to the default
		// and returns before anything is changed or recorded.
		switch (target->fDepth) {
			case kUnitDepthRoot:
				for (int32 i = 0; i < target->CountChildren(); i++)
					PlaceProgressionOnSections(progression, target->ChildAt(i), 0, false);
				kind = "composition";
				break;
			case kUnitDepthVerse:
				PlaceProgressionOnSections(progression, target, 0, false);
				kind = "verse";
				break;
			case kUnitDepthLine:
				PlaceProgressionOnStructure(progression, target, 0);
				kind = "line";
				break;
			default:
				return false;
		}
		edit.Song()->InvalidateStructure();
		edit.Tell(kSongStructureChanged);
		StrCopy(name, progression->GetName(), sizeof(name));
		edit.RecordFormat("Progression '%s' assigned to %s", name, kind);
	}
	return true;
}

UnitFillResult FillUnitWithPhrase(StructureUnit* unit, const Phrase* phrase, int32 trackID)
{
	const char* kind = nullptr;
	char phraseName[kPhraseNameSize];
	char trackName[kTrackNameSize];
	{
		SongEdit edit;
		if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit))
			return kUnitFillNotFilled;
		Track* track = FindTrack(edit.Song(), trackID);
		// Tested before the phrase is, so an audio track gives its own result whatever was
		// dropped.
		if (track != nullptr && track->Kind() == kTrackKindAudio)
			return kUnitFillAudioTrack;
		if (track == nullptr || !IsRecordOf(gPhraseDB, phrase))
			return kUnitFillNoTrack;
		// The span comes from the unit itself and not from DropTarget: a phrase dropped on a
		// reference fills the stretch where the repeat lies. The depth is settled before the track
		// is touched, so a refused unit changes nothing.
		switch (unit->fDepth) {
			case kUnitDepthRoot:
				kind = "Composition";
				break;
			case kUnitDepthVerse:
				kind = "Verse";
				break;
			case kUnitDepthLine:
				kind = "Line";
				break;
			default:
				return kUnitFillNotFilled;
		}
		{
			// The track's lock is taken inside the edit's and let go right after the fill.
			PAutoLocker trackLock(track->Locker());
			track->FillWithPhrase(phrase, unit->fStart, unit->fStart + unit->fLength, false);
		}
		StrCopy(phraseName, phrase->Name(), sizeof(phraseName));
		StrCopy(trackName, track->DisplayName(), sizeof(trackName));
		edit.Tell(kTrackContentsChanged);
		edit.RecordFormat("%s filled with phrase '%s' in '%s'", kind, phraseName, trackName);
	}
	return kUnitFilled;
}

StructureUnit* AddUnitBeside(StructureUnit* unit, bool after)
{
	StructureUnit* added = nullptr;
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit) || unit->fParent == nullptr)
			return nullptr;
		Composition* song = edit.Song();
		// Both are read before the insertion, which may move the unit; the shift below needs its
		// old place.
		const int32 start = unit->fStart;
		const int32 length = unit->fLength;
		added = after ? unit->InsertNewAfter() : unit->InsertNewBefore();
		if (added == nullptr)
			return nullptr;
		// Phrases move only once the insertion has succeeded. For a unit at 1024 with length 512,
		// adding after it shifts from 1536 on, adding before it from 1024 on, both by 512.
		song->ShiftAfter(after ? start + length : start, length);
		song->InvalidateStructure();
		song->UpdateStructure();
		// The new unit is the one the structure's list selects.
		edit.Tell(kSongStructureChanged, added);
		edit.Record("Verse/Line added");
	}
	return added;
}

bool DeleteUnit(StructureUnit* unit)
{
	// Declared outside the edit's block so that the detached units outlive the edit; they are
	// deleted only after it has ended.
	PList detached;
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen())
			return false;
		Composition* song = edit.Song();
		// The root cannot be deleted, and the parent must really list the unit among its children.
		if (IsLiveUnit(song, unit) && unit->fParent != nullptr
			&& unit->fParent->IndexOfChild(unit) >= 0) {
			// The phrases go first, while the unit is still in place and its start and length
			// describe the stretch to cut.
			song->DeleteTimeRange(unit->fStart, unit->fLength);
			song->DetachUnit(unit, &detached);
		}
		song->UpdateStructure();
		edit.Tell(kSongStructureChanged);
		edit.Record("Verse/Line removed");
	}
	// When nothing was detached the list is empty and there is nothing to delete.
	SongStructure::DeleteUnits(&detached);
	return true;
}
