// What the composition, track, phrase and other inspectors, and the recent files panel, are
// built on: a context that owns a floating panel of pages. A page may have a tab button of its
// own beside its content; action buttons sit below. The base answers the panel's tabs, its close
// box and its "Close Inspector After Selection" box itself; whatever else arrives goes to the
// handler the derived inspector installs.
#pragma once

#include "framework/PContext.h"
#include "framework/PList.h"
#include "framework/PMessage.h"
#include "framework/PRect.h"

#include "InspectorPanel.h"

class PBitmap;
class UIButton;
class UICheckBox;
class UIElement;

constexpr uint32 kInspectorClose = FourCC('C', 'l', 'o', 's');
constexpr uint32 kInspectorSelectPage = FourCC('S', 'e', 'l', 'e');   // int32 "index", "kind"
constexpr uint32 kInspectorCloseOption = FourCC('C', 'l', 's', 'i');  // int32 "state"
constexpr uint32 kInspectorClosed = FourCC('c', 'l', 's', '!');
// Shows the inspector's panel at point "pos" in pointer "window", opened on whatever its sender
// names (a section, a track, a placement ...).
constexpr uint32 kInspectorOpen = FourCC('o', 'p', 'e', 'n');
// The name of a floating panel's close button (an inspector's, a browser's): Escape in the
// window presses the topmost panel's, its message then carrying the bool "keys".
constexpr const char* kPanelCloseButtonName = "panelclose";

// Page kinds.
enum : int32 {
	kPageHelp = 0,
	kPageProperties = 1,
	kPageActions = 2,
	kPageGenerator = 3,
	kPageVariations = 4,
	kPageMidiProperties = 5,
	kPageMidiControllers = 6
};

constexpr int32 kInspectorPageFrames = 16;

// Runs on the looper of the window it floats in; it has none of its own.
class UIInspector : public Context {
public:
	// option: 1 for an inspector, -1 for the recent files panel; kept, nothing reads it yet.
	UIInspector(Context* parent, const char* name, int32 option);
	~UIInspector() override;

	bool MessageReceived(PMessage* message) override;

	void SetTitle(const char* title);
	const char* Title() const { return fTitle; }
	void SetWholeWindowLayer(bool on) { fWholeWindow = on; }
	bool IsWholeWindowLayer() const { return fWholeWindow; }
	// An inspector opens clear of the other panels where there is room; one opened beside the
	// control that asks for it (the recent files) opens over what lies there.
	void SetKeepsClearOfPanels(bool on) { fKeepsClear = on; }
	bool KeepsClearOfPanels() const { return fKeepsClear; }

	// With a label a tab button joins the tabs; the content always joins the pages, its controls
	// posting to the inspector. The inspector deletes the pages it holds when it goes.
	void AddPage(const char* label, int32 kind, const PBitmap* icon, const PBitmap* selectedIcon,
		UIElement* content);
	void AddPropertiesPage(UIElement* content);
	void AddActionsPage(UIElement* content);
	void AddHelpPage(const char* text);
	UIButton* CreateActionButton(const char* label, uint32 what, float width);
	void ClearActionButtons() { fActionButtons.MakeEmpty(); }
	UICheckBox* AddCloseAfterSelectionOption();
	void CloseIfOptionSet();
	// Index below 0: the current page; only 0 .. 15 are kept.
	void StorePageFrame(PRect frame, int32 index);
	PRect PageFrame(int32 index) const;

	InspectorPanel& Panel() { return panel; }
	// A message of the inspector's own controls: it reaches MessageReceived on the window's
	// looper thread, and is dropped once the inspector is gone.
	PMessage InspectorMessage(uint32 what);

	// What the panel reads and writes.
	int32 CountTabs() const { return fTabButtons.CountItems(); }
	UIButton* TabAt(int32 index) const { return (UIButton*)fTabButtons.ItemAt(index); }
	int32 CountPages() const { return fPageContents.CountItems(); }
	UIElement* PageAt(int32 index) const { return (UIElement*)fPageContents.ItemAt(index); }
	// The kind of the page's tab, -1 for a page without one.
	int32 PageKindAt(int32 index) const;
	// Whether the tab shows its label whatever the minimize level: it has no icon.
	bool TabShowsLabel(int32 index) const { return fLabelTabs.HasItem(TabAt(index)); }
	int32 CountActionButtons() const { return fActionButtons.CountItems(); }
	UIButton* ActionButtonAt(int32 index) const { return (UIButton*)fActionButtons.ItemAt(index); }
	int32 CurrentPage() const { return fCurrentPage; }
	void SetCurrentPage(int32 index) { fCurrentPage = index; }
	int32 DefaultPageKind() const { return fDefaultKind; }
	void SetDefaultPageKind(int32 kind) { fDefaultKind = kind; }
	int32 MinimizeLevel() const { return fMinimizeLevel; }
	uint32 PanelColor() const { return fPanelColour; }
	void SetPanelColor(uint32 colour) { fPanelColour = colour; }
	float Transparency() const { return fTransparency; }
	void SetTransparency(float alpha) { fTransparency = alpha; }
	int32 InTime() const { return fInTime; }
	int32 OutTime() const { return fOutTime; }
	void SetTimes(int32 in, int32 out)
	{
		fInTime = in;
		fOutTime = out;
	}
	PMessage* ResultMessage() { return &fResult; }

	// The window is about to go: the panel leaves it at once, without a fade, and the pages and
	// tabs belong to no window from then on. The next Open shows them again. Window's looper
	// thread, before the window quits.
	void LeaveWindow();

	// The built-in images of the close button.
	static const PBitmap* CloseIcon(bool active);

	// The floating panel, for derived inspectors (Open, Close, IsOpen, Frame, SelectPageByKind).
	InspectorPanel panel;

private:
	static bool _Deliver(void* cookie, PMessage* message);

	int32 fDefaultKind;
	int32 fCurrentPage;
	int32 fMinimizeLevel;
	PMessage fResult;
	PList fTabButtons;
	PList fLabelTabs;
	PList fPageContents;
	PList fActionButtons;
	PRect fPageFrames[kInspectorPageFrames];
	char* fTitle;
	uint32 fPanelColour;
	float fTransparency;
	int32 fInTime;
	int32 fOutTime;
	int32 fOption;
	bool fWholeWindow;
	bool fKeepsClear;
};
