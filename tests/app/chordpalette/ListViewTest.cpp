// The List view: base notes, bass notes and the chord types on the base note, optionally only
// those of a scale; what each choice makes of the chord and hands to the target; chords played on
// the MIDI input; and the suggestions for a section of the song.
#include "PaletteTestSupport.h"

using namespace palettetest;

namespace {

// The tests click, post or play into an open palette and then read what reached the editor and the
// preview recorder. The helpers look elements up afresh on each call, because a choice can build
// the view again and leave earlier element pointers stale.
class ListViewTest : public PaletteTest {
protected:
	void OpenPhraseEditor(const Chord& chord, const Scale& scale)
	{
		Open(kPaletteShow | kPaletteTargetPhraseEditor, nullptr, &scale, &chord);
	}
	UIElement* Row(const char* name) { return Window()->FindElement(name); }
	// Collects the buttons of all rows named "chordgrp" in display order. Children that are not
	// buttons are passed over, so a row that only holds the place yields nothing.
	std::vector<UIButton*> ChordButtons()
	{
		std::vector<UIButton*> buttons;
		UIElement* root = State().listRoot;
		for (int32 i = 0; i < root->CountChildren(); i++) {
			UIElement* row = root->ChildAt(i);
			if (strcmp(row->Name(), "chordgrp") != 0)
				continue;
			for (int32 j = 0; j < row->CountChildren(); j++) {
				if (UIButton* button = dynamic_cast<UIButton*>(row->ChildAt(j)))
					buttons.push_back(button);
			}
		}
		return buttons;
	}
	// Gives the position among the root's direct children, or -1. Tests compare positions to check
	// the order of rows, so a result that may be -1 needs its own check first.
	int32 IndexOfChild(const char* name)
	{
		UIElement* root = State().listRoot;
		for (int32 i = 0; i < root->CountChildren(); i++) {
			if (strcmp(root->ChildAt(i)->Name(), name) == 0)
				return i;
		}
		return -1;
	}
	// Same as IndexOfChild, but matches the text of labels standing directly under the root; -1
	// also serves to show that a heading is absent.
	int32 IndexOfText(const char* text)
	{
		UIElement* root = State().listRoot;
		for (int32 i = 0; i < root->CountChildren(); i++) {
			UIString* label = dynamic_cast<UIString*>(root->ChildAt(i));
			if (label != nullptr && strcmp(label->Text(), text) == 0)
				return i;
		}
		return -1;
	}
	// The chord of the n-th delivery to the phrase editor (releases not counted).
	Chord Delivered(int32 n)
	{
		PostedMessages& deliveries = editor->Deliveries(false);
		Chord chord;
		int32 seen = 0;
		for (int32 i = 0; i < deliveries.Count(); i++) {
			// The order of the two tests matters: seen advances only for messages that are not
			// releases. With messages chord, release, chord, n = 1 picks the third. The loop runs
			// to the end so that seen holds the total for the check below.
			if (!IsDeliveredRelease(deliveries.At(i)) && seen++ == n) {
				EXPECT_TRUE(FindDeliveredChord(deliveries.At(i), &chord));
			}
		}
		EXPECT_GT(seen, n);
		return chord;
	}
	// Deliveries add up over the whole test, also when the palette is opened again, so later
	// checks use running totals or compare with an earlier count.
	int32 CountDelivered()
	{
		PostedMessages& deliveries = editor->Deliveries(false);
		int32 seen = 0;
		for (int32 i = 0; i < deliveries.Count(); i++)
			seen += IsDeliveredRelease(deliveries.At(i)) ? 0 : 1;
		return seen;
	}
	void PostOption(uint32 what, int32 stateValue)
	{
		PMessage message(what);
		message.AddInt32("state", stateValue);
		message.SetCallback(ChordPalette::OnViewOptionMessage, &ChordPalette::state);
		(void)Window()->PostMessage(&message);
		// Callers read the rows right after this method, so the posted option must have been
		// handled before it returns.
		Idle();
	}
	void Midi(uint32 message)
	{
		// The message is a packed MIDI event with the status in the lowest byte. Keys stay held
		// between calls until their NoteOff, so successive calls build up a chord.
		editor->fMidi.HandleInput(message, -1);
		Idle();
	}
};

}  // namespace

TEST_F(ListViewTest, ConstrainedToCMajorItOffersSevenNotesAndOnlyTheScalesChords)
{
	OpenPhraseEditor(Named("Major", 0), NamedScale("Major", 0));
	EXPECT_EQ(Labels(Row("Notes")), (std::vector<std::string>{"C", "D", "E", "F", "G", "A", "B"}));
	EXPECT_EQ(Labels(Row("Bass")),
		(std::vector<std::string>{"/C", "/D", "/E", "/F", "/G", "/A", "/B"}));
	const Scale major = NamedScale("Major", 0);
	std::vector<UIButton*> buttons = ChordButtons();
	ASSERT_FALSE(buttons.empty());
	// With the scale on, each offered type must fit on C, and only the type of the opened chord is
	// marked.
	for (UIButton* button : buttons) {
		Chord chord = Named(button->Name(), 0);
		EXPECT_TRUE(major.ContainsChord(chord)) << button->Name();
		EXPECT_EQ(button->Value(), strcmp(button->Name(), "Major") == 0 ? 1 : 0) << button->Name();
	}
	EXPECT_STREQ(ChordButton("Major")->Label(), "M") << "an empty first alias shows as M";
	EXPECT_STREQ(ChordButton("Suspended 4th")->Label(), "sus4");

	// The scale chooser shows the scale constrained to; E minor chosen there offers its notes.
	EXPECT_STREQ(State().scaleController->ScaleMenu()->Label(), "Major");
	// The row runs upward from C whatever the scale's root, so E minor differs from C major only
	// in F# for F.
	ChooseScale("Major and Minor>Minor", "E");
	EXPECT_EQ(Labels(Row("Notes")), (std::vector<std::string>{"C", "D", "E", "F#", "G", "A", "B"}));
	EXPECT_STREQ(State().currentScale.fName, "Minor");
	EXPECT_EQ(State().currentScale.GetRoot(), 4);
	EXPECT_STREQ(State().scaleController->ScaleMenu()->Label(), "Minor");

	// With the constraint off, all twelve notes and each chord of the database are offered,
	// whatever the scale.
	PostOption(kConstrainWhat, 0);
	EXPECT_EQ(Labels(Row("Notes")).size(), 12u);
	buttons = ChordButtons();
	EXPECT_EQ((int32)buttons.size(), gChordDB->CountChords());
	// Ten to a row.
	UIElement* root = State().listRoot;
	int32 rows = 0;
	for (int32 i = 0; i < root->CountChildren(); i++) {
		if (strcmp(root->ChildAt(i)->Name(), "chordgrp") == 0) {
			EXPECT_LE(root->ChildAt(i)->CountChildren(), 10);
			rows++;
		}
	}
	// Rounds up to whole rows: 41 chords would give (41 + 9) / 10 = 5 rows, the last with one
	// button.
	EXPECT_EQ(rows, (gChordDB->CountChords() + 9) / 10);
}

TEST_F(ListViewTest, ABaseNoteSetsTheRootInTheChordsOctaveAndTakesTheBassAway)
{
	Chord chord = Named("Minor", 0, 5);
	chord.SetBass(7);
	OpenPhraseEditor(chord, NamedScale("Major", 0));
	// The bass is G, class 7, the fifth of the scale's seven notes.
	EXPECT_EQ(Values(Row("Bass")), (std::vector<int32>{0, 0, 0, 0, 1, 0, 0}));
	Click(Button("E", Row("Notes")));
	Chord delivered = Delivered(0);
	EXPECT_STREQ(delivered.GetName(), "Minor");
	EXPECT_EQ(delivered.GetRoot(), 4);
	EXPECT_EQ(delivered.GetOctave(), 5) << "root value 64";
	EXPECT_FALSE(delivered.HasBass());
	EXPECT_EQ(Values(Row("Notes")), (std::vector<int32>{0, 0, 1, 0, 0, 0, 0}));
	// With the slash bass gone, the mark in the bass row falls back to the button of the new root,
	// /E.
	EXPECT_EQ(Values(Row("Bass")), (std::vector<int32>{0, 0, 1, 0, 0, 0, 0}));
	// The chord rows now list the chords on E.
	EXPECT_TRUE(NamedScale("Major", 0).ContainsChord(Named(ChordButtons()[0]->Name(), 4)));

	// The same choice on a chord without an octave must not give it one. Its delivery is number 1
	// because the count goes on from the first opening.
	OpenPhraseEditor(Named("Major", 0), NamedScale("Major", 0));
	Click(Button("A", Row("Notes")));
	EXPECT_EQ(Delivered(1).GetRoot(), 9);
	EXPECT_FALSE(Delivered(1).HasOctave());
}

TEST_F(ListViewTest, ABassNoteTogglesTheSlashBassAndTheRootsButtonSetsItExplicitly)
{
	OpenPhraseEditor(Named("Major", 0), NamedScale("Major", 0));
	EXPECT_EQ(Values(Row("Bass"))[0], 1) << "without a bass the root's button is marked";
	Click(Button("/G", Row("Bass")));
	EXPECT_EQ(Delivered(0).GetBass(), 7);
	// A second click on the bass already set removes it.
	Click(Button("/G", Row("Bass")));
	EXPECT_FALSE(Delivered(1).HasBass());
	// The root's button is marked now although the chord has no bass. A click on it therefore must
	// not act as a toggle: it sets bass 0, which is different from having none.
	Click(Button("/C", Row("Bass")));
	EXPECT_EQ(Delivered(2).GetBass(), 0);
	EXPECT_STREQ(Delivered(2).GetName(), "Major");
}

TEST_F(ListViewTest, AChordTypeKeepsRootBassAndOctaveAndARightClickDoesNotSound)
{
	Chord chord = Named("Major", 2, 4);
	chord.SetBass(6);
	OpenPhraseEditor(chord, NamedScale("Major", 2));
	// Button 2 is the right one: the chord is delivered as with a left click, but nothing is
	// played.
	Click(ChordButton("Major 7th"), 2);
	Chord delivered = Delivered(0);
	EXPECT_STREQ(delivered.GetName(), "Major 7th");
	EXPECT_EQ(delivered.GetRoot(), 2);
	EXPECT_EQ(delivered.GetBass(), 6);
	EXPECT_EQ(delivered.GetOctave(), kChordDefaultOctave);
	EXPECT_TRUE(previews.Keys().empty());
	std::vector<int32> values;
	for (UIButton* button : ChordButtons())
		values.push_back(button->Value());
	// Exactly one mark, and on the new type, so the mark on "Major" was taken away.
	EXPECT_EQ(std::count(values.begin(), values.end(), 1), 1);
	EXPECT_EQ(ChordButton("Major 7th")->Value(), 1);

	// A left click sounds the chord (fold flag on: "Play Root Position" is off by default) and
	// a quick release lets it ring for the ring-on time.
	Click(ChordButton("Major"));
	// D major in octave 5 is 62, 66 and 69, and the fold brings 69 down to 57. The bass F# is
	// class 6, played at 3 * 12 + 6 = 42.
	EXPECT_EQ(previews.Keys(&editor->fChordInstrument), (std::vector<int32>{62, 66, 57}));
	EXPECT_EQ(previews.Keys(&editor->fBassInstrument), (std::vector<int32>{42}));
	EXPECT_EQ(PreviewCounter::stopTime.load(),
		PreviewCounter::startTime.load() + kPreviewRingOnTime);
}

TEST_F(ListViewTest, AnEmptyListKeepsOneRowWhereLaterChordRowsGo)
{
	// A scale of only C, E and G. Section B's chord stands on G, and no chord type on G stays
	// within these three pitches.
	const int16 triad[] = {0, 4, 7};
	editor->Edit(
		[&](Composition* song) { song->RootUnit()->fScale = Scale("Triad Notes", 3, triad); });
	Open(kPaletteShow | kPaletteTargetSection, editor->Section("B"));
	ASSERT_TRUE(ChordButtons().empty()) << "nothing on G lies in C, E and G";
	const int32 empty = IndexOfChild("chordgrp");
	// The row must exist even without buttons; the check also keeps the comparisons below from
	// passing on -1.
	ASSERT_GE(empty, 0);
	EXPECT_EQ(State().listRoot->ChildAt(empty)->Frame().Width(), 1);
	EXPECT_LT(empty, IndexOfText("Chord Suggestions:"));

	// C major fits the three pitches, so chord rows appear now. They must start at the index the
	// empty row held and not behind the suggestions.
	Click(Button("C", Row("Notes")));
	ASSERT_FALSE(ChordButtons().empty());
	EXPECT_EQ(IndexOfChild("chordgrp"), empty);
	EXPECT_LT(IndexOfChild("chordgrp"), IndexOfText("Chord Suggestions:"));
}

TEST_F(ListViewTest, ChordsPlayedOnTheMidiInputAreTakenFromTheThirdKeyOn)
{
	// Opened with A minor, so the C major played below is a change and gets delivered.
	OpenPhraseEditor(Named("Minor", 9), NamedScale("Major", 0));
	Midi(NoteOn(60));
	Midi(NoteOn(64));
	EXPECT_EQ(CountDelivered(), 0) << "two keys are no chord";
	Midi(NoteOn(67));
	ASSERT_EQ(CountDelivered(), 1);
	EXPECT_STREQ(Delivered(0).GetName(), "Major");
	EXPECT_EQ(Delivered(0).GetRoot(), 0);
	// The lowest key gives the octave: 60 / 12 = 5.
	EXPECT_EQ(Delivered(0).GetOctave(), 5);
	// The three earlier keys are still held, so this one makes 60, 64, 67, 71.
	Midi(NoteOn(71));
	ASSERT_EQ(CountDelivered(), 2);
	EXPECT_STREQ(Delivered(1).GetName(), "Major 7th");

	// The same chord again (a controller while the keys are held) sounds but is not delivered.
	previews.Take();
	// Controller 1 with value 64 on the first channel: status in the low byte, then the two data
	// bytes.
	Midi(0xB0 | 1u << 8 | 64u << 16);
	EXPECT_EQ(CountDelivered(), 2);
	EXPECT_EQ(previews.Keys(&editor->fChordInstrument).size(), 4u);

	Midi(NoteOff(71));
	EXPECT_EQ(CountDelivered(), 2) << "letting keys go changes nothing";
	previews.Take();
	Midi(NoteOff(67));
	Midi(NoteOff(64));
	// One key is still down, so the chord goes on sounding; only the last NoteOff silences it.
	EXPECT_EQ(previews.CountSilences(), 0);
	Midi(NoteOff(60));
	EXPECT_EQ(previews.CountSilences(&editor->fChordInstrument), 1) << "all keys up stops it";

	// Switched off, and on again after a larger chord: three keys count again.
	PostOption(kMidiInWhat, 0);
	EXPECT_FALSE(ChordPalette::OnViewMidiInput(&editor->fMidi)) << "played through";
	PostOption(kMidiInWhat, 1);
	// D, F and A are three keys after a chord of four. They are taken only if switching the input
	// off forgot the earlier size.
	for (int32 key : {62, 65, 69})
		Midi(NoteOn(key));
	EXPECT_EQ(CountDelivered(), 3);
	EXPECT_STREQ(Delivered(2).GetName(), "Minor");

	CloseChordPalette();
	EXPECT_FALSE(ChordPalette::OnViewMidiInput(&editor->fMidi)) << "only while the palette is open";

	// Closed by the window manager: the keys go to the tracks again, nothing reaches the song.
	OpenPhraseEditor(Named("Minor", 9), NamedScale("Major", 0));
	// Shows that input was being taken before the close, so the refusal below comes from the close
	// itself.
	ASSERT_TRUE(ChordPalette::OnViewMidiInput(&editor->fMidi));
	Post(P_QUIT_REQUESTED);
	// Read after the close, so the check at the end covers only the keys played from here on.
	const int32 delivered = CountDelivered();
	EXPECT_FALSE(ChordPalette::OnViewMidiInput(&editor->fMidi)) << "closed, it swallows nothing";
	for (int32 key : {60, 64, 67})
		Midi(NoteOn(key));
	EXPECT_EQ(CountDelivered(), delivered);
}

TEST_F(ListViewTest, ASectionGetsSuggestionsFromTheChordsBeforeIt)
{
	Open(kPaletteShow | kPaletteTargetSection, editor->Section("C"));
	// Before C come B (G) and A (C); nothing before A.
	SuggestionRecord expected[kSuggestionBufferSize];
	const Chord c = Named("Major", 0);
	const Chord g = Named("Major", 7);
	// The older chord comes first: C, then G. Suggestions from G alone follow and get only the
	// space left in the buffer, so the two calls together cannot write past its end.
	int32 n = SuggestChordsFromTwoChords(&c, &g, kSuggestionBufferSize, expected, nullptr, nullptr);
	n += SuggestChordsFromOneChord(&g, kSuggestionBufferSize - n, expected + n, nullptr, nullptr);
	ASSERT_GT(n, 0);
	std::vector<std::string> labels;
	// The row shows eight at most: with 11 records only the first eight labels are expected.
	for (int32 i = 0; i < std::min(n, 8); i++)
		labels.emplace_back(
			expected[i].fChord.GetDisplayName(kNotationProgression, nullptr, true, false));
	UIElement* row = Row("suggestions");
	ASSERT_NE(row, nullptr);
	EXPECT_EQ(Labels(row), labels);

	// A suggestion is chosen without a release: it rings for the ring-on time, the view is
	// built again, and the section gets it.
	const std::string first = labels[0];
	Click(row->ChildAt(0));
	EXPECT_EQ(PreviewCounter::stopTime.load(),
		PreviewCounter::startTime.load() + kPreviewRingOnTime);
	// The click built the view again, so the row is looked up anew instead of using the old
	// pointer. No suggestion stays marked.
	EXPECT_EQ(Values(Row("suggestions")), std::vector<int32>(labels.size(), 0));
	// One choice makes one history entry. This is checked before the next Edit call.
	ASSERT_EQ(editor->History().size(), 1u);
	std::string chord;
	editor->Edit([&](Composition*) {
		chord = editor->Section("Line1")->fChord.GetDisplayName(kNotationProgression, nullptr, true,
			false);
	});
	EXPECT_EQ(chord, first);

	Open(kPaletteShow | kPaletteTargetSection, editor->Section("A"));
	EXPECT_EQ(Row("suggestions"), nullptr);
	EXPECT_GE(IndexOfText("<none>"), 0) << "nothing comes before the first section";
	// For the phrase editor the whole suggestions part is left out, heading included.
	Open(kPaletteShow | kPaletteTargetPhraseEditor);
	EXPECT_LT(IndexOfText("Chord Suggestions:"), 0);
}
