// The installed keyboard and scale controller hooks.
#include "ControlHooks.h"

#include <atomic>

namespace {

KeyboardHooks sKeyboard;
ScaleControllerHooks sScaleController;
std::atomic<bool> sKeyboardSet{false};
std::atomic<bool> sScaleControllerSet{false};

}  // namespace

void SetKeyboardHooks(const KeyboardHooks* hooks)
{
	sKeyboardSet.store(false, std::memory_order_release);
	if (hooks == nullptr || hooks->create == nullptr || hooks->setKeyHeight == nullptr
		|| hooks->setNoteRange == nullptr || hooks->clearMarks == nullptr
		|| hooks->setMarked == nullptr || hooks->setHighlightNote == nullptr
		|| hooks->setRootNote == nullptr)
		return;
	sKeyboard = *hooks;
	sKeyboardSet.store(true, std::memory_order_release);
}

void SetScaleControllerHooks(const ScaleControllerHooks* hooks)
{
	sScaleControllerSet.store(false, std::memory_order_release);
	if (hooks == nullptr || hooks->create == nullptr || hooks->setScale == nullptr
		|| hooks->scale == nullptr)
		return;
	sScaleController = *hooks;
	sScaleControllerSet.store(true, std::memory_order_release);
}

const KeyboardHooks* InstalledKeyboardHooks()
{
	return sKeyboardSet.load(std::memory_order_acquire) ? &sKeyboard : nullptr;
}

const ScaleControllerHooks* InstalledScaleControllerHooks()
{
	return sScaleControllerSet.load(std::memory_order_acquire) ? &sScaleController : nullptr;
}
