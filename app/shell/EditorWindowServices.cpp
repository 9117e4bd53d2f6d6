// What the views below ask of the editor: integer settings, note previews on the preview
// instruments and the open composition's tracks, the MIDI recordings controls ask for, the phrase
// editor's own undo list and instrument, the held input notes, and the host's notices.
#include "EditorWindow.h"

#include <cstdio>
#include <cstring>

#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "playback/AudioRenderer.h"
#include "playback/MidiDevices.h"
#include "ui/controls/UIMenuField.h"
#include "ui/core/UIWindow.h"

#include "EditorCommands.h"

namespace {

// No key switch and no articulation controller.
constexpr uint32 kNoArticulation = 0x80008000;

typedef void (*RecorderCallback)(void* instance, uint32* events, int32 count, int32 startTime);

}  // namespace

bool EditorWindow::_HandleServiceMessage(PMessage* message)
{
	switch (message->what) {
		case kMidiRecord:
			_RecordRequest(message);
			return true;
		case kMidiRecordTimeoutWhat:
			if (fRecorderInstance != nullptr)
				_EndMidiRecording(true);
			return true;
		case kHostChange:
			_HostChange(message);
			return true;
		default:
			return false;
	}
}

// #pragma mark - settings

int32 EditorWindow::IntSetting(const char* key, int32 fallback)
{
	if (key == nullptr)
		return fallback;
	for (int32 i = 0; i < kPreferenceKeyCount; i++) {
		const PreferenceKey& entry = kPreferenceKeys[i];
		if (entry.kind != kPreferenceInt || strcmp(entry.name, key) != 0)
			continue;
		std::lock_guard<std::mutex> hold(fPrefsLock);
		int32 value;
		memcpy(&value, (const char*)&fPrefs + entry.offset, sizeof(value));
		return value;
	}
	return fallback;
}

// #pragma mark - note previews

void EditorWindow::StopNotePreviews(int32 target, bool reset)
{
	if (fAudio == nullptr)
		return;
	if (target == kPreviewOnTrack) {
		if (!LockSong())
			return;
		if (fComposition != nullptr) {
			fAudio->StopCompositionNotes(fComposition);
			if (reset)
				fAudio->ResetInstrumentQueues(fComposition);
		}
		UnlockSong();
		return;
	}
	uint8 channel = 1;
	Instrument* instrument =
		target == kPreviewRhythm ? &fPreviews[2] : PhraseEditorInstrument(&channel);
	if (target == kPreviewRhythm)
		channel = fPreviews[2].Channel();
	if (channel == kInstrumentNoChannel || channel == 0)
		channel = 1;
	fAudio->StopPreviewNotes(instrument, channel);
	if (reset)
		fAudio->ResetInstrument(instrument, channel);
}

void EditorWindow::PreviewNote(int32 target, Track* track, int32 startTicks, int32 lengthTicks,
	int32 key, int32 velocity)
{
	if (fAudio == nullptr || key < 0 || key > 127)
		return;
	if (target == kPreviewOnTrack) {
		if (track != nullptr)
			fAudio->PreviewTrackNote(track, startTicks, lengthTicks, key, velocity,
				kNoArticulation);
		return;
	}
	float tempo = 120.0f;
	if (LockSong()) {
		if (fComposition != nullptr && fComposition->RootUnit() != nullptr)
			tempo = fComposition->RootUnit()->InheritedTempo();
		UnlockSong();
	}
	uint8 channel = 1;
	Instrument* instrument =
		target == kPreviewRhythm ? &fPreviews[2] : PhraseEditorInstrument(&channel);
	if (target == kPreviewRhythm)
		channel = fPreviews[2].Channel();
	if (channel == kInstrumentNoChannel || channel == 0)
		channel = 1;
	fAudio->PreviewNote(tempo, instrument, channel, startTicks, lengthTicks, key, velocity,
		kNoArticulation);
}

// #pragma mark - MIDI recordings for controls

void EditorWindow::_RecordRequest(PMessage* message)
{
	// A request while one runs ends it, whatever it asks.
	if (fRecorderInstance != nullptr) {
		_EndMidiRecording(false);
		return;
	}
	int32 state = 1;
	if (message->FindInt32("state", &state) == P_OK && state == 0) {
		fRecorderInstance = nullptr;
		fRecorderCallback = nullptr;
		return;
	}
	void* instance = nullptr;
	void* callback = nullptr;
	if (message->FindPointer("recorder_instance", &instance) != P_OK
		|| message->FindPointer("recorder_callback", &callback) != P_OK || instance == nullptr
		|| callback == nullptr || fMidi == nullptr) {
		fRecorderInstance = nullptr;
		fRecorderCallback = nullptr;
		return;
	}
	fRecorderInstance = instance;
	fRecorderCallback = callback;
	fMidi->StartRecording(fWindow, message->GetInt32("auto_start") != 0,
		message->GetInt32("stop_seconds"), message->GetInt32("timeout_seconds"));
}

void EditorWindow::_EndMidiRecording(bool timeout)
{
	void* instance = fRecorderInstance;
	RecorderCallback callback = reinterpret_cast<RecorderCallback>(fRecorderCallback);
	fRecorderInstance = nullptr;
	if (fMidi == nullptr)
		return;
	fMidi->EndRecording();
	int32 count = 0;
	uint32* pairs = nullptr;
	fMidi->TakeRecording(&count, &pairs);
	if (timeout && count == 0) {
		delete[] pairs;
		pairs = nullptr;
	}
	// The callback owns the pairs.
	if (callback != nullptr)
		callback(instance, pairs, count, (int32)fMidi->RecordStartTime());
	else
		delete[] pairs;
}

void EditorWindow::ForgetMidiRecorder(void* instance)
{
	if (instance == nullptr || instance != fRecorderInstance)
		return;
	fRecorderInstance = nullptr;
	fRecorderCallback = nullptr;
	if (fMidi == nullptr)
		return;
	fMidi->EndRecording();
	int32 count = 0;
	uint32* pairs = nullptr;
	fMidi->TakeRecording(&count, &pairs);
	delete[] pairs;
}

// #pragma mark - the phrase editor's undo list

void EditorWindow::PushPhraseUndoState()
{
	while (fPhraseUndoIndex < fPhraseUndo.CountItems() - 1)
		delete (Phrase*)fPhraseUndo.RemoveItemAt(fPhraseUndoIndex + 1);
	Phrase* state = new Phrase();
	state->CopyFrom(*fEditedPhrase);
	state->ClearSelection();
	fPhraseUndo.AddItem(state);
	fPhraseUndoIndex++;
}

void EditorWindow::PushPhraseUndoAfterCommit()
{
	while (fPhraseUndoIndex < fPhraseUndo.CountItems() - 1)
		delete (Phrase*)fPhraseUndo.RemoveItemAt(fPhraseUndoIndex + 1);
	if (fEditedPlacement == nullptr)
		return;
	(void)fEditedPlacement->CommitEditedNotes(true);
	Phrase* state = new Phrase();
	state->CopyFrom(*fEditedPlacement->GetPhrase());
	state->ClearSelection();
	fPhraseUndo.AddItem(state);
	fPhraseUndoIndex++;
}

void EditorWindow::PhraseUndo()
{
	if (fPhraseUndoIndex <= 0 || fPhraseUndoIndex >= fPhraseUndo.CountItems())
		return;
	fPhraseUndoIndex--;
	fEditedPhrase->CopyFrom(*(const Phrase*)fPhraseUndo.ItemAt(fPhraseUndoIndex));
	if (fPhraseApply != nullptr)
		fPhraseApply(fPhraseApplyCookie);
}

void EditorWindow::PhraseRedo()
{
	if (fPhraseUndo.CountItems() == 0 || fPhraseUndoIndex >= fPhraseUndo.CountItems() - 1)
		return;
	fPhraseUndoIndex++;
	fEditedPhrase->CopyFrom(*(const Phrase*)fPhraseUndo.ItemAt(fPhraseUndoIndex));
	if (fPhraseApply != nullptr)
		fPhraseApply(fPhraseApplyCookie);
}

void EditorWindow::ClearPhraseUndo()
{
	for (int32 i = 0; i < fPhraseUndo.CountItems(); i++)
		delete (Phrase*)fPhraseUndo.ItemAt(i);
	fPhraseUndo.MakeEmpty();
	fPhraseUndoIndex = -1;
}

void EditorWindow::SetPhraseEditorApply(void (*apply)(void* cookie), void* cookie)
{
	fPhraseApply = apply;
	fPhraseApplyCookie = cookie;
}

// #pragma mark - the phrase editor's instrument

Instrument* EditorWindow::PhraseEditorInstrument(uint8* channel)
{
	Instrument* instrument = &fPreviews[0];
	if (fPreviewTarget >= 0 && LockSong()) {
		Track* track = fComposition != nullptr ? fComposition->TrackAt(fPreviewTarget) : nullptr;
		if (track != nullptr) {
			// The record lives in the track; it goes with the track under the song lock.
			instrument = track->GetInstrumentRecord();
			if (channel != nullptr)
				*channel = track->MidiChannel();
			UnlockSong();
			return instrument;
		}
		UnlockSong();
	}
	if (fPreviewTarget == -2)
		instrument = &fPreviews[1];
	if (channel != nullptr)
		*channel = instrument->Channel();
	return instrument;
}

void EditorWindow::FillPreviewInstrumentMenu()
{
	int32 tracks = 0;
	PList names;
	if (LockSong()) {
		tracks = fComposition != nullptr ? fComposition->CountTracks() : 0;
		for (int32 i = 0; i < tracks; i++) {
			Track* track = fComposition->TrackAt(i);
			char* label = new char[192];
			snprintf(label, 192, "Track '%s': %s", track->DisplayName(),
				track->GetInstrument()->fName);
			names.AddItem(label);
		}
		UnlockSong();
	}
	// A target that names no track falls back on the last track, or on the chord preview.
	if (fPreviewTarget >= tracks || fPreviewTarget < -3)
		fPreviewTarget = tracks > 0 ? tracks - 1 : -1;
	const bool locked = fWindow != nullptr && fWindow->LockHierarchy();
	UIMenuField* field =
		locked ? dynamic_cast<UIMenuField*>(fWindow->FindElement("PEinst")) : nullptr;
	if (field != nullptr && field->Menu() != nullptr) {
		PMenu* menu = field->Menu();
		menu->RemoveAllItems();
		for (int32 i = 0; i < names.CountItems(); i++) {
			PMessage choice(FourCC('P', 'I', 'c', 'h'));
			choice.AddInt32("target", i);
			menu->AddItem(new PMenuItem((const char*)names.ItemAt(i), &choice));
		}
		for (int32 target : {-1, -2}) {
			PMessage choice(FourCC('P', 'I', 'c', 'h'));
			choice.AddInt32("target", target);
			menu->AddItem(new PMenuItem(target == -1 ? "Chord Preview Instrument"
													 : "Scale Preview Instrument",
				&choice));
		}
		const int32 count = menu->CountItems();
		const int32 marked = fPreviewTarget >= 0 ? fPreviewTarget
			: fPreviewTarget == -2               ? count - 1
												 : count - 2;
		if (menu->ItemAt(marked) != nullptr)
			menu->ItemAt(marked)->SetMarked(true);
		field->UpdateLabelFromMarked();
	}
	if (locked)
		fWindow->UnlockHierarchy();
	for (int32 i = 0; i < names.CountItems(); i++)
		delete[](char*) names.ItemAt(i);
	RefreshInstrumentMenus();
}

// #pragma mark - held input notes

void EditorWindow::SetShowInputNotes(bool on)
{
	if (fMidi != nullptr && fMidi->IsRecording())
		on = false;
	fShowInputNotes = on;
	if (fRootContext != nullptr)
		fRootContext->PublishEvent("InputNotesChanged", nullptr, nullptr, on ? 1 : 0, nullptr,
			true);
}

void EditorWindow::UpdateShowInputNotes(bool allowed)
{
	if (fMidi != nullptr && fMidi->IsRecording())
		allowed = false;
	if (!allowed)
		fShowInputNotes = false;
	if (fRootContext != nullptr)
		fRootContext->PublishEvent("InputNotesChanged", nullptr, nullptr,
			fShowInputNotes && allowed ? 1 : 0, nullptr, true);
}

// #pragma mark - the host's notices

void EditorWindow::PostHostTempo(float tempo)
{
	PMessage message(kHostChange);
	message.AddFloat("tempo", tempo);
	if (fWindow != nullptr)
		(void)fWindow->PostMessage(&message);
}

void EditorWindow::PostHostSignature(int32 signature)
{
	PMessage message(kHostChange);
	message.AddInt32("sig", signature);
	if (fWindow != nullptr)
		(void)fWindow->PostMessage(&message);
}

void EditorWindow::PostHostSampleRate(int32 rate)
{
	PMessage message(kHostChange);
	message.AddInt32("srate", rate);
	if (fWindow != nullptr)
		(void)fWindow->PostMessage(&message);
}

void EditorWindow::_HostChange(PMessage* message)
{
	if (!LockSong())
		return;
	if (fComposition != nullptr) {
		float tempo = 0;
		if (message->FindFloat("tempo", &tempo) == P_OK)
			fComposition->BuildTempoMap();
		(void)fComposition->UpdateAudioPhraseLengths();
	}
	UnlockSong();
	if (fRootContext != nullptr)
		fRootContext->PublishEvent("FragmentDataChanged", nullptr, nullptr, 0, nullptr, true);
}
