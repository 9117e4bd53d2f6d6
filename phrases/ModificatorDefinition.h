// What a define function gives a Modificator and every copy of it shares: the name, the
// description and the parameter definitions (keys, labels, texts, formats, kinds, styles, limits
// and captions). One is made per define call and never changes while shared; a copy that must
// change it (a renamed parameter, a definition made anew) takes a copy of its own first. It holds
// the parameters up to the last one defined, so a small processor has a small definition.
#pragma once

#include <atomic>
#include <memory>

#include "framework/PTypes.h"

#include "ModificatorParam.h"

constexpr int32 kModificatorMaxParams = 20;
constexpr int32 kModificatorNameSize = 64;
constexpr int32 kModificatorDescriptionSize = 256;

class ModificatorDefinition {
public:
	// Empty name and description, no parameters; one reference, the caller's.
	ModificatorDefinition();
	// A copy of source with one reference, the caller's; without source's parameters when
	// withParams is false.
	ModificatorDefinition(const ModificatorDefinition& source, bool withParams);
	ModificatorDefinition(const ModificatorDefinition&) = delete;
	ModificatorDefinition& operator=(const ModificatorDefinition&) = delete;

	// References may be taken and dropped from any thread.
	void AcquireReference() const;
	// Deletes the definition with the last reference.
	void ReleaseReference() const;
	bool IsShared() const;

	// Parameter param, null when none was defined at that index (index below
	// kModificatorMaxParams). The flags, seed, ranges and lane height in here are the defaults
	// the definition gave; each Modificator keeps its own in its parameter states.
	const ModificatorParam* ParamAt(int32 param) const;
	// Parameter param to fill, zeroed when it is new; the parameters grow up to it.
	ModificatorParam* EditParam(int32 param);
	// Forgets every parameter.
	void ClearParams();

	char fName[kModificatorNameSize];
	char fDescription[kModificatorDescriptionSize];

private:
	~ModificatorDefinition() = default;

	mutable std::atomic<int32> fReferences;
	// Parameters 0 .. fParamCount - 1.
	int32 fParamCount;
	std::unique_ptr<ModificatorParam[]> fParams;
};
