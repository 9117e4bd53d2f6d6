// What the program's views, panels and controls ask of the editor window. The editor window
// (app/shell) implements it and installs it at start; the layers below the shell reach the open
// composition, the song lock, the history, the status line and the window only through it.
#pragma once

#include <cstddef>

#include "framework/PPoint.h"
#include "framework/PTypes.h"

class AudioRenderer;
class Composition;
class Context;
class Instrument;
class MIDIController;
class MidiDevices;
class Modificator;
class PBitmap;
class PList;
class PLocker;
class PMessage;
class Phrase;
class PlacedPhrase;
class PPreferenceFile;
class PhraseEditorElement;
class PhraseEditorPanel;
class StructureUnit;
class UIElement;
class UIWindow;
class Track;

// A floating browser panel as the editor's two panel stacks see it (the browser panels
// implement it). Stacks hold panels, never own them.
class EditorPanel {
public:
	virtual ~EditorPanel() = default;
	// The panel's root element, whose frame gives its place and size.
	virtual UIElement* PanelElement() = 0;
	// Moves the panel's layer to the point at once; nothing while it has no layer.
	virtual void MoveToSide(PPoint point) = 0;
	virtual void ResizeHeight(float height) = 0;
};

// Status line levels of SetStatusText.
enum : int32 {
	kStatusInformation = 0,
	kStatusError = 1
};

// The editor's preview instruments (EditorServices::PreviewInstrument).
enum : int32 {
	kPreviewInstrumentChord = 0,
	kPreviewInstrumentScale = 1,
	kPreviewInstrumentRhythm = 2,
	kPreviewInstrumentBass = 3,
};

// The instruments a note preview sounds on (EditorServices::PreviewNote).
enum : int32 {
	kPreviewOnTrack = 0,       // the track's instrument
	kPreviewPhraseEditor = 1,  // the phrase editor's instrument and channel
	kPreviewRhythm = 2,        // the rhythm preview instrument and its channel
};

class EditorServices {
public:
	virtual ~EditorServices() = default;

	// #pragma mark - the open composition

	// The song lock ("songlock"): held around every change of the open composition and every
	// read of it outside the render thread. The first of the document's locks. Taken through
	// the edit path (SongEdit and SongRead, app/edits) only.
	virtual PLocker* SongLock() = 0;
	// The open composition, or null between compositions. Valid only while the song lock is
	// held: a composition is replaced or deleted only under it.
	virtual Composition* CurrentComposition() = 0;

	// The end of an edit (SongEdit, which alone calls these), the song lock held by the
	// calling thread. AddHistory stores a version of the open composition in its history
	// under the text, when the composition differs from the current version, and writes it out
	// at once; true when it stored one. MarkChangedWithoutVersion tells of a change the program
	// keeps no version of: the quit then asks. HistoryChanged follows a stored version once the
	// edit has let go of its locks: the history page and the overview show it.
	virtual bool AddHistory(const char* text) = 0;
	virtual void MarkChangedWithoutVersion() {}
	virtual void HistoryChanged() {}
	// Note editing keeps its versions in memory from the first call on; the second drops the
	// versions stored since (the caller then stores the one that stands for them). The
	// composition's history by default (TheHistory). Song lock held.
	virtual void BeginTemporaryVersions();
	virtual void EndTemporaryVersions();
	// Once temporary versions began (note editing entered, its edit copies built, which may
	// have changed every track's stored bytes): what their stores write into is made ready
	// behind what the window shows, rather than at the first of them. No caller holds the
	// song lock.
	virtual void PrepareTemporaryStoresLater() {}

	// #pragma mark - telling the user

	// Transient pop-ups centred in the editor window: an error (0xFFEE8888), a notice
	// (0xFF8888EE), or any colour. Any thread.
	virtual void ShowErrorPopup(const char* text) = 0;
	virtual void ShowStatusPopup(const char* text) = 0;
	virtual void ShowColoredPopup(const char* text, uint32 colour) = 0;
	// The status line at the foot of the window. Any thread.
	virtual void SetStatusText(int32 level, const char* text) = 0;

	// #pragma mark - the window and its surroundings

	// The editor window; valid while the services are installed.
	virtual UIWindow* Window() = 0;
	// The root context "app": the parent of every panel's and page's context. Its state is
	// kept in the settings file.
	virtual Context* RootContext() = 0;
	// The settings file; a panel reads and writes its own keys there.
	virtual PPreferenceFile* Settings() = 0;
	// The audio engine, null before it exists.
	virtual AudioRenderer* AudioEngine() = 0;
	// The shared 16 x 16 picture of the preview buttons (a right-pointing triangle).
	virtual const PBitmap* PreviewButtonImage() = 0;

	// #pragma mark - browser panel stacks

	// Appends the panel to the left or right stack and tells where it will stand (top-left
	// point) and how tall it is, for its opening animation; either pointer may be null.
	virtual void BeginBrowserPanelAnimation(EditorPanel* panel, bool left, PPoint* position,
		float* height) = 0;
	// Takes the panel out of its stack and closes the gap; a panel in no stack is ignored.
	virtual void CloseBrowserPanel(EditorPanel* panel) = 0;
	// Docks the panel at the edge of the given side (the front of its stack).
	virtual void OpenBrowserPanel(EditorPanel* panel, bool left) = 0;

	// #pragma mark - settings, previews and recordings

	// An integer of the settings file by its key ("snap", "pesnap", "PEnoteoff", ...); the
	// fallback when the editor keeps no such setting. Any thread.
	virtual int32 IntSetting(const char* key, int32 fallback)
	{
		(void)key;
		return fallback;
	}

	// Previews of notes being edited; the callers check the settings "enablepreview" and
	// "notepreview" first. Nothing by default. Any thread; no lock of the document is needed.
	// Stops the notes the target's instruments sound (kPreviewOnTrack: every instrument of the
	// open composition, re-basing their queues when reset is set; the others: that instrument,
	// reset it when reset is set).
	virtual void StopNotePreviews(int32 target, bool reset)
	{
		(void)target;
		(void)reset;
	}
	// Sounds a note startTicks after now (0: now) for lengthTicks, at the tempo of the open
	// composition's root unit: on the track's instrument (kPreviewOnTrack) or on the target's.
	virtual void PreviewNote(int32 target, Track* track, int32 startTicks, int32 lengthTicks,
		int32 key, int32 velocity)
	{
		(void)target;
		(void)track;
		(void)startTicks;
		(void)lengthTicks;
		(void)key;
		(void)velocity;
	}

	// The inspectors' parameter panels. Window looper thread, from the inspector's handler.
	// Told after the phrase inspector generated its preview again, its generators' random
	// choices kept when seedsFixed is true.
	virtual void RegeneratePhrasePreview(PhraseEditorElement* preview, bool seedsFixed)
	{
		(void)preview;
		(void)seedsFixed;
	}
	// One of the four preview instruments: 0 chord, 1 scale, 2 rhythm, 3 bass; null for none.
	virtual Instrument* PreviewInstrument(int32 index)
	{
		(void)index;
		return nullptr;
	}
	// The program changes of the composition's MIDI tracks, sent now.
	virtual void SendMidiProgramChanges(Composition* composition) { (void)composition; }
	// The controller lane and the track variation the track inspector last added or moved;
	// compared only, never dereferenced.
	virtual const MIDIController* RememberedControllerLane() { return nullptr; }
	virtual const Modificator* RememberedTrackVariation() { return nullptr; }
	// A controller lane's value sent at once to its track's instrument on the track's channel.
	virtual void SendControllerValue(Track* track, const MIDIController* lane, float value)
	{
		(void)track;
		(void)lane;
		(void)value;
	}
	// The structure unit the song editor shows now, compared only; null for none. Any thread.
	virtual const StructureUnit* ActiveStructureUnit() { return nullptr; }
	// The selected track: the one the song view selected last (armed for MIDI input), by its
	// ID; -1 for none. The song view and the track commands set it as they select a track.
	// SelectedTrackID answers -1 once no track of the open composition has that ID. Any thread;
	// SelectedTrackID takes the song lock to look.
	virtual void SetSelectedTrackID(int32 id) { (void)id; }
	virtual int32 SelectedTrackID() { return -1; }

	// #pragma mark - transport

	// The editor's playback and recording of the open composition, as the transport's buttons
	// and keys run them. Window looper thread, none of the document's locks held.
	// Starts the song player from the play cursor (from the timeline region with its switch on).
	virtual void StartPlayback() {}
	// Stops a playing song; when stopped, moves the play cursor back to the region's start or
	// to the song's start.
	virtual void StopPlayback() {}
	virtual bool IsPlaying() { return false; }
	// Records MIDI input into the selected track while playing.
	virtual void StartRecording() {}
	// Turns what was recorded into a phrase on the selected track.
	virtual void StopRecording() {}
	// Stops the recording once the play it went with (the song view's play serial) has ended; a
	// recording the user started since, with a play of its own, goes on. Any thread.
	virtual void StopRecordingOfPlay(uint32 play)
	{
		(void)play;
		StopRecording();
	}
	virtual bool IsRecording() const { return false; }
	// Whether the song view may show the notes held on the MIDI input (off while recording and
	// while notes are edited); the view is refreshed. Window looper thread.
	virtual void UpdateShowInputNotes(bool allowed) { (void)allowed; }

	// #pragma mark - the song editor's settings

	// Stores an integer setting the editor keeps ("snap", "grid", "transpose_mode", ...): read
	// back by IntSetting and saved with the settings at quit. Any thread; nothing by default.
	virtual void SetIntSetting(const char* key, int32 value)
	{
		(void)key;
		(void)value;
	}

	// The "Phrase Editor" page, which the browsers, the song view and the inspectors load
	// phrases into; null before the editor's start. Editor window's threads.
	virtual PhraseEditorPanel* PhraseEditor() { return nullptr; }

	// A control that asked for a MIDI recording ('MREC', its "recorder_instance") is being
	// deleted: a recording it started ends without calling it back. Window looper thread.
	virtual void ForgetMidiRecorder(void* instance) { (void)instance; }

	// #pragma mark - what the browser panels ask

	// The song view's timeline position, in ticks.
	virtual int32 TimelineTick() { return 0; }
	// The placed phrases selected in the open composition, in selection order. Read under the
	// song lock; the pointers are not kept past it.
	virtual int32 CountSelectedPlacements() { return 0; }
	virtual PlacedPhrase* SelectedPlacementAt(int32 index)
	{
		(void)index;
		return nullptr;
	}
	// Shows the main page whose tab has that label ("Phrase Editor", "Progression Editor").
	virtual void ShowPage(const char* label) { (void)label; }
	// Loads a copy of a phrase of the phrase database into the phrase editor.
	virtual void EditDatabasePhrase(const Phrase* phrase) { (void)phrase; }
	// The phrase editor's preview-instrument menu is built again (the instruments changed).
	virtual void FillPreviewInstrumentMenu() {}
	// The song player started its loop again while the editor records: a recording pass ends.
	// Audio thread: marks the pass and returns.
	virtual void TakeRecordingPass() {}
	// The Mixer page's rows of plug-in instances, after a track's instrument changed.
	virtual void RebuildMixerInstanceRows() {}
	// Whether the song view shows the notes held on the MIDI input.
	virtual bool ShowsInputNotes() const { return false; }
	// The master track's chord-override switch: the held input notes shown or not (never while
	// recording), told as kInputNotesChanged.
	virtual void SetShowInputNotes(bool on) { (void)on; }
	// The compositions opened lately, newest first, as the recent-files panel reads them: indexed
	// "info", "date" (int64, seconds since 1970), "info2", "info3" and "path". Window looper
	// thread.
	virtual void FillRecentCompositions(PMessage* list) { (void)list; }
	// The chord palette's: the MIDI input whose chords it takes while open (null: none).
	virtual MidiDevices* MidiInput() { return nullptr; }
	// A song position in the format the Timeline shows; false leaves the text to the caller.
	virtual bool FormatSongPosition(int32 tick, char* out, size_t size)
	{
		(void)tick;
		(void)out;
		(void)size;
		return false;
	}
};

// A tick position in beats, as history texts print it with "%.2f".
inline double HistoryBeats(int32 tick)
{
	return (double)(float)tick * 0.00390625;
}

// The installed editor services; null when no editor window exists (a control or panel tested
// on its own). Set by the editor window at its start and cleared before it is deleted.
EditorServices* Editor();
void SetEditorServices(EditorServices* services);
// Clears the installed services when they are these, then waits until no handler of the shared
// context looper that found them still runs. Before the services' object goes; the caller holds
// no lock such a handler may wait for.
void EndEditorServices(EditorServices* services);
