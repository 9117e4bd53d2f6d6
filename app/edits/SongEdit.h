// The one path every change of the open composition takes: an edit holds the document's locks in
// their order for the change, and at its end stores the version of the history that undo, redo
// and the quit's question know the change by, or marks the song changed where the program keeps
// no version of it. Reading the song takes the song lock without an edit (SongRead).
#pragma once

#include <cstddef>

#include "app/edits/ChangeNotice.h"
#include "framework/PTypes.h"

class Composition;
class PLocker;
class RTSongRenderer;
class UIWindow;

// One edit of the open composition, on the thread that makes the change. The song lock
// ("songlock") is held from the start to the end, and the render lock after it while the
// structure tree or the track list changes; with a window its hierarchy lock ("ViewHier") is
// taken first, so that an edit that also changes what the window draws keeps the order every
// other thread keeps. A thread that holds the song lock without "ViewHier" passes no window.
//
// What the edit did is told before its end: Record names its version; MarkChanged says that it
// changed the song without one (the quit then asks); a change counted by the composition and
// told neither way is marked changed too. At the end, with the song lock still held, the
// version is stored when the song differs from the current version (an edit that changed
// nothing records nothing), or the song is marked changed; either way what the edit left to
// generate generates then, so that the song player's publish after it finds nothing to
// generate without that lock. Then the locks go, the history page and the song player follow.
//
// Edits nest on one thread: an inner edit hands what it did to the outermost, which alone
// stores, so that one command is one version. An inner edit's text names the version only while
// the outer edit has none: the first inner text wins, and a Record on the outer edit itself
// replaces it. The composition asserts in a debug build that an
// edit is open on the thread that changes it (SongStructure::WillChange).
class SongEdit {
public:
	enum : uint32 {
		// The render lock from the start: the edit changes the structure tree or the track list.
		kStructure = 1 << 0,
		// The program's own change for playback (the metronome's hidden track filled again):
		// no version and no changed mark.
		kUnrecorded = 1 << 1,
	};

	explicit SongEdit(uint32 options = 0, UIWindow* window = nullptr);
	// End.
	~SongEdit();

	SongEdit(const SongEdit&) = delete;
	SongEdit& operator=(const SongEdit&) = delete;

	// False without an editor, without a composition, or when a lock could not be had (the
	// editor or the window is going): the edit must then change nothing.
	bool IsOpen() const { return fComposition != nullptr; }
	Composition* Song() const { return fComposition; }

	// The render lock as well, for a structure change found on the way; false when it cannot
	// be had. UnlockStructure lets it go before the end (the views' updates wait for it).
	bool LockStructure();
	void UnlockStructure();

	// The version's text; the last one told wins. A text starting with '*' marks a continuous
	// change (a drag): the history replaces its last version of the same text stored less than
	// two seconds before.
	void Record(const char* text);
	// The same formed printf-style, cut at 255 characters. Ticks are shown with HistoryBeats.
	void RecordFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
	// The song changed where the program keeps no version: the quit asks to save.
	void MarkChanged();
	// The track list or a track's instrument, channel or mute changed: the song player is told
	// at the end of the outermost edit, before its song lock is let go.
	void TellPlayer();
	// What the edit changed, for the views: an event of SongEvents.h and the object it is about
	// (null: more than one, or the whole song). The outermost edit hands its events to the
	// change notice open on its thread at its end (ChangeNotice.h), or, when none is open, has
	// them published from the root context on the shared context looper's thread.
	void Tell(const char* event, void* object = nullptr);

	// Ends the edit now (the destructor then does nothing): stores the version or the mark,
	// lets the locks go, refreshes the history page and tells the player.
	void End();

	// The outermost edit open on the calling thread, null for none.
	static SongEdit* Current();

private:
	void _Close();

	UIWindow* fWindow;
	PLocker* fSongLock;
	PLocker* fRenderLock;
	Composition* fComposition;
	SongEdit* fOuter;
	uint32 fOptions;
	uint32 fChangesAtStart;
	bool fChanged;
	bool fTellPlayer;
	ChangeEvents fTold;
	char fText[256];
};

// The open composition read under the song lock, without an edit: a change made under it stops
// a debug build. With tryOnly the lock is only tried (a thread that must not wait for it).
class SongRead {
public:
	explicit SongRead(bool tryOnly = false);
	~SongRead();

	SongRead(const SongRead&) = delete;
	SongRead& operator=(const SongRead&) = delete;

	// Whether there is a composition to read: false without an editor, between compositions
	// and when the lock could not be had.
	bool IsLocked() const { return fComposition != nullptr; }
	Composition* Song() const { return fComposition; }

private:
	PLocker* fLock;
	Composition* fComposition;
};

// Whether the calling thread holds the song lock (an edit's or a read's).
bool HoldsSongLock();
// Whether the calling thread may read the open composition: it holds the song lock, or the
// editor has none. What the readers that need the lock held check in a debug build.
bool MayReadSong();
// For a reader whose hold spans more than one scope (the song view's drawing and lane updates):
// takes the song lock, or only tries it; false when it could not be had (true for an editor
// without one). Each true is matched by one UnlockSongAfterReading on the same thread.
bool LockSongForReading(bool tryOnly);
void UnlockSongAfterReading();

// The editor's song player (source 0 of its audio engine), null while there is none.
RTSongRenderer* EditorSongPlayer();
// Tells the song player that the composition changed, when it plays that one. Neither the
// render lock nor a track's may be held, since it waits for the render lock and for the render
// thread; the song lock should be, so that no other thread's edit changes the tracks it reads.
void TellSongPlayer(const Composition* composition);
