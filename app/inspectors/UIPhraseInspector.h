// Edits the selected placements: their settings, the phrase commands, a generator page working
// on a preview copy, and the first selected one's variation list. The selection is read from
// the placements' marks. The lane it was opened from is kept as track IDs, and a placement it
// remembers is searched for in the song before each use, since an edit may have deleted it.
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

// The clipboard and the note-form commands, which the editor's keys send too.
constexpr uint32 kCopyPhrases = FourCC('c', 'o', 'p', 'y');
constexpr uint32 kCutPhrases = FourCC('c', 'u', 't', ' ');
constexpr uint32 kPastePhrases = FourCC('p', 'a', 's', 't');
constexpr uint32 kPastePhrasesToSelectedTrack = FourCC('p', 'a', 's', 'p');
constexpr uint32 kConvertSelectionToAbsolute = FourCC('K', 'e', 'y', '0');
constexpr uint32 kConvertSelectionToRelative1 = FourCC('K', 'e', 'y', '1');
constexpr uint32 kConvertSelectionToRelative2 = FourCC('K', 'e', 'y', '2');
constexpr uint32 kConvertSelectionToRelative3 = FourCC('K', 'e', 'y', '3');
constexpr uint32 kConvertSelectionToRelative4 = FourCC('K', 'e', 'y', '4');

// The commands page's buttons that add, remove and select placements.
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
// The commands page's buttons that change the selected placements (the generator page shares
// the regenerate one).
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
// The conversion's options, set beside its button.
constexpr uint32 kConversionMappingChosen = FourCC('A', 'l', 'g', 'o');
constexpr uint32 kConversionReplacesChords = FourCC('r', 'E', 'm', 'c');

// The settings page's controls.
constexpr uint32 kRenamePhrase = FourCC('P', 'H', 'n', 'a');
constexpr uint32 kTransposePhrases = FourCC('P', 'I', 't', 'r');
constexpr uint32 kSelectGhostOriginal = FourCC('S', 'l', 'c', 'O');

// The generator page's controls, which work on a preview copy of the placement until it is
// applied.
constexpr uint32 kRhythmGeneratorChosen = FourCC('r', 'h', 'y', 't');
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

	// Rebuilds every page for what is selected now; without an editor the lane stays as it was.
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
	// Adds the conversion's mapping menu and chord option.
	void _AddConversionOptions();
	void _BuildGeneratorPage();
	// Helpers of _BuildGeneratorPage. _PickGeneratorPlacement returns false, and puts the reason on
	// the page, unless exactly one original (not ghost) generator placement is selected;
	// _AddRhythmGeneratorField returns true when the rhythm is edited by hand.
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
	// Helpers of _HandlePlacement; what is the command's message code.
	void _InsertFromBrowser(PMessage* message);
	void _RemoveAllPlacements(uint32 what);
	void _MarkAllPlacements(uint32 what);
	bool _HandleConversion(PMessage* message);
	bool _HandleGenerator(PMessage* message, bool* passOn);
	bool _HandleProperty(PMessage* message, bool* passOn);
	bool _HandleVariation(PMessage* message, bool* passOn);
	// The visible range: the song editor's section, or the whole song when none is set.
	bool _ActiveView(int32* start, int32* end);

	PhraseClipboard fClipboard;
	int32 fPosition;
	PhraseEditorElement* fEditor;
	LaneTracks fLane;
	// Only compared with the song's placements, or handed to commands that look it up there.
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
