// What the song view asks of the song editor, the inspectors and the editor window above it: the
// unit it shows, the time formats and the region of the timeline inspector, the colours and the
// input-note switch of the editor window, and where the end of playback is reported. The layer
// that owns each installs it; without one the view shows the whole song with the defaults here.
#pragma once

#include <cstddef>
#include <string>

#include "framework/PPoint.h"
#include "framework/PTypes.h"
#include "ui/core/UIInputEvent.h"

class Composition;
class Context;
class PhraseEditorElement;
class PlacedPhrase;
class SongView;
class StructureUnit;
class Track;
struct SongViewLane;

// The inspectors the song view opens by 'open' messages.
enum SongViewInspector : int32 {
	kInspectTimeline = 0,
	kInspectMasterTrack,
	kInspectTrack,
	kInspectPhrase,
};

class SongViewServices {
public:
	virtual ~SongViewServices() = default;

	// The song editor's shown unit: the section or line the structure inspector made the active
	// view, or null for the whole song. Song lock held; the view checks that the unit is still
	// in the composition's tree before it uses it.
	virtual StructureUnit* ShownUnit(Composition* composition)
	{
		(void)composition;
		return nullptr;
	}
	// The view was given another composition: the song editor shows its root again.
	virtual void ResetShownUnit() {}

	// The timeline inspector's time formats ("primarytime", "secondarytime") and its region,
	// false when none is set. Window threads.
	virtual int32 TimeFormat(bool primary) { return primary ? 0 : 8; }
	virtual bool TimelineRegion(int32* start, int32* end)
	{
		(void)start;
		(void)end;
		return false;
	}
	// A position in one of the timeline inspector's formats; without the inspector the beats
	// with two decimals.
	virtual void FormatTimecode(char* text, size_t size, int32 tick, int32 format);

	// The editor window: chords of the master track overridden by the MIDI keyboard, the
	// colours of the master track's cells, the recording pass at every start of playback
	// (audio thread: it must neither wait nor allocate).
	virtual bool ShowsInputNotes() { return false; }
	virtual uint32 FragmentColour() { return kDefaultFragmentColour; }
	virtual uint32 ReferenceFragmentColour() { return kDefaultReferenceColour; }
	virtual uint32 SelectedCellColour() { return kDefaultSelectedCellColour; }
	virtual void TakeRecordingPass() {}

	// The transport inspector's context, which takes the end of playback ('Sto0'); null when
	// there is none. The default is the context named "Transport".
	virtual Context* TransportContext();

	// What the mouse gestures and the drops ask for. Window threads; the song lock is not held
	// unless a method says so.
	// The timeline inspector's range: whether it is active, and its two ends, also kept while
	// it is not active. The defaults keep it in the services object.
	virtual void GetTimelineRange(bool* active, int32* start, int32* end);
	virtual void SetTimelineRange(bool active, int32 start, int32 end);
	// The context of an inspector the view sends 'open' to (and the phrase inspector 'AdX!'),
	// null when there is none. The default finds "Timeline", "MasterTrack", "Track" and
	// "Phrase" by name.
	virtual Context* InspectorContext(int32 inspector);
	// The structure inspector's panel with the song's structure, opened at the window point.
	virtual void OpenStructureInspector(PPoint point) { (void)point; }
	// The phrase editor page with the placement (song lock held; the placement is the song's).
	virtual void EditPhrase(PlacedPhrase* placement, Track* track, StructureUnit* unit)
	{
		(void)placement;
		(void)track;
		(void)unit;
	}
	// The chord palette as a popup at the screen point, aimed at the fragment.
	virtual void OpenSectionChordPalette(StructureUnit* fragment, PPoint screenPoint)
	{
		(void)fragment;
		(void)screenPoint;
	}
	// The master track's chords from the MIDI keyboard on or off (the view is refreshed).
	virtual void SetShowInputNotes(bool on) { (void)on; }
	// The song editor: "PhraseSelectionChanged" with the phrase (may be null) and the lane.
	// The default publishes it from the view's target context.
	virtual bool BroadcastPhraseSelection(PlacedPhrase* phrase, PhraseEditorElement* lane)
	{
		(void)phrase;
		(void)lane;
		return false;
	}
	// The group track's overwrite mode: the selection of the group track moves to the track;
	// true when something moved (the view is then rebuilt).
	virtual bool MoveSelectionToTrack(Track* track, PhraseEditorElement* lane)
	{
		(void)track;
		(void)lane;
		return false;
	}
	// The song editor's lane editor: a press on an envelope or controller lane at the lane
	// point (content coordinates less the frame's corner), with the buttons and click count.
	// All its dragging happens inside the call. Window thread, no lock held.
	virtual void ControllerLanePress(const SongViewLane& lane, PPoint point, UIMouseButton buttons,
		uint32 clicks)
	{
		(void)lane;
		(void)point;
		(void)buttons;
		(void)clicks;
	}
	// The song editor's row drags from a press on the view: the note rows of a phrase row
	// scrolled or zoomed, the beat width and/or the row's height. False when nobody took the
	// drag (the view then drags itself). Window thread, no lock held.
	virtual bool DragLaneZoom(SongView* view, const SongViewLane& lane, int32 clicks)
	{
		(void)view;
		(void)lane;
		(void)clicks;
		return false;
	}
	virtual bool DragTrackHeight(SongView* view, const SongViewLane& lane, bool horizontal,
		bool vertical)
	{
		(void)view;
		(void)lane;
		(void)horizontal;
		(void)vertical;
		return false;
	}
	// The folder a track or the composition dragged out is written to: the program's private
	// folder (PlatPrivateFolder); null when there is none. Window threads.
	virtual const char* DragOutFolder();
	// The mixer page's rows of plug-in instances, after a track's instrument changed.
	virtual void RebuildMixerInstanceRows() {}

	// Shade 3 of the eight shades of (230, 230, 230) and of the reference ramp, and the
	// selected shade (shade 3 less 32 per channel).
	static constexpr uint32 kDefaultFragmentColour = 0xFFCACACA;
	static constexpr uint32 kDefaultReferenceColour = 0xFFB4C1D3;
	static constexpr uint32 kDefaultSelectedCellColour = 0xFFAAAAAA;

private:
	std::string fDragOutFolder;
	bool fRangeActive = false;
	int32 fRangeStart = 0;
	int32 fRangeEnd = 0;
};

// The installed services, or defaults when none is installed; any thread. The caller keeps
// ownership and uninstalls them (null) before deleting them.
SongViewServices* SongViewHost();
void SetSongViewServices(SongViewServices* services);
