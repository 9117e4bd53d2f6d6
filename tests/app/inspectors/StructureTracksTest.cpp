// The chord and click tracks the song editor builds from a song's sections.
#include "app/edits/StructureTracks.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "composition/Composition.h"
#include "composition/EventBuffer.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "generators/GeneratorServices.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TrackEvent.h"
#include "support/Wait.h"

#include "InspectorTestSupport.h"

namespace {

// Builds small trees of structure units, has SongEditor fill a track from them, and checks the
// resulting placements, their clicks and the rendered notes. A tree is closed with Finish before
// the first fill, so that starts and lengths are worked out from the fragments. Clicks flattens a
// filled track into a plain list, leaving repeats out. Positions and lengths are in ticks, 256 to
// a beat, so dividing by kBeat drops a part of a beat.
constexpr int32 kBeat = 256;
constexpr uint8 kNoteOnStatus = 0x90;

// The default beatsPerBar of -1 leaves the meter to the units above: Verse1 under a root of 4 gets
// its accents on beats 0 and 4. A length of 0 is for units whose length comes from their children.
StructureUnit* Unit(StructureUnit* parent, const char* name, int32 length = 0,
	int32 beatsPerBar = -1)
{
	StructureUnit* unit = new StructureUnit;
	unit->SetName(name);
	unit->fLength = length;
	unit->fBeatsPerBar = beatsPerBar;
	parent->AppendChild(unit);
	return unit;
}

// Each entry: fBeatsPerBar of its Verse unit, then the fLength of each fragment of its Line.
class StructureTrackTest : public testing::Test {
protected:
	// The structure is guarded by the render lock, the same locker that Finish and later changes
	// to the tree take.
	void SetUp() override { composition.SetStructureLock(composition.RenderLocker()); }

	void Finish()
	{
		PAutoLocker structure(composition.RenderLocker());
		composition.InvalidateStructure();
		composition.UpdateStructure();
	}

	// fTick, fKey and the accent of each event, in placement order.
	struct Click {
		int32 tick;
		int32 key;
		int32 accent;
	};
	// Event starts count from their placement, so the placement's position is added to get song
	// ticks. With repeats skipped, the list can cover fewer placements than CountPhrases reports.
	std::vector<Click> Clicks(Track* track)
	{
		std::vector<Click> clicks;
		for (int32 i = 0; i < track->CountPhrases(); i++) {
			PlacedPhrase* placement = track->PhraseAt(i);
			// A RepeatSource placement: its events are read from the source's phrase.
			if (placement->RepeatSource() != nullptr)
				continue;
			const Phrase* phrase = placement->GetPhrase();
			for (int32 e = 0; e < phrase->CountEvents(); e++) {
				const PhraseEvent* event = phrase->GetEvent(e);
				clicks.push_back({placement->GetPosition() + event->fStart, event->fIndex & 0xFF,
					event->fLevelCode});
			}
		}
		return clicks;
	}

	// ModificatorDB, the generators and a PhraseDB that holds "Chord Generator".
	inspectortest::Generators generators;
	Composition composition;
};

TEST_F(StructureTrackTest, AddMetronomeTrackAccentsAndReferenceRepeat)
{
	StructureUnit* root = composition.RootUnit();
	root->fBeatsPerBar = 4;
	StructureUnit* verse = Unit(root, "Verse1");
	// fLength 7 * kBeat + 128 with fBeatsPerBar 4: events at beats 0 to 6, kAccentStrong at 0, 4.
	StructureUnit* first = Unit(verse, "Line1");
	// 1920 ticks: beat 7 would start at 1792 with only 128 ticks left, and such a half beat gets
	// no click.
	Unit(first, "A", 7 * kBeat + 128);
	// "./Line1": placement 1, RepeatSource set, at Line1's end; Verse2 starts after it.
	Unit(verse, "./Line1");
	// Line1 and its repeat take 2 * 1920 = 3840 ticks, so this verse starts exactly on beat 15.
	// Its own meter of 3 then accents beats 15 and 18.
	StructureUnit* waltz = Unit(root, "Verse2", 0, 3);
	StructureUnit* third = Unit(waltz, "Line1");
	Unit(third, "A", 6 * kBeat);
	Finish();

	Track* track = composition.AddTrack(nullptr);
	SongEditor::AddMetronomeTrack(&composition, track, nullptr);
	const std::vector<Click> clicks = Clicks(track);
	std::vector<std::string> seen;
	for (const Click& click : clicks) {
		// A "+" marks a click off the beat and a "?" an unknown accent, so either one makes the
		// comparison with the expected list fail.
		seen.push_back(std::to_string(click.tick / kBeat) + (click.tick % kBeat != 0 ? "+" : "")
			+ (click.accent == kAccentStrong      ? "S"
					: click.accent == kAccentWeak ? "w"
												  : "?"));
		EXPECT_EQ(click.key, kMetronomeKey);
	}
	const int32 second = third->fStart / kBeat;
	const std::vector<std::string> expected = {"0S", "1w", "2w", "3w", "4S", "5w", "6w",
		std::to_string(second) + "S", std::to_string(second + 1) + "w",
		std::to_string(second + 2) + "w", std::to_string(second + 3) + "S",
		std::to_string(second + 4) + "w", std::to_string(second + 5) + "w"};
	EXPECT_EQ(seen, expected);
	// PhraseAt(1) belongs to "./Line1".
	ASSERT_EQ(track->CountPhrases(), 3);
	EXPECT_EQ(track->PhraseAt(1)->GetPosition(), 7 * kBeat + 128);
	EXPECT_NE(track->PhraseAt(1)->RepeatSource(), nullptr);
	EXPECT_EQ(track->Kind(), 1);
	EXPECT_STREQ(track->Name(), "Metronome");
	for (int32 i = 0; i < track->CountPhrases(); i++)
		EXPECT_EQ(track->PhraseAt(i)->GetResizeMode(), kResizeScale);
}

TEST_F(StructureTrackTest, KeysAndEnvelopeVelocitiesReachTheRender)
{
	StructureUnit* root = composition.RootUnit();
	root->fBeatsPerBar = 3;
	root->fTempo = 120.0f;
	StructureUnit* line = Unit(Unit(root, "Verse1"), "Line1");
	Unit(line, "A", 6 * kBeat);
	Finish();
	Track* track = composition.AddTrack(nullptr);
	ASSERT_NE(track->EnvelopeAt(0), nullptr);
	ASSERT_STREQ(track->EnvelopeAt(0)->GetName(), "Expression");

	// The second pass refills the same track with the same values: it has to end with one
	// placement again, not add another.
	for (int32 pass = 0; pass < 2; pass++) {
		SongEditor::AddAccentedMetronomeTrack(&composition, track, nullptr, 49, 37, 120, 80);
		ASSERT_EQ(track->CountPhrases(), 1) << pass;
		std::vector<int32> keys;
		for (const Click& click : Clicks(track))
			keys.push_back(click.key);
		EXPECT_EQ(keys, (std::vector<int32>{49, 37, 37, 49, 37, 37})) << pass;
		EventBuffer buffer;
		track->Render(0, 6 * kBeat, &buffer);
		std::vector<std::string> notes;
		for (int32 i = 0; i < buffer.CountEvents(); i++) {
			const TrackEvent* event = buffer.EventAt(i);
			// A note-on with value 0 means note-off in MIDI, so it is not counted as a click.
			if (event->fKind == kNoteOnStatus && event->fValue > 0)
				notes.push_back(
					std::to_string(event->fTick / kBeat) + ":" + std::to_string(event->fValue));
		}
		// Note-on values from the "Expression" envelope: 120 at bar starts, 80 between.
		const std::vector<std::string> expected = {"0:120", "1:80", "2:80", "3:120", "4:80",
			"5:80"};
		EXPECT_EQ(notes, expected) << pass;
	}
	// SetClickVelocity writes the "Expression" envelope's points; PhraseAt stays the same.
	ASSERT_TRUE(SongEditor::SetClickVelocity(track, true, 64));
	// The second argument selects the accented click when true and the weak one when false.
	ASSERT_TRUE(SongEditor::SetClickVelocity(track, false, 127));
	// The track was already rendered at 120 and 80; it is marked out of date before it is rendered
	// with the new points.
	track->InvalidateAll();
	EventBuffer buffer;
	// Two beats are enough for one click of each sort: the accent on beat 0 at 64 and the weak one
	// on beat 1 at 127.
	track->Render(0, 2 * kBeat, &buffer);
	std::vector<uint32> velocities;
	for (int32 i = 0; i < buffer.CountEvents(); i++) {
		const TrackEvent* event = buffer.EventAt(i);
		if (event->fKind == kNoteOnStatus && event->fValue > 0)
			velocities.push_back(event->fValue);
	}
	EXPECT_EQ(velocities, (std::vector<uint32>{64, 127}));
}

TEST_F(StructureTrackTest, ARefillReusesPlacementsWhoseClicksMatch)
{
	StructureUnit* root = composition.RootUnit();
	root->fBeatsPerBar = 4;
	StructureUnit* verse = Unit(root, "Verse1");
	Unit(Unit(verse, "Line1"), "A", 8 * kBeat);
	Unit(verse, "./Line1");
	Unit(Unit(root, "Verse2"), "Line1");
	Unit(root->ChildAt(1)->ChildAt(0), "A", 4 * kBeat);
	Finish();
	Track* track = composition.AddTrack(nullptr);
	// Returns the placements' addresses, so equal lists mean that the same objects were kept, not
	// just equal clicks.
	const auto fill = [&](int16 weak, int32 weakVelocity) {
		SongEditor::AddAccentedMetronomeTrack(&composition, track, nullptr, 49, weak, 120,
			weakVelocity);
		std::vector<const PlacedPhrase*> placements;
		for (int32 i = 0; i < track->CountPhrases(); i++)
			placements.push_back(track->PhraseAt(i));
		return placements;
	};
	const std::vector<const PlacedPhrase*> first = fill(37, 80);
	// Verse1's Line1, "./Line1" (RepeatSource), Verse2's Line1.
	ASSERT_EQ(first.size(), 3u);
	ASSERT_NE(first[1]->RepeatSource(), nullptr);
	(void)composition.GeneratePending();
	// The track must be clean here, or the later checks of IsDirty could not tell what a fill did.
	ASSERT_FALSE(track->IsDirty());

	// The same keys and velocities: the clicks stay as rendered.
	EXPECT_EQ(fill(37, 80), first);
	EXPECT_FALSE(track->IsDirty());
	// Another velocity keeps the placements and has them rendered again.
	EXPECT_EQ(fill(37, 90), first);
	EXPECT_TRUE(track->IsDirty());
	// Another key makes new placements; a further repeat adds its own.
	(void)composition.GeneratePending();
	std::vector<const PlacedPhrase*> refilled = fill(38, 90);
	ASSERT_EQ(refilled.size(), 3u);
	EXPECT_NE(refilled[0], first[0]);
	// Index 1 is beat 1 of Verse1, a weak click, so it shows the changed weak key.
	EXPECT_EQ(Clicks(track)[1].key, 38);
	{
		PAutoLocker structure(composition.RenderLocker());
		Unit(root->ChildAt(1), "./Line1");
		// UpdateStructure is not called here, so the next fill has to pick up the added repeat
		// from an invalidated structure.
		composition.InvalidateStructure();
	}
	refilled = fill(38, 90);
	ASSERT_EQ(refilled.size(), 4u);
	EXPECT_NE(refilled[3]->RepeatSource(), nullptr);
	EXPECT_EQ(fill(38, 90), refilled);
}

TEST_F(StructureTrackTest, VelocitiesRoundTripUnchanged)
{
	for (int32 velocity = 0; velocity <= 127; velocity++) {
		const float level = 0.01f * 100.0f * 0.01f * SongEditor::AccentPercentOfVelocity(velocity);
		// The cast truncates, so a percentage slightly too low loses a step: 50 percent gives 63.5
		// and renders as 63, not 64. AccentPercentOfVelocity has to land at or just above the
		// wanted value.
		const int32 rendered = level >= 1.0f ? 127 : (int32)(127.0f * level);
		EXPECT_EQ(rendered, velocity);
	}
}

TEST_F(StructureTrackTest, AFillBlocksOnTheTrackLock)
{
	StructureUnit* line = Unit(Unit(composition.RootUnit(), "Verse1"), "Line1");
	Unit(line, "A", 4 * kBeat);
	Finish();
	Track* track = composition.AddTrack(nullptr);
	// Held by this thread so that the fill on the other thread has to wait.
	ASSERT_TRUE(track->Lock());
	std::atomic<bool> filled{false};
	std::thread filler([&] {
		SongEditor::AddAccentedMetronomeTrack(&composition, track, nullptr, 49, 49, 120, 80);
		filled = true;
	});
	// The filling thread is blocked in Track::Lock; CountPhrases is still 0.
	ASSERT_TRUE(WaitUntil([&] { return track->Locker()->CountWaiters() == 1; }));
	// This proves something only after the wait above; before it, the thread might not have
	// reached the lock yet.
	EXPECT_FALSE(filled);
	EXPECT_EQ(track->CountPhrases(), 0);
	// Must come before the join, since the filling thread cannot finish while the lock is held.
	track->Unlock();
	filler.join();
	EXPECT_EQ(track->CountPhrases(), 1);
}

TEST_F(StructureTrackTest, ALineWithoutLengthEndsTheWalk)
{
	// Line1 has no fragment, so its length stays 0 and a walk stepping by line lengths would not
	// advance.
	Unit(Unit(composition.RootUnit(), "Verse1"), "Line1");
	Finish();
	Track* track = composition.AddTrack(nullptr);
	SongEditor::AddMetronomeTrack(&composition, track, nullptr);
	EXPECT_EQ(track->CountPhrases(), 0);
}

TEST_F(StructureTrackTest, ChordGeneratorPlacementsPerInnermostUnit)
{
	PhraseDB* previous = gPhraseDB;
	// AddChordGeneratorTrack is given no database, so the global one is swapped for the fixture's.
	// It is put back at the end because the fixture's database goes away with the test.
	gPhraseDB = generators.database.get();
	StructureUnit* verse = Unit(composition.RootUnit(), "Verse1");
	StructureUnit* line = Unit(verse, "Line1");
	Unit(line, "A", 4 * kBeat);
	Unit(line, "B", 8 * kBeat);
	Unit(verse, "./Line1");
	Finish();
	Track* track = composition.AddTrack(nullptr);

	// Both rounds fill the same track, so the linked result also shows that the unlinked
	// placements were replaced.
	for (bool linked : {false, true}) {
		SongEditor::AddChordGeneratorTrack(&composition, track, linked);
		std::vector<std::string> placed;
		for (int32 i = 0; i < track->CountPhrases(); i++) {
			PlacedPhrase* placement = track->PhraseAt(i);
			if (placement->RepeatSource() != nullptr)
				continue;
			// Written as start beat, slash, length in beats, with "g" for a ghost: "4/4g" starts
			// at beat 4 and lasts 4 beats, although B itself is 8 long.
			placed.push_back(std::to_string(placement->GetPosition() / kBeat) + "/"
				+ std::to_string(placement->GetEffectiveLength() / kBeat)
				+ (placement->GhostOriginal() != nullptr ? "g" : ""));
			EXPECT_EQ(placement->GetResizeMode(), kResizeSustain);
			EXPECT_STREQ(placement->GetPhrase()->Name(), "Chord Generator");
		}
		// linked: B's placement has GhostOriginal set and A's effective length, 4 beats.
		const std::vector<std::string> expected = linked ? std::vector<std::string>{"0/4", "4/4g"}
														 : std::vector<std::string>{"0/4", "4/8"};
		EXPECT_EQ(placed, expected) << linked;
	}
	gPhraseDB = previous;
}

}  // namespace
