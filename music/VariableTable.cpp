// The {variable} table and its template expansion.
#include "VariableTable.h"

#include <cstring>

#include "framework/PStringUtils.h"

// Name and value pairs sit in a fixed array, of which the first fCount entries are in use. Set
// overwrites or appends, and Expand copies a template while fetching braced names through Lookup.
// Lookup hands out a pointer into the entry itself, so a later Set of that name changes the text
// behind it.
VariableTable gVariableTable;

namespace {

// The longest braced name Expand looks up; a longer one is copied as it stands.
constexpr size_t kMaxBracedName = 127;

}  // namespace

VariableTable::VariableTable() : fCount(0)
{
	memset(fEntries, 0, sizeof(fEntries));
}

status_t VariableTable::Set(const char* name, const char* value)
{
	if (name == nullptr)
		return -1;
	for (int32 i = 0; i < fCount; i++) {
		if (strcmp(fEntries[i].fName, name) == 0) {
			StrCopy(fEntries[i].fValue, value);
			return 0;
		}
	}
	// Known names have returned above, so a full table still takes new values for them.
	if (fCount >= kMaxVariables)
		return -1;
	StrCopy(fEntries[fCount].fName, name);
	StrCopy(fEntries[fCount].fValue, value);
	fCount++;
	return 0;
}

const char* VariableTable::Lookup(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (int32 i = 0; i < fCount; i++) {
		if (strcmp(fEntries[i].fName, name) == 0)
			return fEntries[i].fValue;
	}
	return nullptr;
}

void VariableTable::Expand(const char* templ, char* out, size_t outSize) const
{
	if (out == nullptr || outSize == 0)
		return;
	size_t used = 0;
	auto put = [&](const char* text, size_t length) {
		// Keeps one byte back for the terminator: outSize 4 takes three characters.
		for (size_t i = 0; i < length && used + 1 < outSize; i++)
			out[used++] = text[i];
	};
	for (const char* p = templ != nullptr ? templ : ""; *p != '\0'; p++) {
		if (*p == '{') {
			const char* close = strchr(p + 1, '}');
			size_t length = close != nullptr ? (size_t)(close - p - 1) : 0;
			if (close != nullptr && length <= kMaxBracedName) {
				char name[kMaxBracedName + 1];
				memcpy(name, p + 1, length);
				name[length] = '\0';
				const char* value = Lookup(name);
				if (value != nullptr) {
					put(value, strlen(value));
					// The loop's p++ then steps past the brace; the inserted value is not expanded
					// again.
					p = close;
					continue;
				}
			}
		}
		// After an unknown name just the '{' is copied and scanning goes on inside it, so
		// "{a{key}" still expands {key}.
		put(p, 1);
	}
	out[used] = '\0';
}
