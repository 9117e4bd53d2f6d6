// A fixture for the rhythm generator tests: defines one generator into its own phrase, applies
// it to a placement of a given length and reads back the events it wrote.
#pragma once

#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "generators/ApplyContext.h"
#include "generators/GeneratorRegistry.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

struct RhythmEventSummary {
	int32 fStart;
	int32 fLength;
	int32 fRhythmLevel;

	bool operator==(const RhythmEventSummary& other) const
	{
		return fStart == other.fStart && fLength == other.fLength
			&& fRhythmLevel == other.fRhythmLevel;
	}
};

inline std::ostream& operator<<(std::ostream& out, const RhythmEventSummary& event)
{
	return out << "{" << event.fStart << ", " << event.fLength << ", " << event.fRhythmLevel << "}";
}

inline std::vector<RhythmEventSummary> Summarize(const Phrase& phrase)
{
	std::vector<RhythmEventSummary> events;
	for (int32 i = 0; i < phrase.CountEvents(); i++) {
		const PhraseEvent* event = phrase.GetEvent(i);
		events.push_back({event->fStart, event->fLength, event->fLevelCode});
	}
	return events;
}

inline std::vector<int32> Starts(const Phrase& phrase)
{
	std::vector<int32> starts;
	for (int32 i = 0; i < phrase.CountEvents(); i++)
		starts.push_back(phrase.GetEvent(i)->fStart);
	return starts;
}

class RhythmGeneratorFixture : public testing::Test {
protected:
	Modificator* Define(GeneratorDefineFunc define)
	{
		fGeneratorPhrase.AdoptGenerator(new Modificator);
		return define(&fGeneratorPhrase);
	}

	Modificator* Generator() { return fGeneratorPhrase.GetGenerator(); }

	// Runs the generator on a placement of length ticks; a meter of 0 passes no context.
	const Phrase& Run(int32 length, int32 beatsPerBar = 0)
	{
		fPlacement.SetLength(length);
		ApplyContext context;
		if (beatsPerBar != 0) {
			context.Add(FourCC('S', 'i', 'g', 'n'), beatsPerBar);
			Generator()->Apply(&fPlacement, context.fTags, context.fValues);
		} else
			Generator()->Apply(&fPlacement, nullptr, nullptr);
		return *fPlacement.GetPhrase();
	}

	// Runs a copy of the generator on a fresh placement.
	std::vector<RhythmEventSummary> RunCopy(const Modificator& generator, int32 length)
	{
		Modificator copy(generator);
		PlacedPhrase placement;
		placement.SetLength(length);
		copy.Apply(&placement, nullptr, nullptr);
		return Summarize(*placement.GetPhrase());
	}

	void FixSeed(int32 param, uint32 seed)
	{
		Generator()->fParams[param].fSeed = seed;
		Generator()->fParams[param].fFlags |= kParamSeedFixed;
	}

	Phrase fGeneratorPhrase;
	PlacedPhrase fPlacement;
};
