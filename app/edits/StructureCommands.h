// What the master track inspector's structural unit page does to the song structure: the chord
// naming, the names and the composer, a unit's chord, scale, tempo, metre and length and their
// overrides. Each command finds the unit again in the open composition, changes it under the
// song lock and the render lock, marks what must render again and records its version; the
// inspector then updates its controls and publishes its events.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class Chord;
class PMessage;
class Scale;
class StructureUnit;

// The tempi a unit may have (BPM); the tempo field offers the same range.
constexpr float kLowestUnitTempo = 20;
constexpr float kHighestUnitTempo = 1200;

// Window looper thread, no lock held; every command takes the locks it needs.

// 'Chrd': the root's chord naming becomes naming (0 absolute, 1 scale degrees, 2 traditional,
// 3 harmonic functions). From absolute to a relative scheme every chord of the structure is made
// scale-relative, from a relative one to absolute every chord is made absolute; the conversion's
// text goes to report (empty when nothing was converted) and failed tells whether some chord
// could not be converted (the naming is stored all the same). Records "Chord naming changed".
// False without a composition.
bool SetChordNaming(int32 naming, char* report, size_t reportSize, bool* failed);

// The rename rule: nothing (false) when the name is the unit's already; a unit renamed to the
// name of another unit becomes a reference to it (its own children deleted first), else it takes
// the name. The root takes every name plainly. A rename that would make the unit refer to itself
// or to a unit it contains renames plainly instead. The song lock and the render lock are held.
bool RenameStructureUnit(StructureUnit* unit, const char* name);
// 'SSna': RenameStructureUnit for the unit; the root also renames the composition. Records
// "Structural unit renamed to '%s'". False when nothing changed or the unit is gone.
bool RenameUnit(StructureUnit* unit, const char* name);
// 'SoCo': the composition's composer; records "Composer set to '%s'" and makes it the composer
// of new compositions.
void SetComposerName(const char* composer);

// 'frCh': applies what the chord controller reports in message ("name", "note", "bass",
// "inversion" with "inversionstr", "octave"; with none of them, the controller's whole chord,
// when one is given) to the unit's own chord; "constrain" changes nothing in the unit. Every
// variant invalidates the song and records "Chord changed to %s @%.2f". False when the unit is
// gone.
bool ChangeUnitChord(StructureUnit* unit, const PMessage* message, const Chord* controllerChord);
// 'frSc': the unit's scale becomes a copy of scale (kept when null); with harmonize its chords and
// those below keep their scale degrees in the new scale. Silences the tracks, invalidates the
// song and records "Scale changed to %s @%.2f".
bool ChangeUnitScale(StructureUnit* unit, const Scale* scale, bool harmonize);
// The override boxes. 'frSo': off clears the unit's scale, on gives it a copy of the inherited one
// ("Fragment scale override changed"); 'frCo': the same for the chord, on taking the chord
// database's first chord when nothing above sets one ("Fragment chord override changed");
// 'frGo': beats per bar -1, or the inherited value ("Fragment signature override changed");
// 'frBo': tempo -1, or the inherited tempo ("Fragment tempo override changed"). A tempo change
// while the song plays keeps its musical position.
bool SetScaleOverride(StructureUnit* unit, bool on);
bool SetChordOverride(StructureUnit* unit, bool on);
bool SetSignatureOverride(StructureUnit* unit, bool on);
bool SetTempoOverride(StructureUnit* unit, bool on);
// 'SSbp': the unit's tempo ("Fragment tempo changed to %lu"; a tempo outside the tempo field's
// range changes nothing and returns false); 'frsG': its beats per bar
// ("Fragment signature changed to %d").
bool SetUnitTempo(StructureUnit* unit, float tempo);
bool SetUnitSignature(StructureUnit* unit, int32 beatsPerBar);

// The length selector of a chord section: whole beats set, the part below a beat kept.
enum UnitLengthResult : int32 {
	kUnitLengthRefused = 0,    // a length of 0: the selector goes back to 1
	kUnitLengthUnchanged = 1,  // the same length, or the unit is gone
	kUnitLengthChanged = 2,    // laid out again; "Fragment length set to %d" recorded
};
UnitLengthResult SetUnitLengthBeats(StructureUnit* unit, int32 beats);

// The values the page shows for a unit, read under the song lock (copies).
struct UnitValues {
	bool live = false;
	bool isRoot = false;
	bool isReal = false;
	bool parentIsReference = false;
	int32 depth = 0;
	char name[128] = "";
	char composer[128] = "";
	int32 lengthBeats = 1;
	int32 lengthTicks = 0;
	int32 startTick = 0;
	int32 chordNaming = -1;
	bool hasOwnScale = false;
	bool hasOwnChord = false;
	bool hasOwnTempo = false;
	bool hasOwnBeats = false;
	bool hasScale = false;  // an inherited scale exists (copied into scale)
	bool hasChord = false;
	float tempo = 120.0f;
	int32 beatsPerBar = 4;
};
// Copies of the inherited scale and chord go to the out values when given.
UnitValues ReadUnitValues(StructureUnit* unit, Scale* scale, Chord* chord);

// The chord palette's delivery to a section chosen earlier (its composition and unit named by
// address, only compared; its path in the tree then): the chord becomes the one the section
// inherits from, or its own, the song renders again, "Chord changed to '%s'" is recorded and
// "FragmentDataChanged" published for the section. False when the song no longer holds it.
bool SetSectionChord(const void* composition, const void* unit, const char* path,
	const Chord& chord);
