// The note description texts and the overlap lanes of notes of overlapping phrases.
#include <string>

#include <gtest/gtest.h>

#include "composition/Track.h"
#include "music/NoteNames.h"

#include "PhraseEditorTestSupport.h"

namespace {

std::string Describe(uint32 flags, int32 index, int32 offset, int16 key = 0)
{
	PhraseEvent note;
	note.fFlags = flags;
	note.fIndex = (int8)index;
	note.fOffset = (int8)offset;
	note.fKey = key;
	char text[PhraseEditorElement::kTextSize] = "untouched";
	PhraseEditorElement::DescribeNote(note, text, sizeof(text));
	return text;
}

uint8 LaneOf(PlacedPhrase* placement, int32 note, int32 set = 0)
{
	return placement->GetRendered()->Events()[note].fEditorMarks[set];
}

}  // namespace

TEST(PhraseEditorNoteTextTest, KindsAndOffsets)
{
	const struct {
		uint32 flags;
		int32 index, offset;
		const char* text;
	} cases[] = {
		{kEventChordForm, 2, 0, "Ch(2)"},
		{kEventChordForm | kEventOffsetSemitones, 2, -1, "Ch(2)-1"},
		{kEventScaleForm, 0, 0, "I"},
		{kEventScaleForm, 11, 0, "XII"},
		{kEventScaleForm, 12, 0, "Scale(12)"},
		{kEventScaleForm | kEventOffsetScaleSteps, 4, 2, "V+II"},
		{kEventScaleForm | kEventOffsetScaleSteps, 4, -3, "V-III"},
		{kEventScaleForm | kEventOffsetScaleSteps, 4, -13, "V-13 steps"},
		{kEventSemitoneForm | kEventOffsetOntoScale, 7, 3, "Semitone(7)+3 S"},
		{kEventSemitoneForm | kEventOffsetOntoScale | kEventOffsetSemitones, 7, 3, "Semitone(7)+3"},
		{kEventExtendedForm, 9, 0, "ScaleX(9)"},
		{kEventBassForm | kEventOffsetSemitones, 0, 5, "Bass+5"},
		// The first kind bit in the fixed order decides.
		{kEventScaleForm | kEventChordForm, 1, 0, "Ch(1)"},
		{0, 3, 4, "untouched"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(Describe(c.flags, c.index, c.offset), c.text) << c.text;

	const int32 notation = GetChordNotation();
	SetChordNotation(0);
	EXPECT_EQ(Describe(kEventAbsoluteForm, 61, 0, 61), "C#4");
	SetChordNotation(1);
	EXPECT_EQ(Describe(kEventAbsoluteForm, 61, 0, 61), "Db4");
	SetChordNotation(notation);
	// A small buffer is cut and stays terminated.
	PhraseEvent note;
	note.fFlags = kEventSemitoneForm | kEventOffsetScaleSteps;
	note.fIndex = 100;
	note.fOffset = -100;
	char small[8];
	PhraseEditorElement::DescribeNote(note, small, sizeof(small));
	EXPECT_EQ(std::string(small), "Semiton");
}

TEST(PhraseEditorOverlapTest, NotesOfDifferentPhrasesShareRowsByLane)
{
	Track track(1, nullptr, nullptr, false);
	PlacedPhrase* a =
		track.AppendPhrase(MakePlacement(0, 1024, {{0, 512, 60}, {0, 512, 62}}).release());
	PlacedPhrase* b =
		track.AppendPhrase(MakePlacement(0, 1024, {{0, 512, 60}, {512, 256, 62}}).release());
	// Same key, only touching a's second note at 512; a note without a key.
	PlacedPhrase* c = track.AppendPhrase(
		MakePlacement(256, 1024, {{0, 256, 60}, {256, 256, 64}, {0, 512, -1000}}).release());
	PlacedPhrase* d = track.AppendPhrase(MakePlacement(4096, 1024, {{0, 512, 60}}).release());
	PhraseEditorElement element(kPEOptionsSongLane, kPEModeSongPhrases);
	element.SetOverlapLaneMode(kOverlapLanesParallel);
	element.AddTrack(&track);
	element.BuildOverlapGroups();
	// Three phrases sound key 60 together, numbered as they joined the group.
	EXPECT_EQ(LaneOf(a, 0), 0x30);
	EXPECT_EQ(LaneOf(b, 0), 0x31);
	EXPECT_EQ(LaneOf(c, 0), 0x32);
	// Key 62 of a ends where b's begins: no overlap; other keys and keyless notes have none.
	EXPECT_EQ(LaneOf(a, 1), 0);
	EXPECT_EQ(LaneOf(b, 1), 0);
	EXPECT_EQ(LaneOf(c, 1), 0);
	EXPECT_EQ(LaneOf(c, 2), 0);
	EXPECT_EQ(LaneOf(d, 0), 0);
	// The second mark set stays as it was, and nothing is redone until a rebuild is asked for.
	EXPECT_EQ(LaneOf(a, 0, 1), 0);
	b->GetRendered()->Events()[0].fEditorMarks[0] = 0x77;
	element.BuildOverlapGroups();
	EXPECT_EQ(LaneOf(b, 0), 0x77);
	element.MarkForRebuild();
	element.BuildOverlapGroups();
	EXPECT_EQ(LaneOf(b, 0), 0x31);
}

TEST(PhraseEditorOverlapTest, OnePhraseNeverGroupsWithItselfAndSlotsAreSeparate)
{
	Track track(1, nullptr, nullptr, false);
	PlacedPhrase* a =
		track.AppendPhrase(MakePlacement(0, 1024, {{0, 512, 60}, {100, 512, 60}}).release());
	PlacedPhrase* b = track.AppendPhrase(MakePlacement(0, 1024, {{0, 512, 60}}).release());
	PhraseEditorElement second(kPEOptionsSongLaneSecondKind, kPEModeSongPhrases);
	second.SetOverlapLaneMode(kOverlapLanesStacked);
	second.AddTrack(&track);
	second.BuildOverlapGroups();
	EXPECT_EQ(LaneOf(a, 0, 1), 0x20);
	EXPECT_EQ(LaneOf(a, 1, 1), 0x20);
	EXPECT_EQ(LaneOf(b, 0, 1), 0x21);
	EXPECT_EQ(LaneOf(a, 0, 0), 0);
	// The first element's flag is still raised: it analyses its own slot.
	PhraseEditorElement first(kPEOptionsSongLane, kPEModeSongPhrases);
	first.SetOverlapLaneMode(kOverlapLanesStacked);
	first.AddTrack(&track);
	first.BuildOverlapGroups();
	EXPECT_EQ(LaneOf(b, 0, 0), 0x21);
	// "Off" computes and clears nothing.
	PhraseEditorElement off(kPEOptionsSongLane, kPEModeSongPhrases);
	off.AddTrack(&track);
	off.BuildOverlapGroups();
	EXPECT_EQ(LaneOf(b, 0, 0), 0x21);
	// Without tracks the own phrases are not analysed.
	auto own = MakePlacement(0, 1024, {{0, 512, 60}});
	auto other = MakePlacement(0, 1024, {{0, 512, 60}});
	PhraseEditorElement lonely(kPEOptionsSongLane, kPEModeSongPhrases);
	lonely.SetOverlapLaneMode(kOverlapLanesParallel);
	lonely.AddPhrase(own.get());
	lonely.AddPhrase(other.get());
	lonely.BuildOverlapGroups();
	EXPECT_EQ(LaneOf(own.get(), 0), 0);
}

TEST(PhraseEditorOverlapTest, ALongPlacementOverlapsThePlacementsItReachesPast)
{
	Track track(1, nullptr, nullptr, false);
	// A placement long enough to reach past the next two; its second note sounds under the third.
	PlacedPhrase* longer =
		track.AppendPhrase(MakePlacement(0, 8192, {{0, 512, 62}, {4096, 512, 60}}).release());
	PlacedPhrase* inside = track.AppendPhrase(MakePlacement(1024, 512, {{0, 512, 64}}).release());
	PlacedPhrase* under = track.AppendPhrase(MakePlacement(4096, 1024, {{256, 512, 60}}).release());
	// Far past all of them, with the long one's first key.
	PlacedPhrase* after = track.AppendPhrase(MakePlacement(9000, 1024, {{0, 512, 62}}).release());
	PhraseEditorElement element(kPEOptionsSongLane, kPEModeSongPhrases);
	element.SetOverlapLaneMode(kOverlapLanesParallel);
	element.AddTrack(&track);
	element.BuildOverlapGroups();
	EXPECT_EQ(LaneOf(longer, 1), 0x20);
	EXPECT_EQ(LaneOf(under, 0), 0x21);
	EXPECT_EQ(LaneOf(longer, 0), 0);
	EXPECT_EQ(LaneOf(inside, 0), 0);
	EXPECT_EQ(LaneOf(after, 0), 0);
	// No note keeps a reference to the analysis's groups, which are gone.
	for (PlacedPhrase* placement : {longer, inside, under, after}) {
		const Phrase* copy = placement->GetRendered();
		for (int32 e = 0; e < copy->CountEvents(); e++)
			EXPECT_EQ(copy->Events()[e].fEditorWords[0], nullptr);
	}
	// Moved out of the long one's reach, the note gets its whole row back at the next analysis.
	under->SetPosition(12000);
	track.SortPhrases();
	element.MarkForRebuild();
	element.BuildOverlapGroups();
	EXPECT_EQ(LaneOf(under, 0), 0);
	EXPECT_EQ(LaneOf(longer, 1), 0);
}
