// Creation, saving and deletion of the global databases.
#include "DatabaseRegistry.h"

#include <string>

#include "framework/PList.h"
#include "music/ArticulationDB.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/ChordProgressionDB.h"
#include "music/FileRecordDB.h"
#include "music/GuitarChordDB.h"
#include "music/InstrumentDB.h"
#include "music/ModificatorDB.h"
#include "music/Scale.h"
#include "music/ScaleDB.h"

Database* gPhraseDatabase = nullptr;
PList* gRhythmGenerators = nullptr;

namespace {

PhraseDatabaseFactory sPhraseFactory = nullptr;

std::string PathIn(const char* folder, const char* relative)
{
	std::string path(folder != nullptr ? folder : "");
	path += '/';
	path += relative;
	return path;
}

void EnsureBasicChord(const char* name, const char* shortNames, int16 third)
{
	Chord existing;
	if (gChordDB->GetChordByName(name, &existing) == 0)
		return;
	const int16 intervals[3] = {0, third, 7};
	Chord chord;
	chord.Set(name, 3, intervals, kKeyboardChord, -1);
	chord.SetShortNames(shortNames);
	(void)gChordDB->AddChord(chord, nullptr);
}

void EnsureBasicScale(const char* name, const int16* intervals)
{
	Scale existing;
	if (gScaleDB->GetScaleByName(name, &existing) == 0)
		return;
	Scale scale(name, 7, intervals);
	(void)gScaleDB->AddScale(scale, nullptr);
}

}  // namespace

void SetPhraseDatabaseFactory(PhraseDatabaseFactory factory)
{
	sPhraseFactory = factory;
}

void InitDatabases(const char* applicationFolder)
{
	gChordDB = new ChordDB(PathIn(applicationFolder, "DB/Chords.mvCHRD").c_str());
	// The empty first alias makes the bare root letter name the major chord.
	EnsureBasicChord("Major", ",M,Maj", 4);
	EnsureBasicChord("Minor", "m,min", 3);

	// The databases DeleteDatabases keeps for the rest of the process are made once.
	if (gGuitarChordDB == nullptr)
		gGuitarChordDB =
			new GuitarChordDB(PathIn(applicationFolder, "DB/GuitarChords.mvDAT").c_str());
	gChordProgressionDB =
		new ChordProgressionDB(PathIn(applicationFolder, "DB/ChordProgressions.mvCHPR").c_str());

	gScaleDB = new ScaleDB(PathIn(applicationFolder, "DB/Scales.mvSCAL").c_str());
	const int16 major[7] = {0, 2, 4, 5, 7, 9, 11};
	const int16 minor[7] = {0, 2, 3, 5, 7, 8, 10};
	EnsureBasicScale("Major", major);
	EnsureBasicScale("Minor", minor);

	gInstrumentDB = new InstrumentDB(PathIn(applicationFolder, "DB").c_str());
	// The phrase database registers the rhythm generators here, so the list comes first.
	// The list outlives the phrase database, whose generators it named: a new database
	// registers its own into an empty list.
	if (gRhythmGenerators == nullptr)
		gRhythmGenerators = new PList;
	else
		gRhythmGenerators->MakeEmpty();
	if (sPhraseFactory != nullptr)
		gPhraseDatabase = sPhraseFactory(PathIn(applicationFolder, "DB/Phrases.mvPHRS").c_str());
	if (gSongTemplateDB == nullptr)
		gSongTemplateDB = new SongTemplateDB(PathIn(applicationFolder, "Templates").c_str());
	if (gIdeaDB == nullptr)
		gIdeaDB = new IdeaDB(PathIn(applicationFolder, "Ideas").c_str());
	gModificatorDB = new ModificatorDB(applicationFolder != nullptr ? applicationFolder : "");
	if (gArticulationDB == nullptr)
		gArticulationDB = new ArticulationDB(PathIn(applicationFolder, "DB").c_str());
}

void SaveModifiedDatabases()
{
	Database* databases[] = {gChordDB, gChordProgressionDB, gScaleDB, gInstrumentDB,
		gPhraseDatabase};
	for (Database* database : databases) {
		if (database != nullptr)
			(void)database->SaveIfModified();
	}
}

void DeleteDatabases()
{
	delete gChordDB;
	gChordDB = nullptr;
	delete gChordProgressionDB;
	gChordProgressionDB = nullptr;
	delete gScaleDB;
	gScaleDB = nullptr;
	delete gInstrumentDB;
	gInstrumentDB = nullptr;
	delete gPhraseDatabase;
	gPhraseDatabase = nullptr;
	delete gModificatorDB;
	gModificatorDB = nullptr;
}
