// Tests of the services this layer installs: stored variations read or stepped over, phrases
// reading their generators by name, and the phrase database made at start-up.
#include "generators/GeneratorServices.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/PStringUtils.h"
#include "generators/ParamDefinition.h"
#include "generators/PhraseDB.h"
#include "generators/PseudoGenerators.h"
#include "music/ArticulationDB.h"
#include "music/ChunkStream.h"
#include "music/DatabaseRegistry.h"
#include "music/FileRecordDB.h"
#include "music/GuitarChordDB.h"
#include "music/ModificatorDB.h"
#include "music/RecordTestSupport.h"
#include "phrases/Modificator.h"
#include "phrases/PhraseServices.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"
#include "support/Databases.h"

#include "GeneratorTestSupport.h"

using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

// The caller owns the result. The tests use it both as the registered template and as the stored
// copy, so the names and keys agree. Parameter 0 is constant and parameter 1 is not, which lets
// the flag checks tell the two apart.
Modificator* NewSwing()
{
	Modificator* swing = new Modificator;
	BeginDefinition(swing, "Test Swing", generatortest::ApplyNothing);
	DefineParam(swing,
		{"amount", "Amount", kParamKindSlider, 0.0f, 100.0f, 50.0f, "%.0f", kParamConstant, 0x1F});
	DefineParam(swing, {"curve", "Curve", kParamKindSlider, 0.0f, 1.0f, 0.0f, "%.2f", 0, 0x1F});
	return swing;
}

}  // namespace

TEST(GeneratorServicesTest, StoredVariationsRoundTripAndUnknownOnesAreSteppedOver)
{
	TempFolder folder;
	InstallGeneratorServices();
	ModificatorDB database(folder.Path().c_str());
	database.SetFlag(kDBNoAutoSave, true);
	// Reading a variation chunk resolves its name through this global, so it has to be set before
	// the reads. It points at a local object and is cleared again at the end of the test.
	gModificatorDB = &database;
	database.AddModificator(NewSwing());

	std::unique_ptr<Modificator> stored(NewSwing());
	stored->AddEnvelopePoint(1, 512, 0.75f);
	stored->AddEnvelopePoint(1, 1024, 0.25f);
	// The flag is added with OR so that kParamConstant from the definition stays set. Both must
	// come back on parameter 0, while parameter 1 must come back without the constant flag.
	stored->fParams[0].fFlags |= kParamRecordArmed;
	stored->fParams[1].fSeed = 1234;
	stored->fParams[1].fFlags |= kParamSeedFixed;
	stored->fParams[1].fRangeHigh2 = 0.5f;
	stored->fParams[1].fLaneHeight = 96;
	std::unique_ptr<Modificator> unknown(NewSwing());
	// The chunk is well formed and differs from the registered variation only in its name, so the
	// name alone decides that it is stepped over.
	unknown->SetName("Retired Variation");

	ChunkStream stream;
	// The unknown variation goes first: the second one can only be read correctly if the reader
	// moved past exactly the whole first chunk.
	unknown->WriteChunk(&stream);
	stored->WriteChunk(&stream);
	stream.BeginChunk("trak", nullptr, 0);

	ChunkStream reader(stream.Buffer(), stream.Position());
	EXPECT_EQ(ReadOrSkipModificatorChunk(&reader), nullptr);
	std::unique_ptr<Modificator> read(ReadOrSkipModificatorChunk(&reader));
	ASSERT_NE(read, nullptr);
	EXPECT_STREQ(read->GetName(), "Test Swing");
	EXPECT_NE(read->fParams[0].fFlags & kParamRecordArmed, 0u);
	EXPECT_NE(read->fParams[0].fFlags & kParamConstant, 0u);
	EXPECT_EQ(read->fParams[1].fFlags & kParamConstant, 0u);
	EXPECT_NE(read->fParams[1].fFlags & kParamSeedFixed, 0u);
	EXPECT_EQ(read->fParams[1].fSeed, 1234u);
	EXPECT_EQ(read->fParams[1].fRangeHigh2, 0.5f);
	EXPECT_EQ(read->fParams[1].fLaneHeight, 96);
	// Two points were added at 512 and 1024; the third is the one the definition gave the
	// envelope.
	ASSERT_EQ(read->Envelope(1).fCount, 3);
	// Tick 768 is halfway between the points at 512 and 1024, so the value is halfway between 0.75
	// and 0.25, which is 0.5.
	EXPECT_EQ(read->GetParamValue(1, 768), 0.5f);
	// Parameter 0 got no new points and still has its default of 50.
	EXPECT_EQ(read->GetParamValue(0, 0), 50.0f);

	// A chunk of another kind is neither read nor stepped over.
	EXPECT_EQ(ReadOrSkipModificatorChunk(&reader), nullptr);
	char tag[4];
	int32 size;
	// A null result also stands for a chunk that was stepped over, so only peeking at the tag
	// shows that the reader has not moved.
	ASSERT_NE(reader.PeekChunk(tag, &size), nullptr);
	EXPECT_TRUE(ChunkStream::SameTag(tag, "trak"));
	gModificatorDB = nullptr;
}

TEST(GeneratorServicesTest, PhrasesReachTheRegistryThroughTheServices)
{
	TempFolder folder;
	generatortest::RhythmListScope list;
	InstallGeneratorServices();
	std::vector<GeneratorRow> rows = generatortest::StandInRows();
	PhraseDB database(folder.File("Phrases.mvPHRS").c_str(), rows.data(), (int32)rows.size());
	database.SetFlag(kDBNoAutoSave, true);
	// The test does not assign the global itself; creating the database is what makes it current.
	ASSERT_EQ(gPhraseDB, &database);

	PhraseGeneratorService* service = GetPhraseGeneratorService();
	ASSERT_NE(service, nullptr);
	Phrase copy;
	// The lower-case name must find "Bass Generator", so the lookup ignores case.
	EXPECT_EQ(service->CopyPhraseByName("bass generator", &copy), P_OK);
	EXPECT_STREQ(copy.GetGenerator()->GetName(), "Bass Generator");
	// The copy is placed and stored further down, so a failed lookup must leave the bass generator
	// in it.
	EXPECT_EQ(service->CopyPhraseByName("Nothing", &copy), P_ERROR);
	ASSERT_NE(service->FindRhythmGenerator("triplet rhythm"), nullptr);
	EXPECT_STREQ(service->FindRhythmGenerator("triplet rhythm")->Name(), "Triplet Rhythm");
	EXPECT_EQ(service->FindRhythmGenerator("None"), nullptr);

	// A generator phrase written as a "pdef" chunk comes back through the registry.
	PlacedPhrase placement;
	placement.SetPhrase(copy);
	ChunkStream stream;
	ASSERT_EQ(placement.GetPhrase()->WriteChunk(&stream), P_OK);
	ChunkStream reader(stream.Buffer(), stream.Position());
	Phrase read;
	ASSERT_EQ(read.ReadChunk(&reader), P_OK);
	ASSERT_NE(read.GetGenerator(), nullptr);
	EXPECT_STREQ(read.GetGenerator()->GetName(), "Bass Generator");
	ASSERT_NE(read.GetRhythmGenerator(), nullptr);
	EXPECT_STREQ(read.GetRhythmGenerator()->GetName(), "Probabilistic Rhythm");

	// On percussion tracks the placement runs the dummy generator through the service.
	PlacementGeneratorService* placementService = GetPlacementGeneratorService();
	ASSERT_NE(placementService, nullptr);
	PhraseEvent event;
	event.fFlags = 0x4010;
	event.fIndex = 38;
	placement.GetPhrase()->AddEvent(event);
	placementService->ApplyDummyGenerator(placement.GetPhrase()->GetGenerator(), &placement);
	// The flags go from 0x4010 to 0x11: 0x4000 is dropped, 0x10 stays and 0x01 is added. The index
	// goes from 38 to 0.
	EXPECT_EQ(placement.GetPhrase()->GetEvent(0)->fFlags, 0x11u);
	EXPECT_EQ(placement.GetPhrase()->GetEvent(0)->fIndex, 0);
}

TEST(GeneratorServicesTest, StartUpMakesThePhraseDatabaseFromTheShippedFile)
{
	TempFolder folder;
	std::filesystem::create_directories(folder.Path() + "/DB");
	WriteBytes(folder.File("DB/Phrases.mvPHRS"),
		ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/Phrases.mvPHRS"));
	InstallGeneratorServices();
	InitDatabases(folder.Path().c_str());
	ASSERT_NE(gPhraseDB, nullptr);
	EXPECT_EQ(gPhraseDatabase, gPhraseDB);
	EXPECT_GE(gPhraseDB->CountRecords(), 100);
	// Loading the shipped file and adding the built-in records must not count as a change.
	EXPECT_FALSE(gPhraseDB->IsModified());
	DeleteDatabases();
	EXPECT_EQ(gPhraseDB, nullptr);
	// This runs after DeleteDatabases has already cleared gPhraseDB, so it has to cope with a
	// database that is gone.
	DeleteEveryDatabase();
}
