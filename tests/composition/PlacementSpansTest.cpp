// The spans a track keeps of its placements: after every kind of edit they equal spans made anew
// from the placements, and the lookups and the render that use them answer as a walk of the
// whole list does.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "phrases/TrackMagnet.h"

#include "PlacementTestSupport.h"

using namespace placementtest;

namespace {

constexpr int32 kBar = 1024;

// Eight bars in one line; a placement of a bar on each of the first six, each with a note of
// key 60 and one of its own key, and the spans made from them.
struct Song {
	Song()
	{
		AddVerse(document.structure.RootUnit(), "Verse1",
			{{kBar, kBar, kBar, kBar, kBar, kBar, kBar, kBar}});
		document.structure.UpdateStructure();
		track = document.AddTrack();
		for (int32 bar = 0; bar < 6; bar++) {
			PlacedPhrase* placement = MakePlacement("Bar", kBar, {{0, 256}, {512, 256}});
			PhraseEvent& note = placement->GetPhrase()->Events()[1];
			note.fKey = (int16)(50 + 3 * bar);
			note.fIndex = (int8)note.fKey;
			EXPECT_NE(0, track->AddPhrase(placement, bar * kBar));
		}
		(void)track->PhraseAtTick(0);
		EXPECT_TRUE(track->ArePlacementSpansKept());
	}

	FakeDocument document;
	Track* track = nullptr;
};

// The first placement in list order across the tick, as a walk of the list finds it.
PlacedPhrase* WalkedPhraseAt(const Track* track, int32 tick)
{
	for (int32 i = 0; i < track->CountPhrases(); i++) {
		PlacedPhrase* placement = track->PhraseAt(i);
		if (placement->GetPosition() <= tick
			&& tick < placement->GetPosition() + placement->GetEffectiveLength())
			return placement;
	}
	return nullptr;
}

// The keys of the rendered copies across windows that start and end inside placements, before
// and after them, hold none, and merge into a range already holding keys: as a walk of the list
// merges them one at a time.
void ExpectRenderedKeysAsAWalk(Track* track)
{
	const std::pair<int32, int32> windows[] = {{0, kTrackRangeEnd}, {kBar + 100, 3 * kBar},
		{2 * kBar, 2 * kBar}, {-kBar, 0}, {3 * kBar + 512, 9 * kBar}, {kBar, kBar + 1},
		{5 * kBar, 6 * kBar}, {6 * kBar + 512, 9 * kBar}};
	for (const auto& [from, to] : windows) {
		for (const int16 start : {kNoKeyRecorded, (int16)58}) {
			int16 walkedLowest = start;
			int16 walkedHighest = start;
			for (int32 i = 0; i < track->CountPhrases(); i++) {
				PlacedPhrase* placement = track->PhraseAt(i);
				const int32 position = placement->GetPosition();
				if (position < to && position + placement->GetEffectiveLength() > from) {
					placement->ExtendKeyRangeOf(*placement->GetRendered(), &walkedLowest,
						&walkedHighest);
				}
			}
			int16 lowest = start;
			int16 highest = start;
			// A list out of order leaves the spans unable to tell: the caller walks it then.
			if (!track->ExtendRenderedKeyRange(from, to, &lowest, &highest))
				return;
			EXPECT_EQ(walkedLowest, lowest) << from << " to " << to << " from " << start;
			EXPECT_EQ(walkedHighest, highest) << from << " to " << to << " from " << start;
		}
	}
}

struct Edit {
	const char* name;
	std::function<void(Track*)> apply;
	// The edit keeps the spans up itself, without making them anew.
	bool keepsSpans;
};

const Edit kEdits[] = {
	{"add in a gap", [](Track* t) { (void)Place(t, "New", 512, 6 * kBar + 256); }, true},
	{"add over others", [](Track* t) { (void)Place(t, "Long", 3 * kBar, kBar + 128); }, true},
	// A damaged length: the placement ends before it starts, before the window that starts
	// at its position.
	{"add one that ends before it starts",
		[](Track* t) { (void)Place(t, "Backward", -512, 7 * kBar); }, true},
	{"remove", [](Track* t) { (void)t->RemovePhrase(t->PhraseAt(2), true, true); }, true},
	{"notes edited, the phrase longer",
		[](Track* t) {
			PlacedPhrase* placement = t->PhraseAt(1);
			placement->GetPhrase()->SetLength(3 * kBar);
			t->Invalidate(kBar, 2 * kBar);
		},
		true},
	{"move, the track told",
		[](Track* t) {
			t->PhraseAt(1)->SetPosition(6 * kBar + 512);
			t->RequestSortAndValidate(true);
		},
		false},
	{"move, the track not told", [](Track* t) { t->PhraseAt(4)->SetPosition(7 * kBar); }, false},
	{"resize", [](Track* t) { t->PhraseAt(0)->SetCustomLength(2 * kBar + 100); }, false},
	{"split", [](Track* t) { (void)t->SplitPhrase(t->PhraseAt(3), 3 * kBar + 512); }, false},
	{"glue",
		[](Track* t) {
			PList pair;
			pair.AddItem(t->PhraseAt(2));
			pair.AddItem(t->PhraseAt(3));
			t->GluePhrases(&pair);
		},
		false},
	{"made a repeat of another",
		[](Track* t) { (void)t->PhraseAt(4)->SetLinkedOriginal(t->PhraseAt(0), kLinkRepeat); },
		false},
	{"a magnet over its neighbours",
		[](Track* t) { t->PhraseAt(2)->SetMagnetMode(kMagnetAverageHeight); }, false},
	{"shift after a tick", [](Track* t) { t->ShiftPhrasesAfter(2 * kBar, 512); }, false},
	{"delete a time range", [](Track* t) { t->DeleteTimeRange(kBar, kBar); }, false},
	{"remove a range", [](Track* t) { t->RemovePhrasesInRange(2 * kBar, 4 * kBar); }, false},
	{"read back as a file does",
		[](Track* t) {
			PList kept;
			for (int32 i = t->CountPhrases() - 1; i >= 0; i--)
				kept.AddItem(t->PhraseAt(i));
			t->DetachAllPhrases();
			for (int32 i = 0; i < kept.CountItems(); i++)
				(void)t->AppendPhrase(static_cast<PlacedPhrase*>(kept.ItemAt(i)));
			t->RequestSortAndValidate(true);
		},
		false},
	{"rendered", [](Track* t) { t->Render(0, kTrackRangeEnd, nullptr); }, true},
};

}  // namespace

TEST(PlacementSpansTest, EveryEditLeavesTheSpansEqualToSpansMadeAnew)
{
	for (const Edit& edit : kEdits) {
		SCOPED_TRACE(edit.name);
		Song song;
		Track* track = song.track;
		edit.apply(track);
		EXPECT_TRUE(track->ArePlacementSpansExact());
		if (edit.keepsSpans) {
			EXPECT_TRUE(track->ArePlacementSpansKept());
		}
		// The lookups that search them find what a walk finds.
		for (int32 tick = -128; tick < 9 * kBar; tick += 128)
			EXPECT_EQ(WalkedPhraseAt(track, tick), track->PhraseAtTick(tick)) << "at " << tick;
		for (int32 i = 0; i < track->CountPhrases(); i++)
			EXPECT_TRUE(track->HasPhrase(track->PhraseAt(i)));

		// A render after the edit: the track's keys are those of every placement, rendered (a
		// render of a clean track records none).
		bool dirty = track->IsDirty();
		track->Render(0, kTrackRangeEnd, nullptr);
		EXPECT_TRUE(track->ArePlacementSpansExact());
		ExpectRenderedKeysAsAWalk(track);
		if (!dirty)
			continue;
		int16 lowest = kNoKeyRecorded;
		int16 highest = kNoKeyRecorded;
		for (int32 i = 0; i < track->CountPhrases(); i++) {
			const PlacedPhrase* placement = track->PhraseAt(i);
			if (placement->GetLowestKey() <= placement->GetHighestKey())
				placement->ExtendKeyRange(&lowest, &highest);
		}
		EXPECT_EQ(lowest, track->LowestRenderedKey());
		EXPECT_EQ(highest, track->HighestRenderedKey());
	}
}

TEST(PlacementSpansTest, ARenderOfAnEditTakesTheKeysOfThePlacementsItLeftAlone)
{
	Song song;
	Track* track = song.track;
	track->Render(0, kTrackRangeEnd, nullptr);
	ASSERT_EQ(50, track->LowestRenderedKey());
	ASSERT_EQ(65, track->HighestRenderedKey());
	// One bar edited to a key above all: only it is regenerated, the others give their keys
	// from the spans.
	PlacedPhrase* edited = track->PhraseAt(2);
	edited->GetPhrase()->Events()[1].fKey = 80;
	edited->GetPhrase()->Events()[1].fIndex = 80;
	track->Invalidate(2 * kBar, 3 * kBar - 1);
	track->Render(0, kTrackRangeEnd, nullptr);
	EXPECT_EQ(50, track->LowestRenderedKey());
	EXPECT_EQ(80, track->HighestRenderedKey());
	EXPECT_TRUE(track->ArePlacementSpansKept());
	EXPECT_TRUE(track->ArePlacementSpansExact());

	// The lowest bar goes: the range no longer holds its key.
	(void)track->RemovePhrase(track->PhraseAt(0), true, true);
	track->Render(0, kTrackRangeEnd, nullptr);
	EXPECT_EQ(53, track->LowestRenderedKey());
	EXPECT_EQ(80, track->HighestRenderedKey());
}
