// MIDI recording while the song plays: the record button starts the devices and the song, each
// play start and loop restart ends a pass, and each pass becomes a phrase on the track armed for
// input, with controller lanes for the controllers played. Also the short recordings that
// controls and structure units ask for ('MREC', 'FRec') with their time-outs.
#include "EditorRecording.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/controls/UIChordController.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "framework/PSystem.h"
#include "generators/PhraseDB.h"
#include "music/ArticulationDB.h"
#include "music/Chord.h"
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
#include "EditorWindow.h"

namespace {

constexpr int32 kKeys = 128;
constexpr int32 kStatuses = 16;
// A recorded note that is never released keeps this length.
constexpr int32 kOpenNoteLength = 128;
constexpr uint32 kRecordedNoteFlags = 0x4010;
constexpr size_t kRecordedNameSize = 128;
constexpr const char* kRecordedGroup = "Recorded";
constexpr const char* kQuantizeName = "Quantize";

// The chord recorder of a structure unit: its clock starts at the first key, it ends a second
// after the last key went up, and gives up after ten seconds without any.
constexpr int32 kFragmentStopSeconds = 1;
constexpr int32 kFragmentTimeoutSeconds = 10;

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

EditorRecording::EditorRecording(EditorWindow& editor) : fEditor(editor)
{
	fChordRecordPath[0] = '\0';
}

bool EditorRecording::HandleMessage(PMessage* message)
{
	MidiDevices* midi = fEditor.MidiInput();
	if (midi == nullptr)
		return false;
	switch (message->what) {
		case kMidiRecordPassWhat:
			if (message->GetInt32("lParam") == midi->DeviceId()
				&& message->GetInt32("recording") == midi->RecordingSerial())
				_TakeRecordedPasses();
			return true;
		case kMidiRecordTimeoutWhat:
			_RecordTimedOut(message);
			return true;
		case kMidiRecordRequestWhat:
			_RecordRequest(message);
			return true;
		case kFragmentRecord:
			_ToggleFragmentRecording(message);
			return true;
		default:
			return false;
	}
}

// #pragma mark - the record button

void EditorRecording::SetRange(int32 start, int32 end, bool loop)
{
	// The region first: selection-only holds only with a usable one.
	fEditor.SetTransportRegion(start < end, start, end);
	fEditor.SetTransportSwitches(loop, start < end);
}

void EditorRecording::Start()
{
	MidiDevices* midi = fEditor.MidiInput();
	// A recording still running is placed first: a new one never discards it.
	if (IsRecording())
		Stop();
	// A recording the devices still run for a control ends first, and the control hears of it.
	if (fRecorderInstance != nullptr)
		_EndRecordRequest();
	if (midi == nullptr || fEditor.SongPlayer() == nullptr)
		return;
	if (midi->IsRecording())
		midi->EndRecording();
	fEditor.UpdateShowInputNotes(false);
	midi->SetRecordControllers(fEditor.Prefs().MRECrecCC);
	midi->StartRecording(fEditor.Window(), false, 0, 0);
	const TransportSwitches switches = fEditor.CurrentSwitches();
	fStartTick = switches.selectionOnly && switches.regionStart < switches.regionEnd
		? switches.regionStart
		: fEditor.PlayCursorTick();
	fTrackID = -1;
	fPassBegun = false;
	{
		SongRead read;
		Track* track = read.IsLocked() ? read.Song()->ArmedTrackAt(0) : nullptr;
		fTrackID = track != nullptr ? track->ID() : -1;
	}
	fActive.store(true);
	fEditor.Transport().recordButton = 1;
	// The transport plays from the record start; over a range with loop it plays the range
	// again and again, each pass a placement of its own.
	fEditor.StartPlayback();
	if (fEditor.Transport().playButton == 0)
		Stop();
}

// The devices stop recording too: what they held is the last pass. Called on another thread
// (the transport inspector hears of the song's end on the context looper), it asks the window's
// looper, where the take becomes its phrase.
void EditorRecording::Stop()
{
	UIWindow* window = fEditor.Window();
	MidiDevices* midi = fEditor.MidiInput();
	if (window != nullptr && window->ThreadId() != CurrentThreadId()) {
		if (fActive.load()) {
			PMessage stop(kTransportRecord);
			stop.AddInt32("state", 0);
			(void)window->PostMessage(&stop);
		}
		return;
	}
	if (!fActive.exchange(false))
		return;
	fEditor.Transport().recordButton = 0;
	fEditor.UpdateShowInputNotes(true);
	midi->EndRecording();
	_TakeRecordedPasses();
	int32 count = 0;
	uint32* pairs = nullptr;
	midi->TakeRecording(&count, &pairs);
	if (pairs != nullptr && count > 0)
		FinishPass(pairs, count);
	else {
		delete[] pairs;
		fEditor.RefreshSongViews();
	}
}

void EditorRecording::OnPlayerStarted(int32 /*tick*/, float /*tempo*/, void* recording)
{
	if (recording != nullptr)
		static_cast<EditorRecording*>(recording)->TakePass();
}

// Render thread, or the thread that started the player: no lock, no allocation, no message.
// The devices' timer tells the window, which takes the pass ('MIDl'). A pass begins when its
// first block is heard, where the song's notes reach the MIDI ports too: what is played is
// placed where it was heard.
void EditorRecording::TakePass()
{
	AudioRenderer* audio = fEditor.AudioEngine();
	MidiDevices* midi = fEditor.MidiInput();
	if (!fActive.load() || midi == nullptr || !midi->IsRecording())
		return;
	int64 heard = 0;
	int32 ahead = 0;
	uint64 frame = 0;
	bool framed = false;
	uint32 startSerial = 0;
	if (audio != nullptr) {
		const uint64 block = audio->UpcomingBlockStart();
		framed = audio->DeviceFrameOf(block, &frame);
		if (audio->HeardMicroseconds(block, &heard))
			ahead = (int32)std::clamp<int64>((heard - PlatMonotonicMicroseconds()) / 1000, 0, 1000);
		// A start asked for off the render thread begins in the block under way or the next:
		// the mark holds the next until the pass is taken, when the player knows.
		RTSongRenderer* player =
			RTSongRenderer::IsRenderingOnThisThread() ? nullptr : fEditor.SongPlayer();
		if (player != nullptr)
			startSerial = player->StartSerial();
	}
	midi->MarkRecordingPass(ahead, framed ? (int64)(frame & 0xFFFFFFFF) : -1, startSerial);
}

// A mark made as the player was asked to start moves to the block its run began in, and its
// moment by as much.
void EditorRecording::_PlaceMarkAtRunStart(uint32 startSerial, uint32* boundary, int64* frame)
{
	AudioRenderer* audio = fEditor.AudioEngine();
	RTSongRenderer* player = fEditor.SongPlayer();
	uint64 origin = 0;
	uint64 began = 0;
	if (startSerial == 0 || *frame < 0 || audio == nullptr || player == nullptr
		|| !player->RunOriginOf(startSerial, &origin) || !audio->DeviceFrameOf(origin, &began))
		return;
	const int32 rate = audio->SampleRate();
	// Device frames wrap around in 32 bits.
	const int32 moved = (int32)((uint32)began - (uint32)*frame);
	if (rate <= 0 || moved < -rate || moved > rate)
		return;
	*frame = (int64)(began & 0xFFFFFFFF);
	*boundary += (uint32)((int64)moved * 1000 / rate);
}

// Each mark ends one pass: the pairs played before it become a phrase, those after it count
// from it. The recording's first mark is the song's start: what was played before it is its
// first pass's.
void EditorRecording::_TakeRecordedPasses()
{
	MidiDevices* midi = fEditor.MidiInput();
	uint32 boundary = 0;
	int64 frame = -1;
	uint32 startSerial = 0;
	while (midi->TakeRecordingPassMark(&boundary, &frame, &startSerial)) {
		_PlaceMarkAtRunStart(startSerial, &boundary, &frame);
		if (!fPassBegun) {
			fPassBegun = true;
			midi->MoveRecordingStart(boundary, frame);
			continue;
		}
		int32 count = 0;
		uint32* pairs = nullptr;
		midi->TakeRecordingUntil(boundary, &count, &pairs, frame);
		if (pairs != nullptr && count > 0)
			FinishPass(pairs, count);
		else
			delete[] pairs;
	}
}

// #pragma mark - a pass becomes a phrase

void EditorRecording::FinishPass(uint32* pairs, int32 count)
{
	AudioRenderer* audio = fEditor.AudioEngine();
	Composition* composition = fEditor.CurrentComposition();
	std::unique_ptr<uint32[]> owned(pairs);
	if (pairs == nullptr || count <= 0)
		return;
	// What the two edits below change is told once the pass is in the song.
	ChangeNotice notice(fEditor.RootContext(), true);
	// The recorded controllers go into the track's lanes in an edit of their own.
	SongEdit lanesEdit;
	if (!lanesEdit.IsOpen())
		return;
	// The track is looked up again: it may have gone since the recording began.
	Track* track = composition->FindTrackByID(fTrackID);
	if (track == nullptr)
		return;
	const int64 rate = audio != nullptr ? audio->SampleRate() : AudioRenderer::kDefaultSampleRate;
	const int64 startSample = composition->TickToTime(fStartTick);
	const EditorPreferences& prefs = fEditor.Prefs();
	const bool recordControllers = prefs.MRECrecCC == 1;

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
		const int32 tick = composition->TimeToTick(sample);
		const uint8 status = (uint8)(message & 0xF0);
		const uint8 data1 = (uint8)((message >> 8) & 0x7F);
		const uint8 data2 = (uint8)((message >> 16) & 0x7F);
		if (status == 0x80) {
			PhraseEvent* note = phrase.GetEvent(noteIndex[data1]);
			if (note != nullptr) {
				note->fLength = tick - fStartTick - note->fStart;
				recordedEnd = note->fStart + note->fLength;
			}
		} else if (status == 0x90) {
			PhraseEvent note;
			note.fStart = tick - fStartTick;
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
	// The recorded lane points are the track's: its next version writes them anew.
	track->MarkContentChanged();
	track->Unlock();

	phrase.SetName("MIDI");
	phrase.SetLength(SnapTickDown(recordedEnd + kTicksPerBeat - 1, kTicksPerBeat));
	if (lanes.changed)
		lanesEdit.Tell(kSongStructureChanged);
	lanesEdit.End();

	if (lanes.changed)
		fEditor.RootContext()->PublishEvent(kTrackSelectionChanged, nullptr, nullptr, 0, nullptr,
			true);
	if (recordControllers && missing) {
		const std::string text = std::string("The recorded stream contains control change "
											 "messages\nnot found in the track controller set:\n")
			+ MissingControllerText(lanes) + "\n";
		fEditor.PostAlert(text.c_str(), "Errors And Warnings");
	}
	if (prefs.midiaddtodb > 0 && gPhraseDB != nullptr) {
		VariableTable variables;
		fEditor.FillTemplateVariables(&variables);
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
	track = edit.IsOpen() ? edit.Song()->FindTrackByID(fTrackID) : nullptr;
	if (track == nullptr)
		return;
	{
		// The player renders this track meanwhile: its placements change under its locks.
		PAutoLocker renderLocker(composition->RenderLocker());
		PAutoLocker trackLocker(track->Locker());
		if (prefs.midireplace > 0)
			track->RemovePhrasesInRange(fStartTick, fStartTick + recordedEnd);
		PlacedPhrase* placement = new PlacedPhrase(&phrase);
		const int32 shift = placement->GetPhrase()->TrimToBeats();
		if (track->AddPhrase(placement, fStartTick + shift) == 0) {
			delete placement;
			placement = nullptr;
		}
		if (placement != nullptr) {
			if (prefs.MRECPPConvBPM > 0)
				placement->DetectAndConvertTempo();
			if (prefs.MRECPPAdjustOffset > 0)
				placement->AlignToBeats();
			if (prefs.MRECConvert2Par > 0) {
				if (prefs.MRECreplmtc > 0)
					track->ExtractChordsFromPhrase(prefs.MRECAlgo, placement, false,
						(int16)prefs.ALowestBass);
				else
					track->ConvertPhraseToRelative(prefs.MRECAlgo, placement);
			}
			Modificator* quantize = nullptr;
			if (prefs.MRECAddQ > 0 && gModificatorDB != nullptr
				&& gModificatorDB->FindModificator(kQuantizeName, &quantize) == P_OK
				&& quantize != nullptr) {
				Modificator* attached =
					placement->AddVariation(*quantize, placement->CountVariations());
				ParamEnvelope* envelope = attached != nullptr ? attached->EditEnvelope(0) : nullptr;
				if (envelope != nullptr && envelope->fCount > 0)
					envelope->fPoints[0].fValue = (float)(prefs.MRECAddQ - 1);
				else if (attached != nullptr)
					(void)attached->AddEnvelopePoint(0, 0, (float)(prefs.MRECAddQ - 1));
			}
		}
		track->InvalidateAll();
	}
	// The player hears the new phrase and lanes from its next window on.
	edit.TellPlayer();
	edit.Record("MIDI phrases recorded");
	edit.End();
	fEditor.RefreshSongViews();
}

// #pragma mark - recordings for a requester

// One request at a time: an 'MREC' while one runs ends it, whatever it carries.
void EditorRecording::_RecordRequest(PMessage* message)
{
	MidiDevices* midi = fEditor.MidiInput();
	if (fRecorderInstance != nullptr) {
		_EndRecordRequest();
		return;
	}
	int32 state = 1;
	void* instance = nullptr;
	void* callback = nullptr;
	if ((message->FindInt32("state", &state) == P_OK && state == 0)
		|| message->FindPointer("recorder_instance", &instance) != P_OK || instance == nullptr
		|| message->FindPointer("recorder_callback", &callback) != P_OK || callback == nullptr) {
		fRecorderInstance = nullptr;
		fRecorderCallback = nullptr;
		return;
	}
	// The song's recording owns the devices' buffer until it stops.
	if (fActive) {
		fRecorderCallback = nullptr;
		fEditor.ShowErrorPopup("The song is being recorded.\nStop the recording first.");
		return;
	}
	fRecorderInstance = instance;
	fRecorderCallback = reinterpret_cast<MidiRecorderCallback>(callback);
	midi->StartRecording(fEditor.Window(), message->GetInt32("auto_start") != 0,
		message->GetInt32("stop_seconds"), message->GetInt32("timeout_seconds"));
	fRecorderSerial = midi->RecordingSerial();
}

// The devices' time-out names them by their id and the recording by its serial: a time-out of
// another device or of a recording that has ended since is dropped.
void EditorRecording::_RecordTimedOut(PMessage* message)
{
	MidiDevices* midi = fEditor.MidiInput();
	int32 device = 0;
	int32 serial = 0;
	if (message->FindInt32("lParam", &device) != P_OK || device != midi->DeviceId()
		|| message->FindInt32("recording", &serial) != P_OK || serial != midi->RecordingSerial()
		|| fActive)
		return;
	if (fRecorderInstance != nullptr && serial == fRecorderSerial)
		_EndRecordRequest();
	else
		midi->EndRecording();
}

// The requester gets a copy of the pairs, which it deletes; the callback stays stored until the
// next request.
void EditorRecording::_EndRecordRequest()
{
	MidiDevices* midi = fEditor.MidiInput();
	midi->EndRecording();
	const uint32 start = midi->RecordStartTime();
	int32 count = 0;
	uint32* pairs = nullptr;
	midi->TakeRecording(&count, &pairs);
	void* instance = fRecorderInstance;
	fRecorderInstance = nullptr;
	if (fRecorderCallback != nullptr)
		fRecorderCallback(instance, pairs, count, (int32)start);
	else
		delete[] pairs;
}

void EditorRecording::ForgetRecorder(void* instance)
{
	MidiDevices* midi = fEditor.MidiInput();
	if (instance == nullptr || instance != fRecorderInstance)
		return;
	midi->EndRecording();
	fRecorderInstance = nullptr;
	fRecorderCallback = nullptr;
}

// #pragma mark - chords recorded into the structure

void EditorRecording::_ToggleFragmentRecording(PMessage* message)
{
	StructureUnit* unit = nullptr;
	if (message->FindPointer("fragment", &unit) != P_OK || unit == nullptr)
		return;
	bool known = false;
	bool marked = false;
	{
		// The waiting mark is the recording's, not the song's.
		SongRead read;
		StructureUnit* root = read.IsLocked() ? read.Song()->RootUnit() : nullptr;
		known = root != nullptr && (unit == root || root->FindDescendant(unit) != nullptr);
		marked = known && unit->fRecordMark != 0;
		if (known) {
			unit->fRecordMark = marked ? 0 : 1;
			fChordRecordUnit = marked ? nullptr : unit;
			if (marked)
				fChordRecordPath[0] = '\0';
			else
				unit->GetPath(fChordRecordPath, sizeof(fChordRecordPath));
		}
	}
	if (!known)
		return;
	fEditor.RefreshSongViews();
	PMessage request(kMidiRecordRequestWhat);
	if (!marked) {
		request.AddPointer("recorder_instance", &fEditor);
		request.AddPointer("recorder_callback", reinterpret_cast<void*>(&OnFragmentChordRecorded));
		request.AddInt32("auto_start", 1);
		request.AddInt32("stop_seconds", kFragmentStopSeconds);
		request.AddInt32("timeout_seconds", kFragmentTimeoutSeconds);
	}
	// A second toggle ends the running request, whose callback then finds no unit waiting.
	(void)fEditor.Window()->PostMessage(&request);
}

void EditorRecording::OnFragmentChordRecorded(void* editor, uint32* events, int32 count,
	int32 /*startTime*/)
{
	EditorWindow* self = static_cast<EditorWindow*>(editor);
	if (self == nullptr || self != EditorWindow::Instance()) {
		delete[] events;
		return;
	}
	self->Recording()._RecordFragmentChord(events, events != nullptr && count > 0 ? count : 0);
}

// Song lock held: the waiting unit when it is still in the open composition at its path.
StructureUnit* EditorRecording::_FindChordRecordUnit()
{
	StructureUnit* unit = fChordRecordUnit;
	Composition* composition = fEditor.CurrentComposition();
	StructureUnit* root = composition != nullptr ? composition->RootUnit() : nullptr;
	if (unit == nullptr || root == nullptr
		|| (unit != root && root->FindDescendant(unit) == nullptr))
		return nullptr;
	char path[sizeof(fChordRecordPath)];
	unit->GetPath(path, sizeof(path));
	return strcmp(path, fChordRecordPath) == 0 ? unit : nullptr;
}

// The keys held at the last key press become the unit's chord.
void EditorRecording::_RecordFragmentChord(uint32* events, int32 count)
{
	uint8 notes[kMidiKeys];
	const int32 noteCount = KeysHeldAtLastPress(events, count, notes);
	delete[] events;

	// The database is asked before the song lock is taken (a chord it adds is shown in the
	// chord browser); nothing is asked once no unit waits (a second toggle cancelled).
	Chord chord;
	const bool fits = noteCount > 0 && noteCount <= kChordMaxNotes;
	const bool haveChord = fits && gChordDB != nullptr && fChordRecordUnit != nullptr;
	if (haveChord) {
		if (gChordDB->FindChordByNotes(notes, noteCount, &chord, true) != P_OK)
			UIChordController::PostScrollTo(fEditor.Window(), notes, noteCount, &chord);
		chord.SetOctaveEnabled(true);
	}

	StructureUnit* unit = nullptr;
	ChangeNotice notice(fEditor.RootContext(), true);
	{
		SongEdit edit;
		if (!edit.IsOpen())
			return;
		unit = _FindChordRecordUnit();
		fChordRecordUnit = nullptr;
		if (unit != nullptr) {
			unit->fRecordMark = 0;
			if (haveChord) {
				unit->fChord = chord;
				fEditor.CurrentComposition()->InvalidateRange(0, kSongEndTick);
				edit.Tell(kFragmentDataChanged, unit);
				edit.RecordFormat("Chord recorded in '%s'", fChordRecordPath);
			}
		}
	}
	if (unit == nullptr)
		return;
	// A chord holds at most kChordMaxNotes notes: more keys are refused, never cut.
	if (noteCount > kChordMaxNotes) {
		char text[128];
		snprintf(text, sizeof(text), "No chord recorded: %d keys were held, a chord holds %d.",
			(int)noteCount, (int)kChordMaxNotes);
		fEditor.ShowErrorPopup(text);
	}
	fEditor.RefreshSongViews();
}
