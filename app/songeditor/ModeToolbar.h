// The song editor's second toolbar row as the editing mode shapes it: the "Phrase Transpose" and
// "Phrase Resize" groups in the phrase and envelope modes, the eight note groups that show and
// change the relative form of the selected note in note editing, and the switch between modes,
// whose note editing keeps its history steps in memory and leaves one "Note editing finished".
#pragma once

#include "framework/PTypes.h"

// The mode toolbar's own codes: the note mapping field's items ("value": the mapping, 0 to 3),
// whose choice OnNoteMappingChosen reads; and the close that leaving note editing posts to the
// phrase inspector (the context "Phrase").
constexpr uint32 kMappingWhat = FourCC('A', 'l', 'g', 'P');
constexpr uint32 kClosePhraseInspector = FourCC('c', 'l', 'o', 's');

class PMenuItem;
class PhraseEditorElement;
class PlacedPhrase;
class SongEditorContext;
class SongView;
class UIElement;
struct NoteKindDisplay;
class UIMenuField;
class UIMenuSelector;

// What the note groups' controls change in the current note; the note operations install it.
// Window threads; none by default.
class NoteOperations {
public:
	virtual ~NoteOperations() = default;
	virtual void SetNoteMapping(SongView* view, int32 mode) = 0;
	virtual void SetNoteKind(SongView* view, int32 kind) = 0;
	virtual void SetNoteIndex(SongView* view, int32 index) = 0;
	virtual void SetNoteOctave(SongView* view, int32 octave) = 0;
	virtual void SetNoteOffset(SongView* view, int32 offset) = 0;
	virtual void SetNoteOffsetUnit(SongView* view, int32 unit) = 0;
	virtual void SetNoteIndexOptions(SongView* view, int32 bits) = 0;
	virtual void SetNoteAccent(SongView* view, int32 accent) = 0;
};
void SetNoteOperations(NoteOperations* operations);
NoteOperations* InstalledNoteOperations();

// The mapping field's labels by mode (0 to 3), null otherwise.
const char* NoteMappingLabel(int32 mode);

// The window's threads; the switch takes the window's hierarchy lock with its updates suspended.
class ModeToolbar {
public:
	explicit ModeToolbar(SongEditorContext* context);

	// The row (the window builder's), with the two phrase groups in it.
	void SetRow(UIElement* row) { fRow = row; }
	UIElement* Row() const { return fRow; }
	// Appends the "Phrase Transpose" and "Phrase Resize" groups; the widths of their selectors.
	void AddPhraseGroups(float transposeWidth, float resizeWidth);

	int32 EditingMode() const { return fMode; }
	// Switches to the mode: the groups, the mode's icon, the group track's button and, into or
	// out of note editing, the history's temporary versions. The same mode changes nothing.
	void Build(int32 mode);
	// Shows the note of the lane's selection (-1 none, -2 several); only in note editing.
	void Update(PhraseEditorElement* lane, PlacedPhrase* placement, int32 noteIndex);
	// The accent of the current note again, after its velocity changed.
	void RefreshAccentSelector();
	// The index list and value and the enabled details after the current note's kind changed.
	void ShowNoteKind(const NoteKindDisplay& display);

	PlacedPhrase* CurrentPlacement() const { return fPlacement; }
	int32 CurrentNoteIndex() const { return fNoteIndex; }
	PhraseEditorElement* CurrentLane() const { return fLane; }

	UIMenuSelector* TransposeSelector() const { return fTranspose; }
	UIMenuSelector* ResizeSelector() const { return fResize; }
	UIMenuField* NoteMappingField() const { return fMapping; }
	UIMenuSelector* NoteKindSelector() const { return fKind; }
	UIMenuSelector* NoteIndexSelector() const { return fIndex; }
	UIMenuSelector* OctaveSelector() const { return fOctave; }
	UIMenuSelector* NoteOffsetSelector() const { return fOffset; }
	UIMenuSelector* OffsetUnitSelector() const { return fUnit; }
	UIMenuField* IndexOptionsField() const { return fOptions; }
	UIMenuSelector* AccentSelector() const { return fAccent; }

	// The controls' callbacks.
	static void OnTransposeModeChanged(UIMenuSelector* selector, int32 index);
	static void OnResizeModeChanged(UIMenuSelector* selector, int32 index);
	static void OnNoteMappingChosen(UIMenuField* field, PMenuItem* item);
	static void OnNoteIndexOptionChosen(UIMenuField* field, PMenuItem* item);
	static void OnNoteKindChanged(UIMenuSelector* selector, int32 index);
	static void OnNoteIndexChanged(UIMenuSelector* selector, int32 index);
	static void OnNoteOctaveChanged(UIMenuSelector* selector, int32 index);
	static void OnNoteOffsetChanged(UIMenuSelector* selector, int32 index);
	static void OnNoteOffsetUnitChanged(UIMenuSelector* selector, int32 index);
	static void OnNoteAccentChanged(UIMenuSelector* selector, int32 index);

private:
	void _LeaveNoteEditing();
	void _EnterNoteEditing();
	void _AddNoteGroups();
	void _RemoveGroup(UIElement* control);
	void _RemoveNoteGroups();
	void _RemovePhraseGroups();
	void _ShowOneNote(PlacedPhrase* placement, int32 index, bool percussion);
	void _ShowNoNote(PhraseEditorElement* lane, int32 noteIndex);
	void _SetMappingMarks(int32 mode);
	SongView* _View() const;

	SongEditorContext* fContext;
	UIElement* fRow;
	int32 fMode;
	PlacedPhrase* fPlacement;
	int32 fNoteIndex;
	PhraseEditorElement* fLane;
	UIMenuSelector* fTranspose;
	UIMenuSelector* fResize;
	UIMenuField* fMapping;
	UIMenuSelector* fKind;
	UIMenuSelector* fIndex;
	UIMenuSelector* fOctave;
	UIMenuSelector* fOffset;
	UIMenuSelector* fUnit;
	UIMenuField* fOptions;
	UIMenuSelector* fAccent;
};

// The column of a toolbar group: its caption above the control.
UIElement* MakeToolbarGroup(const char* caption, UIElement* control);
// A value selector of the toolbar: fixed width, height 10 to 50, the song view as user data.
UIMenuSelector* MakeToolbarSelector(float width, void (*callback)(UIMenuSelector*, int32),
	SongView* view, const char* help);
