// The move of placements by a drag, held as one edit from the press to the release.
#pragma once

#include <memory>
#include <vector>

#include "app/edits/SongEdit.h"
#include "framework/PTypes.h"

class Composition;
class PlacedPhrase;
class Track;
class UIWindow;

// One edit from the press to the release, so that the drag is one version ("Phrases moved").
// The view finds the placements under the drag's lock (its hit test and the selection its lanes
// show) and hands them in; the drag changes the song. The placements are the song's and are
// kept only for the drag's length, under its one edit. Window thread, for the drag's length.
class PlacementMoveDrag {
public:
	// A placement the drag moves, with where it was at the press.
	struct Moved {
		PlacedPhrase* placement;
		int32 dragStart;
		int32 transposeStart;
	};

	explicit PlacementMoveDrag(UIWindow* window);
	~PlacementMoveDrag();

	PlacementMoveDrag(const PlacementMoveDrag&) = delete;
	PlacementMoveDrag& operator=(const PlacementMoveDrag&) = delete;

	// The song the drag changes, for the view to read under the drag's lock; null when the edit
	// could not be opened (the drag then does nothing).
	Composition* Song() const { return fEdit.Song(); }

	// The grabbed placement (its repeat source for a repeat copy), marked selected when it is
	// not and markUnselected says so; the grid (snap ticks) and the transpose mode of the moves.
	PlacedPhrase* Grab(PlacedPhrase* hit, bool markUnselected, int32 snap, int32 transposeMode);
	// The placement the pointer holds; null once it was dropped for copies made elsewhere.
	PlacedPhrase* Grabbed() const { return fGrabbed; }
	bool GrabbedAudio() const { return fGrabbedAudio; }

	// The placements the drag moves, each with where it is now.
	void SetSelection(const std::vector<PlacedPhrase*>& placements);
	const std::vector<Moved>& Selection() const { return fSelection; }
	// Where the placements of the selection now are is where a later PutBack puts them.
	void RestartFromHere();
	// Copies of the selected placements that are not repeat copies, relative to the press tick,
	// for the lanes the drag may enter; a ghost in the selection stays the ghost of its
	// original's copy.
	void TakeSnapshots(int32 pressTick);
	// A copying drag leaves a copy of each moved placement where it was. With ghost the moved
	// ones become ghosts of what they leave behind (or stay ghosts of the same root); the
	// ghosts of a moved placement that stay behind follow its copy.
	void LeaveCopiesBehind(bool ghost);

	// Moves the selection by tickChange from its snapped start (morphers keep their time), and
	// transposes it by keyChange from its transposition at the press.
	void Shift(int32 tickChange, int32 keyChange, bool transpose);
	// The other move mode, in two steps around the view's deselection of the lane: the
	// originals of the selection are taken off their tracks, then placed again at tick plus
	// their place relative to the press, transposed by keyChange, into laneTrack for a track
	// lane (dropped when it has none) or each into its own track. The selection is empty until
	// the view sets it again.
	void TakeOutSelection();
	void PlaceTakenOut(int32 tick, int32 keyChange, bool transpose, bool trackLane,
		Track* laneTrack);
	// Entering another lane, in two steps around the view's deselection of it: the originals
	// of the selection are deleted, then new selected placements are made from the snapshots
	// at tick plus their place relative to the press: into laneTrack for a track lane, or for
	// the group lane each into its own track when shownTracks has it. The grabbed one becomes
	// the one made from its snapshot.
	void DropSelection();
	void PlaceSnapshots(int32 tick, bool trackLane, Track* laneTrack,
		const std::vector<const Track*>& shownTracks);
	// Puts the selection back where it was at the press or the last lane entered.
	void PutBack();
	// Let go over no lane, a copying drag takes back what it moved: its originals are deleted
	// and the copies it left stay where the phrases were.
	void TakeBack();

	// The track list changed (the player is told at the end of the edit).
	void TellPlayer() { fEdit.TellPlayer(); }
	// The grabbed phrase is heard where it was let go, when nothing plays and the settings ask
	// for moved phrases to be heard.
	void PreviewLetGo();
	// Records "Phrases moved" and ends the edit.
	void Finish();

private:
	struct Snapshot;

	SongEdit fEdit;
	PlacedPhrase* fGrabbed = nullptr;
	bool fGrabbedAudio = false;
	int32 fSnap = 0;
	int32 fTransposeMode = 0;
	std::vector<Moved> fSelection;
	std::vector<Moved> fTakenOut;
	std::vector<Snapshot> fSnapshots;
	int32 fGrabbedIndex = -1;
};
