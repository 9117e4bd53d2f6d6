// Parsing and formatting of phrase source ids.
#include "PhraseSourceId.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kKindNames[] = {"unknown", "scale", "chord", "phrase"};
const char* const kOriginNames[] = {"unknown", "ref", "gen", "import"};
constexpr int32 kNameCount = 4;

// Index 1..3 of the first name that the text of length matches over that length; else 0.
int32 MatchName(const char* text, size_t length, const char* const* names)
{
	for (int32 i = 1; i < kNameCount; i++) {
		// The text runs on into the rest of the id, so only its first length characters are
		// compared. Index 0, "unknown", is left out of the search because 0 already means no
		// match.
		if (strncmp(text, names[i], length) == 0)
			return i;
	}
	return 0;
}

}  // namespace

namespace PhraseSourceId {

int32 Kind(const char* id)
{
	if (id == nullptr)
		return kKindUnknown;
	const char* colon = strchr(id, ':');
	if (colon == nullptr)
		return kKindUnknown;
	return MatchName(id, (size_t)(colon - id), kKindNames);
}

int32 Origin(const char* id)
{
	if (id == nullptr)
		return kOriginUnknown;
	const char* colon = strchr(id, ':');
	const char* slash = strchr(id, '/');
	// In "a/b:c" the slash comes first, and the length computed below would be negative and wrap
	// to a huge size_t.
	if (colon == nullptr || slash == nullptr || slash < colon)
		return kOriginUnknown;
	// For "chord:gen/Foo" the colon is at 5 and the slash at 9, so three characters, "gen", are
	// compared and give 2.
	return MatchName(colon + 1, (size_t)(slash - colon - 1), kOriginNames);
}

const char* Name(const char* id)
{
	if (id == nullptr)
		return nullptr;
	const char* slash = strchr(id, '/');
	// Points into id, so it lasts only as long as that text; later slashes stay in the name.
	return slash != nullptr ? slash + 1 : nullptr;
}

int32 Format(char* out, size_t size, int32 kind, int32 origin, const char* name)
{
	// Both numbers index the name tables below, so values outside 0..3 are replaced first.
	if (kind < 0 || kind >= kNameCount)
		kind = kKindUnknown;
	if (origin < 0 || origin >= kNameCount)
		origin = kOriginUnknown;
	if (out == nullptr || size == 0)
		return 0;
	return (int32)snprintf(out, size, "%s:%s/%s", kKindNames[kind], kOriginNames[origin],
		name != nullptr ? name : "");
}

}  // namespace PhraseSourceId
