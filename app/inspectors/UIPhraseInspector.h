// The inspector "Phrase": the selected phrases' properties, the phrase commands of the actions
// page (insert, fill, cut, copy, paste, remove, select, convert, divide, glue, save), the
// generator page with its working copy and preview, and the variations on the first phrase
// picked. It learns the selection from the placements' selection marks, knows the song-view lane
// it was opened from by the IDs of its tracks, and compares the placements it remembers with the
// song before it uses one.
#pragma once

#include <memory>

#include "app/edits/InspectorModel.h"
#include "app/edits/PhraseClipboard.h"
#include "app/panels/UIInspector.h"

#include "ProcessorListPanel.h"

class PMenuItem;
class PhraseEditorElement;
class PlacedPhrase;
class UIButton;
class UIMenuField;
class UIMenuSelector;
class UITextControl;

// The context is "Phrase". Window looper thread; events arrive inside their publication.
// Phrase commands of the actions page that the editor's keys post too: the clipboard of the
// selected phrases, and the selection's chords made absolute or relative to the mapping 1 to 4.
constexpr uint32 kCopyPhrases = FourCC('c', 'o', 'p', 'y');
constexpr uint32 kCutPhrases = FourCC('c', 'u', 't', ' ');
constexpr uint32 kPastePhrases = FourCC('p', 'a', 's', 't');
constexpr uint32 kPastePhrasesToSelectedTrack = FourCC('p', 'a', 's', 'p');
constexpr uint32 kConvertSelectionToAbsolute = FourCC('K', 'e', 'y', '0');
constexpr uint32 kConvertSelectionToRelative1 = FourCC('K', 'e', 'y', '1');
constexpr uint32 kConvertSelectionToRelative2 = FourCC('K', 'e', 'y', '2');
constexpr uint32 kConvertSelectionToRelative3 = FourCC('K', 'e', 'y', '3');
constexpr uint32 kConvertSelectionToRelative4 = FourCC('K', 'e', 'y', '4');

// The remaining action buttons, which post to the phrase panel: the browser's phrase put in at
// the click or laid over the whole shown range of the lane's track, an audio file
// imported at the click; removing the selected phrases, all of the track's (the armed track's,
// every track's) in the active view; selecting and deselecting all phrases.
constexpr uint32 kInsertBrowserPhraseAtClick = FourCC('A', 'd', 'd', '!');
constexpr uint32 kFillLaneWithBrowserPhrase = FourCC('F', 'i', 'l', '!');
constexpr uint32 kImportAudioAtClick = FourCC('A', 'u', 'd', '!');
constexpr uint32 kRemoveSelectedPhrases = FourCC('R', 'e', 'm', 'o');
constexpr uint32 kRemoveAllPhrasesInTrack = FourCC('R', 'e', 'A', 'T');
constexpr uint32 kRemoveAllPhrasesInArmedTrack = FourCC('R', 'e', 'A', '2');
constexpr uint32 kRemoveAllPhrasesInAllTracks = FourCC('R', 'e', 'A', '3');
constexpr uint32 kSelectAllPhrasesInTrack = FourCC('S', 'e', 'A', 'T');
constexpr uint32 kSelectAllPhrasesInArmedTrack = FourCC('S', 'e', 'A', '2');
constexpr uint32 kSelectAllPhrasesInAllTracks = FourCC('S', 'e', 'A', '3');
constexpr uint32 kDeselectAllPhrases = FourCC('D', 'e', 's', 'e');
// The actions page's commands on the lane's selected phrases: arranging their notes, converting
// them into relative notes (by the mapping and the chord option under the button) or back to
// absolute notes, rendering their variations, regenerating the selected generators (also the
// generator page's button for a multiple selection), dividing them at the click, gluing them and
// saving the one to the phrase browser.
constexpr uint32 kAutoTransposePhrases = FourCC('A', 'u', 't', 'o');
constexpr uint32 kAlignPhrasesToBeats = FourCC('A', 'l', 'i', 'g');
constexpr uint32 kDetectPhraseInterval = FourCC('D', 'e', 't', 'e');
constexpr uint32 kConvertPhrasesToRelative = FourCC('C', 'o', 'n', 'v');
constexpr uint32 kRestoreAbsoluteNotes = FourCC('R', 'e', 's', 't');
constexpr uint32 kConvertPhrasesToAbsolute = FourCC('A', 'b', 's', 'o');
constexpr uint32 kRenderPhrasesWithVariations = FourCC('R', 'n', 'd', 'r');
constexpr uint32 kRegenerateSelectedGenerators = FourCC('R', 'e', 'G', 'p');
constexpr uint32 kDividePhrasesAtClick = FourCC('C', 'u', 't', '!');
constexpr uint32 kGlueSelectedPhrases = FourCC('J', 'o', 'i', 'n');
constexpr uint32 kSavePhraseToBrowser = FourCC('S', 'a', 'v', 'e');
// The conversion options under "Convert To Relative Form", to the phrase inspector: the mapping
// menu's entries and the check box that swaps in the master track's chords.
constexpr uint32 kConversionMappingChosen = FourCC('A', 'l', 'g', 'o');   // int32 "value"
constexpr uint32 kConversionReplacesChords = FourCC('r', 'E', 'm', 'c');  // int32 "state"

// The properties page's controls, to the phrase inspector: the name field, the transpose slider
// and the ghost's "Select Original" button.
constexpr uint32 kRenamePhrase = FourCC('P', 'H', 'n', 'a');         // bool "enterpressed"
constexpr uint32 kTransposePhrases = FourCC('P', 'I', 't', 'r');     // float "value"
constexpr uint32 kSelectGhostOriginal = FourCC('S', 'l', 'c', 'O');  // pointer "phrase"

// The generator page, to the phrase inspector: the rhythm generator menu's choice (posted by its
// callback), and the buttons on the working copy: regenerate, preview, edit in the phrase
// editor, apply to the selection (whole or its parameters only) and save as a preset (pointers
// "phrase": the placement, "renderedphrase": the working copy).
constexpr uint32 kRhythmGeneratorChosen = FourCC('r', 'h', 'y', 't');  // int32 "selected_index"
constexpr uint32 kRegenerateWorkingCopy = FourCC('R', 'e', 'G', 'P');
constexpr uint32 kPreviewWorkingCopy = FourCC('P', 'r', 'V', 'P');
constexpr uint32 kEditWorkingCopy = FourCC('E', 'd', 'i', 'M');
constexpr uint32 kApplyWorkingCopy = FourCC('A', 'p', 'l', 'P');
constexpr uint32 kApplyWorkingCopyParameters = FourCC('A', 'p', 'P', '2');
constexpr uint32 kSaveWorkingCopy = FourCC('S', 'a', 'v', 'P');

class UIPhraseInspector : public UIInspector {
public:
	explicit UIPhraseInspector(Context* parent);
	~UIPhraseInspector() override;

	bool MessageReceived(PMessage* message) override;

	// Works out which phrase and track to show from what is picked and builds the four pages
	// again; with no editor given the lane known so far stays.
	void RefreshPages(int32 position, PhraseEditorElement* editor);
	void RefreshVariationsList();

	int32 CurrentPosition() const { return fPosition; }
	int32 CurrentTrackID() const { return fTrackID; }
	const PlacedPhrase* CurrentPhrase() const { return fPhrase; }
	const LaneTracks& Lane() const { return fLane; }
	PhraseClipboard& Clipboard() { return fClipboard; }
	int32 RelativeMapping() const { return fMapping; }
	bool ReplacesChords() const { return fReplaceChords != 0; }
	UIElement* PropertiesPage() const { return fProperties; }
	UIElement* ActionsPage() const { return fActions; }
	UIElement* GeneratorPage() const { return fGenerator; }
	const ProcessorListPanel& VariationsPanel() const { return fVariations; }
	PhraseEditorElement* Preview() const { return fPreview; }
	const PlacedPhrase* WorkingCopy() const { return fWorking.get(); }

	static void OnVariationListSelection(UIList* list, int32 code, int32 index);
	// The properties page's callbacks.
	static void OnLengthChanged(UIMenuSelector* selector, int32 value);
	static void OnResizedLengthChanged(UIMenuSelector* selector, int32 value);
	static void OnLengthFractionChosen(UIMenuField* field, PMenuItem* item);
	static void OnResizedFractionChosen(UIMenuField* field, PMenuItem* item);
	static void OnResizeModeChosen(UIMenuField* field, PMenuItem* item);
	static void OnMagnetChosen(UIMenuField* field, PMenuItem* item);
	static void OnTransposeModeChosen(UIMenuField* field, PMenuItem* item);
	static void RhythmGeneratorMenuSelected(UIMenuField* field, PMenuItem* item);

private:
	void _BuildPropertiesPage();
	void _BuildActionsPage();
	// The mapping menu and the chord option under "Convert To Relative Form".
	void _AddConversionOptions();
	void _BuildGeneratorPage();
	// The steps of _BuildGeneratorPage: the one generator placement selected (false, with the
	// page telling why, for none), the rhythm generator's menu and panel (true for manual
	// editing), the parameter rows, the preview and the row of buttons below.
	bool _PickGeneratorPlacement(PlacedPhrase** placement, uint32* flags, int32* trackKind);
	bool _AddRhythmGeneratorField();
	void _AddGeneratorPreview(bool percussion);
	void _AddGeneratorButtons(PlacedPhrase* placement, uint32 flags, bool manual, bool percussion);
	void _VariationSelectionChanged();
	void _RetireChildren(UIElement* page);
	void _Broadcast();
	void _Reopen();
	bool _HandleEvent(PMessage* message);
	bool _HandleClipboard(PMessage* message);
	bool _HandlePlacement(PMessage* message);
	// What _HandlePlacement does to insert the browser's phrase, and to remove, select or
	// deselect all phrases (what: the message code).
	void _InsertFromBrowser(PMessage* message);
	void _RemoveAllPlacements(uint32 what);
	void _MarkAllPlacements(uint32 what);
	bool _HandleConversion(PMessage* message);
	bool _HandleGenerator(PMessage* message, bool* passOn);
	bool _HandleProperty(PMessage* message, bool* passOn);
	bool _HandleVariation(PMessage* message, bool* passOn);
	// The active view's span: the song editor's unit, else the whole song.
	bool _ActiveView(int32* start, int32* end);

	PhraseClipboard fClipboard;
	int32 fPosition;
	PhraseEditorElement* fEditor;
	LaneTracks fLane;
	// Compared with the song's placements only.
	const PlacedPhrase* fPhrase;
	int32 fTrackID;
	UIElement* fProperties;
	UIElement* fActions;
	UIElement* fGenerator;
	ProcessorListPanel fVariations;
	std::unique_ptr<PlacedPhrase> fWorking;
	const PlacedPhrase* fCopied;
	PhraseEditorElement* fPreview;
	UIMenuField* fRhythmField;
	UIButton* fSaveButton;
	int32 fGeneratorPosition;
	int32 fMapping;
	int32 fReplaceChords;
	UIMenuField* fMappingField;
	UITextControl* fNameField;
};
