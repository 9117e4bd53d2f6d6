// What the song editor gives the song view: the unit it shows (the song editor's active view),
// the timeline inspector's time formats and region, the positions written in those formats, the
// transport that takes the end of playback and the phrase editor page a placement opens in.
#pragma once

#include "app/songview/SongViewServices.h"

class SongEditorContext;
class UITimelineInspector;
class UITransportInspector;

// Installed by the song editor context for its lifetime; any thread.
class SongEditorServices : public SongViewServices {
public:
	explicit SongEditorServices(SongEditorContext* context) : fContext(context) {}

	// The timeline and transport inspectors, looked up once: the view asks for them while it
	// paints, inside the window's hierarchy lock, where the context registry's lock is not taken
	// (a publication holds it while its subscribers take the hierarchy lock). They outlive the
	// song editor's view.
	void FindInspectors();

	StructureUnit* ShownUnit(Composition* composition) override;
	void ResetShownUnit() override;
	int32 TimeFormat(bool primary) override;
	bool TimelineRegion(int32* start, int32* end) override;
	// The range the view selects on its timeline is the timeline inspector's region: the one the
	// transport plays when it plays the selection.
	void GetTimelineRange(bool* active, int32* start, int32* end) override;
	void SetTimelineRange(bool active, int32 start, int32 end) override;
	void FormatTimecode(char* text, size_t size, int32 tick, int32 format) override;
	Context* TransportContext() override;
	// The editor's: the input-notes flag and the recording passes.
	bool ShowsInputNotes() override;
	// The editor switches the input notes; the view shows the switch and the label at once.
	void SetShowInputNotes(bool on) override;
	void TakeRecordingPass() override;
	void RebuildMixerInstanceRows() override;
	// The structure inspector with the song's structure, opened at the window point (a press of
	// another button than the left on the master track's header).
	void OpenStructureInspector(PPoint point) override;
	// The chord palette aimed at the section, asked of the editor window by the section's path
	// (a press on a section's chord name).
	void OpenSectionChordPalette(StructureUnit* fragment, PPoint screenPoint) override;
	// The editor's "Phrase Editor" page takes the placement and is shown.
	void EditPhrase(PlacedPhrase* placement, Track* track, StructureUnit* unit) override;
	// The group track's transfer of the selection to the clicked track.
	bool MoveSelectionToTrack(Track* track, PhraseEditorElement* lane) override;
	// The left button alone goes to the lane editor's press, any other to its menu.
	void ControllerLanePress(const SongViewLane& lane, PPoint point, UIMouseButton buttons,
		uint32 clicks) override;
	// The row drags of the song editor.
	bool DragLaneZoom(SongView* view, const SongViewLane& lane, int32 clicks) override;
	bool DragTrackHeight(SongView* view, const SongViewLane& lane, bool horizontal,
		bool vertical) override;

private:
	SongEditorContext* fContext;
	UITimelineInspector* fTimeline = nullptr;
	UITransportInspector* fTransport = nullptr;
};
