// The editor window's answers to the inspectors.
#include "EditorInspectorHost.h"

#include "app/browser/DatabaseView.h"
#include "app/browser/UIDBLayer.h"
#include "app/controls/EditorCodes.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "app/inspectors/UITrackInspector.h"
#include "app/songeditor/SongEditorContext.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "phrases/PlacedPhrase.h"
#include "ui/core/UIInputEvent.h"
#include "ui/core/UIWindow.h"

#include "EditorWindow.h"

namespace {

// The payload of the first selected record of the named browser's list, null for none. Its rows
// are selected by presses and keys under the window's looper lock, which the caller holds: the
// read takes no lock of its own, so that a command may ask with the song lock held.
void* FirstSelectedPayload(EditorWindow* editor, const char* browser)
{
	Context* root = editor->RootContext();
	UIDBLayer* layer =
		root != nullptr ? dynamic_cast<UIDBLayer*>(root->FindChildByName(browser)) : nullptr;
	if (layer == nullptr || layer->View() == nullptr)
		return nullptr;
	DBRecord* record = SelectedRecord(layer->View(), 0);
	return record != nullptr ? record->fPayload : nullptr;
}

}  // namespace

int32 EditorInspectorHost::TimelinePosition()
{
	return fEditor->PlayCursorTick();
}

void EditorInspectorHost::SetTimelinePosition(int32 tick)
{
	// The play cursor is the song view's.
	if (SongView* view = fEditor->GetSongView())
		view->SetTimelinePosition(tick, false, false);
}

void EditorInspectorHost::SetTimelineRegion(int32 start, int32 end)
{
	fEditor->SetTransportRegion(true, start, end);
	if (Context* root = fEditor->RootContext())
		root->PublishEvent(kTimelineRangeChanged, nullptr, nullptr, 0, nullptr, true);
}

void EditorInspectorHost::BroadcastPhraseSelection(PhraseEditorElement* editor)
{
	PMessage data(kPhraseSelectionData);
	data.AddPointer("editor", editor);
	if (Context* root = fEditor->RootContext())
		root->PublishEvent(kPhraseSelectionChanged, nullptr, nullptr, 0, &data, true);
}

void EditorInspectorHost::StartPlayback(bool selectionOnly)
{
	if (selectionOnly)
		fEditor->SetTransportSwitches(false, true);
	fEditor->StartPlayback();
}

int32 EditorInspectorHost::SelectedTrackID()
{
	return fEditor->SelectedTrackID();
}

// The target is stored now and the panel asked for from the window's own handler, which places
// the file the user then picks.
void EditorInspectorHost::ImportAudioAt(int32 trackID, int32 tick)
{
	{
		SongRead read;
		Composition* song = read.Song();
		fEditor->SetAudioImportTarget(song != nullptr ? song->FindTrackByID(trackID) : nullptr,
			tick);
	}
	(void)fEditor->Window()->PostWhat(EditorWindow::kAskForAudioFile);
}

// The song view fits its lanes to what it shows, animated, on this thread; the inspected track
// is the one the song holds under that ID.
void EditorInspectorHost::ZoomLanes(uint32 code, int32 trackID)
{
	SongView* view = fEditor->GetSongView();
	if (view == nullptr)
		return;
	Track* track = nullptr;
	if (code == kZoomOutAllButSelection || code == kZoomSelectionToWorkspace) {
		SongRead read;
		track = read.IsLocked() ? read.Song()->FindTrackByID(trackID) : nullptr;
		if (track == nullptr)
			return;
	}
	switch (code) {
		case kZoomAllTracksToWorkspace:
			view->ZoomAllLanesToWorkspace();
			break;
		case kZoomOutAllTracks:
			view->ZoomOutAllLanes();
			break;
		case kZoomOutAllButSelection:
			view->ZoomOutAllExceptTrack(track);
			break;
		case kZoomSelectionToWorkspace:
			view->ZoomTrackToWorkspace(track);
			break;
		default:
			break;
	}
}

void EditorInspectorHost::ShowProgressionInBrowser(const char* name, const char* group)
{
	Context* root = fEditor->RootContext();
	UIDBLayer* layer = root != nullptr
		? dynamic_cast<UIDBLayer*>(root->FindChildByName("ProgressionDB"))
		: nullptr;
	if (layer == nullptr || name == nullptr)
		return;
	// Opened as its button opens it, unless it is open already.
	PMessage open(kBrowserOpen);
	open.AddPointer("window", fEditor->Window());
	open.AddPoint("position", PPoint(0, 100));
	UIAddButtonsField(&open, UIMouseButton::kPrimary);
	(void)layer->PostMessage(&open, false);
	if (layer->View() != nullptr)
		(void)SelectRecordByName(layer->View(), name, group, true);
}

bool EditorInspectorHost::InNoteMode()
{
	SongView* view = fEditor->GetSongView();
	return view != nullptr && view->EditMode() == kSongModeNotes;
}

void EditorInspectorHost::RememberControllerLane(const MIDIController* lane)
{
	fEditor->RememberControllerLane(lane);
}

void EditorInspectorHost::RememberTrackVariation(const Modificator* variation)
{
	fEditor->RememberTrackVariation(variation);
}

const Phrase* EditorInspectorHost::SelectedBrowserPhrase()
{
	return static_cast<const Phrase*>(FirstSelectedPayload(fEditor, "PhraseDB"));
}

const Instrument* EditorInspectorHost::SelectedBrowserInstrument()
{
	return static_cast<const Instrument*>(FirstSelectedPayload(fEditor, "InstrumentDB"));
}

RTSongRenderer* EditorInspectorHost::SongPlayer()
{
	return fEditor->SongPlayer();
}

void EditorInspectorHost::SetLastComposer(const char* composer)
{
	if (composer != nullptr)
		StrCopy(fEditor->Prefs().last_comp, composer, sizeof(fEditor->Prefs().last_comp));
}

void EditorInspectorHost::EditPhraseCopy(const PlacedPhrase* placement)
{
	// The song lock is held here, and the page takes the window's tree lock, which comes first:
	// the notes are copied now and loaded once the lock is let go.
	if (placement != nullptr)
		fEditor->PostPhraseCopy(*placement->GetRendered(),
			const_cast<PlacedPhrase*>(placement)->GetLength());
}

void EditorInspectorHost::SavePhraseToBrowser(const PlacedPhrase* placement)
{
	// The song lock is held, and storing the record refreshes the browser's view, which takes
	// the window's tree lock first: the phrase is copied now and stored once the lock is let go.
	if (placement != nullptr)
		fEditor->PostPhraseToBrowser(*placement->GetPhrase());
}

void EditorInspectorHost::DeselectAllNotes()
{
	if (SongEditorContext* songEditor = fEditor->SongEditor())
		(void)songEditor->DeselectAllNotes(nullptr);
}

void EditorInspectorHost::RebuildMixerInstanceRows()
{
	fEditor->RebuildMixerInstanceRows();
}
