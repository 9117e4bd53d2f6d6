// The panel for one unit of the song's structure, and for the chord sections picked in the song
// view. An edit may remove the unit it shows, so each use finds the unit in the song again.
#pragma once

#include <memory>

#include "app/panels/UIInspector.h"

// Sent by the unit page's controls. The harmonize box sends nothing of use: a scale change reads
// the box when it comes.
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
// Sent by the actions page's controls.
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

// Runs on the editor window's thread, where the song events it follows reach it too.
class UIMasterTrackInspector : public UIInspector {
public:
	explicit UIMasterTrackInspector(Context* parent);
	~UIMasterTrackInspector() override;

	bool MessageReceived(PMessage* message) override;

	// Makes unit the one on show (when the song still holds it) and refills both pages.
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
	// ShowUnit's steps: clear the page, lay out the rows the unit's level uses, fill them in.
	void _ShowNoUnit();
	void _ShowUnitLayout(const UnitValues& values);
	void _ShowUnitValues(const UnitValues& values, const Scale& scale, const Chord& chord);
	void _Recollect(int32 lowestDepth, int32 highestDepth, StructureUnit* only);
	void _Reopen();
	bool _HandleProperty(PMessage* message);
	// Helpers of _HandleProperty; _SetOverride takes the override box's message code.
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
