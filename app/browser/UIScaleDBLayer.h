// The scale browser panel "Scales": the scale database's view, and below it an editor that
// "More..." shows: name and group fields, a one-octave keyboard whose marked keys are the scale's
// notes, a preview that plays them as a run, and "Remove" and "Add/Change". Scales leave it as
// 'DRsc' drags with a keyboard picture.
#pragma once

#include "app/edits/SongEvents.h"

#include "UIEditorDBLayer.h"

class UIKeyboard;
class UITextControl;
struct DBRecord;

constexpr uint32 kScaleSelect = FourCC('S', 'c', 'a', 'S');
constexpr uint32 kScaleEdit = FourCC('S', 'c', 'a', 'E');
constexpr uint32 kScaleAdd = FourCC('S', 'c', 'a', 'A');
constexpr uint32 kScaleGroupEntered = FourCC('S', 'c', 'G', 'r');
constexpr uint32 kScalePreview = FourCC('P', 'r', 'e', 'S');
constexpr uint32 kScaleAddChange = FourCC('A', 'C', 'S', 'c');

class UIScaleDBLayer : public UIEditorDBLayer {
public:
	UIScaleDBLayer(Context* parent, const char* name);

	bool MessageReceived(PMessage* message) override;

	UIKeyboard* Keyboard() const { return fKeyboard; }

private:
	void _Selected(const PMessage* message);
	bool _Preview();
	void _AddOrChange();

	UIKeyboard* fKeyboard;
};
