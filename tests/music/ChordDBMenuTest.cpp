// Tests of the nested chord menu: submenus by group path, items with their messages, marks and
// the warning of chords outside the scale.
#include "music/ChordDB.h"

#include <gtest/gtest.h>

#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/Chord.h"
#include "music/Scale.h"

#include "ChordTestSupport.h"

using chordtest::ChordDatabaseTest;

namespace {

const char* const kGroupedChords =
	"name=\"Major\"; shortname=\",M,Maj\"; notes=0,4,7; group=Triads; \r\n"
	"name=\"Minor\"; shortname=\"m,min\"; notes=0,3,7; group=Triads; \r\n"
	"name=\"Loose\"; shortname=\"l\"; notes=0,7; \r\n"
	"name=\"Dominant 7th\"; shortname=\"7\"; notes=0,4,7,10; group=Jazz/Sevenths; \r\n"
	"name=\"Minor 9th\"; shortname=\"m9\"; notes=0,3,7,10,14; group=Jazz/Ninths; \r\n"
	"name=\"Major 7th\"; shortname=\"maj7\"; notes=0,4,7,11; group=Jazz; \r\n"
	"name=\"Diminished\"; shortname=\"dim\"; notes=0,3,6; group=Triads; \r\n";

struct MenuDeleter {
	void operator()(PMenu* menu) const { DeleteChordMenu(menu); }
};

}  // namespace

TEST_F(ChordDatabaseTest, BuildsNestedChordMenus)
{
	ChordDB* database = Load(kGroupedChords);
	Scale cMajor("Major", 0, nullptr);
	PMessage message(FourCC('C', 'h', 'r', 'd'));
	message.AddInt32("slot", 3);
	std::unique_ptr<PMenu, MenuDeleter> menu(new PMenu());
	database->BuildChordMenu(menu.get(), "", &message, "Minor", &cMajor, 7, false);

	// The top level holds one submenu per top group, in order of first appearance.
	ASSERT_EQ(menu->CountItems(), 2);
	EXPECT_STREQ(menu->ItemAt(0)->Label(), "Triads");
	EXPECT_STREQ(menu->ItemAt(1)->Label(), "Jazz");

	// On G in C major: G major and G dominant 7th fit, G minor and G diminished do not.
	PMenu* triads = menu->ItemAt(0)->Submenu();
	ASSERT_NE(triads, nullptr);
	ASSERT_EQ(triads->CountItems(), 1);
	PMenuItem* item = triads->ItemAt(0);
	EXPECT_STREQ(item->Label(), "Major");
	EXPECT_FALSE(item->IsMarked());
	PMessage* carried = item->Message();
	ASSERT_NE(carried, nullptr);
	EXPECT_EQ(carried->what, (uint32)FourCC('C', 'h', 'r', 'd'));
	const char* name = nullptr;
	ASSERT_EQ(carried->FindString("name", &name), 0);
	EXPECT_STREQ(name, "Major");
	void* object = nullptr;
	ASSERT_EQ(carried->FindPointer("object", &object), 0);
	// The record's own chord, left as the database keeps it: the fit was judged on a copy.
	EXPECT_EQ(object, database->ChordAt(0));
	EXPECT_EQ(((Chord*)object)->GetRoot(), 0);
	void* record = nullptr;
	ASSERT_EQ(carried->FindPointer("record", &record), 0);
	EXPECT_EQ(record, database->RecordAt(0));
	int32 slot = 0;
	ASSERT_EQ(carried->FindInt32("slot", &slot), 0);
	EXPECT_EQ(slot, 3);

	// Jazz: the Sevenths submenu, then the group's own chords; Ninths has nothing that fits.
	PMenu* jazz = menu->ItemAt(1)->Submenu();
	ASSERT_NE(jazz, nullptr);
	ASSERT_EQ(jazz->CountItems(), 1);
	EXPECT_STREQ(jazz->ItemAt(0)->Label(), "Sevenths");
	PMenu* sevenths = jazz->ItemAt(0)->Submenu();
	ASSERT_NE(sevenths, nullptr);
	ASSERT_EQ(sevenths->CountItems(), 1);
	EXPECT_STREQ(sevenths->ItemAt(0)->Label(), "Dominant 7th");
}

TEST_F(ChordDatabaseTest, ChordMenuWithOutsideChordsMarksThem)
{
	ChordDB* database = Load(kGroupedChords);
	Scale cMajor("Major", 0, nullptr);
	PMessage message(FourCC('C', 'h', 'r', 'd'));
	std::unique_ptr<PMenu, MenuDeleter> menu(new PMenu());
	database->BuildChordMenu(menu.get(), "", &message, "Minor", &cMajor, 7, true);

	PMenu* triads = menu->ItemAt(0)->Submenu();
	ASSERT_EQ(triads->CountItems(), 3);
	EXPECT_STREQ(triads->ItemAt(0)->Label(), "Major");
	EXPECT_STREQ(triads->ItemAt(1)->Label(), "Minor (!)");
	EXPECT_TRUE(triads->ItemAt(1)->IsMarked());
	EXPECT_STREQ(triads->ItemAt(2)->Label(), "Diminished (!)");

	PMenu* jazz = menu->ItemAt(1)->Submenu();
	ASSERT_EQ(jazz->CountItems(), 3);
	EXPECT_STREQ(jazz->ItemAt(0)->Label(), "Sevenths");
	EXPECT_STREQ(jazz->ItemAt(1)->Label(), "Ninths");
	EXPECT_STREQ(jazz->ItemAt(2)->Label(), "Major 7th (!)");
	// Built on G, the menu left every record on the root the file gave it.
	for (int32 i = 0; i < database->CountChords(); i++)
		EXPECT_EQ(database->ChordAt(i)->GetRoot(), 0) << database->ChordAt(i)->GetName();

	// Below a prefix, only that group's level is built.
	std::unique_ptr<PMenu, MenuDeleter> sub(new PMenu());
	database->BuildChordMenu(sub.get(), "Jazz/Ninths", nullptr, nullptr, nullptr, 0, false);
	ASSERT_EQ(sub->CountItems(), 1);
	EXPECT_STREQ(sub->ItemAt(0)->Label(), "Minor 9th");
}
