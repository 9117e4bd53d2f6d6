// Rendering a track: what is regenerated, how notes resolve unit by unit, the following-note
// context, track-wide envelopes, controller lanes and the dirty range.
#include "composition/Track.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "composition/EventBuffer.h"
#include "composition/PlayerEvents.h"
#include "composition/TempoMap.h"
#include "generators/ApplyContext.h"
#include "generators/VariationRegistry.h"
#include "music/RecordFile.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/ProgramRandom.h"

#include "CompositionTestSupport.h"
#include "TrackTestSupport.h"

using namespace tracktest;

namespace {

constexpr uint32 kTagNextNote = FourCC('X', 'n', 'o', 't');

struct GeneratorLog {
	int32 calls = 0;
	bool hadNextNote = false;
	int32 nextNote = 0;
};

GeneratorLog sLog;

// Writes one chord note of a beat and records what the context said about the next note; the
// note's index comes from the next note (the root without one), so that what it writes changes
// with the phrase after it.
int32 RecordingGenerator(Modificator*, void* target, const uint32* tags, const uint32* values)
{
	sLog.calls++;
	sLog.hadNextNote = HasContextTag(tags, kTagNextNote);
	sLog.nextNote = GetContextInt(tags, values, kTagNextNote);
	Phrase* source = static_cast<PlacedPhrase*>(target)->GetPhrase();
	source->MakeEmpty();
	source->AddEvent(ChordNote(0, kBeat, (int8)(sLog.nextNote % 3)));
	return 0;
}

// Halves the level of every rendered note of every placement of the list.
int32 HalveLevels(Modificator*, void* target, const uint32*, const uint32*)
{
	PList* placements = static_cast<PList*>(target);
	for (int32 i = 0; i < placements->CountItems(); i++) {
		Phrase* rendered = static_cast<PlacedPhrase*>(placements->ItemAt(i))->GetRendered();
		for (int32 e = 0; e < rendered->CountEvents(); e++)
			rendered->Events()[e].fLevel *= 0.5f;
	}
	return 0;
}

PlacedPhrase* NewGeneratorPlacement(int32 position, uint32 extraFlags)
{
	PlacedPhrase* placement = NewPlacement(position, kBeat, {});
	Phrase* phrase = placement->GetPhrase();
	Modificator* generator = new Modificator();
	generator->fApply = RecordingGenerator;
	phrase->AdoptGenerator(generator);
	phrase->AddFlags(kPhraseGenerator | kPhraseAlwaysRegenerate | extraFlags);
	return placement;
}

struct Note {
	int32 tick;
	uint8 kind;
	uint32 value;
	uint16 key;
};

std::vector<Note> NotesOf(const EventBuffer& buffer)
{
	std::vector<Note> notes;
	for (int32 i = 0; i < buffer.CountEvents(); i++) {
		const TrackEvent* event = buffer.EventAt(i);
		notes.push_back({event->fTick, event->fKind, event->fValue, event->fKey});
	}
	return notes;
}

class TrackRenderTest : public testing::Test {
protected:
	void SetUp() override
	{
		sLog = GeneratorLog();
		BuildSong(&fOwner.fStructure, {ChordOfKeys({60, 64, 67}), ChordOfKeys({65, 69, 72})},
			4 * kBeat);
		fTrack = fOwner.AddTrack();
		// Without variations of its own the track's output is the resolved notes as they are.
		fTrack->RemoveEnvelope(fExpression = fTrack->EnvelopeAt(0));
	}

	void TearDown() override { delete fExpression; }

	FakeOwner fOwner;
	Track* fTrack = nullptr;
	Modificator* fExpression = nullptr;
	EventBuffer fBuffer;
};

}  // namespace

TEST_F(TrackRenderTest, DirtyRangeShrinksByWhatEachRenderCovered)
{
	fTrack->Invalidate(500, 2000);
	fTrack->Render(0, 1000, &fBuffer);
	EXPECT_TRUE(fTrack->IsDirty());
	EXPECT_EQ(1000, fTrack->DirtyFrom());
	EXPECT_EQ(2000, fTrack->DirtyTo());

	fTrack->Render(1500, 3000, &fBuffer);
	EXPECT_EQ(1000, fTrack->DirtyFrom());
	EXPECT_EQ(1500, fTrack->DirtyTo());

	// Strictly inside the range: unchanged.
	fTrack->Render(1200, 1300, &fBuffer);
	EXPECT_EQ(1000, fTrack->DirtyFrom());
	EXPECT_EQ(1500, fTrack->DirtyTo());

	fTrack->Render(0, kTrackRangeEnd, &fBuffer);
	EXPECT_FALSE(fTrack->IsDirty());
}

TEST_F(TrackRenderTest, CleanRangeReusesTheRenderedNotes)
{
	fTrack->AppendPhrase(NewGeneratorPlacement(0, 0));
	fTrack->Invalidate(3000, 4000);
	fTrack->Render(0, 1024, &fBuffer);
	EXPECT_EQ(0, sLog.calls);
	EXPECT_EQ(kNoKeyRecorded, fTrack->LowestRenderedKey());
	EXPECT_EQ(kNoKeyRecorded, fTrack->HighestRenderedKey());

	fTrack->InvalidateAll();
	fTrack->Render(0, kTrackRangeEnd, &fBuffer);
	EXPECT_EQ(1, sLog.calls);
	EXPECT_EQ(60, fTrack->HighestRenderedKey());
	std::vector<Note> first = NotesOf(fBuffer);
	ASSERT_EQ(2u, first.size());

	// Nothing changed: the same events come out without generating again.
	fTrack->Render(0, kTrackRangeEnd, &fBuffer);
	EXPECT_EQ(1, sLog.calls);
	std::vector<Note> second = NotesOf(fBuffer);
	ASSERT_EQ(first.size(), second.size());
	for (size_t i = 0; i < first.size(); i++) {
		EXPECT_EQ(first[i].tick, second[i].tick);
		EXPECT_EQ(first[i].key, second[i].key);
		EXPECT_EQ(first[i].kind, second[i].kind);
	}
}

TEST_F(TrackRenderTest, EachUnitResolvesItsWindowWithItsOwnChord)
{
	PlacedPhrase* placement = fTrack->AppendPhrase(NewPlacement(0, 8 * kBeat,
		{ChordNote(0, kBeat, 0), ChordNote(4 * kBeat, kBeat, 0), ChordNote(5 * kBeat, kBeat, 2)}));
	fTrack->InvalidateAll();
	fTrack->Render(0, kTrackRangeEnd, &fBuffer);

	EXPECT_EQ((std::vector<int32>{60, 65, 72}), RenderedKeys(placement));
	EXPECT_EQ(60, fTrack->LowestRenderedKey());
	EXPECT_EQ(72, fTrack->HighestRenderedKey());

	std::vector<Note> notes = NotesOf(fBuffer);
	ASSERT_EQ(6u, notes.size());
	EXPECT_EQ(0x90, notes[0].kind);
	EXPECT_EQ(60, notes[0].key);
	EXPECT_EQ(127u, notes[0].value);
	for (const Note& note : notes) {
		EXPECT_LE(note.value, 127u);
		EXPECT_LE(note.key, 127u);
	}
}

TEST_F(TrackRenderTest, PlacementsOutsideTheStructureAreSkippedUnlessBeforeTheSong)
{
	PlacedPhrase* beyond =
		fTrack->AppendPhrase(NewPlacement(20 * kBeat, kBeat, {ChordNote(0, kBeat, 2)}));
	fTrack->InvalidateAll();
	fTrack->Render(0, kTrackRangeEnd, nullptr);
	EXPECT_EQ(kNoKeyRecorded, fTrack->HighestRenderedKey());
	EXPECT_TRUE(RenderedKeys(beyond).empty());

	PlacedPhrase* before =
		fTrack->AppendPhrase(NewPlacement(-kBeat, 2 * kBeat, {ChordNote(kBeat, kBeat, 1)}));
	fTrack->InvalidateAll();
	fTrack->Render(-kBeat, kTrackRangeEnd, nullptr);
	EXPECT_EQ((std::vector<int32>{64}), RenderedKeys(before));
	EXPECT_EQ(64, fTrack->HighestRenderedKey());
}

TEST_F(TrackRenderTest, FollowingNoteReachesTheGeneratorContext)
{
	fTrack->AppendPhrase(NewGeneratorPlacement(0, kPhraseNeedsNextChord));
	fTrack->InvalidateAll();
	fTrack->Render(0, kTrackRangeEnd, nullptr);
	EXPECT_EQ(1, sLog.calls);
	EXPECT_FALSE(sLog.hadNextNote);

	// A following phrase without notes gives the default key.
	fTrack->AppendPhrase(NewPlacement(kBeat, kBeat, {}));
	fTrack->InvalidateAll();
	fTrack->Render(0, kTrackRangeEnd, nullptr);
	EXPECT_TRUE(sLog.hadNextNote);
	EXPECT_EQ(60, sLog.nextNote);
}

TEST_F(TrackRenderTest, FollowingNoteIsTheResolvedFirstNoteOfTheNextPhrase)
{
	fTrack->AppendPhrase(NewGeneratorPlacement(3 * kBeat, kPhraseNeedsNextChord));
	fTrack->AppendPhrase(NewPlacement(4 * kBeat, kBeat, {ChordNote(0, kBeat, 1)}));
	fTrack->InvalidateAll();
	fTrack->Render(0, kTrackRangeEnd, nullptr);
	EXPECT_TRUE(sLog.hadNextNote);
	EXPECT_EQ(69, sLog.nextNote);
}

TEST_F(TrackRenderTest, FindingTheFollowingNoteLeavesTheNextPhraseAsItWas)
{
	// The next phrase spans both units; rendering only the placement before it again (it asks
	// for the following note) must leave it resolved with each unit's chord, as it was.
	fTrack->AppendPhrase(NewGeneratorPlacement(2 * kBeat, kPhraseNeedsNextChord));
	fTrack->AppendPhrase(
		NewPlacement(3 * kBeat, 2 * kBeat, {ChordNote(0, kBeat, 1), ChordNote(kBeat, kBeat, 1)}));
	fTrack->InvalidateAll();
	fTrack->Render(0, kTrackRangeEnd, &fBuffer);
	const std::vector<Note> whole = NotesOf(fBuffer);
	ASSERT_EQ(whole.size(), 6u);
	EXPECT_EQ(whole.back().key, 69);

	// The dirty end lies inside the first placement only (a placement holding it is affected).
	fTrack->Invalidate(2 * kBeat, 3 * kBeat - 1);
	fTrack->Render(0, kTrackRangeEnd, &fBuffer);
	EXPECT_EQ(2, sLog.calls);
	const std::vector<Note> again = NotesOf(fBuffer);
	ASSERT_EQ(again.size(), whole.size());
	for (size_t i = 0; i < whole.size(); i++) {
		EXPECT_EQ(again[i].tick, whole[i].tick) << i;
		EXPECT_EQ(again[i].key, whole[i].key) << i;
	}
}

TEST_F(TrackRenderTest, EditsRegenerateWhatTheyTouchAndRenderAsTheSongTheyLeave)
{
	// Beats 0, 2 and 4 ask for the note after them; beats 1, 3 and 5 hold notes; a lane runs
	// under all of them. Each render goes into the other buffer, as the document renders.
	auto build = [](Track* track, bool withThird) {
		for (int32 beat : {0, 2, 4})
			(void)track->AddPhrase(NewGeneratorPlacement(beat * kBeat, kPhraseNeedsNextChord),
				beat * kBeat);
		(void)track->AddPhrase(NewPlacement(kBeat, kBeat, {ChordNote(0, kBeat, 1)}), kBeat);
		if (withThird)
			(void)track->AddPhrase(NewPlacement(0, kBeat, {ChordNote(0, kBeat, 2)}), 3 * kBeat);
		(void)track->AddPhrase(NewPlacement(0, kBeat, {ChordNote(0, kBeat, 0)}), 5 * kBeat);
		MIDIController* lane = track->AddControllerLane(7, 100, "Volume", 0xB0, 3);
		for (int32 tick = 0; tick < 8 * kBeat; tick += 96)
			(void)lane->AddPoint(tick, (float)(tick / 16), 0, 0);
	};
	auto render = [this](Track* track) {
		fOwner.fRenderIndex = 1 - fOwner.fRenderIndex;
		track->Render(0, kTrackRangeEnd, track->CurrentEventBuffer());
	};
	auto expectAsBuilt = [&](bool withThird, const char* step) {
		Track* fresh = fOwner.AddTrack();
		Modificator* expression = fresh->EnvelopeAt(0);
		fresh->RemoveEnvelope(expression);
		delete expression;
		int32 calls = sLog.calls;
		build(fresh, withThird);
		fresh->Render(0, kTrackRangeEnd, fresh->CurrentEventBuffer());
		sLog.calls = calls;
		const std::vector<Note> expected = NotesOf(*fresh->CurrentEventBuffer());
		const std::vector<Note> edited = NotesOf(*fTrack->CurrentEventBuffer());
		ASSERT_EQ(edited.size(), expected.size()) << step;
		for (size_t i = 0; i < expected.size(); i++) {
			EXPECT_EQ(edited[i].tick, expected[i].tick) << step << " " << i;
			EXPECT_EQ(edited[i].kind, expected[i].kind) << step << " " << i;
			EXPECT_EQ(edited[i].key, expected[i].key) << step << " " << i;
			EXPECT_EQ(edited[i].value, expected[i].value) << step << " " << i;
		}
	};
	build(fTrack, true);
	render(fTrack);
	render(fTrack);

	// Without the note at beat 3 only the placement before it asks again (trying the one at
	// beat 4, which generates on a copy); nothing else regenerates.
	sLog.calls = 0;
	(void)fTrack->RemovePhrase(fTrack->PhraseAtTick(3 * kBeat), true, true);
	render(fTrack);
	EXPECT_EQ(2, sLog.calls);
	expectAsBuilt(false, "removed");

	sLog.calls = 0;
	(void)fTrack->AddPhrase(NewPlacement(0, kBeat, {ChordNote(0, kBeat, 2)}), 3 * kBeat);
	render(fTrack);
	EXPECT_EQ(1, sLog.calls);
	expectAsBuilt(true, "added");
}

TEST_F(TrackRenderTest, TrackWideEnvelopesApplyOnceAcrossPartialRenders)
{
	Modificator* halve = new Modificator();
	halve->fFlags = kModificatorTrackWide;
	halve->fApply = HalveLevels;
	fTrack->InsertEnvelope(halve, -1);
	PlacedPhrase* first = fTrack->AppendPhrase(NewPlacement(0, kBeat, {ChordNote(0, kBeat, 0)}));
	PlacedPhrase* second =
		fTrack->AppendPhrase(NewPlacement(4 * kBeat, kBeat, {ChordNote(0, kBeat, 0)}));

	fTrack->InvalidateAll();
	fTrack->Render(0, kTrackRangeEnd, &fBuffer);
	EXPECT_FLOAT_EQ(0.5f, first->GetRendered()->Events()[0].fLevel);
	EXPECT_FLOAT_EQ(0.5f, second->GetRendered()->Events()[0].fLevel);

	// Only the second placement is regenerated; the first must not be halved again.
	fTrack->Invalidate(4 * kBeat, 5 * kBeat);
	fTrack->Render(0, kTrackRangeEnd, &fBuffer);
	EXPECT_FLOAT_EQ(0.5f, first->GetRendered()->Events()[0].fLevel);
	EXPECT_FLOAT_EQ(0.5f, second->GetRendered()->Events()[0].fLevel);
	EXPECT_NE(0u, halve->fFlags & kModificatorTargetIsList);

	// Output without regeneration applies nothing.
	fTrack->Render(0, kTrackRangeEnd, &fBuffer);
	EXPECT_FLOAT_EQ(0.5f, first->GetRendered()->Events()[0].fLevel);
	std::vector<Note> notes = NotesOf(fBuffer);
	ASSERT_FALSE(notes.empty());
	EXPECT_EQ(63u, notes[0].value);
}

TEST_F(TrackRenderTest, ControllerLanesSendClampedBytes)
{
	MIDIController* bend = fTrack->AddControllerLane(-1, 8192, "Bend", kStatusPitchBend, 2);
	bend->fDefinition.fFlags |= kParamConstant;
	MIDIController* volume = fTrack->AddControllerLane(7, 0, "Volume", 0, 0);
	volume->fDefinition.fFlags &= ~(uint32)kParamConstant;
	volume->ClearPoints();
	volume->AddPoint(0, 10.0f, 0, 0);
	volume->AddPoint(512, 300.0f, 0, 0);
	volume->AddPoint(2048, 50.0f, 0, 0);

	fTrack->RenderControllerLanes(100, 2048, &fBuffer);
	std::vector<Note> events = NotesOf(fBuffer);
	ASSERT_EQ(2u, events.size());
	EXPECT_EQ(100, events[0].tick);
	EXPECT_EQ(0xE0, events[0].kind);
	EXPECT_EQ(64u, events[0].value);
	EXPECT_EQ(0u, events[0].key);
	EXPECT_EQ(512, events[1].tick);
	EXPECT_EQ(0xB0, events[1].kind);
	EXPECT_EQ(127u, events[1].value);
	EXPECT_EQ(7u, events[1].key);
}

TEST_F(TrackRenderTest, AudioTracksRenderNothingAndEditCopiesResolvePerUnit)
{
	PlacedPhrase* placement = fTrack->AppendPhrase(
		NewPlacement(0, 8 * kBeat, {ChordNote(0, kBeat, 0), ChordNote(4 * kBeat, kBeat, 0)}));
	fTrack->InvalidateAll();
	fTrack->GeneratePhrases(0, kTrackRangeEnd);
	const Phrase* edit = placement->GetEditCopy();
	ASSERT_EQ(2, edit->CountEvents());
	EXPECT_EQ(60, edit->Events()[0].fKey);
	EXPECT_EQ(65, edit->Events()[1].fKey);
	EXPECT_TRUE(fTrack->IsDirty());

	fTrack->SetKind(kTrackKindAudio);
	fBuffer.AddAtTick(0, 0x90, 1, 1);
	fTrack->Render(0, kTrackRangeEnd, &fBuffer);
	EXPECT_EQ(1, fBuffer.CountEvents());
}

// The lanes' update commits only the tracks whose edit copies were handed out to change since
// it last looked: every way of changing a copy hands it out, and a copy only read or marked by
// the editors is not committed over a change of its placement's phrase.
TEST_F(TrackRenderTest, TheCommitSeesEveryWayOfChangingAnEditCopy)
{
	using Change = std::function<void(PlacedPhrase*)>;
	struct Case {
		const char* name;
		// Made once the copies are built and committed, and committed too; may be empty.
		Change prepare;
		Change change;
		// The change is made before the placement comes onto its track.
		bool beforePlacing;
		bool committed;
	};
	const auto secondNote = [](Phrase* phrase) { return phrase->GetEvent(1); };
	const Case cases[] = {
		{"a note changed in the copy", {},
			[&](PlacedPhrase* p) { secondNote(p->GetEditCopy())->fIndex = 2; }, false, true},
		{"the copy's selection cleared", [](PlacedPhrase* p) { p->GetEditCopy()->SelectAll(); },
			[](PlacedPhrase* p) { ASSERT_TRUE(p->ClearEditSelection()); }, false, true},
		{"the copy shifted to the beats", {},
			[](PlacedPhrase* p) { p->ShiftEditToBeats(kBeat / 4); }, false, true},
		{"a placement placed with a changed copy", {},
			[&](PlacedPhrase* p) { secondNote(p->GetEditCopy())->fIndex = 2; }, true, true},
		{"the phrase changed under a copy read and marked", {},
			[&](PlacedPhrase* p) {
				secondNote(p->GetPhrase())->fIndex = 2;
				EXPECT_EQ(1, std::as_const(*p).GetEditCopy()->GetEvent(1)->fIndex);
				p->GetEditCopyToMark()->ResetEventMarks(false);
			},
			false, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Track* track = fOwner.AddTrack();
		PlacedPhrase* p = NewPlacement(0, 8 * kBeat,
			{ChordNote(0, kBeat, 0), ChordNote(2 * kBeat + kBeat / 8, kBeat, 1)});
		// The new track has nothing to commit after this.
		track->CommitPhraseEdits();
		if (c.beforePlacing)
			c.change(p);
		(void)track->AppendPhrase(p);
		if (!c.beforePlacing) {
			// Built and committed twice, the copies hold what the placement plays: the first
			// commit gives the phrase the keys resolved.
			for (int32 pass = 0; pass < 2; pass++) {
				track->GeneratePhrases(0, kTrackRangeEnd);
				track->CommitPhraseEdits();
			}
			if (c.prepare) {
				c.prepare(p);
				track->CommitPhraseEdits();
			}
			ASSERT_FALSE(p->HasUncommittedEdits());
			c.change(p);
		}
		ASSERT_TRUE(p->HasUncommittedEdits());
		Phrase before;
		before.CopyFrom(*p->GetPhrase());
		Phrase edit;
		edit.CopyFrom(*std::as_const(*p).GetEditCopy());
		track->CommitPhraseEdits();
		EXPECT_EQ(c.committed, p->GetPhrase()->HoldsCopyOf(edit));
		EXPECT_EQ(c.committed, !p->GetPhrase()->HoldsCopyOf(before));
	}
}

TEST_F(TrackRenderTest, CurrentBufferFollowsTheDocumentsIndex)
{
	EXPECT_EQ(fTrack->EventBufferAt(0), fTrack->CurrentEventBuffer());
	fOwner.fRenderIndex = 1;
	EXPECT_EQ(fTrack->EventBufferAt(1), fTrack->CurrentEventBuffer());
	Track alone(0, nullptr, nullptr, false);
	EXPECT_EQ(alone.EventBufferAt(0), alone.CurrentEventBuffer());
}

TEST_F(TrackRenderTest, AudioPlacementsMixFromWhereTheyStart)
{
	TempoMap tempoMap;
	tempoMap.Build(fOwner.fStructure.RootUnit(), 48000, 1);
	fOwner.fTempoMap = &tempoMap;
	fTrack->SetKind(kTrackKindAudio);

	const float samples[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
	PlacedPhrase* placement = fTrack->AppendPhrase(NewPlacement(kBeat, kBeat, {}));
	ASSERT_EQ(P_OK, placement->GetPhrase()->SetAudioBuffer(samples, 8));
	fTrack->RequestSortAndValidate(true);
	int64 start = tempoMap.TickToTime(kBeat);
	ASSERT_GT(start, 2);

	// A block that ends before the placement starts leaves the mix alone.
	float mix[8] = {};
	fTrack->MixAudio((uint64)(start - 4), mix, 4);
	for (float sample : mix)
		EXPECT_EQ(0.0f, sample);

	// A block that holds its start gets it from the start's frame on, at gain 1 without a
	// gain envelope.
	fTrack->MixAudio((uint64)(start - 2), mix, 4);
	EXPECT_EQ(0.0f, mix[0]);
	EXPECT_EQ(0.0f, mix[3]);
	EXPECT_FLOAT_EQ(1.0f, mix[4]);
	EXPECT_FLOAT_EQ(1.0f, mix[7]);

	// Past its audio nothing more is added.
	float after[8] = {};
	fTrack->MixAudio((uint64)(start + 8), after, 4);
	for (float sample : after)
		EXPECT_EQ(0.0f, sample);
	fOwner.fTempoMap = nullptr;
}

TEST_F(TrackRenderTest, MorphingPlacementRendersLastBetweenItsNeighbours)
{
	fTrack->AppendPhrase(NewPlacement(2 * kBeat, 2 * kBeat, {ChordNote(0, kBeat, 0)}));
	PlacedPhrase* morph = fTrack->AppendPhrase(
		NewGeneratorPlacement(4 * kBeat, kPhraseSecondPass | kPhraseMorpher | kPhraseMorphOption));
	morph->SetLength(2 * kBeat);
	fTrack->AppendPhrase(NewPlacement(6 * kBeat, kBeat, {ChordNote(0, kBeat, 2)}));
	morph->SetTranspose(0, kTransposeOff);

	fTrack->InvalidateAll();
	fTrack->Render(0, kTrackRangeEnd, &fBuffer);
	EXPECT_EQ(1, sLog.calls);
	ASSERT_EQ(1, morph->GetRendered()->CountEvents());
	// Halfway from 60 to 72, resolved in the F chord of its unit.
	int32 key = morph->GetRendered()->Events()[0].fKey;
	EXPECT_GE(key, 60);
	EXPECT_LE(key, 72);
	EXPECT_EQ(72, fTrack->HighestRenderedKey());
	// The placement's own transposition stays what the user set.
	EXPECT_EQ(0, morph->GetTranspose());
	EXPECT_EQ(kTransposeOff, morph->GetTransposeMode());
}

namespace {

using compositiontest::EventsOf;

// A track of notes on the beats and off-beats, one placement across both units, and a lane
// with a point every 32 ticks, so that notes, note-offs and lane points share ticks.
class TrackWindowTest : public TrackRenderTest {
protected:
	void SetUp() override
	{
		TrackRenderTest::SetUp();
		Fill(fTrack);
		fTwin = fOwner.AddTrack();
		fTwin->RemoveEnvelope(fTwinExpression = fTwin->EnvelopeAt(0));
		Fill(fTwin);
	}

	void TearDown() override
	{
		delete fTwinExpression;
		TrackRenderTest::TearDown();
	}

	void Fill(Track* track)
	{
		std::vector<PhraseEvent> notes;
		for (int32 i = 0; i < 8; i++)
			notes.push_back(ChordNote(i * kBeat / 2, kBeat / 2, (int8)(i % 3)));
		track->AppendPhrase(NewPlacement(0, 4 * kBeat, notes));
		track->AppendPhrase(NewPlacement(4 * kBeat, 4 * kBeat, notes));
		track->AppendPhrase(NewPlacement(2 * kBeat, 6 * kBeat, {ChordNote(0, 5 * kBeat, 1)}));
		MIDIController* lane = track->AddControllerLane(7, 100, "Volume", 0xB0, 3);
		RecordFile record;
		(void)record.AppendRaw("cont=7; cflags=0; trkh=40; ");
		ASSERT_EQ(lane->ReadRecord(&record), P_OK);
		for (int32 tick = 0; tick < 8 * kBeat; tick += 32)
			(void)lane->AddPoint(tick, (float)(tick / 32), 0, 0);
		ASSERT_FALSE(lane->IsConstant());
		track->InvalidateAll();
	}

	// A second track like the first: rendering remembers the sounding notes of each placement,
	// so two ways of rendering are compared on two tracks.
	Track* fTwin = nullptr;
	Modificator* fTwinExpression = nullptr;

	// The events in the order of writing the lanes first and then every placement.
	EventBuffer* LanesFirst(Track* track, int32 from, int32 to)
	{
		fReference.Clear();
		track->RenderControllerLanes(from, to, &fReference);
		for (int32 i = 0; i < track->CountPhrases(); i++) {
			PlacedPhrase* placement = track->PhraseAt(i);
			int32 position = placement->GetPosition();
			if (position < to && position + placement->GetEffectiveLength() >= from)
				placement->RenderMidi(from, to, &fReference);
		}
		return &fReference;
	}

	EventBuffer fReference;
};

}  // namespace

TEST_F(TrackWindowTest, RenderWritesLaneEventsInTheOrderOfWritingThemFirst)
{
	for (auto [from, to] : {std::pair<int32, int32>{0, kTrackRangeEnd}, {300, 1500}}) {
		fTrack->Render(from, to, &fBuffer);
		ASSERT_GT(fBuffer.CountEvents(), 50);
		fTwin->Render(from, to, nullptr);
		EXPECT_EQ(EventsOf(fBuffer), EventsOf(*LanesFirst(fTwin, from, to))) << from;
	}
}

TEST_F(TrackWindowTest, PlayerEventsAreTheWholeSongRenderedAndStayAsTheyWereHandedOver)
{
	std::shared_ptr<const PlayerEvents> events = fTrack->PublishPlayerEvents();
	ASSERT_NE(events, nullptr);
	EXPECT_FALSE(fTrack->IsDirty());
	fTwin->Render(0, kTrackRangeEnd, &fBuffer);
	EXPECT_EQ(EventsOf(events->Events()), EventsOf(fBuffer));
	EXPECT_EQ(events->CountWindowStartEvents(), 0);
	EXPECT_EQ(events->TrackID(), fTrack->ID());

	// Nothing changed: the same events; another render of the track leaves them alone.
	fTrack->Render(300, 1500, &fBuffer);
	EXPECT_EQ(fTrack->PublishPlayerEvents(), events);

	// An edit regenerates and gives new events beside the old, which the player may still read.
	const std::vector<std::vector<uint32>> before = EventsOf(events->Events());
	fTrack->PhraseAt(2)->SetPosition(3 * kBeat);
	fTrack->Invalidate(2 * kBeat, 9 * kBeat);
	std::shared_ptr<const PlayerEvents> edited = fTrack->PublishPlayerEvents();
	ASSERT_NE(edited, events);
	EXPECT_NE(edited->Serial(), events->Serial());
	EXPECT_FALSE(fTrack->IsDirty());
	EXPECT_EQ(EventsOf(events->Events()), before);
	EXPECT_NE(EventsOf(edited->Events()), before);
}

TEST_F(TrackRenderTest, PlayerEventsKnowWhichNotesSoundIntoEachWindow)
{
	// Key 60 from tick 100 to 600, key 64 from 256 to 512 (its note-off on a window start), and
	// key 67 from 900 to 20900, long past its placement.
	fTrack->AppendPhrase(NewPlacement(0, 4 * kBeat,
		{ChordNote(100, 500, 0), ChordNote(256, 256, 1), ChordNote(900, 20000, 2)}));
	MIDIController* lane = fTrack->AddControllerLane(10, 64, "Pan", 0xB0, 3);
	ASSERT_TRUE(lane->IsConstant());
	fTrack->InvalidateAll();
	std::shared_ptr<const PlayerEvents> events = fTrack->PublishPlayerEvents();
	ASSERT_NE(events, nullptr);
	struct Case {
		int32 window;
		int32 key;
		bool sounds;
	};
	for (Case c : {Case{0, 60, false}, Case{256, 60, true}, Case{512, 60, true},
			 Case{768, 60, false}, Case{256, 64, false}, Case{512, 64, true}, Case{768, 64, false},
			 Case{768, 67, false}, Case{1024, 67, true}, Case{20736, 67, true},
			 Case{20992, 67, false}, Case{1 << 20, 67, false}}) {
		EXPECT_EQ(events->SoundsInto(c.window, c.key), c.sounds) << c.window << " " << c.key;
	}
	// The constant lane's value starts every window instead of standing once in the events.
	ASSERT_EQ(events->CountWindowStartEvents(), 1);
	EXPECT_EQ(events->WindowStartEventAt(0).fKey, 10);
	for (int32 i = 0; i < events->Events().CountEvents(); i++)
		EXPECT_NE(events->Events().EventAt(i)->fKind, 0xB0) << i;
}

TEST(TrackUnitPassTest, AcrossManyUnitsEveryVariationRendersAsWithFullPasses)
{
	// One placement across eight units of changing chords, with each built variation in turn
	// (seeds fixed, so that both renders draw alike) and the track's own envelopes; the notes
	// and events must not depend on whether the later units re-run the variations.
	std::vector<Chord> chords;
	for (int32 i = 0; i < 8; i++)
		chords.push_back(i % 2 == 0 ? ChordOfKeys({60, 64, 67}) : ChordOfKeys({57, 60, 64}));
	std::vector<PhraseEvent> notes;
	for (int32 i = 0; i < 64; i++)
		notes.push_back(ChordNote(i * kBeat / 4, kBeat / 4, (int8)(i % 3), 0.5f + 0.005f * i));
	int32 checked = 0;
	for (int32 row = 0; row < CountVariationRows(); row++) {
		if (VariationRowAt(row)->fDefine == nullptr)
			continue;
		Modificator variation;
		VariationRowAt(row)->fDefine(&variation);
		for (int32 p = 0; p < kModificatorMaxParams; p++) {
			variation.fParams[p].fSeed = 1234 + (uint32)p;
			variation.fParams[p].fFlags |= kParamSeedFixed;
		}
		std::vector<std::vector<PhraseEvent>> rendered;
		std::vector<std::vector<std::vector<uint32>>> events;
		for (bool shortcut : {false, true}) {
			FakeOwner owner;
			BuildSong(&owner.fStructure, chords, 2 * kBeat);
			Track* track = owner.AddTrack();
			PlacedPhrase* placement = NewPlacement(0, 16 * kBeat, notes);
			(void)placement->AddVariation(variation, 0);
			track->AppendPhrase(placement);
			track->InvalidateAll();
			Track::SetUnitPassShortcut(shortcut);
			SetRandomSeed(77);
			EventBuffer buffer;
			track->Render(0, kTrackRangeEnd, &buffer);
			Track::SetUnitPassShortcut(true);
			const Phrase* phrase = placement->GetRendered();
			rendered.emplace_back(phrase->Events(), phrase->Events() + phrase->CountEvents());
			events.push_back(EventsOf(buffer));
		}
		const char* name = VariationRowAt(row)->fName;
		ASSERT_EQ(rendered[0].size(), rendered[1].size()) << name;
		EXPECT_EQ(memcmp(rendered[0].data(), rendered[1].data(),
					  sizeof(PhraseEvent) * rendered[0].size()),
			0)
			<< name;
		EXPECT_EQ(events[0], events[1]) << name;
		checked++;
	}
	EXPECT_GE(checked, 15);
}

TEST_F(TrackRenderTest, NoteLongerThanItsPlacementEndsInALaterWindow)
{
	fTrack->AppendPhrase(NewPlacement(0, kBeat, {ChordNote(0, 4 * kBeat, 0)}));
	fTrack->InvalidateAll();
	std::vector<Note> notes;
	for (int32 from = 0; from < 8 * kBeat; from += 2 * kBeat) {
		fTrack->Render(from, from + 2 * kBeat, &fBuffer);
		for (const Note& note : NotesOf(fBuffer))
			notes.push_back(note);
	}
	int32 ons = 0;
	int32 offs = 0;
	for (const Note& note : notes) {
		if (note.kind == 0x90)
			ons++;
		else if (note.kind == 0x80)
			offs++;
	}
	EXPECT_EQ(1, ons);
	EXPECT_EQ(1, offs);
}

namespace {

constexpr int32 kBar = 4 * kBeat;
constexpr int32 kLongSongBars = 192;

uint64 HashInto(uint64 hash, uint32 value)
{
	for (int32 b = 0; b < 4; b++) {
		hash ^= (value >> (8 * b)) & 0xFFu;
		hash *= 1099511628211ull;
	}
	return hash;
}

// A song of one-bar units whose chords go round four, and a track of long placements over it:
// an eight-bar phrase repeated to 120 bars, a three-bar phrase stretched to 40 bars and one
// sustained to 24 bars, and one that starts two bars before the song; the notes of the
// repeated phrase are written out of start order. Each placement carries the variation.
struct LongSong {
	explicit LongSong(const Modificator* variation)
	{
		StructureUnit* root = owner.fStructure.RootUnit();
		root->fScale = MajorScale();
		StructureUnit* line = AddUnit(AddUnit(root, "Verse1", 0), "Line1", 0);
		const Chord chords[4] = {ChordOfKeys({60, 64, 67}), ChordOfKeys({57, 60, 64}),
			ChordOfKeys({53, 57, 60}), ChordOfKeys({55, 59, 62, 65})};
		for (int32 bar = 0; bar < kLongSongBars; bar++) {
			char name[16];
			snprintf(name, sizeof(name), "B%d", (int)bar);
			AddUnit(line, name, kBar, &chords[bar % 4]);
		}
		owner.fStructure.InvalidateStructure();
		owner.fStructure.UpdateStructure();
		track = owner.AddTrack();

		std::vector<PhraseEvent> repeated;
		for (int32 i = 63; i >= 0; i--) {
			PhraseEvent note = ChordNote(i * kBeat / 2, kBeat / 2 + (i % 3) * 64, (int8)(i % 4),
				0.4f + 0.008f * (float)i);
			if (i % 5 == 0)
				note.fFlags = kEventScaleForm;
			note.fOctave = (int8)(i % 7 == 0 ? 1 : 0);
			repeated.push_back(note);
		}
		Add(0, 8 * kBar, repeated, 120 * kBar, kResizeRepeat, variation);
		std::vector<PhraseEvent> stretched;
		for (int32 i = 0; i < 24; i++)
			stretched.push_back(ChordNote(i * kBeat / 2, kBeat / 2, (int8)(2 - i % 5)));
		Add(120 * kBar, 3 * kBar, stretched, 40 * kBar, kResizeScale, variation);
		Add(160 * kBar, 3 * kBar, stretched, 24 * kBar, kResizeSustain, variation);
		Add(-2 * kBar, 6 * kBar, {ChordNote(0, 3 * kBar, 0), ChordNote(kBar, 2 * kBar, 1)}, 0,
			kResizeOff, variation);
		track->InvalidateAll();
	}

	void Add(int32 position, int32 length, const std::vector<PhraseEvent>& events, int32 custom,
		int32 mode, const Modificator* variation)
	{
		PlacedPhrase* placement = NewPlacement(position, length, events);
		placement->SetResizeMode(mode);
		if (custom > 0)
			placement->SetCustomLength(custom);
		if (variation != nullptr)
			(void)placement->AddVariation(*variation, 0);
		track->AppendPhrase(placement);
	}

	// Renders the whole song; the rendered notes of every placement and the events written.
	uint64 RenderHash(bool shortcut, std::vector<std::vector<PhraseEvent>>* rendered,
		std::vector<std::vector<uint32>>* events)
	{
		Track::SetUnitPassShortcut(shortcut);
		SetRandomSeed(77);
		EventBuffer buffer;
		track->Render(INT32_MIN / 2, kTrackRangeEnd, &buffer);
		Track::SetUnitPassShortcut(true);
		uint64 hash = 14695981039346656037ull;
		for (int32 p = 0; p < track->CountPhrases(); p++) {
			const Phrase* phrase = track->PhraseAt(p)->GetRendered();
			rendered->emplace_back(phrase->Events(), phrase->Events() + phrase->CountEvents());
			for (int32 i = 0; i < phrase->CountEvents(); i++) {
				const PhraseEvent& event = phrase->Events()[i];
				uint32 level;
				memcpy(&level, &event.fLevel, sizeof(level));
				for (uint32 field : {(uint32)event.fStart, (uint32)event.fLength, level,
						 event.fFlags, (uint32)(uint16)event.fKey, (uint32)(uint8)event.fIndex,
						 (uint32)(uint8)event.fOffset, (uint32)(uint8)event.fOctave,
						 (uint32)event.fHarmonyClass})
					hash = HashInto(hash, field);
			}
		}
		*events = EventsOf(buffer);
		for (const std::vector<uint32>& event : *events) {
			for (uint32 field : event)
				hash = HashInto(hash, field);
		}
		return hash;
	}

	FakeOwner owner;
	Track* track = nullptr;
};

// Every field of each event (not the bytes that pad them), for comparing renders.
std::vector<std::vector<int64>> FieldsOf(const std::vector<PhraseEvent>& events)
{
	std::vector<std::vector<int64>> fields;
	for (const PhraseEvent& event : events) {
		uint32 level;
		memcpy(&level, &event.fLevel, sizeof(level));
		std::vector<int64> row = {event.fStart, event.fGridOffset, event.fLength, level,
			event.fFlags, event.fKey, event.fCachedKey, event.fLinkWord, event.fIndex,
			event.fOffset, event.fOctave, event.fLevelCode, event.fHarmonyClass};
		for (int32 word : event.fConnectionWords)
			row.push_back(word);
		for (uint8 mark : event.fEditorMarks)
			row.push_back(mark);
		for (void* word : event.fEditorWords)
			row.push_back((int64)(intptr_t)word);
		fields.push_back(row);
	}
	return fields;
}

}  // namespace

TEST(TrackUnitPassTest, LongPlacementsRenderAsBeforeAndAsWithFullPasses)
{
	// Hashes of the rendered notes and written events of the long song, copied from this code's
	// own output (the render that walked every event of the placement for each unit): they
	// only show that nothing changed since, not that the notes are right. What the test checks
	// on its own is below them: the unit pass renders the same notes and events as full passes
	// over the placement. A track envelope that moves notes makes the later units' notes differ
	// from what the first pass over the placement left before them. Where a variation's hash
	// is that of the plain song, the variation changes nothing in this song.
	struct Case {
		const char* variation;
		uint64 hash;
		const char* envelope = nullptr;
		// The envelope's first parameter, when not 0.
		float amount = 0.0f;
	};
	const Case cases[] = {
		{nullptr, 0xfe6be7f7c261ff2full},
		{"Remove Note", 0x6bd9c9e1916c60e1ull},
		{"Double Note", 0x60cd3384c79456ull},
		{"Join Notes", 0xfe6be7f7c261ff2full},
		{"Swap Chord Notes", 0xaa8bd267d9ea6f27ull},
		{"Permute Chord Notes", 0x77b72f4fd2a7299bull},
		{"Double Phrase", 0xefba8b36b16d704dull},
		{"Triple Phrase", 0x5f68c4fd5ddb4039ull},
		{"Mirror Horizontally", 0xba2ce863859a0a10ull},
		{"Quantize", 0x519fcec68010ebfaull},
		{"Humanize", 0xfe6be7f7c261ff2full},
		{"Strumming", 0xfe6be7f7c261ff2full},
		{"Swing", 0xfe6be7f7c261ff2full},
		{"Staccato-Legato", 0xfe6be7f7c261ff2full},
		{"Transpose", 0xfe6be7f7c261ff2full},
		{"Expression", 0xff5c8b04b95a04f3ull},
		{"Limit Note Range", 0xfe6be7f7c261ff2full},
		{"Velocity Generator", 0xf908649c66a3f303ull},
		{"MIDI Echo", 0xc77f0af49ae73528ull},
		{nullptr, 0xccc172f290e479b5ull, "Quantize"},
		{"Double Note", 0xcba0d7fa667312b3ull, "Quantize"},
		{"Triple Phrase", 0xd72f48728929d63cull, "Quantize"},
		{nullptr, 0x7fd3f55746d4c014ull, "Humanize", 60.0f},
		{"Double Note", 0x13bd1dd26f78b90full, "Humanize", 100.0f},
	};
	auto define = [](const char* name, Modificator* variation) {
		for (int32 row = 0; row < CountVariationRows(); row++) {
			if (VariationRowAt(row)->fDefine != nullptr
				&& strcmp(VariationRowAt(row)->fName, name) == 0)
				VariationRowAt(row)->fDefine(variation);
		}
		for (int32 p = 0; p < kModificatorMaxParams; p++) {
			variation->fParams[p].fSeed = 4321 + (uint32)p;
			variation->fParams[p].fFlags |= kParamSeedFixed;
		}
		return variation->fApply != nullptr;
	};
	for (const Case& c : cases) {
		Modificator variation;
		if (c.variation != nullptr) {
			ASSERT_TRUE(define(c.variation, &variation)) << c.variation;
		}
		std::vector<std::vector<PhraseEvent>> rendered[2];
		std::vector<std::vector<uint32>> events[2];
		uint64 hashes[2];
		for (bool shortcut : {false, true}) {
			LongSong song(c.variation != nullptr ? &variation : nullptr);
			if (c.envelope != nullptr) {
				Modificator* envelope = new Modificator;
				ASSERT_TRUE(define(c.envelope, envelope)) << c.envelope;
				if (c.amount != 0.0f)
					envelope->SetParamConstant(0, c.amount);
				song.track->InsertEnvelope(envelope, 0);
			}
			hashes[shortcut] = song.RenderHash(shortcut, &rendered[shortcut], &events[shortcut]);
		}
		std::string name = c.variation != nullptr ? c.variation : "none";
		if (c.envelope != nullptr)
			name += std::string(", envelope ") + c.envelope;
		EXPECT_EQ(hashes[1], c.hash) << name;
		EXPECT_EQ(hashes[0], hashes[1]) << name;
		ASSERT_EQ(rendered[0].size(), rendered[1].size()) << name;
		for (size_t p = 0; p < rendered[0].size(); p++)
			EXPECT_EQ(FieldsOf(rendered[0][p]), FieldsOf(rendered[1][p])) << name << " " << p;
		EXPECT_EQ(events[0], events[1]) << name;
	}
}
