// The user-interface start-up hook that the program entry calls after the framework's.
#include "UIInit.h"

int32 UIInit()
{
	// Windows open their own native connection when they are created: nothing to prepare here.
	return 0;
}
