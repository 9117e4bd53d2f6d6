// Alerts on headless windows: real presses on their buttons, scripted answers, equal button
// widths, the icon, the close rule, the centred window and the parent's theme.
#include "ui/core/UIAlert.h"

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ui/core/UIRasterGraphics.h"
#include "ui/core/UITheme.h"
#include "ui/core/UIToolkitServices.h"

#include "UITestSupport.h"

namespace {

// What the tests saw of the last alert window while it was open.
struct Seen {
	std::vector<PRect> buttons;
	PRect client;
	PRect screen;
	const uint32* icon = nullptr;
	uint32 base = 0;
	int32 pressButton = -1;   // pressed through the window when 0 or more
	bool closeFirst = false;  // asks the window to close before pressing
	int32 keys[2] = {0, 0};   // typed into the window when not 0, in this order
};
Seen sSeen;

UIElement* ButtonRow(UIWindow* window)
{
	UIElement* root = window->RootElement();
	// root: margin, [icon, gap,] column, margin; column: margin, text, gap, buttons, margin.
	UIElement* column = root->ChildAt(root->CountChildren() - 2);
	return column->ChildAt(3);
}

void LookAndAct(UIWindow* window)
{
	PlatWindowHeadless* native = static_cast<PlatWindowHeadless*>(window->NativeWindow());
	// Placement requests reach the window thread on their own time.
	native->WaitUntilIdle();
	sSeen.buttons.clear();
	UIElement* row = ButtonRow(window);
	for (int32 i = 0; i < row->CountChildren(); i++)
		sSeen.buttons.push_back(row->ChildAt(i)->Frame());
	sSeen.client = window->ClientRect();
	sSeen.screen = window->ScreenClientRect();
	UIRasterGraphics* icon = dynamic_cast<UIRasterGraphics*>(window->RootElement()->ChildAt(1));
	sSeen.icon = icon != nullptr && icon->Image() != nullptr ? icon->Image()->Pixels() : nullptr;
	sSeen.base = window->ResolveColor(kColorBase, 0);
	if (sSeen.closeFirst) {
		PlatEvent close;
		close.type = kPlatEventClose;
		native->Inject(close);
	}
	for (int32 key : sSeen.keys) {
		if (key == 0)
			continue;
		PlatEvent event;
		event.type = kPlatEventKeyDown;
		event.key = key;
		native->Inject(event);
	}
	if (sSeen.pressButton >= 0 && sSeen.pressButton < (int32)sSeen.buttons.size()) {
		const PRect b = sSeen.buttons[(size_t)sSeen.pressButton];
		PlatEvent event;
		event.x = (int32)((b.left + b.right) / 2);
		event.y = (int32)((b.top + b.bottom) / 2);
		event.buttons = 1;
		event.clicks = 1;
		event.type = kPlatEventMouseDown;
		native->Inject(event);
		event.type = kPlatEventMouseUp;
		event.buttons = 0;
		native->Inject(event);
	}
}

class AlertTest : public testing::Test {
protected:
	void SetUp() override
	{
		InstallToolkitServices();
		PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
		sSeen = Seen();
		SetAlertShownHook(LookAndAct);
	}
	void TearDown() override
	{
		SetAlertShownHook(nullptr);
		ClearAlertAnswers();
	}
};

}  // namespace

TEST_F(AlertTest, APressOnTheSecondButtonAnswersOne)
{
	sSeen.pressButton = 1;
	UIAlert* alert = new UIAlert("Question", "Keep the changes?", 0, "Yes", "No", "Cancel");
	EXPECT_EQ(alert->Go(nullptr), 1);
	ASSERT_EQ(sSeen.buttons.size(), 3u);
	// Left to right in label order, the row at the right of the window.
	EXPECT_LT(sSeen.buttons[0].right, sSeen.buttons[1].left);
	EXPECT_LT(sSeen.buttons[1].right, sSeen.buttons[2].left);
	EXPECT_EQ(sSeen.buttons[2].right, sSeen.client.right - 16);
	// Centred on the 1920 x 1080 screen.
	EXPECT_NEAR(sSeen.screen.left + sSeen.client.Width() / 2, 960, 1)
		<< sSeen.screen.left << " " << sSeen.client.Width();
	EXPECT_NEAR(sSeen.screen.top + sSeen.client.Height() / 2, 540, 1)
		<< sSeen.screen.top << " " << sSeen.client.Height();
	EXPECT_EQ(sSeen.icon, nullptr);
}

TEST_F(AlertTest, ScriptedAnswersAndTheCloseRule)
{
	PushAlertAnswer(2);
	EXPECT_EQ((new UIAlert("t", "x", 0, "a", "b", "c"))->Go(nullptr), 2);
	PushAlertAnswer(0);
	EXPECT_EQ((new UIAlert(nullptr, nullptr, 0, nullptr))->Go(nullptr), 0);
	ASSERT_EQ(sSeen.buttons.size(), 1u);

	PushAlertAnswer(-1);
	EXPECT_EQ((new UIAlert("t", "may close", kAlertMayClose, "OK"))->Go(nullptr), -1);
	// Without the flag the window refuses to close; only a button ends the alert.
	sSeen.closeFirst = true;
	sSeen.pressButton = 0;
	EXPECT_EQ((new UIAlert("t", "must answer", 0, "OK", "Other"))->Go(nullptr), 0);
}

// Return and keypad Enter (both the return key to the window) press the default button, Escape
// the cancel button or the allowed close, a button's first free letter that button; the first
// answer holds.
TEST_F(AlertTest, KeysAnswerByTheDefaultTheCancelAndTheButtonsLetters)
{
	const struct {
		const char* labels[3];
		uint32 flags;
		int32 keys[2];
		int32 answer;
	} cases[] = {
		{{"Yes", "No", "Cancel"}, kAlertMayClose, {kPlatKeyReturn, 0}, 0},
		{{"Yes", "No", "Cancel"}, kAlertMayClose, {kPlatKeyEscape, 0}, 2},
		{{"OK", "Cancel", nullptr}, kAlertMayClose, {kPlatKeyEscape, 0}, 1},
		{{"Yes", "No", nullptr}, 0, {kPlatKeyEscape, 0}, 1},
		{{"OK", nullptr, nullptr}, 0, {kPlatKeyEscape, 0}, 0},
		{{"Save", "Discard", nullptr}, kAlertMayClose, {kPlatKeyEscape, 0}, -1},
		{{"Yes", "No", "Cancel"}, kAlertMayClose, {'N', 0}, 1},
		{{"Yes", "No", "Cancel"}, kAlertMayClose, {'C', kPlatKeyReturn}, 2},
		// "Save" takes S, so "Skip" takes k.
		{{"Save", "Skip", nullptr}, 0, {'K', 0}, 1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.labels[0]) + " " + std::to_string(c.keys[0]));
		sSeen = Seen();
		sSeen.keys[0] = c.keys[0];
		sSeen.keys[1] = c.keys[1];
		UIAlert* alert =
			new UIAlert("Keys", "Which?", c.flags, c.labels[0], c.labels[1], c.labels[2]);
		EXPECT_EQ(alert->Go(nullptr), c.answer);
	}
	UIAlert letters("t", "x", 0, "Save", "Skip", "sure");
	EXPECT_EQ(letters.Mnemonic(0), 0);
	EXPECT_EQ(letters.Mnemonic(1), 1);
	EXPECT_EQ(letters.Mnemonic(2), 1);
}

TEST_F(AlertTest, EqualButtonsTakeTheWidestOr80)
{
	PushAlertAnswer(0);
	(void)(new UIAlert("t", "x", kAlertSameSizeButtons, "A", "B"))->Go(nullptr);
	ASSERT_EQ(sSeen.buttons.size(), 2u);
	EXPECT_EQ(sSeen.buttons[0].Width(), 80);
	EXPECT_EQ(sSeen.buttons[1].Width(), 80);
	EXPECT_EQ(sSeen.buttons[0].Height(), sSeen.buttons[1].Height());

	PushAlertAnswer(0);
	(void)(new UIAlert("t", "x", kAlertSameSizeButtons, "A rather long label that is wide", "B"))
		->Go(nullptr);
	ASSERT_EQ(sSeen.buttons.size(), 2u);
	EXPECT_GT(sSeen.buttons[0].Width(), 100);
	EXPECT_EQ(sSeen.buttons[1].Width(), sSeen.buttons[0].Width());

	float width = 0, height = 0;
	AlertButtonSize(60, 22, &width, &height);
	EXPECT_EQ(width, 80);
	AlertButtonSize(120, 22, &width, &height);
	EXPECT_EQ(width, 120);
}

TEST_F(AlertTest, TheFirstIconBitWinsAndTheParentsThemeIsTaken)
{
	HeadlessWindow parent;
	SetWindowThemePreset(parent.Get(), "Very Dark 2");
	PushAlertAnswer(0);
	(void)(new UIAlert("t", "x", kAlertIconStop | kAlertIconInfo, "OK"))->Go(parent.Get());
	ASSERT_NE(sSeen.icon, nullptr);
	EXPECT_EQ(sSeen.icon, AlertIconPixels(kAlertIconStop));
	EXPECT_NE(AlertIconPixels(kAlertIconStop), AlertIconPixels(kAlertIconInfo));
	EXPECT_EQ(AlertIconPixels(0), nullptr);
	EXPECT_EQ(sSeen.base, parent->ResolveColor(kColorBase, 0));
	// The red exclamation mark: red around the white mark.
	const uint32 edge = AlertIconPixels(kAlertIconStop)[16 * 32 + 4];
	EXPECT_GT((edge >> 16) & 0xFF, 0xC0u);
	EXPECT_LT((edge >> 8) & 0xFF, 0x40u);
}
