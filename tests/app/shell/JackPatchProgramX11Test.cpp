// The real program's JACK ports as a studio's programs keep them: connected by hand to a MIDI
// client and a capture client, the patch comes back when the program starts again and the
// clients start after it; and when the server stops and starts again while the program runs,
// the program joins it again with its patch.
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "app/AppDriver.h"
#include "playback/DummyJackServer.h"
#include "support/JackCapture.h"
#include "support/JackMidiPeer.h"
#include "support/Wait.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kRate = 48000;
constexpr const char* kTitle = "Untitled - Melvanta 2.2";

class JackPatchProgramX11 : public testing::Test {
protected:
	void SetUp() override
	{
		const std::string missing = AppDriver::MissingServices(true);
		if (!missing.empty())
			GTEST_SKIP() << missing;
		if (!DummyJackServer::Installed())
			GTEST_SKIP() << "jackd is not installed (tools/install-deps.sh)";
		// A server of the test's own, which it stops and starts.
		ASSERT_TRUE(fServer.Start("melvanta-patch-program-" + std::to_string(getpid()), 256));
		fDriver.reset(new AppDriver());
		ASSERT_TRUE(fDriver->HasInputTurn());
		fDriver->SetEnvironment("JACK_DEFAULT_SERVER", fServer.Name().c_str());
	}

	// The capture client and the MIDI module, as the user starts them.
	void StartClients()
	{
		fCapture.reset(new JackCapture((int64)kRate * 30));
		ASSERT_TRUE(fCapture->Open("PatchCapture", fServer.Name().c_str()));
		fModule.reset(new JackMidiPeer());
		ASSERT_TRUE(fModule->Open(fServer.Name().c_str(), "Module"));
	}
	void StopClients()
	{
		fModule.reset();
		if (fCapture != nullptr)
			fCapture->Client().Close();
		fCapture.reset();
	}

	bool Connected(const char* source, const char* destination)
	{
		jack_port_t* port = jack_port_by_name(fModule->Client(), source);
		return port != nullptr && jack_port_connected_to(port, destination) != 0;
	}
	// The three connections the user made, all there.
	bool Patched()
	{
		return Connected("Melvanta:out_1", "PatchCapture:in_1")
			&& Connected("Melvanta:midi_out", "Module:in")
			&& Connected("Module:out", "Melvanta:midi_in");
	}
	// The user patches from the other programs' side, as a patchbay does.
	void Patch()
	{
		ASSERT_TRUE(WaitUntil([&] {
			return jack_port_by_name(fModule->Client(), "Melvanta:midi_in") != nullptr
				&& jack_port_by_name(fModule->Client(), "Melvanta:out_1") != nullptr;
		})) << "the program's ports did not come";
		ASSERT_EQ(fModule->Connect("Melvanta:out_1", "PatchCapture:in_1"), 0);
		ASSERT_EQ(fModule->Connect("Melvanta:midi_out", fModule->InName()), 0);
		ASSERT_EQ(fModule->Connect(fModule->OutName(), "Melvanta:midi_in"), 0);
		ASSERT_TRUE(Patched());
	}

	DummyJackServer fServer;
	std::unique_ptr<AppDriver> fDriver;
	std::unique_ptr<JackCapture> fCapture;
	std::unique_ptr<JackMidiPeer> fModule;
};

}  // namespace

TEST_F(JackPatchProgramX11, AHandMadePatchComesBackAfterARestartWhenTheClientsStartLater)
{
	AppWindow window = fDriver->StartEditor({}, kTitle);
	ASSERT_TRUE(window) << fDriver->StandardError();
	ASSERT_NO_FATAL_FAILURE(StartClients());
	ASSERT_NO_FATAL_FAILURE(Patch());
	// Kept once the change has settled; then the program quits.
	usleep(1000000);
	fDriver->RequestClose(window);
	ASSERT_TRUE(fDriver->WaitForExit(20000)) << fDriver->StandardError();
	EXPECT_EQ(fDriver->ExitStatus(), 0);
	StopClients();

	window = fDriver->StartEditor({}, kTitle);
	ASSERT_TRUE(window) << fDriver->StandardError();
	ASSERT_NO_FATAL_FAILURE(StartClients());
	EXPECT_TRUE(WaitUntil([&] { return Patched(); }, 5000)) << fDriver->StandardError();
	fDriver->RequestClose(window);
	ASSERT_TRUE(fDriver->WaitForExit(20000)) << fDriver->StandardError();
	StopClients();
}

TEST_F(JackPatchProgramX11, TheProgramComesBackWithItsPatchWhenTheServerDoes)
{
	AppWindow window = fDriver->StartEditor({}, kTitle);
	ASSERT_TRUE(window) << fDriver->StandardError();
	ASSERT_NO_FATAL_FAILURE(StartClients());
	ASSERT_NO_FATAL_FAILURE(Patch());
	usleep(1000000);

	// The server stops under the program and starts again; the clients come back with it.
	StopClients();
	fServer.Stop();
	usleep(1500000);
	ASSERT_TRUE(fDriver->IsRunning()) << fDriver->StandardError();
	const std::string server = fServer.Name();
	ASSERT_TRUE(fServer.Start(server, 256));
	ASSERT_NO_FATAL_FAILURE(StartClients());
	EXPECT_TRUE(WaitUntil([&] { return Connected("Melvanta:out_1", "PatchCapture:in_1"); }, 2000))
		<< fDriver->StandardError();
	ASSERT_TRUE(fDriver->IsRunning()) << fDriver->StandardError();
	fDriver->RequestClose(window);
	ASSERT_TRUE(fDriver->WaitForExit(20000)) << fDriver->StandardError();
	StopClients();
}
