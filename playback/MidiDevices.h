// The process's MIDI ports: one output and one input among the system's MIDI ports (JACK MIDI,
// the ALSA sequencer, or a backend a test installs), the short-message senders, the timed
// scheduler, the input path that plays incoming notes through the armed track's instrument,
// the input listeners and the recording with its "MIDITimer" time-outs.
#pragma once

#include <atomic>
#include <memory>

#include <pthread.h>

#include "framework/PList.h"
#include "framework/PTypes.h"
#include "platform/PlatMidiPort.h"
#include "platform/PlatMutex.h"

#include "EventScheduler.h"

class AudioRenderer;
class Instrument;
class PLooper;
class Track;

// Posted to the recording's target looper when a time-out has passed: int32 "lParam" holds the
// device's DeviceId and int32 "recording" the RecordingSerial of the recording it ends, so that
// the target can tell its own device and drop a time-out of an earlier recording.
constexpr uint32 kMidiRecordTimeoutWhat = 12754;
// Posted the same way (with "lParam" and "recording") when passes of the recording were marked
// (MarkRecordingPass): the target takes the marks and the pairs of each pass.
constexpr uint32 kMidiRecordPassWhat = FourCC('M', 'I', 'D', 'l');
// Marks that can wait for their target at once; later ones are dropped until it takes them.
constexpr int32 kMidiPassMarks = 16;
constexpr int32 kMidiDeviceNameSize = 64;
constexpr int32 kMaxMidiInputListeners = 7;

// One entry of ListOuts and ListIns.
struct MidiDeviceEntry {
	int32 fId;
	char fName[kMidiDeviceNameSize];
};

typedef bool (*MidiInputListener)(void* cookie);

class MidiDevices {
public:
	// The process's object, made on the first call with the system's backends (JACK MIDI when a
	// server runs, the ALSA sequencer when the system has one).
	static MidiDevices* Get();
	// The process's object once Get has made it, else null; makes nothing (any thread).
	static MidiDevices* Made();

	// Without backends; tests add theirs. startTimer as for the scheduler.
	explicit MidiDevices(bool startTimer = true);
	~MidiDevices();

	MidiDevices(const MidiDevices&) = delete;
	MidiDevices& operator=(const MidiDevices&) = delete;

	// Takes ownership; device ids count through the backends in the order added.
	void AddBackend(PlatMidiBackend* backend);
	// The process object's JACK MIDI ports move to the sound's client when that is another one
	// than theirs (the server went away and the sound joined it again when it came back): the
	// ports of the gone client are let go with it, the new ones get the stored connections, and
	// the ports chosen by name are opened again. The application looper, after the sound's
	// device opened; true when the ports are on the sound's client now.
	bool RejoinJack();
	// Stops recording and input, ends "MIDITimer", stops the scheduler.
	void Close();
	// The process's end, after its last use: the process object's ports close and its backends
	// leave their servers (a JACK client left open makes the server time out on it when it
	// serves its next client).
	static void EndProcess();
	EventScheduler* Scheduler() { return fScheduler.get(); }

	// Ports. A port chosen by name that no device carries now is kept, and opened when it
	// comes (its program starts later); one that goes and comes back is connected again. While
	// no output is open, messages go to the own output port of a backend that has one (JACK's,
	// which sends to whatever the user connected to it); what arrives at its own input port
	// while no input is open is taken as input.
	[[nodiscard]] status_t OpenOut(int32 deviceId);
	// "None" closes the output.
	[[nodiscard]] status_t SelectOutByName(const char* name);
	[[nodiscard]] status_t OpenIn(int32 deviceId);
	[[nodiscard]] status_t SelectInByName(const char* name);
	int32 OutputId() const { return fOutputId; }
	int32 InputId() const { return fInputId; }
	// Append new MidiDeviceEntry records (the caller deletes them); the list's count.
	int32 ListOuts(PList* list);
	int32 ListIns(PList* list);
	// name holds kMidiDeviceNameSize characters.
	void FirstInName(char* name);
	// Output 0, unless it is the system's through port ("Midi Through"): then output 1, or
	// "None" when there is no other.
	void DefaultOutName(char* name);

	// Senders (any thread); lost without notice while no output is open.
	void SendNoteOn(int32 channel, int32 key, int32 velocity);
	void SendNoteOff(int32 channel, int32 key, int32 velocity);
	void SendController(int32 channel, int32 controller, int32 value);
	void SendProgramChange(int32 channel, int32 program);
	void SendPitchBend(int32 channel, int32 value);
	void SendChannelPressure(int32 channel, int32 value);
	void SendShortMessage(uint32 message);
	// The scheduler's callback: the slot's bytes (status, channel, data 1, data 2) on the output
	// of the MidiDevices in the slot's user pointer, stamped with the device frame of the slot's
	// time when the engine's device keeps a frame clock the output shares (JACK).
	static void SendScheduledMessage(ScheduledEvent* event);
	// The engine whose device frames the scheduled messages are stamped with; null for none.
	void SetDeviceFrameSource(const AudioRenderer* engine) { fFrameSource.store(engine); }

	// Input. time is in milliseconds of the recording clock (from RecordStartTime), -1 for now.
	void HandleInput(uint32 message, int64 time);
	void AddInputListener(MidiInputListener listener, void* cookie);
	// Frees the listener's slot; the owner of the cookie calls it before the cookie goes.
	void RemoveInputListener(MidiInputListener listener, void* cookie);
	// The keys held on the input (1 held, 0 not), read without a lock.
	uint8 HeldNote(int32 key) const
	{
		return key >= 0 && key < 128 ? fHeldNotes[key].load(std::memory_order_relaxed) : 0;
	}
	// Copies all 128 into keys.
	void CopyHeldNotes(uint8* keys) const;
	int32 HeldNoteCount() const { return fHeldNoteCount.load(); }
	// Note-offs for every held key to the present input target (SetMidiInputTarget).
	void ReleaseHeldNotes();

	// Recording
	void SetRecordControllers(int32 mode) { fRecordMode.store(mode); }
	void StartRecording(PLooper* target, bool restartAtFirstEvent, int32 silenceTimeout,
		int32 noInputTimeout);
	void EndRecording() { fRecording.store(false); }
	bool IsRecording() const { return fRecording.load(); }
	// A number of this object unique in the process (never 0), and the number of recordings
	// started so far; the time-out message carries both.
	int32 DeviceId() const { return fDeviceId; }
	int32 RecordingSerial() const { return fRecordingSerial.load(); }
	// The recording clock's start (NowMilliseconds) that the pairs' times count from, of the
	// running or the last recording.
	uint32 RecordStartTime() const { return fRecordStartTime.load(); }
	void AddRecordedEvent(uint32 time, uint32 message);
	int32 RecordedEventCount() const { return fRecordCount.load(); }
	// -1 and -1 for an index out of range.
	void RecordedEventAt(int32 index, int32* time, int32* message) const;
	// Hands over a copy of the pairs (new uint32[2 * count], time then message; null when none)
	// and starts the buffer afresh.
	void TakeRecording(int32* count, uint32** pairs);
	// Hands over the pairs recorded before boundary (a time of NowMilliseconds) as TakeRecording
	// does; later pairs stay, counted from boundary, which becomes the recording's start.
	// With the boundary's device frame (-1 for none), the pairs' times count in the device's
	// frames from there where the messages carry their frames (a JACK port on the engine's
	// server): they then follow the sound heard even where the device's clock strays from the
	// system's.
	void TakeRecordingUntil(uint32 boundary, int32* count, uint32** pairs, int64 frame = -1);
	// The recording's times count from start (a time of NowMilliseconds, which may lie a little
	// ahead; at the device frame given, -1 for none) from now on: the pairs played before it are
	// kept at its moment.
	void MoveRecordingStart(uint32 start, int64 frame = -1);
	// Any thread, the render thread included (no lock, no allocation): the moment aheadMs from
	// now (when the pass's first sound is heard, at the device frame given; -1 for none) ends
	// one pass of the recording (a loop restart of the song). The "MIDITimer" thread tells the
	// target with kMidiRecordPassWhat within 200 ms; a mark that finds the marks full, or
	// another thread marking at the same moment, is dropped. A mark made as the song player is
	// asked to start carries the start's serial (0 for none): the moment and frame are then
	// only the block the start is expected in, which the target may correct once it began.
	void MarkRecordingPass(int32 aheadMs = 0, int64 frame = -1, uint32 startSerial = 0);
	// The target's side (one thread): the oldest mark not yet taken, its frame (-1 for none)
	// and its start's serial; false when none.
	bool TakeRecordingPassMark(uint32* boundary, int64* frame = nullptr,
		uint32* startSerial = nullptr);
	// The recording clock: milliseconds of the monotonic clock.
	static uint32 NowMilliseconds();

	// External synchronisation: stored, never active.
	void SetSyncInfo(uint32 syncWord, uint32 latency);
	void SetPositionSource(void* source) { fPositionSource = source; }
	status_t StartSync() { return P_OK; }
	void SetSyncPosition(int32 tick) { (void)tick; }
	void StopSync() {}
	bool IsSyncActive() const { return false; }
	void SetSyncParameters(uint32 a, uint32 b, uint32 c);
	void* TrailingArea() { return fTrailingArea; }

private:
	struct Listener {
		MidiInputListener fCallback;
		void* fCookie;
	};

	static void _InputCallback(void* cookie, uint32 message, int64 playedMicros, int64 playedFrame);
	// Milliseconds from the recording's start of a message played then (0 for now) or at that
	// device frame (-1 for none); never below 0.
	int64 _RecordTimeOf(int64 playedMicros, int64 playedFrame) const;
	// Record lock held: how far the recording's start moves to the time and frame given, in
	// milliseconds.
	int32 _StartShift(uint32 time, int64 frame) const;
	static void _PortsChanged(void* cookie);
	void _SendStamped(uint32 message, bool stamped, uint64 frame);
	// Output lock held: the output messages go to (the chosen one, else a backend's own), or null.
	PlatMidiOutput* _Output();
	// The scheduler's lead of an entry (SchedulerLeadFunc): a period of the engine's device for
	// a message to an output that holds it until the device frame it is stamped with.
	static uint64 _ScheduleLead(const ScheduledEvent* entry);
	static void* _RecordTimerMain(void* argument);
	void _CheckTimeouts();
	void _TellPassMarks();
	void _PostToTarget(uint32 what);
	bool _FindDevice(bool outputs, int32 deviceId, PlatMidiBackend** backend, int32* index);
	bool _DeviceName(bool outputs, int32 deviceId, char* name);
	int32 _CountDevices(bool outputs);
	void _PlayThrough(uint8 status, uint8 data1, uint8 data2);
	void _PlayThroughTo(uint8 status, uint8 data1, uint8 data2);

	PList fBackends;
	// The backend on the sound's JACK client (the process object's), one of fBackends.
	PlatMidiBackend* fJack = nullptr;
	int32 fOutputId;
	int32 fInputId;
	std::unique_ptr<PlatMidiOutput> fOutput;
	std::unique_ptr<PlatMidiInput> fInput;
	// The ports chosen by name (under the output and the input lock); empty for none.
	char fWantedOut[kMidiDeviceNameSize];
	char fWantedIn[kMidiDeviceNameSize];
	// The names of the ports open now.
	char fOpenOut[kMidiDeviceNameSize];
	char fOpenIn[kMidiDeviceNameSize];
	std::atomic<const AudioRenderer*> fFrameSource;
	// The output port and the input port each have a lock of their own: the input thread plays
	// through to the output while its backend holds the input's receive lock.
	PlatMutex fOutputLock;
	PlatMutex fInputLock;
	uint32 fInputStartTime;
	std::atomic<uint8> fHeldNotes[128];
	void _ClearHeldNotes();
	void* fPositionSource;

	int32 fDeviceId;
	std::atomic<int32> fRecordingSerial;
	std::atomic<bool> fRecording;
	std::atomic<bool> fRestartAtFirstEvent;
	int32 fRecordCapacity;
	uint32* fRecordBuffer;
	std::atomic<int32> fRecordCount;
	std::atomic<uint32> fRecordStartTime;
	// The device frame of the recording's start; -1 while it has none.
	std::atomic<int64> fRecordStartFrame;
	std::atomic<int32> fSilenceTimeout;
	std::atomic<int32> fNoInputTimeout;
	std::atomic<uint32> fLastEventTime;
	pthread_t fRecordTimer;
	bool fRecordTimerRunning;
	std::atomic<int32> fHeldNoteCount;
	std::atomic<PLooper*> fTargetLooper;
	// Pass marks: written by MarkRecordingPass (one writer at a time, under fMarking), read by
	// the target; the timer thread posts when the write index passed the one it told of.
	uint32 fPassMarks[kMidiPassMarks];
	int64 fPassFrames[kMidiPassMarks];
	uint32 fPassSerials[kMidiPassMarks];
	std::atomic<uint32> fPassWrite;
	std::atomic<uint32> fPassRead;
	std::atomic<uint32> fPassTold;
	std::atomic<bool> fMarking;
	std::atomic<int32> fRecordMode;
	mutable PlatMutex fRecordLock;

	uint32 fSyncInfo[2];
	uint32 fSyncParameters[3];
	// Guards the listener table; an input thread calls the listeners from a copy, outside it.
	PlatMutex fListenerLock;
	int32 fListenerCount;
	Listener fListeners[kMaxMidiInputListeners];
	std::atomic<bool> fQuit;
	std::unique_ptr<EventScheduler> fScheduler;
	uint8 fTrailingArea[512];
};

// The armed track whose instrument plays MIDI input (null: none), and the instrument that plays
// it when no track is armed. Held notes are released on the old target first.
void SetMidiInputTarget(Track* track, void* unused, Instrument* defaultInstrument);
// Replaces the default instrument, also by none (its owner is going away).
void SetMidiInputDefaultInstrument(Instrument* instrument);
// No instrument plays MIDI input any more, and no input thread is still playing through to one
// when this returns: the owner of the target and the default instrument may delete them.
void ReleaseMidiInputInstruments();
// The target instrument and its zero-based channel, else the default instrument and channel 0.
Instrument* GetMidiInputTarget(int32* channel);
