// The song view's phrase presses after the lane's piano roll had them: the phrase inspector on
// a right press, the held press that starts a drag, the resize of the selected phrases at their
// end, and what the song editor's phrase selection broadcast asks of the view (the preview, the
// armed tracks of the group track).
#include "SongView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/controls/MouseTracking.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/PlacementCommands.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "app/edits/TrackHeaderCommands.h"
#include "app/panels/UIInspector.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PMessage.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIWindow.h"

#include "SongViewServices.h"

namespace {

constexpr int32 kPreviewSelected = 1;

float RoundOffset(float value)
{
	return std::floor(value + 0.499f);
}

int32 Setting(const char* key, int32 fallback)
{
	EditorServices* editor = Editor();
	return editor != nullptr ? editor->IntSetting(key, fallback) : fallback;
}

bool PlayerIsPlaying()
{
	RTSongRenderer* player = EditorSongPlayer();
	return player != nullptr && player->IsPlaying();
}

}  // namespace

void SongView::OpenPhraseInspector(SongViewLane* lane, PPoint local)
{
	PhraseEditorElement* editor = lane->editor;
	if (editor == nullptr)
		return;
	int32 tick = 0;
	{
		// Only read: the lanes are the view's, their placements the song's.
		UIHierarchyLocker hierarchy(Window());
		SongRead read;
		if (!read.IsLocked())
			return;
		const PRect frame = Frame();
		const PPoint scroll = ScrollOffset();
		const float sx = RoundOffset(scroll.x);
		const float sy = RoundOffset(scroll.y);
		const bool composite = lane->kind == kLaneGroupTrack;
		tick =
			SnapTickNearest(PixelsToTicks((int32)local.x - fHeaderWidth - kLaneIndent), _SongSnap())
			+ lane->startTick;
		PlacedPhrase* hit = nullptr;
		const PPoint window(local.x + frame.left - sx, local.y + frame.top - sy);
		if (!editor->FindHitAt(window, &hit))
			hit = nullptr;
		int32 selected = 0;
		if (hit != nullptr && lane->track != nullptr) {
			for (int32 i = 0; i < lane->track->CountPhrases(); i++) {
				PlacedPhrase* placement = lane->track->PhraseAt(i);
				if (placement->GetMark() != 0 && placement->RepeatSource() == nullptr)
					selected++;
			}
		}
		const float x = (float)kLaneIndent + frame.left - sx + (float)lane->x
			+ (float)TicksToPixels(tick - lane->startTick);
		const float y = hit != nullptr ? editor->PhraseRect(hit).bottom : local.y - sy + frame.top;
		PMessage open(kInspectorOpen);
		open.AddPoint("pos", PPoint(x, y));
		open.AddPointer("phrase", hit);
		open.AddPointer("window", Window());
		open.AddInt32("multiple", selected > 1 ? 1 : 0);
		open.AddInt32("composite", composite ? 1 : 0);
		open.AddInt32("click_pos", tick);
		open.AddPointer("track", composite ? nullptr : lane->track);
		open.AddPointer("editor", editor);
		_PostToInspector(kInspectPhrase, &open);
	}
	SetTimelinePosition(tick, false, false);
}

void SongView::HoldToDragPhrases(SongViewLane* lane, PPoint local)
{
	MouseTracker tracker(Window());
	if (!_HeldLongEnough(&tracker))
		return;
	DragPhrases(lane, local);
}

void SongView::ResizePhrases(SongViewLane* lane, PPoint local)
{
	ChangeNotice notice(_EditorContext(), false);
	PhraseEditorElement* editor = lane->editor;
	if (editor == nullptr)
		return;
	MouseTracker tracker(Window());
	if (!_HeldLongEnough(&tracker))
		return;
	{
		PlacementResizeDrag drag(Window());
		if (drag.Song() == nullptr)
			return;
		// The lane's selection is read under the drag's lock, the command keeps what it finds.
		PList list;
		editor->CollectSelectedPhrases(&list, false, false);
		std::vector<PlacedPhrase*> selected;
		selected.reserve((size_t)list.CountItems());
		for (int32 i = 0; i < list.CountItems(); i++)
			selected.push_back(static_cast<PlacedPhrase*>(list.ItemAt(i)));
		if (!drag.Begin(selected, Setting("resize_mode", 1)))
			return;
		(void)SetCursorShape(UI_CURSOR_SIZE_WE);
		const int32 snap = _SongSnap();
		const float startX = local.x + Frame().left;
		float lastX = startX;
		PPoint point;
		while (tracker.Poll(&point)) {
			const float x = point.x + RoundOffset(ScrollOffset().x);
			if (x != lastX) {
				lastX = x;
				const int32 pixels = (int32)((x - startX) * 256.0f);
				drag.Resize(SnapTickNearest(pixels / fBeatWidth, snap), snap);
				editor->MarkForRebuild();
				Update();
				_RepaintNow();
			}
			tracker.Pause(MouseTracker::kDragPause);
		}
		(void)RestoreCursor();
		drag.Finish();
	}
}

void SongView::HandlePhraseSelectionChanged(PlacedPhrase* placement)
{
	{
		// Read only: the preview.
		SongRead read;
		if (!read.IsLocked())
			return;
		Composition* composition = read.Song();
		EditorServices* editor = Editor();
		AudioRenderer* engine = editor->AudioEngine();
		// The placement came with an event: it is followed only while a track of the song has
		// it.
		Track* track = nullptr;
		for (int32 i = 0;
			 placement != nullptr && i < composition->CountTracks() && track == nullptr; i++) {
			if (composition->TrackAt(i)->HasPhrase(placement))
				track = composition->TrackAt(i);
		}
		if (placement != nullptr && track == nullptr)
			return;
		if (engine != nullptr && !PlayerIsPlaying()) {
			if (placement != nullptr) {
				if (placement->GetMark() != 0 && Setting("enablepreview", 1) != 0
					&& (Setting("phrasepreview", 255) & kPreviewSelected) != 0
					&& !placement->GetPhrase()->IsAudio()) {
					engine->StopCompositionNotes(composition);
					engine->PreviewPhraseOnTrack(track, placement, false);
				}
			} else
				engine->StopCompositionNotes(composition);
		}
	}
	// The group track's lane shows the tracks the selection armed.
	if (ArmTracksOfSelectedPlacements())
		Update();
}
