// The metronome inspector in a window of its own, with a song but without the rest of the
// program.
#include <gtest/gtest.h>

#include "app/controls/UISliderControl.h"
#include "app/edits/StructureTracks.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/TempFolder.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UILayer.h"

#include "TransportTestSupport.h"

namespace {

using namespace transporttest;

// Runs the metronome inspector against a TransportFixture: its settings survive deletion through a
// stored message, its button toggles the clicks or opens a panel, and its hidden track follows the
// song's length but stays out of saved files. The last test changes settings during playback.
// FindSlider serves that test by searching depth first, parents before children, for the first
// slider; the element passed in must not be null.
UISliderControl* FindSlider(UIElement* element)
{
	if (UISliderControl* slider = dynamic_cast<UISliderControl*>(element))
		return slider;
	for (int32 i = 0; i < element->CountChildren(); i++) {
		if (UISliderControl* slider = FindSlider(element->ChildAt(i)))
			return slider;
	}
	return nullptr;
}

TEST(MetronomeInspectorTest, ContextMessageRoundTripWithBounded)
{
	TransportFixture song;
	EXPECT_EQ(song.metronome->StrongNote(), 49);
	EXPECT_EQ(song.metronome->WeakNote(), 49);
	EXPECT_EQ(song.metronome->StrongVelocity(), 120);
	EXPECT_EQ(song.metronome->WeakVelocity(), 80);
	EXPECT_STREQ(song.metronome->InstrumentGroup(), "MVClick.sf2");
	EXPECT_STREQ(song.metronome->InstrumentName(), "Click");
	EXPECT_FALSE(song.metronome->IsMetronomeOn());

	// ~UIMetronomeInspector stores the message; the constructor passes each field through
	// Bounded.
	delete song.metronome;
	// The message can be found only after the delete above, because the destructor writes it.
	PMessage stored;
	ASSERT_EQ(song.state.FindMessage("Metronome", &stored), P_OK);
	EXPECT_EQ(stored.GetInt32("strong_velocity"), 120);
	EXPECT_STREQ(stored.GetString("instr_nam"), "Click");
	// Two values lie outside the range and one inside: 300 comes back as 127, -7 as 0, and 37
	// unchanged.
	stored.ReplaceInt32("strong_note", 300);
	stored.ReplaceInt32("weak_velocity", -7);
	stored.ReplaceInt32("weak_note", 37);
	// The edited copy has to be back in the state before the next constructor reads it.
	song.state.ReplaceMessage("Metronome", &stored);
	song.metronome = new UIMetronomeInspector(&song.root);
	EXPECT_EQ(song.metronome->StrongNote(), 127);
	EXPECT_EQ(song.metronome->WeakNote(), 37);
	EXPECT_EQ(song.metronome->WeakVelocity(), 0);
	EXPECT_FALSE(song.metronome->IsMetronomeOn());
}

TEST(MetronomeInspectorTest, PressWithButtonTwoOpensPanelAndButtonOneToggles)
{
	TransportFixture song;
	UIElement* row = song.metronome->BuildMetronomeButton();
	song.Show(row, PPoint(300, 10));
	UIButton* toggle = song.metronome->Button();
	song.Press(toggle, 2);
	ASSERT_TRUE(song.metronome->panel.IsOpen());
	EXPECT_FALSE(song.metronome->IsMetronomeOn());
	{
		// The block ends the lock before the next press is sent.
		UIHierarchyLocker locker(song.window.Get());
		EXPECT_EQ(toggle->Value(), 0);
		// The last layer is the topmost, here the opened panel, which hangs from the button's
		// lower left corner.
		const PRect panel = song.window->LayerAt(song.window->CountLayers() - 1)->element->Frame();
		EXPECT_EQ(panel.left, toggle->Frame().left);
		EXPECT_EQ(panel.top, toggle->Frame().bottom);
	}
	const int32 layers = song.window.CountLayers();
	// A second press with button two while the panel is open must not stack another layer.
	song.Press(toggle, 2);
	EXPECT_EQ(song.window.CountLayers(), layers);

	song.Press(toggle, 1);
	EXPECT_TRUE(song.metronome->IsMetronomeOn());
	UIHierarchyLocker locker(song.window.Get());
	EXPECT_EQ(toggle->Value(), 1);
}

TEST(MetronomeInspectorTest, PrepareTrackReturnsOneHiddenTrackAndSaveOmitsIt)
{
	TransportFixture song(2);
	inspectortest::Generators generators;
	Composition* composition = song.editor.composition;
	// Held to the end of the test, since the track and the composition are used directly
	// throughout.
	PAutoLocker lock(&song.editor.songLock);
	// With the metronome off the track already exists, but it is muted and has no phrase.
	Track* track = song.metronome->PrepareTrack(composition);
	ASSERT_NE(track, nullptr);
	EXPECT_EQ(track->ID(), kMetronomeTrackID);
	EXPECT_TRUE(track->IsHidden());
	EXPECT_TRUE(track->IsMuted());
	EXPECT_EQ(track->CountPhrases(), 0);
	song.metronome->SetMetronomeOn(true);
	// The second call returns the same track, now filled: two bars of four clicks make 8 events.
	EXPECT_EQ(song.metronome->PrepareTrack(composition), track);
	EXPECT_FALSE(track->IsMuted());
	EXPECT_STREQ(track->Name(), "Metronome");
	ASSERT_EQ(track->CountPhrases(), 1);
	EXPECT_EQ(track->PhraseAt(0)->GetPhrase()->CountEvents(), 2 * 4);
	EXPECT_EQ(composition->CountTracks(), 1);
	(void)composition->GeneratePending();

	// An unchanged song keeps its clicks as they were rendered.
	const PlacedPhrase* clicks = track->PhraseAt(0);
	EXPECT_EQ(song.metronome->PrepareTrack(composition), track);
	// The same pointer shows that the phrase was kept and not rebuilt with equal content.
	EXPECT_EQ(track->PhraseAt(0), clicks);
	EXPECT_FALSE(track->IsDirty());
	{
		// Changing the structure takes the render lock as well as the song lock; the block
		// releases it before PrepareTrack runs again.
		PAutoLocker structure(composition->RenderLocker());
		StructureUnit* fragment = new StructureUnit;
		fragment->SetName("A");
		// One more bar takes the song from two bars to three, so 12 clicks are expected below.
		fragment->fLength = kBar;
		composition->RootUnit()->ChildAt(0)->ChildAt(0)->AppendChild(fragment);
		composition->InvalidateStructure();
	}
	EXPECT_EQ(song.metronome->PrepareTrack(composition), track);
	// Still one phrase: the longer one replaces the old clicks and is not added beside them.
	ASSERT_EQ(track->CountPhrases(), 1);
	EXPECT_EQ(track->PhraseAt(0)->GetPhrase()->CountEvents(), 3 * 4);
	EXPECT_TRUE(track->IsDirty());

	TempFolder folder;
	const std::string path = folder.Path() + "/click.mvCOMP";
	ASSERT_EQ(composition->Save(path.c_str()), P_OK);
	Composition reread;
	ASSERT_EQ(reread.Load(path.c_str()), P_OK);
	// The click track was the composition's only track, so the reloaded song has none at all.
	EXPECT_EQ(reread.FindTrackByID(kMetronomeTrackID), nullptr);
	EXPECT_EQ(reread.CountTracks(), 0);
}

TEST(MetronomeInspectorTest, SetMetronomeOnAndSliderWhilePlaying)
{
	TransportFixture song(2);
	inspectortest::Generators generators;
	Composition* composition = song.editor.composition;
	Track* track = nullptr;
	{
		// The song lock covers only this call and is released before SetMetronomeOn is used below.
		PAutoLocker lock(&song.editor.songLock);
		track = song.metronome->PrepareTrack(composition);
	}
	ASSERT_NE(track, nullptr);
	song.editor.playing = true;
	EXPECT_EQ(track->CountPhrases(), 0);
	// No PrepareTrack call follows, so the switch itself must unmute the track and fill in its
	// phrase during playback.
	song.metronome->SetMetronomeOn(true);
	EXPECT_FALSE(track->IsMuted());
	EXPECT_EQ(track->CountPhrases(), 1);
	song.metronome->SetMetronomeOn(false);
	EXPECT_TRUE(track->IsMuted());

	UIElement* row = song.metronome->BuildMetronomeButton();
	song.Show(row, PPoint(300, 10));
	song.Press(song.metronome->Button(), 2);
	ASSERT_TRUE(song.metronome->panel.IsOpen());
	UISliderControl* strong = FindSlider(song.metronome->PageAt(0));
	ASSERT_NE(strong, nullptr);
	{
		UIHierarchyLocker locker(song.window.Get());
		// The slider is set directly and the message is posted by hand below, in place of a real
		// drag.
		strong->SetValue(64, 3);
	}
	// The message carries no value, so the 64 has to come from the slider.
	PMessage moved(FourCC('s', 't', 'r', 'V'));
	(void)song.metronome->PostMessage(&moved, false);
	EXPECT_EQ(song.metronome->StrongVelocity(), 64);
	float value = 0;
	// The new velocity must also reach the track, as the first point of parameter 1 in its first
	// envelope, converted from velocity to an accent percentage.
	ASSERT_EQ(track->EnvelopeAt(0)->FirstEnvelopePoint(1, &value), 0);
	EXPECT_FLOAT_EQ(value, SongEditor::AccentPercentOfVelocity(64));
	EXPECT_TRUE(track->IsDirty());
}

}  // namespace
