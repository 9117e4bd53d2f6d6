// Buttons in a headless window: what a press, release and move do, what is posted with which
// fields, label storage, preferred sizes.
#include <gtest/gtest.h>

#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"

#include "ControlsTestSupport.h"

namespace {

constexpr uint32 kWhat = FourCC('b', 't', 'n', '1');

struct ButtonFixture : testing::Test {
	void SetUp() override { PinControlTestFonts(); }

	// The frame is x 10 to 110 and y 10 to 34, so the tests' clicks at (20, 20) land on the button
	// and those at (300, 200) miss it. A button added here goes under the window's root; a test
	// that takes it out again also has to delete it.
	UIButton* Add(uint32 style, ButtonPressCallback callback = nullptr)
	{
		PMessage message(kWhat);
		UIButton* button = new UIButton(PRect(10, 10, 110, 34), "b", "Press", &message, callback);
		button->SetStyle(style);
		UIHierarchyLocker locker(window.Get());
		window->RootElement()->AddChild(button);
		button->ResizeTo(100, 24, false);
		return button;
	}

	int32 State(int32 i) { return posted.At(i)->GetInt32("state"); }
	// A result of 0 from GetNameInfo means the field is there, whatever its value.
	bool Has(int32 i, const char* name)
	{
		int32 type = 0;
		(void)type;
		return posted.At(i)->GetNameInfo(name, nullptr, nullptr) == 0;
	}
	// A missing field and one holding false both give false here, so tests pair this with Has
	// where the difference matters.
	bool MouseDown(int32 i)
	{
		bool value = false;
		(void)posted.At(i)->FindBool("mousedown", &value);
		return value;
	}

	// Must stay declared before posted, whose initializer calls window.Get(): members are built in
	// order of declaration.
	HeadlessWindow window;
	PostedMessages posted{window.Get(), kWhat};
};

float LineHeight()
{
	PFont* font = PFontManager::Get()->GetFont("system", 0, 0, 0);
	int32 a = 0, d = 0, l = 0;
	font->GetHeight(&a, &d, &l);
	font->Release();
	return (float)(a + d + l);
}

}  // namespace

TEST_F(ButtonFixture, DefaultButtonPostsOnceAtReleaseInside)
{
	UIButton* button = Add(kButtonInvokeOnRelease);
	window.Press(20, 20);
	EXPECT_EQ(button->Value(), 1);
	// The button is on only while held. It has gone off again by the time the message is filled
	// in, so the posted state is 0 although the press showed 1.
	window.Release(21, 21);
	window.Idle();
	ASSERT_EQ(posted.Count(), 1);
	EXPECT_EQ(State(0), 0);
	EXPECT_FALSE(MouseDown(0));
	EXPECT_TRUE(Has(0, "mousedown"));
	EXPECT_FALSE(Has(0, "buttons"));
	// The held message never keeps the posting's fields.
	EXPECT_FALSE(button->Message()->GetNameInfo("state", nullptr, nullptr) == 0);

	// Idle before Clear collects what is still on its way, so that nothing from the first click is
	// counted in the next part.
	window.Idle();
	posted.Clear();
	window.Press(20, 20);
	window.Release(300, 200);
	window.Idle();
	EXPECT_EQ(posted.Count(), 0);
	EXPECT_EQ(button->Value(), 0);
}

TEST_F(ButtonFixture, LeavingAndReturningWhilePressed)
{
	UIButton* plain = Add(kButtonInvokeOnRelease);
	window.Move(20, 20);
	window.Press(20, 20);
	window.Move(300, 200, 1);
	EXPECT_EQ(plain->Value(), 0);
	window.Move(20, 20, 1);
	EXPECT_EQ(plain->Value(), 1);
	window.Release(20, 20);
	window.Idle();
	// In this style leaving and returning change the value but post nothing; the one message is
	// the release's.
	EXPECT_EQ(posted.Count(), 1);

	plain->SetStyle(kButtonInvokeBoth);
	window.Idle();
	posted.Clear();
	window.Press(20, 20);
	window.Move(300, 200, 1);
	window.Move(20, 20, 1);
	window.Release(20, 20);
	window.Idle();
	// Press, leave, re-enter, release.
	ASSERT_EQ(posted.Count(), 4);
	// Only the press has mousedown true and a buttons field. The release carries mousedown as
	// false, and the leave has no such field, which tells the two apart.
	EXPECT_TRUE(MouseDown(0));
	EXPECT_EQ(posted.At(0)->GetInt32("buttons"), 1);
	EXPECT_EQ(State(1), 0);
	EXPECT_FALSE(Has(1, "mousedown"));
	EXPECT_EQ(State(2), 1);
	EXPECT_FALSE(Has(3, "buttons"));
	EXPECT_TRUE(Has(3, "mousedown"));
}

TEST_F(ButtonFixture, TogglesRadiosAndBlockedPresses)
{
	UIButton* toggle = Add(kButtonToggle);
	window.Press(20, 20);
	window.Release(20, 20);
	window.Press(20, 20);
	window.Release(20, 20);
	window.Idle();
	ASSERT_EQ(posted.Count(), 2);
	EXPECT_EQ(State(0), 1);
	// A toggle reports at the press, unlike the default button, and the state sent is the new one.
	EXPECT_TRUE(MouseDown(0));
	EXPECT_EQ(State(1), 0);
	// A value other than 0 counts as on, so the press takes 5 to 0, not to 1 or 6.
	window.Locked([&] { toggle->SetValue(5); });
	window.Press(20, 20);
	window.Release(20, 20);
	EXPECT_EQ(toggle->Value(), 0);

	// A right click keeps the state with 0x1000 but still reports, with its button.
	toggle->SetStyle(0x1001);
	window.Idle();
	posted.Clear();
	window.Press(20, 20, 2);
	window.Release(20, 20);
	window.Idle();
	EXPECT_EQ(toggle->Value(), 0);
	ASSERT_EQ(posted.Count(), 1);
	EXPECT_EQ(posted.At(0)->GetInt32("buttons"), 2);

	// A radio button that is on ignores presses; 0x1020 reports at press.
	toggle->SetStyle(0x1020);
	window.Idle();
	posted.Clear();
	window.Press(20, 20);
	window.Release(20, 20);
	window.Idle();
	EXPECT_EQ(toggle->Value(), 1);
	EXPECT_EQ(posted.Count(), 1);
	// The list is not cleared after the first click, so a count still at 1 shows that the second
	// click added nothing.
	window.Press(20, 20);
	window.Release(20, 20);
	window.Idle();
	EXPECT_EQ(posted.Count(), 1);

	// Inactive: nothing at all.
	toggle->SetStyle(kButtonInactive);
	// The radio press left the value at 1, so it is set back to 0 for a change to show. The count
	// of 1 expected below is still the radio button's message.
	window.Locked([&] { toggle->SetValue(0); });
	window.Press(20, 20);
	window.Release(20, 20);
	window.Idle();
	EXPECT_EQ(posted.Count(), 1);
	EXPECT_EQ(toggle->Value(), 0);
}

namespace {

bool Handled(UIButton*, const UIMouseEvent&)
{
	return true;
}

// The button is gone when this returns, so the caller must not touch it afterwards. It returns
// false, unlike Handled, so the missing message cannot be put down to a true result.
bool RemoveSelf(UIButton* button, const UIMouseEvent&)
{
	button->Window()->RootElement()->RemoveChild(button);
	delete button;
	return false;
}

}  // namespace

TEST_F(ButtonFixture, PressCallbacksSuppressOrEndThePress)
{
	UIButton* button = Add(kButtonToggle, Handled);
	window.Press(20, 20);
	window.Release(20, 20);
	window.Idle();
	// A callback returning true holds back the message only; the toggle still changes.
	EXPECT_EQ(button->Value(), 1);
	EXPECT_EQ(posted.Count(), 0);
	// The second button gets the same frame, so this one has to go first, and the child count at
	// the end can then be 0.
	window->RootElement()->RemoveChild(button);
	delete button;

	// The pointer is not kept, since the press deletes the button.
	Add(kButtonToggle, RemoveSelf);
	window.Press(20, 20);
	window.Release(20, 20);
	window.Idle();
	EXPECT_EQ(posted.Count(), 0);
	EXPECT_EQ(window->RootElement()->CountChildren(), 0);
}

TEST_F(ButtonFixture, LabelsAreInlineOrOnTheHeapAndSizesFollowTheFont)
{
	UIButton button("Label", (uint32)kWhat);
	// The lengths lie on either side of the limit: 63 characters and the ending zero fill 64
	// bytes, 64 characters need 65.
	const std::string inline63(63, 'a'), heap64(64, 'b');
	button.SetLabel(inline63.c_str());
	EXPECT_EQ(std::string(button.Label()), inline63);
	button.SetLabel(heap64.c_str());
	EXPECT_EQ(std::string(button.Label()), heap64);
	// The argument is the button's own storage, so SetLabel must not free or overwrite it before
	// it has been read.
	button.SetLabel(button.Label());
	EXPECT_EQ(std::string(button.Label()), heap64);
	button.SetLabel(nullptr);
	EXPECT_EQ(button.Label(), nullptr);
	// A null label clears Label() but leaves the drawn text as it was.
	EXPECT_EQ(std::string(button.LabelText()->Text()), heap64);

	const float H = LineHeight();
	UIButton text("Some text", (uint32)kWhat);
	int32 w = 0, h = 0;
	text.LabelText()->GetRotatedSize(&w, &h);
	float pw = 0, ph = 0;
	text.GetPreferredSize(&pw, &ph);
	// The height below follows the larger of two sums: with H at 14, a label 14 high gives 20 (14
	// + 6 over 14 + 4), one 17 high gives 21 (17 + 4 over 20).
	EXPECT_EQ(pw, (float)w + 30);
	// The height is raised to the minimum (label height + 4) where that is larger.
	EXPECT_EQ(ph, std::max(H + 6, (float)h + 4));
	float minW, minH;
	text.GetSizing(&minW, nullptr, &minH, nullptr, nullptr, nullptr);
	EXPECT_EQ(minW, (float)w + 10);
	EXPECT_EQ(minH, (float)h + 4);

	UICheckBox box("Check", (uint32)kWhat);
	float x, y, bw, bh, tx, ty;
	box.GetBoxRect(&x, &y, &bw, &bh);
	box.GetTextOffset(&tx, &ty);
	EXPECT_EQ(x, 1);
	EXPECT_EQ(bw, std::floor(H - 1));
	EXPECT_EQ(tx, std::floor(1.5f * H));
	// The label's line starts 4 pixels down, the box centred on it.
	int32 checkHeight = 0;
	PText2("Check", nullptr, 0).GetRotatedSize(nullptr, &checkHeight);
	// The floor matters when the box is taller than the label: a label 13 high and a box of 14
	// give floor(-0.5) = -1, so y is 3 and the text offset 1, which keeps the text at 4.
	EXPECT_EQ(y, 4 + std::floor(((float)checkHeight - bw) * 0.5f));
	EXPECT_EQ(y + ty, 4);
	float cw = 0, ch = 0, maxW = 0;
	box.GetPreferredSize(&cw, &ch);
	box.GetSizing(nullptr, &maxW, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ(maxW, cw);

	// An image-only button without an image keeps its frame's size.
	UIButton image(PRect(0, 0, 37, 21), "i", "", nullptr);
	image.SetAlignment(kAlignImageOnly);
	image.CalcPreferredSize();
	image.GetPreferredSize(&pw, &ph);
	EXPECT_EQ(pw, 37);
	EXPECT_EQ(ph, 21);

	// Corner texts keep whole characters within their slot.
	std::string accents;
	for (int32 i = 0; i < 40; i++)
		accents += "\xC3\xA9";
	image.SetCornerTexts(accents.c_str(), 0xFF000000, "b", 0xFF000000, nullptr, 0);
	// The text is 40 characters of two bytes each. 62 bytes are 31 whole characters; a cut at 63
	// would leave half of the next one.
	EXPECT_EQ(strlen(image.CornerText(0)), 62u);
	EXPECT_STREQ(image.CornerText(1), "b");
}
