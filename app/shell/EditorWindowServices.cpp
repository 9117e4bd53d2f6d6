// What the views below ask of the editor: integer settings, note previews on the preview
// instruments and the open composition's tracks, the held input notes, and the host's notices.
#include "EditorWindow.h"

#include <cstdio>
#include <cstring>

#include "app/edits/ChangeNotice.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "app/phraseeditor/PhraseEditorPanel.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "playback/AudioRenderer.h"
#include "playback/MidiDevices.h"
#include "ui/core/UIWindow.h"

#include "EditorCommands.h"

namespace {

// No key switch and no articulation controller.
constexpr uint32 kNoArticulation = 0x80008000;

}  // namespace

bool EditorWindow::_HandleServiceMessage(PMessage* message)
{
	switch (message->what) {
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
	// The phrase editor's snap and grid are its own until the settings are saved.
	if (fPhraseEditor != nullptr) {
		if (strcmp(key, "pesnap") == 0)
			return fPhraseEditor->Settings().snapTicks;
		if (strcmp(key, "pegrid") == 0)
			return fPhraseEditor->Settings().gridTicks;
	}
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
		SongRead read;
		if (read.IsLocked()) {
			fAudio->StopCompositionNotes(read.Song());
			if (reset)
				fAudio->ResetInstrumentQueues(read.Song());
		}
		return;
	}
	uint8 channel = 1;
	Instrument* instrument =
		target == kPreviewRhythm ? &fPreviewInstruments[2] : PhraseEditorInstrument(&channel);
	if (target == kPreviewRhythm)
		channel = fPreviewInstruments[2].Channel();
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
	{
		SongRead read;
		if (read.IsLocked() && read.Song()->RootUnit() != nullptr)
			tempo = read.Song()->RootUnit()->InheritedTempo();
	}
	uint8 channel = 1;
	Instrument* instrument =
		target == kPreviewRhythm ? &fPreviewInstruments[2] : PhraseEditorInstrument(&channel);
	if (target == kPreviewRhythm)
		channel = fPreviewInstruments[2].Channel();
	if (channel == kInstrumentNoChannel || channel == 0)
		channel = 1;
	fAudio->PreviewNote(tempo, instrument, channel, startTicks, lengthTicks, key, velocity,
		kNoArticulation);
}

// #pragma mark - held input notes

void EditorWindow::SetShowInputNotes(bool on)
{
	if (fMidi != nullptr && fMidi->IsRecording())
		on = false;
	fShowInputNotes.store(on);
	if (fRootContext != nullptr)
		fRootContext->PublishEvent(kInputNotesChanged, nullptr, nullptr, on ? 1 : 0, nullptr, true);
}

void EditorWindow::UpdateShowInputNotes(bool allowed)
{
	if (fMidi != nullptr && fMidi->IsRecording())
		allowed = false;
	if (!allowed)
		fShowInputNotes.store(false);
	if (fRootContext != nullptr)
		fRootContext->PublishEvent(kInputNotesChanged, nullptr, nullptr,
			fShowInputNotes.load() && allowed ? 1 : 0, nullptr, true);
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
	{
		// A plug-in host's tempo and rate: the song's lengths follow, the song itself is as it was.
		SongRead read;
		if (!read.IsLocked())
			return;
		float tempo = 0;
		if (message->FindFloat("tempo", &tempo) == P_OK)
			read.Song()->BuildTempoMap();
		(void)read.Song()->UpdateAudioPhraseLengths();
	}
	// No edit: the lengths the song shows follow the host's tempo.
	ChangeNotice notice(fRootContext.get(), true);
	notice.Tell(kFragmentDataChanged);
}
