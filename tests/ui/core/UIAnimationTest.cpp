// The animation list: start times, replacement, the exact last step, removal during a walk,
// and the arithmetic of layer animations.
#include "ui/core/UIAnimation.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

struct Recorder {
	std::vector<int64> steps;
	bool goOn = true;
	UIAnimationList* list = nullptr;
	UIAnimation** self = nullptr;  // removes its own entry when set
};

bool Record(void* cookie, int64 elapsed)
{
	Recorder* r = (Recorder*)cookie;
	r->steps.push_back(elapsed);
	if (r->self != nullptr && r->list != nullptr)
		r->list->Remove(*r->self);
	return r->goOn;
}

}  // namespace

TEST(UIAnimationTest, StepsUntilTheEndWithOneExactLastStep)
{
	UIAnimationList list;
	Recorder a, future, endless;
	list.Add(Record, 1000, 300000, &a, nullptr);
	list.Add(Record, 500000, 1000, &future, nullptr);
	list.Add(Record, 0, 0, &endless, nullptr);
	list.Step(26000);
	list.Step(51000);
	// The thread ran late: the last step still gets exactly the duration.
	list.Step(900000);
	EXPECT_EQ(a.steps, (std::vector<int64>{25000, 50000, 300000}));
	EXPECT_EQ(future.steps, (std::vector<int64>{1000}));
	EXPECT_EQ(endless.steps.size(), 3u);
	EXPECT_EQ(list.CountItems(), 1);
	endless.goOn = false;
	list.Step(950000);
	EXPECT_EQ(list.CountItems(), 0);
}

TEST(UIAnimationTest, ANewAnimationOfTheSameLayerReplacesTheRunningOne)
{
	UIAnimationList list;
	int layer = 0, other = 0;
	Recorder opening, closing, later, unrelated, endless;
	list.Add(Record, 0, 300000, &opening, &layer);
	list.Add(Record, 400000, 300000, &later, &layer);  // starts after the new one: stays
	list.Add(Record, 0, 300000, &unrelated, &other);
	list.Add(Record, 0, 0, &endless, &layer);  // no end: never replaced
	list.Add(Record, 150000, 300000, &closing, &layer);
	EXPECT_EQ(list.CountItems(), 4);
	list.Step(200000);
	EXPECT_TRUE(opening.steps.empty());
	EXPECT_EQ(closing.steps, (std::vector<int64>{50000}));
	EXPECT_EQ(unrelated.steps.size(), 1u);

	// Removing a layer removes every animation of it.
	EXPECT_EQ(list.RemoveAllFor(&layer), 3);
	EXPECT_FALSE(list.HasAnimationFor(&layer));
	list.Step(500000);
	EXPECT_TRUE(later.steps.empty());
	EXPECT_EQ(closing.steps.size(), 1u);
}

TEST(UIAnimationTest, AStepMayRemoveItsOwnEntry)
{
	UIAnimationList list;
	Recorder first, second;
	UIAnimation* entry = list.Add(Record, 0, 100, &first, nullptr);
	first.list = &list;
	first.self = &entry;
	list.Add(Record, 0, 100, &second, nullptr);
	list.Step(50);
	EXPECT_EQ(first.steps.size(), 1u);
	EXPECT_EQ(second.steps, (std::vector<int64>{50}));
	EXPECT_EQ(list.CountItems(), 1);
}

TEST(UIAnimationTest, LayerMotionArithmetic)
{
	UILayerMotion motion;
	motion.duration = 100;
	motion.alphaFrom = 0;
	motion.alphaTo = 1;
	motion.rectFrom = PRect(0, 0, 0, 0);
	motion.rectTo = PRect(10, 20, 100, 40);
	// Edges add 0.5 and round down: 0 to 10 at 0.24 is 2, at 0.25 is 3.
	EXPECT_EQ(motion.RectAt(24).left, 2);
	EXPECT_EQ(motion.RectAt(25).left, 3);
	EXPECT_EQ(motion.RectAt(100), motion.rectTo);
	motion.easeOut = true;
	// Halfway with ease-out the rect has gone three quarters; the alpha stays linear.
	EXPECT_EQ(motion.RectAt(50), PRect(8, 15, 75, 30));
	EXPECT_FLOAT_EQ(motion.AlphaAt(50), 0.5f);
	motion.duration = 0;
	EXPECT_DOUBLE_EQ(motion.Progress(0), 1.0);
}

TEST(UIAnimationTest, ReplacedAndRemovedAnimationsReleaseTheirCookies)
{
	static int32 sReleased = 0;
	sReleased = 0;
	auto release = [](void*) { sReleased++; };
	int layer = 0;
	Recorder a, b, c;
	{
		UIAnimationList list;
		list.Add(Record, 0, 1000, &a, &layer, release);
		list.Add(Record, 500, 1000, &b, &layer, release);  // replaces the first
		EXPECT_EQ(sReleased, 1);
		UIAnimation* entry = list.Add(Record, 0, 0, &c, nullptr, release);
		list.Remove(entry);
		EXPECT_EQ(sReleased, 2);
		// A finished animation's step owns its cookie: nothing is released for it.
		list.Step(5000);
		EXPECT_EQ(sReleased, 2);
		list.Add(Record, 0, 1000, &a, &layer, release);
	}
	EXPECT_EQ(sReleased, 3);  // the list's end releases what is left
}

// #pragma mark - layer animations in a window

#include "framework/PSystem.h"
#include "ui/core/UILayer.h"
#include "ui/core/UIToolkitServices.h"

#include "UITestSupport.h"

TEST(UILayerAnimationTest, ALateThreadStillEndsAtTheTargetAndRemovesTheLayer)
{
	InstallToolkitServices();
	HeadlessWindow window;
	UIElement* panel =
		new UIElement(PRect(0, 0, 40, 30), "panel", UI_FLAG_DRAWS, 1, 4096, 1, 4096, 0, 0);
	UILayer* layer =
		window->AddLayer(panel, PPoint(10, 10), 0, 0, false, 0, false, false, false, false, false);
	ASSERT_NE(layer, nullptr);
	// Started 0.4 s ago for 0.3 s: the next step is the last, with elapsed exactly 0.3 s.
	AnimateLayerAt(window.Get(), layer, SystemTimeMicroseconds() - 400000, 300000, true, 0, 1, true,
		false, PRect(10, 10, 18, 18), PRect(10, 10, 110, 60), false, false, true);
	StepWindowAnimations(window.Get());
	ASSERT_TRUE(window->HasLayer(layer));
	EXPECT_EQ(layer->alpha, 1);
	EXPECT_EQ(panel->Frame(), PRect(10, 10, 110, 60));
	EXPECT_FALSE(layer->animating);
	EXPECT_EQ(CountWindowAnimations(window.Get()), 0);

	AnimateLayerAt(window.Get(), layer, SystemTimeMicroseconds() - 400000, 300000, true, 1, 0,
		false, false, PRect(), PRect(), true, true, false);
	StepWindowAnimations(window.Get());
	EXPECT_FALSE(window->HasLayer(layer));
}

TEST(UILayerAnimationTest, RemovingALayerRemovesItsAnimations)
{
	InstallToolkitServices();
	HeadlessWindow window;
	UIElement* panel =
		new UIElement(PRect(0, 0, 40, 30), "panel", UI_FLAG_DRAWS, 1, 4096, 1, 4096, 0, 0);
	UILayer* layer =
		window->AddLayer(panel, PPoint(10, 10), 0, 0, false, 0, false, false, false, false, false);
	ASSERT_NE(layer, nullptr);
	AnimateLayer(window.Get(), layer, 300000, true, 0, 1, false, false, PRect(), PRect(), false,
		false, false);
	AnimateLayerAt(window.Get(), layer, SystemTimeMicroseconds() + 1000000, 300000, true, 1, 0,
		false, false, PRect(), PRect(), true, true, false);
	EXPECT_EQ(CountWindowAnimations(window.Get()), 2);
	{
		UIHierarchyLocker locker(window.Get());
		window->RemoveLayer(layer, true);
	}
	EXPECT_EQ(CountWindowAnimations(window.Get()), 0);
	StepWindowAnimations(window.Get());
}
