// Helpers shared by the phrase tests: building events and phrases, reading index lists.
#pragma once

#include <vector>

#include "framework/PList.h"
#include "phrases/Phrase.h"

// Makes an event with full level whose fields beyond these six keep whatever PhraseEvent starts
// with. The defaults give a chord-form event at index 0.
inline PhraseEvent MakeEvent(int32 start, int32 length, uint32 flags = kEventChordForm,
	int8 index = 0, int8 offset = 0)
{
	PhraseEvent event;
	event.fStart = start;
	event.fLength = length;
	event.fFlags = flags;
	event.fIndex = index;
	event.fOffset = offset;
	event.fLevel = 1.0f;
	return event;
}

inline PhraseEvent MakeKeyEvent(int32 start, int32 length, int16 key)
{
	// The index takes only the low eight bits of the key, so 60 stays 60 but 200 would become -56;
	// fKey keeps the whole number.
	PhraseEvent event = MakeEvent(start, length, kEventAbsoluteForm, (int8)key);
	event.fKey = key;
	return event;
}

inline std::vector<int32> Indexes(const PList& list)
{
	std::vector<int32> result;
	for (int32 i = 0; i < list.CountItems(); i++)
		result.push_back(IndexItemAt(list, i));
	return result;
}

// Starts come in stored order, not sorted, so a test that ignores order must sort them itself.
inline std::vector<int32> Starts(const Phrase& phrase)
{
	std::vector<int32> result;
	for (int32 i = 0; i < phrase.CountEvents(); i++)
		result.push_back(phrase.GetEvent(i)->fStart);
	return result;
}

inline std::vector<int32> Lengths(const Phrase& phrase)
{
	std::vector<int32> result;
	for (int32 i = 0; i < phrase.CountEvents(); i++)
		result.push_back(phrase.GetEvent(i)->fLength);
	return result;
}
