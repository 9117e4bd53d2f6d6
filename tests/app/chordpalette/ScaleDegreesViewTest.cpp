// The Scale Degrees view: the triad of every degree of the base scale with its bass button, the
// rows of chords with added notes by complexity, the three naming schemes, and what a press on a
// cell or a bass button makes of the chord.
#include "PaletteTestSupport.h"

using namespace palettetest;

namespace {

class ScaleDegreesViewTest : public PaletteTest {
protected:
	void OpenOn(const Scale& scale, const Chord* chord = nullptr)
	{
		const Chord given = chord != nullptr ? *chord : Named("Major", 0);
		Open(kPaletteShow | kPaletteTargetPhraseEditor, nullptr, &scale, &given);
		Click(Window()->FindElement("mode3"));
		ASSERT_EQ(PaletteSettings().viewMode.load(), kPaletteViewScaleDegrees);
	}
	void Option(uint32 what, const char* name = nullptr, int32 value = 0)
	{
		PMessage message(what);
		if (name != nullptr)
			message.AddInt32(name, value);
		message.SetCallback(ChordPalette::OnViewOptionMessage, &ChordPalette::state);
		(void)Window()->PostMessage(&message);
		Idle();
	}
	UIElement* Table() { return State().degreesRoot->FindChild("NotesAndBassSD"); }
	UIElement* Degrees() { return Table()->FindChild("Notes"); }
	// The triad cells' labels and the bass buttons' labels, degree by degree.
	std::vector<std::string> TriadLabels()
	{
		std::vector<std::string> labels;
		for (int32 d = 0; d < Degrees()->CountChildren(); d++)
			labels.emplace_back(TriadCell(d)->Label());
		return labels;
	}
	UIButton* TriadCell(int32 degree)
	{
		return (UIButton*)Degrees()->ChildAt(degree)->ChildAt(0)->ChildAt(0);
	}
	UIButton* BassButton(int32 degree) { return (UIButton*)Degrees()->ChildAt(degree)->ChildAt(1); }
	std::vector<std::string> BassLabels()
	{
		std::vector<std::string> labels;
		for (int32 d = 0; d < Degrees()->CountChildren(); d++)
			labels.emplace_back(BassButton(d)->Label());
		return labels;
	}
	std::vector<int32> BassValues()
	{
		std::vector<int32> values;
		for (int32 d = 0; d < Degrees()->CountChildren(); d++)
			values.push_back(BassButton(d)->Value());
		return values;
	}
	// The labels of the texts naming the added-note rows.
	std::vector<std::string> RowLabels()
	{
		std::vector<std::string> labels;
		for (int32 i = 0; i < Table()->CountChildren(); i++) {
			if (UIString* text = dynamic_cast<UIString*>(Table()->ChildAt(i)))
				labels.emplace_back(text->Text());
		}
		return labels;
	}
	// The chords of the cells of one added-note row (its index among the rows) on the degree.
	UIElement* AddedNoteColumn(int32 row, int32 degree)
	{
		int32 seen = -1;
		for (int32 i = 0; i < Table()->CountChildren(); i++) {
			if (dynamic_cast<UIString*>(Table()->ChildAt(i)) != nullptr && ++seen == row)
				return Table()->ChildAt(i + 1)->ChildAt(degree);
		}
		return nullptr;
	}
	std::vector<std::string> ChordNames(UIElement* column)
	{
		std::vector<std::string> names;
		for (int32 i = 0; column != nullptr && i < column->CountChildren(); i++)
			names.emplace_back(((Chord*)column->ChildAt(i)->UserData())->GetName());
		return names;
	}
	UIButton* Less() { return Button("Less", State().degreesRoot); }
	UIButton* More() { return Button("More", State().degreesRoot); }
	Chord LastDelivered()
	{
		PostedMessages& deliveries = editor->Deliveries(false);
		Chord chord;
		for (int32 i = 0; i < deliveries.Count(); i++)
			(void)FindDeliveredChord(deliveries.At(i), &chord);
		return chord;
	}
};

}  // namespace

TEST_F(ScaleDegreesViewTest, CMajorShowsItsSevenTriadsAndBassButtonsInEachNamingScheme)
{
	OpenOn(NamedScale("Major", 0));
	EXPECT_EQ(State().naming, 1) << "no section: Scale Degree";
	EXPECT_EQ(TriadLabels(),
		(std::vector<std::string>{"I", "IIm", "IIIm", "IV", "V", "VIm", "VIIdim"}));
	EXPECT_EQ(BassLabels(),
		(std::vector<std::string>{"/I", "/II", "/III", "/IV", "/V", "/VI", "/VII"}));
	EXPECT_TRUE(RowLabels().empty()) << "level 0 has no added-note rows";
	EXPECT_FALSE(Less()->IsEnabled());
	EXPECT_TRUE(More()->IsEnabled());
	EXPECT_EQ(TriadCell(0)->Value(), 1) << "the current C major begins with degree I";
	EXPECT_EQ(BassValues(), (std::vector<int32>{1, 0, 0, 0, 0, 0, 0}));

	Option(kNamingWhat, "naming", 2);
	EXPECT_EQ(TriadLabels(),
		(std::vector<std::string>{"I", "iim", "iiim", "IV", "V", "vim", "viidim"}));
	Option(kNamingWhat, "naming", 3);
	EXPECT_EQ(TriadLabels(),
		(std::vector<std::string>{"T", "Spm", "Dp/Tkpm", "S", "D", "Tpm", "D/7dim"}));
	// In minor the function symbols of the minor key.
	ChooseScale("Major and Minor>Minor", "A");
	EXPECT_EQ(TriadLabels(),
		(std::vector<std::string>{"Tm", "sPdim", "dP", "Sm", "Dm", "tP", "D/7"}));
}

TEST_F(ScaleDegreesViewTest, ScalesOfOtherSizesShowTheirDegreesAndForceDegreeNaming)
{
	OpenOn(NamedScale("Major", 0));
	Option(kNamingWhat, "naming", 2);
	ASSERT_NE(State().scaleController, nullptr);
	ChooseScale("Pentatonic>Major Pentatonic");
	EXPECT_EQ(State().naming, 1);
	EXPECT_EQ(Degrees()->CountChildren(), 5);
	// D, E and G have none of the four triads in the pentatonic scale.
	EXPECT_EQ(TriadLabels(), (std::vector<std::string>{"I", "II", "III", "IV", "Vm"}));
	// Their placeholder cells are disabled: they take no press.
	for (int32 d : {1, 2, 3})
		EXPECT_FALSE(TriadCell(d)->IsEnabled()) << d;
	EXPECT_TRUE(TriadCell(0)->IsEnabled());
	UIMenuField* naming = nullptr;
	std::vector<UIButton*> fields;
	FindButtons(State().degreesRoot, "Scale Degree", &fields);
	ASSERT_EQ(fields.size(), 1u);
	naming = static_cast<UIMenuField*>(fields[0]);
	EXPECT_FALSE(naming->IsEnabled());

	ChooseScale("Major and Minor>Major");
	EXPECT_EQ(State().naming, 1) << "a scale of seven notes again keeps Scale Degree";

	ChooseScale("Symmetric>Chromatic");
	EXPECT_EQ(Degrees()->CountChildren(), 12);
	EXPECT_EQ(BassLabels().back(), "/XII");
}

TEST_F(ScaleDegreesViewTest, ComplexityAddsRowsOfChordsWithAddedNotesThatFitTheDegree)
{
	const int16 octave[] = {0, 4, 7, 12};
	const int16 wide[] = {0, 7, 16, 24};
	Chord spanOctave, spanWide;
	spanOctave.Set("Octave Triad", 4, octave, kKeyboardChord, kChordNoBass);
	spanWide.Set("Wide Tenth", 4, wide, kKeyboardChord, kChordNoBass);
	ASSERT_NE(gChordDB->AddChord(spanOctave, nullptr), nullptr);
	ASSERT_NE(gChordDB->AddChord(spanWide, nullptr), nullptr);
	OpenOn(NamedScale("Major", 0));

	Option(kLessWhat);
	EXPECT_EQ(State().complexity, 0);
	Option(kMoreWhat);
	EXPECT_EQ(RowLabels(), (std::vector<std::string>{"No Added Note:", "6th's:"}));
	const std::vector<std::string> plain = ChordNames(AddedNoteColumn(0, 0));
	for (const char* triad : {"Major", "Minor", "Diminished", "Augmented", "Octave Triad"})
		EXPECT_EQ(std::count(plain.begin(), plain.end(), triad), 0) << triad;
	for (const char* kept : {"Suspended 4th", "Suspended 2nd", "Wide Tenth"})
		EXPECT_EQ(std::count(plain.begin(), plain.end(), kept), 1) << kept;
	// Degree I takes the major sixth; degree II (D minor) the minor sixth instead.
	EXPECT_EQ(ChordNames(AddedNoteColumn(1, 0))[0], "Major 6th");
	EXPECT_EQ(ChordNames(AddedNoteColumn(1, 1))[0], "Minor 6th");
	// Degree VII has no sixth chord in C major: its column takes no height.
	UIElement* empty = AddedNoteColumn(1, 6);
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(empty->CountChildren(), 0);
	EXPECT_EQ(empty->Frame().Height(), 1);

	for (int32 i = 0; i < 4; i++)
		Option(kMoreWhat);
	EXPECT_EQ(RowLabels().size(), 6u);
	EXPECT_FALSE(More()->IsEnabled());
	EXPECT_TRUE(Less()->IsEnabled());
	for (int32 row = 0; row < 6; row++) {
		for (const std::string& name : ChordNames(AddedNoteColumn(row, 4)))
			EXPECT_TRUE(NamedScale("Major", 0).ContainsChord(Named(name.c_str(), 7))) << name;
	}
}

TEST_F(ScaleDegreesViewTest, APressMakesTheCellsChordCurrentAndMarksItsDegreesBass)
{
	OpenOn(NamedScale("Major", 0));
	Option(kMoreWhat);
	Option(kMoreWhat);
	UIElement* sevenths = AddedNoteColumn(2, 4);
	ASSERT_NE(sevenths, nullptr);
	UIButton* dominant = nullptr;
	for (int32 i = 0; i < sevenths->CountChildren(); i++) {
		if (strcmp(((Chord*)sevenths->ChildAt(i)->UserData())->GetName(), "Dominant 7th") == 0)
			dominant = (UIButton*)sevenths->ChildAt(i);
	}
	ASSERT_NE(dominant, nullptr);
	EXPECT_STREQ(dominant->Label(), "V7");
	Click(dominant);
	Chord delivered = LastDelivered();
	EXPECT_STREQ(delivered.GetName(), "Dominant 7th");
	EXPECT_TRUE(delivered.IsScaleDegree());
	EXPECT_EQ(delivered.GetRoot(), 4);
	EXPECT_EQ(dominant->Value(), 1);
	EXPECT_EQ(TriadCell(4)->Value(), 0) << "only the pressed cell";
	EXPECT_EQ(BassValues(), (std::vector<int32>{0, 0, 0, 0, 1, 0, 0}));
	EXPECT_EQ(previews.Keys(&editor->fChordInstrument), (std::vector<int32>{67, 59, 62, 65}));

	// Built again, the triad of the degree shows pressed too: the chord begins with its notes.
	Option(kDegreeColorNoneWhat + 1);
	EXPECT_EQ(TriadCell(4)->Value(), 1);

	// The bass of the root degree set explicitly, then taken away again by the same button.
	Click(BassButton(4));
	EXPECT_EQ(LastDelivered().GetBass(), 4);
	Click(BassButton(4));
	EXPECT_FALSE(LastDelivered().HasBass());
	EXPECT_EQ(BassButton(4)->Value(), 1);

	// A right click chooses and delivers without a sound.
	previews.Take();
	const int32 before = editor->Deliveries(false).Count();
	Click(TriadCell(1), 2);
	EXPECT_GT(editor->Deliveries(false).Count(), before);
	EXPECT_EQ(LastDelivered().GetRoot(), 1);
	EXPECT_TRUE(previews.Keys().empty());
}

TEST_F(ScaleDegreesViewTest, ABassPressOnAChordWithoutNameStartsFromMajor)
{
	Chord unnamed;
	OpenOn(NamedScale("Major", 0), &unnamed);
	Click(BassButton(2));
	EXPECT_STREQ(LastDelivered().GetName(), "Major");
	EXPECT_EQ(LastDelivered().GetBass(), 2);
}

TEST_F(ScaleDegreesViewTest, PreviewEntriesMarkOneModeAndKeepRootPositionApart)
{
	OpenOn(NamedScale("Major", 0));
	UIMenuField* field = State().previewMenu;
	ASSERT_NE(field, nullptr);
	Option(kPlayRootWhat);
	Option(kPreviewNoneWhat + kChordPreviewChordAndBass);
	std::vector<bool> marks;
	for (int32 i = 0; i < field->Menu()->CountItems(); i++)
		marks.push_back(field->Menu()->ItemAt(i)->IsMarked());
	EXPECT_EQ(marks, (std::vector<bool>{false, false, true, false, false, true}));
	EXPECT_STREQ(field->Label(), "Chord+Bass");
	EXPECT_EQ(State().playRootPosition, 1);
	Option(kPlayRootWhat);
	EXPECT_EQ(State().playRootPosition, 0);
	EXPECT_FALSE(field->Menu()->ItemAt(5)->IsMarked());
	EXPECT_EQ(State().previewMenu, field) << "preview entries build nothing anew";
}
