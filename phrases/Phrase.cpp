// The phrase record: its event storage (20 inline events, then a heap array), deep copies and
// the basic event list operations.
#include "Phrase.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "framework/PStringUtils.h"

#include "Modificator.h"

// Keeps a phrase's events in one contiguous array: fEvents points at fInlineEvents or at a heap
// block the phrase owns, and comparing the two pointers tells which; fCapacity counts heap slots
// and is 0 while inline. The adding calls check HasRoomForEvent, then let ReserveEvents move the
// array, and only then write. The removing calls close gaps in place and keep the storage.
// fNoneSelected may be true only while no event is selected, so it is dropped wherever a selected
// event may come in or a writable pointer goes out.
Phrase::Phrase() :
	fLength(0),
	fExplanation(nullptr),
	fFlags(0),
	fOverview(nullptr),
	fChannels(0),
	fFrames(0),
	fOverviewCount(0),
	fAudioTempo(0.0f),
	fEventCount(0),
	fEvents(fInlineEvents),
	fCapacity(0),
	fRequiredParamCount(0),
	fGenerator(nullptr),
	fRhythmGenerator(nullptr)
{
	fName[0] = '\0';
	fGroup[0] = '\0';
	fRhythmGeneratorName[0] = '\0';
	fAudioFileName[0] = '\0';
}

Phrase::~Phrase()
{
	if (fEvents != fInlineEvents)
		delete[] fEvents;
	free(fExplanation);
	_ReleaseAudio();
	delete fGenerator;
	delete fRhythmGenerator;
}

// Gives up only this phrase's share of the samples; other holders keep them alive. fChannels,
// fFrames and fOverviewCount stay as they were, so a caller that goes on using the phrase must set
// them.
void Phrase::_ReleaseAudio()
{
	fSamples.reset();
	delete[] fOverview;
	fOverview = nullptr;
}

void Phrase::_Reset()
{
	if (fEvents != fInlineEvents)
		delete[] fEvents;
	fEvents = fInlineEvents;
	fCapacity = 0;
	fEventCount = 0;
	fNoneSelected.store(true, std::memory_order_relaxed);
	fLength = 0;
	fName[0] = '\0';
	fGroup[0] = '\0';
	fRhythmGeneratorName[0] = '\0';
	fFlags = 0;
	fRequiredParamCount = 0;
	free(fExplanation);
	fExplanation = nullptr;
	AdoptGenerator(nullptr);
	AdoptRhythmGenerator(nullptr);
	_ReleaseAudio();
	fAudioFileName[0] = '\0';
	fChannels = 0;
	fFrames = 0;
	fOverviewCount = 0;
	fAudioTempo = 0.0f;
}

Phrase& Phrase::Assign(const Phrase& source, bool copyGenerators)
{
	// Copying onto itself would free the explanation and the overview before they could be read.
	if (&source == this)
		return *this;
	fLength = source.fLength;
	memcpy(fName, source.fName, sizeof(fName));
	memcpy(fGroup, source.fGroup, sizeof(fGroup));
	fFlags = source.fFlags;
	free(fExplanation);
	fExplanation = nullptr;
	StrCopy(fRhythmGeneratorName, source.fRhythmGeneratorName);

	int32 count = source.fEventCount;
	// Inline source events always fit inline. A heap source with 12 events leaves an inline target
	// inline, and a target with a large enough heap array keeps it; only a target too small for
	// the count gets a new array of the source's capacity.
	if (source.fEvents == source.fInlineEvents
		|| (fEvents == fInlineEvents && count <= kPhraseInlineEvents)) {
		if (fEvents != fInlineEvents)
			delete[] fEvents;
		fEvents = fInlineEvents;
		fCapacity = 0;
	} else if (fEvents == fInlineEvents || fCapacity < count) {
		if (fEvents != fInlineEvents)
			delete[] fEvents;
		fEvents = new PhraseEvent[(size_t)source.fCapacity];
		fCapacity = source.fCapacity;
	}
	memcpy((void*)fEvents, source.fEvents, sizeof(PhraseEvent) * (size_t)count);
	fEventCount = count;
	fNoneSelected.store(source.fNoneSelected.load(std::memory_order_relaxed),
		std::memory_order_relaxed);

	fRequiredParamCount = source.fRequiredParamCount;

	if (!copyGenerators) {
		AdoptGenerator(nullptr);
		AdoptRhythmGenerator(nullptr);
	} else {
		if (source.fGenerator == nullptr)
			AdoptGenerator(nullptr);
		else {
			// An existing Modificator is overwritten in place, so a pointer obtained from
			// GetGenerator stays valid.
			if (fGenerator == nullptr)
				fGenerator = new Modificator;
			fGenerator->Assign(*source.fGenerator);
		}
		if (source.fRhythmGenerator == nullptr)
			AdoptRhythmGenerator(nullptr);
		else {
			if (fRhythmGenerator == nullptr)
				fRhythmGenerator = new Modificator;
			fRhythmGenerator->Assign(*source.fRhythmGenerator);
		}
	}

	memcpy(fAudioFileName, source.fAudioFileName, sizeof(fAudioFileName));
	// Must come before the new audio is set, as it clears both pointers; without a source overview
	// fOverview then stays null.
	_ReleaseAudio();
	// Samples never change once loaded: the copy shares them.
	fSamples = source.fSamples;
	if (source.fOverview != nullptr) {
		// Matches the two spare slots ComputeWaveOverview allocates, as a last partial block has
		// its peak beyond the count. At rate 48000 a block is 375 frames: 1000 frames give a count
		// of 2, a third peak in slot 2, and 4 floats to copy.
		size_t peaks = (size_t)source.fOverviewCount + 2;
		fOverview = new float[peaks];
		memcpy(fOverview, source.fOverview, sizeof(float) * peaks);
	}
	fChannels = source.fChannels;
	fFrames = source.fFrames;
	fOverviewCount = source.fOverviewCount;
	fAudioTempo = source.fAudioTempo;
	return *this;
}

bool Phrase::HoldsCopyOf(const Phrase& source) const
{
	if (&source == this)
		return true;
	// Generators are not compared, their presence alone gives false. The source's explanation is
	// not tested because Assign would not copy it, while one held here would be lost.
	if (fGenerator != nullptr || fRhythmGenerator != nullptr || source.fGenerator != nullptr
		|| source.fRhythmGenerator != nullptr || fExplanation != nullptr || fOverview != nullptr
		|| source.fOverview != nullptr)
		return false;
	// fSamples compares addresses: equal audio loaded separately counts as different.
	if (fLength != source.fLength || fFlags != source.fFlags || fEventCount != source.fEventCount
		|| fRequiredParamCount != source.fRequiredParamCount || fSamples != source.fSamples
		|| fChannels != source.fChannels || fFrames != source.fFrames
		|| fOverviewCount != source.fOverviewCount || fAudioTempo != source.fAudioTempo)
		return false;
	// Compared up to the terminator, since the constructor sets only the first byte of each buffer
	// and the rest may differ.
	if (strncmp(fName, source.fName, sizeof(fName)) != 0
		|| strncmp(fGroup, source.fGroup, sizeof(fGroup)) != 0
		|| strncmp(fRhythmGeneratorName, source.fRhythmGeneratorName, sizeof(fRhythmGeneratorName))
			!= 0
		|| strncmp(fAudioFileName, source.fAudioFileName, sizeof(fAudioFileName)) != 0)
		return false;
	// What an event stores lies before its working state, without a gap: compared as bytes
	// (a level of -0 against 0 counts as a difference).
	constexpr size_t kStored = offsetof(PhraseEvent, fHarmonyClass);
	// Stops the build when a field or padding appears before fHarmonyClass; padding bytes have no
	// defined value and could make equal events differ.
	static_assert(kStored
		== 5 * sizeof(int32) + 2 * sizeof(int16) + sizeof(int32)
			+ sizeof(int32) * kEventConnectionWords + 4 * sizeof(int8));
	for (int32 i = 0; i < fEventCount; i++) {
		if (memcmp((const void*)&fEvents[i], (const void*)&source.fEvents[i], kStored) != 0)
			return false;
	}
	return true;
}

// #pragma mark - Fields

void Phrase::SetName(const char* name)
{
	StrCopy(fName, name);
}

void Phrase::SetGroup(const char* group)
{
	StrCopy(fGroup, group);
}

void Phrase::SetExplanation(const char* text)
{
	// Copied before the old text is freed, so text may point into the current explanation.
	char* copy = text != nullptr ? strdup(text) : nullptr;
	free(fExplanation);
	fExplanation = copy;
}

void Phrase::SetRhythmGeneratorName(const char* name)
{
	StrCopy(fRhythmGeneratorName, name);
}

void Phrase::SetAudioFileName(const char* path)
{
	StrCopy(fAudioFileName, path);
}

void Phrase::AdoptGenerator(Modificator* generator)
{
	// Adopting the generator already held must not delete it, or fGenerator would dangle.
	if (generator == fGenerator)
		return;
	delete fGenerator;
	fGenerator = generator;
}

void Phrase::AdoptRhythmGenerator(Modificator* generator)
{
	if (generator == fRhythmGenerator)
		return;
	delete fRhythmGenerator;
	fRhythmGenerator = generator;
}

// #pragma mark - Event storage

void Phrase::_EventsMayChange()
{
	fNoneSelected.store(false, std::memory_order_relaxed);
}

PhraseEvent* Phrase::Events()
{
	// The caller may select events through the pointer, so the mark goes even if it only reads.
	// The const overload keeps it.
	_EventsMayChange();
	return fEvents;
}

void Phrase::MakeEmpty()
{
	fEventCount = 0;
	fNoneSelected.store(true, std::memory_order_relaxed);
}

PhraseEvent* Phrase::GetEvent(int32 index)
{
	if (index < 0 || index >= fEventCount)
		return nullptr;
	_EventsMayChange();
	return &fEvents[index];
}

const PhraseEvent* Phrase::GetEvent(int32 index) const
{
	if (index < 0 || index >= fEventCount)
		return nullptr;
	return &fEvents[index];
}

void Phrase::ReserveEvents(int32 count)
{
	// Subtracting from the limit, rather than adding to the count, cannot overflow for a huge
	// request. In a full phrase count becomes 0 and nothing is done.
	if (count > kMaxPhraseEvents - fEventCount)
		count = kMaxPhraseEvents - fEventCount;
	if (count < 1)
		return;
	int32 available = fEvents == fInlineEvents ? kPhraseInlineEvents : fCapacity;
	if (fEventCount + count <= available)
		return;
	// Grown by half again at least, so that appending one event at a time stays linear.
	int64 wanted = (int64)fEventCount + count + kPhraseEventGrowStep;
	// Appending one by one grows a full inline array to 20 + 1 + 80 = 101 slots, then to 182, then
	// to 273, where half again first exceeds the fixed step.
	if (fEvents != fInlineEvents)
		wanted = std::max(wanted, (int64)fCapacity + fCapacity / 2);
	int32 capacity = (int32)std::min<int64>(wanted, kMaxPhraseEvents);
	PhraseEvent* grown = new PhraseEvent[(size_t)capacity];
	memcpy((void*)grown, fEvents, sizeof(PhraseEvent) * (size_t)fEventCount);
	if (fEvents != fInlineEvents)
		delete[] fEvents;
	fEvents = grown;
	fCapacity = capacity;
}

void Phrase::_InsertAt(int32 index, const PhraseEvent& event)
{
	// The caller has reserved room for one more event.
	if (index < fEventCount) {
		// The event passed in must not lie in fEvents, as this move could change it before it is
		// stored; InsertEvent passes a local copy.
		memmove((void*)&fEvents[index + 1], &fEvents[index],
			sizeof(PhraseEvent) * (size_t)(fEventCount - index));
	}
	fEvents[index] = event;
	fEventCount++;
}

void Phrase::AddEvent(const PhraseEvent& event)
{
	if (!HasRoomForEvent())
		return;
	// The event may be an element of this phrase, which ReserveEvents could free while growing.
	PhraseEvent copy = event;
	if ((copy.fFlags & kEventSelected) != 0)
		_EventsMayChange();
	ReserveEvents(1);
	fEvents[fEventCount++] = copy;
}

int32 Phrase::IndexOfStart(int32 tick) const
{
	for (int32 i = 0; i < fEventCount; i++) {
		if (fEvents[i].fStart == tick)
			return i;
	}
	return -1;
}

int32 Phrase::InsertEvent(const PhraseEvent& event, bool trimPrevious)
{
	if (!HasRoomForEvent())
		return -1;
	PhraseEvent copy = event;
	if ((copy.fFlags & kEventSelected) != 0)
		_EventsMayChange();
	ReserveEvents(1);
	int32 place = fEventCount;
	for (int32 i = 0; i < fEventCount; i++) {
		// Strictly later, so equal starts keep their order of insertion: with starts 0, 64, 64,
		// 128 a new event at 64 gets index 3.
		if (fEvents[i].fStart > copy.fStart) {
			place = i;
			break;
		}
	}
	_InsertAt(place, copy);
	if (trimPrevious && place > 0) {
		PhraseEvent& previous = fEvents[place - 1];
		// Only the event directly before in the array is cut: one at 0 lasting 100 becomes 64 long
		// when the new one starts at 64. One with the same start is left with length 0.
		if (previous.End() > copy.fStart)
			previous.fLength = copy.fStart - previous.fStart;
	}
	return place;
}

int32 Phrase::InsertEventMerging(PhraseEvent* event, int32 minimumLength)
{
	// Checked before anything is cut, so the InsertEvent at the end cannot fail after the sounding
	// note has been shortened.
	if (!HasRoomForEvent())
		return -1;
	PhraseEvent copy = *event;
	if ((copy.fFlags & kEventSelected) != 0)
		_EventsMayChange();
	int32 sounding = -1;
	for (int32 i = 0; i < fEventCount; i++) {
		const PhraseEvent& other = fEvents[i];
		if (other.fStart <= copy.fStart && copy.fStart < other.End() && copy.IsSameNote(other)) {
			sounding = i;
			break;
		}
	}
	if (sounding >= 0) {
		// With a minimum of 32, a note sounding from 0 is cut to 64 by a new one at 64, but a new
		// one at 16 is refused.
		if (copy.fStart - fEvents[sounding].fStart < minimumLength)
			return -1;
		fEvents[sounding].fLength = copy.fStart - fEvents[sounding].fStart;
	}
	int32 end = copy.End();
	// Stops at the first match, which is the nearest one only when the events are in start order.
	// A new note from 64 to 192 with an equal note at 128 is cut to 64 ticks.
	for (int32 i = sounding + 1; i < fEventCount; i++) {
		const PhraseEvent& next = fEvents[i];
		if (next.fStart > copy.fStart && next.fStart < end && copy.IsSameNote(next)) {
			copy.fLength = next.fStart - copy.fStart;
			break;
		}
	}
	event->fLength = copy.fLength;
	return InsertEvent(copy, false);
}

void Phrase::RemoveEvent(int32 index)
{
	if (index < 0 || index >= fEventCount)
		return;
	int32 after = fEventCount - index - 1;
	if (after > 0) {
		memmove((void*)&fEvents[index], &fEvents[index + 1], sizeof(PhraseEvent) * (size_t)after);
	}
	fEventCount--;
}

void Phrase::RemoveEventsAt(int32 tick)
{
	// One pass: every kept event moves once.
	int32 kept = 0;
	for (int32 i = 0; i < fEventCount; i++) {
		if (fEvents[i].fStart == tick)
			continue;
		if (kept != i)
			fEvents[kept] = fEvents[i];
		kept++;
	}
	fEventCount = kept;
}

void Phrase::RemoveEvents(const PList& indexes)
{
	int32 count = indexes.CountItems();
	bool ascending = true;
	// A repeated index fails this strict test too. The single pass below needs rising indexes: an
	// entry lower than i would never match and would block all those after it.
	for (int32 i = 1; i < count && ascending; i++)
		ascending = IndexItemAt(indexes, i - 1) < IndexItemAt(indexes, i);
	if (!ascending) {
		// From the last index down, so that each index still names the event it named before.
		for (int32 i = count - 1; i >= 0; i--)
			RemoveEvent(IndexItemAt(indexes, i));
		return;
	}
	// Ascending indexes, as selections are: the events they name go in one pass, indexes
	// outside the phrase are ignored.
	int32 next = 0;
	// A negative index would never equal i and would hold up the rest of the list.
	while (next < count && IndexItemAt(indexes, next) < 0)
		next++;
	int32 kept = 0;
	for (int32 i = 0; i < fEventCount; i++) {
		// For indexes 1 and 3 of five events, events 0, 2 and 4 move to slots 0 to 2 and the count
		// becomes 3.
		if (next < count && IndexItemAt(indexes, next) == i) {
			next++;
			continue;
		}
		if (kept != i)
			fEvents[kept] = fEvents[i];
		kept++;
	}
	fEventCount = kept;
}

// A negative index shifts every event. Starts are neither bounded nor sorted again, so a negative
// delta can take them below 0 or ahead of earlier events.
void Phrase::ShiftEventsFrom(int32 index, int32 delta)
{
	if (index < 0)
		index = 0;
	for (int32 i = index; i < fEventCount; i++)
		fEvents[i].fStart += delta;
}

bool Phrase::SortEvents()
{
	if (fEventCount < 2)
		return false;
	bool ordered = true;
	for (int32 i = 1; i < fEventCount; i++) {
		// Only starts are checked: events sharing a start count as ordered, whatever
		// ComparePhraseEvents says of them.
		if (fEvents[i].fStart < fEvents[i - 1].fStart) {
			ordered = false;
			break;
		}
	}
	if (ordered)
		return false;
	// Stable, so events that compare equal keep their relative order.
	std::stable_sort(fEvents, fEvents + fEventCount,
		[](const PhraseEvent& a, const PhraseEvent& b) { return ComparePhraseEvents(a, b) < 0; });
	return true;
}
