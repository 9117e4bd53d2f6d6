// Flatten plus unflatten time of a 20-field message of mixed types, with copy and lookup for scale.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/PMessage.h"

#include "BenchSupport.h"

namespace {

// Builds one message of mixed types and times four uses of it: flattening, unflattening, deep
// copying and looking up a value. Each benchmark builds its message before its loop, so that cost
// stays out of the figures. The 20 values sit under 17 names, since "tick" is added three times
// and "name" twice.
PMessage TwentyFieldMessage()
{
	// Static, so the pointer stored in the message stays valid after this function returns.
	static int anchor = 0;
	PMessage inner(FourCC('I', 'N', 'N', 'R'));
	inner.AddInt32("channel", 3);
	inner.AddString("label", "nested");

	PMessage message(FourCC('B', 'N', 'C', 'H'));
	message.AddInt32("tick", 1024);
	message.AddInt32("length", 256);
	message.AddInt16("key", 60);
	message.AddInt8("velocity", 100);
	message.AddInt64("time", 123456789012LL);
	message.AddBool("selected", true);
	message.AddFloat("tempo", 120.0f);
	message.AddDouble("gain", 0.75);
	message.AddString("name", "Verse1");
	message.AddString("description", "a longer text that lives in the data area");
	message.AddString("path", std::string(160, 'p').c_str());
	message.AddPointer("active_view", &anchor);
	message.AddPoint("drop_point", PPoint(12.5f, 40));
	message.AddRect("frame", PRect(0, 0, 640, 480));
	message.AddColor("colour", PColor(200, 100, 50));
	message.AddMessage("inner", &inner);
	message.AddInt32("tick", 2048);
	message.AddInt32("tick", 4096);
	message.AddString("name", "Line");
	// Only twelve bytes are listed; the other twelve are zero.
	const uint8 raw[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
	message.AddData("state", P_RAW_TYPE, raw, sizeof(raw));
	return message;
}

void BM_FlattenUnflatten20Fields(benchmark::State& state)
{
	PMessage message = TwentyFieldMessage();
	std::vector<uint8> buffer(message.FlattenedSize());
	// One target serves all iterations, so from the second on each read also replaces the contents
	// of the one before.
	PMessage read;
	for (auto _ : state) {
		// The size is worked out again inside the timed loop, so its cost counts here but not in
		// the flatten-only benchmark.
		size_t size = message.FlattenedSize();
		if (message.Flatten(buffer.data(), size) != P_OK
			|| read.Unflatten(buffer.data(), size) != P_OK) {
			state.SkipWithError("flatten or unflatten failed");
			break;
		}
		benchmark::DoNotOptimize(read);
	}
	state.counters["fields"] = message.CountFields();
	state.counters["image_bytes"] = (double)buffer.size();
	// Counts the image once per iteration, although it is both written and read.
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)buffer.size());
}
BENCHMARK(BM_FlattenUnflatten20Fields);

void BM_Flatten20Fields(benchmark::State& state)
{
	PMessage message = TwentyFieldMessage();
	std::vector<uint8> buffer(message.FlattenedSize());
	for (auto _ : state) {
		benchmark::DoNotOptimize(message.Flatten(buffer.data(), buffer.size()));
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_Flatten20Fields);

void BM_Unflatten20Fields(benchmark::State& state)
{
	PMessage message = TwentyFieldMessage();
	std::vector<uint8> buffer(message.FlattenedSize());
	// Flattened once up front, so the loop times reading alone.
	if (message.Flatten(buffer.data(), buffer.size()) != P_OK) {
		state.SkipWithError("flatten failed");
		return;
	}
	PMessage read;
	for (auto _ : state) {
		benchmark::DoNotOptimize(read.Unflatten(buffer.data(), buffer.size()));
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_Unflatten20Fields);

// What posting costs per message: one deep copy.
void BM_DeepCopy20Fields(benchmark::State& state)
{
	PMessage message = TwentyFieldMessage();
	for (auto _ : state) {
		// The allocation and the deletion are timed along with the copy.
		PMessage* copy = new PMessage(message);
		benchmark::DoNotOptimize(copy);
		delete copy;
	}
}
BENCHMARK(BM_DeepCopy20Fields);

void BM_FindInt32Among20Fields(benchmark::State& state)
{
	PMessage message = TwentyFieldMessage();
	for (auto _ : state) {
		int32 value = 0;
		// Asks with index 2 for a name that holds several values, so the lookup must go past the
		// first match.
		benchmark::DoNotOptimize(message.FindInt32("tick", &value, 2));
		benchmark::DoNotOptimize(value);
	}
}
BENCHMARK(BM_FindInt32Among20Fields);

}  // namespace

int main(int argc, char** argv)
{
	return bench::RunBenchmarks(argc, argv);
}
