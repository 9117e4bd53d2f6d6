// The process entry of Melvanta.
#include "App.h"
#include "framework/PEntry.h"
#include "ui/core/UIInit.h"

int main(int argc, char** argv)
{
	PEntryHooks hooks = {UIInit, App::Run};
	return RunProgram(argc, argv, hooks);
}
