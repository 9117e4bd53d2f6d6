// The parameter rows and what the phrase inspector does with their messages: choice and bit-set
// menus marked from the envelope, the stored values and undo texts of every generator code, the
// seeds a rhythm slider releases, and a real drag whose undo steps merge into one.
#include "app/inspectors/ParameterRows.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/ControllerTestSupport.h"
#include "app/controls/UISliderControl.h"
#include "app/inspectors/GeneratorPanels.h"
#include "app/inspectors/GeneratorRowMessages.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "framework/PMenu.h"
#include "ui/controls/UIMenuField.h"

#include "InspectorTestSupport.h"

using namespace inspectortest;

namespace {

// A Modificator with one menu parameter of that label and value.
std::unique_ptr<Modificator> MenuParameter(const char* label, int32 kind, float value,
	uint32 flags = kParamConstant)
{
	auto modificator = std::make_unique<Modificator>();
	ModificatorParam param = {};
	strcpy(param.fLabel, label);
	param.fKind = kind;
	param.fFlags = flags;
	modificator->SetParamDefinition(0, param);
	modificator->fCount = 1;
	modificator->SetParamConstant(0, value);
	return modificator;
}

std::string Marked(UIMenuField* field)
{
	std::string marked;
	for (int32 i = 0; i < field->Menu()->CountItems(); i++) {
		if (field->Menu()->ItemAt(i)->IsMarked())
			marked += std::string(marked.empty() ? "" : ",") + field->Menu()->ItemAt(i)->Label();
	}
	return marked;
}

std::string Items(UIMenuField* field)
{
	std::string items;
	for (int32 i = 0; i < field->Menu()->CountItems(); i++)
		items += std::string(items.empty() ? "" : ",") + field->Menu()->ItemAt(i)->Label();
	return items;
}

PMessage RowMessage(uint32 what, int32 parameter)
{
	PMessage message(what);
	message.AddInt32("cont", parameter);
	return message;
}

}  // namespace

TEST(ParameterRows, ChoiceAndBitSetMenusMarkWhatTheFirstPointHolds)
{
	const struct {
		const char* label;
		int32 kind;
		float value;
		const char* items;
		const char* marked;
		const char* shown;
	} cases[] = {
		{"Interval|One|Two|Three", kParamKindMenu, 1, "One,Two,Three", "Two", "Two"},
		// Nothing matches a value between items or past the last one.
		{"Interval|One|Two|Three", kParamKindMenu, 2.5f, "One,Two,Three", "", "Select"},
		{"Interval|One|Two|Three", kParamKindMenu, 3, "One,Two,Three", "", "Select"},
		// The list ends at an empty item.
		{"Interval|One||Three", kParamKindMenu, 0, "One", "One", "One"},
		{"Interval", kParamKindMenu, 0, "", "", "Select"},
		{"Hints|Bass|Top|Below", kParamKindBitMenu, 5, "Bass,Top,Below", "Bass,Below", nullptr},
		{"Hints|Bass|Top|Below", kParamKindBitMenu, 0, "Bass,Top,Below", "", "Select"},
	};
	for (const auto& test : cases) {
		auto modificator = MenuParameter(test.label, test.kind, test.value);
		PMessage message(FourCC('g', 'e', 'M', '!'));
		std::unique_ptr<UIMenuField> field(
			MakeChoiceRow(modificator.get(), 0, test.kind == kParamKindBitMenu, &message));
		EXPECT_STREQ(field->Name(), "dat");
		EXPECT_EQ(Items(field.get()), test.items) << test.label << " " << test.value;
		EXPECT_EQ(Marked(field.get()), test.marked) << test.label << " " << test.value;
		if (test.shown != nullptr) {
			EXPECT_STREQ(field->Label(), test.shown) << test.label << " " << test.value;
		}
		EXPECT_TRUE(field->IsEnabled());
	}

	// Items carry their number (a bit set its bit) as "val"; the caption is "%s:".
	auto bits = MenuParameter("Hints|Bass|Top|Below", kParamKindBitMenu, 0);
	PMessage message(FourCC('g', 'e', 'M', 'M'));
	std::unique_ptr<UIMenuField> field(MakeChoiceRow(bits.get(), 0, true, &message));
	EXPECT_STREQ(field->SecondText(), "Hints:");
	EXPECT_EQ(field->Menu()->ItemAt(2)->Message()->GetFloat("val"), 4.0f);

	// A value that follows an envelope cannot be chosen here.
	auto following = MenuParameter("Interval|One|Two", kParamKindMenu, 0, 0);
	std::unique_ptr<UIMenuField> disabled(MakeChoiceRow(following.get(), 0, false, &message));
	EXPECT_FALSE(disabled->IsEnabled());
}

class GeneratorMessagesTest : public testing::Test {
protected:
	void Show(std::unique_ptr<PlacedPhrase> placement)
	{
		shown = std::move(placement);
		preview.AddPhrase(shown.get());
	}
	Modificator* Generator() { return shown->GetPhrase()->GetGenerator(); }
	Modificator* Rhythm() { return shown->GetPhrase()->GetRhythmGenerator(); }

	TestEditor editor;
	Generators generators;
	std::unique_ptr<PlacedPhrase> shown;
	PhraseEditorElement preview{kPEOptionsInspectorNotes, kPEModeDisplay};
};

TEST_F(GeneratorMessagesTest, EveryCodeStoresItsValueAndRecordsItsUndoText)
{
	// Generic Generator: 0 note usage (two texts), 1 and 2 splits, 3 and 4 bit sets, 5 choice.
	Show(generators.Placement("Generic Generator"));
	const char* const dragged = "*Phrase generator parameter changed";
	const char* const chosen = "Phrase generator parameter changed";

	PMessage slider = RowMessage(FourCC('g', 'e', '2', '!'), 0);
	slider.AddFloat("value", 55);
	slider.AddInt32("event", 0);
	EXPECT_TRUE(HandleGeneratorRowMessage(&slider, &preview));
	EXPECT_EQ(ParameterPointValue(Generator(), 0, 0), 55);
	// A drag step is stored but records nothing; press and release do.
	EXPECT_TRUE(editor.Texts().empty());
	slider.ReplaceInt32("event", 2);
	EXPECT_TRUE(HandleGeneratorRowMessage(&slider, &preview));
	EXPECT_EQ(editor.Texts(), std::vector<std::string>{dragged});

	PMessage split = RowMessage(FourCC('g', 'e', '3', '!'), 2);
	split.AddFloat("value1", 70);
	split.AddFloat("value2", 10);
	split.AddFloat("value3", 20);
	split.AddInt32("event", 1);
	EXPECT_TRUE(HandleGeneratorRowMessage(&split, &preview));
	EXPECT_EQ(ParameterPointValue(Generator(), 2, 0), 70);
	EXPECT_EQ(ParameterPointValue(Generator(), 2, 1), 10);
	EXPECT_EQ(ParameterPointValue(Generator(), 2, 2), 20);

	PMessage choice = RowMessage(FourCC('g', 'e', 'M', '!'), 5);
	choice.AddFloat("val", 3);
	EXPECT_TRUE(HandleGeneratorRowMessage(&choice, &preview));
	EXPECT_EQ(ParameterPointValue(Generator(), 5, 0), 3);

	// A bit set toggles the chosen bit: 5, then the second item gives 7, the first 6.
	SetParameterPointValue(Generator(), 3, 0, 5);
	PMessage bits = RowMessage(FourCC('g', 'e', 'M', 'M'), 3);
	bits.AddFloat("val", 2);
	EXPECT_TRUE(HandleGeneratorRowMessage(&bits, &preview));
	EXPECT_EQ(ParameterPointValue(Generator(), 3, 0), 7);
	bits.ReplaceFloat("val", 1);
	EXPECT_TRUE(HandleGeneratorRowMessage(&bits, &preview));
	EXPECT_EQ(ParameterPointValue(Generator(), 3, 0), 6);

	const std::vector<std::string> texts = {dragged, dragged, chosen, chosen, chosen};
	EXPECT_EQ(editor.Texts(), texts);
	// Every change regenerates the preview with the seeds kept.
	EXPECT_EQ(editor.Regenerations(), std::vector<bool>(6, true));
}

TEST_F(GeneratorMessagesTest, RhythmRowsWorkOnTheRhythmGeneratorAndReleaseSeedsWhereFlagged)
{
	// Probabilistic Rhythm: 0 interval, 1 density, 2 randomness (new seeds on a change).
	Show(generators.Placement("Generic Generator"));
	ASSERT_STREQ(Rhythm()->GetName(), "Probabilistic Rhythm");
	ASSERT_NE(Rhythm()->fParams[2].fFlags & kParamReleaseSeedsOnChange, 0u);
	ASSERT_EQ(Rhythm()->fParams[1].fFlags & kParamReleaseSeedsOnChange, 0u);
	for (const int32 parameter : {1, 2}) {
		PMessage slider = RowMessage(FourCC('G', 'e', '!', '!'), parameter);
		slider.AddFloat("value", 0.25f);
		slider.AddInt32("event", 1);
		EXPECT_TRUE(HandleGeneratorRowMessage(&slider, &preview));
		EXPECT_EQ(ParameterPointValue(Rhythm(), parameter, 0), 0.25f);
	}
	EXPECT_EQ(editor.Regenerations(), (std::vector<bool>{true, false}));
	EXPECT_EQ(editor.Texts(), std::vector<std::string>(2, "*Rhythm generator parameter changed"));

	// A check box flips the stored value whatever state the box reports.
	Show(generators.RhythmPlacement("Triplet Rhythm"));
	preview.ClearPhrasesAndTracks();
	preview.AddPhrase(shown.get());
	const float before = ParameterPointValue(Rhythm(), 0, 0);
	PMessage box = RowMessage(FourCC('G', 'e', 'C', '!'), 0);
	box.AddInt32("state", 1);
	EXPECT_TRUE(HandleGeneratorRowMessage(&box, &preview));
	EXPECT_EQ(ParameterPointValue(Rhythm(), 0, 0), before == 0 ? 1.0f : 0.0f);
	EXPECT_TRUE(HandleGeneratorRowMessage(&box, &preview));
	EXPECT_EQ(ParameterPointValue(Rhythm(), 0, 0), before);
	EXPECT_EQ(editor.Texts().back(), "Rhythm generator parameter changed");
}

TEST_F(GeneratorMessagesTest, RowsChangeOnlyTheFirstPointsAndIgnoreWhatTheyCannotReach)
{
	// The hidden "Line" parameter holds the line as an envelope: a value goes into its first
	// point and the other points stay.
	Show(generators.Placement("Line"));
	const int32 points = Generator()->Envelope(0).fCount;
	ASSERT_GE(points, 2);
	const float second = ParameterPointValue(Generator(), 0, 1);
	PMessage slider = RowMessage(FourCC('g', 'e', '!', '!'), 0);
	slider.AddFloat("value", 50);
	slider.AddInt32("event", 2);
	EXPECT_TRUE(HandleGeneratorRowMessage(&slider, &preview));
	EXPECT_EQ(Generator()->Envelope(0).fCount, points);
	EXPECT_EQ(ParameterPointValue(Generator(), 0, 0), 50);
	EXPECT_EQ(ParameterPointValue(Generator(), 0, 1), second);

	const size_t recorded = editor.Texts().size();
	// A parameter past the last, a preview without phrase, a rhythm code on a phrase without a
	// rhythm generator: nothing stored, nothing recorded.
	PMessage past = RowMessage(FourCC('g', 'e', '!', '!'), 40);
	past.AddFloat("value", 1);
	past.AddInt32("event", 2);
	EXPECT_TRUE(HandleGeneratorRowMessage(&past, &preview));
	PMessage rhythm = RowMessage(FourCC('G', 'e', '!', '!'), 0);
	rhythm.AddFloat("value", 1);
	rhythm.AddInt32("event", 2);
	EXPECT_TRUE(HandleGeneratorRowMessage(&rhythm, &preview));
	PhraseEditorElement empty(kPEOptionsInspectorNotes, kPEModeDisplay);
	EXPECT_TRUE(HandleGeneratorRowMessage(&slider, &empty));
	EXPECT_TRUE(HandleGeneratorRowMessage(&slider, nullptr));
	EXPECT_EQ(editor.Texts().size(), recorded);
	// Other codes are not the generator page's.
	PMessage other(FourCC('p', 'c', '!', '!'));
	EXPECT_FALSE(HandleGeneratorRowMessage(&other, &preview));
}

class GeneratorDragTest : public ControllerTest {
protected:
	TestEditor editor;
	Generators generators;
	TestInspector inspector;
};

TEST_F(GeneratorDragTest, ADragStoresEveryValueAndLeavesOneUndoStep)
{
	auto placement = generators.Placement("Line");
	PhraseEditorElement preview(kPEOptionsInspectorNotes, kPEModeDisplay);
	preview.AddPhrase(placement.get());
	std::vector<float> stored;
	inspector.handler = [&](PMessage* message) {
		EXPECT_TRUE(HandleGeneratorRowMessage(message, &preview));
		stored.push_back(ParameterPointValue(placement->GetPhrase()->GetGenerator(), 5, 0));
	};
	auto* column = new UIElement(UI_LAYOUT_COLUMN, "page", 0, 0);
	column->SetTarget(&inspector);
	BuildGeneratorParameterPanel(column, placement.get(), nullptr, nullptr);
	AttachLaidOut(column, PPoint(10, 10));
	// "Transpose", -12 to 12: the indented slider of the last row.
	auto* transpose = static_cast<UISliderControl*>(column->ChildAt(4)->ChildAt(1));
	const PRect bar = transpose->Frame();
	auto at = [&](float value) {
		return PPoint(bar.left + 1 + (bar.Width() - 2) * (value + 12) / 24, bar.top + 10);
	};

	Press(at(2));
	ASSERT_TRUE(WaitUntil([&] { return inspector.Count() >= 1; }));
	Hold(at(4));
	ASSERT_TRUE(WaitUntil([&] { return inspector.Count() >= 2; }));
	Hold(at(6));
	ASSERT_TRUE(WaitUntil([&] { return inspector.Count() >= 3; }));
	Release(at(6));
	ASSERT_TRUE(WaitUntil([&] { return !transpose->IsTracking() && inspector.Count() >= 4; }));

	// Every message carried the parameter's index and was stored as it came.
	std::vector<float> posted;
	for (int32 i = 0; i < inspector.Count(); i++) {
		EXPECT_EQ(inspector.At(i)->GetInt32("cont"), 5);
		posted.push_back(inspector.At(i)->GetFloat("value"));
	}
	EXPECT_EQ(stored, posted);
	EXPECT_EQ(inspector.At(0)->GetInt32("event"), kSliderPress);
	EXPECT_EQ(inspector.At(inspector.Count() - 1)->GetInt32("event"), kSliderCommit);
	EXPECT_NEAR(stored.back(), 6, 0.6);
	// Press and release each recorded, within two seconds: one step in the history.
	EXPECT_EQ(editor.Texts(), std::vector<std::string>(2, "*Phrase generator parameter changed"));
	EXPECT_EQ(editor.Versions(), std::vector<std::string>{"*Phrase generator parameter changed"});

	// The next drag three seconds later is a step of its own.
	TestEditor::SetSeconds(3);
	Press(at(0));
	Release(at(0));
	ASSERT_TRUE(WaitUntil([&] { return !transpose->IsTracking(); }));
	EXPECT_EQ(editor.Versions().size(), 2u);
}
