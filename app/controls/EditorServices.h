// What the program's views, panels and controls ask of the editor window. The editor window
// (app/shell) implements it and installs it at start; the layers below the shell reach the open
// composition, the song lock, the history and the status line only through it.
#pragma once

#include "framework/PTypes.h"

class Composition;
class PLocker;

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

	// A control that asked for a MIDI recording ('MREC', its "recorder_instance") is being
	// deleted: a recording it started ends without calling it back. Window looper thread.
	virtual void ForgetMidiRecorder(void* instance) { (void)instance; }
};

// The installed editor services; null when no editor window exists (a control or panel tested
// on its own). Set by the editor window at its start and cleared before it is deleted.
EditorServices* Editor();
void SetEditorServices(EditorServices* services);
