// The installed generator and audio services.
#include "PhraseServices.h"

namespace {

// Both pointers start null. Installing another service only overwrites the pointer and deletes
// nothing, so an owner installs null before it destroys its service.
PhraseGeneratorService* sGeneratorService = nullptr;
PhraseAudioService* sAudioService = nullptr;

}  // namespace

void SetPhraseGeneratorService(PhraseGeneratorService* service)
{
	sGeneratorService = service;
}

PhraseGeneratorService* GetPhraseGeneratorService()
{
	return sGeneratorService;
}

void SetPhraseAudioService(PhraseAudioService* service)
{
	sAudioService = service;
}

PhraseAudioService* GetPhraseAudioService()
{
	return sAudioService;
}
