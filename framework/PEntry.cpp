// The program entry: the command-line word scanner, the '_ARG' message and the start sequence.
#include "PEntry.h"

#include <cstring>

#include <unistd.h>

#include "PApplication.h"
#include "PMessage.h"
#include "PRandom.h"
#include "PStringUtils.h"

const char* ScanCommandWord(const char* text, const char** start)
{
	const char* s = text;
	const char* p = text;
	int32 doubles = 0;
	int32 singles = 0;
	while (*p != '\0') {
		char c = *p;
		if (c == ' ' && doubles == 0 && singles == 0)
			break;
		if (c == '"' || c == '\'') {
			int32& counter = c == '"' ? doubles : singles;
			if (counter > 0) {
				counter--;
				if (doubles == 0 && singles == 0)
					break;
			} else {
				counter = 1;
				if (p == s)
					s = p + 1;
			}
		}
		p++;
	}
	if (start != nullptr)
		*start = s;
	return p;
}

const char* NextCommandWord(const char* ender)
{
	const char* p = ender;
	if (*p == '\0')
		return p;
	p++;
	while (*p == ' ' || *p == '\t')
		p++;
	return p;
}

// Adds one "argv" string from the bytes [start, end).
static void AddArgWord(PMessage* message, const char* start, const char* end)
{
	size_t length = (size_t)(end - start);
	char small[256];
	char* word = length < sizeof(small) ? small : new char[length + 1];
	memcpy(word, start, length);
	word[length] = '\0';
	message->AddString("argv", word);
	if (word != small)
		delete[] word;
}

static void AddArgCount(PMessage* message)
{
	message->AddInt32("argc", message->CountNames(P_STRING_TYPE));
}

bool BuildArgMessageFromCommandLine(const char* commandLine, PMessage* message, char* firstWord,
	size_t firstWordSize)
{
	const char* line = commandLine != nullptr ? commandLine : "";
	const char* start = nullptr;
	const char* ender = ScanCommandWord(line, &start);
	if (firstWord != nullptr && firstWordSize > 0) {
		size_t length = (size_t)(ender - start);
		if (length >= firstWordSize)
			length = firstWordSize - 1;
		memcpy(firstWord, start, length);
		firstWord[length] = '\0';
	}
	if (*ender == '\0')
		return false;
	if (message == nullptr)
		return true;

	message->what = P_ARGV_RECEIVED;
	AddArgWord(message, start, ender);
	for (const char* p = NextCommandWord(ender); *p != '\0'; p = NextCommandWord(ender)) {
		ender = ScanCommandWord(p, &start);
		AddArgWord(message, start, ender);
	}
	AddArgCount(message);
	return true;
}

bool BuildArgMessageFromArgv(int argc, const char* const* argv, PMessage* message)
{
	if (argc < 2 || argv == nullptr)
		return false;
	if (message == nullptr)
		return true;
	message->what = P_ARGV_RECEIVED;
	for (int i = 0; i < argc; i++)
		message->AddString("argv", argv[i] != nullptr ? argv[i] : "");
	AddArgCount(message);
	return true;
}

int32 InitFramework()
{
	RandomSeedDefault();
	return 0;
}

void GetProgramFilePath(char* path, size_t size)
{
	if (path == nullptr || size == 0)
		return;
	path[0] = '\0';
	char buffer[P_APP_PATH_SIZE];
	ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
	if (length <= 0)
		return;
	buffer[length] = '\0';
	StrCopy(path, buffer, size);
}

int32 RunProgram(int argc, const char* const* argv, const PEntryHooks& hooks)
{
	if (InitFramework() != 0)
		return P_STARTUP_FAILED;
	if (hooks.uiInit != nullptr && hooks.uiInit() != 0)
		return P_STARTUP_FAILED;

	PApplication* app = new PApplication(P_ENTRY_SIGNATURE);

	// The running file's own path, so that the program finds its folder from wherever it was
	// started; the shell's first word only when the system does not tell.
	char programPath[P_APP_PATH_SIZE];
	GetProgramFilePath(programPath, sizeof(programPath));
	if (programPath[0] == '\0' && argc > 0 && argv != nullptr && argv[0] != nullptr)
		StrCopy(programPath, argv[0]);
	app->SetProgramPath(programPath);

	PMessage arguments;
	if (BuildArgMessageFromArgv(argc, argv, &arguments)) {
		// The first word the application sees is the program path it keeps.
		arguments.ReplaceString("argv", app->ProgramPath(), 0);
		(void)app->PostMessage(&arguments);
	}
	(void)app->PostWhat(P_READY_TO_RUN);

	int32 result = hooks.runApplication != nullptr ? hooks.runApplication(app) : app->Run();
	delete app;
	return result;
}
