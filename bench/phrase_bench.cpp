// Resolution of a 1,000-event relative phrase under a chord and a scale, followed by writing its
// note events window by window, with events per second.
#include <vector>

#include <benchmark/benchmark.h>

#include "music/Chord.h"
#include "music/Scale.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"

#include "BenchSupport.h"

namespace {

constexpr int32 kEventCount = 1000;
constexpr int32 kEventSpacing = 64;
constexpr int32 kWindow = 1024;

// Keeps the events in a buffer sized before the run, as a track's event buffer does.
class CountingSink : public NoteEventSink {
public:
	CountingSink() { fEvents.reserve(4 * kEventCount); }

	void AddAtTick(int32 tick, uint8 status, uint32 value, uint16 key) override
	{
		fEvents.push_back({tick, status, value, key});
	}

	struct Event {
		int32 fTick;
		uint8 fStatus;
		uint32 fValue;
		uint16 fKey;
	};

	std::vector<Event> fEvents;
};

// Chord tones, scale degrees, extended notes, bass and semitones with every offset unit.
void FillRelativePhrase(Phrase* phrase)
{
	const uint32 forms[] = {
		kEventChordForm,
		kEventScaleForm,
		kEventExtendedForm,
		kEventBassForm,
		kEventSemitoneForm,
		kEventChordForm | kEventFromTop,
	};
	const uint32 offsets[] = {0, kEventOffsetSemitones, kEventOffsetOntoScale,
		kEventOffsetScaleSteps};
	phrase->SetLength(kEventCount * kEventSpacing);
	for (int32 i = 0; i < kEventCount; i++) {
		PhraseEvent event;
		event.fStart = i * kEventSpacing;
		event.fLength = kEventSpacing * (1 + i % 3);
		event.fLevel = 0.8f;
		event.fFlags = forms[i % 6] | offsets[(i / 6) % 4];
		event.fIndex = (int8)(forms[i % 6] == kEventSemitoneForm ? 48 + i % 24 : i % 9 - 4);
		event.fOffset = (int8)(i % 5 - 2);
		// Extended notes carry no octave of their own.
		event.fOctave = (int8)(forms[i % 6] == kEventExtendedForm ? 5 : i % 2);
		phrase->AddEvent(event);
	}
}

void BM_ResolveAndRenderMidi(benchmark::State& state)
{
	Phrase phrase;
	FillRelativePhrase(&phrase);
	PlacedPhrase placement(&phrase);
	placement.SetTranspose(3, kTransposePhrase);
	placement.Generate(nullptr, nullptr);
	const int16 keys[4] = {57, 60, 64, 67};
	const int16 major[7] = {0, 2, 4, 5, 7, 9, 11};
	Scale scale("Ionian", 7, major);
	CountingSink sink;
	int32 end = phrase.Length() + 4 * kEventSpacing;

	for (auto _ : state) {
		Chord chord;
		chord.Set("m7", 4, keys, kKeyboardChord, kChordNoBass, true);
		placement.ResolveNotes(0, end, &chord, &scale, true, false, false);
		sink.fEvents.clear();
		for (int32 from = 0; from < end; from += kWindow)
			placement.RenderMidi(from, from + kWindow, &sink);
		benchmark::DoNotOptimize(sink.fEvents.data());
	}
	state.SetItemsProcessed(state.iterations() * kEventCount);
	state.counters["events_per_second"] =
		benchmark::Counter((double)state.iterations() * kEventCount, benchmark::Counter::kIsRate);
	state.counters["midi_events"] = (double)sink.fEvents.size();
}

BENCHMARK(BM_ResolveAndRenderMidi);

}  // namespace

int main(int argc, char** argv)
{
	return bench::RunBenchmarks(argc, argv);
}
