// The song player: the editor's side, which publishes what plays, and the render thread's, which
// plays it without waiting for anything.
#include "RTSongRenderer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "composition/Composition.h"
#include "composition/EventBuffer.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "music/Instrument.h"
#include "phrases/PlacementServices.h"
#include "platform/PlatDebug.h"
#include "platform/PlatTime.h"

#include "AudioRenderer.h"
#include "InstrumentOutputs.h"
#include "MidiDevices.h"
#include "PluginEvents.h"
#include "VstHost.h"

namespace {

// The player the calling thread renders a block of (the render thread within one).
thread_local const RTSongRenderer* tRenderingPlayer = nullptr;
// The player whose callback the calling thread is in, off the render thread.
thread_local const RTSongRenderer* tCallingPlayer = nullptr;

// Released before every all-notes-off: a held pedal would keep the released notes sounding.
constexpr uint8 kSustainController = 64;
// A window buffer that holds no track; the metronome's track has an ID below it.
constexpr int32 kNoTrack = -1;

uint8 TrackChannel(const Track* track)
{
	uint8 channel = track->MidiChannel();
	return channel >= 1 && channel <= 16 ? (uint8)(channel - 1) : 0;
}

bool IsNoteOn(uint8 kind)
{
	return kind == kTrackEventNoteOn || kind == 0x90;
}

bool IsNoteOff(uint8 kind)
{
	return kind == kTrackEventNoteOff || kind == 0x80;
}

// Marks the player as inside a block for the scope.
class BlockScope {
public:
	BlockScope(BlockSerial* serial, const RTSongRenderer* player) : fSerial(serial)
	{
		fSerial->Enter();
		tRenderingPlayer = player;
	}
	~BlockScope()
	{
		tRenderingPlayer = nullptr;
		fSerial->Leave();
	}

	BlockScope(const BlockScope&) = delete;
	BlockScope& operator=(const BlockScope&) = delete;

private:
	BlockSerial* fSerial;
};

}  // namespace


RTSongRenderer::RTSongRenderer(Composition* composition, bool ownsComposition,
	bool finishWhenStopped, bool callbacksEnabled) :
	fComposition(composition),
	fOwnsComposition(ownsComposition),
	fFinishWhenStopped(finishWhenStopped),
	fPlaying(false),
	fReportedPlayState(false),
	fStarting(false),
	fStopBlockPending(false),
	fStopRampPending(false),
	fBlockCountdown(0),
	fSongPosition(0),
	fSongOffset(0),
	fCurrentTick(0),
	fCurrentTickValid(false),
	fSkippedWindows(0),
	fDroppedEvents(0),
	fCallbacks(new Callbacks{nullptr, nullptr, nullptr, callbacksEnabled}),
	fCurrentTracks(nullptr),
	fQueuedTracks(nullptr),
	fChordsWritten(0),
	fChordsDue(0),
	fChordsApplied(0),
	fRetired{},
	fRetiredWrite(0),
	fRetiredRead(0),
	fWindowBuffers{},
	fWindowBufferCount(0),
	fNextGeneration(1),
	fTracks(nullptr),
	fWindowGeneration(0),
	fWindowRenderEnd(0),
	fSeenSequence(0),
	fSeenStartSerial(0),
	fStartTick(0),
	fLoopStartTick(0),
	fEndTick(-1),
	fLoop(false),
	fStartKind(kStartQuiet),
	fPendingStartSample(-1),
	fRunPending(false),
	fStartSample(0),
	fOrigin(0),
	fLastBlockStart(0),
	fWindowStartTick(-1),
	fWindowStartSample(-1),
	fWindowEndSample(-1),
	fForceHandOver(false),
	fRampLeft(0.0f),
	fRampRight(0.0f)
{
	for (int32 i = 0; i < kMaxWindowTracks; i++) {
		fWindowTrackIds[i] = kNoTrack;
		fPlayed[i] = PlayedTrack{};
		fPlayed[i].fID = kNoTrack;
	}
}


RTSongRenderer::~RTSongRenderer()
{
	// No block renders any more (the engine has let go of the player).
	_CollectRetired();
	_FreeTable(fCurrentTracks.exchange(nullptr));
	// A composition still waiting in the queue stays its creator's.
	_FreeTable(fQueuedTracks.exchange(nullptr));
	if (fOwnsComposition)
		delete GetComposition();
	delete fCallbacks.exchange(nullptr);
}


// #pragma mark - The editor's side


void RTSongRenderer::SetComposition(Composition* composition)
{
	P_VERIFY(tRenderingPlayer != this);
	PlatMutexLocker locker(fControlLock);
	fComposition.store(composition);
	_CollectRetired();
	_ApplyDueChords();
	TrackTable* table = composition != nullptr ? _MakeTable(composition) : nullptr;
	// Published even when the table before was another composition's.
	_Publish(&fCurrentTracks, table);
}


void RTSongRenderer::SwitchComposition(Composition* composition)
{
	SetComposition(composition);
}


void RTSongRenderer::CompositionChanged()
{
	// On the render thread, within a block, this would wait for itself.
	P_VERIFY(tRenderingPlayer != this);
	PlatMutexLocker locker(fControlLock);
	_CollectRetired();
	_ApplyDueChords();
	for (;;) {
		Composition* composition = GetComposition();
		if (composition == nullptr)
			return;
		TrackTable* table = _MakeTable(composition);
		TrackTable* current = fCurrentTracks.load();
		// The render thread went on to a queued composition meanwhile: prepare that one.
		if (current != nullptr && current->fComposition != composition) {
			_FreeTable(table);
			continue;
		}
		// A table like the one playing is not handed over: nothing changed for the player.
		bool same = current != nullptr && current->fCount == table->fCount
			&& current->fSongEndTick == table->fSongEndTick;
		for (int32 i = 0; same && i < table->fCount; i++) {
			const PlayerTrack& a = current->fTracks[i];
			const PlayerTrack& b = table->fTracks[i];
			same = a.fID == b.fID && a.fKind == b.fKind && a.fInstance == b.fInstance
				&& a.fChannel == b.fChannel && a.fMuted == b.fMuted && a.fAudio == b.fAudio
				&& a.fEvents == b.fEvents;
		}
		if (same) {
			_FreeTable(table);
			return;
		}
		if (!fCurrentTracks.compare_exchange_strong(current, table)) {
			_FreeTable(table);
			continue;
		}
		if (current != nullptr) {
			fBlockSerial.WaitForBlockEnd();
			_FreeTable(current);
		}
		return;
	}
}


bool RTSongRenderer::NeedsPreparation() const
{
	return fEndCallbackPending.load() || (fOwnsComposition && NeedsCompositionChanged());
}


void RTSongRenderer::Prepare()
{
	if (fEndCallbackPending.exchange(false))
		_CallEndCallback();
	if (fOwnsComposition && NeedsCompositionChanged())
		CompositionChanged();
}


RTSongRenderer::TrackTable* RTSongRenderer::_MakeTable(Composition* composition)
{
	TrackTable* table = new TrackTable;
	table->fGeneration = fNextGeneration++;
	table->fComposition = composition;
	std::vector<PlayerTrack> tracks;
	tracks.reserve((size_t)std::min(composition->CountTracks(), kMaxWindowTracks));
	(void)composition->PrepareWindows(
		[&](Track* track, std::shared_ptr<const PlayerEvents> events) {
			if ((int32)tracks.size() >= kMaxWindowTracks)
				return;
			const Instrument* instrument = track->GetInstrument();
			PlayerTrack entry;
			entry.fID = track->ID();
			entry.fKind = instrument->fKind;
			entry.fInstance =
				instrument->fKind == kInstrumentKindVST ? instrument->GetVstInstance() : nullptr;
			entry.fChannel = TrackChannel(track);
			entry.fMuted = track->IsMuted();
			entry.fAudio = track->Kind() == kTrackKindAudio;
			entry.fEvents = events.get();
			tracks.push_back(entry);
			table->fEvents.push_back(std::move(events));
		});
	table->fSongEndTick = composition->SongLength();
	table->fCount = (int32)tracks.size();
	table->fTracks.reset(new PlayerTrack[(size_t)std::max(table->fCount, 1)]);
	std::copy(tracks.begin(), tracks.end(), table->fTracks.get());
	_PrepareBuffers(table->fCount);
	const bool midiTracks = std::any_of(tracks.begin(), tracks.end(), [](const PlayerTrack& entry) {
		return entry.fKind != kInstrumentKindVST && entry.fKind != kInstrumentKindSoundFont
			&& entry.fKind != kInstrumentKindAudio;
	});
	table->fMidi = midiTracks ? MidiOutput() : MidiOutputIfMade();

	// Every plug-in instance the table names stays alive while it does.
	table->fHost = VstHost::Existing();
	for (int32 i = 0; table->fHost != nullptr && i < table->fCount; i++) {
		VstInstance* instance = table->fTracks[i].fInstance;
		if (instance != nullptr && table->fHost->AddRef(instance))
			table->fUses.push_back(instance);
	}
	return table;
}


void RTSongRenderer::_FreeTable(TrackTable* table)
{
	if (table == nullptr)
		return;
	// A host that went meanwhile took its instances with it.
	VstHost* host = table->fHost;
	if (host != nullptr && host == VstHost::Existing()) {
		for (VstInstance* instance : table->fUses)
			host->ReleaseInstance(instance);
	}
	delete table;
}


void RTSongRenderer::_Publish(std::atomic<TrackTable*>* slot, TrackTable* table)
{
	P_VERIFY(tRenderingPlayer != this);
	TrackTable* replaced = slot->exchange(table);
	if (replaced == nullptr)
		return;
	fBlockSerial.WaitForBlockEnd();
	_FreeTable(replaced);
}


void RTSongRenderer::_CollectRetired()
{
	uint32 read = fRetiredRead.load(std::memory_order_relaxed);
	uint32 write = fRetiredWrite.load(std::memory_order_acquire);
	if (read == write)
		return;
	fBlockSerial.WaitForBlockEnd();
	for (; read != write; read++) {
		Retired& retired = fRetired[read % kRetiredSlots];
		_FreeTable(retired.table);
		delete retired.composition;
		retired = Retired{};
	}
	fRetiredRead.store(read, std::memory_order_release);
}


void RTSongRenderer::_PrepareBuffers(int32 tracks)
{
	int32 count = fWindowBufferCount.load();
	int32 wanted = std::min(tracks, kMaxWindowTracks);
	for (; count < wanted; count++) {
		std::unique_ptr<EventBuffer> buffer(new (std::nothrow) EventBuffer);
		if (buffer == nullptr || !buffer->SetFixedCapacity(kWindowEventCapacity))
			break;
		fWindowBuffers[count] = buffer.get();
		fWindowBufferStore[count] = std::move(buffer);
	}
	// The render thread sees a buffer only once it is made.
	fWindowBufferCount.store(count, std::memory_order_release);
}


void RTSongRenderer::_ApplyDueChords()
{
	uint32 due = fChordsDue.load(std::memory_order_acquire);
	uint32 applied = fChordsApplied.load(std::memory_order_relaxed);
	Composition* composition = GetComposition();
	if (applied == due || composition == nullptr)
		return;
	PAutoLocker renderLocker(composition->RenderLocker());
	for (; applied != due; applied++) {
		if (composition->RootUnit() == nullptr)
			continue;
		composition->RootUnit()->fChord.CopyFrom(fChords[applied % kMaxPendingChords]);
		if (composition->CountTracks() > 0)
			composition->TrackAt(0)->Invalidate(0, kSongEndTick);
	}
	// Once applied: whoever sees the count sees the composition changed.
	fChordsApplied.store(applied, std::memory_order_release);
}


void RTSongRenderer::_WriteTransport(int32 startTick, int32 loopStartTick, int32 endTick, bool loop,
	int32 startKind, int64 pendingStart)
{
	PlatMutexLocker locker(fControlLock);
	uint32 sequence = fTransport.sequence.load(std::memory_order_relaxed);
	// The odd count first; each value stored after it with release, so that a reader that sees
	// a value sees the odd count too (fences would do the same, but the thread sanitizer does
	// not follow fences).
	fTransport.sequence.store(sequence + 1, std::memory_order_relaxed);
	fTransport.startTick.store(startTick, std::memory_order_release);
	fTransport.loopStartTick.store(loopStartTick, std::memory_order_release);
	fTransport.endTick.store(endTick, std::memory_order_release);
	fTransport.loop.store(loop, std::memory_order_release);
	if (startKind >= 0) {
		fTransport.startKind.store(startKind, std::memory_order_release);
		fTransport.pendingStartSample.store(pendingStart, std::memory_order_release);
		fTransport.startSerial.fetch_add(1, std::memory_order_release);
	}
	fTransport.sequence.store(sequence + 2, std::memory_order_release);
}


bool RTSongRenderer::HasPlayStateChanged()
{
	bool playing = IsPlaying();
	return fReportedPlayState.exchange(playing) != playing;
}


void RTSongRenderer::_SetCallbacks(const Callbacks& callbacks)
{
	P_VERIFY(tRenderingPlayer != this);
	const Callbacks* replaced;
	{
		PlatMutexLocker locker(fControlLock);
		replaced = fCallbacks.exchange(new Callbacks(callbacks), std::memory_order_acq_rel);
	}
	// The render thread's calls end with its block; those of other threads began under the
	// control lock, with the record replaced, and are counted (this thread's own, when it is in
	// one, is left out).
	fBlockSerial.WaitForBlockEnd();
	for (int32 spins = 0; tCallingPlayer != this && fCallbacksInFlight.load() > 0; spins++)
		PlatSleepMilliseconds(spins < 100 ? 0 : 1);
	delete replaced;
}


void RTSongRenderer::SetCallbacks(StartCallback start, EndCallback end, void* userData)
{
	Callbacks callbacks = _CopyCallbacks();
	_EndCall();
	callbacks.start = start;
	callbacks.end = end;
	callbacks.userData = userData;
	_SetCallbacks(callbacks);
}


void RTSongRenderer::SetCallbacksEnabled(bool enabled)
{
	Callbacks callbacks = _CopyCallbacks();
	_EndCall();
	callbacks.enabled = enabled;
	_SetCallbacks(callbacks);
}


void* RTSongRenderer::CallbackUserData() const
{
	PlatMutexLocker locker(fControlLock);
	return _Callbacks()->userData;
}


bool RTSongRenderer::CallbacksEnabled() const
{
	PlatMutexLocker locker(fControlLock);
	return _Callbacks()->enabled;
}


RTSongRenderer::Callbacks RTSongRenderer::_CopyCallbacks()
{
	if (tRenderingPlayer == this)
		return *_Callbacks();
	PlatMutexLocker locker(fControlLock);
	fCallbacksInFlight.fetch_add(1);
	return *_Callbacks();
}


void RTSongRenderer::_EndCall()
{
	if (tRenderingPlayer != this)
		fCallbacksInFlight.fetch_sub(1);
}


// Called outside the control lock: a callback may call the player.
void RTSongRenderer::_CallStartCallback(int32 tick, float tempo)
{
	Callbacks callbacks = _CopyCallbacks();
	const RTSongRenderer* calling = tCallingPlayer;
	tCallingPlayer = this;
	if (callbacks.start != nullptr && callbacks.enabled)
		callbacks.start(tick, tempo, callbacks.userData);
	tCallingPlayer = calling;
	_EndCall();
}


void RTSongRenderer::_CallEndCallback()
{
	Callbacks callbacks = _CopyCallbacks();
	const RTSongRenderer* calling = tCallingPlayer;
	tCallingPlayer = this;
	if (callbacks.end != nullptr && callbacks.enabled)
		callbacks.end(callbacks.userData);
	tCallingPlayer = calling;
	_EndCall();
}


float RTSongRenderer::_StartTempo(Composition* composition, int32 tick) const
{
	StructureUnit* unit = composition != nullptr ? composition->UnitAt(tick, -1) : nullptr;
	return unit != nullptr ? unit->InheritedTempo() : 120.0f;
}


// #pragma mark - Transport


void RTSongRenderer::Start(int32 startTick, int32 loopStartTick, int32 endTick, bool loop)
{
	Composition* composition = GetComposition();
	if (composition != nullptr) {
		for (int32 i = 0; i < composition->CountTracks(); i++)
			composition->TrackAt(i)->ResetNoteTables();
		// What plays from the first block on; nothing is handed over when nothing changed.
		CompositionChanged();
	}
	_WriteTransport(startTick, loopStartTick, endTick, loop, kStartQuiet, -1);
	fStarting.store(true);
	fPlaying.store(true);
	_CallStartCallback(startTick, _StartTempo(composition, startTick));
}


void RTSongRenderer::Locate(int32 tick)
{
	_WriteTransport(tick, fTransport.loopStartTick.load(), fTransport.endTick.load(),
		fTransport.loop.load(), kStartLocate, -1);
	fStarting.store(true);
	if (IsPlaying())
		_CallStartCallback(tick, _StartTempo(GetComposition(), tick));
}


void RTSongRenderer::SetRange(int32 startTick, int32 endTick)
{
	_WriteTransport(startTick, fTransport.loopStartTick.load(), endTick, fTransport.loop.load(), -1,
		-1);
}


void RTSongRenderer::SetEnd(int32 endTick, bool loop)
{
	_WriteTransport(fTransport.startTick.load(), fTransport.loopStartTick.load(), endTick, loop, -1,
		-1);
}


void RTSongRenderer::UpdateCurrentTick()
{
	Composition* composition = GetComposition();
	if (composition == nullptr)
		return;
	fCurrentTick.store(composition->TimeToTick((int64)fSongPosition.load()));
	fCurrentTickValid.store(true);
}


void RTSongRenderer::UpdateSamplePositions()
{
	Composition* composition = GetComposition();
	if (composition == nullptr)
		return;
	_WriteTransport(fTransport.startTick.load(), fTransport.loopStartTick.load(),
		fTransport.endTick.load(), fTransport.loop.load(), kStartRetimed,
		composition->TickToTime(fCurrentTick.load()));
	fStarting.store(true);
}


void RTSongRenderer::QueueNext(Composition* composition)
{
	P_VERIFY(tRenderingPlayer != this);
	PlatMutexLocker locker(fControlLock);
	_CollectRetired();
	TrackTable* table = composition != nullptr ? _MakeTable(composition) : nullptr;
	TrackTable* waiting = fQueuedTracks.exchange(table);
	if (waiting == nullptr)
		return;
	// The render thread never took it: it is deleted with its table.
	Composition* dropped = waiting->fComposition != composition ? waiting->fComposition : nullptr;
	fBlockSerial.WaitForBlockEnd();
	_FreeTable(waiting);
	delete dropped;
}


void RTSongRenderer::QueueChordChange(const Chord& chord)
{
	PlatMutexLocker locker(fControlLock);
	uint32 written = fChordsWritten.load(std::memory_order_relaxed);
	if (written - fChordsApplied.load(std::memory_order_relaxed) >= (uint32)kMaxPendingChords)
		return;
	fChords[written % kMaxPendingChords].CopyFrom(chord);
	fChordsWritten.store(written + 1, std::memory_order_release);
}


void RTSongRenderer::RequestStop()
{
	fPlaying.store(false);
	fStopBlockPending.store(true);
	fStopRampPending.store(true);
}


void RTSongRenderer::PlayNextOrStop()
{
	if (tRenderingPlayer != this
		&& (fChordsDue.load() != fChordsWritten.load() || fQueuedTracks.load() != nullptr)) {
		// The render thread starts the next run at its next block.
		fTransport.endRun.store(true);
		return;
	}
	RequestStop();
	_CallEndCallback();
}


bool RTSongRenderer::RunOriginOf(uint32 startSerial, uint64* origin) const
{
	if (startSerial == 0 || origin == nullptr || fRunOriginSerial.load() != startSerial)
		return false;
	const uint64 block = fRunOrigin.load();
	// A later start's run began meanwhile.
	if (fRunOriginSerial.load() != startSerial)
		return false;
	*origin = block;
	return true;
}


bool RTSongRenderer::IsRenderingOnThisThread()
{
	return tRenderingPlayer != nullptr;
}


bool RTSongRenderer::IsActive() const
{
	return IsPlaying() || fStopBlockPending.load() || fStopRampPending.load();
}


void RTSongRenderer::GetPosition(uint64 engineTime, uint64* songSample, int32* tick, float* tempo,
	int32* beatsPerBar)
{
	Composition* composition = GetComposition();
	uint64 song = (uint64)((int64)engineTime + fSongOffset.load(std::memory_order_relaxed));
	int32 at = composition != nullptr ? composition->TimeToTick((int64)song) : 0;
	if (songSample != nullptr)
		*songSample = song;
	if (tick != nullptr)
		*tick = at;
	if (tempo != nullptr)
		*tempo = composition != nullptr ? composition->TempoAt(at) : 120.0f;
	if (beatsPerBar != nullptr)
		*beatsPerBar = composition != nullptr ? composition->BeatsPerBarAt(at) : 4;
}


bool RTSongRenderer::GetPosition(uint64 engineTime, AudioSourcePosition* position)
{
	if (position == nullptr || GetComposition() == nullptr)
		return false;
	GetPosition(engineTime, &position->songSample, &position->tick, &position->tempo,
		&position->beatsPerBar);
	position->playing = IsPlaying();
	position->playStateChanged = HasPlayStateChanged();
	return true;
}


// #pragma mark - The render thread


void RTSongRenderer::RenderBlock(uint64 blockStart, int32 frames, float* /*mix*/, float* /*left*/,
	float* /*right*/)
{
	BlockScope scope(&fBlockSerial, this);
	fTracks = fCurrentTracks.load();
	_RenderBlock(blockStart, frames);
	fTracks = nullptr;
}


void RTSongRenderer::PostBlock(uint64 blockStart, int32 frames, float* mix)
{
	BlockScope scope(&fBlockSerial, this);
	fTracks = fCurrentTracks.load();
	_PostBlock(blockStart, frames, mix);
	fTracks = nullptr;
}


void RTSongRenderer::_ReadTransport()
{
	uint32 sequence = fTransport.sequence.load(std::memory_order_acquire);
	if (sequence == fSeenSequence || (sequence & 1) != 0)
		return;
	int32 startTick = fTransport.startTick.load(std::memory_order_acquire);
	int32 loopStartTick = fTransport.loopStartTick.load(std::memory_order_acquire);
	int32 endTick = fTransport.endTick.load(std::memory_order_acquire);
	bool loop = fTransport.loop.load(std::memory_order_acquire);
	uint32 startSerial = fTransport.startSerial.load(std::memory_order_acquire);
	int32 startKind = fTransport.startKind.load(std::memory_order_acquire);
	int64 pendingStart = fTransport.pendingStartSample.load(std::memory_order_acquire);
	// Each value read with acquire: the count read after them is the one they were written under
	// or a later one. A writer came meanwhile: the next block reads it all.
	if (fTransport.sequence.load(std::memory_order_relaxed) != sequence)
		return;
	fSeenSequence = sequence;
	fLoopStartTick = loopStartTick;
	fEndTick = endTick;
	fLoop = loop;
	if (startSerial != fSeenStartSerial) {
		fSeenStartSerial = startSerial;
		fStartTick = startTick;
		fStartKind = startKind;
		fPendingStartSample = pendingStart;
		fRunPending = true;
	}
}


uint64 RTSongRenderer::_EndSample() const
{
	Composition* composition = fTracks->fComposition;
	int32 tick = fEndTick >= 0 ? fEndTick : fTracks->fSongEndTick;
	int64 time = composition->TickToTime(tick);
	return time > 0 ? (uint64)time : 0;
}


void RTSongRenderer::_Retire(TrackTable* table, Composition* composition)
{
	uint32 write = fRetiredWrite.load(std::memory_order_relaxed);
	uint32 read = fRetiredRead.load(std::memory_order_acquire);
	// Full only when the editor's side never looks: then it is kept, never freed here.
	if (write - read >= (uint32)kRetiredSlots)
		return;
	fRetired[write % kRetiredSlots] = Retired{table, composition};
	fRetiredWrite.store(write + 1, std::memory_order_release);
}


void RTSongRenderer::_RenderBlock(uint64 blockStart, int32 frames)
{
	_ReadTransport();
	if (fStopBlockPending.load()) {
		_AllNotesOff(blockStart, false);
		MidiDevices* midi = fTracks != nullptr ? fTracks->fMidi : nullptr;
		EventScheduler* scheduler = midi != nullptr ? midi->Scheduler() : nullptr;
		if (scheduler != nullptr)
			scheduler->Post(scheduler->Clock(), nullptr, nullptr, 0, 0, 0, 0);
		fStopBlockPending.store(false);
		if (fFinishWhenStopped.load())
			SetFinished();
		return;
	}
	if (fBlockCountdown.load(std::memory_order_relaxed) > 0)
		fBlockCountdown.fetch_sub(1, std::memory_order_relaxed);
	if (!IsPlaying() || fTracks == nullptr)
		return;
	// A start asked for that this block could not read yet (its writer was at it) comes with
	// the next block; meanwhile nothing new is sent.
	if (fTransport.startSerial.load(std::memory_order_relaxed) != fSeenStartSerial)
		return;
	fLastBlockStart = blockStart;
	if (!fRunPending && fTransport.endRun.exchange(false)) {
		(void)_EndOfRun(blockStart);
		return;
	}
	if (fRunPending)
		_StartRun(blockStart);

	uint64 position = fStartSample + blockStart - fOrigin;
	uint64 blockEnd = position + (uint64)frames;
	fSongPosition.store(position);

	if ((int64)position >= (int64)_EndSample()) {
		if (!fLoop) {
			(void)_EndOfRun(blockStart);
			return;
		}
		_RestartLoop(blockStart, frames, &position, &blockEnd);
		fSongPosition.store(position);
	}

	if (fWindowStartSample < 0 || (int64)position < fWindowStartSample
		|| (int64)position >= fWindowEndSample)
		_ChooseWindow((int64)position, blockStart);
	else if (fTracks->fGeneration != fWindowGeneration) {
		// A table handed over within the window is heard from this block on.
		_FillWindows(fWindowRenderEnd, blockStart);
	}
	_Dispatch(blockStart, frames);

	// The block reaches into the beats after this one (a long block at a quick tempo spans
	// several): the events of each that fall into the block go out too.
	while ((int64)blockEnd >= fWindowEndSample) {
		int64 windowEnd = fWindowEndSample;
		_ChooseWindow(windowEnd, blockStart);
		_Dispatch(blockStart, frames);
		// A tempo map that puts no time between ticks beyond its end ends the walk.
		if (fWindowEndSample <= windowEnd)
			break;
	}
}


void RTSongRenderer::_StartRun(uint64 blockStart)
{
	fRunPending = false;
	if (fStartKind == kStartLocate)
		_AllNotesOff(blockStart, false);
	// Notes sounding where the run left off end unless the window it starts in holds them too;
	// a re-timed run goes on with the notes it had.
	fForceHandOver = fStartKind != kStartRetimed;
	fOrigin = blockStart;
	// The block a start asked for began in; a run of the same start begun again (the song
	// played again after its end) keeps the first.
	if (fRunOriginSerial.load() != fSeenStartSerial) {
		fRunOriginSerial.store(0);
		fRunOrigin.store(blockStart);
		fRunOriginSerial.store(fSeenStartSerial);
	}
	int64 start = fTracks->fComposition->TickToTime(fStartTick);
	fStartSample = start > 0 ? (uint64)start : 0;
	if (fPendingStartSample >= 0) {
		fStartSample = (uint64)fPendingStartSample;
		fPendingStartSample = -1;
		fCurrentTickValid.store(false);
	}
	fSongOffset.store((int64)fStartSample - (int64)fOrigin);
	fWindowStartSample = -1;
	fWindowStartTick = -1;
	SynthOutput()->SetEventTimeBase(blockStart);
	// A start the user asked for since stays pending.
	if (fTransport.startSerial.load() == fSeenStartSerial)
		fStarting.store(false);
}


bool RTSongRenderer::_EndOfRun(uint64 blockStart)
{
	// A chord change waits: the song plays again from its start, and the editor's side
	// applies the chord (CompositionChanged), which is heard once it has published it.
	uint32 due = fChordsDue.load();
	if (due != fChordsWritten.load(std::memory_order_acquire)) {
		fChordsDue.store(due + 1, std::memory_order_release);
		_RunAgainFromTheStart();
		return true;
	}
	TrackTable* next = fQueuedTracks.exchange(nullptr);
	if (next == nullptr) {
		// The end callback may post or lock (a preview's tells its window): it runs on the
		// engine's helper thread, never here.
		RequestStop();
		fEndCallbackPending.store(true);
		return false;
	}
	// The notes of the composition that ends are silenced before it goes: the next one may play
	// on other channels.
	_AllNotesOff(blockStart, false);
	Composition* ended = fTracks->fComposition;
	TrackTable* replaced = fCurrentTracks.exchange(next);
	fTracks = next;
	fComposition.store(next->fComposition);
	_Retire(replaced, fOwnsComposition && ended != next->fComposition ? ended : nullptr);
	_RunAgainFromTheStart();
	return true;
}


void RTSongRenderer::_RunAgainFromTheStart()
{
	fStartTick = 0;
	fEndTick = -1;
	fStartKind = kStartLocate;
	fRunPending = true;
	fStarting.store(true);
}


void RTSongRenderer::_RestartLoop(uint64 blockStart, int32 frames, uint64* songPosition,
	uint64* blockEnd)
{
	_AllNotesOff(blockStart, true);
	fOrigin = blockStart;
	fWindowStartTick = -1;
	fWindowStartSample = -1;
	fStartTick = fLoopStartTick;
	Composition* composition = fTracks->fComposition;
	int64 start = composition->TickToTime(fStartTick);
	fStartSample = start > 0 ? (uint64)start : 0;
	fSongOffset.store((int64)fStartSample - (int64)fOrigin);
	*songPosition = fStartSample;
	*blockEnd = fStartSample + (uint64)frames;
	_CallStartCallback(fStartTick, composition->TempoAt(fStartTick));
}


const RTSongRenderer::PlayerTrack* RTSongRenderer::_FindTrack(int32 index, int32 id) const
{
	if (fTracks == nullptr || id == kNoTrack)
		return nullptr;
	if (index < fTracks->fCount && fTracks->fTracks[index].fID == id)
		return &fTracks->fTracks[index];
	// The track list changed since the window was filled.
	for (int32 i = 0; i < fTracks->fCount; i++) {
		if (fTracks->fTracks[i].fID == id)
			return &fTracks->fTracks[i];
	}
	return nullptr;
}


bool RTSongRenderer::_Reachable(const PlayedTrack& played) const
{
	if (played.fKind == kInstrumentKindAudio)
		return false;
	if (played.fKind != kInstrumentKindVST)
		return true;
	// A plug-in only while a table entry holds a use of it.
	for (int32 i = 0; played.fInstance != nullptr && fTracks != nullptr && i < fTracks->fCount;
		 i++) {
		if (fTracks->fTracks[i].fInstance == played.fInstance)
			return true;
	}
	return false;
}


bool RTSongRenderer::_Send(const PlayedTrack& played, uint8 kind, uint8 key, uint8 value,
	uint64 time)
{
	uint8 channel = played.fChannel;
	bool queued = true;
	if (played.fKind == kInstrumentKindVST) {
		PluginEventService* plugins = GetPluginEventService();
		EventBuffer* list = played.fInstance != nullptr && plugins != nullptr
			? plugins->BlockList(played.fInstance)
			: nullptr;
		if (list == nullptr)
			return false;
		int32 dropped = list->DroppedEvents();
		list->AddAtTime(time, kind, value, key, channel);
		queued = list->DroppedEvents() == dropped;
	} else if (played.fKind == kInstrumentKindAudio) {
		return false;
	} else {
		if (kind == kTrackEventNoteOn)
			kind = 0x90;
		else if (kind == kTrackEventNoteOff)
			kind = 0x80;
		if (played.fKind == kInstrumentKindSoundFont)
			queued = SynthOutput()->PostEvent(time, kind, channel, key, value);
		else {
			MidiDevices* midi = fTracks != nullptr ? fTracks->fMidi : nullptr;
			EventScheduler* scheduler = midi != nullptr ? midi->Scheduler() : nullptr;
			if (scheduler != nullptr)
				queued = scheduler->Post(time, &MidiDevices::SendScheduledMessage, midi, kind,
					channel, key, value);
		}
	}
	if (!queued)
		fDroppedEvents.fetch_add(1, std::memory_order_relaxed);
	return queued;
}


void RTSongRenderer::_EndSounding(int32 slot, uint64 time)
{
	PlayedTrack& played = fPlayed[slot];
	if (played.fSoundingNotes == 0)
		return;
	bool reachable = _Reachable(played);
	for (int32 key = 0; key < 128 && played.fSoundingNotes > 0; key++) {
		for (; played.fSounding[key] > 0; played.fSounding[key]--) {
			if (reachable)
				(void)_Send(played, kTrackEventNoteOff, (uint8)key, 0, time);
		}
	}
	played.fSoundingNotes = 0;
}


void RTSongRenderer::_NotesOff(const PlayerTrack& track, uint64 blockStart, bool rebaseSynth)
{
	uint8 channel = track.fChannel;
	if (track.fKind == kInstrumentKindVST) {
		PluginEventService* plugins = GetPluginEventService();
		EventBuffer* list = track.fInstance != nullptr && plugins != nullptr
			? plugins->BlockList(track.fInstance)
			: nullptr;
		if (list != nullptr) {
			list->AddAtTime(blockStart, 0xB0, 0, kSustainController, channel);
			list->AddAtTime(blockStart, 0xB0, 0, 123, channel);
		}
	} else if (track.fKind == kInstrumentKindSoundFont) {
		SynthEventSink* synth = SynthOutput();
		if (rebaseSynth)
			synth->SetEventTimeBase(blockStart);
		synth->PostEvent(blockStart, 0xB0, channel, kSustainController, 0);
		synth->PostEvent(blockStart, 0xB0, channel, 123, 0);
	} else if (track.fKind != kInstrumentKindAudio) {
		MidiDevices* midi = fTracks != nullptr ? fTracks->fMidi : nullptr;
		EventScheduler* scheduler = midi != nullptr ? midi->Scheduler() : nullptr;
		if (scheduler == nullptr)
			return;
		uint64 now = scheduler->Clock();
		scheduler->Post(now, &MidiDevices::SendScheduledMessage, midi, 0xB0, channel,
			kSustainController, 0);
		scheduler->Post(now, &MidiDevices::SendScheduledMessage, midi, 0xB0, channel, 123, 0);
	}
}


void RTSongRenderer::_AllNotesOff(uint64 blockStart, bool rebaseSynth)
{
	// What sounds through an instrument no track of the table has any more ends note by note.
	for (int32 slot = 0; slot < kMaxWindowTracks; slot++) {
		PlayedTrack& played = fPlayed[slot];
		if (played.fSoundingNotes == 0)
			continue;
		const PlayerTrack* track = _FindTrack(slot, played.fID);
		bool silenced = track != nullptr && track->fKind == played.fKind
			&& track->fInstance == played.fInstance && track->fChannel == played.fChannel;
		if (!silenced)
			_EndSounding(slot, blockStart);
		memset(played.fSounding, 0, sizeof(played.fSounding));
		played.fSoundingNotes = 0;
	}
	// Muted tracks too: a track muted while its note sounded must not keep it sounding.
	for (int32 i = 0; fTracks != nullptr && i < fTracks->fCount; i++)
		_NotesOff(fTracks->fTracks[i], blockStart, rebaseSynth);
}


void RTSongRenderer::_ChooseWindow(int64 songTime, uint64 blockStart)
{
	Composition* composition = fTracks->fComposition;
	if (fWindowStartTick >= 0
		&& composition->IsTimeInTickRange(songTime, fWindowStartTick + kWindowTicks,
			fWindowStartTick + 2 * kWindowTicks))
		fWindowStartTick += kWindowTicks;
	else {
		int32 tick = composition->TimeToTick(songTime);
		if (tick < 0)
			tick = 0;
		fWindowStartTick = tick - tick % kWindowTicks;
	}
	fWindowStartSample = composition->TickToTime(fWindowStartTick);
	fWindowEndSample = composition->TickToTime(fWindowStartTick + kWindowTicks);
	int32 renderEnd = fWindowStartTick + kWindowTicks;
	if (fEndTick >= 0 && fEndTick < renderEnd)
		renderEnd = fEndTick;

	// Where a note handed over ends: the window's start, or the block's when it began before.
	uint64 windowTime = fOrigin + (uint64)fWindowStartSample - fStartSample;
	if ((int64)(windowTime - blockStart) < 0)
		windowTime = blockStart;
	_FillWindows(renderEnd, windowTime);
	fForceHandOver = false;
}


void RTSongRenderer::_FillWindows(int32 to, uint64 at)
{
	fWindowGeneration = fTracks->fGeneration;
	fWindowRenderEnd = to;
	int32 buffers = fWindowBufferCount.load(std::memory_order_acquire);
	int32 count = std::min(fTracks->fCount, buffers);
	// The sounding notes follow their tracks when the list changed; those of a track that went
	// end where they can.
	for (int32 slot = 0; slot < count; slot++) {
		int32 id = fTracks->fTracks[slot].fID;
		if (fPlayed[slot].fID == id)
			continue;
		for (int32 other = 0; other < kMaxWindowTracks; other++) {
			if (other != slot && fPlayed[other].fID == id) {
				std::swap(fPlayed[slot], fPlayed[other]);
				break;
			}
		}
	}
	for (int32 slot = 0; slot < kMaxWindowTracks; slot++) {
		bool kept = slot < count && fPlayed[slot].fID == fTracks->fTracks[slot].fID;
		if (kept)
			continue;
		_EndSounding(slot, at);
		fPlayed[slot].fID = kNoTrack;
	}

	for (int32 slot = 0; slot < count; slot++)
		_FillWindow(slot, fTracks->fTracks[slot], fWindowStartTick, to, at);
	for (int32 slot = count; slot < buffers; slot++) {
		fWindowBuffers[slot]->Clear();
		fWindowTrackIds[slot] = kNoTrack;
	}
}


void RTSongRenderer::_FillWindow(int32 slot, const PlayerTrack& track, int32 from, int32 to,
	uint64 at)
{
	PlayedTrack& played = fPlayed[slot];
	// Another instrument or channel: what sounded through the one before ends there.
	if (played.fID != track.fID || played.fKind != track.fKind
		|| played.fInstance != track.fInstance || played.fChannel != track.fChannel) {
		_EndSounding(slot, at);
		played.fID = track.fID;
		played.fKind = track.fKind;
		played.fInstance = track.fInstance;
		played.fChannel = track.fChannel;
		played.fEventsSerial = 0;
	}
	const PlayerEvents* events = track.fEvents;
	uint32 serial = events != nullptr ? events->Serial() : 0;
	bool handOver = played.fSoundingNotes > 0 && (serial != played.fEventsSerial || fForceHandOver);
	played.fEventsSerial = serial;

	EventBuffer* buffer = fWindowBuffers[slot];
	buffer->Clear();
	fWindowTrackIds[slot] = track.fID;
	if (events != nullptr) {
		const EventBuffer& all = events->Events();
		int32 first = all.IndexAtTick(from);
		int32 end = all.IndexAtTick(to);
		int32 dropped = 0;
		auto append = [&](int32 a, int32 b) {
			int32 room = buffer->Capacity() - buffer->CountEvents();
			int32 taken = std::min(b - a, room);
			if (taken > 0)
				(void)buffer->AppendEventsOf(all, a, a + taken);
			dropped += (b - a) - std::max(taken, 0);
		};
		int32 index = first;
		if (events->CountWindowStartEvents() > 0 && from < to) {
			// As a render of the window writes them: the note-offs of its first tick, then the
			// constant lanes' values.
			while (index < end && all.EventAt(index)->fTick == from
				&& IsNoteOff(all.EventAt(index)->fKind))
				index++;
			append(first, index);
			for (int32 i = 0; i < events->CountWindowStartEvents(); i++) {
				const TrackEvent& event = events->WindowStartEventAt(i);
				if (buffer->CountEvents() < buffer->Capacity())
					buffer->AddAtTick(from, event.fKind, event.fValue, event.fKey);
				else
					dropped++;
			}
		}
		append(index, end);
		if (dropped > 0)
			fDroppedEvents.fetch_add(dropped, std::memory_order_relaxed);
	}
	// Each event's engine time, once per window.
	Composition* composition = fTracks->fComposition;
	for (int32 i = 0; i < buffer->CountEvents(); i++) {
		TrackEvent* event = buffer->EventAt(i);
		event->fTime = fOrigin + (uint64)composition->TickToTime(event->fTick) - fStartSample;
	}
	if (!handOver)
		return;

	// The hand-over: a note of the events played before ends here unless the new ones have it
	// sounding at that time too (then their note-off ends it, once).
	int32 sounding[128];
	for (int32 key = 0; key < 128; key++)
		sounding[key] = events != nullptr && events->SoundsInto(from, key) ? 1 : 0;
	for (int32 i = 0; i < buffer->CountEvents(); i++) {
		const TrackEvent* event = buffer->EventAt(i);
		if ((int64)(event->fTime - at) >= 0)
			break;
		if (IsNoteOn(event->fKind))
			sounding[event->fKey & 127]++;
		else if (IsNoteOff(event->fKind))
			sounding[event->fKey & 127]--;
	}
	for (int32 key = 0; key < 128; key++) {
		if (sounding[key] > 0)
			continue;
		for (; played.fSounding[key] > 0; played.fSounding[key]--) {
			(void)_Send(played, kTrackEventNoteOff, (uint8)key, 0, at);
			played.fSoundingNotes--;
		}
	}
}


void RTSongRenderer::_Dispatch(uint64 blockStart, int32 frames)
{
	uint64 blockEnd = blockStart + (uint64)frames;
	int32 buffers = fWindowBufferCount.load(std::memory_order_acquire);
	for (int32 slot = 0; slot < buffers; slot++) {
		int32 id = fWindowTrackIds[slot];
		if (id == kNoTrack)
			continue;
		EventBuffer* buffer = fWindowBuffers[slot];
		int32 count = buffer->CountEvents();
		PlayedTrack& played = fPlayed[slot];
		// The window's notes go where they went when it was filled while the held table still
		// has the track with that instrument; a muted track only ends the notes it owes.
		const PlayerTrack* track = _FindTrack(slot, id);
		bool same = track != nullptr && track->fKind == played.fKind
			&& track->fInstance == played.fInstance && track->fChannel == played.fChannel;
		bool plays = same && !track->fMuted && !track->fAudio;
		bool reachable = same || _Reachable(played);
		for (int32 index = 0; index < count; index++) {
			TrackEvent* event = buffer->EventAt(index);
			uint64 time = event->fTime;
			if (time < blockStart || time >= blockEnd)
				continue;
			uint8 key = (uint8)(event->fKey & 127);
			if (IsNoteOn(event->fKind)) {
				if (plays && _Send(played, event->fKind, key, (uint8)event->fValue, time)) {
					if (played.fSounding[key] < 255) {
						played.fSounding[key]++;
						played.fSoundingNotes++;
					}
				}
			} else if (IsNoteOff(event->fKind)) {
				// A note-off ends only a note this player started: one handed over or never
				// started is not sent again.
				if (played.fSounding[key] == 0)
					continue;
				played.fSounding[key]--;
				played.fSoundingNotes--;
				if (reachable)
					(void)_Send(played, event->fKind, key, (uint8)event->fValue, time);
			} else if (plays) {
				(void)_Send(played, event->fKind, (uint8)event->fKey, (uint8)event->fValue, time);
			}
		}
	}
}


void RTSongRenderer::_PostBlock(uint64 blockStart, int32 frames, float* mix)
{
	if (fStopRampPending.load()) {
		int32 count = frames < kStopRampFrames ? frames : kStopRampFrames;
		for (int32 i = 0; i < count; i++) {
			mix[i * 2] += fRampLeft;
			mix[i * 2 + 1] += fRampRight;
			fRampLeft *= 0.9f;
			fRampRight *= 0.9f;
		}
		fStopRampPending.store(false);
		return;
	}
	if (!IsPlaying() || fTracks == nullptr)
		return;
	int32 count = frames >= 1 ? frames : 480;
	float lastLeft = mix[(count - 1) * 2];
	float lastRight = mix[(count - 1) * 2 + 1];
	uint64 songTime = fStartSample + blockStart - fOrigin;
	TempoMap* tempoMap = fTracks->fComposition->GetTempoMap();
	for (int32 i = 0; i < fTracks->fCount; i++) {
		const PlayerTrack& track = fTracks->fTracks[i];
		if (!track.fAudio || track.fMuted || track.fEvents == nullptr)
			continue;
		track.fEvents->MixAudio(tempoMap, songTime, mix, count);
	}
	fRampLeft = mix[(count - 1) * 2] - lastLeft;
	fRampRight = mix[(count - 1) * 2 + 1] - lastRight;
}
