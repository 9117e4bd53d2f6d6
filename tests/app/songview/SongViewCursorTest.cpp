// The play cursor: where it stands, when it publishes, the page flips that keep it in sight, the
// snap of the end of playback, the timecode texts, and the timeline thread following a real song
// player until it reports the end.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "app/songview/Timecode.h"
#include "framework/PContext.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "support/Wait.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UITestSupport.h"

#include "SongViewTestSupport.h"

using namespace songviewtest;

namespace {

// A context that counts the position events it hears.
struct PositionListener {
	PositionListener() :
		publisher(nullptr, "songeditor", false),
		listener(nullptr, "timeline", false)
	{
		listener.SubscribeEvent("TimelinePositionChanged", Heard, this);
	}
	static void Heard(void* cookie, Context*, void*, int32 state, PMessage*)
	{
		PositionListener* self = static_cast<PositionListener*>(cookie);
		self->count++;
		self->last = state;
	}
	Context publisher;
	Context listener;
	std::atomic<int32> count{0};
	std::atomic<int32> last{-1};
};

// The transport inspector's context, as far as it takes the end of playback.
struct TransportDouble {
	TransportDouble() : context(nullptr, "Transport", false)
	{
		context.SetHandler(Handle);
		sInstance = this;
	}
	~TransportDouble() { sInstance = nullptr; }
	static bool Handle(void*, PMessage* message)
	{
		int32 what = 0, position = -1;
		if (message->FindInt32("original_what", &what) != P_OK)
			what = (int32)message->what;
		TransportDouble* self = sInstance.load();
		if (what == (int32)FourCC('S', 't', 'o', '0')
			&& message->FindInt32("newpos", &position) == P_OK && self != nullptr) {
			self->position = position;
			self->stops++;
		}
		return true;
	}
	Context context;
	std::atomic<int32> stops{0};
	std::atomic<int32> position{-1};
	static inline std::atomic<TransportDouble*> sInstance{nullptr};
};

// A song's view in a headless window, as the editor shows it, with the song's composition.
struct WindowedSong {
	WindowedSong() : window(PRect(50, 50, 650, 350)), song(4, PRect(0, 0, 600, 300))
	{
		view = song.view.release();
		if (window->LockHierarchy()) {
			window->RootElement()->AddChild(view);
			PlaceView(view, PRect(0, 0, 600, 300));
			window->UnlockHierarchy();
		}
		view->SetComposition(song.composition.get());
	}
	~WindowedSong()
	{
		if (window->LockHierarchy()) {
			window->RootElement()->RemoveChild(view);
			window->UnlockHierarchy();
		}
		delete view;
	}

	HeadlessWindow window;
	SongFixture song;
	SongView* view;
};

}  // namespace

TEST(SongViewCursorTest, TheEndOfPlaybackSnapsOnlyNearABeat)
{
	struct Case {
		int32 pos;
		bool nearest;
		int32 snapped;
	} cases[] = {{1040, false, 1024}, {1041, false, 1041}, {1264, false, 1280}, {1239, false, 1239},
		{1151, true, 1024}, {1152, true, 1280}, {9000, false, 4096}, {0, false, 0}};
	for (const Case& c : cases)
		EXPECT_EQ(SongView::SnapStopPosition(c.pos, 4096, c.nearest), c.snapped) << c.pos;
}

TEST(SongViewCursorTest, TimecodesNumberTheirFramesAsTheRateDoes)
{
	struct Case {
		int64 centiseconds;
		int32 rate;
		const char* text;
	} cases[] = {{100, 25, "00:00:01:00"}, {6000, 29, "00:01:00:02"}, {59940, 29, "00:10:00:00"},
		{0, 29, "00:00:00:00"}, {366150, 24, "01:01:01:12"}, {5999, 30, "00:00:59:29"}};
	for (const Case& c : cases) {
		char text[Timecode::kTextSize];
		EXPECT_STREQ(Timecode::Format(text, sizeof(text), c.centiseconds, c.rate), c.text)
			<< c.centiseconds << " at " << c.rate;
	}
	EXPECT_EQ(Timecode::ToMilliseconds(0, 0, 1, 15, 30), 1500);
	EXPECT_EQ(Timecode::ToMilliseconds(0, 0, 1, 15, 29), 1500);
	EXPECT_EQ(Timecode::ToMilliseconds(1, 2, 3, 12, 24), 3723500);
}

TEST(SongViewCursorTest, AMovePublishesUnlessItRepaintsAtOnce)
{
	SongFixture song(8, PRect(10, 20, 650, 380));
	PositionListener events;
	song.view->SetTarget(&events.publisher);
	song.Show();
	const PRect before = song.view->CursorRect();
	EXPECT_EQ(before, PRect(10 + 150, 20 + 20 - 12, 10 + 150 + 13, 20 + 20 + 20));

	song.view->SetTimelinePosition(512, false, false);
	EXPECT_EQ(events.count.load(), 1);
	EXPECT_EQ(events.last.load(), 512);
	EXPECT_EQ(song.view->CursorRect().left, before.left + 64);
	// The same position again does nothing; a move that repaints at once publishes nothing.
	song.view->SetTimelinePosition(512, false, false);
	song.view->SetTimelinePosition(768, true, true);
	EXPECT_EQ(events.count.load(), 1);
	EXPECT_EQ(song.view->TimelinePosition(), 768);
	song.view->SetTarget(nullptr);
}

TEST(SongViewCursorTest, TheTimeDisplaysShowThePositionAndAHiddenViewOnlyStoresIt)
{
	SongFixture song(8);
	PositionListener events;
	song.view->SetTarget(&events.publisher);
	song.Show();
	UIButton primary("0.00", FourCC('t', 'i', 'm', '1'));
	UIButton secondary("0.00", FourCC('t', 'i', 'm', '2'));
	song.view->SetTimeDisplays(&primary, &secondary);
	song.view->SetTimelinePosition(640, false, false);
	EXPECT_STREQ(primary.Label(), "2.50");
	EXPECT_STREQ(secondary.Label(), "2.50");
	song.view->SetTimeDisplay(1024, true);
	EXPECT_STREQ(primary.Label(), "4.00");

	song.view->Hide();
	song.view->SetTimelinePosition(2048, false, false);
	EXPECT_EQ(song.view->TimelinePosition(), 2048);
	EXPECT_STREQ(secondary.Label(), "8.00");
	EXPECT_EQ(events.count.load(), 1);
	song.view->SetTimeDisplays(nullptr, nullptr);
	song.view->SetTarget(nullptr);
}

TEST(SongViewCursorTest, TheViewFlipsAPageWhenTheCursorNearsAnEdge)
{
	// 32 bars: 4096 pixels of lanes in a view 600 wide.
	SongFixture song(32, PRect(0, 0, 600, 300));
	song.Show();
	SongView* view = song.view.get();
	// The cursor line x of a tick, without scrolling: 156 + tick / 8.
	auto tickAt = [](float x) { return (int32)((x - 156) * 8); };
	view->SetTimelinePosition(tickAt(600 - 26), true, true);
	EXPECT_EQ(view->ScrollOffset().x, 0);
	view->SetTimelinePosition(tickAt(600 - 25), true, true);
	EXPECT_EQ(view->ScrollOffset().x, 600 - 25 - 156);
	// The cursor now stands at the left edge of the lane area.
	EXPECT_EQ(view->CursorRect().left + 6, 156);

	// Left of the lane area: 7 pixels keep the page, 8 flip it back.
	const float scroll = view->ScrollOffset().x;
	view->SetTimelinePosition(tickAt(156 + scroll - 7), true, true);
	EXPECT_EQ(view->ScrollOffset().x, scroll);
	view->SetTimelinePosition(tickAt(156 + scroll - 8), true, true);
	EXPECT_EQ(view->ScrollOffset().x, scroll - 8);
}

TEST(SongViewCursorTest, TheEndOfPlaybackReachesTheTransportSnapped)
{
	SongFixture song(4);
	TransportDouble transport;
	song.Show();
	// Without a song player the cursor's own position is the end's.
	song.view->SetTimelinePosition(1040, true, true);
	song.view->BeginCursorFollow();
	SongView::OnPlayerStopped(song.view.get());
	EXPECT_FALSE(song.view->IsFollowingPlayback());
	ASSERT_TRUE(WaitUntil([&] { return transport.stops.load() == 1; }));
	EXPECT_EQ(transport.position.load(), 1024);

	// Past the end it is the end; with "snapcursor" the nearest beat.
	song.view->SetTimelinePosition(5000, true, true);
	SongView::OnPlayerStopped(song.view.get());
	ASSERT_TRUE(WaitUntil([&] { return transport.stops.load() == 2; }));
	EXPECT_EQ(transport.position.load(), 4096);
	song.editor.Set("snapcursor", 1);
	song.view->SetTimelinePosition(1152, true, true);
	SongView::OnPlayerStopped(song.view.get());
	ASSERT_TRUE(WaitUntil([&] { return transport.stops.load() == 3; }));
	EXPECT_EQ(transport.position.load(), 1280);
}

TEST(SongViewCursorTest, TheTimelineThreadFollowsTheSongPlayerToItsEnd)
{
	WindowedSong shown;
	SongFixture& song = shown.song;
	SongView* view = shown.view;
	TransportDouble transport;
	AudioRenderer engine;
	RTSongRenderer player(song.composition.get(), false, false, true);
	engine.AddSource(&player);
	view->InstallPlayerCallbacks();
	player.Start(0, 0, -1, false);
	EXPECT_TRUE(view->IsFollowingPlayback());

	const int32 block = engine.BlockFrames();
	std::vector<float> mix((size_t)block * 2);
	// Two beats at the song's tempo.
	const int32 twoBeats = (int32)song.composition->TickToTime(2 * kBeat);
	for (int32 rendered = 0; rendered < twoBeats; rendered += block)
		ASSERT_EQ(engine.RenderOffline(mix.data(), block), P_OK);
	EXPECT_TRUE(WaitUntil([&] { return view->TimelinePosition() >= 2 * kBeat - 16; }));
	EXPECT_LE(view->TimelinePosition(), 2 * kBeat);
	EXPECT_EQ(view->ScrollOffset().x, 0);

	// On to the end of the song (16 beats, 512 pixels: one page flip on the way).
	for (int32 i = 0; i < 10 && player.IsPlaying(); i++) {
		for (int32 rendered = 0; rendered < twoBeats && player.IsPlaying(); rendered += block)
			ASSERT_EQ(engine.RenderOffline(mix.data(), block), P_OK);
		const int32 reached = 2 * kBeat * (i + 2) - 16;
		(void)WaitUntil([&] { return view->TimelinePosition() >= reached || !player.IsPlaying(); });
	}
	EXPECT_FALSE(player.IsPlaying());
	ASSERT_TRUE(WaitUntil([&] { return transport.stops.load() == 1; }));
	EXPECT_EQ(transport.position.load(), 4 * kBar);
	EXPECT_FALSE(view->IsFollowingPlayback());
	EXPECT_GT(view->ScrollOffset().x, 0);

	engine.ClearSources();
}

// The timeline thread only reads the player; the window's looper moves the cursor. While a
// handler holds the looper the cursor stays; once it lets go the cursor goes to where the
// player is then.
TEST(SongViewCursorTest, TheCursorMovesOnTheWindowsLooperToTheNewestPosition)
{
	WindowedSong shown;
	SongFixture& song = shown.song;
	SongView* view = shown.view;
	AudioRenderer engine;
	RTSongRenderer player(song.composition.get(), false, false, true);
	engine.AddSource(&player);
	view->InstallPlayerCallbacks();
	player.Start(0, 0, -1, false);
	ASSERT_TRUE(view->IsFollowingPlayback());

	const int32 block = engine.BlockFrames();
	std::vector<float> mix((size_t)block * 2);
	auto renderBeats = [&](int32 beats) {
		const int32 frames = (int32)song.composition->TickToTime(beats * kBeat);
		for (int32 rendered = 0; rendered < frames; rendered += block)
			ASSERT_EQ(engine.RenderOffline(mix.data(), block), P_OK);
	};
	ASSERT_TRUE(shown.window->Lock());
	renderBeats(1);
	// Several rounds of the timeline thread (every 25 ms) read the player meanwhile.
	std::this_thread::sleep_for(std::chrono::milliseconds(150));
	renderBeats(2);
	std::this_thread::sleep_for(std::chrono::milliseconds(150));
	EXPECT_EQ(view->TimelinePosition(), 0);
	shown.window->Unlock();
	EXPECT_TRUE(WaitUntil([&] { return view->TimelinePosition() >= 3 * kBeat - 16; }));
	EXPECT_LE(view->TimelinePosition(), 3 * kBeat);

	engine.ClearSources();
}

TEST(SongViewCursorTest, ReplacingTheCompositionWhilePlayingLeavesTheThreadSafe)
{
	WindowedSong shown;
	SongFixture& song = shown.song;
	SongView* view = shown.view;
	AudioRenderer engine;
	std::unique_ptr<RTSongRenderer> player(
		new RTSongRenderer(song.composition.get(), false, false, true));
	engine.AddSource(player.get());
	view->InstallPlayerCallbacks();
	player->Start(0, 0, -1, true);

	std::unique_ptr<Composition> current = std::move(song.composition);
	const int32 block = engine.BlockFrames();
	std::vector<float> mix((size_t)block * 2);
	for (int32 round = 0; round < 6; round++) {
		for (int32 i = 0; i < 40; i++)
			ASSERT_EQ(engine.RenderOffline(mix.data(), block), P_OK);
		// A round of the timeline thread (every 25 ms) meets this song before it goes.
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
		// The editor's sequence: the new song and its player under the song lock, the view
		// told, then the old ones deleted.
		auto next = std::make_unique<Composition>();
		next->SetStructureLock(next->RenderLocker());
		BuildStructure(next.get(), 4 + round);
		auto nextPlayer = std::make_unique<RTSongRenderer>(next.get(), false, false, true);
		ASSERT_TRUE(song.editor.songLock.Lock());
		engine.ClearSources();
		song.editor.composition = next.get();
		engine.AddSource(nextPlayer.get());
		song.editor.songLock.Unlock();
		view->SetComposition(next.get());
		view->InstallPlayerCallbacks();
		nextPlayer->Start(0, 0, -1, true);
		player = std::move(nextPlayer);
		current = std::move(next);
	}
	// The last player, heard for a while: the view follows it from its start.
	for (int32 i = 0; i < 40; i++)
		ASSERT_EQ(engine.RenderOffline(mix.data(), block), P_OK);
	EXPECT_TRUE(WaitUntil([&] { return view->TimelinePosition() > 0; }));
	engine.ClearSources();
	view->SetComposition(nullptr);
	song.editor.composition = nullptr;
}
