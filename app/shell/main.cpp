// The process entry of Melvanta.
#include "framework/PEntry.h"
#include "ui/core/UIInit.h"

#include "App.h"

int main(int argc, char** argv)
{
	PEntryHooks hooks = {UIInit, App::Run};
	return RunProgram(argc, argv, hooks);
}
