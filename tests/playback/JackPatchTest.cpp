// The patch of the program's JACK ports: connections made by hand to its audio and MIDI ports,
// both ways, are kept by name, made again when the other client comes back or when the text the
// settings stored is given to a new process, and forgotten when the user undoes them.
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include "platform/PlatJackAudio.h"
#include "platform/PlatJackMidi.h"
#include "platform/PlatJackPatch.h"
#include "support/Wait.h"

#include "DummyJackServer.h"

namespace {

// Another program of the studio: an audio input, an audio output and a MIDI output.
class Peer {
public:
	explicit Peer(const std::string& server) : fServer(server) {}
	~Peer() { Quit(); }

	bool Start()
	{
		jack_status_t status;
		fClient = jack_client_open("Peer", (jack_options_t)(JackNoStartServer | JackServerName),
			&status, fServer.c_str());
		if (fClient == nullptr)
			return false;
		const bool registered =
			jack_port_register(fClient, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0)
				!= nullptr
			&& jack_port_register(fClient, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0)
				!= nullptr
			&& jack_port_register(fClient, "notes", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0)
				!= nullptr;
		return registered && jack_activate(fClient) == 0;
	}
	void Quit()
	{
		if (fClient != nullptr)
			jack_client_close(fClient);
		fClient = nullptr;
	}
	jack_client_t* Handle() const { return fClient; }
	bool Connected(const char* source, const char* destination) const
	{
		jack_port_t* port = jack_port_by_name(fClient, source);
		return port != nullptr && jack_port_connected_to(port, destination) != 0;
	}

private:
	std::string fServer;
	jack_client_t* fClient = nullptr;
};

bool Holds(const std::string& text, const std::string& line)
{
	return text.find(line + "\n") != std::string::npos;
}

class JackPatchTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The run's server: libjack talks to one server a process.
		const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
		if (server == nullptr || JackServerPeriod(server) == 0)
			GTEST_SKIP() << "no test JACK server (tools/with-services.sh)";
		fServer = server;
		PlatJackPatch::Shared().Clear();
	}
	void TearDown() override { PlatJackPatch::Shared().Clear(); }

	// The program's client as the sound device opens it: its audio ports, then the MIDI ports as
	// its guests.
	void OpenProgram(PlatJackClient* client, std::unique_ptr<PlatJackMidi>* midi)
	{
		ASSERT_EQ(client->Open("Melvanta", fServer.c_str(), nullptr, nullptr, nullptr), 0);
		ASSERT_EQ(client->RegisterPorts(1, 2), 0);
		ASSERT_EQ(client->Activate(false), 0);
		midi->reset(new PlatJackMidi(client));
		ASSERT_TRUE((*midi)->IsConnected());
	}

	std::string fServer;
};

TEST_F(JackPatchTest, HandMadeConnectionsComeBackWithTheirClientAndGoWhenUndone)
{
	PlatJackPatch& patch = PlatJackPatch::Shared();
	PlatJackClient client;
	std::unique_ptr<PlatJackMidi> midi;
	OpenProgram(&client, &midi);
	// As the program does once its first start's connections are made.
	patch.MarkKnown();
	Peer peer(fServer);
	ASSERT_TRUE(peer.Start());

	// The user patches from the other program: our sound out, its sound in, its notes in.
	ASSERT_EQ(jack_connect(peer.Handle(), "Melvanta:out_1", "Peer:in"), 0);
	ASSERT_EQ(jack_connect(peer.Handle(), "Peer:out", "Melvanta:in_1"), 0);
	ASSERT_EQ(jack_connect(peer.Handle(), "Peer:notes", "Melvanta:midi_in"), 0);
	const char* const lines[] = {"out_1\tPeer:in", "in_1\tPeer:out", "midi_in\tPeer:notes"};
	ASSERT_TRUE(WaitUntil([&] {
		const std::string text = patch.Text();
		return Holds(text, lines[0]) && Holds(text, lines[1]) && Holds(text, lines[2]);
	})) << patch.Text();

	// The other program quits and starts again: the patch is made again.
	peer.Quit();
	usleep(600000);
	for (const char* line : lines)
		EXPECT_TRUE(Holds(patch.Text(), line)) << line << " in\n" << patch.Text();
	ASSERT_TRUE(peer.Start());
	EXPECT_TRUE(WaitUntil([&] {
		return peer.Connected("Melvanta:out_1", "Peer:in")
			&& peer.Connected("Peer:out", "Melvanta:in_1")
			&& peer.Connected("Peer:notes", "Melvanta:midi_in");
	}));

	// Undone by the user: forgotten, and not made again when the other program returns.
	ASSERT_EQ(jack_disconnect(peer.Handle(), "Peer:out", "Melvanta:in_1"), 0);
	EXPECT_TRUE(WaitUntil([&] { return !Holds(patch.Text(), lines[1]); })) << patch.Text();
	usleep(400000);
	EXPECT_FALSE(peer.Connected("Peer:out", "Melvanta:in_1"));
	EXPECT_TRUE(Holds(patch.Text(), lines[0]));
	midi.reset();
	client.Close();
}

// The settings' text in a new start: what it names is connected as each port comes, nothing else.
TEST_F(JackPatchTest, AStoredPatchIsMadeAtTheStartAndWhenTheOtherPortComes)
{
	PlatJackPatch& patch = PlatJackPatch::Shared();
	patch.SetText("out_2\tPeer:in\nmidi_in\tPeer:notes\nnot a line\n:bad\tx\nout_1\tnocolon\n");
	EXPECT_TRUE(patch.IsKnown());
	EXPECT_EQ(patch.Text(), "out_2\tPeer:in\nmidi_in\tPeer:notes\n");

	Peer peer(fServer);
	ASSERT_TRUE(peer.Start());
	PlatJackClient client;
	std::unique_ptr<PlatJackMidi> midi;
	OpenProgram(&client, &midi);
	EXPECT_TRUE(WaitUntil([&] {
		return peer.Connected("Melvanta:out_2", "Peer:in")
			&& peer.Connected("Peer:notes", "Melvanta:midi_in");
	}));
	EXPECT_FALSE(peer.Connected("Melvanta:out_1", "Peer:in"));

	// The program's client goes and another comes (the server came back): the patch waits and
	// is made again.
	midi.reset();
	client.Close();
	// The server lets the client's name go before its ports.
	ASSERT_TRUE(WaitUntil(
		[&] { return jack_port_by_name(peer.Handle(), "Melvanta:midi_out") == nullptr; }));
	usleep(400000);
	EXPECT_EQ(patch.Text(), "out_2\tPeer:in\nmidi_in\tPeer:notes\n");
	PlatJackClient again;
	OpenProgram(&again, &midi);
	EXPECT_TRUE(WaitUntil([&] {
		return peer.Connected("Melvanta:out_2", "Peer:in")
			&& peer.Connected("Peer:notes", "Melvanta:midi_in");
	}));
	midi.reset();
	again.Close();
}

}  // namespace
