// The installed placement generator service.
#include "PlacementServices.h"

namespace {

// Keeps one borrowed pointer, which the setter overwrites without deleting the old service;
// passing null uninstalls it.
PlacementGeneratorService* sGeneratorService = nullptr;

}  // namespace

void SetPlacementGeneratorService(PlacementGeneratorService* service)
{
	sGeneratorService = service;
}

PlacementGeneratorService* GetPlacementGeneratorService()
{
	return sGeneratorService;
}
