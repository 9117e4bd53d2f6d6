// The service objects through which phrases and the variation database reach this layer.
#include "GeneratorServices.h"

#include "music/ChunkStream.h"
#include "music/DatabaseRegistry.h"
#include "music/ModificatorDB.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseServices.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"

#include "PhraseDB.h"
#include "PseudoGenerators.h"
#include "VariationRegistry.h"

namespace {

class VariationService : public ModificatorService {
public:
	const char* NameOf(const Modificator* modificator) override
	{
		// A null modificator gets an empty name instead of being dereferenced.
		return modificator != nullptr ? modificator->GetName() : "";
	}

	void Delete(Modificator* modificator) override { delete modificator; }

	// The leading :: in the body selects the free function; without it the name would resolve to
	// this method and call itself forever. The other forwarding methods named like their target
	// rely on the same thing.
	void RegisterBuiltinVariations(ModificatorDB* database) override
	{
		::RegisterBuiltinVariations(database);
	}
};

class GeneratorService : public PhraseGeneratorService {
public:
	status_t CopyPhraseByName(const char* name, Phrase* phrase) override
	{
		// The database may not exist yet when a phrase asks for a copy, so that case is reported
		// as an error.
		if (gPhraseDB == nullptr)
			return P_ERROR;
		return gPhraseDB->CopyPhraseByName(name, phrase);
	}

	const Phrase* FindRhythmGenerator(const char* name) override
	{
		return gPhraseDB != nullptr ? gPhraseDB->FindRhythmGeneratorNoCase(name) : nullptr;
	}

	void DefineDummyGenerator(Modificator* modificator) override
	{
		::DefineDummyGenerator(modificator);
	}

	void DefineManualEditing(Modificator* modificator) override
	{
		::DefineManualEditing(modificator);
	}
};

class PlacementService : public PlacementGeneratorService {
public:
	// Runs the generator without a context: both the tags and the values are null.
	void ApplyDummyGenerator(Modificator* generator, PlacedPhrase* placement) override
	{
		::ApplyDummyGenerator(generator, placement, nullptr, nullptr);
	}
};

// The setters receive the addresses of these objects, so they have static storage and outlive
// every caller.
VariationService sVariationService;
GeneratorService sGeneratorService;
PlacementService sPlacementService;

}  // namespace

void InstallGeneratorServices()
{
	SetModificatorService(&sVariationService);
	SetPhraseGeneratorService(&sGeneratorService);
	SetPlacementGeneratorService(&sPlacementService);
	// Only the function is handed over; no database is created at this point.
	SetPhraseDatabaseFactory(CreatePhraseDatabase);
}

Modificator* ReadOrSkipModificatorChunk(ChunkStream* stream)
{
	if (stream == nullptr)
		return nullptr;
	char tag[4];
	int32 size;
	// Peeking leaves the stream where it is, so a chunk with a tag other than "ctrl" or "ctrp" is
	// still there for the caller to read.
	if (stream->PeekChunk(tag, &size) == nullptr
		|| !(ChunkStream::SameTag(tag, "ctrl") || ChunkStream::SameTag(tag, "ctrp")))
		return nullptr;
	Modificator* modificator = ReadModificatorChunk(stream);
	// The chunk is consumed here when no template matched. Otherwise a loop over a run of chunks
	// would meet the same one again and never get past it.
	if (modificator == nullptr)
		(void)stream->ReadChunk(tag, &size);
	return modificator;
}
