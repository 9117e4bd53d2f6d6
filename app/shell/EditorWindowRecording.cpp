// MIDI recording while the song plays: the record button starts the devices and the song, each
// play start and loop restart ends a pass, and each pass becomes a phrase on the track armed for
// input, with controller lanes for the controllers played.
#include "EditorWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/controls/SongEdit.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PApplication.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "framework/PSystem.h"
#include "generators/PhraseDB.h"
#include "music/ArticulationDB.h"
#include "music/ChordDB.h"
#include "music/ModificatorDB.h"
#include "music/VariableTable.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"
#include "platform/PlatTime.h"
#include "playback/AudioRenderer.h"
#include "playback/MidiDevices.h"
#include "playback/RTSongRenderer.h"
#include "ui/core/UIWindow.h"

#include "EditorCommands.h"

namespace {

constexpr int32 kKeys = 128;
constexpr int32 kStatuses = 16;
// A recorded note that is never released keeps this length.
constexpr int32 kOpenNoteLength = 128;
constexpr uint32 kRecordedNoteFlags = 0x4010;
constexpr size_t kRecordedNameSize = 128;
constexpr const char* kRecordedGroup = "Recorded";
constexpr const char* kQuantizeName = "Quantize";

// The working tables of one pass: the lane of each controller number and status, and what the
// track's controller set did not know.
struct LaneTables {
	MIDIController* byController[kKeys] = {};
	MIDIController* byStatus[kStatuses] = {};
	bool missingController[kKeys] = {};
	bool missingStatus[kStatuses] = {};
	bool changed = false;
};

// Track lock held: the lane of the message, found among the track's lanes or made from its
// controller set; null when neither has it.
MIDIController* FindRecordLane(Track* track, uint8 status, uint8 number, LaneTables* tables)
{
	const bool controlChange = status == kStatusControlChange;
	MIDIController** cached =
		controlChange ? &tables->byController[number] : &tables->byStatus[status >> 4];
	if (*cached != nullptr)
		return *cached;
	MIDIController* lane = nullptr;
	for (int32 i = 0; lane == nullptr && i < track->CountControllerLanes(); i++) {
		MIDIController* candidate = track->ControllerLaneAt(i);
		const int32 laneNumber = candidate->GetControllerNumber();
		if (controlChange ? laneNumber == number
						  : laneNumber < 0 && candidate->GetStatus() == status)
			lane = candidate;
	}
	if (lane != nullptr && lane->IsConstant()) {
		lane->fDefinition.fFlags = (lane->fDefinition.fFlags & ~kParamConstant) | kParamRecordArmed;
		tables->changed = true;
	}
	if (lane == nullptr && gArticulationDB != nullptr) {
		const char* name = nullptr;
		int32 entryNumber = 0, defaultValue = 0, entryStatus = 0, byteCount = 0;
		for (int32 i = 0; gArticulationDB->GetController(i, track->ControllerSetIndex(), &name,
							  &entryNumber, &defaultValue, &entryStatus, &byteCount)
			 != 0;
			 i++) {
			const bool byStatus = entryNumber < 0 || entryNumber > 127;
			if (controlChange ? !byStatus && entryNumber == number
							  : byStatus && entryStatus == status) {
				lane = track->AddControllerLane(entryNumber, defaultValue, name, entryStatus,
					byteCount);
				if (lane != nullptr) {
					lane->fDefinition.fFlags =
						(lane->fDefinition.fFlags & ~kParamConstant) | kParamRecordArmed;
					tables->changed = true;
				}
				break;
			}
		}
	}
	if (lane != nullptr) {
		lane->SetLastRecordTick(-1);
		*cached = lane;
	}
	return lane;
}

// Track lock held: one controller point at tick, replacing what the lane held since the last
// point of this pass.
void RecordLanePoint(MIDIController* lane, int32 tick, uint8 status, uint8 data1, uint8 data2)
{
	const int32 last = lane->GetLastRecordTick();
	if (last >= 0)
		lane->RemovePointsBetween(last, false, tick, true);
	else
		lane->RemovePointsBetween(tick, true, tick, true);
	lane->SetLastRecordTick(tick);
	int32 value = data1;
	if (status == kStatusControlChange)
		value = data2;
	else if (lane->GetByteCount() == 2)
		value = (data2 << 7) | data1;
	(void)lane->AddPoint(tick, (float)value, 0, 0);
}

// "Ctrl %d" for each missing controller, then "Status %Xh" for each missing status.
std::string MissingControllerText(const LaneTables& tables)
{
	std::string list;
	char entry[32];
	for (int32 number = 0; number < kKeys; number++) {
		if (!tables.missingController[number])
			continue;
		snprintf(entry, sizeof(entry), "%sCtrl %d", list.empty() ? "" : ", ", (int)number);
		list += entry;
	}
	for (int32 nibble = 0; nibble < kStatuses; nibble++) {
		if (!tables.missingStatus[nibble])
			continue;
		snprintf(entry, sizeof(entry), "%sStatus %Xh", list.empty() ? "" : ", ",
			(unsigned)(nibble * 16));
		list += entry;
	}
	return list;
}

}  // namespace

// #pragma mark - the record button

void EditorWindow::SetRecordRange(int32 start, int32 end, bool loop)
{
	// The region first: selection-only holds only with a usable one.
	SetTransportRegion(start < end, start, end);
	SetTransportSwitches(loop, start < end);
}

void EditorWindow::StartRecording()
{
	// A recording still running is placed first: a new one never discards it.
	if (IsRecording())
		StopRecording();
	// A recording the devices still run for a control ends first, and the control hears of it.
	if (fRecorderInstance != nullptr)
		_EndRecordRequest();
	if (fMidi == nullptr || fPlayer == nullptr)
		return;
	if (fMidi->IsRecording())
		fMidi->EndRecording();
	UpdateShowInputNotes(false);
	fMidi->SetRecordControllers(fPrefs.MRECrecCC);
	fMidi->StartRecording(fWindow, false, 0, 0);
	const TransportSwitches switches = CurrentSwitches();
	fRecordStartTick = switches.selectionOnly && switches.regionStart < switches.regionEnd
		? switches.regionStart
		: PlayCursorTick();
	fRecordTrackID = -1;
	fRecordPassBegun = false;
	{
		SongRead read;
		Track* track = read.IsLocked() ? read.Song()->ArmedTrackAt(0) : nullptr;
		fRecordTrackID = track != nullptr ? track->ID() : -1;
	}
	fRecording.store(true);
	fTransport.recordButton = 1;
	// The transport plays from the record start; over a range with loop it plays the range
	// again and again, each pass a placement of its own.
	StartPlayback();
	if (fTransport.playButton == 0)
		StopRecording();
}

// The devices stop recording too: what they held is the last pass. Called on another thread
// (the transport inspector hears of the song's end on the context looper), it asks the window's
// looper, where the take becomes its phrase.
void EditorWindow::StopRecording()
{
	if (fWindow != nullptr && fWindow->ThreadId() != CurrentThreadId()) {
		if (fRecording.load()) {
			PMessage stop(kTransportRecord);
			stop.AddInt32("state", 0);
			(void)fWindow->PostMessage(&stop);
		}
		return;
	}
	if (!fRecording.exchange(false))
		return;
	fTransport.recordButton = 0;
	UpdateShowInputNotes(true);
	fMidi->EndRecording();
	_TakeRecordedPasses();
	int32 count = 0;
	uint32* pairs = nullptr;
	fMidi->TakeRecording(&count, &pairs);
	if (pairs != nullptr && count > 0)
		FinishMidiRecording(pairs, count);
	else {
		delete[] pairs;
		_RefreshSongViews();
	}
}

void EditorWindow::OnPlayerStarted(int32 /*tick*/, float /*tempo*/, void* editor)
{
	if (editor != nullptr)
		static_cast<EditorWindow*>(editor)->TakeRecordingPass();
}

// Render thread, or the thread that started the player: no lock, no allocation, no message.
// The devices' timer tells the window, which takes the pass ('MIDl'). A pass begins when its
// first block is heard, where the song's notes reach the MIDI ports too: what is played is
// placed where it was heard.
void EditorWindow::TakeRecordingPass()
{
	if (!fRecording.load() || fMidi == nullptr || !fMidi->IsRecording())
		return;
	int64 heard = 0;
	int32 ahead = 0;
	uint64 frame = 0;
	bool framed = false;
	if (fAudio != nullptr) {
		const uint64 block = fAudio->UpcomingBlockStart();
		framed = fAudio->DeviceFrameOf(block, &frame);
		if (fAudio->HeardMicroseconds(block, &heard))
			ahead = (int32)std::clamp<int64>((heard - PlatMonotonicMicroseconds()) / 1000, 0, 1000);
	}
	fMidi->MarkRecordingPass(ahead, framed ? (int64)(frame & 0xFFFFFFFF) : -1);
}

// Each mark ends one pass: the pairs played before it become a phrase, those after it count
// from it. The recording's first mark is the song's start: what was played before it is its
// first pass's.
void EditorWindow::_TakeRecordedPasses()
{
	uint32 boundary = 0;
	int64 frame = -1;
	while (fMidi->TakeRecordingPassMark(&boundary, &frame)) {
		if (!fRecordPassBegun) {
			fRecordPassBegun = true;
			fMidi->MoveRecordingStart(boundary, frame);
			continue;
		}
		int32 count = 0;
		uint32* pairs = nullptr;
		fMidi->TakeRecordingUntil(boundary, &count, &pairs, frame);
		if (pairs != nullptr && count > 0)
			FinishMidiRecording(pairs, count);
		else
			delete[] pairs;
	}
}

// #pragma mark - a pass becomes a phrase

void EditorWindow::FinishMidiRecording(uint32* pairs, int32 count)
{
	std::unique_ptr<uint32[]> owned(pairs);
	if (pairs == nullptr || count <= 0)
		return;
	// The recorded controllers go into the track's lanes in an edit of their own.
	SongEdit lanesEdit;
	if (!lanesEdit.IsOpen())
		return;
	// The track is looked up again: it may have gone since the recording began.
	Track* track = fComposition->FindTrackByID(fRecordTrackID);
	if (track == nullptr)
		return;
	const int64 rate = fAudio != nullptr ? fAudio->SampleRate() : AudioRenderer::kDefaultSampleRate;
	const int64 startSample = fComposition->TickToTime(fRecordStartTick);
	const bool recordControllers = fPrefs.MRECrecCC == 1;

	Phrase phrase;
	int32 noteIndex[kKeys];
	std::fill(noteIndex, noteIndex + kKeys, -1);
	LaneTables lanes;
	bool missing = false;
	int32 recordedEnd = 0;
	if (!track->Lock())
		return;
	for (int32 i = 0; i < count; i++) {
		const uint32 message = pairs[2 * i + 1];
		// Milliseconds times the rate in 64 bits: a minute at 48 kHz passes 2^31.
		const int64 sample = startSample + rate * (int64)pairs[2 * i] / 1000;
		const int32 tick = fComposition->TimeToTick(sample);
		const uint8 status = (uint8)(message & 0xF0);
		const uint8 data1 = (uint8)((message >> 8) & 0x7F);
		const uint8 data2 = (uint8)((message >> 16) & 0x7F);
		if (status == 0x80) {
			PhraseEvent* note = phrase.GetEvent(noteIndex[data1]);
			if (note != nullptr) {
				note->fLength = tick - fRecordStartTick - note->fStart;
				recordedEnd = note->fStart + note->fLength;
			}
		} else if (status == 0x90) {
			PhraseEvent note;
			note.fStart = tick - fRecordStartTick;
			note.fGridOffset = 0;
			note.fLength = kOpenNoteLength;
			note.fLevel = 1.0f;
			note.fFlags = kRecordedNoteFlags;
			note.fKey = data1;
			note.fIndex = (int8)data1;
			note.fLevelCode = (int8)data2;
			phrase.AddEvent(note);
			noteIndex[data1] = phrase.CountEvents() - 1;
		} else if (recordControllers) {
			MIDIController* lane = FindRecordLane(track, status, data1, &lanes);
			if (lane == nullptr) {
				if (status == kStatusControlChange)
					lanes.missingController[data1] = true;
				else
					lanes.missingStatus[status >> 4] = true;
				missing = true;
				continue;
			}
			RecordLanePoint(lane, tick, status, data1, data2);
		}
	}
	track->Unlock();

	phrase.SetName("MIDI");
	phrase.SetLength(SnapTickDown(recordedEnd + kTicksPerBeat - 1, kTicksPerBeat));
	lanesEdit.End();

	if (lanes.changed) {
		fRootContext->PublishEvent("TrackSelectionChanged", nullptr, nullptr, 0, nullptr, true);
		fRootContext->PublishEvent("SongStructureChanged", nullptr, nullptr, 0, nullptr, true);
	}
	if (recordControllers && missing) {
		const std::string text = std::string("The recorded stream contains control change "
											 "messages\nnot found in the track controller set:\n")
			+ MissingControllerText(lanes) + "\n";
		_PostAlert(text.c_str(), "Errors And Warnings");
	}
	if (fPrefs.midiaddtodb > 0 && gPhraseDB != nullptr) {
		VariableTable variables;
		FillTemplateVariables(&variables);
		char text[kRecordedNameSize];
		Phrase* stored = new Phrase();
		stored->Assign(phrase, true);
		variables.Expand("Recorded in {title} by {composer}", text);
		stored->SetName(text);
		variables.Expand("Recorded at {datetime}", text);
		stored->SetExplanation(text);
		gPhraseDB->AddPhrase(stored, kRecordedGroup);
	}

	SongEdit edit;
	track = edit.IsOpen() ? edit.Song()->FindTrackByID(fRecordTrackID) : nullptr;
	if (track == nullptr)
		return;
	{
		// The player renders this track meanwhile: its placements change under its locks.
		PAutoLocker renderLocker(fComposition->RenderLocker());
		PAutoLocker trackLocker(track->Locker());
		if (fPrefs.midireplace > 0)
			track->RemovePhrasesInRange(fRecordStartTick, fRecordStartTick + recordedEnd);
		PlacedPhrase* placement = new PlacedPhrase(&phrase);
		const int32 shift = placement->GetPhrase()->TrimToBeats();
		if (track->AddPhrase(placement, fRecordStartTick + shift) == 0) {
			delete placement;
			placement = nullptr;
		}
		if (placement != nullptr) {
			if (fPrefs.MRECPPConvBPM > 0)
				placement->DetectAndConvertTempo();
			if (fPrefs.MRECPPAdjustOffset > 0)
				placement->AlignToBeats();
			if (fPrefs.MRECConvert2Par > 0) {
				if (fPrefs.MRECreplmtc > 0)
					track->ExtractChordsFromPhrase(fPrefs.MRECAlgo, placement, false,
						(int16)fPrefs.ALowestBass);
				else
					track->ConvertPhraseToRelative(fPrefs.MRECAlgo, placement);
			}
			Modificator* quantize = nullptr;
			if (fPrefs.MRECAddQ > 0 && gModificatorDB != nullptr
				&& gModificatorDB->FindModificator(kQuantizeName, &quantize) == P_OK
				&& quantize != nullptr) {
				Modificator* attached =
					placement->AddVariation(*quantize, placement->CountVariations());
				ParamEnvelope* envelope = attached != nullptr ? attached->EditEnvelope(0) : nullptr;
				if (envelope != nullptr && envelope->fCount > 0)
					envelope->fPoints[0].fValue = (float)(fPrefs.MRECAddQ - 1);
				else if (attached != nullptr)
					(void)attached->AddEnvelopePoint(0, 0, (float)(fPrefs.MRECAddQ - 1));
			}
		}
		track->InvalidateAll();
	}
	// The player hears the new phrase and lanes from its next window on.
	edit.TellPlayer();
	edit.Record("MIDI phrases recorded");
	edit.End();
	_RefreshSongViews();
}
