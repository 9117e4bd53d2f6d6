// The "Master Track" panel shows a single unit of the song's tree (the whole composition, a
// verse, a line or a chord section): name, composer, how chords are named, length, chord, scale,
// tempo and metre; its actions work on the chord sections picked: reharmonisation, saving their
// chords as a progression, turning them into the timeline region. The unit is found afresh in the
// song again before every use, and one that left the song is let go.
#pragma once

#include <memory>

#include "app/panels/UIInspector.h"

// Codes the panel's controls post back to the panel. The unit page:
// the unit's name and the composer typed ("enterpressed"), the chord naming chosen ("naming"),
// a chosen chord or scale (pointers "chordcontroller", "scalecontroller"; bool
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

	// A unit of the song (checked against its tree) is shown from now on; both pages are then
	// filled again for it and for what is picked.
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
