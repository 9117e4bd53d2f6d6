// The main window's single-key shortcuts, the selection's delete and deselect, the random
// variations of the selected phrases, and the lists of variations and recent compositions.
#include "EditorWindow.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "app/chordpalette/ChordPalette.h"
#include "app/chordpalette/PaletteMessages.h"
#include "app/controls/EditorCodes.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "app/inspectors/UIPhraseInspector.h"
#include "app/inspectors/UITrackInspector.h"
#include "app/panels/UIInspector.h"
#include "app/songeditor/SongEditorContext.h"
#include "app/songeditor/SongEditorWindow.h"
#include "app/songeditor/SongNoteEdits.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/DatabaseRegistry.h"
#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/ProgramRandom.h"
#include "playback/RTSongRenderer.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UIURLString.h"
#include "ui/core/UILayer.h"
#include "ui/core/UIWindow.h"

#include "EditorCommands.h"

namespace {

constexpr int32 kKeyHome = 1;
constexpr int32 kKeyBackspace = 8;
constexpr int32 kKeyTab = 9;
constexpr int32 kKeyEnter = 10;
constexpr int32 kKeyReturn = 13;
constexpr int32 kKeyEscape = 27;
constexpr int32 kKeySpace = 32;
constexpr int32 kKeyDelete = 127;
constexpr int32 kKeyF1 = 4097;
constexpr int32 kKeyF4 = 4100;

struct ContextKey {
	int32 key;
	const char* context;
	uint32 what;
};

// The keys that only pass a command on to an inspector.
const ContextKey kContextKeys[] = {
	{'-', "Track", kZoomOutAllTracks},
	{189, "Track", kZoomOutAllTracks},
	{'+', "Track", kZoomAllTracksToWorkspace},
	{187, "Track", kZoomAllTracksToWorkspace},
	{'*', "Track", kZoomOutAllButSelection},
	{'8', "Track", kZoomOutAllButSelection},
	{'/', "Track", kZoomSelectionToWorkspace},
	{191, "Track", kZoomSelectionToWorkspace},
	{'A', "Track", kAddMidiTrack},
	{'U', "Track", kAddAudioTrack},
	{'H', "Track", kFillWithMasterTrackChords},
	{'M', "Track", kFillWithMetronomeClicks},
	{'C', "Phrase", kCopyPhrases},
	{'X', "Phrase", kCutPhrases},
	{'V', "Phrase", kPastePhrases},
	{'B', "Phrase", kPastePhrasesToSelectedTrack},
	{'I', "Phrase", kInsertBrowserPhrase},
	{'0', "Phrase", kConvertSelectionToAbsolute},
	{'1', "Phrase", kConvertSelectionToRelative1},
	{'2', "Phrase", kConvertSelectionToRelative2},
	{'3', "Phrase", kConvertSelectionToRelative3},
	{'4', "Phrase", kConvertSelectionToRelative4},
};

// r: 0 <= r <= 1 from the program's generator.
float RandomFraction()
{
	return (float)((double)(Random() & 0x7FFF) / 32767.0);
}

int32 RandomIndex(int32 count)
{
	const int32 index = (int32)(RandomFraction() * (float)count);
	return index < count - 1 ? index : count - 1;
}

}  // namespace

void EditorWindow::HandleKeyDown(const UIKeyEvent& event)
{
	const int32 key = event.key;
	// The open mode menu takes its keys first.
	if (fSongEditor != nullptr && fSongEditor->HandleModeMenuKey(key))
		return;
	for (const ContextKey& entry : kContextKeys) {
		if (entry.key != key)
			continue;
		Context* target =
			fRootContext != nullptr ? fRootContext->FindChildByName(entry.context) : nullptr;
		if (target != nullptr)
			(void)target->PostWhat(entry.what, false);
		return;
	}
	// The transport's codes go to its inspector, or are answered here while it has none.
	Context* transport =
		fRootContext != nullptr ? fRootContext->FindChildByName("Transport") : nullptr;
	auto toTransport = [&](uint32 what) {
		if (transport != nullptr)
			(void)transport->PostWhat(what, false);
		else if (fWindow != nullptr)
			(void)fWindow->PostWhat(what);
	};
	switch (key) {
		case 'Z':
			(void)fWindow->PostWhat(kHistoryUndo);
			break;
		case 'Y':
			(void)fWindow->PostWhat(kHistoryRedo);
			break;
		case 'S':
			SaveModifiedDatabases();
			(void)fWindow->PostWhat(event.Shift() ? kSaveCompositionAs : kSaveComposition);
			break;
		case 'E':
			(void)fWindow->PostWhat(kExportMidi);
			break;
		case kKeySpace:
			if (IsPlaying())
				toTransport(kTransportStop);
			else {
				// The region plays in a loop.
				if (event.Shift() && CurrentSwitches().regionUsable)
					SetTransportSwitches(true, true);
				toTransport(kTransportPlay);
			}
			break;
		case kKeyEnter:
		case kKeyReturn:
		case kKeyHome:
			toTransport(kTransportStop);
			break;
		case kKeyEscape:
			// Panic only once nothing is left open to close.
			if (!_CloseTopmostOnEscape())
				toTransport(kTransportPanic);
			break;
		case 'D':
			_DeselectAll();
			break;
		case 'P':
			// Switches the whole preview on and off, as the preview field's first entry does.
			if (fSongEditor != nullptr) {
				UIMenuField* field = fSongEditor->Controls().previewField;
				if (field != nullptr && field->Menu()->ItemAt(0) != nullptr)
					SongEditor::UpdatePreviewMenu(field, field->Menu()->ItemAt(0));
			}
			break;
		case kKeyDelete:
		case kKeyBackspace:
			_DeleteSelection();
			break;
		case kKeyTab: {
			Context* songEditor =
				fRootContext != nullptr ? fRootContext->FindChildByName("songeditor") : nullptr;
			if (songEditor != nullptr)
				(void)songEditor->PostWhat(kSongEditorTabPressed, false);
			break;
		}
		default:
			if (key >= kKeyF1 && key <= kKeyF4) {
				Context* songEditor =
					fRootContext != nullptr ? fRootContext->FindChildByName("songeditor") : nullptr;
				if (songEditor != nullptr) {
					PMessage mode(kSongEditorModeChange);
					mode.AddInt32("mode", key - kKeyF1);
					(void)songEditor->PostMessage(&mode, false);
				}
			}
			break;
	}
}

bool EditorWindow::_CloseTopmostOnEscape()
{
	UIWindow* palette = ChordPalette::window.load();
	if (palette != nullptr && ChordPalette::state.paletteOpen.load()) {
		(void)palette->PostWhat(kClosePaletteWhat);
		return true;
	}
	if (fWindow == nullptr)
		return false;
	UIHierarchyLocker locker(fWindow);
	for (int32 i = fWindow->CountLayers() - 1; i >= 0; i--) {
		const UILayer* layer = fWindow->LayerAt(i);
		// A panel fading out, or faded out and kept for its next opening, is closed already.
		if (layer == nullptr || layer->element == nullptr || layer->alpha <= 0
			|| layer->alphaChange < 0)
			continue;
		if (auto* close =
				dynamic_cast<UIButton*>(layer->element->FindChild(kPanelCloseButtonName))) {
			close->PressFromKeys();
			return true;
		}
	}
	return false;
}

// #pragma mark - the selection

void EditorWindow::_DeselectAll()
{
	if (!TabShown(kPageComposition))
		return;
	bool changed = false;
	{
		// The selection is no part of the song.
		SongRead read;
		if (!read.IsLocked())
			return;
		for (int32 i = 0; i < read.Song()->CountTracks(); i++) {
			Track* track = read.Song()->TrackAt(i);
			for (int32 j = 0; j < track->CountPhrases(); j++) {
				PlacedPhrase* placement = track->PhraseAt(j);
				if (placement->GetMark() != 0) {
					placement->SetMark(0);
					changed = true;
				}
			}
		}
	}
	// While notes are edited the lanes' notes are deselected too.
	if (fSongEditor != nullptr && fSongView != nullptr && fSongView->EditMode() == kSongModeNotes) {
		changed = SongEditor::DeselectAllNotes(fSongView) || changed;
		fSongEditor->Toolbar()->Update(nullptr, nullptr, -1);
	}
	if (!changed)
		return;
	// The marks are drawn by the view.
	if (fSongView != nullptr)
		fSongView->Invalidate(false);
	if (fRootContext != nullptr)
		fRootContext->PublishEvent(kPhraseSelectionChanged, nullptr, nullptr, 0, nullptr, true);
}

void EditorWindow::_DeleteSelection()
{
	if (!TabShown(kPageComposition))
		return;
	// While notes are edited the key deletes the lanes' selected notes.
	if (fSongEditor != nullptr && fSongView != nullptr && fSongView->EditMode() == kSongModeNotes) {
		fSongEditor->Toolbar()->Update(nullptr, nullptr, -1);
		SongEditor::DeleteSelectedNotes(fSongView);
		(void)SongEditor::DeselectAllNotes(fSongView);
		return;
	}
	int32 deleted = 0;
	ChangeNotice notice(fRootContext.get(), true);
	{
		SongEdit edit;
		if (!edit.IsOpen())
			return;
		// The selection is what the song marks selected, as the view shows it (a press marks a
		// placement and fills no list); a repeat goes with its source.
		std::vector<PlacedPhrase*> marked;
		for (int32 i = 0; i < edit.Song()->CountTracks(); i++) {
			Track* track = edit.Song()->TrackAt(i);
			marked.clear();
			for (int32 j = 0; j < track->CountPhrases(); j++) {
				PlacedPhrase* placement = track->PhraseAt(j);
				if (placement->GetMark() != 0 && placement->RepeatSource() == nullptr)
					marked.push_back(placement);
			}
			for (PlacedPhrase* placement : marked) {
				if (!track->HasPhrase(placement))
					continue;
				(void)track->RemovePhrase(placement, true, true);
				deleted++;
			}
		}
		if (deleted > 0) {
			edit.TellPlayer();
			edit.Tell(kTrackContentsChanged);
			edit.Record("Phrases deleted");
		}
	}
	// The selection's news goes first, the edit's when the notice ends.
	if (deleted > 0 && fRootContext != nullptr)
		fRootContext->PublishEvent(kPhraseSelectionChanged, nullptr, nullptr, 0, nullptr, true);
}

// #pragma mark - random variations

void EditorWindow::ApplyRandomVariations()
{
	ChangeNotice notice(fRootContext.get(), true);
	SongEdit edit;
	if (!edit.IsOpen())
		return;
	const int32 count = fVariationPool.CountItems();
	auto attach = [&](PlacedPhrase* placement, int32 index) {
		const Modificator* variation = (const Modificator*)fVariationPool.ItemAt(index);
		if (variation != nullptr)
			(void)placement->AddVariation(*variation, -1);
	};
	// The placements the song marks selected, as the view shows them (repeat copies go with
	// their source).
	std::vector<PlacedPhrase*> selected;
	for (int32 i = 0; i < edit.Song()->CountTracks(); i++) {
		Track* track = edit.Song()->TrackAt(i);
		selected.clear();
		for (int32 j = 0; j < track->CountPhrases(); j++) {
			PlacedPhrase* placement = track->PhraseAt(j);
			if (placement->GetMark() != 0 && placement->RepeatSource() == nullptr)
				selected.push_back(placement);
		}
		for (PlacedPhrase* placement : selected) {
			placement->ClearVariations();
			if (fPrefs.varia_apply_at_least_one > 0 && count > 0) {
				const int32 first = RandomIndex(count);
				attach(placement, first);
				const float q = RandomFraction();
				int32 second = -1;
				if (fPrefs.varia_allow_multiple > 0 && q < 0.66f && count >= 2) {
					if (count == 2)
						second = 1 - first;
					else {
						second = RandomIndex(count);
						if (second == first)
							second = first - 1 >= 0 ? first - 1 : first + 1;
						second = second < count - 1 ? second : count - 1;
					}
					attach(placement, second);
				}
				if (second >= 0 && q < 0.33f && count >= 3) {
					int32 third = 0;
					if (count == 3) {
						while (third == first || third == second)
							third++;
					} else {
						const int32 steps = 3 + (int32)(RandomFraction() * 31.0f);
						for (int32 n = 0; n < steps; n++) {
							while (third == first || third == second)
								third++;
							if (third >= count)
								third = 0;
							if (++third >= count)
								third = 0;
						}
					}
					attach(placement, third);
				}
			} else if (RandomFraction() > 0.5f && count > 0)
				attach(placement, RandomIndex(count));
			track->InvalidateAll();
		}
	}
	// No version holds the variations drawn: the song is marked changed.
	edit.MarkChanged();
	edit.TellPlayer();
	edit.Tell(kTrackContentsChanged);
	edit.End();
}

void EditorWindow::RefreshVariationPanel()
{
	// The variation panel belongs to the inspectors; its list is refilled by them.
	if (fRootContext != nullptr)
		fRootContext->PublishEvent(kVariationPoolChanged, nullptr, nullptr, 0, nullptr, true);
}

// #pragma mark - recent compositions

void EditorWindow::FillRecentCompositions(PMessage* list)
{
	if (list == nullptr)
		return;
	// Newest first: the entries keep only their day, and the panel's sort by date keeps the
	// order of those of one day.
	for (int32 i = fRecent.CountItems() - 1; i >= 0; i--) {
		const RecentComposition* entry = (const RecentComposition*)fRecent.ItemAt(i);
		struct tm day = {};
		day.tm_year = (int)entry->year - 1900;
		day.tm_mon = (int)entry->month - 1;
		day.tm_mday = (int)entry->day;
		day.tm_hour = 12;
		list->AddString("info", entry->name);
		list->AddInt64("date", (int64)timegm(&day));
		list->AddString("info2", "");
		list->AddString("info3", entry->path);
		list->AddString("path", entry->path);
	}
}

void EditorWindow::RebuildRecentList()
{
	if (fRecentPanel == nullptr || fWindow == nullptr || !fWindow->LockHierarchy())
		return;
	fWindow->EnableUpdates(false, false, false);
	fRecentPanel->RemoveAllChildren(true);
	const int32 count = fRecent.CountItems();
	int32 shown = 0;
	for (int32 i = count - 1; i >= 0 && shown < fPrefs.num_recent; i--, shown++) {
		const RecentComposition* entry = (const RecentComposition*)fRecent.ItemAt(i);
		UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, UI_SIZE_FIXED, 0);
		char date[16];
		snprintf(date, sizeof(date), "%04d-%02d-%02d", (int)entry->year, (int)entry->month,
			(int)entry->day);
		UIString* dateText = new UIString(date, nullptr, kColorOnBase);
		dateText->SetSizing(60, 60, -1, -1, UI_SIZE_FIXED, 0);
		PMessage open(kOpenComposition);
		open.AddString("file", entry->path);
		row->AddChildren(dateText, new UIURLString(entry->name, &open, nullptr, kColorOnBase));
		fRecentPanel->AddChild(row);
	}
	if (count == 0)
		fRecentPanel->AddChild(new UIString("<none>", nullptr, kColorOnBase));
	fWindow->EnableUpdates(true, true, true);
	fWindow->UnlockHierarchy();
}
