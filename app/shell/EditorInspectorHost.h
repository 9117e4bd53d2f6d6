// What the editor window answers the inspectors: the song view's cursor, the transport and the
// timeline region it keeps, the selected track, the song player and the phrase selection
// broadcast.
#pragma once

#include "app/edits/InspectorHost.h"

class EditorWindow;

// Installed by EditorWindow::Start after its pages are built; window looper thread.
class EditorInspectorHost : public InspectorHost {
public:
	explicit EditorInspectorHost(EditorWindow* editor) : fEditor(editor) {}

	int32 TimelinePosition() override;
	void SetTimelinePosition(int32 tick) override;
	void SetTimelineRegion(int32 start, int32 end) override;
	void BroadcastPhraseSelection(PhraseEditorElement* editor) override;
	void StartPlayback(bool selectionOnly) override;
	int32 SelectedTrackID() override;
	void ImportAudioAt(int32 trackID, int32 tick) override;
	void ZoomLanes(uint32 code, int32 trackID) override;
	const Phrase* SelectedBrowserPhrase() override;
	bool InNoteMode() override;
	void ShowProgressionInBrowser(const char* name, const char* group) override;
	void RememberControllerLane(const MIDIController* lane) override;
	void RememberTrackVariation(const Modificator* variation) override;
	const Instrument* SelectedBrowserInstrument() override;
	RTSongRenderer* SongPlayer() override;
	void SetLastComposer(const char* composer) override;
	void EditPhraseCopy(const PlacedPhrase* placement) override;
	void SavePhraseToBrowser(const PlacedPhrase* placement) override;
	// The song editor's lanes: every phrase and note selection cleared.
	void DeselectAllNotes() override;
	// The Mixer page's rows of plug-in instances, after a track's instrument changed.
	void RebuildMixerInstanceRows() override;

private:
	EditorWindow* fEditor;
};
