// What the kernel tells of the process's threads (/proc/self/task), for tests that must know a
// thread went through its loop or fell asleep: the events that prove something did not happen.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "framework/PTypes.h"

namespace threadprobe {

// The kernel's id of the calling thread.
inline pid_t CurrentThread()
{
	return (pid_t)syscall(SYS_gettid);
}

// The first line of /proc/self/task/<thread>/<entry>, empty when the thread is gone.
inline std::string TaskLine(pid_t thread, const char* entry, const char* prefix = nullptr)
{
	const std::string path = "/proc/self/task/" + std::to_string(thread) + "/" + std::string(entry);
	std::string found;
	if (FILE* file = fopen(path.c_str(), "r")) {
		char line[512];
		while (found.empty() && fgets(line, sizeof(line), file) != nullptr) {
			if (prefix == nullptr || strncmp(line, prefix, strlen(prefix)) == 0)
				found = line + (prefix != nullptr ? strlen(prefix) : 0);
		}
		fclose(file);
	}
	while (!found.empty() && (found.back() == '\n' || found.back() == ' ' || found.back() == '\t'))
		found.pop_back();
	return found;
}

// The threads whose name is name (the kernel keeps its first 15 characters).
inline std::vector<pid_t> ThreadsNamed(const char* name)
{
	std::vector<pid_t> threads;
	const std::string wanted = std::string(name).substr(0, 15);
	if (DIR* dir = opendir("/proc/self/task")) {
		while (dirent* entry = readdir(dir)) {
			if (entry->d_name[0] == '.')
				continue;
			const pid_t thread = (pid_t)atoi(entry->d_name);
			if (TaskLine(thread, "comm") == wanted)
				threads.push_back(thread);
		}
		closedir(dir);
	}
	return threads;
}

// The thread's state: 'R' running, 'S' asleep in a wait, 'D' in the kernel...; 0 when gone.
inline char ThreadState(pid_t thread)
{
	const std::string state = TaskLine(thread, "status", "State:");
	for (char c : state) {
		if (c != ' ' && c != '\t')
			return c;
	}
	return 0;
}

// How many times the thread went to sleep of its own accord; -1 when it is gone.
inline int64 VoluntarySleeps(pid_t thread)
{
	const std::string count = TaskLine(thread, "status", "voluntary_ctxt_switches:");
	return count.empty() ? -1 : atoll(count.c_str());
}

}  // namespace threadprobe
