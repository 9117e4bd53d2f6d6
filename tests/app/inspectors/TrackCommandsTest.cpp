// The track inspector's commands: the track list, the fills, the properties, the instrument and
// channel, and the processor lists of tracks and phrases.
#include "app/edits/TrackCommands.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/edits/ProcessorCommands.h"
#include "app/edits/TrackFill.h"
#include "app/edits/TrackHeaderCommands.h"
#include "framework/PStringUtils.h"
#include "music/ArticulationDB.h"
#include "music/InstrumentDB.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"

#include "CommandTestSupport.h"

namespace {

using commandtest::kBar;
using commandtest::kBeat;

// The tests call the track commands by track ID, then read the result back from the song and the
// last recorded version text. Tracks are looked up again through the song, and the helpers list
// IDs in track order, so one comparison of vectors checks both which tracks are there and how they
// are ordered.
class TrackCommandsTest : public commandtest::CommandTest {
protected:
	std::vector<int32> TrackIDs()
	{
		std::vector<int32> ids;
		for (int32 i = 0; i < Song()->CountTracks(); i++)
			ids.push_back(Song()->TrackAt(i)->ID());
		return ids;
	}
	// Collects every armed track, not just the first, so that a comparison with a single ID also
	// shows that no other track is still armed.
	std::vector<int32> ArmedIDs()
	{
		std::vector<int32> ids;
		for (int32 i = 0; i < Song()->CountTracks(); i++) {
			if (Song()->TrackAt(i)->IsInputArmed())
				ids.push_back(Song()->TrackAt(i)->ID());
		}
		return ids;
	}
	Track* TrackOfID(int32 id) { return Song()->FindTrackByID(id); }
	// Gives -1 when no track is armed. The chord fill is called with this ID, as the track to fill
	// is the armed one.
	int32 FirstArmedTrackID()
	{
		Track* track = Song()->ArmedTrackAt(0);
		return track != nullptr ? track->ID() : -1;
	}
};

TEST_F(TrackCommandsTest, AddedTracksAreNamedAfterTheirPresetAndTakeTheInput)
{
	// With no instrument given the track gets the default one. Its stored name stays the template
	// "{preset}", and the display name is worked out from the instrument.
	const int32 first = AddMidiTrack(nullptr);
	ASSERT_GE(first, 0);
	Track* track = TrackOfID(first);
	EXPECT_STREQ(track->Name(), "{preset}");
	EXPECT_STREQ(track->DisplayName(), gInstrumentDB->GetDefaultInstrument()->fName);
	EXPECT_EQ(track->ControllerSetIndex(), gArticulationDB->FindGeneralMIDISet());
	EXPECT_EQ(LastVersion(), std::string("Track '") + track->DisplayName() + "' added");

	// A dropped percussion record makes a percussion track on channel 10.
	const Instrument* drums = gInstrumentDB->FindInstrument("GeneralMIDIPercussion", "Bass Drum 1");
	ASSERT_NE(drums, nullptr);
	const int32 second = AddMidiTrack(drums);
	EXPECT_EQ(TrackOfID(second)->Kind(), kTrackKindPercussion);
	EXPECT_EQ(TrackOfID(second)->MidiChannel(), 10);
	// A pointer that is no record of the database is not taken.
	Instrument forged = *drums;
	// The copy has the same contents as the drum record but another address, so the record is
	// recognised by its pointer. The track is still added, but without the percussion kind.
	const int32 third = AddMidiTrack(&forged);
	EXPECT_EQ(TrackOfID(third)->Kind(), kTrackKindNone);

	const int32 audio = AddAudioTrack();
	EXPECT_EQ(TrackOfID(audio)->Kind(), kTrackKindAudio);
	EXPECT_STREQ(TrackOfID(audio)->Name(), "Audio");
	EXPECT_EQ(TrackIDs(), (std::vector<int32>{first, second, third, audio}));
	// Four tracks were added and the last alone is armed: adding a track moves the arming to it
	// instead of arming one more.
	EXPECT_EQ(ArmedIDs(), (std::vector<int32>{audio}));
}

TEST_F(TrackCommandsTest, AThenHFillsTheNewTrackWithTheChordGeneratorOnEveryLeaf)
{
	// Each inner list is one line of the verse and each length one leaf. The leaves of 1, 2 and 1
	// bars therefore start at 0, 1 and 3 bars, which are the positions expected below.
	AddVerse("Verse1", {{kBar, 2 * kBar}, {kBar}});
	const int32 id = AddMidiTrack(nullptr);
	// The key H acts on the armed track: the one just added.
	ASSERT_TRUE(FillTrackWithChords(FirstArmedTrackID()));
	Track* track = TrackOfID(id);
	ASSERT_EQ(track->CountPhrases(), 3);
	const int32 starts[] = {0, kBar, 3 * kBar};
	const int32 lengths[] = {kBar, 2 * kBar, kBar};
	for (int32 i = 0; i < 3; i++) {
		PlacedPhrase* placement = track->PhraseAt(i);
		EXPECT_EQ(placement->GetPosition(), starts[i]);
		EXPECT_EQ(placement->GetEffectiveLength(), lengths[i]);
		EXPECT_EQ(placement->GetResizeMode(), kResizeSustain);
		EXPECT_STREQ(placement->GetPhrase()->Name(), "Chord Generator");
		// Each placement has a phrase that is no linked copy of another, although all three bear
		// the same name.
		EXPECT_EQ(placement->GetLinkedOriginal(), nullptr);
		// The fill must leave rendered events behind, not just a generator waiting for a later
		// render.
		EXPECT_GT(placement->GetRendered()->CountEvents(), 0);
	}
	EXPECT_EQ(LastText(),
		std::string("Track '") + track->DisplayName() + "' filled with master track chords");
}

TEST_F(TrackCommandsTest, MetronomeClicksFollowEachLinesMeter)
{
	StructureUnit* verse = AddVerse("Verse1", {{7 * kBeat}, {6 * kBeat + 100}});
	{
		// The meter has to be changed before the fill, which takes the accents from it. The render
		// lock is held while the line is written.
		PAutoLocker render(Song()->RenderLocker());
		verse->ChildAt(1)->fBeatsPerBar = 3;
	}
	const int32 id = AddMidiTrack(nullptr);
	ASSERT_TRUE(FillTrackWithClicks(id));
	Track* track = TrackOfID(id);
	EXPECT_STREQ(track->Name(), "Metronome");
	EXPECT_EQ(track->Kind(), kTrackKindPercussion);
	ASSERT_EQ(track->CountPhrases(), 2);
	// The first line has 7 beats in its default meter, so clicks 0 and 4 are strong. The second
	// has 6 beats and 100 ticks in 3/4: clicks 0 and 3 are strong, and the 100 ticks left over get
	// no seventh click. Counting starts again at 0 in each line, since each has its own phrase.
	const struct {
		int32 clicks;
		std::vector<int32> strong;
	} expected[] = {{7, {0, 4}}, {6, {0, 3}}};
	for (int32 i = 0; i < 2; i++) {
		const Phrase* phrase = track->PhraseAt(i)->GetPhrase();
		ASSERT_EQ(phrase->CountEvents(), expected[i].clicks);
		std::vector<int32> strong;
		for (int32 e = 0; e < phrase->CountEvents(); e++) {
			// Strong and weak clicks share one key; the accent is carried by the level code alone.
			EXPECT_EQ(phrase->GetEvent(e)->fKey, 48);
			if (phrase->GetEvent(e)->fLevelCode == kAccentStrong)
				strong.push_back(e);
		}
		EXPECT_EQ(strong, expected[i].strong);
	}
	EXPECT_EQ(LastVersion(), "Track 'Metronome' filled with metronome clicks");
}

TEST_F(TrackCommandsTest, RemovingATrackArmsTheOneBelowOrTheNewLast)
{
	const int32 a = AddMidiTrack(nullptr);
	const int32 b = AddMidiTrack(nullptr);
	const int32 c = AddMidiTrack(nullptr);
	bool removed = false;
	// The return value is the ID of the track that takes over. With a, b, c in the list, removing
	// b gives c, the one below it.
	EXPECT_EQ(RemoveTrack(b, &removed), c);
	EXPECT_TRUE(removed);
	EXPECT_EQ(TrackIDs(), (std::vector<int32>{a, c}));
	EXPECT_EQ(ArmedIDs(), (std::vector<int32>{c}));
	// Nothing is below c, so the new last track, a, takes over. Removing a then empties the list
	// and gives -1.
	EXPECT_EQ(RemoveTrack(c, &removed), a);
	EXPECT_EQ(RemoveTrack(a, &removed), -1);
	EXPECT_TRUE(TrackIDs().empty());
	// A track that is not found gives -1 too, the same as emptying the list. A caller has to read
	// the flag to tell the two apart.
	EXPECT_EQ(RemoveTrack(a, &removed), -1);
	EXPECT_FALSE(removed);
	// Searching backwards from position 0 can match at the start alone, so this checks that the
	// text begins with "Track '".
	EXPECT_EQ(LastVersion().rfind("Track '", 0), 0u);
}

TEST_F(TrackCommandsTest, MovingStopsAtTheEdgesOfTheList)
{
	const int32 a = AddMidiTrack(nullptr);
	const int32 b = AddMidiTrack(nullptr);
	const int32 c = AddMidiTrack(nullptr);
	// The flag is true for up and false for down. A move past either end is refused and leaves the
	// order as it was.
	EXPECT_FALSE(MoveTrack(a, true));
	EXPECT_FALSE(MoveTrack(c, false));
	// From a, b, c, moving c up gives a, c, b, and moving a down then gives c, a, b. That puts a
	// at index 1, counted from 0, in a list of 3.
	ASSERT_TRUE(MoveTrack(c, true));
	EXPECT_EQ(TrackIDs(), (std::vector<int32>{a, c, b}));
	ASSERT_TRUE(MoveTrack(a, false));
	EXPECT_EQ(TrackIDs(), (std::vector<int32>{c, a, b}));
	int32 count = 0;
	EXPECT_EQ(TrackIndex(a, &count), 1);
	EXPECT_EQ(count, 3);
	EXPECT_EQ(LastText(), std::string("Track '") + TrackOfID(a)->DisplayName() + "' moved down");
}

TEST_F(TrackCommandsTest, MagnetModesOfTheMenuEntries)
{
	AddVerse("Verse1", {{kBar, kBar}});
	Track* track = AddTrack();
	Place(track, 0, kBar, {{0, kBeat, 60}});
	Place(track, kBar, kBar, {{0, kBeat, 64}});
	// The entry is a position in the menu and not the mode itself: entries 3 and 4 stand for 128
	// and 129, while 1 and 2 happen to equal their modes. Entry 0 comes after a nonzero mode, so
	// the reset to 0 is really seen. Entry -1 is accepted as well and gives 0.
	const struct {
		int32 entry;
		int32 mode;
	} cases[] = {{3, 128}, {4, 129}, {1, 1}, {2, 2}, {0, 0}, {-1, 0}};
	for (const auto& c : cases) {
		ASSERT_TRUE(SetMagnetOfAllPhrases(track->ID(), c.entry));
		EXPECT_EQ(track->PhraseAt(0)->MagnetMode(), c.mode) << c.entry;
		EXPECT_EQ(track->PhraseAt(1)->MagnetMode(), c.mode) << c.entry;
	}
}

TEST_F(TrackCommandsTest, SoloMutesTheOthersAndRestoresTheirMutes)
{
	Track* a = AddTrack();
	Track* b = AddTrack();
	Track* c = AddTrack();
	bool muted = false;
	// c is muted by hand before the solo, so that restoring can be told from simply unmuting
	// everything.
	ASSERT_TRUE(ToggleMute(c->ID(), &muted));
	EXPECT_TRUE(muted);
	ASSERT_TRUE(ToggleSolo(a->ID(), &muted));
	// The flag was true from the mute above, so false here shows that the solo command writes it
	// too.
	EXPECT_FALSE(muted);
	EXPECT_TRUE(b->IsMuted());
	EXPECT_TRUE(c->IsMuted());
	// The second toggle ends the solo. b goes back to unmuted and c to the mute it had before.
	ASSERT_TRUE(ToggleSolo(a->ID(), &muted));
	EXPECT_FALSE(b->IsMuted());
	EXPECT_TRUE(c->IsMuted());
	// These mute and solo commands record no version, unlike the header's commands in the next
	// test.
	EXPECT_TRUE(Versions().empty());
}

// The song view's header: its mute and solo keep versions, arming leaves an armed track's
// neighbours alone, and a track gone since the press is found by none of the commands.
TEST_F(TrackCommandsTest, TheHeadersCommandsRecordTheirSwitchesAndFindTheTrackAgain)
{
	Track* a = AddTrack();
	Track* b = AddTrack();
	a->SetName("Bass");
	ASSERT_TRUE(ToggleTrackMuteFromHeader(a->ID(), nullptr));
	EXPECT_TRUE(a->IsMuted());
	EXPECT_EQ(LastVersion(), "Track 'Bass' muted");
	// a is already muted when b goes solo, so it must still be muted after the solo ends.
	ASSERT_TRUE(ToggleTrackSoloFromHeader(b->ID(), nullptr));
	EXPECT_EQ(LastVersion(), std::string("Track '") + b->DisplayName() + "' solo set");
	ASSERT_TRUE(ToggleTrackSoloFromHeader(b->ID(), nullptr));
	EXPECT_EQ(LastVersion(), std::string("Track '") + b->DisplayName() + "' solo unset");
	EXPECT_TRUE(a->IsMuted());
	EXPECT_FALSE(b->IsMuted());

	EXPECT_EQ(ArmTrackAlone(a->ID(), nullptr), ArmResult::kArmed);
	// The second track is armed directly on the song's object, because arming through the command
	// would give one armed track. The command then finds a already armed and leaves b armed beside
	// it.
	b->SetInputArmed(true);
	EXPECT_EQ(ArmTrackAlone(a->ID(), nullptr), ArmResult::kAlreadyArmed);
	EXPECT_TRUE(b->IsInputArmed());
	EXPECT_EQ(ArmTrackAlone(b->ID(), nullptr), ArmResult::kAlreadyArmed);
	// Both tracks are disarmed first, so the next call has something to change and reports kArmed
	// instead of kAlreadyArmed.
	ASSERT_TRUE(DisarmEveryTrack(nullptr));
	EXPECT_EQ(ArmTrackAlone(b->ID(), nullptr), ArmResult::kArmed);
	EXPECT_FALSE(a->IsInputArmed());

	const size_t versions = Versions().size();
	// The name the track already has and an empty name are both refused, and neither adds a
	// version.
	EXPECT_FALSE(RenameTrackFromHeader(a->ID(), "Bass", nullptr));
	EXPECT_FALSE(RenameTrackFromHeader(a->ID(), "", nullptr));
	EXPECT_EQ(Versions().size(), versions);
	ASSERT_TRUE(RenameTrackFromHeader(a->ID(), "Low", nullptr));
	EXPECT_EQ(LastVersion(), "Track renamed to 'Low'");
	char name[8] = {};
	ASSERT_TRUE(CopyTrackName(a->ID(), name, sizeof(name)));
	EXPECT_STREQ(name, "Low");
	ASSERT_TRUE(CycleTrackDisplayOption(a->ID(), nullptr));
	EXPECT_EQ(a->DisplayOption(), 1);

	bool removed = false;
	// The ID is copied while the track is still in the song. Everything after the removal goes by
	// this number, and the pointer is not used again.
	const int32 gone = a->ID();
	(void)RemoveTrack(gone, &removed);
	ASSERT_TRUE(removed);
	const size_t left = Versions().size();
	bool automatable = true;
	EXPECT_FALSE(ToggleTrackMuteFromHeader(gone, nullptr));
	EXPECT_FALSE(ToggleTrackSoloFromHeader(gone, nullptr));
	// kNoSong is also the answer for a track that cannot be found: the song is there and still
	// holds the other track.
	EXPECT_EQ(ArmTrackAlone(gone, nullptr), ArmResult::kNoSong);
	EXPECT_FALSE(ToggleEnvelopeLanes(gone, nullptr, false, &automatable));
	EXPECT_FALSE(CycleTrackDisplayOption(gone, nullptr));
	EXPECT_FALSE(CopyTrackName(gone, name, sizeof(name)));
	EXPECT_FALSE(RenameTrackFromHeader(gone, "Lead", nullptr));
	EXPECT_FALSE(OpenTrackPluginEditor(gone, nullptr));
	// A command that fails on the missing track must not leave a version behind.
	EXPECT_EQ(Versions().size(), left);
	EXPECT_EQ(Song()->CountTracks(), 1);
}

TEST_F(TrackCommandsTest, PropertiesAreCheckedAndRecorded)
{
	Track* track = AddTrack();
	// The name a track named after its preset shows, given back, keeps the template.
	track->SetName("{preset}");
	const std::string shown = track->DisplayName();
	ASSERT_NE(shown, "{preset}");
	// Accepting the shown text as a new name would replace the template with fixed text, and the
	// name would no longer come from the preset.
	EXPECT_FALSE(RenameTrack(track->ID(), shown.c_str()));
	EXPECT_STREQ(track->Name(), "{preset}");
	EXPECT_TRUE(Versions().empty());
	ASSERT_TRUE(RenameTrack(track->ID(), "Lead"));
	EXPECT_EQ(LastVersion(), "Track renamed to 'Lead'");

	// Starts at -1, which is no hint used here, so reading 0 afterwards proves that the command
	// stored the previous hint.
	int32 old = -1;
	bool rerender = false;
	ASSERT_TRUE(SetTrackHint(track->ID(), 1, &old, &rerender));
	EXPECT_EQ(old, 0);
	EXPECT_TRUE(rerender);
	EXPECT_EQ(LastVersion(), "Instrument kind set to 'Percussion' in 'Lead'");
	ASSERT_TRUE(SetTrackHint(track->ID(), 0, &old, &rerender));
	EXPECT_TRUE(rerender);
	// Setting the hint it already has succeeds, but asks for no new rendering. A value of 3 is
	// refused outright.
	ASSERT_TRUE(SetTrackHint(track->ID(), 0, &old, &rerender));
	EXPECT_FALSE(rerender);
	EXPECT_FALSE(SetTrackHint(track->ID(), 3, &old, &rerender));

	// MIDI notes run from 0 to 127, so 128 and -1 are the nearest values outside the range on each
	// side.
	ASSERT_TRUE(SetPercussionNote(track->ID(), 36));
	EXPECT_EQ(track->GetInstrument()->fNote, 36);
	EXPECT_FALSE(SetPercussionNote(track->ID(), 128));
	EXPECT_FALSE(SetPercussionNote(track->ID(), -1));

	const size_t versions = Versions().size();
	// A new hue changes the colour without recording a version, hence the count taken just before.
	ASSERT_TRUE(SetTrackHue(track->ID(), 0));
	EXPECT_EQ(track->Colour(), TrackHueColour(0));
	EXPECT_EQ(Versions().size(), versions);
	// Red lies in bits 16 to 23 of the colour and green in bits 8 to 15.
	uint8 r = (uint8)(track->Colour() >> 16), g = (uint8)(track->Colour() >> 8);
	EXPECT_EQ(r, 245);
	// In whole numbers 245 * 40 / 255 is 38, so green should be 207. One step either way is
	// allowed for rounding.
	EXPECT_NEAR(g, 245 - 245 * 40 / 255, 1);
	// A hue turned into a colour and read back must come out unchanged, here 100.
	EXPECT_EQ(TrackColourHue(TrackHueColour(100)), 100);
}

TEST_F(TrackCommandsTest, TheInstrumentChangeReachesTheTrackWhoseChooserMadeIt)
{
	Track* shown = AddTrack();
	Track* selected = AddTrack();
	const Instrument* drums = gInstrumentDB->FindInstrument("GeneralMIDIPercussion", "Bass Drum 1");
	ASSERT_NE(drums, nullptr);
	// The chooser of the first track's page loaded a preset with a stored channel into that
	// track's own record; the inspector meanwhile targets the second track.
	Instrument* own = shown->GetInstrumentRecord();
	// The fields are written straight into the track's record before the command runs, so the
	// command has to work from a record that has already changed.
	StrCopy(own->fName, "Preset X");
	StrCopy(own->fChunkFile, "presetx.vstate");
	own->fChunkChannel = 7;
	own->fFunctions = kInstrumentPercussion;
	own->fProgram = 5;
	// The ID names the second track, but the record belongs to the first. The owner of the record
	// wins, so channel 7 and the percussion kind go to the first track and the second stays as it
	// was.
	ASSERT_TRUE(ChooseInstrument(selected->ID(), own));
	EXPECT_EQ(shown->MidiChannel(), 7);
	EXPECT_TRUE(shown->IsChannelAssigned());
	EXPECT_EQ(shown->Kind(), kTrackKindPercussion);
	EXPECT_FALSE(selected->IsChannelAssigned());
	EXPECT_EQ(selected->Kind(), kTrackKindNone);
	ASSERT_EQ(host.programs.size(), 1u);
	// One program change goes out: program 5 on channel 7, the stored channel and not the one the
	// track had before.
	EXPECT_EQ(host.programs[0], (std::pair<int32, int32>{5, 7}));
	EXPECT_EQ(LastVersion(), "Instrument 'Preset X' selected");
	EXPECT_EQ(host.mixerRebuilds, 1);

	// A database record goes to the target track.
	ASSERT_TRUE(ChooseInstrument(selected->ID(), drums));
	EXPECT_STREQ(selected->GetInstrument()->fName, "Bass Drum 1");
	EXPECT_EQ(selected->Kind(), kTrackKindPercussion);
	Instrument forged = *drums;
	// A copy is neither a database record nor a track's own record, so it is refused even though
	// its contents match.
	EXPECT_FALSE(ChooseInstrument(selected->ID(), &forged));

	// The channel: 0 returns it to automatic, keeping the one in use.
	const uint8 channel = selected->MidiChannel();
	ASSERT_TRUE(SetTrackChannel(selected->ID(), 5));
	EXPECT_EQ(selected->MidiChannel(), 5);
	// Setting 0 clears the assignment but not the number: the track stays on 5, now as an
	// automatic channel. The values accepted lie between 0 and 16, so 17 and -1 fail.
	ASSERT_TRUE(SetTrackChannel(selected->ID(), 0));
	EXPECT_EQ(selected->MidiChannel(), 5);
	EXPECT_FALSE(selected->IsChannelAssigned());
	EXPECT_EQ(LastVersion(), "Track channel changed to 0");
	EXPECT_FALSE(SetTrackChannel(selected->ID(), 17));
	EXPECT_FALSE(SetTrackChannel(selected->ID(), -1));
	(void)channel;
}

// A plug-in chosen into a track's own record plays its notes on channel 1, whatever channel the
// track's earlier instrument took, unless the user chose the channel.
TEST_F(TrackCommandsTest, APluginOfTheTracksOwnHearsChannelOneUnlessTheUserChoseOne)
{
	AddTrack();
	Track* track = AddTrack();
	// In the first case the user has chosen no channel and the plug-in moves the track to 1. In
	// the second the user chose 5, which must survive.
	const struct {
		uint8 chosen;
		uint8 expected;
	} cases[] = {{0, 1}, {5, 5}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.chosen);
		// For the automatic case the channel is set to 2 and then released with 0, which leaves
		// the track on 2 but unassigned. Without this step it might already be on 1 and the check
		// below would prove nothing.
		ASSERT_TRUE(SetTrackChannel(track->ID(), c.chosen == 0 ? 2 : c.chosen));
		if (c.chosen == 0) {
			ASSERT_TRUE(SetTrackChannel(track->ID(), 0));
		}
		Instrument* own = track->GetInstrumentRecord();
		StrCopy(own->fName, "Plug-in Synth");
		StrCopy(own->fFileName, "Synth.so");
		own->fKind = kInstrumentKindVST;
		ASSERT_TRUE(ChooseInstrument(track->ID(), own));
		EXPECT_EQ(track->MidiChannel(), c.expected);
		// Moving to channel 1 for the plug-in does not count as a choice by the user, so the
		// channel stays automatic.
		EXPECT_EQ(track->IsChannelAssigned(), c.chosen != 0);
	}
}

TEST_F(TrackCommandsTest, TheControllerMenuTogglesLanesByNameAndRemovesByNumber)
{
	Track* track = AddTrack();
	const ControllerEntry modulation = {"Modulation", 1, 0, 0xB0, 3};
	// Same controller number as the first entry but another name, which is what sets looking up by
	// name apart from looking up by number.
	const ControllerEntry second = {"Modulation 2", 1, 64, 0xB0, 3};
	const MIDIController* added = nullptr;
	ASSERT_TRUE(ToggleControllerLane(track->ID(), modulation, &added));
	ASSERT_NE(added, nullptr);
	EXPECT_EQ(LastVersion(), "MIDI Controller added");
	// No lane bears this name yet, so one is added even though number 1 already has a lane.
	ASSERT_TRUE(ToggleControllerLane(track->ID(), second, &added));
	ASSERT_EQ(track->CountControllerLanes(), 2);
	// The second entry is present by name; the first lane of its number goes.
	ASSERT_TRUE(ToggleControllerLane(track->ID(), second, &added));
	// The pointer still held the lane added before; null is how the command reports that it
	// removed one.
	EXPECT_EQ(added, nullptr);
	ASSERT_EQ(track->CountControllerLanes(), 1);
	EXPECT_STREQ(track->ControllerLaneAt(0)->GetName(), "Modulation 2");
	EXPECT_EQ(LastVersion(), "MIDI Controller removed");

	// Rows name lanes; a lane that is not the track's is refused.
	MIDIController stray;
	// The stray controller belongs to no track. Both commands look for the lane in the track's own
	// list before they act on it.
	EXPECT_FALSE(RemoveControllerLane(track->ID(), &stray));
	EXPECT_FALSE(MoveControllerLane(track->ID(), &stray, true));
	ASSERT_TRUE(RemoveControllerLane(track->ID(), track->ControllerLaneAt(0)));
	EXPECT_EQ(track->CountControllerLanes(), 0);
	// Removing by row records a different text from removing through the menu, which says "MIDI
	// Controller removed".
	EXPECT_EQ(LastVersion(), "Controller removed");

	ASSERT_TRUE(SetTrackControllerSet(track->ID(), 0));
	EXPECT_EQ(track->ControllerSetIndex(), 0);
	EXPECT_EQ(LastVersion(), "Controller set changed");
}

TEST_F(TrackCommandsTest, VariationsGoAfterTheSelectedOneOrAtTheEnd)
{
	Track* track = AddTrack();
	// The track may hold envelopes before any variation is added, so positions are counted from
	// this base and not from 0.
	const int32 base = track->CountEnvelopes();
	const Modificator* first = nullptr;
	const Modificator* second = nullptr;
	ASSERT_TRUE(AddTrackVariation(track->ID(), "swing", nullptr, &first));
	ASSERT_TRUE(AddTrackVariation(track->ID(), "Humanize", nullptr, &second));
	EXPECT_EQ(LastVersion(), "Track variation 'Humanize' added");
	const Modificator* middle = nullptr;
	// Passing the first variation as the selected one puts the new one right behind it, giving
	// swing, Quantize, Humanize.
	ASSERT_TRUE(AddTrackVariation(track->ID(), "Quantize", first, &middle));
	ASSERT_EQ(track->CountEnvelopes(), base + 3);
	EXPECT_EQ(track->EnvelopeAt(base), first);
	EXPECT_EQ(track->EnvelopeAt(base + 1), middle);
	EXPECT_EQ(track->EnvelopeAt(base + 2), second);
	EXPECT_FALSE(AddTrackVariation(track->ID(), "No Such Variation", nullptr, &middle));
	EXPECT_EQ(track->CountEnvelopes(), base + 3);

	// Moving up swaps Humanize with Quantize, so the order becomes swing, Humanize, Quantize.
	ASSERT_TRUE(MoveTrackVariation(track->ID(), second, true));
	EXPECT_EQ(track->EnvelopeAt(base + 1), second);
	// The envelope at index 0 has no place above it. Unlike moving a track, the call still returns
	// true, and the order stays the same.
	ASSERT_TRUE(MoveTrackVariation(track->ID(), track->EnvelopeAt(0), true));
	EXPECT_EQ(track->EnvelopeAt(base), first);
	ASSERT_TRUE(RemoveTrackVariation(track->ID(), first));
	EXPECT_EQ(track->CountEnvelopes(), base + 2);
	// The variation is no longer in the track's list, so a second removal finds nothing and fails.
	EXPECT_FALSE(RemoveTrackVariation(track->ID(), first));

	// A placement's own variations.
	AddVerse("Verse1", {{kBar}});
	PlacedPhrase* placement = Place(track, 0, kBar, {{0, kBeat, 60}});
	ASSERT_TRUE(AddPhraseVariation(placement, "Swing", nullptr));
	ASSERT_TRUE(AddPhraseVariation(placement, "Humanize", nullptr));
	// Swing is given as the selected variation, so the order becomes Swing, Quantize, Humanize.
	ASSERT_TRUE(AddPhraseVariation(placement, "Quantize", placement->GetVariation(0)));
	EXPECT_STREQ(placement->GetVariation(1)->GetName(), "Quantize");
	EXPECT_EQ(LastVersion(), "Phrase variation 'Quantize' added");
	// Humanize is already last. Moving it down succeeds and leaves it in place, as at the top of a
	// track's list.
	ASSERT_TRUE(MovePhraseVariation(placement, placement->GetVariation(2), false));
	EXPECT_STREQ(placement->GetVariation(2)->GetName(), "Humanize");
	ASSERT_TRUE(RemovePhraseVariation(placement, placement->GetVariation(0)));
	EXPECT_EQ(placement->CountVariations(), 2);
	// This placement lies on no track of the song, so the command refuses to add to it.
	PlacedPhrase outside;
	EXPECT_FALSE(AddPhraseVariation(&outside, "Swing", nullptr));
}

}  // namespace
