// The process's one JACK client across servers: a client whose server went away is left alone
// (closing it would touch the gone server's memory) and the next server gets a client of its own;
// a client with the MIDI ports on it stays theirs when another server is asked for.
#include <string>

#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/PlatJackAudio.h"
#include "platform/PlatJackMidi.h"
#include "platform/PlatTime.h"
#include "playback/JackAsioDriver.h"
#include "support/Wait.h"

#include "DummyJackServer.h"

namespace {

// In a child process, whose shared client is its own: 0 when a client playing on a server that
// went away was left and the server that came up next got a client that answers; otherwise the
// number of the step that failed.
int32 MoveToTheNextServerAfterOneWentAway()
{
	const std::string prefix = "melvanta-test-" + std::to_string(getpid());
	DummyJackServer gone;
	if (!gone.Start(prefix + "-gone", 256))
		return 1;
	PlatJackClient& first = JackAsioDriver::SharedClient(gone.Name().c_str());
	if (!first.IsOpen() || first.RegisterPorts(0, 2) != 0 || first.Activate(false) != 0)
		return 2;
	gone.Stop();
	(void)WaitUntil([&] { return first.IsServerGone(); });
	if (!first.IsServerGone())
		return 3;

	// Another server comes up, and the process has talked to it (the start's probe) before the
	// shared client moves there.
	DummyJackServer next;
	if (!next.Start(prefix + "-next", 256))
		return 4;
	PlatJackClient& moved = JackAsioDriver::SharedClient(next.Name().c_str());
	if (!moved.IsOpen() || moved.SampleRate() != 48000 || moved.RegisterPorts(0, 2) != 0
		|| moved.Activate(false) != 0)
		return 5;
	// A driver still holding the old client finds it closed, not joined to the new server.
	if (&moved == &first || first.IsOpen())
		return 6;
	if (&JackAsioDriver::SharedClient(next.Name().c_str()) != &moved)
		return 7;
	moved.Close();
	return 0;
}

// In a child process: 0 when a client with a MIDI guest stayed open with the guest's ports while
// another server was asked for (one that is not running: libjack keeps one server per process
// at a time); otherwise the number of the step that failed.
int32 LeaveTheGuestsClientToItWhenAnotherServerIsAskedFor()
{
	const std::string prefix = "melvanta-test-" + std::to_string(getpid());
	DummyJackServer first;
	if (!first.Start(prefix + "-first", 256))
		return 1;
	PlatJackClient& sound = JackAsioDriver::SharedClient(first.Name().c_str());
	auto* guest = new PlatJackMidi(&sound);
	if (!guest->IsConnected())
		return 2;
	PlatJackClient& other = JackAsioDriver::SharedClient((prefix + "-never").c_str());
	if (&other == &sound || other.IsOpen() || !sound.IsOpen() || !sound.IsActive())
		return 3;
	if (guest->OutputPortName() != std::string(sound.ClientName()) + ":midi_out"
		|| !guest->OwnOutput()->Send(0x403C90))
		return 4;
	// The clients and the guest go with the process, which the kernel ends at once (no exit
	// handlers, no sanitizer's end): under the thread sanitizer, after libjack's open for the
	// server that never ran, a join of a thread (the guest's, or libjack's own as the client
	// closes) could wait for ever on the sanitizer's thread registry.
	return 0;
}

}  // namespace

TEST(JackSharedClientDeathTest, AClientWhoseServerWentAwayIsLeftForTheNextServer)
{
	if (!DummyJackServer::Installed())
		GTEST_SKIP() << "jackd is not installed (tools/install-deps.sh installs it)";
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(exit(MoveToTheNextServerAfterOneWentAway()), testing::ExitedWithCode(0), "");
}

TEST(JackSharedClientDeathTest, AClientWithTheMidiPortsOnItStaysTheirsWhenAnotherServerIsAsked)
{
	if (!DummyJackServer::Installed())
		GTEST_SKIP() << "jackd is not installed (tools/install-deps.sh installs it)";
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(syscall(SYS_exit_group, LeaveTheGuestsClientToItWhenAnotherServerIsAskedFor()),
		testing::ExitedWithCode(0), "");
}
