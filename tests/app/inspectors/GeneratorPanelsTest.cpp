// The generator panels of every built-in generator and rhythm generator: the rows in order with
// their kinds and texts, the pair rows and the indent, hidden parameters counted in "cont", and
// where the indented slider and a pair's sliders land once laid out.
#include "app/inspectors/GeneratorPanels.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/ControllerTestSupport.h"
#include "app/controls/UISlider3Control.h"
#include "app/controls/UISliderControl.h"
#include "framework/PMenu.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"

#include "InspectorTestSupport.h"

using namespace inspectortest;

namespace {

// Returns the label format up to its first colon, so "S1: %.0f" becomes "S1" and the expected rows
// need not repeat number formats. A format without a colon comes back whole.
std::string SliderText(const UISliderControl* slider)
{
	std::string text = slider->LabelFormat();
	const size_t colon = text.find(':');
	return colon != std::string::npos ? text.substr(0, colon) : text;
}

// One row as "kind text": slider, twotext, split, check, choice, bits; rows of several as
// pair(...) and indent(...).
std::string Describe(UIElement* row)
{
	// A split row is named by its first slider alone; its other texts are not part of the
	// description.
	if (auto* split = dynamic_cast<UISlider3Control*>(row))
		return "split " + SliderText(split->FirstSlider());
	// Plain and two-text sliders share one class here, so the element name "uisc2" is what tells
	// them apart.
	if (auto* slider = dynamic_cast<UISliderControl*>(row))
		return (strcmp(slider->Name(), "uisc2") == 0 ? "twotext " : "slider ") + SliderText(slider);
	// Both menu rows are UIMenuField; the toggle mark flag separates "bits" from "choice". The
	// text keeps its colon, unlike a slider's.
	if (auto* field = dynamic_cast<UIMenuField*>(row))
		return ((field->FieldFlags() & kMenuFieldToggleMark) != 0 ? "bits " : "choice ")
			+ std::string(field->SecondText());
	if (auto* box = dynamic_cast<UICheckBox*>(row))
		return "check " + std::string(box->Label());
	// Anything else is taken as a container. One child that is not a slider makes it an indent,
	// and that child adds no text: a spacing child and the Transpose slider give "indent(slider
	// Transpose)". Sliders alone give a pair, however many there are, so three still read as
	// "pair(...)". A control of an unknown kind would also land here and show up as "pair()" or
	// "indent()".
	std::string inner;
	bool indent = false;
	for (UIElement* child : Children(row)) {
		if (dynamic_cast<UISliderControl*>(child) == nullptr) {
			indent = true;
			continue;
		}
		inner += (inner.empty() ? "" : ", ") + Describe(child);
	}
	return (indent ? "indent(" : "pair(") + inner + ")";
}

std::vector<std::string> DescribeAll(UIElement* column)
{
	std::vector<std::string> rows;
	for (UIElement* row : Children(column))
		rows.push_back(Describe(row));
	return rows;
}

// The editor is declared first, so it exists before the generators are set up and outlives them.
class GeneratorPanelsTest : public testing::Test {
protected:
	TestEditor editor;
	Generators generators;
};

}  // namespace

TEST_F(GeneratorPanelsTest, EveryBuiltInGeneratorShowsItsRowsInOrder)
{
	const struct {
		const char* generator;
		std::vector<std::string> rows;
	} generatorCases[] = {
		{"Chord Generator", {"choice Extension:", "choice Note Lengths:"}},
		{"Generic Generator",
			{"twotext Chord Notes", "split Repeat Last Note", "split Full Polyphony",
				"bits Allowed Partial Polyphony:", "bits Note Selection Hints:",
				"choice Note Lengths:"}},
		{"Bass Generator",
			{"choice Note Usage:", "choice Global Movement:", "choice Note Movement:",
				"choice Connection To Next Phrase:", "choice Connection Movement:",
				"choice Transpose:"}},
		{"Fingerpicking Generator",
			{"choice Speed:", "choice Strings To Use:", "choice Add Pinch:"}},
		{"Line",
			{"choice Snap:", "choice Note Usage:", "choice Note Length:",
				"choice Transpose Every 2nd Note:", "indent(slider Transpose)"}},
	};
	// Whole lists are compared, so a missing, extra or reordered row fails. The column is declared
	// after the placement and so is destroyed first, while the phrase its row messages point to
	// still exists.
	for (const auto& test : generatorCases) {
		auto placement = generators.Placement(test.generator);
		UIElement column(UI_LAYOUT_COLUMN, "page", 0, 0);
		BuildGeneratorParameterPanel(&column, placement.get(), nullptr, nullptr);
		EXPECT_EQ(DescribeAll(&column), test.rows) << test.generator;
	}

	const struct {
		const char* rhythm;
		std::vector<std::string> rows;
	} rhythmCases[] = {
		{"Schillinger's Interference",
			{"pair(slider Duration1, slider Phase1)", "pair(slider Duration2, slider Phase2)",
				"pair(slider Duration3, slider Phase3)",
				"choice Pulse Width:", "choice 1 Pulse:", "choice 2 Pulses:", "choice 3 Pulses:"}},
		{"Triplet Rhythm", {"check Shuffle (Remove Center Note)"}},
		{"Generic Rhythm",
			{"slider Density", "choice Note Placement Hints:", "choice Musical Stress Levels:"}},
		{"Probabilistic Rhythm", {"choice Interval:", "slider Density", "slider Randomness"}},
		{"Simple Intervals", {"choice Interval:"}},
		{"Polyrhythm",
			{"slider Division1", "slider Division2", "slider Division3", "slider Beats"}},
		{"Subdivision", {"choice Mode:", "slider Number of subdivisions"}},
	};
	for (const auto& test : rhythmCases) {
		auto placement = generators.RhythmPlacement(test.rhythm);
		UIElement column(UI_LAYOUT_COLUMN, "page", 0, 0);
		BuildRhythmGeneratorParameterPanel(&column, placement.get(), nullptr, nullptr);
		EXPECT_EQ(DescribeAll(&column), test.rows) << test.rhythm;
	}

	// Eight toggles, from every 4 beats down to every sixteenth of a beat.
	auto toggles = generators.RhythmPlacement("Toggle Intervals");
	UIElement column(UI_LAYOUT_COLUMN, "page", 0, 0);
	BuildRhythmGeneratorParameterPanel(&column, toggles.get(), nullptr, nullptr);
	const std::vector<std::string> rows = DescribeAll(&column);
	// Must stop the test on a mismatch: front() and back() of an empty vector are undefined.
	ASSERT_EQ(rows.size(), 8u);
	EXPECT_EQ(rows.front(), "check Toggle Every 4 Beats");
	EXPECT_EQ(rows.back(), "check Toggle 1/16 Beats");
}

TEST_F(GeneratorPanelsTest, RowsCarryTheirCodeThePhraseAndTheIndexHiddenOnesCounted)
{
	auto line = generators.Placement("Line");
	UIElement column(UI_LAYOUT_COLUMN, "page", 0, 0);
	BuildGeneratorParameterPanel(&column, line.get(), nullptr, nullptr);
	// "Line" (parameter 0) is hidden: "Snap" is parameter 1.
	auto* snap = dynamic_cast<UIMenuField*>(column.ChildAt(0));
	ASSERT_NE(snap, nullptr);
	const PMessage* item = snap->Menu()->ItemAt(0)->Message();
	EXPECT_EQ(item->what, (uint32)FourCC('g', 'e', 'M', '!'));
	// The index counts parameters, not rows: this is the column's row 0, yet it must say 1. A row
	// position sent instead would address the hidden parameter.
	EXPECT_EQ(item->GetInt32("cont"), 1);
	EXPECT_EQ(item->GetPointer("phrase"), line.get());

	// The rhythm family's codes, and a phrase not using its rhythm generator gets no panel.
	auto generic = generators.Placement("Generic Generator");
	UIElement rhythm(UI_LAYOUT_COLUMN, "page", 0, 0);
	BuildRhythmGeneratorParameterPanel(&rhythm, generic.get(), nullptr, nullptr);
	// Shows that this placement does yield rhythm rows, so the empty column further down can only
	// come from the cleared flag.
	ASSERT_GT(rhythm.CountChildren(), 0);
	auto* interval = dynamic_cast<UIMenuField*>(rhythm.ChildAt(0));
	ASSERT_NE(interval, nullptr);
	// The rhythm code differs from the generator's only in the case of its first letter.
	EXPECT_EQ(interval->Menu()->ItemAt(0)->Message()->what, (uint32)FourCC('G', 'e', 'M', '!'));
	generic->GetPhrase()->ClearFlags(kPhraseHasRhythmGenerator);
	UIElement none(UI_LAYOUT_COLUMN, "page", 0, 0);
	BuildRhythmGeneratorParameterPanel(&none, generic.get(), nullptr, nullptr);
	EXPECT_EQ(none.CountChildren(), 0);

	// The builder's callback goes with every row's message.
	auto callback = [](void*, PMessage*) { return true; };
	UIElement called(UI_LAYOUT_COLUMN, "page", 0, 0);
	// Only the address matters, as an identity to find again in the message; nothing here runs the
	// callback.
	int cookie = 0;
	BuildGeneratorParameterPanel(&called, line.get(), callback, &cookie);
	const PMessage* first =
		static_cast<UIMenuField*>(called.ChildAt(0))->Menu()->ItemAt(0)->Message();
	EXPECT_EQ(first->Cookie(), &cookie);
}

TEST_F(GeneratorPanelsTest, PairsAndIndentsFollowTheirPanelsFlags)
{
	// A rhythm generator of sliders flagged as the pair rules test them: a close without an open
	// pair stands alone, an open while one is open joins it, the indent flag changes nothing.
	Phrase phrase;
	auto* rhythm = new Modificator;
	rhythm->SetName("Test Rhythm");
	// Traced in order: S0 closes with nothing open and stands alone; S1 opens a pair, S2 joins it
	// although it also says open, and S3 joins and then closes it; S4 is a single slider despite
	// its narrow flag; S5 opens a pair that the end of the list leaves open.
	const uint32 flags[] = {kParamCloseRow, kParamOpenRow, kParamOpenRow, kParamCloseRow,
		kParamNarrowSlider, kParamOpenRow};
	for (int32 i = 0; i < 6; i++) {
		ModificatorParam param = {};
		snprintf(param.fLabel, sizeof(param.fLabel), "S%d", (int)i);
		strcpy(param.fFormat, "%.0f");
		param.fKind = kParamKindSlider;
		param.fMaximum = 10;
		param.fFlags = kParamConstant | flags[i];
		rhythm->SetParamDefinition(i, param);
		// The count takes in parameter i before its constant is set, and ends at 6.
		rhythm->fCount = i + 1;
		rhythm->SetParamConstant(i, 1);
	}
	phrase.AdoptRhythmGenerator(rhythm);
	// Without this flag the builder adds no rows, even with a rhythm generator present.
	phrase.AddFlags(kPhraseHasRhythmGenerator);
	PlacedPhrase placement(&phrase);
	UIElement column(UI_LAYOUT_COLUMN, "page", 0, 0);
	BuildRhythmGeneratorParameterPanel(&column, &placement, nullptr, nullptr);
	// A pair still open at the end is shown as it is.
	const std::vector<std::string> expected = {"slider S0", "pair(slider S1, slider S2, slider S3)",
		"slider S4", "pair(slider S5)"};
	EXPECT_EQ(DescribeAll(&column), expected);
	// Row 1 is the pair of S1 to S3, so its first child is S1.
	auto* paired = static_cast<UISliderControl*>(column.ChildAt(1)->ChildAt(0));
	float minWidth, maxWidth, minHeight, maxHeight;
	paired->GetDeclaredSizing(&minWidth, &maxWidth, &minHeight, &maxHeight);
	EXPECT_EQ(minWidth, 80);
	EXPECT_EQ(maxWidth, 130);
	EXPECT_EQ(minHeight, 20);
	// The format is the parameter's label, a colon and a space, then its own number format: "S1"
	// and "%.0f" here.
	EXPECT_STREQ(paired->LabelFormat(), "S1: %.0f");
}

// Positions need a real layout, so this fixture builds on ControllerTest for its window and
// AttachLaidOut.
class GeneratorPageLayoutTest : public ControllerTest {
protected:
	TestEditor editor;
	Generators generators;
};

TEST_F(GeneratorPageLayoutTest, TheIndentedSliderSitsSixtyPixelsRightOfTheRowsAbove)
{
	auto line = generators.Placement("Line");
	// Made with new, unlike the columns on the stack above, because it is handed to the window's
	// tree and not deleted here.
	auto* column = new UIElement(UI_LAYOUT_COLUMN, "page", 0, 0);
	BuildGeneratorParameterPanel(column, line.get(), nullptr, nullptr);
	AttachLaidOut(column, PPoint(10, 10));
	// The tree is measured and read under the hierarchy lock. Keep to EXPECT until the unlock: a
	// failing ASSERT returns at once and would leave the window locked.
	ASSERT_TRUE(Window()->LockHierarchy());
	// The order matters: size limits first, then the preferred size that rests on them, then the
	// resize and layout to that size. Frames read earlier would not be the final ones.
	column->CalcSizeLimits(true);
	float w = 0, h = 0;
	column->GetPreferredSize(&w, &h);
	column->ResizeTo(w, h, false);
	column->Layout(w, h, true);
	// Row 3 is the "Transpose Every 2nd Note:" menu. Row 4 is the indent, whose child 0 is the
	// spacing element and child 1 the slider.
	const UIElement* above = column->ChildAt(3);
	const UIElement* indented = column->ChildAt(4)->ChildAt(1);
	EXPECT_EQ(indented->Frame().left - above->Frame().left, 60);
	EXPECT_EQ(indented->Frame().Width(), 206);
	Window()->UnlockHierarchy();
}
