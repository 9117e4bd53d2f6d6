// The engine's live instrument dispatch: MIDI input played through plug-ins, previews of notes
// and phrases timed from the device clock, and the silencing of instruments.
#include "AudioRenderer.h"

#include "composition/Composition.h"
#include "composition/EventBuffer.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "music/Instrument.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

#include "InstrumentOutputs.h"
#include "MidiDevices.h"
#include "PluginEvents.h"

namespace {

// Turns notes, controllers and program changes into timed events and hands them to the output that
// fits the instrument's kind: a plug-in's timed list, the synthesizer's queue or the MIDI
// scheduler. Previews convert ticks to device clock samples with PreviewTime, gather their events
// in small arrays and pass them to DeliverEvents. Additions to a plug-in's list, its re-basing and
// its truncation happen under that plug-in's event lock. StopInstrumentNotes and AllSoundOff work
// on the queues directly, since they also drop what waits there for later. Channel numbers from
// tracks and callers run from 1 to 16 and pass through ZeroBased, while the Vst methods take 0 to
// 15.
constexpr float kDefaultPreviewTempo = 120.0f;
// Both selector bytes are 255 here, outside 0 to 127, so ArticulationEvents adds nothing. Zero
// would not do: it means key switch 0 and controller 0 with value 0.
constexpr uint32 kNoArticulation = 0xFFFFFFFF;
// Room for the fullest preview: key switch, controller, note-on and note-off. ArticulationEvents
// checks no bound, so a further event per note needs a larger value.
constexpr int32 kMaxLiveEvents = 4;

struct LiveEvent {
	uint64 time;
	uint8 status;
	uint8 data1;
	uint8 data2;
};

// Channel 10 becomes 9; 0, 17 or a negative number falls back to the first channel, 0.
uint8 ZeroBased(int32 channel)
{
	return channel >= 1 && channel <= 16 ? (uint8)(channel - 1) : 0;
}


// The engine renders (it may be idle) until the last of the events has been played.
void NoteEngineActivity(uint64 until)
{
	if (AudioRenderer* engine = AudioRenderer::Engine())
		engine->NoteActivity(until);
}


// Into the plug-in's timed list under one hold of its event lock.
void AddTimedEvents(VstInstance* instance, uint8 channel, const LiveEvent* events, int32 count)
{
	PluginEventService* plugins = GetPluginEventService();
	if (instance == nullptr || plugins == nullptr)
		return;
	// The events need not be in time order, so the latest time is searched for; for a note it is
	// the note-off that keeps the engine rendering.
	uint64 last = 0;
	for (int32 i = 0; i < count; i++)
		last = events[i].time > last ? events[i].time : last;
	NoteEngineActivity(last);
	PLocker* lock = plugins->EventLock(instance);
	EventBuffer* list = plugins->TimedList(instance);
	// Without the lock the events are dropped, and there is nothing to unlock.
	if (lock == nullptr || list == nullptr || !lock->Lock())
		return;
	// AddAtTime takes the second data byte before the first. Swapped, a note's velocity would be
	// read as its key.
	for (int32 i = 0; i < count; i++)
		list->AddAtTime(events[i].time, events[i].status, events[i].data2, events[i].data1,
			channel);
	lock->Unlock();
}


void DeliverEvents(const Instrument* instrument, uint8 channel, const LiveEvent* events,
	int32 count)
{
	if (instrument == nullptr)
		return;
	if (instrument->fKind == kInstrumentKindVST) {
		AddTimedEvents(instrument->GetVstInstance(), channel, events, count);
		return;
	}
	// Audio instruments take no events; without this return they would reach the MIDI output
	// below.
	if (instrument->fKind == kInstrumentKindAudio)
		return;
	if (instrument->fKind == kInstrumentKindSoundFont) {
		SynthEventSink* synth = SynthOutput();
		for (int32 i = 0; i < count; i++)
			synth->QueueEvent(events[i].time, events[i].status, channel, events[i].data1,
				events[i].data2);
		return;
	}
	// Reached by any kind not tested above, not just kInstrumentKindMIDI.
	MidiDevices* midi = MidiOutput();
	EventScheduler* scheduler = midi->Scheduler();
	if (scheduler == nullptr)
		return;
	for (int32 i = 0; i < count; i++)
		scheduler->Schedule(events[i].time, true, &MidiDevices::SendScheduledMessage, midi,
			events[i].status, channel, events[i].data1, events[i].data2);
}


// The key switch and the controller of an articulation word, at the time; the count added.
int32 ArticulationEvents(uint32 articulation, uint64 time, LiveEvent* events)
{
	// Bits 24 to 31 hold the key switch, bits 8 to 15 the controller and bits 0 to 6 its value;
	// bits 16 to 23 are not read. So 0x18000B40 gives a note-on for key 24 with velocity 100, then
	// controller 11 with value 64, and the count is 2.
	int32 count = 0;
	uint32 keySwitch = articulation >> 24;
	uint32 controller = (articulation >> 8) & 0xFF;
	if (keySwitch < 128)
		events[count++] = LiveEvent{time, 0x90, (uint8)keySwitch, 100};
	if (controller < 128)
		events[count++] = LiveEvent{time, 0xB0, (uint8)controller, (uint8)(articulation & 0x7F)};
	return count;
}


uint8 PreviewVelocity(int32 velocity)
{
	// A MIDI note-on with velocity 0 means note-off, so an unset velocity plays at 64.
	// Out-of-range values, negative ones too, play at full strength: 200 and -5 both give 127.
	if (velocity == 0)
		return 64;
	if (velocity > 127 || velocity < 0)
		return 127;
	return (uint8)velocity;
}

}  // namespace


// #pragma mark - Plug-in live messages


void AudioRenderer::VstNoteOn(VstInstance* instance, int32 channel, int32 key, int32 velocity)
{
	// The channel is already zero-based here, unlike in the preview methods. Masking wraps instead
	// of clamping: key 130 becomes 2. Time 0 stands in place of a clock reading, as in the other
	// Vst methods.
	LiveEvent event{0, 0x90, (uint8)(key & 127), (uint8)(velocity & 127)};
	AddTimedEvents(instance, (uint8)(channel & 15), &event, 1);
}


void AudioRenderer::VstNoteOff(VstInstance* instance, int32 channel, int32 key, int32 velocity)
{
	LiveEvent event{0, 0x80, (uint8)(key & 127), (uint8)(velocity & 127)};
	AddTimedEvents(instance, (uint8)(channel & 15), &event, 1);
}


void AudioRenderer::VstController(VstInstance* instance, int32 channel, int32 controller,
	int32 value)
{
	LiveEvent event{0, 0xB0, (uint8)(controller & 127), (uint8)(value & 127)};
	AddTimedEvents(instance, (uint8)(channel & 15), &event, 1);
}


void AudioRenderer::VstPitchBend(VstInstance* instance, int32 channel, int32 value)
{
	// The 14-bit value is split into 7-bit halves, low half first: the centre, 8192, gives 0 and
	// 64.
	LiveEvent event{0, 0xE0, (uint8)(value & 127), (uint8)((value >> 7) & 127)};
	AddTimedEvents(instance, (uint8)(channel & 15), &event, 1);
}


void AudioRenderer::VstChannelPressure(VstInstance* instance, int32 channel, int32 value)
{
	LiveEvent event{0, 0xD0, (uint8)(value & 127), 0};
	AddTimedEvents(instance, (uint8)(channel & 15), &event, 1);
}


void AudioRenderer::VstBankProgram(VstInstance* instance, int32 channel, int32 program,
	int32 bankMSB, int32 bankLSB)
{
	// Bank select, controllers 0 and 32, must come before the program change, because a MIDI
	// receiver applies the bank with the next program change. One call keeps the three together
	// under a single hold of the lock.
	const LiveEvent events[] = {
		{0, 0xB0, 0, (uint8)(bankMSB & 127)},
		{0, 0xB0, 32, (uint8)(bankLSB & 127)},
		{0, 0xC0, (uint8)(program & 127), 0},
	};
	AddTimedEvents(instance, (uint8)(channel & 15), events, 3);
}


// #pragma mark - Re-basing


void AudioRenderer::ResetInstrumentQueues(Composition* composition)
{
	// One clock reading serves the plug-ins and the synthesizer, so they share the same time base.
	// A plug-in used by two tracks just gets the same start time twice.
	uint64 now = DeviceClock();
	if (composition == nullptr)
		return;
	PluginEventService* plugins = GetPluginEventService();
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		VstInstance* instance = composition->TrackAt(i)->GetInstrument()->GetVstInstance();
		// Tracks without a plug-in get a null lock and are passed over.
		PLocker* lock =
			instance != nullptr && plugins != nullptr ? plugins->EventLock(instance) : nullptr;
		if (lock != nullptr && lock->Lock()) {
			plugins->TimedList(instance)->SetStartTime(now);
			lock->Unlock();
		}
	}
	SynthOutput()->SetEventTimeBase(now);
	// The MIDI tracks get their programs again.
	MidiDevices* midi = MidiOutput();
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		Track* track = composition->TrackAt(i);
		const Instrument* instrument = track->GetInstrument();
		if (instrument->fKind == kInstrumentKindMIDI)
			midi->SendProgramChange(ZeroBased(track->MidiChannel()), instrument->fProgram);
	}
}


void AudioRenderer::ResetInstrument(Instrument* instrument, int32 channel)
{
	uint64 now = DeviceClock();
	if (instrument == nullptr)
		return;
	VstInstance* instance = instrument->GetVstInstance();
	PluginEventService* plugins = GetPluginEventService();
	PLocker* lock =
		instance != nullptr && plugins != nullptr ? plugins->EventLock(instance) : nullptr;
	if (lock != nullptr && lock->Lock()) {
		plugins->TimedList(instance)->SetStartTime(now);
		lock->Unlock();
	}
	if (instrument->fKind == kInstrumentKindMIDI)
		MidiOutput()->SendProgramChange(ZeroBased(channel), instrument->fProgram);
	// The synthesizer is shared, so this moves the time base for its other instruments too,
	// whatever kind this instrument has.
	SynthOutput()->SetEventTimeBase(now);
}


// #pragma mark - Previews


uint64 AudioRenderer::PreviewTime(uint64 now, float tempo, int32 ticks) const
{
	// An empty tempo map answers 0 BPM: the preview plays at 120 instead of dividing by zero.
	if (!(tempo > 0.0f))
		tempo = kDefaultPreviewTempo;
	// There are 256 ticks to a beat: 60 / 256 is reduced to 15 / 64. At 48000 Hz and 120 BPM, 256
	// ticks give 184320000 / 7680 = 24000 samples, half a second. The product needs 64 bits, since
	// at that rate it passes the 32-bit range from 2983 ticks on.
	int64 product = (int64)SampleRate() * 15 * (int64)ticks;
	return (uint64)((double)now + (double)product / (64.0 * (double)tempo));
}


void AudioRenderer::PreviewTrackNote(Track* track, int32 startTick, int32 lengthTicks, int32 key,
	int32 velocity, uint32 articulation)
{
	if (track == nullptr)
		return;
	Composition* composition = (Composition*)track->Composition();
	// The tempo at the start tick holds for the whole note; tempo changes later in the note are
	// not followed. Without a composition the 0 makes PreviewTime use its default.
	float tempo = composition != nullptr ? composition->TempoAt(startTick) : 0.0f;
	uint64 now = DeviceClock();
	uint64 start = PreviewTime(now, tempo, startTick >= 1 ? startTick : 0);
	// The length counts from the note's start, not from now. At 48000 Hz and 120 BPM, start 256
	// and length 128 give now + 24000 and now + 36000.
	uint64 end = PreviewTime(start, tempo, lengthTicks);
	LiveEvent events[kMaxLiveEvents];
	// The articulation shares the note's start time, so it has to be put in ahead of the note-on
	// to take effect for it.
	int32 count = ArticulationEvents(articulation, start, events);
	events[count++] = LiveEvent{start, 0x90, (uint8)(key & 127), PreviewVelocity(velocity)};
	events[count++] = LiveEvent{end, 0x80, (uint8)(key & 127), 0};
	DeliverEvents(track->GetInstrument(), ZeroBased(track->MidiChannel()), events, count);
}


void AudioRenderer::SendTrackMessage(Track* track, uint8 status, uint8 data1, uint8 data2)
{
	if (track == nullptr)
		return;
	// The data bytes are cut to 7 bits, but the status goes through unchanged; the channel comes
	// from the track.
	const LiveEvent event{DeviceClock(), status, (uint8)(data1 & 127), (uint8)(data2 & 127)};
	DeliverEvents(track->GetInstrument(), ZeroBased(track->MidiChannel()), &event, 1);
}


void AudioRenderer::PlayPreview(Track* track, int32 lengthTicks, int32 key, int32 velocity,
	uint32 articulation)
{
	if (track == nullptr)
		return;
	// Re-basing goes first, so that the note's own clock reading is taken after the one the queues
	// start from. With no composition this does nothing and the note is still sent.
	ResetInstrumentQueues((Composition*)track->Composition());
	PreviewTrackNote(track, 0, lengthTicks, key, velocity, articulation);
}


void AudioRenderer::PreviewNote(float tempo, Instrument* instrument, int32 channel, int32 startTick,
	int32 lengthTicks, int32 key, int32 velocity, uint32 articulation)
{
	if (instrument == nullptr)
		return;
	uint64 now = DeviceClock();
	uint64 start = PreviewTime(now, tempo, startTick >= 1 ? startTick : 0);
	// A plug-in's note with a negative start goes at the start of its timed list.
	PluginEventService* plugins = GetPluginEventService();
	VstInstance* instance = instrument->GetVstInstance();
	// For the other kinds a negative start has already become tick 0, which is now.
	if (startTick < 0 && instance != nullptr && plugins != nullptr
		&& plugins->TimedList(instance) != nullptr)
		start = plugins->TimedList(instance)->StartTime();
	// Computed after the start may have been replaced, so the note keeps its length.
	uint64 end = PreviewTime(start, tempo, lengthTicks);
	LiveEvent events[kMaxLiveEvents];
	int32 count = ArticulationEvents(articulation, start, events);
	events[count++] = LiveEvent{start, 0x90, (uint8)(key & 127), PreviewVelocity(velocity)};
	events[count++] = LiveEvent{end, 0x80, (uint8)(key & 127), 0};
	DeliverEvents(instrument, ZeroBased(channel), events, count);
}


void AudioRenderer::StartPreviewNote(Instrument* instrument, int32 channel, int32 key,
	int32 velocity, uint32 articulation)
{
	uint64 now = DeviceClock();
	LiveEvent events[kMaxLiveEvents];
	// No note-off is queued: the note sounds until something like StopPreviewNotes ends it. A null
	// instrument is caught in DeliverEvents.
	int32 count = ArticulationEvents(articulation, now, events);
	events[count++] = LiveEvent{now, 0x90, (uint8)(key & 127), PreviewVelocity(velocity)};
	DeliverEvents(instrument, ZeroBased(channel), events, count);
}


void AudioRenderer::PreviewPhraseOnTrack(Track* track, PlacedPhrase* placement, bool /*unused*/)
{
	if (track == nullptr || placement == nullptr)
		return;
	Composition* composition = (Composition*)track->Composition();
	// The tempo at the placement's position times the whole phrase, and the single clock reading
	// below keeps the spacing between its notes.
	float tempo = composition != nullptr ? composition->TempoAt(placement->GetPosition()) : 0.0f;
	uint64 now = DeviceClock();
	const Instrument* instrument = track->GetInstrument();
	uint8 channel = ZeroBased(track->MidiChannel());
	const Phrase* phrase = placement->GetRendered();

	// The plug-in gets the whole phrase under one hold of its lock; the other kinds event by
	// event.
	PluginEventService* plugins = GetPluginEventService();
	VstInstance* instance = instrument->GetVstInstance();
	PLocker* lock =
		instance != nullptr && plugins != nullptr ? plugins->EventLock(instance) : nullptr;
	bool locked = lock != nullptr && lock->Lock();
	// Other kinds go on without the lock, as their events do not enter a plug-in's list.
	if (instrument->fKind == kInstrumentKindVST && !locked)
		return;
	LiveEvent articulationEvents[kMaxLiveEvents];
	int32 articulationCount = ArticulationEvents(kNoArticulation, now, articulationEvents);
	DeliverEvents(instrument, channel, articulationEvents, articulationCount);
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		const PhraseEvent* event = phrase->GetEvent(i);
		if (event->fKey < 0 || event->fKey > 127)
			continue;
		// A negative length becomes 0, which puts the note-off at the time of the note-on.
		int32 length = event->fLength > 0 ? event->fLength : 0;
		// The fraction is cut off: level 0.5 gives 63. Unlike PreviewVelocity, level 0 stays 0.
		int32 velocity = (int32)(event->fLevel * 127.0f);
		// Both times are computed from now in one step, so a note ending at tick 256 and one
		// starting there get the same sample, with no rounding gap.
		const LiveEvent pair[] = {
			{PreviewTime(now, tempo, event->fStart > 0 ? event->fStart : 0), 0x90,
				(uint8)event->fKey,
				(uint8)(velocity < 0     ? 0
						: velocity > 127 ? 127
										 : velocity)},
			{PreviewTime(now, tempo, (event->fStart > 0 ? event->fStart : 0) + length), 0x80,
				(uint8)event->fKey, 0},
		};
		if (instrument->fKind == kInstrumentKindVST) {
			EventBuffer* list = plugins->TimedList(instance);
			for (const LiveEvent& one : pair)
				list->AddAtTime(one.time, one.status, one.data2, one.data1, channel);
			NoteActivity(pair[1].time);
		} else
			DeliverEvents(instrument, channel, pair, 2);
	}
	// Depends on the lock and not on the kind, since the lock is taken for any instrument that has
	// a plug-in instance.
	if (locked)
		lock->Unlock();
}


// #pragma mark - Silencing


void AudioRenderer::StopTrackNotes(Track* track)
{
	if (track == nullptr)
		return;
	// Sends controller 123, all notes off, and leaves queued events in place, so notes due later
	// still play. StopInstrumentNotes also drops those.
	const Instrument* instrument = track->GetInstrument();
	uint8 channel = ZeroBased(track->MidiChannel());
	if (instrument->fKind == kInstrumentKindMIDI)
		MidiOutput()->SendController(channel, 123, 0);
	else if (instrument->fKind == kInstrumentKindVST)
		VstController(instrument->GetVstInstance(), channel, 123, 0);
	else if (instrument->fKind == kInstrumentKindSoundFont)
		SynthOutput()->ControlChange(instrument->fSoundFontId, channel, 123, 0);
}


void AudioRenderer::StopInstrumentNotes(Instrument* instrument, int32 channel)
{
	if (instrument == nullptr)
		return;
	uint64 now = DeviceClock();
	uint8 c = ZeroBased(channel);
	if (instrument->fKind == kInstrumentKindVST) {
		VstInstance* instance = instrument->GetVstInstance();
		PluginEventService* plugins = GetPluginEventService();
		PLocker* lock =
			instance != nullptr && plugins != nullptr ? plugins->EventLock(instance) : nullptr;
		if (lock == nullptr || !lock->Lock())
			return;
		EventBuffer* list = plugins->TimedList(instance);
		// The truncation below also removes waiting note-offs, so sounding notes would hang
		// without this all-notes-off message.
		list->AddAtTime(now, 0xB0, 0, 123, c);
		list->TruncateAfter(now);
		lock->Unlock();
	} else if (instrument->fKind == kInstrumentKindSoundFont) {
		SynthEventSink* synth = SynthOutput();
		synth->QueueEvent(now, 0xB0, c, 123, 0);
		synth->DropEventsAfter(now);
	} else if (instrument->fKind != kInstrumentKindAudio) {
		MidiDevices* midi = MidiOutput();
		EventScheduler* scheduler = midi->Scheduler();
		if (scheduler == nullptr)
			return;
		// Message and cut use one reading of the scheduler's own clock, so the message is not
		// later than the cut and what follows it is cancelled.
		uint64 time = scheduler->Clock();
		scheduler->Schedule(time, true, &MidiDevices::SendScheduledMessage, midi, 0xB0, c, 123, 0);
		scheduler->CancelAfter(time);
	}
}


void AudioRenderer::StopPreviewNotes(Instrument* instrument, int32 channel)
{
	StopInstrumentNotes(instrument, channel);
}


void AudioRenderer::StopCompositionNotes(Composition* composition)
{
	if (composition == nullptr)
		return;
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		Track* track = composition->TrackAt(i);
		// Muted tracks are passed over here, whereas AllSoundOff includes them.
		if (track->IsMuted())
			continue;
		Instrument* instrument = track->GetInstrumentRecord();
		// The base is set before StopInstrumentNotes reads the clock for its own message.
		if (instrument->fKind == kInstrumentKindSoundFont)
			SynthOutput()->SetEventTimeBase(DeviceClock());
		StopInstrumentNotes(instrument, track->MidiChannel());
	}
}


void AudioRenderer::AllSoundOff(Composition* composition)
{
	uint64 now = DeviceClock();
	PluginEventService* plugins = GetPluginEventService();
	// A null composition skips just the plug-ins; the synthesizer and the MIDI outputs are still
	// silenced.
	if (composition != nullptr && plugins != nullptr) {
		for (int32 i = 0; i < composition->CountTracks(); i++) {
			Track* track = composition->TrackAt(i);
			VstInstance* instance = track->GetInstrument()->GetVstInstance();
			PLocker* lock = instance != nullptr ? plugins->EventLock(instance) : nullptr;
			if (lock == nullptr || !lock->Lock())
				continue;
			EventBuffer* list = plugins->TimedList(instance);
			uint8 channel = ZeroBased(track->MidiChannel());
			// Controller 123 releases the notes and 120 then cuts sound that is still ringing,
			// such as long releases.
			list->AddAtTime(now, 0xB0, 0, 123, channel);
			list->AddAtTime(now, 0xB0, 0, 120, channel);
			list->TruncateAfter(now);
			lock->Unlock();
		}
	}
	SynthEventSink* synth = SynthOutput();
	synth->SetEventTimeBase(now);
	for (int32 channel = 0; channel < 16; channel++)
		synth->AllSoundOff(channel);
	synth->DropEventsAfter(now);

	MidiDevices* midi = MidiOutput();
	EventScheduler* scheduler = midi->Scheduler();
	if (scheduler == nullptr)
		return;
	uint64 time = scheduler->Clock();
	// Sends 32 messages with the same time: notes off on the 16 channels first, then sound off on
	// them.
	for (int32 controller : {123, 120}) {
		for (int32 channel = 0; channel < 16; channel++)
			scheduler->Schedule(time, true, &MidiDevices::SendScheduledMessage, midi, 0xB0,
				(uint8)channel, (uint8)controller, 0);
	}
	scheduler->CancelAfter(time);
}
