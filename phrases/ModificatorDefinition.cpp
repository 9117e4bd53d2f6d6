// The shared definition of a Modificator and its reference count.
#include "ModificatorDefinition.h"

#include <cstring>

// Holds a name, a description and a parameter array that several holders share through an atomic
// count, and deletes itself when the last reference goes. Parameters are stored only up to the
// highest slot edited, so ParamAt gives null beyond that while EditParam grows the array.
ModificatorDefinition::ModificatorDefinition() : fReferences(1), fParamCount(0)
{
	fName[0] = '\0';
	fDescription[0] = '\0';
}

ModificatorDefinition::ModificatorDefinition(const ModificatorDefinition& source, bool withParams) :
	fReferences(1),
	fParamCount(0)
{
	memcpy(fName, source.fName, sizeof(fName));
	memcpy(fDescription, source.fDescription, sizeof(fDescription));
	if (withParams && source.fParamCount > 0) {
		fParams = std::make_unique<ModificatorParam[]>((size_t)source.fParamCount);
		memcpy(fParams.get(), source.fParams.get(),
			sizeof(ModificatorParam) * (size_t)source.fParamCount);
		fParamCount = source.fParamCount;
	}
}

void ModificatorDefinition::AcquireReference() const
{
	fReferences.fetch_add(1, std::memory_order_relaxed);
}

void ModificatorDefinition::ReleaseReference() const
{
	// fetch_sub returns the count before subtracting, so 1 means the last reference;
	// acquire-release ordering makes other holders' earlier writes visible before the delete.
	if (fReferences.fetch_sub(1, std::memory_order_acq_rel) == 1)
		delete this;
}

bool ModificatorDefinition::IsShared() const
{
	return fReferences.load(std::memory_order_acquire) > 1;
}

const ModificatorParam* ModificatorDefinition::ParamAt(int32 param) const
{
	if (param < 0 || param >= fParamCount)
		return nullptr;
	return &fParams[(size_t)param];
}

ModificatorParam* ModificatorDefinition::EditParam(int32 param)
{
	if (param < 0 || param >= kModificatorMaxParams)
		return nullptr;
	// With 3 stored, editing slot 5 allocates 6 and leaves slots 3 to 5 zeroed. Growth invalidates
	// pointers returned earlier by ParamAt or EditParam.
	if (param >= fParamCount) {
		int32 count = param + 1;
		// make_unique value-initialises, so the new parameters start zeroed.
		std::unique_ptr<ModificatorParam[]> grown =
			std::make_unique<ModificatorParam[]>((size_t)count);
		if (fParamCount > 0) {
			memcpy(grown.get(), fParams.get(), sizeof(ModificatorParam) * (size_t)fParamCount);
		}
		fParams = std::move(grown);
		fParamCount = count;
	}
	return &fParams[(size_t)param];
}

void ModificatorDefinition::ClearParams()
{
	fParams.reset();
	fParamCount = 0;
}
