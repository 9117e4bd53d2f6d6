// The song view as the host of its lanes' piano rolls.
#include "SongViewLaneHost.h"

#include "app/edits/ChangeNotice.h"
#include "app/edits/SongEvents.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"

#include "SongView.h"
#include "SongViewServices.h"

namespace {


// Lets the piano rolls in the lanes reach the song view and the song editor around it. Requests
// about the view go straight to fView, while forwarded messages and published events go to the
// view's target, looked up anew each time. The target counts only if it is a Context: with none,
// or one of another type, those messages and events are silently dropped.
Context* TargetContext(SongView* view)
{
	return dynamic_cast<Context*>(view->Target());
}

}  // namespace

void SongViewLaneHost::PostToSongEditor(const PMessage& message)
{
	if (message.what == kLaneUpdateLanes || message.what == kLaneUpdateLanesAndTracks) {
		fView->Update();
		if (message.what == kLaneUpdateLanesAndTracks) {
			// The lane's own edit, made and posted before: told as an edit's news.
			ChangeNotice notice(TargetContext(fView), true);
			notice.Tell(kTrackContentsChanged);
		}
		return;
	}
	// 'Sel!' and whatever else the lane reports go to the song editor as they are.
	if (Context* target = TargetContext(fView)) {
		PMessage copy(message);
		(void)target->PostMessage(&copy, false);
	}
}

void SongViewLaneHost::BroadcastPhraseSelection(PlacedPhrase* phrase, PhraseEditorElement* lane)
{
	// The services get the first chance; the event is published here only when they return false,
	// so one selection is not announced by both.
	if (SongViewHost()->BroadcastPhraseSelection(phrase, lane))
		return;
	Context* target = TargetContext(fView);
	if (target == nullptr)
		return;
	PMessage data;
	data.AddPointer("editor", lane);
	target->PublishEvent(kPhraseSelectionChanged, nullptr, phrase, 0, &data, true);
}

bool SongViewLaneHost::DeselectAllNotes(PhraseEditorElement* spare)
{
	bool changed = false;
	for (int32 i = 0; i < fView->CountLaneEditors(); i++) {
		PhraseEditorElement* lane = fView->LaneEditorAt(i);
		if (lane != spare && lane->DeselectAllNotes()) {
			lane->SetFocusPhrase(nullptr);
			changed = true;
		}
	}
	if (changed)
		fView->Invalidate(false);
	return changed;
}

bool SongViewLaneHost::DeselectAllNotesInLanes(Track* keep)
{
	bool changed = false;
	// The call stands left of the || so that it runs for every lane; the other way round, lanes
	// after the first change would keep their selection.
	for (int32 i = 0; i < fView->CountLaneEditors(); i++)
		changed = fView->LaneEditorAt(i)->DeselectNotesExcept(keep) || changed;
	if (changed)
		fView->Invalidate(false);
	return changed;
}

void SongViewLaneHost::KeepLaneNoteRanges()
{
	fView->MarkStructureChanged();
}

void SongViewLaneHost::UpdateSongView()
{
	fView->Update();
}

bool SongViewLaneHost::InNoteMode()
{
	return fView->EditMode() == kSongModeNotes;
}

void SongViewLaneHost::UpdateTimeDisplays(int32 tick)
{
	fView->SetTimeDisplay(tick, true);
}
