// The Palette view's grid as a tree of nodes: one band per root position whose pitch class lies
// in a reference scale, in each band a header and one group per chord row, in each group the
// chords that fit a scale; and the layout that gives every node its frame.
#pragma once

#include "framework/PList.h"
#include "framework/PTypes.h"
#include "music/Chord.h"

class ChordDB;
class Scale;
class UIButton;

constexpr int32 kPaletteScaleCount = 3;
// "Base", "+6", "+7", "+9", "+11", "+13".
constexpr int32 kPaletteChordRows = 6;

// Node kinds and roles.
enum : int32 {
	kPaletteNodeContainer = -1,
	kPaletteNodeHeader = 0,
	kPaletteNodeCell = 5
};
enum : int32 {
	kPaletteRoleTop = 0,
	kPaletteRoleBand = 1,
	kPaletteRoleGroup = 2,  // band headers as well
	kPaletteRoleCell = 3
};

// Layout constants (grid coordinates).
constexpr float kPaletteCellWidth = 58.0f;
constexpr float kPaletteHeaderWidth = 64.0f;
constexpr float kPaletteColumnGap = 2.0f;
constexpr float kPaletteGroupSpace = 8.0f;

struct PaletteFrame {
	float x = 0, y = 0, width = 0, height = 0;
};

// Owned by the view's node list; children only link.
struct PaletteNode {
	PaletteNode(int32 kind, int32 role, int32 pitch);

	int32 kind;
	int32 role;
	int16 pitch;
	// Header: the pitch class lies in reference scale k; cell: the chord fits scale k.
	bool inScale[kPaletteScaleCount] = {};
	// Groups: 0 when all cells got a place, else the position where the overflow field stands.
	int32 overflowIndex = 0;
	PList children;
	Chord chord;
	PaletteFrame frame;
	// The element made for a header or a cell; gone with the view's next build.
	UIButton* button = nullptr;
};

// The node's child at index, null out of range.
inline PaletteNode* PaletteChildAt(const PaletteNode* node, int32 index)
{
	return (PaletteNode*)node->children.ItemAt(index);
}

// The chord row of a chord by its span (GetHighestDegree): 0 "Base" to 5 "+13"; -1 for a chord
// of two notes or fewer or of an octave's span, which no row takes.
int32 PaletteChordRowOf(const Chord& chord);
extern const char* const kPaletteChordRowLabels[kPaletteChordRows];

// Before a build: a primary scale without name or notes becomes the database's "Major"; pitches
// marks every pitch class of the three scales. Returns the root position the bands start at
// (the primary scale's root as it was before).
int32 PreparePaletteScales(Scale* scales, bool* pitches);
// Deletes the nodes of the list, then builds the tree anew into it; returns the top node.
PaletteNode* BuildPaletteTree(PList* nodes, const Scale* scales, const bool* pitches,
	int32 rootPosition, int32 complexity, const ChordDB* database);
// Deletes every node of the list and empties it.
void DeletePaletteNodes(PList* nodes);

// Frames and overflow indexes from the counts and the maxima alone (maxRows at least 1).
void LayoutPaletteNodes(PaletteNode* top, int32 maxRows, int32 maxColumns);
