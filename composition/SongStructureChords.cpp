// Operations on the chords of the whole structure: neighbouring scales, preceding chords,
// conversion to absolute or scale-relative form, refitting to a scale and the live chord.
#include "SongStructure.h"

#include <cstdio>

#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/Scale.h"

#include "StructureUnit.h"

namespace {

// Reads and rewrites the chords held in the units of the structure tree. The neighbour searches
// step from unit to unit through UnitAt, taking the next tick from the start and length of the
// unit just found, and they read scales and chords as inherited, so a unit without its own still
// answers. The conversions and the refit walk a subtree recursively and change chords in place;
// their public entry points check the structure lock and count the change first, and take a null
// unit as the root. The live chord comes from the held-key table and leaves the tree alone.
constexpr int32 kMidiKeyCount = 128;
// When more keys are held, the lowest 31 are kept, since GetLiveChord scans upwards and stops
// there.
constexpr int32 kLiveChordMaxNotes = 31;

void SetReport(char* report, size_t reportSize, const char* text)
{
	// The report is optional: with a null buffer or a size of 0 nothing is written.
	if (report != nullptr && reportSize > 0)
		StrCopy(report, text, reportSize);
}

}  // namespace

// #pragma mark - Neighbours

void SongStructure::FindNextScale(StructureUnit* unit, Scale* out)
{
	if (out == nullptr)
		return;
	// The empty name is the answer for "none found", so it is set before the other early returns.
	out->SetName("");
	if (unit == nullptr)
		return;
	// Scales are compared by address, not by content: units inheriting from the same ancestor
	// yield the same pointer and are passed over, while an equal scale set on another unit counts
	// as found.
	const Scale* own = unit->InheritedScale();
	StructureUnit* found = UnitAt(unit->fStart + unit->fLength);
	while (found != nullptr) {
		const Scale* scale = found->InheritedScale();
		if (scale != nullptr && scale != own) {
			*out = *scale;
			return;
		}
		found = UnitAt(found->fStart + found->fLength);
	}
}

void SongStructure::FindPreviousScale(StructureUnit* unit, Scale* out)
{
	if (out == nullptr)
		return;
	out->SetName("");
	if (unit == nullptr)
		return;
	const Scale* own = unit->InheritedScale();
	// For a unit starting at 960 the search begins at 959; for one starting at 0 it begins at -1
	// and the loop does not run.
	int32 tick = unit->fStart - 1;
	while (tick >= 0) {
		StructureUnit* found = UnitAt(tick);
		if (found == nullptr)
			return;
		const Scale* scale = found->InheritedScale();
		if (scale != nullptr && scale != own) {
			*out = *scale;
			return;
		}
		tick = found->fStart - 1;
	}
}

void SongStructure::GetPrecedingChords(StructureUnit* unit, Chord* first, Chord* second,
	Chord* third)
{
	// Nearest first, because the walk goes backwards: with units X, Y and Z before the unit, third
	// gets Z, second Y and first X. Any of the outputs may be null.
	Chord* outputs[3] = {third, second, first};
	for (Chord* out : outputs) {
		if (out != nullptr) {
			out->SetName("");
			out->SetIntervals(0, nullptr);
		}
	}
	if (unit == nullptr)
		return;
	int32 tick = unit->fStart - 1;
	for (int32 i = 0; i < 3 && tick >= 0; i++) {
		StructureUnit* found = UnitAt(tick);
		if (found == nullptr)
			return;
		const Chord* chord = found->InheritedChord();
		// A unit without even an inherited chord ends the walk, so the outputs further back stay
		// empty.
		if (chord == nullptr)
			return;
		if (outputs[i] != nullptr)
			*outputs[i] = *chord;
		tick = found->fStart - 1;
	}
}

// #pragma mark - Conversions

// Converts the chords of the subtree; references' mirrored chords follow along but are not
// counted, since they stand for chords counted at their targets. Answers the successes.
int32 SongStructure::_ConvertChords(StructureUnit* unit, bool toRelative, int32* failures)
{
	int32 converted = 0;
	// A unit counts when it and its ancestors up to the root are real; a real name below a
	// repeated section is still a mirrored copy.
	bool counted = unit->IsReal();
	for (StructureUnit* parent = unit->fParent; parent != nullptr && counted;
		 parent = parent->fParent)
		counted = parent->IsReal();
	if (unit->fChord.Exists()) {
		const Scale* scale = unit->InheritedScale();
		if (!toRelative) {
			unit->fChord.MakeAbsolute(scale);
			if (counted)
				converted++;
		} else if (unit->fChord.MakeScaleRelative(scale) != 0) {
			if (counted)
				converted++;
		} else if (counted)
			(*failures)++;
	}
	for (int32 i = 0; i < unit->CountChildren(); i++)
		converted += _ConvertChords(unit->ChildAt(i), toRelative, failures);
	return converted;
}

status_t SongStructure::ChordsToAbsolute(char* report, size_t reportSize)
{
	return UnitChordsToAbsolute(fRootUnit.get(), report, reportSize);
}

status_t SongStructure::UnitChordsToAbsolute(StructureUnit* unit, char* report, size_t reportSize)
{
	// Cleared first, so that a run that converts nothing leaves an empty report.
	SetReport(report, reportSize, "");
	if (unit == nullptr)
		unit = fRootUnit.get();
	AssertStructureLocked();
	WillChange();
	int32 failures = 0;
	int32 converted = _ConvertChords(unit, false, &failures);
	if (converted > 0) {
		char text[128];
		snprintf(text, sizeof(text), "%d chord%s successfully converted to absolute",
			(int)converted, converted > 1 ? "s" : "");
		SetReport(report, reportSize, text);
	}
	return P_OK;
}

status_t SongStructure::ChordsToRelative(char* report, size_t reportSize, int32 passThrough)
{
	return UnitChordsToRelative(fRootUnit.get(), report, reportSize, passThrough);
}

status_t SongStructure::UnitChordsToRelative(StructureUnit* unit, char* report, size_t reportSize,
	int32)
{
	if (unit == nullptr)
		unit = fRootUnit.get();
	AssertStructureLocked();
	WillChange();
	int32 failures = 0;
	int32 converted = _ConvertChords(unit, true, &failures);
	char text[192];
	// One failure makes the whole call an error, yet nothing is rolled back: with five successes
	// and one failure, five chords are now relative and the report speaks of the one.
	if (failures > 0) {
		snprintf(text, sizeof(text),
			"%d chord%s could not be converted to relative\nbecause %s not fit in the scale.",
			(int)failures, failures > 1 ? "s" : "", failures > 1 ? "they do" : "it does");
		SetReport(report, reportSize, text);
		return P_ERROR;
	}
	if (converted > 0) {
		snprintf(text, sizeof(text), "%d chord%s successfully converted to relative",
			(int)converted, converted > 1 ? "s" : "");
		SetReport(report, reportSize, text);
	}
	return P_OK;
}

// #pragma mark - Refitting

status_t SongStructure::FitAllChordsToScale(const Scale& scale)
{
	return FitChordsToScale(fRootUnit.get(), scale);
}

status_t SongStructure::FitChordsToScale(StructureUnit* unit, const Scale& scale)
{
	AssertStructureLocked();
	WillChange();
	_FitChords(unit != nullptr ? unit : fRootUnit.get(), scale);
	return P_OK;
}

void SongStructure::_FitChords(StructureUnit* unit, const Scale& scale)
{
	for (int32 i = 0; i < unit->CountChildren(); i++)
		_FitChords(unit->ChildAt(i), scale);

	Chord& chord = unit->fChord;
	if (!chord.Exists() || gChordDB == nullptr)
		return;
	// A root on which the scale has no triad answers 0, and the chord stays as it was.
	int32 quality = scale.GetTriadOnDegree(chord.GetRoot());
	if (quality == 0)
		return;

	// Three triad notes and at most one note for each of the four tensions make 7, so the array
	// cannot overflow.
	uint8 notes[8];
	int32 count = 0;
	switch (quality) {
		case 1:
			notes[0] = 0, notes[1] = 4, notes[2] = 7;
			break;
		case 2:
			notes[0] = 0, notes[1] = 3, notes[2] = 7;
			break;
		case 4:
			notes[0] = 0, notes[1] = 3, notes[2] = 6;
			break;
		default:
			notes[0] = 0, notes[1] = 4, notes[2] = 8;
			break;
	}
	count = 3;

	struct Tension {
		int32 degree;
		int32 candidates[3];
		int32 count;
	};
	static const Tension kTensions[] = {
		{7, {10, 11, 0}, 2},
		{9, {13, 14, 15}, 3},
		{11, {16, 17, 18}, 3},
		{13, {19, 20, 21}, 3},
	};
	int32 rootPitch = chord.GetRootPitch(&scale);
	for (const Tension& tension : kTensions) {
		if (!chord.HasTension(tension.degree))
			continue;
		// The first candidate in the scale wins. For a seventh, if the scale lacks rootPitch + 10
		// but has rootPitch + 11, the note is 11; if no candidate fits, the tension is dropped.
		for (int32 k = 0; k < tension.count; k++) {
			if (scale.Contains(rootPitch + tension.candidates[k])) {
				notes[count++] = (uint8)tension.candidates[k];
				break;
			}
		}
	}

	Chord fitted;
	// The notes are counted from the root, so the root has to be carried over from the old chord.
	// When the lookup fails, the unit's chord is cleared, and the unit inherits one from then on.
	if (gChordDB->FindChordByNotes(notes, count, &fitted, true) == P_OK) {
		fitted.SetRoot(chord.GetRoot());
		fitted.ClearOctave();
		// A scale-degree chord keeps naming a degree.
		fitted.SetScaleDegree(chord.IsScaleDegree());
		chord = fitted;
	} else
		chord = Chord();
}

// #pragma mark - Live chord

void SongStructure::GetLiveChord(Chord* out) const
{
	if (out == nullptr)
		return;
	out->SetIntervals(0, nullptr);
	out->SetOctave(kChordDefaultOctave);
	out->SetKind(kKeyboardChord);
	if (fHeldKeys == nullptr)
		return;
	int16 keys[kLiveChordMaxNotes];
	int32 count = 0;
	for (int32 key = 0; key < kMidiKeyCount && count < kLiveChordMaxNotes; key++) {
		if (fHeldKeys[key] != 0)
			keys[count++] = (int16)key;
	}
	// Key numbers go in unchanged and in rising order: held keys 60, 64 and 67 give exactly these
	// three values.
	out->SetIntervals(count, keys);
}
