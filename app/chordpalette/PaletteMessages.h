// The what codes of the chord palette and the progression editor, and the chord fields their
// messages carry: a chord travels as a copy, never as a pointer into a view a rebuild may free.
#pragma once

#include "framework/PTypes.h"

class Chord;
class PMessage;
class Scale;
class StructureUnit;

// Retargets of OpenChordPalette: a song-structure section, the phrase editor, the progression
// editor.
constexpr uint32 kPaletteTargetSectionWhat = FourCC('M', 'o', 'd', 'F');
constexpr uint32 kPaletteTargetPhraseEditorWhat = FourCC('M', 'o', 'd', 'E');
constexpr uint32 kPaletteTargetProgressionWhat = FourCC('M', 'o', 'd', 'P');
// The header's view buttons and close button.
constexpr uint32 kShowListWhat = FourCC('m', 'o', 'd', '0');
constexpr uint32 kShowPaletteWhat = FourCC('m', 'o', 'd', '2');
constexpr uint32 kShowScaleDegreesWhat = FourCC('m', 'o', 'd', '3');
constexpr uint32 kClosePaletteWhat = FourCC('C', 'l', 'o', '!');
// The deliveries to the phrase editor and to the progression editor (the editor window's
// handler passes them on).
constexpr uint32 kPhraseEditorChordWhat = FourCC('V', '2', 'p', 'c');
constexpr uint32 kProgressionChordWhat = FourCC('P', 'R', 'p', 'c');

// The editor window opens the palette on a section of the song (what the song view's chord row
// posts to it): the section by its path of child indices from the root unit ("unitpath") and,
// optionally, the screen point to open at ("position").
constexpr uint32 kOpenSectionPaletteWhat = FourCC('C', 'P', 's', 'e');
// The editor window makes the palette's window ahead of its first opening (posted by its start).
constexpr uint32 kPreparePaletteWhat = FourCC('C', 'P', 'p', 'r');

// Option messages of the views.
constexpr uint32 kMidiInWhat = FourCC('m', 'i', 'd', 'i');
constexpr uint32 kPreviewNoneWhat = FourCC('P', 'r', 'e', '0');  // 'Pre1'..'Pre3' follow
constexpr uint32 kPlayRootWhat = FourCC('R', 'o', 'o', 't');
constexpr uint32 kColorNoneWhat = FourCC('C', 'o', 'l', '0');        // 'Col1'..'Col4' follow
constexpr uint32 kDegreeColorNoneWhat = FourCC('C', 'o', 's', '0');  // 'Cos1', 'Cos2'
constexpr uint32 kConstrainWhat = FourCC('C', 'A', 'c', 'o');
constexpr uint32 kListScaleWhat = FourCC('C', 'A', 'S', 'c');
constexpr uint32 kDegreeScaleWhat = FourCC('C', 's', 'S', 'c');
constexpr uint32 kNamingWhat = FourCC('C', 'h', 'N', 'a');
constexpr uint32 kMoreWhat = FourCC('m', 'o', 'r', 'e');
constexpr uint32 kLessWhat = FourCC('l', 'e', 's', 's');
// A chord for the List view ('Chrd'; also a Palette cell) and for the Scale Degrees view.
constexpr uint32 kListChordWhat = FourCC('C', 'h', 'r', 'd');
constexpr uint32 kDegreesChordWhat = FourCC('C', 'h', 'r', 'D');
// Palette view: overflow entries, degree buttons, scale selectors, layout maxima.
constexpr uint32 kOverflowChordWhat = FourCC('P', 'o', 'p', 'C');
constexpr uint32 kDegreeNoteWhat = FourCC('N', 'o', 't', 'e');
constexpr uint32 kScaleSelectorWhat = FourCC('S', 'c', 'a', 'l');
constexpr uint32 kMaxColumnsWhat = FourCC('M', 'x', 'C', 'o');
constexpr uint32 kMaxRowsWhat = FourCC('M', 'x', 'R', 'o');
// The MIDI listeners ask the window to silence the preview when every key is let go.
constexpr uint32 kStopPreviewWhat = FourCC('P', 'C', 's', 't');

// The type codes of the fields below: a chord's and a scale's chunk, a MIDI listener's held keys.
// Written and read only by these functions.
constexpr uint32 kChordFieldType = FourCC('C', 'H', 'R', 'D');
constexpr uint32 kScaleFieldType = FourCC('S', 'C', 'A', 'L');
constexpr uint32 kKeysFieldType = FourCC('K', 'E', 'Y', 'S');

// The chord as a "chrd" chunk under the name (type 'CHRD').
void AddChordField(PMessage* message, const char* name, const Chord& chord);
// False, with out unchanged, when the field is missing or does not read as a chord.
bool FindChordField(const PMessage* message, const char* name, Chord* out);
void AddScaleField(PMessage* message, const char* name, const Scale& scale);
bool FindScaleField(const PMessage* message, const char* name, Scale* out);
// The 128 held-key flags of a MIDI listener (type 'KEYS').
void AddKeysField(PMessage* message, const char* name, const uint8* keys);
bool FindKeysField(const PMessage* message, const char* name, uint8* keys);

// A section's path of child indices ("unitpath", one int32 per level, the root's child first).
// The caller holds the song lock.
void AddSectionPath(PMessage* message, const StructureUnit* section);
// The section the message's path names under the root, or null when the path is missing, longer
// than any tree holds or leaves the tree. The caller holds the song lock.
StructureUnit* FindSectionByPath(const PMessage* message, StructureUnit* root);

// What a target's handler reads of a delivery: the chosen chord (false for a release), and
// whether it is the release of the chord button.
bool FindDeliveredChord(const PMessage* message, Chord* out);
bool IsDeliveredRelease(const PMessage* message);
