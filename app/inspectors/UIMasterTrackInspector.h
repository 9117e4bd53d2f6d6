// Edits a unit of the song's structure, whichever level it is at (the song, a verse, a line, a
// chord section): its name and composer, how chords are spelt, its length, and the harmony and
// timing it sets or takes from above. The second page acts on the chord sections the user has
// picked. An edit may have deleted the unit on show since it was shown, so every use looks it up
// in the song again first.
#pragma once

#include <memory>

#include "app/panels/UIInspector.h"

// Messages from the first page. The text fields send on Return
// ("enterpressed"); the spelling menu sends "naming"; the chord and scale pickers send
// themselves ("chordcontroller", "scalecontroller") with "constrain"; each override box sends
// "state"; the tempo control sends "tempocontroller" and the metre menu "sig". The harmonize
// box's own message is ignored: a scale change reads the box.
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
// Messages from the second page: saving the picked sections' chords as a progression, its two
// option boxes ("state"), and making the picked sections the timeline region, with or without
// starting playback.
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

// Registered as "MasterTrack". Lives on the editor's looper thread; the events it subscribes to
// are delivered synchronously, inside the publisher's call.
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
