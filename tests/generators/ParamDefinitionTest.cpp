// Tests of filling parameter definitions and of reading values within them.
#include "generators/ParamDefinition.h"

#include <cmath>

#include <gtest/gtest.h>

#include "framework/PStringUtils.h"
#include "phrases/Modificator.h"

namespace {

// Fills modificators with parameter definitions, then checks what was stored, how many fit and how
// values are held to their definition when read. TestApply returns a fixed 7, so getting 7 from
// Modificator::Apply shows that the function given to BeginDefinition was called. Param builds a
// bare definition for the clamping table, while the other tests go through DefineParam.
int32 TestApply(Modificator*, void*, const uint32*, const uint32*)
{
	return 7;
}

ModificatorParam Param(int32 kind, float minimum, float maximum, const char* label = "")
{
	ModificatorParam param = {};
	param.fKind = kind;
	param.fMinimum = minimum;
	param.fMaximum = maximum;
	StrCopy(param.fLabel, label);
	return param;
}

}  // namespace

TEST(ParamDefinitionTest, DefiningFillsTheDefinitionAndItsValue)
{
	Modificator modificator;
	BeginDefinition(&modificator, "Test Generator", TestApply);
	ParamSetup setup = {"div1", "Division1", kParamKindSlider, 1.0f, 16.0f, 2.0f, "%.0f",
		kParamConstant, 0x1, "Events per span.", {"IGNORE", "", "16"}};
	EXPECT_EQ(DefineParam(&modificator, setup), 0);
	EXPECT_STREQ(modificator.GetName(), "Test Generator");
	EXPECT_EQ(modificator.fCount, 1);
	EXPECT_EQ(modificator.Apply(nullptr, nullptr, nullptr), 7);
	const ModificatorParam& param = modificator.GetParam(0);
	EXPECT_STREQ(param.fKey, "div1");
	EXPECT_STREQ(param.fDescription, "Events per span.");
	EXPECT_STREQ(param.fCaptions[0], "IGNORE");
	EXPECT_STREQ(param.fCaptions[2], "16");
	EXPECT_EQ(param.fLaneHeight, 48);
	EXPECT_EQ(param.fRangeLow1, 1.0f);
	EXPECT_EQ(param.fRangeHigh1, 16.0f);
	EXPECT_EQ(modificator.GetParamValue(0, 5000), 2.0f);
	SetParamCaption(&modificator, 0, 3, "split");
	EXPECT_STREQ(modificator.GetParam(0).fCaptions[3], "split");

	// DefineParam returns the index of the new parameter. Slot 0 is already taken, and the
	// repeated key is accepted each time. Once the table is full the result is -1 and the count
	// stays put.
	for (int32 i = 1; i < kModificatorMaxParams; i++)
		EXPECT_EQ(DefineParam(&modificator, setup), i);
	EXPECT_EQ(DefineParam(&modificator, setup), -1);
	EXPECT_EQ(modificator.fCount, kModificatorMaxParams);
}

TEST(ParamDefinitionTest, ValuesAreKeptWithinTheirDefinition)
{
	const char* interval = "Interval|Measure|3 Beats|2 Beats|1 Beat";
	struct Case {
		ModificatorParam param;
		float value;
		float expected;
	};
	// A menu's items are the label parts after the first bar, and they limit the value before
	// fMaximum does: four items turn 9 into 3 despite the maximum of 7. A bit menu with three
	// items tops out at 7, so 12 is clamped to 7 and not masked to 4.
	const Case cases[] = {
		{Param(kParamKindMenu, 0, 7, interval), 9.0f, 3.0f},
		{Param(kParamKindMenu, 0, 7, interval), -2.0f, 0.0f},
		{Param(kParamKindMenu, 0, 7, interval), 2.0f, 2.0f},
		{Param(kParamKindMenu, 0, 7, "No items"), 5.0f, 0.0f},
		{Param(kParamKindBitMenu, 0, 0, "Bits|a|b|c"), 12.0f, 7.0f},
		{Param(kParamKindCheckBox, 0, 0), 3.0f, 1.0f},
		{Param(kParamKindSlider, 1, 16), 0.0f, 1.0f},
		{Param(kParamKindSlider, 1, 16), 40.0f, 16.0f},
		{Param(kParamKindSlider, 1, 16), NAN, 1.0f},
		{Param(kParamKindNone, 0, 0), 1234.5f, 1234.5f},
		{Param(kParamKindFunctionDisplay, 0, 0), NAN, 0.0f},
	};
	for (const Case& c : cases)
		EXPECT_EQ(ClampParamValue(c.param, c.value), c.expected)
			<< c.param.fLabel << " " << c.value;
	EXPECT_EQ(ParamItemCount(Param(kParamKindMenu, 0, 0, interval)), 4);
}

TEST(ParamDefinitionTest, IntegerReadsTruncateWithinTheDefinition)
{
	Modificator modificator;
	BeginDefinition(&modificator, "Test", nullptr);
	DefineParam(&modificator,
		{"interval", "Interval|A|B|C", kParamKindMenu, 0.0f, 2.0f, 1.0f, "", 0, 0x39});
	DefineParam(&modificator,
		{"count", "Count", kParamKindSlider, -4.0f, 4.0f, -2.7f, "%.0f", kParamConstant, 0x1});
	DefineParam(&modificator,
		{"free", "Free", kParamKindNone, 0.0f, 0.0f, 3e20f, "", kParamConstant, 0x1});
	modificator.AddEnvelopePoint(0, 256, 2.9f);
	modificator.AddEnvelopePoint(0, 512, 40.0f);
	// Clamping comes with truncation: 2.9 and 40 both read as 2, the menu's last item.
	EXPECT_EQ(GetParamInt(&modificator, 0, 0), 1);
	EXPECT_EQ(GetParamInt(&modificator, 0, 256), 2);
	EXPECT_EQ(GetParamInt(&modificator, 0, 600), 2);
	// Truncation goes toward zero, so -2.7 gives -2, not -3.
	EXPECT_EQ(GetParamInt(&modificator, 1, 0), -2);
	// 3e20 does not fit an int32 and saturates.
	EXPECT_EQ(GetParamInt(&modificator, 2, 0), INT32_MAX);
	EXPECT_EQ(GetClampedParamValue(&modificator, 0, 512), 2.0f);
	// Just three parameters are defined, and an index past them reads as 0.
	EXPECT_EQ(GetParamInt(&modificator, 25, 0), 0);
}
