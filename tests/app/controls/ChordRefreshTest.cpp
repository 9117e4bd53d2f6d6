// The chord controller's refresh: a chord that does not fit the scale is replaced and the owner
// told, once; the root list and the chord menu under the constraint; the stored chords stay as
// they are; the keyboard and the selectors show the chord.
#include <gtest/gtest.h>

#include "app/controls/UIChordController.h"
#include "framework/PMenu.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"

#include "AppControlsTestSupport.h"
#include "KeyboardMarks.h"

using namespace apptest;

namespace {

constexpr uint32 kChange = FourCC('P', 'E', 'C', 'h');

class ChordRefreshTest : public ControlWindowTest {
protected:
	UIChordController* Build(uint32 options)
	{
		UIChordController* controller = new UIChordController(PRect(10, 10, 400, 200), "pechord",
			options, "Chord:", kChange, FourCC('P', 'E', 'C', 'p'));
		window->RootElement()->AddChild(controller);
		LayOut(controller);
		controller->SetTarget(&owner);
		return controller;
	}
	// The owner's messages once the window has handled everything; none arrive later (the
	// count is watched a fifth of a second for a late one).
	int32 SettledCount()
	{
		window.Idle();
		const int32 count = owner.Count();
		EXPECT_TRUE(HoldsFor([&] { return owner.Count() == count; }, 200));
		window.Idle();
		return owner.Count();
	}
	// What the owner hands the controller, on the window's looper as an owner does.
	void OwnerSets(UIChordController* controller, const Chord& chord)
	{
		ASSERT_TRUE(window->Lock());
		{
			std::lock_guard<std::mutex> hold(owner.lock);
			owner.chord = chord;
		}
		controller->BuildChordMenu(&chord);
		window->Unlock();
	}

	ChordOwner owner;
};

std::vector<std::string> SelectorLabels(const UIMenuSelector* selector)
{
	std::vector<std::string> labels;
	for (int32 i = 0; i < selector->Model().CountItems(); i++)
		labels.push_back(selector->Model().ItemAt(i)->label);
	return labels;
}

}  // namespace

TEST_F(ChordRefreshTest, AChordOutsideTheScaleIsReplacedAndTheOwnerTold)
{
	struct Case {
		const char* shown;
		int32 shownRoot;
		const char* given;
		int32 givenRoot;
		const char* expected;
		int32 expectedRoot;
		const char* field;
	};
	const Case cases[] = {
		// The root changed: the first chord of the new root that fits replaces it.
		{"Major", 0, "Major", 2, "Minor", 2, "name"},
		// Something else changed: the same chord on the first root where it fits.
		{"Minor", 2, "Major", 2, "Major", 0, "note"},
	};
	const Scale c = MajorScale(0);
	for (const Case& test : cases) {
		owner.answer = false;
		UIChordController* controller = Build(0x4 | 0x1);
		controller->SetConstrainScale(&c);
		OwnerSets(controller, StoredChord(test.shown, test.shownRoot));
		const int32 before = SettledCount();
		OwnerSets(controller, StoredChord(test.given, test.givenRoot));
		EXPECT_STREQ(controller->Chord()->GetName(), test.expected) << test.given;
		EXPECT_EQ(controller->Chord()->GetRoot(), test.expectedRoot) << test.given;
		ASSERT_EQ(SettledCount(), before + 1) << test.given;
		std::unique_ptr<PMessage> report = owner.Take(before);
		EXPECT_EQ(report->GetPointer("chordcontroller"), controller);
		if (strcmp(test.field, "name") == 0)
			EXPECT_STREQ(report->GetString("name"), test.expected);
		else
			EXPECT_EQ(report->GetInt32("note"), test.expectedRoot);
	}
}

TEST_F(ChordRefreshTest, TheExchangeOfReportsAndAnswersAlwaysEnds)
{
	const Scale c = MajorScale(0);
	UIChordController* controller = Build(0x4 | 0x1);
	controller->SetConstrainScale(&c);
	OwnerSets(controller, StoredChord("Major", 0));
	ASSERT_EQ(SettledCount(), 0);

	// The owner takes the report and its answer fits: one report.
	OwnerSets(controller, StoredChord("Major", 2));
	EXPECT_EQ(SettledCount(), 1);
	EXPECT_STREQ(controller->Chord()->GetName(), "Minor");

	// No chord on C# fits C major: the report names a chord of another root, which the owner
	// puts on its own root again. The same chord coming back is not reported again.
	OwnerSets(controller, StoredChord("Major", 1));
	EXPECT_EQ(SettledCount(), 2);
	EXPECT_STREQ(owner.Take(1)->GetString("name"), "Major");
	EXPECT_EQ(SettledCount(), 2);
	EXPECT_TRUE(c.ContainsChord(*controller->Chord()));

	// A scale that no stored chord fits: the chord stays and nobody is told.
	const int16 single[] = {0};
	const Scale lonely("Single", 1, single);
	controller->SetConstrainScale(&lonely);
	OwnerSets(controller, StoredChord("Minor", 9));
	EXPECT_EQ(SettledCount(), 2);
	EXPECT_STREQ(controller->Chord()->GetName(), "Minor");
	EXPECT_EQ(controller->Chord()->GetRoot(), 9);
}

TEST_F(ChordRefreshTest, UnderTheConstraintOnlyFittingRootsAreListedWithTheirCounts)
{
	owner.answer = false;
	const Scale c = MajorScale(0);
	UIChordController* controller = Build(0x4 | 0x1);
	controller->SetConstrainScale(&c);
	OwnerSets(controller, StoredChord("Minor", 2));
	const std::vector<std::string> expected = {"-Absolute Notes:", "C (5 chords)", "D (3 chords)",
		"E (3 chords)", "F (4 chords)", "G (5 chords)", "A (3 chords)", "B (1 chords)", "-",
		"-Relative Notes:", "I", "II", "III", "IV", "V", "VI", "VII"};
	EXPECT_EQ(SelectorLabels(controller->RootSelector()), expected);
	// The selector's button shows the plain note name.
	EXPECT_STREQ(controller->RootSelector()->Label(), "D");

	// On D the chord menu holds the chords of D that fit, by group, the shown one marked.
	const std::vector<std::string> menu = {"Triads", "Triads>Minor *", "Triads>Suspended 4th",
		"Sevenths", "Sevenths>Minor 7th"};
	EXPECT_EQ(MenuLabels(controller->ChordMenuField()->Menu()), menu);
	EXPECT_STREQ(controller->ChordMenuField()->Label(), "Minor");

	// Offering unfit chords: with the constraint off, roots and chords outside the scale are
	// marked rather than left out.
	UIChordController* offering = Build(0x8 | 0x1);
	offering->SetConstrainScale(&c);
	offering->ToggleAbsoluteChords(false);
	OwnerSets(offering, StoredChord("Minor", 2));
	const std::vector<std::string> roots = SelectorLabels(offering->RootSelector());
	EXPECT_EQ(roots[2], "C# (!)");
	EXPECT_EQ(roots[3], "D");
	EXPECT_EQ(std::count(roots.begin(), roots.end(), "XII"), 1);
	const std::vector<std::string> all = MenuLabels(offering->ChordMenuField()->Menu());
	EXPECT_NE(std::find(all.begin(), all.end(), "Triads>Major (!)"), all.end());
	EXPECT_NE(std::find(all.begin(), all.end(), "Triads>Minor *"), all.end());
}

TEST_F(ChordRefreshTest, ListingChordsLeavesTheStoredChordsAsTheyWere)
{
	owner.answer = false;
	std::vector<Chord> before;
	for (int32 i = 0; i < gChordDB->CountChords(); i++)
		before.push_back(*gChordDB->ChordAt(i));
	const Scale c = MajorScale(0);
	UIChordController* controller = Build(0x4 | 0x1);
	controller->SetConstrainScale(&c);
	OwnerSets(controller, StoredChord("Minor", 9));
	OwnerSets(controller, StoredChord("Major", 7));
	for (int32 i = 0; i < gChordDB->CountChords(); i++) {
		EXPECT_EQ(gChordDB->ChordAt(i)->fRoot, before[(size_t)i].fRoot) << i;
		EXPECT_EQ(gChordDB->ChordAt(i)->fOctave, before[(size_t)i].fOctave) << i;
	}

	// A change of the database refreshes the controller, under its window's lock.
	Chord sixth;
	const int16 notes[] = {0, 3, 7, 9};
	sixth.Set("Minor 6th", 4, notes, kKeyboardChord, kChordNoBass);
	OwnerSets(controller, StoredChord("Minor", 2));
	ASSERT_NE(gChordDB->AddChord(sixth, "Sixths"), nullptr);
	const std::vector<std::string> menu = MenuLabels(controller->ChordMenuField()->Menu());
	EXPECT_NE(std::find(menu.begin(), menu.end(), "Sixths>Minor 6th"), menu.end());
}

TEST_F(ChordRefreshTest, TheKeyboardShowsTheChordFromItsLowestPitchClass)
{
	owner.answer = false;
	UIChordController* controller = Build(0);
	UIKeyboard* keyboard = controller->Keyboard();
	ASSERT_NE(keyboard, nullptr);
	struct Case {
		const char* name;
		int32 root;
		int32 high;
		int32 keyHeight;
		std::vector<int32> marked;
	};
	const Case cases[] = {
		// C4 to E5: two octaves of keys.
		{"Open Tenth", 0, 16, 48, {0, 7, 16}},
		// 40 semitones above C: four octaves.
		{"Wide", 0, 40, 36, {0, 19, 40}},
		// On E the picture starts at E of the lowest octave.
		{"Minor 7th", 4, 14, 48, {4, 7, 11, 14}},
	};
	for (const Case& test : cases) {
		OwnerSets(controller, StoredChord(test.name, test.root, 5));
		EXPECT_EQ(keyboard->LowestNote(), test.root) << test.name;
		EXPECT_EQ(keyboard->HighestNote(), test.high) << test.name;
		EXPECT_EQ(keyboard->KeyHeight(), test.keyHeight) << test.name;
		EXPECT_EQ(MarkedNotes(keyboard), test.marked) << test.name;
		EXPECT_EQ(keyboard->HighlightNote(), test.root) << test.name;
		EXPECT_EQ(keyboard->RootNote(), UIKeyboard::kNoNote) << test.name;
	}
	// A separate bass shows on its key among those shown.
	Chord slash = StoredChord("Major", 0, 5);
	slash.SetBass(7);
	OwnerSets(controller, slash);
	EXPECT_EQ(keyboard->RootNote(), 7);
}

TEST_F(ChordRefreshTest, TheSelectorsShowRootBassAndOctave)
{
	owner.answer = false;
	UIChordController* controller = Build(0x1);
	OwnerSets(controller, StoredChord("Major", 0));
	EXPECT_EQ(controller->OctaveSelector()->IntValue(), -100);
	EXPECT_STREQ(controller->OctaveSelector()->Label(), "-");
	EXPECT_EQ(controller->BassSelector()->IntValue(), -1);
	Chord high = StoredChord("Major", 0, 5);
	high.SetBass(4);
	OwnerSets(controller, high);
	EXPECT_EQ(controller->OctaveSelector()->IntValue(), 4);
	EXPECT_STREQ(controller->BassSelector()->Label(), "E");

	// A chord in scale degrees: numerals in both selectors, resolved through the scale.
	const Scale g = MajorScale(7);
	controller->SetConstrainScale(&g);
	Chord fifth = StoredChord("Major", 4);
	fifth.SetScaleDegree(true);
	fifth.SetBass(1);
	OwnerSets(controller, fifth);
	EXPECT_EQ(controller->RootSelector()->IntValue(), -5);
	EXPECT_STREQ(controller->RootSelector()->Label(), "V");
	const std::vector<std::string> bass = SelectorLabels(controller->BassSelector());
	ASSERT_EQ(bass.size(), 14u);
	EXPECT_EQ(bass[2], "I");
	EXPECT_EQ(controller->BassSelector()->IntValue(), -2);
}
