// The transport: starting and stopping the song player on the chosen device, the program
// changes of the MIDI tracks, the metronome track, the record track, and the transport's codes
// the editor answers itself while no transport inspector takes them.
#include "EditorWindow.h"

#include "app/controls/UIInstrumentController.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "app/inspectors/UIMetronomeInspector.h"
#include "app/inspectors/UITimelineInspector.h"
#include "app/inspectors/UITransportInspector.h"
#include "app/songeditor/SongEditorContext.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PSystem.h"
#include "music/Instrument.h"
#include "phrases/MIDIController.h"
#include "playback/AudioRenderer.h"
#include "playback/MidiDevices.h"
#include "playback/RTSongRenderer.h"
#include "playback/SoundFontManager.h"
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
			if (UIMouseEventOf(message).IsSecondary())
				return true;
			StartPlayback();
			if (fRootContext != nullptr)
				fRootContext->PublishEvent(kPlaybackStarted, nullptr, nullptr, 0, nullptr, false);
			return true;
		case kTransportStop:
		case kTransportPanic:
			StopPlayback();
			fTransport.playButton = 0;
			fTransport.recordButton = 0;
			if (fRootContext != nullptr)
				fRootContext->PublishEvent(kPlaybackStopped, nullptr, nullptr, 0, nullptr, false);
			if (message->what == kTransportPanic || UIMouseEventOf(message).IsSecondary()) {
				if (fAudio != nullptr) {
					SongRead read;
					fAudio->AllSoundOff(read.Song());
				}
				ShowErrorPopup("Panic! All sounds muted.");
			}
			return true;
		case kTransportStopped: {
			// The song view reports where the song player ended, unless a start has come since.
			int32 serial = 0;
			if (fSongView != nullptr && message->FindInt32("serial", &serial) == P_OK
				&& (uint32)serial != fSongView->PlaySerial())
				return true;
			int32 tick = 0;
			if (message->FindInt32("newpos", &tick) == P_OK && tick >= 0)
				MovePlayCursor(tick);
			fTransport.playButton = 0;
			StopRecording();
			return true;
		}
		case kTransportRecord: {
			// The right button opens the transport's panel, as for Play.
			if (UIMouseEventOf(message).IsSecondary())
				return true;
			// The button's state after the press; without one the press toggles.
			int32 state = IsRecording() ? 0 : 1;
			(void)message->FindInt32("state", &state);
			int32 play = 0;
			if (state == 0 && message->FindInt32("play", &play) == P_OK)
				StopRecordingOfPlay((uint32)play);
			else if (state == 0)
				StopRecording();
			else if (!IsRecording()) {
				StartRecording();
				if (IsRecording() && fRootContext != nullptr)
					fRootContext->PublishEvent(kPlaybackStarted, nullptr, nullptr, 0, nullptr,
						false);
			}
			return true;
		}
		case kSetPlayStart: {
			int32 tick = 0;
			// The song view has moved its cursor there itself.
			if (message->FindInt32("position", &tick) != P_OK || tick < 0)
				return true;
			if (fPlayer != nullptr && IsPlaying())
				fPlayer->Locate(tick);
			if (fMidi != nullptr)
				fMidi->SetSyncPosition(tick);
			return true;
		}
		case kPrepareSongPlayer: {
			// What the opened song has to generate generates under the song lock, as at an
			// edit's end: the player's publish then only renders what it plays, and the first
			// edit's version writes only what that edit changes.
			SongEdit prepare(SongEdit::kUnrecorded);
			if (prepare.IsOpen()) {
				(void)prepare.Song()->GeneratePending();
				PrepareVersionStores();
				// Published with the song lock still held, as a replacement's SetComposition
				// is: no other window's edit changes the tracks while the player reads them.
				if (fPlayer != nullptr && fPlayer->GetComposition() == prepare.Song())
					fPlayer->CompositionChanged();
				// Behind the first picture, as the rest of this: the first paste's deselection
				// of every note then looks through no phrase the opening left unselected.
				(void)prepare.Song()->NoteSelectedNotes();
			}
			return true;
		}
		default:
			return false;
	}
}

void EditorWindow::StopRecordingOfPlay(uint32 play)
{
	// Asked on the window's looper, where a recording starts and counts its play before the
	// looper takes its next message.
	if (fWindow != nullptr && fWindow->ThreadId() != CurrentThreadId()) {
		PMessage stop(kTransportRecord);
		(void)stop.AddInt32("state", 0);
		(void)stop.AddInt32("play", (int32)play);
		(void)fWindow->PostMessage(&stop);
		return;
	}
	if (fSongView != nullptr && play != fSongView->PlaySerial())
		return;
	StopRecording();
}

void EditorWindow::StartPlayback()
{
	if (fMidi == nullptr || fAudio == nullptr || fPlayer == nullptr || fMidi->IsSyncActive())
		return;
	// A play pressed while the start still reads the sounds waits for them: its first notes
	// sound.
	SoundFontManager::Instance()->LoadHeldBack();
	UITransportInspector* transport = TransportInspector();
	const TransportSwitches switches = CurrentSwitches();
	const int32 rangeStart = switches.regionStart;
	const int32 rangeEnd = switches.regionEnd;
	// Counted before the button shows it: the late end of the play before is then ignored.
	if (fSongView != nullptr)
		fSongView->NotePlayStarting();
	fTransport.playButton = 1;
	if (transport != nullptr)
		transport->SetPlayButtonValue(1);
	EditorPlayStart range;
	range.start = PlayCursorTick();
	range.loop = switches.loop;
	if (switches.selectionOnly && rangeStart < rangeEnd) {
		range.start = rangeStart;
		range.end = rangeEnd;
		range.loopStart = rangeStart;
	}
	// The metronome's hidden track is the program's, refilled for the play: no edit of the
	// user's.
	SongEdit edit(SongEdit::kUnrecorded);
	Composition* composition = edit.Song();
	if (composition == nullptr)
		return;
	// A song played to its end plays again from its beginning (where a loop of it starts).
	const bool fromEnd = range.start >= composition->SongEnd() && range.end < 0;
	if (fromEnd)
		range.start = range.loop ? range.loopStart : 0;
	if (UIMetronomeInspector* metronome = MetronomeInspector()) {
		// Prepared at every start from the metronome's settings: filled and heard only while
		// it is on.
		(void)metronome->PrepareTrack(composition);
	} else {
		// The metronome plays only while its switch is on; a song that never used it gets no
		// track.
		Track* track = composition->FindTrackByID(kMetronomeTrackID);
		if (track == nullptr && fTransport.metronome)
			track = MetronomeTrack(composition);
		if (track != nullptr)
			track->SetMuted(!fTransport.metronome);
	}
	SendMidiProgramChanges(composition);
	fMidi->SetSyncInfo(fAudio->SyncValue(), (uint32)fPrefs.audiomidilatency);
	if (fAudio->IsDeviceOpen())
		fMidi->SetPositionSource(fPlayer);
	fAudio->StopCompositionNotes(composition);
	fPlayer->SetStartSample((uint64)composition->TickToTime(range.start));
	// The metronome's track refilled (and whatever else waits to generate) generates under the
	// edit's song lock: the player's start then publishes without generating.
	(void)composition->GeneratePending();
	edit.End();
	if (fromEnd)
		MovePlayCursor(range.start);
	// The player prepares its windows itself (it plays its own render of each track, never the
	// tracks' event buffers), under the song lock as an edit's publish is.
	{
		SongRead read;
		fPlayer->Start(range.start, range.loopStart, range.end, range.loop);
	}
	fLastPlayStart = range;
	// The tracks' event buffers of the whole song are filled behind the first block: on a long
	// song that takes a good part of a beat, which the first note no longer waits for.
	{
		SongEdit render(SongEdit::kUnrecorded);
		if (render.Song() == composition)
			(void)composition->RenderAll(0, kWholeSong, 0);
	}
	if (fMidi->StartSync() != P_OK) {
		ShowErrorPopup("Error when starting playback");
		fTransport.playButton = 0;
		if (transport != nullptr)
			transport->SetPlayButtonValue(0);
	}
}

void EditorWindow::StopPlayback()
{
	UITransportInspector* transport = TransportInspector();
	// A take is placed at once, also when the song has already ended.
	if (IsRecording() && !IsPlaying())
		StopRecording();
	if (IsPlaying()) {
		fPlayer->PlayNextOrStop();
		if (IsRecording())
			StopRecording();
		fTransport.playButton = 0;
		if (transport != nullptr)
			transport->SetPlayButtonValue(0);
		return;
	}
	// Stop while stopped: back to the region's start, then to the song's.
	const TransportSwitches switches = CurrentSwitches();
	const int32 rangeStart = switches.regionStart;
	const int32 cursor = PlayCursorTick();
	if (switches.regionUsable && cursor > rangeStart)
		MovePlayCursor(rangeStart);
	else {
		MovePlayCursor(0);
		if (fSongView != nullptr && fWindow != nullptr && fWindow->LockHierarchy()) {
			fSongView->ScrollTo(PPoint(0, fSongView->ScrollOffset().y));
			fSongView->Invalidate(false);
			fWindow->UnlockHierarchy();
		}
	}
	fTransport.playButton = 0;
}

TransportSwitches EditorWindow::CurrentSwitches() const
{
	TransportSwitches switches;
	if (const UITransportInspector* transport = TransportInspector()) {
		switches.loop = transport->IsLoopOn();
		switches.selectionOnly = transport->IsSelectionOnly();
	} else {
		switches.loop = fTransport.loop;
		switches.selectionOnly = fTransport.selectionOnly;
	}
	if (const UITimelineInspector* timeline = TimelineInspector()) {
		switches.regionUsable = timeline->IsRegionUsable();
		switches.regionStart = timeline->RegionStart();
		switches.regionEnd = timeline->RegionEnd();
	} else {
		switches.regionUsable = fTransport.rangeActive && fTransport.usable();
		switches.regionStart = fTransport.rangeStart;
		switches.regionEnd = fTransport.rangeEnd;
	}
	return switches;
}

void EditorWindow::SetTransportSwitches(bool loop, bool selectionOnly)
{
	// The inspector's buttons show them; it keeps selection-only on only with a usable region.
	if (UITransportInspector* transport = TransportInspector()) {
		transport->UpdateTransportButtons(loop, selectionOnly);
		return;
	}
	fTransport.loop = loop;
	fTransport.selectionOnly = selectionOnly;
}

void EditorWindow::SetTransportRegion(bool active, int32 start, int32 end)
{
	if (UITimelineInspector* timeline = TimelineInspector()) {
		timeline->SetRegion(active, start, end);
		return;
	}
	fTransport.rangeActive = active;
	fTransport.rangeStart = start;
	fTransport.rangeEnd = end;
}

int32 EditorWindow::PlayCursorTick() const
{
	return fSongView != nullptr ? fSongView->TimelinePosition() : 0;
}

void EditorWindow::MovePlayCursor(int32 tick)
{
	// Redrawn at once, and no "TimelinePositionChanged": the transport moved it.
	if (fSongView != nullptr)
		fSongView->SetTimelinePosition(tick, true, false);
}

bool EditorWindow::IsPlaying()
{
	if (fSoundEnding.load(std::memory_order_acquire) || fAudio == nullptr || fPlayer == nullptr
		|| fAudio->CountSources() < 1 || fAudio->SourceAt(0) != fPlayer)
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

void EditorWindow::SendControllerValue(Track* track, const MIDIController* lane, float value)
{
	AudioRenderer* engine = AudioRenderer::Engine();
	if (track == nullptr || lane == nullptr || engine == nullptr)
		return;
	uint8 status = 0;
	uint8 valueByte = 0;
	uint8 keyByte = 0;
	lane->GetMessageBytes(value, &status, &valueByte, &keyByte);
	engine->SendTrackMessage(track, status, keyByte, valueByte);
}

const StructureUnit* EditorWindow::ActiveStructureUnit()
{
	return fSongEditor != nullptr ? fSongEditor->ActiveUnit() : nullptr;
}

void EditorWindow::RefreshInstrumentMenus()
{
	if (fWindow == nullptr || !fWindow->Lock())
		return;
	// The tree is walked and the menus rebuilt under the hierarchy lock: another thread may be
	// changing the elements meanwhile (a plug-in scan ends at any moment).
	if (fWindow->LockHierarchy()) {
		for (const char* name : kInstrumentMenuElements) {
			UIElement* element = fWindow->FindElement(name);
			UIInstrumentController* chooser = nullptr;
			if (element != nullptr && FindOwningInstrumentController(element, &chooser)
				&& chooser != nullptr)
				chooser->RebuildInstanceMenu();
		}
		fWindow->UnlockHierarchy();
	}
	fWindow->Unlock();
}

Track* EditorWindow::MetronomeTrack(Composition* composition)
{
	if (composition == nullptr)
		return nullptr;
	Track* track = composition->FindTrackByID(kMetronomeTrackID);
	if (track == nullptr) {
		track = new Track(kMetronomeTrackID, &fPreviewInstruments[2], composition, false);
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
	SongRead read;
	Track* found = nullptr;
	for (int32 i = 0; read.IsLocked() && i < read.Song()->CountTracks(); i++) {
		Track* track = read.Song()->TrackAt(i);
		if (track->IsInputArmed()) {
			found = track;
			break;
		}
	}
	return found;
}
