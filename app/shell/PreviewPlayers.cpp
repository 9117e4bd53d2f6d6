// The editor's preview players and the thread that tells the window when one has ended.
#include "PreviewPlayers.h"

#include <chrono>

#include "composition/Composition.h"
#include "framework/PMessage.h"
#include "framework/PSystem.h"
#include "framework/PThread.h"
#include "platform/PlatDebug.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

namespace {

// How often the watcher looks at the playing previews.
constexpr auto kWatchPeriod = std::chrono::milliseconds(40);

}  // namespace

PreviewPlayers::PreviewPlayers(AudioRenderer* engine, UIWindow* window) :
	fEngine(engine),
	fWindow(window)
{
	for (Slot& slot : fSlots)
		slot.owner = this;
	fWatcher.reset(new PThread("PreviewWatch", _WatchMain, 7, this));
	if (fWatcher->InitCheck() == P_OK)
		(void)fWatcher->Resume();
}

PreviewPlayers::~PreviewPlayers()
{
	{
		std::lock_guard<std::mutex> hold(fWatchLock);
		fQuit = true;
	}
	fWatchWake.notify_all();
	if (fWatcher != nullptr && fWatcher->InitCheck() == P_OK)
		(void)fWatcher->WaitFor(nullptr);
	for (Slot& slot : fSlots)
		_Release(&slot);
}

int32 PreviewPlayers::_Find(const void* key) const
{
	for (int32 i = 0; i < kSlots; i++) {
		if (fSlots[i].key == key && fSlots[i].player != nullptr)
			return i;
	}
	return -1;
}

bool PreviewPlayers::IsPlaying(const void* key) const
{
	const int32 index = _Find(key);
	return index >= 0 && fSlots[index].player->IsPlaying();
}

Composition* PreviewPlayers::CompositionOf(const void* key) const
{
	const int32 index = _Find(key);
	return index >= 0 ? fSlots[index].player->GetComposition() : nullptr;
}

void PreviewPlayers::_Release(Slot* slot)
{
	RTSongRenderer* player = slot->player;
	if (player == nullptr)
		return;
	if (player->IsPlaying())
		player->RequestStop();
	if (fEngine != nullptr) {
		// Off the engine first (under its lock), so that no block renders it any more; then its
		// sounding notes end.
		fEngine->RemoveSource(player);
		fEngine->StopCompositionNotes(player->GetComposition());
	}
	{
		std::lock_guard<std::mutex> hold(fWatchLock);
		slot->player = nullptr;
		slot->key = nullptr;
		slot->toggle = nullptr;
		slot->ended.store(false);
	}
	delete player;
}

bool PreviewPlayers::Start(const void* key, Composition* composition, UIButton* toggle)
{
	if (composition == nullptr)
		return false;
	int32 index = _Find(key);
	if (index < 0) {
		for (int32 i = 0; i < kSlots && index < 0; i++) {
			if (fSlots[i].player == nullptr)
				index = i;
		}
	}
	if (fEngine == nullptr || index < 0) {
		delete composition;
		return false;
	}
	Slot* slot = &fSlots[index];
	_Release(slot);
	// The player stays on the engine's list when it stops (the engine would delete one that
	// finishes): its slot owns it and takes it off again.
	RTSongRenderer* player = new RTSongRenderer(composition, true, false, true);
	player->SetCallbacks(nullptr, _Ended, slot);
	{
		std::lock_guard<std::mutex> hold(fWatchLock);
		slot->key = key;
		slot->toggle = toggle;
		slot->player = player;
	}
	fEngine->AddSource(player, key);
	player->Start(0, 0, -1, false);
	fWatchWake.notify_all();
	return true;
}

void PreviewPlayers::Stop(const void* key)
{
	const int32 index = _Find(key);
	if (index < 0 || !fSlots[index].player->IsPlaying())
		return;
	fSlots[index].player->PlayNextOrStop();
}

void PreviewPlayers::_Ended(void* cookie)
{
	Slot* slot = static_cast<Slot*>(cookie);
	slot->ended.store(true);
	// The watcher may have looked at the slot just before the mark and be about to sleep until
	// the next start: the lock, taken after the mark, waits until it sleeps or looks again. A
	// real-time thread takes no lock; its mark is seen at the watcher's next look.
	if (PlatIsRealTimeThread() || slot->owner == nullptr)
		return;
	{
		std::lock_guard<std::mutex> hold(slot->owner->fWatchLock);
	}
	slot->owner->fWatchWake.notify_all();
}

void PreviewPlayers::OnEnded(int32 index)
{
	if (index < 0 || index >= kSlots)
		return;
	_PopUp(&fSlots[index]);
}

void PreviewPlayers::_PopUp(Slot* slot)
{
	UIButton* toggle = nullptr;
	{
		std::lock_guard<std::mutex> hold(fWatchLock);
		slot->ended.store(false);
		if (slot->player != nullptr && !slot->player->IsPlaying())
			toggle = slot->toggle;
	}
	if (toggle == nullptr)
		return;
	UIHierarchyLocker locker(fWindow);
	toggle->SetEnabled(true);
	toggle->SetValue(0);
}

int32 PreviewPlayers::_WatchMain(void* cookie)
{
	SetThreadName("PreviewWatch");
	PreviewPlayers* self = static_cast<PreviewPlayers*>(cookie);
	std::unique_lock<std::mutex> hold(self->fWatchLock);
	while (!self->fQuit) {
		int32 ended[kSlots];
		int32 endedCount = 0;
		bool playing = false;
		for (int32 i = 0; i < kSlots; i++) {
			Slot& slot = self->fSlots[i];
			if (slot.ended.exchange(false))
				ended[endedCount++] = i;
			RTSongRenderer* player = slot.player;
			playing = playing || (player != nullptr && player->IsPlaying());
		}
		if (endedCount > 0 && self->fWindow != nullptr) {
			// Posted without the lock: a post to a full queue waits for the window's thread,
			// which takes the lock to start or stop a preview.
			hold.unlock();
			for (int32 i = 0; i < endedCount; i++) {
				PMessage message(kPreviewEnded);
				message.AddInt32("slot", ended[i]);
				(void)self->fWindow->PostMessage(&message);
			}
			hold.lock();
			continue;
		}
		// While nothing plays nothing can end but what is stopped now, whose end callback
		// wakes the thread, as a start does.
		if (playing)
			self->fWatchWake.wait_for(hold, kWatchPeriod);
		else
			self->fWatchWake.wait(hold);
	}
	return 0;
}
