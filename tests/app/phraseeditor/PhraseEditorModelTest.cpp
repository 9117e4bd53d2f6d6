// The piano roll's model: options and edit modes, which phrases it shows, the chord and scale
// overlays, the chord copy, ownership of its phrases and where its messages go.
#include <atomic>

#include <gtest/gtest.h>

#include "composition/Track.h"
#include "ui/core/UITestSupport.h"

#include "PhraseEditorTestSupport.h"

namespace {

// The notes are semitone offsets from the root. Set reads them from a local vector that is gone on
// return, so the tests depend on the chord keeping no pointer into it.
Chord MakeChord(std::initializer_list<int16> notes)
{
	Chord chord;
	std::vector<int16> list(notes);
	chord.Set("chord", (int32)list.size(), list.data(), 0, -1, false);
	return chord;
}

}  // namespace

TEST(PhraseEditorModelTest, EditModeSetsTheEditCopyOptionAndClearsTheFocus)
{
	// kPEEditCopy is passed together with a mode that does without it: the mode decides the bit,
	// not the caller.
	PhraseEditorElement element(kPEOptionsSongLane | kPEEditCopy, kPEModeSongPhrases);
	EXPECT_EQ(element.Options() & kPEEditCopy, 0u);
	EXPECT_EQ(element.Inset(), 0.0f);
	PlacedPhrase focus;
	element.SetFocusPhrase(&focus);
	element.SetEditMode(kPEModePhraseEditor);
	EXPECT_NE(element.Options() & kPEEditCopy, 0u);
	EXPECT_EQ(element.FocusPhrase(), nullptr);
	// The same mode again changes nothing.
	element.SetFocusPhrase(&focus);
	// The focus was put back first, so a setter that cleared it without comparing the modes would
	// fail here.
	element.SetEditMode(kPEModePhraseEditor);
	EXPECT_EQ(element.FocusPhrase(), &focus);
	element.SetEditMode(kPEModeRhythm);
	EXPECT_EQ(element.Options() & kPEEditCopy, 0u);

	PhraseEditorElement window(kPEOptionsPhraseEditorWindow, kPEModePhraseEditor);
	EXPECT_EQ(window.Inset(), 1.0f);
	EXPECT_NE(window.Options() & kPEEditCopy, 0u);
	// By now element is in the rhythm mode and lacks the bit, so the two elements show different
	// copies of the same placement.
	EXPECT_EQ(window.ShownCopy(&focus), focus.GetEditCopy());
	EXPECT_EQ(element.ShownCopy(&focus), focus.GetRendered());
}

TEST(PhraseEditorModelTest, TracksHideTheOwnPhraseList)
{
	PhraseEditorElement element(kPEOptionsSongLane, kPEModeSongPhrases);
	element.SetTimeRange(0, 4096);
	element.SetMinVisibleNotes(1);
	// Keys 30 to 40 lie far from the track's 90 to 95, so the note range tells which list was
	// read; reading both would give a bottom of 30.
	auto own = MakePlacement(0, 1024, {{0, 256, 30}, {256, 256, 40}});
	element.AddPhrase(own.get());
	Track track(1, nullptr, nullptr, false);
	track.AppendPhrase(MakePlacement(0, 1024, {{0, 256, 90}, {256, 256, 95}}).release());
	element.AddTrack(&track);
	EXPECT_TRUE(element.HasTrack(&track));
	element.UpdateNoteRange();
	EXPECT_EQ(element.ContentBottomNote(), 90);
	EXPECT_EQ(element.ContentTopNote(), 95);
	element.ClearPhrasesAndTracks();
	// The clear emptied the own list too, so the placement goes in again; index 1 must then be
	// null.
	element.AddPhrase(own.get());
	element.UpdateNoteRange();
	EXPECT_EQ(element.ContentBottomNote(), 30);
	EXPECT_EQ(element.PhraseAt(0), own.get());
	EXPECT_EQ(element.PhraseAt(1), nullptr);
	EXPECT_EQ(element.PhraseAt(-1), nullptr);
}

TEST(PhraseEditorModelTest, ChordOverlaysMarkPitchClasses)
{
	PhraseEditorElement element(kPEOptionsSongLane, kPEModeSongPhrases);
	const Chord major7 = MakeChord({0, 4, 7, 11});
	// Octave 5 puts the root at 5 * 12 = 60, and the seventh at 60 + 11 = 71.
	element.AddChordOverlay(0, 1024, &major7, 5);
	const PhraseOverlay* record = element.ChordOverlayAt(0);
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->fCount, 4);
	EXPECT_EQ(record->fLowest, 60);
	EXPECT_EQ(record->fPitches[3], 71);
	for (int32 pc = 0; pc < 12; pc++)
		EXPECT_EQ(record->fMarks[pc], (pc == 0 || pc == 4 || pc == 7 || pc == 11) ? 1 : 0) << pc;

	// The root again two octaves up ends as mark 2.
	const Chord spread = MakeChord({0, 4, 7, 24});
	element.AddChordOverlay(1024, 1024, &spread, 5);
	EXPECT_EQ(element.ChordOverlayAt(1)->fMarks[0], 2);
	EXPECT_EQ(element.ChordOverlayAt(1)->fMarks[4], 1);

	// A null chord still takes up a record, so the indexes keep following the order of adding; -1
	// stands for no pitch.
	element.AddChordOverlay(2048, 512, nullptr, 5);
	const PhraseOverlay* empty = element.ChordOverlayAt(2);
	EXPECT_EQ(empty->fCount, 0);
	EXPECT_EQ(empty->fBass, -1);
	EXPECT_EQ(empty->fLowest, -1);
	for (uint8 mark : empty->fMarks)
		EXPECT_EQ(mark, 0);

	// The first record covering the tick decides; a tick no record covers is no chord tone.
	const Chord minor = MakeChord({0, 3, 7});
	// The fourth record spans the three before it, so it can decide only where none of them covers
	// the tick.
	element.AddChordOverlay(0, 4096, &minor, 5);
	EXPECT_TRUE(element.IsChordToneAt(100, 64));
	// 63 is in the minor chord but not in the major one, which is found first at tick 100.
	EXPECT_FALSE(element.IsChordToneAt(100, 63));
	// 76 mod 12 is 4, a class of the second record: the octave does not matter.
	EXPECT_TRUE(element.IsChordToneAt(1500, 76));
	// The empty record covers 2048 to 2560 and ends the search, although the minor chord behind it
	// contains C.
	EXPECT_FALSE(element.IsChordToneAt(2100, 60));
	EXPECT_FALSE(element.IsChordToneAt(5000, 60));
	element.ClearOverlays();
	EXPECT_EQ(element.CountChordOverlays(), 0);
}

TEST(PhraseEditorModelTest, ScaleOverlaysAndTheChordCopy)
{
	PhraseEditorElement element(kPEOptionsPhraseEditorWindow, kPEModePhraseEditor);
	const int16 dorian[] = {0, 2, 3, 5, 7, 9, 10};
	Scale scale("Dorian", 7, dorian);
	// Steps count from the root, so root 2 gives the classes 2, 4, 5, 7, 9, 11 and 0.
	scale.SetRoot(2);
	element.AddScaleOverlay(0, 1024, &scale);
	element.AddScaleOverlay(1024, 1024, nullptr);
	const PhraseOverlay* record = element.ScaleOverlayAt(0);
	EXPECT_EQ(record->fCount, 7);
	EXPECT_EQ(record->fBass, 2);
	EXPECT_EQ(record->fPitches[6], 0);  // (2 + 10) mod 12
	EXPECT_EQ(record->fMarks[11], 1);
	EXPECT_EQ(record->fMarks[1], 0);
	EXPECT_EQ(element.ScaleOverlayAt(1)->fBass, -1);
	EXPECT_EQ(element.ScaleOverlayAt(1)->fCount, 0);

	Chord chord = MakeChord({0, 4, 7});
	chord.SetOctave(2);
	// The copy does not keep octave 2; it is stored at the default octave.
	element.SetChord(chord);
	EXPECT_EQ(element.GetChord().GetOctave(), kChordDefaultOctave);
	Chord degree = MakeChord({0, 3, 7});
	degree.SetScaleDegree(true);
	degree.SetRoot(1);
	// The scale goes in before the degree chord, which is then held as an ordinary chord.
	element.SetScale(scale);
	element.SetChord(degree);
	EXPECT_FALSE(element.GetChord().IsScaleDegree());
	EXPECT_EQ(element.GetChord().GetOctave(), kChordDefaultOctave);
}

TEST(PhraseEditorModelTest, OwnsItsPhrasesOnlyWithTheOwningOption)
{
	// Left alone the placement would leak; the sanitizer build reports it.
	auto* preview = new PhraseEditorElement(kPEOptionsDragPreview, kPEModeDisplay);
	// release() leaves the element as the sole owner, so its destructor has to delete the
	// placement.
	preview->AddPhrase(MakePlacement(0, 1024, {{0, 256, 60}}).release());
	delete preview;
	// Deleting a placement on the stack would be reported as a bad free.
	PlacedPhrase kept;
	auto* window = new PhraseEditorElement(kPEOptionsPhraseEditorWindow, kPEModePhraseEditor);
	window->AddPhrase(&kept);
	delete window;
	kept.SetPosition(5);
	EXPECT_EQ(kept.GetPosition(), 5);
}

TEST(PhraseEditorModelTest, MessagesGoToTheTargetHostOrOwnWindow)
{
	HeadlessWindow host;
	HeadlessWindow other;
	auto* element = new PhraseEditorElement(kPEOptionsSongLane, kPEModeSongPhrases);
	EXPECT_EQ(element->TargetWindow(), nullptr);
	host->RootElement()->AddChild(element);
	EXPECT_EQ(element->TargetWindow(), host.Get());
	UIElement lane(PRect(0, 0, 10, 10), "lane", 0, 1, 4096, 1, 4096, 0, 0);
	// An explicit target window comes first, then the host element's window, then the element's
	// own. A host element outside any window gives null; there is no falling back to the own
	// window.
	element->SetHostElement(&lane);
	EXPECT_EQ(element->TargetWindow(), nullptr);
	element->SetTargetWindow(other.Get());
	EXPECT_EQ(element->TargetWindow(), other.Get());

	struct Counter {
		std::atomic<int32> count{0};
		static bool Handle(void* cookie, PMessage*)
		{
			static_cast<Counter*>(cookie)->count++;
			return true;
		}
	} counter;
	constexpr uint32 kNotify = FourCC('n', 't', 'f', 'y');
	std::pair<UIWindow*, Counter*> target(other.Get(), &counter);
	PMessage install(FourCC('i', 'n', 's', 't'));
	// The handler is added from within a message the window runs. The post passes a reply, so the
	// handler is in place before the first notification.
	install.SetCallback(
		[](void* cookie, PMessage*) {
			auto* self = static_cast<std::pair<UIWindow*, Counter*>*>(cookie);
			(void)self->first->AddHandler(kNotify, Counter::Handle, self->second);
			return true;
		},
		&target);
	PMessage reply;
	ASSERT_EQ(other->PostMessage(&install, nullptr, &reply), 0);

	element->PostNotifyMessage();  // none set: nothing posted
	element->SetNotifyMessage(new PMessage(kNotify));
	// One stored message serves both posts, so posting must not use it up.
	element->PostNotifyMessage();
	element->PostNotifyMessage();
	other.Idle();
	EXPECT_EQ(counter.count.load(), 2);
}
