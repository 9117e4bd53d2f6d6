// The pictures of the song view's header column, as image blocks with an 18-byte TGA-style
// header that the view wraps in place (PBitmap::SetFromTGA).
#pragma once

#include "framework/PTypes.h"

// The block of a HeaderIcon (16 x 16, 32 bits with alpha), made on the first call from any
// thread and kept for the program; null for an index outside.
const void* HeaderIconImage(int32 icon);
