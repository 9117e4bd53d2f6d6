// The inspector "Master Track": one unit of the song structure (the composition, a verse, a line
// or a chord section) with its name, composer, chord naming, length, chord, scale, tempo and
// metre, and the actions on the selected chord sections: reharmonisation, saving their chords as
// a progression and making them the timeline region. It finds its unit again in the song before
// every use and lets go of one that left it.
#pragma once

#include <memory>

#include "app/panels/UIInspector.h"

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
	void _Publish(const char* event, bool withUnit, bool includeSelf);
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
