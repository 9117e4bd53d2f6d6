// Time of one full 1920 x 1080 draw of the phrase editor window's piano roll over a phrase of
// 10,000 notes, beside a memcpy of one frame measured in the same run, and the time per note at
// 1,000 and 10,000 notes. Targets: the draw under 4 ms; the time per note (the draw less the
// draw of the same view without notes) at 10,000 notes within 1.5x of that at 1,000.
// --quick runs fewer rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/phraseeditor/PhraseEditorElement.h"
#include "graphics/PBitmap.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

#include "BenchSupport.h"

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;
constexpr int32 kBeats = 256;
constexpr double kTargetMilliseconds = 4.0;
constexpr double kTargetPerNoteRatio = 1.5;

using Clock = std::chrono::steady_clock;

int32 sRounds = 15;
int32 sDraws = 10;

// A phrase of count notes spread over the whole view: every 64 ticks a note or a chord note,
// keys wandering over five octaves, with a few selected.
std::unique_ptr<PlacedPhrase> MakePhrase(int32 count)
{
	Phrase phrase;
	phrase.SetLength(kBeats * 256);
	auto placement = std::make_unique<PlacedPhrase>(&phrase);
	Phrase* edit = placement->GetEditCopy();
	edit->ReserveEvents(count);
	uint32 seed = 12345;
	for (int32 i = 0; i < count; i++) {
		seed = seed * 1103515245 + 12345;
		PhraseEvent note;
		note.fStart = (int32)((int64)i * (kBeats * 256 - 128) / std::max(1, count));
		note.fLength = 64 + (int32)((seed >> 8) % 192);
		note.fKey = (int16)(36 + (seed >> 16) % 60);
		note.fFlags = kEventChordForm | ((seed >> 4) % 50 == 0 ? kEventSelected : 0);
		note.fHarmonyClass = (uint8)((seed >> 12) % 3);
		note.fLevelCode = -1 - (int8)((seed >> 20) % 3);
		edit->AddEvent(note);
	}
	placement->SetKeyRange(36, 95);
	return placement;
}

// The element as the phrase editor window sets it up, on a frame of the whole screen.
std::unique_ptr<PhraseEditorElement> MakeView(PlacedPhrase* placement)
{
	auto element =
		std::make_unique<PhraseEditorElement>(kPEOptionsPhraseEditorWindow, kPEModePhraseEditor);
	element->ConfigureForHost(kPEHostPhraseEditorWindow);
	element->SetMaxZoom(16);
	element->SetMaxBeatWidth(200);
	element->SetColoringMode(1);
	element->SetTimeRange(0, kBeats * 256);
	element->AddPhrase(placement);
	element->MoveTo(PPoint(0, 0), false);
	element->ResizeTo(kWidth, kHeight, false);
	element->UpdateNoteRange();
	return element;
}

// Microseconds of one draw, the best of its rounds so far.
struct Timing {
	PhraseEditorElement* element;
	double best = 1e30;

	void Round(PBitmap* target)
	{
		const auto start = Clock::now();
		for (int32 i = 0; i < sDraws; i++)
			element->Draw(target);
		const double us =
			std::chrono::duration<double, std::micro>(Clock::now() - start).count() / sDraws;
		best = std::min(best, us);
	}
};


}  // namespace

int main(int argc, char** argv)
{
	for (int32 i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--quick") == 0) {
			sRounds = 2;
			sDraws = 3;
		}
	}
	std::vector<uint32> pixels((size_t)kWidth * kHeight, 0);
	PBitmap target(PRect(0, 0, kWidth, kHeight), 4, pixels.data());

	const double memcpyUs = bench::FrameCopyMicroseconds(kWidth, kHeight, sRounds, sDraws);
	printf("%-40s %9.1f us  (baseline, %d x %d x 4 bytes)\n", "memcpy of one frame", memcpyUs,
		kWidth, kHeight);

	// The three views take their rounds in turn, so that a busy moment of the machine does not
	// fall on one of them alone.
	const int32 counts[3] = {0, 1000, 10000};
	std::unique_ptr<PlacedPhrase> phrases[3];
	std::unique_ptr<PhraseEditorElement> views[3];
	Timing timings[3];
	for (int32 i = 0; i < 3; i++) {
		phrases[i] = MakePhrase(counts[i]);
		views[i] = MakeView(phrases[i].get());
		views[i]->Draw(&target);
		timings[i].element = views[i].get();
	}
	for (int32 round = 0; round < sRounds; round++)
		for (Timing& timing : timings)
			timing.Round(&target);
	const double emptyUs = timings[0].best;
	printf("%-40s %9.1f us  %5.2fx memcpy\n", "draw without notes", emptyUs, emptyUs / memcpyUs);
	double perNote[2] = {0, 0};
	for (int32 i = 1; i < 3; i++) {
		const double us = timings[i].best;
		perNote[i - 1] = std::max(0.0, us - emptyUs) / counts[i];
		char name[64];
		snprintf(name, sizeof(name), "draw of %d notes", (int)counts[i]);
		if (counts[i] == 10000) {
			printf("%-40s %9.1f us  %5.2fx memcpy  (target < %.0f ms: %s)\n", name, us,
				us / memcpyUs, kTargetMilliseconds,
				us < kTargetMilliseconds * 1000 ? "met" : "MISSED");
		} else
			printf("%-40s %9.1f us  %5.2fx memcpy\n", name, us, us / memcpyUs);
	}
	const double ratio = perNote[0] > 0 ? perNote[1] / perNote[0] : 0;
	printf("%-40s %9.3f us at 1,000, %.3f us at 10,000: %.2fx  (target <= %.1fx: %s)\n",
		"time per note", perNote[0], perNote[1], ratio, kTargetPerNoteRatio,
		ratio <= kTargetPerNoteRatio ? "met" : "MISSED");
	return 0;
}
