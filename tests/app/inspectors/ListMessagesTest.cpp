// What the inspectors do with the list rows' messages: the mode switches with the slider they
// name, a value sent to the instrument, the undo texts of both owners, messages that name a
// track, lane or slider that is gone; and a drag whose every message rebuilds the list it is on.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/ControllerTestSupport.h"
#include "app/edits/SongEdit.h"
#include "app/inspectors/ParameterListMessages.h"
#include "app/inspectors/ParameterRows.h"
#include "app/inspectors/RetiredRows.h"
#include "composition/Track.h"
#include "phrases/MIDIController.h"

#include "InspectorTestSupport.h"
#include "ListTestSupport.h"

using namespace inspectortest;

namespace {

PMessage Copy(const UIButton* control)
{
	return PMessage(*control->Message());
}

class ListMessagesTest : public testing::Test {
protected:
	void SetUp() override
	{
		track = editor.composition->AddTrack(nullptr);
		lane = track->AddControllerLane(7, 100, "Volume", kStatusControlChange, 1);
		lane->fDefinition.fFlags |= kParamConstant;
	}
	void TearDown() override { list.reset(); }
	// The toggles and the slider of the lane's control row.
	UIElement* LaneRow() { return PanelOf(list->ItemAt(1))->ChildAt(1); }

	TestEditor editor;
	Track* track = nullptr;
	MIDIController* lane = nullptr;
	std::unique_ptr<UIList> list =
		std::make_unique<UIList>(PRect(0, 0, 300, 600), "list", 0, nullptr);
};

}  // namespace

TEST_F(ListMessagesTest, TheLaneSwitchesModeWithItsSliderAndSendsItsValue)
{
	FillMidiControllerList(list.get(), track);
	auto* slider = static_cast<UISliderControl*>(LaneRow()->ChildAt(2));
	PMessage toEnvelope = Copy(static_cast<UIButton*>(LaneRow()->ChildAt(1)));
	toEnvelope.AddInt32("state", 1);
	ListMessageOutcome outcome = HandleTrackListMessage(&toEnvelope);
	EXPECT_TRUE(outcome.handled);
	EXPECT_TRUE(outcome.structureChangedToAll);
	EXPECT_EQ(lane->fDefinition.fFlags & (kParamConstant | 0x2), 0x2u);
	EXPECT_FALSE(slider->IsEnabled());

	// Back to one value: the slider shows the first point again.
	lane->fEnvelope.fPoints[0].fValue = 64;
	toEnvelope.ReplaceInt32("state", 0);
	outcome = HandleTrackListMessage(&toEnvelope);
	EXPECT_EQ(lane->fDefinition.fFlags & (kParamConstant | 0x2), (uint32)kParamConstant);
	EXPECT_TRUE(slider->IsEnabled());
	EXPECT_EQ(slider->Value(), 64);

	// Showing the envelope tells the others only and records nothing.
	PMessage show(FourCC('m', 'c', 'S', '!'));
	show.AddPointer("track", track);
	show.AddInt32("midictrl", 0);
	show.AddInt32("state", 1);
	outcome = HandleTrackListMessage(&show);
	EXPECT_TRUE(outcome.structureChangedToOthers);
	EXPECT_FALSE(outcome.structureChangedToAll);
	EXPECT_NE(lane->fDefinition.fFlags & 0x2, 0u);

	PMessage value(FourCC('m', 'c', '!', '!'));
	value.AddPointer("track", track);
	value.AddInt32("midictrl", 0);
	value.AddFloat("value", 90);
	value.AddInt32("event", 0);
	(void)HandleTrackListMessage(&value);
	value.ReplaceInt32("event", 2);
	(void)HandleTrackListMessage(&value);
	EXPECT_EQ(lane->fEnvelope.fPoints[0].fValue, 90);
	EXPECT_EQ(editor.sentValues, (std::vector<float>{90, 90}));
	const std::vector<std::string> texts = {"Midi controller envelope mode changed",
		"Midi controller envelope mode changed", "*Midi controller parameter changed"};
	EXPECT_EQ(editor.Texts(), texts);
}

TEST_F(ListMessagesTest, AMessageOutlivingItsRowsStillTakesEffectAndLeavesTheGoneSliderAlone)
{
	FillMidiControllerList(list.get(), track);
	PMessage toEnvelope = Copy(static_cast<UIButton*>(LaneRow()->ChildAt(1)));
	toEnvelope.AddInt32("state", 1);
	// The page refreshed before the message came: its slider has been deleted.
	FillMidiControllerList(list.get(), track);
	ListMessageOutcome outcome = HandleTrackListMessage(&toEnvelope);
	EXPECT_TRUE(outcome.structureChangedToAll);
	EXPECT_EQ(lane->fDefinition.fFlags & (kParamConstant | 0x2), 0x2u);
	// The new slider is not the message's to change.
	EXPECT_TRUE(LaneRow()->ChildAt(2)->IsEnabled());

	// A lane, variation, parameter or track that no longer exists: nothing changes.
	const uint32 flags = lane->fDefinition.fFlags;
	PMessage gone(toEnvelope);
	gone.ReplaceInt32("midictrl", 5);
	(void)HandleTrackListMessage(&gone);
	Track stranger(99, nullptr, nullptr, false);
	PMessage foreign(toEnvelope);
	foreign.ReplacePointer("track", &stranger);
	foreign.ReplaceInt32("state", 0);
	(void)HandleTrackListMessage(&foreign);
	EXPECT_EQ(lane->fDefinition.fFlags, flags);
	PMessage variation(FourCC('p', 'c', '!', '!'));
	variation.AddPointer("track", track);
	variation.AddInt32("ctrl", 7);
	variation.AddInt32("cont", 0);
	variation.AddFloat("value", 1);
	variation.AddInt32("event", 2);
	EXPECT_TRUE(HandleTrackListMessage(&variation).handled);
	EXPECT_EQ(editor.Texts().size(), 1u);
}

TEST_F(ListMessagesTest, VariationCodesStoreFlagAndRecordAsTheirOwnerSays)
{
	const uint32 rerender = kParamConstant | kParamPublishTrackChange;
	Modificator* variation = NewVariation("Test",
		{{kParamKindSlider, rerender, kParamStyleTrackSwitch, 2},
			{kParamKindSlider, kParamConstant, kParamStyleTrackSwitch | kParamStyleSetConstant, 2},
			{kParamKindCheckBox, kParamConstant}, {kParamKindMenu, kParamConstant, 0, 0, "M|a|b"}});
	track->InsertEnvelope(variation, -1);
	const int32 index = track->CountEnvelopes() - 1;
	auto message = [&](uint32 what, int32 parameter) {
		PMessage m(what);
		m.AddPointer("track", track);
		m.AddInt32("ctrl", index);
		m.AddInt32("cont", parameter);
		return m;
	};

	PMessage value = message(FourCC('p', 'c', '!', '!'), 0);
	value.AddFloat("value", 7);
	value.AddInt32("event", 1);
	ListMessageOutcome outcome = HandleTrackListMessage(&value);
	EXPECT_EQ(ParameterPointValue(variation, 0, 0), 7);
	EXPECT_NE(variation->fParams[0].fFlags & kParamChangedByUser, 0u);
	EXPECT_TRUE(outcome.trackContentsChanged);

	// Back to one value sets the constant flag only where the style allows it.
	for (const int32 parameter : {0, 1}) {
		PMessage mode = message(FourCC('p', 'c', 't', 'e'), parameter);
		mode.AddInt32("state", 1);
		(void)HandleTrackListMessage(&mode);
		mode.ReplaceInt32("state", 0);
		(void)HandleTrackListMessage(&mode);
	}
	EXPECT_EQ(variation->fParams[0].fFlags & kParamConstant, 0u);
	EXPECT_NE(variation->fParams[1].fFlags & kParamConstant, 0u);

	PMessage box = message(FourCC('p', 'c', 't', 'c'), 2);
	box.AddInt32("state", 1);
	(void)HandleTrackListMessage(&box);
	EXPECT_EQ(ParameterPointValue(variation, 2, 0), 10);
	box.ReplaceInt32("state", 0);
	(void)HandleTrackListMessage(&box);
	EXPECT_EQ(ParameterPointValue(variation, 2, 0), 0);
	PMessage choice = message(FourCC('p', 'c', 't', 'm'), 3);
	choice.AddFloat("val", 1);
	EXPECT_FALSE(HandleTrackListMessage(&choice).trackContentsChanged);
	EXPECT_EQ(ParameterPointValue(variation, 3, 0), 1);

	const char* const mode = "Track controller envelope mode changed";
	const std::vector<std::string> trackTexts = {"*Track controller parameter changed", mode, mode,
		mode, mode, "Track controller changed", "Track controller changed",
		"Track controller changed"};
	EXPECT_EQ(editor.Texts(), trackTexts);

	// The phrase inspector: the same codes on its current placement's variations, its own texts.
	Phrase phrase;
	PlacedPhrase current(&phrase);
	(void)current.AddVariation(*variation, 0);
	PMessage phraseValue = message(FourCC('p', 'c', '!', '!'), 0);
	phraseValue.AddFloat("value", 3);
	phraseValue.AddInt32("event", 2);
	phraseValue.ReplaceInt32("ctrl", 0);
	PMessage phraseShow = message(FourCC('p', 'c', 'S', '!'), 0);
	phraseShow.ReplaceInt32("ctrl", 0);
	phraseShow.AddInt32("state", 1);
	PMessage phraseMode = message(FourCC('p', 'c', 't', 'e'), 1);
	phraseMode.ReplaceInt32("ctrl", 0);
	phraseMode.AddInt32("state", 1);
	EXPECT_TRUE(HandlePhraseVariationMessage(&phraseValue, &current).handled);
	EXPECT_TRUE(HandlePhraseVariationMessage(&phraseShow, &current).structureChangedToOthers);
	EXPECT_TRUE(HandlePhraseVariationMessage(&phraseMode, &current).structureChangedToAll);
	EXPECT_EQ(ParameterPointValue(current.GetVariation(0), 0, 0), 3);
	EXPECT_TRUE(HandlePhraseVariationMessage(&phraseValue, nullptr).handled);
	const std::vector<std::string> phraseTexts = {"*Phrase variation parameter changed",
		"Phrase variation envelope mode changed"};
	const std::vector<std::string> all = editor.Texts();
	EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()), phraseTexts);
}

TEST_F(ListMessagesTest, ATrackTakenOutOfTheSongIsNeitherChangedNorHeardNorRecorded)
{
	Modificator* expression = track->EnvelopeAt(0);
	ASSERT_NE(expression, nullptr);
	const float laneValue = lane->CountPoints() > 0 ? lane->fEnvelope.fPoints[0].fValue : -1;
	const float expressionValue = ParameterPointValue(expression, 0, 0);
	std::unique_ptr<Track> removed;
	{
		SongEdit edit(SongEdit::kStructure);
		removed.reset(editor.composition->RemoveTrackByID(track->ID()));
	}
	ASSERT_EQ(removed.get(), track);
	const std::vector<std::string> before = editor.Texts();

	PMessage value(FourCC('m', 'c', '!', '!'));
	value.AddPointer("track", track);
	value.AddInt32("midictrl", 0);
	value.AddFloat("value", 90);
	value.AddInt32("event", 2);
	PMessage variationValue(FourCC('p', 'c', '!', '!'));
	variationValue.AddPointer("track", track);
	variationValue.AddInt32("ctrl", 0);
	variationValue.AddInt32("cont", 0);
	variationValue.AddFloat("value", expressionValue + 1);
	variationValue.AddInt32("event", 2);
	PMessage mode(FourCC('p', 'c', 't', 'e'));
	mode.AddPointer("track", track);
	mode.AddInt32("ctrl", 0);
	mode.AddInt32("cont", 0);
	mode.AddInt32("state", 1);
	const uint32 flags = expression->fParams[0].fFlags;
	for (PMessage* message : {&value, &variationValue, &mode}) {
		const ListMessageOutcome outcome = HandleTrackListMessage(message);
		EXPECT_TRUE(outcome.handled);
		EXPECT_FALSE(outcome.structureChangedToAll || outcome.structureChangedToOthers
			|| outcome.trackContentsChanged);
	}
	EXPECT_EQ(lane->CountPoints() > 0 ? lane->fEnvelope.fPoints[0].fValue : -1, laneValue);
	EXPECT_EQ(ParameterPointValue(expression, 0, 0), expressionValue);
	EXPECT_EQ(expression->fParams[0].fFlags, flags);
	EXPECT_TRUE(editor.sentValues.empty());
	EXPECT_EQ(editor.Texts(), before);
}

TEST_F(ListMessagesTest, PhraseVariationChangesInsideAnOpenEditAreThatEditsOneVersion)
{
	Modificator* variation = NewVariation("Test", {{kParamKindSlider, kParamConstant}});
	Phrase phrase;
	PlacedPhrase current(&phrase);
	(void)current.AddVariation(*variation, 0);
	delete variation;
	PMessage value(FourCC('p', 'c', '!', '!'));
	value.AddInt32("ctrl", 0);
	value.AddInt32("cont", 0);
	value.AddFloat("value", 4);
	value.AddInt32("event", 1);
	PMessage mode(FourCC('p', 'c', 't', 'e'));
	mode.AddInt32("ctrl", 0);
	mode.AddInt32("cont", 0);
	mode.AddInt32("state", 1);
	const size_t before = editor.Texts().size();
	{
		SongEdit outer;
		ASSERT_TRUE(outer.IsOpen());
		(void)HandlePhraseVariationMessage(&value, &current);
		(void)HandlePhraseVariationMessage(&mode, &current);
		// Nothing is stored while the caller's edit is open.
		EXPECT_EQ(editor.Texts().size(), before);
	}
	EXPECT_EQ(ParameterPointValue(current.GetVariation(0), 0, 0), 4);
	const std::vector<std::string> texts = editor.Texts();
	// The outer edit keeps the first text handed to it.
	ASSERT_EQ(texts.size(), before + 1);
	EXPECT_EQ(texts.back(), "*Phrase variation parameter changed");
}

class ListRebuildDragTest : public ControllerTest {
protected:
	TestEditor editor;
	TestInspector inspector;
};

TEST_F(ListRebuildDragTest, ASliderDragsOnWhileEachOfItsMessagesRebuildsTheList)
{
	Track* track = editor.composition->AddTrack(nullptr);
	ASSERT_STREQ(track->EnvelopeAt(0)->GetName(), "Expression");
	auto* list = new UIList(PRect(0, 0, 300, 400), "variations", 0, nullptr);
	list->SetTarget(&inspector);
	// As the track inspector does: every message changes the model and the page is filled again.
	int32 refills = 0;
	inspector.handler = [&](PMessage* message) {
		if (HandleTrackListMessage(message).handled) {
			FillTrackVariationList(list, track);
			refills++;
		}
	};
	FillTrackVariationList(list, track);
	Attach(list, PRect(10, 10, 310, 410));
	Headless().Idle();
	ASSERT_TRUE(Window()->LockHierarchy());
	list->Relayout(true);
	Window()->UnlockHierarchy();
	Headless().Idle();
	// "Expression": its first slider, 0 to 100.
	auto* slider = FindFirst<UISliderControl>(PanelOf(list->ItemAt(1)));
	ASSERT_NE(slider, nullptr);
	const PRect bar = slider->Frame();
	ASSERT_TRUE(bar.IsValid());
	auto at = [&](float percent) {
		return PPoint(bar.left + 1 + (bar.Width() - 2) * percent / 100, bar.top + 10);
	};

	Press(at(20));
	ASSERT_TRUE(WaitUntil([&] { return inspector.Count() >= 1; }));
	// The slider's panel is out of the list now but kept: its drag goes on.
	EXPECT_EQ(CountRetiredElements(Window()), 1);
	Hold(at(40));
	ASSERT_TRUE(WaitUntil([&] { return inspector.Count() >= 2; }));
	Hold(at(60));
	ASSERT_TRUE(WaitUntil([&] { return inspector.Count() >= 3; }));
	Release(at(60));
	// The slider itself may be gone by now: a rebuild after its press deletes it.
	ASSERT_TRUE(WaitUntil([&] {
		return inspector.Count() >= 4
			&& inspector.At(inspector.Count() - 1)->GetInt32("event") == kSliderCommit;
	}));

	// No message was lost: the press, the moves and the release, each stored in turn.
	EXPECT_EQ(inspector.At(0)->GetInt32("event"), kSliderPress);
	EXPECT_EQ(inspector.At(inspector.Count() - 1)->GetInt32("event"), kSliderCommit);
	EXPECT_EQ(ParameterPointValue(track->EnvelopeAt(0), 0, 0),
		inspector.At(inspector.Count() - 1)->GetFloat("value"));
	EXPECT_NEAR(ParameterPointValue(track->EnvelopeAt(0), 0, 0), 60, 1);
	EXPECT_EQ(refills, inspector.Count());

	// A rebuild once the press has ended deletes what the drag kept alive (the press may still be
	// taking its window's lock back when the first one runs).
	std::pair<UIList*, Track*> page(list, track);
	PMessage refill(FourCC('r', 'f', 'i', 'l'));
	refill.SetCallback(
		[](void* cookie, PMessage*) {
			auto* self = static_cast<std::pair<UIList*, Track*>*>(cookie);
			FillTrackVariationList(self->first, self->second);
			return true;
		},
		&page);
	EXPECT_TRUE(WaitUntil([&] {
		PMessage reply;
		return Window()->PostMessage(&refill, nullptr, &reply) == P_OK
			&& CountRetiredElements(Window()) == 0;
	}));
}
