// Helpers of the note-variation tests: notes, placements whose rendered copy holds them, and
// variations defined with chosen constant values.
#pragma once

#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

#include "framework/PList.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

namespace notevariationtest {

// An absolute note: notes of the same key count as the same note when echoes merge.
inline PhraseEvent Note(int32 start, int32 length, int16 key = 60, float level = 1.0f)
{
	PhraseEvent event;
	event.fStart = start;
	event.fLength = length;
	event.fLevel = level;
	event.fFlags = 0x4000;
	event.fIndex = (int8)key;
	event.fKey = key;
	return event;
}

inline PhraseEvent ChordNote(int32 start, int8 index, uint32 flags = 0x1)
{
	PhraseEvent event;
	event.fStart = start;
	event.fLength = 128;
	event.fLevel = 1.0f;
	event.fFlags = flags;
	event.fIndex = index;
	return event;
}

// The rendered copy holds the notes and has the length.
inline void FillRendered(PlacedPhrase* placement, int32 length,
	const std::vector<PhraseEvent>& notes, int32 position = 0)
{
	placement->SetPosition(position);
	Phrase* rendered = placement->GetRendered();
	rendered->MakeEmpty();
	rendered->SetLength(length);
	for (const PhraseEvent& note : notes)
		rendered->AddEvent(note);
}

// A variation defined by its define function, with parameters set to constant values.
class Variation {
public:
	explicit Variation(Modificator* (*define)(Modificator*),
		std::initializer_list<std::pair<int32, float>> values = {})
	{
		define(&fModificator);
		for (const auto& [param, value] : values)
			fModificator.SetParamConstant(param, value);
	}

	Modificator* Get() { return &fModificator; }
	Modificator* operator->() { return &fModificator; }

	void Apply(PlacedPhrase* placement, const uint32* tags = nullptr,
		const uint32* values = nullptr)
	{
		fModificator.Apply(placement, tags, values);
	}

	// As track rendering passes a whole track: the list flag set, no context.
	void ApplyToList(std::initializer_list<PlacedPhrase*> placements)
	{
		PList list;
		for (PlacedPhrase* placement : placements)
			list.AddItem(placement);
		fModificator.fFlags |= kModificatorTargetIsList;
		fModificator.Apply(&list, nullptr, nullptr);
	}

private:
	Modificator fModificator;
};

struct NoteTimes {
	int32 fStart;
	int32 fLength;
};

inline std::vector<NoteTimes> TimesOf(const Phrase* phrase)
{
	std::vector<NoteTimes> times;
	for (int32 i = 0; i < phrase->CountEvents(); i++)
		times.push_back({phrase->GetEvent(i)->fStart, phrase->GetEvent(i)->fLength});
	return times;
}

inline bool operator==(const NoteTimes& a, const NoteTimes& b)
{
	return a.fStart == b.fStart && a.fLength == b.fLength;
}

inline void PrintTo(const NoteTimes& times, std::ostream* out)
{
	*out << "(" << times.fStart << ", " << times.fLength << ")";
}

}  // namespace notevariationtest
