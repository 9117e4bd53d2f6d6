// The audio engine: the output device and its clock, the "AudioRenderer" thread, the audio-source
// list, the block processors (synthesizer, plug-ins), the master gain with its peaks and the
// output frame FIFO.
#pragma once

#include <atomic>
#include <memory>

#include "framework/PList.h"
#include "framework/PTypes.h"

#include "AsioHost.h"
#include "AudioBlockProcessor.h"
#include "AudioSource.h"
#include "BlockSerial.h"
#include "RenderLock.h"

class ClockedDevice;
class Composition;
class CSoundOut;
class FrameRingBuffer;
class Instrument;
class PlacedPhrase;
class Track;
class VstInstance;
class PLooper;
class PThread;
class PlatRealtimeSignal;

// Output APIs (the output API field).
enum {
	kOutputApiNone = -1,      // nothing chosen yet
	kOutputApiDisabled = -2,  // "Audio Disabled": the engine's own clock, output dropped
	kOutputApiDriver = -3,    // the driver path: JACK (settings may still say "ASIO")
	kOutputApiWave = -4,      // wave output: ALSA PCM (settings may still say "Windows MME")
};

// Names of the output APIs as shown and stored; the old names select the same paths.
extern const char* const kDriverApiName;     // "JACK"
extern const char* const kWaveApiName;       // "ALSA"
extern const char* const kOldDriverApiName;  // "ASIO"
extern const char* const kOldWaveApiName;    // "Windows MME"

// The time information plug-ins ask for, from source 0 (the song player) at the device clock.
struct EngineTimeInfo {
	double samplePosition = 0.0;  // song sample time
	double sampleRate = 0.0;
	double ppqPosition = 0.0;  // quarter notes: tick ÷ 256
	double tempo = 120.0;
	int32 numerator = 4;
	int32 denominator = 4;
	bool tempoValid = true;
	bool timeSignatureValid = true;
	bool ppqValid = false;
	bool playing = false;
	bool playStateChanged = false;
};

class AudioRenderer {
public:
	// Called with the engine at the end of its construction (created true) and at the start of
	// its destruction (false), on the thread that makes or deletes it: where the MIDI scheduler
	// attaches to the device clock and lets go of it.
	typedef void (*EngineHook)(AudioRenderer* engine, bool created);
	static void SetEngineHook(EngineHook hook);

	// Sizes fixed at construction; nothing on the render path allocates.
	static constexpr int32 kMaxBlockFrames = 192000;
	static constexpr int32 kFifoFrames = 128000;
	static constexpr int32 kFifoMaxFrames = 256000;
	static constexpr int32 kMaxBlockProcessors = 16;
	// Sources the render thread calls; AddSource adds no more.
	static constexpr int32 kMaxSources = 256;
	static constexpr int32 kDefaultSampleRate = 48000;
	static constexpr int32 kDefaultBlockFrames = 480;
	// Texts of DeviceText and the device lists.
	static constexpr int32 kDriverNameSize = 128;
	static constexpr int32 kWaveDeviceNameSize = 132;

	// Any thread (the editor window at start-up). Becomes the process's engine and starts the
	// render thread; no device is open and no block is rendered until OpenDevice.
	AudioRenderer();
	// Stops the device and the render thread; sources still in the list are not deleted.
	~AudioRenderer();

	AudioRenderer(const AudioRenderer&) = delete;
	AudioRenderer& operator=(const AudioRenderer&) = delete;

	// The process's engine, null when none exists. Any thread.
	static AudioRenderer* Engine();

	// --- Clock and state (any thread, no lock) ---
	// Frames handed to the output device so far: engine sample time.
	uint64 DeviceClock() const { return fDeviceClock.load(std::memory_order_acquire); }
	// The clock variable itself, for a reader that keeps a pointer (the MIDI scheduler).
	const std::atomic<uint64>* DeviceClockSource() const { return &fDeviceClock; }
	// The device's own frame (a JACK server's frame time) at which what is stamped with the
	// engine time is due, one device period late: a stamp falls due while the period it falls
	// in plays, and goes out in the next at its place within the period. False while the device
	// keeps no such frame clock. Any thread.
	bool DeviceFrameOf(uint64 engineTime, uint64* frame) const;
	// The device's period in frames, as its last callback had it; 0 while the device keeps no
	// frame clock. Any thread.
	int32 DevicePeriod() const
	{
		return fDeviceFramesKnown.load(std::memory_order_acquire)
			? fDevicePeriod.load(std::memory_order_relaxed)
			: 0;
	}
	// The monotonic clock's time (PlatMonotonicMicroseconds) of that device frame, from the last
	// device callback: when what the engine renders for engineTime is heard, as far as the MIDI
	// ports share the device's frames. False while the device keeps no frame clock. Any thread,
	// the render thread included (no lock, no wait).
	bool HeardMicroseconds(uint64 engineTime, int64* micros) const;
	// The engine time of the first block a change made now sounds in: on the render thread the
	// block it renders, elsewhere the next one.
	uint64 UpcomingBlockStart() const;
	// Engine sample time of the block rendered last.
	uint64 LastBlockStart() const { return fLastBlockStart.load(std::memory_order_acquire); }
	int32 SampleRate() const { return fSampleRate.load(std::memory_order_acquire); }
	int32 BlockFrames() const { return fBlockFrames.load(std::memory_order_acquire); }
	bool IsSuspended() const { return fSuspended.load(std::memory_order_acquire); }
	// While set the device outputs silence, the clock stands still and no block is asked for.
	void SetSuspended(bool suspended) { fSuspended.store(suspended, std::memory_order_release); }
	uint32 SyncValue() const { return fSyncWord; }
	bool IsDeviceOpen() const { return fDeviceOpen.load(std::memory_order_acquire); }
	int32 OutputApi() const { return fOutputApi.load(std::memory_order_acquire); }

	// --- Master gain and meters (any thread, no lock) ---
	// Kept within 0.0001 .. 2.0.
	void SetMasterGain(float gain);
	float MasterGain() const { return fMasterGain.load(std::memory_order_acquire); }
	// Largest sample value (signed) written to the FIFO since the last reset; the mixer's meter
	// thread reads and resets them.
	float PeakLeft() const { return fPeakLeft.load(std::memory_order_relaxed); }
	float PeakRight() const { return fPeakRight.load(std::memory_order_relaxed); }
	void ResetPeaks();
	// The meter thread's sleep while nothing sounds: returns once a block the engine renders is
	// not silent (the render thread signals it, without waiting) or WakeMeters is called; at
	// once when a peak is already there or stillIdle, asked once the sleep counts as begun (so
	// that a WakeMeters after it ends the sleep), says there is other work.
	void SleepUntilSound(bool (*stillIdle)());
	void WakeMeters();

	// --- Sources (any thread except the render thread; each takes the renderer lock) ---
	// The render thread never takes the renderer lock: it plays the source list and the
	// processors as they were last handed over to it whole (one atomic swap each), and the
	// thread that changed them frees the old ones once the render thread has let go of them.
	// So a change waits at most for the block being rendered, and the render thread for nothing.
	// Appends and gives the id; returns the source, also when the lock could not be taken or
	// the list is full (then it was not added).
	AudioSource* AddSource(AudioSource* source, uintptr_t id = 0);
	AudioSource* AddSource(AudioSource* source, const void* key)
	{
		return AddSource(source, (uintptr_t)key);
	}
	// Takes the source off the list; it is not deleted, and no block calls it once this returns.
	void RemoveSource(AudioSource* source);
	// Source 0 (the song player) is read without the lock; other indices take it.
	AudioSource* SourceAt(int32 index);
	// Without the lock.
	int32 CountSources() const { return fSourceCount.load(std::memory_order_acquire); }
	AudioSource* FindSource(uintptr_t id);
	AudioSource* FindSource(const void* key) { return FindSource((uintptr_t)key); }
	// AudioSource::StopPlaying on that source, when it exists.
	void StopSource(int32 index);
	// AudioSource::StopPlaying on the first source of that id that has not finished, under the
	// renderer lock (so that the engine cannot delete it meanwhile); true when there was one. A
	// pointer from FindSource is not safe to use once the lock is let go: the engine may delete
	// a finished source at any time.
	bool StopSourceWithId(uintptr_t id);
	bool StopSourceWithId(const void* key) { return StopSourceWithId((uintptr_t)key); }
	// AudioSource::StopPlaying, then AudioSource::SwitchComposition. A song player's new
	// composition is regenerated by its CompositionChanged, which the caller runs afterwards.
	void SwitchSourceComposition(int32 index, Composition* composition);
	// Empties the list; the sources are not deleted, and no block calls them once this returns.
	void ClearSources();
	// Source 0's position at the current device clock; false without a source 0 or position.
	bool GetSongPosition(AudioSourcePosition* position);
	// Any thread (plug-ins ask from the render thread): tempo and time signature always, the
	// song position and transport from source 0 when it has one; with wantPpq the quarter-note
	// position is valid (0 without a source).
	void GetTimeInfo(bool wantPpq, EngineTimeInfo* info);

	// --- Block processors (any thread except the render thread; under the renderer lock) ---
	// At most kMaxBlockProcessors; P_BAD_VALUE for null or a full table, P_ERROR when the lock
	// could not be taken. A processor is called until it is removed (no block calls it once
	// RemoveBlockProcessor returns); remove it before deleting it.
	status_t AddBlockProcessor(AudioBlockProcessor* processor, int32 stage);
	void RemoveBlockProcessor(AudioBlockProcessor* processor);

	// The renderer lock: serialises the changes of the source list and the processors and keeps
	// the engine from deleting a finished source while it is held; the render thread never takes
	// it. Lock order: "songlock" before it, the plug-in host's instance-list lock and instance
	// event locks after.
	RenderLock& RendererLock() { return fLock; }

	// Whether the render thread runs at real-time priority (the system may refuse it to users
	// without the right to it).
	bool HasRealtimePriority() const;
	// Any thread: something may sound from the next block on (a live note, a plug-in event),
	// and events wait until the engine time until (0: none later): an idle engine renders
	// again, and keeps rendering until then.
	void NoteActivity(uint64 until = 0);

	// --- Device callbacks (the device's thread; never lock, allocate or block) ---
	// The driver path: fills outputs[0] (left) and outputs[1] (right); the rest are left alone.
	void AsioCallback(float** inputs, float** outputs, int32 inputCount, int32 outputCount,
		int32 frames, int64 samplePosition);
	// The wave-output path: frames interleaved stereo 16-bit frames.
	void MmeCallback(int16* buffer, int32 frames);
	// Plain float channels; null channels drop the frames (the own clock of "Audio Disabled").
	void DeviceCallback(float* left, float* right, int32 frames);
	// The latency trim of one device buffer of frames frames that finds fill frames in the FIFO:
	// at 10 buffers or more one buffer is dropped once the counter passes 2, at 3 or more once it
	// passes 20; below 3 buffers the counter stays. Answers the frames to drop.
	static int32 LatencyTrim(int32* trimCounter, int32 fill, int32 frames);
	// The same as a ClockedDevice fill function; cookie is the engine.
	static void ClockedDeviceFill(void* engine, float* left, float* right, int32 frames);

	// Any thread but the render thread, only while no device runs (and so no block is asked
	// for): renders one block of frames frames at the device clock, exactly as the render thread
	// would, into destination (frames interleaved stereo floats) instead of the FIFO, and moves
	// the clock on. For offline rendering, tests and measurements. P_ERROR while a device runs.
	[[nodiscard]] status_t RenderOffline(float* destination, int32 frames);
	// Rendering into a file while a device stays open (any thread but the render thread; one
	// at a time): the device is suspended (silence, its clock stands still, it asks for no
	// block), any block it asked for before is let finish, and RenderOffline runs until
	// EndOfflineRendering resumes the device.
	void BeginOfflineRendering();
	void EndOfflineRendering();
	bool IsRenderingOffline() const { return fOffline.load(std::memory_order_acquire); }

	// --- Statistics (any thread) ---
	int32 Underruns() const { return fUnderruns.load(std::memory_order_relaxed); }
	int32 MissingFrames() const { return fMissingFrames.load(std::memory_order_relaxed); }
	int32 LargestFill() const { return fLargestFill.load(std::memory_order_relaxed); }
	// The longest time, in microseconds, from a device's request to the block it asked for in the
	// FIFO (the render thread's wake-up included; the period is its budget), or, on the driver
	// path, the longest block the device's thread rendered.
	int64 LongestAnswer() const { return fLongestAnswer.load(std::memory_order_relaxed); }
	// Blocks the driver path's device thread rendered itself, in its period.
	int64 DirectBlocks() const { return fDirectBlocks.load(std::memory_order_relaxed); }
	int32 TrimCounter() const { return fTrimCounter.load(std::memory_order_relaxed); }
	int32 TrimmedBuffers() const { return fTrimmedBuffers.load(std::memory_order_relaxed); }
	// Blocks rendered; blocks written as plain silence because nothing sounded (no source
	// active, the instruments quiet: the engine idles); blocks dropped because the FIFO was full.
	int64 RenderedBlocks() const { return fRenderedBlocks.load(std::memory_order_relaxed); }
	int64 IdleBlocks() const { return fIdleBlocks.load(std::memory_order_relaxed); }
	int64 DroppedBlocks() const { return fDroppedBlocks.load(std::memory_order_relaxed); }
	void ResetStatistics();
	// Device requests not yet answered by a block (one always stays pending).
	int32 PendingRequests() const { return fPendingRequests.load(std::memory_order_acquire); }
	FrameRingBuffer* OutputFifo() const { return fFifo.get(); }

	// --- Device selection (the editor's or the application's looper thread; no lock) ---
	// Starts the driver layer; its notices 2011 (reset request), 2012 (buffer size change) and
	// 2013 (sample rate change) are posted to noticeTarget as messages of those what codes.
	void InitAsio(PLooper* noticeTarget);
	// Lists the JACK server afresh (one that came back since it went away), while no driver is
	// open; true when one is listed.
	bool RefreshDrivers();
	int32 ApiCount() const;
	// "JACK" (only when a driver is available) and "ALSA"; null for other indices.
	const char* ApiName(int32 apiIndex) const;
	bool IsApiIndexValid(int32 apiIndex, int32 deviceIndex) const;
	int32 ApiDeviceCount(int32 apiIndex);
	// The stable name of a device (its key in the settings); null out of range.
	const char* ApiDeviceName(int32 apiIndex, int32 deviceIndex);
	// 0, or -1 when the API or device is unknown or could not be opened (LastError says why);
	// an unknown API leaves the current device as it was, a failed open leaves the engine
	// "Audio Disabled" on its own clock. Rate 0 or out of range means the device's own or 48000,
	// milliseconds 0 the default length.
	[[nodiscard]] status_t OpenDevice(const char* apiName, const char* deviceName, int32 sampleRate,
		int32 milliseconds, int32 channelPair, bool start);
	// "Audio Disabled": output API value (-2), rate and milliseconds settle the block length;
	// the engine runs on its own clock. 0.
	status_t Configure(int32 outputApi, int32 sampleRate, int32 milliseconds, bool start);
	// Re-opens the running driver with a rate and a buffer length (0: the driver's own).
	void ResetAsio(int32 sampleRate, int32 milliseconds);
	// -1 without an open device; streams the driver.
	[[nodiscard]] status_t StartDevice();
	// Stops the output; the device-open flag is left as it is (StartDevice can stream again).
	void CloseDevice();
	status_t OpenControlPanel();
	// The API and device texts to show ("Default API"/"Default Device" before any choice,
	// "Audio Disabled" twice when disabled). The texts stay valid until the device changes.
	void DeviceText(const char** apiText, const char** deviceText) const;
	bool IsNotAsio() const { return OutputApi() != kOutputApiDriver; }
	int32 BufferFrames() const { return fBufferFrames; }
	// From the setting "previousASIObuffersize".
	void SetBufferFrames(int32 frames) { fBufferFrames = frames; }
	bool IsAsioAvailable() const { return fAsioAvailable; }
	// What the editor shows when OpenDevice fails, with LastError for %s.
	static constexpr const char* kDeviceErrorFormat = "Error When Setting Audio Device:\n%s\n";
	// The reason of the last failed OpenDevice, "" when none.
	const char* LastError() const { return fLastError; }

	// --- Live instrument dispatch and previews (AudioRendererLive.cpp; any thread) ---
	// Into a plug-in's timed list at time 0 (the start of the next block), under its event lock;
	// nothing when the lock cannot be taken or no plug-in event service is installed.
	static void VstNoteOn(VstInstance* instance, int32 channel, int32 key, int32 velocity);
	static void VstNoteOff(VstInstance* instance, int32 channel, int32 key, int32 velocity);
	static void VstController(VstInstance* instance, int32 channel, int32 controller, int32 value);
	static void VstPitchBend(VstInstance* instance, int32 channel, int32 value);
	static void VstChannelPressure(VstInstance* instance, int32 channel, int32 value);
	static void VstBankProgram(VstInstance* instance, int32 channel, int32 program, int32 bankMSB,
		int32 bankLSB);
	// Re-bases every instrument's timed queue at now; program changes to the MIDI tracks.
	void ResetInstrumentQueues(Composition* composition);
	void ResetInstrument(Instrument* instrument, int32 channel);
	// Channels are 1-16. A velocity of 0 plays 64, above 127 plays 127. The articulation word
	// holds a key-switch key (bits 24-31) and a controller (bits 8-15) with its value (bits
	// 0-7); 128 or more in a key or controller byte means none.
	void PreviewTrackNote(Track* track, int32 startTick, int32 lengthTicks, int32 key,
		int32 velocity, uint32 articulation);
	void PlayPreview(Track* track, int32 lengthTicks, int32 key, int32 velocity,
		uint32 articulation);
	// One channel message to the track's instrument on the track's channel, now (a controller
	// lane's value as its slider moves).
	void SendTrackMessage(Track* track, uint8 status, uint8 data1, uint8 data2);
	void PreviewNote(float tempo, Instrument* instrument, int32 channel, int32 startTick,
		int32 lengthTicks, int32 key, int32 velocity, uint32 articulation);
	// A note on now without its note off; StopPreviewNotes ends it.
	void StartPreviewNote(Instrument* instrument, int32 channel, int32 key, int32 velocity,
		uint32 articulation);
	void PreviewPhraseOnTrack(Track* track, PlacedPhrase* placement, bool unused);
	void StopTrackNotes(Track* track);
	// Controller 123 now; every later event queued for the instrument is dropped.
	void StopInstrumentNotes(Instrument* instrument, int32 channel);
	void StopPreviewNotes(Instrument* instrument, int32 channel);
	void StopCompositionNotes(Composition* composition);
	// Controllers 123 and 120 on every instrument and MIDI channel; later events dropped.
	void AllSoundOff(Composition* composition);
	// Frames from now at the tempo (beats per minute; 120 when not above 0) for the ticks.
	uint64 PreviewTime(uint64 now, float tempo, int32 ticks) const;

	// The driver layer, for the settings page (channel counts and names).
	AsioHost* DriverHost() const { return fAsioHost.get(); }

private:
	struct ProcessorSlot {
		AudioBlockProcessor* processor;
		int32 stage;
	};
	// What the render thread reads: made under the renderer lock, never changed once handed
	// over.
	struct SourceList {
		int32 count;
		AudioSource* sources[kMaxSources];
	};
	struct ProcessorList {
		int32 count;
		ProcessorSlot slots[kMaxBlockProcessors];
	};

	static int32 _ThreadMain(void* engine);
	static int32 _ReaperMain(void* engine);
	bool _WaitForRequest();
	// One thread renders at a time: the render thread, or the device's thread of the driver
	// path, which renders its blocks itself. Never waits.
	bool _TakeRenderTurn();
	void _GiveRenderTurn();
	void _DeviceFrames(float* left, float* right, int32 frames, bool renderHere);
	bool _RenderBlockAt(uint64 blockStart, int32 frames, bool silenceToFifo);
	void _RenderOneBlock();
	// Render thread (or an offline render): the block into the mix buffer; false, with the mix
	// untouched, when nothing would sound in it and quiet is allowed.
	bool _MixBlock(uint64 blockStart, int32 frames, bool allowQuiet);
	bool _IsQuiet(uint64 blockStart, const SourceList* sources, const ProcessorList* processors);
	void _ApplyGainAndMeters(int32 frames);
	// Moves the clock on; with request, asks the render thread for a block.
	int32 _TakeDeviceFrames(int32 frames, bool request);
	// Renderer lock held: after every change of the source list or the processors; returns once
	// the render thread has let go of the lists replaced.
	void _SourcesChanged();
	void _ProcessorsChanged();
	// The helper thread: takes the finished sources off the list and deletes them, and prepares
	// the sources that asked for it.
	void _Tidy();
	// The last error: text followed by detail.
	void _SetError(const char* text, const char* detail = nullptr);

	// Device facets (AudioRendererDevices.cpp).
	void _CloseCurrentDevice();
	void _StartOwnClock();
	void _StopOwnClock();
	status_t _OpenDriver(int32 driverIndex, int32 sampleRate, int32 milliseconds, int32 channelPair,
		bool start, const char* driverName);
	status_t _OpenWave(const char* deviceName, int32 sampleRate, int32 milliseconds);
	void _Disable(int32 outputApi, int32 sampleRate, int32 milliseconds);
	void _DeviceChanged();
	static void _AsioProcess(void* engine, float** inputs, float** outputs, int32 inputCount,
		int32 outputCount, int32 frames, int64 samplePosition);
	static void _MmeFill(void* engine, int16* buffer, int32 frames);

	// Device state.
	std::atomic<bool> fDeviceOpen;
	std::atomic<bool> fSuspended;
	std::atomic<bool> fOffline;
	std::atomic<int32> fOutputApi;
	uint32 fSyncWord;
	bool fAsioAvailable;
	std::atomic<bool> fClosing;
	int32 fAsioDriverCount;
	PLooper* fNoticeTarget;
	int32 fAsioDriverIndex;
	int32 fBufferFrames;
	int32 fAsioSampleRate;
	char fAsioDriverName[kDriverNameSize];    // the driver opened last
	char fListedDriverName[kDriverNameSize];  // ApiDeviceName's answer
	std::unique_ptr<CSoundOut> fWaveOut;
	char fWaveDeviceName[kWaveDeviceNameSize];
	std::unique_ptr<AsioHost> fAsioHost;
	AsioProcessTarget fAsioTarget;
	std::unique_ptr<ClockedDevice> fOwnClock;
	char fLastError[256];

	// Clock and block.
	std::atomic<int32> fSampleRate;
	std::atomic<int32> fBlockFrames;
	std::atomic<uint64> fDeviceClock;
	// The device's frame clock less the engine's, and the device's period, from the last
	// device callback that told them.
	std::atomic<int64> fDeviceFrameOffset{0};
	std::atomic<int32> fDevicePeriod{0};
	std::atomic<bool> fDeviceFramesKnown{false};
	// The last device callback's frame and its time on the monotonic clock, written by the
	// device thread under a sequence count (odd while it writes) that readers check.
	std::atomic<uint32> fDeviceTimesSequence{0};
	std::atomic<int64> fDeviceCycleFrame{0};
	std::atomic<int64> fDeviceCycleMicros{0};
	std::atomic<uint32> fRenderThreadId{0};
	std::atomic<uint64> fLastBlockStart;
	std::unique_ptr<float[]> fMix;
	std::unique_ptr<float[]> fLeftScratch;
	std::unique_ptr<float[]> fRightScratch;
	std::atomic<float> fMasterGain;
	std::unique_ptr<FrameRingBuffer> fFifo;
	std::atomic<bool> fFlushFifo;

	// Statistics.
	std::atomic<int32> fUnderruns;
	std::atomic<int32> fMissingFrames;
	std::atomic<int32> fLargestFill;
	std::atomic<int64> fLongestAnswer;
	std::atomic<int64> fDirectBlocks;
	// When the device asked last (monotonic microseconds).
	std::atomic<int64> fRequestedAt;
	std::atomic<int32> fTrimCounter;
	std::atomic<int32> fTrimmedBuffers;
	std::atomic<int64> fRenderedBlocks;
	std::atomic<int64> fIdleBlocks;
	std::atomic<int64> fDroppedBlocks;

	// Sources and processors, guarded by fLock.
	PList fSources;
	// Copies of the list's first item and count, for readers without the lock.
	std::atomic<AudioSource*> fFirstSource;
	std::atomic<int32> fSourceCount;
	ProcessorSlot fProcessors[kMaxBlockProcessors];
	int32 fProcessorCount;
	RenderLock fLock;
	// Handed over to the render thread.
	std::atomic<SourceList*> fSourceList;
	std::atomic<ProcessorList*> fProcessorList;
	// Around every block of the render thread (or an offline render).
	BlockSerial fBlockSerial;
	// The render thread's: the sources it skipped in the block (finished before it began).
	bool fSkipped[kMaxSources];
	// Whether the engine idles, and for how many rendered frames the output was silent; the
	// activity it saw last (its own and the processors').
	bool fQuiet;
	int64 fSilentFrames;
	uint64 fSeenActivity;
	std::atomic<uint32> fActivity;
	std::atomic<uint64> fBusyUntil;

	// The helper thread ("AudioReaper"), woken by the render thread.
	std::unique_ptr<PlatRealtimeSignal> fReaperSignal;
	std::unique_ptr<PThread> fReaper;

	// The render thread.
	std::atomic<bool> fQuit;
	std::atomic<int32> fPendingRequests;
	std::atomic<bool> fRenderTurn;
	std::unique_ptr<PlatRealtimeSignal> fRequestSignal;
	std::unique_ptr<PThread> fThread;

	std::atomic<float> fPeakLeft;
	std::atomic<float> fPeakRight;
	std::atomic<bool> fMetersAsleep{false};
	std::unique_ptr<PlatRealtimeSignal> fMeterWake;
};
