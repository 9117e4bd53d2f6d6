// The process entry of Melvanta: the X display it draws on, the toolkit, then the program.
#include <cstdio>
#include <cstdlib>

#include "framework/PEntry.h"
#include "platform/PlatEditorWindow.h"
#include "platform/PlatProcess.h"
#include "platform/PlatWindow.h"
#include "platform/PlatWindowX11.h"
#include "playback/MidiDevices.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIInit.h"
#include "ui/core/UIToolkitServices.h"

#include "App.h"

namespace {

// UIControlsInit runs only after UIInit has returned 0; otherwise the first status is passed on.
int32 StartToolkit()
{
	const int32 status = UIInit();
	return status != 0 ? status : UIControlsInit();
}

}  // namespace

int main(int argc, char** argv)
{
	PlatNameAbsentSessionBus();
	const char* display = getenv("DISPLAY");
	if (display == nullptr || display[0] == '\0') {
		fprintf(stderr, "melvanta: no X display to open a window on (DISPLAY is not set)\n");
		return 1;
	}
	// The size itself goes unused: the call tells whether the display answers before it is chosen
	// as the backend.
	int32_t width = 0, height = 0;
	if (!PlatX11ScreenSize(display, &width, &height)) {
		fprintf(stderr, "melvanta: the X display \"%s\" refused the connection\n", display);
		return 1;
	}
	PlatWindowSetBackend(kPlatWindowX11, display);
	PlatEditorWindow::SetDisplayName(display);
	(void)UseX11Clipboard(display);
	(void)UseX11DragOut(display);
	PEntryHooks hooks = {StartToolkit, App::Run};
	// The status is held back so that MidiDevices::EndProcess runs after the program has returned
	// and before the process exits with it.
	const int status = RunProgram(argc, argv, hooks);
	MidiDevices::EndProcess();
	return status;
}
