// The process's one JACK client across servers: a client whose server went away is left alone
// (closing it would touch the gone server's memory) and the next server gets a client of its own.
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/PlatJackAudio.h"
#include "platform/PlatTime.h"
#include "playback/JackAsioDriver.h"

namespace {

bool JackdInstalled()
{
	const char* path = getenv("PATH");
	std::string folders = path != nullptr ? path : "";
	for (size_t start = 0; start <= folders.size();) {
		size_t end = folders.find(':', start);
		if (end == std::string::npos)
			end = folders.size();
		if (access((folders.substr(start, end - start) + "/jackd").c_str(), X_OK) == 0)
			return true;
		start = end + 1;
	}
	return false;
}

// jackd on its dummy backend under a name of this process; stopped by Stop or at the end.
class OwnJackServer {
public:
	~OwnJackServer() { Stop(); }

	// False when it did not answer within ten seconds.
	bool Start(const char* suffix)
	{
		fName = "melvanta-test-" + std::to_string(getpid()) + "-" + suffix;
		fPid = fork();
		if (fPid < 0)
			return false;
		if (fPid == 0) {
			prctl(PR_SET_PDEATHSIG, SIGTERM);
			const int null = open("/dev/null", O_WRONLY);
			if (null >= 0) {
				dup2(null, 1);
				dup2(null, 2);
			}
			setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
			execlp("jackd", "jackd", "-n", fName.c_str(), "--no-realtime", "-d", "dummy", "-r",
				"48000", "-p", "256", (char*)nullptr);
			_exit(127);
		}
		for (int32 i = 0; i < 200; i++) {
			PlatJackClient probe;
			if (probe.Open("MelvantaProbe", fName.c_str(), nullptr, nullptr, nullptr) == 0)
				return true;
			int status = 0;
			if (waitpid(fPid, &status, WNOHANG) == fPid) {
				fPid = 0;
				return false;
			}
			PlatSleepMilliseconds(50);
		}
		return false;
	}

	// The server leaves the semaphores of the clients still connected when it stops; they go
	// too.
	void Stop()
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGTERM);
		int status = 0;
		(void)waitpid(fPid, &status, 0);
		fPid = 0;
		const std::string left = "jack_sem." + std::to_string(getuid()) + "_" + fName + "_";
		if (DIR* folder = opendir("/dev/shm")) {
			while (dirent* entry = readdir(folder)) {
				if (strncmp(entry->d_name, left.c_str(), left.size()) == 0)
					(void)unlinkat(dirfd(folder), entry->d_name, 0);
			}
			closedir(folder);
		}
	}

	const char* Name() const { return fName.c_str(); }

private:
	pid_t fPid = 0;
	std::string fName;
};

// In a child process, whose shared client is its own: 0 when a client playing on a server that
// went away was left and the server that came up next got a client that answers; otherwise the
// number of the step that failed.
int32 MoveToTheNextServerAfterOneWentAway()
{
	OwnJackServer gone;
	if (!gone.Start("gone"))
		return 1;
	PlatJackClient& first = JackAsioDriver::SharedClient(gone.Name());
	if (!first.IsOpen() || first.RegisterPorts(0, 2) != 0 || first.Activate(false) != 0)
		return 2;
	gone.Stop();
	for (int32 i = 0; i < 500 && !first.IsServerGone(); i++)
		PlatSleepMilliseconds(10);
	if (!first.IsServerGone())
		return 3;

	// Another server comes up, and the process has talked to it (its start-up probe) before
	// the shared client moves there.
	OwnJackServer next;
	if (!next.Start("next"))
		return 4;
	PlatJackClient& moved = JackAsioDriver::SharedClient(next.Name());
	if (!moved.IsOpen() || moved.SampleRate() != 48000 || moved.RegisterPorts(0, 2) != 0
		|| moved.Activate(false) != 0)
		return 5;
	// A driver still holding the old client finds it closed, not joined to the new server.
	if (&moved == &first || first.IsOpen())
		return 6;
	if (&JackAsioDriver::SharedClient(next.Name()) != &moved)
		return 7;
	moved.Close();
	return 0;
}

}  // namespace

TEST(JackSharedClientDeathTest, AClientWhoseServerWentAwayIsLeftForTheNextServer)
{
	if (!JackdInstalled())
		GTEST_SKIP() << "jackd is not installed (tools/install-deps.sh installs it)";
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(exit(MoveToTheNextServerAfterOneWentAway()), testing::ExitedWithCode(0), "");
}
