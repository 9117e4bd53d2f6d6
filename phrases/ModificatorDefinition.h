// What a define function gives a Modificator and every copy of it shares: the name, the
// description and the parameter definitions (keys, labels, texts, formats, kinds, styles, limits
// and captions). One is made per define call and never changes while shared; a copy that must
// change it (a renamed parameter, a definition made anew) takes a copy of its own first.
#pragma once

#include <atomic>

#include "framework/PTypes.h"

#include "ModificatorParam.h"

constexpr int32 kModificatorMaxParams = 20;
constexpr int32 kModificatorNameSize = 64;
constexpr int32 kModificatorDescriptionSize = 256;

class ModificatorDefinition {
public:
	// Empty name and description, every parameter zeroed; one reference, the caller's.
	ModificatorDefinition();
	// A copy of source with one reference, the caller's.
	explicit ModificatorDefinition(const ModificatorDefinition& source);
	ModificatorDefinition& operator=(const ModificatorDefinition&) = delete;

	// References may be taken and dropped from any thread.
	void AcquireReference() const;
	// Deletes the definition with the last reference.
	void ReleaseReference() const;
	bool IsShared() const;

	char fName[kModificatorNameSize];
	char fDescription[kModificatorDescriptionSize];
	// The flags, seed, ranges and lane height in here are the defaults the definition gave;
	// each Modificator keeps its own in its parameter states.
	ModificatorParam fParams[kModificatorMaxParams];

private:
	~ModificatorDefinition() = default;

	mutable std::atomic<int32> fReferences;
};
