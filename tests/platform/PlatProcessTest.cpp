// Children the program starts, with a real JACK client open: they hold the standard descriptors
// only, and the client's own connections are close-on-exec.
#include "platform/PlatProcess.h"

#include <map>
#include <optional>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/TempFolder.h"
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

// A session bus is named only where the process has none: an address given, or a bus socket in
// the runtime folder, stays as it is; without either (or with a mere file there) the address
// names a socket that is not there.
TEST(PlatProcessTest, AnAbsentSessionBusIsNamedAndAPresentOneKept)
{
	TempFolder withBus;
	TempFolder withFile;
	ASSERT_TRUE(withBus.IsValid() && withFile.IsValid());
	const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
	ASSERT_GE(listener, 0);
	sockaddr_un name = {};
	name.sun_family = AF_UNIX;
	const std::string socketPath = withBus / "bus";
	ASSERT_LT(socketPath.size(), sizeof(name.sun_path));
	socketPath.copy(name.sun_path, socketPath.size());
	ASSERT_EQ(bind(listener, (const sockaddr*)&name, sizeof(name)), 0);
	withFile.WriteFile("bus", "not a socket");

	auto saved = [](const char* variable) {
		const char* value = getenv(variable);
		return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
	};
	const std::optional<std::string> address = saved("DBUS_SESSION_BUS_ADDRESS");
	const std::optional<std::string> runtime = saved("XDG_RUNTIME_DIR");
	const struct {
		const char* address;
		std::string runtime;
		const char* expected;
	} cases[] = {
		{"unix:path=/run/user/1000/bus", "", "unix:path=/run/user/1000/bus"},
		{nullptr, withBus.Path(), nullptr},
		{"", withBus.Path(), ""},
		{nullptr, withFile.Path(), "unix:path=/nonexistent/melvanta-no-session-bus"},
		{nullptr, "", "unix:path=/nonexistent/melvanta-no-session-bus"},
		{"", "relative/folder", "unix:path=/nonexistent/melvanta-no-session-bus"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(
			std::string(c.address != nullptr ? c.address : "(unset)") + " in " + c.runtime);
		if (c.address != nullptr)
			setenv("DBUS_SESSION_BUS_ADDRESS", c.address, 1);
		else
			unsetenv("DBUS_SESSION_BUS_ADDRESS");
		if (!c.runtime.empty())
			setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
		else
			unsetenv("XDG_RUNTIME_DIR");
		PlatNameAbsentSessionBus();
		const char* now = getenv("DBUS_SESSION_BUS_ADDRESS");
		if (c.expected == nullptr)
			EXPECT_EQ(now, nullptr);
		else
			EXPECT_STREQ(now, c.expected);
	}
	close(listener);
	for (const auto& [variable, value] :
		{std::pair("DBUS_SESSION_BUS_ADDRESS", address), std::pair("XDG_RUNTIME_DIR", runtime)}) {
		if (value)
			setenv(variable, value->c_str(), 1);
		else
			unsetenv(variable);
	}
}
