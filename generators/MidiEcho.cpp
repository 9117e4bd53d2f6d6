// "MIDI Echo": definition and apply function.
#include "MidiEcho.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "framework/PList.h"
#include "framework/PStringUtils.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "ParamDefinition.h"
#include "VariationRegistry.h"

namespace {

constexpr uint32 kEchoColour = 0xFFCCE4CC;
constexpr float kTicksPerBeat = 256.0f;
// A sounding equal note that an echo would cut shorter than this keeps sounding, and the echo
// is dropped; on a track the note is always cut.
constexpr int32 kPlacementMinimumLength = 32;
constexpr int32 kTrackMinimumLength = 0;

// Ticks of the "delay" items before "Use Slider:".
const int32 kDelayTicks[kEchoDelayFromSlider] = {
	512,
	384,
	256,
	192,
	170,
	128,
	85,
	64,
	51,
	42,
	32,
	16,
};

const char* const kDelayLabel =
	"Delay|2 Beats|1.5 Beats|1 Beat|3/4 Beat|2/3 Beat|1/2 Beat|1/3 Beat|1/4 Beat|1/5 Beat|"
	"1/6 Beat|1/8 Beat|1/16 Beat|Use Slider:";

constexpr uint32 kEchoParamFlags = kParamPublishTrackChange | kParamConstant;
constexpr uint32 kEchoSliderStyle = 0x1F;

// What one note's echoes are made from, read at one tick.
struct EchoSettings {
	int32 fDelay;
	int32 fRepetitions;
	float fDecay;
	int32 fSwing;
};

int32 ClampTicks(int64 ticks)
{
	return (int32)std::clamp<int64>(ticks, INT32_MIN, INT32_MAX);
}

// The delay item is read once at tick 0 by every application.
int32 DelayItem(const Modificator* self)
{
	return GetParamInt(self, kEchoDelayParam, 0);
}

EchoSettings ReadSettings(const Modificator* self, int32 delayItem, int32 tick)
{
	EchoSettings settings;
	if (delayItem == kEchoDelayFromSlider) {
		settings.fDelay =
			(int32)(GetClampedParamValue(self, kEchoSliderDelayParam, tick) * kTicksPerBeat);
	} else {
		settings.fDelay = EchoDelayOfItem(delayItem);
	}
	settings.fRepetitions = GetParamInt(self, kEchoRepetitionsParam, tick);
	settings.fDecay = GetClampedParamValue(self, kEchoDecayParam, tick) / 100.0f;
	float swing = GetClampedParamValue(self, kEchoSwingParam, tick);
	settings.fSwing =
		(int32)((float)settings.fDelay / kTicksPerBeat * swing / 100.0f * kTicksPerBeat);
	return settings;
}

// Appends the echoes of the note to echoes and cuts the note to end where its first echo would
// start without swing. On a placement each echo's level is the running factor itself; on a track
// the note's level times the factor, at most 1.0.
void EchoNote(PhraseEvent* note, const EchoSettings& settings, bool scaleLevel,
	std::vector<PhraseEvent>* echoes)
{
	float factor = settings.fDecay;
	int64 offset = settings.fDelay;
	for (int32 r = 0; r < settings.fRepetitions; r++) {
		PhraseEvent echo = *note;
		int64 start = (int64)note->fStart + offset;
		if (r % 2 == 0)
			start += settings.fSwing;
		echo.fStart = ClampTicks(start);
		echo.fLevel = scaleLevel ? std::min(note->fLevel * factor, 1.0f) : factor;
		if (r < settings.fRepetitions - 1 && echo.fLength > settings.fDelay)
			echo.fLength = settings.fDelay;
		echoes->push_back(echo);
		offset += settings.fDelay;
		factor *= settings.fDecay;
	}
	if (settings.fRepetitions > 0 && note->fLength > settings.fDelay)
		note->fLength = settings.fDelay;
}

// The notes that PhraseEvent::IsSameNote pairs have equal keys here; -1 for a note that it
// pairs with no other, and -2 for one whose form bits make the pairing one-sided.
int64 SameNoteKey(const PhraseEvent& event)
{
	uint32 forms = event.fFlags & (kEventChordForm | kEventBassForm | kEventAbsoluteForm);
	if (forms == 0)
		return -1;
	if ((forms & (forms - 1)) != 0)
		return -2;
	if (forms == kEventBassForm)
		return 1;
	if (forms == kEventAbsoluteForm)
		return 2 + ((int64)(uint8)event.fIndex << 8);
	uint32 unit = event.fOffset != 0 ? event.fFlags & kEventOffsetUnitMask : 0;
	return 3 + ((int64)(uint8)event.fIndex << 8) + ((int64)(uint8)event.fOffset << 16)
		+ ((int64)unit << 24);
}

// InsertEventMerging of every echo in turn, done at once. In a phrase in start order the first
// equal note sounding at an echo's start is the latest equal note that starts at or before it,
// and the next one is the earliest that starts after it, as long as equal notes never overlap;
// merging keeps it so. An echo goes after every event that starts at or before it. False, with
// nothing changed, for a phrase that is not like that.
bool MergeEchoes(Phrase* phrase, std::vector<PhraseEvent>* echoes, int32 minimumLength)
{
	int32 count = phrase->CountEvents();
	const PhraseEvent* events = count > 0 ? phrase->GetEvent(0) : nullptr;
	for (int32 i = 1; i < count; i++) {
		if (events[i].fStart < events[i - 1].fStart)
			return false;
	}
	for (const PhraseEvent& echo : *echoes) {
		if (SameNoteKey(echo) == -2)
			return false;
	}

	// Per equal note, its notes by (start, order of placing): originals first, echoes after.
	struct Slot {
		bool echo;
		int32 index;
	};
	std::vector<PhraseEvent> notes(events, events + count);
	std::map<int64, std::map<std::pair<int32, int64>, Slot>> byNote;
	for (int32 i = 0; i < count; i++) {
		int64 key = SameNoteKey(notes[(size_t)i]);
		if (key == -2)
			return false;
		if (key == -1)
			continue;
		auto& line = byNote[key];
		auto placed =
			line.emplace(std::make_pair(notes[(size_t)i].fStart, (int64)i), Slot{false, i});
		auto after = std::next(placed.first);
		if (placed.first != line.begin()) {
			const PhraseEvent& before = notes[(size_t)std::prev(placed.first)->second.index];
			if (before.End() > notes[(size_t)i].fStart)
				return false;
		}
		if (after != line.end()
			&& notes[(size_t)i].End() > notes[(size_t)after->second.index].fStart)
			return false;
	}

	// The echoes as placed in the phrase; later echoes may still shorten them there, while the
	// caller's list keeps the length each had when it was placed.
	std::vector<PhraseEvent>& added = *echoes;
	std::vector<PhraseEvent> placed(added);
	std::vector<bool> kept(added.size(), false);
	auto eventOf = [&](const Slot& slot) -> PhraseEvent& {
		return slot.echo ? placed[(size_t)slot.index] : notes[(size_t)slot.index];
	};
	for (size_t e = 0; e < added.size(); e++) {
		PhraseEvent copy = added[e];
		int64 key = SameNoteKey(copy);
		if (key == -1) {
			kept[e] = true;
			continue;
		}
		auto& line = byNote[key];
		auto next = line.upper_bound(std::make_pair(copy.fStart, INT64_MAX));
		if (next != line.begin()) {
			PhraseEvent& sounding = eventOf(std::prev(next)->second);
			if (sounding.fStart <= copy.fStart && copy.fStart < sounding.End()) {
				if (copy.fStart - sounding.fStart < minimumLength)
					continue;
				sounding.fLength = copy.fStart - sounding.fStart;
			}
		}
		if (next != line.end()) {
			const PhraseEvent& following = eventOf(next->second);
			if (following.fStart < copy.End())
				copy.fLength = following.fStart - copy.fStart;
		}
		added[e].fLength = copy.fLength;
		placed[e] = copy;
		kept[e] = true;
		line.emplace(std::make_pair(copy.fStart, (int64)count + (int64)e), Slot{true, (int32)e});
	}

	// The echoes by start, in their order at equal starts, each after the phrase's own events
	// that start at or before it.
	std::vector<int32> order;
	for (size_t e = 0; e < added.size(); e++) {
		if (kept[e])
			order.push_back((int32)e);
	}
	std::stable_sort(order.begin(), order.end(),
		[&](int32 a, int32 b) { return placed[(size_t)a].fStart < placed[(size_t)b].fStart; });
	std::vector<PhraseEvent> merged;
	merged.reserve(notes.size() + order.size());
	size_t n = 0;
	for (int32 e : order) {
		while (n < notes.size() && notes[n].fStart <= placed[(size_t)e].fStart)
			merged.push_back(notes[n++]);
		merged.push_back(placed[(size_t)e]);
	}
	while (n < notes.size())
		merged.push_back(notes[n++]);

	phrase->ReserveEvents((int32)order.size());
	for (size_t e = 0; e < order.size(); e++)
		phrase->AddEvent(merged[0]);
	for (size_t i = 0; i < merged.size(); i++)
		*phrase->GetEvent((int32)i) = merged[i];
	return true;
}

void InsertEchoes(Phrase* phrase, std::vector<PhraseEvent>* echoes, int32 minimumLength)
{
	InsertEchoEvents(phrase, echoes, minimumLength);
}

void EchoPlacement(const Modificator* self, PlacedPhrase* placement, int32 delayItem)
{
	EchoSettings settings = ReadSettings(self, delayItem, placement->GetPosition());
	if (settings.fRepetitions < 1)
		return;
	Phrase* phrase = placement->GetRendered();
	std::vector<PhraseEvent> echoes;
	echoes.reserve((size_t)phrase->CountEvents() * (size_t)settings.fRepetitions);
	for (int32 i = 0; i < phrase->CountEvents(); i++)
		EchoNote(phrase->GetEvent(i), settings, false, &echoes);
	phrase->SetLength(
		ClampTicks((int64)phrase->Length() + (int64)settings.fDelay * settings.fRepetitions));
	InsertEchoes(phrase, &echoes, kPlacementMinimumLength);
}

// Each note reads the parameters at its own track time, so that track envelopes shape it.
void EchoTrackPlacement(const Modificator* self, PlacedPhrase* placement, int32 delayItem)
{
	Phrase* phrase = placement->GetRendered();
	int32 count = phrase->CountEvents();
	if (count < 1)
		return;
	int64 position = placement->GetPosition();
	std::vector<PhraseEvent> echoes;
	EchoSettings settings = {};
	for (int32 i = 0; i < count; i++) {
		PhraseEvent* note = phrase->GetEvent(i);
		settings = ReadSettings(self, delayItem, ClampTicks(note->fStart + position));
		EchoNote(note, settings, true, &echoes);
	}
	// The tail is the last note's.
	phrase->SetLength(
		ClampTicks((int64)phrase->Length() + (int64)settings.fDelay * settings.fRepetitions));
	InsertEchoes(phrase, &echoes, kTrackMinimumLength);
}

}  // namespace

void InsertEchoEvents(Phrase* phrase, std::vector<PhraseEvent>* echoes, int32 minimumLength)
{
	if (phrase == nullptr || echoes == nullptr || echoes->empty())
		return;
	if (MergeEchoes(phrase, echoes, minimumLength))
		return;
	phrase->ReserveEvents((int32)echoes->size());
	for (PhraseEvent& echo : *echoes)
		phrase->InsertEventMerging(&echo, minimumLength);
}

int32 EchoDelayOfItem(int32 item)
{
	if (item < 0 || item >= kEchoDelayFromSlider)
		return 0;
	return kDelayTicks[item];
}

Modificator* DefineMidiEcho(Modificator* modificator)
{
	BeginDefinition(modificator, "MIDI Echo", ApplyMidiEcho);
	modificator->SetDescription("Repeat notes delayed");
	modificator->fFlags = kModificatorTrackWide;
	modificator->fColour = kEchoColour;

	const ParamSetup params[] = {
		{"delay", kDelayLabel, kParamKindMenu, 0.0f, 13.0f, 5.0f, "%.0f", kEchoParamFlags,
			kParamStyleSetConstant,
			"Specify note delay. Delay can be expressed in beats or\narbitrary values can be set "
			"by using the slider."},
		{"sdelay", "Delay", kParamKindSlider, 0.0f, 2.0f, 0.5f, "%.3f", kEchoParamFlags,
			kEchoSliderStyle, "Delay from 0 to 2 beats", {"None", "1", "2 Beats"}},
		{"numreps", "Repetitions", kParamKindSlider, 0.0f, 16.0f, 4.0f, "%.0f", kEchoParamFlags,
			kEchoSliderStyle, "Note repetition count.", {"0", "", "16"}},
		{"decay", "Decay", kParamKindSlider, 0.0f, 200.0f, 90.0f, "%.0f %%", kEchoParamFlags,
			kEchoSliderStyle, "Change of note on velocity between each echo in percent.",
			{"0", "", "200%"}},
		{"swing", "Swing", kParamKindSlider, 0.0f, 100.0f, 0.0f, "%.0f", kEchoParamFlags,
			kEchoSliderStyle, "Delays every 2nd echo with the amount specified.",
			{"0", "+1/4", "+1/2"}},
	};
	for (const ParamSetup& setup : params)
		DefineParam(modificator, setup);
	return modificator;
}

int32 ApplyMidiEcho(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	(void)tags;
	(void)values;
	if (self == nullptr || target == nullptr)
		return 0;
	int32 delayItem = DelayItem(self);
	if ((self->fFlags & kModificatorTargetIsList) == 0) {
		EchoPlacement(self, static_cast<PlacedPhrase*>(target), delayItem);
		return 0;
	}
	const PList* placements = static_cast<const PList*>(target);
	for (int32 p = 0; p < placements->CountItems(); p++) {
		PlacedPhrase* placement = (PlacedPhrase*)placements->ItemAt(p);
		if (placement != nullptr)
			EchoTrackPlacement(self, placement, delayItem);
	}
	return 0;
}
