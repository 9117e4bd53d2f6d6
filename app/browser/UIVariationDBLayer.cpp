// The variation browser panel, and the parameter controls under each variation's row.
#include "UIVariationDBLayer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/controls/UISlider3Control.h"
#include "app/controls/UISliderControl.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/ProcessorCommands.h"
#include "app/edits/SongEvents.h"
#include "framework/PLocker.h"
#include "framework/PMenu.h"
#include "music/ModificatorDB.h"
#include "phrases/Modificator.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIListItem.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UIWindow.h"

#include "BrowserDrags.h"
#include "BrowserPanelParts.h"
#include "DatabaseView.h"


namespace {

// Builds, for each variation listed from gModificatorDB, a column of controls under its row,
// chosen by the parameter definitions. Each control's message carries the variation's address and
// the parameter index; _SetParameter uses them to find what to change and checks the address
// against the database before it follows it. The control made for a parameter is also kept in the
// variation, so that a choice in a menu can enable or disable the control after it. Row clicks and
// the clear button take another path: they act on the selected phrases and leave the parameter
// values alone.
constexpr const char* kSettingsKey = "modificatordbeditor";
// The constructor reads the saved view settings under this key and the destructor stores them
// under it, so both must use the same one.
constexpr const char* kViewSettingsKey = "modificatorDB";
constexpr float kPanelWidth = 240;
constexpr uint32 kShownNever = 0x40;
constexpr uint32 kChoiceEnabled = 0x1;
const PRect kSliderFrame(10, 100, 200, 340);

Modificator* VariationOf(const DBRecord* record)
{
	return record != nullptr ? static_cast<Modificator*>(record->fPayload) : nullptr;
}

// Points count from 0. With no such point, point 0 falls back to the parameter's minimum and a
// later point to 0, so a control has a start value even for an empty envelope.
float FirstValue(const Modificator* variation, int32 param, int32 point)
{
	const ParamEnvelope& envelope = variation->Envelope(param);
	if (point >= envelope.fCount || envelope.fPoints == nullptr)
		return point == 0 ? variation->ParamDefinition(param).fMinimum : 0.0f;
	return envelope.fPoints[point].fValue;
}

// The texts of a choice label: the caption before the first '|', then the items.
std::vector<std::string> ChoiceTexts(const char* label)
{
	// "Mode|Up|Down" gives "Mode", "Up" and "Down". A null or empty label still gives one empty
	// text, so callers may read the first entry without a check.
	std::vector<std::string> texts;
	std::string rest = label != nullptr ? label : "";
	size_t bar;
	while ((bar = rest.find('|')) != std::string::npos) {
		texts.push_back(rest.substr(0, bar));
		rest = rest.substr(bar + 1);
	}
	texts.push_back(rest);
	return texts;
}

// _SetParameter reads "mod" and "cont" back under these names. The variation travels as a bare
// address, which may outlive it in a queued message, hence the lookup there.
PMessage ParameterMessage(UIDBLayer* panel, uint32 what, Modificator* variation, int32 param)
{
	PMessage message = panel != nullptr ? panel->PanelMessage(what) : PMessage(what);
	message.AddPointer("mod", variation);
	message.AddInt32("cont", param);
	return message;
}

// With several, the parameter holds a bit mask and entries toggle; otherwise it holds the index of
// the one chosen entry.
UIElement* ChoiceField(UIDBLayer* panel, Modificator* variation, int32 param,
	const ModificatorParam& definition, bool several)
{
	const std::vector<std::string> texts = ChoiceTexts(definition.fLabel);
	const std::string caption = texts[0] + ":";
	const uint32 flags = several ? (kMenuFieldToggleMark | kMenuFieldListMarked)
								 : (kMenuFieldMarkChosen | kMenuFieldLabelFromChoice);
	UIMenuField* field = new UIMenuField(PRect(0, 0, 1, 1), "dat", caption.c_str(), "Select", -1,
		nullptr, flags, nullptr);
	field->SetSizing(10, 200, 10, 50, UI_SIZE_FIXED, 0);
	field->SetHelpText(definition.fDescription);
	const float current = FirstValue(variation, param, 0);
	// Starts at 1 because entry 0 is the caption. For "Mode|Up|Down", "Down" has index 1: its
	// value is 1 as a single choice and 2 (1 << 1) as a bit. The shift stops at 30 to stay clear
	// of the sign bit.
	for (size_t n = 1; n < texts.size(); n++) {
		const int32 index = (int32)n - 1;
		const float value = several ? (float)(1 << std::min(index, 30)) : (float)index;
		PMessage message = ParameterMessage(panel, several ? kVariationChoices : kVariationChoice,
			variation, param);
		message.AddFloat("val", value);
		PMenuItem* item = new PMenuItem(texts[n].c_str(), &message);
		// A mask of 3 marks the entries with bits 1 and 2. A single choice is compared with a
		// tolerance, since the value is a float: 0.9 still marks entry 1.
		const bool marked =
			several ? ((int32)value & (int32)current) != 0 : std::fabs(value - current) < 0.5f;
		item->SetMarked(marked);
		field->Menu()->AddItem(item);
	}
	// Runs after the loop, because the label is taken from marks that are set there.
	field->UpdateLabelFromMarked();
	field->SetEnabled((definition.fFlags & kChoiceEnabled) != 0);
	return field;
}

// Returns null for a parameter that is never shown or whose kind is not handled here; the caller
// then adds nothing to the column but still records the null.
UIElement* ParameterControl(UIDBLayer* panel, Modificator* variation, int32 param)
{
	const ModificatorParam definition = variation->GetParam(param);
	if ((definition.fFlags & kShownNever) != 0)
		return nullptr;
	const float current = FirstValue(variation, param, 0);
	switch (definition.fKind) {
		case kParamKindSlider: {
			// Two characters more than the label size leave room for the added colon; snprintf
			// cuts anything longer and still ends the text.
			char label[kParamLabelSize + 2];
			snprintf(label, sizeof(label), "%s:", definition.fLabel);
			const PMessage message = ParameterMessage(panel, kVariationSlider, variation, param);
			UISliderControl* slider =
				new UISliderControl(kSliderFrame, "uisc", label, definition.fFormat,
					definition.fMinimum, definition.fMaximum, definition.fCaptions[0],
					definition.fCaptions[1], definition.fCaptions[2], &message);
			slider->SetColor(0x00FFFFFF, true);
			slider->SetHelpText(definition.fDescription);
			slider->SetValue(current, 3);
			return slider;
		}
		case kParamKindCheckBox: {
			const PMessage message = ParameterMessage(panel, kVariationCheckBox, variation, param);
			UICheckBox* box = new UICheckBox(PRect(0, 0, -1, -1), "", definition.fLabel, &message);
			box->SetSizing(10, 200, 10, 50, UI_SIZE_FIXED, 0);
			box->SetValue(current != 0 ? 1 : 0);
			box->SetHelpText(definition.fDescription);
			return box;
		}
		case kParamKindMenu:
			return ChoiceField(panel, variation, param, definition, false);
		case kParamKindThreeValues: {
			const PMessage message =
				ParameterMessage(panel, kVariationThreeValues, variation, param);
			UISlider3Control* sliders = new UISlider3Control(kSliderFrame, "uisc3", false,
				definition.fCaptions[3], definition.fCaptions[4], definition.fCaptions[5],
				definition.fCaptions[6], definition.fMinimum, definition.fMaximum, &message);
			sliders->SetHelpText(definition.fDescription);
			// The two handles show envelope points 0 and 1. If point 1 is absent, the second
			// starts at 0.
			sliders->SetValue1(current);
			sliders->SetValue2(FirstValue(variation, param, 1));
			return sliders;
		}
		// One slider on point 0 alone, with two captions as its label and format; its message is
		// handled like the plain slider's.
		case kParamKindTwoValues: {
			const PMessage message = ParameterMessage(panel, kVariationTwoValues, variation, param);
			UISliderControl* slider = new UISliderControl(kSliderFrame, "uisc2",
				definition.fCaptions[0], definition.fFormat, definition.fMinimum,
				definition.fMaximum, "", "", "", &message);
			slider->SetLabelAndFormat(definition.fCaptions[0], definition.fCaptions[1]);
			slider->SetValue(current, 3);
			slider->SetHelpText(definition.fDescription);
			return slider;
		}
		case kParamKindBitMenu:
			return ChoiceField(panel, variation, param, definition, true);
		default:
			return nullptr;
	}
}

// Whether the choice of that value of a menu parameter ends in ':' ("Note At Index:", "Use
// Slider:"), which asks for the next parameter; false with nothing set for a value past the
// last choice.
bool ChoiceAsksForNext(const char* label, int32 value, bool* asks)
{
	if (label == nullptr || value < 0)
		return false;
	// The '|' before choice number value: the label field comes first.
	const char* bar = label;
	// Finds the bar in front of the choice by stepping over one bar per round. In
	// "Use|Fixed|Slider:" value 1 takes two rounds and stops at the bar before "Slider:", whose
	// last character is ':', so asks becomes true. Value 2 runs out of bars and returns false.
	for (int32 v = value; v >= 0; v--) {
		bar = strchr(bar, '|');
		if (bar == nullptr)
			return false;
		if (v > 0)
			bar++;
	}
	const char* end = strchr(bar + 1, '|');
	const size_t length = end != nullptr ? (size_t)(end - bar - 1) : strlen(bar + 1);
	*asks = length > 0 && bar[length] == ':';
	return true;
}

// Whether the element is the root or one of its descendants; the element is only compared.
bool HoldsElement(const UIElement* root, const void* element)
{
	if (root == nullptr || element == nullptr)
		return false;
	if (root == element)
		return true;
	// Searches depth first and compares addresses without reading through the one sought, so a
	// control that has since been deleted may be passed in.
	for (int32 i = 0; i < root->CountChildren(); i++) {
		if (HoldsElement(root->ChildAt(i), element))
			return true;
	}
	return false;
}

// Whether a row of the list holds the element in its content.
bool ListHoldsElement(const UIList* list, const void* element)
{
	// The rows' contents are searched through the list's items, in addition to the element tree
	// the caller passes. A null list holds nothing.
	for (int32 i = 0; list != nullptr && i < list->CountItems(); i++) {
		if (HoldsElement(list->ItemAt(i)->ContentElement(), element))
			return true;
	}
	return false;
}

// The current choice of a choice with a companion enables the next parameter's control when it
// ends in ':' and disables it otherwise; other choices leave the next control alone, and so
// does a control neither the tree nor the list holds.
void ShowNextControlState(const UIElement* tree, const UIList* list, Modificator* variation,
	int32 param, float value)
{
	// The last parameter has no successor to switch, so param + 1 must also lie below the count.
	const int32 count = std::min(variation->fCount, (int32)kModificatorMaxParams);
	if (param < 0 || param + 1 >= count
		|| (variation->GetParam(param).fFlags & kParamChoiceWithSlider) == 0)
		return;
	bool asks = false;
	if (!ChoiceAsksForNext(variation->GetParam(param).fLabel, (int32)value, &asks))
		return;
	// The remembered address can belong to a control that is gone. It is used as an element only
	// after the tree or the list has been found to hold it; do not move the cast's use ahead of
	// that test.
	void* next = variation->fParams[param + 1].fBoundControl;
	if (!HoldsElement(tree, next) && !ListHoldsElement(list, next))
		return;
	UIElement* control = static_cast<UIElement*>(next);
	control->SetEnabled(asks);
	control->Invalidate(false);
}

// Overwrites an existing point and leaves the others as they are. Without points, a value for
// point 0 becomes a constant envelope; a value for a later missing point is dropped.
void SetFirstPoint(Modificator* variation, int32 param, int32 point, float value)
{
	ParamEnvelope* envelope = variation->EditEnvelope(param);
	if (envelope == nullptr)
		return;
	if (point < envelope->fCount && envelope->fPoints != nullptr)
		envelope->fPoints[point].fValue = value;
	else if (point == 0)
		variation->SetParamConstant(param, value);
}

}  // namespace

UIVariationDBLayer::UIVariationDBLayer(Context* parent, const char* name) :
	UIDBLayer(parent, name, "Variations", 9)
{
	const PMessage saved = SavedSettings(kViewSettingsKey);
	// Without a database there is no view, which is why later code tests fView before using it.
	if (gModificatorDB != nullptr) {
		SetView(CreateDatabaseView(gModificatorDB,
					kViewNoOptions | kViewReportDeselected | kViewReportSelected, EditorWindowOf(),
					fBackground, this, kPanelWidth, kVariationAdd, kVariationEdit, kVariationSelect,
					nullptr, nullptr, BuildVariationParameterRow, &saved),
			kSettingsKey);
	}
	if (fView != nullptr)
		fView->recordList->SetDragMessageHook(BuildVariationDragMessage);
	const PMessage clear = PanelMessage(kVariationsClear);
	UIButton* button =
		new UIButton(PRect(0, 0, -1, -1), "", "Clear Variations From Selection", &clear);
	button->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
	button->SetHelpText("Remove all variations from the\nselected phrases in the composition.");
	ViewPanel()->AddChild(button);
	ViewPanel()->AddChild(MakeSpacer(1, 10));
	RegisterEvent(kVariationSelected);
}

UIVariationDBLayer::~UIVariationDBLayer()
{
	// Pairs with the RegisterEvent at the end of the constructor.
	UnregisterEvent(kVariationSelected);
	StoreAndDestroyView(kViewSettingsKey);
}

void UIVariationDBLayer::BuildVariationParameterRow(UIListItem* row, DBRecord* record)
{
	Modificator* variation = VariationOf(record);
	UIList* list = row != nullptr ? row->List() : nullptr;
	if (variation == nullptr || list == nullptr)
		return;
	// The hook is static, so it reaches the panel through the list's user data, which is read as
	// the DatabaseView. An owner of another type leaves panel null, and the controls then get
	// plain messages.
	const DatabaseView* view = static_cast<const DatabaseView*>(list->UserData());
	UIDBLayer* panel = view != nullptr ? dynamic_cast<UIDBLayer*>(view->owner) : nullptr;
	row->SetHelpText(variation->GetDescription());
	UIElement* column = new UIElement(UI_LAYOUT_COLUMN, nullptr, 0, 0);
	const int32 count = std::min(variation->fCount, (int32)kModificatorMaxParams);
	for (int32 i = 0; i < count; i++) {
		UIElement* control = ParameterControl(panel, variation, i);
		// Stored for null controls too, so that an address from an earlier build of the row does
		// not stay behind.
		variation->fParams[i].fBoundControl = control;
		if (control != nullptr)
			column->AddChild(control);
	}
	// A variation without shown parameters gets no content row; the column has no owner yet and
	// must be deleted here.
	if (column->CountChildren() == 0) {
		delete column;
		return;
	}
	// A control a choice asks for shows whether the current choice does.
	for (int32 i = 0; i < count; i++)
		ShowNextControlState(column, nullptr, variation, i, FirstValue(variation, i, 0));
	// Sizes are computed under the window's hierarchy lock, and before the column goes into the
	// list. A list without a window skips this step.
	if (list->Window() != nullptr) {
		UIHierarchyLocker locker(list->Window());
		column->CalcSizeLimits(true);
		column->Layout(column->Frame().Width(), column->Frame().Height(), false);
	}
	list->AddElement(column, -1, row);
}

bool UIVariationDBLayer::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	switch (message->what) {
		case kVariationAdd:
		case kVariationEdit:
			return true;
		case kVariationSelect:
			_Clicked(message);
			return true;
		case kVariationsClear:
			_Clear();
			return true;
		case kVariationSlider:
		case kVariationTwoValues:
		case kVariationThreeValues:
		case kVariationCheckBox:
		case kVariationChoice:
		case kVariationChoices:
			_SetParameter(message);
			return true;
		default:
			return UIDBLayer::MessageReceived(message);
	}
}

// A row without a variation publishes an empty selection and changes no phrase. Otherwise the
// event goes out first, for deselection too, and "selected" decides between attaching and
// detaching.
void UIVariationDBLayer::_Clicked(const PMessage* message)
{
	const bool selected = message->GetBool("selected");
	const DBRecord* record = static_cast<const DBRecord*>(message->GetPointer("record"));
	Modificator* variation = VariationOf(record);
	if (variation == nullptr) {
		PublishEvent(kVariationSelected, nullptr, nullptr, 0, nullptr, false);
		return;
	}
	PublishEvent(kVariationSelected, nullptr, variation, 1, nullptr, false);
	// The browser's row attaches and detaches without a version: the quit asks.
	ChangeNotice notice(this, false);
	(void)AttachVariationToSelection(variation, selected);
}

void UIVariationDBLayer::_Clear()
{
	// Declared before the call so that it lives until the change is done.
	ChangeNotice notice(this, false);
	ClearVariationsOfSelection();
}

void UIVariationDBLayer::_SetParameter(const PMessage* message)
{
	Modificator* variation = static_cast<Modificator*>(message->GetPointer("mod"));
	const int32 param = message->GetInt32("cont");
	// Only a variation of the database: the pointer came with the control's own message.
	if (variation == nullptr || gModificatorDB == nullptr
		|| gModificatorDB->FindRecordByPayload(variation) == nullptr || param < 0
		|| param >= std::min(variation->fCount, (int32)kModificatorMaxParams))
		return;
	switch (message->what) {
		case kVariationSlider:
		case kVariationTwoValues:
			SetFirstPoint(variation, param, 0, message->GetFloat("value"));
			break;
		case kVariationChoice: {
			const float value = message->GetFloat("val");
			SetFirstPoint(variation, param, 0, value);
			// The lock comes after the value is written and covers the search for the next control
			// as well as its change, since both walk or touch the window's elements.
			UIHierarchyLocker locker(fBackground != nullptr ? fBackground->Window() : nullptr);
			ShowNextControlState(fBackground, fView != nullptr ? fView->recordList : nullptr,
				variation, param, value);
			break;
		}
		case kVariationCheckBox:
			SetFirstPoint(variation, param, 0, message->GetInt32("state") != 0 ? 1.0f : 0.0f);
			break;
		case kVariationChoices: {
			// The field has toggled the entry's mark: the value holds the marked entries' bits.
			const int32 bit = (int32)message->GetFloat("val");
			const int32 current = (int32)FirstValue(variation, param, 0);
			// The exclusive or flips just the clicked entry: with 5 stored, bit 4 gives 1, and a
			// second click gives 5 again.
			SetFirstPoint(variation, param, 0, (float)(current ^ bit));
			break;
		}
		case kVariationThreeValues: {
			float value = 0;
			// Each value is written only if the message carries it, so a message with one of them
			// leaves the other point unchanged.
			if (message->FindFloat("value1", &value) == P_OK)
				SetFirstPoint(variation, param, 0, value);
			if (message->FindFloat("value2", &value) == P_OK)
				SetFirstPoint(variation, param, 1, value);
			break;
		}
		default:
			break;
	}
}
