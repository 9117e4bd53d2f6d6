// What the List and Scale Degrees views share inside the palette: their press callbacks, the
// cell factories, the chord colouring, the scale chooser and the suggestion block.
#pragma once

#include "framework/PPoint.h"
#include "framework/PTypes.h"
#include "ui/core/UIInputEvent.h"

class Chord;
class PFont;
class Scale;
class UIButton;
class UIElement;
class UIScaleController;

namespace ChordPalette {

bool OnListBaseNote(UIButton* button, const UIMouseEvent& event);
bool OnListBassNote(UIButton* button, const UIMouseEvent& event);
bool OnListChordPressed(UIButton* button, const UIMouseEvent& event);
bool OnSuggestionPressed(UIButton* button, const UIMouseEvent& event);
bool OnDegreeChordPressed(UIButton* button, const UIMouseEvent& event);
bool OnDegreeBassNote(UIButton* button, const UIMouseEvent& event);

UIButton* MakeDegreeChordButton(Chord* chord, Scale* scale, PFont* font);
UIButton* MakeDegreePlaceholderButton(const char* label, PFont* font);
UIButton* MakeAddedNoteButton(Chord* chord, Scale* scale);

// The "Chord Suggestions:" block of a List view whose target is a section.
void AddSuggestions(UIElement* root);

}  // namespace ChordPalette

// Face and label colours of a chord button by colour mode: 1 by harmony, 2 by tonality.
void ColourChordButton(UIButton* button, const Chord& chord, int32 colorMode);
// The view's compact scale chooser, showing the current scale.
UIScaleController* MakeViewScaleChooser(const char* name, const char* caption, uint32 what,
	const char* help);
// The List and Scale Degrees views' MIDI listener on the editor's MIDI input.
void RegisterViewMidiListener();
