// A value box with up and down arrows for a number in a range or one of a list of labelled
// values: arrows with auto-repeat, the wheel, a value menu and typing in place.
#pragma once

#include <atomic>

#include "UIControlGuard.h"
#include "UIFieldButton.h"
#include "UISelectorModel.h"

class EditBoxRequest;
class PMenu;
class PMenuItem;
class UIMenuSelector;

// The int is the entry index in plain-menu mode, else 0.
typedef void (*MenuSelectorCallback)(UIMenuSelector* selector, int32 index);

enum : uint32 {
	kSelectorArrowZone = 0x2,
	kSelectorLeftOnlyArrows = 0x4,
	kSelectorLeftOpensMenu = 0x8,
	kSelectorNoOtherButtons = 0x10,
	kSelectorEditOnDoubleClick = 0x40,
	kSelectorStretch = 0x80,
	kSelectorAscending = 0x100
};

class UIMenuSelector : public UIFieldButton {
public:
	static constexpr size_t kNameSize = 128;
	static constexpr int32 kArrowZoneWidth = 20;

	UIMenuSelector(const char* name, const char* shortName, PMenu* menu, uint32 flags,
		MenuSelectorCallback callback, int32 unused = 0);
	~UIMenuSelector() override;

	void MouseDown(const UIMouseEvent& event) override;
	void MouseUp(const UIMouseEvent& event) override;
	void MouseWheel(const UIMouseEvent& event, float delta) override;

	// Settings
	void SetIntRange(int32 minimum, int32 maximum, int32 step, bool showSign);
	void SetFloatRange(float minimum, float maximum, float step, const char* format, bool snap);
	void SetNameAndLabel(const char* name, const char* shortName);
	// The change message: posted (a copy) after each change; null for none.
	status_t SetMessage(const PMessage* message) override;
	void SetCallback(MenuSelectorCallback callback) { fCallback = callback; }
	MenuSelectorCallback GetCallback(MenuSelectorCallback* out) const;
	UIMenuSelector* SetLabel(const char* text);
	char* NameBuffer() { return fName; }
	PMenu* Menu() const { return fMenu; }
	// The value box in window coordinates.
	PRect ArrowRect(PRect* out) const;

	// Items
	void AddItem(const char* label, int32 value, const char* shortLabel = nullptr);
	void AddIntItem(const char* label, int32 value);
	void AddFloatItem(const char* label, float value);
	void AddFloatItemKeepKind(const char* label, float value);
	void ClearItems();
	void AddMidiNoteItems(int32 from, int32 to, int32 unused, bool flats);
	void AddNoteNameItems(bool flats);
	void AddScaleDegreeItems();
	void AddRomanNumeralItems();

	// Values
	void SetIntValue(int32 value);
	int32 IntValue() const { return fModel.IntValue(); }
	void SetFloatValue(float value);
	float FloatValue() const { return fModel.FloatValue(); }
	void SelectItemByIntValue(int32 value);
	void SelectItemByFloatValue(float value);
	int32 SelectedItemIntValue() const { return fModel.SelectedItemIntValue(); }
	float SelectedItemFloatValue() const { return fModel.SelectedItemFloatValue(); }
	int32 IndexOfIntValue(int32 value) const { return fModel.IndexOfIntValue(value); }
	int32 IndexOfFloatValue(float value) const { return fModel.IndexOfFloatValue(value); }
	int32 SelectedItem() const { return fModel.SelectedItem(); }
	int32 Kind() const { return fModel.Kind(); }
	bool StepUp();
	bool StepDown();
	void RebuildMenu();
	void SelectMenuIndex(int32 index);
	int32 SelectedMenuIndex() const { return fShownMenuIndex; }
	const UISelectorModel& Model() const { return fModel; }
	bool IsEditing() const { return fEditOpen; }

	// Tells the owner of a change: the callback, else a copy of the change message.
	void Notify(bool delayed);
	// Acts on a choice from the value menu as the open menu does.
	void ChooseValueIndex(int32 index);

protected:
	// Room for the up and down arrows at the box's right, which show in every state.
	float _ArrowRoom() const override { return 20; }
	void _DrawOverState(const PBitmap* target, const DrawLayout& layout) const override;

private:
	void _UpdateLabel();
	void _RepeatArrows(PPoint point, float top, float height);
	void _OpenEditBox();
	void _ValueMenu();
	void _PlainMenu();
	PPoint _MenuPoint(PMenuItem* marked);

	int32 fShownMenuIndex;
	char fName[kNameSize];
	char fShortName[kNameSize];
	bool fMenuLabelsPrefixed;
	PMessage* fChangeMessage;
	UISelectorModel fModel;
	PMenu* fMenu;
	uint32 fFlags;
	bool fMenuStale;
	MenuSelectorCallback fCallback;
	EditBoxRequest* fEditRequest;
	// Set and cleared by the press that runs the box; read from any thread.
	std::atomic<bool> fEditOpen;
	UIControlGuard fGuard;
};
