// What the program's views, panels and controls ask of the editor window. The editor window
// (app/shell) implements it and installs it at start; the layers below the shell reach the open
// composition, the song lock, the history and the status line only through it.
#pragma once

#include "framework/PTypes.h"

class Composition;
class PLocker;
class Track;

// The instruments a note preview sounds on (EditorServices::PreviewNote).
enum : int32 {
	kPreviewOnTrack = 0,       // the track's instrument
	kPreviewPhraseEditor = 1,  // the phrase editor's instrument and channel
	kPreviewRhythm = 2,        // the rhythm preview instrument and its channel
};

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

	// Transient status pop-ups centred in the editor window: an error (0xFFEE8888) and a
	// notice (0xFF8888EE).
	virtual void ShowErrorPopup(const char* text) = 0;
	virtual void ShowStatusPopup(const char* text) = 0;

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

	// A control that asked for a MIDI recording ('MREC', its "recorder_instance") is being
	// deleted: a recording it started ends without calling it back. Window looper thread.
	virtual void ForgetMidiRecorder(void* instance) { (void)instance; }
};

// The installed editor services; null when no editor window exists (a control or panel tested
// on its own). Set by the editor window at its start and cleared before it is deleted.
EditorServices* Editor();
void SetEditorServices(EditorServices* services);
