// The browser panel stacks: open panels stand side by side along the left and the right edge of
// the editor window's client area, index 0 at the edge, without overlapping.
#include "EditorWindow.h"

#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

namespace {

// Every panel's top, in window coordinates.
constexpr float kPanelTop = 64;

// A panel with no element counts as zero wide, so it takes no room in its stack.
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

}  // namespace

int32 EditorWindow::CountBrowserPanels(bool left) const
{
	return (left ? fLeftPanels : fRightPanels).CountItems();
}

EditorPanel* EditorWindow::BrowserPanelAt(bool left, int32 index) const
{
	return (EditorPanel*)(left ? fLeftPanels : fRightPanels).ItemAt(index);
}

// Finds the slot beside the innermost panel and appends the panel to its stack. It does not check
// whether the panel is open already, so OpenBrowserPanel closes it first. In a client 1000 wide, a
// first right panel 250 wide gets x 750, and a second one 200 wide gets 550. The panel itself is
// not moved: the slot and height are only reported, and either pointer may be null.
void EditorWindow::BeginBrowserPanelAnimation(EditorPanel* panel, bool left, PPoint* position,
	float* height)
{
	if (panel == nullptr || fWindow == nullptr)
		return;
	PList& stack = left ? fLeftPanels : fRightPanels;
	const PRect client = fWindow->ClientRect();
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
		*height = fWindow->PanelArea().bottom - kPanelTop;
}

void EditorWindow::CloseBrowserPanel(EditorPanel* panel)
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
		// Left panels 200, 150 and 100 wide start at 0, 200 and 350; closing the middle one moves
		// the third to 200. On the right the shift goes the other way.
		EditorPanel* other = (EditorPanel*)stack.ItemAt(i);
		const PRect frame = FrameOf(other);
		other->MoveToSide(PPoint(frame.left + (left ? -width : width), frame.top));
	}
}

void EditorWindow::_PutPanelsInLine(PList* stack, bool left)
{
	float x = left ? 0 : fWindow->ClientRect().Width();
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

void EditorWindow::OpenBrowserPanel(EditorPanel* panel, bool left)
{
	if (panel == nullptr || fWindow == nullptr)
		return;
	PList& stack = left ? fLeftPanels : fRightPanels;
	const int32 index = stack.IndexOf(panel);
	// A panel already in this stack moves to index 0, at the edge, while a new one joins at the
	// far end.
	if (index >= 0) {
		if (index == 0)
			return;
		stack.RemoveItemAt(index);
		stack.AddItemAt(panel, 0);
		_PutPanelsInLine(&stack, left);
		return;
	}
	// The panel is not in the wanted stack at this point, so this takes it out of the opposite
	// one, if it is open there. Otherwise both stacks would place it.
	CloseBrowserPanel(panel);
	BeginBrowserPanelAnimation(panel, left, nullptr, nullptr);
	LayoutBrowserPanels();
}

void EditorWindow::LayoutBrowserPanels()
{
	if (fWindow == nullptr)
		return;
	const PRect client = fWindow->ClientRect();
	// Once the lock is held, the code has to reach UnlockHierarchy below, so an early return in
	// the loop would leave the hierarchy locked.
	if (!fWindow->LockHierarchy())
		return;
	const float bottom = fWindow->PanelArea().bottom;
	for (bool left : {true, false}) {
		PList& stack = left ? fLeftPanels : fRightPanels;
		float x = left ? 0 : client.Width();
		for (int32 i = 0; i < stack.CountItems(); i++) {
			EditorPanel* panel = (EditorPanel*)stack.ItemAt(i);
			UIElement* element = panel->PanelElement();
			const float width = WidthOf(panel);
			if (!left)
				x -= width;
			// The panel keeps its own top and only its foot is fitted: a bottom of 700 and a top
			// of 64 give a height of 636.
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
	fWindow->UnlockHierarchy();
}
