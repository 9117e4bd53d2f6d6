// Children the program starts, with a real JACK client open: they hold the standard descriptors
// only, and the client's own connections are close-on-exec.
#include "platform/PlatProcess.h"

#include <map>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/PlatJackAudio.h"

namespace {

// The open descriptors of a process and what each leads to ("socket:[…]", "pipe:[…]", a path).
std::map<int, std::string> Descriptors(pid_t pid)
{
	std::map<int, std::string> found;
	std::string folder = "/proc/" + std::to_string(pid) + "/fd";
	DIR* listing = opendir(folder.c_str());
	if (listing == nullptr)
		return found;
	int own = pid == getpid() ? dirfd(listing) : -1;
	while (dirent* entry = readdir(listing)) {
		if (entry->d_name[0] == '.' || atoi(entry->d_name) == own)
			continue;
		char target[512] = {};
		ssize_t length =
			readlink((folder + "/" + entry->d_name).c_str(), target, sizeof(target) - 1);
		found[atoi(entry->d_name)] = length > 0 ? std::string(target, (size_t)length) : "";
	}
	closedir(listing);
	return found;
}

}  // namespace

TEST(PlatProcessTest, AChildHoldsOnlyTheStandardDescriptorsWhileAJackClientIsOpen)
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	if (server == nullptr)
		GTEST_SKIP() << "MELVANTA_TEST_JACK_SERVER is not set (tools/test-services.sh starts one)";
	PlatJackClient client;
	ASSERT_EQ(client.Open("melvanta-descriptors", server, nullptr, nullptr, nullptr), 0)
		<< client.LastError();
	// The client's connection to the server: close-on-exec, whoever opened it.
	int sockets = 0;
	for (const auto& [fd, target] : Descriptors(getpid())) {
		if (fd < 3 || target.rfind("socket:", 0) != 0)
			continue;
		sockets++;
		EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd << " " << target;
	}
	EXPECT_GT(sockets, 0);

	const char* argv[] = {"sleep", "30", nullptr};
	pid_t child = 0;
	ASSERT_EQ(PlatSpawnDetached(argv, &child), 0);
	// The child runs "sleep" by the time the spawn returns.
	std::map<int, std::string> inherited = Descriptors(child);
	kill(child, SIGKILL);
	std::string held;
	for (const auto& [fd, target] : inherited)
		held += std::to_string(fd) + " " + target + "\n";
	EXPECT_EQ(inherited.size(), 3u) << held;
	EXPECT_EQ(inherited.count(0) + inherited.count(1) + inherited.count(2), 3u) << held;
	client.Close();

	const char* missing[] = {"melvanta-no-such-program", nullptr};
	EXPECT_EQ(PlatSpawnDetached(missing), -1);
}
