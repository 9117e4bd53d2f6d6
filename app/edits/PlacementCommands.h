// The phrase inspector's placement commands: the browser's phrase inserted at a point or at the
// current position, a track filled with it, and placements removed, selected and deselected.
// Placements are named through their tracks' IDs and the selection marks, never by a pointer
// kept from an earlier call.
#pragma once

#include <vector>

#include "framework/PTypes.h"

#include "InspectorModel.h"

class Composition;
class Phrase;
class PlacedPhrase;
class StructureUnit;
class Track;
class UIWindow;

// Window looper thread, no lock held.

enum InsertResult : int32 {
	kInserted = 0,
	kInsertNoTrack = 1,   // "Select a track to add the phrase to"
	kInsertNoPhrase = 2,  // "Select a phrase in the browser first"
	kInsertNoSong = 3,
};
// 'AdX!': a new selected placement of the browser's phrase at the tick on the track (compared
// with the song's tracks; null or unknown: the first armed track); with a note above 0 it is
// transposed so that its highest note comes nearest it. Records "Phrase '%s' added at %.2f".
// end receives the placement's end.
InsertResult InsertBrowserPhrase(int32 tick, int32 note, const Track* track, int32* end);
// 'Add!': the lane's placements deselected, then a new selected placement on the track at the
// tick. Records "Phrase '%s' added at %.2f"; end receives its end. False without track or phrase.
bool InsertBrowserPhraseOnTrack(int32 trackID, int32 tick, const LaneTracks& lane, int32* end);
// 'Fil!': the lane's placements deselected, selected copies of the browser's phrase over
// [from, to) on the track ("Track filled with phrases").
bool FillTrackFromBrowser(int32 trackID, int32 from, int32 to, const LaneTracks& lane);
// 'Remo': the lane's selected placements (repeat copies by their sources) are taken off their
// tracks and deleted, each under its track's lock. Records "Phrases removed" in any case.
void RemoveSelectedPlacements(const LaneTracks& lane);
// 'ReAT', 'ReA2', 'ReA3': the placements that start or end inside [from, to) on the tracks
// ("Phrases removed", or "All phrases removed" with all set).
void RemovePlacementsInRange(const LaneTracks& tracks, int32 from, int32 to, bool all);
// 'SeAT', 'SeA2', 'SeA3', 'Dese': the lane's placements (of one track of it when trackID is 0 or
// more) selected or deselected. No version.
bool MarkPlacements(const LaneTracks& lane, int32 trackID, bool selected);
// The IDs of every track of the song, in order.
LaneTracks AllTrackIDs();
// A phrase chosen in the phrase browser: every placement the song marks selected (repeat copies
// through their sources, audio ones left as they are) takes the phrase, its repeat group with
// it, regenerated at the next rendering. Records "Selected phrases replaced by '%s'". The first
// one replaced goes to *first (compared only, never followed) with its track's ID; false when
// none was.
bool ReplaceSelectedPlacements(const Phrase* picked, int32* firstTrackID,
	const PlacedPhrase** first);

// The resize of placements by a drag at their end: one edit from the press to the release, so
// that the drag is one version. The view names the placements it shows selected; those the song
// no longer has are left out. Window thread, for the drag's length.
class PlacementResizeDrag {
public:
	explicit PlacementResizeDrag(UIWindow* window);

	PlacementResizeDrag(const PlacementResizeDrag&) = delete;
	PlacementResizeDrag& operator=(const PlacementResizeDrag&) = delete;

	// The song the drag changes, for the view to read its selection under the drag's lock; null
	// when the edit could not be opened (the drag then does nothing).
	Composition* Song() const { return fEdit.Song(); }
	// Takes those of the placements the song still has, each with its length now and the resize
	// mode (0-4) set; false when there is none.
	bool Begin(const std::vector<PlacedPhrase*>& placements, int32 resizeMode);
	// Each placement's length at the start plus change: at least one grid step of snap ticks
	// (or its length at the start when that is shorter), at most kMaxPlacementTicks. The player
	// is told at the end.
	void Resize(int32 change, int32 snap);
	// Records "Phrase resized @%.2f" at the first placement's position, or "Phrases resized".
	void Finish();

private:
	struct Resized {
		PlacedPhrase* placement;
		int32 startLength;
	};

	SongEdit fEdit;
	std::vector<Resized> fResized;
	int32 fPosition = 0;
};

// The song held while a double click opens a placement in the phrase editor. An edit rather than
// a read: finding the unit at a tick may bring the structure's layout up to date first, and with
// the window its "ViewHier" is taken before the song lock, the order the phrase editor's loading
// keeps. The view finds the placement and hands it on before the end. Window thread.
class PlacementEditorOpen {
public:
	explicit PlacementEditorOpen(UIWindow* window);

	PlacementEditorOpen(const PlacementEditorOpen&) = delete;
	PlacementEditorOpen& operator=(const PlacementEditorOpen&) = delete;

	// The song to find the placement in; null when the edit could not be opened.
	Composition* Song() const { return fEdit.Song(); }
	// The deepest structure unit at the tick (clamped to the song), found under the structure
	// lock and let go again; false when that lock could not be had.
	bool UnitAt(int32 tick, StructureUnit** unit);

private:
	SongEdit fEdit;
};
