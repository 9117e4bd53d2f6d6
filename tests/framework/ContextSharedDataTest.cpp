// Tests of shared context values: the three ways of binding, lookup by name, change events and
// the lifetimes of items and their owners.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PContext.h"
#include "framework/PContextSharedData.h"
#include "framework/PMessage.h"

namespace {

struct Change {
	std::string subscriber;
	Context* publisher;
	void* object;
};

// The cookie of RecordChange. Several logs may point to the same vector, which then shows the
// order among their subscribers.
struct ChangeLog {
	const char* label;
	std::vector<Change>* changes;
};

void RecordChange(void* cookie, Context* publisher, void* object, int32, PMessage*)
{
	ChangeLog* log = static_cast<ChangeLog*>(cookie);
	log->changes->push_back(Change{log->label, publisher, object});
}

int32 sGetterValue = 0;

// A getter returns the address of the value and not the value itself. With &sGetterValue as cookie
// the item reads 77; with a null cookie it has nothing to read and gives 0.
void* GetterValue(void* cookie)
{
	return cookie;
}

}  // namespace

TEST(ContextSharedDataTest, ReadsThroughVariableGetterOrNothing)
{
	Context editor(nullptr, "songeditor", false);

	int32 zoom = 5;
	ContextSharedData variable(&editor, "zoom", P_INT32_TYPE, &zoom);
	EXPECT_EQ(variable.GetInt32(), 5);
	// The variable is changed behind the item's back. The item keeps its address and no copy, so
	// the next read gives 9.
	zoom = 9;
	EXPECT_EQ(variable.GetInt32(), 9);

	// A pointer keeps its full width.
	int unit = 0;
	void* activeView = &unit;
	ContextSharedData pointer(&editor, "active_view", P_POINTER_TYPE, &activeView);
	// The item is bound to the address of the pointer variable, and GetValue returns the pointer
	// stored there: &unit, not &activeView.
	EXPECT_EQ(pointer.GetValue(), &unit);
	EXPECT_EQ(pointer.GetPointer(), &unit);
	activeView = nullptr;
	EXPECT_EQ(pointer.GetValue(), nullptr);

	sGetterValue = 77;
	ContextSharedData getter(&editor, "computed", P_INT32_TYPE, GetterValue, &sGetterValue);
	EXPECT_EQ(getter.GetInt32(), 77);

	ContextSharedData nothing;
	EXPECT_EQ(nothing.GetInt32(), 0);
	EXPECT_EQ(nothing.GetValue(), nullptr);
	EXPECT_FLOAT_EQ(nothing.GetFloat(), 0.0f);
	EXPECT_EQ(nothing.Type(), P_INT32_TYPE);
	EXPECT_STREQ(nothing.Name(), "");
	// This item does have a getter, but the getter yields null, which must read as 0 like an item
	// bound to nothing.
	ContextSharedData nullGetter(&editor, "null getter", P_INT32_TYPE, GetterValue, nullptr);
	EXPECT_EQ(nullGetter.GetInt32(), 0);
}

TEST(ContextSharedDataTest, OwnStorageForms)
{
	Context panel(nullptr, "history notes", false);
	ContextSharedData line;
	line.BindInt32(&panel, "line", 12);
	EXPECT_EQ(line.GetInt32(), 12);
	EXPECT_EQ(line.Type(), P_INT32_TYPE);

	ContextSharedData wide;
	wide.BindInt64(&panel, "wide", 0x123456789LL);
	// GetInt32 keeps the low 32 bits of a wider value: 0x123456789 loses its leading 1 and reads
	// as 0x23456789.
	EXPECT_EQ(wide.GetInt32(), 0x23456789);
	EXPECT_EQ(wide.Type(), P_INT64_TYPE);

	ContextSharedData ratio;
	ratio.BindFloat(&panel, "ratio", 0.25f);
	EXPECT_FLOAT_EQ(ratio.GetFloat(), 0.25f);
	EXPECT_EQ(ratio.Type(), P_FLOAT_TYPE);

	line.SetInt32(13);
	EXPECT_EQ(line.GetInt32(), 13);
	ratio.SetFloat(0.5f);
	EXPECT_FLOAT_EQ(ratio.GetFloat(), 0.5f);
}

TEST(ContextSharedDataTest, LookupByName)
{
	Context editor(nullptr, "songeditor", false);
	ContextSharedData first;
	ContextSharedData second;
	ContextSharedData other;
	first.BindInt32(&editor, "active_view", 1);
	other.BindInt32(&editor, "line", 2);
	second.BindInt32(&editor, "active_view", 3);

	// Two items of one owner may share a name; the lookup returns the one bound first. Both keep
	// their place in the list, so index 1 is "line" and index 3 is past the end.
	EXPECT_EQ(editor.FindSharedData("active_view"), &first);
	EXPECT_EQ(editor.FindSharedData("line"), &other);
	EXPECT_EQ(editor.FindSharedData("not shared"), nullptr);

	char name[ContextSharedData::kNameSize];
	ASSERT_TRUE(editor.GetSharedDataName(1, name, sizeof(name)));
	EXPECT_STREQ(name, "line");
	EXPECT_FALSE(editor.GetSharedDataName(3, name, sizeof(name)));

	// Found the way the inspectors find it: below the root, by the editor's name.
	Context root(nullptr, "app", false);
	Context child(&root, "songeditor", false);
	int unit = 0;
	void* activeView = &unit;
	ContextSharedData binding(&child, "active_view", P_POINTER_TYPE, &activeView);
	Context* found = root.FindChildByName("songeditor");
	ASSERT_NE(found, nullptr);
	ASSERT_NE(found->FindSharedData("active_view"), nullptr);
	EXPECT_EQ(found->FindSharedData("active_view")->GetValue(), &unit);
}

TEST(ContextSharedDataTest, ChangesAreAnnouncedOnlyWhenTheValueChanges)
{
	std::vector<Change> changes;
	ChangeLog own{"own", &changes};
	ChangeLog outside{"outside", &changes};
	Context editor(nullptr, "songeditor", false);
	Context inspector(nullptr, "Track", false);
	inspector.SubscribeEvent("zoom_changed", RecordChange, &outside);

	int32 zoom = 5;
	ContextSharedData item(&editor, "zoom", P_INT32_TYPE, &zoom);
	// Before the first subscription the item has no change event: nobody is told.
	item.SetInt32(6);
	// The bound variable is written even though nobody can be told yet.
	EXPECT_EQ(zoom, 6);
	EXPECT_TRUE(changes.empty());
	EXPECT_STREQ(item.ChangeEvent(), "");

	item.Subscribe(RecordChange, &own);
	EXPECT_STREQ(item.ChangeEvent(), "zoom_changed");
	char name[64];
	// The first subscription derives the event name from the item's name, "zoom" giving
	// "zoom_changed", and registers it with the owner.
	ASSERT_TRUE(editor.GetRegisteredEventName(0, name, sizeof(name)));
	EXPECT_STREQ(name, "zoom_changed");

	// The item already holds 6, so setting it again publishes nothing.
	item.SetInt32(6);
	EXPECT_TRUE(changes.empty());

	item.SetInt32(7);
	// The owner is told of its own item's change along with the outside subscriber, and comes
	// first because the editor was made before the inspector.
	ASSERT_EQ(changes.size(), 2u);
	EXPECT_EQ(changes[0].subscriber, "own");
	EXPECT_EQ(changes[1].subscriber, "outside");
	for (const Change& change : changes) {
		EXPECT_EQ(change.publisher, &editor);
		EXPECT_EQ(change.object, &item);
	}

	// Rebinding the pointer counts as a change; the same pointer does not.
	int32 otherZoom = 1;
	changes.clear();
	item.SetValuePointer(&zoom);
	EXPECT_TRUE(changes.empty());
	item.SetValuePointer(&otherZoom);
	EXPECT_EQ(changes.size(), 2u);
	EXPECT_EQ(item.GetInt32(), 1);

	// Nothing is bound to a getter item's value.
	changes.clear();
	ContextSharedData computed(&editor, "computed", P_INT32_TYPE, GetterValue, &sGetterValue);
	// Subscribed so that a change published by either setter below would be recorded.
	computed.Subscribe(RecordChange, &own);
	computed.SetInt32(99);
	computed.SetValuePointer(&zoom);
	EXPECT_TRUE(changes.empty());
}

TEST(ContextSharedDataTest, ItemsAndOwnersMayGoInEitherOrder)
{
	Context* owner = new Context(nullptr, "owner", false);
	{
		ContextSharedData item;
		item.BindInt32(owner, "line", 1);
		EXPECT_EQ(item.Owner(), owner);
	}
	// The item removed itself from its owner when its scope ended, so the owner keeps no pointer
	// to it.
	EXPECT_EQ(owner->FindSharedData("line"), nullptr);

	ContextSharedData survivor;
	survivor.BindInt32(owner, "line", 4);
	delete owner;
	// Deleting the owner clears the item's link to it, while the value lives in the item's own
	// storage. Later sets still store the value, though there is no owner left to publish a
	// change.
	EXPECT_EQ(survivor.Owner(), nullptr);
	EXPECT_EQ(survivor.GetInt32(), 4);
	survivor.SetInt32(5);
	EXPECT_EQ(survivor.GetInt32(), 5);

	// Binding again moves the item to the new owner.
	Context first(nullptr, "first", false);
	Context second(nullptr, "second", false);
	ContextSharedData moving;
	moving.BindInt32(&first, "line", 1);
	moving.BindInt32(&second, "line", 2);
	// Without removal from the first owner, the item would be listed by two contexts at once.
	EXPECT_EQ(first.FindSharedData("line"), nullptr);
	EXPECT_EQ(second.FindSharedData("line"), &moving);
}
