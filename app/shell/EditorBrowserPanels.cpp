// The browser panel stacks: open panels stand side by side along the left and the right edge of
// the editor window's client area, index 0 at the edge, without overlapping. The song editor's
// browser buttons open and close them, their rows dropped outside the song view reach the
// element under the drop, and expression lists are edited in their own window.
#include "EditorBrowserPanels.h"

#include "app/browser/BrowserDrags.h"
#include "app/browser/BrowserPanels.h"
#include "app/browser/ExpressionEditorWindow.h"
#include "app/controls/EditorCodes.h"
#include "app/controls/UIChordController.h"
#include "app/controls/UIInstrumentController.h"
#include "app/controls/UIScaleController.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "music/ChordDB.h"
#include "music/ExpressionList.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "EditorWindow.h"

namespace {

// Every panel's top, in window coordinates.
constexpr float kPanelTop = 64;

float WidthOf(EditorPanel* panel)
{
	UIElement* element = panel->PanelElement();
	return element != nullptr ? element->Frame().Width() : 0;
}

PRect FrameOf(EditorPanel* panel)
{
	UIElement* element = panel->PanelElement();
	return element != nullptr ? element->Frame() : PRect();
}

constexpr int32 kDescriptionSize = 128;

// The browser a button code opens, or null.
const char* BrowserOf(uint32 what)
{
	switch (what) {
		case kOpenScaleBrowser:
			return "ScaleDB";
		case kOpenChordBrowser:
			return "ChordDB";
		case kOpenProgressionBrowser:
			return "ProgressionDB";
		case kOpenPhraseBrowser:
			return "PhraseDB";
		case kOpenVariationBrowser:
			return "VariationDB";
		case kOpenInstrumentBrowser:
			return "InstrumentDB";
		default:
			return nullptr;
	}
}

bool IsBrowserDrag(uint32 what)
{
	return what == kDragChord || what == kDragScale || what == kDragInstrument
		|| what == kDragProgression || what == kDragPhrase || what == kDragVariation;
}

// The enabled chord controller the element belongs to takes a chord of the chord database.
bool DropChordOnController(UIElement* element, const PMessage* drop)
{
	UIChordController* controller = nullptr;
	for (UIElement* up = element; up != nullptr && controller == nullptr; up = up->Parent())
		controller = dynamic_cast<UIChordController*>(up);
	if (controller == nullptr || !controller->IsEnabled())
		return false;
	// The pointer came with a drag: only a chord of the database is taken.
	const Chord* chord = static_cast<const Chord*>(drop->GetPointer("chord"));
	if (chord == nullptr || gChordDB == nullptr || gChordDB->FindRecordByPayload(chord) == nullptr)
		return false;
	controller->SetChord(chord);
	return true;
}

}  // namespace

EditorBrowserPanels::EditorBrowserPanels(EditorWindow& editor) : fEditor(editor)
{
}

int32 EditorBrowserPanels::Count(bool left) const
{
	return (left ? fLeftPanels : fRightPanels).CountItems();
}

EditorPanel* EditorBrowserPanels::At(bool left, int32 index) const
{
	return (EditorPanel*)(left ? fLeftPanels : fRightPanels).ItemAt(index);
}

void EditorBrowserPanels::BeginAnimation(EditorPanel* panel, bool left, PPoint* position,
	float* height)
{
	UIWindow* window = fEditor.Window();
	if (panel == nullptr || window == nullptr)
		return;
	PList& stack = left ? fLeftPanels : fRightPanels;
	const PRect client = window->ClientRect();
	EditorPanel* last = (EditorPanel*)stack.ItemAt(stack.CountItems() - 1);
	PPoint slot;
	if (left)
		slot = PPoint(last != nullptr ? FrameOf(last).right : 0, kPanelTop);
	else
		slot = PPoint((last != nullptr ? FrameOf(last).left : client.Width()) - WidthOf(panel),
			kPanelTop);
	stack.AddItem(panel);
	if (position != nullptr)
		*position = slot;
	// Down to the foot of the panel area: the status line stays in sight below the panels.
	if (height != nullptr)
		*height = window->PanelArea().bottom - kPanelTop;
}

void EditorBrowserPanels::Close(EditorPanel* panel)
{
	if (panel == nullptr)
		return;
	bool left = true;
	int32 index = fLeftPanels.IndexOf(panel);
	if (index < 0) {
		left = false;
		index = fRightPanels.IndexOf(panel);
	}
	if (index < 0)
		return;
	PList& stack = left ? fLeftPanels : fRightPanels;
	const float width = WidthOf(panel);
	stack.RemoveItemAt(index);
	// The panels further from the edge close the gap at once.
	for (int32 i = index; i < stack.CountItems(); i++) {
		EditorPanel* other = (EditorPanel*)stack.ItemAt(i);
		const PRect frame = FrameOf(other);
		other->MoveToSide(PPoint(frame.left + (left ? -width : width), frame.top));
	}
}

void EditorBrowserPanels::_PutInLine(PList* stack, bool left)
{
	float x = left ? 0 : fEditor.Window()->ClientRect().Width();
	for (int32 i = 0; i < stack->CountItems(); i++) {
		EditorPanel* panel = (EditorPanel*)stack->ItemAt(i);
		const float width = WidthOf(panel);
		if (!left)
			x -= width;
		panel->MoveToSide(PPoint(x, FrameOf(panel).top));
		if (left)
			x += width;
	}
}

void EditorBrowserPanels::Open(EditorPanel* panel, bool left)
{
	if (panel == nullptr || fEditor.Window() == nullptr)
		return;
	PList& stack = left ? fLeftPanels : fRightPanels;
	const int32 index = stack.IndexOf(panel);
	if (index >= 0) {
		if (index == 0)
			return;
		stack.RemoveItemAt(index);
		stack.AddItemAt(panel, 0);
		_PutInLine(&stack, left);
		return;
	}
	Close(panel);
	BeginAnimation(panel, left, nullptr, nullptr);
	Layout();
}

void EditorBrowserPanels::Layout()
{
	UIWindow* window = fEditor.Window();
	if (window == nullptr)
		return;
	const PRect client = window->ClientRect();
	if (!window->LockHierarchy())
		return;
	const float bottom = window->PanelArea().bottom;
	for (bool left : {true, false}) {
		PList& stack = left ? fLeftPanels : fRightPanels;
		float x = left ? 0 : client.Width();
		for (int32 i = 0; i < stack.CountItems(); i++) {
			EditorPanel* panel = (EditorPanel*)stack.ItemAt(i);
			UIElement* element = panel->PanelElement();
			const float width = WidthOf(panel);
			if (!left)
				x -= width;
			const float top = FrameOf(panel).top;
			panel->MoveToSide(PPoint(x, top));
			panel->ResizeHeight(bottom - top);
			if (element != nullptr) {
				element->CalcSizeLimits(false);
				element->Layout(element->Frame().Width(), element->Frame().Height(), true);
			}
			if (left)
				x += width;
		}
	}
	window->UnlockHierarchy();
}

// #pragma mark - the browser buttons and drops

bool EditorBrowserPanels::_HandleDrop(PMessage* message)
{
	UIWindow* window = fEditor.Window();
	PPoint point;
	if (message->FindPoint("drop_point", &point) != P_OK || window == nullptr)
		return true;
	UIElement* element = window->FindElementAt(point, false, false);
	if (element == nullptr)
		return true;
	// A chooser of the dragged kind takes it; else the context the element reports to.
	if ((message->what == kDragChord && DropChordOnController(element, message))
		|| (message->what == kDragScale && DropScaleOnController(element, message))
		|| (message->what == kDragInstrument && DropInstrumentOnController(element, message)))
		return true;
	for (UIElement* up = element; up != nullptr; up = up->Parent()) {
		if (Context* context = dynamic_cast<Context*>(up->Target())) {
			if (context != fEditor.RootContext())
				(void)context->PostMessage(message, false);
			break;
		}
	}
	return true;
}

bool EditorBrowserPanels::HandleMessage(PMessage* message)
{
	UIWindow* window = fEditor.Window();
	if (IsBrowserDrag(message->what))
		return _HandleDrop(message);
	if (const char* browser = BrowserOf(message->what)) {
		UIMouseButton buttons = UIMouseButton::kPrimary;
		(void)UIFindButtonsField(message, &buttons);
		(void)OpenCloseBrowserPanel(fEditor.RootContext(), browser, window, buttons);
		return true;
	}
	if (message->what != kEditExpression)
		return false;
	ExpressionList* list = static_cast<ExpressionList*>(message->GetPointer("exp"));
	const char* name = message->GetString("expbuttname");
	UIElement* found = nullptr;
	if (name != nullptr) {
		// On a page, or in a floating panel (an inspector's).
		found = window->FindElement(name);
		if (found == nullptr && window->LockHierarchy()) {
			found = window->FindElementInLayers(name);
			window->UnlockHierarchy();
		}
	}
	UIButton* button = dynamic_cast<UIButton*>(found);
	if (list == nullptr || button == nullptr)
		return true;
	const PRect frame = button->Frame();
	const PPoint corner = window->ConvertToScreen(PPoint(frame.right, frame.top));
	ExpressionEditorWindow(list, corner.x, corner.y, window, true);
	char description[kDescriptionSize];
	button->SetLabel(list->Describe(description, sizeof(description)));
	window->Relayout(1);
	window->InvalidateAll();
	return true;
}
