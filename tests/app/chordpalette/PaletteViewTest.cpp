// The Palette view in its window: the degree buttons and cells made from the node tree, the
// overflow fields, the selection of scales, notes and chords with the pressed states they give,
// the scale menu, and the colours by common notes and by chord suggestion.
#include "ui/containers/UIScrollGroup.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIColor.h"

#include "PaletteTestSupport.h"

using namespace palettetest;

namespace {


// Reads the built view through its node tree: the top node's children are bands, a band's child 0
// is the degree header and its later children are groups whose children are the chord cells. Nodes
// and buttons belong to the view, so look them up again after anything that rebuilds it, such as
// SetScale.
class PaletteViewTest : public PaletteTest {
protected:
	// Opens for the phrase editor, so chosen chords arrive in the recorder that CountDeliveries
	// reads, then switches views through the header button. The ASSERT leaves only this helper,
	// not the calling test.
	void ShowPalette(const Scale& scale, const Chord& chord)
	{
		Open(kPaletteShow | kPaletteTargetPhraseEditor, nullptr, &scale, &chord);
		Click(Window()->FindElement("mode2"));
		ASSERT_EQ(Context()->ViewData().shown.load(), 1);
	}
	PaletteViewData& Data() { return Context()->ViewData(); }
	// Headers come in band order, top of the view first, and DegreeLabels and DegreeValues keep
	// that order.
	std::vector<PaletteNode*> Headers()
	{
		std::vector<PaletteNode*> headers;
		PaletteNode* top = Data().topNode;
		for (int32 b = 0; b < top->children.CountItems(); b++)
			headers.push_back(PaletteChildAt(PaletteChildAt(top, b), 0));
		return headers;
	}
	std::vector<std::string> DegreeLabels()
	{
		std::vector<std::string> labels;
		for (PaletteNode* header : Headers())
			labels.emplace_back(header->button->Label());
		return labels;
	}
	// Null when no scale on show gives that pitch a band; a pitch that may be absent needs an
	// ASSERT before its button is used.
	PaletteNode* Header(int32 pitch)
	{
		for (PaletteNode* header : Headers()) {
			if (header->pitch == pitch)
				return header;
		}
		return nullptr;
	}
	// The cell of the chord of that name on the band of the root.
	PaletteNode* Cell(const char* name, int32 root)
	{
		PaletteNode* top = Data().topNode;
		for (int32 b = 0; b < top->children.CountItems(); b++) {
			PaletteNode* band = PaletteChildAt(top, b);
			if (PaletteChildAt(band, 0)->pitch != root)
				continue;
			// Groups start at 1 because child 0 is the header, whose pitch was compared above.
			for (int32 g = 1; g < band->children.CountItems(); g++) {
				PaletteNode* group = PaletteChildAt(band, g);
				for (int32 k = 0; k < group->children.CountItems(); k++) {
					if (strcmp(PaletteChildAt(group, k)->chord.GetName(), name) == 0)
						return PaletteChildAt(group, k);
				}
			}
		}
		ADD_FAILURE() << name << " on " << root;
		return nullptr;
	}
	std::vector<int32> DegreeValues()
	{
		std::vector<int32> values;
		for (PaletteNode* header : Headers())
			values.push_back(header->button->Value());
		return values;
	}
	std::vector<int32> SelectorValues()
	{
		return {Data().scaleButtons[0]->Value(), Data().scaleButtons[1]->Value(),
			Data().scaleButtons[2]->Value()};
	}
	// Sets a reference scale as the scale menu would and builds the view again.
	void SetScale(int32 index, const Scale& scale)
	{
		// The view belongs to the window's looper, so the scale is written and the rebuild run
		// there, in one step, and no other message can see the new scale with the old buttons.
		OnLooper([&] {
			Data().scales[index] = scale;
			(void)Context()->BuildPaletteView(false);
		});
		Idle();
	}
	void Option(uint32 what, const char* name = nullptr, int32 value = 0)
	{
		PMessage message(what);
		if (name != nullptr)
			message.AddInt32(name, value);
		// The callback takes the message straight to the context's handler; with no name given it
		// carries only its code.
		message.SetCallback(ChordPaletteContext::OnPaletteMessage, Context());
		(void)Window()->PostMessage(&message);
		Idle();
	}
	int32 CountDeliveries()
	{
		int32 count = 0;
		PostedMessages& deliveries = editor->Deliveries(false);
		// The recorder also holds release messages, which are left out so that one chosen chord
		// counts as one.
		for (int32 i = 0; i < deliveries.Count(); i++)
			count += IsDeliveredRelease(deliveries.At(i)) ? 0 : 1;
		return count;
	}
	// A right click on a scale selector with the menu choice given.
	void ScaleMenu(int32 index, const char* choice)
	{
		// The choice has to be queued before the click, as the headless menu takes it when it
		// opens. An emptied queue shows that the menu did open; the Idle after it lets the effect
		// of the choice finish.
		UIPopupMenu::QueueChoice(choice);
		Click(Data().scaleButtons[index], 2);
		EXPECT_TRUE(WaitUntil([] { return UIPopupMenu::CountQueuedChoices() == 0; })) << choice;
		Idle();
	}
};

}  // namespace

// The Palette view listens to the MIDI input only while the palette is open, whichever way it
// was closed.
TEST_F(PaletteViewTest, AClosedPaletteLetsTheMidiInputGo)
{
	// The second pass opens the palette again after the first close, so it also shows that
	// listening resumes.
	for (const bool byWindowManager : {false, true}) {
		ShowPalette(NamedScale("Major", 0), Named("Major", 0));
		// Without this check the false result after closing could also come from a palette that
		// never listened.
		EXPECT_TRUE(ChordPaletteContext::OnMidiInput(&editor->fMidi));
		if (byWindowManager)
			Post(P_QUIT_REQUESTED);
		else
			CloseChordPalette();
		EXPECT_FALSE(ChordPaletteContext::OnMidiInput(&editor->fMidi)) << byWindowManager;
	}
}

TEST_F(PaletteViewTest, CMajorShowsItsDegreesFromTheTopAndOtherScalesInTheCorners)
{
	ShowPalette(NamedScale("Major", 0), Named("Major", 0));
	// Pitches fall from B (11) at the top to C (0) at the bottom.
	EXPECT_EQ(DegreeLabels(),
		(std::vector<std::string>{"B (VII)", "A (VI)", "G (V)", "F (IV)", "E (III)", "D (II)",
			"C (I)"}));
	EXPECT_STREQ(Data().scaleButtons[0]->Label(), "C Major");
	EXPECT_STREQ(Data().scaleButtons[1]->Label(), "None");

	// D major is D, E, F#, G, A, B, C#. F# (6) is its third degree and no note of C major, so it
	// gains a band whose main label has no degree and whose corner says III.
	SetScale(1, NamedScale("Major", 2));
	PaletteNode* fSharp = Header(6);
	ASSERT_NE(fSharp, nullptr);
	EXPECT_STREQ(fSharp->button->Label(), "F#") << "only in the second scale";
	EXPECT_STREQ(fSharp->button->CornerText(0), "III");
	EXPECT_STREQ(Header(2)->button->CornerText(0), "I") << "D is the second scale's root";
	// Corner 0 speaks for the second scale and corner 1 for the third, which is still unset.
	EXPECT_STREQ(Header(2)->button->CornerText(1), "");

	// C major pentatonic is C, D, E, G, A. With five notes the degrees are plain numbers instead
	// of Roman ones, so A, the sixth degree of C major, is now 5.
	SetScale(0, NamedScale("Major Pentatonic", 0));
	EXPECT_STREQ(Header(2)->button->Label(), "D (2)");
	EXPECT_STREQ(Header(9)->button->Label(), "A (5)");

	// The title row's boxes and the groups' boxes alternate light and dark.
	UIElement* grid =
		static_cast<UIScrollGroup*>(Data().root->FindChild("palette"))->ScrolledElement();
	UIElement* titles = grid->ChildAt(0);
	ASSERT_GE(titles->CountChildren(), 4);
	EXPECT_EQ(static_cast<UIBackground*>(titles->ChildAt(1))->Color(), 0xDEFA20u);
	EXPECT_EQ(static_cast<UIBackground*>(titles->ChildAt(2))->Color(), 0xDEFB20u);
	EXPECT_EQ(static_cast<UIBackground*>(titles->ChildAt(3))->Color(), 0xDEFA20u);
	EXPECT_STREQ(static_cast<UIString*>(titles->ChildAt(2)->ChildAt(0))->Text(), "+6");
}

TEST_F(PaletteViewTest, ChordsThatDoNotFitTheirBoxAreOfferedInAnOverflowField)
{
	// Tight limits on columns and rows, with more chords asked for three times, make at least one
	// group hold more chords than its box can show.
	ShowPalette(NamedScale("Major", 0), Named("Major", 0));
	Option(kMaxColumnsWhat, "cnt", 6);
	Option(kMaxRowsWhat, "cnt", 2);
	for (int32 i = 0; i < 3; i++)
		Option(kMoreWhat);
	PaletteNode* overflowing = nullptr;
	PaletteNode* emptyGroup = nullptr;
	for (int32 i = 0; i < Data().nodes.CountItems(); i++) {
		PaletteNode* node = (PaletteNode*)Data().nodes.ItemAt(i);
		if (node->role == kPaletteRoleGroup && node->kind == kPaletteNodeContainer) {
			// An overflowIndex above 0 is the index of the first child left without a cell. The
			// first such group and the first empty one are kept.
			if (node->overflowIndex > 0 && overflowing == nullptr)
				overflowing = node;
			if (node->children.CountItems() == 0 && emptyGroup == nullptr)
				emptyGroup = node;
		}
	}
	ASSERT_NE(overflowing, nullptr);
	// With 9 chords and k = 5, children 0 to 4 have cells, the field reads "+ 4" and its entry 0
	// is child 5.
	const int32 k = overflowing->overflowIndex;
	const int32 count = overflowing->children.CountItems();
	// The last cell shown holds the field; the cells after it have no button.
	UIButton* last = PaletteChildAt(overflowing, k - 1)->button;
	ASSERT_NE(last, nullptr);
	EXPECT_EQ(PaletteChildAt(overflowing, k)->button, nullptr);
	UIElement* column = last->Parent();
	UIMenuField* field = dynamic_cast<UIMenuField*>(column->ChildAt(column->CountChildren() - 1));
	ASSERT_NE(field, nullptr);
	char label[32];
	snprintf(label, sizeof(label), "+ %d        ", (int)(count - k));
	EXPECT_STREQ(field->Label(), label);
	ASSERT_EQ(field->Menu()->CountItems(), count - k);
	// Taken as a copy, so the comparison after the choice does not depend on the node still being
	// there.
	Chord expected = PaletteChildAt(overflowing, k)->chord;
	EXPECT_STREQ(field->Menu()->ItemAt(0)->Label(),
		expected.GetDisplayName(kNotationProgression, &Data().scales[0], false, false));

	// An entry is a chord choice that rings for the ring-on time without a release.
	OnLooper([&] { field->Choose(field->Menu()->ItemAt(0)); });
	Idle();
	ASSERT_EQ(CountDeliveries(), 1);
	EXPECT_TRUE(Data().currentChord->HasSameNotes(expected));
	EXPECT_EQ(PreviewCounter::stopTime.load(),
		PreviewCounter::startTime.load() + kPreviewRingOnTime);
	EXPECT_NE(Data().selectionMode, kPaletteSelectChord) << "no left click on a cell";

	// The layout may have no empty group, so this part runs only when one was found.
	if (emptyGroup != nullptr) {
		const PaletteNode* band = nullptr;
		for (int32 b = 0; b < Data().topNode->children.CountItems(); b++) {
			PaletteNode* candidate = PaletteChildAt(Data().topNode, b);
			if (candidate->children.HasItem(emptyGroup))
				band = candidate;
		}
		ASSERT_NE(band, nullptr);
		const PaletteNode* header = PaletteChildAt(band, 0);
		UIElement* row = header->button->Parent();
		// The row's elements run parallel to the band's children, header first, so one index
		// serves both. An empty group still gets a box, with a single 10 by 10 element in it.
		UIElement* box = row->ChildAt(band->children.IndexOf(emptyGroup));
		ASSERT_EQ(box->CountChildren(), 1);
		EXPECT_EQ(box->ChildAt(0)->Frame().Width(), 10);
		EXPECT_EQ(box->ChildAt(0)->Frame().Height(), 10);
	}
}

TEST_F(PaletteViewTest, AChosenChordIsDeliveredOnceAndPressesTheScalesAndDegreesItHolds)
{
	ShowPalette(NamedScale("Major", 0), Named("Major", 0));
	PaletteNode* dMinor = Cell("Minor", 2);
	ASSERT_NE(dMinor, nullptr);
	EXPECT_EQ(Cell("Major", 0)->button->Value(), 1) << "the current chord's cell";
	Click(dMinor->button);
	ASSERT_EQ(CountDeliveries(), 1);
	EXPECT_EQ(Data().selectionMode, kPaletteSelectChord);
	EXPECT_EQ(dMinor->button->Value(), 1);
	EXPECT_EQ(Cell("Major", 0)->button->Value(), 0);
	// D minor is D, F, A. Read from the top as B, A, G, F, E, D, C, that presses the second,
	// fourth and sixth headers.
	EXPECT_EQ(DegreeValues(), (std::vector<int32>{0, 1, 0, 1, 0, 1, 0})) << "A, F and D";
	// C major holds all three notes; the two unset scales are not pressed.
	EXPECT_EQ(SelectorValues(), (std::vector<int32>{1, 0, 0}));
	EXPECT_STREQ(Context()->PreviousChord().GetName(), "Major");
	EXPECT_FALSE(previews.Keys().empty());

	// The same chord again sounds but is not delivered.
	previews.Take();
	Click(dMinor->button);
	EXPECT_EQ(CountDeliveries(), 1);
	EXPECT_FALSE(previews.Keys().empty());
	EXPECT_EQ(dMinor->button->Value(), 1);

	// A chord from the MIDI input is delivered but changes no selection mode.
	Option(kScaleSelectorWhat, "index", 0);
	// The first scale was already pressed for holding D minor, so its selector message switches it
	// off. The mode is then known to be none before the MIDI chord arrives.
	ASSERT_EQ(Data().selectionMode, kPaletteSelectNone) << "a click turning it off";
	// Keys 67, 71 and 74 are G, B and D: a G major triad with root 67 mod 12 = 7. The three notes
	// together add one delivery.
	for (int32 key : {67, 71, 74})
		editor->fMidi.HandleInput(NoteOn(key), -1);
	Idle();
	EXPECT_EQ(CountDeliveries(), 2);
	EXPECT_EQ(Data().selectionMode, kPaletteSelectNone);
	EXPECT_EQ(Data().currentChord->GetRoot(), 7);
	EXPECT_EQ(Cell("Major", 7)->button->Value(), 1);
}

TEST_F(PaletteViewTest, ScaleAndNoteSelectionsFollowTheModifiers)
{
	ShowPalette(NamedScale("Major", 0), Named("Major", 0));
	// G major has F# where C major has F, so both pitches have a band and the two scales can be
	// told apart by them.
	SetScale(1, NamedScale("Major", 7));
	Click(Data().scaleButtons[0]);
	EXPECT_EQ(Data().selectionMode, kPaletteSelectScales);
	EXPECT_EQ(SelectorValues(), (std::vector<int32>{1, 0, 0}));
	Click(Data().scaleButtons[1]);
	EXPECT_EQ(SelectorValues(), (std::vector<int32>{0, 1, 0})) << "without modifiers, one alone";
	// G major's degrees: every pitch but F.
	EXPECT_EQ(Header(5)->button->Value(), 0);
	EXPECT_EQ(Header(6)->button->Value(), 1);
	// A plain click on the only selected scale deselects it, which ends the scale selection mode.
	Click(Data().scaleButtons[1]);
	EXPECT_EQ(Data().selectionMode, kPaletteSelectNone);
	Click(Data().scaleButtons[0]);
	// Control adds the second scale to the first instead of replacing it.
	Click(Data().scaleButtons[1], kPlatButtonLeft, kPlatModControl);
	EXPECT_EQ(SelectorValues(), (std::vector<int32>{1, 1, 0}));
	// A plain click first drops the other selections, and the unset third scale cannot take their
	// place, so nothing stays selected.
	Click(Data().scaleButtons[2]);
	EXPECT_EQ(SelectorValues(), (std::vector<int32>{0, 0, 0}))
		<< "an empty scale is never selected";
	EXPECT_EQ(Data().selectionMode, kPaletteSelectNone);

	Click(Header(2)->button);
	EXPECT_EQ(Data().selectionMode, kPaletteSelectNotes);
	EXPECT_EQ(Header(2)->button->Value(), 1);
	Click(Header(4)->button, kPlatButtonLeft, kPlatModShift);
	// selectedNotes is indexed by pitch: 2 is D and 4 is E. Shift kept D while adding E.
	EXPECT_TRUE(Data().selectedNotes[2] && Data().selectedNotes[4]);
	EXPECT_EQ(SelectorValues(), (std::vector<int32>{1, 1, 0})) << "both scales hold D and E";
	// Without a modifier F# replaces D and E, and of the two scales only G major contains it.
	Click(Header(6)->button);
	EXPECT_EQ(SelectorValues(), (std::vector<int32>{0, 1, 0}));
	EXPECT_FALSE(Data().selectedNotes[2]);
	Click(Header(6)->button);
	EXPECT_EQ(Data().selectionMode, kPaletteSelectNone);
}

TEST_F(PaletteViewTest, TheScaleMenuChangesRootsAndScalesAndClearsOnlyTheOtherScales)
{
	ShowPalette(NamedScale("Major", 4), Named("Major", 4));
	ScaleMenu(0, "Select Scale>Major and Minor>Minor");
	EXPECT_STREQ(Data().scales[0].GetName(), "Minor");
	EXPECT_EQ(Data().scales[0].GetRoot(), 4) << "the root is kept";
	ScaleMenu(0, "Base Note>G");
	EXPECT_EQ(Data().scales[0].GetRoot(), 7);
	// From G Minor the step leads to E Major, so name and root both change, whereas Select Scale
	// above changed the name alone.
	ScaleMenu(0, "Select Next Scale");
	EXPECT_STREQ(Data().scales[0].GetName(), "Major");
	EXPECT_EQ(Data().scales[0].GetRoot(), 4) << "the next scale's own root";
	EXPECT_TRUE(Data().selectedScales[0]);
	ScaleMenu(0, "Clear Selection");
	EXPECT_TRUE(Data().scales[0].IsValid()) << "the primary scale has no such entry";

	SetScale(2, NamedScale("Minor", 9));
	Click(Data().scaleButtons[2]);
	ASSERT_TRUE(Data().selectedScales[2]);
	// Clearing a selected scale must also deselect it; as it was the only one selected, the mode
	// falls back to none.
	ScaleMenu(2, "Clear Selection");
	EXPECT_FALSE(Data().scales[2].IsValid());
	EXPECT_STREQ(Data().scaleButtons[2]->Label(), "None");
	EXPECT_EQ(Data().selectionMode, kPaletteSelectNone);
	EXPECT_FALSE(Data().selectedScales[2]);

	// A dismissed menu changes nothing.
	UIButton* before = Data().scaleButtons[0];
	ScaleMenu(0, "");
	EXPECT_EQ(Data().scaleButtons[0], before) << "nothing was built anew";
}

TEST_F(PaletteViewTest, CommonNotesAndSuggestionsColourByTheirFormulas)
{
	const Chord major = Named("Major", 0);
	// Major is 0, 4, 7 above its root, so C major and F major share all three intervals, while
	// Minor (0, 3, 7) shares only 0 and 7 with it and gets another colour.
	EXPECT_EQ(CommonNotesColor(&major, Named("Major", 5)), PackedHSVToRGB(0xFF559698));
	EXPECT_EQ(CommonNotesColor(&major, Named("Minor", 9)), PackedHSVToRGB(0xFF5564B2));
	// Intervals are compared above each chord's root: only one stored off its root shares none.
	const int16 shifted[] = {1, 2, 3};
	Chord none;
	// The intervals 1, 2, 3 miss 0, 4 and 7, so the colour is 0, meaning none.
	none.Set("Shifted", 3, shifted, kKeyboardChord, kChordNoBass);
	EXPECT_EQ(CommonNotesColor(&major, none), 0u);

	ShowPalette(NamedScale("Major", 0), Named("Major", 0));
	// Before a chord was chosen in the mode there are no suggestions.
	EXPECT_EQ(Context()->SuggestionColor(Named("Major", 7)), 0u);
	// The colour modes have consecutive message codes, so the mode is added to the code for no
	// colouring.
	Option(kColorNoneWhat + kPaletteColorSuggestion);
	Click(Cell("Major", 7)->button);
	const PaletteSuggestions& one = Context()->Suggestions(1);
	// An ASSERT, because records[0] is read below and an empty list must end the test here.
	ASSERT_GT(one.count, 0);
	ASSERT_GT(one.normaliser, 0);
	// The strongest single-chord suggestion weighs as much as the normaliser: full strength.
	const SuggestionRecord* strongest = &one.records[0];
	// Looks for the largest weight without relying on the order of the records; on a tie the
	// earlier one stays.
	for (int32 i = 1; i < one.count; i++) {
		if (one.records[i].fWeight > strongest->fWeight)
			strongest = &one.records[i];
	}
	ASSERT_EQ(strongest->fWeight, one.normaliser);
	EXPECT_EQ(Context()->SuggestionColor(strongest->fChord), PackedHSVToRGB(0xFF559696));
	const int16 cluster[] = {0, 1, 2};
	Chord far;
	far.Set("Cluster", 3, cluster, kKeyboardChord, kChordNoBass);
	// On root 6 the cluster is F#, G, G#, a chord absent from the suggestions after G major, so it
	// gets no colour.
	far.SetRoot(6);
	EXPECT_EQ(Context()->SuggestionColor(far), 0u);
}
