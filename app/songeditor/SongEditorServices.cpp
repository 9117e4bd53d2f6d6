// The song editor's services to the song view.
#include "SongEditorServices.h"

#include "app/chordpalette/PaletteMessages.h"
#include "app/edits/EditorServices.h"
#include "app/edits/InspectorModel.h"
#include "app/edits/SongEdit.h"
#include "app/inspectors/TimeFormats.h"
#include "app/inspectors/UITimelineInspector.h"
#include "app/inspectors/UITransportInspector.h"
#include "app/phraseeditor/PhraseEditorPanel.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PMessage.h"
#include "ui/core/UIWindow.h"

#include "ControllerLane.h"
#include "LaneDrags.h"
#include "ModeToolbar.h"
#include "SongEditorContext.h"
#include "SongNoteEdits.h"

// Answers the song view's questions and requests by passing them on to the song editor's context,
// the timeline and transport inspectors, the editor services or the row drag functions. The two
// inspector pointers are shared state: FindInspectors fills them, and while the timeline pointer
// is null the timeline methods fall back to default formats, to the base class or to false.
// Requests to the editor or its panels are dropped when the receiver is absent. ShownUnit returns
// null for the whole song, so the view cannot tell a missing unit from the root.
StructureUnit* SongEditorServices::ShownUnit(Composition* composition)
{
	StructureUnit* unit = fContext->ActiveUnit();
	// The root is the whole song.
	if (composition == nullptr || unit == nullptr || unit == composition->RootUnit())
		return nullptr;
	return unit;
}

void SongEditorServices::OpenStructureInspector(PPoint point)
{
	fContext->OpenStructureInspectorAt(point);
}

// Sends the request to the window as a message instead of opening the palette here. Without a song
// view or a window there is nowhere to post it, so nothing happens.
void SongEditorServices::OpenSectionChordPalette(StructureUnit* fragment, PPoint screenPoint)
{
	UIWindow* window = fContext->SongView() != nullptr ? fContext->SongView()->Window() : nullptr;
	if (window == nullptr)
		return;
	// Named by its path, which the window's handler follows again under the song lock.
	PMessage request(kOpenSectionPaletteWhat);
	{
		// The song is held for reading only in this block, while the fragment is checked and its
		// path is written. The hold has ended by the time the message is posted.
		SongRead read;
		// The pointer is tested against the song before it is used; a unit that no longer belongs
		// to the song ends the request without a message.
		if (!IsLiveUnit(read.Song(), fragment))
			return;
		AddSectionPath(&request, fragment);
	}
	request.AddPoint("position", screenPoint);
	(void)window->PostMessage(&request);
}

void SongEditorServices::ResetShownUnit()
{
	// The view has taken its new composition (its locks held): the song editor shows it whole.
	Composition* composition =
		fContext->SongView() != nullptr ? fContext->SongView()->GetComposition() : nullptr;
	// Without a song view the context is given a null composition.
	fContext->SetComposition(composition, false);
}

void SongEditorServices::FindInspectors()
{
	fTimeline = TimelineInspector();
	fTransport = TransportInspector();
}

int32 SongEditorServices::TimeFormat(bool primary)
{
	// The two defaults stand in until FindInspectors has found a timeline inspector.
	UITimelineInspector* timeline = fTimeline;
	if (timeline == nullptr)
		return primary ? kDefaultPrimaryTimeFormat : kDefaultSecondaryTimeFormat;
	return primary ? timeline->PrimaryFormat() : timeline->SecondaryFormat();
}

bool SongEditorServices::TimelineRegion(int32* start, int32* end)
{
	UITimelineInspector* timeline = fTimeline;
	// On a false return start and end are left untouched, so a caller may read them only after
	// true.
	if (timeline == nullptr || !timeline->IsRegionEnabled())
		return false;
	*start = timeline->RegionStart();
	*end = timeline->RegionEnd();
	return true;
}

// Unlike TimelineRegion, this writes all three results even when the region is switched off:
// active carries the state, and the stored ends are still delivered.
void SongEditorServices::GetTimelineRange(bool* active, int32* start, int32* end)
{
	UITimelineInspector* timeline = fTimeline;
	if (timeline == nullptr) {
		SongViewServices::GetTimelineRange(active, start, end);
		return;
	}
	*active = timeline->IsRegionEnabled();
	*start = timeline->RegionStart();
	*end = timeline->RegionEnd();
}

void SongEditorServices::SetTimelineRange(bool active, int32 start, int32 end)
{
	if (UITimelineInspector* timeline = fTimeline)
		timeline->SetRegion(active, start, end);
	else
		SongViewServices::SetTimelineRange(active, start, end);
}

void SongEditorServices::FormatTimecode(char* text, size_t size, int32 tick, int32 format)
{
	(void)::FormatTimecode(text, size, tick, format);
}

Context* SongEditorServices::TransportContext()
{
	// Null until FindInspectors has run, and after it when there is no transport inspector.
	return fTransport;
}

bool SongEditorServices::ShowsInputNotes()
{
	const EditorServices* editor = Editor();
	return editor != nullptr && editor->ShowsInputNotes();
}

void SongEditorServices::SetShowInputNotes(bool on)
{
	if (EditorServices* editor = Editor())
		editor->SetShowInputNotes(on);
	// The repaint is asked for even when there is no editor to take the flag.
	if (SongView* view = fContext->SongView())
		view->Invalidate(false);
}

void SongEditorServices::TakeRecordingPass()
{
	if (EditorServices* editor = Editor())
		editor->TakeRecordingPass();
}

void SongEditorServices::RebuildMixerInstanceRows()
{
	if (EditorServices* editor = Editor())
		editor->RebuildMixerInstanceRows();
}

void SongEditorServices::EditPhrase(PlacedPhrase* placement, Track* track, StructureUnit* unit)
{
	// The view holds the window's tree and then the song lock, as the page's loader asks.
	EditorServices* editor = Editor();
	PhraseEditorPanel* panel = editor != nullptr ? editor->PhraseEditor() : nullptr;
	if (panel == nullptr)
		return;
	// The panel takes the placement before the page is shown, so the page comes up with the new
	// phrase. Without an editor or its panel, neither step runs.
	panel->EditCompositionPhrase(placement, track, unit);
	editor->ShowPage("Phrase Editor");
}

bool SongEditorServices::MoveSelectionToTrack(Track* track, PhraseEditorElement* lane)
{
	(void)lane;
	// A null view, or one without a composition, gives false there. The lane plays no part in the
	// transfer.
	return SongEditor::MoveSelectionToTrack(fContext->SongView(), track);
}

void SongEditorServices::ControllerLanePress(const SongViewLane& lane, PPoint point,
	UIMouseButton buttons, uint32 clicks)
{
	ControllerLane* editor = fContext->LaneEditor();
	if (editor == nullptr)
		return;
	if (buttons == UIMouseButton::kPrimary) {
		editor->MouseDown(lane, point, (int32)clicks);
		// A drag on the velocity lane wrote the notes' velocities: the toolbar's accent of the
		// current note follows.
		fContext->Toolbar()->RefreshAccentSelector();
	} else
		editor->ContextMenu(lane, point);
}

bool SongEditorServices::DragLaneZoom(SongView* view, const SongViewLane& lane, int32 clicks)
{
	SongEditor::DragLaneZoom(view, lane, clicks);
	// The view is told true whatever the drag did, as in DragTrackHeight.
	return true;
}

bool SongEditorServices::DragTrackHeight(SongView* view, const SongViewLane& lane, bool horizontal,
	bool vertical)
{
	SongEditor::DragTrackHeight(view, lane, horizontal, vertical);
	return true;
}
