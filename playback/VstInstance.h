// One loaded VST 2 instrument: the library, its effect record, its two event lists, its state
// block and its listeners.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "composition/EventBuffer.h"
#include "framework/PList.h"
#include "framework/PLocker.h"
#include "framework/PSharedLibrary.h"
#include "framework/PTypes.h"
#include "playback/VstInterface.h"

class PLooper;
class PlatEditorWindow;
class UIAudioPeakView;

// Load flags of the constructor.
enum : uint32 {
	kVstLoadInstrument = 0x01,
	kVstLoadEffect = 0x02,
	kVstLoadNoEditor = 0x80,
	// The library is left unloaded: the instance stands in for the plug-in as a failed one
	// does, keeps the state it is given for the song and plays silence.
	kVstLoadWithheld = 0x100,
};

// Load status.
enum : int32 {
	kVstStatusLoaded = 0,
	kVstStatusMissing = -1,  // no library, entry point, effect record or magic
	kVstStatusCrashed = -2,  // the entry point raised a fault
	kVstStatusIsInstrument = -3,
	kVstStatusIsEffect = -4,
};

// What a plug-in did in a call that made the host stop calling it.
enum : int32 {
	kVstFailureNone = 0,
	kVstFailureCrashed,
	kVstFailureAborted,
	kVstFailureHung,
	// Never loaded (kVstLoadWithheld); never reported as a failure.
	kVstFailureWithheld,
};

// How long a call into a plug-in may take before it is abandoned: the audio call a few periods
// of its block, but never less than the least; an ordinary request a few seconds; opening the
// plug-in, its editor or its state longer.
constexpr int32 kVstAudioCallPeriods = 4;
constexpr int64 kVstAudioCallLeastMicroseconds = 80000;
constexpr int64 kVstCallBoundMicroseconds = 3000000;
constexpr int64 kVstLongCallBoundMicroseconds = 10000000;
// The text of a failure ("amsynth stopped responding in its audio call").
constexpr size_t kVstFailureTextSize = 320;

// Frames one processing call may pass; the zero input and the discard output hold that many.
constexpr int32 kVstMaxBlockFrames = 22000;
// Events one instance receives per block; later ones wait for the next block.
constexpr int32 kVstMaxBlockEvents = 500;
// Events the song player can hand one instance for one block.
constexpr int32 kVstBlockListCapacity = 2048;
// Input and output pointers the renderer's arrays hold; a plug-in with more channels than that
// is not processed.
constexpr int32 kVstOutputPointers = 128;

constexpr size_t kVstNameSize = 256;
constexpr size_t kVstFileNameSize = 260;
// A state record: value, name, padding.
constexpr int32 kVstStateRecordSize = 40;
constexpr int32 kVstStateNameOffset = 4;
// Longest parameter name a record carries, and the program record's longest name.
constexpr int32 kVstStateParamNameLength = 31;
constexpr int32 kVstStateProgramNameLength = 35;

// 'IHrm': a plug-in family that must not be sent the close request.
constexpr int32 kVstUniqueIdNoClose = (int32)FourCC('I', 'H', 'r', 'm');

// The renderer's event storage: preallocated once, reused for every instance of every block.
struct VstEventPool {
	VstEventBlock<kVstMaxBlockEvents> block;
	VstMidiEvent records[kVstMaxBlockEvents];
};

class VstInstance {
public:
	// Loads and opens the plug-in; Status tells the outcome. Runs on the host's GUI thread.
	VstInstance(const char* libraryPath, uint32 loadFlags);
	// Closes the plug-in; its library stays loaded for the rest of the process. Runs on the
	// host's GUI thread, after the editor window is gone.
	~VstInstance();

	VstInstance(const VstInstance&) = delete;
	VstInstance& operator=(const VstInstance&) = delete;

	// Identity
	const char* Name() const { return fFileName; }
	const char* EffectName() const { return fEffectName; }
	const char* Vendor() const { return fVendor; }
	const char* Product() const { return fProduct; }
	int32 Status() const { return fStatus; }
	bool IsLoadedInstrument() const { return fIsInstrument && fStatus == kVstStatusLoaded; }
	int32 UniqueID() const { return fUniqueID; }
	int32 PluginVersion() const { return fPluginVersion; }
	int32 VstVersion() const { return fVstVersion; }
	int32 Flags() const { return fFlags; }
	int32 CountInputs() const { return fNumInputs; }
	int32 CountOutputs() const { return fNumOutputs; }
	int32 InitialDelay() const { return fInitialDelay; }
	bool HasEditor() const { return fHasEditor; }
	bool UsesMidiProgramNames() const { return fUsesMidiProgramNames; }
	AEffect* Effect() const { return fEffect; }

	// Programs and parameters
	int32 CountParameters() const { return fNumParams; }
	// At least 1.
	int32 CountPrograms() const { return fNumPrograms > 1 ? fNumPrograms : 1; }
	// The buffer holds kVstNameSize bytes.
	int32 GetProgram(char* name = nullptr);
	void SetProgram(int32 program);
	int32 CurrentProgram() const { return fCurrentProgram; }
	void GetProgramNameIndexed(int32 program, char* name);
	// The category path holds kVstNameSize bytes.
	bool GetMidiProgramName(int32 program, int32 channel, MidiProgramName* record,
		char* categoryPath);
	// Queues controller 0, controller 32 and a program change for the next block, on the
	// zero-based channel.
	void SendBankProgram(int32 program, int32 bankMSB, int32 bankLSB, int32 channel);
	// Each buffer holds kVstNameSize bytes; null buffers are skipped.
	float GetParameterInfo(int32 index, char* name, char* label, char* display);
	void SetParameterByName(const char* name, float value, int32 hint);

	// State. The block stays the instance's (or the plug-in's) until the next call; copy it at
	// once. The size in bytes, 0 when there is no state.
	int32 GetState(void** block);
	// P_BAD_VALUE for a block of no usable size; records whose names the plug-in does not
	// know are skipped.
	status_t SetState(const void* block, int32 size);

	// Editor
	int32 OpenEditor();
	bool HasEditorWindow() const { return fEditorWindow.load() != nullptr; }
	PlatEditorWindow* EditorWindow() const { return fEditorWindow.load(); }
	void SetEditorTitle(const char* title);
	const char* EditorTitle() const { return fEditorTitle; }

	// Listeners receive 'VstP' and 'VstC'. The windows add and remove them while the GUI thread
	// and the plug-in's callbacks notify them: the list is changed and read under its own lock.
	void AddListener(PLooper* looper, void* cookie);
	// A null looper removes every pair.
	void RemoveListener(PLooper* looper, void* cookie);
	int32 CountListeners() const { return fListenerCount.load(std::memory_order_relaxed); }
	// Posts a copy of the message to each listener, with "cookie" set to its cookie; the posts
	// are made outside the lock, since a full queue makes a post wait for its window. A
	// real-time thread skips what it finds locked rather than wait.
	void NotifyListeners(uint32 what, bool withCookie);

	// Processing
	void SetSampleRateAndBlockSize(int32 sampleRate, int32 blockSize);
	float SampleRate() const { return fSampleRate; }
	int32 BlockSize() const { return fBlockSize; }
	void Resume();
	void Suspend();
	// A failed instance counts as suspended: the engine renders nothing of it and may go idle.
	bool IsResumed() const { return fResumed.load(std::memory_order_relaxed) && !HasFailed(); }
	intptr_t ProcessEvents(VstEvents* events);
	// The output array holds kVstOutputPointers entries; outputs 2 and up are pointed at the
	// instance's discard buffer, every input at its zero buffer. Render thread.
	void ProcessReplacing(float** inputs, float** outputs, int32 frames);
	void SetTimeInfoCallback(VstTimeInfoCallback callback) { fTimeInfoCallback = callback; }
	VstTimeInfoCallback TimeInfoCallback() const { return fTimeInfoCallback; }
	VstTimeInfo* TimeInfo() { return &fTimeInfo; }

	// Event lists. The block list holds the events of the block being rendered (render thread
	// only); the timed list holds events at absolute device sample times, 0 meaning the next
	// block, and is guarded by the event lock.
	EventBuffer* BlockList() { return &fBlockList; }
	EventBuffer* TimedList() { return &fTimedList; }
	PLocker* EventLock() { return &fEventLock; }
	// Adds one event to the timed list under the event lock; false when the lock is gone.
	bool AddTimedEvent(uint64 time, uint8 kind, uint8 value, uint8 key, uint8 channel);
	// Turns the due timed events and the block list into the pool's event block: at most
	// kVstMaxBlockEvents, the rest stays for the next block. The count of events. Render thread.
	int32 DrainEvents(VstEventPool* pool, uint64 blockStart, int32 frames);
	// DrainEvents, ProcessEvents when there is any, then ProcessReplacing. Render thread.
	void RenderBlock(VstEventPool* pool, uint64 blockStart, float** inputs, float** outputs,
		int32 frames);

	// Mixer
	float OutputGain() const { return fOutputGain.load(std::memory_order_relaxed); }
	void SetOutputGain(float gain) { fOutputGain.store(gain, std::memory_order_relaxed); }
	// Raised by the renderer, read and reset by the meter thread; single words, no lock.
	std::atomic<float> fPeakLeft;
	std::atomic<float> fPeakRight;
	UIAudioPeakView* MeterView() const { return fMeterView; }
	void SetMeterView(UIAudioPeakView* view) { fMeterView = view; }

	// Owners
	int32 ChunkId() const { return fChunkId; }
	void SetChunkId(int32 id) { fChunkId = id; }
	bool IsRestored() const { return fRestored; }
	void SetRestored(bool restored) { fRestored = restored; }
	// The state a composition file restored, kept until the first track it binds to has
	// selected its program: a program change resets a plug-in's parameters, so the state is
	// applied again after it (ApplyKeptState). Editor threads.
	void KeepRestoredState(const void* block, int32 size);
	// Selects the program, then sets the kept state again and forgets it; false (nothing done)
	// when none is kept.
	bool ApplyKeptState(int32 program);

	// Parameter changes the plug-in reports of itself (its editor, audioMasterAutomate), which
	// the song's version must take up. Noted from the host callback on whatever thread the
	// plug-in calls from, without a lock or an allocation; a report from inside the program's
	// own call into the plug-in (its audio call, a state, program or parameter the program
	// sets) is the plug-in following the program and is not noted. Taken by the host's timer
	// thread, which hands the change on to the application.
	void NoteParameterChange();
	// True once after one or more noted changes.
	bool TakeParameterChange();
	// Changes noted of any instance so far; lets the timer thread skip looking while it stays
	// the same.
	static int32 CountParameterChanges();

	// Failure. Every call into the plug-in is guarded: one that faults, aborts or does not
	// return within its bound marks the instance failed, and it is never called again (its
	// calls answer 0, its audio is silence, its state is the last good one). Any thread.
	int32 Failure() const { return fFailure.load(std::memory_order_acquire); }
	bool HasFailed() const { return Failure() != kVstFailureNone; }
	// "amsynth stopped responding in its audio call"; empty while the instance works.
	void DescribeFailure(char* text, size_t size) const;
	// True for the first caller after the instance failed: that one tells the user.
	bool TakeFailureReport();
	// Failures of any instance so far; lets a watcher skip looking while it stays the same.
	static int32 CountFailures();

	// Host side: every dispatcher call goes through here.
	intptr_t Dispatch(int32 opcode, int32 index = 0, intptr_t value = 0, void* ptr = nullptr,
		float opt = 0.0f);
	// Set while an entry point runs; the host callback serves calls without an effect with it.
	static VstInstance* LoadingInstance();
	// The host callback binds the first effect a loading plug-in names.
	void BindEffect(AEffect* effect);

private:
	friend class VstHost;

	struct Listener {
		PLooper* looper;
		void* cookie;
	};

	// Marks the calling thread as inside one of the program's own calls into a plug-in for its
	// lifetime: parameter changes reported meanwhile are not noted.
	struct OwnCall {
		OwnCall();
		~OwnCall();
		OwnCall(const OwnCall&) = delete;
		OwnCall& operator=(const OwnCall&) = delete;
	};

	void _Load(const char* libraryPath, uint32 loadFlags);
	void _CloseRefused();
	void _ReadNames();
	void _ProbeMidiProgramNames();
	void _OpenEditorWindow();
	void _OpenPluginEditor();
	void _SetMidiBytes(VstMidiEvent* record, const TrackEvent& event, bool blockList) const;
	// The outcome of a guarded call, any thread: a failure marks the instance. What names the
	// call ("its audio call"); a static text.
	bool _Survived(int outcome, const char* what);
	void _RenderGuarded(VstEvents* events, float** inputs, float** outputs, int32 frames);
	void _KeepGoodState(const void* block, int32 size);

	EventBuffer fBlockList;
	EventBuffer fTimedList;
	PLocker fEventLock;
	int32 fVstVersion;
	int32 fNumPrograms;
	int32 fNumParams;
	int32 fNumInputs;
	int32 fNumOutputs;
	intptr_t fReserved1;
	intptr_t fReserved2;
	int32 fInitialDelay;
	void* fObject;
	void* fUser;
	int32 fUniqueID;
	int32 fPluginVersion;
	int32 fFlags;
	bool fIsInstrument;
	bool fHasEditor;
	bool fUsesMidiProgramNames;
	bool fProgramsAreChunks;
	char fEffectName[kVstNameSize];
	char fVendor[kVstNameSize];
	char fProduct[kVstNameSize];
	int32 fBlockSize;
	float fSampleRate;
	int32 fCurrentProgram;
	// Written by whoever prepares or stops the plug-in, read by the render thread.
	std::atomic<bool> fResumed;
	char fFileName[kVstFileNameSize];
	UIAudioPeakView* fMeterView;
	std::atomic<float> fOutputGain;
	VstTimeInfoCallback fTimeInfoCallback;
	VstTimeInfo fTimeInfo;
	int32 fStatus;
	PSharedLibrary fLibrary;
	// Made and destroyed on the GUI thread, looked at from others.
	std::atomic<PlatEditorWindow*> fEditorWindow;
	// The plug-in's editor lives inside the window from its first showing (GUI thread only).
	bool fPluginEditorOpen;
	AEffect* fEffect;
	PLocker fListenerLock;
	PList fListeners;
	std::atomic<int32> fListenerCount{0};
	char fEditorTitle[kVstNameSize];
	void* fOwnerTrack;
	int32 fChunkId;
	bool fRestored;

	std::atomic<int32> fFailure{kVstFailureNone};
	std::atomic<const char*> fFailedCall{nullptr};
	std::atomic<bool> fFailureReported{false};
	std::atomic<bool> fParameterChanged{false};
	// The last state read from the plug-in or given to it, handed out once it has failed.
	std::unique_ptr<uint8[]> fGoodState;
	int32 fGoodStateSize = 0;

	// The parameter-record block GetState hands out.
	uint8* fStateBlock;
	std::unique_ptr<uint8[]> fKeptState;
	int32 fKeptStateSize = 0;
	// Every input reads this; outputs past the first two write into the discard buffer.
	float* fZeroBuffer;
	float* fDiscardBuffer;
};
