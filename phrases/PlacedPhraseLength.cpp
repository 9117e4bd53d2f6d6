// Placed phrases: fitting the rendered copy to a custom length by the resize mode.
#include "PlacedPhrase.h"

#include <cmath>

namespace {

// Events that end this close to the phrase end or later are held in the sustain mode.
constexpr int32 kSustainMargin = 16;

void CutAt(Phrase* phrase, int32 length)
{
	for (int32 i = 0; i < phrase->CountEvents();) {
		PhraseEvent* event = phrase->GetEvent(i);
		if (event->fStart >= length) {
			phrase->RemoveEvent(i);
			continue;
		}
		if ((int64)event->fStart + event->fLength > length)
			event->fLength = length - event->fStart;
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
			event->fLength = to - event->fStart;
	}
}

void Repeat(Phrase* phrase, int32 period, int32 length)
{
	int32 count = phrase->CountEvents();
	for (int64 offset = period; offset < length; offset += period) {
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
			event->fLength = length - event->fStart;
	}
}

}  // namespace

void PlacedPhrase::ApplyCustomLength()
{
	int32 length = GetLength();
	fRendered.SetLength(length);
	int32 custom = fCustomLength;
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
