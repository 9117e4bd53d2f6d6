// The inspector "Phrase": the selected phrases' properties, the phrase commands of the actions
// page (insert, fill, cut, copy, paste, remove, select, convert, divide, glue, save), the
// generator page with its working copy and preview, and the variations of the first selected
// phrase. It learns the selection from the placements' selection marks, knows the song-view lane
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

class UIPhraseInspector : public UIInspector {
public:
	explicit UIPhraseInspector(Context* parent);
	~UIPhraseInspector() override;

	bool MessageReceived(PMessage* message) override;

	// Recomputes the current phrase and track from the selection and rebuilds the four pages; a
	// null editor keeps the known lane.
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
	// editing), the parameters and the preview, and the buttons under them.
	bool _PickGeneratorPlacement(PlacedPhrase** placement, uint32* flags, int32* trackKind);
	bool _AddRhythmGeneratorField();
	void _AddGeneratorPreview(bool percussion);
	void _AddGeneratorButtons(PlacedPhrase* placement, uint32 flags, bool manual, bool percussion);
	void _VariationSelectionChanged();
	void _RetireChildren(UIElement* page);
	void _Broadcast();
	void _ContentsChanged(bool includeSelf);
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
