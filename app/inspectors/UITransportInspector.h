// The transport inspector, the context "Transport": the song editor's row of transport buttons
// (STOP, PLAY, REC, PLAYSEL, LOOP), the loop and play-selection-only switches that playback
// reads, the end of playback the song view reports, the playback speed and the MIDI recording
// options, and the panel that edits them.
#pragma once

#include <atomic>

#include "app/controls/EditorCodes.h"
#include "app/panels/UIInspector.h"

class PMessage;
class UIButton;
class UICheckBox;
class UIElement;
class UIMenuField;
class UIMenuSelector;
class UIWindow;

constexpr const char* kTransportInspectorName = "Transport";

// The transport's what codes.
constexpr uint32 kTransportStop = FourCC('S', 'T', 'O', 'P');
constexpr uint32 kTransportPlay = FourCC('P', 'L', 'A', 'Y');
constexpr uint32 kTransportRecord = FourCC('R', 'E', 'C', 'O');
constexpr uint32 kTransportPlaySelection = FourCC('P', 'L', 'Y', 'S');
constexpr uint32 kTransportLoop = FourCC('L', 'O', 'O', 'P');
constexpr uint32 kTransportPanic = FourCC('P', 'a', 'n', 'i');
constexpr uint32 kTransportSpeed = FourCC('s', 'p', 'e', 'd');  // pointer "menuselector"

// Buttons and page messages arrive on the editor window's looper thread; 'Sto0' on the shared
// context looper; the key handler's codes at once on its thread. The switches are read from any
// thread.
class UITransportInspector : public UIInspector {
public:
	// The recording options of the options page (TransportPages.cpp), which the transport
	// inspector posts to itself: the mapping menu's entries, and the "Replace Master Track
	// Chords" and "Convert Notes To Relative Form" check boxes.
	static constexpr uint32 kMappingChosen = FourCC('A', 'l', 'g', 'o');     // int32 "value"
	static constexpr uint32 kReplaceChords = FourCC('r', 'E', 'm', 'c');     // int32 "state"
	static constexpr uint32 kConvertRecording = FourCC('c', 'o', '2', 'r');  // int32 "state"

	explicit UITransportInspector(Context* parent);
	~UITransportInspector() override;

	bool MessageReceived(PMessage* message) override;

	// The row of the five buttons for the song editor's toolbar (the caller owns it); made once.
	UIElement* BuildTransportButtons();
	// Sets both switches (selection-only only with a usable region), shows them and applies
	// them to a playing song.
	void UpdateTransportButtons(bool loop, bool selectionOnly);
	bool IsLoopOn() const { return fLoop.load(std::memory_order_relaxed); }
	bool IsSelectionOnly() const { return fSelectionOnly.load(std::memory_order_relaxed); }
	// As the LOOP and PLAYSEL buttons set them (the editor's record range sets them too).
	void SetLoop(bool on) { fLoop.store(on, std::memory_order_relaxed); }
	void SetSelectionOnly(bool on) { fSelectionOnly.store(on, std::memory_order_relaxed); }

	// The PLAY and REC buttons' values, as the editor's playback sets them.
	void SetPlayButtonValue(int32 value);
	void SetRecordButtonValue(int32 value);

	UIButton* ButtonAt(int32 index) const;
	// The panel's controls; null while it is closed.
	UIMenuSelector* SpeedSelector() const { return panel.IsOpen() ? fSpeedSelector : nullptr; }
	UIMenuField* MappingField() const { return panel.IsOpen() ? fMappingField : nullptr; }
	UICheckBox* ReplaceChordsBox() const { return panel.IsOpen() ? fReplaceBox : nullptr; }

	// The panel's pages, built once by the constructor.
	UIElement* BuildOptionsPage();
	UIElement* BuildActionsPage();

	enum : int32 {
		kStopButton = 0,
		kPlayButton,
		kRecordButton,
		kPlaySelectionButton,
		kLoopButton
	};

private:
	void _OpenFromButton();
	void _Stop(bool panic);
	void _Ended(PMessage* message);
	void _SetSelectionOnly(bool on);
	void _SetLoop(bool on);
	void _SetSpeed(PMessage* message);
	// The recording options of the page (TransportPages.cpp); false for other codes.
	bool _HandleOptions(PMessage* message);
	void _SetMapping(int32 value);
	void _SetConvert(int32 state);
	void _RangeChanged();
	void _PublishFromRoot(const char* event);
	// The switches applied to a playing song player.
	void _ApplyToPlayer();
	void _SetButtonValue(int32 index, int32 value);
	void _SetButtonEnabled(int32 index, bool enabled);

	std::atomic<bool> fLoop;
	std::atomic<bool> fSelectionOnly;
	UIElement* fButtonRow;
	UIButton* fButtons[5];
	// The options page's controls.
	UIMenuSelector* fSpeedSelector;
	UIMenuField* fMappingField;
	UICheckBox* fReplaceBox;
};

// The editor's transport inspector (the context "Transport"), or null.
UITransportInspector* TransportInspector();

// The short label of a recording mapping (0 to 3) on the "Mapping:" field; null otherwise.
const char* RecordingMappingLabel(int32 value);
