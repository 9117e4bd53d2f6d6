// Finding plug-in libraries in folders and probing each in a child process, so that one that
// crashes while it loads or opens is reported and the scan goes on.
#include "VstHost.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/PFile.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/InstrumentDB.h"
#include "platform/PlatFile.h"
#include "platform/PlatProcess.h"
#include "platform/PlatTime.h"
#include "playback/VstInstance.h"
#include "playback/VstInstrumentFile.h"

extern char** environ;

namespace {

constexpr const char* kPluginSuffix = ".so";
// The descriptor a probe child writes its report to.
constexpr int kProbeReport = 3;

bool _HasPluginSuffix(const char* name)
{
	size_t length = strlen(name);
	size_t suffix = strlen(kPluginSuffix);
	return length > suffix && strcmp(name + length - suffix, kPluginSuffix) == 0;
}

// The folder as the program keeps it: without a closing '/'.
std::string _ProgramPath(const char* systemPath)
{
	std::string path(systemPath);
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	return path;
}

// How often a probe's wait looks at its cancel flag.
constexpr int64_t kCancelPollMs = 50;
constexpr const char* kProbeProgramName = "melvanta-vst-probe";

std::atomic<int32> sProbes{0};
std::mutex sProbeProgramLock;
std::string sProbeProgram;
bool sProbeProgramSet = false;

bool _ReadAll(int fd, void* buffer, size_t size, int64_t deadline, const std::atomic<bool>* cancel)
{
	uint8* bytes = static_cast<uint8*>(buffer);
	size_t done = 0;
	while (done < size) {
		if (cancel != nullptr && cancel->load())
			return false;
		int64_t left = (deadline - PlatMonotonicMicroseconds()) / 1000;
		if (left <= 0)
			return false;
		struct pollfd poller = {fd, POLLIN, 0};
		int ready = poll(&poller, 1, (int)(left < kCancelPollMs ? left : kCancelPollMs));
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready == 0)
			continue;
		if (ready < 0)
			return false;
		ssize_t got = read(fd, bytes + done, size - done);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return false;
		done += (size_t)got;
	}
	return true;
}

// Starts the probe program with the report on kProbeReport and no other descriptor of the
// parent's. The child shares the parent's memory until the program runs (no copy of the memory
// map, which would hold up the audio thread's next page meanwhile). Its process ID, or -1.
pid_t _StartProbeProgram(const char* program, char* const* arguments, int report)
{
	// A report on kProbeReport itself is moved first: the child's copy onto it must not be
	// close-on-exec.
	if (report == kProbeReport) {
		const int moved = fcntl(report, F_DUPFD_CLOEXEC, kProbeReport + 1);
		close(report);
		if (moved < 0)
			return -1;
		report = moved;
	}
	posix_spawn_file_actions_t actions;
	if (posix_spawn_file_actions_init(&actions) != 0) {
		close(report);
		return -1;
	}
	int result = posix_spawn_file_actions_adddup2(&actions, report, kProbeReport);
	if (result == 0)
		result = posix_spawn_file_actions_addclosefrom_np(&actions, kProbeReport + 1);
	pid_t child = -1;
	if (result == 0)
		result = posix_spawn(&child, program, &actions, nullptr, arguments, environ);
	posix_spawn_file_actions_destroy(&actions);
	close(report);
	return result == 0 ? child : -1;
}

int32 _AwaitProbe(pid_t child, int report, VstProbeResult* result, const std::atomic<bool>* cancel);

}  // namespace

void VstHost::FindPluginFiles(const char* folder, int32 depth, PList* paths)
{
	if (folder == nullptr || folder[0] == '\0' || paths == nullptr)
		return;
	PFile directory(folder, P_FILE_READ);
	if (directory.InitCheck() != P_OK || !directory.IsDirectory())
		return;
	// In the order of their names, whatever order the file system keeps: the menus list the
	// instruments as the scan found them.
	std::vector<std::pair<std::string, bool>> entries;
	char name[P_FILE_NAME_SIZE];
	bool isFolder = false;
	for (status_t status = directory.GetFirstEntry(name, "*", &isFolder); status == P_OK;
		 status = directory.GetNextEntry(name, &isFolder))
		entries.emplace_back(name, isFolder);
	std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
		const int order = strcasecmp(a.first.c_str(), b.first.c_str());
		return order != 0 ? order < 0 : a.first < b.first;
	});
	for (const auto& [entry, folderEntry] : entries) {
		std::string path(folder);
		path += '/';
		path += entry;
		if (path.size() > (size_t)kVstScanPathLength)
			continue;
		if (folderEntry) {
			if (entry[0] != '.' && depth > 0)
				FindPluginFiles(path.c_str(), depth - 1, paths);
			continue;
		}
		// Only regular files are opened: not devices, pipes or sockets named like a plug-in.
		if (!_HasPluginSuffix(entry.c_str())
			|| PlatEntryKindOf(PlatToSystemPath(path.c_str()).c_str()) != kPlatFileEntry)
			continue;
		paths->AddItem(strdup(path.c_str()));
	}
}

void VstHost::ScanDirectory(const char* folder, int32 depth)
{
	PList found;
	FindPluginFiles(folder, depth, &found);
	for (int32 i = 0; i < found.CountItems(); i++) {
		fScanList.AddItem(found.ItemAt(i));
		fScanStatus.AddItem(reinterpret_cast<void*>((intptr_t)kVstStatusMissing));
	}
}

void VstHost::ClearPluginList()
{
	for (int32 i = 0; i < fScanList.CountItems(); i++)
		free(fScanList.ItemAt(i));
	fScanList.MakeEmpty();
	fScanStatus.MakeEmpty();
}

const char* VstHost::PluginPathAt(int32 index) const
{
	return static_cast<const char*>(fScanList.ItemAt(index));
}

int32 VstHost::ScanStatusAt(int32 index) const
{
	if (index < 0 || index >= fScanStatus.CountItems())
		return kVstStatusMissing;
	return (int32) reinterpret_cast<intptr_t>(fScanStatus.ItemAt(index));
}

static void _AppendPathList(const char* list, PList* folders)
{
	if (list == nullptr)
		return;
	std::string entries(list);
	size_t start = 0;
	while (start <= entries.size()) {
		size_t end = entries.find(':', start);
		if (end == std::string::npos)
			end = entries.size();
		std::string entry = entries.substr(start, end - start);
		if (!entry.empty() && entry[0] == '/')
			folders->AddItem(strdup(_ProgramPath(entry.c_str()).c_str()));
		start = end + 1;
	}
}

void VstHost::DefaultFolders(PList* folders)
{
	if (folders == nullptr)
		return;
	// A user who names the folders gets those only.
	_AppendPathList(getenv("VST_PATH"), folders);
	_AppendPathList(getenv("LXVST_PATH"), folders);
	if (folders->CountItems() > 0)
		return;
	const char* home = getenv("HOME");
	if (home != nullptr && home[0] == '/') {
		for (const char* own : {"/.vst", "/.lxvst"})
			folders->AddItem(strdup(_ProgramPath((std::string(home) + own).c_str()).c_str()));
	}
	for (const char* system :
		{"/usr/lib/vst", "/usr/lib/lxvst", "/usr/local/lib/vst", "/usr/local/lib/lxvst"})
		folders->AddItem(strdup(_ProgramPath(system).c_str()));
	// Systems that keep 64-bit libraries apart have these; most have none.
	for (const char* system :
		{"/usr/lib64/vst", "/usr/lib64/lxvst", "/usr/local/lib64/vst", "/usr/local/lib64/lxvst"}) {
		if (PlatEntryKindOf(system) == kPlatDirectoryEntry)
			folders->AddItem(strdup(_ProgramPath(system).c_str()));
	}
}

void VstHost::FindDefaultVSTFolder(char* folder, size_t size)
{
	if (folder == nullptr || size == 0)
		return;
	folder[0] = '\0';
	PList folders;
	DefaultFolders(&folders);
	for (int32 i = 0; i < folders.CountItems(); i++) {
		const char* candidate = static_cast<const char*>(folders.ItemAt(i));
		if (folder[0] == '\0'
			&& PlatEntryKindOf(PlatToSystemPath(candidate).c_str()) == kPlatDirectoryEntry)
			StrCopy(folder, candidate, size);
		free(folders.ItemAt(i));
	}
}

int32 VstHost::ScanAndRegister(const PList* userFolders, PMessage* settings, bool withDefaults)
{
	ClearPluginList();
	PList folders;
	if (withDefaults)
		DefaultFolders(&folders);
	if (userFolders != nullptr) {
		for (int32 i = 0; i < userFolders->CountItems(); i++) {
			const char* folder = static_cast<const char*>(userFolders->ItemAt(i));
			if (folder != nullptr && folder[0] != '\0')
				folders.AddItem(strdup(folder));
		}
	}
	for (int32 i = 0; i < folders.CountItems(); i++) {
		const char* folder = static_cast<const char*>(folders.ItemAt(i));
		// A folder reached twice (through $VST_PATH and by default) is scanned once.
		bool seen = false;
		for (int32 j = 0; j < i && !seen; j++)
			seen = strcmp(static_cast<const char*>(folders.ItemAt(j)), folder) == 0;
		if (!seen)
			ScanDirectory(folder, kVstScanDepth);
	}
	for (int32 i = 0; i < folders.CountItems(); i++)
		free(folders.ItemAt(i));

	int32 added = 0;
	for (int32 i = 0; i < fScanList.CountItems(); i++) {
		const char* path = PluginPathAt(i);
		if (FindPlugin(path) >= 0) {
			fScanStatus.RemoveItemAt(i);
			fScanStatus.AddItemAt(reinterpret_cast<void*>((intptr_t)kVstStatusLoaded), i);
			continue;
		}
		VstProbeResult probe;
		int32 status = ProbeInChild(path, &probe);
		fScanStatus.RemoveItemAt(i);
		fScanStatus.AddItemAt(reinterpret_cast<void*>((intptr_t)status), i);
		if (status == kVstStatusLoaded && probe.isInstrument
			&& _AddPlugin(path, nullptr, nullptr, nullptr, true))
			added++;
	}
	if (settings != nullptr) {
		settings->MakeEmpty();
		SavePluginList(settings);
	}
	return added;
}

int32 VstHost::CountProbes()
{
	return sProbes.load();
}

void VstHost::SetProbeProgram(const char* path)
{
	std::lock_guard<std::mutex> hold(sProbeProgramLock);
	sProbeProgram = path != nullptr ? path : "";
	sProbeProgramSet = true;
}

std::string VstHost::ProbeProgram()
{
	std::lock_guard<std::mutex> hold(sProbeProgramLock);
	if (!sProbeProgramSet) {
		// Beside the running program, as the build and an installation place it.
		const std::string self = PlatExecutablePath();
		const size_t slash = self.rfind('/');
		if (slash != std::string::npos) {
			const std::string beside = self.substr(0, slash + 1) + kProbeProgramName;
			if (access(beside.c_str(), X_OK) == 0)
				sProbeProgram = beside;
		}
		sProbeProgramSet = true;
	}
	return sProbeProgram;
}

// The probe's process ends with it: the instance is left to the process, never closed.
// NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
void VstHost::ProbeHere(const char* path, const char* instrumentFolder, VstProbeResult* found)
{
	memset(found, 0, sizeof(*found));
	VstInstance* instance = new VstInstance(path, kVstLoadInstrument | kVstLoadNoEditor);
	found->status = instance->Status();
	if (found->status != kVstStatusLoaded)
		return;
	found->uniqueID = instance->UniqueID();
	found->programs = instance->CountPrograms();
	found->isInstrument = instance->IsLoadedInstrument();
	found->usesMidiProgramNames = instance->UsesMidiProgramNames();
	StrCopy(found->effectName, instance->EffectName());
	StrCopy(found->vendor, instance->Vendor());
	StrCopy(found->product, instance->Product());
	_FillInfo(instance, &found->presets, found->info, sizeof(found->info));
	if (found->isInstrument && instrumentFolder != nullptr && instrumentFolder[0] != '\0')
		found->wroteInstrumentFile =
			WriteVstInstrumentFileIn(instrumentFolder, path, instance, false, nullptr, nullptr)
			== P_OK;
}
// NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

int32 VstHost::ProbeInChild(const char* path, VstProbeResult* result, uint32 flags,
	const std::atomic<bool>* cancel)
{
	if (path == nullptr || result == nullptr)
		return kVstStatusMissing;
	memset(result, 0, sizeof(*result));
	result->status = kVstStatusCrashed;
	// Everything the child needs is made before it is: after the fork only it runs.
	const std::string folder = (flags & kVstProbeWriteInstrumentFile) != 0
			&& gInstrumentDB != nullptr && gInstrumentDB->GetFolder() != nullptr
		? gInstrumentDB->GetFolder()
		: "";
	const std::string program = ProbeProgram();
	std::string argument0 = kProbeProgramName;
	std::string argument1 = path;
	std::string argument2 = folder.empty() ? "-" : folder;
	char* arguments[] = {argument0.data(), argument1.data(), argument2.data(), nullptr};
	int pipes[2];
	// Close-on-exec, so that no child another thread starts meanwhile keeps the report open.
	if (pipe2(pipes, O_CLOEXEC) != 0)
		return kVstStatusMissing;
	sProbes.fetch_add(1);
	// The child keeps the standard descriptors and the report, nothing of the parent's (a sound
	// server waits on every client connection that stays open, even in a child that never uses
	// it). With the probe program it starts afresh: a process forked from one of many threads
	// holds the locks the other threads held at that moment, and a plug-in that takes one of
	// them there would wait for ever. The report's write end is the child's alone from here.
	if (!program.empty()) {
		const pid_t started = _StartProbeProgram(program.c_str(), arguments, pipes[1]);
		if (started < 0) {
			close(pipes[0]);
			return kVstStatusCrashed;
		}
		return _AwaitProbe(started, pipes[0], result, cancel);
	}
	pid_t child = fork();
	if (child < 0) {
		close(pipes[0]);
		close(pipes[1]);
		return kVstStatusMissing;
	}
	if (child == 0) {
		// Without the probe program the child probes itself and ends without running the
		// parent's exit handlers. The report made close-on-exec stays open in it.
		if (pipes[1] != kProbeReport && dup2(pipes[1], kProbeReport) != kProbeReport)
			_exit(1);
		PlatCloseDescriptorsFrom(kProbeReport + 1);
		VstProbeResult found;
		ProbeHere(path, folder.c_str(), &found);
		ssize_t written = write(kProbeReport, &found, sizeof(found));
		_exit(written == (ssize_t)sizeof(found) ? 0 : 1);
	}
	close(pipes[1]);
	return _AwaitProbe(child, pipes[0], result, cancel);
}

namespace {

// The child's report read to the deadline from the read end, which it closes; a child that
// misses it is killed. The child is reaped.
int32 _AwaitProbe(pid_t child, int report, VstProbeResult* result, const std::atomic<bool>* cancel)
{
	VstProbeResult found;
	bool complete = _ReadAll(report, &found, sizeof(found),
		PlatMonotonicMicroseconds() + (int64_t)kVstProbeTimeoutMs * 1000, cancel);
	close(report);
	if (!complete)
		kill(child, SIGKILL);
	int childStatus = 0;
	while (waitpid(child, &childStatus, 0) < 0 && errno == EINTR) {
	}
	if (!complete)
		return kVstStatusCrashed;
	found.effectName[sizeof(found.effectName) - 1] = '\0';
	found.vendor[sizeof(found.vendor) - 1] = '\0';
	found.product[sizeof(found.product) - 1] = '\0';
	found.info[sizeof(found.info) - 1] = '\0';
	*result = found;
	return found.status;
}

}  // namespace
