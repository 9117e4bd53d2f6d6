// The song view's edits of the open composition: their locks and the song player's update.
#include "SongViewEdit.h"

#include "app/controls/EditorServices.h"
#include "composition/Composition.h"
#include "framework/PLocker.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "ui/core/UIWindow.h"

namespace {

// A change made inside an edit of the same thread waits for the outermost edit to end.
thread_local const Composition* tPendingChange = nullptr;

}  // namespace

RTSongRenderer* EditorSongPlayer()
{
	EditorServices* editor = Editor();
	AudioRenderer* engine = editor != nullptr ? editor->AudioEngine() : nullptr;
	return engine != nullptr ? dynamic_cast<RTSongRenderer*>(engine->SourceAt(0)) : nullptr;
}

void TellSongPlayer(const Composition* composition)
{
	RTSongRenderer* player = EditorSongPlayer();
	if (player != nullptr && composition != nullptr && player->GetComposition() == composition)
		player->CompositionChanged();
}

SongViewEdit::SongViewEdit(UIWindow* window, bool structure) :
	fWindow(nullptr),
	fSongLock(nullptr),
	fRenderLock(nullptr),
	fComposition(nullptr),
	fChanged(false)
{
	if (window != nullptr) {
		if (!window->LockHierarchy())
			return;
		fWindow = window;
	}
	EditorServices* editor = Editor();
	PLocker* lock = editor != nullptr ? editor->SongLock() : nullptr;
	if (lock == nullptr || !lock->Lock()) {
		End();
		return;
	}
	fSongLock = lock;
	fComposition = editor->CurrentComposition();
	if (fComposition == nullptr || (structure && !LockStructure())) {
		fComposition = nullptr;
		End();
	}
}

SongViewEdit::~SongViewEdit()
{
	End();
}

bool SongViewEdit::LockStructure()
{
	if (fComposition == nullptr)
		return false;
	if (fRenderLock != nullptr)
		return true;
	if (!fComposition->RenderLocker()->Lock())
		return false;
	fRenderLock = fComposition->RenderLocker();
	return true;
}

void SongViewEdit::UnlockStructure()
{
	if (fRenderLock != nullptr)
		fRenderLock->Unlock();
	fRenderLock = nullptr;
}

void SongViewEdit::End()
{
	UnlockStructure();
	const Composition* composition = fComposition;
	fComposition = nullptr;
	if (fSongLock != nullptr)
		fSongLock->Unlock();
	fSongLock = nullptr;
	if (fWindow != nullptr)
		fWindow->UnlockHierarchy();
	fWindow = nullptr;
	if (fChanged && composition != nullptr)
		tPendingChange = composition;
	fChanged = false;
	// With the song lock still held by an enclosing edit the player waits for that one to end.
	EditorServices* editor = Editor();
	PLocker* lock = editor != nullptr ? editor->SongLock() : nullptr;
	if (tPendingChange != nullptr && (lock == nullptr || !lock->IsLockedByCurrentThread())) {
		const Composition* changed = tPendingChange;
		tPendingChange = nullptr;
		TellSongPlayer(changed);
	}
}
