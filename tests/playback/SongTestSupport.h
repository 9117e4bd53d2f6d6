// Fixtures of the song player tests: a small real composition built in code, a recorder in
// place of the synthesizer's queue, and MIDI devices on the in-process loopback.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "composition/Composition.h"
#include "composition/CompositionServices.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "music/Instrument.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "platform/PlatMidiLoopback.h"
#include "playback/InstrumentOutputs.h"
#include "playback/MidiDevices.h"

namespace songtest {

constexpr int32 kBeat = 256;
constexpr int32 kRate = 48000;
// At 120 beats per minute.
constexpr uint64 kFramesPerBeat = 24000;

struct Note {
	int32 tick;
	int32 length;
	int32 key;
};

// A track of the instrument kind on the channel, with one placement at tick 0 holding the notes.
inline Track* AddNoteTrack(Composition* composition, int32 kind, uint8 channel,
	const std::vector<Note>& notes, int32 phraseLength)
{
	Instrument instrument;
	instrument.fKind = kind;
	Track* track = composition->AddTrack(&instrument);
	track->SetMidiChannel(channel);
	Phrase phrase;
	phrase.SetName("Notes");
	phrase.SetLength(phraseLength);
	for (const Note& note : notes) {
		PhraseEvent event;
		event.fStart = note.tick;
		event.fLength = note.length;
		event.fKey = (int16)note.key;
		event.fIndex = (int16)note.key;
		event.fFlags = kEventAbsoluteForm;
		event.fLevel = 0.8f;
		// Full accent: the track's "Expression" scales the level by it.
		event.fLevelCode = 127;
		phrase.AddEvent(event);
	}
	PlacedPhrase* placement = new PlacedPhrase(&phrase);
	if (track->AddPhrase(placement, 0) == 0) {
		delete placement;
		ADD_FAILURE() << "placement refused";
	}
	return track;
}

// A song of the given beats at 120 beats per minute and 48000 Hz.
inline std::unique_ptr<Composition> MakeSong(int32 beats)
{
	SetAudioSampleRate(kRate);
	std::unique_ptr<Composition> composition(new Composition);
	StructureUnit* root = composition->RootUnit();
	root->fTempo = 120.0f;
	root->fBeatsPerBar = 4;
	StructureUnit* verse = new StructureUnit;
	verse->SetName("Verse1");
	root->AppendChild(verse);
	StructureUnit* line = new StructureUnit;
	line->SetName("Line1");
	verse->AppendChild(line);
	StructureUnit* fragment = new StructureUnit;
	fragment->SetName("A");
	fragment->fLength = beats * kBeat;
	line->AppendChild(fragment);
	composition->InvalidateStructure();
	composition->UpdateStructure();
	composition->BuildTempoMap();
	return composition;
}

struct QueuedEvent {
	uint64 time;
	uint8 status;
	uint8 channel;
	uint8 data1;
	uint8 data2;

	bool operator==(const QueuedEvent& other) const
	{
		return time == other.time && status == other.status && channel == other.channel
			&& data1 == other.data1 && data2 == other.data2;
	}
};

inline std::ostream& operator<<(std::ostream& out, const QueuedEvent& event)
{
	return out << "{" << event.time << " " << std::hex << (int)event.status << std::dec << " ch"
			   << (int)event.channel << " " << (int)event.data1 << " " << (int)event.data2 << "}";
}

class RecordingSynth : public SynthEventSink {
public:
	bool QueueEvent(uint64 time, uint8 status, uint8 channel, uint8 data1, uint8 data2) override
	{
		events.push_back({time, status, channel, data1, data2});
		return true;
	}
	void DropEventsAfter(uint64 time) override { drops.push_back(time); }
	void SetEventTimeBase(uint64 time) override { bases.push_back(time); }
	void ControlChange(int32, int32 channel, int32 controller, int32 value) override
	{
		immediate.push_back({0, 0xB0, (uint8)channel, (uint8)controller, (uint8)value});
	}
	void AllSoundOff(int32 channel) override
	{
		immediate.push_back({0, 0xB0, (uint8)channel, 123, 0});
		immediate.push_back({0, 0xB0, (uint8)channel, 120, 0});
	}

	// The events of one status (0xB0 with data 1 = controller when given).
	std::vector<QueuedEvent> Of(uint8 status, int32 controller = -1) const
	{
		std::vector<QueuedEvent> found;
		for (const QueuedEvent& event : events) {
			if (event.status == status && (controller < 0 || event.data1 == controller))
				found.push_back(event);
			// Note-on velocities are the composition's (its accents and levels), not the player's.
			if (status == 0x90 && !found.empty())
				found.back().data2 = 0;
		}
		return found;
	}

	std::vector<QueuedEvent> events;
	std::vector<QueuedEvent> immediate;
	std::vector<uint64> drops;
	std::vector<uint64> bases;
};

// Installs the recorder and MIDI devices on a loopback (its scheduler without a timer, run by
// Dispatch against the clock here) as the instrument outputs.
class OutputsFixture : public testing::Test {
protected:
	void SetUp() override
	{
		loopback = new PlatMidiLoopback({"Loopback"});
		midi.AddBackend(loopback);
		ASSERT_EQ(midi.OpenOut(0), P_OK);
		midi.Scheduler()->SetClockSource(&clock);
		SetInstrumentOutputs(&synth, &midi);
	}
	void TearDown() override { SetInstrumentOutputs(nullptr, nullptr); }

	// The scheduler's waiting entries as events.
	std::vector<QueuedEvent> Scheduled()
	{
		std::vector<QueuedEvent> entries;
		ScheduledEvent entry;
		for (int32 i = 0; midi.Scheduler()->PendingAt(i, &entry); i++) {
			uint8 status = entry.fCallback == nullptr ? (uint8)0 : entry.fBytes[0];
			entries.push_back({entry.fTime, status, entry.fBytes[1], entry.fBytes[2],
				status == 0x90 ? (uint8)0 : entry.fBytes[3]});
		}
		return entries;
	}

	RecordingSynth synth;
	std::atomic<uint64> clock{0};
	MidiDevices midi{false};
	PlatMidiLoopback* loopback = nullptr;
};

}  // namespace songtest
