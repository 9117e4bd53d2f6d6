// The open composition: the song lock, replacing and saving the composition, the history that
// follows it to its file, and the recovery of the work a crash interrupted.
#include "EditorWindow.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "composition/Track.h"
#include "framework/PApplication.h"
#include "framework/PPreferenceFile.h"
#include "framework/PStringUtils.h"
#include "framework/PSystem.h"
#include "platform/PlatFile.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "playback/VstHost.h"
#include "ui/core/UIWindow.h"

#include "CompositionOverview.h"

namespace {

constexpr const char* kRecoveryName = "Recovered";
constexpr const char* kHistorySuffix = ".history";
constexpr int32 kMaxRecoveryFiles = 1000;
// How long the splash shows the recovery before and after it.
constexpr ptime_t kBeforeRecovery = 1000000;
constexpr ptime_t kAfterRecovery = 2000000;

const char* ApplicationFolder()
{
	return gApplication != nullptr ? gApplication->Directory() : ".";
}

// The recovery files of untitled work lie in the application folder as "Recovered.mvCOMP",
// "Recovered 2.mvCOMP", ...
bool IsRecoveryPath(const char* path)
{
	const char* folder = ApplicationFolder();
	const size_t length = strlen(folder);
	if (path == nullptr || strncmp(path, folder, length) != 0 || path[length] != '/')
		return false;
	const char* leaf = path + length + 1;
	const size_t leafLength = strlen(leaf);
	const size_t extension = strlen(kCompositionExtension);
	return strncmp(leaf, kRecoveryName, strlen(kRecoveryName)) == 0 && leafLength > extension
		&& strcmp(leaf + leafLength - extension, kCompositionExtension) == 0
		&& strchr(leaf, '\\') == nullptr && strchr(leaf, '/') == nullptr;
}

std::string HistoryFolderOf(const std::string& path)
{
	return PlatToSystemPath((path + kHistorySuffix).c_str());
}

// A history folder holds its index and one file per version, nothing deeper.
void RemoveHistoryFolder(const std::string& folder)
{
	if (PlatLinkKindOf(folder.c_str()) != kPlatDirectoryEntry)
		return;
	PlatDirectory directory;
	if (directory.Open(folder.c_str())) {
		std::string name;
		bool isDirectory = false;
		while (directory.Next(&name, &isDirectory)) {
			if (isDirectory)
				continue;
			std::string file = folder;
			file.append("/").append(name);
			(void)PlatRemoveFile(file.c_str());
		}
		directory.Close();
	}
	(void)PlatRemoveDirectory(folder.c_str());
}

}  // namespace

// #pragma mark - the song lock

bool EditorWindow::LockSong()
{
	return fSongLock != nullptr && fSongLock->Lock();
}

void EditorWindow::UnlockSong()
{
	if (fSongLock != nullptr)
		fSongLock->Unlock();
}

bool EditorWindow::HasUnsavedChanges()
{
	if (TheHistory().CurrentVersionID() != fSavedVersionID)
		return true;
	// A change without a version counts only while the song differs from the version.
	return fChangedWithoutVersion && _SongDiffersFromVersion();
}

// #pragma mark - saving

status_t EditorWindow::SaveComposition(const char* path)
{
	// The saved song is a version of the history: a later undo goes back to it, never past
	// a change no version held.
	_KeepChangeWithoutVersion();
	if (!LockSong())
		return P_ERROR;
	if (fComposition == nullptr) {
		UnlockSong();
		return P_ERROR;
	}
	const std::string previous =
		fComposition->FilePath() != nullptr ? fComposition->FilePath() : "";
	const std::string target = path != nullptr ? path : previous;
	if (target.empty()) {
		UnlockSong();
		return P_BAD_VALUE;
	}
	status_t status = fComposition->Save(target.c_str());
	if (status == P_OK) {
		fComposition->SetFilePath(target.c_str());
		// The versions follow the composition to its file, so that undo and recovery go on.
		const std::string from = fRecoveryPath[0] != '\0' ? std::string(fRecoveryPath) : previous;
		if (!from.empty() && from != target) {
			History& history = TheHistory();
			history.Flush(true);
			history.Close();
			const std::string fromFolder = HistoryFolderOf(from);
			const std::string toFolder = HistoryFolderOf(target);
			RemoveHistoryFolder(toFolder);
			(void)PlatRename(fromFolder.c_str(), toFolder.c_str());
			history.Open(target.c_str());
			if (history.CountVersions() == 0)
				(void)history.StoreComposition("Composition saved", fComposition);
			history.Flush(false);
		} else if (from.empty())
			TheHistory().Reopen(target.c_str());
		if (fRecoveryPath[0] != '\0') {
			RemoveFileAndHistory(fRecoveryPath);
			fRecoveryPath[0] = '\0';
		}
		_MarkSaved();
	}
	UnlockSong();
	if (status == P_OK)
		UpdateTitle();
	return status;
}

void EditorWindow::RemoveFileAndHistory(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return;
	RemoveHistoryFolder(HistoryFolderOf(path));
	(void)PlatRemoveFile(PlatToSystemPath(path).c_str());
}

void EditorWindow::UpdateTitle()
{
	if (fWindow == nullptr)
		return;
	char title[320];
	{
		PAutoLocker locker(fSongLock.get());
		snprintf(title, sizeof(title), "%s - %s %s",
			fComposition != nullptr ? fComposition->Name() : kUntitledName, kProductName,
			kProductVersion);
	}
	fWindow->SetTitle(title);
}

void EditorWindow::RefreshOverview()
{
	if (fWindow == nullptr || fOverview == nullptr || !fWindow->LockHierarchy())
		return;
	if (LockSong()) {
		fOverview->Refresh(fComposition);
		UnlockSong();
	}
	fWindow->UnlockHierarchy();
}

// #pragma mark - opening and recovering

void EditorWindow::_OpenComposition(bool skipRecovery)
{
	const char* marker = TheHistory().ReadLastSession();
	const std::string crashed = marker != nullptr ? marker : "";
	if (!crashed.empty() && !skipRecovery) {
		_RecoverSession(crashed.c_str());
		return;
	}
	if (!skipRecovery)
		SetSplashText("Loading last session...");
	Composition* composition = nullptr;
	const char* last = fSettings != nullptr && fPrefs.open_last > 0 && !skipRecovery
		? fSettings->GetString("lastsession", nullptr)
		: nullptr;
	if (last != nullptr && last[0] != '\0') {
		const std::string path = last;
		composition = new Composition();
		if (composition->Load(path.c_str()) == P_OK) {
			fComposition = composition;
			TheHistory().Open(path.c_str());
			if (VstHost::Existing() == nullptr)
				fReadBeforePluginsPath = path;
		} else {
			delete composition;
			composition = nullptr;
		}
	}
	if (composition == nullptr) {
		fComposition = NewComposition();
		StartUntitledHistory();
	}
	_MarkSaved();
}

void EditorWindow::_RecoverSession(const char* path)
{
	SetSplashText("Recovering last session...");
	SnoozeMicroseconds(kBeforeRecovery);
	const std::string file = path;
	Composition* loaded = new Composition();
	if (loaded->Load(file.c_str()) != P_OK) {
		delete loaded;
		fComposition = NewComposition();
		StartUntitledHistory();
		_MarkSaved();
		SetSplashText("Recovery not successful!");
		SnoozeMicroseconds(kAfterRecovery);
		return;
	}
	History& history = TheHistory();
	history.Open(file.c_str());
	// The newest version is the last edit that reached the disk; each read goes into a fresh
	// composition, so a damaged version leaves nothing half-read.
	const char* result = "Recovery successful!";
	Composition* recovered = new Composition();
	int32 version = history.LastVersionID();
	if (version < 1 || history.GoToVersion(version, recovered) != P_OK) {
		delete recovered;
		recovered = new Composition();
		result = "Recovery successful.";
		version = history.CurrentVersionID();
		if (version < 1 || history.GoToVersion(version, recovered) != P_OK) {
			delete recovered;
			recovered = nullptr;
		}
	}
	if (recovered != nullptr) {
		delete loaded;
		loaded = recovered;
	}
	if (VstHost::Existing() == nullptr) {
		fReadBeforePluginsVersion = recovered != nullptr ? version : -1;
		fReadBeforePluginsPath = recovered != nullptr ? std::string() : file;
	}
	if (IsRecoveryPath(file.c_str())) {
		// Untitled work stays untitled; its versions go on beside the recovery file.
		loaded->SetFilePath(nullptr);
		StrCopy(fRecoveryPath, file.c_str(), sizeof(fRecoveryPath));
	} else
		loaded->SetFilePath(file.c_str());
	fComposition = loaded;
	// Nothing recovered is on disk in the composition's file: the quit asks.
	fSavedVersionID = kNoSavedVersion;
	fSavedLastVersionID = history.LastVersionID();
	SetSplashText(result);
	SnoozeMicroseconds(kAfterRecovery);
}

void EditorWindow::_ReadAgainWithPlugins()
{
	// Kept for the scan: a plug-in first found there is read again then.
	const int32 version = fReadBeforePluginsVersion;
	const std::string path = fReadBeforePluginsPath;
	const VstHost* host = VstHost::Existing();
	if (host == nullptr || host->CountPlugins() == 0 || (version < 1 && path.empty()))
		return;
	if (!LockSong())
		return;
	_InstallReadAgain(version, path);
}

std::string EditorWindow::TakeScannedPlugins()
{
	const int32 startVersion = fReadBeforePluginsVersion;
	const std::string startPath = fReadBeforePluginsPath;
	fReadBeforePluginsVersion = -1;
	fReadBeforePluginsPath.clear();
	const VstHost* host = VstHost::Existing();
	if (host == nullptr || !LockSong())
		return std::string();
	std::string missing;
	bool found = false;
	for (int32 i = 0; fComposition != nullptr && i < fComposition->CountTracks(); i++) {
		const std::string& plugin = fComposition->TrackAt(i)->UnresolvedPlugin();
		if (plugin.empty())
			continue;
		if (host->FindPlugin(plugin.c_str()) >= 0) {
			found = true;
			continue;
		}
		// Each plug-in named once, however many tracks chose it.
		const std::string named = "\"" + plugin + "\"";
		if (missing.find(named) == std::string::npos)
			missing += (missing.empty() ? "" : ", ") + named;
	}
	// The song as it stands now holds the tracks' choices; the version the start read also
	// holds the plug-ins' states.
	const int32 current = TheHistory().CurrentVersionID();
	const int32 version = startVersion >= 1 && startVersion == current ? startVersion : current;
	if (found && (version >= 1 || !startPath.empty()))
		_InstallReadAgain(version, version >= 1 ? std::string() : startPath);
	else
		UnlockSong();
	return missing;
}

void EditorWindow::_InstallReadAgain(int32 version, const std::string& path)
{
	Composition* fresh = new Composition();
	const status_t status =
		version >= 1 ? TheHistory().GoToVersion(version, fresh) : fresh->Load(path.c_str());
	if (status != P_OK || fComposition == nullptr) {
		// The song read first stays.
		UnlockSong();
		delete fresh;
		return;
	}
	fresh->SetFilePath(fComposition->FilePath());
	fresh->DisarmAllTracks();
	InstallComposition(fresh);
}

void EditorWindow::StartUntitledHistory()
{
	_StartUntitledHistory(fComposition);
}

void EditorWindow::_StartUntitledHistory(Composition* composition)
{
	History& history = TheHistory();
	fRecoveryPath[0] = '\0';
	// A fresh recovery file: an earlier one may hold work not saved elsewhere.
	char path[sizeof(fRecoveryPath)];
	for (int32 n = 1; n <= kMaxRecoveryFiles; n++) {
		const int length = n == 1 ? snprintf(path, sizeof(path), "%s/%s%s", ApplicationFolder(),
							   kRecoveryName, kCompositionExtension)
								  : snprintf(path, sizeof(path), "%s/%s %d%s", ApplicationFolder(),
									  kRecoveryName, (int)n, kCompositionExtension);
		// A name cut to fit would be another file's.
		if (length < 0 || (size_t)length >= sizeof(path))
			break;
		const std::string system = PlatToSystemPath(path);
		if (PlatLinkKindOf(system.c_str()) == kPlatNoEntry
			&& PlatLinkKindOf(HistoryFolderOf(path).c_str()) == kPlatNoEntry) {
			StrCopy(fRecoveryPath, path, sizeof(fRecoveryPath));
			break;
		}
	}
	PAutoLocker locker(fSongLock.get());
	if (fRecoveryPath[0] != '\0' && composition != nullptr
		&& composition->Save(fRecoveryPath) == P_OK)
		history.Open(fRecoveryPath);
	else {
		// Without a recovery file the versions are kept in memory only.
		fRecoveryPath[0] = '\0';
		history.Open(nullptr);
	}
	if (composition != nullptr)
		(void)history.StoreComposition("Project created", composition);
	history.Flush(false);
}
