// The browser panel base: its tree, its opening and closing, its place in the panel stacks and
// the default handling of its messages.
#include "UIDBLayer.h"

#include <algorithm>
#include <cstring>

#include "app/controls/GlyphImages.h"
#include "app/controls/LiveControls.h"
#include "app/edits/SongEvents.h"
#include "app/panels/UIInspector.h"
#include "framework/PStringUtils.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UIColor.h"
#include "ui/core/UILayer.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "DatabaseView.h"


namespace {

// Runs the life of a browser panel: it builds the background and header once, shows that tree in a
// window layer, and takes it away again with a fade. Header buttons send messages whose callback
// leads back to MessageReceived, which opens, closes or moves the panel and publishes the open and
// close events. The tree outlives each layer, so a panel can be opened repeatedly. fLayer is set
// only while the panel counts as open, whereas fWindow is kept after closing so that a layer still
// fading can be found.
constexpr const char* kColourKey = "db_panelcolorhsv";
constexpr const char* kTransparencyKey = "db_transparency";
constexpr const char* kInTimeKey = "panelinanimation";
constexpr const char* kOutTimeKey = "paneloutanimation";
// A packed HSV value, like the setting it stands in for: it must pass through PackedHSVToRGB
// before it is used as a colour.
constexpr int32 kDefaultColour = (int32)0xFF9491ED;
constexpr float kDefaultTransparency = 0.9f;
constexpr int32 kDefaultInTime = 400000;
constexpr int32 kDefaultOutTime = 200000;
constexpr uint32 kLightening = 0x80FFFFFF;
// A provisional height for measuring the tree; the final one comes from the editor or the window's
// panel area.
constexpr float kStartHeight = 100;
constexpr float kPanelTop = 64;
// Side of the square at the panel's left-top corner that growing starts from and shrinking ends
// at: a frame at (10, 64) gives (10, 64, 30, 84).
constexpr float kGrowSide = 20;
// Fades only by default, so the grow and shrink arguments further down are false unless the
// options are changed.
constexpr int32 kOptions = kPanelFadeIn | kPanelFadeOut;
constexpr int32 kSeparatorLines = 12;

UIButton* GlyphButton(const char* name, const char* label, const PMessage& message,
	uint32 alignment, Glyph normal, Glyph active, const char* help)
{
	UIButton* button = new UIButton(PRect(0, 0, 20, 20), name, label, &message);
	button->SetAlignment(alignment);
	button->SetImages(GlyphImage(normal), GlyphImage(active), GlyphImage(normal));
	button->SetSizing(20, 20, 20, 20, UI_SIZE_FIXED, 0);
	button->SetHelpText(help);
	return button;
}

}  // namespace

UIDBLayer::UIDBLayer(Context* parent, const char* name, const char* title, int32 layerLevel) :
	Context(parent, name, false),
	fBackground(nullptr),
	fView(nullptr),
	fAnimationOptions(kOptions),
	fLayer(nullptr),
	fWindow(nullptr),
	fTransparency(kDefaultTransparency),
	fPanelColour(0),
	fLayerLevel(layerLevel)
{
	// Lets _Deliver tell a living panel from one deleted while its messages were still queued.
	RegisterLiveControl(this);
	// Has to precede the background, whose two colours are made from fPanelColour.
	_ReadAppearance();

	fBackground = new UIRoundedBackground(PRect(0, 0, 170, 200), "root",
		BlendColor(fPanelColour, kLightening), fPanelColour, true);
	fBackground->SetCornerRadius(8);
	fBackground->SetBorder(kLightening, 2);
	fBackground->SetSizing(60, 500, 1, 4096, 1, 0.5f);

	UIElement* header = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	header->SetSpacing(4);
	UIButton* close = GlyphButton(kPanelCloseButtonName, "X", PanelMessage(kBrowserClose), 0x94,
		kGlyphClose, kGlyphClosePressed, "Close browser panel");
	UIString* caption = new UIString(title != nullptr ? title : "", 0xDEAA00, kStringOutline,
		0xFFFFFFFF, nullptr, 0xC3000);
	caption->SetSizing(1, 4096, 1, 4096, UI_SIZE_FIXED, 0.5f);
	UIElement* options;
	// This panel gets an empty one-pixel element in place of the options button, so the header has
	// the same six children in every panel.
	if (strcmp(Name(), "VariationDB") == 0) {
		options = new UIElement(PRect(0, 0, 1, 1), "", 0, 1, 1, 1, 1, 0, 0);
	} else {
		const PMessage filter = PanelMessage(kBrowserOptions);
		UIButton* placeholder = new UIButton(PRect(0, 0, 32, 20), "", "F", &filter);
		placeholder->SetSizing(32, 32, 20, 20, UI_SIZE_FIXED, 0);
		placeholder->SetHelpText("Set filter, group and display options");
		options = placeholder;
	}
	// Can grow to 800 wide, which pushes the two move buttons to the right end of the header.
	UIElement* gap = new UIElement(PRect(0, 0, 1, 1), "", 0, 1, 800, 1, 1, 0, 0);
	UIButton* left = GlyphButton("", "<", PanelMessage(kBrowserMoveLeft), kAlignImageOnly,
		kGlyphMoveLeft, kGlyphMoveLeft, "Move browser to left");
	UIButton* right = GlyphButton("", ">", PanelMessage(kBrowserMoveRight), kAlignImageOnly,
		kGlyphMoveRight, kGlyphMoveRight, "Move browser to right");
	header->AddChildren(close, caption, options, gap, left, right);
	fBackground->AddChild(header);

	RegisterEvent(kBrowserOpened);
	RegisterEvent(kBrowserClosed);
}

// Unregisters first, so that messages still queued are dropped while the rest is taken down. The
// tree must be deleted exactly once, either with its layer or directly, and the flag below records
// which.
UIDBLayer::~UIDBLayer()
{
	UnregisterLiveControl(this);
	// A subclass archives its view's settings and destroys it; one it left behind goes here.
	if (fView != nullptr) {
		DestroyDatabaseView(fView);
		fView = nullptr;
	}
	UnregisterEvent(kBrowserOpened);
	UnregisterEvent(kBrowserClosed);
	if (Editor() != nullptr)
		Editor()->CloseBrowserPanel(this);
	// Open or fading out, the layer holds the tree and deletes it with itself; closed, the panel
	// deletes it.
	bool deleted = false;
	if (fWindow != nullptr && fWindow->LockHierarchyWhileStopping()) {
		if (UILayer* layer = fWindow->FindLayer(fBackground)) {
			// True deletes the tree along with the layer; OpenAnimated passes false because it
			// goes on using the tree.
			fWindow->RemoveLayer(layer, true);
			deleted = true;
		}
		fWindow->UnlockHierarchy();
	}
	if (!deleted)
		delete fBackground;
	fBackground = nullptr;
}

// Called at construction and again at each opening, so changed colour or transparency settings
// show the next time the panel opens.
void UIDBLayer::_ReadAppearance()
{
	Context* root = Root();
	fPanelColour = PackedHSVToRGB((uint32)root->GetInt32(kColourKey, kDefaultColour));
	fTransparency = root->GetFloat(kTransparencyKey, kDefaultTransparency);
}

// Every message made here carries this panel as a bare pointer, which is why _Deliver checks it
// before use.
PMessage UIDBLayer::PanelMessage(uint32 what)
{
	PMessage message(what);
	message.SetCallback(_Deliver, this);
	return message;
}

bool UIDBLayer::_Deliver(void* cookie, PMessage* message)
{
	// A message queued before its panel went is dropped; either way the dispatch ends here.
	if (cookie != nullptr && IsLiveControl(cookie))
		(void)static_cast<UIDBLayer*>(cookie)->MessageReceived(message);
	return true;
}

UIWindow* UIDBLayer::EditorWindowOf()
{
	return Editor() != nullptr ? Editor()->Window() : nullptr;
}

// #pragma mark - the view

void UIDBLayer::SetView(DatabaseView* view, const char* backgroundName)
{
	fView = view;
	fBackground->SetName(backgroundName);
}

UIElement* UIDBLayer::View() const
{
	return fBackground;
}

// Without a view the background itself takes the children, so callers can add elements in either
// case.
UIElement* UIDBLayer::ViewPanel() const
{
	return fView != nullptr ? fView->panel : fBackground;
}

UIElement* UIDBLayer::HeaderRow() const
{
	// Relies on the header being the first child added to the background.
	return fBackground != nullptr ? fBackground->ChildAt(0) : nullptr;
}

void UIDBLayer::AddHeaderButton(UIButton* button)
{
	UIElement* header = HeaderRow();
	// Inserts before the two move buttons: with the six original children the index is 4, after
	// the gap. The lower bound of 0 covers a header with fewer than two children.
	header->AddChild(button, std::max(0, header->CountChildren() - 2));
}

// A failed lookup is ignored, so a key not stored yet yields an empty message. StoreAndDestroyView
// writes under the same kind of key.
PMessage UIDBLayer::SavedSettings(const char* key)
{
	PMessage saved;
	(void)StateMessage()->FindMessage(key, &saved);
	return saved;
}

int32 UIDBLayer::PanelWidth()
{
	return GetInt32("panel_width", 170);
}

void UIDBLayer::StoreAndDestroyView(const char* key)
{
	// A second call does nothing, and the destructor then finds no view left to destroy.
	if (fView == nullptr)
		return;
	// The settings are read from the live view, so they must be saved before it is destroyed.
	PMessage settings;
	SaveViewSettings(fView, &settings);
	StateMessage()->ReplaceMessage(key, &settings);
	DestroyDatabaseView(fView);
	fView = nullptr;
}

void UIDBLayer::Relayout()
{
	// The hierarchy is locked only while the tree is in an open layer. Limits are recalculated
	// before the layout, which keeps the current size.
	UIHierarchyLocker locker(fWindow != nullptr && fLayer != nullptr ? fWindow : nullptr);
	fBackground->CalcSizeLimits(true);
	fBackground->Layout(fBackground->Frame().Width(), fBackground->Frame().Height(), true);
}

// #pragma mark - building blocks

UIButton* UIDBLayer::AddMoreButton()
{
	// The button is only made here; the caller places it in the tree. Clearing the two flags keeps
	// the label from replacing the fixed size of 62 by 19.
	const PMessage message = PanelMessage(kBrowserMore);
	UIButton* button = new UIButton(PRect(0, 0, -1, -1), "", "More...", &message);
	button->SetSizing(62, 62, 19, 19, UI_SIZE_FIXED, 0);
	button->SetHelpText("Show/hide additional details");
	button->SetFlags(button->Flags() & ~(uint32)(0x40000 | 0x80000));
	button->SetValue(0);
	button->SetStyle(kButtonToggle);
	return button;
}

UIElement* UIDBLayer::CreateSeparator()
{
	// An engraved line through the middle: the sixth and seventh of twelve rows.
	static const PColor kLines[kSeparatorLines] = {PColor(0u), PColor(0u), PColor(0u), PColor(0u),
		PColor(0u), PColor(0x80000000u), PColor(0x80FFFFFFu), PColor(0u), PColor(0u), PColor(0u),
		PColor(0u), PColor(0u)};
	// Twelve colours at a fixed height of 12 give each entry one row, while the width may stretch.
	UIBorder* separator =
		new UIBorder(PRect(0, 0, 12, 80), "", kSeparatorLines, 0, kLines, 0, 0, nullptr);
	separator->SetSizing(0, 4096, 12, 12, 0, 0);
	return separator;
}

// #pragma mark - opening and closing

void UIDBLayer::OpenAnimated(UIWindow* window, bool left)
{
	if (fBackground == nullptr || window == nullptr)
		return;
	// These values stay in force if the hierarchy cannot be locked: the layer is then added at (0,
	// 0).
	PPoint point(0, 0);
	float height = kStartHeight;
	fWindow = window;
	if (window->LockHierarchy()) {
		fBackground->ResizeTo(fBackground->Frame().Width(), kStartHeight, true);
		fBackground->CalcSizeLimits(true);
		fBackground->SetTarget(this);
		_ReadAppearance();
		fBackground->SetColors(BlendColor(fPanelColour, kLightening), fPanelColour, true);
		// Measured after the limits are recalculated, since the preferred width sets both the
		// panel's width and, on the right side, its position.
		float preferredWidth = 0, preferredHeight = 0;
		fBackground->GetPreferredSize(&preferredWidth, &preferredHeight);
		fBackground->ResizeTo(preferredWidth, kStartHeight, false);
		if (Editor() != nullptr)
			Editor()->BeginBrowserPanelAnimation(this, left, &point, &height);
		else {
			// Without an editor the panel places itself: in an area 800 wide with its bottom at
			// 600, a panel 170 wide on the right goes to x = 630 and gets a height of 536.
			const PRect client = window->PanelArea();
			point = PPoint(left ? 0 : client.Width() - preferredWidth, kPanelTop);
			height = client.bottom - kPanelTop;
		}
		fBackground->MoveTo(point, false);
		fBackground->ResizeTo(preferredWidth, height, false);
		fBackground->Layout(fBackground->Frame().Width(), fBackground->Frame().Height(), true);
		fBackground->SetSizeGrip(true);
		// Re-opened while it fades out: the fading layer goes first, so that the tree is never
		// in two layers.
		if (UILayer* fading = window->FindLayer(fBackground))
			window->RemoveLayer(fading, false);
		window->UnlockHierarchy();
	}
	const bool fade = (fAnimationOptions & kPanelFadeIn) != 0;
	// A fading panel starts fully transparent and the animation raises it to fTransparency;
	// without a fade it has that value at once.
	fLayer = window->AddLayer(fBackground, point, fade ? 0.0f : fTransparency, 0, false,
		(uint32)fLayerLevel, false, false, true, true, false);
	if (fLayer == nullptr || (fAnimationOptions & (kPanelFadeIn | kPanelGrowIn)) == 0)
		return;
	// At least 1, so a zero or negative setting never reaches the animation.
	const int32 inTime = std::max(1, (int32)Root()->GetInt32(kInTimeKey, kDefaultInTime));
	const PRect frame = fBackground->Frame();
	AnimateLayer(window, fLayer, inTime, fade, 0.0f, fTransparency,
		(fAnimationOptions & kPanelGrowIn) != 0, false,
		PRect(frame.left, frame.top, frame.left + kGrowSide, frame.top + kGrowSide), frame, false,
		false, false);
}

void UIDBLayer::CloseAnimated()
{
	// Closing a closed panel does nothing, and neither does closing one whose fade is already
	// running.
	if (fLayer == nullptr || fWindow == nullptr)
		return;
	// Replaced by the layer's present alpha when the lock succeeds. A panel closed halfway through
	// its opening, at 0.4 say, fades from 0.4 and does not jump to 0.9 first.
	float alpha = fTransparency;
	PRect frame;
	if (fWindow->LockHierarchy()) {
		(void)fWindow->GetLayerInfo(fLayer, nullptr, &alpha, nullptr, nullptr);
		frame = fBackground->Frame();
		fWindow->UnlockHierarchy();
	} else
		frame = fBackground->Frame();
	const int32 outTime = std::max(1, (int32)Root()->GetInt32(kOutTimeKey, kDefaultOutTime));
	AnimateLayer(fWindow, fLayer, outTime, (fAnimationOptions & kPanelFadeOut) != 0, alpha, 0.0f,
		(fAnimationOptions & kPanelShrinkOut) != 0, false, frame,
		PRect(frame.left, frame.top, frame.left + kGrowSide, frame.top + kGrowSide), true, false,
		false);
	// Closed from here on; the layer goes when its fade ends.
	fLayer = nullptr;
	// Comes after fLayer is cleared, so a call back to MoveToSide or ResizeHeight leaves the
	// fading layer alone.
	if (Editor() != nullptr)
		Editor()->CloseBrowserPanel(this);
}

UIElement* UIDBLayer::PanelElement()
{
	return fBackground;
}

void UIDBLayer::MoveToSide(PPoint point)
{
	if (fLayer != nullptr && fWindow != nullptr)
		fWindow->MoveLayerTo(fLayer, point);
}

void UIDBLayer::ResizeHeight(float height)
{
	if (fLayer == nullptr || fWindow == nullptr)
		return;
	// The layer is resized before the hierarchy lock is taken; the lock covers only the new layout
	// of the tree.
	fWindow->ResizeLayerTo(fLayer, -1, height);
	UIHierarchyLocker locker(fWindow);
	fBackground->Layout(fBackground->Frame().Width(), fBackground->Frame().Height(), true);
}

// #pragma mark - messages

void UIDBLayer::_Publish(const char* event)
{
	PublishEvent(event, Name(), this, 0, nullptr, false);
}

bool UIDBLayer::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	switch (message->what) {
		case kBrowserOpenClose:
		case kBrowserOpen: {
			// An open panel is closed by the toggle message but left as it is by the plain open
			// message, which then publishes nothing.
			if (IsOpen()) {
				if (message->what == kBrowserOpen)
					return true;
				CloseAnimated();
				_Publish(kBrowserClosed);
				return true;
			}
			UIWindow* window = static_cast<UIWindow*>(message->GetPointer("window"));
			if (window == nullptr)
				window = EditorWindowOf();
			// The primary mouse button opens the panel on the left, any other on the right.
			OpenAnimated(window, UIMouseEventOf(message).IsPrimary());
			_Publish(kBrowserOpened);
			return true;
		}
		case kBrowserClose:
			CloseAnimated();
			_Publish(kBrowserClosed);
			return true;
		// The editor is told to drop the panel, but fLayer is untouched: the moved panel stays
		// open.
		case UI_MSG_LAYER_MOVED:
			if (Editor() != nullptr)
				Editor()->CloseBrowserPanel(this);
			return true;
		case kBrowserOptions:
			return true;
		case kBrowserMoveLeft:
		case kBrowserMoveRight:
			// The editor is asked to place the panel on the chosen side; without an editor the
			// click has no effect but still counts as handled.
			if (Editor() != nullptr)
				Editor()->OpenBrowserPanel(this, message->what == kBrowserMoveLeft);
			return true;
		default:
			// What the panel does not know goes to the view's handler, with a null window if the
			// panel has never been opened.
			return DatabaseViewHandler(fWindow, message);
	}
}
