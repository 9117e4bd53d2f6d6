// The controls the palette's views share: the "MIDI In" check box, the "Preview:" and "Color:"
// menu fields, the "Less" and "More" buttons, spacers, and the messages they carry.
#pragma once

#include "framework/PMessage.h"
#include "framework/PTypes.h"

class UIButton;
class UICheckBox;
class UIElement;
class UIMenuField;
class UIWindow;

constexpr uint32 kPaletteLabelColour = 0xFF328728;
constexpr uint32 kPaletteHighlightColour = 0xFF82CF81;
constexpr uint32 kThemeContrastText = 0xDEAA00;
// The face of the buttons whose labels are light (the view switch, the scale selectors and the
// degree buttons): their coloured labels read on it in light themes as in dark ones.
constexpr uint32 kPaletteDarkFace = 0xFF404040;
// Their face while pressed, with a white label.
constexpr uint32 kPaletteDarkFaceOn = 0xFF2C6E9E;

// The dark face and its pressed face on a button with a light label.
void SetDarkFace(UIButton* button, uint32 label);

extern const char* const kPreviewHelp;
extern const char* const kColorHelp;
extern const char* const kPaletteColorHelp;

// A message of that what code whose callback handles it.
PMessage CallbackMessage(uint32 what, PMessageCallback callback, void* cookie);

UICheckBox* MakeMidiInBox(bool on, PMessageCallback callback, void* cookie);
// "None", "Chord", "Chord+Bass", "Active Track", a separator, "Play Root Position".
UIMenuField* MakePreviewField(int32 previewMode, int32 playRootPosition, PMessageCallback callback,
	void* cookie);
// The first count of "None", "By Harmony", "By Tonality", "By Common Notes", "By Chord
// Suggestion", with the what codes firstWhat and on; the label follows the marked entry.
UIMenuField* MakeColorField(int32 colorMode, uint32 firstWhat, int32 count, const char* help,
	PMessageCallback callback, void* cookie);
// What the 'Pre0'..'Pre3' and 'Root' messages do to the field.
void ShowPreviewMode(UIMenuField* field, int32 previewMode);
void ShowPlayRootPosition(UIMenuField* field, bool on);
// "Less" (enabled above 0) or "More" (enabled below 5).
UIButton* MakeComplexityButton(bool more, int32 complexity, PMessageCallback callback,
	void* cookie);

// The label colour of a button in both states.
void SetTextColour(UIButton* button, uint32 colour);
// Label colours by value (off while 0): a state colour without alpha keeps the text colour.
void SetStateColours(UIButton* button, uint32 text, uint32 off, uint32 on);

// Holds the hierarchy lock of the element's window for one scope, when the element has one: a
// looper thread changes an attached element only with it held, since the window thread paints
// holding only that lock.
class HierarchyHold {
public:
	explicit HierarchyHold(UIElement* element);
	~HierarchyHold();

	HierarchyHold(const HierarchyHold&) = delete;
	HierarchyHold& operator=(const HierarchyHold&) = delete;

private:
	UIWindow* fWindow;
};

// A rebuild on the looper may take away the element the window thread is about to hand the
// release of a press to (it looks the pressed element up, lets the hierarchy lock go, then calls
// it). The palette's rebuilds therefore retire what they take out of an attached view: detached
// at once, deleted at a later rebuild made while no mouse button is held, or at the palette's
// end. Callers hold the palette window's looper lock (and its hierarchy lock while attached).
void RetireChildren(UIElement* parent);
void RetireChild(UIElement* parent, UIElement* child);
// Deletes every retired element; with force even while a button is held.
void DeleteRetiredElements(bool force);

// One rebuild of an attached view: its window's hierarchy lock held and its updates suspended
// until Finish (or the end of the scope), which lays the window out again. Without a window it
// does nothing; Failed when the lock could not be taken (the window is going away).
class ViewRebuild {
public:
	explicit ViewRebuild(UIWindow* window);
	~ViewRebuild() { Finish(); }

	ViewRebuild(const ViewRebuild&) = delete;
	ViewRebuild& operator=(const ViewRebuild&) = delete;

	bool Failed() const { return fFailed; }
	void Finish();

private:
	UIWindow* fWindow;
	bool fFailed;
};

// The root a view's build fills: a new column for a create (or when there is none), else the
// old root with its children retired.
UIElement* PrepareViewRoot(UIElement* root, bool create);

// A plain element of that fixed size.
UIElement* MakeSpacer(float width, float height, float policy);
