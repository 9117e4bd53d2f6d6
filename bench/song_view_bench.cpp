// Times of the song view over a song of 32 tracks with a phrase in every bar: a full draw of a
// 1920 x 1080 view at 100 bars, a scroll by one screen (the scroll and the draw it needs), and
// the lane update after one edit at 100 and at 1,000 bars, each beside a memcpy of one frame
// measured in the same run. Targets: the draw under 8 ms, the scroll under 4 ms, the update
// under 2 ms and at 1,000 bars within 1.5x of its time at 100. --quick runs fewer rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/songview/SongViewTestSupport.h"

#include "BenchSupport.h"

using namespace songviewtest;

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;
constexpr int32 kTracks = 32;
constexpr double kDrawTarget = 8.0;
constexpr double kScrollTarget = 4.0;
constexpr double kUpdateTarget = 2.0;
constexpr double kUpdateRatio = 1.5;

using Clock = std::chrono::steady_clock;

int32 sRounds = 15;
int32 sRepeats = 10;

double Microseconds(Clock::time_point start)
{
	return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The editor double both songs share; Use makes a song the open composition.
FakeEditor sEditor;

// The song and a view of the whole screen showing it.
struct Song {
	explicit Song(int32 bars)
	{
		composition = std::make_unique<Composition>();
		composition->SetStructureLock(composition->RenderLocker());
		BuildStructure(composition.get(), bars);
		for (int32 i = 0; i < kTracks; i++)
			AddTrackWithPhrases(composition.get(), bars);
		Use();
		view = std::make_unique<SongView>();
		PlaceView(view.get(), PRect(0, 0, kWidth, kHeight));
		view->SetComposition(composition.get());
	}
	~Song()
	{
		view.reset();
		sEditor.composition = nullptr;
	}

	void Use() { sEditor.composition = composition.get(); }

	// One edit: a note of the phrase in the middle of the song on the middle track moves a
	// semitone, and the track is told.
	void Edit(int32 step)
	{
		Track* track = composition->TrackAt(kTracks / 2);
		PlacedPhrase* placement = track->PhraseAt(track->CountPhrases() / 2);
		PhraseEvent& note = placement->GetPhrase()->Events()[1];
		note.fKey = (int16)(note.fKey + (step % 2 == 0 ? 1 : -1));
		note.fIndex = (int8)note.fKey;
		track->Invalidate(placement->GetPosition(),
			placement->GetPosition() + placement->GetEffectiveLength());
	}

	std::unique_ptr<Composition> composition;
	std::unique_ptr<SongView> view;
};


}  // namespace

int main(int argc, char** argv)
{
	const bool quick = bench::TakeQuick(&argc, argv);
	if (quick) {
		sRounds = 2;
		sRepeats = 2;
	}
	PinSongViewTestFonts();
	std::vector<uint32> pixels((size_t)kWidth * kHeight, 0);
	PBitmap target(PRect(0, 0, kWidth, kHeight), 4, pixels.data());

	const double memcpyUs = bench::FrameCopyMicroseconds(kWidth, kHeight, sRounds, sRepeats);
	printf("%-44s %9.1f us  (baseline, %d x %d x 4 bytes)\n", "memcpy of one frame", memcpyUs,
		kWidth, kHeight);

	Song hundred(100);
	Song thousand(quick ? 200 : 1000);
	SongView* view = hundred.view.get();
	view->SetTimelinePosition(20 * kBar, false, false);
	thousand.Use();
	thousand.view->DrawView(&target);
	hundred.Use();
	view->DrawView(&target);

	// Rounds of each measure in turn, so that a busy moment of the machine does not fall on one
	// of them alone; the best round of each counts.
	const float page = (float)(kWidth - kSongViewHeaderWidth);
	double draw = 1e30, scroll = 1e30, update[2] = {1e30, 1e30};
	int32 step = 0;
	for (int32 round = 0; round < sRounds; round++) {
		hundred.Use();
		view->ScrollTo(PPoint(0, 0));
		auto start = Clock::now();
		for (int32 i = 0; i < sRepeats; i++)
			view->DrawView(&target);
		draw = std::min(draw, Microseconds(start) / sRepeats);

		start = Clock::now();
		for (int32 i = 0; i < sRepeats; i++) {
			view->ScrollTo(PPoint(page * (float)((i + 1) % 6), 0));
			view->DrawView(&target);
		}
		scroll = std::min(scroll, Microseconds(start) / sRepeats);

		Song* songs[2] = {&hundred, &thousand};
		for (int32 s = 0; s < 2; s++) {
			songs[s]->Use();
			double total = 0;
			for (int32 i = 0; i < sRepeats; i++) {
				songs[s]->Edit(step++);
				start = Clock::now();
				songs[s]->view->Update();
				total += Microseconds(start);
			}
			update[s] = std::min(update[s], total / sRepeats);
		}
	}

	printf("%-44s %9.1f us  %5.2fx memcpy  (target < %.0f ms: %s)\n",
		"full draw, 32 tracks x 100 bars", draw, draw / memcpyUs, kDrawTarget,
		bench::Verdict(draw < kDrawTarget * 1000));
	printf("%-44s %9.1f us  %5.2fx memcpy  (target < %.0f ms: %s)\n",
		"scroll by one screen and its draw", scroll, scroll / memcpyUs, kScrollTarget,
		bench::Verdict(scroll < kScrollTarget * 1000));
	printf("%-44s %9.1f us  (target < %.0f ms: %s)\n", "lane update after one edit, 100 bars",
		update[0], kUpdateTarget, bench::Verdict(update[0] < kUpdateTarget * 1000));
	char name[64];
	snprintf(name, sizeof(name), "lane update after one edit, %d bars", quick ? 200 : 1000);
	const double ratio = update[1] / update[0];
	printf("%-44s %9.1f us  %.2fx the 100 bars  (target < %.0f ms, <= %.1fx: %s)\n", name,
		update[1], ratio, kUpdateTarget, kUpdateRatio,
		bench::Verdict(update[1] < kUpdateTarget * 1000 && ratio <= kUpdateRatio));
	return 0;
}
