// The editor window's MIDI cases: the ports chosen by name, the chord held on the MIDI keyboard, the passes of a song recording, and the short
// recordings that controls and structure units ask for ('MREC', 'FRec') with their time-outs.
#include "EditorWindow.h"

#include <cstdio>
#include <cstring>

#include "app/controls/SongEdit.h"
#include "app/controls/UIChordController.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PApplication.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "playback/MidiDevices.h"
#include "playback/RTSongRenderer.h"
#include "ui/core/UIWindow.h"

#include "App.h"
#include "EditorCommands.h"

namespace {

constexpr uint32 kSelectMidiIn = FourCC('M', 'i', 'd', 'I');
constexpr uint32 kSelectMidiOut = FourCC('M', 'i', 'd', 'O');
constexpr uint32 kLiveChordInput = FourCC('M', 'I', 'c', 'b');

// The chord recorder of a structure unit: its clock starts at the first key, it ends a second
// after the last key went up, and gives up after ten seconds without any.
constexpr int32 kFragmentStopSeconds = 1;
constexpr int32 kFragmentTimeoutSeconds = 10;

}  // namespace

bool EditorWindow::HandleSoundMessage(PMessage* message)
{
	return _HandleDeviceMessage(message) || _HandleAudioFileMessage(message)
		|| _HandlePluginMessage(message) || _HandlePreviewMessage(message)
		|| _HandleLibraryMessage(message) || _HandleMixerMessage(message)
		|| _HandleValueMessage(message);
}

bool EditorWindow::_HandleDeviceMessage(PMessage* message)
{
	if (fMidi == nullptr)
		return false;
	switch (message->what) {
		case kSelectMidiIn:
			_SelectMidiPort(message, false);
			return true;
		case kSelectMidiOut:
			_SelectMidiPort(message, true);
			return true;
		case kMidiRecordPassWhat:
			if (message->GetInt32("lParam") == fMidi->DeviceId()
				&& message->GetInt32("recording") == fMidi->RecordingSerial())
				_TakeRecordedPasses();
			return true;
		case kLiveChordInput:
			_NameLiveChord();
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

// #pragma mark - ports and position

// The name is kept before the port opens: a port that failed is still the stored choice.
void EditorWindow::_SelectMidiPort(PMessage* message, bool output)
{
	const char* name = nullptr;
	if (message->FindString("Name", &name) != P_OK || name == nullptr)
		return;
	char* stored = output ? fPrefs.midiout : fPrefs.midiin;
	StrCopy(stored, name, sizeof(fPrefs.midiout));
	const status_t status = output ? fMidi->SelectOutByName(stored) : fMidi->SelectInByName(stored);
	if (status == P_OK)
		return;
	char text[256];
	snprintf(text, sizeof(text),
		output ? "Could not set MIDI Output Device:\n%s" : "Could not set MIDI Input Device:\n%s",
		stored);
	ShowErrorPopup(text);
}

// The chord of the keys held on the MIDI keyboard, found or made in the chord database; the
// composition plays it in place of the master track's while live chord input is on.
void EditorWindow::_NameLiveChord()
{
	if (gChordDB == nullptr)
		return;
	uint8 keys[kMidiKeys];
	fMidi->CopyHeldNotes(keys);
	Chord chord;
	gChordDB->FindOrCreateChordFromKeys(keys, &chord, false, true, true);
	const char* name = chord.GetLongDisplayName(0, nullptr);
	StrCopy(fLiveChordLabel, name != nullptr ? name : "", sizeof(fLiveChordLabel));
	if (fSongView != nullptr)
		fSongView->SetLiveChordLabel(fLiveChordLabel);
	{
		// The held chord is the live input's, not the song's: only what plays is made again.
		SongRead read;
		if (read.IsLocked())
			read.Song()->InvalidateRange(0, kSongEndTick);
	}
	_RefreshSongViews();
}

// #pragma mark - recordings for a requester

// One request at a time: an 'MREC' while one runs ends it, whatever it carries.
void EditorWindow::_RecordRequest(PMessage* message)
{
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
	if (fRecording) {
		fRecorderCallback = nullptr;
		ShowErrorPopup("The song is being recorded.\nStop the recording first.");
		return;
	}
	fRecorderInstance = instance;
	fRecorderCallback = reinterpret_cast<MidiRecorderCallback>(callback);
	fMidi->StartRecording(fWindow, message->GetInt32("auto_start") != 0,
		message->GetInt32("stop_seconds"), message->GetInt32("timeout_seconds"));
	fRecorderSerial = fMidi->RecordingSerial();
}

// The devices' time-out names them by their id and the recording by its serial: a time-out of
// another device or of a recording that has ended since is dropped.
void EditorWindow::_RecordTimedOut(PMessage* message)
{
	int32 device = 0;
	int32 serial = 0;
	if (message->FindInt32("lParam", &device) != P_OK || device != fMidi->DeviceId()
		|| message->FindInt32("recording", &serial) != P_OK || serial != fMidi->RecordingSerial()
		|| fRecording)
		return;
	if (fRecorderInstance != nullptr && serial == fRecorderSerial)
		_EndRecordRequest();
	else
		fMidi->EndRecording();
}

// The requester gets a copy of the pairs, which it deletes; the callback stays stored until the
// next request.
void EditorWindow::_EndRecordRequest()
{
	fMidi->EndRecording();
	const uint32 start = fMidi->RecordStartTime();
	int32 count = 0;
	uint32* pairs = nullptr;
	fMidi->TakeRecording(&count, &pairs);
	void* instance = fRecorderInstance;
	fRecorderInstance = nullptr;
	if (fRecorderCallback != nullptr)
		fRecorderCallback(instance, pairs, count, (int32)start);
	else
		delete[] pairs;
}

void EditorWindow::ForgetMidiRecorder(void* instance)
{
	if (instance == nullptr || instance != fRecorderInstance)
		return;
	fMidi->EndRecording();
	fRecorderInstance = nullptr;
	fRecorderCallback = nullptr;
}

// #pragma mark - chords recorded into the structure

void EditorWindow::_ToggleFragmentRecording(PMessage* message)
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
	_RefreshSongViews();
	PMessage request(kMidiRecordRequestWhat);
	if (!marked) {
		request.AddPointer("recorder_instance", this);
		request.AddPointer("recorder_callback", reinterpret_cast<void*>(&OnFragmentChordRecorded));
		request.AddInt32("auto_start", 1);
		request.AddInt32("stop_seconds", kFragmentStopSeconds);
		request.AddInt32("timeout_seconds", kFragmentTimeoutSeconds);
	}
	// A second toggle ends the running request, whose callback then finds no unit waiting.
	(void)fWindow->PostMessage(&request);
}

void EditorWindow::OnFragmentChordRecorded(void* editor, uint32* events, int32 count,
	int32 /*startTime*/)
{
	EditorWindow* self = static_cast<EditorWindow*>(editor);
	if (self == nullptr || self != Instance()) {
		delete[] events;
		return;
	}
	self->_RecordFragmentChord(events, events != nullptr && count > 0 ? count : 0);
}

// Song lock held: the waiting unit when it is still in the open composition at its path.
StructureUnit* EditorWindow::_FindChordRecordUnit()
{
	StructureUnit* unit = fChordRecordUnit;
	StructureUnit* root = fComposition != nullptr ? fComposition->RootUnit() : nullptr;
	if (unit == nullptr || root == nullptr
		|| (unit != root && root->FindDescendant(unit) == nullptr))
		return nullptr;
	char path[sizeof(fChordRecordPath)];
	unit->GetPath(path, sizeof(path));
	return strcmp(path, fChordRecordPath) == 0 ? unit : nullptr;
}

// The keys held at the last key press become the unit's chord.
void EditorWindow::_RecordFragmentChord(uint32* events, int32 count)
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
			UIChordController::PostScrollTo(fWindow, notes, noteCount, &chord);
		chord.SetOctaveEnabled(true);
	}

	StructureUnit* unit = nullptr;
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
				fComposition->InvalidateRange(0, kSongEndTick);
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
		ShowErrorPopup(text);
	}
	if (haveChord)
		fRootContext->PublishEvent("FragmentDataChanged", nullptr, unit, 0, nullptr, true);
	_RefreshSongViews();
}

// #pragma mark - the views and the alerts

// The views of the open composition after an edit of these families: the "Composition" page's
// summary and the song view's lanes. Song lock free.
void EditorWindow::_RefreshSongViews()
{
	RefreshOverview();
	if (fSongView != nullptr)
		fSongView->Rebuild();
}

void EditorWindow::_PostToApplication(const PMessage& message)
{
	if (fApplicationLooper != nullptr)
		(void)fApplicationLooper->PostMessage(&message);
	else if (gApplication != nullptr)
		(void)gApplication->PostMessage(&message);
}

void EditorWindow::_PostAlert(const char* text, const char* title)
{
	PMessage alert(kAlertRequest);
	alert.AddString("msg", text);
	if (title != nullptr)
		alert.AddString("title", title);
	_PostToApplication(alert);
}
