// The timeline inspector's commands that change the song's length at the timeline position or
// region: remove the region with what lies in it, divide the phrases at its edges or at the
// position, and insert beats or measures.
#pragma once

#include "app/edits/SongEdit.h"
#include "framework/PTypes.h"

class StructureUnit;
class UIWindow;

// Window looper thread, no lock held. Each takes the song lock (and the render lock for the
// structure) around its change and the tracks' locks around the phrases it cuts or moves.

// Cuts every track's phrases at start and at end, then deletes [start, end) with its phrases,
// envelope points and structure. Records "Timeline range removed (destructive)" (also when the
// song lock could not be taken). songEnd receives the song's end afterwards. False when the
// composition was not touched.
bool RemoveTimelineRegion(int32 start, int32 end, int32* songEnd);
// Cuts every track's phrases at start and at end ("Phrase(s) divided at timeline range"), or at
// the tick ("Phrase(s) divided"). False, with nothing recorded, when the lock could not be taken.
bool DividePhrasesAtRegion(int32 start, int32 end);
bool DividePhrasesAt(int32 tick);

// What the insert commands insert.
enum InsertKind : int32 {
	kInsertOneBeat = 0,  // 'Ins1': "One beat added to timeline"
	kInsertMeasure = 1,  // 'InsM': "One measure (%d beats) added to timeline"
	kInsertBeats = 2,    // 'InsX': "%d beats added to timeline"
};
// Lengthens the unit at the position (the one ending there when the position is a unit's start
// other than its parent's first child) by the beats and moves what follows. The one-beat and
// measure commands limit the position to the song and fall back to the units one beat before it
// and one beat before the song's end; 'InsX' takes the position as it is. cursor receives the
// cursor's new tick (unchanged when nothing was lengthened), lengthened (may be null) whether a
// unit was. False, with nothing recorded, when no unit covers the position; beats (1 to 1000) is
// read for kInsertBeats only.
bool InsertBeatsAt(InsertKind kind, int32 position, int32 beats, int32* cursor,
	bool* lengthened = nullptr);

// The song view's timeline, whose drags and presses hold the window's looper lock; each edit
// takes the window's hierarchy lock first (window may be null). A caller whose lanes show what
// the change deletes holds that lock too until they are built again.

// The song's end dragged from oldEnd back to newEnd: every track's phrases cut at both, then
// [newEnd, oldEnd) deleted with what lies in it ("%d beats removed from timeline"). False when
// the song could not be edited.
bool ShortenSongTo(int32 newEnd, int32 oldEnd, UIWindow* window);
// The song's end dragged from oldEnd on by delta: the unit ending there is lengthened and what
// follows moves ("%d beats added to timeline"). False, nothing recorded, without such a unit.
bool LengthenSongAtEnd(int32 oldEnd, int32 delta, UIWindow* window);
// The sections of [start, end) become the structure's selection, every other one deselected.
// Records no version.
void SelectSectionsInRange(int32 start, int32 end, UIWindow* window);
// How a press on a section of the master track selects: the section alone, its selection
// switched (Control), or the sections from the nearest selected one to it added (Shift).
enum class SectionPick : int32 {
	kOnly,
	kToggle,
	kExtend
};
// The section is used only while the song holds it. Records no version. False when it is gone.
bool SelectSectionByPress(StructureUnit* section, SectionPick pick, UIWindow* window);
// A double click inside a section at the tick splits it there ("Chord section split"). False,
// nothing recorded, when the section is gone or the tick is not inside it.
bool SplitSectionAt(StructureUnit* section, int32 tick, UIWindow* window);
// A double click on a section's start glues it to the section before it, on its end the one
// after it to it ("Chord sections glued"): the first of the two takes the second's length and
// the second is removed. False when the section is gone or has no such neighbour under its
// parent. The caller's lanes name the removed section until they are built again.
bool GlueSectionAtEdge(StructureUnit* section, bool atStart, UIWindow* window);

// The drag of the boundary between two neighbouring sections: one edit from the press to the
// release, one version ("Fragment resized at %.2f", at the left section's start). Window thread,
// for the drag's length.
class SectionBoundaryDrag {
public:
	// The sections are used only while the song holds them.
	SectionBoundaryDrag(StructureUnit* left, StructureUnit* right, UIWindow* window);

	SectionBoundaryDrag(const SectionBoundaryDrag&) = delete;
	SectionBoundaryDrag& operator=(const SectionBoundaryDrag&) = delete;

	// False when the edit could not be opened or a section is gone: the drag does nothing.
	bool IsOpen() const { return fLeft != nullptr; }
	// The boundary moved to the tick, when that leaves each section at least the grid; false when
	// it did not move. The player is told at the end.
	bool MoveTo(int32 tick, int32 grid);
	// The song's length now.
	int32 SongLength() const;
	// Lays the sections out on whole beats when the song's end fell between beats, and records
	// the version. True when the layout changed.
	bool Finish();

private:
	SongEdit fEdit;
	StructureUnit* fLeft = nullptr;
	StructureUnit* fRight = nullptr;
	int32 fRightEnd = 0;
};
