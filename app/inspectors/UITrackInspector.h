// The inspector "Track": one track's properties (name, colour, hints, mute and solo, instrument,
// channel, controller set), the actions on the track list (add, remove, move, fill, magnet,
// import audio, lane zoom) and the track's controller lanes and variations. It knows its track
// by ID and shows nothing of a track that left the song.
#pragma once

#include "app/panels/UIInspector.h"

#include "ProcessorListPanel.h"

class UIButton;
class UICheckBox;
class UIInstrumentController;
class UIMenuField;
class UISliderControl;
class Track;
class UITextControl;

// Track commands of the actions page that the editor's keys post too: the lanes' zoom (passed
// on to the editor window) and the fills of the selected track.
constexpr uint32 kZoomOutAllTracks = FourCC('M', 'i', 'n', '!');
constexpr uint32 kZoomOutAllButSelection = FourCC('M', 'i', 'n', 'X');
constexpr uint32 kZoomAllTracksToWorkspace = FourCC('M', 'a', 'x', '!');
constexpr uint32 kZoomSelectionToWorkspace = FourCC('M', 'a', 'x', 'X');
constexpr uint32 kFillWithMasterTrackChords = FourCC('F', 'i', 'l', 'l');
constexpr uint32 kFillWithMetronomeClicks = FourCC('F', 'i', 'l', 'M');

// The other buttons of the actions page, which the track inspector posts to itself: the target
// track removed, filled with the browser's phrase, its phrases' magnet set from the page's menu,
// an audio file imported at the active view's start, and the track moved in the track list.
constexpr uint32 kRemoveTrack = FourCC('R', 'e', 'T', 'r');
constexpr uint32 kFillTrackWithBrowserPhrase = FourCC('F', 'i', 'l', '!');
constexpr uint32 kChangeMagnetOfAllPhrases = FourCC('M', 'a', 'g', 'A');
constexpr uint32 kImportAudioToTrack = FourCC('A', 'u', 'I', 'm');
constexpr uint32 kMoveTrackUp = FourCC('M', 'U', 'T', 'r');
constexpr uint32 kMoveTrackDown = FourCC('M', 'D', 'T', 'r');

// The properties page's controls, to the track inspector: the name field, the instrument
// chooser after every load, mute and solo, the track hints and the percussion note menus, and
// the controller set menu. The channel menu's code is UITrackInspector::kChannelCode.
constexpr uint32 kRenameTrack = FourCC('T', 'R', 'n', 'a');            // bool "enterpressed"
constexpr uint32 kTrackInstrumentChosen = FourCC('T', 'R', 'I', 'n');  // pointer "instrument"
constexpr uint32 kToggleTrackMute = FourCC('T', 'R', 'm', 'u');
constexpr uint32 kToggleTrackSolo = FourCC('T', 'R', 's', 'o');
constexpr uint32 kSetTrackHint = FourCC('T', 'R', 'h', 'i');            // int32 "hint"
constexpr uint32 kSetTrackPercussionNote = FourCC('T', 'R', 'p', 'n');  // int32 "note"
constexpr uint32 kSetTrackControllerSet = FourCC('T', 'C', 'S', 'e');   // int32 "controllerset"

// The controllers list of the track inspector, to itself: the Add menu's entries (the track's
// controller set: each adds its lane, or removes it when the track has it; "name", "ctrl",
// "default", "status", "numbytes"), Remove, Up and Down. The variations list's are
// ProcessorListPanel.h's.
constexpr uint32 kToggleControllerLane = FourCC('M', 'i', 'd', 'C');
constexpr uint32 kRemoveControllerLane = FourCC('R', 'e', 'T', 'C');
constexpr uint32 kMoveControllerLaneUp = FourCC('M', 'U', 'T', 'C');
constexpr uint32 kMoveControllerLaneDown = FourCC('M', 'D', 'T', 'C');

// The context is "Track". Window looper thread; events arrive on the publisher's thread inside
// the publication.
class UITrackInspector : public UIInspector {
public:
	// The channel menu's entries (BuildChannelMenu), to the track inspector: int32 "channel".
	static constexpr uint32 kChannelCode = FourCC('C', 'h', 'a', 'n');

	explicit UITrackInspector(Context* parent);
	~UITrackInspector() override;

	bool MessageReceived(PMessage* message) override;

	// Makes the track (by ID, -1 for none) current and rebuilds the pages for it; a track that
	// is not in the song shows "No track selected".
	void ShowTrack(int32 trackID);
	int32 CurrentTrackID() const { return fTrackID; }
	// The current track, else the first armed one; -1 for none.
	int32 TargetTrackID();

	UIElement* PropertiesPage() const { return fProperties; }
	UIElement* ActionsPage() const { return fActions; }
	const ProcessorListPanel& ControllersPanel() const { return fControllers; }
	const ProcessorListPanel& VariationsPanel() const { return fVariations; }
	UIButton* MoveUpButton() const { return fMoveUp; }
	UIButton* MoveDownButton() const { return fMoveDown; }
	UIMenuField* MagnetField() const { return fMagnetField; }

	static void OnControllerListSelection(UIList* list, int32 code, int32 index);
	static void OnVariationListSelection(UIList* list, int32 code, int32 index);
	static void OnTrackHueChanged(UISliderControl* slider, int32 code, float value, int32 index);

private:
	void _BuildActionsPage();
	// The magnet menu under "Change Magnet For All Phrases", and the buttons the page shows or
	// enables later, kept by their message code.
	void _AddMagnetField();
	void _KeepActionButton(uint32 what, UIButton* button);
	void _EnableMoveButtons();
	void _BuildPropertiesRows(int32 trackID);
	// Rows of the properties page: the colour, the track hints with the percussion note, and
	// mute and solo.
	void _AddColourRow(uint32 colour);
	void _AddHintsRow(int32 kind, int32 note);
	void _AddMuteRow(bool muted, bool solo);
	void _RefreshLists(int32 trackID);
	void _FillLists(Track* track);
	void _ControllerSelectionChanged();
	void _VariationSelectionChanged();
	bool _HandleEvent(PMessage* message);
	bool _HandleAction(PMessage* message, bool* passOn);
	// What _HandleAction does to open the panel, fill the track, and remove a track.
	void _OpenForTrack(PMessage* message);
	void _FillTargetTrack(uint32 what);
	// A track added (added: its ID, below 0 for none) is selected and told.
	void _TrackAdded(int32 added, bool includeSelf);
	void _RemoveTargetTrack();
	bool _HandleProperty(PMessage* message, bool* passOn);
	// What _HandleProperty does for the percussion note and the track hint of the target track.
	void _SetPercussionNote(int32 target, PMessage* message);
	void _SetTrackHint(int32 target, PMessage* message);
	bool _HandleProcessor(PMessage* message, bool* passOn);
	// Moving or removing the selected controller lane or variation (what: the message code),
	// and the messages of the lists; false for a message that is not theirs.
	void _MoveOrRemoveProcessor(int32 target, uint32 what);
	bool _HandleListMessage(PMessage* message);
	void _Publish(const char* event, const char* objectName, int32 trackID, bool includeSelf);
	void _Reopen();

	int32 fTrackID;
	UIElement* fProperties;
	UIElement* fActions;
	ProcessorListPanel fControllers;
	ProcessorListPanel fVariations;
	UIButton* fMoveUp;
	UIButton* fMoveDown;
	UIButton* fRemoveTrack;
	UIButton* fFillChords;
	UIButton* fFillClicks;
	UIButton* fImportAudio;
	UIButton* fChangeMagnet;
	UIMenuField* fMagnetField;
	// The properties page's controls of the last build; null when not built.
	UITextControl* fNameField;
	UICheckBox* fMuteBox;
	UICheckBox* fSoloBox;
	UIMenuField* fHintsField;
	UIMenuField* fNoteField;
	UISliderControl* fColourSlider;
	UIInstrumentController* fInstrument;
	UIMenuField* fChannelField;
	UIMenuField* fControllerSetField;
	// Elements a rebuild took off the page; deleted at the next rebuild (a callback of one may
	// still be running when the page is rebuilt).
	PList fRetired;
};
