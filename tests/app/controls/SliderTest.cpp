// The slider and the double slider in a headless window: presses, drags, the right button's fine
// drag and the wheel report 1, 0 and 2 with the values the bar's geometry gives; range mode; the
// texts and the bar as drawn; the double slider keeps its total.
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/UISlider3Control.h"
#include "app/controls/UISliderControl.h"
#include "app/controls/ValueFormat.h"

#include "ControllerTestSupport.h"

namespace {

// Drives the sliders with injected mouse input and checks two channels side by side: the callback,
// which Record() stores in sReports, and the messages a PostedMessages collects from the window.
// Input is handled on the window thread, so the drag tests wait with Heard() or a message count
// before they read results. Tests of texts, formats and drawing need no window and call the slider
// straight from the test thread. The fixtures fix the geometry at two pixels per percent, so
// expected values can be worked out from the click position.
constexpr uint32 kSlid = FourCC('s', 'l', 'i', 'd');

struct Report {
	int32 event;
	float value;
	bool operator==(const Report& other) const
	{
		return event == other.event && value == other.value;
	}
};

std::ostream& operator<<(std::ostream& out, const Report& report)
{
	return out << "(" << report.event << ", " << report.value << ")";
}

// What the sliders' callbacks heard, in order; they run on the window thread.
std::mutex sReportLock;
std::vector<Report> sReports;

void Record(UISliderControl*, int32 event, float value, int32 index)
{
	EXPECT_EQ(index, -1);
	std::lock_guard<std::mutex> hold(sReportLock);
	sReports.push_back({event, value});
}

// Returns a copy, so a caller can walk the list while the window thread goes on adding to it.
std::vector<Report> Reports()
{
	std::lock_guard<std::mutex> hold(sReportLock);
	return sReports;
}

bool Heard(int32 event)
{
	for (const Report& report : Reports()) {
		if (report.event == event)
			return true;
	}
	return false;
}

std::vector<Report> Posted(PostedMessages& posted)
{
	std::vector<Report> out;
	for (int32 i = 0; i < posted.Count(); i++)
		out.push_back({posted.At(i)->GetInt32("event"), posted.At(i)->GetFloat("value")});
	return out;
}

std::string ValueText(UISliderControl& slider)
{
	char value[UISliderControl::kTextSize], complement[UISliderControl::kTextSize];
	slider.GetTexts(value, complement, sizeof(value));
	return value;
}

std::string ComplementText(UISliderControl& slider)
{
	char value[UISliderControl::kTextSize], complement[UISliderControl::kTextSize];
	slider.GetTexts(value, complement, sizeof(value));
	return complement;
}

// A slider of frame (20, 20) x (202, 20): its inner width is 200, so x = 21 + 2 * percent.
class SliderTest : public ControllerTest {
protected:
	void SetUp() override
	{
		ControllerTest::SetUp();
		std::lock_guard<std::mutex> hold(sReportLock);
		// The list is shared by the tests in the process, so each test of this fixture starts by
		// emptying it.
		sReports.clear();
	}

	UISliderControl* AddSlider(const char* label, const char* format, float minimum, float maximum)
	{
		PMessage message(kSlid);
		UISliderControl* slider = new UISliderControl(PRect(20, 20, 222, 40), "slider", label,
			format, minimum, maximum, nullptr, nullptr, nullptr, &message);
		slider->SetCallback(Record);
		return Attach(slider, PRect(20, 20, 222, 40));
	}

	static PPoint At(float percent) { return PPoint(21 + 2 * percent, 30); }
};

}  // namespace

TEST(SliderFormats, LabelsRangeFormatsAndPreferredWidth)
{
	const struct {
		const char* label;
		const char* format;
		const char* expected;
	} labels[] = {
		{"Volume", "%.0f", "Volume: %.0f"},
		{"Pan:", "%.0f", "Pan: %.0f"},
		{"Gain ", "%.0f", "Gain %.0f"},
		{nullptr, "%.0f", "%.0f"},
		{nullptr, nullptr, ""},
	};
	for (const auto& test : labels) {
		UISliderControl slider(PRect(0, 0, 100, 20), "s", test.label, test.format, 0, 1, nullptr,
			nullptr, nullptr, nullptr);
		EXPECT_STREQ(slider.LabelFormat(), test.expected) << test.expected;
	}

	// For a range the conversion is written twice with a hyphen between, while the text around it
	// stays single. An escaped %% is not a conversion, so "100%% %.0f" doubles only the second
	// part, and a text with no conversion comes back unchanged.
	const struct {
		const char* format;
		const char* expected;
	} ranges[] = {
		{"Tempo: %.0f bpm", "Tempo: %.0f-%.0f bpm"},
		{"%.12f", "%.12f-%.12f"},
		{"%d", "%d-%d"},
		{"%5.1f", "%5-%5.1f"},
		{"100%% %.0f", "100%% %.0f-%.0f"},
		{"no value", "no value"},
	};
	for (const auto& test : ranges) {
		char built[UISliderControl::kFormatSize];
		BuildSliderRangeFormat(test.format, built, sizeof(built));
		EXPECT_STREQ(built, test.expected) << test.format;
	}

	float width = 0, height = 0;
	UISliderControl narrow(PRect(0, 0, 30, 20), "s", nullptr, nullptr, 0, 1, nullptr, nullptr,
		nullptr, nullptr);
	narrow.GetPreferredSize(&width, &height);
	EXPECT_EQ(width, 260);
	EXPECT_EQ(height, 20);
}

TEST(SliderFormats, OnlyFormatsThatTakeTheGivenValuesAreFilled)
{
	// %s stands for a note name, with 60 as C4; -1 gives G9, the same as 127. The formats refused
	// further down would make printf read an argument of the wrong type or one that was never
	// passed, and %n would write to memory.
	const struct {
		const char* format;
		int32 count;
		double first;
		double second;
		const char* expected;
	} cases[] = {
		{"Hue: %.0f", 1, 76.5, 0, "Hue: 76"},
		{"%s", 1, 60, 0, "C4"},
		{"%s", 1, -1, 0, "G9"},
		{"%s-%s", 2, 0, 127, "C-1-G9"},
		{"%.1f-%.1f dB", 2, -3, 6, "-3.0-6.0 dB"},
		// Conversions the value cannot fill show the format's own text.
		{"%d", 1, 5, 0, "%d"},
		{"%n%f", 1, 5, 0, "%n%f"},
		{"%s %f", 2, 5, 6, "%s %f"},
		{"%f %f", 1, 5, 0, "%f %f"},
		{"50%% mix", 1, 5, 0, "50% mix"},
	};
	for (const auto& test : cases) {
		char out[64];
		FormatValues(out, sizeof(out), test.format, test.count, test.first, test.second);
		EXPECT_STREQ(out, test.expected) << test.format;
	}
}

TEST_F(SliderTest, PressDragAndReleaseReportOneZeroTwo)
{
	UISliderControl* slider = AddSlider("Level", "%.0f", 0, 255);
	Locked([&] {
		slider->SetLabelAndFormat("Level: %.0f", "Rest: %.0f");
		slider->SetValue(0, 3);
	});
	PostedMessages posted(Window(), kSlid);

	// 30 % of the inner width: floor(76.5).
	Press(At(30));
	ASSERT_TRUE(WaitUntil([] { return Heard(kSliderPress); }));
	EXPECT_EQ(ValueText(*slider), "Level: 76");
	// The complement is taken from the shown 76, not from 76.5: 255 - 76 = 179.
	EXPECT_EQ(ComplementText(*slider), "Rest: 179");
	Hold(At(50));
	ASSERT_TRUE(WaitUntil([] { return Heard(kSliderDrag); }));
	// The looper runs while the button is held: the slider gave up its lock.
	PMessage reply;
	EXPECT_EQ(Window()->PostWhat(FourCC('p', 'i', 'n', 'g'), nullptr, &reply), P_OK);
	Release(At(50));
	ASSERT_TRUE(WaitUntil([&] { return !slider->IsTracking() && posted.Count() == 3; }));
	// The release sends a third report although the value stays 127, because the thumb was
	// dragged; the plain click below sends no such commit.
	const std::vector<Report> expected = {{1, 76}, {0, 127}, {2, 127}};
	EXPECT_EQ(Reports(), expected);
	EXPECT_EQ(Posted(posted), expected);
	EXPECT_EQ(posted.At(0)->GetPointer("slidercontrol"), slider);
	EXPECT_EQ(slider->Value(), 127);

	// A press and release in one place sends only the press.
	sReports.clear();
	posted.Clear();
	Click(At(80));
	Headless().Idle();
	EXPECT_EQ(Reports(), (std::vector<Report>{{1, 204}}));
	EXPECT_EQ(Posted(posted), (std::vector<Report>{{1, 204}}));
}

TEST_F(SliderTest, RightButtonDragsFiftyTimesFiner)
{
	UISliderControl* slider = AddSlider("Level", "%.0f", 0, 255);
	Locked([&] { slider->SetValue(0, 3); });
	Press(At(30), 2);
	ASSERT_TRUE(WaitUntil([] { return Heard(kSliderPress); }));
	const int32 pressed = slider->ThumbOffset(false);
	// 100 pixels to the right count as 100 / 50 = 2, so the thumb goes from offset 60 to 62, where
	// the left button would have taken it to 160.
	Hold(PPoint(At(30).x + 100, 30), 2);
	ASSERT_TRUE(WaitUntil([] { return Heard(kSliderDrag); }));
	Release(PPoint(At(30).x + 100, 30));
	EXPECT_EQ(pressed, 60);
	EXPECT_EQ(slider->ThumbOffset(false), 62);
}

TEST_F(SliderTest, WheelStepsASixtiethOrWithShiftAnEightHundredthAndAlwaysPosts)
{
	UISliderControl* slider = AddSlider("Mix", "%.2f", 0, 1);
	Locked([&] { slider->SetValue(0.5f, 3); });
	PostedMessages posted(Window(), kSlid);
	Wheel(At(50), 1);
	// The range is 0 to 1: 5 / 300 is 1/60 and 5 / 4000 is 1/800, so 0.5 becomes about 0.5167 and
	// then 0.5179.
	EXPECT_FLOAT_EQ(slider->Value(), 0.5f + 5.0f / 300);
	Wheel(At(50), 1, kPlatModShift);
	EXPECT_FLOAT_EQ(slider->Value(), 0.5f + 5.0f / 300 + 5.0f / 4000);

	// At the end another notch still posts the unchanged value.
	Locked([&] { slider->SetValue(1, 3); });
	Wheel(At(50), 1);
	EXPECT_EQ(slider->Value(), 1);
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 3; }));
	for (int32 i = 0; i < 3; i++)
		EXPECT_EQ(posted.At(i)->GetInt32("event"), kSliderCommit);
	EXPECT_EQ(posted.At(2)->GetFloat("value"), 1);
	// One notch is a press to the callback but a commit in the posted message, so an owner must
	// not expect the same event number from both.
	for (const Report& report : Reports())
		EXPECT_EQ(report.event, kSliderPress);
	EXPECT_EQ(Reports().size(), 3u);
}

TEST_F(SliderTest, SetValueClampsAndPostsOnlyWithoutFlagsThree)
{
	UISliderControl* slider = AddSlider("Level", "%.0f", 0, 100);
	PostedMessages posted(Window(), kSlid);
	// Flags 3 move the thumb and stay silent: 250 is cut to the maximum of 100, and nothing from
	// this call turns up in the count below.
	Locked([&] { slider->SetValue(250, 3); });
	EXPECT_EQ(slider->Value(), 100);
	EXPECT_EQ(slider->Position(), 1);
	Locked([&] {
		slider->SetValue(100, 0);  // unchanged: nothing
		slider->SetValue(40, 0);   // posts, but the thumb stays
	});
	Headless().Idle();
	ASSERT_EQ(posted.Count(), 1);
	// The single message is the one for 40. Position() still says 1, so with flags 0 the owner
	// hears a value the thumb does not show, and the callback hears nothing.
	EXPECT_EQ(posted.At(0)->GetInt32("event"), kSliderCommit);
	EXPECT_EQ(posted.At(0)->GetFloat("value"), 40);
	EXPECT_EQ(slider->Position(), 1);
	EXPECT_TRUE(Reports().empty());
}

TEST_F(SliderTest, RangeModeTakesTheNearerThumbAndCarriesTheOther)
{
	UISliderControl* slider = AddSlider("Range", "%.0f", 0, 100);
	Locked([&] {
		slider->SetRangeMode(true);
		slider->SetRangeValues(10, 10);
	});
	PostedMessages posted(Window(), kSlid);

	// Right of two thumbs in one place: the upper one.
	Click(At(20));
	EXPECT_EQ(Reports(), (std::vector<Report>{{kSliderUpperPress, 20}}));
	EXPECT_EQ(slider->Value(), 10);
	EXPECT_EQ(slider->ValueMax(), 20);
	EXPECT_EQ(ValueText(*slider), "Range: 10-20");

	// The lower thumb dragged past the upper one carries it along.
	sReports.clear();
	// 7 is 3 away from the lower thumb at 10 and 13 away from the upper one at 20, so the lower
	// one is taken.
	Press(At(7));
	ASSERT_TRUE(WaitUntil([] { return Heard(kSliderPress); }));
	Hold(At(50));
	ASSERT_TRUE(WaitUntil([] { return Heard(kSliderUpperDrag); }));
	Release(At(50));
	ASSERT_TRUE(WaitUntil([&] { return !slider->IsTracking(); }));
	// The carried thumb gets a report of its own, after the one for the dragged thumb; the release
	// commits once for both.
	EXPECT_EQ(Reports(),
		(std::vector<Report>{{kSliderPress, 7}, {kSliderDrag, 50}, {kSliderUpperDrag, 50},
			{kSliderCommit, 50}}));
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 4; }));
	EXPECT_EQ(posted.At(3)->GetInt32("event"), kSliderCommit);
	EXPECT_EQ(posted.At(3)->GetFloat("valuemax"), 50);

	// Given in the wrong order, the lower value is cut to the upper one; the two are not swapped.
	Locked([&] { slider->SetRangeValues(80, 20); });
	EXPECT_EQ(slider->Value(), 20);
	EXPECT_EQ(slider->ValueMax(), 20);
}

TEST(SliderDrawing, BarThumbTickAndDisabledFace)
{
	// A frame 102 wide leaves 100 pixels inside its border, so value 40 puts the middle of the
	// thumb at x = 1 + 40 = 41, and the tick stands at 1 + 50 = 51.
	UISliderControl slider(PRect(0, 0, 102, 20), "s", nullptr, nullptr, 0, 100, nullptr, " ",
		nullptr, nullptr);
	slider.SetValue(40, 3);
	TestCanvas canvas(120, 24, 0xFF123456);
	slider.Draw(&canvas.bitmap);
	EXPECT_EQ(canvas.At(0, 10), 0xFF888888u);   // border
	EXPECT_EQ(canvas.At(10, 10), 0xFFB4EBB4u);  // filled part
	EXPECT_EQ(canvas.At(40, 10), 0xFF666666u);  // thumb: grey, black, grey
	EXPECT_EQ(canvas.At(41, 10), 0xFF000000u);
	EXPECT_EQ(canvas.At(42, 10), 0xFF666666u);
	EXPECT_EQ(canvas.At(70, 10), 0xFFFFFFFFu);  // rest
	EXPECT_EQ(canvas.At(51, 10), 0xFF888888u);  // a blank middle text draws the tick
	EXPECT_EQ(canvas.At(110, 10), 0xFF123456u);

	UISliderControl plain(PRect(0, 0, 102, 20), "s", nullptr, nullptr, 0, 100, nullptr, "", nullptr,
		nullptr);
	plain.SetValue(40, 3);
	plain.SetEnabled(false);
	TestCanvas disabled(120, 24);
	plain.Draw(&disabled.bitmap);
	EXPECT_EQ(disabled.At(10, 10), 0xFFDDDDDDu);
	EXPECT_EQ(disabled.At(41, 10), 0xFFDDDDDDu);  // no thumb
	EXPECT_EQ(disabled.At(51, 10), 0xFFDDDDDDu);  // no middle text: no tick

	UISliderControl hue(PRect(0, 0, 102, 20), "s", nullptr, nullptr, 0, 255, nullptr, nullptr,
		nullptr, nullptr);
	hue.SetBarStyle(kSliderBarHue, 255, 255);
	hue.SetValue(255, 3);
	TestCanvas bar(120, 24);
	hue.Draw(&bar.bitmap);
	// x = 1 is the first pixel inside the border: the hue bar starts in red there, and with the
	// value at the far end the thumb does not cover it.
	EXPECT_EQ(bar.At(1, 10), 0xFFFF0000u);
}

TEST(SliderTexts, NoteNamesDisabledLabelsAndComplements)
{
	UISliderControl note(PRect(0, 0, 102, 20), "s", "Note", "%s", -1, 127, nullptr, nullptr,
		nullptr, nullptr);
	note.SetValue(60, 3);
	EXPECT_EQ(ValueText(note), "Note: C4");
	note.SetValue(-1, 3);
	EXPECT_EQ(ValueText(note), "Note: G9");

	UISliderControl hue(PRect(0, 0, 102, 20), "s", "Hue", "%.0f", 0, 255, nullptr, nullptr, nullptr,
		nullptr);
	hue.SetValue(30, 3);
	hue.SetEnabled(false);
	EXPECT_EQ(ValueText(hue), "Hue");
	UISliderControl bare(PRect(0, 0, 102, 20), "s", nullptr, "%.0f", 0, 255, nullptr, nullptr,
		nullptr, nullptr);
	bare.SetValue(30, 3);
	bare.SetEnabled(false);
	EXPECT_EQ(ValueText(bare), "30");
	EXPECT_EQ(ComplementText(bare), "");

	// A '%' of the label, as plug-ins name their parameters, is shown as it is, also disabled
	// and in range mode.
	UISliderControl amount(PRect(0, 0, 102, 20), "s", "Amount %", "%.0f", 0, 100, nullptr, nullptr,
		nullptr, nullptr);
	amount.SetValue(40, 3);
	EXPECT_EQ(ValueText(amount), "Amount %: 40");
	amount.SetRangeMode(true);
	amount.SetRangeValues(20, 70);
	EXPECT_EQ(ValueText(amount), "Amount %: 20-70");
	amount.SetEnabled(false);
	EXPECT_EQ(ValueText(amount), "Amount %");

	// Positions that floats cannot hold exactly still give whole values that add up.
	UISliderControl share(PRect(0, 0, 262, 20), "s", "Share", "%.0f", 0, 100, nullptr, nullptr,
		nullptr, nullptr);
	share.SetLabelAndFormat("Share: %.0f", "Rest: %.0f");
	// 0.7 and 0.29 as floats lie slightly below the decimal, so cutting the exact product with 100
	// would show 69 and 28. The third case, 30.5, shows 30, and the rest is 100 - 30 = 70.
	const struct {
		float position;
		const char* value;
		const char* complement;
	} shares[] = {{182.0f / 260, "Share: 70", "Rest: 30"}, {0.29f, "Share: 29", "Rest: 71"},
		{0.305f, "Share: 30", "Rest: 70"}};
	for (const auto& test : shares) {
		share.SetPosition(test.position);
		EXPECT_EQ(ValueText(share), test.value) << test.position;
		EXPECT_EQ(ComplementText(share), test.complement) << test.position;
	}

	// In range mode the complement names both remainders.
	UISliderControl range(PRect(0, 0, 102, 20), "s", "Split", "%.0f", 0, 100, nullptr, nullptr,
		nullptr, nullptr);
	range.SetLabelAndFormat("Split %.0f", "Rest %.0f");
	range.SetRangeMode(true);
	range.SetRangeValues(20, 70);
	EXPECT_EQ(ValueText(range), "Split 20-70");
	// Each end is taken from 100 and the order turns round: 100 - 70 = 30 comes first, then 100 -
	// 20 = 80.
	EXPECT_EQ(ComplementText(range), "Rest 30-80");
}

// #pragma mark - Double slider

namespace {

// Two sliders stacked in one control share one total. Each is 20 high with a gap of 2 between
// them, so their centres lie at y = 70 and y = 92. The bars have the same left edge and width as
// in SliderTest, so the same 2 pixels per percent apply.
class DoubleSliderTest : public ControllerTest {
protected:
	UISlider3Control* AddControl()
	{
		PMessage message(kSlid);
		control = new UISlider3Control(PRect(20, 60, 222, 102), "uisc3", false, "A: %.0f", "",
			"B: %.0f", "", 0, 100, &message);
		return Attach(control, PRect(20, 60, 222, 102));
	}
	// A point of the first or second slider at a percentage of its bar.
	static PPoint On(int32 slider, float percent)
	{
		return PPoint(21 + 2 * percent, slider == 1 ? 70 : 92);
	}

	UISlider3Control* control = nullptr;
};

}  // namespace

TEST_F(DoubleSliderTest, MovingOneSliderPastTheTotalPullsTheOtherBack)
{
	AddControl();
	ASSERT_EQ(control->SecondSlider()->Frame(), PRect(20, 82, 222, 102));
	PostedMessages posted(Window(), kSlid);

	control->SetValue1(70);
	control->SetValue2(10);
	Click(On(2, 50));
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 1; }));
	// 70 + 50 would exceed the total of 100, so the first slider is pulled down to 100 - 50 = 50.
	// The message's value3 is what the two leave over, here 0 and after the next click 100 - 30 -
	// 40 = 30.
	EXPECT_EQ(control->Value1(), 50);
	EXPECT_EQ(control->Value2(), 50);
	PMessage* message = posted.At(0);
	EXPECT_EQ(message->GetFloat("value1"), 50);
	EXPECT_EQ(message->GetFloat("value2"), 50);
	EXPECT_EQ(message->GetFloat("value3"), 0);
	EXPECT_EQ(message->GetInt32("event"), kSliderPress);
	EXPECT_EQ(message->GetPointer("slidercontrol"), control);

	control->SetValue1(30);
	Click(On(2, 40));
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 2; }));
	EXPECT_EQ(control->Value1(), 30);
	EXPECT_EQ(posted.At(1)->GetFloat("value3"), 30);

	// The owner's own values are not corrected.
	control->SetValue1(90);
	control->SetValue2(90);
	EXPECT_EQ(control->Value1() + control->Value2(), 180);
}

TEST_F(DoubleSliderTest, InRangeModeOnlyTheLowerThumbPullsTheOtherSlider)
{
	AddControl();
	Locked([&] {
		control->SetRangeMode(true);
		control->SetRange1(20, 60);
		control->SetRange2(10, 30);
	});
	PostedMessages posted(Window(), kSlid);

	// 95 is nearer to the upper thumb at 60 than to the lower one at 20. 95 + 10 is more than 100,
	// yet the second slider keeps its 10, since only the lower values count towards the total.
	Click(On(1, 95));
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 1; }));
	EXPECT_EQ(control->Value1Max(), 95);
	EXPECT_EQ(control->Value2(), 10);
	EXPECT_EQ(posted.At(0)->GetInt32("event"), kSliderUpperPress);
	EXPECT_EQ(posted.At(0)->GetFloat("value1max"), 95);
	EXPECT_EQ(posted.At(0)->GetFloat("value2max"), 30);

	Click(On(1, 92));
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 2; }));
	EXPECT_EQ(control->Value1(), 20);  // the upper thumb was the nearer one again
	// Pressing exactly on the lower thumb takes hold of it; dragged to 96, it leaves 100 - 96 = 4
	// for the second slider.
	Press(On(1, 20));
	ASSERT_TRUE(WaitUntil([&] { return posted.Count() == 3; }));
	Hold(On(1, 96));
	ASSERT_TRUE(WaitUntil([&] { return control->Value1() == 96; }));
	Release(On(1, 96));
	EXPECT_EQ(control->Value2(), 4);
}

TEST(DoubleSliderAlone, AdjustsWithoutAWindowAndPassesTheEnabledState)
{
	UISlider3Control control(PRect(0, 0, 202, 42), "uisc3", false, "A", "", "B", "", 0, 100,
		nullptr);
	control.SetValue1(70);
	// Calls the second slider's callback directly, as no window delivers input here. The 60 passed
	// in leaves 100 - 60 = 40 for the first slider, which is pulled down from 70.
	UISlider3Control::SecondSliderChanged(control.SecondSlider(), kSliderCommit, 60, -1);
	EXPECT_EQ(control.Value1(), 40);
	control.SetEnabled(false);
	EXPECT_FALSE(control.FirstSlider()->IsEnabled());
	EXPECT_FALSE(control.SecondSlider()->IsEnabled());
	// SetEnabled() is handed on to the two sliders and leaves the control's own state as it was.
	EXPECT_TRUE(control.IsEnabled());
}
