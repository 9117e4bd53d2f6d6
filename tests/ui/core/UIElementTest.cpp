// The element tree without a window: tree operations, notices, hide counts, geometry, sizing
// accessors, scrolling and the mouse entry points.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PHandler.h"

#include "UITestSupport.h"

namespace {

using Log = std::vector<std::string>;

// A 10 by 10 element with no flags and limits of 1 to 4096 both ways. It comes from the heap; the
// tests delete such an element themselves only after removing it from its parent.
UIElement* Leaf(const char* name)
{
	return new UIElement(PRect(0, 0, 10, 10), name, 0, 1, 4096, 1, 4096, 0, 0);
}

}  // namespace

TEST(UIElementTree, AddChildPlacesByIndexAndRejectsParentedOrNull)
{
	UIElement parent(UI_LAYOUT_ROW, "parent", 0, 0);
	UIElement* a = Leaf("a");
	UIElement* b = Leaf("b");
	UIElement* c = Leaf("c");
	UIElement* d = Leaf("d");
	// Without an index a child is appended. Index 0 puts b before a, index 2 equals the count and
	// so appends c, and 99 is past the end and appends d as well.
	EXPECT_EQ(parent.AddChild(a), &parent);
	EXPECT_EQ(parent.AddChild(b, 0), &parent);
	EXPECT_EQ(parent.AddChild(c, 2), &parent);
	EXPECT_EQ(parent.AddChild(d, 99), &parent);
	// An element that already has a parent is refused, even by that same parent, and the order
	// below shows it was not moved or added twice.
	EXPECT_EQ(parent.AddChild(a), nullptr);
	EXPECT_EQ(parent.AddChild(nullptr), nullptr);
	const char* order[] = {"b", "a", "c", "d"};
	ASSERT_EQ(parent.CountChildren(), 4);
	for (int32 i = 0; i < 4; i++)
		EXPECT_STREQ(parent.ChildAt(i)->Name(), order[i]);
	EXPECT_EQ(parent.ChildAt(4), nullptr);
	EXPECT_EQ(parent.ChildAt(-1), nullptr);
	EXPECT_EQ(a->Parent(), &parent);
	EXPECT_EQ(a->Window(), nullptr);
	EXPECT_FALSE(a->IsAttached());

	EXPECT_EQ(parent.RemoveChild(nullptr), -1);
	UIElement stranger(UI_LAYOUT_NONE, "x", 0, 0);
	EXPECT_EQ(parent.RemoveChild(&stranger), -1);
	EXPECT_EQ(parent.RemoveChild(c), 0);
	EXPECT_EQ(c->Parent(), nullptr);
	EXPECT_EQ(parent.CountChildren(), 3);
	// Removing only unlinks the element, so c must be deleted here.
	delete c;
}

TEST(UIElementTree, FindChildPrefersDirectChildrenAndHasDescendantSearchesDeep)
{
	UIElement root(UI_LAYOUT_COLUMN, "root", 0, 0);
	UIElement* first = Leaf("first");
	UIElement* deep = Leaf("x");
	first->AddChild(deep);
	UIElement* second = Leaf("x");
	root.AddChildren(first, second);
	// The deeper "x" sits under the first child, so a plain depth-first walk would meet it before
	// the second child. Getting the second one shows that direct children are compared first.
	EXPECT_EQ(root.FindChild("x"), second);
	// The search leaves out the element it starts from, and names are case-sensitive.
	EXPECT_EQ(root.FindChild("root"), nullptr);
	EXPECT_EQ(root.FindChild("X"), nullptr);
	EXPECT_EQ(root.FindChild(nullptr), nullptr);
	EXPECT_TRUE(root.HasDescendant(deep));
	EXPECT_FALSE(root.HasDescendant(&root));
	EXPECT_FALSE(root.HasDescendant(nullptr));
	EXPECT_FALSE(first->HasDescendant(second));
}

TEST(UIElementTree, RemovedSubtreeGetsRemoNoticeAndLosesTarget)
{
	// Declared before the root, the handler is destroyed after it, so the target pointer stays
	// valid for as long as the tree lives.
	struct Handler : PHandler {
		bool MessageReceived(PMessage*) override { return true; }
	} handler;
	UIElement root(UI_LAYOUT_COLUMN, "root", 0, 0);
	root.SetTarget(&handler);
	auto* child = new RecordingElement(PRect(0, 0, 5, 5), "child");
	auto* grandchild = new RecordingElement(PRect(0, 0, 5, 5), "grandchild");
	child->AddChild(grandchild);
	root.AddChild(child);
	(void)child->TakeLog();
	(void)grandchild->TakeLog();
	// Only the root was given a target; the grandchild got it when its subtree was added.
	EXPECT_EQ(grandchild->Target(), &handler);
	ASSERT_EQ(root.RemoveChild(child), 0);
	// The logs were emptied after the tree was built, so these entries come from the removal
	// alone. It reaches the whole subtree, not just the element removed.
	EXPECT_EQ(child->TakeLog(), Log({"notice Remo"}));
	EXPECT_EQ(grandchild->TakeLog(), Log({"notice Remo"}));
	EXPECT_EQ(child->Target(), nullptr);
	EXPECT_EQ(grandchild->Target(), nullptr);
	delete child;
}

TEST(UIElementTree, AddedChildAdoptsParentHideCount)
{
	UIElement visibleParent(UI_LAYOUT_ROW, "visible", 0, 0);
	UIElement* hiddenBefore = Leaf("hidden");
	hiddenBefore->Hide();
	visibleParent.AddChild(hiddenBefore);
	// The child's own count of 1 is overwritten by the parent's 0, so hiding an element before
	// adding it to a visible parent has no lasting effect.
	EXPECT_EQ(hiddenBefore->HideCount(), 0);

	UIElement hiddenParent(UI_LAYOUT_ROW, "parent", 0, 0);
	hiddenParent.Hide();
	hiddenParent.Hide();
	auto* child = new RecordingElement(UI_LAYOUT_ROW, "child");
	auto* grandchild = new RecordingElement(PRect(0, 0, 5, 5), "grandchild");
	child->AddChild(grandchild);
	hiddenParent.AddChild(child);
	// The parent's count is handed to the whole subtree as it is: two Hide calls on the parent
	// give 2 at both levels.
	EXPECT_EQ(child->HideCount(), 2);
	EXPECT_EQ(grandchild->HideCount(), 2);
	// The count jumped from 0 to 2, yet only one notice is logged.
	EXPECT_EQ(grandchild->TakeLog(), Log({"notice Hide"}));
}

TEST(UIElementTree, HideAndShowCountDownTheSubtreeAndNotifyOnlyDescendants)
{
	auto* parent = new RecordingElement(UI_LAYOUT_ROW, "parent");
	auto* child = new RecordingElement(UI_LAYOUT_ROW, "child");
	auto* grandchild = new RecordingElement(PRect(0, 0, 5, 5), "grandchild");
	child->AddChild(grandchild);
	parent->AddChild(child);
	(void)child->TakeLog();
	(void)grandchild->TakeLog();

	parent->Hide();
	EXPECT_TRUE(parent->IsHidden());
	EXPECT_TRUE(grandchild->IsHidden());
	// The element Hide was called on gets no notice itself; only those below it do.
	EXPECT_EQ(parent->TakeLog(), Log{});
	EXPECT_EQ(child->TakeLog(), Log({"notice Hide"}));
	EXPECT_EQ(grandchild->TakeLog(), Log({"notice Hide"}));

	parent->Show();
	parent->Show();
	// Show is not stopped at zero: from 1, two calls lead to -1, and a single Hide then only gets
	// back to 0, which still counts as shown.
	EXPECT_EQ(parent->HideCount(), -1);
	EXPECT_EQ(grandchild->HideCount(), -1);
	parent->Hide();
	EXPECT_FALSE(parent->IsHidden());

	(void)child->TakeLog();
	// Setting the count to the value it already has still sends notices down; with 0 the children
	// are told Show.
	parent->SetHideCount(parent->HideCount());
	EXPECT_EQ(child->TakeLog(), Log({"notice Show"}));
	delete parent;
}

TEST(UIElementTree, AttachedToWindowRunsOncePerElementParentsFirst)
{
	HeadlessWindow window;
	std::vector<std::string> order;
	struct Attaching : UIElement {
		Attaching(const char* name, std::vector<std::string>* order) :
			UIElement(PRect(0, 0, 5, 5), name, 0, 1, 4096, 1, 4096, 0, 0),
			fOrder(order)
		{
		}
		void AttachedToWindow() override { fOrder->push_back(Name()); }
		std::vector<std::string>* fOrder;
	};
	auto* top = new Attaching("top", &order);
	auto* middle = new Attaching("middle", &order);
	auto* bottom = new Attaching("bottom", &order);
	middle->AddChild(bottom);
	top->AddChild(middle);
	// The subtree is put together without a window, so the hook has not run yet. Adding the top to
	// the root element runs it for all three.
	EXPECT_TRUE(order.empty());
	EXPECT_EQ(bottom->Window(), nullptr);

	window->RootElement()->AddChild(top);
	EXPECT_EQ(order, (std::vector<std::string>{"top", "middle", "bottom"}));
	EXPECT_EQ(bottom->Window(), window.Get());

	ASSERT_EQ(window->RootElement()->RemoveChild(top), 0);
	EXPECT_EQ(top->Window(), nullptr);
	EXPECT_EQ(top->Parent(), nullptr);
	// Removal clears the window of the removed element only; its descendants still return the old
	// one. Don't take a non-null Window() as proof that an element is in the window's tree.
	EXPECT_EQ(bottom->Window(), window.Get());
	window->RootElement()->AddChild(top);
	// Adding it again does not repeat the hook, not even for the top element, whose window had
	// been cleared.
	EXPECT_EQ(order.size(), 3u);
}

TEST(UIElementGeometry, MoveToRoundsAndCarriesDescendants)
{
	UIElement parent(PRect(0, 0, 50, 50), "p", 0, 1, 4096, 1, 4096, 0, 0);
	UIElement* child = new UIElement(PRect(5, 5, 15, 25), "c", 0, 1, 4096, 1, 4096, 0, 0);
	UIElement* grandchild = new UIElement(PRect(6, 7, 8, 9), "g", 0, 1, 4096, 1, 4096, 0, 0);
	child->AddChild(grandchild);
	parent.AddChild(child);
	// The position is rounded to (10, 21), and the descendants shift by that whole-number
	// distance. Frames share one coordinate system and are not relative to the parent, so a child
	// left behind would appear to move within it.
	parent.MoveTo(PPoint(10.4f, 20.6f), true);
	EXPECT_EQ(parent.Frame(), PRect(10, 21, 60, 71));
	EXPECT_EQ(child->Frame(), PRect(15, 26, 25, 46));
	EXPECT_EQ(grandchild->Frame(), PRect(16, 28, 18, 30));
}

TEST(UIElementGeometry, ResizeToRoundsHalfUpAndLeavesNegativeSidesAlone)
{
	// Each side is handled by itself. A negative value keeps the current size, so -1 by 50 changes
	// only the height, while 0 is a real size. Halves go up: 10.5 gives 11, 10.49 gives 10.
	struct Case {
		float width, height;
		PRect expected;
	} cases[] = {
		{-1, 50, PRect(0, 0, 20, 50)},
		{10.5f, 10.49f, PRect(0, 0, 11, 10)},
		{20, 20, PRect(0, 0, 20, 20)},
		{0, -3, PRect(0, 0, 0, 20)},
	};
	for (const Case& c : cases) {
		UIElement element(PRect(0, 0, 20, 20), "e", 0, 1, 4096, 1, 4096, 0, 0);
		element.ResizeTo(c.width, c.height, true);
		EXPECT_EQ(element.Frame(), c.expected) << c.width << " x " << c.height;
	}
	UIElement element(PRect(3, 4, 20, 20), "e", 0, 1, 4096, 1, 4096, 0, 0);
	element.CollapseFrameWidth();
	// Collapsed means a width of -1, which makes the frame invalid, unlike the valid width 0.
	EXPECT_EQ(element.Frame().Width(), -1);
	EXPECT_FALSE(element.Frame().IsValid());
}

TEST(UIElementAccessors, SizingNameFlagsAndPreferredSize)
{
	UIElement element(PRect(0, 0, 30, 40), "e", 0, 5, 50, 6, 60, 0, 0);
	// For the limits -1 means keep. The policy needs -4 for that, because -2 and -3 are policies
	// in their own right.
	element.SetSizing(-1, -1, -1, -1, -4, 0.5f);
	float v[6];
	element.GetSizing(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
	EXPECT_EQ(std::vector<float>(v, v + 6), (std::vector<float>{5, 50, 6, 60, 0, 0.5f}));
	element.SetSizing(7, -1, -1, 70, -2, 1);
	element.GetSizing(&v[0], &v[1], &v[2], &v[3], &v[4], nullptr);
	EXPECT_EQ(std::vector<float>(v, v + 5), (std::vector<float>{7, 50, 6, 70, -2}));

	// The limits are now 7 to 50 by 6 to 70 and the frame is 30 by 40. The minimum is the default
	// choice, and the frame flag wins over the maximum flag.
	struct Case {
		uint32 flags;
		float width, height;
	} cases[] = {
		{0, 7, 6},
		{UI_FLAG_PREFER_MAXIMUM, 50, 70},
		{UI_FLAG_PREFER_FRAME, 30, 40},
		{UI_FLAG_PREFER_FRAME | UI_FLAG_PREFER_MAXIMUM, 30, 40},
	};
	for (const Case& c : cases) {
		element.SetFlags(c.flags)->CalcPreferredSize();
		float w, h;
		element.GetPreferredSize(&w, &h);
		EXPECT_EQ(w, c.width) << c.flags;
		EXPECT_EQ(h, c.height) << c.flags;
	}

	element.SetName("0123456789012345678901234567890123456789");
	// Names are cut to 31 characters, and a null name becomes an empty one.
	EXPECT_STREQ(element.Name(), "0123456789012345678901234567890");
	element.SetName(nullptr);
	EXPECT_STREQ(element.Name(), "");
	EXPECT_EQ(element.Target(), nullptr);
}

TEST(UIElementInput, CallbacksRunFirstAndCanSwallowTheEvent)
{
	struct Calls {
		int down = 0, up = 0, moved = 0;
		bool handled = false;
	} calls;
	RecordingElement element(PRect(0, 0, 10, 10), "e");
	element.SetMouseDownHandler(
		[](UIElement*, const UIMouseEvent&, void* cookie) {
			auto* c = static_cast<Calls*>(cookie);
			c->down++;
			return c->handled;
		},
		&calls);
	element.SetMouseUpHandler(
		[](UIElement*, const UIMouseEvent&, void* cookie) {
			auto* c = static_cast<Calls*>(cookie);
			c->up++;
			return c->handled;
		},
		&calls);
	element.SetMouseMovedHandler(
		[](UIElement*, PPoint, UITransit, PMessage*, void* cookie) {
			auto* c = static_cast<Calls*>(cookie);
			c->moved++;
			return c->handled;
		},
		&calls);
	// Setting the handlers turned on the mouse flags by itself. The mask leaves the frame flag out
	// of the comparison.
	EXPECT_EQ(element.Flags() & ~UI_FLAG_PREFER_FRAME,
		(uint32)(UI_FLAG_MOUSE_DOWN | UI_FLAG_MOUSE_MOVED));

	// Without a window only the press callback runs.
	element.HandleMouseDown(UIMouseEvent(PPoint(1, 1), UIMouseButton::kPrimary, 1));
	element.HandleMouseUp(UIMouseEvent(PPoint(1, 1)));
	element.HandleMouseMoved(PPoint(2, 2), UITransit::kInside, nullptr);
	element.HandleMouseWheel(UIMouseEvent(PPoint(2, 2)), 5);
	EXPECT_EQ(element.TakeLog(), Log({"up 1,1", "moved 2,2 t1", "wheel 2,2 5.00 m0"}));
	calls.handled = true;
	element.HandleMouseUp(UIMouseEvent(PPoint(1, 1)));
	element.HandleMouseMoved(PPoint(2, 2), UITransit::kInside, nullptr);
	element.HandleMouseWheel(UIMouseEvent(PPoint(2, 2)), -5);
	// A callback that returns true keeps the element's own method from running, so the release and
	// the move are missing here although both callbacks were called. The wheel has no callback set
	// and still gets through.
	EXPECT_EQ(element.TakeLog(), Log({"wheel 2,2 -5.00 m0"}));
	EXPECT_EQ(calls.down, 1);
	EXPECT_EQ(calls.up, 2);
	EXPECT_EQ(calls.moved, 2);

	UIElement plain(PRect(0, 0, 10, 10), "p", 0, 1, 4096, 1, 4096, 0, 0);
	plain.SetMouseUpHandler(nullptr, nullptr);
	// Setting a release handler turns on the press flag, even when the handler is null.
	EXPECT_EQ(plain.Flags(), (uint32)UI_FLAG_MOUSE_DOWN);
}

TEST(UIElementInput, HelpTextAndPointTest)
{
	UIElement element(PRect(0, 0, 10, 10), "e", 0, 1, 4096, 1, 4096, 0, 0);
	element.SetHelpText("Tip");
	EXPECT_STREQ(element.HelpText(), "Tip");
	EXPECT_TRUE(element.Flags() & UI_FLAG_HAS_HELP);
	element.SetHelpText("");
	EXPECT_EQ(element.HelpText(), nullptr);
	// The flag stays on after the text is cleared, so check HelpText() for null and don't rely on
	// the flag.
	EXPECT_TRUE(element.Flags() & UI_FLAG_HAS_HELP);

	// Both edges belong to the element: 10 is inside a frame from 0 to 10. A collapsed frame does
	// not even contain its own corner.
	EXPECT_TRUE(element.ContainsPoint(PPoint(10, 10)));
	EXPECT_TRUE(element.ContainsPoint(PPoint(0, 5)));
	EXPECT_FALSE(element.ContainsPoint(PPoint(10.5f, 5)));
	element.CollapseFrameWidth();
	EXPECT_FALSE(element.ContainsPoint(PPoint(0, 0)));
}

TEST(UIElementScrolling, ContentRectClampsTheOffset)
{
	// Zoom 2 shows 100 by 50 units of content in a 200 by 100 frame, so the furthest x is 1000 -
	// 100 = 900. Content smaller than the frame stays at 0. With a default content rect the offset
	// is not clamped at all.
	struct Case {
		PRect content;
		PRect frame;
		float zoom;
		PPoint scrollTo;
		PPoint offset;
		PRect visible;
	} cases[] = {
		{PRect(0, 0, 1000, 400), PRect(0, 0, 200, 100), 2, PPoint(950, 10), PPoint(900, 10),
			PRect(900, 10, 1000, 60)},
		{PRect(0, 0, 1000, 400), PRect(0, 0, 200, 100), 2, PPoint(-20, -5), PPoint(0, 0),
			PRect(0, 0, 100, 50)},
		{PRect(0, 0, 50, 50), PRect(0, 0, 100, 100), 1, PPoint(30, 30), PPoint(0, 0),
			PRect(0, 0, 50, 50)},
		{PRect(), PRect(0, 0, 100, 100), 1, PPoint(30, 40), PPoint(30, 40), PRect()},
	};
	for (const Case& c : cases) {
		UIElement element(c.frame, "e", 0, 1, 4096, 1, 4096, 0, 0);
		element.SetContentRect(c.content, c.zoom, c.zoom);
		element.ScrollTo(c.scrollTo);
		EXPECT_EQ(element.ScrollOffset(), c.offset);
		EXPECT_EQ(element.VisibleContentRect(), c.visible);
	}

	// A resize re-clamps: growing pulls the offset back, shrinking keeps it.
	UIElement element(PRect(0, 0, 100, 100), "e", 0, 1, 4096, 1, 4096, 0, 0);
	element.SetContentRect(PRect(0, 0, 400, 100), 1, 1);
	element.ScrollTo(PPoint(300, 0));
	element.ResizeTo(150, 100, false);
	// The furthest offset is now 400 - 150 = 250. At width 120 it would be 280, but the earlier
	// 300 is not restored.
	EXPECT_EQ(element.ScrollOffset(), PPoint(250, 0));
	element.ResizeTo(120, 100, false);
	EXPECT_EQ(element.ScrollOffset(), PPoint(250, 0));
}

TEST(UIElementScrolling, ViewportPullsBackOnlyPastTheFarEdge)
{
	// The frame is 100 wide, so the limit is 100 minus the viewport width. An offset beyond it
	// becomes the limit, or 0 if the limit is negative: 90 passes 70 and becomes 70; -40 passes
	// -50 and becomes 0. Offsets short of the limit stay, even negative ones such as -60.
	struct Case {
		float viewportWidth;
		float offset;
		float expected;
	} cases[] = {{30, 90, 70}, {30, -10, -10}, {150, -40, 0}, {150, 20, 0}, {150, -60, -60}};
	for (const Case& c : cases) {
		UIElement element(PRect(0, 0, 100, 100), "e", 0, 1, 4096, 1, 4096, 0, 0);
		element.SetViewportRect(PRect(0, 0, c.viewportWidth, 10), 1, 1);
		element.ScrollViewportTo(PPoint(c.offset, 0));
		EXPECT_EQ(element.ScrollOffset().x, c.expected) << c.viewportWidth << " " << c.offset;
	}
}
