// The XDND source's side of a drag, without an X server: which messages go to which target as
// the pointer moves, the target answers and the button comes up; and the file URIs it offers.
// gtest comes before the X11 headers that platform/PlatXdndSource.h brings, whose macros it
// would trip over.
// clang-format off
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PlatUriList.h"
#include "platform/PlatXdndSource.h"
// clang-format on

namespace {

constexpr Window kA = 0xA;
constexpr Window kB = 0xB;
constexpr Window kOld = 0xC;

// Screen: x below 100 window A (version 5), 100 to 199 window B (version 4), 200 to 299 a
// window that speaks only version 2, nothing beyond.
class FakeLink : public PlatXdndSourceLink {
public:
	Window TargetAt(int32_t x, int32_t, long* version) override
	{
		*version = x < 100 ? 5 : (x < 200 ? 4 : 2);
		return x < 100 ? kA : (x < 200 ? kB : (x < 300 ? kOld : None));
	}
	void SendEnter(Window t, long version) override
	{
		Log("enter " + Name(t) + " v" + std::to_string(version));
	}
	void SendPosition(Window t, int32_t x, int32_t y) override
	{
		Log("position " + Name(t) + " " + std::to_string(x) + "," + std::to_string(y));
	}
	void SendLeave(Window t) override { Log("leave " + Name(t)); }
	void SendDrop(Window t) override { Log("drop " + Name(t)); }

	std::vector<std::string> Take()
	{
		std::vector<std::string> taken;
		taken.swap(fSent);
		return taken;
	}

private:
	static std::string Name(Window t) { return t == kA ? "A" : (t == kB ? "B" : "?"); }
	void Log(const std::string& text) { fSent.push_back(text); }
	std::vector<std::string> fSent;
};

using Sent = std::vector<std::string>;

}  // namespace

TEST(PlatDragSourceStateTest, PositionsGoOneAtATimeAndAnAcceptedDropWaitsForTheFinish)
{
	FakeLink link;
	PlatXdndSourceState state(&link);
	state.Move(10, 20);
	EXPECT_EQ(link.Take(), (Sent{"enter A v5", "position A 10,20"}));
	// Until the status comes, only the latest point is kept.
	state.Move(11, 21);
	state.Move(12, 22);
	EXPECT_EQ(link.Take(), Sent{});
	state.StatusArrived(kB, true);  // from a window that is not the target
	EXPECT_EQ(link.Take(), Sent{});
	state.StatusArrived(kA, true);
	EXPECT_EQ(link.Take(), Sent{"position A 12,22"});
	state.StatusArrived(kA, true);
	EXPECT_TRUE(state.Release());
	EXPECT_EQ(link.Take(), Sent{"drop A"});
	EXPECT_FALSE(state.IsDone());
	state.FinishedArrived(kB, true);
	EXPECT_FALSE(state.IsDone());
	state.FinishedArrived(kA, true);
	EXPECT_TRUE(state.IsDone());
	EXPECT_TRUE(state.Accepted());
	// Nothing follows the end.
	state.Move(20, 20);
	state.GiveUp();
	EXPECT_EQ(link.Take(), Sent{});
}

TEST(PlatDragSourceStateTest, TargetsAreLeftWhenThePointerMovesOnAndRefusalsEndInALeave)
{
	struct Case {
		const char* name;
		bool statusBeforeRelease;
		bool accepts;
		Sent afterRelease;  // sent by the release and the status that may follow it
		bool waits;         // the release waits for a finish
	};
	const Case cases[] = {
		{"refused", true, false, {"leave B"}, false},
		{"released before the status, then accepted", false, true, {"drop B"}, true},
		{"released before the status, then refused", false, false, {"leave B"}, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		FakeLink link;
		PlatXdndSourceState state(&link);
		state.Move(50, 5);
		state.StatusArrived(kA, true);
		state.Move(150, 6);  // on to B, which speaks version 4
		EXPECT_EQ(link.Take(),
			(Sent{"enter A v5", "position A 50,5", "leave A", "enter B v4", "position B 150,6"}));
		if (c.statusBeforeRelease)
			state.StatusArrived(kB, c.accepts);
		const bool waits = state.Release();
		if (!c.statusBeforeRelease) {
			EXPECT_TRUE(waits);
			EXPECT_EQ(link.Take(), Sent{});
			state.StatusArrived(kB, c.accepts);
		} else {
			EXPECT_EQ(waits, c.waits);
		}
		EXPECT_EQ(link.Take(), c.afterRelease);
		EXPECT_EQ(state.IsDone(), !c.waits);
		if (c.waits) {
			// Before version 5 the finish carries no answer: the drop counts as taken.
			state.FinishedArrived(kB, false);
			EXPECT_TRUE(state.IsDone());
			EXPECT_TRUE(state.Accepted());
		} else {
			EXPECT_FALSE(state.Accepted());
		}
	}
}

TEST(PlatDragSourceStateTest, WindowsOfOldVersionsAndEmptyScreenGetNothing)
{
	FakeLink link;
	PlatXdndSourceState state(&link);
	state.Move(250, 0);  // version 2 only
	state.Move(400, 0);  // nothing there
	EXPECT_EQ(link.Take(), Sent{});
	EXPECT_FALSE(state.Release());
	EXPECT_TRUE(state.IsDone());
	EXPECT_FALSE(state.Accepted());

	// A target that took the drop but never finished is not left afterwards.
	PlatXdndSourceState silent(&link);
	silent.Move(10, 10);
	silent.StatusArrived(kA, true);
	EXPECT_TRUE(silent.Release());
	(void)link.Take();
	silent.GiveUp();
	EXPECT_EQ(link.Take(), Sent{});
	EXPECT_TRUE(silent.IsDone());
	EXPECT_FALSE(silent.Accepted());
}

TEST(PlatDragSourceStateTest, FileUrisEncodeEveryByteThatIsNotPlain)
{
	const struct {
		const char* path;
		const char* uri;
	} cases[] = {
		{"/music/take.mid", "file:///music/take.mid"},
		{"/music/caf\xC3\xA9 take.mid", "file:///music/caf%C3%A9%20take.mid"},
		{"/a/100%#1?x=y&z", "file:///a/100%25%231%3Fx%3Dy%26z"},
		{"/a/\r\n\x01\x7F\xFF", "file:///a/%0D%0A%01%7F%FF"},
		{"/~user/a-b_c.d", "file:///~user/a-b_c.d"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.path);
		const std::string uri = PlatFileUriFromPath(c.path);
		EXPECT_EQ(uri, c.uri);
		const std::string list = uri + "\r\n";
		const std::vector<std::string> back = PlatPathsFromUriList(list.data(), list.size());
		ASSERT_EQ(back.size(), 1u);
		EXPECT_EQ(back[0], c.path);
	}
}
