// Songs for the composition benchmarks: the shipped databases loaded from a copy of the data
// folder, and compositions of bars with changing chords whose tracks hold generator presets
// with a variation on every placement and a controller lane with a point every few beats.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "generators/VariationRegistry.h"
#include "music/Chord.h"
#include "music/DatabaseRegistry.h"
#include "music/RecordFile.h"
#include "music/Scale.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "BenchSupport.h"

namespace bench {

constexpr int32 kBeat = 256;
constexpr int32 kBar = 4 * kBeat;

struct SongParts {
	std::vector<const Phrase*> generators;
	std::vector<std::unique_ptr<Modificator>> variations;
};

// Loads the databases from a copy of the shipped data folder in folder; the generator presets
// and the built variations that the songs use.
inline void LoadDatabases(const TempFolder& folder, SongParts* parts)
{
	std::filesystem::copy(std::string(MELVANTA_SOURCE_DIR) + "/data", folder.Path(),
		std::filesystem::copy_options::recursive);
	InstallGeneratorServices();
	InitDatabases(folder.Path().c_str());
	PhraseDB* phrases = static_cast<PhraseDB*>(gPhraseDatabase);
	for (int32 i = 0; phrases != nullptr && i < phrases->CountRecords(); i++) {
		const Phrase* phrase = phrases->PhraseAt(i);
		if (phrase != nullptr && phrase->IsGenerator() && phrase->GetGenerator() != nullptr)
			parts->generators.push_back(phrase);
	}
	for (int32 i = 0; i < CountVariationRows(); i++) {
		const VariationRow* row = VariationRowAt(i);
		if (row->fDefine == nullptr)
			continue;
		auto variation = std::make_unique<Modificator>();
		row->fDefine(variation.get());
		parts->variations.push_back(std::move(variation));
	}
}

inline StructureUnit* AddUnit(StructureUnit* parent, const char* name, int32 length)
{
	StructureUnit* unit = new StructureUnit;
	unit->SetName(name);
	unit->fLength = length;
	parent->AppendChild(unit);
	return unit;
}

// A C major song of bars one bar long, whose chords go round C, A minor, F and G.
inline void BuildStructure(Composition* composition, int32 bars)
{
	static const int16 kMajor[3] = {0, 4, 7};
	static const int16 kMinor[3] = {0, 3, 7};
	static const int16 kScale[7] = {0, 2, 4, 5, 7, 9, 11};
	static const int32 kRoots[4] = {0, 9, 5, 7};
	StructureUnit* root = composition->RootUnit();
	root->fScale = Scale("Major", 7, kScale);
	StructureUnit* line = AddUnit(AddUnit(root, "Verse1", 0), "Line1", 0);
	for (int32 i = 0; i < bars; i++) {
		char name[16];
		std::snprintf(name, sizeof(name), "B%d", (int)i);
		StructureUnit* bar = AddUnit(line, name, kBar);
		bool minor = i % 4 == 1;
		bar->fChord.Set(minor ? "Minor" : "Major", 3, minor ? kMinor : kMajor, kKeyboardChord, -1);
		bar->fChord.SetRoot(kRoots[i % 4]);
	}
	composition->InvalidateStructure();
	composition->UpdateStructure();
}

// A volume lane that follows points, one every step ticks over the song.
inline MIDIController* AddVolumeLane(Track* track, int32 ticks, int32 step)
{
	MIDIController* lane = track->AddControllerLane(7, 100, "Volume", 0xB0, 3);
	RecordFile record;
	(void)record.AppendRaw("cont=7; cflags=0; trkh=40; ");
	(void)lane->ReadRecord(&record);
	for (int32 tick = 0; tick < ticks; tick += step)
		(void)lane->AddPoint(tick, (float)(40 + (tick / step) % 80), 0, 0);
	return lane;
}

// A placement of the generator preset, placementTicks long, with the variation of the bar it
// starts in; placed at tick, or null when the track refused it.
inline PlacedPhrase* AddPlacement(Track* track, const SongParts& parts, size_t preset, int32 tick,
	int32 placementTicks)
{
	PlacedPhrase* placement = new PlacedPhrase(parts.generators[preset % parts.generators.size()]);
	placement->SetLength(placementTicks);
	if (!parts.variations.empty()) {
		size_t which = (preset + (size_t)(tick / kBar)) % parts.variations.size();
		(void)placement->AddVariation(*parts.variations[which], 0);
	}
	if (track->AddPhrase(placement, tick) != 0)
		return placement;
	delete placement;
	return nullptr;
}

// A track of placements placementTicks long, one after the other over bars, each of the
// generator preset with one variation, and a lane point every lanePoint ticks (none when 0).
inline Track* AddPlacementTrack(Composition* composition, const SongParts& parts, size_t preset,
	int32 bars, int32 placementTicks, int32 lanePoint)
{
	Track* track = composition->AddTrack(nullptr);
	for (int32 tick = 0; tick + placementTicks <= bars * kBar; tick += placementTicks)
		(void)AddPlacement(track, parts, preset, tick, placementTicks);
	if (lanePoint > 0)
		(void)AddVolumeLane(track, bars * kBar, lanePoint);
	return track;
}

// Tracks of placements placementBars long, track t of generator preset t.
inline void AddTracks(Composition* composition, const SongParts& parts, int32 tracks, int32 bars,
	int32 placementBars, int32 lanePoint)
{
	for (int32 t = 0; t < tracks; t++)
		(void)AddPlacementTrack(composition, parts, (size_t)t, bars, placementBars * kBar,
			lanePoint);
}

}  // namespace bench
