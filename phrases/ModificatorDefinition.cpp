// The shared definition of a Modificator and its reference count.
#include "ModificatorDefinition.h"

#include <cstring>

ModificatorDefinition::ModificatorDefinition() : fReferences(1)
{
	fName[0] = '\0';
	fDescription[0] = '\0';
	memset(fParams, 0, sizeof(fParams));
}

ModificatorDefinition::ModificatorDefinition(const ModificatorDefinition& source) : fReferences(1)
{
	memcpy(fName, source.fName, sizeof(fName));
	memcpy(fDescription, source.fDescription, sizeof(fDescription));
	memcpy(fParams, source.fParams, sizeof(fParams));
}

void ModificatorDefinition::AcquireReference() const
{
	fReferences.fetch_add(1, std::memory_order_relaxed);
}

void ModificatorDefinition::ReleaseReference() const
{
	if (fReferences.fetch_sub(1, std::memory_order_acq_rel) == 1)
		delete this;
}

bool ModificatorDefinition::IsShared() const
{
	return fReferences.load(std::memory_order_acquire) > 1;
}
