// The controller lane and variation lists as built: name rows and panels, the control row of
// each parameter kind and mode, the toggles' messages, grouping of equal names, selection of the
// remembered entry, and the first variation a track without one receives.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "composition/Track.h"
#include "phrases/MIDIController.h"

#include "InspectorTestSupport.h"
#include "ListTestSupport.h"

using namespace inspectortest;

namespace {

class ParameterListsTest : public testing::Test {
protected:
	void SetUp() override
	{
		track = editor.composition->AddTrack(nullptr);
		while (track->CountEnvelopes() > 0) {
			Modificator* first = track->EnvelopeAt(0);
			track->RemoveEnvelope(first);
			delete first;
		}
	}
	void TearDown() override { list.reset(); }

	TestEditor editor;
	Track* track = nullptr;
	std::unique_ptr<UIList> list =
		std::make_unique<UIList>(PRect(0, 0, 300, 600), "list", 0, nullptr);
};

}  // namespace

TEST_F(ParameterListsTest, LanesShowTheirModeAndATrackGetsItsFirstVariation)
{
	// No lanes: an empty list, and the track has its "Expression" now.
	FillMidiControllerList(list.get(), track);
	EXPECT_EQ(list->CountItems(), 0);
	ASSERT_EQ(track->CountEnvelopes(), 1);
	EXPECT_STREQ(track->EnvelopeAt(0)->GetName(), "Expression");

	MIDIController* fixed = track->AddControllerLane(1, 40, "Modulation", kStatusControlChange, 1);
	MIDIController* moving = track->AddControllerLane(7, 100, "Volume", kStatusControlChange, 1);
	fixed->fDefinition.fFlags |= kParamConstant;
	moving->fDefinition.fFlags = (moving->fDefinition.fFlags & ~(uint32)kParamConstant) | 0x2;
	editor.rememberedLane = moving;
	FillMidiControllerList(list.get(), track);
	const std::vector<std::string> expected = {
		"Modulation",
		"-[_ row(spacer1 mode0 slider196) _]",
		"Volume *",
		"-[_ row(spacer1 mode1 show1 slider184 off) _]",
	};
	EXPECT_EQ(DescribeList(list.get()), expected);

	// The messages name the track and the lane; the toggles the lane's slider.
	UIElement* row = PanelOf(list->ItemAt(3))->ChildAt(1);
	auto* mode = static_cast<UIButton*>(row->ChildAt(1));
	auto* show = static_cast<UIButton*>(row->ChildAt(2));
	auto* slider = static_cast<UISliderControl*>(row->ChildAt(3));
	EXPECT_EQ(mode->Message()->what, (uint32)FourCC('m', 'c', 't', 'e'));
	EXPECT_EQ(mode->Message()->GetPointer("track"), track);
	EXPECT_EQ(mode->Message()->GetInt32("midictrl"), 1);
	EXPECT_EQ(mode->Message()->GetPointer("slidercontrol"), slider);
	EXPECT_EQ(show->Message()->what, (uint32)FourCC('m', 'c', 'S', '!'));
	EXPECT_STREQ(mode->HelpText(), "Choose between envelope or one value per track");
	EXPECT_STREQ(show->HelpText(), "Show/hide envelope");
	EXPECT_STREQ(slider->LabelFormat(), "Volume: %.0f");
	// The lane colour at a fifth of its alpha.
	EXPECT_EQ(PanelOf(list->ItemAt(1))->Color(),
		(GetControllerColour(fixed) & 0xFFFFFF) | 0x60000000);

	// A lane no longer remembered is not selected; the list scrolls nowhere.
	editor.rememberedLane = nullptr;
	FillMidiControllerList(list.get(), track);
	for (const std::string& text : DescribeList(list.get()))
		EXPECT_EQ(text.find('*'), std::string::npos) << text;

	// An audio track starts with "Audio Gain" instead.
	Track* audio = editor.composition->AddAudioTrack();
	while (audio->CountEnvelopes() > 0) {
		Modificator* first = audio->EnvelopeAt(0);
		audio->RemoveEnvelope(first);
		delete first;
	}
	FillTrackVariationList(list.get(), audio);
	ASSERT_EQ(audio->CountEnvelopes(), 1);
	EXPECT_STREQ(audio->EnvelopeAt(0)->GetName(), "Audio Gain");
	EXPECT_EQ(DescribeList(list.get()).front(), "Audio Gain");
}

TEST_F(ParameterListsTest, EachParameterKindAndModeGetsItsControlRow)
{
	const uint32 one = kParamConstant;
	const uint32 style = kParamStyleTrackSwitch;
	Modificator* variation = NewVariation("Everything",
		{
			{kParamKindSlider, one, style, 3},                   // switchable, one value
			{kParamKindSlider, 0x2, style, 3},                   // switchable, envelope shown
			{kParamKindSlider, one, 0, 3},                       // plain
			{kParamKindSlider, 0, 0, 3},                         // plain, envelope: never disabled
			{kParamKindSlider, one | kParamNarrowSlider, 0, 3},  // indented
			{kParamKindFunctionDisplay, 0, style, 0.5f},
			{kParamKindFunctionDisplay, 0, 0, 0.5f},
			{kParamKindMenu, 0, 0, 1.5f, "Mode|A|B|C"},  // between items, envelope mode
			{kParamKindCheckBox, one, 0, 12},            // above the maximum: on
			{kParamKindNone, one},
			{kParamKindThreeValues, one},
			{kParamKindTwoValues, one},
			{kParamKindBitMenu, one},
		});
	track->InsertEnvelope(variation, -1);
	FillTrackVariationList(list.get(), track);
	const std::vector<std::string> expected = {
		"Everything",
		"-[_ row(spacer1 mode0 slider204) _ row(spacer1 mode1 show1 slider184 off) _ slider220 _ "
		"slider220 _ row(spacer40 slider180) _ row(mode1 function) _ function _ choice Select off "
		"_ check on _ _ _ _ _]",
	};
	EXPECT_EQ(DescribeList(list.get()), expected);

	// Sliders and displays become their parameters' controls; the messages carry the owner and
	// both indexes.
	UIParameterPanel* panel = PanelOf(list->ItemAt(1));
	auto* slider = static_cast<UISliderControl*>(panel->ChildAt(1)->ChildAt(2));
	EXPECT_EQ(variation->fParams[0].fBoundControl, slider);
	EXPECT_NE(dynamic_cast<UIFunctionDisplay*>(
				  static_cast<UIElement*>(variation->fParams[6].fBoundControl)),
		nullptr);
	auto* mode = static_cast<UIButton*>(panel->ChildAt(1)->ChildAt(1));
	EXPECT_EQ(mode->Message()->what, (uint32)FourCC('p', 'c', 't', 'e'));
	EXPECT_EQ(mode->Message()->GetPointer("track"), track);
	EXPECT_EQ(mode->Message()->GetInt32("ctrl"), 0);
	EXPECT_EQ(mode->Message()->GetInt32("cont"), 0);
	EXPECT_EQ(mode->Message()->GetPointer("slidercontrol"), slider);
	// The display's toggle names no slider.
	auto* displayMode = static_cast<UIButton*>(panel->ChildAt(11)->ChildAt(0));
	EXPECT_EQ(displayMode->Message()->GetPointer("slidercontrol"), nullptr);
	auto* choice = static_cast<UIMenuField*>(panel->ChildAt(15));
	EXPECT_EQ(choice->Menu()->ItemAt(2)->Message()->what, (uint32)FourCC('p', 'c', 't', 'm'));
	EXPECT_EQ(choice->Menu()->ItemAt(2)->Message()->GetFloat("val"), 2.0f);
	auto* box = static_cast<UICheckBox*>(panel->ChildAt(17));
	EXPECT_EQ(box->Message()->what, (uint32)FourCC('p', 'c', 't', 'c'));
}

TEST_F(ParameterListsTest, VariationsOfOneNameShareANameRowUntilAnotherNameComes)
{
	PList variations;
	std::vector<std::unique_ptr<Modificator>> owned;
	for (const char* name : {"Swing", "Swing", "Empty", "Swing", "Humanize", "Swing"}) {
		owned.emplace_back(strcmp(name, "Empty") == 0
				? NewVariation("Swing", {})
				: NewVariation(name, {{kParamKindSlider, kParamConstant}}));
		variations.AddItem(owned.back().get());
	}
	int dummy = 0;
	FillVariationList(list.get(), &variations, 3, "phrase", &dummy);
	const std::vector<std::string> expected = {
		"Swing *",
		"-[_ slider220 _]",
		"-[_ slider220 _]",
		"-[_ slider220 _]",
		"Swing",
		"Humanize",
		"-[_ slider220 _]",
		"Swing",
		"-[_ slider220 _]",
	};
	EXPECT_EQ(DescribeList(list.get()), expected);
	// Name rows hold their variation.
	EXPECT_EQ(list->ItemAt(0)->Data(), owned[0].get());
	EXPECT_EQ(list->ItemAt(4)->Data(), owned[2].get());

	// A variation without parameters selected: its plain row.
	FillVariationList(list.get(), &variations, 2, "phrase", &dummy);
	EXPECT_EQ(DescribeList(list.get())[4], "Swing *");
	// Filled again, the list holds the new rows only.
	EXPECT_EQ(list->CountItems(), 9);
}
