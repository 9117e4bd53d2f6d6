// The editor window's mixer: the "Mixer" page with its gain sliders and level meters, the
// "mixer" thread that feeds the meters, and the gain commands of the page and of the SoundFont
// settings.
#pragma once

#include <atomic>
#include <memory>

#include "framework/PTypes.h"

class EditorWindow;
class PMessage;
class PThread;
class UIAudioPeakView;
class UIElement;
class UISliderControl;

// Made with the window and deleted with it; window looper thread unless said otherwise.
class EditorMixer {
public:
	explicit EditorMixer(EditorWindow& editor);
	~EditorMixer();

	EditorMixer(const EditorMixer&) = delete;
	EditorMixer& operator=(const EditorMixer&) = delete;

	// #pragma mark - the page

	UIElement* BuildPage();
	// One row per live plug-in instance of the open composition (takes the window's lock).
	void BuildInstanceRows();
	UIAudioPeakView* MasterMeter() const { return fMasterMeter; }
	UIAudioPeakView* SoundFontMeter() const { return fSoundFontMeter; }
	UIElement* Column() const { return fColumn; }

	// #pragma mark - the meters' thread

	void StartMeterThread();
	// Ends the thread and waits for it; before the engine, the plug-ins or the window go.
	void StopMeterThread();

	// The page's controls, posted to the editor window, which passes them to HandleMessage: the
	// SoundFont synthesizer's reverb and chorus switches ("state"), its gain and the master
	// gain sliders, and a plug-in instance's gain slider (pointer "vsti").
	static constexpr uint32 kSoundFontReverb = FourCC('S', 'F', 'r', 'e');
	static constexpr uint32 kSoundFontChorus = FourCC('S', 'F', 'c', 'h');
	static constexpr uint32 kSoundFontGain = FourCC('S', 'F', 'g', 'a');
	static constexpr uint32 kMasterGain = FourCC('M', 'A', 'g', 'a');
	static constexpr uint32 kPluginGain = FourCC('V', 'S', 'g', 'a');
	// The meters' thread asks the window's looper to repaint the meters; its callback,
	// _RepaintMetersMessage, answers it.
	static constexpr uint32 kRepaintMeters = FourCC('M', 'X', 'm', 't');

	// 'SFre', 'SFch', 'SFga', 'MAga', 'VSga'; false for a what code of another family.
	bool HandleMessage(PMessage* message);

private:
	static int32 _MeterThread(void* mixer);
	// The "mixer" thread: true when any meter's peak was above silence.
	bool _FeedMeters();
	bool _MetersAtRest() const;
	void _PostMeterRepaint();
	// Window looper: repaints the meters the "mixer" thread fed (one request queued at a time).
	static bool _RepaintMetersMessage(void* mixer, PMessage* message);
	void _SetPluginGain(PMessage* message);

	EditorWindow& fEditor;
	UIElement* fColumn = nullptr;
	// The plug-in instance rows the column shows; used under the window's looper lock.
	int32 fInstanceRows = 0;
	UISliderControl* fSoundFontGain = nullptr;
	UISliderControl* fMasterGain = nullptr;
	UIAudioPeakView* fMasterMeter = nullptr;
	UIAudioPeakView* fSoundFontMeter = nullptr;
	std::unique_ptr<PThread> fMeterThread;
	std::atomic<bool> fStop = false;
	std::atomic<bool> fRepaintQueued = false;
};
