// The structural unit page's edits of the song structure.
#include "StructureCommands.h"

#include <cstdio>
#include <cstring>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PContext.h"
#include "framework/PLocker.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/Scale.h"
#include "phrases/PlacedPhrase.h"
#include "playback/RTSongRenderer.h"

#include "InspectorHost.h"
#include "InspectorModel.h"

namespace {

// The chord's long display name in the unit's inherited naming against its inherited scale.
void ChordText(StructureUnit* unit, char* out, size_t size)
{
	// The inherited naming can carry more than the notation, so it is masked down to its mode bits
	// before it picks how the name is written. The scale passed with it is also the inherited one,
	// since a unit without a scale of its own is read against the one above it.
	const int32 naming = unit->InheritedChordNaming();
	Chord chord = unit->fChord;
	StrCopy(out, chord.GetLongDisplayName(naming & kNotationModeMask, unit->InheritedScale()),
		size);
}

// A tempo change that keeps a playing song at its musical position.
void ChangeTempo(Composition* composition, StructureUnit* unit, float tempo)
{
	// Whether the song plays is asked once, and both halves below rely on that answer: the tick is
	// brought up to date while the old tempo still holds, and the sample positions are worked out
	// again once the new one is in. Moving the first call below the assignment would read the
	// position against the wrong tempo.
	RTSongRenderer* player = Inspectors()->SongPlayer();
	const bool playing = player != nullptr && player->IsPlaying();
	if (playing)
		player->UpdateCurrentTick();
	// A tempo of 0 or less means that the unit has none of its own (see hasOwnTempo in
	// ReadUnitValues); SetTempoOverride passes -1 for that.
	unit->fTempo = tempo;
	composition->InvalidateTempoMap();
	if (playing) {
		// The tempo map was only marked stale above, so the structure is updated first and the
		// player then computes its sample positions from the new tempo.
		composition->UpdateStructure();
		player->UpdateSamplePositions();
	}
}

void DeleteChildren(StructureUnit* unit)
{
	// Index 0 is taken each time because a removal shortens the list under the loop. The child
	// leaves its parent before it is deleted, so the list never holds a freed unit.
	while (unit->CountChildren() > 0) {
		StructureUnit* child = unit->ChildAt(0);
		unit->RemoveChild(child);
		delete child;
	}
}

bool IsAncestorOf(const StructureUnit* ancestor, const StructureUnit* unit)
{
	// The walk starts at the parent, so a unit does not count as its own ancestor;
	// RenameStructureUnit tests for the unit itself separately.
	for (const StructureUnit* at = unit->fParent; at != nullptr; at = at->fParent) {
		if (at == ancestor)
			return true;
	}
	return false;
}

}  // namespace

bool SetChordNaming(int32 naming, char* report, size_t reportSize, bool* failed)
{
	// Both out values are set before the first return, so a caller that gets false still reads an
	// empty report and no failure. Either pointer may be null.
	if (report != nullptr && reportSize > 0)
		report[0] = '\0';
	if (failed != nullptr)
		*failed = false;
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen() || edit.Song()->RootUnit() == nullptr)
			return false;
		Composition* song = edit.Song();
		StructureUnit* root = song->RootUnit();
		const int32 current = root->InheritedChordNaming();
		char text[512] = "";
		status_t result = P_OK;
		// Chords are converted only when the naming crosses between 0 and a positive scheme. Going
		// from 0 to 2 makes them relative and from 3 to 0 absolute, while 1 to 3 only stores the
		// new number and leaves the report empty. The conversion runs while the root still carries
		// the old naming.
		if (current == 0 && naming > 0)
			result = song->ChordsToRelative(text, sizeof(text));
		else if (naming == 0 && current > 0)
			result = song->ChordsToAbsolute(text, sizeof(text));
		if (report != nullptr && reportSize > 0)
			StrCopy(report, text, reportSize);
		if (failed != nullptr)
			*failed = result < 0;
		root->fChordNaming = naming;
		song->InvalidateRange(0, kWholeSongEnd);
		edit.Tell(kSongStructureChanged);
		edit.Record("Chord naming changed");
	}
	return true;
}

bool RenameStructureUnit(StructureUnit* unit, const char* name)
{
	if (unit == nullptr || name == nullptr || strcmp(unit->Name(), name) == 0)
		return false;
	// A leading '.' or '/' marks a path typed by hand. It is looked up like a plain name first;
	// when no unit is found by it, it is stored as typed and must pass the Resolve test further
	// down.
	const bool typedReference = name[0] == '.' || name[0] == '/';
	if (unit->fParent == nullptr) {
		// The root is the composition's title and never a reference.
		if (typedReference)
			return false;
		unit->SetName(name);
		return true;
	}

	// The first search is tied to the unit's parent; only when it finds nothing is the search
	// repeated from the root, so a match of the first search wins over one elsewhere in the song.
	StructureUnit* found = unit->FindByName(name, unit->fParent);
	if (found == nullptr) {
		StructureUnit* root = unit;
		while (root->fParent != nullptr)
			root = root->fParent;
		found = root->FindByName(name);
	}
	char wanted[kUnitNameSize];
	if (found == nullptr)
		StrCopy(wanted, name);
	else {
		// A unit inside this one would go with its children, one around it would be referred to
		// from within: neither can be the unit's new target.
		if (found == unit || unit->FindDescendant(found) != nullptr || IsAncestorOf(found, unit))
			return false;
		// A real unit is referred to as "./" and its name: "Chorus" becomes "./Chorus", which
		// needs 6 characters plus 3 bytes for the prefix and the terminator. A unit that is itself
		// a reference already has a path for a name, so that path is copied without another
		// prefix.
		if (found->IsReal()) {
			// A reference longer than a unit's name could hold would name another unit.
			if (strlen(found->Name()) + 3 > sizeof(wanted))
				return false;
			snprintf(wanted, sizeof(wanted), "./%.*s", (int)sizeof(wanted) - 3, found->Name());
		} else
			StrCopy(wanted, found->Name());
	}

	// Whether a unit is real depends on its name, so this is read before SetName; afterwards it
	// would be too late to know that there are children to delete.
	const bool wasReal = unit->IsReal();
	char previous[kUnitNameSize];
	StrCopy(previous, unit->Name());
	unit->SetName(wanted);
	// SetName can refuse a name without reporting it, so the name is read back and compared.
	if (strcmp(unit->Name(), wanted) != 0)
		return false;  // a reference to itself or to a unit it lies in: refused
	if (!unit->IsReal()) {
		// A typed path must lead to a unit outside this one.
		StructureUnit* target = unit->Resolve();
		if (target == nullptr || target == unit || unit->FindDescendant(target) != nullptr) {
			// The old name goes straight into the field, not through SetName, which may refuse.
			// The children are still untouched here, since they are deleted only after the last
			// test that can fail.
			StrCopy(unit->fName, previous);
			return false;
		}
	}
	if (wasReal && !unit->IsReal())
		DeleteChildren(unit);  // a reference carries copies of its target's children
	// The root returned earlier without reaching this; RenameUnit invalidates the structure itself
	// and so covers that case too.
	if (SongStructure* owner = unit->fOwner)
		owner->InvalidateStructure();
	return true;
}

bool RenameUnit(StructureUnit* unit, const char* name)
{
	char shown[kUnitNameSize];
	{
		SongEdit edit(SongEdit::kStructure);
		// The caller's pointer may belong to a unit that is gone, so IsLiveUnit has to come before
		// anything is read through it. The other commands keep the same order.
		if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit) || name == nullptr)
			return false;
		if (!RenameStructureUnit(unit, name))
			return false;
		if (unit->fParent == nullptr)
			edit.Song()->SetName(name);
		edit.Song()->InvalidateStructure();
		// The name is read back because it may differ from what was typed: "Chorus" typed for
		// another verse is recorded as "./Chorus" when it became a reference.
		StrCopy(shown, unit->Name());
		edit.Tell(kFragmentDataChanged, unit);
		edit.RecordFormat("Structural unit renamed to '%s'", shown);
	}
	return true;
}

void SetComposerName(const char* composer)
{
	if (composer == nullptr)
		return;
	{
		SongEdit edit;
		if (!edit.IsOpen())
			return;
		edit.Song()->SetComposer(composer);
		edit.RecordFormat("Composer set to '%s'", composer);
	}
	// Reached only when the edit opened, so a name that could not go into a song does not become
	// the default for new ones.
	Inspectors()->SetLastComposer(composer);
}

bool ChangeUnitChord(StructureUnit* unit, const PMessage* message, const Chord* controllerChord)
{
	char text[128];
	int32 start = 0;
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit) || message == nullptr)
			return false;
		Chord& chord = unit->fChord;
		// One field is applied per message, the first one present in the order tested here: a
		// message with both "note" and "octave" changes the root alone.
		const char* name = message->GetString("name");
		int32 value = 0;
		bool flag = false;
		if (name != nullptr) {
			// Only the chord's type is taken from the database: names and intervals. The unit's
			// root, bass, inversion and octave stay as they were, and a name that is not found
			// leaves the chord unchanged.
			Chord found;
			if (gChordDB != nullptr && gChordDB->GetChordByName(name, &found) == P_OK) {
				chord.SetName(found.GetName());
				chord.SetShortNames(found.GetShortNames());
				chord.SetIntervals(found.GetNoteCount(), found.Intervals());
			}
		} else if (message->FindInt32("note", &value) == P_OK) {
			// A negative value carries a scale degree, shifted by one so that degree 0 can be told
			// from note 0: -1 gives 0 and -5 gives 4, both with the degree flag set, while 7 is
			// plain note 7. The bass below is decoded the same way but has no flag.
			chord.SetRoot(value >= 0 ? value : -value - 1);
			chord.SetScaleDegree(value < 0);
		} else if (message->FindInt32("bass", &value) == P_OK)
			chord.SetBass(value >= 0 ? value : -value - 1);
		else if (message->FindInt32("inversion", &value) == P_OK) {
			// A value of 0 or more is a numbered inversion; a negative one announces a pattern in
			// "inversionstr", and without that string nothing changes.
			if (value >= 0)
				chord.SetInversion(value);
			else if (const char* pattern = message->GetString("inversionstr")) {
				uint8 parsed[kInversionPatternSize] = {};
				(void)Chord::ParseInversionPattern(pattern, parsed);
				chord.SetInversionPattern(parsed);
			}
		} else if (message->FindInt32("octave", &value) == P_OK) {
			// Octaves are stored one higher than they are reported: -1 becomes 0, 4 becomes 5 and
			// 9 becomes 10. A value outside -1 to 9, such as 10, clears the octave.
			if (value >= -1 && value <= 9)
				chord.SetOctave(value + 1);
			else
				chord.ClearOctave();
		} else if (message->FindBool("constrain", &flag) == P_OK) {
			// Only the controller's display changes.
		} else if (controllerChord != nullptr)
			chord = *controllerChord;
		edit.Song()->InvalidateRange(0, kWholeSongEnd);
		ChordText(unit, text, sizeof(text));
		start = unit->fStart;
		edit.Tell(kFragmentDataChanged, unit);
		edit.RecordFormat("Chord changed to %s @%.2f", text, HistoryBeats(start));
	}
	return true;
}

bool ChangeUnitScale(StructureUnit* unit, const Scale* scale, bool harmonize)
{
	char text[128];
	int32 start = 0;
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit))
			return false;
		Composition* song = edit.Song();
		char report[512];
		const int32 naming = song->RootUnit()->InheritedChordNaming() & kNotationModeMask;
		// The order carries the harmonizing: chords become degrees against the old scale, then the
		// scale is replaced, then they are fitted to the new one. A chord on G in C major is the
		// fifth degree and so lands on A in D major. Replacing the scale first would lose the old
		// degrees.
		if (harmonize)
			(void)song->UnitChordsToRelative(unit, report, sizeof(report));
		if (scale != nullptr)
			unit->fScale = *scale;
		if (harmonize) {
			(void)song->FitChordsToScale(unit, unit->fScale);
			// Only these two namings get absolute chords back; under the others the chords stay
			// relative to the scale.
			if (naming == kNotationNoteNames || naming == kNotationProgression)
				(void)song->UnitChordsToAbsolute(unit, report, sizeof(report));
		}
		song->InvalidateRange(0, kWholeSongEnd);
		SilenceTracks(song);
		Scale shown = unit->fScale;
		StrCopy(text, shown.GetFullName(), sizeof(text));
		start = unit->fStart;
		edit.Tell(kFragmentDataChanged, unit);
		edit.RecordFormat("Scale changed to %s @%.2f", text, HistoryBeats(start));
	}
	return true;
}

bool SetScaleOverride(StructureUnit* unit, bool on)
{
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit))
			return false;
		// An empty name is enough to switch the override off, because ReadUnitValues wants both a
		// name and intervals before it reports an own scale. Switching on with nothing to inherit
		// leaves the scale as it is.
		if (!on)
			unit->fScale.SetName("");
		else if (const Scale* inherited = unit->InheritedScale())
			unit->fScale = Scale(*inherited);
		edit.Song()->InvalidateRange(0, kWholeSongEnd);
		SilenceTracks(edit.Song());
		edit.Tell(kFragmentDataChanged, unit);
		edit.Record("Fragment scale override changed");
	}
	return true;
}

bool SetChordOverride(StructureUnit* unit, bool on)
{
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit))
			return false;
		// Here too the empty name ends the override. Switching on tries the inherited chord, then
		// the database's first one; with neither, the chord stays unchanged.
		if (!on)
			unit->fChord.SetName("");
		else if (const Chord* inherited = unit->InheritedChord())
			unit->fChord = Chord(*inherited);
		else if (const Chord* first = gChordDB != nullptr ? gChordDB->ChordAt(0) : nullptr)
			unit->fChord = *first;
		edit.Tell(kFragmentDataChanged, unit);
		edit.Record("Fragment chord override changed");
	}
	return true;
}

bool SetSignatureOverride(StructureUnit* unit, bool on)
{
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit))
			return false;
		// Anything below 1 counts as no own metre, so -1 makes the unit follow its parents again.
		unit->fBeatsPerBar = on ? unit->InheritedBeatsPerBar() : -1;
		edit.Song()->InvalidateTempoMap();
		edit.Tell(kFragmentDataChanged, unit);
		edit.Record("Fragment signature override changed");
	}
	return true;
}

bool SetTempoOverride(StructureUnit* unit, bool on)
{
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit))
			return false;
		ChangeTempo(edit.Song(), unit, on ? unit->InheritedTempo() : -1.0f);
		edit.Song()->InvalidateLayout();
		edit.Tell(kFragmentDataChanged, unit);
		edit.Record("Fragment tempo override changed");
	}
	return true;
}

// The range test is a negated "in range" on purpose: every comparison with NaN is false, so NaN is
// refused too, which a test for "too low or too high" would let through. 20 and 1200 themselves
// pass.
bool SetUnitTempo(StructureUnit* unit, float tempo)
{
	// A tempo the field refused (no number, out of range) leaves the song as it is.
	if (!(tempo >= kLowestUnitTempo && tempo <= kHighestUnitTempo))
		return false;
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit))
			return false;
		ChangeTempo(edit.Song(), unit, tempo);
		(void)edit.Song()->UpdateAudioPhraseLengths();
		edit.Tell(kFragmentDataChanged, unit);
		// The cast drops the fraction for the history text only: 128.7 is recorded as 128, while
		// the unit keeps 128.7.
		edit.RecordFormat("Fragment tempo changed to %lu", tempo > 0 ? (unsigned long)tempo : 0UL);
	}
	return true;
}

bool SetUnitSignature(StructureUnit* unit, int32 beatsPerBar)
{
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit))
			return false;
		unit->fBeatsPerBar = beatsPerBar;
		edit.Song()->InvalidateTempoMap();
		edit.Tell(kFragmentDataChanged, unit);
		edit.RecordFormat("Fragment signature changed to %d", beatsPerBar);
	}
	return true;
}

UnitLengthResult SetUnitLengthBeats(StructureUnit* unit, int32 beats)
{
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen() || !IsLiveUnit(edit.Song(), unit))
			return kUnitLengthUnchanged;
		// Tested before the multiplication below, so that a huge beat count cannot overflow it.
		if (beats < 0 || beats > kMaxPlacementTicks / kInspectorBeat)
			return kUnitLengthUnchanged;
		// The ticks beyond the last whole beat are carried over. If a beat were 256 ticks, a unit
		// of 600 (2 beats and 88) set to 3 beats would get 856. Setting 0 beats is therefore
		// refused only when there is no such remainder.
		const int32 length = beats * kInspectorBeat + unit->fLength % kInspectorBeat;
		if (length == 0)
			return kUnitLengthRefused;
		if (length == unit->fLength)
			return kUnitLengthUnchanged;
		unit->fLength = length;
		Composition* song = edit.Song();
		song->LayoutUnitsToBeats();
		song->InvalidateLayout();
		song->InvalidateRange(0, kWholeSongEnd);
		edit.Tell(kSongStructureChanged, unit);
		edit.RecordFormat("Fragment length set to %d", beats * kInspectorBeat);
	}
	return kUnitLengthChanged;
}

UnitValues ReadUnitValues(StructureUnit* unit, Scale* scale, Chord* chord)
{
	UnitValues values;
	SongRead read;
	// For a unit that is gone the defaults go back with live false, and scale and chord are left
	// untouched, so the caller must look at live first.
	if (!IsLiveUnit(read.Song(), unit))
		return values;
	values.live = true;
	values.isRoot = unit->fParent == nullptr;
	values.isReal = unit->IsReal();
	values.parentIsReference = unit->fParent != nullptr && !unit->fParent->IsReal();
	values.depth = unit->fDepth;
	StrCopy(values.name, unit->Name());
	StrCopy(values.composer, read.Song()->Composer());
	values.lengthTicks = unit->fLength;
	values.lengthBeats = unit->fLength / kInspectorBeat;
	values.startTick = unit->fStart;
	values.chordNaming = read.Song()->RootUnit()->InheritedChordNaming();
	// The hasOwn flags describe the unit's own fields, while tempo, beatsPerBar, scale and chord
	// are the inherited values, those in effect. The page can thus show a value and still tell
	// that it is not overridden here.
	values.hasOwnScale = unit->fScale.GetName()[0] != '\0' && unit->fScale.CountIntervals() > 0;
	values.hasOwnChord = unit->fChord.Exists();
	values.hasOwnTempo = unit->fTempo > 0;
	values.hasOwnBeats = unit->fBeatsPerBar >= 1;
	values.tempo = unit->InheritedTempo();
	values.beatsPerBar = unit->InheritedBeatsPerBar();
	if (const Scale* inherited = unit->InheritedScale()) {
		values.hasScale = true;
		if (scale != nullptr)
			*scale = *inherited;
	}
	if (const Chord* inherited = unit->InheritedChord()) {
		values.hasChord = true;
		if (chord != nullptr)
			*chord = *inherited;
	}
	return values;
}

bool SetSectionChord(const void* composition, const void* unit, const char* path,
	const Chord& chord)
{
	SongEdit edit;
	Composition* song = edit.Song();
	if (song == nullptr || song != composition)
		return false;
	// The section is found from its path in the present tree; the unit's address only serves for
	// comparison, as it may no longer point to a living unit.
	StructureUnit* section = FindUnitAtPath(song, unit, path);
	if (section == nullptr)
		return false;
	// The pointer leads to the chord the section inherits, which may lie in a unit further up;
	// writing through it then changes the chord for the other sections that inherit it as well.
	Chord* destination = section->InheritedChord();
	if (destination == nullptr)
		destination = &section->fChord;
	// This edit was opened without kStructure, so the lock for the write is taken here: the song's
	// structure lock if it has one, else its render lock. It is held for the copy and the
	// invalidation only.
	PLocker* structure =
		song->StructureLock() != nullptr ? song->StructureLock() : song->RenderLocker();
	{
		PAutoLocker render(structure);
		if (!render.IsLocked())
			return false;
		destination->CopyFrom(chord);
		song->InvalidateRange(0, kSongEndTick);
	}
	// The text comes from the delivered chord in progression notation without a scale, so it does
	// not depend on the unit's naming as ChordText does.
	Chord named(chord);
	edit.RecordFormat("Chord changed to '%s'",
		named.GetLongDisplayName(kNotationProgression, nullptr));
	// The palette's window opens no notice: the root context publishes it.
	edit.Tell(kFragmentDataChanged, section);
	return true;
}
