// Resolving structure units to the units they stand for during one render, through an index of
// the first child of each name instead of a search of the siblings for every unit.
#pragma once

#include <string_view>
#include <unordered_map>

#include "framework/PTypes.h"

class StructureUnit;

// Gives what StructureUnit::Resolve() gives. Only while active, which a render is for as long as
// it holds its track: the structure does not change under it then. Inactive, it asks the unit.
class UnitResolver {
public:
	void Begin();
	void End();

	StructureUnit* Resolve(StructureUnit* unit);

private:
	bool fActive = false;
	const StructureUnit* fParent = nullptr;
	int32 fChildCount = 0;
	// The first child of fParent of each name.
	std::unordered_map<std::string_view, StructureUnit*> fFirstByName;
};

// Keeps a resolver active for a scope.
class UnitResolverScope {
public:
	explicit UnitResolverScope(UnitResolver* resolver) : fResolver(resolver) { fResolver->Begin(); }
	~UnitResolverScope() { fResolver->End(); }

	UnitResolverScope(const UnitResolverScope&) = delete;
	UnitResolverScope& operator=(const UnitResolverScope&) = delete;

private:
	UnitResolver* fResolver;
};
