// The variation browser: the parameter controls under each variation, attaching and detaching by
// a click, clearing the selected phrases, and the controls' edits of the variation.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "composition/Track.h"
#include "music/ModificatorDB.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIMenuField.h"

#include "PanelTestSupport.h"
#include "UIVariationDBLayer.h"

namespace {

using Strings = std::vector<std::string>;

ModificatorParam Parameter(const char* label, int32 kind, uint32 flags)
{
	ModificatorParam param = {};
	StrCopy(param.fKey, label);
	StrCopy(param.fLabel, label);
	StrCopy(param.fFormat, "%.0f");
	param.fKind = kind;
	param.fFlags = flags;
	param.fMinimum = 0;
	param.fMaximum = 10;
	return param;
}

// A variation of the database made of the parameters, each with its first value.
Modificator* AddVariation(const char* name, const std::vector<ModificatorParam>& params,
	const std::vector<float>& values)
{
	Modificator* variation = new Modificator();
	variation->SetName(name);
	variation->SetDescription("A test variation");
	for (size_t i = 0; i < params.size(); i++) {
		variation->SetParamDefinition((int32)i, params[i]);
		variation->SetParamConstant((int32)i, values[i]);
	}
	variation->fCount = (int32)params.size();
	DBRecord* record = new DBRecord;
	StrCopy(record->fName, name);
	record->fPayload = variation;
	record->fTags = new AttributeList;
	gModificatorDB->AddRecord(record);
	return variation;
}

UIListItem* RowOf(UIList* list, const void* payload)
{
	for (int32 i = 0; i < list->CountItems(); i++) {
		const DBRecord* record = static_cast<const DBRecord*>(list->ItemAt(i)->Data());
		if (record != nullptr && record->fPayload == payload)
			return list->ItemAt(i);
	}
	return nullptr;
}

// The column of controls listed under the row, or null.
UIElement* ControlsUnder(UIList* list, UIListItem* row)
{
	for (int32 i = 0; i < list->CountItems(); i++) {
		UIListItem* child = list->ItemAt(i);
		if (child->ParentItem() == row)
			return child->ContentElement();
	}
	return nullptr;
}

Strings Names(const std::vector<Modificator*>& attached)
{
	Strings names;
	for (const Modificator* variation : attached)
		names.push_back(variation->GetName());
	return names;
}

std::vector<Modificator*> Attached(const PlacedPhrase* placement)
{
	std::vector<Modificator*> attached;
	for (int32 i = 0; i < placement->CountVariations(); i++)
		attached.push_back(placement->GetVariation(i));
	return attached;
}

}  // namespace

TEST_F(PanelTest, EveryShownParameterGetsItsControlUnderTheVariationsRow)
{
	Modificator* mixed = AddVariation("Mixed",
		{Parameter("Amount", kParamKindSlider, 0), Parameter("Nothing", kParamKindNone, 0),
			Parameter("Secret", kParamKindSlider, 0x40),
			Parameter("Mode|Soft|Hard", kParamKindMenu, 0x1),
			Parameter("Bits|A|B|C", kParamKindBitMenu, 0)},
		{4, 0, 0, 1, 5});
	Modificator* hidden = AddVariation("Hidden",
		{Parameter("Secret", kParamKindSlider, 0x40), Parameter("None", kParamKindNone, 0)},
		{0, 0});
	UIList* list = Panel("VariationDB")->BrowserView()->recordList;
	UIListItem* row = RowOf(list, mixed);
	ASSERT_NE(row, nullptr);
	EXPECT_STREQ(row->HelpText(), "A test variation");
	UIElement* column = ControlsUnder(list, row);
	ASSERT_NE(column, nullptr);
	ASSERT_EQ(column->CountChildren(), 3);
	EXPECT_STREQ(column->ChildAt(0)->Name(), "uisc");
	auto* mode = dynamic_cast<UIMenuField*>(column->ChildAt(1));
	auto* bits = dynamic_cast<UIMenuField*>(column->ChildAt(2));
	ASSERT_NE(mode, nullptr);
	ASSERT_NE(bits, nullptr);
	EXPECT_STREQ(mode->SecondText(), "Mode:");
	EXPECT_EQ(Outline(mode->Menu()), "Soft, Hard*");
	EXPECT_FLOAT_EQ(mode->Menu()->ItemAt(1)->Message()->GetFloat("val"), 1);
	EXPECT_TRUE(mode->IsEnabled());
	EXPECT_EQ(Outline(bits->Menu()), "A*, B, C*");
	EXPECT_FLOAT_EQ(bits->Menu()->ItemAt(2)->Message()->GetFloat("val"), 4);
	EXPECT_FALSE(bits->IsEnabled());
	// Nothing shown: no row of controls.
	EXPECT_EQ(ControlsUnder(list, RowOf(list, hidden)), nullptr);

	// A control's edit reaches the variation of the database.
	UIDBLayer* panel = Panel("VariationDB");
	PMessage slider(kVariationSlider);
	slider.AddPointer("mod", mixed);
	slider.AddInt32("cont", 0);
	slider.AddFloat("value", 7);
	Send(panel, slider);
	EXPECT_FLOAT_EQ(mixed->GetParamValue(0, 0), 7);
	PMessage choice(kVariationChoice);
	choice.AddPointer("mod", mixed);
	choice.AddInt32("cont", 3);
	choice.AddFloat("val", 0);
	Send(panel, choice);
	EXPECT_FLOAT_EQ(mixed->GetParamValue(3, 0), 0);
	// A pointer that is not a variation of the database is left alone.
	Modificator stranger;
	slider.ReplacePointer("mod", &stranger);
	Send(panel, slider);
}

TEST_F(PanelTest, AChoiceEndingInAColonEnablesTheNextParametersControl)
{
	Modificator* selection = AddVariation("Selection Test",
		{Parameter("Selection|All|Note At Index:", kParamKindMenu, 0x81),
			Parameter("Index", kParamKindSlider, 0)},
		{0, 3});
	UIDBLayer* panel = Panel("VariationDB");
	UIList* list = panel->BrowserView()->recordList;
	UIElement* column = ControlsUnder(list, RowOf(list, selection));
	ASSERT_NE(column, nullptr);
	ASSERT_EQ(column->CountChildren(), 2);
	UIElement* index = column->ChildAt(1);
	// "All" asks for no index: its slider starts disabled.
	EXPECT_FALSE(index->IsEnabled());
	auto choose = [&](float value) {
		PMessage choice(kVariationChoice);
		choice.AddPointer("mod", selection);
		choice.AddInt32("cont", 0);
		choice.AddFloat("val", value);
		Send(panel, choice);
	};
	choose(1);
	EXPECT_TRUE(index->IsEnabled());
	EXPECT_FLOAT_EQ(selection->GetParamValue(0, 0), 1);
	// A value past the last choice leaves the control as it was.
	choose(5);
	EXPECT_TRUE(index->IsEnabled());
	choose(0);
	EXPECT_FALSE(index->IsEnabled());
}

// Every built-in variation as the browser shows it: after each choice of each of its choice
// parameters, which of its controls are enabled. Only a choice with a companion (flag 0x80)
// steers the control after it; a choice control is enabled while its parameter is constant,
// and every other control stays enabled whatever is chosen.
TEST_F(PanelTest, OnlyAChoiceWithACompanionSteersTheNextControlOfAVariation)
{
	struct Steering {
		const char* variation;
		int32 param;
		std::set<int32> enabling;
	};
	// Remove Note and Double Note: "Note At Index:", "Event At Index:", "Before Time:" and
	// "After Time:" ask for the "Parameter" slider.
	const Steering steerings[] = {
		{"Remove Note", 0, {1, 2, 3, 4}},
		{"Double Note", 0, {1, 2, 3, 4}},
	};
	UIDBLayer* panel = Panel("VariationDB");
	UIList* list = panel->BrowserView()->recordList;
	int32 variations = 0;
	std::set<std::string> steered;
	for (int32 r = 0; r < gModificatorDB->CountRecords(); r++) {
		Modificator* variation = static_cast<Modificator*>(gModificatorDB->RecordAt(r)->fPayload);
		if (variation == nullptr)
			continue;
		variations++;
		// A variation without a shown parameter has no controls to look at.
		if (ControlsUnder(list, RowOf(list, variation)) == nullptr)
			continue;
		const std::string name = variation->GetName();
		const Steering* steering = nullptr;
		for (const Steering& s : steerings) {
			if (name == s.variation)
				steering = &s;
		}
		auto enabledAfter = [&](int32 param, int32 chosen) {
			Strings states;
			for (int32 i = 0; i < variation->fCount; i++) {
				const ModificatorParam definition = variation->GetParam(i);
				const UIElement* control =
					static_cast<const UIElement*>(variation->fParams[i].fBoundControl);
				if (control == nullptr)
					continue;
				bool enabled = true;
				if (definition.fKind == kParamKindMenu || definition.fKind == kParamKindBitMenu)
					enabled = (definition.fFlags & kParamConstant) != 0;
				if (steering != nullptr && i == steering->param + 1 && param == steering->param)
					enabled = steering->enabling.count(chosen) != 0;
				states.push_back(std::string(definition.fKey) + (enabled ? " on" : " off"));
			}
			return states;
		};
		auto shown = [&]() {
			Strings states;
			for (int32 i = 0; i < variation->fCount; i++) {
				const UIElement* control =
					static_cast<const UIElement*>(variation->fParams[i].fBoundControl);
				if (control != nullptr)
					states.push_back(std::string(variation->GetParam(i).fKey)
						+ (control->IsEnabled() ? " on" : " off"));
			}
			return states;
		};
		const int32 built =
			steering != nullptr ? (int32)variation->GetParamValue(steering->param, 0) : -1;
		EXPECT_EQ(shown(), enabledAfter(steering != nullptr ? steering->param : -1, built))
			<< name << " as built";
		for (int32 param = 0; param < variation->fCount; param++) {
			const ModificatorParam definition = variation->GetParam(param);
			if (definition.fKind != kParamKindMenu
				|| variation->fParams[param].fBoundControl == nullptr)
				continue;
			if (steering != nullptr && param == steering->param)
				steered.insert(name);
			const int32 choices = (int32)std::count(definition.fLabel,
				definition.fLabel + strlen(definition.fLabel), '|');
			for (int32 chosen = 0; chosen < choices; chosen++) {
				PMessage choice(kVariationChoice);
				choice.AddPointer("mod", variation);
				choice.AddInt32("cont", param);
				choice.AddFloat("val", (float)chosen);
				Send(panel, choice);
				EXPECT_EQ(shown(), enabledAfter(param, chosen))
					<< name << ", " << definition.fKey << " choice " << chosen;
			}
		}
	}
	EXPECT_EQ(variations, 19);
	EXPECT_EQ(steered, (std::set<std::string>{"Remove Note", "Double Note"}));
}

TEST_F(PanelTest, AClickAttachesTheVariationToTheSelectedPhrasesAndAnotherTakesItOff)
{
	Modificator* echo = AddVariation("Test Echo", {Parameter("Amount", kParamKindSlider, 0)}, {1});
	Modificator* other =
		AddVariation("Test Other", {Parameter("Amount", kParamKindSlider, 0)}, {1});
	fEditor->fComposition.reset(new Composition());
	Track* track = fEditor->fComposition->AddTrack(nullptr);
	Phrase phrase;
	phrase.SetName("Short");
	phrase.SetLength(512);
	PlacedPhrase* first = track->AppendPhrase(new PlacedPhrase(&phrase));
	PlacedPhrase* second = track->AppendPhrase(new PlacedPhrase(&phrase));
	(void)second->AddVariation(*echo, -1);
	(void)second->AddVariation(*other, -1);
	fEditor->fSelected = {first, second};

	UIDBLayer* panel = Panel("VariationDB");
	UIList* list = panel->BrowserView()->recordList;
	ASSERT_TRUE(Window()->Lock());
	list->HandleItemMouseDown(RowOf(list, echo), false, true);
	Window()->Unlock();
	EXPECT_EQ(Names(Attached(first)), (Strings{"Test Echo"}));
	EXPECT_EQ(Names(Attached(second)), (Strings{"Test Echo", "Test Other", "Test Echo"}));
	// A copy is attached, never the database's own variation.
	EXPECT_NE(Attached(first)[0], echo);
	// The click keeps no version: the song is marked changed, and the placements it changed
	// generate under its edit, before the song player hears of it.
	EXPECT_FALSE(track->IsDirty());

	// The click that deselects it takes every copy of that name off.
	ASSERT_TRUE(Window()->Lock());
	list->HandleItemMouseDown(RowOf(list, echo), true, true);
	Window()->Unlock();
	EXPECT_TRUE(Attached(first).empty());
	EXPECT_EQ(Names(Attached(second)), (Strings{"Test Other"}));
	EXPECT_TRUE(fEditor->fHistory.empty());

	Send(panel, kVariationsClear);
	EXPECT_TRUE(Attached(second).empty());
	EXPECT_EQ(fEditor->fHistory, (Strings{"Variations removed from selected phrases"}));
	// Also without a selection the clear is a step of the history.
	fEditor->fSelected.clear();
	Send(panel, kVariationsClear);
	EXPECT_EQ(fEditor->fHistory.size(), 2u);
}
