// The application start: what the application does with the command line and the start signal.
#include "App.h"

#include <sys/stat.h>

#include "framework/PApplication.h"
#include "framework/PEntry.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "platform/PlatUserFolder.h"

int32 App::Run(PApplication* app)
{
	if (app == nullptr)
		return P_BAD_VALUE;
	StrCopy(app->Signature(), kAppSignature, P_APP_SIGNATURE_SIZE);
	// Registered after the application's own catch-all, so it is asked first.
	app->AddHandler(P_ANY_WHAT, App::MessageReceived, app);
	app->Run();
	return 0;
}

bool App::MessageReceived(void* cookie, PMessage* message)
{
	PApplication* app = static_cast<PApplication*>(cookie);
	if (app == nullptr || message == nullptr)
		return false;
	switch (message->what) {
		case P_ARGV_RECEIVED:
			return true;
		case P_READY_TO_RUN:
			SetupDirectories(app);
			// Nothing beyond the folders starts yet: the run ends here, cleanly.
			(void)app->PostWhat(P_QUIT_REQUESTED);
			return true;
		default:
			return false;
	}
}

void App::GetUserFolder(char* path, size_t size)
{
	if (path == nullptr || size == 0)
		return;
	StrCopy(path, PlatUserDataFolder().c_str(), size);
}

void App::SetupDirectories(PApplication* app)
{
	char folder[P_APP_PATH_SIZE];
	GetUserFolder(folder, sizeof(folder));
	if (folder[0] == '\0')
		return;
	struct stat info;
	if (stat(folder, &info) == 0 && S_ISDIR(info.st_mode))
		StrCopy(app->Directory(), folder, P_APP_PATH_SIZE);
}
