// The inspectors' base: pages, action buttons, the close option and the floating panel.
#include "InspectorBase.h"

#include <cstdlib>
#include <cstring>

#include "app/controls/MidiRecording.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

namespace {

// Gives an inspector its pages and a floating panel that shows one of them at a time. Pages are
// kept in a list that outlives the panel; Open builds the panel if needed, _ShowPage lends the
// chosen page's content to the content slot, and Close takes the layer off the window but keeps
// the panel for the next Open. Buttons and tabs report back through MessageReceived. The page
// contents belong to the inspector, so they must leave the slot before the panel is deleted.
constexpr uint32 kPanelColour = 0xFF555BC9;
constexpr uint32 kLabelColour = 0x00DEAA00;
constexpr uint32 kActionAlignmentClosing = 0x135;
constexpr uint32 kActionAlignmentPlain = 0x121;
// The preview buttons of the chord and scale controllers on a page.
constexpr uint32 kChordPreviewWhat = FourCC('p', 'r', 'C', 'h');
constexpr uint32 kScalePreviewWhat = FourCC('p', 'r', 'S', 'c');

}  // namespace

// The panel's root. A window that goes while the panel is shown deletes it with its layers: it
// hands the page it shows back to the inspector first, and the inspector forgets the panel.
class InspectorBase::PanelElement : public UIBackground {
public:
	explicit PanelElement(InspectorBase* owner) :
		UIBackground(PRect(0, 0, 300, 200), "inspector", kPanelColour, 0),
		fOwner(owner)
	{
	}
	~PanelElement() override
	{
		if (fOwner != nullptr)
			fOwner->_PanelGoing();
	}
	// Cuts the link back to the inspector, so that the destructor does not call _PanelGoing when
	// the inspector itself deletes the panel.
	void Forget() { fOwner = nullptr; }

private:
	InspectorBase* fOwner;
};

// The label is a strdup copy released with free, and the content is deleted by the inspector's
// destructor. The tab is a child of the panel, so this pointer is only borrowed and is reset when
// the panel goes.
struct InspectorBase::Page {
	char* label;
	int32 kind;
	UIElement* content;
	UIButton* tab;
};

InspectorBase::InspectorBase(Context* parent, const char* name, int32 option) :
	Context(parent, name, false),
	fTitle(nullptr),
	fCurrentPage(0),
	fWindow(nullptr),
	fLayer(nullptr),
	fPanel(nullptr),
	fTitleString(nullptr),
	fTabs(nullptr),
	fContentSlot(nullptr)
{
	(void)option;
}

// The order matters: the panel leaves its window, forgets its owner and gives up the shown page
// before it is deleted. If the content stayed in the slot, it would go with the panel and be
// deleted a second time in the loop below.
InspectorBase::~InspectorBase()
{
	Close();
	if (fPanel != nullptr) {
		fPanel->Forget();
		_ReleaseContent();
		delete fPanel;
	}
	for (int32 i = 0; i < fPages.CountItems(); i++) {
		Page* page = static_cast<Page*>(fPages.ItemAt(i));
		delete page->content;
		free(page->label);
		delete page;
	}
	free(fTitle);
}

void InspectorBase::SetTitle(const char* title)
{
	free(fTitle);
	fTitle = title != nullptr ? strdup(title) : nullptr;
	if (fTitleString != nullptr)
		fTitleString->SetText(fTitle != nullptr ? fTitle : "");
}

// Takes over the content, which may be null for an empty page. A page without a label gets no tab
// but can still be shown by its kind. Tabs are made in _BuildPanel, so a page added while a panel
// exists has none until a new panel is built.
void InspectorBase::AddPage(const char* label, int32 kind, const PBitmap* icon,
	const PBitmap* selectedIcon, UIElement* content)
{
	(void)icon;
	(void)selectedIcon;
	auto* page = new Page{label != nullptr ? strdup(label) : nullptr, kind, content, nullptr};
	if (content != nullptr)
		content->SetTarget(this);
	fPages.AddItem(page);
}

void InspectorBase::AddPropertiesPage(UIElement* content)
{
	AddPage("Properties", kInspectorPropertiesPage, nullptr, nullptr, content);
}

void InspectorBase::AddActionsPage(UIElement* content)
{
	if (content != nullptr)
		content->SetSpacing(1.0f);
	AddPage("Actions", kInspectorActionsPage, nullptr, nullptr, content);
}

void InspectorBase::AddHelpPage(const char* text)
{
	AddPage("Help", kInspectorHelpPage, nullptr, nullptr,
		new UIString(text != nullptr ? text : "", nullptr, kLabelColour));
}

UIElement* InspectorBase::PageAt(int32 index) const
{
	const Page* page = static_cast<const Page*>(fPages.ItemAt(index));
	return page != nullptr ? page->content : nullptr;
}

int32 InspectorBase::PageKindAt(int32 index) const
{
	const Page* page = static_cast<const Page*>(fPages.ItemAt(index));
	return page != nullptr ? page->kind : -1;
}

bool InspectorBase::_CloseOptionOn()
{
	return Root()->GetInt32(kCloseInspectorOption, 0) > 0;
}

UIButton* InspectorBase::CreateActionButton(const char* label, uint32 what, float width)
{
	auto* button = new UIButton(label, what);
	button->SetStyle(0x4000);
	button->SetAlignment(_CloseOptionOn() ? kActionAlignmentClosing : kActionAlignmentPlain);
	button->SetSizing(width, width, 10, 20, -2, 0);
	// The qualified name calls UIElement's own SetTarget, whatever UIButton declares under that
	// name.
	button->UIElement::SetTarget(this);
	// The list lets a change of the close option restyle buttons that already exist.
	fActionButtons.AddItem(button);
	return button;
}

// Call this before the listed buttons are deleted, because a later change of the close option goes
// through the list and touches each one.
void InspectorBase::ClearActionButtons()
{
	fActionButtons.MakeEmpty();
}

UICheckBox* InspectorBase::AddCloseAfterSelectionOption()
{
	auto* box = new UICheckBox("Close Inspector After Selection", kInspectorCloseOptionCode);
	box->SetSizing(10, 300, 10, 50, -2, 0);
	box->SetValue(Root()->GetInt32(kCloseInspectorOption, 0) != 0 ? 1 : 0);
	box->SetHelpText("You have the option to close the inspector after executing an operation.");
	box->UIElement::SetTarget(this);
	return box;
}

void InspectorBase::CloseIfOptionSet()
{
	if (_CloseOptionOn())
		Close();
}

// Empties the slot without deleting anything. Each removed content also loses its window pointer,
// so a page that is not on show does not refer to a window that may go away.
void InspectorBase::_ReleaseContent()
{
	if (fContentSlot == nullptr)
		return;
	while (fContentSlot->CountChildren() > 0) {
		UIElement* content = fContentSlot->ChildAt(0);
		(void)fContentSlot->RemoveChild(content);
		SetWindowRecursive(content, nullptr);
	}
}

// Runs from the panel's destructor when the window deletes it. The pages are saved first; then
// each pointer into the panel is cleared, which makes a later Close do nothing and the next Open
// build a new panel.
void InspectorBase::_PanelGoing()
{
	_ReleaseContent();
	for (int32 i = 0; i < fPages.CountItems(); i++)
		static_cast<Page*>(fPages.ItemAt(i))->tab = nullptr;
	fPanel = nullptr;
	fTitleString = nullptr;
	fTabs = nullptr;
	fContentSlot = nullptr;
	fLayer = nullptr;
	fWindow = nullptr;
}

void InspectorBase::_BuildPanel()
{
	if (fPanel != nullptr)
		return;
	fPanel = new PanelElement(this);
	fPanel->SetLayoutMode(2);
	fPanel->SetSpacing(2);
	fPanel->SetTarget(this);
	UIElement* titleRow = new UIElement(1, nullptr, 0, 0);
	fTitleString = new UIString(fTitle != nullptr ? fTitle : "", nullptr, kLabelColour);
	titleRow->AddChild(fTitleString);
	auto* close = new UIButton("X", kInspectorCloseCode);
	close->SetSizing(20, 20, 16, 20, -2, 0);
	titleRow->AddChild(close);
	fPanel->AddChild(titleRow);
	fTabs = new UIElement(1, nullptr, 0, 0);
	int32 tab = 0;
	for (int32 i = 0; i < fPages.CountItems(); i++) {
		Page* page = static_cast<Page*>(fPages.ItemAt(i));
		if (page->label == nullptr)
			continue;
		PMessage select(kInspectorSelectPageCode);
		// Only labelled pages are counted: with pages A, an unlabelled one and B, the tabs carry 0
		// and 1 although B is page 2.
		select.AddInt32("index", tab++);
		select.AddInt32("kind", page->kind);
		page->tab = new UIButton(page->label, &select);
		page->tab->SetStyle(1);
		page->tab->SetSizing(10, 120, 22, 22, -2, 0.5f);
		fTabs->AddChild(page->tab);
	}
	fPanel->AddChild(fTabs);
	fContentSlot = new UIElement(2, "inspectorpage", 0, 0);
	fPanel->AddChild(fContentSlot);
}

void InspectorBase::_ShowPage(int32 index)
{
	// An index out of range falls back to the first page.
	if (index < 0 || index >= fPages.CountItems())
		index = 0;
	fCurrentPage = index;
	// Without a panel the choice is only remembered; Open shows it later.
	if (fContentSlot == nullptr)
		return;
	// The lock is needed only while the panel is a layer of the window. During Open the layer is
	// still null, so nothing is locked here.
	UIHierarchyLocker hierarchy(fWindow != nullptr && fLayer != nullptr ? fWindow : nullptr);
	_ReleaseContent();
	for (int32 i = 0; i < fPages.CountItems(); i++) {
		Page* page = static_cast<Page*>(fPages.ItemAt(i));
		if (page->tab != nullptr)
			page->tab->SetValue(i == index ? 1 : 0);
	}
	if (UIElement* content = PageAt(index))
		fContentSlot->AddChild(content);
	// The panel takes the size the new content prefers, so the limits are recalculated before the
	// size is asked for, and the layout runs last at that size.
	fPanel->CalcSizeLimits(true);
	float width = 0, height = 0;
	fPanel->GetPreferredSize(&width, &height);
	fPanel->ResizeTo(width, height, false);
	fPanel->Layout(width, height, true);
}

void InspectorBase::Open(UIWindow* window, PPoint position, uint32 flags)
{
	if (window == nullptr)
		return;
	_BuildPanel();
	// Already open in this window: the current page is refreshed and the panel stays where it is,
	// with the new position ignored.
	if (fLayer != nullptr && window == fWindow) {
		_ShowPage(fCurrentPage);
		return;
	}
	(void)flags;
	Close();
	fWindow = window;
	// The page is laid out before the panel is placed, because the placement below needs the
	// frame's final width and height.
	_ShowPage(fCurrentPage);
	{
		// Inside the window above its status line, clear of the other panels where there is
		// room.
		UIHierarchyLocker hierarchy(window);
		const PRect frame = fPanel->Frame();
		position =
			window
				->PlaceFloatingPanel(PRect(position.x, position.y, position.x + frame.Width(),
										 position.y + frame.Height()),
					fPanel, true)
				.LeftTop();
	}
	fLayer = window->AddLayer(fPanel, position, 1.0f, 0, true, window->PageMask(), false, false,
		true, false, false);
}

void InspectorBase::Close()
{
	if (fLayer == nullptr || fWindow == nullptr)
		return;
	UIHierarchyLocker hierarchy(fWindow);
	// The window may have dropped the layer already, so it is asked before the removal. The panel
	// itself is kept, as the code below still uses it.
	if (fWindow->HasLayer(fLayer))
		fWindow->RemoveLayer(fLayer, false);
	fLayer = nullptr;
	// Off the window, the panel and its pages belong to no window until the next Open.
	SetWindowRecursive(fPanel, nullptr);
}

void InspectorBase::SelectPageByKind(int32 kind)
{
	// The first page of the kind wins; with no match the current page stays.
	for (int32 i = 0; i < fPages.CountItems(); i++) {
		if (PageKindAt(i) == kind) {
			_ShowPage(i);
			return;
		}
	}
}

PRect InspectorBase::PanelFrame() const
{
	// A panel that is built but closed also gives the empty rectangle, whose right and bottom lie
	// below its left and top.
	return fPanel != nullptr && fLayer != nullptr ? fPanel->Frame() : PRect(0, 0, -1, -1);
}

bool InspectorBase::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	switch (message->what) {
		case kInspectorCloseCode:
			Close();
			return true;
		case kInspectorSelectPageCode: {
			// The tab index counts the labelled pages.
			const int32 tab = message->GetInt32("index");
			int32 seen = 0;
			for (int32 i = 0; i < fPages.CountItems(); i++) {
				// The counter moves only on labelled pages, since the label test comes first. For
				// tab 1 with A, an unlabelled page and B, A compares 0, the second is skipped and
				// B compares 1, so page 2 is shown.
				if (static_cast<Page*>(fPages.ItemAt(i))->label != nullptr && seen++ == tab) {
					_ShowPage(i);
					break;
				}
			}
			return true;
		}
		case kInspectorCloseOptionCode: {
			const int32 state = message->GetInt32("state");
			// The new state is stored at the root, where _CloseOptionOn reads it, and the existing
			// buttons are realigned at once to match.
			Root()->SetInt32(kCloseInspectorOption, state);
			for (int32 i = 0; i < fActionButtons.CountItems(); i++) {
				auto* button = static_cast<UIButton*>(fActionButtons.ItemAt(i));
				button->SetAlignment(state != 0 ? kActionAlignmentClosing : kActionAlignmentPlain);
				button->Invalidate();
			}
			return true;
		}
		case kMidiRecordRequestWhat:
		case kChordPreviewWhat:
		case kScalePreviewWhat: {
			// A chord or scale controller's record or preview button on a page: the window's
			// own handlers (the editor's) run the recordings and play the previews, not the
			// panel it is addressed to.
			PMessage request(*message);
			// The handler is cleared on a copy, so the caller's message stays as it was. With the
			// old handler left in, the request would be addressed to this panel again.
			request.SetHandlerObject(nullptr);
			// With no window the request is dropped, yet it still counts as handled.
			if (UIWindow* window = PanelWindow())
				(void)window->PostMessage(&request);
			return true;
		}
		default:
			return Context::MessageReceived(message);
	}
}
