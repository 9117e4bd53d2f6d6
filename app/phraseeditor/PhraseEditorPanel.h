// The phrase editor page: the panel around the piano roll of one phrase, with the chord and scale
// it is edited against, the grid, view and preview options, the rows of the selected note's
// parameters, its name and group, the loading of a phrase from the database or the song, the
// recording of one from MIDI input, its own undo list and the writing of the phrase back.
#pragma once

#include <cstddef>
#include <memory>

#include "framework/PList.h"
#include "framework/PMessage.h"
#include "framework/PTypes.h"
#include "music/Chord.h"
#include "music/Scale.h"
#include "phrases/Phrase.h"

class Composition;
class PMenuItem;
class PhraseEditorElement;
class PlacedPhrase;
class StructureUnit;
class Track;
class UIButton;
class UIChordController;
class UIElement;
class UIMenuField;
class UIMenuSelector;
class UIScaleController;
class UITabGroup;
class UITextControl;
class UIWindow;
class VariableTable;

// What the panel's buttons and controls post to the editor window.
enum : uint32 {
	kPEScaleChangedWhat = FourCC('P', 'E', 'S', 'c'),
	kPEScalePreviewWhat = FourCC('P', 'E', 'S', 'p'),
	kPEChordChangedWhat = FourCC('P', 'E', 'C', 'h'),
	kPEChordPreviewWhat = FourCC('P', 'E', 'C', 'p'),
	kPEOpenPaletteWhat = FourCC('o', 'p', 'c', 'P'),
	kPEPreviewForChordWhat = FourCC('p', 'r', 'v', 'p'),
	kPERepeatPreviewWhat = FourCC('r', 'e', 'p', 'p'),
	kPEPreviewWhat = FourCC('P', 'E', '>', '>'),
	kPEGuitarChordsWhat = FourCC('P', 'E', 'u', 'c'),
	// The play-chords option ("state"), kept in the settings; no control posts it.
	kPEPlayChordsWhat = FourCC('P', 'E', 'p', 'c'),
	kPENoteSelectedWhat = FourCC('P', 'E', 'n', '!'),
	kPEExtendedWhat = FourCC('X', 't', 'n', 'd'),
	kPELengthChangedWhat = FourCC('_', 'P', 'E', 'l'),
	kPEResetWhat = FourCC('P', 'E', 'r', 'e'),
	kPERecordWhat = FourCC('P', 'E', 'r', 'p'),
	kPEApplyWhat = FourCC('P', 'E', 'a', 'p'),
	kPEAddToBrowserWhat = FourCC('P', 'E', 'd', 'b'),
	kPEElementChangedWhat = FourCC('C', 'H', 'G', '!'),
	kPENoteMappingWhat = FourCC('A', 'l', 'g', 'P'),
	// The chord palette's choices for the phrase editor: a chord chunk "chord" (or the pointer
	// "chordptr") and "mouseup".
	kPEPaletteChordWhat = FourCC('V', '2', 'p', 'c'),
};

// The settings the panel keeps (the editor window reads them at start and writes them at quit).
struct PhraseEditorSettings {
	int32 snapTicks = 64;               // "pesnap"
	int32 gridTicks = 64;               // "pegrid"
	int32 beatWidthOption = 2;          // "pebeatwidthoption": 0-4, 100 .. 300 pixels
	int32 noteHeightOption = 2;         // "penoteheightoption": 0-4, 10 .. 24 pixels
	int32 showNoteParameters = 1;       // "pe_show_parameters"
	int32 autoExtendPhrase = 1;         // "pe_auto_extend_phrase"
	int32 colorNotes = 1;               // "pe_color_notes"
	int32 showAllKeyboardNotes = 0;     // "pe_show_all_keyboard_notes"
	int32 shadeChordNotes = 1;          // "pe_shade_chord_notes"
	int32 shadeScaleNotes = 1;          // "pe_shade_scale_notes"
	int32 noteMappingMode = 2;          // "pe_algo": 0-3
	int32 previewRepeatCount = 1;       // "pe_play_n_times_option": 1-8
	int32 previewOnChordSelection = 1;  // "pe_previewchd"
	int32 repeatPreview = 1;            // "pe_repeatphr"
};

// Where "Apply Changes" writes into the composition, and why it cannot.
enum PhraseTargetStatus : int32 {
	kPhraseTargetFound = 0,
	kPhraseTargetTrackGone = 1,      // no such track (or no target at all)
	kPhraseTargetPlacementGone = 2,  // the track no longer holds the placement
};

constexpr size_t kPERecordNameSize = 64;
constexpr size_t kPEGroupTemplateSize = 128;

// The largest note-row heights and beat widths of the view options, in pixels.
int32 PhraseEditorMaxRowHeight(int32 option);
int32 PhraseEditorMaxBeatWidth(int32 option);

// Threads: built on the editor window's looper; every operation then runs on one of the editor
// window's threads holding its looper lock (the handler on the looper, the controls' callbacks
// on the window's press threads), takes "ViewHier" around what it changes in the panel and in
// the edited phrase (the piano roll draws it), and takes "songlock" only to read the open
// composition. The panel owns the edited placement and the phrase it was loaded from; of the
// composition it keeps only the track's ID and the placement's address, which it compares with
// the placements the track still holds and never follows before it finds it there.
class PhraseEditorPanel {
public:
	explicit PhraseEditorPanel(const PhraseEditorSettings& settings);
	// Touches no control: the window has deleted the element tree by then, or will.
	~PhraseEditorPanel();

	PhraseEditorPanel(const PhraseEditorPanel&) = delete;
	PhraseEditorPanel& operator=(const PhraseEditorPanel&) = delete;

	// #pragma mark - the page (PhraseEditorPanel.cpp)

	// Builds the page once and starts a new phrase; the root "proot" goes to the caller's tab.
	UIElement* BuildWindow();
	// The tab's selection callback: nothing to do.
	static void OnTabSelected(UITabGroup* group, int32 index, uint32 code);
	// Selects the page's tab in the tab group that holds it (what a loader's caller does next).
	void ShowPage();

	const PhraseEditorSettings& Settings() const { return fSettings; }
	PhraseEditorElement* Element() const { return fElement; }
	UIScaleController* ScaleController() const { return fScaleController; }
	UIChordController* ChordController() const { return fChordController; }
	UIMenuSelector* SnapSelector() const { return fSnapSelector; }
	UIMenuSelector* GridSelector() const { return fGridSelector; }
	UIMenuSelector* LengthSelector() const { return fLengthSelector; }
	UIMenuField* ViewOptionsField() const { return fViewOptionsField; }
	UIMenuField* NoteMappingField() const { return fNoteMappingField; }
	UIMenuSelector* NoteKindSelector() const { return fNoteKindSelector; }
	UIMenuSelector* NoteIndexSelector() const { return fNoteIndexSelector; }
	UIMenuSelector* OctaveSelector() const { return fOctaveSelector; }
	UIMenuSelector* NoteOffsetSelector() const { return fNoteOffsetSelector; }
	UIMenuSelector* OffsetUnitSelector() const { return fOffsetUnitSelector; }
	UIMenuField* IndexOptionsField() const { return fIndexOptionsField; }
	UIMenuSelector* AccentSelector() const { return fAccentSelector; }
	UIMenuField* RepeatCountField() const { return fRepeatCountField; }
	UIMenuField* InstrumentField() const { return fInstrumentField; }
	UITextControl* NameField() const { return fNameField; }
	UITextControl* GroupField() const { return fGroupField; }
	UIButton* ApplyButton() const { return fApplyButton; }
	UIButton* RecordButton() const { return fRecordButton; }
	UIButton* PreviewButton() const { return fPreviewButton; }
	UIButton* ChordPaletteButton() const { return fChordPaletteButton; }
	UIButton* GuitarChordsBox() const { return fGuitarChordsBox; }

	// #pragma mark - loading (PhraseEditorPanelLoad.cpp)

	// A record of the phrase database, given its payload (copied at once; only the record's
	// name is kept).
	void EditDatabasePhrase(const Phrase* recordPhrase);
	// A placement of the composition (a ghost or repeat copy: the end of its link chain) on its
	// track, with the structure unit at its position; the caller holds the window's tree lock
	// and then "songlock", in that order (the views draw under the one and read under the other).
	void EditCompositionPhrase(PlacedPhrase* placement, Track* track, StructureUnit* unit);
	// An empty phrase of four beats.
	void NewPhrase();
	// A copy of a placement's rendered notes, with no way back; the caller holds the locks as
	// for EditCompositionPhrase.
	void EditPhraseCopy(PlacedPhrase* placement);
	// The same from notes copied out before: nothing of the composition is read.
	void EditNotesCopy(const Phrase& rendered, int32 length);
	// Brings the page in line with the phrase loaded (undo and redo call it too).
	void RebuildEditor();
	// The open composition was replaced: its placements are no target any more.
	void CompositionReplaced();

	// The target fields.
	const Phrase& SourcePhrase() const { return fSourcePhrase; }
	PlacedPhrase* EditedPhrase() const { return fEditedPhrase.get(); }
	bool DatabaseTarget() const { return fDatabaseTarget; }
	const char* DatabaseRecordName() const { return fDatabaseRecordName; }
	const char* GroupTemplate() const { return fGroupTemplate; }
	int32 StructurePosition() const { return fStructurePosition; }
	bool HasCompositionTarget() const { return fTargetPlacement != nullptr; }
	int32 TargetTrackID() const { return fTargetTrackID; }
	int32 SelectedNoteIndex() const { return fSelectedNoteIndex; }
	bool UsesGuitarChords() const { return fUseGuitarChords != 0; }

	// #pragma mark - the phrase editor's undo list (PhraseEditorPanelLoad.cpp)

	// Drops the states after the current one and appends a copy of the loaded phrase.
	void PushUndoState();
	// The same after committing the edited notes, with the edited phrase as the new state.
	void PushUndoAfterCommit();
	// Steps back or forward and rebuilds the page; false when there is no state to go to.
	bool Undo();
	bool Redo();
	void ClearUndo();
	int32 CountUndoStates() const { return fUndoList.CountItems(); }
	int32 UndoIndex() const { return fUndoIndex; }
	const Phrase* UndoStateAt(int32 index) const { return (const Phrase*)fUndoList.ItemAt(index); }

	// #pragma mark - writing the phrase (PhraseEditorPanelLoad.cpp)

	// "Apply Changes" into the record named by the target (the table holds the date, time,
	// title and composer); false when no record has that name.
	bool ApplyToDatabase(VariableTable* table);
	// Looks the composition target up; the caller holds "songlock".
	PhraseTargetStatus FindCompositionTarget(Composition* composition, Track** track,
		PlacedPhrase** placement) const;
	// "Apply Changes" into a placement found by FindCompositionTarget, under "songlock" and
	// the track's lock, with the naming rule for a kept name.
	void ApplyToPlacement(PlacedPhrase* placement, Track* track, VariableTable* table);
	// "Add To Phrase Browser": a new record (or the record of the same name) takes a copy.
	void AddToPhraseBrowser(VariableTable* table);
	// The name a phrase takes when it is applied to the composition with the name unchanged:
	// "Edited" for an empty one, the number after the last 'v' raised by one, else " v1" added.
	static void VersionedName(const char* name, char* out, size_t size);

	// #pragma mark - refresh and controls (PhraseEditorPanelOptions.cpp)

	// Commits, regenerates and resolves the edited phrase against the chord and scale shown,
	// redraws the piano roll with its overlays and pushes an undo state.
	void RefreshEditedPhrase();
	// The chord the phrase resolves against: the guitar form when "Use Guitar Chords" is on,
	// else the chord controller's chord (resolved: with its octave); false without a chord.
	bool ResolutionChord(Chord* chord, bool resolved);
	const Scale& EditingScale() const;
	void SetUseGuitarChords(bool on);
	void SetPreviewOnChordSelection(bool on) { fSettings.previewOnChordSelection = on ? 1 : 0; }
	void SetRepeatPreview(bool on) { fSettings.repeatPreview = on ? 1 : 0; }
	// Rebuilds the "Using" menu from the open composition's tracks and the preview instruments,
	// marking the current choice (a choice past the last track becomes the last track).
	void FillPreviewInstrumentMenu();
	// 0 or more a track index, -1 the chord preview instrument, -2 the scale preview instrument.
	int32 PreviewInstrumentIndex() const { return fPreviewInstrumentIndex; }
	void SetPreviewInstrumentIndex(int32 index) { fPreviewInstrumentIndex = index; }

	static void OnSnapChosen(UIMenuSelector* selector, int32 index);
	static void OnGridChosen(UIMenuSelector* selector, int32 index);
	static void OnLengthChosen(UIMenuSelector* selector, int32 index);
	static void OnNoteMappingChosen(UIMenuField* field, PMenuItem* item);
	static void OnViewOptionChosen(UIMenuField* field, PMenuItem* item);
	static void OnNoteKindChosen(UIMenuSelector* selector, int32 index);
	static void OnNoteIndexChosen(UIMenuSelector* selector, int32 index);
	static void OnOctaveChosen(UIMenuSelector* selector, int32 index);
	static void OnNoteOffsetChosen(UIMenuSelector* selector, int32 index);
	static void OnOffsetUnitChosen(UIMenuSelector* selector, int32 index);
	static void OnAccentChosen(UIMenuSelector* selector, int32 index);
	static void OnIndexOptionChosen(UIMenuField* field, PMenuItem* item);
	static void OnPreviewRepeatChosen(UIMenuField* field, PMenuItem* item);
	static void OnPreviewInstrumentChosen(UIMenuField* field, PMenuItem* item);
	// The piano roll's change message ('CHG!'): pushes an undo state after committing.
	static bool OnElementChanged(void* cookie, PMessage* message);
	// After a drag of the piano roll: the note rows and the length follow.
	static void OnElementRefresh(PhraseEditorElement* element, void* cookie);

	// #pragma mark - the note rows (PhraseEditorPanelNotes.cpp)

	// Shows the note of the edited phrase at index (negative: none) in the note rows. Takes the
	// editor window's looper lock; a thread that cannot wait for it (it holds "ViewHier" or
	// "songlock" but not the looper lock, and the lock is busy) leaves the update to the
	// window's looper instead of waiting.
	void UpdateNoteMappingSelectors(int32 index);
	// Shows the selected note again and the phrase's length.
	void RefreshNoteMappingSelectors();

	// #pragma mark - recording (PhraseEditorRecording.cpp)

	// The recorder callback of "Record Phrase From MIDI In": the recorded (time in ms, packed
	// short message) pairs, which it deletes with delete[], become the edited phrase at the
	// tempo of the song's root. Editor window's looper.
	static void RecordPhrase(void* instance, uint32* events, int32 count, int32 startTime);
	// The conversion of the pairs into a phrase of absolute notes at the tempo.
	static void ConvertRecording(const uint32* events, int32 count, float tempo, Phrase* out);

private:
	UIWindow* _Window() const;
	// The phrase's tools (returned) and the selected note's (in *noteTools).
	// The rows of the window, top down: the scale and chord edited against, the chord palette's
	// options, the tools, and the editor itself.
	UIElement* _BuildHarmonyRow(const Scale& scale, const Chord* chord);
	UIElement* _BuildPaletteRow();
	UIElement* _BuildToolRows(UIElement** noteTools);
	// The tools of the rows: snap, grid and length; the view options; the note mapping; the
	// selected note's kind, index, octave, offset, options and accent.
	void _MakeGridTools();
	void _MakeViewOptionsField();
	void _MakeNoteMappingField();
	void _MakeNoteTools();
	void _MakeEditorElement();
	UIElement* _BuildPreviewRow();
	UIElement* _BuildNameRow();
	UIElement* _BuildCommandRow();
	void _SetElementHarmony(const Chord* chord, const Scale& scale);
	void _ClearNoteRows();
	void _ShowNote(const PhraseEvent& note);
	void _UpdateApplyButton();
	void _SetLengthSelector(int32 ticks);
	// The edited phrase's selected event, null without one.
	PhraseEvent* _SelectedEvent();
	// The selector's value in one byte of the selected note, then the refresh.
	static void _StoreInSelectedNote(UIMenuSelector* selector, int8 PhraseEvent::*field);
	// Reads the fields, commits the edited notes and expands the name and group.
	void _PrepareTexts(VariableTable* table, char* name, size_t nameSize, char* group,
		size_t groupSize);
	// Prepares the texts, renames the phrase and makes the copy a database record takes, with
	// its explanation expanded from the template; the caller owns it.
	Phrase* _CopyForDatabase(VariableTable* table, const char* explanation, char* group,
		size_t groupSize);
	void _InsertOrRemoveFirstBeat(bool insert);
	// The edited phrase's new name, in its source and its edit copy.
	void _Rename(const char* name);
	void _LoadRecorded(const Phrase& phrase);
	// The inherited scale and chord of the song's root (or of the unit at the structure position);
	// false, with nothing changed, where there is no such unit.
	bool _FillFromUnit(bool rootUnit, Scale* scale, Chord* chord, bool* hasChord);
	static PhraseEditorPanel* _Of(UIElement* control);

	PhraseEditorSettings fSettings;
	int32 fPreviewInstrumentIndex;
	int32 fUseGuitarChords;
	int32 fSelectedNoteIndex;

	// The page's controls, owned by its element tree.
	UIElement* fRoot;
	PhraseEditorElement* fElement;
	UIScaleController* fScaleController;
	UIChordController* fChordController;
	UIMenuSelector* fSnapSelector;
	UIMenuSelector* fGridSelector;
	UIMenuSelector* fLengthSelector;
	UIMenuField* fViewOptionsField;
	UIMenuField* fNoteMappingField;
	UIMenuSelector* fNoteKindSelector;
	UIMenuSelector* fNoteIndexSelector;
	UIMenuSelector* fOctaveSelector;
	UIMenuSelector* fNoteOffsetSelector;
	UIMenuSelector* fOffsetUnitSelector;
	UIMenuField* fIndexOptionsField;
	UIMenuSelector* fAccentSelector;
	UIMenuField* fRepeatCountField;
	UIMenuField* fInstrumentField;
	UITextControl* fNameField;
	UITextControl* fGroupField;
	UIButton* fApplyButton;
	UIButton* fRecordButton;
	UIButton* fPreviewButton;
	UIButton* fChordPaletteButton;
	UIButton* fGuitarChordsBox;
	UIButton* fPreviewForChordBox;
	UIButton* fRepeatBox;

	// The phrase and where it goes.
	Phrase fSourcePhrase;
	std::unique_ptr<PlacedPhrase> fEditedPhrase;
	bool fDatabaseTarget;
	char fDatabaseRecordName[kPERecordNameSize];
	char fGroupTemplate[kPEGroupTemplateSize];
	int32 fTargetTrackID;
	const PlacedPhrase* fTargetPlacement;
	int32 fStructurePosition;

	// Owned Phrase copies, oldest first.
	PList fUndoList;
	int32 fUndoIndex;
};

// Orders chord pointers (passed by address) by harmony, the higher first; equal values by name.
int CompareChordsByScore(const void* first, const void* second);
