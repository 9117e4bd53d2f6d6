// The table of named texts with which {variable} templates are expanded.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class VariableTable {
public:
	static constexpr int32 kMaxVariables = 128;
	static constexpr int32 kNameSize = 32;
	static constexpr int32 kValueSize = 128;

	VariableTable();

	// Names are compared exactly, with case. Names and values are cut to their fields; a name
	// beyond the last entry is not stored (-1).
	status_t Set(const char* name, const char* value);
	const char* Lookup(const char* name) const;
	int32 CountVariables() const { return fCount; }
	// Copies the template into out (at most outSize - 1 characters), replacing each {name} that
	// is in the table by its value; unknown names and a lone '{' are copied unchanged.
	void Expand(const char* templ, char* out, size_t outSize) const;

	template <size_t N>
	void Expand(const char* templ, char (&out)[N]) const
	{
		Expand(templ, out, N);
	}

private:
	struct Entry {
		char fName[kNameSize];
		char fValue[kValueSize];
	};

	int32 fCount;
	Entry fEntries[kMaxVariables];
};

// The program's one table for its name templates.
extern VariableTable gVariableTable;
