// The editor's settings: writing them back and the list of recent compositions.
#include "EditorWindow.h"

#include <cstring>
#include <ctime>

#include <strings.h>

#include "app/phraseeditor/PhraseEditorPanel.h"
#include "framework/PMessage.h"
#include "framework/PPreferenceFile.h"
#include "framework/PStringUtils.h"
#include "platform/PlatJackPatch.h"
#include "playback/SoundFontManager.h"
#include "playback/VstHost.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

namespace {

// One message under this key holds the strings "name" and "path" and the number "date"; values
// with the same index make up one entry.
constexpr const char* kRecentKey = "lastcomps";
constexpr int32 kMaxRecentCompositions = 20;

}  // namespace

// Only fills the settings object; SavePreferencesNow() also has it written out. Without settings
// nothing is gathered.
void EditorWindow::SavePreferences()
{
	if (fSettings == nullptr)
		return;
	{
		std::lock_guard<std::mutex> hold(fPrefsLock);
		StrCopy(fPrefs.lastver, kProductVersion, sizeof(fPrefs.lastver));
	}
	// The palette's own changes first: the table then writes the same values.
	_SaveChordPaletteSettings();
	if (fPhraseEditor != nullptr) {
		std::lock_guard<std::mutex> hold(fPrefsLock);
		const PhraseEditorSettings& panel = fPhraseEditor->Settings();
		fPrefs.pesnap = panel.snapTicks;
		fPrefs.pegrid = panel.gridTicks;
		fPrefs.pebeatwidthoption = panel.beatWidthOption;
		fPrefs.penoteheightoption = panel.noteHeightOption;
		fPrefs.pe_show_parameters = panel.showNoteParameters;
		fPrefs.pe_auto_extend_phrase = panel.autoExtendPhrase;
		fPrefs.pe_color_notes = panel.colorNotes;
		fPrefs.pe_show_all_keyboard_notes = panel.showAllKeyboardNotes;
		fPrefs.pe_shade_chord_notes = panel.shadeChordNotes;
		fPrefs.pe_shade_scale_notes = panel.shadeScaleNotes;
		fPrefs.pe_algo = panel.noteMappingMode;
		fPrefs.pe_play_n_times_option = panel.previewRepeatCount;
		fPrefs.pe_previewchd = panel.previewOnChordSelection;
		fPrefs.pe_repeatphr = panel.repeatPreview;
	}
	// Runs after the panel's values are copied into fPrefs; earlier, it would store the panel's
	// previous ones.
	WritePreferences(fPrefs, fSettings);
	if (PlatJackPatch::Shared().IsKnown())
		fSettings->SetString(kJackPatchKey, PlatJackPatch::Shared().Text().c_str(), true);
	fSettings->SetInt32("firsttime", 0, true);
	fSettings->SetInt32("firsttimeV2", 0, true);

	PMessage recent;
	for (int32 i = 0; i < fRecent.CountItems(); i++) {
		const RecentComposition* entry = (const RecentComposition*)fRecent.ItemAt(i);
		recent.AddString("name", entry->name);
		recent.AddString("path", entry->path);
		// The day is packed into one decimal number: year 2000, month 3, day 7 give 20000307.
		// _ReadRecentCompositions() takes it apart the same way.
		recent.AddInt32("date", entry->year * 10000 + entry->month * 100 + entry->day);
	}
	fSettings->SetMessage(kRecentKey, &recent, true);

	if (fWindow != nullptr) {
		PMessage theme;
		if (WriteWindowTheme(fWindow, &theme) == P_OK)
			fSettings->SetMessage("uisettings", &theme, true);
	}
	// The plug-in registry, which the plug-in library commands change.
	if (VstHost* host = VstHost::Existing()) {
		PMessage plugins;
		host->SavePluginList(&plugins);
		fSettings->SetMessage("vstiplugins", &plugins, true);
	}
	// Until the instruments are attached the bank list is left out, so this save does not replace
	// the stored one.
	if (fInstrumentsAttached) {
		PMessage banks;
		SoundFontManager::Instance()->SaveToPrefs(&banks);
		fSettings->SetMessage("soundfonts", &banks, true);
	}
}

void EditorWindow::SavePreferencesNow()
{
	SavePreferences();
	if (fSettings != nullptr && fSettings->Save() != P_OK)
		ShowErrorPopup("The settings could not be written.");
}

// Replaces the list in memory with the stored one. With no settings or no stored list it ends up
// empty.
void EditorWindow::_ReadRecentCompositions()
{
	// The list holds untyped pointers that this class owns, so each entry is deleted through its
	// real type before the list is emptied.
	for (int32 i = 0; i < fRecent.CountItems(); i++)
		delete (RecentComposition*)fRecent.ItemAt(i);
	fRecent.MakeEmpty();
	PMessage recent;
	if (fSettings == nullptr || fSettings->FindMessage(kRecentKey, &recent) != P_OK)
		return;
	const char* name = nullptr;
	const char* path = nullptr;
	// Reading ends at the first index that lacks a name or a path, or after 20 entries. A missing
	// date does not end it: the entry then gets zeros.
	for (int32 i = 0; i < kMaxRecentCompositions && recent.FindString("name", &name, i) == P_OK
		 && recent.FindString("path", &path, i) == P_OK;
		 i++) {
		RecentComposition* entry = new RecentComposition();
		StrCopy(entry->name, name != nullptr ? name : "", sizeof(entry->name));
		StrCopy(entry->path, path != nullptr ? path : "", sizeof(entry->path));
		int32 date = 0;
		(void)recent.FindInt32("date", &date, i);
		// 20000307 / 10000 is 2000; 20000307 / 100 is 200003, whose last two digits give month 3;
		// the remainder by 100 is day 7.
		entry->year = date / 10000;
		entry->month = date / 100 % 100;
		entry->day = date % 100;
		fRecent.AddItem(entry);
	}
}

// Index 0 is the oldest entry. The list keeps ownership, and adding or rereading compositions may
// delete the entry returned.
const RecentComposition* EditorWindow::RecentCompositionAt(int32 index) const
{
	return (const RecentComposition*)fRecent.ItemAt(index);
}

void EditorWindow::AddRecentComposition(const char* name, const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return;
	// Backwards, so that a removal shifts only entries already checked.
	for (int32 i = fRecent.CountItems() - 1; i >= 0; i--) {
		RecentComposition* entry = (RecentComposition*)fRecent.ItemAt(i);
		// Paths that differ only in letter case count as the same composition, which moves to the
		// end with its new name and day.
		if (strcasecmp(entry->path, path) == 0) {
			fRecent.RemoveItemAt(i);
			delete entry;
		}
	}
	RecentComposition* entry = new RecentComposition();
	StrCopy(entry->name, name != nullptr ? name : "", sizeof(entry->name));
	StrCopy(entry->path, path, sizeof(entry->path));
	time_t now = time(nullptr);
	struct tm local;
	if (localtime_r(&now, &local) == nullptr)
		memset(&local, 0, sizeof(local));
	entry->year = local.tm_year + 1900;
	entry->month = local.tm_mon + 1;
	entry->day = local.tm_mday;
	fRecent.AddItem(entry);
	// New entries go to the end, so index 0 is the one to drop: a 21st entry pushes out the
	// oldest.
	while (fRecent.CountItems() > kMaxRecentCompositions)
		delete (RecentComposition*)fRecent.RemoveItemAt(0);
}
