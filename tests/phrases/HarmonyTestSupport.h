// Helpers of the chord-extraction, magnet and alignment tests: a small chord database in a
// fresh folder, a track that answers one chord and scale, and placements of absolute notes.
#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/Scale.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"

#include "PhraseTestSupport.h"

namespace harmonytest {

const char* const kChordFile =
	"#Chord Database\r\n"
	"name=\"Major\"; shortname=\",M,Maj\"; notes=0,4,7; group=Triads; \r\n"
	"name=\"Minor\"; shortname=\"m,min\"; notes=0,3,7; group=Triads; \r\n"
	"name=\"Major 7\"; shortname=\"maj7\"; notes=0,4,7,11; group=Sevenths; \r\n"
	"name=\"Dominant 7\"; shortname=\"7\"; notes=0,4,7,10; group=Sevenths; \r\n";

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
	TempFolder()
	{
		static std::atomic<int> sCounter{0};
		fPath = testing::TempDir() + "phr4-harmony-" + std::to_string(getpid()) + "-"
			+ std::to_string(sCounter++);
		std::filesystem::remove_all(fPath);
		std::filesystem::create_directories(fPath);
	}
	~TempFolder() { std::filesystem::remove_all(fPath); }

	std::string File(const char* name) const { return fPath + "/" + name; }

private:
	std::string fPath;
};

// The four chords of kChordFile, loaded from their own file.
class SmallChordDB {
public:
	SmallChordDB()
	{
		std::string path = fFolder.File("Chords.mvCHRD");
		std::ofstream(path, std::ios::binary) << kChordFile;
		fDatabase = std::make_unique<ChordDB>(path.c_str());
	}

	const ChordDB* Get() const { return fDatabase.get(); }

private:
	TempFolder fFolder;
	std::unique_ptr<ChordDB> fDatabase;
};

// A track whose structure answers one chord and scale everywhere (or nothing at all).
class FakeTrack : public PlacementTrack {
public:
	FakeTrack()
	{
		fChord.SetFromNoteList("Major", 0, 4, 7);
		fScale = Scale("Major", 0, nullptr);
	}

	int32 Kind() const override { return fKind; }
	const Instrument* GetInstrument() const override { return nullptr; }
	void BuildContextForPlacement(PlacedPhrase*, const uint32** tags,
		const uint32** values) override
	{
		*tags = fTags;
		*values = fValues;
		fContextBuilds++;
	}
	bool ChordAndScaleAt(int32, Chord* chord, Scale* scale) override
	{
		if (!fHasStructure)
			return false;
		*chord = fChord;
		*scale = fScale;
		return true;
	}
	void ValidatePhrases() override {}
	void InvalidateAll() override { fInvalidations++; }

	int32 fKind = kTrackKindNone;
	bool fHasStructure = true;
	Chord fChord;
	Scale fScale;
	uint32 fTags[1] = {0};
	uint32 fValues[1] = {0};
	int32 fContextBuilds = 0;
	int32 fInvalidations = 0;
};

// A phrase of absolute notes (start, length, key) with the length given.
inline Phrase* NewKeyPhrase(std::initializer_list<std::array<int32, 3>> notes, int32 length)
{
	Phrase* phrase = new Phrase;
	for (const auto& note : notes)
		phrase->AddEvent(MakeKeyEvent(note[0], note[1], (int16)note[2]));
	phrase->SetLength(length);
	return phrase;
}

// A placement of those notes at a position, on the track when one is given, with its rendered
// copy made.
inline std::unique_ptr<PlacedPhrase> Place(std::initializer_list<std::array<int32, 3>> notes,
	int32 length, int32 position = 0, FakeTrack* track = nullptr)
{
	std::unique_ptr<Phrase> phrase(NewKeyPhrase(notes, length));
	auto placement = std::make_unique<PlacedPhrase>(phrase.get());
	placement->SetPosition(position);
	placement->SetTrack(track);
	placement->Generate(nullptr, nullptr);
	return placement;
}

inline std::vector<int32> Keys(const Phrase& phrase)
{
	std::vector<int32> keys;
	for (int32 i = 0; i < phrase.CountEvents(); i++)
		keys.push_back(phrase.GetEvent(i)->fKey);
	return keys;
}

}  // namespace harmonytest
