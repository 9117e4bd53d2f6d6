// The previews of the browser panels: a temporary composition played by a song player of its
// own, added to the audio engine under an id made from the preview button's address (each run
// its own, so that a run still fading out is never taken for the next). Pressing the button
// again while it plays stops it; when it ends the button is enabled and released again.
#pragma once

#include "framework/PTypes.h"

class Composition;
class Context;
class Instrument;
class PMessage;
class PMenu;
class UIButton;
class UIWindow;

// The preview choices of the phrase and progression panels: a track index, or these.
constexpr int32 kPreviewChordInstrument = -1;
constexpr int32 kPreviewScaleInstrument = -2;

// Which preview instrument of the editor (EditorServices::PreviewInstrument).
constexpr int32 kChordPreviewIndex = 0;
constexpr int32 kScalePreviewIndex = 1;

// One panel's preview player. Threads: Start and Stop on the window's looper thread; the end
// callback comes on the audio thread (a preview that ran out) or on the stopping thread, and only
// posts to the window, whose looper then releases the button.
class BrowserPreview {
public:
	BrowserPreview();
	// Takes a run still in the engine out of it, without its callback, and deletes it.
	~BrowserPreview();

	BrowserPreview(const BrowserPreview&) = delete;
	BrowserPreview& operator=(const BrowserPreview&) = delete;

	// The button that starts it (also the player's id) and the panel it belongs to.
	void SetButton(UIButton* button, Context* panel);
	UIButton* Button() const { return fButton; }

	// Stops the preview when one of this button plays; true when it did.
	bool StopIfPlaying();
	bool IsPlaying() const;
	// Sends the program changes of the composition's MIDI tracks, then plays it from its start
	// to its end. The player owns the composition (also when it cannot start: it is deleted).
	bool Start(Composition* composition);

	// The players' end callback: user data is the BrowserPreview.
	static void OnPreviewFinished(void* userData);

	// The engine's id of the latest run.
	uintptr_t PlayerId() const { return fPlayerId; }

private:
	static bool _Released(void* cookie, PMessage* message);

	UIButton* fButton;
	Context* fPanel;
	// The window whose looper releases the button (the editor's, also while the panel is closed).
	UIWindow* fWindow;
	uintptr_t fPlayerId;
	uint32 fRuns;
};

// An instrument of the editor: a preview instrument (kChordPreviewIndex, kScalePreviewIndex)
// when it names a sound, else null.
Instrument* UsablePreviewInstrument(int32 index);
// The instrument a preview choice stands for: the track's (0 and up), the chord preview's (-1) or
// the scale preview's (any other negative value); null when there is none. Song lock held.
const Instrument* PreviewChoiceInstrument(int32 choice);
// A program change for every track of the composition that plays a MIDI instrument.
void SendMidiProgramChanges(const Composition* composition);

// An entry of that menu, read by the panel's menu field when chosen (pointer "instr", int32
// "instr_index": a track index, kPreviewChordInstrument or kPreviewScaleInstrument).
constexpr uint32 kPreviewInstrumentChoice = FourCC('P', 'r', 'I', 'n');

// One entry per track of the open composition that is not an audio track ("Track '%s': " and its
// instrument), then the chord and the scale preview entries, each carrying "instr_index".
void BuildPreviewInstrumentMenu(PMenu* menu);
// Marks the entry of the choice as the panels do and returns the choice it settled on.
int32 MarkPreviewChoice(PMenu* menu, int32 choice);
