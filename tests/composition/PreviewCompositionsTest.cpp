// Tests of the preview compositions: what each factory builds, and that each renders.
#include "composition/PreviewCompositions.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "music/Chord.h"
#include "music/ChordProgression.h"
#include "music/Instrument.h"
#include "music/Scale.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

namespace {

// Builds preview songs through the Composition factories and checks their structure, tracks and
// phrases, then renders some of them and compares the keys that sound. Owned holds the composition
// a factory returns and ends it with DeleteSelf when the scope closes, so a test can keep several
// previews side by side. RenderedKeys has to render before it reads the track's current event
// buffer, and the key checks go through it.
struct Owned {
	explicit Owned(Composition* composition) : fComposition(composition) {}
	~Owned() { fComposition->DeleteSelf(); }
	Composition* operator->() const { return fComposition; }
	Composition* fComposition;
};

std::vector<int32> Positions(const Track* track)
{
	std::vector<int32> positions;
	for (int32 i = 0; i < track->CountPhrases(); i++)
		positions.push_back(track->PhraseAt(i)->GetPosition());
	return positions;
}

// Renders the whole song and returns the keys of its note-ons, in order.
std::vector<int32> RenderedKeys(Composition* composition, int32 track = 0)
{
	// The range runs 1024 ticks past the song's end, and a negative result counts as a failed
	// render.
	EXPECT_GE(composition->RenderAll(0, composition->SongLength() + 1024), 0);
	std::vector<int32> keys;
	EventBuffer* buffer = composition->TrackAt(track)->CurrentEventBuffer();
	for (int32 i = 0; i < buffer->CountEvents(); i++) {
		const TrackEvent* event = buffer->EventAt(i);
		// A note-on is accepted under the track's own event kind or as the raw MIDI status 0x90.
		if (event->fKind == kTrackEventNoteOn || event->fKind == 0x90)
			keys.push_back(event->fKey);
	}
	return keys;
}

// The third is counted in semitones above the root: 4 makes a major triad, 3 a minor one.
Chord Triad(int32 root, int16 third)
{
	const int16 notes[] = {0, third, 7};
	Chord chord;
	chord.Set("chord", 3, notes, 0, -1);
	chord.SetRoot(root);
	return chord;
}

}  // namespace

TEST(PreviewCompositionsTest, PhrasePreviewRepeatsThePhrase)
{
	Phrase phrase;
	Owned preview(
		Composition::CreatePhrasePreview(&phrase, 0.0f, nullptr, nullptr, nullptr, 3, false));
	EXPECT_STREQ("phrase", preview->Name());
	// The tempo passed in was 0, which selects the default of 120; the 90 given further down is
	// kept.
	EXPECT_FLOAT_EQ(120.0f, preview->RootUnit()->fTempo);
	EXPECT_EQ(3072, preview->RootUnit()->fLength);
	ASSERT_EQ(1, preview->CountTracks());
	EXPECT_STREQ("PreviewTrack", preview->TrackAt(0)->Name());
	// Three repeats of 1024 ticks lie end to end and fill the 3072 ticks of the root unit.
	EXPECT_EQ((std::vector<int32>{0, 1024, 2048}), Positions(preview->TrackAt(0)));
	// With no scale or chord passed in, the root unit still gets usable ones: all twelve semitones
	// and a major chord.
	EXPECT_EQ(12, preview->RootUnit()->fScale.CountIntervals());
	EXPECT_STREQ("Major", preview->RootUnit()->fChord.GetName());

	Instrument guitar;
	Owned strummed(
		Composition::CreatePhrasePreview(&phrase, 90.0f, nullptr, nullptr, &guitar, 1, true));
	EXPECT_FLOAT_EQ(90.0f, strummed->RootUnit()->fTempo);
	EXPECT_EQ(2, strummed->TrackAt(0)->Kind());
}

TEST(PreviewCompositionsTest, InstrumentPreviewPlaysItsFunction)
{
	Instrument instrument;
	instrument.fFunctions = kInstrumentHarmony | kInstrumentPercussion;
	instrument.fChordType = 0;
	Owned harmony(Composition::CreateInstrumentPreview(&instrument, nullptr));
	EXPECT_STREQ("scale", harmony->Name());
	EXPECT_EQ(1280, harmony->RootUnit()->fLength);
	const Phrase* phrase = harmony->TrackAt(0)->PhraseAt(0)->GetPhrase();
	// Percussion is set as well, yet the phrase is the harmony one: six notes that all start at
	// tick 0.
	ASSERT_EQ(6, phrase->CountEvents());
	EXPECT_EQ(0, phrase->GetEvent(5)->fStart);
	// Six chord-note events over a triad sound three notes.
	instrument.fFunctions = kInstrumentHarmony;
	Owned chords(Composition::CreateInstrumentPreview(&instrument, nullptr));
	EXPECT_EQ((std::vector<int32>{60, 64, 67}), RenderedKeys(chords.fComposition));

	instrument.fChordType = 1;
	Owned strum(Composition::CreateInstrumentPreview(&instrument, nullptr));
	EXPECT_EQ(2, strum->TrackAt(0)->Kind());
	// Chord type 1 spreads the same six notes out in time, so the last starts at 50 instead of 0.
	EXPECT_EQ(50, strum->TrackAt(0)->PhraseAt(0)->GetPhrase()->GetEvent(5)->fStart);

	instrument.fFunctions = kInstrumentArpeggiated;
	Owned arpeggio(Composition::CreateInstrumentPreview(&instrument, nullptr));
	std::vector<int32> keys = RenderedKeys(arpeggio.fComposition);
	// Asserted, not just expected, because the lines below index into the list.
	ASSERT_EQ(16u, keys.size());
	// Indexes 3 and 4 continue above the triad: the next octave's root and third.
	EXPECT_EQ(keys[0] + 12, keys[1]);
	EXPECT_EQ(keys[4] + 12, keys[5]);

	instrument.fFunctions = kInstrumentSolo;
	Owned solo(Composition::CreateInstrumentPreview(&instrument, nullptr));
	EXPECT_EQ(3, solo->TrackAt(0)->PhraseAt(0)->GetPhrase()->CountEvents());

	Owned none(Composition::CreateInstrumentPreview(nullptr, nullptr));
	// Without an instrument the track and its placement still exist, and only the phrase is empty.
	EXPECT_EQ(0, none->TrackAt(0)->PhraseAt(0)->GetPhrase()->CountEvents());
}

TEST(PreviewCompositionsTest, ChordAndScalePreviews)
{
	const int16 five[] = {0, 4, 7, 10, 14};
	Chord ninth;
	ninth.Set("ninth", 5, five, 0, -1);
	Owned chord(Composition::CreateChordPreview(ninth, nullptr));
	EXPECT_STREQ("chord", chord->Name());
	EXPECT_TRUE(chord->RootUnit()->fChord.HasOctave());
	const Phrase* phrase = chord->TrackAt(0)->PhraseAt(0)->GetPhrase();
	// One event for each chord note, where the instrument preview uses six whatever the chord.
	ASSERT_EQ(5, phrase->CountEvents());
	EXPECT_EQ(896, phrase->GetEvent(4)->fLength);
	EXPECT_EQ(5u, RenderedKeys(chord.fComposition).size());

	const int16 major[] = {0, 2, 4, 5, 7, 9, 11};
	Scale scale("Ionian", 7, major);
	Owned run(Composition::CreateScaleRunPreview(scale, nullptr));
	// Seven notes up, the octave, and seven down make 15 steps of 128 ticks.
	EXPECT_EQ(1920, run->RootUnit()->fLength);
	EXPECT_EQ((std::vector<int32>{60, 62, 64, 65, 67, 69, 71, 72, 71, 69, 67, 65, 64, 62, 60}),
		RenderedKeys(run.fComposition));

	Scale empty;
	Owned silent(Composition::CreateScaleRunPreview(empty, nullptr));
	// An empty scale leaves only the middle step, 2 * 0 + 1, so the song lasts 128 ticks but
	// sounds nothing.
	EXPECT_EQ(128, silent->RootUnit()->fLength);
	EXPECT_TRUE(RenderedKeys(silent.fComposition).empty());
}

TEST(PreviewCompositionsTest, ProgressionPreviews)
{
	// The key drops by octaves as long as it stays at or above the limit: 62 goes to 50, since 38
	// would be below 40, while 64 goes down to 40 itself.
	EXPECT_EQ(50, KeyAtOrAbove(62, 40));
	EXPECT_EQ(40, KeyAtOrAbove(64, 40));
	EXPECT_EQ(51, KeyAtOrAbove(63, 40));

	ChordProgression progression;
	progression.AddChord(Triad(0, 4));
	progression.AddChord(Triad(9, 3));
	Instrument piano;
	Instrument bass;
	Composition source;
	Owned preview(Composition::CreateProgressionPreview(progression, &source, &piano, &bass, 2, 40,
		false, false, nullptr));
	EXPECT_STREQ("progression", preview->Name());
	// Each of the two chords gets a child unit of 512 ticks.
	EXPECT_EQ(1024, preview->RootUnit()->fLength);
	ASSERT_EQ(2, preview->RootUnit()->CountChildren());
	EXPECT_EQ(512, preview->RootUnit()->ChildAt(1)->fStart);
	ASSERT_EQ(2, preview->CountTracks());
	EXPECT_STREQ("BassPreview", preview->TrackAt(1)->Name());
	// Around middle C, with notes above 67 an octave lower.
	std::vector<int32> keys = RenderedKeys(preview.fComposition);
	// The chord on root 9 would be 69, 72 and 76; each is above 67 and drops an octave to 57, 60
	// and 64, which is why the lower bound below is not 60.
	ASSERT_EQ(6u, keys.size());
	for (int32 key : keys) {
		EXPECT_LE(key, 67);
		EXPECT_GE(key, 56);
	}
	std::vector<int32> basses = RenderedKeys(preview.fComposition, 1);
	// The roots 60 and 69 are lowered towards the limit of 40 passed above: 60 stops at 48, and 69
	// goes down two octaves to 45.
	EXPECT_EQ((std::vector<int32>{48, 45}), basses);

	// Mode 3 without an armed track is mode 1; an empty progression builds an empty song.
	Owned armed(Composition::CreateProgressionPreview(progression, &source, &piano, &bass, 3, 40,
		false, true, nullptr));
	EXPECT_EQ(1, armed->CountTracks());
	EXPECT_EQ(2, armed->TrackAt(0)->CountPhrases());
	ChordProgression empty;
	Owned nothing(Composition::CreateProgressionPreview(empty, &source, &piano, &bass, 1, 40, false,
		false, nullptr));
	// The song has no length and no placements, but its track is still there to be asked.
	EXPECT_EQ(0, nothing->RootUnit()->fLength);
	EXPECT_EQ(0, nothing->TrackAt(0)->CountPhrases());

	Owned browser(Composition::CreateProgressionBrowserPreview(progression, nullptr, false));
	// One placement for each chord, and notes are rendered although no instrument was given.
	EXPECT_EQ(2, browser->TrackAt(0)->CountPhrases());
	EXPECT_FALSE(RenderedKeys(browser.fComposition).empty());
}
