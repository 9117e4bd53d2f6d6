// The controller lane and variation lists: their name rows, panels and control rows.
#include "ParameterLists.h"

#include <cstdio>
#include <cstring>

#include "app/controls/UISliderControl.h"
#include "app/edits/EditorServices.h"
#include "app/edits/ParameterListCommands.h"
#include "app/edits/ProcessorCommands.h"
#include "composition/Track.h"
#include "framework/PList.h"
#include "framework/PLocker.h"
#include "framework/PMessage.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIStringItem.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"

#include "EnvelopeToggleImages.h"
#include "PanelControls.h"
#include "ParameterRows.h"
#include "RetiredRows.h"
#include "UIFunctionDisplay.h"

namespace {

// Turns a track's controller lanes or a list of variations into rows: a name row, then a panel row
// with the controls. Each Fill function empties the list with updates off, builds the rows, turns
// updates on and scrolls to the selected entry. Controls carry messages naming owner, index and
// parameter, so that the inspector can find the model object again. Sliders are registered as they
// join a panel and unregistered in its destructor, which lets a late message detect that its
// slider is gone.
constexpr float kPanelWidth = 260;
constexpr float kLanePanelHeight = 220;
constexpr float kVariationPanelHeight = 480;
constexpr uint32 kPanelAlpha = 0x60;
constexpr float kPanelSpacing = 4;
constexpr uint32 kToggleAlignment = 0x94;
const char* const kModeToggleHelp = "Choose between envelope or one value per track";
const char* const kShowToggleHelp = "Show/hide envelope";
// A parameter whose envelope the song view draws in a lane.
constexpr uint32 kEnvelopeShown = kParamRecordArmed;

// The list row's content: the panel inside it, so that a refill can take the panel out (and keep
// it while a drag inside goes on) before the list deletes the row with its content.
class UIPanelHolder : public UIElement {
public:
	explicit UIPanelHolder(UIParameterPanel* panel) :
		UIElement(UI_LAYOUT_COLUMN, nullptr, UI_SIZE_PROPORTIONAL, 0)
	{
		SetSpacing(0);
		AddChild(panel);
	}
	// The panel is the only child, so once it has been taken out there is nothing at index 0;
	// EmptyList tests for that.
	UIParameterPanel* Panel() const { return static_cast<UIParameterPanel*>(ChildAt(0)); }
};

UIElement* NewGap()
{
	return new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 1, 1, 2, 2, UI_SIZE_FIXED, 0);
}

UIElement* NewSpacer(float width)
{
	return new UIElement(PRect(0, 0, 1, 1), nullptr, 0, width, width, 1, 1, UI_SIZE_PROPORTIONAL,
		0);
}

UIElement* NewControlRow(float spacing)
{
	UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, UI_SIZE_PROPORTIONAL, 0);
	row->SetSpacing(spacing);
	return row;
}

// Off shows the normal picture and on the active one. For the mode toggle on means that the
// envelope is in force, for the other that the lane is shown.
UIButton* NewToggle(const PMessage* message, bool on, bool modeToggle)
{
	auto* toggle = new UIButton(PRect(0, 0, 16, 16), "", "", message);
	toggle->SetStyle(kButtonToggle);
	toggle->SetSizing(16, 16, 16, 16, UI_SIZE_FIXED, 0.5f);
	toggle->SetAlignment(kToggleAlignment);
	const PBitmap* normal =
		EnvelopeToggleBitmap(modeToggle ? kValueInForceImage : kEnvelopeHiddenImage);
	const PBitmap* active =
		EnvelopeToggleBitmap(modeToggle ? kEnvelopeInForceImage : kEnvelopeShownImage);
	toggle->SetImages(normal, active, normal);
	toggle->SetHelpText(modeToggle ? kModeToggleHelp : kShowToggleHelp);
	toggle->SetValue(on ? 1 : 0);
	return toggle;
}

// A toggle's fields naming its row's slider: the pointer and the slider's registration.
void AddSliderFields(PMessage* message, const UISliderControl* slider)
{
	// The serial is read from the registry at this moment, so the slider has to be registered
	// before its toggles are made. An unregistered one would give 0, which IsPanelControl takes as
	// any serial.
	message->AddPointer("slidercontrol", slider);
	message->AddInt32("sliderserial", PanelControlSerial(slider));
}

// A list slider's label, with a colon after the name.
void SliderText(const char* label, char* out, size_t size)
{
	// snprintf cuts an overlong label short and still ends the text with a zero.
	snprintf(out, size, "%s:", label);
}

// A slider that can hold one value or follow an envelope, with its toggles in front: one
// switches between the two, the other (only while the envelope is on) shows or hides the
// envelope's lane. Both send the slider's message under their own code and name the slider.
// The slider narrows while the envelope is on, to leave room for the second toggle.
UIElement* SwitchableSliderRow(PMessage* message, uint32 modeWhat, uint32 showWhat,
	UISliderControl* slider, uint32 flags, float oneValueWidth)
{
	// The flag set means one constant value; cleared means that the envelope is in force.
	const bool oneValue = (flags & kParamConstant) != 0;
	// One message object serves both toggles in turn: its code is changed just before each toggle
	// is built, while the owner, index and slider fields stay the same.
	message->what = modeWhat;
	AddSliderFields(message, slider);
	UIElement* row = NewControlRow(kPanelSpacing);
	row->AddChildren(NewSpacer(1), NewToggle(message, !oneValue, true));
	// A lane slider is 196 wide with one value and a variation's 204; both shrink to 184 under an
	// envelope.
	const float width = oneValue ? oneValueWidth : 184;
	if (!oneValue) {
		message->what = showWhat;
		row->AddChild(NewToggle(message, (flags & kEnvelopeShown) != 0, false));
	}
	// Replaces the width the slider was created with, so the rectangle given by the callers is
	// only a start.
	slider->SetSizing(width, width, 5, 240, UI_SIZE_FIXED, 0);
	row->AddChild(slider);
	return row;
}

// Before a refill: every row goes, a panel through RetireElement.
void EmptyList(UIList* list)
{
	// Updates stay off until the calling Fill function turns them on again, after the last row is
	// in.
	list->SetAutoUpdate(false);
	// The first row is taken each time until none is left, so no index shifts during the removal.
	while (UIListItem* row = list->ItemAt(0)) {
		if (auto* holder = dynamic_cast<UIPanelHolder*>(row->ContentElement());
			holder != nullptr && holder->Panel() != nullptr)
			RetireElement(holder->Panel());
		list->RemoveItem(row, false);
	}
}

UIListItem* AddNameRow(UIList* list, const char* name, void* data)
{
	UIListItem* row = list->AddItem(new UIStringItem(name));
	// The row carries the lane or variation it stands for, as a bare pointer.
	row->SetData(data);
	return row;
}

// The panel posts to the list's target through a target of its own: a drag inside it keeps
// reaching the inspector after a refill has lifted the panel out of its list.
UIListItem* AddPanelRow(UIList* list, UIParameterPanel* panel, UIListItem* nameRow)
{
	if (PHandler* target = list->Target())
		panel->SetTarget(target);
	return list->AddElement(new UIPanelHolder(panel), -1, nameRow);
}

void AddLane(UIList* list, Track* track, int32 index, MIDIController* lane, UIListItem** scrollTo)
{
	auto* panel = new UIParameterPanel(kLanePanelHeight, GetControllerColour(lane));
	panel->AddChild(NewGap());
	UIListItem* nameRow = AddNameRow(list, lane->GetName(), lane);

	const ModificatorParam& definition = lane->fDefinition;
	const bool oneValue = (definition.fFlags & kParamConstant) != 0;
	// The slider shows the lane's first point. GetPoint's result is dropped, so these zeros are
	// what remains if it writes nothing.
	int32 tick = 0;
	float value = 0;
	(void)lane->GetPoint(0, &tick, &value);
	PMessage message(kLaneRowValue);
	message.AddPointer("track", track);
	message.AddInt32("midictrl", index);
	// Two more than the label size, for the colon and the closing zero.
	char text[kParamLabelSize + 2];
	SliderText(definition.fLabel, text, sizeof(text));
	// Built while the message still has the value code; the row helper below changes the code for
	// the toggles.
	UISliderControl* slider =
		MakeSliderRow(definition, value, text, PRect(0, 0, 196, 240), &message);
	slider->SetEnabled(oneValue);
	// Has to come before the toggles are built, since they store the serial that registration
	// gives the slider.
	panel->AddLiveSlider(slider);

	UIElement* row = SwitchableSliderRow(&message, kLaneRowEnvelopeMode, kLaneRowEnvelopeShown,
		slider, definition.fFlags, 196);
	panel->AddChildren(row, NewGap());

	UIListItem* panelRow = AddPanelRow(list, panel, nameRow);
	// Only the addresses are compared. The name row gets selected, but the list scrolls to the
	// panel row so that the controls come into view.
	if (Editor() != nullptr && Editor()->RememberedControllerLane() == lane) {
		nameRow->Select();
		*scrollTo = panelRow;
	}
}

// What a variation's messages name: who owns the variation, and which variation and parameter.
struct VariationOwner {
	// The message field that carries the owner's pointer, "track" for a track's variations.
	const char* field;
	void* owner;
};

PMessage VariationMessage(uint32 what, const VariationOwner& owner, int32 variation,
	int32 parameter)
{
	PMessage message(what);
	message.AddPointer(owner.field, owner.owner);
	// "ctrl" is the variation's position in its list and "cont" the parameter's within the
	// variation; the message handlers read both back under these names.
	message.AddInt32("ctrl", variation);
	message.AddInt32("cont", parameter);
	return message;
}

UIElement* SliderControlRow(UIParameterPanel* panel, Modificator* variation, int32 index,
	int32 parameter, const VariationOwner& owner)
{
	const ModificatorParam definition = variation->GetParam(parameter);
	const bool switchable = (definition.fStyle & kParamStyleTrackSwitch) != 0;
	const bool narrow = (definition.fFlags & kParamNarrowSlider) != 0;
	const bool oneValue = (definition.fFlags & kParamConstant) != 0;
	// A narrow slider wins over a switchable one. For a switchable parameter this is just the
	// starting width, since its row sets 204 or 184 afterwards.
	const float width = narrow ? 180 : (switchable ? 196 : 220);
	char text[kParamLabelSize + 2];
	SliderText(definition.fLabel, text, sizeof(text));
	PMessage message = VariationMessage(kVariationRowValue, owner, index, parameter);
	UISliderControl* slider = MakeSliderRow(definition,
		ParameterPointValue(variation, parameter, 0), text, PRect(0, 0, width, 240), &message);
	panel->AddLiveSlider(slider);
	// Not cleared when the panel goes, so whoever follows this pointer must first ask the registry
	// about it.
	variation->fParams[parameter].fBoundControl = slider;

	// A parameter that is neither switchable nor narrow uses the slider itself as its row.
	UIElement* row = slider;
	if (switchable) {
		row = SwitchableSliderRow(&message, kVariationRowEnvelopeMode, kVariationRowEnvelopeShown,
			slider, definition.fFlags, 204);
		// With an envelope in force the single value has no effect, so the slider is greyed out.
		slider->SetEnabled(oneValue);
	} else if (narrow) {
		row = NewControlRow(8);
		// Spacer, spacing and slider take 40 + 8 + 180 = 228 of the panel's 260 pixels.
		row->AddChildren(NewSpacer(40), slider);
	}
	return row;
}

UIElement* ControlRow(UIParameterPanel* panel, Modificator* variation, int32 index, int32 parameter,
	const VariationOwner& owner)
{
	const ModificatorParam definition = variation->GetParam(parameter);
	const bool oneValue = (definition.fFlags & kParamConstant) != 0;
	// Each case builds the control together with the message code its handler expects. A kind
	// without a case gives null, and the caller then adds no control for it.
	switch (definition.fKind) {
		case kParamKindSlider:
			return SliderControlRow(panel, variation, index, parameter, owner);
		case kParamKindFunctionDisplay: {
			UIFunctionDisplay* display = MakeFunctionDisplayRow(variation, parameter);
			display->CalcPreferredSize();
			variation->fParams[parameter].fBoundControl = display;
			// Without the switch style there is nothing to toggle, and the display is the whole
			// row.
			if ((definition.fStyle & kParamStyleTrackSwitch) == 0)
				return display;
			// The toggle and the display together fill the panel's width.
			PMessage message = VariationMessage(kVariationRowEnvelopeMode, owner, index, parameter);
			UIElement* row = NewControlRow(kPanelSpacing);
			row->AddChildren(NewToggle(&message, !oneValue, true), display);
			return row;
		}
		case kParamKindMenu: {
			PMessage message = VariationMessage(kVariationRowChoice, owner, index, parameter);
			UIMenuField* field = MakeChoiceRow(variation, parameter, false, &message);
			field->SetSizing(10, 236, 10, 50, UI_SIZE_FIXED, 0);
			return field;
		}
		case kParamKindCheckBox: {
			PMessage message = VariationMessage(kVariationRowCheckBox, owner, index, parameter);
			UICheckBox* box = MakeCheckBoxRow(variation, parameter, definition.fMinimum,
				PRect(0, 0, 260, 16), &message);
			box->SetSizing(10, 220, 10, 32, 1, 0);
			box->CalcPreferredSize();
			// Like a slider, the box can be changed only while one constant value is in force.
			box->SetEnabled(oneValue);
			return box;
		}
		default:
			return nullptr;
	}
}

struct VariationBuild {
	UIList* list;
	VariationOwner owner;
	// Kept from one variation to the next, so that neighbours of the same name share a name row.
	// Two variations called "Pan" in a row give one "Pan" row and two panels.
	UIListItem* nameRow = nullptr;
	UIListItem* scrollTo = nullptr;
};

void AddVariation(VariationBuild* build, Modificator* variation, int32 index, bool selected)
{
	// Without parameters there is no panel: the name row stands alone and is itself the row to
	// scroll to.
	if (variation->fCount <= 0) {
		UIListItem* plain = AddNameRow(build->list, variation->GetName(), variation);
		if (selected) {
			plain->Select();
			build->scrollTo = plain;
		}
		return;
	}
	auto* panel = new UIParameterPanel(kVariationPanelHeight, variation->GetColour());
	panel->AddChild(NewGap());
	for (int32 i = 0; i < variation->fCount && i < kModificatorMaxParams; i++) {
		if (UIElement* row = ControlRow(panel, variation, index, i, build->owner))
			panel->AddChild(row);
		panel->AddChild(NewGap());
		// Decided once per variation, at its first parameter. The loop runs at least once because
		// the count is above zero, so the name row exists when the panel row is added below. A
		// shared name row keeps the first variation as its data.
		if (i == 0
			&& (build->nameRow == nullptr
				|| strcmp(static_cast<UIStringItem*>(build->nameRow)->Text(), variation->GetName())
					!= 0))
			build->nameRow = AddNameRow(build->list, variation->GetName(), variation);
	}
	UIListItem* panelRow = AddPanelRow(build->list, panel, build->nameRow);
	if (selected) {
		build->nameRow->Select();
		build->scrollTo = panelRow;
	}
}

void FillVariations(UIList* list, const PList* variations, const Modificator* selectedVariation,
	int32 selectedIndex, const VariationOwner& owner)
{
	VariationBuild build{list, owner};
	// The index counts skipped null entries too, because it goes into the messages and has to
	// match the position in the owner's list.
	for (int32 j = 0; variations != nullptr && j < variations->CountItems(); j++) {
		auto* variation = static_cast<Modificator*>(variations->ItemAt(j));
		if (variation == nullptr)
			continue;
		// A given variation decides by address and the index is then ignored; without one the
		// index decides, and -1 selects nothing.
		const bool selected =
			selectedVariation != nullptr ? variation == selectedVariation : j == selectedIndex;
		AddVariation(&build, variation, j, selected);
	}
	// Turned on before scrolling, when all rows are in place.
	list->SetAutoUpdate(true);
	if (build.scrollTo != nullptr)
		list->ScrollToItem(build.scrollTo);
}

}  // namespace

// The colour's own alpha is dropped for the panel's: 0xFF336699 becomes 0x60336699.
UIParameterPanel::UIParameterPanel(float height, uint32 colour) :
	UIBackground(PRect(0, 0, kPanelWidth, height), "root",
		(colour & 0x00FFFFFF) | (kPanelAlpha << 24), 1),
	fSliders(new PList)
{
	SetLayoutMode(UI_LAYOUT_COLUMN);
	SetSpacing(kPanelSpacing);
	// The width is fixed at 260, while the height may lie between 12 and the height passed in.
	SetSizing(kPanelWidth, kPanelWidth, 12, height, 1, 0.5f);
}

UIParameterPanel::~UIParameterPanel()
{
	// A destructor's body runs before that of its base class, so the sliders leave the registry
	// while they still exist as children.
	for (int32 i = 0; i < fSliders->CountItems(); i++)
		UnregisterPanelControl(fSliders->ItemAt(i));
	delete fSliders;
}

void UIParameterPanel::AddLiveSlider(UISliderControl* slider)
{
	// The list only remembers what to unregister later; the slider still has to be added to a row
	// of the panel.
	fSliders->AddItem(slider);
	RegisterPanelControl(slider, kPanelSlider);
}

void FillMidiControllerList(UIList* list, Track* track)
{
	if (list == nullptr)
		return;
	// Done even without a track, so that the list ends up empty instead of showing the previous
	// track's rows.
	EmptyList(list);
	UIListItem* scrollTo = nullptr;
	if (track != nullptr) {
		// Called before the lanes are counted, so that whatever it adds is already there when the
		// loop starts.
		EnsureFirstTrackVariation(track);
		for (int32 i = 0; i < track->CountControllerLanes(); i++) {
			if (MIDIController* lane = track->ControllerLaneAt(i))
				AddLane(list, track, i, lane, &scrollTo);
		}
	}
	list->SetAutoUpdate(true);
	if (scrollTo != nullptr)
		list->ScrollToItem(scrollTo);
}

void FillTrackVariationList(UIList* list, Track* track)
{
	if (list == nullptr)
		return;
	EmptyList(list);
	// A temporary list in envelope order, so that an entry's position equals the index its
	// messages send.
	PList variations;
	if (track != nullptr) {
		EnsureFirstTrackVariation(track);
		for (int32 i = 0; i < track->CountEnvelopes(); i++)
			variations.AddItem(track->EnvelopeAt(i));
	}
	const Modificator* remembered =
		Editor() != nullptr ? Editor()->RememberedTrackVariation() : nullptr;
	// The remembered variation alone selects a row here; when there is none, the -1 leaves the
	// list without a selection.
	FillVariations(list, &variations, remembered, -1, {"track", track});
}

void FillVariationList(UIList* list, const PList* variations, int32 selectedIndex,
	const char* ownerField, void* owner)
{
	if (list == nullptr)
		return;
	EmptyList(list);
	// No variation is passed for the selection, so the caller's index chooses the row.
	FillVariations(list, variations, nullptr, selectedIndex,
		{ownerField != nullptr ? ownerField : "", owner});
}
