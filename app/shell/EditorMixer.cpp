// The "Mixer" page: a gain slider and a level meter for the SoundFont synthesizer, for the master
// output and for each plug-in instance of the open composition; the "mixer" thread that feeds
// the meters twenty times a second; the gain commands of the page and of the SoundFont settings.
#include "EditorMixer.h"

#include <cmath>
#include <cstdio>

#include "app/controls/UISliderControl.h"
#include "app/edits/SongEdit.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "framework/PSystem.h"
#include "framework/PThread.h"
#include "playback/AudioRenderer.h"
#include "playback/SoundFontManager.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"
#include "ui/controls/UIAudioPeakView.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIWindow.h"

#include "EditorCommands.h"
#include "EditorPreviews.h"
#include "EditorWindow.h"
#include "WindowElements.h"

namespace {

// The page's column holds the spacer, the SoundFont row, the master row and the note; the rows
// of the plug-in instances follow.
constexpr int32 kFirstInstanceRow = 4;
constexpr float kGainMinimum = 0.0f;
constexpr float kGainMaximum = 2.0f;
constexpr float kMasterGainMinimum = 0.0001f;
constexpr int32 kSliderQuiet = 3;
constexpr ptime_t kMeterPeriod = 50000;
// After a second of silence the thread sleeps once the meters show empty bars, and after ten
// seconds in any case.
constexpr int32 kQuietPeriods = 20;
constexpr int32 kLongestFall = 200;
constexpr int32 kMeterThreadPriority = 7;
constexpr uint32 kTransparent = 0x00FFFFFF;

UIElement* Spacer(float width, float height)
{
	return new UIElement(PRect(0, 0, width, height), nullptr, 0, width, width, height, height,
		UI_SIZE_FIXED, 0);
}

UIAudioPeakView* Meter()
{
	UIAudioPeakView* meter = new UIAudioPeakView(PRect(0, 0, -1, -1), "", 250, 40);
	meter->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
	return meter;
}

UISliderControl* GainSlider(PRect frame, const char* label, const PMessage& message, float value)
{
	UISliderControl* slider = new UISliderControl(frame, "", label, "%.2f", kGainMinimum,
		kGainMaximum, "0.0", nullptr, "2.0", &message);
	slider->SetColor(kTransparent, true);
	slider->SetValue(value, kSliderQuiet);
	return slider;
}

UIElement* Row(UIElement* first, UIElement* second, UIElement* third = nullptr)
{
	UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, UI_SIZE_FIXED, 0);
	row->SetSpacing(8);
	row->AddChildren(first, second, third);
	return row;
}

// A gain the page shows and the engine plays: within the slider's range, NaN as the lowest.
float ClampGain(float gain, float minimum)
{
	if (!(gain >= minimum))
		return minimum;
	return gain > kGainMaximum ? kGainMaximum : gain;
}

const char* PluginName(const VstInstance* instance)
{
	return instance->EffectName()[0] != '\0' ? instance->EffectName() : instance->Name();
}

}  // namespace

EditorMixer::EditorMixer(EditorWindow& editor) : fEditor(editor)
{
}

EditorMixer::~EditorMixer()
{
	StopMeterThread();
}

// #pragma mark - the page

UIElement* EditorMixer::BuildPage()
{
	EditorPreferences& prefs = fEditor.Prefs();
	UIBackground* root =
		new UIBackground(PRect(0, 0, 100, 100), kEditorPageLabels[kPageMixer], kColorBase, 0);
	root->SetLayoutMode(UI_LAYOUT_ROW);
	root->SetSizing(1, 4096, 1, 4096, UI_SIZE_PROPORTIONAL, 0);
	UIElement* column = new UIElement(UI_LAYOUT_COLUMN, "mixercolumn", UI_SIZE_PROPORTIONAL, 0);
	column->SetSpacing(6);
	root->AddChildren(Spacer(16, 1), column, Spacer(16, 1));

	// A gain read from the settings file is brought into range before anything plays it.
	prefs.sf2_gain = ClampGain(prefs.sf2_gain, kGainMinimum);
	prefs.master_gain = ClampGain(prefs.master_gain, kMasterGainMinimum);
	fSoundFontGain = GainSlider(PRect(10, 100, 276, 320), "Soundfont Gain",
		PMessage(kSoundFontGain), prefs.sf2_gain);
	fSoundFontGain->SetHelpText(
		"Common soundfont gain used for all soundfonts.\nAt the moment there is no way to specify "
		"the gain\nper track. This will be solved in the next version.");
	fMasterGain = GainSlider(PRect(10, 100, 276, 320), "Master Gain", PMessage(kMasterGain),
		prefs.master_gain);
	fMasterGain->SetHelpText("Master gain applied to all tracks regardless\nwhether they use a "
							 "VSTi or SF2 instrument.");
	fSoundFontMeter = Meter();
	fMasterMeter = Meter();
	UIString* note =
		new UIString("You can also set the output levels in the VSTi editors by clicking 'Edit'...",
			nullptr, kColorOnReference);
	column->AddChildren(new UIElement(PRect(0, 0, 1, 16), nullptr, 0, 1, 1, 16, 16, UI_SIZE_FIXED,
							0),
		Row(fSoundFontGain, fSoundFontMeter), Row(fMasterGain, fMasterMeter), note);
	fColumn = column;
	return root;
}

// One row per live plug-in instance of the open composition, in the host's order. The rows
// that go are deleted; the instances forget their meters first, under the instance list's
// lock, so that the meter thread never reaches a deleted meter.
void EditorMixer::BuildInstanceRows()
{
	UIWindow* window = fEditor.Window();
	if (fColumn == nullptr || window == nullptr || !window->Lock())
		return;
	VstHost* host = VstHost::Existing();
	const void* owner = nullptr;
	{
		SongRead read;
		owner = read.Song();
	}
	// Nothing to take away and nothing to add, as for a song without plug-ins: the page stays
	// as it is, without waiting for the hierarchy while a frame is drawn.
	bool anyInstance = false;
	if (fInstanceRows == 0 && host != nullptr && host->LockInstances()) {
		for (int32 i = 0; i < host->CountInstances() && !anyInstance; i++) {
			const void* instanceOwner = nullptr;
			anyInstance = host->GetInstanceAt(i, &instanceOwner, nullptr) != nullptr
				&& owner != nullptr && instanceOwner == owner;
		}
		host->UnlockInstances();
	}
	if (fInstanceRows == 0 && !anyInstance) {
		window->Unlock();
		return;
	}
	if (!window->LockHierarchy()) {
		window->Unlock();
		return;
	}
	if (host != nullptr && host->LockInstances()) {
		for (int32 i = 0; i < host->CountInstances(); i++)
			host->GetInstanceAt(i, nullptr, nullptr)->SetMeterView(nullptr);
		host->UnlockInstances();
	}
	while (UIElement* row = fColumn->ChildAt(kFirstInstanceRow)) {
		fColumn->RemoveChild(row, false);
		delete row;
	}
	fInstanceRows = 0;
	if (host != nullptr && host->LockInstances()) {
		for (int32 i = 0; i < host->CountInstances(); i++) {
			const void* instanceOwner = nullptr;
			VstInstance* instance = host->GetInstanceAt(i, &instanceOwner, nullptr);
			if (instance == nullptr || owner == nullptr || instanceOwner != owner)
				continue;
			const int32 number = host->InstanceNumber(instance, owner);
			// A name of at most 255 characters and the number.
			char label[kVstNameSize + 32];
			if (number == 0)
				StrCopy(label, PluginName(instance), sizeof(label));
			else
				snprintf(label, sizeof(label), "%.255s Instance %d", PluginName(instance),
					(int)number);
			PMessage edit(kOpenPluginEditor);
			edit.AddPointer("vsti", instance);
			UIButton* button = new UIButton(PRect(0, 0, -1, -1), "", "Edit", &edit);
			button->SetSizing(40, 40, 21, 21, UI_SIZE_FIXED, 0);
			button->SetHelpText("Open VSTi editor window (if the plug-in has one)");
			PMessage gain(kPluginGain);
			gain.AddPointer("vsti", instance);
			UISliderControl* slider = new UISliderControl(PRect(10, 100, 228, 120), "", label,
				"%.2f", kGainMinimum, kGainMaximum, "0.0", nullptr, "2.0", &gain);
			slider->SetHelpText("Gain applied to track.\nYou can also set the gain in the VSTi "
								"editor.");
			slider->SetValue(instance->OutputGain(), kSliderQuiet);
			UIAudioPeakView* meter = Meter();
			fColumn->AddChild(Row(button, slider, meter));
			instance->SetMeterView(meter);
			fInstanceRows++;
		}
		host->UnlockInstances();
	}
	if (fEditor.MainTabGroup() != nullptr && fColumn->Parent() != nullptr) {
		UIElement* page = fColumn->Parent();
		page->CalcSizeLimits(true);
		page->Layout(page->Frame().Width(), page->Frame().Height(), true);
		page->Invalidate(false);
	}
	window->UnlockHierarchy();
	window->Unlock();
}

// #pragma mark - the meters

void EditorMixer::StartMeterThread()
{
	if (fMeterThread != nullptr)
		return;
	fStop.store(false);
	fMeterThread.reset(new PThread("mixer", _MeterThread, kMeterThreadPriority, this));
	if (fMeterThread->InitCheck() != P_OK || fMeterThread->Resume() != P_OK)
		fMeterThread.reset();
}

void EditorMixer::StopMeterThread()
{
	AudioRenderer* audio = fEditor.AudioEngine();
	if (fMeterThread == nullptr)
		return;
	fStop.store(true);
	if (audio != nullptr)
		audio->WakeMeters();
	int32 code = 0;
	(void)fMeterThread->WaitFor(&code);
	fMeterThread.reset();
}

int32 EditorMixer::_MeterThread(void* cookie)
{
	EditorMixer* self = static_cast<EditorMixer*>(cookie);
	// Periods in a row in which nothing sounded; past kQuietPeriods the meters rest at zero and
	// the thread sleeps until the engine renders sound or a preview ends.
	int32 quiet = 0;
	// Whether anything sounded since the thread last slept: the meters repaint while they rise
	// and fall, and rest at zero otherwise.
	bool moving = false;
	while (!self->fStop.load()) {
		AudioRenderer* audio = self->fEditor.AudioEngine();
		if (quiet >= kQuietPeriods && audio != nullptr
			&& (quiet >= kLongestFall || self->_MetersAtRest())) {
			audio->SleepUntilSound(EditorPreviews::NoneFinished);
			quiet = 0;
			moving = false;
			continue;
		}
		(void)SnoozeMicroseconds(kMeterPeriod);
		if (self->fStop.load())
			break;
		const bool heard = self->_FeedMeters();
		quiet = heard ? 0 : quiet + 1;
		moving = moving || heard;
		if (moving)
			self->_PostMeterRepaint();
		self->fEditor.Previews().TellFinished();
	}
	return 0;
}

// The "mixer" thread. The peaks are read and reset without a lock shared with the render
// thread (a peak raised in between is lost: the meter swings a little less); the meters
// repaint on the window's looper, only while the page shows.
bool EditorMixer::_FeedMeters()
{
	AudioRenderer* audio = fEditor.AudioEngine();
	bool heard = false;
	if (fMasterMeter != nullptr && audio != nullptr) {
		heard = audio->PeakLeft() > 0.0f || audio->PeakRight() > 0.0f;
		fMasterMeter->SetLevels(audio->PeakLeft(), audio->PeakRight());
		audio->ResetPeaks();
	}
	if (fSoundFontMeter != nullptr && fEditor.InstrumentsAttached()) {
		SoundFontManager* synth = SoundFontManager::Instance();
		heard = heard || synth->PeakLeft() > 0.0f || synth->PeakRight() > 0.0f;
		fSoundFontMeter->SetLevels(synth->PeakLeft(), synth->PeakRight());
		synth->ResetPeaks();
	}
	VstHost* host = VstHost::Existing();
	// Held, the lock keeps each listed instance and its meter view for the pass: a release takes
	// an instance off the list under it, and the page clears the meters under it before deleting
	// their rows. Only tried, so that the meters never wait: a pass that finds it held is skipped.
	// The render thread never takes it.
	if (host != nullptr && host->TryLockInstances()) {
		for (int32 i = 0; i < host->CountInstances(); i++) {
			VstInstance* instance = host->GetInstanceAt(i, nullptr, nullptr);
			heard =
				heard || instance->fPeakLeft.load() > 0.0f || instance->fPeakRight.load() > 0.0f;
			if (UIAudioPeakView* meter = instance->MeterView())
				meter->SetLevels(instance->fPeakLeft.load(), instance->fPeakRight.load());
			instance->fPeakLeft.store(0.0f);
			instance->fPeakRight.store(0.0f);
		}
		host->UnlockInstances();
	}
	return heard;
}

// The "mixer" thread. False while a meter still shows a level or the instances' meters cannot be
// read at once.
bool EditorMixer::_MetersAtRest() const
{
	for (const UIAudioPeakView* meter : {fMasterMeter, fSoundFontMeter}) {
		if (meter != nullptr && !meter->AtRest())
			return false;
	}
	VstHost* host = VstHost::Existing();
	if (host == nullptr)
		return true;
	if (!host->TryLockInstances())
		return false;
	bool resting = true;
	for (int32 i = 0; i < host->CountInstances() && resting; i++) {
		if (const UIAudioPeakView* meter = host->GetInstanceAt(i, nullptr, nullptr)->MeterView())
			resting = meter->AtRest();
	}
	host->UnlockInstances();
	return resting;
}

// The "mixer" thread. The meters change on the window's looper; a request still queued shows the
// levels fed since, so the looper sees one request however long it was busy.
void EditorMixer::_PostMeterRepaint()
{
	UIWindow* window = fEditor.Window();
	if (window != nullptr && fMasterMeter != nullptr
		&& !fRepaintQueued.exchange(true, std::memory_order_acq_rel)
		&& window->PostTypedMessageWithCallback(kRepaintMeters, _RepaintMetersMessage, this)
			!= P_OK)
		fRepaintQueued.store(false, std::memory_order_release);
}

bool EditorMixer::_RepaintMetersMessage(void* cookie, PMessage*)
{
	EditorMixer* self = static_cast<EditorMixer*>(cookie);
	EditorWindow* editor = EditorWindow::Instance();
	if (self == nullptr || editor == nullptr || &editor->Mixer() != self)
		return true;
	self->fRepaintQueued.store(false, std::memory_order_release);
	// Only tried: the looper never waits for the tree for a repaint that the next period asks
	// for again.
	UIWindow* window = editor->Window();
	if (window == nullptr || !window->TryLockHierarchy())
		return true;
	// The meters of a hidden page fall as drawn ones do, so that the page shows them at rest when
	// it comes back after the sound ended.
	const bool shown = self->fMasterMeter != nullptr && IsElementShown(self->fMasterMeter);
	const auto repaint = [shown](UIAudioPeakView* meter) {
		if (meter == nullptr)
			return;
		if (shown)
			meter->Invalidate(false);
		else
			meter->Fall();
	};
	repaint(self->fMasterMeter);
	repaint(self->fSoundFontMeter);
	VstHost* host = VstHost::Existing();
	if (host != nullptr && host->TryLockInstances()) {
		for (int32 i = 0; i < host->CountInstances(); i++)
			repaint(host->GetInstanceAt(i, nullptr, nullptr)->MeterView());
		host->UnlockInstances();
	}
	window->UnlockHierarchy();
	return true;
}

// #pragma mark - the gain commands

bool EditorMixer::HandleMessage(PMessage* message)
{
	AudioRenderer* audio = fEditor.AudioEngine();
	EditorPreferences& prefs = fEditor.Prefs();
	UIWindow* window = fEditor.Window();
	switch (message->what) {
		case kSoundFontReverb:
		case kSoundFontChorus: {
			const int32 on = message->GetInt32("state") != 0 ? 1 : 0;
			if (message->what == kSoundFontReverb)
				prefs.sf2_reverb = on;
			else
				prefs.sf2_chorus = on;
			if (fEditor.InstrumentsAttached()) {
				SoundFontManager* synth = SoundFontManager::Instance();
				(void)(message->what == kSoundFontReverb ? synth->SetReverb(on != 0)
														 : synth->SetChorus(on != 0));
			}
			return true;
		}
		case kSoundFontGain:
		case kMasterGain: {
			const bool master = message->what == kMasterGain;
			UISliderControl* slider = master ? fMasterGain : fSoundFontGain;
			if (slider == nullptr || !window->LockHierarchy())
				return true;
			const float value = slider->Value();
			window->UnlockHierarchy();
			if (master) {
				prefs.master_gain = ClampGain(value, kMasterGainMinimum);
				if (audio != nullptr)
					audio->SetMasterGain(prefs.master_gain);
			} else {
				prefs.sf2_gain = ClampGain(value, kGainMinimum);
				if (fEditor.InstrumentsAttached())
					(void)SoundFontManager::Instance()->SetGain(prefs.sf2_gain);
			}
			return true;
		}
		case kPluginGain:
			_SetPluginGain(message);
			return true;
		default:
			return false;
	}
}

// A gain for an instance that has gone since its row was made is dropped.
void EditorMixer::_SetPluginGain(PMessage* message)
{
	VstInstance* instance = nullptr;
	VstHost* host = VstHost::Existing();
	if (message->FindPointer("vsti", &instance) != P_OK || instance == nullptr || host == nullptr
		|| !host->LockInstances())
		return;
	if (host->HasInstance(instance))
		instance->SetOutputGain(ClampGain(message->GetFloat("value"), kGainMinimum));
	host->UnlockInstances();
}
