// The List view: base note, bass note and chord type of every chord of the chord database on
// that base note, optionally only those that fit a scale, with suggestions for a section.
#include <cstdio>
#include <cstring>

#include "app/controls/EditorCodes.h"
#include "app/controls/UIScaleController.h"
#include "app/edits/EditorServices.h"
#include "graphics/PFontManager.h"
#include "music/ChordDB.h"
#include "music/NoteNames.h"
#include "playback/MidiDevices.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/core/UIWindow.h"

#include "ChordPalette.h"
#include "ChordPaletteSettings.h"
#include "ChordPreview.h"
#include "PaletteControls.h"
#include "PaletteMessages.h"
#include "PaletteViews.h"

namespace {

constexpr int32 kChordListMaxPerRow = 10;
constexpr uint32 kBlackKeyFace = 0xFF404040;
constexpr uint32 kWhiteKeyFace = 0xFFEEEEEE;
constexpr float kBaseNoteFontSize = 14;
const char* const kChordRowName = "chordgrp";

// The chord made when the view is created without one.
Chord sCreatedChord;

// Looks the row up by name in the view as it is now built. Null means there is no view or no such
// row, and the callers then skip their loops.
UIElement* NotesRow(const char* name)
{
	ChordPaletteState& state = ChordPalette::state;
	UIElement* notes =
		state.listRoot != nullptr ? state.listRoot->FindChild("NotesAndBass") : nullptr;
	return notes != nullptr ? notes->FindChild(name) : nullptr;
}

UIButton* MakeNoteButton(int32 pitch, bool bass)
{
	// One character more than a note name needs, for the slash before a bass note.
	char label[kNoteNameSize + 1];
	snprintf(label, sizeof(label), "%s%s", bass ? "/" : "", NoteNameOf(pitch));
	UIButton* button = new UIButton(PRect(0, 0, 1, 1), "", label, nullptr,
		bass ? ChordPalette::OnListBassNote : ChordPalette::OnListBaseNote);
	if (!bass) {
		PFont* font = PFontManager::Get()->GetFont("system", 0, kBaseNoteFontSize, 0);
		button->SetFonts(font, font);
		if (font != nullptr)
			font->Release();
	}
	// The pitch class, 0 to 11, by which the press handlers know the note without parsing the
	// label.
	button->SetUserIndex(pitch);
	const float height = bass ? 16 : 32;
	button->SetSizing(48, 48, height, height, UI_SIZE_FIXED, 0);
	button->SetStyle(kButtonToggle);
	button->SetMouseUpHandler(ChordPalette::OnChordButtonUp, &ChordPalette::state);
	const bool black = IsBlackKey(pitch);
	button->SetColor(black ? kBlackKeyFace : kWhiteKeyFace);
	SetStateColours(button, kPaletteLabelColour, black ? 0xFFFFFFFF : 0xFF000000, 0xFFFFFFFF);
	button->SetHelpText(bass ? "Bass note" : "Chord base note");
	return button;
}

UIElement* MakeOptionRow()
{
	ChordPaletteState& state = ChordPalette::state;
	UIElement* row = new UIElement(UI_LAYOUT_ROW, "", 0, 0);
	row->SetSpacing(8);
	// This pointer and the scale chooser's below are replaced at every build, because a rebuild
	// retires the controls they pointed to.
	state.previewMenu = MakePreviewField(state.previewMode.load(), state.playRootPosition.load(),
		ChordPalette::OnViewOptionMessage, &state);
	PMessage constrain = CallbackMessage(kConstrainWhat, ChordPalette::OnViewOptionMessage, &state);
	UICheckBox* box = new UICheckBox(PRect(0, 0, 1, 1), "cwconstrain", "Constrain To", &constrain);
	box->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0.4f);
	box->SetValue(state.constrainToScale != 0 ? 1 : 0);
	box->SetHelpText("Check to show only chords that\nconform to the specified scale.");
	row->AddChildren(MakeMidiInBox(state.midiIn.load() != 0, ChordPalette::OnViewOptionMessage,
						 &state),
		MakeSpacer(6, 1, 0), state.previewMenu, MakeSpacer(6, 1, 0),
		MakeColorField(state.colorMode, kColorNoneWhat, 3, kColorHelp,
			ChordPalette::OnViewOptionMessage, &state),
		MakeSpacer(6, 1, 0), box);
	state.scaleController =
		MakeViewScaleChooser("cwscale", "", kListScaleWhat, "Scale to constrain to");
	row->AddChild(state.scaleController);
	return row;
}

UIElement* MakeNotesAndBass()
{
	ChordPaletteState& state = ChordPalette::state;
	UIElement* column = new UIElement(UI_LAYOUT_COLUMN, "NotesAndBass", 0, 0);
	column->SetSpacing(-1);
	UIElement* notes = new UIElement(UI_LAYOUT_ROW, "Notes", 0, 0);
	UIElement* basses = new UIElement(UI_LAYOUT_ROW, "Bass", 0, 0);
	const Chord* current = state.currentChord;
	// Needs a current chord; CreateListView makes sure there is one before the first build.
	// Reducing by 12 drops the octave, so a root pitch of 62 marks the button for 2.
	const int32 root = current->GetRootPitch(&state.currentScale) % 12;
	const int32 bass = current->GetBassPitch(&state.currentScale) % 12;
	for (int32 p = 0; p < 12; p++) {
		// With the C major scale both rows keep seven buttons: 0, 2, 4, 5, 7, 9 and 11. A root or
		// bass outside the scale has no button, so nothing is marked in its row.
		if (state.constrainToScale != 0 && !state.currentScale.Contains(p))
			continue;
		UIButton* base = MakeNoteButton(p, false);
		base->SetValue(root == p ? 1 : 0);
		notes->AddChild(base);
		UIButton* bassButton = MakeNoteButton(p, true);
		bassButton->SetValue(bass == p ? 1 : 0);
		basses->AddChild(bassButton);
	}
	column->AddChildren(notes, basses);
	return column;
}

UIButton* MakeChordButton(Chord& chord)
{
	const Chord* current = ChordPalette::state.currentChord;
	const char* alias = chord.GetFirstShortName();
	// The button is named after the chord in the database; OnListChordPressed uses that name to
	// find the chord again. The label is the short name, or "M" where there is none.
	UIButton* button = new UIButton(PRect(0, 0, 1, 1), chord.GetName(),
		alias != nullptr && alias[0] != '\0' ? alias : "M", nullptr,
		ChordPalette::OnListChordPressed);
	button->SetSizing(60, 60, 16, 16, UI_SIZE_FIXED, 0);
	button->SetStyle(kButtonToggle);
	button->SetMouseUpHandler(ChordPalette::OnChordButtonUp, &ChordPalette::state);
	ColourChordButton(button, chord, ChordPalette::state.colorMode);
	button->SetHelpText(chord.GetLongDisplayName(kNotationProgression, nullptr));
	// Compares the type name only, so the mark does not depend on root or bass.
	button->SetValue(strcmp(chord.GetName(), current->GetName()) == 0 ? 1 : 0);
	return button;
}

// Appends the chord rows to the root, or inserts them from at on.
void AddChordRows(int32 at)
{
	ChordPaletteState& state = ChordPalette::state;
	const Chord* current = state.currentChord;
	UIElement* listRoot = state.listRoot;
	if (current == nullptr || listRoot == nullptr)
		return;
	// For a scale degree the stored root is a position in the scale, not a pitch, and has to be
	// translated: a scale root of 2 and an interval of 7 give root 9.
	int32 root = current->GetRoot();
	if (current->IsScaleDegree())
		root = state.currentScale.GetRoot() + state.currentScale.IntervalAt(current->GetRoot());
	const Scale* filter = state.constrainToScale != 0 ? &state.currentScale : nullptr;
	UIElement* row = nullptr;
	int32 inRow = 0;
	// A position of -1 stays -1, so rows are appended. Otherwise it advances with each row to keep
	// them in order: starting at 4, they land at 4, 5 and 6.
	auto place = [listRoot, &at](UIElement* element) {
		listRoot->AddChild(element, at);
		if (at >= 0)
			at++;
	};
	for (int32 i = 0; gChordDB != nullptr && i < gChordDB->CountChords(); i++) {
		const Chord* stored = gChordDB->ChordAt(i);
		if (stored == nullptr)
			continue;
		// The stored chord is copied so that setting the root leaves the database unchanged. The
		// root is set before the filter runs because whether a chord fits the scale depends on it.
		Chord chord(*stored);
		chord.SetRoot(root);
		if (filter != nullptr && !filter->ContainsChord(chord))
			continue;
		// A row is made only when a chord needs it, so 23 matching chords give rows of 10, 10 and
		// 3, and a row still null after the loop means that none matched.
		if (row == nullptr || inRow == kChordListMaxPerRow) {
			row = new UIElement(UI_LAYOUT_ROW, kChordRowName, 0, 0);
			place(row);
			inRow = 0;
		}
		row->AddChild(MakeChordButton(chord));
		inRow++;
	}
	// An empty element with the row name holds the place. Without it RefreshListChords would find
	// no position for the next rows and append them below the suggestions.
	if (row == nullptr) {
		UIElement* empty =
			new UIElement(PRect(0, 0, 1, 1), kChordRowName, 0, 1, 1, 1, 1, UI_SIZE_FIXED, 0);
		empty->SetLayoutMode(UI_LAYOUT_ROW);
		place(empty);
	}
}

// Preview, suggestion marks and delivery after a choice.
void FinishChoice(const UIMouseEvent& press)
{
	ChordPaletteState& state = ChordPalette::state;
	// Only a primary press with a preview mode set makes a sound; the choice is delivered either
	// way.
	if (press.IsPrimary() && state.previewMode.load() > 0)
		PlayChordPreview(ChordPalette::PreviewFlags(), state.currentChord, &state.currentScale);
	ChordPalette::ClearSuggestionHighlights();
	ChordPalette::DeliverChord(nullptr);
}

// Picking a root or bass for a chord that has no name makes it a major chord. Without a database
// it stays unnamed.
void EnsureNamed(Chord* chord)
{
	if (chord->GetName()[0] == '\0' && gChordDB != nullptr)
		(void)gChordDB->GetChordByName("Major", chord);
}

}  // namespace

// Modes 1 and 2 colour the face and set black text, white when selected. In other modes the face
// is left alone and both states get the palette's label colour.
void ColourChordButton(UIButton* button, const Chord& chord, int32 colorMode)
{
	if (colorMode == 1 || colorMode == 2) {
		button->SetColor(colorMode == 1 ? chord.GetHarmonyColor() : chord.GetColor());
		SetStateColours(button, kPaletteLabelColour, 0xFF000000, 0xFFFFFFFF);
	} else
		SetTextColour(button, kPaletteLabelColour);
}

UIScaleController* MakeViewScaleChooser(const char* name, const char* caption, uint32 what,
	const char* help)
{
	ChordPaletteState& state = ChordPalette::state;
	UIScaleController* chooser = new UIScaleController(PRect(0, 0, 1, 1), name, caption,
		kScaleControllerNoKeyboard | kScaleControllerCompact, what, kChordPaletteScalePreview,
		ChordPalette::OnViewOptionMessage, &state);
	chooser->SetScale(&state.currentScale);
	chooser->SetHelpText(help);
	return chooser;
}

void RegisterViewMidiListener()
{
	EditorServices* editor = Editor();
	if (MidiDevices* midi = editor != nullptr ? editor->MidiInput() : nullptr)
		midi->AddInputListener(ChordPalette::OnViewMidiInput, midi);
}

namespace ChordPalette {

UIElement* CreateListView(Chord* chord, Scale* scale, void*)
{
	if (chord == nullptr) {
		const int16 triad[] = {0, 4, 7};
		// The chord is static because the state keeps a pointer to it after this function returns.
		// Views created without a chord share it, and each such creation resets it to a major
		// triad.
		sCreatedChord.Set("Major", 3, triad, kKeyboardChord, kChordNoBass);
		chord = &sCreatedChord;
	}
	// The view edits the caller's chord in place, so that chord must outlive the view. The scale
	// is copied instead, and a null scale keeps the one used before.
	state.currentChord = chord;
	if (scale != nullptr)
		state.currentScale = *scale;
	PublishCurrentScale();
	// Forgets the root of an earlier view, so that nothing looks up rows in the old tree while the
	// new one is built.
	state.listRoot = nullptr;
	const ChordPaletteSettings& settings = PaletteSettings();
	state.midiIn.store(settings.midiIn.load());
	state.previewMode.store(settings.previewMode.load());
	state.playRootPosition.store(settings.playRootPosition.load());
	// This view offers color modes 0 to 2, so a setting of 4, valid for a menu with more entries,
	// is shown as 2.
	state.colorMode = std::min(settings.colorMode.load(), 2);
	state.midiHighMark.store(0);
	state.constrainToScale = 1;
	state.complexity = 0;
	RegisterViewMidiListener();
	return BuildListView(true);
}

UIElement* BuildListView(bool create)
{
	// A first build passes no window, so there is nothing to lock and it cannot fail here. If a
	// rebuild cannot get the hierarchy lock, the view stays as it was and null is returned.
	ViewRebuild rebuild(!create && state.listRoot != nullptr ? state.listRoot->Window() : nullptr);
	if (rebuild.Failed())
		return nullptr;
	state.listRoot = PrepareViewRoot(state.listRoot, create);
	UIElement* root = state.listRoot;
	root->SetSpacing(3);
	root->AddChildren(MakeOptionRow(), MakeSpacer(1, 8, UI_SIZE_FIXED), MakeNotesAndBass(),
		MakeSpacer(1, 20, UI_SIZE_FIXED));
	// Appends, so the order of these calls is the order on screen: options, notes, chord rows,
	// then suggestions.
	AddChordRows(-1);
	if (targetSection.IsSet())
		AddSuggestions(root);
	// Comes before KeepOnScreen because it lays the window out again and releases the hierarchy
	// lock; the window has its new size only after that.
	rebuild.Finish();
	if (root->Window() != nullptr)
		KeepOnScreen(root->Window());
	return root;
}

// Replaces only the chord rows and leaves the other controls in place, among them the note button
// whose press brought it here and whose release is still to come.
void RefreshListChords()
{
	UIElement* root = state.listRoot;
	if (root == nullptr)
		return;
	ViewRebuild rebuild(root->Window());
	if (rebuild.Failed())
		return;
	root->SetSpacing(3);
	int32 at = -1;
	// The index does not advance after a removal, since the next child moves into the freed place.
	// The option row, the notes and two spacers take 0 to 3, so the chord rows start at 4: each is
	// removed there, and 4 is where the new ones go.
	for (int32 i = 0; i < root->CountChildren();) {
		UIElement* child = root->ChildAt(i);
		if (strcmp(child->Name(), kChordRowName) != 0) {
			i++;
			continue;
		}
		if (at < 0)
			at = i;
		RetireChild(root, child);
	}
	AddChordRows(at);
}

bool OnListBaseNote(UIButton* button, const UIMouseEvent& event)
{
	const int32 pitch = button->UserIndex();
	UIElement* notes = NotesRow("Notes");
	for (int32 i = 0; notes != nullptr && i < notes->CountChildren(); i++) {
		if (UIButton* other = dynamic_cast<UIButton*>(notes->ChildAt(i)))
			other->SetValue(other == button ? 1 : 0);
	}
	UIElement* basses = NotesRow("Bass");
	for (int32 i = 0; basses != nullptr && i < basses->CountChildren(); i++) {
		// Choosing a base note drops any separate bass, so the bass row marks the same pitch
		// class.
		if (UIButton* other = dynamic_cast<UIButton*>(basses->ChildAt(i)))
			other->SetValue(other->UserIndex() == pitch ? 1 : 0);
	}
	Chord* current = state.currentChord;
	EnsureNamed(current);
	// A chord with an octave keeps it: octave 5 and note 2 give root 62. Without one the bare
	// pitch class is the root.
	current->SetRoot(current->HasOctave() ? current->GetOctave() * 12 + pitch : pitch);
	// The root is now a pitch. With the flag left set, AddChordRows would read it as a position in
	// the scale.
	current->SetScaleDegree(false);
	current->SetBass(kChordNoBass);
	// Follows the change of root because the rows are built on it: with the scale filter on,
	// another root lets other chords through.
	RefreshListChords();
	FinishChoice(event);
	return true;
}

bool OnListBassNote(UIButton* button, const UIMouseEvent& event)
{
	const int32 pitch = button->UserIndex();
	UIElement* basses = NotesRow("Bass");
	for (int32 i = 0; basses != nullptr && i < basses->CountChildren(); i++) {
		if (UIButton* other = dynamic_cast<UIButton*>(basses->ChildAt(i)))
			other->SetValue(other == button ? 1 : 0);
	}
	Chord* current = state.currentChord;
	EnsureNamed(current);
	// Pressing the bass the chord already has removes it; the octave is ignored, so a bass of 43
	// matches button 7. The rows are not rebuilt, as the bass is not used in making them.
	if (current->HasBass() && current->GetBass() % 12 == pitch)
		current->SetBass(kChordNoBass);
	else
		current->SetBass(pitch);
	FinishChoice(event);
	return false;
}

bool OnListChordPressed(UIButton* button, const UIMouseEvent& event)
{
	for (int32 i = 0; state.listRoot != nullptr && i < state.listRoot->CountChildren(); i++) {
		UIElement* row = state.listRoot->ChildAt(i);
		if (strcmp(row->Name(), kChordRowName) != 0)
			continue;
		for (int32 j = 0; j < row->CountChildren(); j++) {
			if (UIButton* other = dynamic_cast<UIButton*>(row->ChildAt(j)))
				other->SetValue(other == button ? 1 : 0);
		}
	}
	Chord* current = state.currentChord;
	Chord chosen(*current);
	// The lookup supplies the chord type. Root, bass and octave use are then taken from the
	// current chord, so a new type chosen over root 2 and bass 9 keeps both.
	if (gChordDB != nullptr && gChordDB->GetChordByName(button->Name(), &chosen) == P_OK) {
		chosen.SetRoot(current->GetRoot());
		chosen.SetBass(current->GetBass());
		chosen.SetOctaveEnabled(current->HasOctave());
	}
	*current = chosen;
	FinishChoice(event);
	return false;
}

void ClearSuggestionHighlights()
{
	for (int32 i = 0; state.listRoot != nullptr && i < state.listRoot->CountChildren(); i++) {
		UIElement* row = state.listRoot->ChildAt(i);
		// Must match the row name that AddSuggestions gives. When there is no target section or
		// nothing to suggest, no such row exists and nothing happens.
		if (strcmp(row->Name(), "suggestions") != 0)
			continue;
		for (int32 j = 0; j < row->CountChildren(); j++) {
			if (UIButton* button = dynamic_cast<UIButton*>(row->ChildAt(j)))
				button->SetValue(0);
		}
	}
}

}  // namespace ChordPalette
