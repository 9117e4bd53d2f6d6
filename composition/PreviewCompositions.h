// Helpers of the preview compositions that callers use on their own.
#pragma once

#include "framework/PTypes.h"

// The key of key's pitch class in the twelve keys from floor upward.
int32 KeyAtOrAbove(int16 key, int16 floor);
