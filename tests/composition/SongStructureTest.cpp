// The song structure: dirty flags, lengths and layout, lookups by tick and collections.
#include "composition/SongStructure.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PLocker.h"
#include "music/Chord.h"

#include "StructureTestSupport.h"

using namespace structuretest;

// The build counter shows when UpdateStructure really works: 1 for the new structure, still 1 when
// nothing is dirty, then 2 after the tempo map is invalidated.
TEST(SongStructureBasics, NewStructureHasANamedRootAndDirtyFlags)
{
	RecordingStructure structure;
	StructureUnit* root = structure.RootUnit();
	EXPECT_STREQ(root->Name(), "Composition");
	EXPECT_EQ(root->Owner(), &structure);
	EXPECT_EQ(root->fChordNaming, 0);
	EXPECT_EQ(root->fVoiceLeadingMode, 0);
	EXPECT_TRUE(structure.IsTempoMapDirty());
	structure.UpdateStructure();
	EXPECT_EQ(structure.tempoMapBuilds, 1);
	EXPECT_FALSE(structure.IsTempoMapDirty());
	structure.UpdateStructure();
	EXPECT_EQ(structure.tempoMapBuilds, 1);
	structure.InvalidateTempoMap();
	structure.UpdateStructure();
	EXPECT_EQ(structure.tempoMapBuilds, 2);
	// A changed layout makes the tempo map dirty as well, so one update brings the third build.
	structure.InvalidateLayout();
	structure.UpdateStructure();
	EXPECT_EQ(structure.tempoMapBuilds, 3);
}

TEST(SongStructureBasics, InvalidationReachesTheTracksAndDropsTheCache)
{
	RecordingStructure structure;
	AddVerse(structure.RootUnit(), "Verse1", {{1024}});
	// The lookup fills the cache; without it the null expected after the invalidation would prove
	// nothing.
	ASSERT_NE(structure.UnitAt(10), nullptr);
	EXPECT_NE(structure.CachedUnit(), nullptr);
	// Ranges recorded while the verse was built are dropped, so the size checked below counts the
	// next call alone.
	structure.invalidatedRanges.clear();
	structure.InvalidateStructure();
	EXPECT_EQ(structure.CachedUnit(), nullptr);
	ASSERT_EQ(structure.invalidatedRanges.size(), 1u);
	EXPECT_EQ(structure.invalidatedRanges[0], std::make_pair(0, kSongEndTick));
	structure.InvalidateRange(256, 512);
	EXPECT_EQ(structure.invalidatedRanges.back(), std::make_pair(256, 512));
	// InvalidateStructure emptied the cache, so it is filled again before InvalidateLayout is
	// tried.
	structure.UnitAt(10);
	structure.InvalidateLayout();
	EXPECT_EQ(structure.CachedUnit(), nullptr);
}

TEST(SongStructureBasics, ChangesUnderAStructureLockNeedItHeld)
{
	PLocker lock("renderlock");
	RecordingStructure structure;
	structure.SetStructureLock(&lock);
	EXPECT_EQ(structure.StructureLock(), &lock);
	AddVerse(structure.RootUnit(), "Verse1", {{1024, 512}});
	{
		PAutoLocker locker(&lock);
		ASSERT_TRUE(locker.IsLocked());
		structure.InvalidateStructure();
		// This lookup lays out the dirty tree while the lock is held. The lookup after the block
		// then finds nothing to update and passes without the lock.
		ASSERT_NE(structure.UnitAt(10), nullptr);
	}
	// An up-to-date tree can be looked up without it.
	EXPECT_NE(structure.UnitAt(1100), nullptr);
	// In a debug build the statement runs and dies in a child process, so the tree of this process
	// stays up to date and the UnitAt in the next statement does not itself need the lock. With
	// NDEBUG the statement simply runs here.
	EXPECT_DEBUG_DEATH(structure.InvalidateLayout(), "IsLockedByCurrentThread");
	EXPECT_DEBUG_DEATH(structure.RemoveUnit(structure.UnitAt(10)), "IsLockedByCurrentThread");
}

TEST(SongStructureLayout, StartsLengthsAndDefaultNames)
{
	RecordingStructure structure;
	StructureUnit* root = structure.RootUnit();
	StructureUnit* verse = AddVerse(root, "", {{1024, 512}, {256}});
	// Names are cleared on the line and its second fragment, while the first fragment keeps its A.
	// The update must fill in the empty ones and leave the given one alone.
	verse->ChildAt(0)->SetName("");
	verse->ChildAt(0)->ChildAt(1)->SetName("");
	AddVerse(root, "", {{768}});
	structure.UpdateStructure();
	// Spans read name, start and length in beats of 256 ticks. Verse1 holds 1024 + 512 + 256 =
	// 1792 ticks, 7 beats, so Verse2 starts at beat 7.
	EXPECT_EQ(ChildSpans(root), "Verse1:0:7 Verse2:7:3");
	EXPECT_EQ(ChildSpans(verse), "Line1:0:6 Line2:6:1");
	// The default name of a fragment is its line's name and a letter for its place, so the second
	// one becomes Line1B.
	EXPECT_EQ(ChildSpans(verse->ChildAt(0)), "A:0:4 Line1B:4:2");
	EXPECT_EQ(root->fLength, 10 * kBeat);
	EXPECT_EQ(structure.SongEnd(), 10 * kBeat);
}

TEST(SongStructureLayout, LayoutToBeatsPadsOnlyWhereNeeded)
{
	RecordingStructure structure;
	StructureUnit* root = structure.RootUnit();
	StructureUnit* verse = AddVerse(root, "Verse1", {{1024}, {1024}, {768}});
	StructureUnit* even = AddVerse(root, "Verse2", {{1000, 24}});
	StructureUnit* odd = AddVerse(root, "Verse3", {{1000}});
	// An ordinary update does not round: the verse of 1000 ticks keeps its length until
	// LayoutUnitsToBeats is called.
	structure.UpdateStructure();
	EXPECT_EQ(odd->fLength, 1000);

	structure.LayoutUnitsToBeats();
	// 1024 + 1024 + 768 = 2816 is 11 whole beats, so nothing is added; the rounding is to beats
	// and not to groups of four.
	EXPECT_EQ(verse->fLength, 2816);
	// The second fragment starts off the beat at 1000, but the line ends at 1024, so its 24 ticks
	// are left as they are.
	EXPECT_EQ(even->fLength, 1024);
	EXPECT_EQ(even->ChildAt(0)->ChildAt(1)->fLength, 24);
	EXPECT_EQ(odd->fLength, 1024);
	// The 24 missing ticks go into the fragment itself, so that the lengths of line and verse
	// still equal the sum of their children.
	EXPECT_EQ(odd->ChildAt(0)->ChildAt(0)->fLength, 1024);
	EXPECT_EQ(root->fLength, 2816 + 1024 + 1024);
}

TEST(SongStructureLayout, EmptyUnitsDisappearAndUnresolvedReferencesCount4096)
{
	RecordingStructure structure;
	StructureUnit* root = structure.RootUnit();
	StructureUnit* verse = AddVerse(root, "Verse1", {{1024, 0}});
	AddUnit(root, "./Nowhere");
	AddVerse(root, "Empty", {{}});
	// Computing the lengths also removes the fragment of length 0 and the verse without content.
	// The reference without a target stays and counts 4096 ticks, the 16 beats seen in the spans
	// below.
	EXPECT_EQ(structure.ComputeUnitLengths(), 1024 + 4096);
	EXPECT_EQ(ChildNames(root), "Verse1 ./Nowhere");
	EXPECT_EQ(ChildNames(verse->ChildAt(0)), "A");
	// The call before settled lengths; the starts come from this one.
	structure.LayoutUnits();
	EXPECT_EQ(ChildSpans(root), "Verse1:0:4 ./Nowhere:4:16");

	// The reference to a verse not laid out yet counts what the verse holds.
	RecordingStructure fresh;
	AddVerse(fresh.RootUnit(), "Verse1", {{512}});
	AddUnit(fresh.RootUnit(), "./Verse1");
	fresh.UpdateStructure();
	EXPECT_EQ(ChildSpans(fresh.RootUnit()), "Verse1:0:2 ./Verse1:2:2");
}

TEST(SongStructureLookup, UnitAtDepthsClampingAndCache)
{
	RecordingStructure structure;
	StructureUnit* root = structure.RootUnit();
	StructureUnit* verse1 = AddVerse(root, "Verse1", {{1024, 1024}});
	StructureUnit* verse2 = AddVerse(root, "Verse2", {{1024}});
	StructureUnit* b = verse1->ChildAt(0)->ChildAt(1);

	// A unit holds its first tick but not its end: 1024 belongs to B, 2047 is the last tick of the
	// line, 2048 opens Verse2, and 3072, the song's end, has no unit.
	EXPECT_EQ(structure.UnitAt(1024), b);
	EXPECT_EQ(structure.CachedUnit(), b);
	EXPECT_EQ(structure.UnitAt(2047, kUnitDepthLine), verse1->ChildAt(0));
	EXPECT_EQ(structure.UnitAt(2048, kUnitDepthVerse), verse2);
	EXPECT_EQ(structure.UnitAt(0, 0), root);
	EXPECT_EQ(structure.UnitAt(3072), nullptr);
	EXPECT_EQ(structure.UnitAt(-1), nullptr);
	// A lookup that finds nothing also empties the cache, so the fragment found earlier is not
	// handed out again.
	EXPECT_EQ(structure.CachedUnit(), nullptr);
	EXPECT_EQ(structure.UnitAtClamped(100000), verse2->ChildAt(0)->ChildAt(0));
	EXPECT_EQ(structure.UnitAtClamped(-50), verse1->ChildAt(0)->ChildAt(0));

	// Without an update the lookup sees the layout as it stands.
	AddVerse(root, "Verse3", {{1024}});
	structure.InvalidateStructure();
	// The old layout still ends at 3072, so the new verse is not seen there until UnitAt updates
	// first.
	EXPECT_EQ(structure.UnitAtNoUpdate(3072), nullptr);
	EXPECT_NE(structure.UnitAt(3072), nullptr);

	// A search of one subtree.
	StructureUnit* line = verse2->ChildAt(0);
	// The depth -1 asks for the deepest unit. The line covers 2048 to 3071, so tick 10 has no
	// answer in it although the song has a unit there.
	EXPECT_EQ(FindUnitAt(2048, line, -1), line->ChildAt(0));
	EXPECT_EQ(FindUnitAt(10, line, -1), nullptr);
}

TEST(SongStructureCollect, LeavesResolvedLeavesAndOccurrences)
{
	RecordingStructure structure;
	StructureUnit* root = structure.RootUnit();
	StructureUnit* verse1 = AddVerse(root, "Verse1", {{512, 512}});
	AddVerse(root, "Verse2", {{256}});
	// The repetition is placed directly after its original, which moves Verse2 to index 2.
	StructureUnit* repeat = verse1->Duplicate();
	StructureUnit* a = verse1->ChildAt(0)->ChildAt(0);
	StructureUnit* b = verse1->ChildAt(0)->ChildAt(1);

	PList leaves;
	structure.CollectLeafUnits(&leaves);
	// The two fragments of Verse1 and the one of Verse2 count; the units inside the repetition do
	// not.
	ASSERT_EQ(leaves.CountItems(), 3);
	EXPECT_EQ(leaves.ItemAt(0), a);
	EXPECT_EQ(leaves.ItemAt(1), b);

	PList resolved;
	structure.CollectResolvedLeafUnits(&resolved, true);
	// With repetitions followed the list is A, B, A, B and the fragment of Verse2, and the
	// repeated entries are the original units themselves.
	ASSERT_EQ(resolved.CountItems(), 5);
	EXPECT_EQ(resolved.ItemAt(2), a);
	EXPECT_EQ(resolved.ItemAt(3), b);
	PList realOnly;
	structure.CollectResolvedLeafUnits(&realOnly, false);
	EXPECT_EQ(realOnly.CountItems(), 3);

	PList occurrences;
	structure.CollectOccurrences(verse1, &occurrences);
	ASSERT_EQ(occurrences.CountItems(), 2);
	EXPECT_EQ(occurrences.ItemAt(0), verse1);
	EXPECT_EQ(occurrences.ItemAt(1), repeat);
	PList fragmentOccurrences;
	structure.CollectOccurrences(b, &fragmentOccurrences);
	ASSERT_EQ(fragmentOccurrences.CountItems(), 2);
	// Unlike the resolved list, occurrences name the unit in the repetition, with a start of its
	// own: the repetition begins at 1024 and B lies 512 ticks into it.
	StructureUnit* mirrored = (StructureUnit*)fragmentOccurrences.ItemAt(1);
	EXPECT_EQ(mirrored->Resolve(), b);
	EXPECT_EQ(mirrored->fStart, 1024 + 512);

	EXPECT_EQ(structure.FindUnitByName("Verse2"), root->ChildAt(2));
	EXPECT_EQ(structure.FindUnitByName("Chorus"), nullptr);
}

TEST(SongStructureCollect, ReferenceToItsOwnAncestorDoesNotRecurseForever)
{
	RecordingStructure structure;
	StructureUnit* verse = AddVerse(structure.RootUnit(), "Verse1", {{512}});
	// The reference lies inside the very verse it names, so following it leads back to itself. The
	// checks ask that the calls return with something, without fixing how many units they find.
	AddUnit(verse, "../Verse1");
	structure.UpdateStructure();
	PList resolved;
	structure.CollectResolvedLeafUnits(&resolved, true);
	EXPECT_GT(resolved.CountItems(), 0);
	EXPECT_NE(structure.UnitAt(0), nullptr);
}

TEST(SongStructureCollect, DistinctChords)
{
	RecordingStructure structure;
	StructureUnit* verse = AddVerse(structure.RootUnit(), "Verse1", {{256, 256, 256, 256}});
	StructureUnit* line = verse->ChildAt(0);
	line->ChildAt(0)->fChord.SetFromNoteList("Major", 0, 4, 7);
	line->ChildAt(1)->fChord.SetFromNoteList("Minor", 0, 3, 7);
	line->ChildAt(2)->fChord.SetFromNoteList("Major", 0, 4, 7);
	PList chords;
	structure.CollectDistinctChords(&chords);
	// Four fragments give two entries: the second Major repeats the first and the last fragment
	// has no chord. The order is that of first appearance.
	ASSERT_EQ(chords.CountItems(), 2);
	EXPECT_STREQ(((Chord*)chords.ItemAt(0))->GetName(), "Major");
	EXPECT_STREQ(((Chord*)chords.ItemAt(1))->GetName(), "Minor");
	// The collected chords belong to the caller, who must delete them.
	for (int32 i = 0; i < chords.CountItems(); i++)
		delete (Chord*)chords.ItemAt(i);
}

TEST(SongStructureBasics, ExchangeRootUnitsMovesOwnership)
{
	RecordingStructure first;
	RecordingStructure second;
	AddVerse(first.RootUnit(), "Verse1", {{512}});
	StructureUnit* oldRoot = first.RootUnit();
	first.ExchangeRootUnits(&second);
	EXPECT_EQ(second.RootUnit(), oldRoot);
	// The new owner has to reach down to the fragments, not just the root.
	EXPECT_EQ(oldRoot->ChildAt(0)->ChildAt(0)->Owner(), &second);
	EXPECT_EQ(first.RootUnit()->Owner(), &first);
	EXPECT_NE(second.UnitAt(0), nullptr);
	// The first structure now has the other's empty root, which holds no tick.
	EXPECT_EQ(first.UnitAt(0), nullptr);
}

namespace {

// The unit at a tick by asking every child, the last that holds it winning.
StructureUnit* UnitByWalking(int32 tick, StructureUnit* unit, int32 depth)
{
	// The end is exclusive, so a unit of length 0 holds no tick.
	if (unit == nullptr || tick < unit->fStart || tick >= unit->fStart + unit->fLength)
		return nullptr;
	// A negative depth switches the depth test off. A unit without children answers even when the
	// depth asked for lies below it.
	if ((depth >= 0 && unit->fDepth == depth) || unit->CountChildren() == 0)
		return unit;
	StructureUnit* found = nullptr;
	for (int32 i = 0; i < unit->CountChildren(); i++) {
		StructureUnit* answer = UnitByWalking(tick, unit->ChildAt(i), depth);
		if (answer != nullptr)
			found = answer;
	}
	// A tick inside the unit that no child holds is answered with the unit itself.
	return found != nullptr ? found : unit;
}

}  // namespace

TEST(SongStructureLayout, UnitAtFindsWhatAskingEveryChildFinds)
{
	// Lines of many fragments, some of no length, so that the children are searched.
	RecordingStructure structure;
	StructureUnit* root = structure.RootUnit();
	std::vector<int32> lengths;
	// Lengths run from 64 to 320 ticks, with 0 at i = 3, 10, 17, 24, 31 and 38.
	for (int32 i = 0; i < 40; i++)
		lengths.push_back(i % 7 == 3 ? 0 : 64 * (1 + i % 5));
	for (int32 v = 0; v < 12; v++)
		AddVerse(root, "", {lengths, {256, 0, 512}});
	structure.UpdateStructure();
	ASSERT_GT(root->CountChildren(), 8);
	for (int32 depth : {-1, 1, 2, 3}) {
		// All lengths are multiples of 64, so steps of 16 touch each start and the ticks just
		// before it. The range begins before the song and goes past its end, where both searches
		// must answer null.
		for (int32 tick = -16; tick < root->fLength + 16; tick += 16)
			ASSERT_EQ(structure.UnitAt(tick, depth), UnitByWalking(tick, root, depth)) << tick;
	}
}

TEST(SongStructureLayout, LengthsTooLongForTheirWidthStayBounded)
{
	RecordingStructure structure;
	StructureUnit* root = structure.RootUnit();
	// Fragments and repetitions that together pass what 32 bits hold.
	StructureUnit* verse = AddVerse(root, "Verse1", {{1 << 30, 1 << 30}, {1 << 30}});
	// The verse alone is 3 * 2^30 = 3221225472 ticks, more than the 2147483647 a signed 32-bit
	// value holds, and four repetitions multiply that.
	for (int32 i = 0; i < 4; i++)
		AddUnit(root, "./Verse1");
	(void)verse;
	structure.InvalidateStructure();
	structure.UpdateStructure();
	// No exact length is expected, just a positive one: a sum that wrapped round could come out
	// negative.
	EXPECT_GT(structure.SongLength(), 0);
	// Rounding up to a beat adds to lengths that are already at their bound, so it is checked
	// separately.
	structure.LayoutUnitsToBeats(nullptr);
	EXPECT_GT(root->fLength, 0);
	// Starts are running sums of the lengths before them and could wrap even where each single
	// length fits.
	for (int32 i = 0; i < root->CountChildren(); i++)
		EXPECT_GE(root->ChildAt(i)->fStart, 0) << i;
}
