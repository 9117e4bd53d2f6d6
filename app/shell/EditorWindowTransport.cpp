// The transport: starting and stopping the song player on the chosen device, the program
// changes of the MIDI tracks, the metronome track, the record track, and the transport's codes
// the editor answers itself while no transport inspector takes them.
#include "EditorWindow.h"

#include "app/controls/UIInstrumentController.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "music/Instrument.h"
#include "playback/AudioRenderer.h"
#include "playback/MidiDevices.h"
#include "playback/RTSongRenderer.h"
#include "ui/core/UIWindow.h"

#include "EditorCommands.h"

namespace {

constexpr int32 kWholeSong = 0x7FFFFF;

// The elements whose instance menus list the live plug-ins.
const char* const kInstrumentMenuElements[] = {"TRinst", "chord_preview", "scale_preview",
	"rhythm_preview", "IdeaInst"};

}  // namespace

bool EditorWindow::_HandleTransportMessage(PMessage* message)
{
	switch (message->what) {
		case kTransportPlay:
			// A right press opens the transport's panel, which belongs to its inspector.
			if (message->GetInt32("buttons") == 2)
				return true;
			StartPlayback();
			if (fRootContext != nullptr)
				fRootContext->PublishEvent("PlaybackStarted", nullptr, nullptr, 0, nullptr, false);
			return true;
		case kTransportStop:
		case kTransportPanic:
			StopPlayback();
			fTransport.playButton = 0;
			fTransport.recordButton = 0;
			if (fRootContext != nullptr)
				fRootContext->PublishEvent("PlaybackStopped", nullptr, nullptr, 0, nullptr, false);
			if (message->what == kTransportPanic || message->GetInt32("buttons") == 2) {
				if (fAudio != nullptr && LockSong()) {
					fAudio->AllSoundOff(fComposition);
					UnlockSong();
				}
				ShowErrorPopup("Panic! All sounds muted.");
			}
			return true;
		case kTransportStopped: {
			int32 tick = 0;
			if (message->FindInt32("newpos", &tick) == P_OK)
				fTransport.cursorTick = tick;
			fTransport.playButton = 0;
			fTransport.recordButton = 0;
			return true;
		}
		case kSetPlayStart: {
			int32 tick = 0;
			if (message->FindInt32("position", &tick) != P_OK || tick < 0)
				return true;
			fTransport.cursorTick = tick;
			if (fPlayer != nullptr && IsPlaying())
				fPlayer->Locate(tick);
			if (fMidi != nullptr)
				fMidi->SetSyncPosition(tick);
			return true;
		}
		default:
			return false;
	}
}

void EditorWindow::StartPlayback()
{
	if (fMidi == nullptr || fAudio == nullptr || fPlayer == nullptr || fMidi->IsSyncActive())
		return;
	fTransport.playButton = 1;
	EditorPlayStart range;
	range.start = fTransport.cursorTick;
	range.loop = fTransport.loop;
	if (fTransport.selectionOnly && fTransport.usable()) {
		range.start = fTransport.rangeStart;
		range.end = fTransport.rangeEnd;
		range.loopStart = fTransport.rangeStart;
	}
	if (!LockSong())
		return;
	Composition* composition = fComposition;
	if (composition == nullptr) {
		UnlockSong();
		return;
	}
	// The metronome plays only while its switch is on; a song that never used it gets no track.
	Track* metronome = composition->FindTrackByID(kMetronomeTrackID);
	if (metronome == nullptr && fTransport.metronome)
		metronome = MetronomeTrack(composition);
	if (metronome != nullptr)
		metronome->SetMuted(!fTransport.metronome);
	SendMidiProgramChanges(composition);
	fMidi->SetSyncInfo(fAudio->SyncValue(), (uint32)fPrefs.audiomidilatency);
	if (fAudio->IsDeviceOpen())
		fMidi->SetPositionSource(fPlayer);
	fAudio->StopCompositionNotes(composition);
	fPlayer->SetStartSample((uint64)composition->TickToTime(fTransport.cursorTick));
	(void)composition->RenderAll(0, kWholeSong, 0);
	UnlockSong();
	// The player prepares its windows itself, with none of the document's locks held.
	fPlayer->Start(range.start, range.loopStart, range.end, range.loop);
	fLastPlayStart = range;
	if (fMidi->StartSync() != P_OK) {
		ShowErrorPopup("Error when starting playback");
		fTransport.playButton = 0;
	}
}

void EditorWindow::StopPlayback()
{
	if (IsPlaying()) {
		fPlayer->PlayNextOrStop();
		if (fTransport.recording) {
			fTransport.recording = false;
			if (fMidi != nullptr)
				fMidi->EndRecording();
			fTransport.recordButton = 0;
		}
		fTransport.playButton = 0;
		return;
	}
	// Stop while stopped: back to the range's start, then to the song's.
	if (fTransport.rangeActive && fTransport.usable()
		&& fTransport.cursorTick > fTransport.rangeStart)
		fTransport.cursorTick = fTransport.rangeStart;
	else
		fTransport.cursorTick = 0;
	fTransport.playButton = 0;
}

bool EditorWindow::IsPlaying()
{
	if (fAudio == nullptr || fPlayer == nullptr || fAudio->CountSources() < 1
		|| fAudio->SourceAt(0) != fPlayer)
		return false;
	return fPlayer->IsPlaying();
}

void EditorWindow::StopPlayerIfPlaying()
{
	if (IsPlaying())
		fPlayer->PlayNextOrStop();
}

void EditorWindow::SendMidiProgramChanges(Composition* composition)
{
	if (composition == nullptr || fMidi == nullptr)
		return;
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		Track* track = composition->TrackAt(i);
		const Instrument* instrument = track->GetInstrument();
		if (instrument == nullptr || instrument->fKind != kInstrumentKindMIDI)
			continue;
		// Tracks hold channels 1-16.
		const int32 channel = track->MidiChannel() > 0 ? track->MidiChannel() - 1 : 0;
		fMidi->SendProgramChange(channel, instrument->fProgram);
	}
}

void EditorWindow::RefreshInstrumentMenus()
{
	if (fWindow == nullptr || !fWindow->Lock())
		return;
	for (const char* name : kInstrumentMenuElements) {
		UIElement* element = fWindow->FindElement(name);
		UIInstrumentController* chooser = nullptr;
		if (element != nullptr && FindOwningInstrumentController(element, &chooser)
			&& chooser != nullptr)
			chooser->RebuildInstanceMenu();
	}
	fWindow->Unlock();
}

Track* EditorWindow::MetronomeTrack(Composition* composition)
{
	if (composition == nullptr)
		return nullptr;
	Track* track = composition->FindTrackByID(kMetronomeTrackID);
	if (track == nullptr) {
		track = new Track(kMetronomeTrackID, &fPreviews[2], composition, false);
		if (composition->AppendTrack(track) != P_OK) {
			delete track;
			return nullptr;
		}
		track->SetID(kMetronomeTrackID);
	}
	track->SetHidden(true);
	return track;
}

Track* EditorWindow::FindRecordTrack()
{
	if (!LockSong())
		return nullptr;
	Track* found = nullptr;
	for (int32 i = 0; fComposition != nullptr && i < fComposition->CountTracks(); i++) {
		Track* track = fComposition->TrackAt(i);
		if (track->IsInputArmed()) {
			found = track;
			break;
		}
	}
	UnlockSong();
	return found;
}
