// The edit path: the locks of one edit, its version or changed mark, the song player's update,
// and the reads of the song.
#include "SongEdit.h"

#include <cstdarg>
#include <cstdio>

#include "app/edits/EditorServices.h"
#include "composition/Composition.h"
#include "framework/PLocker.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "ui/core/UIWindow.h"

namespace {

// The outermost edit open on this thread.
thread_local SongEdit* tCurrentEdit = nullptr;

PLocker* EditorSongLock()
{
	EditorServices* editor = Editor();
	return editor != nullptr ? editor->SongLock() : nullptr;
}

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

bool HoldsSongLock()
{
	PLocker* lock = EditorSongLock();
	return lock != nullptr && lock->IsLockedByCurrentThread();
}

bool MayReadSong()
{
	PLocker* lock = EditorSongLock();
	return lock == nullptr || lock->IsLockedByCurrentThread();
}

bool LockSongForReading(bool tryOnly)
{
	PLocker* lock = EditorSongLock();
	return lock == nullptr || (tryOnly ? lock->TryLock() : lock->Lock());
}

void UnlockSongAfterReading()
{
	if (PLocker* lock = EditorSongLock())
		lock->Unlock();
}

// #pragma mark - SongEdit

SongEdit::SongEdit(uint32 options, UIWindow* window) :
	fWindow(nullptr),
	fSongLock(nullptr),
	fRenderLock(nullptr),
	fComposition(nullptr),
	fOuter(nullptr),
	fOptions(options),
	fChangesAtStart(0),
	fChanged(false),
	fTellPlayer(false)
{
	fText[0] = '\0';
	if (window != nullptr) {
		if (!window->LockHierarchy())
			return;
		fWindow = window;
	}
	PLocker* lock = EditorSongLock();
	if (lock == nullptr || !lock->Lock()) {
		_Close();
		return;
	}
	fSongLock = lock;
	Composition* composition = Editor()->CurrentComposition();
	if (composition == nullptr) {
		_Close();
		return;
	}
	fComposition = composition;
	if ((options & kStructure) != 0 && !LockStructure()) {
		fComposition = nullptr;
		_Close();
		return;
	}
	composition->OpenEdit();
	fChangesAtStart = composition->ChangeCount();
	fOuter = tCurrentEdit;
	if (fOuter == nullptr)
		tCurrentEdit = this;
}

SongEdit::~SongEdit()
{
	End();
}

bool SongEdit::LockStructure()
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

void SongEdit::UnlockStructure()
{
	if (fRenderLock != nullptr)
		fRenderLock->Unlock();
	fRenderLock = nullptr;
}

void SongEdit::Record(const char* text)
{
	if (fComposition == nullptr)
		return;
	snprintf(fText, sizeof(fText), "%s", text != nullptr ? text : "");
	fChanged = true;
}

void SongEdit::RecordFormat(const char* format, ...)
{
	if (fComposition == nullptr || format == nullptr)
		return;
	va_list arguments;
	va_start(arguments, format);
	if (vsnprintf(fText, sizeof(fText), format, arguments) < 0)
		fText[0] = '\0';
	va_end(arguments);
	fChanged = true;
}

void SongEdit::MarkChanged()
{
	if (fComposition != nullptr)
		fChanged = true;
}

void SongEdit::TellPlayer()
{
	if (fComposition != nullptr)
		fTellPlayer = true;
}

void SongEdit::Tell(const char* event, void* object)
{
	if (fComposition != nullptr)
		fTold.Add(event, object);
}

SongEdit* SongEdit::Current()
{
	return tCurrentEdit;
}

void SongEdit::End()
{
	Composition* composition = fComposition;
	if (composition == nullptr) {
		_Close();
		return;
	}
	UnlockStructure();
	const bool counted = composition->ChangeCount() != fChangesAtStart;
	bool stored = false;
	if (fOuter != nullptr) {
		// The outermost edit of the thread stores what this one did.
		if (fOuter->fText[0] == '\0' && fText[0] != '\0')
			snprintf(fOuter->fText, sizeof(fOuter->fText), "%s", fText);
		fOuter->fChanged = fOuter->fChanged || fChanged || counted;
		fOuter->fTellPlayer = fOuter->fTellPlayer || fTellPlayer;
		fOuter->fTold.AddAll(fTold);
	} else {
		tCurrentEdit = nullptr;
		EditorServices* editor = Editor();
		// A composition replaced meanwhile is no longer the one the history follows.
		const bool current = editor != nullptr && editor->CurrentComposition() == composition;
		if (current && (fOptions & kUnrecorded) == 0) {
			if (fText[0] != '\0')
				stored = editor->AddHistory(fText);
			else if (fChanged || counted) {
				// What the change left to generate generates now, under its song lock, as a
				// version's store does: the song player's publish after it would otherwise
				// regenerate the placements under the render lock alone, while the song view
				// draws them.
				(void)composition->GeneratePending();
				editor->MarkChangedWithoutVersion();
			}
		}
	}
	composition->CloseEdit();
	// The player publishes while the song lock is still held: an edit of another thread (the
	// window's looper against its mouse dispatch, another window) would otherwise change the
	// tracks while the publish reads them.
	if (fTellPlayer && fOuter == nullptr)
		TellSongPlayer(composition);
	fComposition = nullptr;
	const ChangeEvents told = fOuter == nullptr ? fTold : ChangeEvents();
	fTold.Clear();
	_Close();
	if (stored && Editor() != nullptr)
		Editor()->HistoryChanged();
	if (told.IsEmpty())
		return;
	if (ChangeNotice* notice = ChangeNotice::Current())
		notice->Take(told);
	else if (EditorServices* editor = Editor())
		told.PublishLater(editor->RootContext());
}

void SongEdit::_Close()
{
	UnlockStructure();
	if (fSongLock != nullptr)
		fSongLock->Unlock();
	fSongLock = nullptr;
	if (fWindow != nullptr)
		fWindow->UnlockHierarchy();
	fWindow = nullptr;
}

// #pragma mark - SongRead

SongRead::SongRead(bool tryOnly) : fLock(nullptr), fComposition(nullptr)
{
	EditorServices* editor = Editor();
	if (editor == nullptr)
		return;
	// An editor without a song lock (a test's) is read as it is.
	PLocker* lock = editor->SongLock();
	if (lock != nullptr && !(tryOnly ? lock->TryLock() : lock->Lock()))
		return;
	fLock = lock;
	fComposition = editor->CurrentComposition();
}

SongRead::~SongRead()
{
	if (fLock == nullptr)
		return;
	fLock->Unlock();
}
