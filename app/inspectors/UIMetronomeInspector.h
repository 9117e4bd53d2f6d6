// The metronome inspector, the context "Metronome": the metronome's instrument, the keys and the
// velocities of its strong and weak clicks, the toolbar's toggle that switches it on, and the
// hidden track (ID -100) that plays the clicks while the song plays.
#pragma once

#include <atomic>

#include "app/panels/UIInspector.h"
#include "music/Instrument.h"

class Composition;
class PMessage;
class Track;
class UIButton;
class UIElement;
class UIInstrumentController;
class UIMenuSelector;
class UISliderControl;
class UIWindow;

constexpr const char* kMetronomeInspectorName = "Metronome";
constexpr uint32 kMetronomeToggle = FourCC('M', 'e', 't', 'r');

// Messages on the editor window's looper thread. The settings are read by playback's start on
// that thread too.
class UIMetronomeInspector : public UIInspector {
public:
	static constexpr int32 kNameSize = 128;

	// The page's controls, which the metronome inspector posts to itself: the strong and weak
	// clicks' note selectors and velocity sliders, and the instrument chooser after every load.
	static constexpr uint32 kStrongNoteChanged = FourCC('s', 't', 'r', 'N');
	static constexpr uint32 kWeakNoteChanged = FourCC('w', 'e', 'a', 'N');
	static constexpr uint32 kStrongVelocityChanged = FourCC('s', 't', 'r', 'V');
	static constexpr uint32 kWeakVelocityChanged = FourCC('w', 'e', 'a', 'V');
	static constexpr uint32 kInstrumentChosen = FourCC('i', 'n', 's', 't');

	explicit UIMetronomeInspector(Context* parent);
	// Stores the six settings into its state and gives back its instrument's sound.
	~UIMetronomeInspector() override;

	bool MessageReceived(PMessage* message) override;

	// The toolbar's row with the "Metronome" toggle (the caller owns it); made once.
	UIElement* BuildMetronomeButton();
	UIButton* Button() const { return fButton; }

	bool IsMetronomeOn() const { return fOn.load(std::memory_order_relaxed); }
	// Shows the state on the toggle and, while the song plays, mutes or unmutes the clicks.
	void SetMetronomeOn(bool on);

	int16 StrongNote() const { return fStrongNote; }
	int16 WeakNote() const { return fWeakNote; }
	int32 StrongVelocity() const { return fStrongVelocity; }
	int32 WeakVelocity() const { return fWeakVelocity; }
	// The chosen instrument (a description of its own), null when none was found.
	const ::Instrument* Instrument() const { return fHasInstrument ? &fInstrument : nullptr; }
	const char* InstrumentGroup() const { return fGroup; }
	const char* InstrumentName() const { return fName; }

	// What playback's start does with the settings: finds or makes the composition's metronome
	// track (hidden, ID -100, its own copy of the instrument), fills it with clicks on the
	// settings' keys and velocities and mutes it unless the metronome is on. Song lock held; the
	// player is told afterwards by the caller.
	Track* PrepareTrack(Composition* composition);

	// The Properties page, built once by the constructor.
	UIElement* BuildPage();

private:
	void _Toggle(PMessage* message);
	void _OpenFromButton();
	void _VelocityChanged(bool strong);
	void _InstrumentChanged();
	// Mutes or unmutes the playing metronome track; true when one plays.
	void _MutePlayingTrack();
	void _FindInstrument();

	std::atomic<bool> fOn;
	UIElement* fButtonRow;
	UIButton* fButton;
	// The page's controls.
	UIInstrumentController* fInstrumentController;
	UIMenuSelector* fStrongSelector;
	UISliderControl* fStrongSlider;
	UIMenuSelector* fWeakSelector;
	UISliderControl* fWeakSlider;
	int16 fStrongNote;
	int16 fWeakNote;
	int32 fStrongVelocity;
	int32 fWeakVelocity;
	char fGroup[kNameSize];
	char fName[kNameSize];
	::Instrument fInstrument;
	bool fHasInstrument;
};

// The editor's metronome inspector (the context "Metronome"), or null.
UIMetronomeInspector* MetronomeInspector();
