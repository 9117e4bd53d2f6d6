// The chord palette: one floating window in which the user picks a chord for one target at a
// time (a section of the song structure, the phrase editor or the progression editor), its
// process-wide state, the open and close requests, the view switch and the deliveries.
#pragma once

#include <atomic>
#include <cstddef>

#include "app/edits/InspectorModel.h"
#include "app/edits/SongEdit.h"
#include "framework/PList.h"
#include "framework/PMessage.h"
#include "framework/PPoint.h"
#include "framework/PTypes.h"
#include "music/Chord.h"
#include "music/ChordSuggestions.h"
#include "music/Scale.h"

class ChordPaletteContext;
class Composition;
class PLocker;
class PMessage;
class StructureUnit;
class UIButton;
class UIElement;
class UIMenuField;
class UIMouseEvent;
class UIScaleController;
class UIString;
class UIWindow;

// The target modes.
enum : int32 {
	kPaletteNoTarget = 0,
	kPaletteTargetSection = 1,
	kPaletteTargetPhraseEditor = 2,
	kPaletteTargetProgression = 3
};

// OpenChordPalette's flag that shows the window (and builds it the first time).
constexpr int32 kPaletteShow = 0x80;

constexpr size_t kPaletteTitleSize = 128;
constexpr size_t kSectionPathSize = kUnitPathSize;
constexpr int32 kSuggestionBufferSize = 128;

typedef ChordSuggestion SuggestionRecord;

// The section a mode 1 palette edits, kept by identity and looked up again (under the song
// lock) before each use: the composition and unit addresses are never followed unless the open
// composition is that one and the unit still lies in its tree at the same path.
struct SectionTarget {
	const void* composition = nullptr;
	const void* unit = nullptr;
	char path[kSectionPathSize] = {};

	bool IsSet() const { return unit != nullptr; }
};

// The one record of the palette, shared by the List and Scale Degrees views. Written on the
// palette window's looper thread and the press callbacks (with the looper lock); the atomics
// are also read by the MIDI listeners on the MIDI input thread.
struct ChordPaletteState {
	UIElement* listRoot = nullptr;
	UIElement* degreesRoot = nullptr;
	// The Scale Degrees view's cells' chords (owned), its cell buttons and its bass buttons.
	PList degreeChords;
	PList degreeCells;
	PList bassButtons;
	int32 naming = 0;
	int32 complexity = 0;
	UIString* titleLabel = nullptr;
	char title[kPaletteTitleSize] = {};

	int32 targetMode = kPaletteNoTarget;
	uint32 targetWhat = 0;
	PMessageCallback targetHandler = nullptr;
	void* targetCookie = nullptr;
	// Copies of what the open request named for modes 2 and 3; the palette's deliveries keep
	// the chord up to date, as the target's own chord is.
	Chord targetChord;
	bool hasTargetChord = false;
	Scale targetScale;
	bool hasTargetScale = false;
	Scale savedScale;

	UIScaleController* scaleController = nullptr;
	UIMenuField* previewMenu = nullptr;
	// The chord the views edit: ChordPalette::editedChord, or the default chord without target.
	Chord* currentChord = nullptr;
	Scale currentScale;
	std::atomic<int32> midiIn{0};
	std::atomic<int32> previewMode{0};
	std::atomic<int32> playRootPosition{0};
	int32 colorMode = 0;
	int32 constrainToScale = 0;
	std::atomic<bool> paletteOpen{false};
	// Set once the palette has been shown at a place its caller asked for: from then on it
	// moves to its caller only when the settings say so.
	std::atomic<bool> placed{false};
	std::atomic<int32> midiHighMark{0};
};

namespace ChordPalette {

extern ChordPaletteState state;
extern SectionTarget targetSection;
// Null until the window is first built.
extern std::atomic<UIWindow*> window;
extern std::atomic<ChordPaletteContext*> context;
// Without a target the views edit the default chord in the default scale.
extern Chord defaultChord;
extern Scale defaultScale;
// What the views edit for a target: the section's chord, or the chord the request named, copied
// in at every rebuild and handed back by every delivery.
extern Chord editedChord;
// The scales in force before and after the target section (the Palette view's scale menu).
extern Scale previousScale;
extern Scale nextScale;
extern SuggestionRecord suggestionBuffer[kSuggestionBufferSize];

// previewMode with ChordPreviewFoldHigh when "Play Root Position" is off. Any thread.
int32 PreviewFlags();
// A copy of the scale the List and Scale Degrees views work in, as their last change left it.
// Any thread (the progression editor previews in it).
Scale CurrentScale();
// Makes a change of state.currentScale the one CurrentScale answers. Palette window threads.
void PublishCurrentScale();

// Hands the chosen chord (null: the current chord) to the target. Mode 1 writes it into the
// section's chord under the song lock and the structure lock, re-renders the song, publishes
// "FragmentDataChanged" and stores a history version "Chord changed to '%s'"; a section that is
// gone is not written. Modes 2 and 3 post the target's what code with a copy of the chord to the
// editor window. Palette window threads.
void DeliverChord(const Chord* chord);
// Tells a mode 2 or 3 target that the chord button was let go ("mouseup" 1).
void DeliverMouseUp();

// The chord and the scale of the current target, by the target rule; the scale is null when a
// section inherits none. Fills editedChord for a target. Palette window's looper thread.
void TakeTargetChordAndScale(Chord** chord, Scale** scale);

// The mouse-up handler of the List and Scale Degrees views' chord buttons (cookie: state).
bool OnChordButtonUp(UIElement* element, const UIMouseEvent& event, void* cookie);

// Replaces the window's content by the stored view for the current target. Looper thread.
void RebuildView(UIWindow* window);
// Moves the window back onto the screen when its client area reaches past the screen's right
// or bottom edge (never to a negative position).
void KeepOnScreen(UIWindow* window);
// Hides the window and refuses the quit.
bool OnWindowQuitRequested(void* window, PMessage* message);
bool WindowHandler(void* window, PMessage* message);

// The List and Scale Degrees views.
UIElement* CreateListView(Chord* chord, Scale* scale, void* owner);
UIElement* BuildListView(bool create);
void RefreshListChords();
UIElement* CreateScaleDegreesView(Chord* chord, Scale* scale, void* owner);
UIElement* BuildScaleDegreesView(bool create);
bool OnViewOptionMessage(void* cookie, PMessage* message);
void ClearSuggestionHighlights();
bool OnViewMidiInput(void* cookie);
// The MIDI listeners' gate: the palette's teardown closes it and waits for the listeners inside.
bool EnterMidiListener();
void LeaveMidiListener();
// The teardown's side: no listener comes in after CloseMidiGate, which waits for those inside.
void CloseMidiGate();
void OpenMidiGate();

}  // namespace ChordPalette

// The section of the mode 1 target, looked up under the song lock, which this object holds for
// its life (a read: the palette's change to the section is SetSectionChord's). Section is null
// when the palette has no section target or the section is gone.
class TargetSectionAccess {
public:
	TargetSectionAccess();
	~TargetSectionAccess();

	TargetSectionAccess(const TargetSectionAccess&) = delete;
	TargetSectionAccess& operator=(const TargetSectionAccess&) = delete;

	StructureUnit* Section() const { return fSection; }
	Composition* SectionComposition() const { return fComposition; }

private:
	SongRead fRead;
	Composition* fComposition;
	StructureUnit* fSection;
};

// The open and retarget request: the flags' low bits give the mode (1 to 3), kPaletteShow shows
// the window. The section is used in mode 1 (the caller holds the song lock: the section is
// named by identity there and then), scale, chord, what, handler and cookie in modes 2 and 3
// (copied; either pointer may be null). Only posts to the palette window. Any thread but the
// palette window's.
void OpenChordPalette(int32 flags, PPoint position, StructureUnit* section, const Scale* scale,
	const Chord* chord, uint32 what, PMessageCallback handler, void* cookie);
// Hides the window.
void CloseChordPalette();
// Builds the hidden window on its first request; OpenChordPalette calls it. It takes the window
// PrepareChordPaletteWindow made, when there is one.
void BuildChordPaletteWindow();
// Asks the looper for the palette's window ahead of its first opening: kPreparePaletteWhat, whose
// handler calls PrepareChordPaletteWindow. A teardown before it runs cancels it.
void RequestChordPaletteWindow(UIWindow* looper);
// Makes the palette's window, hidden, and keeps it for the first build; the palette counts as
// unbuilt until then. Once, after the editor window's first picture, on its looper (with the
// song lock free); nothing when no request is pending.
void PrepareChordPaletteWindow();
// Ends the window PrepareChordPaletteWindow kept, if no build took it, and cancels a pending
// request. The palette's teardown.
void ForgetPreparedChordPaletteWindow();
// At program end (and between tests): ends the window and the context and forgets the state.
// Not on the palette window's threads, nor with the song lock held.
void DestroyChordPalette();
