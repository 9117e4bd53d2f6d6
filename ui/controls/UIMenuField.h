// A button that opens a popup menu and shows the chosen entry, or a summary of the marked ones.
#pragma once

#include "UIControlGuard.h"
#include "UIFieldButton.h"

class PMenu;
class PMenuItem;
class UIMenuField;

typedef void (*MenuFieldCallback)(UIMenuField* field, PMenuItem* chosen);

// Behaviour flags.
enum : uint32 {
	kMenuFieldMarkChosen = 0x1,
	kMenuFieldLabelFromChoice = 0x2,  // with 0x1: the label follows the choice
	kMenuFieldWholeFieldOpens = 0x4,
	kMenuFieldToggleMark = 0x800,
	kMenuFieldListMarked = 0x1000,
	kMenuFieldListLeading = 0x2000,
	kMenuFieldCountLeading = 0x4000,
	kMenuFieldRadioInSubmenu = 0x8000,
	kMenuFieldStretch = 0x20000
};

class UIMenuField : public UIFieldButton {
public:
	// Long list labels are cut to this many bytes.
	static constexpr size_t kListLabelSize = 4096;

	// A null menu gives a new empty one; the field owns the menu either way. width -1 lets the
	// label decide.
	UIMenuField(PRect frame, const char* name, const char* secondText, const char* label,
		float width, PMenu* menu, uint32 flags, MenuFieldCallback callback);
	~UIMenuField() override;

	void MouseDown(const UIMouseEvent& event) override;

	PMenu* Menu() const { return fMenu; }
	uint32 FieldFlags() const { return fFlags; }
	UIMenuField* SetLabel(const char* text);
	void UpdateLabelFromMarked();
	void SetCallback(MenuFieldCallback callback) { fCallback = callback; }
	MenuFieldCallback GetCallback(MenuFieldCallback* out) const;
	// Acts on a chosen entry as a choice from the open menu does (marks, label, message or
	// callback).
	void Choose(PMenuItem* item);

protected:
	// Room for the downward arrow at the box's right, which shows in every state but a
	// decoration's.
	float _ArrowRoom() const override { return 10; }
	void _DrawMenuArrow(const PBitmap* target, const DrawLayout& layout,
		const DrawLook& look) const override
	{
		_DrawDownArrow(target, layout, look);
	}

private:
	PMenu* fMenu;
	uint32 fFlags;
	MenuFieldCallback fCallback;
	UIControlGuard fGuard;
};
