// The instrument chooser of a track, the metronome or a preview: a source (an instrument group,
// a live plug-in instance or a new instance of a plug-in) and a preset within it, an Edit button
// that opens the plug-in's editor and a Save button that stores its state as a preset. Every
// part inside it is named "UIIC".
#pragma once

#include <string>

#include "app/edits/InstrumentCommands.h"
#include "ui/core/UIBackground.h"

class Instrument;
class PMenuItem;
class UIButton;
class UIMenuField;
class UIString;
class UIWindow;
class VstInstance;

// Flag bits.
enum : uint32 {
	kInstrumentControllerPluginHandlers = 0x1,  // always set: the window's plug-in handlers
	kInstrumentControllerStateEntry = 0x4,      // "Add Current VSTi State As New Preset"
	kInstrumentControllerNoSaveButton = 0x8
};

// Message codes: the Edit button's, the menus' and the drag's (the plug-in host's notices are
// playback/VstHost.h's).
constexpr uint32 kInstrumentEditCode = FourCC('V', 'S', 'T', 'i');
constexpr uint32 kInstrumentStateCode = FourCC('V', 'S', 'T', 'a');
constexpr uint32 kInstrumentGroupCode = FourCC('T', 'R', 'I', 'n');
constexpr uint32 kInstrumentPresetCode = FourCC('T', 'R', 'P', 'r');
constexpr uint32 kInstrumentNewInstanceCode = FourCC('N', 'e', 'w', '!');
constexpr uint32 kInstrumentLiveInstanceCode = FourCC('I', 'n', 's', '!');
// A controller attached to a window posts this to the window, with InstallHandlers as its
// callback: the window's plug-in handlers are installed on its looper's thread.
constexpr uint32 kInstallHandlers = FourCC('U', 'I', 'I', 'h');

// Threads: everything runs on the owning window's threads (menu callbacks on its window thread,
// button and plug-in messages on its looper thread). A load into a track's instrument holds the
// editor's song lock for the time of the load.
class UIInstrumentController : public UIBackground {
public:
	static constexpr float kPreferredWidth = 240;
	static constexpr float kPreferredHeight = 64;

	// Only the message's what code is kept: the code of the message posted after every load,
	// none when null.
	UIInstrumentController(PRect frame, const char* name, const char* label, uint32 flags,
		const void* ownerComposition, int32 ownerSlot, const PMessage* message);
	~UIInstrumentController() override;

	void AttachedToWindow() override;
	void MouseMoved(PPoint point, UITransit transit, PMessage* dragMessage) override;
	void CalcPreferredSize() override;
	void SetEnabled(bool enabled) override;

	// Shows the caller's instrument (borrowed) without posting: one that is not the song's (the
	// metronome's, a preview's).
	void SetInstrument(::Instrument* instrument, const void* ownerComposition, int32 ownerSlot);
	// Shows the instrument of the open song's track with the ID without posting. The track is
	// found again at every use, under the song lock: once the song is replaced or the track
	// removed, the controller shows and loads nothing until it is given a track again.
	void SetTrack(int32 trackID);
	int32 TrackID() const { return fTrackID; }
	// The instrument shown that is not a track's (null for a track's, which is the song's).
	::Instrument* Instrument() const { return fTrackID >= 0 ? nullptr : fInstrument; }
	const void* OwnerComposition() const { return fOwnerComposition; }
	int32 OwnerSlot() const { return fOwnerSlot; }
	bool OwnsInstrument() const { return fInstrument != nullptr && !fBorrowed; }
	void SetLabelText(const char* text);

	// Refreshes the menus, their labels and the buttons from the instrument.
	void Update();
	// Loads a record of the instrument database into the shown instrument; a failure tells the
	// user and leaves the default instrument. Posts the load.
	void LoadPreset(const ::Instrument* preset);
	// A new instance of the plug-in file, or the live instance given.
	void LoadVstiSource(bool newInstance, const char* fileName, VstInstance* instance);
	// A preset of the instrument database dropped on the chooser: the load and its version
	// "Instrument '%s' selected", one edit. Posts the load.
	void LoadDroppedPreset(const ::Instrument* preset);
	// Makes an instrument of its own when none is shown, then loads the preset into it.
	void AdoptPreset(const ::Instrument* preset);
	// Fills the source menu again (plug-ins or SoundFonts came or went).
	void RebuildInstanceMenu();

	UIMenuField* SourceMenu() const { return fSourceMenu; }
	UIMenuField* PresetMenu() const { return fPresetMenu; }
	UIButton* EditButton() const { return fEditButton; }
	UIButton* SaveButton() const { return fSaveButton; }
	bool IsEditHidden() const { return fEditHidden; }
	bool IsSaveHidden() const { return fSaveHidden; }
	uint32 ControllerFlags() const { return fFlags; }
	// Whether drops are taken: the choosers are enabled.
	bool AcceptsDrops() const;

	static void SourceMenuSelected(UIMenuField* field, PMenuItem* entry);
	static void PresetMenuSelected(UIMenuField* field, PMenuItem* entry);
	// 'VSTi', 'VstC' and 'VstP': the Edit button's message callback (cookie: the controller)
	// and the window's handler (cookie: null; the message names the controller).
	static bool HandlePluginMessage(void* cookie, PMessage* message);

private:
	// For a track's controller: finds the track's instrument in the open song (the caller holds
	// the song lock) and keeps it in fInstrument for the time of that hold; false when there is
	// nothing to show.
	bool _Resolve();
	const char* _TopGroup(char* out, size_t size) const;
	// Where a load goes: the track, found again by the command, or the instrument shown.
	InstrumentTarget _Target() const;
	void _AfterLoad(const char* error);
	void _Relayout();
	void _OpenEditor();
	void _ProgramChanged(VstInstance* instance);
	void _Post();
	void _StopListening();
	static bool _IsLive(const UIInstrumentController* controller);

	char* fLabelText;
	uint32 fFlags;
	// A track's instrument is valid only while the song lock the resolve was made under is held.
	::Instrument* fInstrument;
	int32 fTrackID;
	// The plug-in and preset the track's file names where no plug-in folder holds that plug-in
	// (the track plays the default instrument meanwhile); empty otherwise.
	std::string fMissingPlugin;
	std::string fMissingPreset;
	const void* fOwnerComposition;
	int32 fOwnerSlot;
	bool fBorrowed;
	UIString* fLabelString;
	UIString* fPresetString;
	UIMenuField* fSourceMenu;
	UIMenuField* fPresetMenu;
	UIButton* fEditButton;
	UIButton* fSaveButton;
	bool fEditHidden;
	bool fSaveHidden;
	uint32 fPostCode;
	// The plug-in instance that tells this controller of its program changes, and the window it
	// posts them to.
	VstInstance* fListenedInstance;
	UIWindow* fListenedWindow;
};

// The first instrument controller among the element and its parents.
bool FindOwningInstrumentController(UIElement* element, UIInstrumentController** out);

// The editor window's handling of a 'DRin' dropped outside the song view on element: the owning
// controller that takes drops loads the message's "instrument" (one of the instrument database's)
// and the step "Instrument '%s' selected" goes into the history. True when a controller took it.
bool DropInstrumentOnController(UIElement* element, const PMessage* drop);
