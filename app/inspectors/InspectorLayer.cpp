// The inspectors' floating panel.
#include "InspectorLayer.h"

#include <algorithm>

#include "framework/PHandler.h"
#include "framework/PMessage.h"
#include "graphics/PFontManager.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UITheme.h"
#include "ui/core/UIWindow.h"

namespace {

// Builds the panel as a column of a header row (caption and close button) above the caller's page,
// and hands it to the window as a layer. Open fills the four pointers only once the layer exists,
// and Close clears them together, so a set window means a panel was opened. Since the window can
// drop the layer by itself, IsOpen, Close and ReplacePage ask the window whether it still holds
// it.
constexpr uint32 kPanelTop = 0xFF6A7FA8;
constexpr uint32 kPanelBottom = 0xFF4E5F84;
constexpr float kPanelOpacity = 0.95f;
constexpr float kInset = 10;

// Brings the panel to its preferred size and lays it out; hierarchy lock held.
void FitPanel(UIElement* panel, float* width, float* height)
{
	// The limits are computed first because the preferred size follows from them; the layout then
	// uses the size just set. The size also goes back to the caller.
	panel->CalcSizeLimits(true);
	panel->GetPreferredSize(width, height);
	panel->ResizeTo(*width, *height, false);
	panel->Layout(*width, *height, true);
}

}  // namespace

bool InspectorLayer::Open(UIWindow* window, PPoint point, const char* title, UIElement* page,
	PHandler* target)
{
	Close();
	if (window == nullptr || page == nullptr) {
		// The page was handed over with the call, so it is deleted on this failure too.
		delete page;
		return false;
	}
	UIRoundedBackground* panel =
		new UIRoundedBackground(PRect(0, 0, 200, 100), "inspector", kPanelTop, kPanelBottom, true);
	panel->SetCornerRadius(8);
	panel->SetBorder(0x80FFFFFF, 1);
	panel->SetLayoutMode(UI_LAYOUT_COLUMN);
	panel->SetSpacing(6);
	panel->SetInsets(kInset, kInset, kInset, kInset);
	panel->SetTarget(target);

	UIElement* header = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	header->SetSpacing(0);
	PFont* bold = PFontManager::Get()->GetFont("systembold", 0, 0, 0);
	UIString* caption = new UIString(title != nullptr ? title : "", bold, 0xFFFFFFFF);
	caption->SetSizing(1, 2048, 1, 64, UI_SIZE_FIXED, 1);
	UIButton* close = new UIButton("x", kInspectorClose);
	close->SetSizing(18, 18, 18, 18, UI_SIZE_FIXED, 0);
	close->SetHelpText("Close the inspector");
	header->AddChildren(caption, close);
	// From here the page is the panel's child, so deleting the panel below also disposes of the
	// page.
	panel->AddChildren(header, page);

	// Never left of or above the client area.
	point.x = std::max(point.x, 0.0f);
	point.y = std::max(point.y, 0.0f);
	UILayer* layer = window->AddLayer(panel, point, kPanelOpacity, 0, true, window->PageMask(),
		false, false, true, false, false);
	if (layer == nullptr) {
		delete panel;
		return false;
	}
	UIHierarchyLocker locker(window);
	// Inside the window above its status line, clear of the other panels where there is room.
	const PRect frame = panel->Frame();
	// The panel passes itself along with its frame; the layer is moved only when the returned
	// corner differs from the current one.
	const PRect placed = window->PlaceFloatingPanel(frame, panel, true);
	if (placed.LeftTop() != frame.LeftTop())
		window->MoveLayerTo(layer, placed.LeftTop());
	fWindow = window;
	fLayer = layer;
	fPanel = panel;
	fPage = page;
	return true;
}

void InspectorLayer::Close()
{
	if (fWindow != nullptr) {
		UIHierarchyLocker locker(fWindow);
		// The window may have removed the layer already, in which case only the pointers are
		// cleared.
		if (locker.IsLocked() && fWindow->HasLayer(fLayer))
			fWindow->RemoveLayer(fLayer, true);
	}
	fWindow = nullptr;
	fLayer = nullptr;
	fPanel = nullptr;
	fPage = nullptr;
}

bool InspectorLayer::IsOpen() const
{
	if (fWindow == nullptr)
		return false;
	UIHierarchyLocker locker(fWindow);
	return locker.IsLocked() && fWindow->HasLayer(fLayer);
}

void InspectorLayer::ReplacePage(UIElement* page)
{
	if (page == nullptr)
		return;
	if (!IsOpen()) {
		delete page;
		return;
	}
	UIHierarchyLocker locker(fWindow);
	if (!locker.IsLocked()) {
		delete page;
		return;
	}
	// Taken while the old page is still a child: header and page make two children, so the index
	// is 1 and the new page lands below the header.
	const int32 index = fPanel->CountChildren() - 1;
	UIElement* old = fPage;
	(void)fPanel->RemoveChild(old);
	delete old;
	fPanel->AddChild(page, index);
	fPage = page;
	float width = 0, height = 0;
	// Read before the panel is resized, so that the layer can be put back at the same corner
	// afterwards.
	const PPoint at = fPanel->Frame().LeftTop();
	FitPanel(fPanel, &width, &height);
	fWindow->MoveLayerTo(fLayer, at);
	fWindow->InvalidateRect(fPanel->Frame(), 0, nullptr);
}
