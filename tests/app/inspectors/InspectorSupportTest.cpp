// The automatic transposition of selected phrases: time order, the line of highest keys between
// the first and the last, and no line when both start at one tick.
#include "app/inspectors/InspectorSupport.h"

#include <vector>

#include <gtest/gtest.h>

#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PList.h"
#include "music/Chord.h"
#include "music/Scale.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

#include "InspectorTestSupport.h"

namespace {

constexpr int32 kBeat = 256;
constexpr int32 kPhraseMode = 2;

class AutoTransposeTest : public testing::Test {
protected:
	void SetUp() override
	{
		composition.SetStructureLock(composition.RenderLocker());
		PAutoLocker structure(composition.RenderLocker());
		// C major: the trials resolve against a chord and a scale.
		StructureUnit* root = composition.RootUnit();
		root->fScale = Scale("Major", 0, nullptr);
		const int16 triad[] = {0, 4, 7};
		root->fChord.Set("Major", 3, triad, 0, -1, false);
		StructureUnit* line = new StructureUnit;
		line->SetName("Line1");
		composition.RootUnit()->AppendChild(line);
		StructureUnit* fragment = new StructureUnit;
		fragment->SetName("A");
		fragment->fLength = 64 * kBeat;
		line->AppendChild(fragment);
		composition.InvalidateStructure();
		composition.UpdateStructure();
		track = composition.AddTrack(nullptr);
	}

	// A phrase of two absolute notes whose higher one is top, placed at tick.
	PlacedPhrase* Place(int32 tick, int32 top, int32 length = kBeat)
	{
		Phrase phrase;
		phrase.SetLength(length);
		for (int32 key : {top - 7, top}) {
			PhraseEvent event;
			event.fLength = kBeat / 2;
			event.fFlags = kEventAbsoluteForm;
			event.fIndex = (int8)key;
			event.fKey = (int16)key;
			event.fLevel = 1.0f;
			phrase.AddEvent(event);
		}
		PlacedPhrase* placement = new PlacedPhrase(&phrase);
		EXPECT_NE(track->AddPhrase(placement, tick), 0);
		return placement;
	}

	void Render() { track->Render(0, 64 * kBeat, nullptr); }
	int32 Top(PlacedPhrase* placement) { return placement->GetRendered()->GetHighestKey(); }

	inspectortest::Generators generators;
	Composition composition;
	Track* track = nullptr;
};

TEST_F(AutoTransposeTest, TheMiddlePhrasesFollowTheLineInTimeOrder)
{
	PlacedPhrase* last = Place(3072, 72);
	PlacedPhrase* first = Place(0, 60);
	PlacedPhrase* second = Place(1024, 48);
	PlacedPhrase* third = Place(2048, 84);
	Render();
	// Chosen in the order of clicking, not of time.
	PList selected;
	for (PlacedPhrase* placement : {third, last, second, first})
		selected.AddItem(placement);
	AutoTransposeSelectedPhrases(&selected, kPhraseMode);
	ASSERT_EQ(selected.CountItems(), 4);
	EXPECT_EQ(selected.ItemAt(0), first);
	EXPECT_EQ(selected.ItemAt(3), last);
	Render();
	EXPECT_EQ(Top(first), 60);
	EXPECT_EQ(Top(last), 72);
	EXPECT_EQ(first->GetTranspose(), 0);
	EXPECT_EQ(last->GetTranspose(), 0);
	// 60 to 72 over twelve beats: 64 at the fourth beat, 68 at the eighth.
	EXPECT_EQ(Top(second), 64);
	EXPECT_EQ(Top(third), 68);
}

TEST_F(AutoTransposeTest, EqualPositionsSortShorterFirstAndOneTickGivesNoLine)
{
	PlacedPhrase* longer = Place(0, 60, 4 * kBeat);
	PlacedPhrase* shorter = Place(0, 64, kBeat);
	PlacedPhrase* other = Place(0, 50, 2 * kBeat);
	Render();
	PList selected;
	for (PlacedPhrase* placement : {longer, shorter, other})
		selected.AddItem(placement);
	AutoTransposeSelectedPhrases(&selected, kPhraseMode);
	EXPECT_EQ(selected.ItemAt(0), shorter);
	EXPECT_EQ(selected.ItemAt(1), other);
	EXPECT_EQ(selected.ItemAt(2), longer);
	// All three start at one tick: no line to follow, nothing divided by zero.
	EXPECT_EQ(other->GetTranspose(), 0);

	// Two phrases are only sorted.
	PList two;
	two.AddItem(longer);
	two.AddItem(shorter);
	AutoTransposeSelectedPhrases(&two, kPhraseMode);
	EXPECT_EQ(two.ItemAt(0), shorter);
}

}  // namespace
