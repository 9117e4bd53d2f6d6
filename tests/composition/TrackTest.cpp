// The track's data: channels and instruments, envelopes and lanes, solo, invalidation, names.
#include "composition/Track.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PColor.h"
#include "framework/PMenu.h"
#include "framework/PStringUtils.h"
#include "music/SoundSourceServices.h"
#include "music/VariableTable.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"

#include "TrackTestSupport.h"

using namespace tracktest;

namespace {

// Stands in for the program's services while a test runs. What the track sends out, warnings and
// the MIDI input target, is kept for the test to read back, and what the track asks for is
// answered from fields that the test can change between two calls.
class FakeServices : public TrackServices {
public:
	void ShowWarning(const char* title, const char* text) override
	{
		fWarnings.push_back(std::string(title) + ": " + text);
	}
	// Keeps the latest call only, null included. Since fTarget also starts as null, a test for
	// disarming has to arm first, or the null would prove nothing.
	void SetMidiInputTarget(Track* track, Instrument*) override { fTarget = track; }
	int32 CountPrograms(VstInstance*) override { return fPrograms; }
	const char* InstanceName(VstInstance*) override { return "Synth"; }

	std::vector<std::string> fWarnings;
	Track* fTarget = nullptr;
	int32 fPrograms = 1;
};

// Hands out fake instance pointers and remembers what was released.
class FakeHost : public PluginHostService {
public:
	// Both ways of getting an instance give a fresh pointer, even for a plug-in asked for before.
	// Two tracks therefore show equal pointers only when one took over the other's instance, not
	// because the host handed out the same one twice.
	VstInstance* GetInstance(const char*, bool, const void*, int32) override { return Next(); }
	VstInstance* CreateInstance(const char*, bool, const void*, int32, int32) override
	{
		return Next();
	}
	// Each call adds an entry, repeats included, so the size of the list is the number of releases
	// and a double release would show up as one too many.
	void ReleaseInstance(VstInstance* instance) override { fReleased.push_back(instance); }
	void AddRef(VstInstance*) override {}
	int32 FindPlugin(const char*) override { return 0; }
	const char* PluginPathAt(int32) override { return "Synth.dll"; }
	const char* InstanceFileName(VstInstance*) override { return "Synth.dll"; }
	void SetProgram(VstInstance*, int32) override {}
	void SendBankProgram(VstInstance*, int32, int32, int32, int32) override {}
	status_t SetState(VstInstance*, const void*, size_t) override { return P_OK; }

	// The result is the address of a byte in fSlots and serves purely as an identity: it may be
	// compared, but there is no VstInstance behind it to read. Four pointers differ; the fifth
	// call gives the first one again, so a test that needs more distinct instances needs more
	// slots.
	VstInstance* Next() { return reinterpret_cast<VstInstance*>(&fSlots[fCount++ % 4]); }

	std::vector<VstInstance*> fReleased;
	char fSlots[4] = {};
	int32 fCount = 0;
};

// Sets the name, kind and functions and leaves the other fields at their defaults. The instrument
// is returned by value, so the caller's variable has to outlive the calls that take its address.
Instrument MidiInstrument(const char* name, int32 functions)
{
	Instrument instrument;
	StrCopy(instrument.fName, name);
	instrument.fKind = kInstrumentKindMIDI;
	instrument.fFunctions = functions;
	return instrument;
}

// Tracks reach their services through global pointers, which the fixture sets before a test and
// clears after it. Tests that need plug-ins declare their own FakeHost ahead of the tracks, so
// that the host outlives them and is still there when their destructors release instances.
class TrackTest : public testing::Test {
protected:
	void SetUp() override { SetTrackServices(&fServices); }
	// Runs after the locals of the test body are gone, so a FakeHost from the body must not stay
	// registered for the next test. The fixture's members are destroyed later still, so fOwner is
	// torn down with both services already null.
	void TearDown() override
	{
		SetTrackServices(nullptr);
		SetPluginHostService(nullptr);
	}

	FakeOwner fOwner;
	FakeServices fServices;
};

}  // namespace

TEST_F(TrackTest, NewTrackHasItsDefaults)
{
	Track track(3, nullptr, &fOwner, false);
	EXPECT_EQ(kInstrumentNoChannel, track.MidiChannel());
	EXPECT_EQ(kTrackDefaultHeight, track.Height());
	EXPECT_FALSE(track.IsDirty());
	// A clean track still carries a range, and it is the whole track. That is why the first
	// invalidation has to replace the range: widening this one could never make it smaller.
	EXPECT_EQ(0, track.DirtyFrom());
	EXPECT_EQ(kTrackRangeEnd, track.DirtyTo());
	EXPECT_EQ(64, track.LowestRenderedKey());
	EXPECT_EQ(64, track.HighestRenderedKey());
	ASSERT_EQ(1, track.CountEnvelopes());
	EXPECT_STREQ("Expression", track.EnvelopeAt(0)->GetName());
	EXPECT_STREQ("Track Phrase Envelope", track.PhraseEnvelope()->GetName());
	ASSERT_NE(nullptr, track.VelocityLane());
	EXPECT_STREQ("Note On Velocity", track.VelocityLane()->GetName());
	EXPECT_EQ(0x90, track.VelocityLane()->GetStatus());

	uint8 red;
	uint8 green;
	uint8 blue;
	// The hue comes from the track's ID: 3 * 39 = 117. The cast to uint8 makes this expression
	// wrap from ID 7 on, where 273 becomes 17.
	HSVToRGB((uint8)(3 * 39), 40, 245, &red, &green, &blue);
	EXPECT_EQ(0xFF000000u | ((uint32)red << 16) | ((uint32)green << 8) | blue, track.Colour());

	// The instrument's kind decides which envelope a new track starts with: gain for audio,
	// expression for the track without an instrument above.
	Instrument audio;
	audio.fKind = kInstrumentKindAudio;
	Track audioTrack(4, &audio, &fOwner, false);
	ASSERT_EQ(1, audioTrack.CountEnvelopes());
	EXPECT_STREQ("Audio Gain", audioTrack.EnvelopeAt(0)->GetName());
}

TEST_F(TrackTest, PercussionMidiInstrumentAlwaysGetsChannelTen)
{
	// The owner offers channel 4, and the drum tracks must ignore it. The piano track below does
	// take it, which shows that the offer was really there.
	fOwner.fFreeChannel = 4;
	Instrument drums = MidiInstrument("Drums", kInstrumentPercussion);
	Track first(0, &drums, &fOwner, false);
	Track second(1, &drums, &fOwner, false);
	EXPECT_EQ(10, first.MidiChannel());
	EXPECT_EQ(10, second.MidiChannel());
	// Compares addresses, not values: the instrument's channel and the track's own record are the
	// same storage, so a change made through one is seen through the other.
	EXPECT_EQ(&second.GetInstrument()->fChannel[0], &second.GetInstrumentRecord()->fChannel[0]);
	EXPECT_EQ(10, second.GetInstrument()->Channel());
	EXPECT_STREQ("Drums", second.Name());

	Instrument piano = MidiInstrument("Piano", kInstrumentHarmony);
	Track third(2, &piano, &fOwner, false);
	EXPECT_EQ(4, third.MidiChannel());
	// A channel handed out by the owner does not count as assigned; it takes an explicit
	// SetMidiChannel with a channel number.
	EXPECT_FALSE(third.IsChannelAssigned());
	third.SetMidiChannel(7);
	EXPECT_EQ(7, third.MidiChannel());
	EXPECT_TRUE(third.IsChannelAssigned());
	// Zero is not a channel here. It withdraws the assignment but leaves the number in place, so
	// the track goes on using 7.
	third.SetMidiChannel(0);
	EXPECT_EQ(7, third.MidiChannel());
	EXPECT_FALSE(third.IsChannelAssigned());
}

TEST_F(TrackTest, BorrowingNeedsALoadedSoundSource)
{
	FakeHost host;
	SetPluginHostService(&host);

	uint8 otherChannel = 5;
	Instrument shared;
	StrCopy(shared.fName, "Shared");
	StrCopy(shared.fFileName, "Synth.dll");
	shared.fKind = kInstrumentKindVST;
	shared.fVstInstance = host.Next();
	// The instrument reads its channel through this pointer, so a borrowing track reports 5
	// instead of a channel of its own. The variable has to outlive the tracks that borrow.
	shared.SetChannelPointer(&otherChannel);
	{
		Track borrowing(0, &shared, &fOwner, true);
		EXPECT_TRUE(borrowing.IsBorrowed());
		EXPECT_EQ(5, borrowing.MidiChannel());
		EXPECT_EQ(shared.fVstInstance, borrowing.GetInstrument()->fVstInstance);
	}
	// The borrowing track never releases the other owner's instance.
	EXPECT_TRUE(host.fReleased.empty());

	// The copy keeps the name and file name and lacks just the instance. The track can therefore
	// not borrow, but still has what it needs to load the plug-in itself.
	Instrument missing = shared;
	missing.fVstInstance = nullptr;
	fOwner.fFreeChannel = 2;
	{
		// The request to borrow is turned down, so the track gets its own instance from the host
		// and the free channel 2. Leaving the block destroys the track, which accounts for the
		// single release checked afterwards.
		Track own(1, &missing, &fOwner, true);
		EXPECT_FALSE(own.IsBorrowed());
		EXPECT_EQ(2, own.MidiChannel());
		EXPECT_NE(nullptr, own.GetInstrument()->fVstInstance);
	}
	EXPECT_EQ(1u, host.fReleased.size());

	Instrument font;
	font.fKind = kInstrumentKindSoundFont;
	// For a SoundFont the ID takes the place of the instance as the sign of being loaded; with -1
	// there is nothing to borrow.
	font.fSoundFontId = -1;
	Track unloaded(2, &font, &fOwner, true);
	EXPECT_FALSE(unloaded.IsBorrowed());
	shared.fVstInstance = nullptr;
}

TEST_F(TrackTest, EnvelopesMoveWithinTheList)
{
	Track track(0, nullptr, &fOwner, false);
	Modificator* first = track.EnvelopeAt(0);
	Modificator* second = new Modificator();
	Modificator* third = new Modificator();
	third->SetName("Third");
	// The list holds one envelope at this point, so 5 lies past the end. Neither this index nor
	// the negative one below is refused, while the null envelope is left out: the count ends at 3.
	track.InsertEnvelope(second, 5);
	track.InsertEnvelope(third, -1);
	track.InsertEnvelope(nullptr, 0);
	ASSERT_EQ(3, track.CountEnvelopes());

	// The order is now first, second, third. Moving the last envelope down or the first one up
	// leaves the list as it is, without wrapping round.
	track.MoveEnvelopeDown(third);
	EXPECT_TRUE(track.IsLastEnvelope(third));
	track.MoveEnvelopeUp(first);
	EXPECT_EQ(first, track.EnvelopeAt(0));
	// Each move swaps the envelope with one neighbour: this gives first, third, second, and moving
	// first down afterwards gives third, first, second.
	track.MoveEnvelopeUp(third);
	EXPECT_EQ(third, track.EnvelopeAt(1));
	EXPECT_EQ(second, track.EnvelopeAt(2));
	track.MoveEnvelopeDown(first);
	EXPECT_EQ(third, track.EnvelopeAt(0));
	EXPECT_EQ(first, track.EnvelopeAt(1));
	EXPECT_EQ(third, track.FindEnvelope("Third"));
	EXPECT_EQ(nullptr, track.FindEnvelope("third"));
	EXPECT_EQ(nullptr, track.EnvelopeAt(3));

	// Removal unlinks the envelope and passes ownership back to the caller, hence the delete
	// below.
	track.RemoveEnvelope(second);
	EXPECT_EQ(2, track.CountEnvelopes());
	delete second;
}

TEST_F(TrackTest, SoloMovesAndRestoresTheMutesOfBeforeAnySolo)
{
	Track* a = fOwner.AddTrack();
	Track* b = fOwner.AddTrack();
	Track* c = fOwner.AddTrack();
	// Muted before any solo. This is the one mute that has to survive both solos, as against those
	// that solo itself puts on a and b.
	c->SetMuted(true);

	PList changed;
	a->SetSolo(true, &changed);
	EXPECT_TRUE(a->IsSolo());
	EXPECT_FALSE(a->IsMuted());
	EXPECT_TRUE(b->IsMuted());
	EXPECT_TRUE(c->IsMuted());
	EXPECT_EQ(2, changed.CountItems());

	// Emptied before each call, so that the list shows what that call alone added.
	changed.MakeEmpty();
	// Solo moves straight from a to b with no switching off in between. The mutes remembered must
	// stay those from before a went solo; taking them again here would record b as muted by the
	// solo on a.
	b->SetSolo(true, &changed);
	EXPECT_FALSE(a->IsSolo());
	EXPECT_TRUE(a->IsMuted());
	EXPECT_TRUE(b->IsSolo());
	EXPECT_FALSE(b->IsMuted());
	EXPECT_TRUE(changed.HasItem(a));

	changed.MakeEmpty();
	b->SetSolo(false, &changed);
	EXPECT_FALSE(a->IsMuted());
	EXPECT_FALSE(b->IsMuted());
	EXPECT_TRUE(c->IsMuted());
	EXPECT_FALSE(b->IsSolo());
	// Only c was muted again; it was already muted by the solo, so nothing is listed.
	EXPECT_EQ(0, changed.CountItems());

	// Switching off a track that is not solo changes nothing.
	a->SetSolo(false, nullptr);
	EXPECT_FALSE(a->IsMuted());
}

TEST_F(TrackTest, InvalidateSetsOnACleanTrackAndWidensOnADirtyOne)
{
	Track track(0, nullptr, &fOwner, false);
	// The range is taken as given, even with its start behind its end; nothing is swapped or
	// refused.
	track.Invalidate(100, 50);
	EXPECT_TRUE(track.IsDirty());
	EXPECT_EQ(100, track.DirtyFrom());
	EXPECT_EQ(50, track.DirtyTo());

	// On a dirty track the start takes the smaller value and the end the larger: min(100, 120) =
	// 100 and max(50, 40) = 50. The next call moves both, to 10 and 900.
	track.Invalidate(120, 40);
	EXPECT_EQ(100, track.DirtyFrom());
	EXPECT_EQ(50, track.DirtyTo());
	track.Invalidate(10, 900);
	EXPECT_EQ(10, track.DirtyFrom());
	EXPECT_EQ(900, track.DirtyTo());
}

TEST_F(TrackTest, DisplayNameNumbersSharedSingleProgramInstances)
{
	FakeHost host;
	SetPluginHostService(&host);
	Instrument synth;
	StrCopy(synth.fName, "Synth Lead");
	StrCopy(synth.fFileName, "Synth.dll");
	synth.fKind = kInstrumentKindVST;
	fOwner.fFreeChannel = 3;
	Track track(0, &synth, &fOwner, false);
	ASSERT_NE(nullptr, track.GetInstrument()->fVstInstance);
	track.SetName("{preset}");

	// With a single program the preset name cannot tell tracks apart, so the instance's name is
	// used, followed by the ordinal and the channel. An ordinal of 0 drops both additions, and
	// with 8 programs the instrument's own name is used.
	fOwner.fOrdinal = 2;
	EXPECT_STREQ("Synth [2] ch3", track.DisplayName());
	fOwner.fOrdinal = 0;
	EXPECT_STREQ("Synth", track.DisplayName());
	fServices.fPrograms = 8;
	EXPECT_STREQ("Synth Lead", track.DisplayName());

	// A known placeholder is replaced wherever it stands in the name; an unknown one stays as
	// typed, braces included.
	track.SetName("{plugin}: {unknown}");
	EXPECT_STREQ("Synth.dll: {unknown}", track.DisplayName());
}

// A header drawn on the painting thread names its track while the window's thread fills the
// program's template table: the name takes nothing from that table and shares nothing with it.
TEST_F(TrackTest, ADisplayNameSharesNoTableWithTheProgramsTemplates)
{
	Instrument piano;
	StrCopy(piano.fName, "Grand Piano");
	Track track(0, &piano, &fOwner, false);
	track.SetName("{preset} {time}");
	std::thread templates([] {
		for (int32 i = 0; i < 2000; i++)
			(void)gVariableTable.Set("time", i % 2 == 0 ? "12:00:00" : "13:00:00");
	});
	// The other thread keeps setting "time" in the program's table, so {time} would turn into a
	// clock time if the name were looked up there. It has to come out literally in each round.
	for (int32 i = 0; i < 2000; i++)
		ASSERT_STREQ("Grand Piano {time}", track.DisplayName());
	templates.join();
}

TEST_F(TrackTest, ControllerLanesAreAddedAndRemovedByNumberOrStatus)
{
	Track track(0, nullptr, &fOwner, false);
	MIDIController* modulation = track.AddControllerLane(1, 64, "Mod", 0, 0);
	// Pitch bend is not a numbered controller: the lane is identified by its status and carries -1
	// as its number.
	MIDIController* bend = track.AddControllerLane(-1, 8192, "Bend", kStatusPitchBend, 2);
	ASSERT_EQ(2, track.CountControllerLanes());
	EXPECT_EQ(1, modulation->GetControllerNumber());
	EXPECT_EQ(-1, bend->GetControllerNumber());
	EXPECT_EQ(kStatusPitchBend, bend->GetStatus());

	track.MoveControllerLaneDown(bend);
	EXPECT_TRUE(track.IsLastControllerLane(bend));
	track.MoveControllerLaneUp(bend);
	EXPECT_EQ(bend, track.ControllerLaneAt(0));

	EXPECT_EQ(nullptr, track.RemoveControllerLaneByNumber(7, 0));
	// 255 asks for a lane by status. No lane has status 0xA0, so the result is null, while the
	// same number with the pitch bend status finds the lane stored with -1. The removed lane
	// belongs to the caller.
	EXPECT_EQ(nullptr, track.RemoveControllerLaneByNumber(255, 0xA0));
	std::unique_ptr<MIDIController> removed(
		track.RemoveControllerLaneByNumber(255, kStatusPitchBend));
	EXPECT_EQ(bend, removed.get());
	EXPECT_EQ(1, track.CountControllerLanes());
}

TEST_F(TrackTest, RecordAutomationArmsLanesAndVariableParameters)
{
	Track track(0, nullptr, &fOwner, false);
	MIDIController* lane = track.AddControllerLane(7, 100, nullptr, 0, 0);
	Modificator* expression = track.EnvelopeAt(0);
	ASSERT_GE(expression->fCount, 2);
	// One parameter is made constant and the other variable, so that a single call shows both
	// outcomes: arming skips the constant one.
	expression->fParams[0].fFlags |= kParamConstant;
	expression->fParams[1].fFlags &= ~(uint32)kParamConstant;

	track.SetRecordAutomation(true);
	EXPECT_NE(0u, lane->fDefinition.fFlags & kParamRecordArmed);
	EXPECT_EQ(0u, expression->fParams[0].fFlags & kParamRecordArmed);
	EXPECT_NE(0u, expression->fParams[1].fFlags & kParamRecordArmed);
	EXPECT_TRUE(track.UpdateRecordAutomationFlag());
	EXPECT_TRUE(track.HasAutomatableLanes());

	track.SetRecordAutomation(false);
	EXPECT_EQ(0u, lane->fDefinition.fFlags & kParamRecordArmed);
	EXPECT_FALSE(track.UpdateRecordAutomationFlag());

	// The song view's lane switch toggles from what the lanes carry, not the stored flag.
	expression->fParams[1].fFlags |= kParamRecordArmed;
	EXPECT_TRUE(track.UpdateEnvelopeLanesShown());
	// The query finds the armed parameter and returns true, so this switches everything off. The
	// same statement below then finds nothing armed, gets false and switches the lanes on.
	track.SetEnvelopeLanesShown(!track.UpdateEnvelopeLanesShown());
	EXPECT_EQ(0u, expression->fParams[1].fFlags & kParamRecordArmed);
	track.SetEnvelopeLanesShown(!track.UpdateEnvelopeLanesShown());
	EXPECT_NE(0u, lane->fDefinition.fFlags & kParamRecordArmed);
}

TEST_F(TrackTest, ArmingRoutesInputAndGroupMembershipSkipsPercussion)
{
	Track track(kMetronomeTrackID, nullptr, &fOwner, false);
	track.SetInputArmed(true);
	EXPECT_EQ(&track, fServices.fTarget);
	// Changes the flag without touching the routing, so the track is still the target. The full
	// call below has to clear the target although the flag is already off.
	track.SetInputArmedFlag(false);
	EXPECT_EQ(&track, fServices.fTarget);
	track.SetInputArmed(false);
	EXPECT_EQ(nullptr, fServices.fTarget);

	// Zero is not kept as a display flag; it reads back as 1.
	track.SetGroupDisplayFlag(0);
	EXPECT_EQ(1, track.GroupDisplayFlag());
	track.SetInGroupTrack(true);
	EXPECT_TRUE(track.IsInGroupTrack());
	// Membership was set and is not withdrawn here; the percussion kind alone makes the track
	// report that it is in no group.
	track.SetKind(kTrackKindPercussion);
	EXPECT_FALSE(track.IsInGroupTrack());
}

TEST_F(TrackTest, TheMetronomeTrackStaysHidden)
{
	Track metronome(kMetronomeTrackID, nullptr, &fOwner, false);
	Track ordinary(3, nullptr, &fOwner, false);
	EXPECT_FALSE(ordinary.IsHidden());
	for (bool hidden : {true, false}) {
		metronome.SetHidden(hidden);
		// Set through the lane's setter but read through IsHidden: for an ordinary track both
		// names reach the same state. The metronome reports hidden through either, whatever it was
		// told.
		ordinary.SetLaneHidden(hidden);
		EXPECT_TRUE(metronome.IsHidden());
		EXPECT_TRUE(metronome.IsLaneHidden());
		EXPECT_EQ(hidden, ordinary.IsHidden());
	}
}

TEST_F(TrackTest, VelocityLaneFollowsTheNotesAndWritesEditsBack)
{
	BuildSong(&fOwner.fStructure, {ChordOfKeys({60, 64, 67})}, 4 * kBeat);
	Track* track = fOwner.AddTrack();
	PhraseEvent strong = ChordNote(0, 128, 0);
	// -1 means that the note has no velocity of its own, and the lane shows 100 for it. The other
	// note's 90 is shown as it is.
	strong.fLevelCode = -1;
	PhraseEvent explicitVelocity = ChordNote(256, 128, 1);
	explicitVelocity.fLevelCode = 90;
	PlacedPhrase* placement =
		track->AppendPhrase(NewPlacement(0, 4 * kBeat, {strong, explicitVelocity}));
	// Nothing is rendered in this test, so the edit copy that the lane reads from and writes to is
	// filled by hand.
	placement->GetEditCopy()->CopyFrom(*placement->GetPhrase());

	// The track still lists the envelope until the next line. Both steps belong together, since
	// the track outlives this pointer and would otherwise keep an envelope that has been deleted.
	std::unique_ptr<Modificator> expression(track->EnvelopeAt(0));
	track->RemoveEnvelope(expression.get());
	track->BuildVelocityLane();
	MIDIController* lane = track->VelocityLane();
	ASSERT_EQ(2, lane->CountPoints());
	int32 tick;
	float value;
	ASSERT_EQ(P_OK, lane->GetPoint(0, &tick, &value));
	EXPECT_EQ(0, tick);
	EXPECT_FLOAT_EQ(100.0f, value);
	ASSERT_EQ(P_OK, lane->GetPoint(1, &tick, &value));
	EXPECT_EQ(256, tick);
	EXPECT_FLOAT_EQ(90.0f, value);

	// Neither value fits the note's int8 velocity, and 1e12 would not even fit an int32. Both must
	// be limited to 127 before the conversion.
	lane->fEnvelope.fPoints[0].fValue = 1e12f;
	lane->fEnvelope.fPoints[1].fValue = 200.0f;
	track->CommitVelocityLane(0, 1024);
	EXPECT_TRUE(track->IsDirty());
	EXPECT_EQ(127, placement->GetEditCopy()->Events()[0].fLevelCode);
	EXPECT_EQ(127, placement->GetEditCopy()->Events()[1].fLevelCode);
}

// The lanes build the velocity lane at every update in note editing; a build after any change
// of what it shows, or of the lane's own points, gives the notes' velocities where they lie.
TEST_F(TrackTest, VelocityLaneIsMadeAnewAfterEachChangeOfWhatItShows)
{
	using Change = std::function<void(Track*, MIDIController*)>;
	// Returns a reference into the edit copy, so a case can change a velocity without any call
	// that tells the track about it.
	const auto level = [](PlacedPhrase* placement, int32 index) -> int8& {
		return placement->GetEditCopy()->GetEvent(index)->fLevelCode;
	};
	const struct {
		const char* name;
		Change change;
	} cases[] = {
		{"a velocity changed in an edit copy",
			[&](Track* track, MIDIController*) { level(track->PhraseAt(1), 0) = 40; }},
		{"a point of the lane changed",
			[](Track*, MIDIController* lane) { (void)lane->AddPoint(300, 5.0f, 0, 0); }},
		{"a point of the lane changed in place",
			[](Track* track, MIDIController* lane) {
				// Writing to the point directly goes past the lane's methods, so the track has to
				// be told by the call below.
				lane->fEnvelope.fPoints[0].fValue = 3.0f;
				track->VelocityLaneChangedInPlace();
			}},
		{"a placement moved",
			[](Track* track, MIDIController*) { track->PhraseAt(1)->SetPosition(3 * kBeat); }},
		{"an edit copy built again from its changed phrase",
			[](Track* track, MIDIController*) {
				// The change is made in the phrase, not in the edit copy. It reaches the lane by
				// way of the copy, so the range is invalidated first and the phrases are generated
				// after that.
				track->PhraseAt(0)->GetPhrase()->GetEvent(1)->fLevelCode = 20;
				track->Invalidate(0, kBeat);
				track->GeneratePhrases(0, kTrackRangeEnd);
			}},
		{"a placement removed",
			[](Track* track, MIDIController*) {
				(void)track->RemovePhrase(track->PhraseAt(0), true, true);
			}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		FakeOwner owner;
		BuildSong(&owner.fStructure, {ChordOfKeys({60, 64, 67})}, 4 * kBeat);
		Track* track = owner.AddTrack();
		std::unique_ptr<Modificator> expression(track->EnvelopeAt(0));
		track->RemoveEnvelope(expression.get());
		// Two placements of one beat with two notes each give the four points checked below. The
		// space behind the second is free for the case that moves it to beat 3.
		for (int32 position : {0, 2 * kBeat}) {
			PhraseEvent first = ChordNote(0, 128, 0);
			first.fLevelCode = 90;
			PhraseEvent second = ChordNote(256, 128, 1);
			second.fLevelCode = 70;
			(void)track->AppendPhrase(NewPlacement(position, kBeat, {first, second}));
		}
		// The cases address placements by index, so 0 must be the one at the start and 1 the one
		// at beat 2.
		track->SortPhrases();
		track->GeneratePhrases(0, kTrackRangeEnd);
		track->BuildVelocityLane();
		MIDIController* lane = track->VelocityLane();
		ASSERT_EQ(4, lane->CountPoints());

		c.change(track, lane);
		// The first build left a lane that was up to date. This one has to notice the change and
		// must not keep the old points.
		track->BuildVelocityLane();
		// Worked out from the edit copies after the change, so one check fits all cases. An
		// unmoved second placement, for example, gives 2 * kBeat + 256 with velocity 70 for its
		// second note, and after a removal two points remain.
		std::vector<std::pair<int32, float>> expected;
		for (int32 p = 0; p < track->CountPhrases(); p++) {
			const PlacedPhrase* placement = track->PhraseAt(p);
			const Phrase* edit = placement->GetEditCopy();
			for (int32 e = 0; e < edit->CountEvents(); e++) {
				expected.emplace_back(placement->GetPosition() + edit->GetEvent(e)->fStart,
					(float)edit->GetEvent(e)->fLevelCode);
			}
		}
		std::vector<std::pair<int32, float>> shown;
		for (int32 i = 0; i < lane->CountPoints(); i++) {
			int32 tick = 0;
			float value = 0.0f;
			ASSERT_EQ(P_OK, lane->GetPoint(i, &tick, &value));
			shown.emplace_back(tick, value);
		}
		EXPECT_EQ(expected, shown);
	}
}

TEST_F(TrackTest, ControllerSetMenuWithoutASetSaysSo)
{
	Track track(0, nullptr, &fOwner, false);
	PMenu menu;
	// Put in beforehand to show that building the menu empties it first: one item is left, and it
	// is the disabled hint.
	menu.AddItems("stale");
	track.BuildControllerSetMenu(&menu, FourCC('C', 't', 'l', 'S'));
	ASSERT_NE(nullptr, menu.ItemAt(0));
	EXPECT_EQ(nullptr, menu.ItemAt(1));
	EXPECT_STREQ("None (Select Controller Set)", menu.ItemAt(0)->Label());
	EXPECT_FALSE(menu.ItemAt(0)->IsEnabled());
}

TEST_F(TrackTest, InterpolatedTranspositionsFollowTheLineBetweenTheOuterPlacements)
{
	BuildSong(&fOwner.fStructure, {ChordOfKeys({60, 64, 67})}, 16 * kBeat);
	Track* track = fOwner.AddTrack();
	std::vector<PlacedPhrase*> placements;
	for (int32 i = 0; i < 3; i++) {
		placements.push_back(
			track->AppendPhrase(NewPlacement(i * 4 * kBeat, kBeat, {ChordNote(0, kBeat, 0)})));
	}
	// Transposed by notes, the last placement rises from 60 to 72. The first stays at 60, and
	// these two fix the line.
	placements[2]->SetTranspose(12, kTransposeNotes);
	track->InvalidateAll();
	// The middle placement lies halfway, so its target is 60 + 12 / 2 = 66. The outer two keep
	// their transposition.
	track->InterpolateTranspositions(0, 2, kTransposeNotes);
	// The highest keys are results of rendering, so the range is rendered before they are read.
	fOwner.RenderRange(0, kTrackRangeEnd);

	EXPECT_EQ(60, placements[0]->GetHighestKey());
	EXPECT_EQ(72, placements[2]->GetHighestKey());
	// The target 66 lies as far from 60 (no transposition) as from 72 (one step by inversion
	// moves the root up an octave): the upper one wins the tie.
	EXPECT_EQ(72, placements[1]->GetHighestKey());
	EXPECT_EQ(1, placements[1]->GetTranspose());

	// Fewer than three placements between the indexes: nothing happens.
	track->InterpolateTranspositions(1, 2, kTransposeNotes);
	EXPECT_EQ(1, placements[1]->GetTranspose());
}
