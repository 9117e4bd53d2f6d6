// The inspector panel: its tree, opening and moving, closing, and page switching.
#include "InspectorPanel.h"

#include <algorithm>

#include "framework/PContext.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIColor.h"
#include "ui/core/UILayer.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "UIInspector.h"

namespace {

// Keys read from and written to the owner's root context, so the colour, transparency and fade
// times are kept outside the panel and can change between openings.
constexpr const char* kColourKey = "panelcolorhsv";
constexpr const char* kTransparencyKey = "paneltransparency";
constexpr const char* kInTimeKey = "panelinanimation";
constexpr const char* kOutTimeKey = "paneloutanimation";
constexpr const char* kActiveButtonKey = "active_button";
// Packed HSV, not RGB: _ApplyAppearance passes it through PackedHSVToRGB before use. The cast
// stores the bit pattern in the signed type that GetInt32 takes as its default.
constexpr int32 kDefaultColour = (int32)0xFF555BC9;
// An in time of zero or less makes Open add the layer at its final alpha with no fade.
constexpr int32 kDefaultInTime = 400000;
constexpr int32 kDefaultOutTime = 200000;
constexpr uint32 kLightening = 0x80FFFFFF;
constexpr uint32 kDefaultTabMark = 0xFF000000;

// A size limited to the root's range, else its preferred size.
float Fitted(float wanted, float minimum, float maximum, float preferred)
{
	// Falls back to the preferred size rather than clamping to the nearer limit: wanted 500 with a
	// range of 100 to 400 and preferred 250 gives 250, not 400.
	return wanted < minimum || wanted > maximum ? preferred : wanted;
}

}  // namespace

// The panel's root, which tells the panel when something else deletes it.
class InspectorPanel::PanelRoot : public UIRoundedBackground {
public:
	PanelRoot(InspectorPanel* panel, uint32 top, uint32 bottom) :
		UIRoundedBackground(PRect(0, 0, 170, 200), "root", top, bottom, true),
		fPanel(panel)
	{
	}
	// Runs before the base destructor, so the children are still attached and _RootGoing can take
	// the owner's page and tabs out of the tree.
	~PanelRoot() override
	{
		if (fPanel != nullptr)
			fPanel->_RootGoing(this);
	}
	// Called before the panel drops its root itself; the destructor then skips the callback.
	void Forget() { fPanel = nullptr; }

private:
	InspectorPanel* fPanel;
};

InspectorPanel::InspectorPanel() :
	fWindow(nullptr),
	fOwner(nullptr),
	fRoot(nullptr),
	fLayer(nullptr),
	fChosenPage(-1)
{
}

InspectorPanel::~InspectorPanel()
{
	Teardown();
}

// The owner is dropped first and the root last, so a second call, such as the destructor's after
// an explicit Teardown, finds both null and does nothing. The page and tabs still in the tree go
// with it.
void InspectorPanel::Teardown()
{
	int32 outTime = kDefaultOutTime;
	if (fOwner != nullptr) {
		fOwner->Root()->SetInt32(kActiveButtonKey, fOwner->DefaultPageKind());
		// Read while the owner is still known, since the fade further down needs it after fOwner
		// is cleared.
		outTime = fOwner->OutTime();
		fOwner = nullptr;
	}
	if (fRoot == nullptr)
		return;
	// Without this, deleting the root would call back into _RootGoing, which clears fWindow and
	// fRoot while they are still in use here.
	_ForgetRoot();
	bool handedOver = false;
	if (fWindow != nullptr && fWindow->LockHierarchyWhileStopping()) {
		// Looked up by root rather than taken from fLayer, because Close clears fLayer while the
		// layer remains in the window.
		if (UILayer* layer = fWindow->FindLayer(fRoot)) {
			float alpha = 0;
			(void)fWindow->GetLayerInfo(layer, nullptr, &alpha, nullptr, nullptr);
			if (layer == fLayer || alpha <= 0) {
				// Shown, or faded out: the layer goes at once, deleting the tree with itself.
				fWindow->RemoveLayer(layer, true);
			} else {
				// Fading out after a close: the fade ends as it would, deleting the tree.
				const PRect frame = fRoot->Frame();
				AnimateLayer(fWindow, layer, std::max(1, outTime), true, alpha, 0.0f, false, false,
					frame, frame, true, true, false);
			}
			handedOver = true;
		}
		fWindow->UnlockHierarchy();
	}
	// Reached with no window, no layer for the root, or a failed lock: no layer has taken over the
	// tree, so it is deleted here.
	if (!handedOver)
		delete fRoot;
	fRoot = nullptr;
	fLayer = nullptr;
}

void InspectorPanel::_ForgetRoot()
{
	if (fRoot != nullptr)
		static_cast<PanelRoot*>(fRoot)->Forget();
}

void InspectorPanel::_RootGoing(UIElement* root)
{
	// The root's children: the title row, the tab row and the page shown.
	if (root->CountChildren() > 2) {
		UIElement* page = root->ChildAt(2);
		(void)root->RemoveChild(page);
		SetWindowRecursive(page, nullptr);
	}
	if (UIElement* tabs = root->ChildAt(1)) {
		// Takes child 0 each time because a removal moves the remaining tabs down.
		while (tabs->CountChildren() > 0) {
			UIElement* tab = tabs->ChildAt(0);
			(void)tabs->RemoveChild(tab);
			SetWindowRecursive(tab, nullptr);
		}
	}
	// The owner is kept, so a later Open finds no root and builds a new tree around the same page
	// and tabs.
	fRoot = nullptr;
	fLayer = nullptr;
	fWindow = nullptr;
}

void InspectorPanel::LeaveWindow()
{
	if (fWindow == nullptr)
		return;
	if (fRoot != nullptr && fWindow->LockHierarchyWhileStopping()) {
		// Finds a shown layer as well as one left by Close. The layer is removed without its tree,
		// which fRoot still points to.
		if (UILayer* layer = fWindow->FindLayer(fRoot))
			fWindow->RemoveLayer(layer, false);
		fWindow->UnlockHierarchy();
	}
	fLayer = nullptr;
	SetWindowRecursive(fRoot, nullptr);
	fWindow = nullptr;
}

PRect InspectorPanel::Frame() const
{
	return fRoot != nullptr ? fRoot->Frame() : PRect(0, 0, 1, 1);
}

void InspectorPanel::_ReadTimes()
{
	Context* root = fOwner->Root();
	// Read again at each Open and Close, so a changed setting takes effect the next time the panel
	// fades.
	fOwner->SetTimes(root->GetInt32(kInTimeKey, kDefaultInTime),
		root->GetInt32(kOutTimeKey, kDefaultOutTime));
}

// Two separate marks: the value lights the tab of the page shown, the bottom line shows which kind
// opens first. With page 2 shown and the default kind on tab 0, tab 2 is lit and tab 0 has the
// line.
void InspectorPanel::_MarkTabs(int32 selected)
{
	for (int32 i = 0; i < fOwner->CountTabs(); i++) {
		UIButton* tab = fOwner->TabAt(i);
		const PMessage* message = tab->Message();
		const bool isDefault =
			message != nullptr && message->GetInt32("kind") == fOwner->DefaultPageKind();
		// The tab of the page kind shown first carries a dark line.
		tab->SetBottomLineColor(isDefault ? kDefaultTabMark : 0);
		tab->SetValue(i == selected ? 1 : 0);
	}
}

// Builds the tree once and does nothing if it exists. The child order matters: title row at 0, tab
// row at 1, page at 2, which _RootGoing, _ApplyAppearance and SwitchPage rely on.
void InspectorPanel::_BuildPanel()
{
	if (fRoot != nullptr || fOwner == nullptr)
		return;
	const uint32 colour = fOwner->PanelColor();
	fRoot = new PanelRoot(this, BlendColor(colour, kLightening), colour);
	fRoot->SetCornerRadius(8);
	fRoot->SetBorder(kLightening, 2);
	fRoot->SetLayoutMode(UI_LAYOUT_COLUMN);
	fRoot->SetSizeGrip(true);
	fRoot->SetInsets(10, 2, 10, 10);

	UIElement* titleRow = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	const PMessage close = fOwner->InspectorMessage(kInspectorClose);
	UIButton* closeButton = new UIButton(PRect(0, 0, 20, 20), kPanelCloseButtonName, "X", &close);
	closeButton->SetAlignment(0x94);
	closeButton->SetImages(UIInspector::CloseIcon(false), UIInspector::CloseIcon(true),
		UIInspector::CloseIcon(false));
	closeButton->SetSizing(20, 20, 20, 20, UI_SIZE_FIXED, 0);
	closeButton->SetHelpText("Close inspector");
	titleRow->AddChild(closeButton);
	if (fOwner->Title() != nullptr) {
		UIString* title =
			new UIString(fOwner->Title(), 0x00DEAA00, kStringOutline, 0xFFFFFFFF, nullptr, 0xC3000);
		title->SetSizing(1, 4096, 1, 4096, UI_SIZE_FIXED, 0.5f);
		titleRow->AddChild(title);
	}
	// Added even without a title, which keeps the tab row at index 1.
	fRoot->AddChild(titleRow);

	UIElement* tabs = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	// Apart enough that the icons read as separate tabs.
	tabs->SetSpacing(4);
	int32 selected = -1;
	for (int32 i = 0; i < fOwner->CountTabs(); i++) {
		UIButton* tab = fOwner->TabAt(i);
		tab->SetAlignment(
			fOwner->MinimizeLevel() == 0 && !fOwner->TabShowsLabel(i) ? 0x94u : (uint32)kAlignText);
		const PMessage* message = tab->Message();
		if (message != nullptr && message->GetInt32("kind") == fOwner->DefaultPageKind())
			selected = i;
		tabs->AddChild(tab);
	}
	// No tab has the stored kind: the first tab's kind becomes the default, and since selected
	// stays -1 the first page is shown.
	if (selected < 0 && fOwner->CountTabs() > 0) {
		const PMessage* message = fOwner->TabAt(0)->Message();
		fOwner->SetDefaultPageKind(message != nullptr ? message->GetInt32("kind") : 0);
	}
	// A page picked before the tree existed wins over the default for this build, and the default
	// kind is unchanged. With the default on tab 1 and page 3 chosen, page 3 opens and tab 1 keeps
	// the line.
	if (fChosenPage >= 0 && fChosenPage < fOwner->CountTabs())
		selected = fChosenPage;
	fChosenPage = -1;
	const int32 current = selected >= 0 ? selected : 0;
	fOwner->SetCurrentPage(current);
	_MarkTabs(current);
	fRoot->AddChild(tabs);
	// Without a page the root has two children, which is why other methods check for more than two
	// before removing the last one.
	if (UIElement* content = fOwner->PageAt(current))
		fRoot->AddChild(content);

	fRoot->CalcSizeLimits(true);
	float width = 0, height = 0;
	fRoot->GetPreferredSize(&width, &height);
	fRoot->ResizeTo(width, height, false);
	fRoot->Layout(width, height, false);
}

void InspectorPanel::_TakeOut(UIElement* page)
{
	// A page off the panel belongs to no window: its rebuilds draw nowhere until it is shown.
	(void)fRoot->RemoveChild(page);
	SetWindowRecursive(page, nullptr);
}

void InspectorPanel::_ApplyAppearance()
{
	// With no window there is nothing to lock and the work goes on; a window whose lock fails ends
	// it, leaving the tree as it was.
	UIHierarchyLocker locker(fWindow);
	if (fWindow != nullptr && !locker.IsLocked())
		return;
	UIElement* last = fRoot->ChildAt(fRoot->CountChildren() - 1);
	UIElement* content = fOwner->PageAt(fOwner->CurrentPage());
	// The two differ after SelectPageByKind changed the current page of a built panel, as that
	// method does not swap the content itself.
	if (last != content) {
		if (last != nullptr && fRoot->CountChildren() > 2)
			_TakeOut(last);
		if (content != nullptr && content->Parent() == nullptr)
			fRoot->AddChild(content);
	}
	Context* root = fOwner->Root();
	const uint32 colour = PackedHSVToRGB((uint32)root->GetInt32(kColourKey, kDefaultColour));
	fOwner->SetPanelColor(colour);
	fRoot->SetColors(BlendColor(colour, kLightening), colour, true);
	fOwner->SetTransparency(root->GetFloat(kTransparencyKey, 0.9f));
	fRoot->CalcSizeLimits(true);
	fRoot->ResizeTo(fRoot->Frame().Width(), fRoot->Frame().Height(), false);
	fRoot->Layout(fRoot->Frame().Width(), fRoot->Frame().Height(), true);
}

// Handles two cases. A panel that is not open gets a new layer and fades in at its remembered or
// preferred size; an open one keeps its layer and is animated from its old frame to the new
// position and preferred size.
void InspectorPanel::Open(UIWindow* window, PPoint position, uint32 flags)
{
	if (window == nullptr || fOwner == nullptr)
		return;
	fWindow = window;
	PRect frame;  // invalid until there is a root
	if (fRoot == nullptr)
		_BuildPanel();
	else {
		_ApplyAppearance();
		// Taken before the root is moved below, as the animation of an open panel starts from this
		// frame.
		frame = fRoot->Frame();
	}
	const float alpha = fOwner->Transparency();
	float preferredWidth = 0, preferredHeight = 0;
	if (window->LockHierarchy()) {
		fRoot->CalcSizeLimits(true);
		fRoot->SetTarget(fOwner);
		fRoot->GetPreferredSize(&preferredWidth, &preferredHeight);
		if ((flags & kInspectorKeepPlace) != 0 && IsOpen())
			position = fRoot->Frame().LeftTop();
		if (!IsOpen()) {
			// Just the size of the remembered frame is used; where the panel goes comes from the
			// position argument and PlaceFloatingPanel.
			const PRect remembered = fOwner->PageFrame(fOwner->CurrentPage());
			if (remembered.IsValid()) {
				float minWidth, maxWidth, minHeight, maxHeight;
				fRoot->GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
				const PPoint corner = frame.IsValid() ? frame.LeftTop() : PPoint(0, 0);
				frame = PRect(corner.x, corner.y,
					corner.x + Fitted(remembered.Width(), minWidth, maxWidth, preferredWidth),
					corner.y + Fitted(remembered.Height(), minHeight, maxHeight, preferredHeight));
			}
		}
		const float width = frame.IsValid() ? frame.Width() : preferredWidth;
		const float height = frame.IsValid() ? frame.Height() : preferredHeight;
		// Inside the window above its status line, shorter where the room below the position
		// is less.
		const PRect placed =
			window->PlaceFloatingPanel(PRect(position.x, position.y, position.x + width,
										   position.y + height),
				fRoot, fOwner->KeepsClearOfPanels());
		position = placed.LeftTop();
		fRoot->MoveTo(position, false);
		// With a height of 400 and a placed height of 250, the root becomes 250 high; the width is
		// not cut.
		fRoot->ResizeTo(width, std::min(height, placed.Height()), false);
		fRoot->Layout(fRoot->Frame().Width(), fRoot->Frame().Height(), true);
		window->UnlockHierarchy();
	}
	_ReadTimes();
	if (!IsOpen()) {
		// Re-opened while it fades out: the fading layer goes first.
		if (window->LockHierarchy()) {
			if (UILayer* fading = window->FindLayer(fRoot))
				window->RemoveLayer(fading, false);
			window->UnlockHierarchy();
		}
		const int32 in = fOwner->InTime();
		// Starts transparent when a fade follows, so the panel does not flash at full alpha first.
		fLayer = window->AddLayer(fRoot, position, in > 0 ? 0.0f : alpha, 0, false,
			window->PageMask(), fOwner->IsWholeWindowLayer(), false, true, true, false);
		if (fOwner->IsWholeWindowLayer())
			window->InvalidateAll();
		if (fLayer != nullptr && in > 0) {
			const PRect shown = fRoot->Frame();
			AnimateLayer(window, fLayer, in, true, 0.0f, alpha, false, false, shown, shown, false,
				false, false);
		}
		return;
	}
	const int32 out = fOwner->OutTime();
	if (out <= 0) {
		window->ResizeLayerTo(fLayer, preferredWidth, preferredHeight);
		return;
	}
	const PRect target(position.x, position.y, position.x + preferredWidth,
		position.y + preferredHeight);
	if (target != frame && frame.IsValid())
		AnimateLayer(window, fLayer, out, false, alpha, alpha, true, true, frame, target, false,
			false, false);
}

void InspectorPanel::Close()
{
	if (fOwner == nullptr)
		return;
	Context* root = fOwner->Root();
	root->SetInt32(kActiveButtonKey, fOwner->DefaultPageKind());
	// The panel's animation moves and sizes the root under the hierarchy lock.
	PRect frame;
	if (fRoot != nullptr) {
		UIHierarchyLocker hierarchy(fWindow);
		frame = fRoot->Frame();
		fOwner->StorePageFrame(frame, -1);
	}
	if (!IsOpen() || fWindow == nullptr || fRoot == nullptr)
		return;
	// The layer's current alpha replaces this value, so a panel closed while fading in at 0.4
	// fades out from 0.4 without a jump.
	float alpha = fOwner->Transparency();
	if (fWindow->LockHierarchy()) {
		(void)fWindow->GetLayerInfo(fLayer, nullptr, &alpha, nullptr, nullptr);
		fWindow->UnlockHierarchy();
	}
	_ReadTimes();
	const int32 out = fOwner->OutTime();
	// Faded out, the layer stays in the window, neither drawn nor hit, until the next Open or
	// the panel's end: a window that goes meanwhile deletes the root with its layers, and the
	// root tells the panel so.
	AnimateLayer(fWindow, fLayer, std::max(1, out), true, alpha, 0.0f, false, false, frame, frame,
		false, false, false);
	// Makes IsOpen false before the owner is told. The layer can still be found through FindLayer,
	// as Open, LeaveWindow and Teardown do.
	fLayer = nullptr;
	// Last: the owner may delete itself, and this panel with it.
	(void)fOwner->PostWhat(kInspectorClosed, false);
}

// Chooses the first tab with that kind and lights it, but leaves the shown content alone until the
// next Open. An unknown kind changes nothing.
void InspectorPanel::SelectPageByKind(int32 kind)
{
	if (fOwner == nullptr)
		return;
	for (int32 i = 0; i < fOwner->CountTabs(); i++) {
		const PMessage* message = fOwner->TabAt(i)->Message();
		if (message != nullptr && message->GetInt32("kind") == kind) {
			fOwner->SetCurrentPage(i);
			// Before the first opening too: the panel is then built on that page.
			if (fRoot == nullptr)
				fChosenPage = i;
			UIHierarchyLocker locker(fWindow);
			for (int32 t = 0; t < fOwner->CountTabs(); t++)
				fOwner->TabAt(t)->SetValue(t == i ? 1 : 0);
			return;
		}
	}
}

// Choosing the page already shown makes its kind the one shown first. Otherwise the content is
// swapped and the frame animated. The owner's current page index is not set here.
void InspectorPanel::SwitchPage(int32 oldIndex, int32 newIndex)
{
	if (fOwner == nullptr || fRoot == nullptr)
		return;
	UIButton* tab = fOwner->TabAt(newIndex);
	if (oldIndex == newIndex) {
		UIHierarchyLocker locker(fWindow);
		if (tab == nullptr)
			return;
		tab->SetValue(1);
		const int32 kind = tab->Message() != nullptr ? tab->Message()->GetInt32("kind") : 0;
		if (kind != fOwner->DefaultPageKind()) {
			fOwner->SetDefaultPageKind(kind);
			fOwner->Root()->SetInt32(kActiveButtonKey, kind);
			_MarkTabs(newIndex);
			for (int32 i = 0; i < fOwner->CountTabs(); i++)
				fOwner->TabAt(i)->Invalidate(false);
		}
		return;
	}
	const PRect from = fRoot->Frame();
	const PRect remembered = fOwner->PageFrame(newIndex);
	float preferredWidth = 0, preferredHeight = 0;
	float minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
	{
		UIHierarchyLocker locker(fWindow);
		if (fWindow != nullptr && !locker.IsLocked())
			return;
		// Stored before the swap, so the size is filed under the page it belonged to.
		fOwner->StorePageFrame(from, oldIndex);
		UIElement* last = fRoot->ChildAt(fRoot->CountChildren() - 1);
		if (last != nullptr && fRoot->CountChildren() > 2)
			_TakeOut(last);
		if (UIElement* content = fOwner->PageAt(newIndex))
			fRoot->AddChild(content);
		for (int32 i = 0; i < fOwner->CountTabs(); i++)
			fOwner->TabAt(i)->SetValue(i == newIndex ? 1 : 0);
		fRoot->CalcSizeLimits(true);
		// The new page is first laid out in the old frame, and the animation then takes it to the
		// target size.
		fRoot->ResizeTo(from.Width(), from.Height(), false);
		fRoot->Layout(from.Width(), from.Height(), true);
		fRoot->GetPreferredSize(&preferredWidth, &preferredHeight);
		fRoot->GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
	}
	PRect target = from;
	const float width = remembered.IsValid()
		? Fitted(remembered.Width(), minWidth, maxWidth, preferredWidth)
		: preferredWidth;
	const float height = remembered.IsValid()
		? Fitted(remembered.Height(), minHeight, maxHeight, preferredHeight)
		: preferredHeight;
	target.right = target.left + width;
	target.bottom = target.top + height;
	// A page larger than the last one stays in the window above its status line: the panel
	// moves up or left as far as it needs to, never past the window's top or left edge.
	if (fWindow != nullptr) {
		const PRect area = fWindow->PanelArea();
		// With an area 600 high, a target from 300 to 700 moves up 100, to 200 and 600. One from
		// 50 to 700 moves up just 50, because its top stops at zero.
		const float up = std::min(target.top, std::max(0.0f, target.bottom - area.Height()));
		const float back = std::min(target.left, std::max(0.0f, target.right - area.Width()));
		(void)target.OffsetBy(-back, -up);
	}
	// A panel that is not shown has its content swapped but no animation; Open sizes it later from
	// the remembered frame.
	if (fLayer != nullptr && fWindow != nullptr)
		AnimateLayer(fWindow, fLayer, std::max(1, fOwner->OutTime()), false, fOwner->Transparency(),
			fOwner->Transparency(), true, true, from, target, false, false, false);
}
