// The floating panel an inspector shows its pages in: a window layer holding a rounded frame
// with a close button, an optional title, a row of tab buttons (one per page) and the content
// of the current page. It fades in and out, animates its frame when the page changes, and keeps
// its size per page in its inspector.
#pragma once

#include "framework/PPoint.h"
#include "framework/PRect.h"
#include "framework/PTypes.h"

class UIElement;
class UIInspector;
class UIRoundedBackground;
class UIWindow;
struct UILayer;

// Open's flag: an open panel stays where it is.
constexpr uint32 kInspectorKeepPlace = 0x10;

// A plain member of its inspector. Everything runs on the window's looper thread; the window's
// animation thread steps the fades.
class InspectorPanel {
public:
	InspectorPanel();
	// Closes the panel; its tree goes with the layer (or at once when it has none).
	~InspectorPanel();

	InspectorPanel(const InspectorPanel&) = delete;
	InspectorPanel& operator=(const InspectorPanel&) = delete;

	void SetOwner(UIInspector* owner) { fOwner = owner; }
	// Shows the panel at position (window coordinates), or moves and sizes it when shown.
	void Open(UIWindow* window, PPoint position, uint32 flags);
	// Fades the panel out, remembers its frame for the page and tells the owner with 'cls!'
	// (which may delete the owner: nothing of either is touched afterwards).
	void Close();
	bool IsOpen() const { return fLayer != nullptr; }
	// The root's frame, (0, 0, 1, 1) before it is built.
	PRect Frame() const;
	// The page shown at the next opening.
	void SelectPageByKind(int32 kind);
	// The owner's teardown: the kind shown first is stored, the layer and the tree go at once,
	// and nothing is told.
	void Teardown();
	// The window goes: the layer (shown or fading) leaves it at once and the tree is kept,
	// belonging to no window until the next Open.
	void LeaveWindow();
	void SwitchPage(int32 oldIndex, int32 newIndex);

	UIWindow* Window() const { return fWindow; }
	UIRoundedBackground* Root() const { return fRoot; }
	UILayer* Layer() const { return fLayer; }

private:
	class PanelRoot;
	// The window deletes the root (it went first): the page and the tabs are taken out of it
	// first, staying the owner's, and the panel forgets root, layer and window.
	void _RootGoing(UIElement* root);
	// The root goes by the panel's own doing: with what it holds, and telling nobody.
	void _ForgetRoot();
	void _BuildPanel();
	void _ApplyAppearance();
	void _TakeOut(UIElement* page);
	void _MarkTabs(int32 selected);
	void _ReadTimes();

	UIWindow* fWindow;
	UIInspector* fOwner;
	UIRoundedBackground* fRoot;
	UILayer* fLayer;
	// The page SelectPageByKind chose before the tree was built; -1 for none.
	int32 fChosenPage;
};
