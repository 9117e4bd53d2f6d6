// The chord browser panel "Chords": the chord database's view, and below it an editor that
// "More..." shows: long name, abbreviations and group, a two-octave keyboard whose marked keys
// are the chord's intervals, a preview that sounds them together, and "Remove" and
// "Add/Change". Chords leave it as 'DRch' drags with a keyboard picture fitted to their span.
#pragma once

#include "app/edits/SongEvents.h"

#include "UIEditorDBLayer.h"

class UIKeyboard;
class UITextControl;

constexpr uint32 kChordSelect = FourCC('C', 'h', 'o', 'S');
constexpr uint32 kChordEdit = FourCC('C', 'h', 'o', 'E');
constexpr uint32 kChordAdd = FourCC('C', 'h', 'o', 'A');
constexpr uint32 kChordGroupEntered = FourCC('C', 'h', 'G', 'r');
constexpr uint32 kChordPreview = FourCC('P', 'r', 'e', 'C');
constexpr uint32 kChordAddChange = FourCC('A', 'C', 'C', 'h');

class UIChordDBLayer : public UIEditorDBLayer {
public:
	UIChordDBLayer(Context* parent, const char* name);

	bool MessageReceived(PMessage* message) override;

	UIKeyboard* Keyboard() const { return fKeyboard; }
	UITextControl* ShortNamesField() const { return fShortNames; }

private:
	void _Selected(const PMessage* message);
	bool _Preview();
	void _AddOrChange();

	UIKeyboard* fKeyboard;
	UITextControl* fShortNames;
};
