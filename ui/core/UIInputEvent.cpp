// The message fields of the toolkit's input events.
#include "ui/core/UIInputEvent.h"

#include "framework/PMessage.h"

namespace {

// Carries held buttons and modifiers through a message as int32 fields and turns them back into
// typed flags. The event builders rest on the finders and ignore their status, so an absent field
// simply leaves the event's default.
constexpr const char* kButtonsField = "buttons";
constexpr const char* kModifiersField = "modifiers";
constexpr const char* kKeyField = "key";

}  // namespace

void UIAddButtonsField(PMessage* message, UIMouseButton buttons)
{
	// The signed cast keeps the bit pattern: a word with bit 31 set travels as a negative int32,
	// and the finder's cast to uint32 restores it.
	message->AddInt32(kButtonsField, (int32)UIBits(buttons));
}

void UIAddModifiersField(PMessage* message, UIModifier modifiers)
{
	message->AddInt32(kModifiersField, (int32)UIBits(modifiers));
}

status_t UIFindButtonsField(const PMessage* message, UIMouseButton* buttons)
{
	int32 bits = 0;
	const status_t status = message->FindInt32(kButtonsField, &bits);
	if (status == P_OK)
		*buttons = UIMouseButtonsOf((uint32)bits);
	return status;
}

status_t UIFindModifiersField(const PMessage* message, UIModifier* modifiers)
{
	int32 bits = 0;
	const status_t status = message->FindInt32(kModifiersField, &bits);
	if (status == P_OK)
		*modifiers = UIModifiersOf((uint32)bits);
	return status;
}

// Leaves "key" in place; failed removals are ignored.
void UIRemoveInputFields(PMessage* message)
{
	(void)message->RemoveName(kButtonsField);
	(void)message->RemoveName(kModifiersField);
}

UIMouseEvent UIMouseEventOf(const PMessage* message)
{
	// Clicks stay 0, so IsDoubleClick is false for this event.
	UIMouseEvent event;
	(void)UIFindButtonsField(message, &event.buttons);
	(void)UIFindModifiersField(message, &event.modifiers);
	return event;
}

UIKeyEvent UIKeyEventOf(const PMessage* message)
{
	int32 key = 0;
	(void)message->FindInt32(kKeyField, &key);
	UIKeyEvent event(key, UIModifier::kNone);
	(void)UIFindModifiersField(message, &event.modifiers);
	return event;
}
