// Undo, redo and revert of the composition, and the history page's commands on the versions:
// rename, remove one, remove every earlier or every later one, the list's refresh and its
// latest-only view.
#include "EditorWindow.h"

#include <cstring>
#include <vector>

#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "composition/Track.h"
#include "framework/PMessage.h"
#include "music/Instrument.h"
#include "playback/VstInstance.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIButton.h"
#include "ui/core/EditBox.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "EditorCommands.h"
#include "EditorHistoryPage.h"
#include "ShellDialogs.h"

namespace {

enum VersionStep {
	kStepBack,
	kStepForward,
	kStepTo
};

constexpr const char* kDeletionTitle = "Confirm Deletion From History";
constexpr int32 kRenameLength = 127;
constexpr uint32 kRenameBoxFlags = 0x641;
// The version a change without one becomes before undo, redo or revert replace the song.
constexpr const char* kUnrecordedChangesText = "Unrecorded changes";

// A plug-in instance a track of the open composition lends to the version being read, with
// what it held, so that a read that fails gives it back as it was.
struct LentInstance {
	int32 trackID;
	VstInstance* instance;
	std::vector<uint8> state;
};

void KeepInstanceStates(Composition* composition, std::vector<LentInstance>* lent)
{
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		Track* track = composition->TrackAt(i);
		Instrument* record = track->GetInstrumentRecord();
		if (record->fKind != kInstrumentKindVST || record->fVstInstance == nullptr
			|| track->IsBorrowed())
			continue;
		LentInstance entry{track->ID(), record->fVstInstance, {}};
		void* block = nullptr;
		const int32 size = entry.instance->GetState(&block);
		if (size > 0 && block != nullptr)
			entry.state.assign((const uint8*)block, (const uint8*)block + size);
		lent->push_back(std::move(entry));
	}
}

// After a failed read: every lent instance goes back to its track as it was; the records of
// the hand-over are freed without releasing anything.
void GiveInstancesBack(Composition* owner, Composition* reader, PList* handOver,
	const std::vector<LentInstance>& lent)
{
	PList taken;
	(void)reader->DetachVstInstances(&taken);
	for (PList* list : {handOver, &taken}) {
		for (int32 i = 0; i < list->CountItems(); i++)
			delete static_cast<DetachedInstance*>(list->ItemAt(i));
		list->MakeEmpty();
	}
	for (const LentInstance& entry : lent) {
		Track* track = owner->FindTrackByID(entry.trackID);
		if (track == nullptr)
			continue;
		track->GetInstrumentRecord()->fVstInstance = entry.instance;
		if (!entry.state.empty())
			(void)entry.instance->SetState(entry.state.data(), (int32)entry.state.size());
	}
}

}  // namespace

bool EditorWindow::_HandleHistoryMessage(PMessage* message)
{
	switch (message->what) {
		case kHistoryUndo:
			UndoCommand(false);
			return true;
		case kHistoryRedo:
			UndoCommand(true);
			return true;
		case kHistoryRevert:
			RevertCommand();
			return true;
		case kHistoryRename:
			_RenameVersion();
			return true;
		case kHistoryRemove:
			_RemoveVersion();
			return true;
		case kHistoryRemoveEarlier:
			_RemoveEarlierVersions();
			return true;
		case kHistoryRemoveLater:
			_RemoveLaterVersions();
			return true;
		case kHistoryUpdate:
			fHistoryPage->Refresh();
			return true;
		case kHistoryVersionStored:
			HistoryChanged();
			return true;
		case kHistoryReadAhead:
			_ReadSelectedVersionAhead();
			return true;
		case kPrepareTemporaryStores:
			_PrepareTemporaryStoresFrom(message->GetInt32("track"));
			return true;
		case kHistoryLatestOnly:
			fHistoryPage->SetLatestOnly(message->GetInt32("state") != 0);
			fHistoryPage->Refresh();
			return true;
		default:
			return false;
	}
}

// #pragma mark - moving in the tree

void EditorWindow::UndoCommand(bool redo)
{
	if (!TabShown(kPageComposition) && !TabShown(kPageHistory)) {
		if (TabShown(kPagePhraseEditor)) {
			if (redo)
				PhraseRedo();
			else
				PhraseUndo();
		}
		return;
	}
	if (IsPlaying()) {
		int32 target = -1;
		if (LockSong()) {
			target = redo ? TheHistory().NextOnBranch(-1) : TheHistory().PreviousOnBranch(-1);
			UnlockSong();
		}
		if (target >= 0)
			ShowErrorPopup(redo ? "Redo is not allowed during playback!"
								: "Undo is not allowed during playback!");
		return;
	}
	_KeepChangeWithoutVersion();
	int32 target = -1;
	if (LockSong()) {
		target = redo ? TheHistory().NextOnBranch(-1) : TheHistory().PreviousOnBranch(-1);
		UnlockSong();
	}
	if (target < 0)
		return;
	if (!_LoadVersion(redo ? kStepForward : kStepBack, target))
		ShowErrorPopup(
			redo ? "Redo: Invalid Composition File!" : "Undo: Invalid Composition File!");
	if (fHistoryPage->IsShown())
		fHistoryPage->Refresh();
}

void EditorWindow::RevertCommand()
{
	if (IsPlaying()) {
		ShowErrorPopup("Revert is not allowed during playback!");
		return;
	}
	const int32 target = fHistoryPage->SelectedVersion();
	if (target < 0)
		return;
	_KeepChangeWithoutVersion();
	if (!_LoadVersion(kStepTo, target))
		ShowErrorPopup("Revert: Invalid Composition File!");
	fHistoryPage->Refresh();
}

void EditorWindow::_ReadSelectedVersionAhead()
{
	// The page's rows change under the hierarchy lock (a refresh), the history under the song
	// lock: the row's version is read under the one and looked up (by ReadAhead) under the
	// other.
	int32 selected = -1;
	if (fWindow != nullptr && fWindow->LockHierarchy()) {
		selected = fHistoryPage->SelectedRowVersion();
		fWindow->UnlockHierarchy();
	}
	if (selected >= 0 && LockSong()) {
		TheHistory().ReadAhead(selected);
		UnlockSong();
	}
}

void EditorWindow::_KeepChangeWithoutVersion()
{
	if (!fChangedWithoutVersion)
		return;
	SongEdit edit;
	edit.Record(kUnrecordedChangesText);
}

// Reads the version into a fresh composition and installs it; false, with the open one and its
// plug-in instances as they were, when it cannot be read.
bool EditorWindow::_LoadVersion(int32 step, int32 target)
{
	if (!LockSong())
		return true;
	History& history = TheHistory();
	Composition* old = fComposition;
	const int32 previous = history.CurrentVersionID();
	// An undo lends the tracks' plug-ins to the version read, so that none is loaded again.
	PList handOver;
	std::vector<LentInstance> lent;
	Composition* fresh = new Composition();
	if (step == kStepBack && old != nullptr) {
		KeepInstanceStates(old, &lent);
		(void)old->DetachVstInstances(&handOver);
		fresh->SetDetachedInstances(&handOver);
	}
	// The tracks the version holds as the open song does are taken over, not read anew.
	fresh->SetTrackDonor(old);
	status_t status;
	if (step == kStepBack)
		status = history.Undo(fresh);
	else if (step == kStepForward)
		status = history.Redo(fresh);
	else
		status = history.GoToVersion(target, fresh);
	fresh->SetTrackDonor(nullptr);
	fresh->SetDetachedInstances(nullptr);
	if (status != P_OK) {
		if (old != nullptr)
			GiveInstancesBack(old, fresh, &handOver, lent);
		// The history stays at the version the open composition shows.
		if (history.CurrentVersionID() != previous && previous > 0)
			(void)history.SelectVersion(previous, nullptr, nullptr);
		UnlockSong();
		delete fresh;
		return false;
	}
	// A version is the same document: it keeps the file the open one is saved to.
	fresh->SetFilePath(old != nullptr ? old->FilePath() : nullptr);
	ReleaseDetachedInstances(&handOver);
	for (int32 i = 0; i < handOver.CountItems(); i++)
		delete static_cast<DetachedInstance*>(handOver.ItemAt(i));
	// The tracks armed for input are those of the version, as its file holds them: undo and
	// redo give back the song's bytes whole.
	// The version written at once is the one crash recovery finds.
	history.Flush(true);
	InstallComposition(fresh);
	return true;
}

// #pragma mark - the page's commands

void EditorWindow::_RenameVersion()
{
	const int32 id = fHistoryPage->SelectedVersion();
	UIButton* button = fHistoryPage->Button(3);
	if (id < 0 || button == nullptr || fWindow == nullptr)
		return;
	PRect box;
	if (fWindow->LockHierarchy()) {
		const PRect frame = button->Frame();
		box = PRect(frame.left, frame.bottom, frame.left + 160, frame.bottom + 20);
		fWindow->UnlockHierarchy();
	}
	char text[kRenameLength + 1] = "";
	int32 result;
	{
		// The box runs a loop of its own while the window goes on dispatching.
		LooperLockGap gap(fWindow);
		EditBoxRequest* request = new EditBoxRequest(fWindow->ConvertToScreen(box), text,
			kRenameLength, kRenameBoxFlags, nullptr, nullptr, nullptr);
		request->SetHost(EditBoxHostOf(fWindow));
		fWindow->SetOpenEditBox(request);
		result = OpenEditBox(request);
		fWindow->SetOpenEditBox(nullptr);
	}
	if (result != 0 || text[0] == '\0')
		return;
	if (LockSong()) {
		TheHistory().RenameVersion(id, text);
		UnlockSong();
	}
	(void)fWindow->PostWhat(kHistoryUpdate);
}

void EditorWindow::_RemoveVersion()
{
	const int32 id = fHistoryPage->SelectedVersion();
	if (id < 0)
		return;
	if (LockSong()) {
		// The history keeps the current version whatever is asked.
		TheHistory().DeleteVersion(id);
		UnlockSong();
	}
	fHistoryPage->Refresh();
}

void EditorWindow::_RemoveEarlierVersions()
{
	const int32 id = fHistoryPage->SelectedVersion();
	if (id < 0)
		return;
	int32 answer;
	{
		LooperLockGap gap(fWindow);
		answer = AskOkCancel(fWindow, kDeletionTitle,
			"All earlier versions will be removed\nand other branches too!\n\nThis will make the "
			"current selection\nthe new root version. Proceed?");
	}
	if (answer != 0)
		return;
	status_t status = P_ERROR;
	if (LockSong()) {
		status = TheHistory().KeepOnlyDescendants(id);
		UnlockSong();
	}
	if (status == P_OK) {
		fHistoryPage->Refresh();
		return;
	}
	ShowShellAlert(fWindow, "Deletion Error In History",
		"The current version should be under the new root.\nOtherwise the current version would "
		"be deleted too.");
}

void EditorWindow::_RemoveLaterVersions()
{
	const int32 id = fHistoryPage->SelectedVersion();
	if (id < 0)
		return;
	int32 answer;
	{
		LooperLockGap gap(fWindow);
		answer = AskOkCancel(fWindow, kDeletionTitle,
			"All later versions will be removed\nin the current branch.\nNo other branches are "
			"affected. Proceed?");
	}
	if (answer != 0)
		return;
	if (!LockSong())
		return;
	History& history = TheHistory();
	const int32 before = history.CurrentVersionID();
	history.DeleteVersionTree(id);
	// When the current version went, the selected one became current: the composition follows,
	// so that the screen, the next undo and crash recovery agree.
	if (history.CurrentVersionID() != before) {
		UnlockSong();
		if (!_LoadVersion(kStepTo, history.CurrentVersionID()))
			ShowErrorPopup("Revert: Invalid Composition File!");
	} else
		UnlockSong();
	fHistoryPage->Refresh();
}
