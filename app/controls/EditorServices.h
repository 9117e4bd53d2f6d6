// What the program's views, panels and controls ask of the editor window. The editor window
// (app/shell) implements it and installs it at start; the layers below the shell reach the open
// composition, the song lock, the history and the status line only through it.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class Composition;
class Context;
class Instrument;
class MidiDevices;
class PLocker;
class UIWindow;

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

	// Transient status pop-ups centred in the editor window: an error (0xFFEE8888) and a
	// notice (0xFF8888EE).
	virtual void ShowErrorPopup(const char* text) = 0;
	virtual void ShowStatusPopup(const char* text) = 0;

	// A control that asked for a MIDI recording ('MREC', its "recorder_instance") is being
	// deleted: a recording it started ends without calling it back. Window looper thread.
	virtual void ForgetMidiRecorder(void* instance) { (void)instance; }

	// What the chord palette and the progression editor use; until the editor provides them
	// they answer "none" and the palette does without.

	// The editor window: the palette posts its deliveries to its looper and copies its theme.
	virtual UIWindow* Window() { return nullptr; }
	// The root context "app", which publishes the palette's "FragmentDataChanged".
	virtual Context* RootContext() { return nullptr; }
	// The chord (0) and bass (1) preview instruments, each with its channel; valid while the
	// services are installed. Null when none is set.
	virtual Instrument* PreviewInstrument(int32 which)
	{
		(void)which;
		return nullptr;
	}
	// The MIDI input whose chords the palette takes.
	virtual MidiDevices* MidiInput() { return nullptr; }
	// A song position in the format the Timeline shows; false leaves the text to the caller.
	virtual bool FormatSongPosition(int32 tick, char* out, size_t size)
	{
		(void)tick;
		(void)out;
		(void)size;
		return false;
	}
	// Program changes of the composition's MIDI tracks, sent before a preview of it plays.
	virtual void SendProgramChanges(Composition* composition) { (void)composition; }
};

// The installed editor services; null when no editor window exists (a control or panel tested
// on its own). Set by the editor window at its start and cleared before it is deleted.
EditorServices* Editor();
void SetEditorServices(EditorServices* services);
