// Tests of writing a placement's resolved notes as note events, window after window.
#include "phrases/PlacedPhrase.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PhraseTestSupport.h"
#include "PlacedPhraseTestSupport.h"

namespace {

PhraseEvent KeyedNote(int32 start, int32 length, int16 key, float level = 1.0f)
{
	PhraseEvent event = MakeKeyEvent(start, length, key);
	event.fLevel = level;
	return event;
}

std::vector<SinkEvent> RenderWindows(PlacedPhrase* placement, std::vector<int32> bounds)
{
	RecordingSink sink;
	for (size_t i = 0; i + 1 < bounds.size(); i++)
		placement->RenderMidi(bounds[i], bounds[i + 1], &sink);
	return sink.fEvents;
}

TEST(PlacedPhraseMidiTest, NotesAcrossSuccessiveWindows)
{
	PlacedPhrase placement;
	placement.SetPosition(1000);
	Phrase* rendered = placement.GetRendered();
	rendered->AddEvent(KeyedNote(0, 100, 60, 0.5f));
	rendered->AddEvent(KeyedNote(200, 600, 64));
	rendered->AddEvent(KeyedNote(300, 100, -1000));
	rendered->AddEvent(KeyedNote(400, 100, 128));
	rendered->AddEvent(KeyedNote(900, 50, 67));

	std::vector<SinkEvent> events = RenderWindows(&placement, {900, 1500, 2100});
	std::vector<SinkEvent> expected = {
		{1000, 144, 63, 60},
		{1100, 128, 63, 60},
		{1200, 144, 127, 64},
		{1800, 128, 127, 64},
		{1900, 144, 127, 67},
		{1950, 128, 127, 67},
	};
	EXPECT_EQ(events, expected);
	EXPECT_EQ(placement.GetSoundingKey(1), -1);

	// Nothing more comes out of later windows.
	EXPECT_TRUE(RenderWindows(&placement, {2100, 4000}).empty());
}

TEST(PlacedPhraseMidiTest, ANoteThatEndedBeforeTheWindowStopsAtItsStart)
{
	PlacedPhrase placement;
	placement.GetRendered()->AddEvent(KeyedNote(0, 300, 60));
	RecordingSink sink;
	placement.RenderMidi(0, 256, &sink);
	ASSERT_EQ(sink.fEvents.size(), 1u);
	EXPECT_EQ(placement.GetSoundingKey(0), 60);
	// The window holding the note's end was skipped (a jump in playback).
	placement.RenderMidi(1024, 2048, &sink);
	ASSERT_EQ(sink.fEvents.size(), 2u);
	EXPECT_EQ(sink.fEvents[1], (SinkEvent{1024, 128, 127, 60}));
	EXPECT_EQ(placement.GetSoundingKey(0), -1);
}

// The rendered copy is rebuilt every pass; a note that sounds keeps the key it started with.
TEST(PlacedPhraseMidiTest, SoundingNotesEndWhateverTheNextPassResolved)
{
	PlacedPhrase placement;
	Phrase* rendered = placement.GetRendered();
	rendered->AddEvent(KeyedNote(0, 300, 60));
	rendered->AddEvent(KeyedNote(0, 600, 64));
	rendered->AddEvent(KeyedNote(0, 900, 67));
	RecordingSink sink;
	placement.RenderMidi(0, 256, &sink);
	ASSERT_EQ(sink.fEvents.size(), 3u);

	// The next pass resolves the first note to nothing and drops the last one.
	rendered->GetEvent(0)->fKey = kUnresolvedKey;
	rendered->RemoveEvent(2);
	sink.fEvents.clear();
	placement.RenderMidi(256, 512, &sink);
	placement.RenderMidi(512, 1024, &sink);
	std::vector<SinkEvent> expected = {
		{256, 128, 0, 67},
		{300, 128, 127, 60},
		{600, 128, 127, 64},
	};
	EXPECT_EQ(sink.fEvents, expected);
	EXPECT_EQ(placement.GetSoundingKey(0), -1);
	EXPECT_EQ(placement.GetSoundingKey(2), -1);
}

TEST(PlacedPhraseMidiTest, VelocitiesStayDataBytes)
{
	struct Case {
		float level;
		uint32 on;
		uint32 off;
	};
	const Case cases[] = {
		{0.005f, 1, 0},
		{0.0f, 1, 0},
		{-0.5f, 1, 0},
		{0.5f, 63, 63},
		{1.0f, 127, 127},
		{1.5f, 127, 127},
		{1000.0f, 127, 127},
		{NAN, 1, 0},
		{INFINITY, 127, 127},
	};
	for (const Case& c : cases) {
		PlacedPhrase placement;
		placement.GetRendered()->AddEvent(KeyedNote(0, 100, 60, c.level));
		std::vector<SinkEvent> events = RenderWindows(&placement, {0, 256});
		ASSERT_EQ(events.size(), 2u);
		EXPECT_EQ(events[0].fValue, c.on) << c.level;
		EXPECT_EQ(events[1].fValue, c.off) << c.level;
	}
}

TEST(PlacedPhraseMidiTest, NotesWithoutLengthStillEndAfterTheyBegin)
{
	PlacedPhrase placement;
	placement.GetRendered()->AddEvent(KeyedNote(10, 0, 60));
	placement.GetRendered()->AddEvent(KeyedNote(20, -1, 62));
	std::vector<SinkEvent> events = RenderWindows(&placement, {0, 256});
	std::vector<SinkEvent> expected = {
		{10, 144, 127, 60},
		{11, 128, 127, 60},
		{20, 144, 127, 62},
		{21, 128, 127, 62},
	};
	EXPECT_EQ(events, expected);
}

TEST(PlacedPhraseMidiTest, EleventhSoundingNoteGrowsTheTable)
{
	PlacedPhrase placement;
	for (int16 i = 0; i < 11; i++)
		placement.GetRendered()->AddEvent(KeyedNote(0, 1000, (int16)(60 + i)));
	RecordingSink sink;
	placement.RenderMidi(0, 512, &sink);
	EXPECT_EQ(placement.CountSoundingSlots(), 20);
	EXPECT_EQ(placement.GetSoundingKey(10), 70);
	placement.RenderMidi(512, 1024, &sink);
	ASSERT_EQ(sink.fEvents.size(), 22u);
	int32 keys = 0;
	for (size_t i = 11; i < 22; i++) {
		EXPECT_EQ(sink.fEvents[i].fStatus, 128);
		keys |= 1 << (sink.fEvents[i].fKey - 60);
	}
	EXPECT_EQ(keys, 0x7FF);
	EXPECT_EQ(placement.GetSoundingKey(10), -1);
}

// A large table (many notes sounding at once) is indexed: it must keep answering as a small
// one, through notes set, changed and freed in any order, and after being started again.
TEST(PlacedPhraseMidiTest, LargeSoundingTablesAnswerAsSmallOnes)
{
	PlacedPhrase placement;
	std::map<int32, int32> expected;
	uint32 state = 99;
	for (int32 step = 0; step < 20000; step++) {
		state = state * 1103515245u + 12345u;
		int32 index = (int32)((state >> 8) % 3000);
		int16 key = (int16)((state >> 20) % 140) - 10;  // some negative: freeing
		placement.SetSoundingKey(index, key);
		if (key >= 0)
			expected[index] = key;
		else
			expected.erase(index);
		if (step % 997 == 0) {
			for (int32 i = 0; i < 3000; i++) {
				auto found = expected.find(i);
				ASSERT_EQ(placement.GetSoundingKey(i), found == expected.end() ? -1 : found->second)
					<< "step " << step << " index " << i;
			}
		}
	}
	EXPECT_GT(placement.CountSoundingSlots(), 64);
	EXPECT_EQ(placement.HasSoundingNotes(), !expected.empty());

	// The same notes entered in another order give the same digest; another key does not.
	PlacedPhrase reversed;
	for (auto it = expected.rbegin(); it != expected.rend(); ++it)
		reversed.SetSoundingKey(it->first, (int16)it->second);
	EXPECT_EQ(reversed.SoundingNotesDigest(), placement.SoundingNotesDigest());
	reversed.SetSoundingKey(expected.begin()->first, (int16)(expected.begin()->second ^ 1));
	EXPECT_NE(reversed.SoundingNotesDigest(), placement.SoundingNotesDigest());
	// Freed one by one, the table is silent again.
	for (const auto& [index, key] : expected) {
		EXPECT_TRUE(placement.HasSoundingNotes());
		placement.SetSoundingKey(index, -1);
	}
	EXPECT_FALSE(placement.HasSoundingNotes());
	EXPECT_EQ(placement.SoundingNotesDigest(), 0u);

	// Hundreds of long notes across windows: each note-on gets its one note-off at its end.
	PlacedPhrase chord;
	for (int16 i = 0; i < 400; i++)
		chord.GetRendered()->AddEvent(KeyedNote(i * 4, 3000, (int16)(i % 128)));
	std::vector<int32> bounds;
	for (int32 t = 0; t <= 5120; t += 256)
		bounds.push_back(t);
	std::vector<SinkEvent> events = RenderWindows(&chord, bounds);
	ASSERT_EQ(events.size(), 800u);
	std::map<int32, int32> offs;
	for (const SinkEvent& event : events) {
		if (event.fStatus == 128)
			offs[event.fTick]++;
	}
	for (int32 i = 0; i < 400; i++)
		EXPECT_EQ(offs[i * 4 + 3000], 1) << "note " << i;
	EXPECT_FALSE(chord.HasSoundingNotes());
}

// A table sized beforehand for the notes that sound at once never grows while they render,
// and they render as through a table that grew.
TEST(PlacedPhraseMidiTest, AReservedSoundingTableDoesNotGrowWhileItsNotesRender)
{
	const struct {
		int32 notes, spacing, length, atOnce;
	} cases[] = {{400, 4, 3000, 400}, {12, 100, 150, 2}, {100, 10, 10, 2}, {3, 0, 50, 3}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.notes);
		PlacedPhrase reserved;
		PlacedPhrase growing;
		for (int32 i = 0; i < c.notes; i++) {
			PhraseEvent note = KeyedNote(i * c.spacing, c.length, (int16)(i % 128));
			reserved.GetRendered()->AddEvent(note);
			growing.GetRendered()->AddEvent(note);
		}
		reserved.GetRendered()->AddEvent(KeyedNote(0, 10, 200));  // unplayable: not counted
		growing.GetRendered()->AddEvent(KeyedNote(0, 10, 200));
		reserved.ReserveSoundingSlots(kSoundingForPlayer);
		const int32 slots = reserved.CountSoundingSlots(kSoundingForPlayer);
		EXPECT_EQ(slots, std::max(kSoundingSlotsStep, c.atOnce + 1));
		EXPECT_EQ(reserved.CountSoundingSlots(kSoundingForRender), kSoundingSlotsStep);
		RecordingSink reservedSink;
		RecordingSink growingSink;
		for (int32 t = 0; t < c.notes * c.spacing + c.length + 256; t += 256) {
			reserved.RenderMidi(t, t + 256, &reservedSink, kSoundingForPlayer);
			growing.RenderMidi(t, t + 256, &growingSink, kSoundingForPlayer);
			ASSERT_EQ(reserved.CountSoundingSlots(kSoundingForPlayer), slots) << "at " << t;
		}
		EXPECT_EQ(reservedSink.fEvents, growingSink.fEvents);
		EXPECT_FALSE(reserved.HasSoundingNotes(kSoundingForPlayer));
	}
}

TEST(PlacedPhraseMidiTest, SoundingTable)
{
	PlacedPhrase placement;
	EXPECT_EQ(placement.GetSoundingKey(3), -1);
	placement.SetSoundingKey(3, 64);
	placement.SetSoundingKey(5, 0);
	EXPECT_EQ(placement.GetSoundingKey(3), 64);
	EXPECT_EQ(placement.GetSoundingKey(5), 0);
	placement.SetSoundingKey(3, 65);
	EXPECT_EQ(placement.GetSoundingKey(3), 65);
	placement.SetSoundingKey(3, -1);
	EXPECT_EQ(placement.GetSoundingKey(3), -1);
	placement.SetSoundingKey(9, -1);
	EXPECT_EQ(placement.GetSoundingKey(9), -1);
	// Indexes beyond what a slot holds are never recorded.
	placement.SetSoundingKey(kMaxSoundingEventIndex + 1, 60);
	EXPECT_EQ(placement.GetSoundingKey(kMaxSoundingEventIndex + 1), -1);
	EXPECT_EQ(placement.GetSoundingKey(-1), -1);
	EXPECT_EQ(placement.CountSoundingSlots(), 10);
}

}  // namespace

namespace {

// Each key's note-ons and note-offs, checked to pair up in order: "" when they do.
std::string UnpairedNotes(const std::vector<SinkEvent>& events)
{
	std::map<uint16, int32> sounding;
	std::string faults;
	for (const SinkEvent& event : events) {
		if (event.fStatus == 144) {
			if (sounding[event.fKey]++ > 0)
				faults += "twice on " + std::to_string(event.fKey) + "; ";
		} else if (event.fStatus == 128) {
			if (sounding[event.fKey]-- < 1)
				faults += "off without on " + std::to_string(event.fKey) + "; ";
		}
	}
	for (const auto& [key, count] : sounding) {
		if (count != 0)
			faults += "left sounding " + std::to_string(key) + "; ";
	}
	return faults;
}

}  // namespace

TEST(PlacedPhraseMidiTest, EveryNoteOnGetsExactlyOneNoteOff)
{
	{
		// A copy out of start order (as strumming, swing and humanising leave it), rendered in
		// successive windows, plays every note.
		PlacedPhrase placement;
		Phrase* rendered = placement.GetRendered();
		rendered->AddEvent(KeyedNote(0, 50, 60));
		rendered->AddEvent(KeyedNote(0, 50, 64));
		rendered->AddEvent(KeyedNote(0, 50, 67));
		rendered->GetEvent(0)->fStart = 600;
		rendered->GetEvent(2)->fStart = 300;
		std::vector<SinkEvent> events = RenderWindows(&placement, {0, 256, 512, 1024});
		EXPECT_EQ(events.size(), 6u);
		EXPECT_EQ(UnpairedNotes(events), "");
	}
	{
		// An event moved later and rendered again while its note sounds: the old note ends.
		PlacedPhrase placement;
		Phrase* rendered = placement.GetRendered();
		rendered->AddEvent(KeyedNote(0, 1000, 60));
		RecordingSink sink;
		placement.RenderMidi(0, 256, &sink);
		rendered->GetEvent(0)->fStart = 512;
		rendered->GetEvent(0)->fKey = 62;
		placement.RenderMidi(256, 768, &sink);
		placement.RenderMidi(768, 2048, &sink);
		EXPECT_EQ(sink.fEvents.size(), 4u);
		EXPECT_EQ(UnpairedNotes(sink.fEvents), "");
	}
}
