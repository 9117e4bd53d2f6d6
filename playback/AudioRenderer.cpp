// The audio engine's core: construction, the device callbacks with their pacing and latency
// trim, the render thread, the source list, the block processors and the master gain.
#include "AudioRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/PSystem.h"
#include "framework/PThread.h"
#include "platform/PlatAudioClock.h"
#include "platform/PlatDebug.h"
#include "platform/PlatTime.h"

#include "CSoundOut.h"
#include "ClockedDevice.h"
#include "FrameRingBuffer.h"
#include "SampleConversion.h"

const char* const kDriverApiName = "JACK";
const char* const kWaveApiName = "ALSA";
const char* const kOldDriverApiName = "ASIO";
const char* const kOldWaveApiName = "Windows MME";

static std::atomic<AudioRenderer*> sEngine{nullptr};
static std::atomic<AudioRenderer::EngineHook> sEngineHook{nullptr};

// The render thread's stack touched before its first block.
static constexpr int32 kPrefaultedStackBytes = 256 * 1024;
static constexpr int32 kPrefaultedDeviceStackBytes = 64 * 1024;
// Below this level (-120 dB) a block counts as silent; after this long of silent blocks with no
// source active and no event waiting, the engine idles.
static constexpr float kSilenceLevel = 1e-6f;
static constexpr int64 kQuietMilliseconds = 500;
// How soon the render thread looks again while the device's thread renders.
static constexpr int64 kTurnRetryMicroseconds = 200;
// How long an offline render waits for a block the render thread is still rendering.
static constexpr int64 kOfflineTurnWaitMicroseconds = 500000;

// Touches the stack below the caller's frame, where the blocks' calls will run: its pages are
// in memory before the first block, so none is touched first while rendering.
[[gnu::noinline]] static void PrefaultStack()
{
	volatile uint8 stack[kPrefaultedStackBytes];
	memset((void*)stack, 0, sizeof(stack));
}

// The same for a device's thread, whose stack another library sized: a smaller part of it.
[[gnu::noinline]] static void PrefaultDeviceStack()
{
	volatile uint8 stack[kPrefaultedDeviceStackBytes];
	memset((void*)stack, 0, sizeof(stack));
}

AudioRenderer::AudioRenderer() :
	fDeviceOpen(false),
	fSuspended(false),
	fOffline(false),
	fOutputApi(kOutputApiNone),
	fSyncWord(0),
	fAsioAvailable(false),
	fClosing(false),
	fAsioDriverCount(0),
	fNoticeTarget(nullptr),
	fAsioDriverIndex(-1),
	fBufferFrames(0),
	fAsioSampleRate(0),
	fSampleRate(kDefaultSampleRate),
	fBlockFrames(kDefaultBlockFrames),
	fDeviceClock(0),
	fLastBlockStart(0),
	fMasterGain(1.0f),
	fFlushFifo(false),
	fUnderruns(0),
	fMissingFrames(0),
	fLargestFill(0),
	fLongestAnswer(0),
	fDirectBlocks(0),
	fRequestedAt(0),
	fTrimCounter(0),
	fTrimmedBuffers(0),
	fRenderedBlocks(0),
	fIdleBlocks(0),
	fDroppedBlocks(0),
	fFirstSource(nullptr),
	fSourceCount(0),
	fProcessorCount(0),
	fSourceList(nullptr),
	fProcessorList(nullptr),
	fSkipped{},
	fQuiet(false),
	fSilentFrames(0),
	fSeenActivity(0),
	fActivity(0),
	fBusyUntil(0),
	fQuit(false),
	fPendingRequests(0),
	fRenderTurn(false),
	fPeakLeft(0.0f),
	fPeakRight(0.0f),
	fMeterWake(new PlatRealtimeSignal())
{
	fAsioDriverName[0] = '\0';
	fListedDriverName[0] = '\0';
	fWaveDeviceName[0] = '\0';
	fLastError[0] = '\0';
	memset(fProcessors, 0, sizeof(fProcessors));
	fSourceList.store(new SourceList{});
	fProcessorList.store(new ProcessorList{});

	fFifo.reset(new FrameRingBuffer(kFifoFrames, kFifoMaxFrames, 8));
	fMix.reset(new float[(size_t)kMaxBlockFrames * 2]());
	fLeftScratch.reset(new float[kMaxBlockFrames]());
	fRightScratch.reset(new float[kMaxBlockFrames]());
	fWaveOut.reset(new CSoundOut(16));
	fAsioHost.reset(new AsioHost());
	fAsioTarget = AsioProcessTarget{_AsioProcess, this};
	fOwnClock.reset(new ClockedDevice());
	fReaperSignal.reset(new PlatRealtimeSignal());
	fRequestSignal.reset(new PlatRealtimeSignal());

	sEngine.store(this, std::memory_order_release);

	fThread.reset(new PThread("AudioRenderer", _ThreadMain, 120, this));
	fThread->Resume();
	fReaper.reset(new PThread("AudioReaper", _ReaperMain, 10, this));
	fReaper->Resume();

	EngineHook hook = sEngineHook.load(std::memory_order_acquire);
	if (hook != nullptr)
		hook(this, true);
}

AudioRenderer::~AudioRenderer()
{
	EngineHook hook = sEngineHook.load(std::memory_order_acquire);
	if (hook != nullptr)
		hook(this, false);
	fQuit.store(true, std::memory_order_release);
	CloseDevice();
	_StopOwnClock();
	if (OutputApi() == kOutputApiDriver && IsDeviceOpen()) {
		fClosing.store(true, std::memory_order_release);
		fAsioHost->Command(kAsioStopStream);
		fAsioHost->Command(kAsioCloseDriver);
	}
	fAsioHost->Command(kAsioShutDown);
	fPendingRequests.fetch_add(1, std::memory_order_acq_rel);
	fRequestSignal->Signal();
	int32 exitCode = 0;
	fThread->WaitFor(&exitCode);
	fReaperSignal->Signal();
	fReaper->WaitFor(&exitCode);
	// The finished sources are the engine's; the others stay their owners'.
	for (int32 i = 0; i < fSources.CountItems(); i++) {
		AudioSource* source = (AudioSource*)fSources.ItemAt(i);
		if (source->IsRemovalClaimed())
			delete source;
	}
	fSources.MakeEmpty();
	delete fSourceList.exchange(nullptr);
	delete fProcessorList.exchange(nullptr);
	fWaveOut.reset();
	fLock.Close();

	AudioRenderer* self = this;
	sEngine.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

AudioRenderer* AudioRenderer::Engine()
{
	return sEngine.load(std::memory_order_acquire);
}

void AudioRenderer::SetEngineHook(EngineHook hook)
{
	sEngineHook.store(hook, std::memory_order_release);
}

// #pragma mark - Gain and meters

void AudioRenderer::SetMasterGain(float gain)
{
	if (!(gain >= 0.0001f))
		gain = 0.0001f;
	if (gain > 2.0f)
		gain = 2.0f;
	fMasterGain.store(gain, std::memory_order_release);
}

void AudioRenderer::ResetPeaks()
{
	fPeakLeft.store(0.0f, std::memory_order_relaxed);
	fPeakRight.store(0.0f, std::memory_order_relaxed);
}

void AudioRenderer::ResetStatistics()
{
	fUnderruns.store(0, std::memory_order_relaxed);
	fMissingFrames.store(0, std::memory_order_relaxed);
	fLargestFill.store(0, std::memory_order_relaxed);
	fLongestAnswer.store(0, std::memory_order_relaxed);
	fDirectBlocks.store(0, std::memory_order_relaxed);
	fTrimmedBuffers.store(0, std::memory_order_relaxed);
	fRenderedBlocks.store(0, std::memory_order_relaxed);
	fIdleBlocks.store(0, std::memory_order_relaxed);
	fDroppedBlocks.store(0, std::memory_order_relaxed);
}

// #pragma mark - Sources

AudioSource* AudioRenderer::AddSource(AudioSource* source, uintptr_t id)
{
	if (source == nullptr)
		return nullptr;
	RenderLocker locker(fLock);
	if (!locker.IsLocked() || fSources.CountItems() >= kMaxSources)
		return source;
	source->SetSourceId(id);
	source->ResetRemoval();
	fSources.AddItem(source);
	_SourcesChanged();
	NoteActivity();
	return source;
}

void AudioRenderer::RemoveSource(AudioSource* source)
{
	RenderLocker locker(fLock);
	// Whoever takes a source off the list decides on its deletion: a finished one the render
	// thread gave up stays the caller's now.
	if (locker.IsLocked() && fSources.RemoveItem(source))
		_SourcesChanged();
}

AudioSource* AudioRenderer::SourceAt(int32 index)
{
	if (index == 0)
		return fFirstSource.load(std::memory_order_acquire);
	RenderLocker locker(fLock);
	if (!locker.IsLocked())
		return nullptr;
	return (AudioSource*)fSources.ItemAt(index);
}

void AudioRenderer::_SourcesChanged()
{
	fFirstSource.store((AudioSource*)fSources.ItemAt(0), std::memory_order_release);
	fSourceCount.store(fSources.CountItems(), std::memory_order_release);
	SourceList* list = new SourceList;
	list->count = std::min(fSources.CountItems(), (int32)kMaxSources);
	for (int32 i = 0; i < list->count; i++)
		list->sources[i] = (AudioSource*)fSources.ItemAt(i);
	SourceList* replaced = fSourceList.exchange(list);
	fBlockSerial.WaitForBlockEnd();
	delete replaced;
}

AudioSource* AudioRenderer::FindSource(uintptr_t id)
{
	RenderLocker locker(fLock);
	if (!locker.IsLocked())
		return nullptr;
	for (int32 i = 0; i < fSources.CountItems(); i++) {
		AudioSource* source = (AudioSource*)fSources.ItemAt(i);
		if (source->SourceId() == id)
			return source;
	}
	return nullptr;
}

void AudioRenderer::StopSource(int32 index)
{
	RenderLocker locker(fLock);
	if (!locker.IsLocked())
		return;
	AudioSource* source = (AudioSource*)fSources.ItemAt(index);
	if (source != nullptr)
		source->StopPlaying();
}

bool AudioRenderer::StopSourceWithId(uintptr_t id)
{
	RenderLocker locker(fLock);
	if (!locker.IsLocked())
		return false;
	for (int32 i = 0; i < fSources.CountItems(); i++) {
		AudioSource* source = (AudioSource*)fSources.ItemAt(i);
		if (source->SourceId() == id && !source->IsFinished()) {
			source->StopPlaying();
			return true;
		}
	}
	return false;
}

void AudioRenderer::SwitchSourceComposition(int32 index, Composition* composition)
{
	RenderLocker locker(fLock);
	if (!locker.IsLocked())
		return;
	AudioSource* source = (AudioSource*)fSources.ItemAt(index);
	if (source == nullptr)
		return;
	source->StopPlaying();
	source->SwitchComposition(composition);
}

void AudioRenderer::ClearSources()
{
	RenderLocker locker(fLock);
	if (!locker.IsLocked())
		return;
	fSources.MakeEmpty();
	_SourcesChanged();
}

bool AudioRenderer::GetSongPosition(AudioSourcePosition* position)
{
	AudioSource* source = SourceAt(0);
	if (source == nullptr || position == nullptr)
		return false;
	return source->GetPosition(DeviceClock(), position);
}

void AudioRenderer::GetTimeInfo(bool wantPpq, EngineTimeInfo* info)
{
	if (info == nullptr)
		return;
	*info = EngineTimeInfo();
	info->sampleRate = (double)SampleRate();
	AudioSourcePosition position;
	int32 tick = 0;
	if (GetSongPosition(&position)) {
		info->samplePosition = (double)position.songSample;
		info->tempo = position.tempo;
		info->numerator = position.beatsPerBar;
		tick = position.tick;
		info->ppqPosition = (double)((float)tick * 0.00390625f);
		info->ppqValid = true;
		info->playing = position.playing;
		info->playStateChanged = position.playStateChanged;
	}
	if (wantPpq) {
		info->ppqPosition = (double)((float)tick * 0.00390625f);
		info->ppqValid = true;
	}
}

// #pragma mark - Block processors

status_t AudioRenderer::AddBlockProcessor(AudioBlockProcessor* processor, int32 stage)
{
	if (processor == nullptr)
		return P_BAD_VALUE;
	RenderLocker locker(fLock);
	if (!locker.IsLocked())
		return P_ERROR;
	if (fProcessorCount >= kMaxBlockProcessors)
		return P_BAD_VALUE;
	// Stable by stage: a processor goes after those of its own stage.
	int32 index = fProcessorCount;
	while (index > 0 && fProcessors[index - 1].stage > stage) {
		fProcessors[index] = fProcessors[index - 1];
		index--;
	}
	fProcessors[index].processor = processor;
	fProcessors[index].stage = stage;
	fProcessorCount++;
	_ProcessorsChanged();
	NoteActivity();
	return P_OK;
}

void AudioRenderer::RemoveBlockProcessor(AudioBlockProcessor* processor)
{
	RenderLocker locker(fLock);
	if (!locker.IsLocked())
		return;
	for (int32 i = 0; i < fProcessorCount; i++) {
		if (fProcessors[i].processor != processor)
			continue;
		for (int32 j = i + 1; j < fProcessorCount; j++)
			fProcessors[j - 1] = fProcessors[j];
		fProcessorCount--;
		fProcessors[fProcessorCount] = ProcessorSlot{nullptr, 0};
		_ProcessorsChanged();
		return;
	}
}

void AudioRenderer::_ProcessorsChanged()
{
	ProcessorList* list = new ProcessorList;
	list->count = fProcessorCount;
	memcpy(list->slots, fProcessors, sizeof(list->slots));
	ProcessorList* replaced = fProcessorList.exchange(list);
	fBlockSerial.WaitForBlockEnd();
	delete replaced;
}

// #pragma mark - Device callbacks

// Device thread: advances the clock, asks for a block, trims a FIFO that stays too full and
// answers how many of the frames the FIFO can give; the caller then reads them.
int32 AudioRenderer::_TakeDeviceFrames(int32 frames, bool request)
{
	fDeviceClock.fetch_add((uint64)frames, std::memory_order_acq_rel);
	if (request) {
		fRequestedAt.store(PlatMonotonicMicroseconds(), std::memory_order_relaxed);
		fPendingRequests.fetch_add(1, std::memory_order_acq_rel);
		fRequestSignal->Signal();
	}

	// Stale frames of a previous device go before anything is played.
	if (fFlushFifo.exchange(false, std::memory_order_acq_rel))
		fFifo->Discard(fFifo->CountReadable());

	int32 fill = fFifo->CountReadable();
	if (fill > fLargestFill.load(std::memory_order_relaxed))
		fLargestFill.store(fill, std::memory_order_relaxed);

	int32 trim = fTrimCounter.load(std::memory_order_relaxed);
	int32 discard = LatencyTrim(&trim, fill, frames);
	fTrimCounter.store(trim, std::memory_order_relaxed);
	if (discard > 0) {
		fFifo->Discard(discard);
		fTrimmedBuffers.fetch_add(1, std::memory_order_relaxed);
	}
	return frames;
}

int32 AudioRenderer::LatencyTrim(int32* trimCounter, int32 fill, int32 frames)
{
	int32 limit;
	if (fill >= 10 * frames)
		limit = 2;
	else if (fill >= 3 * frames)
		limit = 20;
	else
		return 0;
	*trimCounter += 1;
	if (*trimCounter <= limit)
		return 0;
	*trimCounter = 0;
	return frames;
}

void AudioRenderer::DeviceCallback(float* left, float* right, int32 frames)
{
	_DeviceFrames(left, right, frames, false);
}

void AudioRenderer::_DeviceFrames(float* left, float* right, int32 frames, bool renderHere)
{
	if (frames <= 0)
		return;
	if (IsSuspended()) {
		if (left != nullptr)
			memset(left, 0, (size_t)frames * sizeof(float));
		if (right != nullptr)
			memset(right, 0, (size_t)frames * sizeof(float));
		return;
	}
	// A device that calls on a thread of its own for every period (the driver path: JACK's
	// process thread, real time where granted) gets the block it plays now rendered right
	// there: no hand-over to another thread that could be held up, and a call sounds in the
	// next period. The FIFO then only passes the block on, and an idle engine's silence is
	// written straight into the device's buffers.
	bool silent = false;
	if (renderHere && frames == BlockFrames() && _TakeRenderTurn()) {
		thread_local bool tStackTouched = false;
		if (!tStackTouched) {
			tStackTouched = true;
			PrefaultDeviceStack();
		}
		// What a device before this one left there is stale.
		fFifo->Discard(fFifo->CountReadable());
		fRequestedAt.store(PlatMonotonicMicroseconds(), std::memory_order_relaxed);
		fRenderThreadId.store(CurrentThreadId(), std::memory_order_relaxed);
		silent = !_RenderBlockAt(DeviceClock(), frames, false);
		_GiveRenderTurn();
		fDirectBlocks.fetch_add(1, std::memory_order_relaxed);
	}
	_TakeDeviceFrames(frames, !renderHere);
	if (silent) {
		if (left != nullptr)
			memset(left, 0, (size_t)frames * sizeof(float));
		if (right != nullptr)
			memset(right, 0, (size_t)frames * sizeof(float));
		return;
	}
	int32 got = 0;
	if (left != nullptr && right != nullptr)
		fFifo->ReadStereo(left, right, frames, &got);
	else
		got = fFifo->Discard(frames);
	if (got < frames) {
		if (left != nullptr)
			memset(left + got, 0, (size_t)(frames - got) * sizeof(float));
		if (right != nullptr)
			memset(right + got, 0, (size_t)(frames - got) * sizeof(float));
		fUnderruns.fetch_add(1, std::memory_order_relaxed);
		fMissingFrames.fetch_add(frames - got, std::memory_order_relaxed);
	}
}

void AudioRenderer::AsioCallback(float** inputs, float** outputs, int32 inputCount,
	int32 outputCount, int32 frames, int64 samplePosition)
{
	(void)inputs;
	(void)inputCount;
	(void)samplePosition;
	if (outputs == nullptr || outputCount < 2 || outputs[0] == nullptr || outputs[1] == nullptr
		|| frames <= 0)
		return;
	// While the driver is being stopped the engine is left alone; the driver still plays silence
	// rather than what its arrays held last.
	if (fClosing.load(std::memory_order_acquire)) {
		memset(outputs[0], 0, (size_t)frames * sizeof(float));
		memset(outputs[1], 0, (size_t)frames * sizeof(float));
		return;
	}
	// The period begins at the device's position and at the engine time the clock stands at.
	int64 position = 0;
	if (fAsioHost != nullptr && fAsioHost->DevicePosition(&position)) {
		fDeviceFrameOffset.store(position - (int64)DeviceClock(), std::memory_order_relaxed);
		fDevicePeriod.store(frames, std::memory_order_relaxed);
		const uint32 sequence = fDeviceTimesSequence.load(std::memory_order_relaxed);
		// Stored with release after the odd count, so that a reader that sees them sees it too
		// (a fence would do the same, but the thread sanitizer does not follow fences).
		fDeviceTimesSequence.store(sequence + 1, std::memory_order_relaxed);
		fDeviceCycleFrame.store(position, std::memory_order_release);
		fDeviceCycleMicros.store(PlatMonotonicMicroseconds(), std::memory_order_release);
		fDeviceTimesSequence.store(sequence + 2, std::memory_order_release);
		fDeviceFramesKnown.store(true, std::memory_order_release);
	} else
		fDeviceFramesKnown.store(false, std::memory_order_release);
	_DeviceFrames(outputs[0], outputs[1], frames, true);
}

bool AudioRenderer::DeviceFrameOf(uint64 engineTime, uint64* frame) const
{
	if (frame == nullptr || !fDeviceFramesKnown.load(std::memory_order_acquire))
		return false;
	*frame = (uint64)((int64)engineTime + fDeviceFrameOffset.load(std::memory_order_relaxed)
		+ fDevicePeriod.load(std::memory_order_relaxed));
	return true;
}

bool AudioRenderer::HeardMicroseconds(uint64 engineTime, int64* micros) const
{
	uint64 frame = 0;
	const int32 rate = SampleRate();
	if (micros == nullptr || rate <= 0 || !DeviceFrameOf(engineTime, &frame))
		return false;
	// A read that met the device thread writing is tried again, a few times at most.
	for (int32 tries = 0; tries < 4; tries++) {
		const uint32 before = fDeviceTimesSequence.load(std::memory_order_acquire);
		if ((before & 1) != 0)
			continue;
		// Read with acquire: the count read after them is the one they were written under or a
		// later one.
		const int64 cycleFrame = fDeviceCycleFrame.load(std::memory_order_acquire);
		const int64 cycleMicros = fDeviceCycleMicros.load(std::memory_order_acquire);
		if (fDeviceTimesSequence.load(std::memory_order_relaxed) != before)
			continue;
		*micros = cycleMicros + ((int64)frame - cycleFrame) * 1000000 / rate;
		return true;
	}
	return false;
}

uint64 AudioRenderer::UpcomingBlockStart() const
{
	const uint64 last = LastBlockStart();
	return fRenderThreadId.load(std::memory_order_relaxed) == CurrentThreadId()
		? last
		: last + (uint64)BlockFrames();
}

void AudioRenderer::MmeCallback(int16* buffer, int32 frames)
{
	if (buffer == nullptr || frames <= 0)
		return;
	if (IsSuspended()) {
		memset(buffer, 0, (size_t)frames * 4);
		return;
	}
	_TakeDeviceFrames(frames, true);
	int32 got = 0;
	fFifo->ReadInt16(buffer, frames, &got);
	if (got < frames) {
		memset(buffer + 2 * got, 0, (size_t)(frames - got) * 4);
		fUnderruns.fetch_add(1, std::memory_order_relaxed);
		fMissingFrames.fetch_add(frames - got, std::memory_order_relaxed);
	}
}

void AudioRenderer::ClockedDeviceFill(void* engine, float* left, float* right, int32 frames)
{
	((AudioRenderer*)engine)->DeviceCallback(left, right, frames);
}

void AudioRenderer::_AsioProcess(void* engine, float** inputs, float** outputs, int32 inputCount,
	int32 outputCount, int32 frames, int64 samplePosition)
{
	((AudioRenderer*)engine)
		->AsioCallback(inputs, outputs, inputCount, outputCount, frames, samplePosition);
}

void AudioRenderer::_MmeFill(void* engine, int16* buffer, int32 frames)
{
	((AudioRenderer*)engine)->MmeCallback(buffer, frames);
}

// #pragma mark - Render thread

// Render thread: true once it holds the render turn with a request taken and another still
// pending, false on quit.
bool AudioRenderer::_WaitForRequest()
{
	while (!fQuit.load(std::memory_order_acquire)) {
		if (fPendingRequests.load(std::memory_order_acquire) < 2) {
			// Only the device's period (or the engine's end) wakes it: an idle engine does
			// nothing.
			fRequestSignal->Wait(-1);
			continue;
		}
		if (!_TakeRenderTurn()) {
			// The device's thread renders a block it found missing: done within one.
			fRequestSignal->Wait(kTurnRetryMicroseconds);
			continue;
		}
		// The device's thread may have answered the request meanwhile.
		if (fPendingRequests.load(std::memory_order_acquire) >= 2) {
			fPendingRequests.fetch_sub(1, std::memory_order_acq_rel);
			return true;
		}
		_GiveRenderTurn();
	}
	return false;
}

bool AudioRenderer::_TakeRenderTurn()
{
	bool expected = false;
	return fRenderTurn.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
}

void AudioRenderer::_GiveRenderTurn()
{
	fRenderTurn.store(false, std::memory_order_release);
}

int32 AudioRenderer::_ThreadMain(void* argument)
{
	SetThreadName("AudioRenderer");
	AudioRenderer* engine = (AudioRenderer*)argument;
	PrefaultStack();
	while (engine->_WaitForRequest()) {
		engine->fRenderThreadId.store(CurrentThreadId(), std::memory_order_relaxed);
		PlatRealTimeMark realTime;
		engine->_RenderOneBlock();
		engine->_GiveRenderTurn();
	}
	return 0;
}

bool AudioRenderer::HasRealtimePriority() const
{
	return fThread != nullptr && fThread->PlatformPriority() == P_PRIORITY_TIME_CRITICAL;
}

// Render thread: one block, in the fixed order sources, processors, post step, gain, FIFO; or
// plain silence while nothing sounds.
void AudioRenderer::_RenderOneBlock()
{
	int32 frames = BlockFrames();
	if (frames < 1 || frames > kMaxBlockFrames)
		return;
	uint64 clock = DeviceClock();
	uint64 last = LastBlockStart();
	// A block that fell one request behind stays contiguous with the previous one.
	uint64 blockStart = clock == last + 2 * (uint64)frames ? last + (uint64)frames : clock;
	(void)_RenderBlockAt(blockStart, frames, true);
}

// The render turn held: the block at blockStart into the FIFO. A block of plain silence goes
// there only with silenceToFifo; false when it was left out (the caller plays silence itself).
bool AudioRenderer::_RenderBlockAt(uint64 blockStart, int32 frames, bool silenceToFifo)
{
	fLastBlockStart.store(blockStart, std::memory_order_release);
	fBlockSerial.Enter();
	bool rendered = _MixBlock(blockStart, frames, true);
	fBlockSerial.Leave();
	const bool written = rendered || silenceToFifo;
	if (!rendered && silenceToFifo)
		memset(fMix.get(), 0, (size_t)frames * 8);
	if (written && fFifo->Write(fMix.get(), frames) != P_OK)
		fDroppedBlocks.fetch_add(1, std::memory_order_relaxed);
	const int64 answer = PlatMonotonicMicroseconds() - fRequestedAt.load(std::memory_order_relaxed);
	if (answer > fLongestAnswer.load(std::memory_order_relaxed))
		fLongestAnswer.store(answer, std::memory_order_relaxed);
	if (rendered)
		fRenderedBlocks.fetch_add(1, std::memory_order_relaxed);
	else
		fIdleBlocks.fetch_add(1, std::memory_order_relaxed);
	return written;
}

void AudioRenderer::NoteActivity(uint64 until)
{
	uint64 busy = fBusyUntil.load(std::memory_order_relaxed);
	while (
		until > busy && !fBusyUntil.compare_exchange_weak(busy, until, std::memory_order_acq_rel)) {
	}
	fActivity.fetch_add(1, std::memory_order_release);
}

// The render thread (or an offline render), inside a block: whether nothing can sound in it.
bool AudioRenderer::_IsQuiet(uint64 blockStart, const SourceList* sources,
	const ProcessorList* processors)
{
	if (blockStart < fBusyUntil.load(std::memory_order_acquire)) {
		fSilentFrames = 0;
		return false;
	}
	uint64 activity = fActivity.load(std::memory_order_acquire);
	for (int32 i = 0; i < processors->count; i++)
		activity += processors->slots[i].processor->ActivitySerial();
	if (activity != fSeenActivity) {
		fSeenActivity = activity;
		fSilentFrames = 0;
		return false;
	}
	for (int32 i = 0; i < sources->count; i++) {
		if (!fSkipped[i] && sources->sources[i]->IsActive())
			return false;
	}
	for (int32 i = 0; i < processors->count; i++) {
		AudioBlockProcessor* processor = processors->slots[i].processor;
		if (processor->HasPendingEvents() || !processor->IsSilent())
			return false;
	}
	// What sounds on without new events (a release, a reverb's tail) dies away first.
	const int32 rate = SampleRate() > 0 ? SampleRate() : kDefaultSampleRate;
	return fSilentFrames >= (int64)rate * kQuietMilliseconds / 1000;
}

bool AudioRenderer::_MixBlock(uint64 blockStart, int32 frames, bool allowQuiet)
{
	const SourceList* sources = fSourceList.load();
	const ProcessorList* processors = fProcessorList.load();
	// A source finished before the block is skipped (the helper thread takes it off the list
	// and deletes it); one that finishes in it still gets its post step.
	bool tidy = false;
	for (int32 i = 0; i < sources->count; i++) {
		AudioSource* source = sources->sources[i];
		fSkipped[i] = source->IsFinished();
		if (fSkipped[i] && source->ClaimRemoval())
			tidy = true;
		tidy = tidy || (!fSkipped[i] && source->NeedsPreparation());
	}
	if (tidy)
		fReaperSignal->Signal();
	AudioBlock block{blockStart, frames, SampleRate(), fMix.get(), fLeftScratch.get(),
		fRightScratch.get(), kMaxBlockFrames};
	fQuiet = allowQuiet && _IsQuiet(blockStart, sources, processors);
	if (fQuiet) {
		for (int32 i = 0; i < processors->count; i++)
			processors->slots[i].processor->SkipBlock(block);
		return false;
	}
	for (int32 i = 0; i < processors->count; i++)
		processors->slots[i].processor->BeginBlock(block);

	memset(fMix.get(), 0, (size_t)frames * 8);
	memset(fLeftScratch.get(), 0, (size_t)frames * 4);
	memset(fRightScratch.get(), 0, (size_t)frames * 4);

	for (int32 i = 0; i < sources->count; i++) {
		if (!fSkipped[i])
			sources->sources[i]->RenderBlock(blockStart, frames, fMix.get(), fLeftScratch.get(),
				fRightScratch.get());
	}
	for (int32 i = 0; i < processors->count; i++)
		processors->slots[i].processor->ProcessBlock(block);
	bool prepare = false;
	for (int32 i = 0; i < sources->count; i++) {
		if (!fSkipped[i]) {
			sources->sources[i]->PostBlock(blockStart, frames, fMix.get());
			// What the block left to do off this thread (a run's end) is done before the next.
			prepare = prepare || sources->sources[i]->NeedsPreparation();
		}
	}
	if (prepare && !tidy)
		fReaperSignal->Signal();
	_ApplyGainAndMeters(frames);

	float loudest = 0.0f;
	const float* mix = fMix.get();
	for (int32 i = 0; i < 2 * frames; i++)
		loudest = std::max(loudest, std::fabs(mix[i]));
	fSilentFrames = loudest < kSilenceLevel ? fSilentFrames + frames : 0;
	return true;
}

status_t AudioRenderer::RenderOffline(float* destination, int32 frames)
{
	if (destination == nullptr || frames < 1 || frames > kMaxBlockFrames)
		return P_BAD_VALUE;
	if (!IsRenderingOffline() && (IsDeviceOpen() || fOwnClock->IsRunning()))
		return P_ERROR;
	RenderLocker locker(fLock);
	if (!locker.IsLocked())
		return P_ERROR;
	// The render thread may still answer a request the device left before it closed: the
	// mix buffers are the turn holder's, and it gives the turn back within one block.
	const int64 giveUpAt = PlatMonotonicMicroseconds() + kOfflineTurnWaitMicroseconds;
	while (!_TakeRenderTurn()) {
		if (PlatMonotonicMicroseconds() > giveUpAt)
			return P_ERROR;
		PlatSleepMilliseconds(0);
	}
	uint64 blockStart = DeviceClock();
	fDeviceClock.store(blockStart + (uint64)frames, std::memory_order_release);
	fLastBlockStart.store(blockStart, std::memory_order_release);
	fBlockSerial.Enter();
	(void)_MixBlock(blockStart, frames, false);
	fBlockSerial.Leave();
	memcpy(destination, fMix.get(), (size_t)frames * 8);
	_GiveRenderTurn();
	fRenderedBlocks.fetch_add(1, std::memory_order_relaxed);
	return P_OK;
}

void AudioRenderer::BeginOfflineRendering()
{
	SetSuspended(true);
	// A device callback that looked before the suspension may still ask for a block: it has
	// returned within one period, and the render thread takes its request at once.
	const int32 rate = SampleRate() > 0 ? SampleRate() : kDefaultSampleRate;
	const int64 period = (int64)BlockFrames() * 1000000 / rate;
	const int64 settled = PlatMonotonicMicroseconds() + 2 * period + 2000;
	const int64 deadline = settled + 500000;
	int64 now = PlatMonotonicMicroseconds();
	while (now < deadline && (now < settled || PendingRequests() > 1)) {
		PlatSleepUntilMonotonic(now + 1000);
		now = PlatMonotonicMicroseconds();
	}
	// A block the render thread was still rendering is done.
	fBlockSerial.WaitForBlockEnd();
	fOffline.store(true, std::memory_order_release);
}

void AudioRenderer::EndOfflineRendering()
{
	fOffline.store(false, std::memory_order_release);
	// The FIFO holds nothing of the render; what it held before is stale.
	fFlushFifo.store(true, std::memory_order_release);
	SetSuspended(false);
}

void AudioRenderer::_ApplyGainAndMeters(int32 frames)
{
	float* mix = fMix.get();
	float gain = MasterGain();
	float peakLeft = fPeakLeft.load(std::memory_order_relaxed);
	float peakRight = fPeakRight.load(std::memory_order_relaxed);
	if (gain == 1.0f) {
		for (int32 i = 0; i < frames; i++) {
			if (mix[2 * i] > peakLeft)
				peakLeft = mix[2 * i];
			if (mix[2 * i + 1] > peakRight)
				peakRight = mix[2 * i + 1];
		}
	} else {
		double scale = gain;
		for (int32 i = 0; i < frames; i++) {
			float left = (float)(mix[2 * i] * scale);
			float right = (float)(mix[2 * i + 1] * scale);
			mix[2 * i] = left;
			mix[2 * i + 1] = right;
			if (left > peakLeft)
				peakLeft = left;
			if (right > peakRight)
				peakRight = right;
		}
	}
	// The meter thread may have reset a peak meanwhile; only raise what is there now.
	float current = fPeakLeft.load(std::memory_order_relaxed);
	while (peakLeft > current
		&& !fPeakLeft.compare_exchange_weak(current, peakLeft, std::memory_order_relaxed)) {
	}
	current = fPeakRight.load(std::memory_order_relaxed);
	while (peakRight > current
		&& !fPeakRight.compare_exchange_weak(current, peakRight, std::memory_order_relaxed)) {
	}
	if (peakLeft > 0.0f || peakRight > 0.0f)
		WakeMeters();
}

void AudioRenderer::SleepUntilSound(bool (*stillIdle)())
{
	fMetersAsleep.store(true);
	if (PeakLeft() <= 0.0f && PeakRight() <= 0.0f && (stillIdle == nullptr || stillIdle()))
		(void)fMeterWake->Wait(-1);
	fMetersAsleep.store(false);
}

// Any thread, the render thread included: a signal only to a sleeping meter thread.
void AudioRenderer::WakeMeters()
{
	if (fMetersAsleep.load(std::memory_order_relaxed) && fMetersAsleep.exchange(false))
		fMeterWake->Signal();
}

// #pragma mark - The helper thread

// Takes the finished sources the render thread claimed off the list (under the renderer lock,
// so that no thread holding it finds one deleted) and deletes them, and prepares the sources
// that asked for it (a preview player's composition changed at the end of its run).
void AudioRenderer::_Tidy()
{
	PList finished;
	{
		RenderLocker locker(fLock);
		if (!locker.IsLocked())
			return;
		for (int32 i = 0; i < fSources.CountItems(); i++) {
			AudioSource* source = (AudioSource*)fSources.ItemAt(i);
			if (!source->IsRemovalClaimed() && source->NeedsPreparation())
				source->Prepare();
		}
		for (int32 i = fSources.CountItems() - 1; i >= 0; i--) {
			AudioSource* source = (AudioSource*)fSources.ItemAt(i);
			if (source->IsRemovalClaimed()) {
				fSources.RemoveItemAt(i);
				finished.AddItem(source);
			}
		}
		if (!finished.IsEmpty())
			_SourcesChanged();
	}
	// Out of every list: a source's destructor may free songs and take locks.
	for (int32 i = 0; i < finished.CountItems(); i++)
		delete (AudioSource*)finished.ItemAt(i);
}

int32 AudioRenderer::_ReaperMain(void* argument)
{
	SetThreadName("AudioReaper");
	AudioRenderer* engine = (AudioRenderer*)argument;
	while (!engine->fQuit.load(std::memory_order_acquire)) {
		engine->fReaperSignal->Wait(-1);
		if (!engine->fQuit.load(std::memory_order_acquire))
			engine->_Tidy();
	}
	return 0;
}

void AudioRenderer::_SetError(const char* text, const char* detail)
{
	snprintf(fLastError, sizeof(fLastError), "%s%s", text != nullptr ? text : "",
		detail != nullptr ? detail : "");
}
