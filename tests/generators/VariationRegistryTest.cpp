// Tests of the variation registry and the variation menu.
#include "generators/VariationRegistry.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PMenu.h"
#include "framework/PStringUtils.h"
#include "generators/GeneratorServices.h"
#include "music/ModificatorDB.h"
#include "music/RecordTestSupport.h"
#include "phrases/Modificator.h"

using recordtest::TempFolder;

namespace {

int32 sDefineCalls = 0;

// A stand-in variation named after the row being registered; "Audio Gain" is an audio
// variation.
Modificator* DefineStandInVariation(Modificator* modificator)
{
	const VariationRow* row = VariationRowAt(sDefineCalls++);
	modificator->SetName(row->fName);
	// Uses the same flags as the real definition, since the menu test depends on this entry being
	// left out.
	if (strcmp(row->fName, "Audio Gain") == 0)
		modificator->fFlags = 0x14;
	return modificator;
}

// Takes the names from the real registry but replaces each define function, so rows whose own
// function is null are registered as well.
std::vector<VariationRow> StandInRows()
{
	std::vector<VariationRow> rows;
	for (int32 i = 0; i < CountVariationRows(); i++)
		rows.push_back({VariationRowAt(i)->fName, DefineStandInVariation});
	return rows;
}

// Registers the stand-ins in place of the built-in variations.
class StandInService : public ModificatorService {
public:
	// The object installs itself for its lifetime. The destructor sets the service to null rather
	// than restoring an earlier one, so a test that needs the real service has to install it
	// itself.
	StandInService() { SetModificatorService(this); }
	~StandInService() override { SetModificatorService(nullptr); }

	const char* NameOf(const Modificator* modificator) override { return modificator->GetName(); }

	void Delete(Modificator* modificator) override { delete modificator; }

	void RegisterBuiltinVariations(ModificatorDB* database) override
	{
		// Without this reset, a second database would continue after the last row instead of
		// starting at row 0.
		sDefineCalls = 0;
		std::vector<VariationRow> rows = StandInRows();
		RegisterVariationRows(database, rows.data(), (int32)rows.size());
	}
};

class VariationRegistryTest : public testing::Test {
protected:
	void SetUp() override
	{
		fDatabase = std::make_unique<ModificatorDB>(fFolder.Path().c_str());
		gModificatorDB = fDatabase.get();
	}

	void TearDown() override
	{
		gModificatorDB = nullptr;
		// Set before the members are destroyed, which happens after TearDown returns.
		fDatabase->SetFlag(kDBNoAutoSave, true);
	}

	// Members are destroyed in reverse order: the database goes first, while the service and the
	// folder still exist.
	TempFolder fFolder;
	StandInService fService;
	std::unique_ptr<ModificatorDB> fDatabase;
};

// "Audio Gain" comes last, so the 18 menu items have the same indices as the first 18 names here.
const char* const kOrder[] = {"Remove Note", "Double Note", "Join Notes", "Swap Chord Notes",
	"Permute Chord Notes", "Double Phrase", "Triple Phrase", "Mirror Horizontally", "Quantize",
	"Humanize", "Strumming", "Swing", "Staccato-Legato", "Transpose", "Expression",
	"Limit Note Range", "Velocity Generator", "MIDI Echo", "Audio Gain"};

}  // namespace

TEST_F(VariationRegistryTest, TemplatesKeepTheRegistrationOrder)
{
	ASSERT_EQ(CountVariationRows(), 19);
	EXPECT_EQ(VariationRowAt(19), nullptr);
	ASSERT_EQ(fDatabase->CountRecords(), 19);
	for (int32 i = 0; i < 19; i++) {
		EXPECT_STREQ(VariationRowAt(i)->fName, kOrder[i]);
		EXPECT_STREQ(fDatabase->RecordAt(i)->fName, kOrder[i]);
		Modificator* found = nullptr;
		ASSERT_EQ(fDatabase->FindModificator(kOrder[i], &found), P_OK) << kOrder[i];
		EXPECT_STREQ(found->GetName(), kOrder[i]);
	}
	Modificator* found = nullptr;
	// The record is named "Swing", so a lookup that differs only in case has to fail.
	EXPECT_EQ(fDatabase->FindModificator("swing", &found), P_ERROR);
}

TEST_F(VariationRegistryTest, MenuLeavesOutAudioVariations)
{
	PMenu menu;
	// The second round builds into the same menu: 18 items again, not 36, shows that old items are
	// replaced.
	for (int32 round = 0; round < 2; round++) {
		BuildVariationMenu(&menu, "Swing", 0, nullptr);
		ASSERT_EQ(menu.CountItems(), 18);
		for (int32 i = 0; i < 18; i++) {
			PMenuItem* item = menu.ItemAt(i);
			EXPECT_STREQ(item->Label(), kOrder[i]);
			EXPECT_EQ(item->Message()->what, (uint32)FourCC('M', 'o', 'd', 'i'));
			const char* name = nullptr;
			ASSERT_EQ(item->Message()->FindString("name", &name), P_OK);
			EXPECT_STREQ(name, kOrder[i]);
			EXPECT_EQ(item->IsMarked(), strcmp(kOrder[i], "Swing") == 0);
		}
	}
	// A message code of 0 gave 'Modi' above; any other code, as here, is used as it is. With no
	// current name, no item is marked.
	BuildVariationMenu(&menu, nullptr, FourCC('V', 'a', 'r', '2'), nullptr);
	EXPECT_EQ(menu.ItemAt(0)->Message()->what, (uint32)FourCC('V', 'a', 'r', '2'));
	EXPECT_EQ(menu.FindMarked(), nullptr);
}

TEST(VariationRegistryBuiltinTest, OnlyBuiltVariationsAreRegistered)
{
	TempFolder folder;
	InstallGeneratorServices();
	ModificatorDB database(folder.Path().c_str());
	database.SetFlag(kDBNoAutoSave, true);
	int32 built = 0;
	for (int32 i = 0; i < CountVariationRows(); i++)
		built += VariationRowAt(i)->fDefine != nullptr ? 1 : 0;
	ASSERT_EQ(database.CountRecords(), built);
	// The record index advances only for rows with a define function, so it falls behind the row
	// index after each skipped row.
	for (int32 i = 0, record = 0; i < CountVariationRows(); i++) {
		const VariationRow* row = VariationRowAt(i);
		if (row->fDefine == nullptr)
			continue;
		EXPECT_STREQ(database.RecordAt(record++)->fName, row->fName);
	}
}

TEST(VariationOfferTest, MenusFilterByTheVariationFlags)
{
	struct Case {
		uint32 flags;
		bool track;
		bool audioTrack;
		bool outside;
	};
	// In these rows, bit 0x10 restricts a variation to audio tracks, also when 0x20 is set (0x30).
	// Without 0x10, bit 0x20 keeps it on tracks but removes it outside them (0x21).
	const Case cases[] = {
		{0x0, true, false, true},
		{0x1, true, false, true},
		{0x14, false, true, false},
		{0x21, true, false, false},
		{0x30, false, true, false},
	};
	for (const Case& c : cases) {
		Modificator variation;
		variation.fFlags = c.flags;
		EXPECT_EQ(IsVariationOffered(&variation, kVariationsForTrack), c.track) << c.flags;
		EXPECT_EQ(IsVariationOffered(&variation, kVariationsForAudioTrack), c.audioTrack)
			<< c.flags;
		EXPECT_EQ(IsVariationOffered(&variation, kVariationsOutsideTrack), c.outside) << c.flags;
	}
	EXPECT_FALSE(IsVariationOffered(nullptr, kVariationsForTrack));
}
