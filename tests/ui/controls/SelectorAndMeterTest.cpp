// Value selector arithmetic, truncation of labels and the peak meter's levels.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/controls/UIPeakLevels.h"
#include "ui/controls/UISelectorModel.h"
#include "ui/controls/UITruncate.h"

#include "ControlsTestSupport.h"

namespace {

// Returns the label as GetLabel writes it: with a name it reads "Velocity: 999", without one just
// the value.
std::string Label(const UISelectorModel& model, const char* name = "")
{
	char buffer[300];
	model.GetLabel(name, buffer, sizeof(buffer));
	return buffer;
}

// Measures in the text object's own font, so the result can be compared with the width limit given
// to TruncateToWidth for the same object.
int32 TextWidth(PText2& text, const char* s)
{
	int32 w = 0;
	PFontManager::Get()->GetStringWidth(s, (int32)strlen(s) + 2, text.Font(), &w, nullptr);
	return w;
}

// Checks structure only: the lead byte's high bits give the sequence length, and the bytes after
// it must be continuations. 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14, so three.
bool IsValidUtf8(const char* s)
{
	for (const unsigned char* p = (const unsigned char*)s; *p != 0;) {
		int32 n = *p < 0x80   ? 1
			: (*p >> 5) == 6  ? 2
			: (*p >> 4) == 14 ? 3
			: (*p >> 3) == 30 ? 4
							  : 0;
		if (n == 0)
			return false;
		// A sequence cut off by the end of the string fails here: the terminator is not a
		// continuation byte, so the loop stops before reading past it.
		for (int32 i = 1; i < n; i++)
			if ((p[i] & 0xC0) != 0x80)
				return false;
		p += n;
	}
	return true;
}

}  // namespace

TEST(SelectorModel, IntegerRangeClampsStepsAndLabels)
{
	UISelectorModel model;
	model.SetIntRange(1, 1000, 1, false);
	// 5000 is clamped to 1000 on setting, so the step up below has nowhere to go and returns
	// false.
	model.SetIntValue(5000);
	EXPECT_EQ(model.IntValue(), 1000);
	EXPECT_FALSE(model.StepUp());
	EXPECT_EQ(Label(model), "1000");
	EXPECT_TRUE(model.StepDown());
	EXPECT_EQ(Label(model, "Velocity"), "Velocity: 999");

	model.SetIntRange(-8, 8, 1, true);
	model.SetIntValue(3);
	EXPECT_EQ(Label(model), "+3");
	// An item added to an integer range names one value: at 0 the label is "Off", and the next
	// step still goes to +1.
	model.AddIntItem("Off", 0);
	model.SetIntValue(0);
	EXPECT_EQ(Label(model), "Off");
	model.StepUp();
	EXPECT_EQ(Label(model), "+1");

	// A step that would overflow stays inside the range.
	model.SetIntRange(INT32_MIN, INT32_MAX, INT32_MAX, false);
	model.SetIntValue(INT32_MAX - 1);
	model.StepUp();
	EXPECT_EQ(model.IntValue(), INT32_MAX);
}

TEST(SelectorModel, FloatRangeSnapsAndFormats)
{
	UISelectorModel model;
	model.SetFloatRange(0, 10, 1, "%.2f", true);
	// Setting keeps 2.5 as it is; only the steps snap, up to 3 and down to 2. Had setting rounded
	// to 2 or 3, one of the two steps would land on 1 or 4.
	model.SetFloatValue(2.5f);
	model.StepUp();
	EXPECT_FLOAT_EQ(model.FloatValue(), 3.0f);
	model.SetFloatValue(2.5f);
	model.StepDown();
	EXPECT_FLOAT_EQ(model.FloatValue(), 2.0f);
	EXPECT_EQ(Label(model, "Gain"), "Gain: 2.00");
	// A format that asks for anything but one number falls back to a plain one.
	model.SetFloatRange(0, 10, 1, "%s%n", false);
	model.SetFloatValue(1.5f);
	EXPECT_EQ(Label(model), "1.5");
	EXPECT_TRUE(model.SetValueFromText("7.25"));
	EXPECT_FLOAT_EQ(model.FloatValue(), 7.25f);
	EXPECT_FALSE(model.SetValueFromText("abc"));
}

TEST(SelectorModel, ItemListsSelectNearestAndSkipSeparators)
{
	UISelectorModel model;
	model.AddItem("one", 1, nullptr);
	model.AddItem("two", 2, "2");
	model.AddItem("three", 3, nullptr);
	// Selecting takes the nearest value, so 10 picks the item with 3. IndexOfIntValue below wants
	// an exact match and gives -1 for 7.
	model.SelectItemByIntValue(10);
	EXPECT_EQ(model.SelectedItem(), 2);
	model.SelectItemByIntValue(2);
	EXPECT_EQ(model.SelectedItem(), 1);
	// The third argument of AddItem is shown for the selected item in place of its label "two".
	EXPECT_EQ(Label(model), "2");
	EXPECT_EQ(model.IndexOfIntValue(7), -1);

	// Without ascending values a step up goes to the previous item, over a separator.
	UISelectorModel list;
	list.AddItem("a", 0, nullptr);
	list.AddItem("-", 0, nullptr);
	list.AddItem("c", 2, nullptr);
	list.SetSelectedItem(2);
	EXPECT_TRUE(list.StepUp());
	EXPECT_EQ(list.SelectedItem(), 0);
	EXPECT_FALSE(list.StepUp());
	EXPECT_EQ(list.SelectedItem(), 0);

	UISelectorModel notes;
	// Octaves start at -1: note 60 is 60 / 12 - 1 = 4, hence C4, and 127 is 10 * 12 + 7, hence G9.
	notes.AddMidiNoteItems(0, 127, 0);
	EXPECT_EQ(notes.CountItems(), 128);
	EXPECT_STREQ(notes.ItemAt(60)->label, "C4");
	EXPECT_STREQ(notes.ItemAt(0)->label, "C-1");
	EXPECT_STREQ(notes.ItemAt(127)->label, "G9");
	// The range is clamped to 0..127 and the old items are replaced; "Db4" at 61 shows the list
	// was rebuilt with flat names.
	notes.AddMidiNoteItems(-50, 500, true);
	EXPECT_EQ(notes.CountItems(), 128);
	EXPECT_STREQ(notes.ItemAt(61)->label, "Db4");
	// Here the values ascend, so a step up moves to the next index, the opposite direction to the
	// list above.
	notes.SetSelectedItem(60);
	EXPECT_TRUE(notes.StepUp());
	EXPECT_EQ(notes.IntValue(), 61);
	// The table holds 128 items; more are ignored.
	EXPECT_FALSE(notes.AddItem("extra", 1, nullptr));

	UISelectorModel degrees;
	degrees.AddScaleDegreeItems();
	EXPECT_EQ(degrees.ItemAt(11)->intValue, -12);
	EXPECT_STREQ(degrees.ItemAt(11)->label, "XII");
	// Long labels are cut to the item's buffer at a character boundary.
	std::string long_label;
	// Each character takes two bytes, 200 in all, so a cut at any odd byte would leave half a
	// character and fail the check below.
	for (int32 i = 0; i < 100; i++)
		long_label += "\xC3\xA9";
	degrees.AddItem(long_label.c_str(), 5, nullptr);
	EXPECT_LT(strlen(degrees.ItemAt(12)->label), UISelectorModel::kLabelSize);
	EXPECT_TRUE(IsValidUtf8(degrees.ItemAt(12)->label));
}

TEST(Truncate, KeepsStartOrEndAndHonoursTheBuffer)
{
	PinControlTestFonts();
	PText2 text("", nullptr, 0xFF000000);
	char out[256];
	TruncateToWidth(&text, "Short", out, sizeof(out), 500, false);
	EXPECT_STREQ(out, "Short");

	const char* longText = "A rather long label that cannot fit";
	TruncateToWidth(&text, longText, out, sizeof(out), 100, false);
	EXPECT_EQ(std::string(out).substr(strlen(out) - 3), "...");
	EXPECT_LT(TextWidth(text, out), 100 + 1);
	EXPECT_EQ(strncmp(out, longText, strlen(out) - 3), 0);

	// With the last argument true the end of the text is kept: what follows the three dots must
	// equal a tail of the same length.
	TruncateToWidth(&text, longText, out, sizeof(out), 100, true);
	EXPECT_EQ(std::string(out).substr(0, 3), "...");
	EXPECT_EQ(std::string(longText).substr(strlen(longText) - (strlen(out) - 3)),
		std::string(out + 3));

	// Non-ASCII text is cut between characters and measured by characters.
	std::string accents;
	// Each round adds a two-byte and a three-byte character, so few byte positions are character
	// boundaries.
	for (int32 i = 0; i < 40; i++)
		accents += "\xC3\xA9\xE2\x82\xAC";
	TruncateToWidth(&text, accents.c_str(), out, sizeof(out), 80, false);
	EXPECT_TRUE(IsValidUtf8(out));
	EXPECT_GT(strlen(out), 3u);
	EXPECT_LT(TextWidth(text, out), 81);
	TruncateToWidth(&text, accents.c_str(), out, sizeof(out), 80, true);
	EXPECT_TRUE(IsValidUtf8(out));

	// A small destination is never overrun, whatever the width allows.
	char small[8];
	memset(small, 'x', sizeof(small));
	// The width of 10000 lets everything through, so only the eight-byte buffer limits the result,
	// to seven bytes and the terminator.
	TruncateToWidth(&text, accents.c_str(), small, sizeof(small), 10000, false);
	EXPECT_LT(strlen(small), sizeof(small));
	EXPECT_TRUE(IsValidUtf8(small));
	TruncateToWidth(&text, longText, small, sizeof(small), 100, false);
	EXPECT_LT(strlen(small), sizeof(small));
	EXPECT_EQ(std::string(small).substr(strlen(small) - 3), "...");
	// One byte has room for the terminator alone, not even for the dots.
	char one[1] = {'x'};
	TruncateToWidth(&text, longText, one, 1, 100, true);
	EXPECT_EQ(one[0], '\0');
}

TEST(PeakLevels, RaiseAndDecayByElapsedTime)
{
	UIPeakLevels levels;
	levels.SetLevels(0.8f, 0.1f);
	// Levels only rise here: the left stays at 0.8, the right goes from 0.1 to 0.25, and NAN is
	// ignored.
	levels.SetLevels(0.5f, 0.25f);
	levels.SetLevels(NAN, NAN);
	UIPeakLevels::Snapshot s = levels.Current();
	EXPECT_FLOAT_EQ(s.leftLevel, 0.8f);
	EXPECT_FLOAT_EQ(s.leftHold, 0.8f);
	EXPECT_FLOAT_EQ(s.rightLevel, 0.25f);

	// One reference period falls by the fixed factors; the first drawing counts as one.
	UIPeakLevels one;
	one.SetLevels(1.0f, 1.0f);
	// The snapshot returned is the state before the fall; the decay is applied afterwards and
	// shows in Current().
	s = one.TakeForDrawing(1000000);
	EXPECT_FLOAT_EQ(s.leftLevel, 1.0f);
	s = one.Current();
	EXPECT_FLOAT_EQ(s.leftLevel, 0.6f);
	EXPECT_FLOAT_EQ(s.leftHold, 0.9f);

	// Repainting twice as often falls just as fast over the same time.
	UIPeakLevels slow, fast;
	slow.SetLevels(1.0f, 1.0f);
	fast.SetLevels(1.0f, 1.0f);
	for (int32 i = 0; i < 10; i++)
		slow.Decay(50000);
	for (int32 i = 0; i < 20; i++)
		fast.Decay(25000);
	// 50000 is one reference period, so ten of them leave 0.9 to the tenth power, 0.3487. The half
	// periods must multiply to the same value.
	EXPECT_NEAR(slow.Current().leftHold, 0.3487f, 0.001f);
	EXPECT_NEAR(fast.Current().leftHold, slow.Current().leftHold, 1e-4f);
	EXPECT_NEAR(fast.Current().leftLevel, slow.Current().leftLevel, 1e-5f);
	// The scale is not linear: 0.3487 of 58 segments would be about 20, not 40.
	EXPECT_EQ(HoldSegment(slow.Current().leftHold, 58), 40);
	EXPECT_EQ(LitSegments(slow.Current().leftLevel, 58), 1);

	// A clock that goes back or jumps far changes nothing or settles the bars.
	UIPeakLevels odd;
	odd.SetLevels(1.0f, 1.0f);
	odd.Decay(-5);
	EXPECT_FLOAT_EQ(odd.Current().leftLevel, 1.0f);
	odd.Decay(INT64_MAX);
	EXPECT_LT(odd.Current().leftHold, 1e-6f);
}

TEST(PeakLevels, SegmentsAndAttenuation)
{
	EXPECT_FLOAT_EQ(LevelToAttenuation(1.0f), 0.0f);
	// Attenuation is in decibels, -20 * log10(level), so half the level gives 6.02. Zero and
	// negative levels have no logarithm and give 1000.
	EXPECT_NEAR(LevelToAttenuation(0.5f), 6.02f, 0.01f);
	EXPECT_FLOAT_EQ(LevelToAttenuation(0.0f), 1000.0f);
	EXPECT_FLOAT_EQ(LevelToAttenuation(-1.0f), 1000.0f);
	// Silence still gives one segment, and levels above 1 stop at the full 58.
	EXPECT_EQ(LitSegments(0.0f, 58), 1);
	EXPECT_EQ(HoldSegment(0.0f, 58), 1);
	EXPECT_EQ(LitSegments(1.0f, 58), 58);
	EXPECT_EQ(LitSegments(4.0f, 58), 58);
	EXPECT_EQ(HoldSegment(1.0f, 58), 57);
}
