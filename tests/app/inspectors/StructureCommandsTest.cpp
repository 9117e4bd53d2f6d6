// The structural unit page's edits, the master track's selection commands and reharmonisation.
#include "app/edits/StructureCommands.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/edits/MasterTrackCommands.h"
#include "composition/History.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/ChordDB.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"
#include "music/Scale.h"
#include "music/ScaleDB.h"
#include "phrases/ChordMatch.h"
#include "phrases/PhraseTestSupport.h"

#include "CommandTestSupport.h"

namespace {

using commandtest::kBar;
using commandtest::kBeat;

// Looks the chord up by name, then gives it the root in semitones above C, so 2 is D and 7 is G.
// An unknown name records a failure that prints the name, but the test runs on with whatever the
// chord then holds.
Chord NamedChord(const char* name, int32 root)
{
	Chord chord;
	EXPECT_EQ(gChordDB->GetChordByName(name, &chord), P_OK) << name;
	chord.SetRoot(root);
	return chord;
}

// The scale counterpart of NamedChord, with the same root numbers: "Major" on root 2 is the scale
// the history calls D Major.
Scale NamedScale(const char* name, int32 root)
{
	Scale scale;
	EXPECT_EQ(gScaleDB->GetScaleByName(name, &scale), P_OK) << name;
	scale.SetRoot(root);
	return scale;
}

// The tests call the edit functions directly, then compare the units with the version texts the
// edits leave. Where a test writes scales, chords or phrase conversions into the song itself, it
// holds the render lock.
class StructureCommandsTest : public commandtest::CommandTest {
protected:
	// Two verses of two lines, each line two one-bar sections.
	void BuildTwoByTwo()
	{
		// Eight bars in all: Verse1 covers bars 0 to 4 and Verse2 bars 4 to 8, counted from 0, so
		// Section(fVerse2, 1, 1) ends at 8 * kBar.
		fVerse1 = AddVerse("Verse1", {{kBar, kBar}, {kBar, kBar}});
		fVerse2 = AddVerse("Verse2", {{kBar, kBar}, {kBar, kBar}});
	}
	StructureUnit* Section(StructureUnit* verse, int32 line, int32 index)
	{
		return verse->ChildAt(line)->ChildAt(index);
	}
	// The newest version of the history read back into a composition of its own.
	std::unique_ptr<Composition> NewestVersion()
	{
		// A separate composition, so that a check on it sees what the history stored and not the
		// live units.
		auto song = std::make_unique<Composition>();
		EXPECT_EQ(editor.history.GoToVersion(editor.history.LastVersionID(), song.get()), P_OK);
		return song;
	}

	// Both stay null in a test that builds its own structure instead of calling BuildTwoByTwo.
	StructureUnit* fVerse1 = nullptr;
	StructureUnit* fVerse2 = nullptr;
};

TEST_F(StructureCommandsTest, RenameFollowsTheReferenceRuleAndNeverRefersToItself)
{
	BuildTwoByTwo();
	StructureUnit* line1 = fVerse1->ChildAt(0);

	// The name of a unit inside, or around, the renamed one is refused: no reference to itself.
	EXPECT_FALSE(RenameUnit(fVerse1, "Line1"));
	EXPECT_STREQ(fVerse1->Name(), "Verse1");
	EXPECT_EQ(fVerse1->CountChildren(), 2);
	EXPECT_FALSE(RenameUnit(line1, "Verse1"));
	// Writing the reference prefix out by hand does not get round the rule.
	EXPECT_FALSE(RenameUnit(line1, "./Verse1"));
	EXPECT_STREQ(line1->Name(), "Line1");
	// A refused rename leaves no version behind, so the history is still empty after three
	// attempts.
	EXPECT_TRUE(Versions().empty());

	// A free name renames plainly.
	EXPECT_TRUE(RenameUnit(fVerse2, "Chorus"));
	EXPECT_STREQ(fVerse2->Name(), "Chorus");
	EXPECT_EQ(fVerse2->CountChildren(), 2);
	EXPECT_EQ(LastVersion(), "Structural unit renamed to 'Chorus'");

	// Another unit's name makes a reference to it; its own lines give way to the copies.
	EXPECT_TRUE(RenameUnit(fVerse2, "Verse1"));
	EXPECT_STREQ(fVerse2->Name(), "./Verse1");
	EXPECT_FALSE(fVerse2->IsReal());
	// The name and IsReal show the reference straight after the rename; what it resolves to and
	// its length are compared once the layout has been run.
	Relayout();
	EXPECT_EQ(fVerse2->Resolve(), fVerse1);
	EXPECT_EQ(fVerse2->fLength, fVerse1->fLength);

	// A reference that does not fit in a name is refused: cut short, it would lead to another
	// unit.
	const std::string longest(kUnitNameSize - 1, 'L');
	// With "./" in front, the longest name needs two characters more than fit. Cut to the room
	// there is, it would keep kUnitNameSize - 3 of its letters, which is exactly this second name,
	// so a truncated reference would silently lead to this verse.
	const std::string shorter(kUnitNameSize - 3, 'L');
	AddVerse(longest.c_str(), {{kBar}});
	AddVerse(shorter.c_str(), {{kBar}});
	StructureUnit* bridge = AddVerse("Bridge", {{kBar}});
	EXPECT_FALSE(RenameUnit(bridge, longest.c_str()));
	EXPECT_STREQ(bridge->Name(), "Bridge");
	EXPECT_TRUE(bridge->IsReal());

	// The root takes the composition's title.
	EXPECT_TRUE(RenameUnit(Root(), "Song"));
	EXPECT_STREQ(Song()->Name(), "Song");
	// The root can be given a title but cannot become a reference.
	EXPECT_FALSE(RenameUnit(Root(), "./Verse1"));
}

// Naming 0 keeps chords absolute, while 1 and 2 both keep them as scale degrees. Only a step
// between 0 and the other two has chords to convert.
TEST_F(StructureCommandsTest, ChordNamingConvertsOnlyBetweenAbsoluteAndRelative)
{
	BuildTwoByTwo();
	{
		PAutoLocker render(Song()->RenderLocker());
		Root()->fScale = NamedScale("Major", 0);
		Root()->fChordNaming = 0;
		// G in C major. It is the only chord set in the song, hence the "1 chord" in the reports.
		Section(fVerse1, 0, 0)->fChord = NamedChord("Major", 7);
	}
	char report[256];
	// Starts as true so that the check below proves the call clears it.
	bool failed = true;
	ASSERT_TRUE(SetChordNaming(1, report, sizeof(report), &failed));
	EXPECT_FALSE(failed);
	EXPECT_STREQ(report, "1 chord successfully converted to relative");
	EXPECT_TRUE(Section(fVerse1, 0, 0)->fChord.IsScaleDegree());
	EXPECT_EQ(LastVersion(), "Chord naming changed");
	EXPECT_EQ(NewestVersion()->RootUnit()->fChordNaming, 1);

	ASSERT_TRUE(SetChordNaming(2, report, sizeof(report), &failed));
	// The buffer still held the text of the first conversion, so an empty string shows that the
	// call resets it even when nothing is converted.
	EXPECT_STREQ(report, "");
	EXPECT_TRUE(Section(fVerse1, 0, 0)->fChord.IsScaleDegree());

	ASSERT_TRUE(SetChordNaming(0, report, sizeof(report), &failed));
	EXPECT_STREQ(report, "1 chord successfully converted to absolute");
	EXPECT_FALSE(Section(fVerse1, 0, 0)->fChord.IsScaleDegree());
	// The round trip through the scale degree gives the original root back.
	EXPECT_EQ(Section(fVerse1, 0, 0)->fChord.GetRoot(), 7);
}

TEST_F(StructureCommandsTest, ChordControllerReportsChangeTheSectionsOwnChord)
{
	BuildTwoByTwo();
	StructureUnit* section = Section(fVerse1, 1, 0);
	{
		PAutoLocker render(Song()->RenderLocker());
		section->fChord = NamedChord("Major", 2);
		// Bass 9 is A. It has to survive the change of chord type below, along with root 2.
		section->fChord.SetBass(9);
	}
	PMessage name(FourCC('f', 'r', 'C', 'h'));
	name.AddString("name", "Minor");
	ASSERT_TRUE(ChangeUnitChord(section, &name, nullptr));
	EXPECT_STREQ(section->fChord.GetName(), "Minor");
	EXPECT_EQ(section->fChord.GetRoot(), 2);
	EXPECT_EQ(section->fChord.GetBass(), 9);
	// The section is the first of the second line, so it starts after two bars, which is beat 8.
	EXPECT_EQ(LastVersion(), std::string("Chord changed to D Minor/A @") + "8.00");

	PMessage degree(FourCC('f', 'r', 'C', 'h'));
	// A negative note selects a scale degree instead of a key: -5 comes out as root 4 with the
	// scale-degree mark set.
	degree.AddInt32("note", -5);
	ASSERT_TRUE(ChangeUnitChord(section, &degree, nullptr));
	EXPECT_EQ(section->fChord.GetRoot(), 4);
	EXPECT_TRUE(section->fChord.IsScaleDegree());

	PMessage unknown(FourCC('f', 'r', 'C', 'h'));
	unknown.AddString("name", "No Such Chord");
	PMessage constrain(FourCC('f', 'r', 'C', 'h'));
	constrain.AddBool("constrain", true);
	// Neither message changes the chord type, yet both are accepted and each records a version,
	// which gives the two extra ones.
	const size_t before = Versions().size();
	EXPECT_TRUE(ChangeUnitChord(section, &unknown, nullptr));
	EXPECT_TRUE(ChangeUnitChord(section, &constrain, nullptr));
	EXPECT_STREQ(section->fChord.GetName(), "Minor");
	EXPECT_EQ(Versions().size(), before + 2);

	// A unit the song no longer holds is not touched.
	StructureUnit stray;
	EXPECT_FALSE(ChangeUnitChord(&stray, &name, nullptr));
}

TEST_F(StructureCommandsTest, HarmonizedScaleChangeKeepsTheChordsDegrees)
{
	BuildTwoByTwo();
	StructureUnit* section = Section(fVerse1, 0, 1);
	{
		PAutoLocker render(Song()->RenderLocker());
		// The scale is set on the verse and the chord on a section two levels below, so the edit
		// has to reach down the tree.
		fVerse1->fScale = NamedScale("Major", 0);
		section->fChord = NamedChord("Minor", 2);  // ii in C major
	}
	const Scale dMajor = NamedScale("Major", 2);
	ASSERT_TRUE(ChangeUnitScale(fVerse1, &dMajor, true));
	EXPECT_EQ(fVerse1->fScale.GetRoot(), 2);
	// The chord is moved but stays absolute; the degree serves only to find the new root, from 2
	// in C major to 4 in D major.
	EXPECT_FALSE(section->fChord.IsScaleDegree());
	EXPECT_EQ(section->fChord.GetRoot(), 4);  // ii in D major
	EXPECT_EQ(LastVersion(), "Scale changed to D Major @0.00");

	const Scale fMajor = NamedScale("Major", 5);
	ASSERT_TRUE(ChangeUnitScale(fVerse1, &fMajor, false));
	// Without harmonizing, the scale changes alone and the chord keeps the root it had.
	EXPECT_EQ(section->fChord.GetRoot(), 4);
}

TEST_F(StructureCommandsTest, LengthKeepsTheBeatFractionAndRefusesNothing)
{
	// The middle section is 4.5 beats long, 1152 ticks, and its half beat of 128 ticks is the
	// fraction that must survive.
	AddVerse("Verse1", {{kBar, 4 * kBeat + 128, kBar}});
	StructureUnit* line = Root()->ChildAt(0)->ChildAt(0);
	StructureUnit* whole = line->ChildAt(0);
	StructureUnit* half = line->ChildAt(1);

	// Zero beats would leave this section with no length at all, as it has no fraction to keep.
	EXPECT_EQ(SetUnitLengthBeats(whole, 0), kUnitLengthRefused);
	EXPECT_EQ(whole->fLength, kBar);
	EXPECT_EQ(SetUnitLengthBeats(whole, 4), kUnitLengthUnchanged);
	EXPECT_TRUE(Versions().empty());

	// Here zero beats is accepted, because the 128 ticks of the fraction remain.
	EXPECT_EQ(SetUnitLengthBeats(half, 0), kUnitLengthChanged);
	EXPECT_EQ(half->fLength, 128);
	// The text gives the whole beats in ticks and leaves out the fraction: 0 here, and 6 * 256 =
	// 1536 below.
	EXPECT_EQ(LastVersion(), "Fragment length set to 0");
	EXPECT_EQ(SetUnitLengthBeats(whole, 6), kUnitLengthChanged);
	EXPECT_EQ(LastVersion(), "Fragment length set to 1536");
	// The third section starts after 1536 and 128 ticks, and the test runs no layout of its own
	// before looking.
	EXPECT_EQ(line->ChildAt(2)->fStart, 6 * kBeat + 128);
	// A count this large, 2^28 ticks, leaves the length alone and is reported as unchanged, not as
	// refused.
	EXPECT_EQ(SetUnitLengthBeats(whole, 1 << 20), kUnitLengthUnchanged);
}

TEST_F(StructureCommandsTest, OverridesAndTempoRecordTheirSteps)
{
	BuildTwoByTwo();
	StructureUnit* section = Section(fVerse2, 0, 0);
	// Nothing above sets a chord: the database's first one is taken.
	ASSERT_TRUE(SetChordOverride(section, true));
	// Switching the override on needs some chord to start from, and switching it off again leaves
	// the section without one.
	EXPECT_STREQ(section->fChord.GetName(), gChordDB->ChordAt(0)->GetName());
	EXPECT_EQ(LastVersion(), "Fragment chord override changed");
	ASSERT_TRUE(SetChordOverride(section, false));
	EXPECT_FALSE(section->fChord.Exists());

	ASSERT_TRUE(SetUnitTempo(Root(), 97.6f));
	// The text drops the decimals without rounding, while the unit keeps 97.6, as the verse's
	// override below shows.
	EXPECT_EQ(LastVersion(), "Fragment tempo changed to 97");
	// An override starts from the value the root sets, so switching it on does not change the
	// tempo.
	ASSERT_TRUE(SetTempoOverride(fVerse2, true));
	EXPECT_FLOAT_EQ(fVerse2->fTempo, 97.6f);
	ASSERT_TRUE(SetTempoOverride(fVerse2, false));
	// A negative tempo marks a unit without one of its own; for the beats per bar the mark is -1.
	EXPECT_LT(fVerse2->fTempo, 0);

	ASSERT_TRUE(SetUnitSignature(Root(), 3));
	EXPECT_EQ(LastVersion(), "Fragment signature changed to 3");
	ASSERT_TRUE(SetSignatureOverride(fVerse1, true));
	EXPECT_EQ(fVerse1->fBeatsPerBar, 3);
	ASSERT_TRUE(SetSignatureOverride(fVerse1, false));
	EXPECT_EQ(fVerse1->fBeatsPerBar, -1);

	SetComposerName("Ann");
	EXPECT_STREQ(Song()->Composer(), "Ann");
	EXPECT_EQ(host.lastComposer, "Ann");
	EXPECT_EQ(LastVersion(), "Composer set to 'Ann'");
}

TEST_F(StructureCommandsTest, SelectionRegionSpansTheSelectedSectionsInTreeOrder)
{
	BuildTwoByTwo();
	int32 start = -1, end = -1;
	bool sections = false;
	EXPECT_FALSE(SelectionRegion(&start, &end, &sections));

	// With only a line selected, its own span is the region: bars 2 to 4, and no sections are
	// reported.
	fVerse1->ChildAt(1)->fSelected = 1;
	ASSERT_TRUE(SelectionRegion(&start, &end, &sections));
	EXPECT_FALSE(sections);
	EXPECT_EQ(start, 2 * kBar);
	EXPECT_EQ(end, 4 * kBar);

	// The later section is selected first, so a region that followed the order of selection would
	// start at bar 7. The line from above is still selected too.
	Section(fVerse2, 1, 1)->fSelected = 1;
	Section(fVerse1, 0, 1)->fSelected = 1;
	ASSERT_TRUE(SelectionRegion(&start, &end, &sections));
	EXPECT_TRUE(sections);
	EXPECT_EQ(start, kBar);
	EXPECT_EQ(end, 8 * kBar);
	// The selected line lies above the fragment depth and is not counted.
	EXPECT_EQ(CountSelectedUnits(kUnitDepthFragment, 6), 2);
}

TEST_F(StructureCommandsTest, SavedProgressionDropsRepeatedChordsOnlyWhenAsked)
{
	BuildTwoByTwo();
	// The chord roots given to the sections, the flag, and the roots expected in the saved
	// progression. In the last case the two equal chords are not neighbours, so both stay.
	const struct {
		std::vector<int32> roots;
		bool removeRepeated;
		std::vector<int32> saved;
	} cases[] = {
		{{0, 0, 7}, true, {0, 7}},
		{{0, 0, 7}, false, {0, 0, 7}},
		{{0, 7, 0}, true, {0, 7, 0}},
	};
	for (const auto& c : cases) {
		{
			PAutoLocker render(Song()->RenderLocker());
			Root()->ClearSelection();
			for (size_t i = 0; i < c.roots.size(); i++) {
				// Chord i goes to line i / 2 and section i % 2: the third one lands on the first
				// section of the second line.
				StructureUnit* section = Section(fVerse1, (int32)i / 2, (int32)i % 2);
				section->fChord = NamedChord("Major", c.roots[i]);
				section->fSelected = 1;
			}
		}
		// The database is shared beyond this test, so the new entry is found relative to the
		// earlier count: it is appended at that index.
		const int32 count = gChordProgressionDB->CountProgressions();
		char name[256];
		ASSERT_TRUE(SaveSelectedChordsAsProgression(c.removeRepeated, name, sizeof(name)));
		ASSERT_EQ(gChordProgressionDB->CountProgressions(), count + 1);
		const ChordProgression* saved = gChordProgressionDB->ProgressionAt(count);
		std::vector<int32> roots;
		for (int32 i = 0; i < saved->CountChords(); i++)
			roots.push_back(saved->ChordAt(i)->GetRoot());
		EXPECT_EQ(roots, c.saved);
		EXPECT_STREQ(saved->GetName(), name);
	}
	// Saving a progression adds to the database and not to the song, so the history gets no step.
	EXPECT_TRUE(Versions().empty());
}

TEST_F(StructureCommandsTest, ReharmonizingKeepsThePitchesAndStoresTheNewChord)
{
	BuildTwoByTwo();
	StructureUnit* section = Section(fVerse1, 0, 1);  // [1024, 2048)
	Track* track = AddTrack();
	{
		PAutoLocker render(Song()->RenderLocker());
		Root()->fScale = NamedScale("Major", 0);
		section->fChord = NamedChord("Major", 0);
	}
	// E G B inside the section; one phrase reaches past its end, one starts at its end.
	PlacedPhrase* across =
		Place(track, kBar, 2 * kBar, {{0, kBeat, 64}, {0, kBeat, 67}, {0, kBeat, 71}});
	PlacedPhrase* after = Place(track, 2 * kBar, kBar, {{0, kBeat, 60}});
	{
		PAutoLocker render(Song()->RenderLocker());
		// The notes are now stored as distances from their chord, so a new chord would shift them
		// unless the reharmonisation rewrites them.
		track->ConvertPhraseToRelative(kRelativeChordSemitones, across);
		track->ConvertPhraseToRelative(kRelativeChordSemitones, after);
		(void)Song()->RenderAll(0, kTrackRangeEnd);
	}
	const PhraseEvent afterEvent = *after->GetPhrase()->GetEvent(0);

	PMenu menu;
	ChordMatchResult candidates;
	// The first item is a disabled heading, so the best candidate is the second one.
	ASSERT_GT(FillReharmonizeMenu(&menu, section, &candidates, false), 0);
	EXPECT_STREQ(menu.ItemAt(0)->Label(), "Reharmonize with:");
	EXPECT_FALSE(menu.ItemAt(0)->IsEnabled());
	const PMessage* entry = menu.ItemAt(1)->Message();
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->what, kReharmonizeChosenCode);
	EXPECT_NE(strstr(menu.ItemAt(1)->Label(), "(perfect match)"), nullptr);
	const Chord* chosen = static_cast<const Chord*>(entry->GetPointer("chordptr"));
	ASSERT_NE(chosen, nullptr);
	// E, G and B are exactly the notes of E minor, which makes it the perfect match.
	EXPECT_EQ(chosen->GetRoot(), 4);  // E minor

	ASSERT_TRUE(ReharmonizeUnit(section, *chosen));
	EXPECT_EQ(section->fChord.GetRoot(), 4);
	{
		PAutoLocker render(Song()->RenderLocker());
		(void)Song()->RenderAll(0, kTrackRangeEnd);
	}
	std::vector<int32> keys;
	for (int32 i = 0; i < across->GetRendered()->CountEvents(); i++)
		keys.push_back(across->GetRendered()->GetEvent(i)->fKey);
	// The chord's root went from C to E, yet the same keys sound after rendering again.
	EXPECT_EQ(keys, (std::vector<int32>{64, 67, 71}));
	// This phrase starts at the section's end, which no longer belongs to the section, so its
	// stored note must not be rewritten.
	EXPECT_EQ(after->GetPhrase()->GetEvent(0)->fFlags, afterEvent.fFlags);
	EXPECT_EQ(after->GetPhrase()->GetEvent(0)->fIndex, afterEvent.fIndex);
	EXPECT_EQ(LastVersion(), "Reharmonizing with E Minor");
	// The version holds the new chord.
	std::unique_ptr<Composition> stored = NewestVersion();
	EXPECT_EQ(stored->RootUnit()->ChildAt(0)->ChildAt(0)->ChildAt(1)->fChord.GetRoot(), 4);

	// A section where nothing sounds offers nothing.
	EXPECT_EQ(FillReharmonizeMenu(&menu, Section(fVerse2, 1, 1), &candidates, false), 0);
	// The menu still held the earlier candidates; a single item shows that filling it clears it
	// first.
	ASSERT_EQ(menu.CountItems(), 1);
	EXPECT_STREQ(menu.ItemAt(0)->Label(), "Not possible to reharmonize");
}

}  // namespace
