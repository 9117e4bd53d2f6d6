// The song player.
#include "RTSongRenderer.h"

#include <cassert>
#include <new>

#include "composition/Composition.h"
#include "composition/EventBuffer.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "music/Chord.h"
#include "music/Instrument.h"
#include "phrases/PlacementServices.h"
#include "platform/PlatTime.h"

#include "AudioRenderer.h"
#include "InstrumentOutputs.h"
#include "MidiDevices.h"
#include "PluginEvents.h"
#include "VstHost.h"

namespace {

// The player whose track table the calling thread holds (the render thread within a block).
thread_local const RTSongRenderer* tHoldingPlayer = nullptr;

// Released before every all-notes-off: a held pedal would keep the released notes sounding.
constexpr uint8 kSustainController = 64;

uint8 TrackChannel(const Track* track)
{
	uint8 channel = track->MidiChannel();
	return channel >= 1 && channel <= 16 ? (uint8)(channel - 1) : 0;
}

}  // namespace


RTSongRenderer::RTSongRenderer(Composition* composition, bool ownsComposition,
	bool finishWhenStopped, bool callbacksEnabled) :
	fBlockCountdown(0),
	fComposition(composition),
	fWindowStartTick(-1),
	fWindowStartSample(-1),
	fWindowEndSample(-1),
	fStartSample(0),
	fSongPosition(0),
	fLastBlockStart(0),
	fPendingStartSample(-1),
	fCurrentTick(0),
	fCurrentTickValid(false),
	fWindowLength(kWindowTicks),
	fWindowBuffers{},
	fWindowTrackIds{},
	fWindowListVersion(0),
	fWindowBufferCount(0),
	fTrackTables{},
	fCurrentTracks(nullptr),
	fQueuedTracks(nullptr),
	fHeldTracks(nullptr),
	fTracks(nullptr),
	fMissedFromTick(-1),
	fLastSkippedTick(-1),
	fCatchUp(false),
	fChangePending(false),
	fSkippedWindows(0),
	fDroppedEvents(0),
	fStartTick(0),
	fEndTick(-1),
	fEndSample(0),
	fLoopStartTick(0),
	fLoop(false),
	fOrigin(0),
	fStarting(false),
	fQuietStart(false),
	fFinishWhenStopped(finishWhenStopped),
	fPlaying(false),
	fReportedPlayState(false),
	fStopBlockPending(false),
	fStopRampPending(false),
	fOwnsComposition(ownsComposition),
	fRampLeft(0.0f),
	fRampRight(0.0f),
	fCallbacksEnabled(callbacksEnabled),
	fStartCallback(nullptr),
	fEndCallback(nullptr),
	fUserData(nullptr)
{
}


RTSongRenderer::~RTSongRenderer()
{
	// No block renders any more: the tables give their plug-in instances back.
	for (std::atomic<TrackTable*>* slot : {&fCurrentTracks, &fQueuedTracks}) {
		TrackTable* table = slot->exchange(nullptr);
		if (table != nullptr)
			_GiveUsesBack(table);
	}
	if (fOwnsComposition)
		delete fComposition;
	// A composition still waiting in the queue stays its creator's.
	fNextQueue.MakeEmpty();
	for (int32 i = 0; i < fPendingChords.CountItems(); i++)
		delete (Chord*)fPendingChords.ItemAt(i);
	fPendingChords.MakeEmpty();
}


void RTSongRenderer::SetComposition(Composition* composition)
{
	fComposition = composition;
	CompositionChanged();
}


void RTSongRenderer::SwitchComposition(Composition* composition)
{
	fComposition = composition;
	if (composition != nullptr)
		_PrepareBuffers(composition->CountTracks());
}


bool RTSongRenderer::HasPlayStateChanged()
{
	bool playing = IsPlaying();
	bool changed = playing != fReportedPlayState;
	fReportedPlayState = playing;
	return changed;
}


void RTSongRenderer::SetCallbacks(StartCallback start, EndCallback end, void* userData)
{
	fStartCallback = start;
	fEndCallback = end;
	fUserData = userData;
}


// #pragma mark - Positions


uint64 RTSongRenderer::_SongEndSample() const
{
	if (fComposition == nullptr)
		return 0;
	int64 time = fComposition->TickToTime(fComposition->SongLength());
	return time > 0 ? (uint64)time : 0;
}


uint64 RTSongRenderer::_EndSample() const
{
	if (fComposition == nullptr)
		return 0;
	if (fEndTick < 0)
		return _SongEndSample();
	int64 time = fComposition->TickToTime(fEndTick);
	return time > 0 ? (uint64)time : 0;
}


float RTSongRenderer::_StartTempo(int32 tick)
{
	StructureUnit* unit = fComposition != nullptr ? fComposition->UnitAt(tick, -1) : nullptr;
	return unit != nullptr ? unit->InheritedTempo() : 120.0f;
}


void RTSongRenderer::_CallStartCallback(int32 tick, float tempo)
{
	if (fStartCallback != nullptr && fCallbacksEnabled)
		fStartCallback(tick, tempo, fUserData);
}


void RTSongRenderer::UpdateCurrentTick()
{
	if (fComposition == nullptr)
		return;
	fCurrentTick = fComposition->TimeToTick((int64)(fStartSample + fLastBlockStart - fOrigin));
	fCurrentTickValid = true;
}


void RTSongRenderer::UpdateSamplePositions()
{
	if (fComposition == nullptr)
		return;
	fPendingStartSample = fComposition->TickToTime(fCurrentTick);
	fEndSample = _EndSample();
	fQuietStart = true;
	fStarting.store(true);
}


void RTSongRenderer::GetPosition(uint64 engineTime, uint64* songSample, int32* tick, float* tempo,
	int32* beatsPerBar)
{
	uint64 song = fStartSample + engineTime - fOrigin;
	int32 at = fComposition != nullptr ? fComposition->TimeToTick((int64)song) : 0;
	if (songSample != nullptr)
		*songSample = song;
	if (tick != nullptr)
		*tick = at;
	if (tempo != nullptr)
		*tempo = fComposition != nullptr ? fComposition->TempoAt(at) : 120.0f;
	if (beatsPerBar != nullptr)
		*beatsPerBar = fComposition != nullptr ? fComposition->BeatsPerBarAt(at) : 4;
}


bool RTSongRenderer::GetPosition(uint64 engineTime, AudioSourcePosition* position)
{
	if (position == nullptr || fComposition == nullptr)
		return false;
	GetPosition(engineTime, &position->songSample, &position->tick, &position->tempo,
		&position->beatsPerBar);
	position->playing = IsPlaying();
	position->playStateChanged = HasPlayStateChanged();
	return true;
}


// #pragma mark - Windows


void RTSongRenderer::_PrepareBuffers(int32 tracks)
{
	PlatMutexLocker locker(fPrepareLock);
	int32 count = fWindowBufferCount.load();
	int32 wanted = tracks < kMaxWindowTracks ? tracks : kMaxWindowTracks;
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


bool RTSongRenderer::_WindowMatchesTracks() const
{
	return fWindowListVersion == fComposition->TrackListVersion();
}


void RTSongRenderer::CompositionChanged()
{
	Composition* composition = fComposition;
	if (composition == nullptr)
		return;
	fChangePending.store(false);
	(void)composition->PrepareWindows();
	_PrepareBuffers(composition->CountTracks());
	PlatMutexLocker locker(fPrepareLock);
	_PublishTracks(composition, &fCurrentTracks);
}


// #pragma mark - Track tables


RTSongRenderer::PlayerTrack RTSongRenderer::_DescribeTrack(Track* track)
{
	const Instrument* instrument = track->GetInstrument();
	PlayerTrack entry;
	entry.fID = track->ID();
	entry.fKind = instrument->fKind;
	entry.fInstance =
		instrument->fKind == kInstrumentKindVST ? instrument->GetVstInstance() : nullptr;
	entry.fAudioTrack = track->Kind() == kTrackKindAudio ? track : nullptr;
	entry.fChannel = TrackChannel(track);
	entry.fMuted = track->IsMuted();
	return entry;
}


void RTSongRenderer::_PublishTracks(Composition* composition, std::atomic<TrackTable*>* slot)
{
	// Neither published table is free; a replaced one was let go before its publisher returned,
	// so one of the three always is.
	TrackTable* table = nullptr;
	for (TrackTable& candidate : fTrackTables) {
		if (&candidate != fCurrentTracks.load() && &candidate != fQueuedTracks.load())
			table = &candidate;
	}
	if (composition == nullptr || table == nullptr)
		table = nullptr;
	else {
		table->fComposition = composition;
		int32 count = composition->CountTracks();
		table->fCount = count < kMaxWindowTracks ? count : kMaxWindowTracks;
		for (int32 i = 0; i < table->fCount; i++)
			table->fTracks[i] = _DescribeTrack(composition->TrackAt(i));
		_TakeUses(table);
	}
	// On the render thread, within a block, this would wait for itself.
	assert(tHoldingPlayer != this);
	TrackTable* replaced = slot->exchange(table);
	// The render thread holds a table for one block at most and never waits: this lasts no
	// longer than the block it is rendering.
	for (int32 spins = 0; replaced != nullptr && fHeldTracks.load() == replaced; spins++)
		PlatSleepMilliseconds(spins < 100 ? 0 : 1);
	if (replaced != nullptr)
		_GiveUsesBack(replaced);
}


void RTSongRenderer::_TakeUses(TrackTable* table)
{
	table->fHost = VstHost::Existing();
	table->fUseCount = 0;
	for (int32 i = 0; table->fHost != nullptr && i < table->fCount; i++) {
		VstInstance* instance = table->fTracks[i].fInstance;
		if (instance != nullptr && table->fHost->AddRef(instance))
			table->fUses[table->fUseCount++] = instance;
	}
}


void RTSongRenderer::_GiveUsesBack(TrackTable* table)
{
	// A host that went meanwhile took its instances with it.
	VstHost* host = table->fHost;
	if (host != nullptr && host == VstHost::Existing()) {
		for (int32 i = 0; i < table->fUseCount; i++)
			host->ReleaseInstance(table->fUses[i]);
	}
	table->fUseCount = 0;
	table->fHost = nullptr;
}


// Render thread. A table is read only once it is held and still published: a publisher that
// replaced it meanwhile may be filling it again.
const RTSongRenderer::TrackTable* RTSongRenderer::_HoldTracks()
{
	// The queued composition's table serves just after the switch to it, until the editor side
	// has prepared it as the current one.
	std::atomic<TrackTable*>* slots[] = {&fCurrentTracks, &fQueuedTracks};
	tHoldingPlayer = this;
	for (;;) {
		bool replaced = false;
		for (std::atomic<TrackTable*>* slot : slots) {
			TrackTable* table = slot->load();
			fHeldTracks.store(table);
			if (slot->load() != table) {
				replaced = true;
				break;
			}
			if (table != nullptr && table->fComposition == fComposition)
				return table;
		}
		if (!replaced) {
			fHeldTracks.store(nullptr);
			return nullptr;
		}
	}
}


void RTSongRenderer::_ReleaseTracks()
{
	fTracks = nullptr;
	fHeldTracks.store(nullptr);
	tHoldingPlayer = nullptr;
}


const RTSongRenderer::PlayerTrack* RTSongRenderer::_FindTrack(int32 index, int32 id) const
{
	// -1 marks a buffer that holds no track; the metronome's track has an ID below it.
	if (fTracks == nullptr || id == -1)
		return nullptr;
	if (index < fTracks->fCount && fTracks->fTracks[index].fID == id)
		return &fTracks->fTracks[index];
	// The track list changed since the table was made, and CompositionChanged is yet to come.
	for (int32 i = 0; i < fTracks->fCount; i++) {
		if (fTracks->fTracks[i].fID == id)
			return &fTracks->fTracks[i];
	}
	return nullptr;
}


// Render thread, for a player that owns its composition (a preview, which no editor changes and
// nobody else prepares) after it applied a pending chord: the small composition is regenerated
// here, when its render lock is free; otherwise at a later block.
void RTSongRenderer::_PrepareOwnComposition()
{
	PLocker* lock = fComposition->RenderLocker();
	if (!lock->TryLock())
		return;
	(void)fComposition->PrepareWindows();
	lock->Unlock();
	fChangePending.store(false);
}


// #pragma mark - Transport


void RTSongRenderer::_ResetNoteTables()
{
	for (int32 i = 0; i < fComposition->CountTracks(); i++)
		fComposition->TrackAt(i)->ResetNoteTables();
}


// Render thread.
void RTSongRenderer::_ResetWindowNoteTables()
{
	int32 count = fWindowBufferCount.load(std::memory_order_acquire);
	for (int32 i = 0; i < count; i++)
		fWindowBuffers[i]->ResetNoteTable();
}


void RTSongRenderer::Start(int32 startTick, int32 loopStartTick, int32 endTick, bool loop)
{
	// The render thread renders no window before this has regenerated what is dirty.
	if (fComposition != nullptr) {
		_ResetNoteTables();
		CompositionChanged();
	}
	fStartTick = startTick;
	fLoopStartTick = loopStartTick;
	fEndTick = endTick;
	fEndSample = _EndSample();
	fLoop = loop;
	fQuietStart = true;
	fStarting.store(true);
	fPlaying.store(true);
	if (fStartCallback != nullptr && fCallbacksEnabled)
		_CallStartCallback(startTick, _StartTempo(startTick));
}


void RTSongRenderer::Locate(int32 tick)
{
	fStartTick = tick;
	fQuietStart = false;
	fStarting.store(true);
	if (IsPlaying() && fStartCallback != nullptr && fCallbacksEnabled)
		_CallStartCallback(tick, _StartTempo(tick));
}


void RTSongRenderer::SetRange(int32 startTick, int32 endTick)
{
	fStartTick = startTick;
	fEndTick = endTick;
	fEndSample = _EndSample();
}


void RTSongRenderer::SetEnd(int32 endTick, bool loop)
{
	fEndTick = endTick;
	fLoop = loop;
	fEndSample = _EndSample();
}


void RTSongRenderer::QueueNext(Composition* composition)
{
	Composition* waiting = (Composition*)fNextQueue.RemoveItemAt(0);
	fNextQueue.MakeEmpty();
	if (waiting != nullptr && waiting != composition) {
		// Its table goes first: it may name its audio tracks.
		{
			PlatMutexLocker locker(fPrepareLock);
			_PublishTracks(nullptr, &fQueuedTracks);
		}
		delete waiting;
	}
	if (composition == nullptr) {
		PlatMutexLocker locker(fPrepareLock);
		_PublishTracks(nullptr, &fQueuedTracks);
		return;
	}
	// Made ready here: the switch happens on the render thread.
	(void)composition->PrepareWindows();
	_PrepareBuffers(composition->CountTracks());
	{
		PlatMutexLocker locker(fPrepareLock);
		_PublishTracks(composition, &fQueuedTracks);
	}
	fNextQueue.AddItem(composition);
}


void RTSongRenderer::QueueChordChange(const Chord& chord)
{
	Chord* copy = new (std::nothrow) Chord;
	if (copy == nullptr)
		return;
	copy->CopyFrom(chord);
	if (!fPendingChords.AddItem(copy))
		delete copy;
}


void RTSongRenderer::RequestStop()
{
	fPlaying.store(false);
	fStopBlockPending.store(true);
	fStopRampPending.store(true);
}


void RTSongRenderer::PlayNextOrStop()
{
	_PlayNextOrStop(false);
}


void RTSongRenderer::_PlayNextOrStop(bool renderThread)
{
	Chord* chord = (Chord*)fPendingChords.ItemAt(0);
	if (chord != nullptr && fComposition != nullptr && fComposition->RootUnit() != nullptr) {
		fComposition->RootUnit()->fChord.CopyFrom(*chord);
		if (fComposition->CountTracks() > 0)
			fComposition->TrackAt(0)->Invalidate(0, kSongEndTick);
		fPendingChords.RemoveItemAt(0);
		delete chord;
		fStartTick = 0;
		fEndTick = -1;
		fEndSample = _SongEndSample();
		fQuietStart = false;
		// The first track is dirty now: it stays out of the windows until the editor side has
		// regenerated it (a player owning its composition does that itself).
		fChangePending.store(true);
		fStarting.store(true);
		return;
	}
	Composition* next = (Composition*)fNextQueue.ItemAt(0);
	if (next == nullptr) {
		RequestStop();
		if (fEndCallback != nullptr && fCallbacksEnabled)
			fEndCallback(fUserData);
		return;
	}
	// The notes of the composition that ends are silenced before it goes: the next one may
	// play on other channels.
	if (fComposition != nullptr && fComposition != next) {
		// On the render thread they go with the block, without waiting for any lock.
		_AllNotesOff(fComposition, fLastBlockStart, renderThread, false);
		if (fOwnsComposition)
			delete fComposition;
	}
	fStartTick = 0;
	fEndTick = -1;
	fQuietStart = false;
	fComposition = next;
	fEndSample = _SongEndSample();
	fNextQueue.MakeEmpty();
	fStarting.store(true);
}


// #pragma mark - Rendering


void RTSongRenderer::_AllNotesOff(Composition* composition, uint64 blockStart, bool inBlock,
	bool rebaseSynth)
{
	if (composition == nullptr)
		return;
	// Muted tracks too: a track muted while its note sounded must not keep it sounding.
	if (inBlock) {
		if (fTracks == nullptr || fTracks->fComposition != composition)
			return;
		for (int32 i = 0; i < fTracks->fCount; i++)
			_NotesOff(fTracks->fTracks[i], blockStart, true, rebaseSynth);
		return;
	}
	for (int32 i = 0; i < composition->CountTracks(); i++)
		_NotesOff(_DescribeTrack(composition->TrackAt(i)), blockStart, false, rebaseSynth);
}


void RTSongRenderer::_NotesOff(const PlayerTrack& track, uint64 blockStart, bool inBlock,
	bool rebaseSynth)
{
	uint8 channel = track.fChannel;
	if (track.fKind == kInstrumentKindVST) {
		VstInstance* vst = track.fInstance;
		if (vst == nullptr)
			return;
		if (inBlock) {
			PluginEventService* plugins = GetPluginEventService();
			EventBuffer* list = plugins != nullptr ? plugins->BlockList(vst) : nullptr;
			if (list != nullptr) {
				list->AddAtTime(blockStart, 0xB0, 0, kSustainController, channel);
				list->AddAtTime(blockStart, 0xB0, 0, 123, channel);
			}
		} else {
			AudioRenderer::VstController(vst, channel, kSustainController, 0);
			AudioRenderer::VstController(vst, channel, 123, 0);
		}
	} else if (track.fKind == kInstrumentKindSoundFont) {
		SynthEventSink* synth = SynthOutput();
		if (rebaseSynth)
			synth->SetEventTimeBase(blockStart);
		if (inBlock) {
			synth->PostEvent(blockStart, 0xB0, channel, kSustainController, 0);
			synth->PostEvent(blockStart, 0xB0, channel, 123, 0);
		} else {
			synth->QueueEvent(blockStart, 0xB0, channel, kSustainController, 0);
			synth->QueueEvent(blockStart, 0xB0, channel, 123, 0);
		}
	} else if (track.fKind != kInstrumentKindAudio) {
		MidiDevices* midi = MidiOutput();
		EventScheduler* scheduler = midi->Scheduler();
		if (scheduler == nullptr)
			return;
		uint64 now = scheduler->Clock();
		if (inBlock) {
			scheduler->Post(now, &MidiDevices::SendScheduledMessage, midi, 0xB0, channel,
				kSustainController, 0);
			scheduler->Post(now, &MidiDevices::SendScheduledMessage, midi, 0xB0, channel, 123, 0);
		} else {
			scheduler->Schedule(now, true, &MidiDevices::SendScheduledMessage, midi, 0xB0, channel,
				kSustainController, 0);
			scheduler->Schedule(now, true, &MidiDevices::SendScheduledMessage, midi, 0xB0, channel,
				123, 0);
		}
	}
}


void RTSongRenderer::RestartLoop(uint64 blockStart, int32 frames, uint64* songPosition,
	uint64* blockEnd)
{
	_ResetWindowNoteTables();
	_AllNotesOff(fComposition, blockStart, true, true);
	fOrigin = blockStart;
	fWindowStartTick = -1;
	fMissedFromTick = -1;
	fStartTick = fLoopStartTick;
	int64 start = fComposition->TickToTime(fStartTick);
	fStartSample = start > 0 ? (uint64)start : 0;
	*songPosition = fStartSample;
	*blockEnd = fStartSample + (uint64)frames;
	fWindowStartSample = -1;
	_CallStartCallback(fStartTick, fComposition->TempoAt(fStartTick));
}


// Render thread.
bool RTSongRenderer::_ChooseWindow(int64 songTime)
{
	if (fWindowStartTick >= 0
		&& fComposition->IsTimeInTickRange(songTime, fWindowStartTick + kWindowTicks,
			fWindowStartTick + 2 * kWindowTicks))
		fWindowStartTick += kWindowTicks;
	else {
		int32 tick = fComposition->TimeToTick(songTime);
		if (tick < 0)
			tick = 0;
		fWindowStartTick = tick - tick % kWindowTicks;
	}
	fWindowStartSample = fComposition->TickToTime(fWindowStartTick);
	fWindowEndSample = fComposition->TickToTime(fWindowStartTick + kWindowTicks);
	int32 renderEnd = fWindowStartTick + kWindowTicks;
	if (fEndTick >= 0 && fEndTick < renderEnd)
		renderEnd = fEndTick;

	// Windows the editor kept from rendering are rendered again from their start, so that the
	// note-offs in them are sent (late, at the block start); after too long a gap the notes
	// that may still sound are silenced instead.
	int32 from = fWindowStartTick;
	// A missed window after this one (the block's start rounded back into the window before)
	// has had nothing due yet.
	fCatchUp = fMissedFromTick >= 0 && fMissedFromTick <= from;
	if (fCatchUp && fMissedFromTick < from) {
		if (from - fMissedFromTick <= kMaxCatchUpTicks)
			from = fMissedFromTick;
		else {
			_AllNotesOff(fComposition, fLastBlockStart, true, false);
			fMissedFromTick = fWindowStartTick;
		}
	}
	int32 count = fWindowBufferCount.load(std::memory_order_acquire);
	// Read before the render: a change of the track list during it renders the window again.
	fWindowListVersion = fComposition->TrackListVersion();
	if (!fComposition->TryRenderWindow(from, renderEnd, fWindowBuffers, count, fWindowTrackIds)) {
		if (fMissedFromTick < 0)
			fMissedFromTick = fWindowStartTick;
		fWindowStartSample = -1;
		// Each window once, however many blocks try it.
		if (fWindowStartTick != fLastSkippedTick) {
			fLastSkippedTick = fWindowStartTick;
			fSkippedWindows.fetch_add(1, std::memory_order_relaxed);
		}
		return false;
	}
	fMissedFromTick = -1;
	fLastSkippedTick = -1;
	int32 dropped = 0;
	for (int32 i = 0; i < count; i++) {
		dropped += fWindowBuffers[i]->DroppedEvents();
		fWindowBuffers[i]->ResetDroppedEvents();
	}
	if (dropped > 0)
		fDroppedEvents.fetch_add(dropped, std::memory_order_relaxed);
	return true;
}


void RTSongRenderer::_DispatchEvent(const PlayerTrack& track, EventBuffer* buffer, int32 index,
	uint64 time)
{
	TrackEvent* event = buffer->EventAt(index);
	uint8 channel = track.fChannel;
	if (track.fKind == kInstrumentKindVST) {
		PluginEventService* plugins = GetPluginEventService();
		EventBuffer* list = track.fInstance != nullptr && plugins != nullptr
			? plugins->BlockList(track.fInstance)
			: nullptr;
		if (list != nullptr)
			list->AddAtTime(time, event->fKind, (uint8)event->fValue, (uint8)event->fKey, channel);
		return;
	}
	if (track.fKind == kInstrumentKindAudio)
		return;
	if (event->fKind == kTrackEventNoteOn)
		event->fKind = 0x90;
	else if (event->fKind == kTrackEventNoteOff)
		event->fKind = 0x80;
	bool queued = true;
	if (track.fKind == kInstrumentKindSoundFont) {
		queued = SynthOutput()->PostEvent(time, event->fKind, channel, (uint8)event->fKey,
			(uint8)event->fValue);
	} else {
		MidiDevices* midi = MidiOutput();
		EventScheduler* scheduler = midi->Scheduler();
		if (scheduler != nullptr)
			queued = scheduler->Post(time, &MidiDevices::SendScheduledMessage, midi, event->fKind,
				channel, (uint8)event->fKey, (uint8)event->fValue);
	}
	if (!queued)
		fDroppedEvents.fetch_add(1, std::memory_order_relaxed);
}


void RTSongRenderer::_Dispatch(uint64 blockStart, int32 frames, bool newWindow)
{
	uint64 blockEnd = blockStart + (uint64)frames;
	bool catchUp = newWindow && fCatchUp;
	int32 buffers = fWindowBufferCount.load(std::memory_order_acquire);
	for (int32 i = 0; i < buffers; i++) {
		EventBuffer* buffer = fWindowBuffers[i];
		int32 count = buffer->CountEvents();
		// A track that is muted, or not yet in the table, still gets its times: it may play
		// later in the window.
		const PlayerTrack* track = _FindTrack(i, fWindowTrackIds[i]);
		bool plays = track != nullptr && !track->fMuted;
		for (int32 index = 0; index < count; index++) {
			TrackEvent* event = buffer->EventAt(index);
			uint64 time;
			if (newWindow) {
				time = fOrigin + (uint64)fComposition->TickToTime(event->fTick) - fStartSample;
				event->fTime = time;
			} else
				time = event->fTime;
			if (!plays)
				continue;
			if (time >= blockStart && time < blockEnd)
				_DispatchEvent(*track, buffer, index, time);
			else if (catchUp && (int64)(time - blockStart) < 0) {
				// Due in a window that was rendered late: a note-on would start out of time,
				// but a note-off or a controller still belongs to the song.
				bool noteOn = event->fKind == kTrackEventNoteOn || event->fKind == 0x90;
				if (!noteOn)
					_DispatchEvent(*track, buffer, index, blockStart);
			}
		}
	}
}


void RTSongRenderer::RenderBlock(uint64 blockStart, int32 frames, float* /*mix*/, float* /*left*/,
	float* /*right*/)
{
	fTracks = _HoldTracks();
	_RenderBlock(blockStart, frames);
	_ReleaseTracks();
}


void RTSongRenderer::_RenderBlock(uint64 blockStart, int32 frames)
{
	if (fStopBlockPending.load()) {
		_AllNotesOff(fComposition, blockStart, true, false);
		MidiDevices* midi = fComposition != nullptr ? MidiOutput() : nullptr;
		EventScheduler* scheduler = midi != nullptr ? midi->Scheduler() : nullptr;
		if (scheduler != nullptr)
			scheduler->Post(scheduler->Clock(), nullptr, nullptr, 0, 0, 0, 0);
		fStopBlockPending.store(false);
		if (fFinishWhenStopped)
			SetFinished();
		return;
	}
	if (fBlockCountdown > 0)
		fBlockCountdown--;
	if (!IsPlaying() || fComposition == nullptr)
		return;
	fLastBlockStart = blockStart;

	if (fStarting.load()) {
		if (!fQuietStart) {
			_ResetWindowNoteTables();
			_AllNotesOff(fComposition, blockStart, true, false);
		} else if (fMissedFromTick >= 0) {
			// The windows missed before this start are not rendered again: their note-offs
			// would be lost.
			_AllNotesOff(fComposition, blockStart, true, false);
		}
		fMissedFromTick = -1;
		fOrigin = blockStart;
		int64 start = fComposition->TickToTime(fStartTick);
		fStartSample = start > 0 ? (uint64)start : 0;
		if (fPendingStartSample >= 0) {
			fStartSample = (uint64)fPendingStartSample;
			fPendingStartSample = -1;
			fSongPosition = fStartSample;
			fCurrentTickValid = false;
		}
		fWindowStartSample = -1;
		SynthOutput()->SetEventTimeBase(blockStart);
		fWindowStartTick = -1;
		fStarting.store(false);
	}

	uint64 position = fStartSample + blockStart - fOrigin;
	uint64 blockEnd = position + (uint64)frames;
	fSongPosition = position;

	if ((int64)position >= (int64)fEndSample) {
		if (!fLoop) {
			_PlayNextOrStop(true);
			return;
		}
		RestartLoop(blockStart, frames, &position, &blockEnd);
		fSongPosition = position;
	}

	if (fOwnsComposition && fChangePending.load())
		_PrepareOwnComposition();

	// The window buffers are the player's own: renders of other threads (an export, the
	// editor) leave them and their cached times alone. While the editor holds the composition
	// the block sends nothing new; the window is tried again at the next block.
	// A window rendered before the tracks changed would play one track's events through
	// another's instrument: it is rendered again for the tracks as they are.
	bool newWindow = false;
	if (fWindowStartSample < 0 || (int64)position < fWindowStartSample
		|| (int64)position >= fWindowEndSample || !_WindowMatchesTracks()) {
		if (!_ChooseWindow((int64)position))
			return;
		newWindow = true;
	}
	_Dispatch(blockStart, frames, newWindow);

	// The block reaches into the beats after this one (a long block at a quick tempo spans
	// several): the events of each that fall into the block go out too.
	while ((int64)blockEnd >= fWindowEndSample) {
		int64 windowEnd = fWindowEndSample;
		if (!_ChooseWindow(windowEnd))
			break;
		_Dispatch(blockStart, frames, true);
		// A tempo map that puts no time between ticks beyond its end ends the walk.
		if (fWindowEndSample <= windowEnd)
			break;
	}
}


void RTSongRenderer::PostBlock(uint64 blockStart, int32 frames, float* mix)
{
	fTracks = _HoldTracks();
	_PostBlock(blockStart, frames, mix);
	_ReleaseTracks();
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
	if (!IsPlaying() || fComposition == nullptr)
		return;
	int32 count = frames >= 1 ? frames : 480;
	float lastLeft = mix[(count - 1) * 2];
	float lastRight = mix[(count - 1) * 2 + 1];
	uint64 songTime = fStartSample + blockStart - fOrigin;
	int32 tracks =
		fTracks != nullptr && fTracks->fComposition == fComposition ? fTracks->fCount : 0;
	for (int32 i = 0; i < tracks; i++) {
		const PlayerTrack& track = fTracks->fTracks[i];
		if (track.fAudioTrack == nullptr || track.fMuted)
			continue;
		// As for a window: while the editor holds the track, its block is silent.
		PLocker* lock = track.fAudioTrack->Locker();
		if (!lock->TryLock())
			continue;
		track.fAudioTrack->MixAudio(songTime, mix, count);
		lock->Unlock();
	}
	fRampLeft = mix[(count - 1) * 2] - lastLeft;
	fRampRight = mix[(count - 1) * 2 + 1] - lastRight;
}
