// Fixture of the placement tests: a document double that owns a song structure and its tracks,
// and helpers that make phrases and placements.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "composition/SongStructure.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "composition/TrackOwner.h"
#include "phrases/PlacedPhrase.h"

#include "StructureTestSupport.h"

namespace placementtest {

using structuretest::AddUnit;
using structuretest::AddVerse;
using structuretest::kBeat;

class FakeDocument : public TrackOwner {
public:
	SongStructure* Structure() override { return &structure; }
	TempoMap* GetTempoMap() override { return nullptr; }
	int32 CountTracks() const override { return (int32)tracks.size(); }
	Track* TrackAt(int32 index) const override
	{
		return index >= 0 && index < CountTracks() ? tracks[(size_t)index].get() : nullptr;
	}
	int32 RenderBufferIndex() const override { return 0; }
	Modificator* GlobalPhraseEnvelope() override { return nullptr; }
	bool IsLiveChordInput() const override { return false; }
	uint8 FreeMidiChannel(int32, const char*, const VstInstance*) override { return 1; }
	int32 InstanceOrdinal(const VstInstance*) override { return 0; }
	void RenderRange(int32, int32) override {}

	Track* AddTrack()
	{
		tracks.push_back(std::make_unique<Track>((int32)tracks.size(), nullptr, this, false));
		return tracks.back().get();
	}

	SongStructure structure;
	std::vector<std::unique_ptr<Track>> tracks;
};

// A phrase of the name and length with one note per entry (start, length), key 60.
inline std::unique_ptr<Phrase> MakePhrase(const char* name, int32 length,
	const std::vector<std::pair<int32, int32>>& notes = {})
{
	std::unique_ptr<Phrase> phrase(new Phrase);
	phrase->SetName(name);
	phrase->SetLength(length);
	for (const auto& note : notes) {
		PhraseEvent event;
		event.fStart = note.first;
		event.fLength = note.second;
		event.fKey = 60;
		event.fIndex = 60;
		event.fFlags = kEventAbsoluteForm;
		event.fLevel = 0.8f;
		phrase->AddEvent(event);
	}
	return phrase;
}

inline PlacedPhrase* MakePlacement(const char* name, int32 length,
	const std::vector<std::pair<int32, int32>>& notes = {})
{
	std::unique_ptr<Phrase> phrase = MakePhrase(name, length, notes);
	return new PlacedPhrase(phrase.get());
}

// Places a new placement; fails the test when it is refused.
inline PlacedPhrase* Place(Track* track, const char* name, int32 length, int32 tick)
{
	PlacedPhrase* placement = MakePlacement(name, length);
	if (track->AddPhrase(placement, tick) == 0) {
		delete placement;
		ADD_FAILURE() << "not placed at " << tick;
		return nullptr;
	}
	return placement;
}

// "position" of each placement in list order, with "r" for a repeat copy and "g" for a ghost.
inline std::string Positions(const Track* track)
{
	std::string text;
	for (int32 i = 0; i < track->CountPhrases(); i++) {
		const PlacedPhrase* placement = track->PhraseAt(i);
		if (i > 0)
			text += " ";
		text += std::to_string(placement->GetPosition());
		if (placement->RepeatSource() != nullptr)
			text += "r";
		else if (placement->GhostOriginal() != nullptr)
			text += "g";
	}
	return text;
}

}  // namespace placementtest
