// The editor's preview players: small compositions (a phrase, a chord, a scale run) played by
// song players of their own that the audio engine holds under a key, at most one per key.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/controls/EditorCodes.h"
#include "framework/PTypes.h"

class AudioRenderer;
class Composition;
class PThread;
class RTSongRenderer;
class UIButton;
class UIWindow;


// Threads: Start, Stop, IsPlaying and OnEnded on the editor window's looper, and the destructor
// with the window's looper lock held (no handler runs meanwhile). A player's end callback runs
// on the thread that ends it (the window's at a stop, the engine's helper thread at the end of
// the song) and marks its slot; the "PreviewWatch" thread, which runs while a preview plays,
// turns the mark into kPreviewEnded for the window's looper.
class PreviewPlayers {
public:
	static constexpr int32 kSlots = 8;

	PreviewPlayers(AudioRenderer* engine, UIWindow* window);
	// Stops the watcher, takes every player off the engine, silences it and deletes it.
	~PreviewPlayers();

	PreviewPlayers(const PreviewPlayers&) = delete;
	PreviewPlayers& operator=(const PreviewPlayers&) = delete;

	// Plays the composition (taken over) once from its start under the key, replacing the player
	// the key had; the toggle, when given, pops up and is enabled again when the preview ends.
	// False, with the composition deleted, when there is no engine or no free slot.
	bool Start(const void* key, Composition* composition, UIButton* toggle);
	bool IsPlaying(const void* key) const;
	// Ends the preview under the key (its toggle pops up); nothing when none plays.
	void Stop(const void* key);
	// kPreviewEnded: the toggle of the slot pops up.
	void OnEnded(int32 slot);
	// The composition played under the key, null when none.
	Composition* CompositionOf(const void* key) const;

private:
	struct Slot {
		const void* key = nullptr;
		RTSongRenderer* player = nullptr;
		UIButton* toggle = nullptr;
		std::atomic<bool> ended{false};
		PreviewPlayers* owner = nullptr;
	};

	// Any thread: marks the slot and, off the real-time threads, wakes the watcher.
	static void _Ended(void* slot);
	int32 _Find(const void* key) const;
	void _Release(Slot* slot);
	void _PopUp(Slot* slot);
	static int32 _WatchMain(void* cookie);

	AudioRenderer* fEngine;
	UIWindow* fWindow;
	Slot fSlots[kSlots];
	std::mutex fWatchLock;
	std::condition_variable fWatchWake;
	bool fQuit = false;
	std::unique_ptr<PThread> fWatcher;
};
