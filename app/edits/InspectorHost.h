// What the inspectors ask of the views above them (the song view, the song editor, the browser
// panels) and of the editor window beyond EditorServices: the timeline position, the phrase
// selection broadcast, the selected track, the browsers' selections, the song player. The editor
// window installs one at its start; without one every question has a harmless answer.
#pragma once

#include "framework/PTypes.h"

class Instrument;
class MIDIController;
class Modificator;
class Phrase;
class PhraseEditorElement;
class PlacedPhrase;
class RTSongRenderer;
class UIElement;

// Called on the editor window's looper thread, from an inspector's handler, with no lock of the
// document held unless a method says otherwise.
class InspectorHost {
public:
	virtual ~InspectorHost() = default;

	// #pragma mark - the song view

	// The timeline position (the cursor), ticks.
	virtual int32 TimelinePosition() { return 0; }
	// Moves the cursor and redraws it; tells the views.
	virtual void SetTimelinePosition(int32 tick) { (void)tick; }
	// The timeline inspector's region: enabled, from start to end; "TimelineRangeChanged" is
	// published.
	virtual void SetTimelineRegion(int32 start, int32 end)
	{
		(void)start;
		(void)end;
	}
	// The lane zoom commands 'Min!', 'MinX', 'Max!', 'MaxX'; the track by its ID (-1: none).
	virtual void ZoomLanes(uint32 code, int32 trackID)
	{
		(void)code;
		(void)trackID;
	}

	// #pragma mark - the song editor

	// Publishes "PhraseSelectionChanged" from the song editor after the placements' selected
	// marks changed; editor is the song-view lane that asked (may be null) and is only passed on.
	virtual void BroadcastPhraseSelection(PhraseEditorElement* editor) { (void)editor; }
	// Clears every phrase and note selection of the song view's lanes and redraws them.
	virtual void DeselectAllNotes() {}
	// Whether the song view edits notes (the reharmonisation then reads the edit copies).
	virtual bool InNoteMode() { return false; }
	// The transport: switches to playing the timeline region only (no loop) when selectionOnly
	// is set, then starts playback.
	virtual void StartPlayback(bool selectionOnly) { (void)selectionOnly; }

	// #pragma mark - the editor window

	// The ID of the track selected in the song view, -1 for none.
	virtual int32 SelectedTrackID() { return -1; }
	// Asks the user for an audio file and places it on the track at the tick (an audio track
	// only).
	virtual void ImportAudioAt(int32 trackID, int32 tick)
	{
		(void)trackID;
		(void)tick;
	}
	// The controller lane and track variation the track inspector's lists select after their
	// next rebuild (EditorServices::RememberedControllerLane, RememberedTrackVariation); null
	// for none. Compared only.
	virtual void RememberControllerLane(const MIDIController* lane) { (void)lane; }
	virtual void RememberTrackVariation(const Modificator* variation) { (void)variation; }
	// The composer name new compositions take (the setting "last_comp").
	virtual void SetLastComposer(const char* composer) { (void)composer; }
	// Sends the instrument's program at once on the channel (1 to 16): a program change for a
	// MIDI instrument, a program selection of the built-in synthesizer for a loaded SoundFont;
	// plug-ins take theirs while loading. By default through the MIDI devices and the SoundFont
	// manager of the process.
	virtual void SendProgram(const Instrument* instrument, int32 channel);
	// The mixer page's rows of plug-in instances.
	virtual void RebuildMixerInstanceRows() {}
	// The editor's song player, null while it has none. Its CompositionChanged is called after
	// a change of the track list or of a track's instrument, channel or mute, with none of the
	// document's locks held.
	virtual RTSongRenderer* SongPlayer() { return nullptr; }
	// Loads a plain copy of the placement's rendered notes into the phrase editor and shows its
	// page. The song lock is held; the placement may be a working copy outside the song.
	virtual void EditPhraseCopy(const PlacedPhrase* placement) { (void)placement; }
	// Stores a copy of the placement's phrase in the phrase database ("Saved", or "Saved/
	// Generator Presets") and selects it in the phrase browser. The song lock is held.
	virtual void SavePhraseToBrowser(const PlacedPhrase* placement) { (void)placement; }

	// Asks for a name in the in-place edit box just below the element (its window's looper lock,
	// held by the caller, is given up while the box runs); buffer holds the text to start with
	// and receives the name. True when the box was closed with Enter on a name that is not empty.
	virtual bool AskForName(UIElement* below, char* buffer, int32 size);

	// #pragma mark - the browsers

	// The phrase of the phrase browser's first selected record, null for none. The database
	// owns it.
	virtual const Phrase* SelectedBrowserPhrase() { return nullptr; }
	// The instrument of the instrument browser's first selected record, null for none.
	virtual const Instrument* SelectedBrowserInstrument() { return nullptr; }
	// Opens the progression browser and selects the progression of that name in the group.
	virtual void ShowProgressionInBrowser(const char* name, const char* group)
	{
		(void)name;
		(void)group;
	}
};

// The installed host; a host that answers every question harmlessly while none is installed.
// Never null.
InspectorHost* Inspectors();
// Installed by the editor window at its start and cleared (null) before it goes.
void SetInspectorHost(InspectorHost* host);
