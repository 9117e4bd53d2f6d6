// The chord chooser: root or scale degree, octave, chord type from the chord database, bass,
// inversion, constrain-to-scale, a keyboard picture of the chord and chord entry from MIDI input.
#pragma once

#include <vector>

#include "music/Chord.h"
#include "music/Scale.h"
#include "ui/controls/UIControlGuard.h"
#include "ui/core/UIBackground.h"

#include "MidiRecording.h"

class ChordDB;
class Database;
class EditBoxRequest;
class PMenu;
class PMenuItem;
class PMessage;
class UIButton;
class UIChordController;
class UIKeyboard;
class UIMenuField;
class UIMenuSelector;
class UIWindow;

// Option bits of the constructor.
enum : uint32 {
	kChordControllerNoKeyboard = 0x1,
	// Together with kChordControllerNoKeyboard: every control in one row.
	kChordControllerOneRow = 0x2,
	// Constrain-to-scale is always on and cannot be switched.
	kChordControllerAlwaysConstrained = 0x4,
	// Constrain-to-scale starts on and has no menu entry; chords and roots outside the scale
	// are still offered, marked " (!)".
	kChordControllerOfferUnfit = 0x8
};

// Asks the window to show a chord in the chord browser: string "scrollto".
constexpr uint32 kShowChordInBrowserWhat = FourCC('C', 'h', 'd', 'b');

// The control never changes a document: every user action posts changeCode (with the pointer
// "chordcontroller") to the target of the control that was used, and the owner answers with
// SetChord or BuildChordMenu. Every operation runs on the thread that dispatches the window's
// events and messages, under the window's looper lock; the chord database's changes take that
// lock themselves. BuildChordMenu, and the operations that refresh through it, take the
// hierarchy lock around the changes of the controls.
class UIChordController : public UIBackground {
public:
	// The caption is accepted and not shown.
	UIChordController(PRect frame, const char* name, uint32 options, const char* caption,
		uint32 changeCode, uint32 previewCode);
	~UIChordController() override;

	void MouseMoved(PPoint point, UITransit transit, PMessage* dragMessage) override;
	// Passes the state on to the controls; the controller's own flag stays.
	void SetEnabled(bool enabled) override;

	// Copies the chord (null forgets it, and the controls keep what they show) and refreshes.
	void SetChord(const ::Chord* chord);
	// Keeps a copy of the scale (null: none) for constrain-to-scale.
	void SetConstrainScale(const Scale* scale);
	// Brings every control in line with the chord (copied in unless it is the controller's own);
	// under constrain-to-scale a chord that does not fit is first replaced and the owner told.
	void BuildChordMenu(const ::Chord* chord);
	// Switches constrain-to-scale; the argument is not consulted.
	void ToggleAbsoluteChords(bool constrain);
	// The controller's own chord; null until the first SetChord.
	::Chord* Chord() const { return fChord; }
	// The chord with the default octave when it has none; valid until the next call.
	::Chord* ResolvedChord();
	void SetMenuWidth(float width);
	bool IsConstrained() const { return fConstrained; }
	uint32 Options() const { return fOptions; }

	// The controls, for the owner's layout and for tests.
	UIMenuField* ChordMenuField() const { return fChordMenu; }
	UIMenuField* InversionField() const { return fInversionField; }
	UIMenuSelector* RootSelector() const { return fRootSelector; }
	UIMenuSelector* BassSelector() const { return fBassSelector; }
	UIMenuSelector* OctaveSelector() const { return fOctaveSelector; }
	UIButton* PreviewButton() const { return fPreviewButton; }
	UIButton* RecordButton() const { return fRecordButton; }
	UIKeyboard* Keyboard() const { return fKeyboard; }

	// Refills the chord menu with every stored chord (no scale) or with the chords on the
	// chord's root that fit the scale.
	void FillChordMenu(const Scale* scale);

	// Callbacks of the inner controls and of the chord database.
	static void OnChordMenuChosen(UIMenuField* field, PMenuItem* chosen);
	static void OnInversionChosen(UIMenuField* field, PMenuItem* chosen);
	static void OnRootChosen(UIMenuSelector* selector, int32 index);
	static void OnBassChosen(UIMenuSelector* selector, int32 index);
	static void OnOctaveChosen(UIMenuSelector* selector, int32 index);
	static void OnChordDatabaseChanged(Database* database, void* controller);

	// The callback of the record button's 'MREC': takes the keys held at the last key press.
	static void OnChordRecorded(void* controller, uint32* events, int32 count, int32 unused);
	// Finds or adds the stored chord for the keys, asks the window (when given) to show it in
	// the chord browser and copies it into out (when given).
	static void PostScrollTo(UIWindow* window, const uint8* notes, int32 count, ::Chord* out);

private:
	struct RootLists;

	void _BuildControls();
	// The controls _BuildControls makes: the chord menu, the root, octave and bass selectors,
	// and the record and preview buttons.
	void _BuildChordMenu();
	void _BuildNoteSelectors();
	void _BuildRecordAndPreviewButtons();
	void _BuildTree();
	void _PostChange(PMessage* message, UIElement* from);
	void _PostSelectorValue(UIMenuSelector* selector, const char* field);
	void _FitToScale(const RootLists& lists);
	void _ReportReplacement(const ::Chord& incoming, bool byRoot);
	void _ForgetReports();
	void _FillRootSelector(const RootLists* lists);
	void _FillBassSelector();
	void _ShowKeyboard();
	void _RebuildInversionMenu();
	// Runs the formula edit box with the window unlocked; false when the controller was deleted
	// meanwhile (nothing of it may be touched then).
	bool _EditFormula(UIWindow* window, char* formula, size_t formulaSize);
	void _ClearChordEntries();
	int32 _FirstChordEntry() const;
	int32 _ListingRoot() const;

	bool fConstrained;
	uint32 fOptions;
	int32 fShownRoot;
	::Chord* fChord;
	Scale* fScale;
	uint32 fChangeCode;
	uint32 fPreviewCode;
	::Chord fResolvedChord;
	UIMenuField* fChordMenu;
	UIMenuSelector* fBassSelector;
	UIMenuSelector* fOctaveSelector;
	UIMenuSelector* fRootSelector;
	UIMenuField* fInversionField;
	UIKeyboard* fKeyboard;
	UIButton* fPreviewButton;
	UIButton* fRecordButton;
	EditBoxRequest* fEditRequest;
	bool fEditing;
	bool fDestroyed;

	// The database the controller lists and listens to.
	ChordDB* fDatabase;
	// Keeps the controller alive while its formula edit box is open with the window unlocked.
	UIControlGuard fGuard;
	// The chords replaced to fit the scale since a chord last fitted: an owner who hands one of
	// them back after the report is not told again, so that reports and refreshes end.
	std::vector<::Chord> fReportedFrom;
};

// Finds the chord controller an element belongs to (its inner elements are all named "UICC").
bool FindOwningChordController(UIElement* element, UIChordController** out);

// Orders two Chord pointers (passed by address) by their first interval, then by name.
int CompareChords(const void* first, const void* second);
