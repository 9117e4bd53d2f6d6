// The floating panel of the timeline, transport and metronome inspectors: a rounded panel with a
// title and a close button above the inspector's page, shown as a layer of the editor window.
// The page is built for every opening and belongs to the layer while it is shown.
#pragma once

#include "framework/PPoint.h"
#include "framework/PTypes.h"

class PHandler;
class UIElement;
class UIWindow;
struct UILayer;

// What the close button posts to the inspector.
constexpr uint32 kInspectorClose = FourCC('C', 'l', 'o', 's');

// The window's looper thread; the hierarchy lock is taken inside. A panel still shown when its
// window goes is deleted with the window; an owner that goes while its window stays closes its
// panel first (its controls post to the owner).
class InspectorLayer {
public:
	InspectorLayer() = default;
	~InspectorLayer() = default;

	InspectorLayer(const InspectorLayer&) = delete;
	InspectorLayer& operator=(const InspectorLayer&) = delete;

	// Shows the page below the title at the point (kept inside the window's client area), the
	// controls posting to target. The page is the layer's from then on; false (the page deleted)
	// when the window takes no layer. An open panel is closed first.
	bool Open(UIWindow* window, PPoint point, const char* title, UIElement* page, PHandler* target);
	// Removes the layer and deletes the page.
	void Close();
	// Whether the panel is shown (the window still holds its layer).
	bool IsOpen() const;
	UIWindow* Window() const { return fWindow; }
	// The page shown; valid while IsOpen.
	UIElement* Page() const { return fPage; }
	// Puts another page in place of the shown one, keeping the panel's place; the old page is
	// deleted. Nothing (the page deleted) while closed.
	void ReplacePage(UIElement* page);

private:
	UIWindow* fWindow = nullptr;
	UILayer* fLayer = nullptr;
	UIElement* fPanel = nullptr;
	UIElement* fPage = nullptr;
};
