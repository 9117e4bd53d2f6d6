// Damaged files kept aside beside where they lay, and the notes of them that the start shows the
// user.
#pragma once

#include <string>
#include <vector>

#include "PTypes.h"

// The name a damaged file is kept under: its own name with this added.
constexpr const char* kDamagedFileSuffix = ".damaged";

struct PDamagedFileNote {
	// The damaged file, as the program names it.
	std::string path;
	// Where its bytes are kept, unchanged; empty when they could not be kept.
	std::string keptAt;
};

// Keeps the file at path aside under path + ".damaged", or ".damaged2", ".damaged3" … when that
// name holds something else already; a kept file with the same bytes is used again. With move
// the file itself goes there (one that cannot be read too), else a copy that appears whole, so
// that the file stays as it was. 0 with keptAt set, or P_ERROR: the file is then where it lay,
// unchanged. Any thread.
[[nodiscard]] status_t PKeepDamagedFile(const char* path, bool move, std::string* keptAt);
// Remembers, for the user, a damaged file and where it is kept (null or empty: nowhere). A
// file noted twice is remembered once. Any thread.
void PNoteDamagedFile(const char* path, const char* keptAt);
// The notes remembered since the last call, in the order they came; they are forgotten.
std::vector<PDamagedFileNote> PTakeDamagedFileNotes();
