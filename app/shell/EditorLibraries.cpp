// The SoundFont and plug-in libraries of the settings page: one SoundFont or plug-in added
// through a file panel, a folder scanned for them behind a please-wait window, the selected
// ones removed; each keeps an instrument file whose records the instrument database offers.
#include "EditorLibraries.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/controls/PleaseWaitWindow.h"
#include "app/controls/UIVSTiOptionWindow.h"
#include "framework/PApplication.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "playback/SoundFontManager.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIListItem.h"
#include "ui/containers/UIStringItem.h"
#include "ui/core/UIFilePanel.h"
#include "ui/core/UIWindow.h"

#include "App.h"
#include "EditorWindow.h"
#include "PluginLibrary.h"

namespace {

constexpr const char* kSoundFontListName = "SF2list";
constexpr const char* kPluginListName = "VSTlist";
constexpr const char* kSoundFontFilter = "Soundfont Files (*.sf2):*.sf2:All Files:*.*";
constexpr const char* kPluginFilter = "VSTi Plugins (*.so):*.so:All Files:*.*";
constexpr const char* kWaitTitle = "Please Wait";
constexpr float kWaitWidth = 320;
constexpr float kWaitHeight = 64;
constexpr uint32 kWaitColour = 0xFFAABBFF;
constexpr const char* kRequestingPluginText = "Requesting VSTi Plugin Information. Please Wait.";
// Whether the plug-in of that unique id is the one that comes with a support notice.
bool IsNoticePlugin(int32 uniqueID)
{
	return uniqueID == (int32)EditorLibraries::kNoticePluginId;
}

constexpr const char* kPluginNotice =
	"IMPORTANT SUPPORT INFORMATION\n\nTo make sure the Reaktor5 plug-in works without "
	"issues,\nit is strongly advised to turn off DEP for Melvanta:\n\nControl Panel - System - "
	"Advanced - Performance [Settings] - Data Execution Prevention - check \"Turn on DEP for all "
	"programs...\" and add Melvanta executable in list";

PleaseWaitWindow* OpenWaitWindow(const char* text, const char* secondText)
{
	return PleaseWaitWindow::Open(kWaitTitle, text, secondText, kWaitWidth, kWaitHeight,
		kWaitColour);
}

void SoundFontScanProgress(int32 fonts, int32 presets, void* cookie)
{
	PleaseWaitWindow* wait = static_cast<PleaseWaitWindow*>(cookie);
	char text[96];
	if (presets == 0)
		snprintf(text, sizeof(text), "%d soundfonts found", (int)fonts);
	else
		snprintf(text, sizeof(text), "%d presets found in %d soundfonts ", (int)presets,
			(int)fonts);
	wait->SetSecondText(text);
}

void PluginProgress(void* cookie, const char* text)
{
	static_cast<PleaseWaitWindow*>(cookie)->SetSecondText(text);
}

// A reply of a library panel: false when it was cancelled or holds no path.
bool ChosenPath(PMessage* message, const char** path)
{
	return message->GetInt32("result") == 0 && message->FindString("fullpathandfile", path) == P_OK
		&& *path != nullptr && (*path)[0] != '\0';
}

void KeepFolder(PMessage* message, char* folder, size_t size)
{
	const char* directory = nullptr;
	if (message->FindString("paneldirectory", &directory) == P_OK && directory != nullptr
		&& directory[0] != '\0')
		StrCopy(folder, directory, size);
}

// The paths of the selected rows of a list of the window, copied: removing a bank or a plug-in
// frees the text a row points at.
void CollectSelectedPaths(UIWindow* window, const char* listName, std::vector<std::string>* paths)
{
	if (!window->LockHierarchy())
		return;
	UIList* list = dynamic_cast<UIList*>(window->FindElement(listName));
	for (int32 i = 0; list != nullptr && i < list->CountItems(); i++) {
		UIListItem* row = list->ItemAt(i);
		if (row != nullptr && row->IsSelected() && row->Data() != nullptr)
			paths->push_back(static_cast<const char*>(row->Data()));
	}
	window->UnlockHierarchy();
}

// Refills a list of the window with one row per entry, its data the entry's path (kept by the
// caller in paths, which the list's rows point into until the next refill).
void FillList(UIWindow* window, const char* listName, const std::vector<std::string>& rows,
	const std::vector<std::string>& paths)
{
	if (!window->LockHierarchy())
		return;
	if (UIList* list = dynamic_cast<UIList*>(window->FindElement(listName))) {
		list->RemoveAllItems();
		for (size_t i = 0; i < rows.size(); i++) {
			UIStringItem* row = new UIStringItem(rows[i].c_str());
			row->SetData(const_cast<char*>(paths[i].c_str()));
			list->AddItem(row);
		}
		list->Invalidate(false);
	}
	window->UnlockHierarchy();
}

}  // namespace

EditorLibraries::EditorLibraries(EditorWindow& editor) : fEditor(editor)
{
}

EditorLibraries::~EditorLibraries()
{
	ClosePanel();
}

bool EditorLibraries::HandleMessage(PMessage* message)
{
	EditorPreferences& prefs = fEditor.Prefs();
	switch (message->what) {
		case kScanSoundFonts:
			_ShowPanel(kFilePanelFolder, "Select a directory to scan", kSoundFontFilter,
				kSoundFontFolderChosen, prefs.sf2dir);
			return true;
		case kAddSoundFont:
			_ShowPanel(0, "Select a soundfont to add", kSoundFontFilter, kSoundFontChosen,
				prefs.sf2dir);
			return true;
		case kAddPlugin:
		case kAddPluginWithOptions:
			_ShowPanel(0, "Select a VSTi plugin to add", kPluginFilter,
				message->what == kAddPlugin ? kPluginChosen : kPluginWithOptionsChosen,
				prefs.vstidir);
			return true;
		case kScanPlugins:
			_ShowPanel(kFilePanelFolder, "Select a directory to scan", kPluginFilter,
				kPluginFolderChosen, prefs.vstidir);
			return true;
		case kSoundFontFolderChosen:
			_ScanSoundFonts(message);
			return true;
		case kSoundFontChosen:
			_AddSoundFont(message);
			return true;
		case kRemoveSoundFonts:
			_RemoveSoundFonts();
			return true;
		case kPluginChosen:
			_AddPlugin(message);
			return true;
		case kPluginWithOptionsChosen:
			_AddPluginWithOptions(message);
			return true;
		case kPluginFolderChosen:
			_ScanPlugins(message);
			return true;
		case kRemovePlugins:
			_RemovePlugins();
			return true;
		case kPluginLibraryReady:
			_TakePluginLibrary();
			return true;
		default:
			return false;
	}
}

// The panel runs on its own thread and replies to the window. One panel at a time: a new
// request closes one still open; the editor closes the last one before it goes.
void EditorLibraries::_ShowPanel(uint32 mode, const char* title, const char* filter, uint32 reply,
	const char* folder)
{
	UIWindow* window = fEditor.Window();
	ClosePanel();
	PMessage message(reply);
	fPanel.reset(new UIFilePanel(mode, folder, nullptr, title, window, &message, nullptr));
	fPanel->SetFilter(filter);
	fPanel->Show(window);
}

void EditorLibraries::ClosePanel()
{
	if (fPanel == nullptr)
		return;
	fPanel->Close();
	fPanel.reset();
}

// #pragma mark - SoundFonts

void EditorLibraries::_ScanSoundFonts(PMessage* message)
{
	EditorPreferences& prefs = fEditor.Prefs();
	const char* folder = nullptr;
	if (!ChosenPath(message, &folder) || gInstrumentDB == nullptr)
		return;
	StrCopy(prefs.sf2dir, folder, sizeof(prefs.sf2dir));
	PleaseWaitWindow* wait =
		OpenWaitWindow("Scanning Directories for Soundfonts", "Please wait...");
	PList added;
	SoundFontManager* synth = SoundFontManager::Instance();
	(void)synth->ScanAndGenerate(prefs.sf2dir, &added, SoundFontScanProgress, wait);
	wait->SetText("Adding Soundfonts Presets             ");
	for (int32 i = 0; i < added.CountItems(); i++) {
		const char* path = static_cast<const char*>(added.ItemAt(i));
		wait->SetSecondText(GetFileNamePart(path));
		(void)gInstrumentDB->LoadInstrumentFile(path, false);
		delete[] static_cast<const char*>(added.ItemAt(i));
	}
	gInstrumentDB->RefreshViews();
	delete wait;
	BuildSoundFontList();
	fEditor.RefreshInstrumentMenus();
}

void EditorLibraries::_AddSoundFont(PMessage* message)
{
	EditorPreferences& prefs = fEditor.Prefs();
	const char* chosen = nullptr;
	if (!ChosenPath(message, &chosen) || gInstrumentDB == nullptr)
		return;
	const std::string path(chosen);
	KeepFolder(message, prefs.sf2dir, sizeof(prefs.sf2dir));
	if (!_AddSoundFontFile(path.c_str()))
		_RefuseSoundFont(path.c_str());
	BuildSoundFontList();
	fEditor.RefreshInstrumentMenus();
}

// The bank and its instruments; false when the file is no bank that can be read.
bool EditorLibraries::_AddSoundFontFile(const char* path)
{
	SoundFontManager* synth = SoundFontManager::Instance();
	(void)synth->GenerateInstrumentFile(path);
	bool registered = false;
	for (int32 i = 0; !registered && i < synth->CountBanks(); i++) {
		const char* bank = synth->BankPathAt(i);
		registered = bank != nullptr && strcmp(bank, path) == 0;
	}
	if (registered && gInstrumentDB != nullptr)
		(void)gInstrumentDB->LoadInstrumentFile(path, true);
	return registered;
}

void EditorLibraries::_RefuseSoundFont(const char* path)
{
	char text[400];
	snprintf(text, sizeof(text),
		"The SoundFont \"%.255s\" could not be read:\nit is damaged or is no SoundFont.",
		GetFileNamePart(path));
	fEditor.ShowErrorPopup(text);
}

// The SoundFont files and their instrument files stay on disk.
void EditorLibraries::_RemoveSoundFonts()
{
	std::vector<std::string> paths;
	CollectSelectedPaths(fEditor.Window(), kSoundFontListName, &paths);
	SoundFontManager* synth = SoundFontManager::Instance();
	for (const std::string& path : paths) {
		if (gInstrumentDB != nullptr) {
			gInstrumentDB->RemoveSoundFontFile(path.c_str());
			gInstrumentDB->RefreshViews();
		}
		synth->RemoveBank(path.c_str());
	}
	BuildSoundFontList();
	fEditor.RefreshInstrumentMenus();
}

void EditorLibraries::BuildSoundFontList()
{
	SoundFontManager* synth = SoundFontManager::Instance();
	std::vector<std::string> rows;
	fSoundFontRowPaths.clear();
	for (int32 i = 0; i < synth->CountBanks(); i++) {
		const char* path = synth->BankPathAt(i);
		const char* name = synth->BankNameAt(i);
		fSoundFontRowPaths.push_back(path != nullptr ? path : "");
		rows.push_back(std::string(name != nullptr ? name : "") + "\n" + fSoundFontRowPaths.back());
	}
	FillList(fEditor.Window(), kSoundFontListName, rows, fSoundFontRowPaths);
}

// #pragma mark - plug-ins

void EditorLibraries::_AddPlugin(PMessage* message)
{
	EditorPreferences& prefs = fEditor.Prefs();
	const char* path = nullptr;
	VstHost* host = VstHost::Existing();
	if (!ChosenPath(message, &path) || host == nullptr)
		return;
	KeepFolder(message, prefs.vstidir, sizeof(prefs.vstidir));
	PleaseWaitWindow* wait = OpenWaitWindow(kRequestingPluginText, GetFileNamePart(path));
	int32 uniqueID = 0;
	(void)host->AddPlugin(path, PluginProgress, wait, &uniqueID);
	if (gInstrumentDB != nullptr)
		(void)gInstrumentDB->ImportInstrumentFile(path, true);
	delete wait;
	if (IsNoticePlugin(uniqueID))
		fEditor.PostAlert(kPluginNotice, nullptr);
	BuildPluginList();
	fEditor.RefreshInstrumentMenus();
	fEditor.SavePreferencesNow();
}

// The options are asked with the window's looper lock given up: the option window is modal
// and only this handler waits for it.
void EditorLibraries::_AddPluginWithOptions(PMessage* message)
{
	UIWindow* window = fEditor.Window();
	EditorPreferences& prefs = fEditor.Prefs();
	const char* path = nullptr;
	VstHost* host = VstHost::Existing();
	if (!ChosenPath(message, &path) || host == nullptr)
		return;
	KeepFolder(message, prefs.vstidir, sizeof(prefs.vstidir));
	const std::string file(path);
	VstPluginOptions options;
	window->Unlock();
	bool added = host->AddPluginWithOptions(file.c_str(), &options);
	if (added) {
		const bool accepted = (new UIVSTiOptionWindow(&options))->Build(window) == 0;
		const int32 uniqueID = options.uniqueID;
		host->FinishAddPluginWithOptions(accepted, &options);
		added = accepted;
		if (accepted && IsNoticePlugin(uniqueID))
			fEditor.PostAlert(kPluginNotice, nullptr);
	} else
		fEditor.ShowErrorPopup("VSTi plug-in load error!");
	(void)window->Lock();
	if (!added)
		return;
	if (gInstrumentDB != nullptr)
		(void)gInstrumentDB->ImportInstrumentFile(file.c_str(), true);
	BuildPluginList();
	fEditor.RefreshInstrumentMenus();
	fEditor.SavePreferencesNow();
}

// Every ".so" file two levels down is probed in a child process first: effects and files that
// do not load as an instrument are left out without a word, and none of them is ever loaded
// into this process.
void EditorLibraries::_ScanPlugins(PMessage* message)
{
	EditorPreferences& prefs = fEditor.Prefs();
	const char* folder = nullptr;
	VstHost* host = VstHost::Existing();
	if (!ChosenPath(message, &folder) || host == nullptr)
		return;
	StrCopy(prefs.vstidir, folder, sizeof(prefs.vstidir));
	PleaseWaitWindow* wait =
		OpenWaitWindow("Scanning Directories for VSTi Plugins", "Please wait...");
	host->ClearPluginList();
	host->ScanDirectory(prefs.vstidir, kVstScanDepth);
	wait->SetText(kRequestingPluginText);
	for (int32 i = 0; host->PluginPathAt(i) != nullptr; i++) {
		const std::string path(host->PluginPathAt(i));
		wait->SetSecondText(GetFileNamePart(path.c_str()));
		VstProbeResult probe;
		if (host->FindPlugin(path.c_str()) < 0
			&& (VstHost::ProbeInChild(path.c_str(), &probe) != kVstStatusLoaded
				|| !probe.isInstrument))
			continue;
		(void)host->AddProbedPlugin(path.c_str(), PluginProgress, wait, nullptr);
		if (gInstrumentDB != nullptr)
			(void)gInstrumentDB->ImportInstrumentFile(path.c_str(), true);
	}
	delete wait;
	BuildPluginList();
	fEditor.RefreshInstrumentMenus();
	fEditor.SavePreferencesNow();
}

void EditorLibraries::_RemovePlugins()
{
	std::vector<std::string> paths;
	CollectSelectedPaths(fEditor.Window(), kPluginListName, &paths);
	VstHost* host = VstHost::Existing();
	for (const std::string& path : paths) {
		if (gInstrumentDB != nullptr)
			gInstrumentDB->RemoveInstrumentsOfSource(GetFileNamePart(path.c_str()));
		if (host != nullptr)
			host->RemovePluginByName(path.c_str());
	}
	if (gInstrumentDB != nullptr)
		gInstrumentDB->RefreshViews();
	BuildPluginList();
	fEditor.RefreshInstrumentMenus();
	fEditor.SavePreferencesNow();
}

void EditorLibraries::BuildPluginList()
{
	VstHost* host = VstHost::Existing();
	std::vector<std::string> rows;
	fPluginRowPaths.clear();
	for (int32 i = 0; host != nullptr && i < host->CountPlugins(); i++) {
		const char* path = host->RegisteredPathAt(i);
		const char* name = host->RegisteredNameAt(i);
		const char* info = host->RegisteredInfoAt(i);
		fPluginRowPaths.push_back(path != nullptr ? path : "");
		rows.push_back(
			std::string(name != nullptr ? name : "") + "\n" + (info != nullptr ? info : ""));
	}
	FillList(fEditor.Window(), kPluginListName, rows, fPluginRowPaths);
}
