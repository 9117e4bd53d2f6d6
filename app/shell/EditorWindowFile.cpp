// The composition file commands: a new composition, opening a file, saving, saving under a new
// name, the MIDI export and the MIDI import page; and the one way a composition replaces the
// open one.
#include "EditorWindow.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/edits/ChangeNotice.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "app/phraseeditor/PhraseEditorPanel.h"
#include "app/songeditor/ModeToolbar.h"
#include "app/songeditor/SongEditorContext.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "composition/StructureUnit.h"
#include "framework/PApplication.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "platform/PlatFile.h"
#include "playback/AudioRenderer.h"
#include "playback/MidiDevices.h"
#include "playback/RTSongRenderer.h"
#include "ui/containers/UITabGroup.h"
#include "ui/core/UIWindow.h"

#include "EditorCommands.h"
#include "EditorHistoryPage.h"
#include "EditorMixer.h"
#include "MidiImportContext.h"
#include "ShellDialogs.h"

namespace {

constexpr const char* kCompositionFilter = "Composition Files (*.mvCOMP):*.mvCOMP:All Files:*.*";
constexpr const char* kMidiFilter = "MIDI Files (*.mid):*.mid:All Files:*.*";
constexpr const char* kSaveTitle = "Save the composition";
constexpr const char* kOpenTitle = "Open a composition";
constexpr const char* kMidiTitle = "Export the composition as a MIDI file";
constexpr const char* kSaveErrorText = "Error When Saving The Composition! Disk Full?";
constexpr const char* kSaveErrorTitle = "Save Error";

}  // namespace

bool EditorWindow::_HandleFileMessage(PMessage* message)
{
	switch (message->what) {
		case kNewComposition:
			NewCompositionCommand();
			return true;
		case kOpenComposition:
			OpenCompositionCommand(message->GetString("file"));
			return true;
		case kSaveComposition:
			SaveCommand();
			return true;
		case kSaveCompositionAs:
			SaveAsCommand();
			return true;
		case kExportMidi:
			ExportMidiCommand(message->GetString("file"));
			return true;
		case kImportMidi: {
			if (fTabGroup != nullptr) {
				const int32 tab = fTabGroup->IndexOfTab(kEditorPageLabels[kPageMidiImport]);
				if (tab >= 0)
					fTabGroup->SelectTab(tab);
			}
			Context* importer =
				fRootContext != nullptr ? fRootContext->FindChildByName("midiimporter") : nullptr;
			if (importer != nullptr)
				(void)importer->PostWhat(MidiImportContext::kBrowseMidi, false);
			// The page has nothing to import with yet: the user is told so, not left guessing.
			SetStatusText(kStatusInformation,
				"MIDI import is not available yet: a MIDI file opened or dropped is kept in the "
				"recent MIDI files.");
			return true;
		}
		default:
			return false;
	}
}

// #pragma mark - replacing the composition

void EditorWindow::InstallComposition(Composition* composition)
{
	Composition* old = fComposition;
	// The player stops and lets go of the old composition under the engine's lock before the
	// new one becomes current; nothing plays the old one from here on.
	if (fAudio != nullptr && fPlayer != nullptr && fAudio->CountSources() > 0
		&& fAudio->SourceAt(0) == fPlayer)
		fAudio->SwitchSourceComposition(0, composition);
	else if (fPlayer != nullptr)
		fPlayer->SetComposition(composition);
	fComposition = composition;
	// From here on every change of it goes through the edit path (SongEdit), and its file,
	// history and views are used under the song lock.
	if (composition != nullptr) {
		composition->SetEditsRequired(true);
		composition->SetSongLock(fSongLock.get());
	}
	fChangedWithoutVersion = false;
	// The phrase editor's target was a placement of the old composition.
	if (fPhraseEditor != nullptr)
		fPhraseEditor->CompositionReplaced();
	fTransport.playButton = 0;
	if (composition != nullptr)
		SendMidiProgramChanges(composition);
	// MIDI input went to a track of the old composition: the new one has none armed.
	SetMidiInputTarget(nullptr, nullptr, &fPreviewInstruments[0]);
	if (fPlayer != nullptr && composition != nullptr)
		fPlayer->CompositionChanged();
	UnlockSong();
	// The song view first: it shows what the user looks at, painted while the rest of the
	// window follows.
	if (fSongView != nullptr)
		fSongView->SetComposition(composition);
	AnnounceNewComposition();
	UpdateTitle();
	FillPreviewInstrumentMenu();
	// The note mode's toolbar showed a note of a placement of the old composition.
	if (fSongEditor != nullptr && fSongEditor->Toolbar() != nullptr)
		fSongEditor->Toolbar()->Update(nullptr, nullptr, -1);
	// The song view let go of the old composition above: it draws nothing of one the editor
	// has let go.
	delete old;
	// The mixer's rows of the old composition's plug-ins go with it.
	fMixer->BuildInstanceRows();
}

bool EditorWindow::ReplaceComposition(Composition* composition)
{
	if (!LockSong()) {
		delete composition;
		return false;
	}
	InstallComposition(composition);
	return true;
}

int32 EditorWindow::SelectedTrackID()
{
	const int32 id = fSelectedTrackID;
	if (id < 0)
		return -1;
	SongRead read;
	Composition* song = read.Song();
	if (song != nullptr && song->FindTrackByID(id) != nullptr)
		return id;
	// The track went (removed, or undone away): nothing stays selected in its place.
	int32 expected = id;
	(void)fSelectedTrackID.compare_exchange_strong(expected, -1);
	return -1;
}

void EditorWindow::AnnounceNewComposition()
{
	fSelectedTrackID = -1;
	if (fRootContext != nullptr) {
		// Every view shows the new song: its structure's news follows the song's.
		ChangeNotice notice(fRootContext.get(), true);
		fRootContext->PublishEvent(kSongChanged, nullptr, nullptr, 0, nullptr, true);
		notice.Tell(kSongStructureChanged);
	}
	RefreshOverview();
	if (fHistoryPage->IsShown())
		fHistoryPage->Refresh();
}

// #pragma mark - unsaved changes

// Before the composition is replaced by another: Yes saves, No drops the unsaved versions,
// Cancel (or a failed save) keeps everything. True when the replacement may go on.
bool EditorWindow::_KeepOrDropChanges()
{
	if (!HasUnsavedChanges())
		return true;
	int32 answer;
	{
		LooperLockGap gap(fWindow);
		answer = AskYesNoCancel(fWindow, "Composition Changed",
			"The composition was changed.\nDo you want to save the changes?");
	}
	if (answer == 0) {
		bool untitled = true;
		if (LockSong()) {
			untitled = fComposition == nullptr || fComposition->FilePath() == nullptr;
			UnlockSong();
		}
		if (untitled) {
			SaveAsCommand();
			return !HasUnsavedChanges();
		}
		return _Save(nullptr) == P_OK;
	}
	if (answer == 1) {
		DropUnsavedVersions();
		return true;
	}
	return false;
}

// #pragma mark - commands

void EditorWindow::NewCompositionCommand()
{
	if (!_KeepOrDropChanges())
		return;
	Composition* composition = NewComposition();
	if (!LockSong()) {
		delete composition;
		return;
	}
	// The untitled work before goes with its recovery file: it was saved or dropped.
	TheHistory().Close();
	RemoveFileAndHistory(fRecoveryPath);
	fRecoveryPath[0] = '\0';
	composition->DisarmAllTracks();
	// The history starts beside a fresh recovery file with "Project created".
	_StartUntitledHistory(composition);
	_MarkSaved();
	InstallComposition(composition);
}

void EditorWindow::OpenCompositionCommand(const char* path)
{
	std::string file = path != nullptr ? path : "";
	if (file.empty()
		&& !AskShellFile(fWindow, false, kOpenTitle, kCompositionFilter,
			UserFilesFolder(fPrefs.compdir).c_str(), nullptr, nullptr, &file))
		return;
	if (!_KeepOrDropChanges())
		return;
	Composition* loaded = new Composition();
	status_t status = P_ERROR;
	if (LockSong()) {
		status = loaded->Load(file.c_str());
		UnlockSong();
	}
	if (status != P_OK) {
		delete loaded;
		char text[1200];
		snprintf(text, sizeof(text), "The composition could not be opened:\n%s", file.c_str());
		ShowErrorPopup(text);
		return;
	}
	if (!LockSong()) {
		delete loaded;
		return;
	}
	History& history = TheHistory();
	history.Close();
	RemoveFileAndHistory(fRecoveryPath);
	fRecoveryPath[0] = '\0';
	history.Open(file.c_str());
	// A file that comes without versions gets one, so that its first edit can be undone.
	if (history.CountVersions() == 0) {
		(void)history.StoreComposition("Composition opened", loaded);
		history.Flush(false);
	}
	_MarkSaved();
	loaded->DisarmAllTracks();
	const std::string name = loaded->Name();
	InstallComposition(loaded);
	AddRecentComposition(name.c_str(), file.c_str());
	_RememberFolder(fPrefs.compdir, sizeof(fPrefs.compdir), file);
	// Its history's index may have been repaired, the damaged one kept aside.
	std::string damaged;
	if (TakeDamagedFilesText(&damaged))
		ShowShellAlert(fWindow, kDamagedFilesTitle, damaged.c_str());
}

status_t EditorWindow::_Save(const char* path)
{
	const status_t status = SaveComposition(path);
	if (status != P_OK) {
		ShowShellAlert(fWindow, kSaveErrorTitle, kSaveErrorText);
		return status;
	}
	std::string name, saved;
	if (LockSong()) {
		name = fComposition != nullptr ? fComposition->Name() : "";
		saved = fComposition != nullptr && fComposition->FilePath() != nullptr
			? fComposition->FilePath()
			: "";
		UnlockSong();
	}
	AddRecentComposition(name.c_str(), saved.c_str());
	_RememberFolder(fPrefs.compdir, sizeof(fPrefs.compdir), saved);
	RefreshOverview();
	return P_OK;
}

void EditorWindow::SaveCommand()
{
	bool untitled = true;
	if (LockSong()) {
		untitled = fComposition == nullptr || fComposition->FilePath() == nullptr;
		UnlockSong();
	}
	if (untitled)
		SaveAsCommand();
	else
		(void)_Save(nullptr);
}

void EditorWindow::SaveAsCommand()
{
	std::string name = kUntitledName;
	if (LockSong()) {
		if (fComposition != nullptr)
			name = fComposition->Name();
		UnlockSong();
	}
	std::string path;
	if (!AskShellFile(fWindow, true, kSaveTitle, kCompositionFilter,
			UserFilesFolder(fPrefs.compdir).c_str(), name.c_str(), kCompositionExtension, &path))
		return;
	(void)SaveAs(path.c_str());
}

status_t EditorWindow::SaveAs(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return P_BAD_VALUE;
	// An untitled composition is named after its file, an edit like any other; a named one
	// keeps its name.
	const std::string name = FileBaseName(path);
	{
		SongEdit edit;
		Composition* composition = edit.Song();
		if (composition != nullptr && strcmp(composition->Name(), kUntitledName) == 0) {
			composition->SetName(name.c_str());
			if (composition->RootUnit() != nullptr)
				composition->RootUnit()->SetName(name.c_str());
			edit.RecordFormat("Composition renamed to '%s'", name.c_str());
		}
	}
	const status_t status = _Save(path);
	UpdateTitle();
	return status;
}

void EditorWindow::ExportMidiCommand(const char* path)
{
	std::string file = path != nullptr ? path : "";
	std::string name = kUntitledName;
	if (LockSong()) {
		if (fComposition != nullptr)
			name = fComposition->Name();
		UnlockSong();
	}
	if (file.empty()
		&& !AskShellFile(fWindow, true, kMidiTitle, kMidiFilter,
			UserFilesFolder(fPrefs.compdir).c_str(), name.c_str(), ".mid", &file))
		return;
	status_t status = P_ERROR;
	if (LockSong()) {
		if (fComposition != nullptr)
			status = fComposition->ExportMidi(file.c_str());
		UnlockSong();
	}
	char text[1200];
	if (status != P_OK) {
		snprintf(text, sizeof(text), "Error When Exporting The MIDI File!\n%s", file.c_str());
		ShowErrorPopup(text);
		return;
	}
	snprintf(text, sizeof(text), "MIDI file written:\n%s", file.c_str());
	ShowNoticePopup(text);
}

// The folder of a file the user chose, kept for the next panel.
void EditorWindow::_RememberFolder(char* folder, size_t size, const std::string& path)
{
	const size_t cut = path.find_last_of('/');
	if (cut == std::string::npos || cut == 0)
		return;
	snprintf(folder, size, "%s", path.substr(0, cut).c_str());
}
