// The song view's drops on the harmony and on the tracks' instruments.
#include "SongDropCommands.h"

#include "composition/Composition.h"
#include "composition/ProgressionPlacement.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "music/ChordProgression.h"
#include "music/Instrument.h"

#include "InspectorModel.h"

namespace {

constexpr int32 kTextSize = 256;
constexpr int32 kPathSize = 512;

// The section the drop names, as the song holds it: its real one for a reference.
StructureUnit* LiveSection(Composition* composition, const StructureUnit* section)
{
	if (!IsLiveUnit(composition, section))
		return nullptr;
	StructureUnit* unit = const_cast<StructureUnit*>(section);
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
	StrCopy(name, instrument->fName, sizeof(name));
	track->SetInstrument(instrument);
	(void)edit.Song()->DisarmAllTracks();
	track->SetInputArmed(true);
	edit.TellPlayer();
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
	const int32 root = fragment->fChord.GetRoot();
	fragment->fChord.CopyFrom(*chord);
	fragment->fChord.SetRoot(root);
	if (edit.LockStructure()) {
		edit.Song()->InvalidateRange(fragment->fStart, fragment->fStart + fragment->fLength);
		edit.UnlockStructure();
	}
	Chord named(fragment->fChord);
	char chordName[kTextSize];
	char path[kPathSize];
	StrCopy(chordName, named.GetLongDisplayName(15, nullptr), sizeof(chordName));
	fragment->GetPath(path, sizeof(path));
	edit.TellPlayer();
	edit.RecordFormat("Chord set to '%s' in '%s'", chordName, path);
	return fragment;
}

bool DropProgressionOnLineAt(int32 lineStart, const ChordProgression* progression, UIWindow* window)
{
	SongEdit edit(0, window);
	if (!edit.IsOpen() || progression == nullptr || !edit.LockStructure())
		return false;
	Composition* composition = edit.Song();
	StructureUnit* line = composition->UnitAt(lineStart, 2);
	if (line != nullptr && !line->IsReal())
		line = line->Resolve();
	if (line == nullptr || line->fDepth != 2)
		return false;
	PlaceProgressionOnStructure(progression, line, 0, 1, 2 * line->InheritedBeatsPerBar());
	composition->InvalidateStructure();
	composition->UpdateStructure();
	if (composition->RootUnit() != nullptr)
		composition->RootUnit()->ClearSelection();
	composition->InvalidateRange(line->fStart, line->fStart + line->fLength);
	edit.UnlockStructure();
	char name[kTextSize];
	StrCopy(name, progression->GetName(), sizeof(name));
	edit.TellPlayer();
	edit.RecordFormat("Progression '%s' assigned to line", name);
	return true;
}

bool DropProgressionOnSection(const StructureUnit* section, const ChordProgression* progression,
	UIWindow* window)
{
	SongEdit edit(0, window);
	StructureUnit* fragment = edit.IsOpen() ? LiveSection(edit.Song(), section) : nullptr;
	StructureUnit* line = fragment != nullptr ? fragment->Parent() : nullptr;
	if (line == nullptr || progression == nullptr || !edit.LockStructure())
		return false;
	Composition* composition = edit.Song();
	const int32 start = line->fStart;
	const int32 end = line->fStart + line->fLength;
	char name[kTextSize];
	char path[kPathSize];
	bool placed = false;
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
	if (placed)
		edit.RecordFormat("Progression set to '%s' in '%s'", name, path);
	return true;
}
