// What every inspector of this folder stands on: a context without a looper of its own with a
// title, pages (a tab each), action buttons, the shared option "Close Inspector After Selection"
// and a floating panel that shows one page at a time in a window layer. It offers the interface
// of the inspector base of the browser layer, so that the inspectors move onto that base as it is.
#pragma once

#include "framework/PContext.h"
#include "framework/PList.h"
#include "framework/PPoint.h"
#include "framework/PRect.h"

class PBitmap;
class UIButton;
class UICheckBox;
class UIElement;
class UIString;
class UIWindow;
struct UILayer;

// Page kinds.
enum : int32 {
	kInspectorHelpPage = 0,
	kInspectorPropertiesPage = 1,
	kInspectorActionsPage = 2,
	kInspectorGeneratorPage = 3,
	kInspectorVariationsPage = 4,
	kInspectorControllersPage = 6,
};

// The codes the base answers.
constexpr uint32 kInspectorCloseCode = 'Clos';
constexpr uint32 kInspectorSelectPageCode = 'Sele';
constexpr uint32 kInspectorCloseOptionCode = 'Clsi';
// The root context's state of the shared option.
constexpr const char* kCloseInspectorOption = "operations_close_inspector";

// Window looper thread. The pages and the panel belong to the inspector and go with it.
class InspectorBase : public Context {
public:
	InspectorBase(Context* parent, const char* name, int32 option);
	~InspectorBase() override;

	void SetTitle(const char* title);
	const char* Title() const { return fTitle; }
	// Pages in tab order; the inspector owns the content from now on.
	void AddPage(const char* label, int32 kind, const PBitmap* icon, const PBitmap* selectedIcon,
		UIElement* content);
	void AddPropertiesPage(UIElement* content);
	void AddActionsPage(UIElement* content);
	void AddHelpPage(const char* text);
	int32 CountPages() const { return fPages.CountItems(); }
	UIElement* PageAt(int32 index) const;
	int32 PageKindAt(int32 index) const;
	int32 CurrentPage() const { return fCurrentPage; }

	// An action button posting what to the inspector, width pixels wide; the caller adds it.
	UIButton* CreateActionButton(const char* label, uint32 what, float width);
	void ClearActionButtons();
	// The check box "Close Inspector After Selection"; the caller adds it.
	UICheckBox* AddCloseAfterSelectionOption();
	// Closes the panel when the option is on.
	void CloseIfOptionSet();

	// The panel. Open shows it in the window at the position (client coordinates, kept inside
	// the client area); with flag 0x10 a panel already shown keeps its place.
	bool IsOpen() const { return fLayer != nullptr; }
	void Open(UIWindow* window, PPoint position, uint32 flags);
	void Close();
	void SelectPageByKind(int32 kind);
	// The window the panel was last opened in (null before), its frame (invalid while closed).
	UIWindow* PanelWindow() const { return fWindow; }
	PRect PanelFrame() const;

	bool MessageReceived(PMessage* message) override;

private:
	struct Page;
	class PanelElement;
	void _BuildPanel();
	void _ReleaseContent();
	void _PanelGoing();
	void _ShowPage(int32 index);
	bool _CloseOptionOn();

	char* fTitle;
	PList fPages;
	PList fActionButtons;
	int32 fCurrentPage;
	UIWindow* fWindow;
	UILayer* fLayer;
	PanelElement* fPanel;
	UIString* fTitleString;
	UIElement* fTabs;
	UIElement* fContentSlot;
};
