// Helpers of the note-generator tests: a generator defined on its own phrase, a placement with
// rhythm events, a small generator context and fixed seeds.
#pragma once

#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "generators/ApplyContext.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

namespace notegentest {

// A generator phrase whose generator the define function fills.
class DefinedGenerator {
public:
	explicit DefinedGenerator(Modificator* (*define)(Phrase*))
	{
		fPhrase.AdoptGenerator(new Modificator);
		fGenerator = define(&fPhrase);
	}

	Modificator* Get() const { return fGenerator; }
	Modificator* operator->() const { return fGenerator; }

	// Fixes the seeds of the given slots, so that every application draws the same choices.
	void FixSeeds(std::initializer_list<int32> slots, uint32 seed)
	{
		for (int32 slot : slots) {
			fGenerator->fParams[slot].fSeed = seed + (uint32)slot;
			fGenerator->fParams[slot].fFlags |= kParamSeedFixed;
		}
	}

private:
	Phrase fPhrase;
	Modificator* fGenerator = nullptr;
};

inline PhraseEvent RhythmEvent(int32 start, int32 length, int8 level = -1)
{
	PhraseEvent event;
	event.fStart = start;
	event.fLength = length;
	event.fLevel = 1.0f;
	event.fLevelCode = level;
	event.fFlags = 0x11;
	return event;
}

// A placement of the given length at the position whose source phrase holds the events.
inline void FillPlacement(PlacedPhrase* placement, int32 length,
	const std::vector<PhraseEvent>& events, int32 position = 0)
{
	placement->SetLength(length);
	placement->SetPosition(position);
	for (const PhraseEvent& event : events)
		placement->GetPhrase()->AddEvent(event);
}

// Events at every multiple of step below length, each step long.
inline std::vector<PhraseEvent> EvenRhythm(int32 length, int32 step)
{
	std::vector<PhraseEvent> events;
	for (int32 start = 0; start < length; start += step)
		events.push_back(RhythmEvent(start, step));
	return events;
}

inline std::vector<PhraseEvent> EventsOf(const Phrase* phrase)
{
	return std::vector<PhraseEvent>(phrase->Events(), phrase->Events() + phrase->CountEvents());
}

// The fields a generator writes.
inline bool SameOutput(const std::vector<PhraseEvent>& a, const std::vector<PhraseEvent>& b)
{
	if (a.size() != b.size())
		return false;
	for (size_t i = 0; i < a.size(); i++) {
		if (a[i].fStart != b[i].fStart || a[i].fLength != b[i].fLength || a[i].fFlags != b[i].fFlags
			|| a[i].fIndex != b[i].fIndex || a[i].fOffset != b[i].fOffset
			|| a[i].fLevelCode != b[i].fLevelCode)
			return false;
	}
	return true;
}

// A context with a meter and, when given, a chord's pitches and a scale's intervals.
inline ApplyContext MakeContext(int32 beatsPerBar, std::initializer_list<int32> chord = {},
	std::initializer_list<int32> scale = {})
{
	ApplyContext context;
	context.Add(FourCC('S', 'i', 'g', 'n'), beatsPerBar);
	if (chord.size() > 0) {
		context.Add(FourCC('C', 'h', 'd', 'N'), (int32)chord.size());
		int32 k = 0;
		for (int32 pitch : chord)
			context.Add(ContextTag(FourCC('C', 'h', '0', '0'), k++), pitch);
	}
	if (scale.size() > 0) {
		context.Add(FourCC('S', 'c', 'l', 'N'), (int32)scale.size());
		int32 k = 0;
		for (int32 interval : scale)
			context.Add(ContextTag(FourCC('S', 'c', '0', '0'), k++), interval);
	}
	return context;
}

}  // namespace notegentest
