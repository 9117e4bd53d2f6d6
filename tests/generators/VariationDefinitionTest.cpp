// Tests of the variation catalogue, the definitions of the built variations and the creators.
#include "generators/VariationDefinition.h"

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "generators/GeneratorServices.h"
#include "generators/VariationCreators.h"
#include "generators/VariationRegistry.h"
#include "music/ModificatorDB.h"
#include "music/RecordTestSupport.h"

using recordtest::TempFolder;

namespace {

// Checks that the variation catalogue, the define functions, the creators and the ModificatorDB
// agree with one another. The kBuilt table holds the expected name, flags, colour and parameter
// count of each built variation, and its define function is run on a fresh Modificator to compare
// against them. SameDefinition then compares two whole definitions, either two runs of one define
// function or a fresh run and the database's copy.
struct Expected {
	const char* fName;
	Modificator* (*fDefine)(Modificator*);
	uint32 fFlags;
	uint32 fColour;
	int32 fParams;
};

// The values are compared exactly, so a changed flag, colour or parameter count has to be changed
// here too. EveryRegisteredRowDefinesItsOwnName checks name and flags for registered rows whether
// or not they are listed here.
const Expected kBuilt[] = {
	{"Quantize", DefineQuantize, 0x1, 0xFFDDDDFF, 2},
	{"Humanize", DefineHumanize, 0x0, 0xFFDDDDFF, 1},
	{"Strumming", DefineStrumming, 0x0, 0xFFDDDDFF, 1},
	{"Swing", DefineSwing, 0x1, 0xFFDDDDFF, 2},
	{"Staccato-Legato", DefineStaccatoLegato, 0x1, 0xFFDDDDFF, 1},
	{"Transpose", DefineTranspose, 0x1, 0xFFCCE4CC, 1},
	{"Expression", DefineExpression, 0x4, 0xFFDDDDFF, 5},
	{"Limit Note Range", DefineLimitNoteRange, 0x21, 0xFFCCE4CC, 3},
	{"Velocity Generator", DefineVelocityGenerator, 0x1, 0xFFCCE4CC, 8},
	{"Audio Gain", DefineAudioGain, 0x14, 0xFFFFFFFF, 1},
};

bool SameDefinition(const Modificator& a, const Modificator& b)
{
	// The parameter counts are compared first, because the loop below indexes both variations up
	// to a.fCount.
	if (a.fCount != b.fCount || a.fFlags != b.fFlags || a.fColour != b.fColour
		|| strcmp(a.GetName(), b.GetName()) != 0
		|| strcmp(a.GetDescription(), b.GetDescription()) != 0 || a.fApply != b.fApply)
		return false;
	for (int32 i = 0; i < a.fCount; i++) {
		ModificatorParam first = a.GetParam(i);
		ModificatorParam second = b.GetParam(i);
		// This compares raw bytes, so flags, seeds and any padding take part, and 0.0 and -0.0
		// count as different.
		if (memcmp(&first, &second, sizeof(ModificatorParam)) != 0)
			return false;
		// Equal point counts are required before the inner loop reads both point arrays with one
		// index.
		if (a.Envelope(i).fCount != b.Envelope(i).fCount)
			return false;
		for (int32 j = 0; j < a.Envelope(i).fCount; j++) {
			const EnvelopePoint& p = a.Envelope(i).fPoints[j];
			const EnvelopePoint& q = b.Envelope(i).fPoints[j];
			// Values are compared without tolerance: a definition has to reproduce its envelope
			// points exactly.
			if (p.fTick != q.fTick || p.fValue != q.fValue)
				return false;
		}
	}
	return true;
}

}  // namespace

TEST(VariationCatalogueTest, FollowsTheRegistrationOrder)
{
	// One index walks both tables below, so unequal lengths have to stop the test here.
	ASSERT_EQ(CountVariationInfos(), CountVariationRows());
	for (int32 i = 0; i < CountVariationInfos(); i++) {
		EXPECT_STREQ(VariationInfoAt(i)->fName, VariationRowAt(i)->fName);
		// Compares addresses, not text. If two entries shared a name, the lookup could return only
		// one of them and the other's row would fail.
		EXPECT_EQ(FindVariationInfo(VariationRowAt(i)->fName), VariationInfoAt(i));
	}
	EXPECT_EQ(VariationInfoAt(19), nullptr);
	// Lookup is case-sensitive: the entry is called "Swing".
	EXPECT_EQ(FindVariationInfo("swing"), nullptr);
	// The text ends with a blank.
	EXPECT_TRUE(std::string(FindVariationInfo("Limit Note Range")->fDescription)
					.ends_with("into the range "));
}

TEST(VariationDefinitionTest, BuiltVariationsMatchTheCatalogue)
{
	for (const Expected& expected : kBuilt) {
		Modificator variation;
		expected.fDefine(&variation);
		const VariationInfo* info = FindVariationInfo(expected.fName);
		ASSERT_NE(info, nullptr) << expected.fName;
		EXPECT_STREQ(variation.GetName(), expected.fName);
		EXPECT_STREQ(variation.GetDescription(), info->fDescription);
		EXPECT_EQ(variation.fFlags, expected.fFlags) << expected.fName;
		EXPECT_EQ(variation.GetColour(), expected.fColour) << expected.fName;
		EXPECT_EQ(variation.fCount, expected.fParams) << expected.fName;
		EXPECT_NE(variation.fApply, nullptr);
		for (int32 i = 0; i < variation.fCount; i++) {
			const ModificatorParam& param = variation.GetParam(i);
			// Only the display curve follows its envelope from the start.
			bool display = strcmp(param.fKey, "graf") == 0;
			// The flag has to be clear for the key "graf" and set for all other keys, which start
			// out using their constant value.
			EXPECT_EQ((param.fFlags & kParamConstant) != 0, !display) << param.fKey;
			// Even a parameter that uses its constant starts with one envelope point.
			EXPECT_EQ(variation.Envelope(i).fCount, 1) << param.fKey;
			// Parameter 0 of "Quantize" is the one exception with a lane height of 0; the others
			// have 48.
			bool noLane = strcmp(expected.fName, "Quantize") == 0 && i == 0;
			EXPECT_EQ(param.fLaneHeight, noLane ? 0 : 48) << param.fKey;
		}

		// Defining a second, fresh object has to give the same result, so a definition must not
		// depend on what an earlier call left behind.
		Modificator again;
		expected.fDefine(&again);
		EXPECT_TRUE(SameDefinition(variation, again)) << expected.fName;
	}
}

TEST(VariationDefinitionTest, CreatorsMakeDefinedVariations)
{
	// The creators return raw pointers, which this test takes over and deletes through unique_ptr.
	std::unique_ptr<Modificator> expression(NewExpression());
	ASSERT_STREQ(expression->GetName(), "Expression");
	// Listed in parameter order. As the Expression tests show, the first scales the whole level
	// and the next three belong to level codes -1, -2 and -3, so code -2 gives 0.9 * 0.8 = 0.72.
	const float defaults[] = {90, 100, 80, 60, 0};
	ASSERT_EQ(expression->fCount, 5);
	for (int32 i = 0; i < 5; i++)
		EXPECT_FLOAT_EQ(expression->GetParamValue(i, 1000), defaults[i]);

	std::unique_ptr<Modificator> gain(NewAudioGain());
	ASSERT_EQ(gain->fCount, 1);
	EXPECT_STREQ(gain->GetParam(0).fKey, "gain");
	EXPECT_FLOAT_EQ(gain->GetParamValue(0, 0), 1.0f);

	struct Creator {
		Modificator* (*fNew)();
		const char* fName;
	};
	const Creator creators[] = {{NewStaccatoLegato, "Staccato-Legato"}, {NewTranspose, "Transpose"},
		{NewStrumming, "Strumming"}, {NewSwing, "Swing"}};
	for (const Creator& creator : creators) {
		std::unique_ptr<Modificator> variation(creator.fNew());
		EXPECT_STREQ(variation->GetName(), creator.fName);
		EXPECT_GT(variation->fCount, 0);
	}
}

TEST(VariationDefinitionTest, EveryRegisteredRowDefinesItsOwnName)
{
	for (int32 i = 0; i < CountVariationRows(); i++) {
		const VariationRow* row = VariationRowAt(i);
		// A row without a define function is allowed and is skipped.
		if (row->fDefine == nullptr)
			continue;
		Modificator variation;
		row->fDefine(&variation);
		EXPECT_STREQ(variation.GetName(), row->fName);
		EXPECT_EQ(variation.fFlags, FindVariationInfo(row->fName)->fFlags) << row->fName;
	}
}

TEST(VariationDefinitionTest, TheDatabaseHoldsCopiesOfTheBuiltVariations)
{
	TempFolder folder;
	// Has to come before the database is constructed, because the built-in variations are
	// registered through the installed service.
	InstallGeneratorServices();
	ModificatorDB database(folder.Path().c_str());
	database.SetFlag(kDBNoAutoSave, true);
	for (const Expected& expected : kBuilt) {
		Modificator* found = nullptr;
		ASSERT_EQ(database.FindModificator(expected.fName, &found), P_OK) << expected.fName;
		Modificator fresh;
		expected.fDefine(&fresh);
		// The database's copy has to match down to parameter bytes and envelope points, so nothing
		// may alter a template during registration.
		EXPECT_TRUE(SameDefinition(*found, fresh)) << expected.fName;
	}
}
