// The real program's own JACK MIDI ports as a Linux musician uses them: nothing chosen in the
// program, a keyboard and a sound module (one JACK MIDI client of the test's) connected to them
// by hand as a patchbay does. The song's MIDI track reaches the module with each note at its
// time; the keyboard's notes sound through the armed track's SoundFont within two periods of the
// server and are recorded at the ticks they were played at against what the module heard.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "app/AppDriver.h"
#include "app/ProgramHistory.h"
#include "app/inspectors/UITransportInspector.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewProgramSupport.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PStringUtils.h"
#include "music/Database.h"
#include "music/Instrument.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "playback/SoundFontManager.h"
#include "support/JackCapture.h"
#include "support/JackMidiPeer.h"
#include "support/SketchSong.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

#include "SoundTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kRate = 48000;
// 120 beats a minute: a beat of 256 ticks is half a second.
constexpr double kFramesPerTick = kRate * 0.5 / 256;
// The song's MIDI track: a note every half beat for four bars.
constexpr int32_t kSongBars = 4;
constexpr int32_t kNoteStep = 128;
constexpr int32_t kNoteLength = 48;
constexpr int32_t kTrackHeight = 60;
// A recorded note may stand this far from where it was played: the recording counts whole
// milliseconds, two of which make a tick, and the server's cycles start a little late or early.
constexpr int32_t kRecordTolerance = 3;

std::string PicturePathOf(const char* leaf)
{
	return std::string(MELVANTA_BUILD_DIR) + "/" + leaf;
}

// The song: track 1 plays General MIDI's piano to the MIDI output, track 2, the SoundFont piano
// on channel 2, is empty, track 3 plays the SoundFont piano's first note with track 1's; each
// kTrackHeight high.
void WriteSong(const std::string& path)
{
	Composition song;
	const int32_t length = 1024 * kSongBars;
	OutlineSketchSong(&song, "Untitled", length);
	DBRecord record;
	StrCopy(record.fGroupPath, "GeneralMIDI");
	Instrument midi;
	StrCopy(midi.fName, "Acoustic Piano");
	midi.fRecord = &record;
	midi.fKind = kInstrumentKindMIDI;
	Track* out = song.AddTrack(&midi);
	out->SetMidiChannel(1);
	out->SetHeight(kTrackHeight);
	std::vector<SketchNote> notes;
	for (int32_t tick = 0; tick < length; tick += kNoteStep)
		notes.push_back({tick, kNoteLength, 60 + (tick / kNoteStep % 4) * 3});
	ASSERT_TRUE(PlaceSketchNotes(out, 0, length, notes));
	Track* keys = song.AddTrack(nullptr);
	keys->SetMidiChannel(2);
	keys->SetHeight(kTrackHeight);
	Track* heard = song.AddTrack(nullptr);
	heard->SetMidiChannel(3);
	heard->SetHeight(kTrackHeight);
	ASSERT_TRUE(PlaceSketchNotes(heard, 0, length, {{0, kNoteLength, 60}}));
	ASSERT_EQ(song.Save(path.c_str()), P_OK);
}

// The transport's record button's centre as the page lays it out in a window of the first
// size: the same page, built in this process without a display.
bool MeasureRecordButton(PPoint* centre)
{
	HeadlessProgram program;
	if (!program.Start() || TransportInspector() == nullptr)
		return false;
	{
		UIHierarchyLocker locker(program.Editor()->Window());
		const UIButton* button =
			TransportInspector()->ButtonAt(UITransportInspector::kRecordButton);
		if (button == nullptr)
			return false;
		const PRect frame = button->Frame();
		*centre = PPoint(std::floor((frame.left + frame.right) / 2),
			std::floor((frame.top + frame.bottom) / 2));
	}
	return program.Quit();
}

// The note-ons among what the peer received.
std::vector<JackMidiPeer::Event> NoteOns(const std::vector<JackMidiPeer::Event>& events)
{
	std::vector<JackMidiPeer::Event> ons;
	for (const JackMidiPeer::Event& event : events)
		if ((event.message & 0xF0) == 0x90 && (event.message >> 16 & 0x7F) > 0)
			ons.push_back(event);
	return ons;
}

class MidiPortsX11 : public testing::Test {
protected:
	void SetUp() override
	{
		const std::string missing = AppDriver::MissingServices(true);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		if (!fs::is_regular_file(kDefaultGMSoundFont))
			GTEST_SKIP() << "no General MIDI SoundFont at " << kDefaultGMSoundFont
						 << " (tools/install-deps.sh)";
		fDriver.reset(new AppDriver());
		ASSERT_TRUE(fDriver->HasInputTurn());
		fCapture.reset(new JackCapture((int64)kRate * 120));
		ASSERT_TRUE(fCapture->Open("MelvantaPortsCapture", getenv("MELVANTA_TEST_JACK_SERVER")));
	}

	// The full name of the program's MIDI port whose name ends so, once the program made it.
	std::string ProgramPort(const char* ending)
	{
		const std::string pattern = std::string("^Melvanta[^:]*:") + ending + "$";
		std::string name;
		(void)WaitUntil(
			[&] {
				const char** ports =
					jack_get_ports(fModule.Client(), pattern.c_str(), JACK_DEFAULT_MIDI_TYPE, 0);
				if (ports != nullptr && ports[0] != nullptr)
					name = ports[0];
				jack_free(ports);
				return !name.empty();
			},
			10000);
		return name;
	}

	// The device frame the song's tick 0 was due at, from the first notes of the song the module
	// heard since index from of its events: a note that goes out late (a sender that missed its
	// period) is heard at once, never early, so the earliest of them against its tick tells.
	bool SongStart(size_t from, size_t notes, uint32_t* frame)
	{
		std::vector<JackMidiPeer::Event> ons;
		const bool heard = WaitUntil(
			[&] {
				std::vector<JackMidiPeer::Event> events = fModule.Received();
				events.erase(events.begin(), events.begin() + (long)std::min(from, events.size()));
				ons = NoteOns(events);
				return ons.size() >= notes;
			},
			5000 + (int32_t)notes * 500);
		if (!heard)
			return false;
		*frame = ons.front().frame;
		for (size_t i = 1; i < notes; i++) {
			const uint32_t due =
				ons[i].frame - (uint32_t)std::lround(i * kNoteStep * kFramesPerTick);
			if ((int32_t)(due - *frame) < 0)
				*frame = due;
		}
		return true;
	}

	std::unique_ptr<AppDriver> fDriver;
	std::unique_ptr<JackCapture> fCapture;
	// Two clients, as a keyboard and a module are: one client connected both ways would make
	// a loop, which the server breaks a period late.
	JackMidiPeer fKeyboard;
	JackMidiPeer fModule;
};

}  // namespace

TEST_F(MidiPortsX11, HandMadeConnectionsCarryTheSongOutAndThePlayedNotesIn)
{
	PPoint record;
	ASSERT_TRUE(MeasureRecordButton(&record));
	const std::string folder = fDriver->UserFolder();
	fs::create_directories(folder);
	ASSERT_NO_FATAL_FAILURE(WriteSong(folder + "/default.mvCOMP"));
	AppWindow window = fDriver->StartEditor({}, "Untitled - Melvanta 2.2");
	ASSERT_TRUE(window) << fDriver->StandardError();
	ASSERT_TRUE(fCapture->ConnectToProgram());
	ScreenPicture picture;
	int32_t cellX = -1, cellY = -1;
	ASSERT_TRUE(songviewtest::FindFirstCell(*fDriver, window, &cellX, &cellY, &picture));
	ASSERT_TRUE(songviewtest::WaitForGreetingToGo(*fDriver, window, &picture));

	// The keyboard and module come once the program runs, and are connected by hand.
	ASSERT_TRUE(fKeyboard.Open(getenv("MELVANTA_TEST_JACK_SERVER"), "Keyboard"));
	ASSERT_TRUE(fModule.Open(getenv("MELVANTA_TEST_JACK_SERVER"), "Module"));
	const std::string programOut = ProgramPort("midi_out");
	const std::string programIn = ProgramPort("midi_in");
	ASSERT_FALSE(programOut.empty()) << "the program has no MIDI output port";
	ASSERT_FALSE(programIn.empty()) << "the program has no MIDI input port";
	ASSERT_EQ(fModule.Connect(programOut, fModule.InName()), 0);
	ASSERT_EQ(fKeyboard.Connect(fKeyboard.OutName(), programIn), 0);
	const uint32_t period = fKeyboard.Period();
	ASSERT_EQ(fKeyboard.Rate(), (uint32_t)kRate);
	// Track 2 selected, which arms it for the input: its header shows it.
	const int32_t headerTop = cellY + kSongViewRulerHeight + kTrackHeight;
	auto header = [&](const ScreenPicture& p) {
		std::vector<uint32_t> pixels;
		for (int32_t y = headerTop + 2; y < headerTop + kTrackHeight - 2; y++)
			for (int32_t x = std::max(cellX - kSongViewHeaderWidth, 0); x < cellX - 8; x++)
				pixels.push_back(p.At(x, y));
		return pixels;
	};
	const std::vector<uint32_t> unselected = header(fDriver->Capture(window));
	fDriver->Click(window, cellX - 60, headerTop + 20);
	ASSERT_TRUE(fDriver->WaitForPicture(
		window, [&](const ScreenPicture& p) { return header(p) != unselected; }, 5000))
		<< "track 2 was not selected";

	// The song played: the module hears each note at its time from the song's start, within a
	// period.
	const int64 silence = fCapture->Frames();
	fDriver->Key("space");
	constexpr size_t kHeardNotes = 16;
	uint32_t start = 0;
	ASSERT_TRUE(SongStart(0, kHeardNotes, &start))
		<< NoteOns(fModule.Received()).size() << " notes reached the module";
	// The engine's own output latency against its MIDI output's: its first SoundFont note,
	// heard, against the frame the first note of the song was due at.
	int64 startIndex = -1, sounded = -1;
	ASSERT_TRUE(WaitUntil(
		[&] {
			startIndex = fCapture->IndexOfFrameTime(start);
			sounded = fCapture->FirstSoundAfter(silence);
			return startIndex >= 0 && sounded >= 0;
		},
		5000))
		<< "the song's first SoundFont note was not heard";
	fDriver->Key("space");
	usleep(300000);
	fDriver->Key("Home");
	const std::vector<JackMidiPeer::Event> played = NoteOns(fModule.Received());
	for (size_t i = 0; i < kHeardNotes; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(played[i].message & 0xFF, 0x90u) << "not on channel 1";
		const double expected = (double)(i * kNoteStep) * kFramesPerTick;
		EXPECT_LE(std::fabs((double)(int32_t)(played[i].frame - start) - expected), (double)period)
			<< "heard " << (int32_t)(played[i].frame - start) << " frames after the first";
	}
	usleep(700000);

	// The keyboard's notes, the song stopped, sound through the armed track: as a rule within
	// two periods of their frame beyond what the engine queues ahead of its device, each within
	// three (a note that comes while the engine renders the period's block waits for the next).
	// The song's MIDI notes go out a period after the block they are due in, its sound lags
	// them by what the engine queues beyond that period.
	const int64 queued = std::max<int64>(sounded - startIndex + period, 0);
	std::vector<int64> latencies;
	for (int32_t i = 0; i < 6; i++) {
		SCOPED_TRACE(i);
		// At another place in the period each time.
		const uint32_t at = fKeyboard.Now() + 2 * period + (uint32_t)i * period / 6;
		fKeyboard.SendAt(0x90 | (uint32_t)(64 + i) << 8 | 100u << 16, at);
		fKeyboard.SendAt(0x80 | (uint32_t)(64 + i) << 8, at + (uint32_t)(kRate / 5));
		int64 index = -1;
		ASSERT_TRUE(WaitUntil([&] { return (index = fCapture->IndexOfFrameTime(at)) >= 0; }, 2000))
			<< "the capture missed the frame the note was sent at";
		int64 heard = -1;
		EXPECT_TRUE(WaitUntil(
			[&] {
				heard = fCapture->FirstSoundAfter(index);
				return heard >= 0 || fCapture->Frames() > index + kRate / 2;
			},
			3000));
		EXPECT_GE(heard, 0) << "the note was not heard";
		if (heard >= 0)
			latencies.push_back(heard - index);
		usleep(600000);
	}
	std::string heardAfter;
	for (int64 latency : latencies)
		heardAfter += " " + std::to_string(latency);
	ASSERT_EQ(latencies.size(), 6u);
	std::sort(latencies.begin(), latencies.end());
	EXPECT_LE(latencies[latencies.size() / 2], 2 * (int64)period + queued)
		<< "heard after" << heardAfter << " frames; the engine queues " << queued;
	EXPECT_LE(latencies.back(), 3 * (int64)period + queued)
		<< "heard after" << heardAfter << " frames; the engine queues " << queued;

	// Recorded: the armed track takes what the keyboard plays against the song's notes the
	// module hears; Return stops and places the take.
	const size_t before = fModule.Received().size();
	const size_t versions = ProgramVersions(folder).size();
	fDriver->Click(window, (int32_t)record.x, (int32_t)record.y);
	// Its first four notes, the first keys come a bar in.
	uint32_t songStart = 0;
	ASSERT_TRUE(SongStart(before, 4, &songStart))
		<< "REC did not play the song"
		<< fDriver->Capture(window).WritePng(PicturePathOf("program-midi-record-failed.png"));
	// From the second bar on, off the beats.
	const int32_t playedTicks[] = {1024, 1300, 1573, 2048 + 100, 2560 + 30, 3000};
	for (int32_t tick : playedTicks) {
		const uint32_t frame = songStart + (uint32_t)std::lround(tick * kFramesPerTick);
		const uint32_t key = 70 + (uint32_t)(tick % 7);
		fKeyboard.SendAt(0x90 | key << 8 | 90u << 16, frame);
		fKeyboard.SendAt(0x80 | key << 8, frame + (uint32_t)std::lround(100 * kFramesPerTick));
	}
	const uint32_t last = songStart + (uint32_t)std::lround(3200 * kFramesPerTick);
	ASSERT_TRUE(WaitUntil([&] { return (int32_t)(fKeyboard.Now() - last) > 0; }, 10000));
	fDriver->Key("Return");
	std::vector<std::string> names;
	// The new version's record is written before the header that makes it the current one.
	std::string current;
	ASSERT_TRUE(WaitUntil(
		[&] {
			names = ProgramVersions(folder, &current);
			return names.size() > versions && current == names.back();
		},
		10000))
		<< "the take was not placed";
	EXPECT_EQ(names.back(), "MIDI phrases recorded");

	Composition song;
	ASSERT_TRUE(ReadCurrentProgramVersion(folder, &song));
	ASSERT_EQ(song.CountTracks(), 3);
	Track* armed = song.TrackAt(1);
	std::vector<int32_t> ticks;
	for (int32_t i = 0; i < armed->CountPhrases(); i++) {
		const PlacedPhrase* placement = armed->PhraseAt(i);
		const Phrase* phrase = placement->GetPhrase();
		for (int32_t e = 0; e < phrase->CountEvents(); e++)
			ticks.push_back(placement->GetPosition() + phrase->GetEvent(e)->fStart);
	}
	std::sort(ticks.begin(), ticks.end());
	ASSERT_EQ(ticks.size(), std::size(playedTicks));
	for (size_t i = 0; i < ticks.size(); i++)
		EXPECT_NEAR(ticks[i], playedTicks[i], kRecordTolerance) << "note " << i;
	EXPECT_EQ(song.TrackAt(0)->CountPhrases(), 1) << "the take went onto the track that plays out";
	// The take on track 2, in the song view.
	EXPECT_TRUE(fDriver->WaitForPicture(
		window, [&](const ScreenPicture& p) { return header(p) != unselected; }, 5000, &picture));
	EXPECT_TRUE(picture.WritePng(PicturePathOf("program-midi-recorded.png")));
}
