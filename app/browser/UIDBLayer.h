// The base of the editor window's floating database browser panels: a context that owns a
// rounded, tinted panel shown as a layer of the window, with a header row (close button, title,
// the browser view's options field, move buttons) above the view its database builds. It opens
// and closes with fades, stands in the editor's left or right panel stack, and tells the
// program with "BrowserOpened" and "BrowserClosed".
#pragma once

#include "app/edits/EditorServices.h"
#include "app/edits/SongEvents.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PPoint.h"

class UIButton;
class UIElement;
class UIRoundedBackground;
class UIWindow;
struct DatabaseView;
struct UILayer;

constexpr uint32 kBrowserOpenClose = FourCC('O', 'p', 'C', 'l');  // "window", "buttons"
constexpr uint32 kBrowserOpen = FourCC('O', 'p', 'e', 'n');
constexpr uint32 kBrowserClose = FourCC('c', 'l', 'o', 's');
constexpr uint32 kBrowserOptions = FourCC('f', 'i', 'l', 't');
constexpr uint32 kBrowserMoveLeft = FourCC('m', 'v', 'l', 't');
constexpr uint32 kBrowserMoveRight = FourCC('m', 'v', 'r', 't');
constexpr uint32 kBrowserMore = FourCC('m', 'o', 'r', 'e');


// Animation option bits.
enum : int32 {
	kPanelFadeIn = 0x2,
	kPanelGrowIn = 0x4,
	kPanelFadeOut = 0x8,
	kPanelShrinkOut = 0x10
};

// Threads: every handler runs on the editor window's looper thread (a user's move of the layer
// arrives on the window thread); the fades run on the window's animation thread and touch only
// the layer. The panel is deleted before its window (DeleteBrowserPanels), with the window's
// looper lock held, so that no handler of it runs meanwhile.
class UIDBLayer : public Context, public EditorPanel {
public:
	UIDBLayer(Context* parent, const char* name, const char* title, int32 layerLevel);
	// Takes the panel's layer out of the window (or, closed, deletes the panel's tree).
	~UIDBLayer() override;

	bool MessageReceived(PMessage* message) override;

	// Shows the panel as a layer of the window at the place its stack on that side gives it.
	void OpenAnimated(UIWindow* window, bool left);
	// Fades the layer out; the panel counts as closed at once and leaves its stack.
	void CloseAnimated();
	bool IsOpen() const { return fLayer != nullptr; }
	UILayer* Layer() const { return fLayer; }
	UIWindow* Window() const { return fWindow; }

	// EditorPanel: the editor's panel stacks place the open panel.
	UIElement* PanelElement() override;
	void MoveToSide(PPoint point) override;
	void ResizeHeight(float height) override;

	// The container the browser view is built into (its user data is the view record).
	UIElement* View() const;
	UIRoundedBackground* Background() const { return fBackground; }
	DatabaseView* BrowserView() const { return fView; }
	float Transparency() const { return fTransparency; }
	uint32 PanelColor() const { return fPanelColour; }

	// Building blocks of the panels: the "More..." toggle and a 12-pixel separator line (made,
	// not added).
	UIButton* AddMoreButton();
	UIElement* CreateSeparator();
	// A message of one of the panel's own controls: it reaches MessageReceived on the window's
	// looper thread, and is dropped once the panel is gone.
	PMessage PanelMessage(uint32 what);

	// The editor window's element, for the panels' own lookups; null without editor services.
	static UIWindow* EditorWindowOf();

protected:
	// Builds the browser view of the database into the background and names the background.
	void SetView(DatabaseView* view, const char* backgroundName);
	// Appends children to the view's "panel" column.
	UIElement* ViewPanel() const;
	// The header row (the background's first child).
	UIElement* HeaderRow() const;
	// Inserts a header button before the two move buttons.
	void AddHeaderButton(UIButton* button);
	// Lays the panel's tree out again at its frame, under the window's hierarchy lock when shown.
	void Relayout();
	// Archives the view's settings under key in the state and destroys the view.
	void StoreAndDestroyView(const char* key);
	// The saved settings of the view, under key in the state (empty when none).
	PMessage SavedSettings(const char* key);
	int32 PanelWidth();

	UIRoundedBackground* fBackground;
	DatabaseView* fView;

private:
	static bool _Deliver(void* cookie, PMessage* message);
	void _Publish(const char* event);
	void _ReadAppearance();

	int32 fAnimationOptions;
	UILayer* fLayer;
	UIWindow* fWindow;
	float fTransparency;
	uint32 fPanelColour;
	int32 fLayerLevel;
};
