// The plug-in library as a Linux host keeps it: the standard plug-in folders are its folders. The
// host and the instruments registered by earlier starts are ready before anything plays; the
// folders are scanned on a thread of their own once the window is up, and what the scan found
// new is registered on the window's looper: its instruments reach every instrument menu, an
// effect or a broken file is left out with a line on the log saying why.
#include "EditorLibraries.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/PList.h"
#include "framework/PMessage.h"
#include "framework/PPreferenceFile.h"
#include "framework/PStringUtils.h"
#include "music/InstrumentDB.h"
#include "playback/AudioRenderer.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"
#include "playback/VstLibrary.h"
#include "ui/core/UIWindow.h"

#include "EditorWindow.h"
#include "PluginLibrary.h"

namespace {

constexpr const char* kPluginsKey = "vstiplugins";
constexpr const char* kLibraryKey = "vstilibrary";

std::vector<std::string> LibraryFolders()
{
	PList list;
	VstHost::DefaultFolders(&list);
	std::vector<std::string> folders;
	for (int32 i = 0; i < list.CountItems(); i++) {
		folders.push_back(static_cast<const char*>(list.ItemAt(i)));
		free(list.ItemAt(i));
	}
	return folders;
}

bool InFolders(const std::vector<std::string>& folders, const std::string& path)
{
	for (const std::string& folder : folders) {
		if (path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0
			&& path[folder.size()] == '/')
			return true;
	}
	return false;
}

// Its instruments leave the database, the plug-in the registry.
void Unregister(VstHost* host, const std::string& path)
{
	if (gInstrumentDB != nullptr)
		gInstrumentDB->RemoveInstrumentsOfSource(GetFileNamePart(path.c_str()));
	host->RemovePluginByName(path.c_str());
}

}  // namespace

// The registry with the plug-ins earlier starts registered, their instruments in the database
// and the plug-in processing in the engine: before the previews and a composition named at the
// start load. The song recovered or reopened earlier in the start is read again after it.
void EditorLibraries::StartPluginHost()
{
	PPreferenceFile* settings = fEditor.Settings();
	PMessage plugins;
	const bool listed = settings != nullptr && settings->FindMessage(kPluginsKey, &plugins) == P_OK;
	VstHost* host = VstHost::Instance(listed ? &plugins : nullptr);
	if (host == nullptr)
		return;
	// After an earlier editor ended, the host's threads start again.
	(void)host->Start();
	host->AttachToEngine(fEditor.AudioEngine());
	// The window is up by now: its thread may be reading the instruments (a song it opens)
	// while the plug-ins' instruments join the database.
	UIWindow* window = fEditor.Window();
	const bool locked = window != nullptr && window->Lock();
	host->RegisterInstrumentFiles();
	if (locked)
		window->Unlock();
}

void EditorLibraries::StartPluginLibrary()
{
	PPreferenceFile* settings = fEditor.Settings();
	UIWindow* window = fEditor.Window();
	if (window == nullptr || gInstrumentDB == nullptr || gInstrumentDB->GetFolder() == nullptr)
		return;
	if (fPluginLibrary == nullptr)
		fPluginLibrary = std::make_unique<PluginLibrary>(window);
	PMessage remembered;
	const bool stored =
		settings != nullptr && settings->FindMessage(kLibraryKey, &remembered) == P_OK;
	if (fPluginLibrary->Start(LibraryFolders(), stored ? &remembered : nullptr,
			gInstrumentDB->GetFolder())
		!= P_OK)
		return;
	_SetPluginStatus("Plug-ins: looking through the plug-in folders...");
	fEditor.UpdateSoundStatus();
}

std::string EditorLibraries::PluginStatus() const
{
	std::lock_guard<std::mutex> hold(fPluginStatusLock);
	return fPluginStatus;
}

void EditorLibraries::_SetPluginStatus(const char* text)
{
	std::lock_guard<std::mutex> hold(fPluginStatusLock);
	fPluginStatus = text;
}

// 'VSlr': what the scan found becomes the registry, the database and the menus.
void EditorLibraries::_TakePluginLibrary()
{
	PPreferenceFile* settings = fEditor.Settings();
	VstHost* host = VstHost::Existing();
	VstLibrary library;
	if (fPluginLibrary == nullptr || host == nullptr || !fPluginLibrary->TakeResult(&library))
		return;
	bool changed = false;
	int32 effects = 0;
	int32 broken = 0;
	for (const VstLibraryFile& file : library.Files()) {
		const char* path = file.path.c_str();
		const bool registered = host->FindPlugin(path) >= 0;
		if (file.probed)
			changed = true;
		if (file.instrument) {
			if (!registered)
				(void)host->RegisterProbed(path, file.name.c_str(), file.info.c_str());
			// A changed file may name other programs: its instruments are read anew.
			if (registered && file.probed && gInstrumentDB != nullptr)
				gInstrumentDB->RemoveInstrumentsOfSource(GetFileNamePart(path));
			if ((!registered || file.probed) && gInstrumentDB != nullptr)
				(void)gInstrumentDB->ImportInstrumentFile(path, false);
			continue;
		}
		if (file.status == kVstStatusIsEffect)
			effects++;
		else
			broken++;
		if (file.probed)
			fprintf(stderr, "melvanta: plug-in left out: %s\n",
				VstLibrary::LeftOutReason(file).c_str());
		if (registered)
			Unregister(host, file.path);
	}
	// A registered plug-in of the library's folders whose file has gone goes with it.
	for (int32 i = host->CountPlugins() - 1; i >= 0; i--) {
		const std::string path(host->RegisteredPathAt(i));
		bool found = false;
		for (const VstLibraryFile& file : library.Files())
			found = found || file.path == path;
		if (!found && InFolders(fPluginLibrary->Folders(), path)) {
			Unregister(host, path);
			changed = true;
		}
	}
	if (gInstrumentDB != nullptr)
		gInstrumentDB->RefreshViews();
	fEditor.RefreshInstrumentMenus();
	BuildPluginList();
	if (settings != nullptr) {
		PMessage remembered;
		library.WriteRemembered(&remembered);
		settings->SetMessage(kLibraryKey, &remembered, true);
	}
	if (changed)
		fEditor.SavePreferencesNow();

	// The song's tracks get the plug-ins first found now; those found nowhere are named.
	const std::string missing = fEditor.TakeScannedPlugins();

	const int32 instruments = library.CountInstruments();
	char leftOut[96] = "";
	if (effects > 0 && broken > 0)
		snprintf(leftOut, sizeof(leftOut), ", %d effect%s and %d broken file%s left out",
			(int)effects, effects == 1 ? "" : "s", (int)broken, broken == 1 ? "" : "s");
	else if (effects + broken > 0)
		snprintf(leftOut, sizeof(leftOut), ", %d %s%s left out", (int)(effects + broken),
			effects > 0 ? "effect" : "broken file", effects + broken == 1 ? "" : "s");
	char ready[160];
	snprintf(ready, sizeof(ready), "Plug-ins ready: %d instrument%s%s", (int)instruments,
		instruments == 1 ? "" : "s", leftOut);
	_SetPluginStatus(ready);
	fEditor.UpdateSoundStatus();
	if (!missing.empty()) {
		// Told once, in the status line's own words; the tracks keep their choice.
		char text[sizeof(ready)];
		snprintf(text, sizeof(text), "Plug-in not in the plug-in folders: %s", missing.c_str());
		fEditor.SetStatusText(kStatusError, text);
		fprintf(stderr, "melvanta: %s\n", text);
	}
}

void EditorLibraries::StopPluginLibrary()
{
	// The window's handlers look for the library under its looper lock, so it is taken from them
	// under that lock and nowhere else while the looper runs; its scan ends outside it, since
	// the scan posts to the window.
	std::unique_ptr<PluginLibrary> library;
	UIWindow* window = fEditor.Window();
	if (window != nullptr && window->Lock()) {
		library = std::move(fPluginLibrary);
		window->Unlock();
	} else {
		library = std::move(fPluginLibrary);
	}
	library.reset();
}
