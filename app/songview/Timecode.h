// SMPTE timecode of the time formats: a time of hours, minutes, seconds and frames in
// milliseconds, and a time in hundredths of a second as "hh:mm:ss:ff". The frame rates are 24,
// 25, 29 (29.97 drop-frame) and 30 frames per second.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

namespace Timecode {

constexpr size_t kTextSize = 24;

// Frames count at the nominal rate (30 for 29): no drop-frame correction on this side.
int64 ToMilliseconds(int32 hours, int32 minutes, int32 seconds, int32 frames, int32 rate);
// Rate 29 numbers the frames drop-frame: two numbers are left out at the start of every minute
// but every tenth. Returns text.
char* Format(char* text, size_t size, int64 centiseconds, int32 rate);

}  // namespace Timecode
