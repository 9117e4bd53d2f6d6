// The panel for one section of the song, from the whole song down to a single chord: what it
// is called, who wrote it, its chord spelling, how long it is, and its chord, scale, time
// signature and tempo.
// Its second page works on the picked chord sections: new harmonies, their chords kept as a
// progression, or the sections set as the timeline's play range. It never trusts a section it showed
// before: each use looks it up in the song first and drops it when it has gone.
#pragma once

#include <memory>

#include "app/panels/UIInspector.h"

// What the first page's controls send back: Return in the name or composer field
// ("enterpressed"), a chord spelling picked ("naming"), a chord or scale picked (pointers
// "chordcontroller", "scalecontroller"; bool "constrain"), the check boxes that let this section
// set its own chord, scale, tempo or signature instead of taking its parent's ("state"), the
// harmonize box (only read back from the box, never acted on), the tempo (pointer
// "tempocontroller") and the beats of the signature ("sig").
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
// What the second page's buttons send: keep the picked chords as a progression, with its two
// check boxes ("state": show the progression browser afterwards, drop repeated chords), and set
// the picked sections as the timeline's play range, playing it or not.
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

// Context name "MasterTrack". Handled on its window's looper; a published event is handled while
// its publisher waits.
class UIMasterTrackInspector : public UIInspector {
public:
	explicit UIMasterTrackInspector(Context* parent);
	~UIMasterTrackInspector() override;

	bool MessageReceived(PMessage* message) override;

	// Shows this section from now on, once the song's tree is found to hold it, and fills both
	// pages again.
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
	// ShowUnit in three steps: the empty page, the fields a section of that depth has, and its
	// values.
	void _ShowNoUnit();
	void _ShowUnitLayout(const UnitValues& values);
	void _ShowUnitValues(const UnitValues& values, const Scale& scale, const Chord& chord);
	void _Recollect(int32 lowestDepth, int32 highestDepth, StructureUnit* only);
	void _Reopen();
	bool _HandleProperty(PMessage* message);
	// Pieces of _HandleProperty: the chord spelling, the section's chord and scale, and the check
	// boxes that let it set its own (what: that box's message code).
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
