// Phrase source ids: texts "kind:origin/name" with the kinds scale, chord, phrase and the origins
// ref, gen, import.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

namespace PhraseSourceId {

enum {
	kKindUnknown = 0,
	kKindScale = 1,
	kKindChord = 2,
	kKindPhrase = 3,
};

enum {
	kOriginUnknown = 0,
	kOriginRef = 1,
	kOriginGen = 2,
	kOriginImport = 3,
};

// The text before the first ':' compared over its own length with the kind names; 0 when none
// matches or there is no ':'.
int32 Kind(const char* id);
// The text between the first ':' and the first '/' compared the same way with the origin names;
// 0 when none matches or a separator is missing.
int32 Origin(const char* id);
// The text after the first '/'; null when there is none.
const char* Name(const char* id);
// Writes "kind:origin/name" (unknown numbers as "unknown") into out of size bytes, always
// terminated. Returns the length of the full text.
int32 Format(char* out, size_t size, int32 kind, int32 origin, const char* name);

}  // namespace PhraseSourceId
