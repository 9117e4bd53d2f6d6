// The process's MIDI ports, senders and input path.
#include "MidiDevices.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "composition/Track.h"
#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "framework/PSystem.h"
#include "music/Instrument.h"
#include "platform/PlatAlsaSeq.h"
#include "platform/PlatJackMidi.h"
#include "platform/PlatThread.h"
#include "platform/PlatTime.h"

#include "AudioRenderer.h"
#include "JackAsioDriver.h"
#include "SoundFontManager.h"

namespace {

// DefaultOutName looks for this text anywhere in a port's name, so a client name before it or a
// port number after it does not hide the match.
constexpr const char* kThroughPortName = "Midi Through";
// In bytes, like fRecordCapacity. A recorded event takes two uint32, 8 bytes, so the first buffer
// holds 256 events; twelve doublings bring it to kMaxRecordCapacity.
constexpr int32 kFirstRecordCapacity = 2048;
// A recording never grows past this many bytes (a million pairs).
constexpr int32 kMaxRecordCapacity = 8 * 1024 * 1024;

// The input target: the armed track's instrument and channel, or the default instrument.
std::atomic<Instrument*> sTarget{nullptr};
// Counted from 0, while a track counts its channels from 1. It has a meaning only while sTarget is
// set.
std::atomic<int32> sTargetChannel{0};
std::atomic<Instrument*> sDefaultInstrument{nullptr};
// Input threads playing through to one of the two instruments above just now: an owner letting
// go of its instruments waits until none is.
std::atomic<int32> sPlayingThrough{0};
// The instance whose held notes SetMidiInputTarget releases. The first one constructed claims it,
// Get puts the process's own in its place, and a destructor clears it only if it is still its own.
std::atomic<MidiDevices*> sDevices{nullptr};
// The one Get made, with the system's backends.
MidiDevices* sProcessDevices = nullptr;
// Stored at the end of Get's work, so that Made hands out devices whose backends are already in
// the list.
std::atomic<MidiDevices*> sMadeDevices{nullptr};
std::atomic<int32> sNextDeviceId{1};

uint32 PackMessage(uint8 status, uint8 data1, uint8 data2)
{
	// The status lies in the lowest byte, the data bytes above it, each cut to 7 bits. Note-on
	// 0x90, key 60, velocity 100 becomes 0x643C90.
	return (uint32)status | ((uint32)(data1 & 0x7F) << 8) | ((uint32)(data2 & 0x7F) << 16);
}

}  // namespace


MidiDevices* MidiDevices::Get()
{
	// The language runs this initializer once; a thread that calls Get meanwhile waits for it to
	// finish. It may open the JACK client and the ALSA sequencer, so the first call can be slow.
	static MidiDevices* sObject = [] {
		MidiDevices* devices = new MidiDevices(true);
		// The MIDI ports share the sound's client: one process thread wakes each cycle.
		PlatJackMidi* jack = new PlatJackMidi(&JackAsioDriver::SharedClient(nullptr));
		if (jack->IsConnected()) {
			// The order of adding decides the device numbers: JACK's ports come first, ALSA's
			// follow. FirstInName and DefaultOutName look at the lowest numbers, so the order also
			// decides the defaults.
			devices->AddBackend(jack);
			devices->fJack = jack;
		} else
			delete jack;
		if (PlatAlsaSeq::IsAvailable()) {
			PlatAlsaSeq* alsa = new PlatAlsaSeq("Melvanta");
			if (alsa->IsConnected())
				devices->AddBackend(alsa);
			else
				delete alsa;
		}
		// Not a compare-and-exchange as in the constructor: the process's devices take the place
		// even when another instance claimed it first.
		sDevices.store(devices);
		sProcessDevices = devices;
		sMadeDevices.store(devices);
		return devices;
	}();
	return sObject;
}


// Null until Get has finished once. Lets a caller ask for the devices without opening any MIDI
// client by the question.
MidiDevices* MidiDevices::Made()
{
	return sMadeDevices.load();
}


MidiDevices::MidiDevices(bool startTimer) :
	fOutputId(-1),
	fInputId(-1),
	fWantedOut{},
	fWantedIn{},
	fOpenOut{},
	fOpenIn{},
	fFrameSource(nullptr),
	fOutputLock(true),
	fInputLock(true),
	fInputStartTime(0),
	fPositionSource(nullptr),
	fDeviceId(sNextDeviceId.fetch_add(1)),
	fRecordingSerial(0),
	fRecording(false),
	fRestartAtFirstEvent(false),
	fRecordCapacity(0),
	fRecordBuffer(nullptr),
	fRecordCount(0),
	fRecordStartTime(0),
	fRecordStartFrame(-1),
	fSilenceTimeout(0),
	fNoInputTimeout(0),
	fLastEventTime(0),
	fRecordTimer(),
	fRecordTimerRunning(false),
	fHeldNoteCount(0),
	fTargetLooper(nullptr),
	fPassMarks{},
	fPassFrames{},
	fPassSerials{},
	fPassWrite(0),
	fPassRead(0),
	fPassTold(0),
	fMarking(false),
	fRecordMode(0),
	fSyncInfo{},
	fSyncParameters{},
	fListenerCount(0),
	fListeners{},
	fQuit(false),
	fScheduler(new EventScheduler(startTimer)),
	fTrailingArea{}
{
	_ClearHeldNotes();
	// The scheduler asks this function how much earlier than its time an entry may be handed over.
	fScheduler->SetLeadFunction(&_ScheduleLead);
	// Succeeds only while no instance is registered; a second one leaves the first in place.
	MidiDevices* expected = nullptr;
	sDevices.compare_exchange_strong(expected, this);
}


MidiDevices::~MidiDevices()
{
	// Ends the recording and joins the timer thread before anything they use goes away. The ports
	// are closed next, and the backends that opened them are deleted last.
	Close();
	{
		PlatMutexLocker locker(fInputLock);
		fInput.reset();
	}
	{
		PlatMutexLocker locker(fOutputLock);
		fOutput.reset();
	}
	for (int32 i = 0; i < fBackends.CountItems(); i++) {
		PlatMidiBackend* backend = (PlatMidiBackend*)fBackends.ItemAt(i);
		// Both callbacks are taken off before the delete, so that a backend's thread does not call
		// into this object while the backend is shut down.
		backend->SetPortsChangedCallback(nullptr, nullptr);
		backend->SetOwnInputReceiver(nullptr, nullptr);
		delete backend;
	}
	fBackends.MakeEmpty();
	if (sDevices.load() == this)
		sDevices.store(nullptr);
}


// Lets go of the ports and backends but keeps the object, so a pointer got from Get stays valid
// and simply finds no devices. A second call finds an empty list.
void MidiDevices::EndProcess()
{
	MidiDevices* devices = sProcessDevices;
	if (devices == nullptr)
		return;
	devices->Close();
	// The backends leave the list under both locks, which every reader of it holds one of, and
	// are deleted after: a backend's input thread, joined as it goes, may be waiting for them in
	// _PortsChanged.
	PList backends;
	{
		// The input lock comes before the output lock, as in RejoinJack and as on an input thread
		// whose play-through sends while it holds its own lock. The other order could deadlock
		// with them.
		PlatMutexLocker input(devices->fInputLock);
		devices->fInput.reset();
		PlatMutexLocker output(devices->fOutputLock);
		devices->fOutput.reset();
		for (int32 i = 0; i < devices->fBackends.CountItems(); i++)
			backends.AddItem(devices->fBackends.ItemAt(i));
		devices->fBackends.MakeEmpty();
	}
	for (int32 i = 0; i < backends.CountItems(); i++) {
		PlatMidiBackend* backend = (PlatMidiBackend*)backends.ItemAt(i);
		backend->SetPortsChangedCallback(nullptr, nullptr);
		backend->SetOwnInputReceiver(nullptr, nullptr);
		delete backend;
	}
}


// Takes ownership: the backend is deleted by the destructor, EndProcess or RejoinJack. It is in
// the list before its callbacks are set, so a ports-changed call that comes at once already finds
// its ports.
void MidiDevices::AddBackend(PlatMidiBackend* backend)
{
	if (backend == nullptr)
		return;
	fBackends.AddItem(backend);
	backend->SetOwnInputReceiver(&_InputCallback, this);
	backend->SetPortsChangedCallback(&_PortsChanged, this);
}


// Moves the MIDI ports to the JACK client in use now, after the server went away and came back.
// True when the ports are on that client, even if the wanted ones have not appeared yet; false for
// devices Get did not make, or when no server answers.
bool MidiDevices::RejoinJack()
{
	if (this != sProcessDevices)
		return false;
	PlatJackClient& client = JackAsioDriver::SharedClient(nullptr);
	if (!client.IsOpen())
		return false;
	PlatJackMidi* old = (PlatJackMidi*)fJack;
	// SharedClient gives a new client after its server went away, so the same address means that
	// the backend is still on the right one.
	if (old != nullptr && old->Host() == &client)
		return true;
	// Made and tested before the old backend is touched: if it does not connect, the list and the
	// open ports stay as they were.
	PlatJackMidi* jack = new PlatJackMidi(&client);
	if (!jack->IsConnected()) {
		delete jack;
		return false;
	}
	// The ports open now may be the old backend's: they close, and the wanted ones open again
	// on the new list.
	char wantedOut[kMidiDeviceNameSize];
	char wantedIn[kMidiDeviceNameSize];
	{
		PlatMutexLocker input(fInputLock);
		PlatMutexLocker output(fOutputLock);
		// Copied because the names are used after the locks are released, when another thread may
		// already choose other ports.
		StrCopy(wantedOut, fWantedOut, sizeof(wantedOut));
		StrCopy(wantedIn, fWantedIn, sizeof(wantedIn));
		fInput.reset();
		fInputId = -1;
		fOpenIn[0] = '\0';
		fOutput.reset();
		fOutputId = -1;
		fOpenOut[0] = '\0';
		// The new backend takes the old one's place, so the device numbers of the other backends
		// shift only if the port counts differ. Without an old one it goes to the front, where Get
		// would have put JACK.
		const int32 index = old != nullptr ? fBackends.IndexOf(old) : -1;
		if (index >= 0)
			fBackends.RemoveItemAt(index);
		fBackends.AddItemAt(jack, index >= 0 ? index : 0);
		jack->SetOwnInputReceiver(&_InputCallback, this);
		jack->SetPortsChangedCallback(&_PortsChanged, this);
		fJack = jack;
	}
	// Outside the locks: its input thread, joined as it goes, may be waiting for them. Its
	// client was let go with its server; no port of an active client is unregistered.
	if (old != nullptr) {
		old->SetPortsChangedCallback(nullptr, nullptr);
		old->SetOwnInputReceiver(nullptr, nullptr);
		delete old;
	}
	// A failure is no error here: the name stays wanted, and _PortsChanged opens the port when it
	// appears.
	if (wantedOut[0] != '\0')
		(void)SelectOutByName(wantedOut);
	if (wantedIn[0] != '\0')
		(void)SelectInByName(wantedIn);
	return true;
}


// A backend's own thread (its input thread, so it is kept short): a port chosen by name that
// is not open yet is opened when it has come. One open already is the backend's to connect
// again when it comes back.
void MidiDevices::_PortsChanged(void* cookie)
{
	MidiDevices* self = (MidiDevices*)cookie;
	char wanted[kMidiDeviceNameSize];
	{
		// This lock is released before the input lock is taken. Holding both in this order would
		// be the reverse of RejoinJack's.
		PlatMutexLocker locker(self->fOutputLock);
		StrCopy(wanted, self->fWantedOut, sizeof(wanted));
		// The name is compared too: a port can be open while another one is wanted, and then the
		// wanted one is tried again.
		const bool open = self->fOutput != nullptr && strcmp(self->fOpenOut, wanted) == 0;
		if (wanted[0] != '\0' && !open)
			(void)self->SelectOutByName(wanted);
	}
	PlatMutexLocker locker(self->fInputLock);
	StrCopy(wanted, self->fWantedIn, sizeof(wanted));
	const bool open = self->fInput != nullptr && strcmp(self->fOpenIn, wanted) == 0;
	if (wanted[0] != '\0' && !open)
		(void)self->SelectInByName(wanted);
}


// Ends recording, input and timed events and frees the recording buffer. The output port stays
// open, so messages sent directly still go out after it.
void MidiDevices::Close()
{
	fRecording.store(false);
	{
		PlatMutexLocker locker(fInputLock);
		fInput.reset();
		fInputId = -1;
		fOpenIn[0] = '\0';
		// Forgotten as well, or the next change of ports would open the input again through
		// _PortsChanged.
		fWantedIn[0] = '\0';
	}
	StopSync();
	// Set before the join, which waits for the timer thread to wake from its sleep of 200 ms and
	// see it.
	fQuit.store(true);
	if (fRecordTimerRunning) {
		PlatThreadJoin(fRecordTimer);
		fRecordTimerRunning = false;
	}
	// Replaced rather than cleared, so that fScheduler still points to a scheduler afterwards; the
	// new one is made without a timer.
	fScheduler.reset(new EventScheduler(false));
	PlatMutexLocker locker(fRecordLock);
	free(fRecordBuffer);
	fRecordBuffer = nullptr;
	fRecordCapacity = 0;
	fRecordCount = 0;
}


// #pragma mark - Ports


int32 MidiDevices::_CountDevices(bool outputs)
{
	// Walks the list of backends, so the caller holds one of the two port locks; both are held
	// where the list changes after start.
	int32 count = 0;
	for (int32 i = 0; i < fBackends.CountItems(); i++) {
		PlatMidiBackend* backend = (PlatMidiBackend*)fBackends.ItemAt(i);
		count += outputs ? backend->CountOutputs() : backend->CountInputs();
	}
	return count;
}


// Device numbers run through the backends in list order. With 3 outputs on the first and 2 on the
// second, number 4 is not below 3, leaves a rest of 1, and so is output 1 of the second. The
// numbers shift when ports come or go, which is why the chosen ports are remembered by name.
bool MidiDevices::_FindDevice(bool outputs, int32 deviceId, PlatMidiBackend** backend, int32* index)
{
	if (deviceId < 0)
		return false;
	int32 rest = deviceId;
	for (int32 i = 0; i < fBackends.CountItems(); i++) {
		PlatMidiBackend* candidate = (PlatMidiBackend*)fBackends.ItemAt(i);
		int32 count = outputs ? candidate->CountOutputs() : candidate->CountInputs();
		if (rest < count) {
			*backend = candidate;
			*index = rest;
			return true;
		}
		rest -= count;
	}
	return false;
}


// Writes up to kMidiDeviceNameSize bytes, so the caller's buffer must have that size. When the
// number is out of range, name is left untouched.
bool MidiDevices::_DeviceName(bool outputs, int32 deviceId, char* name)
{
	PlatMidiBackend* backend = nullptr;
	int32 index = 0;
	if (!_FindDevice(outputs, deviceId, &backend, &index))
		return false;
	return outputs ? backend->OutputName(index, name, kMidiDeviceNameSize)
				   : backend->InputName(index, name, kMidiDeviceNameSize);
}


status_t MidiDevices::OpenOut(int32 deviceId)
{
	PlatMutexLocker locker(fOutputLock);
	char name[kMidiDeviceNameSize];
	if (!_DeviceName(true, deviceId, name))
		name[0] = '\0';
	// The port open already, perhaps at another place in the list since ports came or went.
	if (fOutput != nullptr && name[0] != '\0' && strcmp(name, fOpenOut) == 0) {
		// Only the number is brought up to date; closing and opening the same port again would
		// interrupt what is sounding through it.
		fOutputId = deviceId;
		return P_OK;
	}
	// The old port closes before the new one opens. When the new one fails, no port is open, but
	// fWantedOut keeps its name for _PortsChanged.
	fOutput.reset();
	fOutputId = -1;
	fOpenOut[0] = '\0';
	PlatMidiBackend* backend = nullptr;
	int32 index = 0;
	if (!_FindDevice(true, deviceId, &backend, &index))
		return P_ERROR;
	fOutput.reset(backend->OpenOutput(index));
	if (fOutput == nullptr)
		return P_ERROR;
	fOutputId = deviceId;
	StrCopy(fOpenOut, name, sizeof(fOpenOut));
	return P_OK;
}


status_t MidiDevices::SelectOutByName(const char* name)
{
	if (name == nullptr)
		return P_ERROR;
	// OpenOut takes the same lock again below, so it must be one that its own thread can enter
	// twice. Held throughout, it keeps the device numbers valid between the search and the
	// opening.
	PlatMutexLocker locker(fOutputLock);
	if (strcmp(name, "None") == 0) {
		fOutput.reset();
		fOutputId = -1;
		// Forgetting the wanted name is what keeps _PortsChanged from opening a port again after
		// "None" was chosen.
		fWantedOut[0] = '\0';
		fOpenOut[0] = '\0';
		return P_OK;
	}
	// The name is kept before the search, so a port that is not there yet is opened once it
	// appears. The pointers are compared to avoid copying the buffer onto itself.
	if (name != fWantedOut)
		StrCopy(fWantedOut, name, sizeof(fWantedOut));
	int32 count = _CountDevices(true);
	for (int32 id = 0; id < count; id++) {
		char deviceName[kMidiDeviceNameSize];
		// The first port of that name wins when several share it.
		if (_DeviceName(true, id, deviceName) && strcmp(deviceName, name) == 0)
			return OpenOut(id);
	}
	return P_ERROR;
}


status_t MidiDevices::OpenIn(int32 deviceId)
{
	// Not the output lock: the input thread sends play-through while it holds its own lock.
	PlatMutexLocker locker(fInputLock);
	char name[kMidiDeviceNameSize];
	if (!_DeviceName(false, deviceId, name))
		name[0] = '\0';
	if (fInput != nullptr && name[0] != '\0' && strcmp(name, fOpenIn) == 0) {
		fInputId = deviceId;
		return P_OK;
	}
	fInput.reset();
	fInputId = -1;
	fOpenIn[0] = '\0';
	PlatMidiBackend* backend = nullptr;
	int32 index = 0;
	if (!_FindDevice(false, deviceId, &backend, &index))
		return P_ERROR;
	// Keys held on the old port would stay marked, since their note-offs no longer arrive. Cleared
	// before the new port opens, because its thread may deliver notes as soon as it does.
	_ClearHeldNotes();
	fHeldNoteCount.store(0);
	fInput.reset(backend->OpenInput(index, &_InputCallback, this));
	if (fInput == nullptr)
		return P_ERROR;
	fInputId = deviceId;
	StrCopy(fOpenIn, name, sizeof(fOpenIn));
	fInputStartTime = NowMilliseconds();
	return P_OK;
}


// Works as SelectOutByName does, under the input lock: the name is remembered first, and an error
// means only that no such port could be opened now.
status_t MidiDevices::SelectInByName(const char* name)
{
	if (name == nullptr)
		return P_ERROR;
	PlatMutexLocker locker(fInputLock);
	if (name != fWantedIn)
		StrCopy(fWantedIn, name, sizeof(fWantedIn));
	int32 count = _CountDevices(false);
	for (int32 id = 0; id < count; id++) {
		char deviceName[kMidiDeviceNameSize];
		if (_DeviceName(false, id, deviceName) && strcmp(deviceName, name) == 0)
			return OpenIn(id);
	}
	return P_ERROR;
}


int32 MidiDevices::ListOuts(PList* list)
{
	if (list == nullptr)
		return 0;
	// The list of backends changes under both locks (RejoinJack).
	PlatMutexLocker locker(fOutputLock);
	int32 count = _CountDevices(true);
	for (int32 id = 0; id < count; id++) {
		MidiDeviceEntry* entry = new (std::nothrow) MidiDeviceEntry{id, {}};
		if (entry == nullptr)
			break;
		// An entry without a name, or one the list did not take, is deleted here. The others pass
		// to the caller, who has to delete them.
		if (!_DeviceName(true, id, entry->fName) || !list->AddItem(entry))
			delete entry;
	}
	// The count of the whole list, including what it held before the call.
	return list->CountItems();
}


int32 MidiDevices::ListIns(PList* list)
{
	if (list == nullptr)
		return 0;
	PlatMutexLocker locker(fInputLock);
	int32 count = _CountDevices(false);
	for (int32 id = 0; id < count; id++) {
		MidiDeviceEntry* entry = new (std::nothrow) MidiDeviceEntry{id, {}};
		if (entry == nullptr)
			break;
		if (!_DeviceName(false, id, entry->fName) || !list->AddItem(entry))
			delete entry;
	}
	return list->CountItems();
}


// Gives an empty name when there is no input. The buffer must hold kMidiDeviceNameSize bytes.
void MidiDevices::FirstInName(char* name)
{
	if (name == nullptr)
		return;
	PlatMutexLocker locker(fInputLock);
	if (!_DeviceName(false, 0, name))
		name[0] = '\0';
}


// The first output, unless it is the through port: then the second, or "None". A through port
// followed by a synthesizer gives the synthesizer; a through port alone gives "None".
void MidiDevices::DefaultOutName(char* name)
{
	if (name == nullptr)
		return;
	PlatMutexLocker locker(fOutputLock);
	if (!_DeviceName(true, 0, name)) {
		StrCopy(name, "None", kMidiDeviceNameSize);
		return;
	}
	if (strstr(name, kThroughPortName) == nullptr)
		return;
	// The through port only passes the messages on; never play into it unasked.
	if (_CountDevices(true) < 2 || !_DeviceName(true, 1, name))
		StrCopy(name, "None", kMidiDeviceNameSize);
}


// #pragma mark - Senders


void MidiDevices::SendShortMessage(uint32 message)
{
	// Not stamped, so it goes out at once.
	_SendStamped(message, false, 0);
}


// The chosen port, or without one the first output a backend offers of its own. The caller holds
// fOutputLock for as long as it uses the result, since another thread may close the port once the
// lock is free.
PlatMidiOutput* MidiDevices::_Output()
{
	PlatMidiOutput* output = fOutput.get();
	for (int32 i = 0; output == nullptr && i < fBackends.CountItems(); i++)
		output = ((PlatMidiBackend*)fBackends.ItemAt(i))->OwnOutput();
	return output;
}


// Every message to a port passes through here, whether sent directly, played through or scheduled.
// Without an output it is dropped silently.
void MidiDevices::_SendStamped(uint32 message, bool stamped, uint64 frame)
{
	PlatMutexLocker locker(fOutputLock);
	PlatMidiOutput* output = _Output();
	if (output == nullptr)
		return;
	if (stamped)
		(void)output->SendAt(message, frame);
	else
		(void)output->Send(message);
}


void MidiDevices::SendNoteOn(int32 channel, int32 key, int32 velocity)
{
	// The lower four bits of the status byte are the channel, 0 to 15; the mask keeps a channel
	// out of range from changing the message type.
	SendShortMessage(PackMessage((uint8)(0x90 + (channel & 15)), (uint8)key, (uint8)velocity));
}


void MidiDevices::SendNoteOff(int32 channel, int32 key, int32 velocity)
{
	SendShortMessage(PackMessage((uint8)(0x80 + (channel & 15)), (uint8)key, (uint8)velocity));
}


void MidiDevices::SendController(int32 channel, int32 controller, int32 value)
{
	SendShortMessage(PackMessage((uint8)(0xB0 + (channel & 15)), (uint8)controller, (uint8)value));
}


void MidiDevices::SendProgramChange(int32 channel, int32 program)
{
	SendShortMessage(PackMessage((uint8)(0xC0 + (channel & 15)), (uint8)program, 0));
}


void MidiDevices::SendPitchBend(int32 channel, int32 value)
{
	// A 14-bit value, low 7 bits first. The centre, 8192, goes out as 0 and 64.
	SendShortMessage(PackMessage((uint8)(0xE0 + (channel & 15)), (uint8)(value & 127),
		(uint8)((value >> 7) & 127)));
}


void MidiDevices::SendChannelPressure(int32 channel, int32 value)
{
	SendShortMessage(PackMessage((uint8)(0xD0 + (channel & 15)), (uint8)(value & 127), 0));
}


// The scheduler calls this for an entry whose fUser is the MidiDevices that sends it. The entry's
// engine time is turned into a device frame where the engine can tell it; otherwise the message
// goes out unstamped, now.
void MidiDevices::SendScheduledMessage(ScheduledEvent* event)
{
	MidiDevices* devices = (MidiDevices*)event->fUser;
	if (devices == nullptr)
		return;
	// The entry holds message type and channel in separate bytes: type 0x90 and channel 5 join to
	// 0x95.
	uint8 status = (uint8)((event->fBytes[0] & 0xF0) | (event->fBytes[1] & 0x0F));
	const AudioRenderer* engine = devices->fFrameSource.load();
	uint64 frame = 0;
	const bool stamped = engine != nullptr && engine->DeviceFrameOf(event->fTime, &frame);
	devices->_SendStamped(PackMessage(status, event->fBytes[2], event->fBytes[3]), stamped, frame);
}


// A message stamped with the device frame it is due at waits in such an output for that frame:
// handed over a period early, it goes out in its place even when the timer's pass that sends it
// comes late, as it may on a busy machine (the timer is no real-time thread).
uint64 MidiDevices::_ScheduleLead(const ScheduledEvent* entry)
{
	MidiDevices* devices = (MidiDevices*)entry->fUser;
	// Entries of other callbacks run at their own time, since nothing downstream would hold them
	// back.
	if (devices == nullptr || entry->fCallback != &SendScheduledMessage)
		return 0;
	const AudioRenderer* engine = devices->fFrameSource.load();
	const int32 period = engine != nullptr ? engine->DevicePeriod() : 0;
	if (period <= 0)
		return 0;
	PlatMutexLocker locker(devices->fOutputLock);
	const PlatMidiOutput* output = devices->_Output();
	// Only an output that holds messages until their frame gets them early; on any other they
	// would sound a whole period too soon.
	return output != nullptr && output->HoldsUntilFrame() ? (uint64)period : 0;
}


// #pragma mark - Input


uint32 MidiDevices::NowMilliseconds()
{
	// Wraps around after about 49.7 days. Times are therefore compared by the sign of their
	// difference, not directly.
	return (uint32)(PlatMonotonicMicroseconds() / 1000);
}


// Runs on a backend's input thread. It drops or rewrites the message, works out when it was played
// relative to the recording's start, and passes it to HandleInput.
void MidiDevices::_InputCallback(void* cookie, uint32 message, int64 playedMicros,
	int64 playedFrame)
{
	MidiDevices* self = (MidiDevices*)cookie;
	// System messages, status 0xF0 and above, name no channel and are neither recorded nor played
	// through.
	if ((message & 0xF0) >= 0xF0)
		return;
	// A note-on without velocity is a note-off on the same channel.
	if ((message & 0xF0) == 0x90 && (message & 0x7F0000) == 0)
		message = (message & ~0xF0u) | 0x80;
	self->HandleInput(message, self->_RecordTimeOf(playedMicros, playedFrame));
}


// Timed as it was played, where the port tells; one played before the recording's start (which
// may be a moment ahead) stands at the start.
int64 MidiDevices::_RecordTimeOf(int64 playedMicros, int64 playedFrame) const
{
	const AudioRenderer* engine = fFrameSource.load();
	const int32 rate = engine != nullptr ? engine->SampleRate() : 0;
	const int64 startFrame = fRecordStartFrame.load();
	int64 time;
	// The frame clock is used only when the port, the recording's start and the engine all supply
	// it. The subtraction in 32 bits survives the wrap: a start 100 frames before it and a note at
	// frame 100 are 200 frames apart, at 48000 Hz 4 ms.
	if (playedFrame >= 0 && startFrame >= 0 && rate > 0) {
		// The server's frame time wraps around in 32 bits.
		time = (int64)(int32)((uint32)playedFrame - (uint32)startFrame) * 1000 / rate;
	} else {
		// Without frames the port's own time counts, or the present moment if it gives none.
		const uint32 played = playedMicros > 0 ? (uint32)(playedMicros / 1000) : NowMilliseconds();
		time = (int32)(played - fRecordStartTime.load());
	}
	return time > 0 ? time : 0;
}


// How many milliseconds a new start lies after the current one, negative if before it. Counted in
// frames when both starts have one, as in _RecordTimeOf, so that the shift matches the recorded
// times; otherwise by the millisecond clock.
int32 MidiDevices::_StartShift(uint32 time, int64 frame) const
{
	const AudioRenderer* engine = fFrameSource.load();
	const int32 rate = engine != nullptr ? engine->SampleRate() : 0;
	const int64 startFrame = fRecordStartFrame.load();
	if (frame >= 0 && startFrame >= 0 && rate > 0)
		return (int32)((int64)(int32)((uint32)frame - (uint32)startFrame) * 1000 / rate);
	return (int32)(time - fRecordStartTime.load());
}


// One message's way through: the held keys, then the recording, then the listeners, and last the
// play-through. The time is in milliseconds after the recording's start, and -1 stands for now.
void MidiDevices::HandleInput(uint32 message, int64 time)
{
	uint8 status = (uint8)(message & 0xF0);
	uint8 data1 = (uint8)((message >> 8) & 0x7F);
	uint8 data2 = (uint8)((message >> 16) & 0x7F);
	if (time == -1)
		time = (int64)(NowMilliseconds() - fRecordStartTime.load());
	bool isNote = status == 0x80 || status == 0x90;
	bool noteOff = status == 0x80 || (status == 0x90 && data2 == 0);

	// The held notes change first (a recorded event then finds them up to date); the recording
	// judges a note-off by whether its key was held before it.
	bool wasHeld = fHeldNotes[data1].load(std::memory_order_relaxed) != 0;
	if (noteOff) {
		// Only a key that is held lowers the count.
		if (wasHeld) {
			fHeldNotes[data1].store(0, std::memory_order_relaxed);
			// The count follows the table, one per key regardless of channel, so stray or doubled
			// note-offs cannot bring it below the keys really held.
			fHeldNoteCount.fetch_sub(1);
		}
	} else if (status == 0x90) {
		// A second note-on for a held key is not counted again, because a single note-off clears
		// the key.
		if (!wasHeld)
			fHeldNoteCount.fetch_add(1);
		fHeldNotes[data1].store(1, std::memory_order_relaxed);
	}

	if (fRecording.load()) {
		// Notes are recorded in every mode, other messages only in mode 1, and not while the
		// recording still waits for its first note.
		bool record = isNote || (fRecordMode.load() == 1 && !fRestartAtFirstEvent.load());
		// The key went down before the recording began, when the table was cleared; its note-off
		// would have no note to end.
		if (noteOff && !wasHeld)
			record = false;
		if (record) {
			// The first note becomes time 0. Frame -1 says that this start is known by the
			// millisecond clock alone, so the following events are timed by that clock too.
			if (fRestartAtFirstEvent.load()) {
				fRecordStartTime.store(NowMilliseconds());
				fRecordStartFrame.store(-1);
				time = 0;
				fRestartAtFirstEvent.store(false);
			}
			AddRecordedEvent((uint32)time, message);
		}
	}

	// A listener may post to a window whose thread waits for the table meanwhile.
	Listener listeners[kMaxMidiInputListeners];
	int32 count = 0;
	{
		PlatMutexLocker locker(fListenerLock);
		count = fListenerCount;
		for (int32 i = 0; i < count; i++)
			listeners[i] = fListeners[i];
	}
	bool consumed = false;
	for (int32 i = 0; i < count; i++) {
		// Every listener is called even after one has consumed the message. Consuming only stops
		// the play-through; the recording already has the event.
		if (listeners[i].fCallback != nullptr && listeners[i].fCallback(listeners[i].fCookie))
			consumed = true;
	}
	if (!consumed)
		_PlayThrough(noteOff && status == 0x90 ? (uint8)0x80 : status, data1, data2);
}


void MidiDevices::_PlayThrough(uint8 status, uint8 data1, uint8 data2)
{
	// Counted before the instruments are read, so that ReleaseMidiInputInstruments, which
	// clears them first, sees this reader until it is done.
	sPlayingThrough.fetch_add(1);
	_PlayThroughTo(status, data1, data2);
	sPlayingThrough.fetch_sub(1);
}

void MidiDevices::_PlayThroughTo(uint8 status, uint8 data1, uint8 data2)
{
	// Read once into locals, so that a change of target meanwhile cannot mix two instruments in
	// one message.
	Instrument* target = sTarget.load();
	int32 channel = sTargetChannel.load();
	Instrument* instrument = target != nullptr ? target : sDefaultInstrument.load();
	if (instrument == nullptr)
		return;
	// Puts the 14-bit value together again: data bytes 0 and 64 give 8192, the centre.
	int32 bend = data1 | (data2 << 7);
	if (target == nullptr) {
		// The default instrument plays on channel 0, a SoundFont on its own channel.
		channel = 0;
		// An instrument counts channels from 1, the synthesizer from 0: channel 10 plays on 9. A
		// value outside 1 to 16 leaves channel 0.
		if (instrument->fKind == kInstrumentKindSoundFont && instrument->Channel() >= 1
			&& instrument->Channel() <= 16)
			channel = instrument->Channel() - 1;
	}

	VstInstance* vst = instrument->GetVstInstance();
	if (vst != nullptr) {
		switch (status) {
			case 0x90:
				AudioRenderer::VstNoteOn(vst, channel, data1, data2);
				break;
			case 0x80:
				AudioRenderer::VstNoteOff(vst, channel, data1, data2);
				break;
			case 0xB0:
				// Controllers, pitch bend and pressure reach a plug-in only when it is the target;
				// as the default instrument it gets notes alone.
				if (target != nullptr)
					AudioRenderer::VstController(vst, channel, data1, data2);
				break;
			case 0xE0:
				if (target != nullptr)
					AudioRenderer::VstPitchBend(vst, channel, bend);
				break;
			case 0xD0:
				if (target != nullptr)
					AudioRenderer::VstChannelPressure(vst, channel, data1);
				break;
		}
		return;
	}
	if (instrument->fKind == kInstrumentKindSoundFont) {
		// Played at once, not through the synthesizer's timed queue, since live input should sound
		// as soon as possible.
		SoundFontManager* synth = SoundFontManager::Instance();
		int32 font = instrument->fSoundFontId;
		switch (status) {
			case 0x90:
				synth->NoteOn(font, channel, data1, data2);
				break;
			case 0x80:
				synth->NoteOff(font, channel, data1);
				break;
			case 0xB0:
				synth->ControlChange(font, channel, data1, data2);
				break;
			case 0xE0:
				synth->PitchBend(font, channel, bend);
				break;
			case 0xD0:
				synth->ChannelPressure(font, channel, data1);
				break;
		}
		return;
	}
	// A plug-in instrument without a loaded instance stays silent; its notes must not end up on
	// the MIDI port below.
	if (instrument->fKind == kInstrumentKindVST)
		return;
	// Whatever is neither plug-in nor SoundFont plays on the MIDI output. This takes the output
	// lock, possibly while the input lock is held.
	switch (status) {
		case 0x90:
			SendNoteOn(channel, data1, data2);
			break;
		case 0x80:
			SendNoteOff(channel, data1, data2);
			break;
		case 0xB0:
			SendController(channel, data1, data2);
			break;
		case 0xE0:
			SendPitchBend(channel, bend);
			break;
		case 0xD0:
			if (target != nullptr)
				SendChannelPressure(channel, data1);
			break;
	}
}


// The same pair of callback and cookie is entered once. Emptied places are used before the table
// grows, and with kMaxMidiInputListeners taken a new listener is ignored.
void MidiDevices::AddInputListener(MidiInputListener listener, void* cookie)
{
	PlatMutexLocker locker(fListenerLock);
	for (int32 i = 0; i < fListenerCount; i++) {
		if (fListeners[i].fCallback == listener && fListeners[i].fCookie == cookie)
			return;
	}
	for (int32 i = 0; i < fListenerCount; i++) {
		if (fListeners[i].fCallback == nullptr) {
			fListeners[i] = Listener{listener, cookie};
			return;
		}
	}
	if (fListenerCount < kMaxMidiInputListeners)
		fListeners[fListenerCount++] = Listener{listener, cookie};
}


void MidiDevices::RemoveInputListener(MidiInputListener listener, void* cookie)
{
	PlatMutexLocker locker(fListenerLock);
	for (int32 i = 0; i < fListenerCount; i++) {
		// The place is emptied, not closed up, so the others keep their order; HandleInput skips
		// it and AddInputListener fills it again.
		if (fListeners[i].fCallback == listener && fListeners[i].fCookie == cookie)
			fListeners[i] = Listener{nullptr, nullptr};
	}
}


void MidiDevices::_ClearHeldNotes()
{
	// Leaves fHeldNoteCount alone; a caller that clears a table in use sets the count to 0 itself.
	for (std::atomic<uint8>& key : fHeldNotes)
		key.store(0, std::memory_order_relaxed);
}


// Copies 128 bytes, one per key. Each key is read on its own, so notes played during the copy may
// or may not be in it.
void MidiDevices::CopyHeldNotes(uint8* keys) const
{
	if (keys == nullptr)
		return;
	for (int32 key = 0; key < 128; key++)
		keys[key] = fHeldNotes[key].load(std::memory_order_relaxed);
}


// Sends note-offs to the instrument that is the target now, so it has to run before the target
// changes. The table stays as it is, because the keys are still down.
void MidiDevices::ReleaseHeldNotes()
{
	if (fHeldNoteCount.load() <= 0)
		return;
	for (int32 key = 0; key < 128; key++) {
		if (fHeldNotes[key].load(std::memory_order_relaxed) > 0)
			_PlayThrough(0x80, (uint8)key, 0);
	}
}


// #pragma mark - Recording


void MidiDevices::StartRecording(PLooper* target, bool restartAtFirstEvent, int32 silenceTimeout,
	int32 noInputTimeout)
{
	{
		// All the state is reset under the lock before fRecording opens below, so no event of the
		// new recording meets counts or marks of the last one.
		PlatMutexLocker locker(fRecordLock);
		fRecordCount = 0;
		fRecordStartTime.store(NowMilliseconds());
		fRecordStartFrame.store(-1);
		fTargetLooper.store(target);
		fLastEventTime.store(0);
		fRestartAtFirstEvent = restartAtFirstEvent;
		fSilenceTimeout = silenceTimeout;
		fNoInputTimeout = noInputTimeout;
		_ClearHeldNotes();
		fHeldNoteCount.store(0);
		// Sent along with each message to the target, which can tell by it a message left over
		// from an earlier recording.
		fRecordingSerial.fetch_add(1);
		// Marks of an earlier recording end nothing of this one.
		fPassRead.store(fPassWrite.load());
		fPassTold.store(fPassWrite.load());
	}
	fRecording.store(true);
	// One timer thread serves all recordings until Close; a second StartRecording reuses it.
	if (!fRecordTimerRunning) {
		fQuit.store(false);
		fRecordTimerRunning = PlatThreadCreate(&_RecordTimerMain, this, &fRecordTimer);
	}
}


void MidiDevices::AddRecordedEvent(uint32 time, uint32 message)
{
	PlatMutexLocker locker(fRecordLock);
	if (fRecordBuffer == nullptr) {
		fRecordBuffer = (uint32*)malloc(kFirstRecordCapacity);
		if (fRecordBuffer == nullptr)
			return;
		fRecordCapacity = kFirstRecordCapacity;
	}
	// The count is in events of 8 bytes, the capacity in bytes. With 2048 bytes the 257th event
	// finds 256 * 8 = 2048 in use and doubles the buffer first.
	if ((int64)fRecordCount.load() * 8 >= fRecordCapacity) {
		// At the limit further events are dropped; what was recorded stays.
		if (fRecordCapacity >= kMaxRecordCapacity)
			return;
		uint32* grown = (uint32*)malloc((size_t)fRecordCapacity * 2);
		if (grown == nullptr)
			return;
		// Copied before the old buffer is freed, so a failed allocation above loses nothing
		// already recorded.
		memcpy(grown, fRecordBuffer, (size_t)fRecordCount.load() * 8);
		free(fRecordBuffer);
		fRecordBuffer = grown;
		fRecordCapacity *= 2;
	}
	int32 count = fRecordCount.load();
	fRecordBuffer[count * 2] = time;
	fRecordBuffer[count * 2 + 1] = message;
	fRecordCount.store(count + 1);
	// Back on the millisecond clock, which _CheckTimeouts measures the silence against.
	fLastEventTime.store(time + fRecordStartTime.load());
}


void MidiDevices::RecordedEventAt(int32 index, int32* time, int32* message) const
{
	PlatMutexLocker locker(fRecordLock);
	// An index outside the recording answers -1 for both values.
	bool valid = index >= 0 && index < fRecordCount.load() && fRecordBuffer != nullptr;
	if (time != nullptr)
		*time = valid ? (int32)fRecordBuffer[index * 2] : -1;
	if (message != nullptr)
		*message = valid ? (int32)fRecordBuffer[index * 2 + 1] : -1;
}


// Hands over a copy, which the caller frees with delete[], and starts again empty from now; the
// buffer keeps its size. The held keys are forgotten, so a note-off for a key pressed before this
// call is not recorded.
void MidiDevices::TakeRecording(int32* count, uint32** pairs)
{
	PlatMutexLocker locker(fRecordLock);
	uint32* copy = nullptr;
	int32 recorded = fRecordCount.load();
	if (recorded > 0 && fRecordBuffer != nullptr) {
		copy = new (std::nothrow) uint32[(size_t)recorded * 2];
		if (copy != nullptr)
			memcpy(copy, fRecordBuffer, (size_t)recorded * 8);
	}
	if (count != nullptr)
		*count = copy != nullptr ? recorded : 0;
	if (pairs != nullptr)
		*pairs = copy;
	else
		delete[] copy;
	fRecordCount = 0;
	fRecordStartTime.store(NowMilliseconds());
	fRecordStartFrame.store(-1);
	fLastEventTime.store(0);
	_ClearHeldNotes();
	fHeldNoteCount.store(0);
}


// Cuts the recording at a pass boundary. With events at 100, 900 and 1050 ms and a cut at 1000,
// the first two are returned and the third stays, now at 50. Held keys are kept, unlike in
// TakeRecording, so a note across the boundary still gets its note-off in the next pass.
void MidiDevices::TakeRecordingUntil(uint32 boundary, int32* count, uint32** pairs, int64 frame)
{
	PlatMutexLocker locker(fRecordLock);
	// Times after the start.
	const int32 shift = _StartShift(boundary, frame);
	// A boundary before the start cuts at 0: nothing is taken and no time becomes negative.
	const uint32 cut = shift > 0 ? (uint32)shift : 0;
	const int32 recorded = fRecordBuffer != nullptr ? fRecordCount.load() : 0;
	int32 before = 0;
	// Stops at the first event not before the cut; one exactly on the boundary belongs to the next
	// pass.
	while (before < recorded && fRecordBuffer[before * 2] < cut)
		before++;
	uint32* copy = nullptr;
	if (before > 0) {
		copy = new (std::nothrow) uint32[(size_t)before * 2];
		if (copy != nullptr)
			memcpy(copy, fRecordBuffer, (size_t)before * 8);
	}
	if (count != nullptr)
		*count = copy != nullptr ? before : 0;
	if (pairs != nullptr)
		*pairs = copy;
	else
		delete[] copy;
	// What was played after the boundary belongs to the next pass.
	const int32 rest = recorded - before;
	// Moves the rest down within the same buffer. Going upwards is safe, since each pair is read
	// from its own place or a later one.
	for (int32 i = 0; i < rest; i++) {
		fRecordBuffer[i * 2] = fRecordBuffer[(before + i) * 2] - cut;
		fRecordBuffer[i * 2 + 1] = fRecordBuffer[(before + i) * 2 + 1];
	}
	fRecordCount = rest;
	fRecordStartTime.store(boundary);
	fRecordStartFrame.store(frame);
}


// Shifts the recorded times so that they count from the new start. Moved 300 ms later, events at
// 200 and 500 ms stand at 0 and 200; moved earlier, they all grow.
void MidiDevices::MoveRecordingStart(uint32 start, int64 frame)
{
	PlatMutexLocker locker(fRecordLock);
	const int32 shift = _StartShift(start, frame);
	const int32 recorded = fRecordBuffer != nullptr ? fRecordCount.load() : 0;
	for (int32 i = 0; i < recorded; i++) {
		const int32 time = (int32)fRecordBuffer[i * 2] - shift;
		fRecordBuffer[i * 2] = time > 0 ? (uint32)time : 0;
	}
	fRecordStartTime.store(start);
	fRecordStartFrame.store(frame);
}


void MidiDevices::MarkRecordingPass(int32 aheadMs, int64 frame, uint32 startSerial)
{
	// Taken without waiting: if another thread is marking just now, this call leaves without a
	// mark instead of blocking.
	if (fMarking.exchange(true, std::memory_order_acquire))
		return;
	const uint32 write = fPassWrite.load(std::memory_order_relaxed);
	// The counters only grow and are reduced to a place by the remainder. Their difference is the
	// number of unread marks; when the ring is full, the new mark is dropped.
	if (write - fPassRead.load(std::memory_order_acquire) < (uint32)kMidiPassMarks) {
		fPassMarks[write % kMidiPassMarks] = NowMilliseconds() + (uint32)std::max(aheadMs, 0);
		fPassFrames[write % kMidiPassMarks] = frame;
		fPassSerials[write % kMidiPassMarks] = startSerial;
		// Stored with release after the three values, so that a reader who sees the new count also
		// sees them complete.
		fPassWrite.store(write + 1, std::memory_order_release);
	}
	fMarking.store(false, std::memory_order_release);
}


// Takes the oldest unread mark, false when there is none. The single reader's side of the ring;
// StartRecording also moves the read position, to drop old marks.
bool MidiDevices::TakeRecordingPassMark(uint32* boundary, int64* frame, uint32* startSerial)
{
	const uint32 read = fPassRead.load(std::memory_order_relaxed);
	if (read == fPassWrite.load(std::memory_order_acquire))
		return false;
	if (boundary != nullptr)
		*boundary = fPassMarks[read % kMidiPassMarks];
	if (frame != nullptr)
		*frame = fPassFrames[read % kMidiPassMarks];
	if (startSerial != nullptr)
		*startSerial = fPassSerials[read % kMidiPassMarks];
	// Advanced after the values are read, since from here on the writer may use the place again.
	fPassRead.store(read + 1, std::memory_order_release);
	return true;
}


void* MidiDevices::_RecordTimerMain(void* argument)
{
	MidiDevices* self = (MidiDevices*)argument;
	while (!self->fQuit.load()) {
		PlatSleepMilliseconds(200);
		// Looked at again after the sleep, so that nothing is posted once Close has asked the
		// thread to end.
		if (self->fQuit.load())
			break;
		self->_TellPassMarks();
		self->_CheckTimeouts();
	}
	return nullptr;
}


void MidiDevices::_TellPassMarks()
{
	const uint32 write = fPassWrite.load(std::memory_order_acquire);
	// Several marks since the last look give one message, so its receiver takes marks until none
	// is left. The exchange runs even without a recording; marks made then are not announced
	// later.
	if (fPassTold.exchange(write) != write && fRecording.load())
		_PostToTarget(kMidiRecordPassWhat);
}


void MidiDevices::_PostToTarget(uint32 what)
{
	PLooper* target = fTargetLooper.load();
	if (target == nullptr)
		return;
	PMessage message(what);
	message.AddInt32("lParam", fDeviceId);
	// Lets the receiver drop a message that was still under way when a new recording began.
	message.AddInt32("recording", fRecordingSerial.load());
	target->PostMessage(&message);
}


void MidiDevices::_CheckTimeouts()
{
	if (!fRecording.load())
		return;
	uint32 now = NowMilliseconds();
	bool held = fHeldNoteCount.load() > 0;
	// 0 means that no event came yet; then the no-input timeout applies and not the silence.
	uint32 last = fLastEventTime.load();
	int32 silenceTimeout = fSilenceTimeout.load();
	int32 noInputTimeout = fNoInputTimeout.load();
	// The signed difference holds across the clock's wrap. With a timeout of 5 s and the last
	// event at 10000 ms, it becomes true from 15001. A held key is not silence, however long it
	// lasts.
	bool silence = silenceTimeout > 0 && last != 0 && !held
		&& (int32)(now - (last + (uint32)silenceTimeout * 1000)) > 0;
	bool noInput = noInputTimeout > 0 && fRecordCount.load() == 0 && !held
		&& (int32)(now - (fRecordStartTime.load() + (uint32)noInputTimeout * 1000)) > 0;
	// Posted again at each look, about every 200 ms, until the recording stops or an event ends
	// the silence.
	if (silence || noInput)
		_PostToTarget(kMidiRecordTimeoutWhat);
}


void MidiDevices::SetSyncInfo(uint32 syncWord, uint32 latency)
{
	fSyncInfo[0] = syncWord;
	fSyncInfo[1] = latency;
}


void MidiDevices::SetSyncParameters(uint32 a, uint32 b, uint32 c)
{
	fSyncParameters[0] = a;
	fSyncParameters[1] = b;
	fSyncParameters[2] = c;
}


// #pragma mark - Input target


void SetMidiInputTarget(Track* track, void* /*unused*/, Instrument* defaultInstrument)
{
	// Null keeps the default instrument set before; SetMidiInputDefaultInstrument is the way to
	// clear it.
	if (defaultInstrument != nullptr)
		sDefaultInstrument.store(defaultInstrument);
	if (track == nullptr) {
		sTarget.store(nullptr);
		sTargetChannel.store(0);
		return;
	}
	MidiDevices* devices = sDevices.load();
	// Before the new target is stored, so that the note-offs reach the instrument on which the
	// notes are sounding.
	if (devices != nullptr)
		devices->ReleaseHeldNotes();
	sTarget.store(track->GetInstrumentRecord());
	// A track's channels count from 1: channel 3 is stored as 2, and anything below 1 as 0.
	sTargetChannel.store(track->MidiChannel() >= 1 ? track->MidiChannel() - 1 : 0);
}


void SetMidiInputDefaultInstrument(Instrument* instrument)
{
	// With null and no target set, input is still recorded and told to the listeners but plays
	// nothing.
	sDefaultInstrument.store(instrument);
}


void ReleaseMidiInputInstruments()
{
	sTarget.store(nullptr);
	sTargetChannel.store(0);
	sDefaultInstrument.store(nullptr);
	// An input thread that read an instrument before the stores is still counted: it plays a
	// message at most, on a thread that never waits for the caller.
	while (sPlayingThrough.load() != 0)
		(void)SnoozeMicroseconds(200);
}


// The instrument live input plays now: the armed track's, else the default one, else null. The
// channel counts from 0 and is 0 whenever no track is the target.
Instrument* GetMidiInputTarget(int32* channel)
{
	Instrument* target = sTarget.load();
	if (channel != nullptr)
		*channel = target != nullptr ? sTargetChannel.load() : 0;
	return target != nullptr ? target : sDefaultInstrument.load();
}
