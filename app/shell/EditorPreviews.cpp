// Previews beside the song: a scale run or a chord from a chooser's preview button, a chord
// played once, the phrase of the phrase editor over a chord, and the audio test tone. Each is
// a small composition of its own, played by its own player under the key of the button that
// started it; a second press of the button stops it.
#include "EditorPreviews.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/browser/DatabaseView.h"
#include "app/browser/UIDBLayer.h"
#include "app/controls/EditorCodes.h"
#include "app/controls/UIChordController.h"
#include "app/controls/UIScaleController.h"
#include "app/edits/SongEdit.h"
#include "app/phraseeditor/PhraseEditorPanel.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PList.h"
#include "framework/PMessage.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/Instrument.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "playback/AudioRenderer.h"
#include "playback/MidiDevices.h"
#include "playback/RTSongRenderer.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

#include "EditorWindow.h"
#include "WindowElements.h"

namespace {

constexpr const char* kScaleInstrumentMissing =
	"Scale Preview Instrument not found!\nCheck the Settings/Preview tab.";
constexpr const char* kChordInstrumentMissing =
	"Chord Preview Instrument not found!\nCheck the Settings/Preview tab.";
constexpr const char* kPhraseInstrumentMissing = "Phrase Preview Instrument not found!";

constexpr int32 kChordPreview = 0;
constexpr int32 kScalePreview = 1;
constexpr int32 kTargetChordInstrument = -1;
constexpr int32 kTargetBrowserInstrument = -3;
constexpr int32 kGuitarChordsKind = 2;

// The audio test: three seconds of a 440 Hz sine at half scale on both channels. The buffer is
// the process's, made at the first test and kept; it holds three seconds at the highest rate.
constexpr int32 kTestSeconds = 3;
constexpr double kTestFrequency = 440.0;
constexpr int64 kTestBufferFrames = 1728000;
std::unique_ptr<float[]> sTestSignal;

// Keys of previews that ended, from the render thread to the mixer thread: a slot holds a key
// until the mixer thread takes it.
constexpr int32 kFinishedSlots = 32;
std::atomic<const void*> sFinishedKeys[kFinishedSlots];

bool IsSet(const Instrument& instrument)
{
	return instrument.fName[0] != '\0';
}

}  // namespace

EditorPreviews::EditorPreviews(EditorWindow& editor) : fEditor(editor)
{
}

bool EditorPreviews::HandleMessage(PMessage* message)
{
	switch (message->what) {
		case kChordPaletteScalePreview:
		case kPEScalePreviewWhat:
		case kStructureScalePreview:
			_PreviewScale(message);
			return true;
		case kPEChordPreviewWhat:
		case kStructureChordPreview:
			_PreviewChord(message);
			return true;
		case kPlayChord:
			_PlayChord(message);
			return true;
		case kAudioTest:
			_PlayTestTone();
			return true;
		case kPreviewFinished:
			_ReleaseButton(message);
			return true;
		case kShowChordInBrowserWhat:
			_ShowChordInBrowser(message);
			return true;
		default:
			return false;
	}
}

// A chord the database found or made for keys played in: the chord browser shows it selected.
void EditorPreviews::_ShowChordInBrowser(PMessage* message)
{
	const char* name = message->GetString("scrollto");
	const DBRecord* record =
		name != nullptr && gChordDB != nullptr ? gChordDB->FindRecordByName(name) : nullptr;
	auto* browser = fEditor.RootContext() != nullptr
		? dynamic_cast<UIDBLayer*>(fEditor.RootContext()->FindChildByName("ChordDB"))
		: nullptr;
	if (record == nullptr || browser == nullptr || browser->View() == nullptr)
		return;
	(void)SelectRecordByName(browser->View(), record->fName, record->fGroupPath, true);
}

// #pragma mark - the player of a preview

void EditorPreviews::StartPlayer(Composition* preview, const void* key)
{
	AudioRenderer* audio = fEditor.AudioEngine();
	if (preview == nullptr)
		return;
	if (audio == nullptr) {
		delete preview;
		return;
	}
	fEditor.SendMidiProgramChanges(preview);
	RTSongRenderer* player = new RTSongRenderer(preview, true, true, true);
	player->SetCallbacks(nullptr, OnFinished, const_cast<void*>(key));
	// Started before the engine sees it: once in the list it is the engine's to delete.
	player->Start(0, 0, -1, false);
	const int32 before = audio->CountSources();
	audio->AddSource(player, key);
	if (audio->CountSources() == before)
		delete player;
}

bool EditorPreviews::Stop(const void* key)
{
	AudioRenderer* audio = fEditor.AudioEngine();
	return audio != nullptr && key != nullptr && audio->StopSourceWithId(key);
}

// The render thread, when the material ended, or the thread that stopped it: the key is only
// put down for the mixer thread, which tells the window (nothing here allocates or waits).
void EditorPreviews::OnFinished(void* key)
{
	if (key == nullptr)
		return;
	for (std::atomic<const void*>& slot : sFinishedKeys) {
		const void* empty = nullptr;
		if (slot.compare_exchange_strong(empty, key))
			break;
	}
	// The mixer thread may sleep in a silence: it tells the window now.
	if (AudioRenderer* engine = AudioRenderer::Engine())
		engine->WakeMeters();
}

bool EditorPreviews::NoneFinished()
{
	for (const std::atomic<const void*>& slot : sFinishedKeys) {
		if (slot.load() != nullptr)
			return false;
	}
	return true;
}

// The mixer thread: the keys of the previews that ended go to the window.
void EditorPreviews::TellFinished()
{
	UIWindow* window = fEditor.Window();
	for (std::atomic<const void*>& slot : sFinishedKeys) {
		const void* key = slot.exchange(nullptr);
		if (key == nullptr || window == nullptr)
			continue;
		PMessage message(kPreviewFinished);
		message.AddPointer("button", key);
		(void)window->PostMessage(&message);
	}
}

// The engine does not delete the sources left in its list: previews still playing when the
// editor goes are taken out and deleted here, with the device closed and the song player out.
void EditorPreviews::DeletePlayers()
{
	AudioRenderer* audio = fEditor.AudioEngine();
	PList previews;
	if (audio == nullptr || !audio->RendererLock().Lock())
		return;
	// Under the lock throughout: the render thread retires no source meanwhile.
	for (int32 i = 0; i < audio->CountSources(); i++)
		previews.AddItem(audio->SourceAt(i));
	audio->ClearSources();
	audio->RendererLock().Unlock();
	for (int32 i = 0; i < previews.CountItems(); i++)
		delete static_cast<AudioSource*>(previews.ItemAt(i));
}

// The preview's button pops up again, when it still exists.
void EditorPreviews::_ReleaseButton(PMessage* message)
{
	UIWindow* window = fEditor.Window();
	UIButton* button = nullptr;
	if (message->FindPointer("button", &button) != P_OK || !WindowHoldsElement(window, button)
		|| !window->LockHierarchy())
		return;
	button->SetEnabled(true);
	button->SetValue(0);
	window->UnlockHierarchy();
}

// #pragma mark - the choosers' previews

void EditorPreviews::_PreviewScale(PMessage* message)
{
	UIScaleController* controller = nullptr;
	if (message->FindPointer("scalecontroller", &controller) != P_OK || controller == nullptr
		|| !WindowHoldsElement(fEditor.Window(), controller))
		return;
	const void* key = controller->PreviewButton();
	if (Stop(key))
		return;
	if (!IsSet(*fEditor.PreviewInstrument(kScalePreview))) {
		fEditor.ShowErrorPopup(kScaleInstrumentMissing);
		return;
	}
	StartPlayer(Composition::CreateScaleRunPreview(controller->Scale(),
					fEditor.PreviewInstrument(kScalePreview)),
		key);
}

void EditorPreviews::_PreviewChord(PMessage* message)
{
	UIChordController* controller = nullptr;
	if (message->FindPointer("chordcontroller", &controller) != P_OK || controller == nullptr
		|| !WindowHoldsElement(fEditor.Window(), controller))
		return;
	const void* key = controller->PreviewButton();
	if (Stop(key))
		return;
	if (!IsSet(*fEditor.PreviewInstrument(kChordPreview))) {
		fEditor.ShowErrorPopup(kChordInstrumentMissing);
		return;
	}
	const Chord* chord = controller->Chord();
	if (chord == nullptr)
		return;
	StartPlayer(Composition::CreateChordPreview(*chord, fEditor.PreviewInstrument(kChordPreview)),
		key);
}

void EditorPreviews::_PlayChord(PMessage* message)
{
	Chord* chord = nullptr;
	if (message->FindPointer("chord", &chord) != P_OK || chord == nullptr)
		return;
	if (!IsSet(*fEditor.PreviewInstrument(kChordPreview))) {
		fEditor.ShowErrorPopup(kChordInstrumentMissing);
		return;
	}
	StartPlayer(Composition::CreateChordPreview(*chord, fEditor.PreviewInstrument(kChordPreview)),
		nullptr);
}

bool EditorPreviews::StartPhrase(const Phrase* phrase, const Chord* chord, const Scale* scale,
	int32 target, int32 repetitions, bool guitarChords, const void* key)
{
	if (phrase == nullptr)
		return false;
	// A track index is checked against the open composition: it may have fewer tracks now.
	const Instrument* instrument = nullptr;
	Instrument trackInstrument;
	float tempo = 120.0f;
	{
		SongRead read;
		Composition* composition = read.Song();
		if (composition != nullptr) {
			if (composition->RootUnit() != nullptr)
				tempo = composition->RootUnit()->InheritedTempo();
			if (target >= 0 && target < composition->CountTracks()) {
				// A description of the track's instrument: the track keeps its own.
				trackInstrument = *composition->TrackAt(target)->GetInstrument();
				instrument = &trackInstrument;
			}
		}
	}
	if (target == kTargetChordInstrument)
		instrument = fEditor.PreviewInstrument(kChordPreview);
	else if (target < 0 && target != kTargetBrowserInstrument)
		instrument = fEditor.PreviewInstrument(kScalePreview);
	// The instrument browser's selection needs the browser panel, which is not open here.
	if (instrument == nullptr || !IsSet(*instrument)) {
		fEditor.ShowErrorPopup(kPhraseInstrumentMissing);
		return false;
	}
	Composition* preview = Composition::CreatePhrasePreview(phrase, tempo, chord, scale, instrument,
		repetitions > 0 ? repetitions : 1, false);
	// The preview borrows the track's sound source; this copy must not release it.
	trackInstrument.fKind = -1;
	trackInstrument.fVstInstance = nullptr;
	trackInstrument.fSoundFontId = -1;
	if (preview == nullptr)
		return false;
	if (guitarChords && preview->CountTracks() > 0)
		preview->TrackAt(0)->SetKind(kGuitarChordsKind);
	StartPlayer(preview, key);
	return true;
}

// #pragma mark - the audio test

void EditorPreviews::_PlayTestTone()
{
	AudioRenderer* audio = fEditor.AudioEngine();
	Chord chord;
	chord.Set("tmp", 0, nullptr, 0, kChordNoBass);
	Composition* preview =
		Composition::CreateChordPreview(chord, fEditor.PreviewInstrument(kChordPreview));
	if (preview == nullptr || audio == nullptr) {
		delete preview;
		return;
	}
	if (sTestSignal == nullptr)
		sTestSignal.reset(new float[(size_t)kTestBufferFrames * 2]);
	const int64 rate =
		audio->SampleRate() > 0 ? audio->SampleRate() : AudioRenderer::kDefaultSampleRate;
	int64 frames = (int64)kTestSeconds * rate;
	if (frames > kTestBufferFrames)
		frames = kTestBufferFrames;
	const double step = 2.0 * M_PI * kTestFrequency / (double)rate;
	for (int64 i = 0; i < frames; i++) {
		const float value = (float)(0.5 * std::sin(step * (double)i));
		sTestSignal[2 * i] = value;
		sTestSignal[2 * i + 1] = value;
	}

	// The chord track goes: the test does not depend on the chord preview instrument.
	if (preview->CountTracks() > 0)
		delete preview->RemoveTrackByID(preview->TrackAt(0)->ID());
	Track* track = preview->AddAudioTrack();
	if (track == nullptr) {
		delete preview;
		return;
	}
	track->SetMidiChannel(0);
	PlacedPhrase* placement = new PlacedPhrase();
	if (placement->GetPhrase()->SetAudioBuffer(sTestSignal.get(), (int32)frames) != P_OK) {
		delete placement;
		delete preview;
		return;
	}
	// Frames x 256 x 120 passes 2^31 already at three seconds of 48 kHz: 64 bits.
	const int32 ticks = (int32)(frames * 256 * 120 / (rate * 60));
	if (StructureUnit* root = preview->RootUnit())
		root->fLength = ticks;
	preview->InvalidateStructure();
	if (track->AddPhrase(placement, 0) == 0)
		delete placement;
	StartPlayer(preview, nullptr);
}
