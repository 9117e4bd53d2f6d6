// Tests of the variation database against a stand-in for the generators layer.
#include "music/ModificatorDB.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PList.h"

#include "RecordTestSupport.h"

using recordtest::TempFolder;
using recordtest::WriteBytes;

// The generators layer defines the real one; the database only stores and hands it out.
class Modificator {
public:
	explicit Modificator(const std::string& name) : fName(name) {}
	std::string fName;
};

namespace {

class FakeModificators : public ModificatorService {
public:
	FakeModificators() { SetModificatorService(this); }
	~FakeModificators() override { SetModificatorService(nullptr); }

	const char* NameOf(const Modificator* modificator) override
	{
		return modificator->fName.c_str();
	}

	void Delete(Modificator* modificator) override
	{
		fDeleted.push_back(modificator->fName);
		delete modificator;
	}

	void RegisterBuiltinVariations(ModificatorDB* database) override
	{
		for (const char* name : {"Swing", "Humanize", "Quantize"})
			database->AddModificator(new Modificator(name));
	}

	std::vector<std::string> fDeleted;
};

}  // namespace

TEST(ModificatorDBTest, BuiltinsInOrderAndFoundExactly)
{
	FakeModificators service;
	TempFolder folder;
	WriteBytes(folder.File("script.lua"), "-- not read");
	{
		ModificatorDB database(folder.Path().c_str());
		// The script file makes no record.
		ASSERT_EQ(3, database.CountRecords());
		PList list;
		database.ListModificators(&list);
		ASSERT_EQ(3, list.CountItems());
		EXPECT_EQ("Swing", ((Modificator*)list.ItemAt(0))->fName);
		EXPECT_EQ("Quantize", ((Modificator*)list.ItemAt(2))->fName);

		Modificator* found = nullptr;
		ASSERT_EQ(P_OK, database.FindModificator("Humanize", &found));
		EXPECT_EQ("Humanize", found->fName);
		Modificator* kept = found;
		EXPECT_EQ(P_ERROR, database.FindModificator("swing", &found));
		EXPECT_EQ(kept, found);

		DBRecord* record = database.AddModificator(new Modificator("MIDI Echo"));
		ASSERT_NE(nullptr, record);
		EXPECT_STREQ("MIDI Echo", record->fName);
		EXPECT_TRUE(record->fBuiltIn);
		EXPECT_EQ(nullptr, database.AddModificator(nullptr));
	}
	// Deleting the database deletes every variation.
	EXPECT_EQ(4u, service.fDeleted.size());
}
