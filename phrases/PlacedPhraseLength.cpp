// Placed phrases: fitting the rendered copy to a custom length by the resize mode.
#include "PlacedPhrase.h"

#include <cmath>

namespace {

// Events that end this close to the phrase end or later are held in the sustain mode.
constexpr int32 kSustainMargin = 16;

// The length that makes an event starting at start end at end, in ticks that cannot overflow;
// at least one tick.
int32 LengthTo(int32 start, int64 end)
{
	int64 length = end - start;
	if (length < 1)
		return 1;
	return length > INT32_MAX ? INT32_MAX : (int32)length;
}

void CutAt(Phrase* phrase, int32 length)
{
	for (int32 i = 0; i < phrase->CountEvents();) {
		PhraseEvent* event = phrase->GetEvent(i);
		if (event->fStart >= length) {
			phrase->RemoveEvent(i);
			continue;
		}
		if ((int64)event->fStart + event->fLength > length)
			event->fLength = LengthTo(event->fStart, length);
		i++;
	}
}

int32 ScaledTicks(int32 ticks, float factor)
{
	float scaled = std::trunc((float)ticks * factor);
	if (!(scaled < 2147483520.0f))
		return 2147483520;
	if (!(scaled > -2147483520.0f))
		return -2147483520;
	return (int32)scaled;
}

void Stretch(Phrase* phrase, int32 from, int32 to)
{
	float factor = (float)to / (float)from;
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		event->fStart = ScaledTicks(event->fStart, factor);
		event->fLength = ScaledTicks(event->fLength, factor);
		if ((int64)event->fStart + event->fLength > to)
			event->fLength = LengthTo(event->fStart, to);
	}
}

void Repeat(Phrase* phrase, int32 period, int32 length)
{
	int32 count = phrase->CountEvents();
	if (count < 1 || period < 1)
		return;
	// No more copies than a placement can sound; the room is taken once.
	int64 repeats = ((int64)length - 1) / period;
	int64 room = (int64)(kMaxSoundingEventIndex + 1) - count;
	if (repeats * count > room)
		repeats = room / count;
	phrase->ReserveEvents((int32)(repeats * count));
	for (int64 offset = period; offset <= repeats * period; offset += period) {
		for (int32 i = 0; i < count; i++) {
			PhraseEvent copy = *phrase->GetEvent(i);
			int64 start = copy.fStart + offset;
			if (start >= length)
				return;
			copy.fStart = (int32)start;
			if (start + copy.fLength > length)
				copy.fLength = (int32)(length - start);
			phrase->AddEvent(copy);
		}
	}
}

void Sustain(Phrase* phrase, int32 period, int32 length)
{
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		if ((int64)event->fStart + event->fLength >= (int64)period - kSustainMargin)
			event->fLength = LengthTo(event->fStart, length);
	}
}

}  // namespace

void PlacedPhrase::ApplyCustomLength()
{
	int32 length = GetLength();
	fRendered.SetLength(length);
	int32 custom = fCustomLength < kMaxPlacementTicks ? fCustomLength : kMaxPlacementTicks;
	if (fResizeMode == kResizeOff || custom < 1 || custom == length || fLink != nullptr) {
		fCustomLength = fRendered.Length();
		return;
	}
	fRendered.SetLength(custom);
	// Without a length of its own the phrase has nothing to stretch or repeat.
	bool shorter = custom < length || length < 1;
	switch (fResizeMode) {
		case kResizeScale:
			if (length < 1)
				CutAt(&fRendered, custom);
			else
				Stretch(&fRendered, length, custom);
			break;
		case kResizeRepeat:
			if (shorter)
				CutAt(&fRendered, custom);
			else
				Repeat(&fRendered, length, custom);
			break;
		case kResizeSustain:
			if (shorter)
				CutAt(&fRendered, custom);
			else
				Sustain(&fRendered, length, custom);
			break;
		case kResizeRegenerate:
			CutAt(&fRendered, custom);
			break;
		default:
			break;
	}
}
