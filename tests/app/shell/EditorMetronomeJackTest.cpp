// The metronome as a user hears it: a song of three bars in 3/4 played by the started editor with
// the metronome on, captured from the test services' JACK server by a client of the test's own.
// Every beat clicks, strong on the first of each bar and weak on the other two, at the
// metronome's two velocities, and each click starts within 2 ms of its beat at the song's tempo.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "app/inspectors/UIMetronomeInspector.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "music/Instrument.h"
#include "playback/AsioHost.h"
#include "playback/AudioRenderer.h"
#include "playback/SoundFontImage.h"
#include "playback/SoundFontManager.h"

#include "SoundTestSupport.h"

namespace {

constexpr int32 kBeatsPerBar = 3;
constexpr int32 kBars = 3;
constexpr int32 kBeatTicks = 256;
// 120 beats a minute.
constexpr double kBeatSeconds = 0.5;
constexpr double kOnsetTolerance = 0.002;
// A click starts where the signal first passes this share of the loudest click after a quiet
// stretch at least this long.
constexpr double kOnsetShare = 0.05;
constexpr double kQuietSeconds = 0.2;
// A click's level is its highest sample this soon after its onset.
constexpr double kPeakSeconds = 0.03;
constexpr int32 kTakes = 3;

// Records the first output of the program from the server, each cycle's samples where the
// server's frame clock puts them: a cycle the capture missed on a busy machine leaves silence in
// its place rather than moving what follows.
class Capture {
public:
	explicit Capture(int64 frames) : fSamples((size_t)frames) {}
	~Capture() { Close(); }
	Capture(const Capture&) = delete;
	Capture& operator=(const Capture&) = delete;

	bool Open(const char* server, const char* source)
	{
		jack_status_t status;
		fClient = jack_client_open("MelvantaMetronomeCapture",
			(jack_options_t)(JackNoStartServer | JackServerName), &status, server);
		if (fClient == nullptr)
			return false;
		fPort = jack_port_register(fClient, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
		return fPort != nullptr && jack_set_process_callback(fClient, _Process, this) == 0
			&& jack_set_xrun_callback(fClient, _Xrun, this) == 0 && jack_activate(fClient) == 0
			&& jack_connect(fClient, source, jack_port_name(fPort)) == 0;
	}
	void Close()
	{
		if (fClient != nullptr)
			jack_client_close(fClient);
		fClient = nullptr;
	}
	int64 Frames() const { return fCount.load(std::memory_order_acquire); }
	int32 Xruns() const { return fXruns.load(); }
	int32 Period() const { return fClient != nullptr ? (int32)jack_get_buffer_size(fClient) : 0; }
	const float* Samples() const { return fSamples.data(); }

private:
	static int _Process(jack_nframes_t frames, void* argument)
	{
		Capture* self = static_cast<Capture*>(argument);
		const jack_nframes_t now = jack_last_frame_time(self->fClient);
		if (!self->fStarted) {
			self->fOrigin = now;
			self->fStarted = true;
		}
		const int64 at = (int64)(jack_nframes_t)(now - self->fOrigin);
		const float* input = (const float*)jack_port_get_buffer(self->fPort, frames);
		if (at + (int64)frames > (int64)self->fSamples.size())
			return 0;
		memcpy(self->fSamples.data() + at, input, frames * sizeof(float));
		self->fCount.store(at + (int64)frames, std::memory_order_release);
		return 0;
	}
	static int _Xrun(void* argument)
	{
		static_cast<Capture*>(argument)->fXruns.fetch_add(1);
		return 0;
	}

	jack_client_t* fClient = nullptr;
	jack_port_t* fPort = nullptr;
	bool fStarted = false;
	jack_nframes_t fOrigin = 0;
	std::vector<float> fSamples;
	std::atomic<int64> fCount{0};
	std::atomic<int32> fXruns{0};
};

struct Click {
	int64 onset;
	double peak;
};

// The clicks of the frames from..to: onsets after quiet and the loudest sample after each.
std::vector<Click> FindClicks(const float* samples, int64 from, int64 to, int32 rate)
{
	double loudest = 0;
	for (int64 i = from; i < to; i++)
		loudest = std::max(loudest, (double)std::fabs(samples[i]));
	std::vector<Click> clicks;
	const double threshold = kOnsetShare * loudest;
	const int64 quiet = (int64)(kQuietSeconds * rate);
	int64 lastLoud = from - quiet;
	for (int64 i = from; i < to && loudest > 0; i++) {
		if (std::fabs(samples[i]) < threshold)
			continue;
		if (i - lastLoud >= quiet) {
			Click click = {i, 0};
			for (int64 j = i; j < std::min(to, i + (int64)(kPeakSeconds * rate)); j++)
				click.peak = std::max(click.peak, (double)std::fabs(samples[j]));
			clicks.push_back(click);
		}
		lastLoud = i;
	}
	return clicks;
}

// The loudest sample of the metronome's click at the velocity, rendered offline by a synthesizer
// of the test's own from the click font the program wrote.
double RenderedPeak(const std::string& font, const Instrument& instrument, int32 channel, int32 key,
	int32 velocity, int32 rate)
{
	SoundFontManager manager(1.0f, false, false, nullptr, rate);
	const int32 id = manager.LoadFont(font.c_str());
	if (id < 0)
		return 0;
	manager.SelectProgram(id, instrument.fProgram, instrument.fBankMSB, channel);
	manager.NoteOn(id, channel, key, velocity);
	std::vector<float> block((size_t)rate / 10 * 2);
	manager.Render(block.data(), rate / 10);
	double peak = 0;
	for (float sample : block)
		peak = std::max(peak, (double)std::fabs(sample));
	return peak;
}

// The composition as a song of bars of three beats at 120 beats a minute: one verse of one line.
void MakeWaltz(Composition* composition)
{
	PAutoLocker structure(composition->RenderLocker());
	StructureUnit* root = composition->RootUnit();
	while (root->CountChildren() > 0) {
		StructureUnit* child = root->ChildAt(0);
		(void)root->RemoveChild(child);
		delete child;
	}
	root->fBeatsPerBar = kBeatsPerBar;
	root->fTempo = 120.0f;
	StructureUnit* verse = new StructureUnit;
	verse->SetName("Verse1");
	root->AppendChild(verse);
	StructureUnit* line = new StructureUnit;
	line->SetName("Line1");
	verse->AppendChild(line);
	for (int32 bar = 0; bar < kBars; bar++) {
		StructureUnit* unit = new StructureUnit;
		const char name[2] = {(char)('A' + bar), '\0'};
		unit->SetName(name);
		unit->fLength = kBeatsPerBar * kBeatTicks;
		line->AppendChild(unit);
	}
	composition->InvalidateStructure();
	composition->UpdateStructure();
}

}  // namespace

TEST(EditorMetronomeJack, A3Over4SongClicksStrongWeakWeakOnItsBeats)
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	if (server == nullptr || server[0] == '\0')
		GTEST_SKIP() << "no JACK server in MELVANTA_TEST_JACK_SERVER";
	HeadlessProgram program;
	// The engine's JACK driver plays on the server JACK_DEFAULT_SERVER names.
	setenv("JACK_DEFAULT_SERVER", server, 1);
	ASSERT_TRUE(program.SetUp());
	App::Settings()->SetString("hostapi", "JACK", true);
	App::Settings()->SetString("audiodevice", server, true);
	ASSERT_TRUE(program.Start());
	EditorWindow* editor = program.Editor();
	AudioRenderer* engine = editor->AudioEngine();
	ASSERT_EQ(engine->OutputApi(), kOutputApiDriver) << engine->LastError();
	UIMetronomeInspector* metronome = MetronomeInspector();
	ASSERT_NE(metronome, nullptr);
	ASSERT_NE(metronome->Instrument(), nullptr) << "no click instrument";
	const Instrument instrument = *metronome->Instrument();
	{
		SongLock song(editor);
		ASSERT_NE(song.Song(), nullptr);
		MakeWaltz(song.Song());
	}
	metronome->SetMetronomeOn(true);

	const int32 rate = engine->SampleRate();
	const double songSeconds = kBars * kBeatsPerBar * kBeatSeconds;
	Capture capture((int64)rate * (int64)(kTakes * (songSeconds + 6)));
	char port[32] = "";
	engine->DriverHost()->Command(kAsioOutputChannelName, 0, (intptr_t)port);
	ASSERT_TRUE(capture.Open(server, port)) << port;

	// The click of one key at the two velocities, from the click font the program wrote.
	const std::string font = program.Folder() + "/Soundfonts/" + kClickSoundFontName;
	const int32 key = metronome->StrongNote();
	ASSERT_EQ(metronome->WeakNote(), key) << "the levels compare one key's click";

	// A take that misses the beats or the levels while the server missed cycles is taken again;
	// the last take is judged whatever the server missed.
	std::string faults;
	for (int32 take = 0; take < kTakes; take++) {
		ASSERT_TRUE(WaitUntil([&] { return capture.Frames() > rate / 2; }));
		const int64 start = capture.Frames();
		const int32 xrunsBefore = capture.Xruns();
		RunOnLooper(editor->Window(), [&] {
			editor->MovePlayCursor(0);
			editor->StartPlayback();
		});
		ASSERT_TRUE(editor->IsPlaying());
		int32 channel = 0;
		{
			SongLock song(editor);
			const Track* track = song.Song()->FindTrackByID(kMetronomeTrackID);
			ASSERT_NE(track, nullptr);
			EXPECT_FALSE(track->IsMuted());
			channel = track->MidiChannel() > 0 ? track->MidiChannel() - 1 : 0;
		}
		// A second past the song's end, then the stop.
		ASSERT_TRUE(WaitUntil(
			[&] { return capture.Frames() > start + (int64)((songSeconds + 1.0) * rate); }, 20000));
		RunOnLooper(editor->Window(), [&] { editor->StopPlayback(); });
		const int64 end = capture.Frames();
		ASSERT_TRUE(WaitUntil([&] { return capture.Frames() > end + rate / 2; }));
		const bool missed = capture.Xruns() != xrunsBefore;
		const std::vector<Click> clicks = FindClicks(capture.Samples(), start, end, rate);

		std::ostringstream text;
		const int32 beats = kBars * kBeatsPerBar;
		if ((int32)clicks.size() != beats)
			text << "heard " << clicks.size() << " clicks, the song has " << beats << " beats\n";
		// The beats stand where most clicks put them: the median of the clicks' offsets from a
		// grid at the song's tempo.
		std::vector<double> offsets;
		for (int32 i = 0; i < (int32)clicks.size() && i < beats; i++)
			offsets.push_back((double)(clicks[(size_t)i].onset - start) / rate - i * kBeatSeconds);
		std::vector<double> sorted = offsets;
		std::sort(sorted.begin(), sorted.end());
		const double grid = sorted.empty() ? 0 : sorted[sorted.size() / 2];
		// A cycle the server missed holds the program's output back by one period: a click may
		// stand whole periods off its beat only by as many cycles as the server missed.
		const int32 xruns = capture.Xruns() - xrunsBefore;
		const double period = (double)capture.Period() / rate;
		for (int32 i = 0; i < (int32)offsets.size(); i++) {
			const double off = offsets[(size_t)i] - grid;
			const double periods = period > 0 ? std::round(off / period) : 0;
			if (std::fabs(off - periods * period) > kOnsetTolerance || std::fabs(periods) > xruns)
				text << "click " << i << " is " << off * 1000 << " ms off its beat\n";
		}
		// Strong on the first beat of each bar, weak on the others: the strong clicks all
		// alike, the weak ones too, and the two as far apart as the click at the two
		// velocities.
		if (clicks.size() >= 2) {
			const double strongRendered =
				RenderedPeak(font, instrument, channel, key, metronome->StrongVelocity(), rate);
			const double weakRendered =
				RenderedPeak(font, instrument, channel, key, metronome->WeakVelocity(), rate);
			ASSERT_GT(weakRendered, 0) << font;
			const double expected = strongRendered / weakRendered;
			ASSERT_GT(expected, 1.1) << "the two velocities sound alike";
			const double strong = clicks[0].peak;
			const double weak = clicks[1].peak;
			for (int32 i = 0; i < (int32)clicks.size(); i++) {
				const double alike = i % kBeatsPerBar == 0 ? strong : weak;
				if (std::fabs(clicks[(size_t)i].peak / alike - 1.0) > 0.02)
					text << "click " << i << " peaks at " << clicks[(size_t)i].peak << ", not "
						 << alike << "\n";
			}
			if (std::fabs(strong / weak / expected - 1.0) > 0.03)
				text << "strong " << strong << " and weak " << weak << ", where velocities "
					 << metronome->StrongVelocity() << " and " << metronome->WeakVelocity()
					 << " give " << strongRendered << " and " << weakRendered << "\n";
			std::printf("click peaks: strong %.4f, weak %.4f (ratio %.3f; velocities %d and %d "
						"give %.3f)\n",
				strong, weak, strong / weak, metronome->StrongVelocity(), metronome->WeakVelocity(),
				expected);
		}
		faults = text.str();
		if (faults.empty() || !missed)
			break;
		faults += "(take " + std::to_string(take + 1) + ", the server missed cycles)\n";
	}
	EXPECT_EQ(faults, "");

	capture.Close();
	EXPECT_TRUE(program.Quit());
	setenv("JACK_DEFAULT_SERVER", "melvanta-test-no-server", 1);
}
