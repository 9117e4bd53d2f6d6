// The crash handler.
#include "CrashGuard.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include "composition/HistoryWriter.h"
#include "framework/PFile.h"
#include "platform/PlatFaultGuard.h"
#include "platform/PlatFile.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Large enough for the handler on a thread whose own stack overflowed.
constexpr size_t kAlternateStackSize = 65536;
constexpr size_t kMessageSize = 2048;
constexpr size_t kNotePathSize = 1100;
// The longest note read back: its few lines of numbers and a plug-in's name.
constexpr int32 kMostNoteBytes = 512;
// The longest plug-in name a note keeps.
constexpr size_t kMostPluginName = 200;
constexpr const char* kNoteMagic = "melvanta crash";
// How long a crash waits for the history's writer to end the write under way: 2 s.
constexpr long kWriteWaitStepNanoseconds = 10000000;
constexpr int32 kWriteWaitSteps = 200;

constexpr const char* kEditorMessage =
	"We are sorry but Melvanta crashed.\n"
	"The composition will be recovered next time you start the application.\n"
	"You can hold down the Ctrl key during start-up (or start it with --no-recovery) to skip "
	"loading the last edited composition.\n\n"
	"Please contact support so that we can fix this issue as soon as possible.\n";
// Followed by the application folder and "/SettingsV2".
constexpr const char* kEarlyMessage = "We are sorry but Melvanta crashed before opening\n"
									  "the editor window. Please contact support.\n"
									  "If all fails please remove the SettingsV2 folder in\n";

// Written once by InstallCrashHandler, before any handler can run; read by the handler only.
char sEditorMessage[kMessageSize];
char sEarlyMessage[kMessageSize];
size_t sEditorLength = 0;
size_t sEarlyLength = 0;
alignas(16) char sAlternateStack[kAlternateStackSize];
// Set by the thread that shows or closes the editor, read by a handler on any thread; lock-free,
// so the handler may read it.
std::atomic<int> sEditorOpen{0};
static_assert(std::atomic<int>::is_always_lock_free);
char sNotePath[kNotePathSize];

void WriteAll(int descriptor, const char* text, size_t length)
{
	while (length > 0) {
		const ssize_t written = write(descriptor, text, length);
		if (written <= 0)
			return;
		text += written;
		length -= (size_t)written;
	}
}

// Appends the number in decimal; signal context.
size_t AppendNumber(char* out, size_t length, size_t size, int64 value)
{
	char digits[24];
	size_t count = 0;
	const bool negative = value < 0;
	uint64 rest = negative ? (uint64)(-(value + 1)) + 1 : (uint64)value;
	do {
		digits[count++] = (char)('0' + rest % 10);
		rest /= 10;
	} while (rest > 0 && count < sizeof(digits));
	if (negative && length + 1 < size)
		out[length++] = '-';
	while (count > 0 && length + 1 < size)
		out[length++] = digits[--count];
	return length;
}

size_t AppendText(char* out, size_t length, size_t size, const char* text)
{
	while (*text != '\0' && length + 1 < size)
		out[length++] = *text++;
	return length;
}

// The note for the next start; signal context: open(2), write(2), close(2) and
// clock_gettime(2) only. A plug-in is named when its code faulted or a guarded call into it was
// running ("plugin"), else when one had failed before ("after").
void WriteNote(int signal, uintptr_t address)
{
	if (sNotePath[0] == '\0')
		return;
	struct timespec now = {};
	(void)clock_gettime(CLOCK_REALTIME, &now);
	char note[160 + kMostPluginName];
	size_t length = AppendText(note, 0, sizeof(note), kNoteMagic);
	length = AppendText(note, length, sizeof(note), "\nsignal ");
	length = AppendNumber(note, length, sizeof(note), signal);
	length = AppendText(note, length, sizeof(note), "\neditor ");
	length = AppendNumber(note, length, sizeof(note), sEditorOpen.load() != 0 ? 1 : 0);
	length = AppendText(note, length, sizeof(note), "\ntime ");
	length = AppendNumber(note, length, sizeof(note), (int64)now.tv_sec);
	length = AppendText(note, length, sizeof(note), "\n");
	const char* plugin = PlatForeignCodeAt(address);
	if (plugin == nullptr)
		plugin = PlatGuardedCallLabel();
	const char* failed = plugin == nullptr ? PlatLastFailedCallLabel() : nullptr;
	if (plugin != nullptr || failed != nullptr) {
		length = AppendText(note, length, sizeof(note), plugin != nullptr ? "plugin " : "after ");
		char name[kMostPluginName];
		size_t nameLength = 0;
		for (const char* c = plugin != nullptr ? plugin : failed;
			 *c != '\0' && nameLength + 1 < sizeof(name); c++)
			name[nameLength++] = *c == '\n' ? ' ' : *c;
		name[nameLength] = '\0';
		length = AppendText(note, length, sizeof(note), name);
		length = AppendText(note, length, sizeof(note), "\n");
	}
	const int file = open(sNotePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	if (file < 0)
		return;
	WriteAll(file, note, length);
	(void)close(file);
}

// Signal context: write(2), the note's calls, nanosleep(2), lock-free loads and raise(3) only.
void CrashHandler(int signal, siginfo_t* info, void* context)
{
	(void)info;
	WriteNote(signal, PlatFaultAddress(context));
	if (sEditorOpen.load() != 0)
		WriteAll(STDERR_FILENO, sEditorMessage, sEditorLength);
	else
		WriteAll(STDERR_FILENO, sEarlyMessage, sEarlyLength);
	// The last edit's version is written behind it on the history's own thread, which runs on
	// while this one is here: it gets a moment to end, so that the recovery finds that edit. A
	// writer that cannot go on (the fault left a lock it needs held) costs only the wait.
	const struct timespec step = {0, kWriteWaitStepNanoseconds};
	for (int32 i = 0; i < kWriteWaitSteps && HistoryWritesUnderWayElsewhere(); i++)
		(void)nanosleep(&step, nullptr);
	// The handler was reset to the default: the fault, raised again or repeated when this
	// returns, ends the process.
	raise(signal);
}

}  // namespace

void InstallCrashHandler(const char* applicationFolder)
{
	const char* folder = applicationFolder != nullptr ? applicationFolder : ".";
	int length = snprintf(sEditorMessage, sizeof(sEditorMessage), "%s", kEditorMessage);
	sEditorLength = length > 0 ? strnlen(sEditorMessage, sizeof(sEditorMessage)) : 0;
	length =
		snprintf(sEarlyMessage, sizeof(sEarlyMessage), "%s%s/SettingsV2\n", kEarlyMessage, folder);
	sEarlyLength = length > 0 ? strnlen(sEarlyMessage, sizeof(sEarlyMessage)) : 0;
	// A folder whose note path does not fit leaves no note.
	length = snprintf(sNotePath, sizeof(sNotePath), "%s/%s", folder, kCrashNoteName);
	if (length < 0 || (size_t)length >= sizeof(sNotePath))
		sNotePath[0] = '\0';

	// This thread's own alternate stack, unless one is set already (a sanitizer's, which it
	// releases itself when the thread ends).
	stack_t stack;
	memset(&stack, 0, sizeof(stack));
	if (sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE) != 0) {
		memset(&stack, 0, sizeof(stack));
		stack.ss_sp = sAlternateStack;
		stack.ss_size = sizeof(sAlternateStack);
		(void)sigaltstack(&stack, nullptr);
	}

	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_sigaction = CrashHandler;
	action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
	sigemptyset(&action.sa_mask);
	for (int signal : kSignals)
		(void)sigaction(signal, &action, nullptr);
}

void SetCrashEditorOpen(bool open)
{
	sEditorOpen.store(open ? 1 : 0);
}

// #pragma mark - the next start

namespace {

const char* SignalName(int32 signal)
{
	switch (signal) {
		case SIGSEGV:
			return "a segmentation fault (SIGSEGV)";
		case SIGBUS:
			return "a bus error (SIGBUS)";
		case SIGILL:
			return "an illegal instruction (SIGILL)";
		case SIGFPE:
			return "an arithmetic error (SIGFPE)";
		case SIGABRT:
			return "an abort (SIGABRT)";
		default:
			return nullptr;
	}
}

}  // namespace

bool TakeCrashNote(const char* applicationFolder, CrashNote* note)
{
	if (applicationFolder == nullptr || note == nullptr)
		return false;
	const std::string path = std::string(applicationFolder) + "/" + kCrashNoteName;
	const std::string system = PlatToSystemPath(path.c_str());
	if (PlatEntryKindOf(system.c_str()) != kPlatFileEntry)
		return false;
	char text[kMostNoteBytes + 1] = {};
	int32 read = 0;
	{
		PFile file(path.c_str(), P_FILE_READ);
		if (file.InitCheck() == P_OK)
			read = file.Read(text, kMostNoteBytes);
	}
	(void)PlatRemoveFile(system.c_str());
	if (read <= 0)
		return false;
	text[read] = '\0';
	// Four lines: the magic, then "signal N", "editor N" and "time N".
	const char* keys[] = {"signal ", "editor ", "time "};
	long long values[3] = {};
	const char* line = text;
	bool wellFormed =
		strncmp(line, kNoteMagic, strlen(kNoteMagic)) == 0 && line[strlen(kNoteMagic)] == '\n';
	line += wellFormed ? strlen(kNoteMagic) + 1 : 0;
	for (int32 i = 0; wellFormed && i < 3; i++) {
		wellFormed = strncmp(line, keys[i], strlen(keys[i])) == 0;
		if (!wellFormed)
			break;
		char* end = nullptr;
		errno = 0;
		values[i] = strtoll(line + strlen(keys[i]), &end, 10);
		wellFormed = errno == 0 && end != line + strlen(keys[i]) && *end == '\n';
		line = end + 1;
	}
	const int32 signal = wellFormed && values[0] >= 0 && values[0] < 256 ? (int32)values[0] : 0;
	if (!wellFormed || SignalName(signal) == nullptr)
		return false;
	const bool editor = values[1] != 0;
	const long long seconds = values[2];
	note->signal = signal;
	note->editorOpen = editor;
	note->seconds = (int64)seconds;
	note->plugin.clear();
	note->pluginFailedBefore = false;
	for (const char* key : {"plugin ", "after "}) {
		if (strncmp(line, key, strlen(key)) != 0)
			continue;
		const char* name = line + strlen(key);
		const char* end = strchr(name, '\n');
		if (end != nullptr && end > name && (size_t)(end - name) < kMostPluginName) {
			note->plugin.assign(name, (size_t)(end - name));
			note->pluginFailedBefore = key[0] == 'a';
		}
	}
	return true;
}

std::string CrashNoteMessage(const CrashNote& note, const char* applicationFolder)
{
	const time_t seconds = (time_t)note.seconds;
	struct tm local = {};
	char when[64] = "";
	if (localtime_r(&seconds, &local) != nullptr)
		(void)strftime(when, sizeof(when), " on %Y-%m-%d at %H:%M:%S", &local);
	const char* what = SignalName(note.signal);
	char first[160 + kMostPluginName];
	char plugin[kMostPluginName + 64] = "";
	if (!note.plugin.empty())
		snprintf(plugin, sizeof(plugin),
			note.pluginFailedBefore ? " after the plug-in \"%s\" had failed"
									: " in the plug-in \"%s\"",
			note.plugin.c_str());
	snprintf(first, sizeof(first), "Melvanta ended with %s%s%s.\n\n",
		what != nullptr ? what : "a fault", plugin, when);
	if (note.editorOpen)
		return std::string(first) + kEditorMessage;
	return std::string(first) + kEarlyMessage
		+ (applicationFolder != nullptr ? applicationFolder : ".") + "/SettingsV2\n";
}
