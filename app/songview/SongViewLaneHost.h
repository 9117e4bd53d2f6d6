// What the song view's lanes ask of the view and the song editor around it: the piano rolls'
// messages, the phrase selection broadcast, the selections of the other lanes and the updates.
#pragma once

#include "app/phraseeditor/PhraseLaneHost.h"

class SongView;

// Called on the thread of a lane's press, with the window's looper lock and the song lock held.
class SongViewLaneHost : public PhraseLaneHost {
public:
	explicit SongViewLaneHost(SongView* view) : fView(view) {}

	void PostToSongEditor(const PMessage& message) override;
	void BroadcastPhraseSelection(PlacedPhrase* phrase, PhraseEditorElement* lane) override;
	bool DeselectAllNotes(PhraseEditorElement* spare) override;
	bool DeselectAllNotesInLanes(Track* keep) override;
	void KeepLaneNoteRanges() override;
	void UpdateSongView() override;
	bool InNoteMode() override;
	void UpdateTimeDisplays(int32 tick) override;

private:
	SongView* fView;
};
