// The toolkit's input as typed values: the mouse buttons and modifier keys as named flags, the
// press and wheel event an element receives, the key event a window posts, and the one pair of
// helpers that carries buttons and modifiers in a message's "buttons" and "modifiers" fields.
#pragma once

#include "framework/PPoint.h"
#include "framework/PTypes.h"
#include "platform/PlatInput.h"

class PMessage;

// #pragma mark - Flags

// Mouse buttons; a press carries every button held, the pressed one included.
enum class UIMouseButton : uint32 {
	kNone = 0,
	kPrimary = kPlatButtonLeft,
	kSecondary = kPlatButtonRight,
	kMiddle = kPlatButtonMiddle,
};

// Modifier keys. A key event's word also carries the lock states and the left and right
// variants (PlatInput.h); a mouse event carries Shift, Control and Alt.
enum class UIModifier : uint32 {
	kNone = 0,
	kShift = kPlatModShift,
	kControl = kPlatModControl,
	kAlt = kPlatModAlt,
	kSuper = kPlatModSuper,
};

constexpr UIMouseButton operator|(UIMouseButton a, UIMouseButton b)
{
	return static_cast<UIMouseButton>(static_cast<uint32>(a) | static_cast<uint32>(b));
}
constexpr UIMouseButton operator&(UIMouseButton a, UIMouseButton b)
{
	return static_cast<UIMouseButton>(static_cast<uint32>(a) & static_cast<uint32>(b));
}
constexpr UIModifier operator|(UIModifier a, UIModifier b)
{
	return static_cast<UIModifier>(static_cast<uint32>(a) | static_cast<uint32>(b));
}
constexpr UIModifier operator&(UIModifier a, UIModifier b)
{
	return static_cast<UIModifier>(static_cast<uint32>(a) & static_cast<uint32>(b));
}
constexpr UIModifier& operator|=(UIModifier& a, UIModifier b)
{
	return a = a | b;
}

// True when every flag of wanted is held.
constexpr bool UIHolds(UIMouseButton held, UIMouseButton wanted)
{
	return (held & wanted) == wanted;
}
constexpr bool UIHolds(UIModifier held, UIModifier wanted)
{
	return (held & wanted) == wanted;
}
// True when any flag of wanted is held.
constexpr bool UIHoldsAny(UIModifier held, UIModifier wanted)
{
	return (held & wanted) != UIModifier::kNone;
}

// The flags of a native or stored bit word, and back.
constexpr UIMouseButton UIMouseButtonsOf(uint32 bits)
{
	return static_cast<UIMouseButton>(bits);
}
constexpr UIModifier UIModifiersOf(uint32 bits)
{
	return static_cast<UIModifier>(bits);
}
constexpr uint32 UIBits(UIMouseButton buttons)
{
	return static_cast<uint32>(buttons);
}
constexpr uint32 UIBits(UIModifier modifiers)
{
	return static_cast<uint32>(modifiers);
}

// #pragma mark - Modifier queries

// The named queries a mouse and a key event share.
class UIModifierQueries {
public:
	constexpr explicit UIModifierQueries(UIModifier held = UIModifier::kNone) : modifiers(held) {}

	constexpr bool Shift() const { return UIHolds(modifiers, UIModifier::kShift); }
	constexpr bool Control() const { return UIHolds(modifiers, UIModifier::kControl); }
	constexpr bool Alt() const { return UIHolds(modifiers, UIModifier::kAlt); }
	constexpr bool Super() const { return UIHolds(modifiers, UIModifier::kSuper); }
	// Every one of the given modifiers is held.
	constexpr bool Holds(UIModifier wanted) const { return UIHolds(modifiers, wanted); }
	constexpr bool HoldsAny(UIModifier wanted) const { return UIHoldsAny(modifiers, wanted); }

	UIModifier modifiers;
};

// #pragma mark - Events

// A press or a wheel turn as an element receives it: the point in window coordinates, the
// buttons held (none for the wheel and for a release), the clicks (1, or 2 for a double click)
// and the modifier keys.
class UIMouseEvent : public UIModifierQueries {
public:
	constexpr UIMouseEvent() = default;
	constexpr explicit UIMouseEvent(PPoint where, UIMouseButton held = UIMouseButton::kNone,
		uint32 clickCount = 0, UIModifier heldModifiers = UIModifier::kNone) :
		UIModifierQueries(heldModifiers),
		position(where),
		buttons(held),
		clicks(clickCount)
	{
	}

	// The press is of that button alone.
	constexpr bool IsPrimary() const { return buttons == UIMouseButton::kPrimary; }
	constexpr bool IsSecondary() const { return buttons == UIMouseButton::kSecondary; }
	constexpr bool IsMiddle() const { return buttons == UIMouseButton::kMiddle; }
	constexpr bool IsDoubleClick() const { return clicks == 2; }
	// The button is held, alone or with others.
	constexpr bool HoldsButton(UIMouseButton button) const { return UIHolds(buttons, button); }

	PPoint position;
	UIMouseButton buttons = UIMouseButton::kNone;
	uint32 clicks = 0;
};

// A key as a window posts it: the key code and the modifier word at the time of the key.
class UIKeyEvent : public UIModifierQueries {
public:
	constexpr UIKeyEvent() = default;
	constexpr UIKeyEvent(int32 code, UIModifier heldModifiers) :
		UIModifierQueries(heldModifiers),
		key(code)
	{
	}

	int32 key = 0;
};

// #pragma mark - Message fields

// Every message field of buttons or modifiers goes through these: int32 "buttons" and
// "modifiers". The finders leave the value alone and fail when the field is absent.
void UIAddButtonsField(PMessage* message, UIMouseButton buttons);
void UIAddModifiersField(PMessage* message, UIModifier modifiers);
[[nodiscard]] status_t UIFindButtonsField(const PMessage* message, UIMouseButton* buttons);
[[nodiscard]] status_t UIFindModifiersField(const PMessage* message, UIModifier* modifiers);
void UIRemoveInputFields(PMessage* message);
// The buttons and modifiers of a message as a mouse event (no point, no clicks), and a key
// message ('_KYD', '_KYU', '_MCH') as a key event ("key" 0 when absent).
UIMouseEvent UIMouseEventOf(const PMessage* message);
UIKeyEvent UIKeyEventOf(const PMessage* message);
