// History recording: the end of every edit of the open composition (SongEdit, app/controls) stores
// its version under the song lock and writes it out at once, so that a crash right after the
// edit loses nothing; a change the program keeps no version of marks the song changed.
#include "EditorWindow.h"

#include <algorithm>
#include <iterator>

#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "framework/PMessage.h"
#include "ui/core/UIWindow.h"

#include "EditorCommands.h"
#include "EditorHistoryPage.h"

bool EditorWindow::AddHistory(const char* text)
{
	// The edit that ends holds the song lock.
	if (fComposition == nullptr || fSongLock == nullptr || !fSongLock->IsLockedByCurrentThread())
		return false;
	// What the edit left to generate generates now, as the song player would right after it:
	// a generator keeps the random choices it draws, and they are part of the song the version
	// holds (else the next version would take them along, and an undo would draw anew). Only
	// the tracks the edit made dirty work; what the player plays is the player's to render.
	(void)fComposition->GeneratePending();
	// One version without plug-in states keeps versions small; the write sets it again.
	if (fPrefs.histvsti == 0)
		fComposition->ClearWritePluginStates();
	History& history = TheHistory();
	bool stored = false;
	(void)history.StoreComposition(text != nullptr ? text : "", fComposition, true, &stored);
	if (!stored)
		return false;
	// Written now rather than within ten seconds: the version is the crash recovery's.
	history.Flush(false);
	// The version holds whatever changed without one before.
	fChangedWithoutVersion = false;
	return true;
}

void EditorWindow::PrepareVersionStores()
{
	if (fComposition == nullptr || fSongLock == nullptr || !fSongLock->IsLockedByCurrentThread())
		return;
	// Written as AddHistory writes its versions.
	if (fPrefs.histvsti == 0)
		fComposition->ClearWritePluginStates();
	TheHistory().PrepareStores(fComposition);
}

void EditorWindow::PrepareTemporaryStoresLater()
{
	PMessage message(kPrepareTemporaryStores);
	(void)message.AddInt32("track", 0);
	(void)fWindow->PostMessage(&message);
}

void EditorWindow::_PrepareTemporaryStoresFrom(int32 index)
{
	// One step a message: the user's input and the drawing go on between two. The index
	// names no track for good: tracks added or removed meanwhile only move where it goes on.
	SongRead read;
	Composition* song = read.Song();
	if (song == nullptr || !TheHistory().IsEnabled() || index < 0)
		return;
	const auto next = [&](int32 from) {
		PMessage message(kPrepareTemporaryStores);
		(void)message.AddInt32("track", from);
		(void)fWindow->PostMessage(&message);
	};
	const int32 tracks = song->CountTracks();
	for (int32 t = index; t < tracks; t++) {
		Track* track = song->TrackAt(t);
		// The metronome's track is in no version.
		if (track == nullptr || track->ID() == kMetronomeTrackID || track->HoldsCurrentImage())
			continue;
		track->KeepImage();
		next(t + 1);
		return;
	}
	// Past the tracks, what the stores write into and take from, one a message.
	using Store = History::TemporaryStore;
	constexpr Store kSteps[] = {Store::kSpare, Store::kThird, Store::kDeltaBase};
	// (Every track from index on keeps current bytes: the steps begin, whatever index was.)
	const int32 step = std::max(index, tracks) - tracks;
	if (step >= (int32)std::size(kSteps))
		return;
	// A step too long for one message takes several.
	const bool done = TheHistory().ReadyTemporaryStore(song, kSteps[step]);
	next(tracks + step + (done ? 1 : 0));
}

void EditorWindow::MarkChangedWithoutVersion()
{
	fChangedWithoutVersion = true;
}

void EditorWindow::HistoryChanged()
{
	// The list and the page take the window's hierarchy lock before the song lock: a thread
	// that still holds the song lock (an edit inside a read of the song) leaves them to the
	// looper.
	if (fSongLock != nullptr && fSongLock->IsLockedByCurrentThread()) {
		if (fWindow != nullptr)
			(void)fWindow->PostWhat(kHistoryVersionStored);
		return;
	}
	if (fHistoryPage->IsShown())
		fHistoryPage->Refresh();
	// Every version is an edit, wherever it was made: the Composition page shows the song as
	// it now is.
	RefreshOverview();
}

bool EditorWindow::_SongDiffersFromVersion()
{
	if (!LockSong())
		return true;
	bool differs = fComposition != nullptr;
	if (differs) {
		// Compared as the versions were written.
		if (fPrefs.histvsti == 0)
			fComposition->ClearWritePluginStates();
		differs = !TheHistory().MatchesCurrentVersion(fComposition);
	}
	UnlockSong();
	return differs;
}

void EditorWindow::DropUnsavedVersions()
{
	// After a recovery no version is known to be the file's: nothing is dropped.
	if (fSavedVersionID == kNoSavedVersion || !LockSong())
		return;
	TheHistory().DiscardVersionsAfter(fSavedLastVersionID, fSavedVersionID);
	fChangedWithoutVersion = false;
	UnlockSong();
}

void EditorWindow::_MarkSaved()
{
	History& history = TheHistory();
	fSavedVersionID = history.CurrentVersionID();
	fSavedLastVersionID = history.LastVersionID();
	fChangedWithoutVersion = false;
}
