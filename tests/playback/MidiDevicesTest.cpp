// MIDI devices: the default output, the input path (held notes, recording, listeners,
// play-through), the recording time-out, and MIDI out and in through JACK MIDI with
// device-clocked timing.
#include "playback/MidiDevices.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "composition/Track.h"
#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "platform/PlatAlsaSeq.h"
#include "platform/PlatJackAudio.h"
#include "platform/PlatJackMidi.h"
#include "platform/PlatMidiLoopback.h"
#include "platform/PlatTime.h"
#include "support/JackMidiPeer.h"

#include "EngineTestSupport.h"
#include "SongTestSupport.h"

namespace {

uint32 Message(uint8 status, uint8 data1, uint8 data2)
{
	return status | (data1 << 8) | (data2 << 16);
}

// Output 0 only records (so nothing played through comes back); input 0 is injected.
class MidiInputTest : public testing::Test {
protected:
	void SetUp() override
	{
		loopback = new PlatMidiLoopback({"Synth", "Second"});
		devices.AddBackend(loopback);
		ASSERT_EQ(devices.SelectOutByName("Second"), P_OK);
		ASSERT_EQ(devices.OpenIn(0), P_OK);
		instrument.fKind = kInstrumentKindMIDI;
		SetMidiInputTarget(nullptr, nullptr, &instrument);
	}
	void TearDown() override
	{
		SetMidiInputTarget(nullptr, nullptr, nullptr);
		SetMidiInputDefaultInstrument(nullptr);
	}

	PlatMidiLoopback* loopback = nullptr;
	MidiDevices devices{false};
	Instrument instrument;
};

}  // namespace


TEST(MidiDevicesTest, DefaultOutputSkipsTheThroughPort)
{
	struct Case {
		std::vector<const char*> outputs;
		const char* expected;
	};
	const Case cases[] = {
		{{"Midi Through:Midi Through Port-0", "USB Keys:USB Keys MIDI 1"},
			"USB Keys:USB Keys MIDI 1"},
		{{"Midi Through:Midi Through Port-0"}, "None"},
		{{"USB Keys:USB Keys MIDI 1", "Midi Through:Midi Through Port-0"},
			"USB Keys:USB Keys MIDI 1"},
		{{}, "None"},
	};
	for (const Case& test : cases) {
		MidiDevices devices(false);
		devices.AddBackend(new PlatMidiLoopback(test.outputs));
		char name[kMidiDeviceNameSize];
		devices.DefaultOutName(name);
		EXPECT_STREQ(name, test.expected);
	}

	MidiDevices devices(false);
	devices.AddBackend(new PlatMidiLoopback({"A", "B"}));
	devices.AddBackend(new PlatMidiLoopback({"C"}));
	PList list;
	EXPECT_EQ(devices.ListOuts(&list), 3);
	EXPECT_STREQ(((MidiDeviceEntry*)list.ItemAt(2))->fName, "C");
	EXPECT_EQ(((MidiDeviceEntry*)list.ItemAt(2))->fId, 2);
	for (int32 i = 0; i < list.CountItems(); i++)
		delete (MidiDeviceEntry*)list.ItemAt(i);
	EXPECT_EQ(devices.SelectOutByName("C"), P_OK);
	EXPECT_EQ(devices.OutputId(), 2);
	EXPECT_EQ(devices.SelectOutByName("Z"), P_ERROR);
	EXPECT_EQ(devices.SelectOutByName("None"), P_OK);
	EXPECT_EQ(devices.OutputId(), -1);
}


TEST_F(MidiInputTest, VelocityZeroIsANoteOffAndUnheldNoteOffsAreIgnored)
{
	devices.StartRecording(nullptr, false, 0, 0);
	loopback->Inject(Message(0x94, 60, 100));
	EXPECT_EQ(devices.HeldNoteCount(), 1);
	loopback->Inject(Message(0x94, 60, 0));
	EXPECT_EQ(devices.HeldNoteCount(), 0);
	EXPECT_EQ(devices.HeldNote(60), 0);
	// A release of a key that is not held: neither recorded nor counted.
	loopback->Inject(Message(0x84, 61, 0));
	EXPECT_EQ(devices.HeldNoteCount(), 0);
	// System messages are ignored.
	loopback->Inject(0xF8);

	ASSERT_EQ(devices.RecordedEventCount(), 2);
	int32 time = 0;
	int32 message = 0;
	devices.RecordedEventAt(1, &time, &message);
	EXPECT_EQ((uint32)message, Message(0x84, 60, 0));
	devices.RecordedEventAt(-1, &time, &message);
	EXPECT_EQ(time, -1);
	EXPECT_EQ(message, -1);
	devices.RecordedEventAt(2, &time, &message);
	EXPECT_EQ(message, -1);
	// Played through the default instrument on channel 0.
	EXPECT_EQ(loopback->Sent(),
		(std::vector<uint32>{Message(0x90, 60, 100), Message(0x80, 60, 0), Message(0x80, 61, 0)}));

	int32 count = 0;
	uint32* pairs = nullptr;
	devices.TakeRecording(&count, &pairs);
	ASSERT_EQ(count, 2);
	EXPECT_EQ(pairs[1], Message(0x94, 60, 100));
	delete[] pairs;
	EXPECT_EQ(devices.RecordedEventCount(), 0);
}


TEST_F(MidiInputTest, ControllersAreRecordedOnlyInRecordEverythingMode)
{
	struct Case {
		int32 mode;
		bool waitForFirst;
		int32 recorded;
	};
	for (const Case& test : {Case{0, false, 0}, Case{1, false, 1}, Case{1, true, 0}}) {
		devices.SetRecordControllers(test.mode);
		devices.StartRecording(nullptr, test.waitForFirst, 0, 0);
		loopback->Inject(Message(0xB0, 7, 90));
		EXPECT_EQ(devices.RecordedEventCount(), test.recorded) << test.mode;
		devices.EndRecording();
	}
	// Played through every time.
	EXPECT_EQ(loopback->Sent().size(), 3u);
}


TEST_F(MidiInputTest, ListenersAreKeptOnceUpToSevenAndCanConsumeInput)
{
	static std::atomic<int32> sCalls;
	sCalls = 0;
	auto count = [](void*) {
		sCalls++;
		return false;
	};
	int32 cookies[9];
	for (int32 i = 0; i < 9; i++)
		devices.AddInputListener(count, &cookies[i < 8 ? i : 0]);
	loopback->Inject(Message(0x90, 60, 1));
	EXPECT_EQ(sCalls.load(), 7);
	EXPECT_EQ(loopback->Sent().size(), 1u);

	MidiDevices consuming(false);
	PlatMidiLoopback* port = new PlatMidiLoopback({"In", "Out"});
	consuming.AddBackend(port);
	ASSERT_EQ(consuming.OpenIn(0), P_OK);
	ASSERT_EQ(consuming.OpenOut(1), P_OK);
	consuming.AddInputListener([](void*) { return true; }, nullptr);
	port->Inject(Message(0x90, 60, 1));
	EXPECT_TRUE(port->Sent().empty());
}


TEST_F(MidiInputTest, ChangingTheTargetReleasesHeldNotesOnTheOldOne)
{
	loopback->Inject(Message(0x90, 64, 100));
	loopback->Inject(Message(0x90, 67, 100));
	std::unique_ptr<Composition> song = songtest::MakeSong(1);
	Track* track = songtest::AddNoteTrack(song.get(), kInstrumentKindMIDI, 3, {}, 256);
	SetMidiInputTarget(track, nullptr, nullptr);
	std::vector<uint32> sent = loopback->Sent();
	ASSERT_EQ(sent.size(), 4u);
	EXPECT_EQ(sent[2], Message(0x80, 64, 0));
	EXPECT_EQ(sent[3], Message(0x80, 67, 0));
	// The armed track's channel from now on.
	loopback->Inject(Message(0xE0, 0, 64));
	EXPECT_EQ(loopback->Sent().back(), Message(0xE2, 0, 64));
	int32 channel = -1;
	EXPECT_EQ(GetMidiInputTarget(&channel), track->GetInstrumentRecord());
	EXPECT_EQ(channel, 2);
}


// A pass boundary splits the recording: the pairs before it are handed over, the later ones
// stay and count from it. Marks made on another thread (the render thread's loop restarts) are
// taken in order by the target, and the timer tells the target of them.
TEST(MidiRecordingTest, PassMarksSplitTheRecordingWhereTheyFell)
{
	std::atomic<int32> told{0};
	PLooper looper("pass target");
	looper.AddHandler(
		kMidiRecordPassWhat,
		[](void* cookie, PMessage*) {
			((std::atomic<int32>*)cookie)->fetch_add(1);
			return true;
		},
		&told);
	looper.Run();
	MidiDevices devices(false);
	devices.StartRecording(&looper, false, 0, 0);
	const uint32 start = devices.RecordStartTime();
	devices.AddRecordedEvent(100, Message(0x90, 60, 90));
	devices.AddRecordedEvent(400, Message(0x80, 60, 0));
	devices.AddRecordedEvent(700, Message(0x90, 62, 90));

	std::thread marker([&] { devices.MarkRecordingPass(); });
	marker.join();
	uint32 boundary = 0;
	ASSERT_TRUE(devices.TakeRecordingPassMark(&boundary));
	EXPECT_FALSE(devices.TakeRecordingPassMark(nullptr));
	ASSERT_TRUE(WaitUntil([&] { return told.load() == 1; }, 2000));

	int32 count = 0;
	uint32* pairs = nullptr;
	devices.TakeRecordingUntil(start + 500, &count, &pairs);
	ASSERT_EQ(count, 2);
	EXPECT_EQ(pairs[0], 100u);
	EXPECT_EQ(pairs[2], 400u);
	delete[] pairs;
	EXPECT_EQ(devices.RecordStartTime(), start + 500);
	int32 time = 0;
	int32 message = 0;
	ASSERT_EQ(devices.RecordedEventCount(), 1);
	devices.RecordedEventAt(0, &time, &message);
	EXPECT_EQ(time, 200);
	EXPECT_EQ((uint32)message, Message(0x90, 62, 90));

	// A new recording forgets the marks of the last one.
	devices.MarkRecordingPass();
	devices.StartRecording(&looper, false, 0, 0);
	EXPECT_FALSE(devices.TakeRecordingPassMark(nullptr));
	devices.Close();
	looper.Quit();
}


// A message that carries the device's frame is timed in frames from the pass's start frame, not
// by the system clock's time it carries too: the take follows the sound where the two clocks
// stray. One played before the start stands at it; one without a frame goes by the clock. A
// pass boundary at a frame splits the pairs in frames too.
TEST_F(MidiInputTest, RecordedTimesCountInTheDevicesFramesFromThePassStart)
{
	AudioRenderer engine;
	devices.SetDeviceFrameSource(&engine);
	const int64 rate = engine.SampleRate();
	devices.StartRecording(nullptr, false, 0, 0);
	const uint32 start = MidiDevices::NowMilliseconds() + 20;
	constexpr int64 kStartFrame = 1000;
	devices.MoveRecordingStart(start, kStartFrame);
	loopback->Inject(Message(0x90, 60, 90), (int64)start * 1000, kStartFrame - rate / 10);
	loopback->Inject(Message(0x90, 62, 90), (int64)(start + 300) * 1000, -1);
	// A second of frames while the system clock counts half of one.
	loopback->Inject(Message(0x90, 64, 90), (int64)(start + 500) * 1000, kStartFrame + rate);
	ASSERT_EQ(devices.RecordedEventCount(), 3);
	const int32 expected[] = {0, 300, 1000};
	for (int32 i = 0; i < 3; i++) {
		int32 time = -1;
		devices.RecordedEventAt(i, &time, nullptr);
		EXPECT_EQ(time, expected[i]) << i;
	}

	int32 count = 0;
	uint32* pairs = nullptr;
	devices.TakeRecordingUntil(start + 100, &count, &pairs, kStartFrame + rate / 2);
	EXPECT_EQ(count, 2);
	delete[] pairs;
	int32 time = -1;
	devices.RecordedEventAt(0, &time, nullptr);
	EXPECT_EQ(time, 500);
	devices.EndRecording();
	devices.SetDeviceFrameSource(nullptr);
}


TEST(MidiRecordingTest, SilenceTimeoutIsPostedOnceNoKeyIsHeld)
{
	struct Target {
		std::atomic<int64> postedAt{0};
		std::atomic<int32> device{0};
		std::atomic<int32> recording{0};
	} target;
	PLooper looper("record target");
	looper.AddHandler(
		kMidiRecordTimeoutWhat,
		[](void* cookie, PMessage* message) {
			Target* self = (Target*)cookie;
			int32 device = 0;
			if (self->postedAt.load() == 0 && message->FindInt32("lParam", &device) == P_OK) {
				self->device.store(device);
				self->recording.store(message->GetInt32("recording"));
				self->postedAt.store(PlatMonotonicMicroseconds());
			}
			return true;
		},
		&target);
	looper.Run();

	MidiDevices devices(false);
	devices.StartRecording(&looper, false, 1, 0);
	devices.HandleInput(Message(0x90, 60, 100), -1);
	// A held key keeps the recording open past the time-out.
	PlatSleepMilliseconds(1500);
	EXPECT_EQ(target.postedAt.load(), 0);
	devices.HandleInput(Message(0x80, 60, 0), -1);
	int64 released = PlatMonotonicMicroseconds();
	ASSERT_TRUE(WaitUntil([&] { return target.postedAt.load() != 0; }, 3000));
	int64 delay = target.postedAt.load() - released;
	EXPECT_GE(delay, 1000000);
	EXPECT_LE(delay, 1300000);
	// The device by its id, not by an address; the recording by its serial.
	EXPECT_NE(devices.DeviceId(), 0);
	EXPECT_EQ(target.device.load(), devices.DeviceId());
	EXPECT_EQ(target.recording.load(), devices.RecordingSerial());
	devices.Close();
	looper.Quit();
}


namespace {

// A second JACK client of our own stands in for a hardware port.
struct Received {
	std::mutex lock;
	std::vector<uint32> messages;
	std::vector<int64> times;
};

void ReceivePeer(void* cookie, uint32 message, int64 /*playedMicros*/, int64 /*playedFrame*/)
{
	Received* received = (Received*)cookie;
	std::lock_guard<std::mutex> guard(received->lock);
	received->messages.push_back(message);
	received->times.push_back(PlatMonotonicMicroseconds());
}

int32 IndexOfOutput(PlatMidiBackend* backend, const std::string& name)
{
	char text[kPlatMidiNameSize];
	for (int32 i = 0; i < backend->CountOutputs(); i++) {
		if (backend->OutputName(i, text, sizeof(text)) && name == text)
			return i;
	}
	return -1;
}

int32 IndexOfInput(PlatMidiBackend* backend, const std::string& name)
{
	char text[kPlatMidiNameSize];
	for (int32 i = 0; i < backend->CountInputs(); i++) {
		if (backend->InputName(i, text, sizeof(text)) && name == text)
			return i;
	}
	return -1;
}

}  // namespace


TEST(JackMidiTest, OutAndInFollowTheDeviceClock)
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	if (server == nullptr || server[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_JACK_SERVER is not set (start tools/test-services.sh)";
	std::string ownName = "melvanta-devices-" + std::to_string(getpid());
	PlatJackMidi* ours = new PlatJackMidi(ownName.c_str(), server);
	ASSERT_TRUE(ours->IsConnected());
	PlatJackMidi peer(("melvanta-peer-" + std::to_string(getpid())).c_str(), server);
	ASSERT_TRUE(peer.IsConnected());

	MidiDevices devices(true);
	devices.AddBackend(ours);
	std::atomic<uint64> clock{1000};
	devices.Scheduler()->SetClockSource(&clock);
	ASSERT_EQ(devices.SelectOutByName(peer.InputPortName().c_str()), P_OK);
	ASSERT_EQ(devices.SelectInByName(peer.OutputPortName().c_str()), P_OK);

	Received atPeer;
	std::unique_ptr<PlatMidiInput> peerIn(
		peer.OpenInput(IndexOfInput(&peer, ours->OutputPortName()), &ReceivePeer, &atPeer));
	ASSERT_NE(peerIn, nullptr);
	std::unique_ptr<PlatMidiOutput> peerOut(
		peer.OpenOutput(IndexOfOutput(&peer, ours->InputPortName())));
	ASSERT_NE(peerOut, nullptr);

	// Scheduled for device time 48000: nothing leaves while the clock stands before it.
	ASSERT_TRUE(devices.Scheduler()->Schedule(48000, true, &MidiDevices::SendScheduledMessage,
		&devices, 0x90, 3, 72, 99));
	// Watched for a fifth of a second.
	PlatSleepMilliseconds(200);
	{
		std::lock_guard<std::mutex> guard(atPeer.lock);
		EXPECT_TRUE(atPeer.messages.empty());
	}
	int64 released = PlatMonotonicMicroseconds();
	clock = 48000;
	ASSERT_TRUE(WaitUntil(
		[&] {
			std::lock_guard<std::mutex> guard(atPeer.lock);
			return !atPeer.messages.empty();
		},
		2000));
	{
		std::lock_guard<std::mutex> guard(atPeer.lock);
		// It left once the clock reached its time (within the wait above), never before.
		EXPECT_EQ(atPeer.messages[0], Message(0x93, 72, 99));
		EXPECT_GE(atPeer.times[0], released);
	}

	// Input: recorded with the held-note table updated.
	devices.StartRecording(nullptr, false, 0, 0);
	ASSERT_TRUE(peerOut->Send(Message(0x91, 48, 80)));
	ASSERT_TRUE(WaitUntil([&] { return devices.RecordedEventCount() == 1; }, 2000));
	int32 time = 0;
	int32 message = 0;
	devices.RecordedEventAt(0, &time, &message);
	EXPECT_EQ((uint32)message, Message(0x91, 48, 80));
	EXPECT_EQ(devices.HeldNote(48), 1);
	devices.Close();
}


// The program's own ports work with whatever the user connects to them by hand: with no port
// chosen, notes sent from another client arrive as input, and what the program sends reaches a
// client connected to its output.
TEST(JackMidiTest, HandMadeConnectionsCarryBothWays)
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	if (server == nullptr || server[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_JACK_SERVER is not set (start tools/test-services.sh)";
	PlatJackMidi* ours =
		new PlatJackMidi(("melvanta-own-" + std::to_string(getpid())).c_str(), server);
	ASSERT_TRUE(ours->IsConnected());
	MidiDevices devices(true);
	devices.AddBackend(ours);
	JackMidiPeer peer;
	ASSERT_TRUE(peer.Open(server, "melvanta-hand-" + std::to_string(getpid())));
	ASSERT_EQ(peer.Connect(peer.OutName(), ours->InputPortName()), 0);
	ASSERT_EQ(peer.Connect(ours->OutputPortName(), peer.InName()), 0);

	devices.StartRecording(nullptr, false, 0, 0);
	peer.SendAt(Message(0x90, 64, 90), peer.Now());
	ASSERT_TRUE(WaitUntil([&] { return devices.RecordedEventCount() == 1; }));
	int32 time = 0;
	int32 message = 0;
	devices.RecordedEventAt(0, &time, &message);
	EXPECT_EQ((uint32)message, Message(0x90, 64, 90));
	EXPECT_EQ(devices.HeldNote(64), 1);

	devices.SendNoteOn(2, 67, 70);
	ASSERT_TRUE(WaitUntil([&] { return peer.CountReceived() == 1; }));
	EXPECT_EQ(peer.Received()[0].message, Message(0x92, 67, 70));
	devices.Close();
}

// The MIDI ports as a guest of the sound's client: the program is one client of the server,
// whose one process cycle carries the sound and the MIDI both ways. One guest at a time; when
// it goes, its ports go with it and the sound's cycle goes on.
TEST(JackMidiTest, PortsOnTheSoundsClientCarryBothWaysInItsCycle)
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	if (server == nullptr || server[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_JACK_SERVER is not set (start tools/test-services.sh)";
	std::atomic<int32> cycles{0};
	PlatJackClient host;
	ASSERT_EQ(host.Open(("melvanta-sound-" + std::to_string(getpid())).c_str(), server,
				  [](void* cookie, uint32_t) { ((std::atomic<int32>*)cookie)->fetch_add(1); },
				  nullptr, &cycles),
		0);
	ASSERT_EQ(host.RegisterPorts(0, 2), 0);
	auto ours = std::make_unique<PlatJackMidi>(&host);
	ASSERT_TRUE(ours->IsConnected());
	EXPECT_TRUE(host.IsActive());
	const std::string client = std::string(host.ClientName()) + ":";
	EXPECT_EQ(ours->OutputPortName(), client + "midi_out");
	EXPECT_EQ(ours->InputPortName(), client + "midi_in");
	EXPECT_FALSE(PlatJackMidi(&host).IsConnected());

	Received atOurs;
	ours->SetOwnInputReceiver(&ReceivePeer, &atOurs);
	JackMidiPeer peer;
	ASSERT_TRUE(peer.Open(server, "melvanta-guest-peer-" + std::to_string(getpid())));
	ASSERT_EQ(peer.Connect(peer.OutName(), ours->InputPortName()), 0);
	ASSERT_EQ(peer.Connect(ours->OutputPortName(), peer.InName()), 0);
	peer.SendAt(Message(0x90, 64, 90), peer.Now());
	ASSERT_TRUE(WaitUntil([&] {
		std::lock_guard<std::mutex> guard(atOurs.lock);
		return !atOurs.messages.empty();
	}));
	{
		std::lock_guard<std::mutex> guard(atOurs.lock);
		EXPECT_EQ(atOurs.messages[0], Message(0x90, 64, 90));
	}
	ASSERT_TRUE(ours->OwnOutput()->Send(Message(0x92, 67, 70)));
	ASSERT_TRUE(WaitUntil([&] { return peer.CountReceived() == 1; }));
	EXPECT_EQ(peer.Received()[0].message, Message(0x92, 67, 70));

	ours.reset();
	const int32 before = cycles.load();
	ASSERT_TRUE(WaitUntil([&] { return cycles.load() > before + 4; }));
	const char** left = jack_get_ports((jack_client_t*)host.Handle(), (client + ".*").c_str(),
		JACK_DEFAULT_MIDI_TYPE, 0);
	EXPECT_EQ(left, nullptr);
	if (left != nullptr)
		jack_free(left);
	EXPECT_TRUE(PlatJackMidi(&host).IsConnected());
}

// A port chosen by name before its program runs is connected once the program starts, and
// again when the program goes and comes back.
TEST(JackMidiTest, APortChosenByNameIsConnectedWhenItComes)
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	if (server == nullptr || server[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_JACK_SERVER is not set (start tools/test-services.sh)";
	PlatJackMidi* ours =
		new PlatJackMidi(("melvanta-waits-" + std::to_string(getpid())).c_str(), server);
	ASSERT_TRUE(ours->IsConnected());
	MidiDevices devices(true);
	devices.AddBackend(ours);
	const std::string late = "melvanta-late-" + std::to_string(getpid());
	EXPECT_NE(devices.SelectOutByName((late + ":in").c_str()), P_OK);
	EXPECT_NE(devices.SelectInByName((late + ":out").c_str()), P_OK);
	devices.StartRecording(nullptr, false, 0, 0);
	for (int32 round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		JackMidiPeer peer;
		ASSERT_TRUE(peer.Open(server, late));
		// Whatever is sent meanwhile goes to the port once it is connected.
		ASSERT_TRUE(WaitUntil([&] {
			devices.SendNoteOn(0, 60 + round, 100);
			return peer.CountReceived() > 0;
		}));
		EXPECT_EQ(peer.Received()[0].message, Message(0x90, (uint8)(60 + round), 100));
		// Sent until one arrives: the sends of the round before that were still under way when
		// its recording was taken may come first, so the round looks for its own note.
		const uint32 expected = Message(0x91, (uint8)(50 + round), 80);
		auto recorded = [&] {
			for (int32 i = 0; i < devices.RecordedEventCount(); i++) {
				int32 time = 0;
				int32 message = 0;
				devices.RecordedEventAt(i, &time, &message);
				if ((uint32)message == expected)
					return true;
			}
			return false;
		};
		EXPECT_TRUE(WaitUntil([&] {
			peer.SendAt(expected, peer.Now());
			return recorded();
		}));
		devices.TakeRecording(nullptr, nullptr);
		peer.Close();
	}
	devices.Close();
}

// A message stamped with a frame of the server's frame time goes out at that frame, within
// the period it falls in; a late one at the start of the next period, one without a stamp at
// once.
TEST(JackMidiTest, StampedMessagesGoOutAtTheirFrame)
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	if (server == nullptr || server[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_JACK_SERVER is not set (start tools/test-services.sh)";
	PlatJackMidi ours(("melvanta-stamps-" + std::to_string(getpid())).c_str(), server);
	ASSERT_TRUE(ours.IsConnected());
	JackMidiPeer peer;
	ASSERT_TRUE(peer.Open(server, "melvanta-listens-" + std::to_string(getpid())));
	ASSERT_EQ(peer.Connect(ours.OutputPortName(), peer.InName()), 0);
	PlatMidiOutput* output = ours.OwnOutput();
	ASSERT_NE(output, nullptr);
	// So the MIDI scheduler may hand it a message ahead of its time.
	EXPECT_TRUE(output->HoldsUntilFrame());
	const uint32_t period = peer.Period();
	// The connection carries a message first: both clients are in the server's graph and play
	// their periods before any stamp is counted on.
	ASSERT_TRUE(output->Send(Message(0xB0, 123, 0)));
	ASSERT_TRUE(WaitUntil([&] { return peer.CountReceived() == 1; }));
	// Far enough ahead that every stamp is sent before its period begins, and well within the
	// periods the port holds a stamp for, also when the server's cycle comes late: the clock
	// the stamps are counted from may then be a period or two ahead of the cycle. On a loaded
	// machine the sending itself can outlast the lead: the stamps are then late by the test's
	// doing and say nothing, and the round is made again.
	const std::vector<uint32_t> offsets = {0, 17, period - 1, period + 3, 3 * period + 100};
	size_t count = 1;
	bool judged = false;
	for (int round = 0; !judged && round < 5; round++) {
		SCOPED_TRACE(round);
		const uint32_t base = peer.Now() + 5 * period;
		for (size_t i = 0; i < offsets.size(); i++)
			ASSERT_TRUE(output->SendAt(Message(0x90, (uint8)(40 + i), 100), base + offsets[i]));
		judged = (int32_t)(base - peer.Now()) > (int32_t)period;
		count += offsets.size();
		ASSERT_TRUE(WaitUntil([&] { return peer.CountReceived() == count; }));
		if (!judged)
			continue;
		const std::vector<JackMidiPeer::Event> received = peer.Received();
		for (size_t i = 0; i < offsets.size(); i++) {
			SCOPED_TRACE(i);
			const JackMidiPeer::Event& event = received[count - offsets.size() + i];
			EXPECT_EQ(event.message, Message(0x90, (uint8)(40 + i), 100));
			EXPECT_EQ(event.frame, base + offsets[i]);
		}
	}
	ASSERT_TRUE(judged) << "every round's stamps were sent after their period began";

	const uint32_t sentAt = peer.Now();
	ASSERT_TRUE(output->SendAt(Message(0x80, 40, 0), sentAt - 10 * period));
	ASSERT_TRUE(output->Send(Message(0x80, 41, 0)));
	ASSERT_TRUE(WaitUntil([&] { return peer.CountReceived() == count + 2; }));
	const std::vector<JackMidiPeer::Event> received = peer.Received();
	for (size_t i = count; i < received.size(); i++) {
		// At the start of one of the next periods.
		EXPECT_LE((int32_t)(received[i].frame - sentAt), (int32_t)(2 * period));
		EXPECT_GE((int32_t)(received[i].frame - sentAt), -(int32_t)period);
	}
}

TEST(AlsaSeqTest, ListsPortsByNameWithoutNumbers)
{
	if (!PlatAlsaSeq::IsAvailable())
		GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq is missing)";
	PlatAlsaSeq seq("melvanta-test");
	ASSERT_TRUE(seq.IsConnected());
	char name[kPlatMidiNameSize];
	for (int32 i = 0; i < seq.CountOutputs(); i++) {
		ASSERT_TRUE(seq.OutputName(i, name, sizeof(name)));
		// "client:port" by names: no "14:0" style numbers.
		EXPECT_FALSE(name[0] >= '0' && name[0] <= '9') << name;
	}
}
