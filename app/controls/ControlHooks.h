// What the chord controller and the chord array need of the piano keyboard and the scale
// controller. Both controls are made and driven through these hooks, which their own code installs
// at start; without them the chord controller shows no keyboard and the chord array no scale
// chooser.
#pragma once

#include "framework/PMessage.h"
#include "framework/PRect.h"
#include "framework/PTypes.h"

class Scale;
class UIElement;

// A read-only piano keyboard of whole octaves. Every function but create takes the element create
// made; notes are MIDI keys 0 to 127.
struct KeyboardHooks {
	UIElement* (*create)(int32 lowestNote, int32 highestNote, int32 keyHeight);
	void (*setKeyHeight)(UIElement* keyboard, int32 height);
	void (*setNoteRange)(UIElement* keyboard, int32 lowestNote, int32 highestNote);
	void (*clearMarks)(UIElement* keyboard);
	void (*setMarked)(UIElement* keyboard, int32 note, bool marked);
	// Neither invalidates: the marks that change with them do.
	void (*setHighlightNote)(UIElement* keyboard, int32 note, bool on);
	void (*setRootNote)(UIElement* keyboard, int32 note, bool on);
};

// A scale chooser that posts choiceWhat when the user picks a scale and secondWhat for its second
// message, each with the pointer "scalecontroller" and the callback with its cookie.
struct ScaleControllerHooks {
	UIElement* (*create)(PRect frame, const char* name, const char* caption, uint32 flags,
		uint32 choiceWhat, uint32 secondWhat, PMessageCallback callback, void* cookie);
	// Shows the scale (null: none) without posting.
	void (*setScale)(UIElement* controller, const Scale* scale);
	// The controller's own scale, valid while the controller lives.
	const Scale* (*scale)(UIElement* controller);
};

// The hooks are copied; null, or a set with a function missing, removes them. Set before the first control is built.
void SetKeyboardHooks(const KeyboardHooks* hooks);
void SetScaleControllerHooks(const ScaleControllerHooks* hooks);
// Null while none are installed.
const KeyboardHooks* InstalledKeyboardHooks();
const ScaleControllerHooks* InstalledScaleControllerHooks();
