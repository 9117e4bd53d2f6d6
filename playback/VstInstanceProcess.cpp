// The audio path of a plug-in: preparing it for the device, turning its two event lists into the
// events of one block, and processing.
#include "VstInstance.h"

#include <string.h>

#include "platform/PlatFaultGuard.h"

namespace {

// One block's calls as the guard runs them: the events, when there are any, then the audio.
struct AudioCall {
	AEffect* effect;
	VstEvents* events;
	float** inputs;
	float** outputs;
	int32 frames;
	bool threw;
};

void _CallAudio(void* argument)
{
	AudioCall* call = static_cast<AudioCall*>(argument);
	try {
		if (call->events != nullptr)
			call->effect->dispatcher(call->effect, kVstEffProcessEvents, 0, 0, call->events, 0.0f);
		if (call->outputs != nullptr)
			call->effect->processReplacing(call->effect, call->inputs, call->outputs, call->frames);
	} catch (...) {
		call->threw = true;
	}
}

uint8 _StatusByte(const TrackEvent& event)
{
	uint8 channel = event.fChannel & 0x0F;
	if (event.fKind == kTrackEventNoteOn)
		return 0x90 | channel;
	if (event.fKind == kTrackEventNoteOff)
		return 0x80 | channel;
	return (uint8)(event.fKind | channel);
}

}  // namespace

// Rate and block size change only while the plug-in is suspended.
void VstInstance::SetSampleRateAndBlockSize(int32 sampleRate, int32 blockSize)
{
	Suspend();
	if (blockSize > 0)
		fBlockSize = blockSize;
	if (sampleRate > 0)
		fSampleRate = (float)sampleRate;
	Dispatch(kVstEffSetSampleRate, 0, 0, nullptr, fSampleRate);
	Dispatch(kVstEffSetBlockSize, 0, fBlockSize);
	Dispatch(kVstEffSetProgram, 0, fCurrentProgram);
	Resume();
}

void VstInstance::Resume()
{
	if (fResumed.load())
		return;
	Dispatch(kVstEffMainsChanged, 0, 1);
	fResumed = true;
}

// A plug-in that was never resumed (or is suspended already) is told nothing.
void VstInstance::Suspend()
{
	if (!fResumed.exchange(false))
		return;
	Dispatch(kVstEffMainsChanged, 0, 0);
}

intptr_t VstInstance::ProcessEvents(VstEvents* events)
{
	return Dispatch(kVstEffProcessEvents, 0, 0, events);
}

void VstInstance::_SetMidiBytes(VstMidiEvent* record, const TrackEvent& event, bool blockList) const
{
	record->midiData[0] = _StatusByte(event);
	record->midiData[1] = (uint8)(event.fKey & 0xFF);
	bool noteOff = (record->midiData[0] & 0xF0) == 0x80;
	record->midiData[2] = blockList && noteOff ? 0 : (uint8)(event.fValue & 0xFF);
	record->midiData[3] = 0;
}

// Render thread.
int32 VstInstance::DrainEvents(VstEventPool* pool, uint64 blockStart, int32 frames)
{
	int32 count = 0;
	uint64 blockEnd = blockStart + (uint64)(frames > 0 ? frames : 0);
	// The timed list is only tried: while a user-interface thread holds it its due events wait
	// for the next block.
	if (fEventLock.TryLock()) {
		int32 due = 0;
		int32 available = fTimedList.CountEvents();
		while (due < available && count < kVstMaxBlockEvents) {
			const TrackEvent* event = fTimedList.EventAt(due);
			if (event->fTime >= blockEnd)
				break;
			VstMidiEvent* record = &pool->records[count];
			memset(record, 0, sizeof(*record));
			record->type = kVstMidiType;
			record->byteSize = sizeof(VstMidiEvent);
			if (event->fTime == 0) {
				record->deltaFrames = 0;
				record->flags = kVstMidiEventIsRealtime;
			} else
				record->deltaFrames =
					event->fTime > blockStart ? (int32)(event->fTime - blockStart) : 0;
			_SetMidiBytes(record, *event, false);
			pool->block.events[count++] = record;
			due++;
		}
		fTimedList.RemoveFirst(due);
		fEventLock.Unlock();
	}

	int32 blockEvents = fBlockList.CountEvents();
	uint64 listStart = fBlockList.StartTime();
	int32 index = 0;
	for (; index < blockEvents && count < kVstMaxBlockEvents; index++) {
		const TrackEvent* event = fBlockList.EventAt(index);
		VstMidiEvent* record = &pool->records[count];
		memset(record, 0, sizeof(*record));
		record->type = kVstMidiType;
		record->byteSize = sizeof(VstMidiEvent);
		int32 delta = (int32)(uint32)(event->fTime - listStart);
		// A stamp outside the block would send the plug-in out of its buffer.
		if (delta < 0)
			delta = 0;
		if (frames > 0 && delta >= frames)
			delta = frames - 1;
		record->deltaFrames = delta;
		_SetMidiBytes(record, *event, true);
		pool->block.events[count++] = record;
	}
	// What did not fit waits in the timed list, as long as that needs no allocation here and
	// the list is free.
	if (index < blockEvents && fEventLock.TryLock()) {
		for (; index < blockEvents && fTimedList.CountEvents() < fTimedList.Capacity(); index++) {
			const TrackEvent* event = fBlockList.EventAt(index);
			uint64 time = event->fTime > blockEnd ? event->fTime : blockEnd;
			uint8 value = (event->fKind == kTrackEventNoteOff || (event->fKind & 0xF0) == 0x80)
				? 0
				: (uint8)event->fValue;
			fTimedList.AddAtTime(time, event->fKind, value, (uint8)event->fKey, event->fChannel);
		}
		fEventLock.Unlock();
	}
	pool->block.numEvents = count;
	pool->block.reserved = 0;
	return count;
}

// Render thread.
void VstInstance::ProcessReplacing(float** inputs, float** outputs, int32 frames)
{
	_RenderGuarded(nullptr, inputs, outputs, frames);
}

// Render thread.
void VstInstance::RenderBlock(VstEventPool* pool, uint64 blockStart, float** inputs,
	float** outputs, int32 frames)
{
	VstEvents* events = DrainEvents(pool, blockStart, frames) > 0 ? pool->block.Events() : nullptr;
	_RenderGuarded(events, inputs, outputs, frames);
}

// Render thread: the events and the audio in one guarded call, bounded by a few periods of the
// block. A failed instance (or one that fails now) leaves its first two outputs silent.
void VstInstance::_RenderGuarded(VstEvents* events, float** inputs, float** outputs, int32 frames)
{
	AEffect* effect = fEffect;
	if (effect == nullptr || effect->dispatcher == nullptr || effect->processReplacing == nullptr
		|| frames <= 0)
		return;
	if (fNumInputs > kVstOutputPointers || fNumOutputs > kVstOutputPointers)
		return;
	if (frames > kVstMaxBlockFrames)
		frames = kVstMaxBlockFrames;
	if (!HasFailed()) {
		for (int32 i = 0; i < fNumInputs; i++)
			inputs[i] = fZeroBuffer;
		for (int32 i = 2; i < kVstOutputPointers; i++)
			outputs[i] = fDiscardBuffer;
		const float rate = fSampleRate > 0.0f ? fSampleRate : 48000.0f;
		int64 bound = (int64)((double)frames * kVstAudioCallPeriods * 1000000.0 / rate);
		if (bound < kVstAudioCallLeastMicroseconds)
			bound = kVstAudioCallLeastMicroseconds;
		AudioCall call = {effect, events, inputs, outputs, frames, false};
		// What the plug-in changes of itself while it plays is its following of the song.
		const OwnCall own;
		const int outcome = PlatRunGuardedWithin(_CallAudio, &call, bound, fFileName);
		if (_Survived(call.threw ? kPlatGuardFaulted : outcome, "its audio call"))
			return;
	}
	for (int32 i = 0; i < 2 && i < kVstOutputPointers; i++) {
		if (outputs[i] != nullptr)
			memset(outputs[i], 0, sizeof(float) * (size_t)frames);
	}
}
