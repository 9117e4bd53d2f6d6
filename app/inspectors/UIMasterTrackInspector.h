// The inspector "Master Track": one unit of the song structure (the composition, a verse, a line
// or a chord section) with its name, composer, chord naming, length, chord, scale, tempo and
// metre, and the actions on the selected chord sections: reharmonisation, saving their chords as
// a progression and making them the timeline region. It finds its unit again in the song before
// every use and lets go of one that left it.
#pragma once

#include <memory>

#include "app/panels/UIInspector.h"

// The codes of the inspector's own controls, which post them to the inspector. The unit page:
// the unit's name and the composer typed ("enterpressed"), the chord naming chosen ("naming"),
// the chord and the scale chosen (pointers "chordcontroller", "scalecontroller"; bool
// "constrain"), the switches that override the higher level's chord, scale, tempo and signature
// ("state"), the harmonize switch (read from its check box, not handled), the tempo (pointer
// "tempocontroller") and the signature's beats ("sig").
constexpr uint32 kMasterTrackRenameUnit = FourCC('S', 'S', 'n', 'a');
constexpr uint32 kMasterTrackSetComposer = FourCC('S', 'o', 'C', 'o');
constexpr uint32 kMasterTrackSetChordNaming = FourCC('C', 'h', 'r', 'd');
constexpr uint32 kMasterTrackSetChord = FourCC('f', 'r', 'C', 'h');
constexpr uint32 kMasterTrackSetScale = FourCC('f', 'r', 'S', 'c');
constexpr uint32 kMasterTrackOverrideChord = FourCC('f', 'r', 'C', 'o');
constexpr uint32 kMasterTrackOverrideScale = FourCC('f', 'r', 'S', 'o');
constexpr uint32 kMasterTrackOverrideTempo = FourCC('f', 'r', 'B', 'o');
constexpr uint32 kMasterTrackOverrideSignature = FourCC('f', 'r', 'G', 'o');
constexpr uint32 kMasterTrackHarmonizeOption = FourCC('C', 'h', 'C', 'o');
constexpr uint32 kMasterTrackSetTempo = FourCC('S', 'S', 'b', 'p');
constexpr uint32 kMasterTrackSetSignature = FourCC('f', 'r', 's', 'G');
// The actions page: the selected chords saved as a progression, the two switches of that save
// ("state": open the progression browser, remove repeated chords), and the selected sections
// made the timeline region, with playback started or not.
constexpr uint32 kMasterTrackSaveProgression = FourCC('S', 'a', 'C', 'h');
constexpr uint32 kMasterTrackOpenBrowserOption = FourCC('o', 'p', 'n', '!');
constexpr uint32 kMasterTrackRemoveRepeatedOption = FourCC('r', 'e', 'm', '!');
constexpr uint32 kMasterTrackSetRegion = FourCC('T', 'i', 'm', 'R');
constexpr uint32 kMasterTrackSetRegionAndPlay = FourCC('T', 'i', 'm', 'P');

class Chord;
class PMenuItem;
class Scale;
class StructureUnit;
class UICheckBox;
class UIChordController;
class UIMenuField;
class UIMenuSelector;
class UIScaleController;
class UIString;
class UITempoController;
class UITextControl;
struct ChordMatchResult;
struct UnitValues;

// The context is "MasterTrack". Window looper thread; events arrive inside their publication.
class UIMasterTrackInspector : public UIInspector {
public:
	explicit UIMasterTrackInspector(Context* parent);
	~UIMasterTrackInspector() override;

	bool MessageReceived(PMessage* message) override;

	// A unit of the song (compared with its tree) becomes the current one, then the pages are
	// refreshed for the current unit and the selection.
	void ShowUnit(StructureUnit* unit);
	const StructureUnit* CurrentUnit() const { return fUnit; }
	int32 CountSelectedUnits() const { return fSelectedCount; }
	bool OpensBrowser() const { return fOpenBrowser; }
	bool RemovesRepeated() const { return fRemoveRepeated; }

	UIElement* PropertiesPage() const { return fProperties; }
	UIElement* ActionsPage() const { return fActions; }

	static void OnLengthChanged(UIMenuSelector* selector, int32 index);
	static void OnReharmonizeChosen(UIMenuField* field, PMenuItem* item);

private:
	void _BuildUnitPage();
	void _RebuildActionsPage();
	// The steps of ShowUnit: the page with no section, which fields the section's depth shows,
	// and the section's values in them.
	void _ShowNoUnit();
	void _ShowUnitLayout(const UnitValues& values);
	void _ShowUnitValues(const UnitValues& values, const Scale& scale, const Chord& chord);
	void _Recollect(int32 lowestDepth, int32 highestDepth, StructureUnit* only);
	void _Reopen();
	bool _HandleProperty(PMessage* message);
	// What _HandleProperty does for the chord naming, the section's chord and scale, and its
	// overrides of the scale, chord, signature and tempo (what: the override's message code).
	void _SetChordNaming(PMessage* message);
	void _ChangeChord(PMessage* message);
	void _ChangeScale(PMessage* message);
	void _SetOverride(uint32 what, bool state);
	bool _HandleRegion(PMessage* message);

	StructureUnit* fUnit;
	int32 fSelectedCount;
	StructureUnit* fFirstSelected;
	bool fOpenBrowser;
	bool fRemoveRepeated;
	std::unique_ptr<ChordMatchResult> fCandidates;
	UIElement* fProperties;
	UIElement* fActions;
	UIString* fMultiple;
	UITextControl* fNameField;
	UITextControl* fComposerField;
	UIMenuField* fNamingField;
	UIElement* fLengthRow;
	UIString* fLengthLabel;
	UIMenuSelector* fLength;
	UIElement* fChordRow;
	UICheckBox* fChordBox;
	UIChordController* fChord;
	UICheckBox* fScaleBox;
	UIScaleController* fScale;
	UICheckBox* fHarmonize;
	UIElement* fTempoRow;
	UICheckBox* fTempoBox;
	UITempoController* fTempo;
	UIElement* fBeatsRow;
	UICheckBox* fBeatsBox;
	UIMenuField* fBeats;
};
