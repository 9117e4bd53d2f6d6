// Placements of one generator share its definition and keep their own values, seeds and
// envelopes; a placement saved and read back keeps what it stored and shares again.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PStringUtils.h"
#include "generators/GeneratorRegistry.h"
#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "music/ChunkStream.h"
#include "music/RecordTestSupport.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "GeneratorTestSupport.h"

namespace {

constexpr int32 kBar = 1024;

// Gives the saved form of a placement as bytes, so that two placements can be compared in
// everything they store.
std::string ChunkBytes(PlacedPhrase* placement)
{
	ChunkStream stream;
	// An EXPECT and not an ASSERT, because the ASSERT macros need a function that returns void.
	EXPECT_EQ(placement->WriteChunk(&stream), P_OK);
	// The length is passed along because the data may contain zero bytes, at which a plain C
	// string would end.
	return std::string((const char*)stream.Buffer(), (size_t)stream.Position());
}

// The registered generators, defined by their own define functions, in a private database.
class SharedDefinitionTest : public testing::Test {
protected:
	// Builds the database from a copy of the registered rows and then picks the first phrase fit
	// for the tests. Three parameters are needed because the tests edit parameters 1 and 2.
	void SetUp() override
	{
		InstallGeneratorServices();
		std::vector<GeneratorRow> rows;
		for (int32 i = 0; i < CountGeneratorRows(); i++)
			rows.push_back(*GeneratorRowAt(i));
		fDatabase = std::make_unique<PhraseDB>(fFolder.File("Phrases.mvPHRS").c_str(), rows.data(),
			(int32)rows.size());
		fDatabase->SetFlag(kDBNoAutoSave, true);
		// A note generator with a rhythm generator and at least three parameters.
		for (int32 i = 0; i < fDatabase->CountRecords() && fTemplate == nullptr; i++) {
			const Phrase* phrase = fDatabase->PhraseAt(i);
			if (phrase != nullptr && phrase->GetGenerator() != nullptr
				&& phrase->GetRhythmGenerator() != nullptr && phrase->GetGenerator()->fCount >= 3)
				fTemplate = phrase;
		}
	}

	// fTemplate points into the database and must not be used after this.
	void TearDown() override { fDatabase.reset(); }

	// Members are destroyed in reverse order, so the folder and the rhythm list outlive the
	// database that is declared after them.
	recordtest::TempFolder fFolder;
	generatortest::RhythmListScope fRhythmList;
	std::unique_ptr<PhraseDB> fDatabase;
	// Borrowed from fDatabase. It stays null when no record qualifies, which is why each test
	// asserts it first.
	const Phrase* fTemplate = nullptr;
};

TEST_F(SharedDefinitionTest, PlacementsShareTheDefinitionAndKeepTheirOwnValues)
{
	ASSERT_NE(fTemplate, nullptr);
	const Modificator* definition = fTemplate->GetGenerator();
	ASSERT_NE(definition, nullptr);
	ASSERT_GE(definition->fCount, 3);
	PlacedPhrase first(fTemplate);
	PlacedPhrase second(fTemplate);
	Modificator* a = first.GetPhrase()->GetGenerator();
	Modificator* b = second.GetPhrase()->GetGenerator();
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	EXPECT_TRUE(a->SharesDefinitionWith(*b));
	EXPECT_TRUE(a->SharesDefinitionWith(*definition));
	// Compares the pointers and not the text: both placements must read the label from the same
	// storage.
	EXPECT_EQ(a->ParamLabel(0), b->ParamLabel(0));
	ASSERT_NE(first.GetPhrase()->GetRhythmGenerator(), nullptr);
	EXPECT_TRUE(first.GetPhrase()->GetRhythmGenerator()->SharesDefinitionWith(
		*second.GetPhrase()->GetRhythmGenerator()));

	// A value, a seed and an envelope edited on one placement leave the other and the
	// template as they were, and the definition stays shared.
	float before = b->GetParamValue(1, 0);
	int32 points = b->Envelope(2).fCount;
	a->SetParamConstant(1, before + 1.0f);
	a->fParams[1].fSeed = 4321;
	// The parameter stops being constant on this placement only; the flag is checked on the other
	// one below.
	a->fParams[2].fFlags &= ~(uint32)kParamConstant;
	a->AddEnvelopePoint(2, 2 * kBar, 3.0f);
	a->AddEnvelopePoint(2, 3 * kBar, 4.0f);
	EXPECT_EQ(a->GetParamValue(1, 0), before + 1.0f);
	EXPECT_EQ(b->GetParamValue(1, 0), before);
	EXPECT_EQ(definition->GetParamValue(1, 0), before);
	EXPECT_NE(b->fParams[1].fSeed, 4321u);
	EXPECT_NE(b->fParams[2].fFlags & kParamConstant, 0u);
	EXPECT_EQ(b->Envelope(2).fCount, points);
	EXPECT_EQ(definition->Envelope(2).fCount, points);
	EXPECT_TRUE(a->SharesDefinitionWith(*b));

	// Renaming a parameter gives that placement a definition of its own.
	std::string label = b->ParamLabel(0);
	// EditParamDefinition separates the placement from the shared definition. Values, seeds and
	// envelopes are held per placement and need no such step.
	StrCopy(a->EditParamDefinition(0)->fLabel, "Renamed");
	EXPECT_STREQ(a->ParamLabel(0), "Renamed");
	EXPECT_EQ(b->ParamLabel(0), label);
	EXPECT_EQ(definition->ParamLabel(0), label);
	EXPECT_FALSE(a->SharesDefinitionWith(*b));
	EXPECT_TRUE(b->SharesDefinitionWith(*definition));
	// The new definition starts as a copy, so what was not edited, such as the key, still has the
	// same text.
	EXPECT_STREQ(a->ParamKey(0), b->ParamKey(0));
}

TEST_F(SharedDefinitionTest, ASavedPlacementReadsBackWithItsValuesAndSharesAgain)
{
	ASSERT_NE(fTemplate, nullptr);
	PlacedPhrase placement(fTemplate);
	placement.SetLength(4 * kBar);
	Modificator* generator = placement.GetPhrase()->GetGenerator();
	ASSERT_NE(generator, nullptr);
	// Moves the value away from the template's, so that a reader falling back to the default would
	// be noticed.
	generator->SetParamConstant(1, generator->GetParamValue(1, 0) + 2.0f);
	generator->fParams[1].fSeed = 777;
	generator->fParams[1].fFlags |= kParamSeedFixed;
	generator->fParams[2].fFlags &= ~(uint32)kParamConstant;
	generator->fParams[2].fLaneHeight = 96;
	for (int32 i = 0; i < 25; i++)
		generator->AddEnvelopePoint(2, i * 64, (float)(i % 5));
	std::string saved = ChunkBytes(&placement);

	ChunkStream reader((const uint8*)saved.data(), (int32)saved.size());
	PlacedPhrase read;
	ASSERT_EQ(read.ReadChunk(&reader), P_OK);
	const Modificator* back = read.GetPhrase()->GetGenerator();
	ASSERT_NE(back, nullptr);
	// Reading must find the registered definition again and not build one of its own from the
	// chunk.
	EXPECT_TRUE(back->SharesDefinitionWith(*fTemplate->GetGenerator()));
	EXPECT_EQ(back->GetParamValue(1, 0), generator->GetParamValue(1, 0));
	EXPECT_EQ(back->fParams[1].fSeed, 777u);
	EXPECT_EQ(back->fParams[2].fLaneHeight, 96);
	// Compared with the source and not with 25, as the envelope may have held points before the
	// loop.
	ASSERT_EQ(back->Envelope(2).fCount, generator->Envelope(2).fCount);
	// Steps of 32 ticks test each point and the middle between two points, so interpolation is
	// compared too.
	for (int32 tick = 0; tick < 25 * 64; tick += 32)
		EXPECT_EQ(back->GetParamValue(2, tick), generator->GetParamValue(2, tick)) << tick;
	// Saving again must give the same bytes, which also covers stored fields that are not compared
	// one by one above.
	EXPECT_EQ(ChunkBytes(&read), saved);
}

}  // namespace
