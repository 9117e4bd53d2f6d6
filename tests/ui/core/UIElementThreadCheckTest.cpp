// The debug checks of the element changes: in a running window only the window thread, or a
// thread that holds the hierarchy lock, changes what an element draws; another thread stops a
// debug build at the change. Elements still being built need no lock.
#include <functional>

#include <gtest/gtest.h>

#include "UITestSupport.h"

namespace {

struct Change {
	const char* name;
	std::function<void(UIElement*)> apply;
};

const Change kChanges[] = {
	{"MoveTo", [](UIElement* e) { e->MoveTo(PPoint(e->Frame().left + 3, 7), true); }},
	{"ResizeTo", [](UIElement* e) { e->ResizeTo(e->Frame().Width() + 4, 9, true); }},
	{"Hide", [](UIElement* e) { e->Hide(); }},
	{"SetHideCount", [](UIElement* e) { e->SetHideCount(e->HideCount() + 1); }},
	{"Layout", [](UIElement* e) { e->Layout(e->Frame().Width(), e->Frame().Height(), true); }},
	{"CalcSizeLimits", [](UIElement* e) { e->CalcSizeLimits(true); }},
};

}  // namespace

TEST(UIElementThreadCheck, ElementsOutsideAWindowAndHoldersOfTheLockChangeFreely)
{
	for (const Change& change : kChanges) {
		SCOPED_TRACE(change.name);
		auto* loose = new UIElement(PRect(0, 0, 20, 20), "loose", 0, 1, 4096, 1, 4096, 0, 0);
		change.apply(loose);
		HeadlessWindow window;
		RecordingElement* attached = window.AddRecording(PRect(10, 10, 60, 60), "attached", 0);
		{
			UIHierarchyLocker locker(window.Get());
			ASSERT_TRUE(locker.IsLocked());
			change.apply(attached);
		}
		// Taken out of its window, the element is the caller's again.
		ASSERT_EQ(window->RootElement()->RemoveChild(attached), 0);
		change.apply(attached);
		delete attached;
		delete loose;
	}
}

// A press runs on the window thread with the looper lock but not the hierarchy lock: the
// window's own thread may change its elements.
TEST(UIElementThreadCheck, TheWindowThreadChangesWithoutTheLock)
{
	HeadlessWindow window;
	RecordingElement* target =
		window.AddRecording(PRect(10, 10, 60, 60), "target", UI_FLAG_MOUSE_DOWN | UI_FLAG_DRAWS);
	// Whether the press ran on the window thread, and whether it held the hierarchy lock.
	bool seen[2] = {false, true};
	// Set as any change of a shown element from this thread is, under the hierarchy lock.
	ASSERT_TRUE(window.Get()->LockHierarchy());
	target->SetMouseDownHandler(
		[](UIElement* element, const UIMouseEvent&, void* cookie) {
			bool* flags = static_cast<bool*>(cookie);
			flags[0] = element->Window()->IsWindowThread();
			flags[1] = element->Window()->IsHierarchyLockedByCurrentThread();
			for (const Change& change : kChanges)
				change.apply(element);
			return true;
		},
		seen);
	window.Get()->UnlockHierarchy();
	window.Press(20, 20);
	window.Release(20, 20);
	window.Idle();
	EXPECT_TRUE(seen[0]);
	EXPECT_FALSE(seen[1]);
}

#ifndef NDEBUG
TEST(UIElementThreadCheckDeathTest, AnotherThreadWithoutTheLockStopsTheProgram)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	for (const Change& change : kChanges) {
		SCOPED_TRACE(change.name);
		EXPECT_DEATH(
			{
				HeadlessWindow window;
				RecordingElement* attached =
					window.AddRecording(PRect(10, 10, 60, 60), "attached", 0);
				change.apply(attached);
			},
			"check failed: UIElementMayChange");
	}
}
#endif
