// The user-interface start-up hook that the program entry calls after the framework's.
#pragma once

#include "framework/PTypes.h"

// 0 on success; anything else makes the program end with a start-up failure.
int32 UIInit();
