// The built-in SoundFont synthesizer over FluidSynth: loaded fonts with use counts, the user's
// bank list, preset walks, immediate and timed events, and block rendering in 64-frame slices.
// A font's samples are read as its presets are chosen, so memory holds only the presets in use.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/PList.h"
#include "framework/PThread.h"
#include "framework/PTypes.h"
#include "music/SoundSourceServices.h"
#include "platform/PlatMutex.h"

#include "AudioBlockProcessor.h"
#include "InstrumentOutputs.h"
#include "SynthEventQueue.h"

class PMessage;

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

// Debian's General MIDI SoundFont, the default instrument source.
constexpr const char* kDefaultGMSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int32 kSoundFontChannels = 32;
constexpr int32 kSynthSliceFrames = 64;
// A sample level below which the synthesizer's output counts as silence (-120 dB).
constexpr float kSilentLevel = 1e-6f;
constexpr int32 kInstrumentFileLimit = 262144;

// Progress of ScanAndGenerate: (files found, presets so far, cookie).
typedef void (*SoundFontProgressFunc)(int32 files, int32 presets, void* cookie);

class SoundFontManager :
	public SoundFontService,
	public SynthEventTarget,
	public AudioBlockProcessor,
	public SynthEventSink {
public:
	// The process-wide manager, made (and installed as the instrument layer's SoundFont
	// service) on the first call; later calls ignore the arguments. A gain or rate of 0 takes
	// the defaults (0.2, 48000 Hz).
	static SoundFontManager* Instance(float gain = 0.0f, bool reverb = false, bool chorus = false,
		const PMessage* settings = nullptr, int32 sampleRate = 0);

	// Reads the bank lists from the settings ("path", "name", "info"). cpuCores > 1 lets the
	// synthesizer render with worker threads of its own.
	SoundFontManager(float gain, bool reverb, bool chorus, const PMessage* settings,
		int32 sampleRate, int32 cpuCores = 1);
	~SoundFontManager() override;

	SoundFontManager(const SoundFontManager&) = delete;
	SoundFontManager& operator=(const SoundFontManager&) = delete;

	bool HasSynthesizer() const { return fSynth != nullptr; }

	// Settings
	status_t SetReverb(bool on);
	status_t SetChorus(bool on);
	status_t SetGain(float gain);
	// Re-creates the synthesizer at the rate and loads its fonts again; font ids, the channels'
	// programs and the queue's timing stay as they were.
	status_t SetSampleRate(int32 rate);
	int32 SampleRate() const { return fSampleRate; }
	// Re-creates the synthesizer with worker threads of its own when cores is above 1, as
	// SetSampleRate does.
	status_t SetCores(int32 cores);
	void SaveToPrefs(PMessage* settings) const;

	// Rendering into a file on several synthesizers side by side (any thread but the render
	// thread, while the engine renders no block: its device suspended). The channels are dealt
	// out over synths new synthesizers, each given the programs, controllers, pitch bends and
	// pressures its channels have now; a block renders them on threads of their own and sums
	// them. The reverb and chorus are linear, so the sum sounds as one synthesizer that started
	// from silence would (but that each has the voices of its own channels only). Meanwhile this
	// manager's synthesizer hears every event but the notes, so that after EndSideBySide it goes
	// on with the channels as the rendering left them. Below 2 nothing changes.
	status_t BeginSideBySide(int32 synths);
	void EndSideBySide();
	int32 SynthsSideBySide() const { return (int32)fSides.size(); }
	// How many BeginSideBySide is given for an export: the machine's cores, at most 8, unless
	// set.
	int32 ExportSynths() const { return fExportSynths; }
	void SetExportSynths(int32 synths) { fExportSynths = synths < 1 ? 1 : synths; }

	// Folders and banks
	int32 AddPath(const char* folder, bool onlyWhenAbsent) override;
	const char* PathAt(int32 index) override;
	int32 CountBanks() const { return fBankPaths.CountItems(); }
	const char* BankPathAt(int32 index) const;
	const char* BankNameAt(int32 index) const;
	const char* BankInfoAt(int32 index) const;
	void RemoveBank(const char* path);
	// Loads each bank's instrument file into the instrument database, then refreshes its views.
	void RegisterInstruments();

	// Fonts. Ids are the manager's own and survive a re-created synthesizer. A program's samples
	// are read from its font before SelectProgram returns (on the caller's thread, never the
	// render thread's), so the next note on the channel sounds. While fonts are read, the render
	// thread plays on what sounds and leaves the queued events for its next slice.
	int32 LoadBank(int32 folderIndex, const char* fileName) override;
	int32 LoadFont(const char* path);
	void UnloadFont(int32 fontId) override;
	int32 UseCount(int32 fontId) const;
	// The font's file name without folder; empty for an unknown id.
	void FontName(int32 fontId, char* name, int32 size) const;
	int32 CountPresets(int32 fontId);
	bool StartPresets(int32 fontId);
	// name holds at least 64 characters.
	bool NextPreset(int32 fontId, char* name, int32* program, int32* bank);
	// A bank below 0 selects bank 0.
	void SelectProgram(int32 fontId, int32 preset, int32 bank, int32 channel) override;
	// The program's start: from HoldBackLoading on, fonts are only registered and programs only
	// noted; LoadHeldBack reads them all (each font once) and ends the holding back. A preset walk
	// or a font name reads its font at once.
	void HoldBackLoading();
	void LoadHeldBack();
	bool IsHoldingBack() const { return fHoldingBack.load(); }

	// Immediate events (any thread)
	void NoteOn(int32 fontId, int32 channel, int32 key, int32 velocity);
	void NoteOff(int32 fontId, int32 channel, int32 key);
	void ControlChange(int32 fontId, int32 channel, int32 controller, int32 value) override;
	void PitchBend(int32 fontId, int32 channel, int32 value);
	void ChannelPressure(int32 fontId, int32 channel, int32 value);
	// Controller 123, then 120.
	void AllSoundOff(int32 channel) override;

	// Timed events, in engine sample time (only the low 32 bits count).
	bool QueueEvent(uint64 time, uint8 status, uint8 channel, uint8 data1, uint8 data2) override;
	bool PostEvent(uint64 time, uint8 status, uint8 channel, uint8 data1, uint8 data2) override;
	void DropEventsAfter(uint64 time) override { fQueue.DropAfter(time); }
	void ClearEventQueue() { fQueue.Clear(); }
	void SetEventTimeBase(uint64 time) override { fQueue.SetTimeBase(this, time); }
	SynthEventQueue* Queue() { return &fQueue; }

	// Render thread: writes the frames as interleaved float stereo over the buffer, draining the
	// queue before every 64-frame slice (but while a font or preset is read: the events wait for
	// the next slice after it). Silence while the synthesizer is being replaced.
	int32 Render(float* buffer, int32 frames);
	// The engine's synthesizer stage: lines the queue up with the block before any source
	// queues for it, then renders the block over the mix.
	void BeginBlock(const AudioBlock& block) override { fQueue.LineUp(this, block.start); }
	void ProcessBlock(AudioBlock& block) override { Render(block.mix, block.frames); }
	bool HasPendingEvents() const override { return fQueue.HasEntries(); }
	// Render thread: no voice left, not even a releasing one, and the output below the level
	// of silence for long enough that no effect's tail is still on its way (a reverb keeps a
	// floor far below that level, which an idle engine leaves out).
	bool IsSilent() override;
	// The queue's clock runs on through a block the engine did not render; the synthesizer's
	// own slices catch up at the next render, so that they fall where they would have.
	void SkipBlock(const AudioBlock& block) override
	{
		fQueue.LineUp(this, block.start);
		fFrames.fetch_add((uint64)block.frames, std::memory_order_relaxed);
		fSkippedFrames = (fSkippedFrames + (uint64)block.frames) % kSynthSliceFrames;
	}
	uint32 ActivitySerial() const override { return fActivity.load(std::memory_order_acquire); }
	// Raised by the render thread, read and reset by the mixer's meter thread.
	float PeakLeft() const { return fPeakLeft.load(std::memory_order_relaxed); }
	float PeakRight() const { return fPeakRight.load(std::memory_order_relaxed); }
	void ResetPeaks()
	{
		fPeakLeft.store(0.0f, std::memory_order_relaxed);
		fPeakRight.store(0.0f, std::memory_order_relaxed);
	}

	// SoundFont files and instrument files
	// Appends (new char[]) the full path of every SoundFont in the folder and depth levels below.
	void ScanFolder(PList* list, const char* folder, int32 depth);
	// The number of presets of all fonts found; the banks added go into the list (new char[]).
	int32 ScanAndGenerate(const char* folder, PList* added, SoundFontProgressFunc progress,
		void* cookie);
	int32 GenerateInstrumentFile(const char* path);
	// Into the instrument database's folder, or the folder given (tests).
	[[nodiscard]] status_t WriteInstrumentFile(int32 fontId, const char* path,
		const char* folder = nullptr);
	// The text WriteInstrumentFile writes; its length, or -1 past the size limit.
	int32 BuildInstrumentText(int32 fontId, const char* path, char* text, int32 size);

	// SynthEventTarget, for the queue's drain on the render thread.
	uint32 SampleCounter() const override
	{
		return (uint32)fFrames.load(std::memory_order_relaxed);
	}
	void PlayNoteOn(int32 channel, int32 key, int32 velocity) override;
	void PlayNoteOff(int32 channel, int32 key) override;
	void PlayControlChange(int32 channel, int32 controller, int32 value) override;
	void PlayAllSoundOff(int32 channel) override;
	void PlayPitchBend(int32 channel, int32 value) override;
	void PlayChannelPressure(int32 channel, int32 value) override;

private:
	struct LoadedFont;
	struct SideEvent {
		int32 offset;
		uint8 status;
		uint8 channel;
		uint8 data1;
		uint8 data2;
	};
	struct SideSynth {
		SoundFontManager* owner = nullptr;
		fluid_synth_t* synth = nullptr;
		// The manager's font IDs and the side's own, for the fonts read into it.
		std::vector<std::pair<int32, int32>> fonts;
		// The block's events, in the order they were drained, each at its slice's first frame.
		std::vector<SideEvent> events;
		std::unique_ptr<float[]> out;
		int32 capacity = 0;
		// Frames the engine skipped before the block, rendered into nothing first.
		uint64 skipped = 0;
		bool voices = false;
		// The round the thread rendered last; null thread for the first side, which the rendering
		// thread renders itself.
		uint64 round = 0;
		std::unique_ptr<PThread> thread;
	};
	struct ChannelProgram {
		int32 fFontId;
		int32 fPreset;
		int32 fBank;
		// Noted while loading was held back, or its font not yet read.
		bool fPending;
	};

	fluid_synth_t* _CreateSynth();
	void _NowEvent(uint8 status, int32 channel, int32 data1, int32 data2);
	LoadedFont* _FindFont(int32 fontId) const;
	int32 _SynthFontId(int32 fontId) const;
	void _ReadBanks(const PMessage* settings);
	// With both locks held: a new synthesizer of the settings, the fonts read and the
	// channels' programs selected again.
	status_t _Recreate();
	// With the load lock held: reads the font into the synthesizer when it is not yet; its
	// synthesizer id, or -1.
	int32 _ReadFont(int32 fontId);
	// With the load lock held: selects the channel's noted program, reading its samples.
	void _ReadProgram(int32 channel);
	// Around the library's reading: the render thread leaves the queue alone meanwhile, since
	// every event it plays waits for the library's lock that the reading holds.
	void _BeginReading();
	void _EndReading();

	// Side by side (SoundFontSides.cpp). With both locks held: the side synthesizer's program
	// and state of the channel, taken from fSynth.
	void _GiveSideChannel(SideSynth* side, int32 channel);
	// With the load lock held: the side's own ID of the manager's font, read into it when it is
	// not yet; -1 when it cannot be.
	int32 _SideFontId(SideSynth* side, int32 fontId);
	SideSynth* _SideOf(int32 channel) const;
	// The path of the font when the synthesizer has read it.
	bool _ReadFontPath(int32 fontId, std::string* path) const;
	// During a side-by-side block's drain: the event goes to its channel's side, at the slice
	// being drained.
	void _Collect(uint8 status, int32 channel, int32 data1, int32 data2);
	// Render thread: the meters' peaks and the stretch of silence after a block.
	void _NoteLevels(const float* buffer, int32 frames, bool voices);
	// With fSynthLock held: the block on the sides, summed over the buffer; whether a voice
	// sounds on any.
	bool _RenderSideBySide(float* buffer, int32 frames);
	void _RenderSide(SideSynth* side, int32 frames);
	static int32 _SideMain(void* argument);

	fluid_synth_t* fSynth;
	fluid_settings_t* fSettings;
	// Held around reading fonts and samples and replacing the synthesizer (which keeps fSynth
	// as it is for its holder), and taken before fSynthLock by every caller but the render
	// thread, so that none of them waits for a reading with fSynthLock held.
	mutable PlatMutex fLoadLock;
	// Held while the synthesizer is used or replaced; the render thread only tries it.
	mutable PlatMutex fSynthLock;
	std::atomic<bool> fReading;
	// The render thread's, while it renders a block under fSynthLock: what _BeginReading waits
	// for.
	std::atomic<bool> fRenderingBlock;
	std::atomic<bool> fHoldingBack;
	PList fFonts;
	PList fFolders;
	PList fBankPaths;
	PList fBankNames;
	PList fBankInfos;
	std::atomic<float> fPeakLeft;
	std::atomic<float> fPeakRight;
	int32 fSampleRate;
	int32 fCores;
	int32 fNextFontId;
	// Frames rendered (the queue's clock) and frames the present synthesizer has rendered.
	std::atomic<uint64> fFrames;
	uint64 fSynthFrames;
	// Render thread: frames skipped while silent, within a slice; consecutive frames rendered
	// below kSilentLevel with no voice left.
	uint64 fSkippedFrames = 0;
	int64 fQuietFrames = 0;
	ChannelProgram fPrograms[kSoundFontChannels];
	SynthEventQueue fQueue;
	// Counts every event and program choice: an idle engine renders again when it moved.
	std::atomic<uint32> fActivity{0};
	// The last channel pressure each channel was played (the library keeps no reading of it).
	uint8 fPressures[kSoundFontChannels] = {};

	// Side by side: the synthesizers (changed under both locks), the drain's collecting (the
	// rendering thread's, under fSynthLock), and the rounds its threads render, one a block.
	std::vector<std::unique_ptr<SideSynth>> fSides;
	int32 fExportSynths;
	bool fCollecting = false;
	int32 fCollectOffset = 0;
	std::mutex fSideLock;
	std::condition_variable fSideWake;
	std::condition_variable fSideDone;
	uint64 fSideRound = 0;
	// The synthesizer's frames when the sides began.
	uint64 fSideStart = 0;
	int32 fSideFrames = 0;
	int32 fSideBusy = 0;
	bool fSideQuit = false;
};

// The category, function bits and chord value of a preset name from the keyword table.
void CategoryFromName(const char* name, void* unused, int32* function, char* category,
	int32 categorySize, int32* chord);
