// Child processes with only the descriptors they need.
#include "PlatProcess.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PlatThread.h"

extern char** environ;

namespace {

void* _Reap(void* argument)
{
	pid_t pid = (pid_t)(intptr_t)argument;
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	return nullptr;
}

}  // namespace

int PlatSpawnDetached(const char* const* argv, pid_t* pid)
{
	if (argv == nullptr || argv[0] == nullptr)
		return -1;
	posix_spawn_file_actions_t actions;
	if (posix_spawn_file_actions_init(&actions) != 0)
		return -1;
	pid_t child = 0;
	int result = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
	if (result == 0)
		result = posix_spawnp(&child, argv[0], &actions, nullptr, const_cast<char* const*>(argv),
			environ);
	posix_spawn_file_actions_destroy(&actions);
	if (result != 0)
		return -1;
	if (pid != nullptr)
		*pid = child;
	// The child (an opener hands its address on and ends soon) is reaped on a thread of its own.
	pthread_t reaper;
	if (PlatThreadCreate(_Reap, (void*)(intptr_t)child, &reaper))
		PlatThreadDetach(reaper);
	return 0;
}

void PlatCloseDescriptorsFrom(int lowest)
{
	closefrom(lowest);
}

void PlatMarkDescriptorsCloseOnExec()
{
	DIR* folder = opendir("/proc/self/fd");
	if (folder == nullptr)
		return;
	int own = dirfd(folder);
	while (dirent* entry = readdir(folder)) {
		char* end = nullptr;
		long fd = strtol(entry->d_name, &end, 10);
		if (end == entry->d_name || *end != '\0' || fd < 3 || fd == own)
			continue;
		int flags = fcntl((int)fd, F_GETFD);
		if (flags >= 0 && (flags & FD_CLOEXEC) == 0)
			(void)fcntl((int)fd, F_SETFD, flags | FD_CLOEXEC);
	}
	closedir(folder);
}

void PlatNameAbsentSessionBus()
{
	const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
	if (address != nullptr && address[0] != '\0')
		return;
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	struct stat bus;
	if (runtime != nullptr && runtime[0] == '/'
		&& stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode))
		return;
	// A socket path that cannot be there: a connection to it fails at once. The program calls
	// this first in main, before any thread of its own runs.
	// NOLINTNEXTLINE(concurrency-mt-unsafe)
	(void)setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/melvanta-no-session-bus", 1);
}
