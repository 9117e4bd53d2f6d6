// What the program's views, panels and controls ask of the editor window. The editor window
// (app/shell) implements it and installs it at start; the layers below the shell reach the open
// composition, the song lock, the history and the status line only through it.
#pragma once

#include "framework/PTypes.h"

class Composition;
class Instrument;
class MIDIController;
class Modificator;
class PLocker;
class PhraseEditorElement;
class StructureUnit;
class Track;

class EditorServices {
public:
	virtual ~EditorServices() = default;

	// The song lock ("songlock"): held around every change of the open composition and every
	// read of it outside the render thread. The first of the document's locks.
	virtual PLocker* SongLock() = 0;
	// The open composition, or null between compositions. Valid only while the song lock is
	// held: a composition is replaced or deleted only under it.
	virtual Composition* CurrentComposition() = 0;

	// Stores a version of the open composition in its history under the given text (the song
	// lock is taken). Every edit of the composition ends with one call.
	virtual void AddHistory(const char* text) = 0;

	// An integer of the settings file by its key ("snap", "pesnap", "PEnoteoff", ...); the
	// fallback when the editor keeps no such setting. Any thread.
	virtual int32 IntSetting(const char* key, int32 fallback)
	{
		(void)key;
		return fallback;
	}

	// Stores an integer of the settings file (the rhythm editor's "rgrid"). Any thread.
	virtual void SetIntSetting(const char* key, int32 value)
	{
		(void)key;
		(void)value;
	}

	// The inspectors' parameter panels. Window looper thread, from the inspector's handler.
	// Generates the phrase inspector's preview again, its generators' random choices kept when
	// seedsFixed is true.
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

	// Transient status pop-ups centred in the editor window: an error (0xFFEE8888) and a
	// notice (0xFF8888EE).
	virtual void ShowErrorPopup(const char* text) = 0;
	virtual void ShowStatusPopup(const char* text) = 0;

	// A control that asked for a MIDI recording ('MREC', its "recorder_instance") is being
	// deleted: a recording it started ends without calling it back. Window looper thread.
	virtual void ForgetMidiRecorder(void* instance) { (void)instance; }
};

// The installed editor services; null when no editor window exists (a control or panel tested
// on its own). Set by the editor window at its start and cleared before it is deleted.
EditorServices* Editor();
void SetEditorServices(EditorServices* services);
