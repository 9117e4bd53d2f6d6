// The chord palette and the progression editor in the editor window: the palette's MIDI input and
// song positions, its deliveries, the request that opens it on a section, the progression
// editor's context and page, the palette following the pages, its settings and its end.
#include "EditorWindow.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "app/chordpalette/ChordPalette.h"
#include "app/chordpalette/ChordPaletteSettings.h"
#include "app/chordpalette/PaletteMessages.h"
#include "app/chordpalette/ProgressionEditor.h"
#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "framework/PMessage.h"
#include "ui/containers/UITabGroup.h"
#include "ui/core/UIWindow.h"

namespace {

// The settings the palette keeps and the editor's table mirrors. The palette changes its view
// and its options itself; the other three belong to the editor's settings pages.
struct PaletteSetting {
	int32 EditorPreferences::*editor;
	std::atomic<int32> ChordPaletteSettings::*palette;
	bool paletteChanges;
};

const PaletteSetting kPaletteSettings[] = {
	{&EditorPreferences::CPmode, &ChordPaletteSettings::viewMode, true},
	{&EditorPreferences::chdp_midiin, &ChordPaletteSettings::midiIn, true},
	{&EditorPreferences::chdp_preview, &ChordPaletteSettings::previewMode, true},
	{&EditorPreferences::chdp_color, &ChordPaletteSettings::colorMode, true},
	{&EditorPreferences::chdp_proot, &ChordPaletteSettings::playRootPosition, true},
	{&EditorPreferences::chdp_maxc, &ChordPaletteSettings::maxColumns, true},
	{&EditorPreferences::chdp_maxr, &ChordPaletteSettings::maxRows, true},
	{&EditorPreferences::mupal, &ChordPaletteSettings::moveToCaller, false},
	{&EditorPreferences::enable_help, &ChordPaletteSettings::enableHelp, false},
	{&EditorPreferences::basslowestnote, &ChordPaletteSettings::bassLowestNote, false},
};

}  // namespace

MidiDevices* EditorWindow::MidiInput()
{
	return fMidi;
}

bool EditorWindow::FormatSongPosition(int32 tick, char* out, size_t size)
{
	if (out == nullptr || size == 0)
		return false;
	// The Timeline's primary format as it starts: beats with two decimals, counted from 1.
	snprintf(out, size, "%.2f", 1.0 + HistoryBeats(tick));
	return true;
}

// #pragma mark - the progression editor's page

void EditorWindow::_BuildProgressionEditorPage()
{
	// The context's chord boxes take the palette's deliveries even without a page to show them.
	if (fProgressionEditor == nullptr)
		fProgressionEditor = new ProgressionEditorContext(fRootContext.get());
	const int32 index = fTabGroup != nullptr
		? fTabGroup->IndexOfTab(kEditorPageLabels[kPageProgressionEditor])
		: -1;
	TabRecord* tab = index >= 0 ? fTabGroup->TabAt(index) : nullptr;
	if (tab == nullptr || tab->content == nullptr)
		return;
	// The page reads nothing of the composition.
	tab->content->AddChild(fProgressionEditor->BuildWindow(nullptr));
}

// #pragma mark - messages

bool EditorWindow::_HandleChordPaletteMessage(PMessage* message)
{
	switch (message->what) {
		case kProgressionChordWhat:
			return ProgressionEditorContext::HandlePaletteDelivery(message);
		case kOpenSectionPaletteWhat:
			_OpenChordPaletteOnSection(message);
			return true;
		case kPreparePaletteWhat:
			PrepareChordPaletteWindow();
			return true;
		default:
			// The deliveries to the phrase editor (kPhraseEditorChordWhat) are its page's.
			return false;
	}
}

void EditorWindow::_OpenChordPaletteOnSection(PMessage* message)
{
	PPoint position(-1, -1);
	(void)message->FindPoint("position", &position);
	// The palette is built once, with the song lock free: its window's start waits for the
	// window's threads, and a thread that holds the song lock waits for no window.
	for (int32 pass = 0; pass < 2; pass++) {
		StructureUnit* section = nullptr;
		const bool built = ChordPalette::window.load() != nullptr;
		{
			SongRead read;
			if (!read.IsLocked())
				return;
			section = FindSectionByPath(message, read.Song()->RootUnit());
			// Only posts: the palette takes the section's identity here, under the lock.
			if (section != nullptr && built)
				OpenChordPalette(kPaletteShow | kPaletteTargetSection, position, section, nullptr,
					nullptr, 0, nullptr, nullptr);
		}
		if (section == nullptr || built)
			return;
		BuildChordPaletteWindow();
	}
}

void EditorWindow::_ChordPaletteFollowsPage(int32 index)
{
	switch (index) {
		case kPageProgressionEditor:
			// Retargets the palette; one never shown stays unbuilt and a hidden one hidden.
			OpenChordPalette(kPaletteTargetProgression, PPoint(-1, -1), nullptr, nullptr, nullptr,
				kProgressionChordWhat, nullptr, nullptr);
			break;
		case kPagePhraseEditor:
			RetargetChordPaletteToPhraseEditor(false);
			break;
		default:
			// The composition page has no selected section to follow until the song view
			// keeps one; the other pages have no use for the palette.
			CloseChordPalette();
			break;
	}
}

// #pragma mark - settings and the end

void EditorWindow::_LoadChordPaletteSettings()
{
	LoadChordPaletteSettings(fSettings);
	// The editor's table takes the values as the palette bounded them.
	ChordPaletteSettings& palette = PaletteSettings();
	std::lock_guard<std::mutex> hold(fPrefsLock);
	for (const PaletteSetting& setting : kPaletteSettings)
		fPrefs.*setting.editor = (palette.*setting.palette).load();
}

void EditorWindow::_SaveChordPaletteSettings()
{
	ChordPaletteSettings& palette = PaletteSettings();
	{
		std::lock_guard<std::mutex> hold(fPrefsLock);
		for (const PaletteSetting& setting : kPaletteSettings) {
			if (setting.paletteChanges)
				fPrefs.*setting.editor = (palette.*setting.palette).load();
		}
	}
	SaveChordPaletteSettings(fSettings);
}
