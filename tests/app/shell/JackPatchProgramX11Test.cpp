// The real program's JACK ports as a studio's programs keep them: connected by hand to a MIDI
// client and a capture client, the patch comes back when the program starts again and the
// clients start after it; and when the server stops and starts again while the program runs,
// the program joins it again with its patch.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

std::string PicturePath(const char* leaf)
{
	return std::string(MELVANTA_BUILD_DIR) + "/" + leaf;
}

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
	// The status line (the window's last rows) as it shows the JACK device.
	const ScreenArea status{0, window.height - 24, window.width, window.height};
	ScreenPicture before;
	ASSERT_TRUE(fDriver->WaitForStill(window, status, 500, 5000, &before));

	// The server stops under the program and starts again; the clients come back with it.
	StopClients();
	fServer.Stop();
	ScreenPicture gone;
	EXPECT_TRUE(fDriver->WaitForChange(window, status, before, 3000, &gone))
		<< "the status line does not tell that the sound went";
	usleep(1500000);
	ASSERT_TRUE(fDriver->IsRunning()) << fDriver->StandardError();
	const std::string server = fServer.Name();
	ASSERT_TRUE(fServer.Start(server, 256));
	ASSERT_NO_FATAL_FAILURE(StartClients());
	// The sound and the MIDI ports, in and out, with the user's connections.
	EXPECT_TRUE(WaitUntil([&] { return Patched(); }, 2000)) << fDriver->StandardError();
	ScreenPicture back;
	EXPECT_TRUE(fDriver->WaitForPicture(
		window, [&](const ScreenPicture& picture) { return status.Same(picture, before); }, 2000,
		&back))
		<< "the status line does not show the JACK device again";
	EXPECT_TRUE(gone.WritePng(PicturePath("jack-server-gone.png")));
	EXPECT_TRUE(back.WritePng(PicturePath("jack-server-back.png")));

	// A note played into the program's MIDI input plays its preview instrument: out of the
	// MIDI output when that plays to MIDI, else heard at out_1. The new client carries both.
	const size_t received = fModule->CountReceived();
	const int64 heardFrom = fCapture->Frames();
	const uint32_t at = fModule->Now() + 2 * fModule->Period();
	fModule->SendAt(0x90 | 60u << 8 | 100u << 16, at);
	fModule->SendAt(0x80 | 60u << 8, at + (uint32_t)(kRate / 10));
	bool cameOut = false;
	bool heard = false;
	EXPECT_TRUE(WaitUntil(
		[&] {
			const std::vector<JackMidiPeer::Event> events = fModule->Received();
			for (size_t i = received; i < events.size(); i++)
				cameOut = cameOut || (events[i].message & 0xF0) == 0x90;
			heard = fCapture->FirstSoundAfter(heardFrom) >= 0;
			return cameOut || heard;
		},
		2000))
		<< "the note played in was neither heard nor sent out";
	printf("the note played in: %s\n", cameOut ? "sent out at midi_out" : "heard at out_1");
	ASSERT_TRUE(fDriver->IsRunning()) << fDriver->StandardError();
	fDriver->RequestClose(window);
	ASSERT_TRUE(fDriver->WaitForExit(20000)) << fDriver->StandardError();
	StopClients();
}
