// What the song player plays of one track.
#include "PlayerEvents.h"

#include <atomic>
#include <cstring>

#include "phrases/Phrase.h"

#include "TempoMap.h"

namespace {

// Every render takes its serial from this one counter; the atomic add gives renders built at the
// same time on different threads different numbers. Relaxed order is enough, since no other data
// is published through it.
std::atomic<uint32> sNextSerial{1};

// Takes the track's own kind as well as the MIDI status byte for note-on, so the sounding index
// counts both forms.
bool IsNoteOnKind(uint8 kind)
{
	return kind == kTrackEventNoteOn || kind == 0x90;
}

bool IsNoteOffKind(uint8 kind)
{
	return kind == kTrackEventNoteOff || kind == 0x80;
}

}  // namespace

PlayerEvents::PlayerEvents() : fTrackID(-1), fSoundingAfter{}
{
	fSerial = sNextSerial.fetch_add(1, std::memory_order_relaxed);
	// Zero stands for no render at all.
	if (fSerial == 0)
		fSerial = sNextSerial.fetch_add(1, std::memory_order_relaxed);
}

PlayerEvents::~PlayerEvents() = default;

void PlayerEvents::AddWindowStartEvent(uint8 kind, uint8 value, uint8 key)
{
	TrackEvent event = {};
	event.fKind = kind;
	event.fValue = value;
	event.fKey = key;
	fWindowStart.push_back(event);
}

void PlayerEvents::SetAudioGain(const Modificator* gain)
{
	// Keeps a copy of its own, so a later edit of the caller's envelope cannot reach a finished
	// render. Null drops the gain, and MixAudio then mixes at 1.0.
	fAudioGain.reset(gain != nullptr ? new Modificator(*gain) : nullptr);
}

// Walks the events once, so they must be in tick order. The index does not follow later changes of
// the events; it has to be built again after them.
void PlayerEvents::IndexSoundingNotes()
{
	fSounding.clear();
	memset(fSoundingAfter, 0, sizeof(fSoundingAfter));
	int32 count = fEvents.CountEvents();
	if (count == 0)
		return;
	const TrackEvent* events = fEvents.EventAt(0);
	int32 lastTick = events[count - 1].fTick;
	// A last tick of 600 gives 600 / 256 + 1 = 3 windows, starting at 0, 256 and 512.
	int32 windows = lastTick >= 0 ? lastTick / kPlayerWindowTicks + 1 : 0;
	fSounding.assign((size_t)windows * kWordsPerWindow, 0);

	// Counts and not flags, because notes of one key may overlap: after two note-ons the key
	// sounds until the second note-off. A note-off without a note-on is ignored, so no count falls
	// below zero.
	int32 sounding[128] = {};
	uint64 mask[kWordsPerWindow] = {};
	int32 index = 0;
	// Runs one pass beyond the stored windows. With three of them, the pass at tick 768 takes in
	// the events from 512 on, which no stored window needs but fSoundingAfter does.
	for (int32 window = 0; window <= windows; window++) {
		int32 windowTick = window * kPlayerWindowTicks;
		// The notes before the window's first tick decide what sounds into it.
		for (; index < count && events[index].fTick < windowTick; index++) {
			const TrackEvent& event = events[index];
			int32 key = event.fKey & 127;
			if (IsNoteOnKind(event.fKind))
				sounding[key]++;
			else if (IsNoteOffKind(event.fKind) && sounding[key] > 0)
				sounding[key]--;
			else
				continue;
			uint64 bit = (uint64)1 << (key & 63);
			if (sounding[key] > 0)
				mask[key >> 6] |= bit;
			else
				mask[key >> 6] &= ~bit;
		}
		if (window < windows) {
			fSounding[(size_t)window * kWordsPerWindow] = mask[0];
			fSounding[(size_t)window * kWordsPerWindow + 1] = mask[1];
		}
	}
	// The last pass took in every event: what sounds past the last one sounds into every later
	// window.
	for (int32 key = 0; key < 128; key++) {
		if (sounding[key] > 0)
			fSoundingAfter[key >> 6] |= (uint64)1 << (key & 63);
	}
}

bool PlayerEvents::SoundsInto(int32 windowTick, int32 key) const
{
	if (key < 0 || key > 127 || windowTick < 0)
		return false;
	size_t window = (size_t)(windowTick / kPlayerWindowTicks);
	// Any window past the index, or any at all when there are no events, reads the keys left
	// sounding at the end.
	const uint64* mask = window * kWordsPerWindow < fSounding.size()
		? &fSounding[window * kWordsPerWindow]
		: fSoundingAfter;
	return (mask[key >> 6] >> (key & 63) & 1) != 0;
}

void PlayerEvents::MixAudio(TempoMap* tempoMap, uint64 time, float* buffer, int32 frames) const
{
	if (tempoMap == nullptr || buffer == nullptr || frames <= 0)
		return;
	float startGain = 1.0f;
	float endGain = 1.0f;
	if (const Modificator* gain = fAudioGain.get()) {
		// A track-wide gain is constant, so its first point serves both ends of the block; without
		// a point it stays 1.0.
		if ((gain->fFlags & kModificatorTrackWide) != 0) {
			int32 tick;
			float value = 1.0f;
			if (gain->GetEnvelopePoint(0, 0, &tick, &value) == P_OK) {
				startGain = value;
				endGain = value;
			}
		} else {
			startGain = gain->GetParamValue(0, tempoMap->TimeToTick((int64)time));
			endGain = gain->GetParamValue(0, tempoMap->TimeToTick((int64)(time + frames)));
		}
	}

	int64 blockEnd = (int64)time + frames;
	// The early break relies on the clips being in order of their start.
	for (const PlayerAudioClip& clip : fClips) {
		int64 start = tempoMap->TickToTime(clip.fStartTick);
		if (start > blockEnd)
			break;
		if (start >= blockEnd || (int64)time >= start + clip.fFrames)
			continue;
		// With time 1000 and 512 frames, a clip starting at 1200 has offset -200: it is mixed 400
		// floats into the stereo buffer, for the remaining 312 frames.
		int64 offset = (int64)time - start;
		// A clip that starts inside the block is mixed from its first frame on.
		if (offset < 0) {
			int32 skip = (int32)-offset;
			if (skip >= frames)
				continue;
			Phrase::MixSamples(clip.fSamples.get(), clip.fChannels, clip.fFrames, 0,
				buffer + 2 * skip, frames - skip, startGain, endGain);
		} else {
			Phrase::MixSamples(clip.fSamples.get(), clip.fChannels, clip.fFrames, offset, buffer,
				frames, startGain, endGain);
		}
	}
}
