// The editor window's previews beside the song: a scale run or a chord from a chooser's preview
// button, a chord played once, a phrase over a chord, and the audio test tone, each a small
// composition played by a player of its own under the key of the button that started it.
#pragma once

#include "framework/PTypes.h"

class Chord;
class Composition;
class EditorWindow;
class PMessage;
class Phrase;
class Scale;

// Made with the window and deleted with it; window looper thread unless said otherwise.
class EditorPreviews {
public:
	explicit EditorPreviews(EditorWindow& editor);

	EditorPreviews(const EditorPreviews&) = delete;
	EditorPreviews& operator=(const EditorPreviews&) = delete;

	// Posted to the editor window, which passes them to HandleMessage: a chord played as it is
	// (pointer "chord"), and the audio test tone.
	static constexpr uint32 kPlayChord = FourCC('C', 'h', 'P', 'V');
	static constexpr uint32 kAudioTest = FourCC('T', 'S', 'T', 'a');

	// The choosers' and the palette's previews, the test tone and the ends of previews; false
	// for a what code of another family.
	bool HandleMessage(PMessage* message);

	// A temporary composition (taken over) played by a player of its own under key, stopped
	// again by the same key.
	void StartPlayer(Composition* preview, const void* key);
	// Stops the player under key; false when none was playing.
	bool Stop(const void* key);
	// The phrase over the chord and scale on the instrument of target (a track index, -1 the
	// chord preview instrument, -3 the instrument browser's selection, else the scale preview
	// instrument), repeated, under key. False, with the error popup, when there is no
	// instrument.
	bool StartPhrase(const Phrase* phrase, const Chord* chord, const Scale* scale, int32 target,
		int32 repetitions, bool guitarChords, const void* key);
	// The engine does not delete the sources left in its list: the previews still playing when
	// the editor goes, taken out and deleted once the device is closed.
	void DeletePlayers();

	// #pragma mark - the ends of previews

	// A player's end callback (the render thread, or the thread that stopped it): the key is
	// put down for the mixer thread; nothing allocates or waits.
	static void OnFinished(void* key);
	// The mixer thread: the buttons of the previews that ended are released on the window
	// looper. NoneFinished is the engine's wake test while the meters sleep.
	void TellFinished();
	static bool NoneFinished();

private:
	void _ShowChordInBrowser(PMessage* message);
	void _ReleaseButton(PMessage* message);
	void _PreviewScale(PMessage* message);
	void _PreviewChord(PMessage* message);
	void _PlayChord(PMessage* message);
	void _PlayTestTone();

	EditorWindow& fEditor;
};
