// The typed input events: their named queries and the message fields that carry them.
#include "ui/core/UIInputEvent.h"

#include <gtest/gtest.h>

#include "framework/PMessage.h"

TEST(UIInputEventTest, ButtonQueriesTellTheButtonAloneFromTheButtonHeld)
{
	// Each row pairs a button set with the four answers expected for it. The first three queries
	// want that button and no other, while the last wants it among whatever is held, so primary
	// plus secondary gives false, false, false, true.
	const struct {
		UIMouseButton buttons;
		bool primary, secondary, middle, holdsPrimary;
	} cases[] = {
		{UIMouseButton::kNone, false, false, false, false},
		{UIMouseButton::kPrimary, true, false, false, true},
		{UIMouseButton::kSecondary, false, true, false, false},
		{UIMouseButton::kMiddle, false, false, true, false},
		// A press with a second button held is no plain press of either.
		{UIMouseButton::kPrimary | UIMouseButton::kSecondary, false, false, false, true},
	};
	for (const auto& c : cases) {
		const UIMouseEvent event(PPoint(3, 4), c.buttons, 1);
		// Names the failing row by its button bits, since the checks below read the same for each
		// row.
		SCOPED_TRACE(UIBits(c.buttons));
		EXPECT_EQ(event.IsPrimary(), c.primary);
		EXPECT_EQ(event.IsSecondary(), c.secondary);
		EXPECT_EQ(event.IsMiddle(), c.middle);
		EXPECT_EQ(event.HoldsButton(UIMouseButton::kPrimary), c.holdsPrimary);
	}
	EXPECT_TRUE(UIMouseEvent(PPoint(), UIMouseButton::kPrimary, 2).IsDoubleClick());
	EXPECT_FALSE(UIMouseEvent(PPoint(), UIMouseButton::kPrimary, 1).IsDoubleClick());
}

TEST(UIInputEventTest, ModifierQueriesReadTheirBitsAmongTheOthers)
{
	// A key's word carries the left and right variants and the lock states beside the four.
	const UIKeyEvent leftShift('A',
		UIModifiersOf(kPlatModShift | kPlatModLeftShift | kPlatModNumLock));
	// Three bits are set in this word, so the query has to test its own bit; comparing the whole
	// word with shift would fail here.
	EXPECT_TRUE(leftShift.Shift());
	EXPECT_FALSE(leftShift.Control());
	EXPECT_FALSE(leftShift.Alt());
	EXPECT_FALSE(leftShift.Super());

	const UIMouseEvent controlAlt(PPoint(), UIMouseButton::kPrimary, 1,
		UIModifier::kControl | UIModifier::kAlt);
	// Holds needs every bit asked for, HoldsAny just one. With control and alt down, asking for
	// shift and control fails the first for want of shift and passes the second through control.
	EXPECT_TRUE(controlAlt.Holds(UIModifier::kControl | UIModifier::kAlt));
	EXPECT_FALSE(controlAlt.Holds(UIModifier::kShift | UIModifier::kControl));
	EXPECT_TRUE(controlAlt.HoldsAny(UIModifier::kShift | UIModifier::kControl));
	EXPECT_FALSE(controlAlt.HoldsAny(UIModifier::kShift | UIModifier::kSuper));
	// The named flags are the native window's bits.
	EXPECT_EQ(UIBits(UIModifier::kShift | UIModifier::kControl | UIModifier::kAlt),
		(uint32)(kPlatModShift | kPlatModControl | kPlatModAlt));
	EXPECT_EQ(UIBits(UIMouseButton::kSecondary), (uint32)kPlatButtonRight);
}

TEST(UIInputEventTest, MessageFieldsGoBothWaysAndAnAbsentFieldLeavesTheValue)
{
	PMessage message(FourCC('t', 'e', 's', 't'));
	UIAddButtonsField(&message, UIMouseButton::kSecondary);
	UIAddModifiersField(&message, UIModifier::kShift | UIModifier::kAlt);
	// The literal numbers pin the stored values, so a renumbered flag fails here even if writing
	// and reading still agree.
	EXPECT_EQ(message.GetInt32("buttons"), 2);
	EXPECT_EQ(message.GetInt32("modifiers"), 5);
	const UIMouseEvent read = UIMouseEventOf(&message);
	EXPECT_TRUE(read.IsSecondary());
	EXPECT_TRUE(read.Holds(UIModifier::kShift | UIModifier::kAlt));

	// The starting values below are not kNone, so a failed find that cleared its output would
	// show.
	UIRemoveInputFields(&message);
	UIModifier modifiers = UIModifier::kControl;
	EXPECT_NE(UIFindModifiersField(&message, &modifiers), P_OK);
	EXPECT_EQ(modifiers, UIModifier::kControl);
	UIMouseButton buttons = UIMouseButton::kPrimary;
	EXPECT_NE(UIFindButtonsField(&message, &buttons), P_OK);
	EXPECT_EQ(buttons, UIMouseButton::kPrimary);
	// Reading a whole event has no earlier value to keep, so absent fields become kNone.
	const UIMouseEvent none = UIMouseEventOf(&message);
	EXPECT_EQ(none.buttons, UIMouseButton::kNone);
	EXPECT_EQ(none.modifiers, UIModifier::kNone);

	PMessage key(FourCC('_', 'K', 'Y', 'D'));
	key.AddInt32("key", 'S');
	UIAddModifiersField(&key, UIModifiersOf(kPlatModShift | kPlatModLeftShift));
	const UIKeyEvent typed = UIKeyEventOf(&key);
	EXPECT_EQ(typed.key, 'S');
	EXPECT_TRUE(typed.Shift());
	// This message never had a "key" field, so the key reads as 0.
	EXPECT_EQ(UIKeyEventOf(&message).key, 0);
}
