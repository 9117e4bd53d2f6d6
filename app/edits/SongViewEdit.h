// One edit of the open composition made by the song view's mouse and drops: the song lock for
// the whole edit (and the render lock while the structure tree or the track list changes), and
// the song player told of the change once the locks are let go.
#pragma once

#include "framework/PTypes.h"

class Composition;
class PLocker;
class RTSongRenderer;
class UIWindow;

// The editor's song player (source 0 of its audio engine), null while there is none.
RTSongRenderer* EditorSongPlayer();
// Tells the song player that the composition changed, when it plays that one. None of the
// document's locks may be held: it waits for the render lock and for the render thread.
void TellSongPlayer(const Composition* composition);

// The window's hierarchy lock ("ViewHier") is taken first when the view is in a window, so that
// the edit keeps the order every other thread keeps (ViewHier, then songlock) whichever thread
// runs the gesture; the lanes' updates inside it take the view's lock after. IsLocked is false
// without an editor, without a composition or when a lock cannot be had (a window that
// stopped): the edit must then change nothing.
class SongViewEdit {
public:
	// With structure the render lock is held too.
	explicit SongViewEdit(UIWindow* window, bool structure = false);
	// Lets the locks go, then tells the player when the edit marked a change.
	~SongViewEdit();

	SongViewEdit(const SongViewEdit&) = delete;
	SongViewEdit& operator=(const SongViewEdit&) = delete;

	bool IsLocked() const { return fComposition != nullptr; }
	Composition* Song() const { return fComposition; }
	// Takes the render lock as well (a structure change found on the way); false when it
	// cannot be had.
	bool LockStructure();
	void UnlockStructure();
	// The player is told at the end.
	void Changed() { fChanged = true; }
	// Ends the edit now: the destructor then does nothing.
	void End();

private:
	UIWindow* fWindow;
	PLocker* fSongLock;
	PLocker* fRenderLock;
	Composition* fComposition;
	bool fChanged;
};
