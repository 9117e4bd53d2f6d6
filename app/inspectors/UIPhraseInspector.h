// The panel for the phrases picked in the song: their settings, a page of commands (insert,
// fill, cut, copy, paste, remove, select, convert, divide, glue, save), a generator page that
// edits and previews a scratch copy, and the first picked phrase's variations. What is picked
// comes from the marks on the placements; the lane it opened from is remembered by its tracks'
// IDs; a placement it kept is checked against the song each time before it is touched.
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

// Context name "Phrase". Handled on its window's looper; a published event is handled while its
// publisher waits.
// Commands that the editor's shortcut keys send as well: cut, copy and paste of the picked
// phrases, and their chords made fixed or chord-relative with mapping 1 to 4.
constexpr uint32 kCopyPhrases = FourCC('c', 'o', 'p', 'y');
constexpr uint32 kCutPhrases = FourCC('c', 'u', 't', ' ');
constexpr uint32 kPastePhrases = FourCC('p', 'a', 's', 't');
constexpr uint32 kPastePhrasesToSelectedTrack = FourCC('p', 'a', 's', 'p');
constexpr uint32 kConvertSelectionToAbsolute = FourCC('K', 'e', 'y', '0');
constexpr uint32 kConvertSelectionToRelative1 = FourCC('K', 'e', 'y', '1');
constexpr uint32 kConvertSelectionToRelative2 = FourCC('K', 'e', 'y', '2');
constexpr uint32 kConvertSelectionToRelative3 = FourCC('K', 'e', 'y', '3');
constexpr uint32 kConvertSelectionToRelative4 = FourCC('K', 'e', 'y', '4');

// The other command buttons, sent to this panel: the browser's phrase dropped in where the
// lane was clicked or spread over everything the lane's track shows, a sound file brought in at
// the click; deleting the picked phrases, or all of them on this track (the armed one, every
// track) in what is on screen; picking all phrases and picking none.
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
// Commands on the lane's picked phrases: tidy their notes, make them follow the chords (with the
// mapping and chord box under that button) or fix them again, bake in their variations, run the
// picked generators again (the generator page sends this too when several are picked), split
// them at the click, join them, and keep a single one in the phrase browser.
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
// The two settings under "Convert To Relative Form", sent to this panel: the mapping menu, and
// the box that takes the chord track's chords instead.
constexpr uint32 kConversionMappingChosen = FourCC('A', 'l', 'g', 'o');   // int32 "value"
constexpr uint32 kConversionReplacesChords = FourCC('r', 'E', 'm', 'c');  // int32 "state"

// The settings page's controls, sent to this panel: the name, the transposition and, for a
// ghost, its "Select Original" button.
constexpr uint32 kRenamePhrase = FourCC('P', 'H', 'n', 'a');         // bool "enterpressed"
constexpr uint32 kTransposePhrases = FourCC('P', 'I', 't', 'r');     // float "value"
constexpr uint32 kSelectGhostOriginal = FourCC('S', 'l', 'c', 'O');  // pointer "phrase"

// The generator page, sent to this panel: a rhythm picked from its menu (sent by the menu's
// callback) and the buttons for the scratch copy: make it again, hear it, take it to the phrase
// editor, copy it onto the picked phrases (entirely or just its settings) and keep it as a preset
// (pointers "phrase": the placement, "renderedphrase": the scratch copy).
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

	// Decides from what is picked which phrase and track to show and builds the four pages anew;
	// without an editor it keeps the lane it had.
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
	// The mapping menu and the chord box under "Convert To Relative Form".
	void _AddConversionOptions();
	void _BuildGeneratorPage();
	// _BuildGeneratorPage piece by piece: the single generated placement picked (false, with the
	// reason shown, if none is), the rhythm menu and its panel (true where the rhythm is
	// edited by hand), the settings rows, then the preview with its buttons beneath.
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
	// Pieces of _HandlePlacement: dropping in the browser's phrase, and deleting, picking all or
	// picking none (what: the message code).
	void _InsertFromBrowser(PMessage* message);
	void _RemoveAllPlacements(uint32 what);
	void _MarkAllPlacements(uint32 what);
	bool _HandleConversion(PMessage* message);
	bool _HandleGenerator(PMessage* message, bool* passOn);
	bool _HandleProperty(PMessage* message, bool* passOn);
	bool _HandleVariation(PMessage* message, bool* passOn);
	// The stretch on screen: the song editor's section, or the whole song without one.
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
