// What the tests of the inspectors' commands share: the shipped databases loaded as the program
// loads them, the editor with a composition whose structure insists on its render lock, a host
// that records what the commands ask of the views, and a small song built in code.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/edits/InspectorHost.h"
#include "composition/Composition.h"
#include "composition/StructureTestSupport.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/TempFolder.h"
#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "music/ArticulationDB.h"
#include "music/ChordDB.h"
#include "music/DatabaseRegistry.h"
#include "music/FileRecordDB.h"
#include "music/GuitarChordDB.h"
#include "music/Instrument.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseTestSupport.h"
#include "phrases/PlacedPhrase.h"
#include "support/Databases.h"

#include "InspectorTestSupport.h"

namespace commandtest {

constexpr int32 kBeat = 256;
constexpr int32 kBar = 4 * kBeat;

// The shipped databases in a fresh application folder, loaded once for a test suite.
class ShippedDatabases {
public:
	ShippedDatabases()
	{
		std::filesystem::path data = std::filesystem::path(MELVANTA_SOURCE_DIR) / "data";
		std::filesystem::copy(data, folder.Path(), std::filesystem::copy_options::recursive);
		InstallGeneratorServices();
		InitDatabases(folder.Path().c_str());
		if (gPhraseDB != nullptr)
			gPhraseDB->SetFlag(kDBNoAutoSave, true);
	}
	~ShippedDatabases() { DeleteEveryDatabase(); }

	TempFolder folder;
};

// Records what the commands ask of the song view, the song editor and the editor window.
class RecordingHost : public InspectorHost {
public:
	RecordingHost() { SetInspectorHost(this); }
	~RecordingHost() override { SetInspectorHost(nullptr); }

	int32 TimelinePosition() override { return timeline; }
	void SetTimelinePosition(int32 tick) override { timeline = tick; }
	void SetTimelineRegion(int32 start, int32 end) override
	{
		regionStart = start;
		regionEnd = end;
		regionSets++;
	}
	void BroadcastPhraseSelection(PhraseEditorElement*) override { broadcasts++; }
	void DeselectAllNotes() override { deselections++; }
	void StartPlayback(bool only) override
	{
		playbacks++;
		selectionOnly = only;
	}
	int32 SelectedTrackID() override { return selectedTrack; }
	void ImportAudioAt(int32 trackID, int32 tick) override
	{
		importTrack = trackID;
		importTick = tick;
	}
	void RememberControllerLane(const MIDIController* lane) override { rememberedLane = lane; }
	void RememberTrackVariation(const Modificator* variation) override
	{
		rememberedVariation = variation;
	}
	void SetLastComposer(const char* composer) override { lastComposer = composer; }
	const Phrase* SelectedBrowserPhrase() override { return browserPhrase; }
	const Instrument* SelectedBrowserInstrument() override { return browserInstrument; }
	void SavePhraseToBrowser(const PlacedPhrase*) override { savedToBrowser++; }
	void SendProgram(const Instrument* instrument, int32 channel) override
	{
		programs.push_back({instrument != nullptr ? instrument->fProgram : -1, channel});
	}
	void RebuildMixerInstanceRows() override { mixerRebuilds++; }

	int32 timeline = 0;
	int32 regionStart = -1;
	int32 regionEnd = -1;
	int32 regionSets = 0;
	int32 broadcasts = 0;
	int32 deselections = 0;
	int32 playbacks = 0;
	bool selectionOnly = false;
	int32 selectedTrack = -1;
	int32 importTrack = -1;
	int32 importTick = -1;
	const MIDIController* rememberedLane = nullptr;
	const Modificator* rememberedVariation = nullptr;
	std::string lastComposer;
	const Phrase* browserPhrase = nullptr;
	const Instrument* browserInstrument = nullptr;
	int32 savedToBrowser = 0;
	std::vector<std::pair<int32, int32>> programs;
	int32 mixerRebuilds = 0;
};

// The editor and host every command test runs with; the song's tree insists on the render lock
// (a debug build stops at a tree change made without it).
class CommandTest : public testing::Test {
protected:
	static void SetUpTestSuite() { sDatabases = new ShippedDatabases; }
	static void TearDownTestSuite()
	{
		delete sDatabases;
		sDatabases = nullptr;
	}

	void SetUp() override { Song()->SetStructureLock(Song()->RenderLocker()); }

	Composition* Song() { return editor.composition; }
	StructureUnit* Root() { return Song()->RootUnit(); }
	// Verses of lines of fragments (lengths in ticks), laid out.
	StructureUnit* AddVerse(const char* name, const std::vector<std::vector<int32>>& lines)
	{
		PAutoLocker render(Song()->RenderLocker());
		StructureUnit* verse = structuretest::AddVerse(Root(), name, lines);
		Song()->InvalidateStructure();
		Song()->UpdateStructure();
		return verse;
	}
	void Relayout()
	{
		PAutoLocker render(Song()->RenderLocker());
		Song()->InvalidateStructure();
		Song()->UpdateStructure();
	}
	// A plain track with the database's default instrument.
	Track* AddTrack()
	{
		PAutoLocker render(Song()->RenderLocker());
		return Song()->AddTrack(nullptr);
	}
	// A placement of absolute notes (start, length, key) of the given length at the tick.
	static PlacedPhrase* Place(Track* track, int32 tick, int32 length,
		const std::vector<std::vector<int32>>& notes = {}, const char* name = "Notes")
	{
		Phrase phrase;
		phrase.SetName(name);
		phrase.SetLength(length);
		for (const std::vector<int32>& note : notes)
			phrase.AddEvent(MakeKeyEvent(note[0], note[1], (int16)note[2]));
		PlacedPhrase* placement = new PlacedPhrase(&phrase);
		(void)track->AddPhrase(placement, tick);
		return placement;
	}
	// The texts of the stored versions (the history keeps 63 characters of each) and the texts
	// as recorded, whole.
	std::vector<std::string> Versions() { return editor.Versions(); }
	std::string LastText()
	{
		std::vector<std::string> texts = editor.Texts();
		return texts.empty() ? "" : texts.back();
	}
	std::string LastVersion()
	{
		std::vector<std::string> versions = Versions();
		return versions.empty() ? "" : versions.back();
	}

	static inline ShippedDatabases* sDatabases = nullptr;
	inspectortest::TestEditor editor;
	RecordingHost host;
};

}  // namespace commandtest
