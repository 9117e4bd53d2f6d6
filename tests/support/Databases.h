// The teardown of the tests that make the program's global databases: every one of them goes,
// also those that DeleteDatabases keeps for the rest of the process.
#pragma once

#include "framework/PList.h"
#include "music/ArticulationDB.h"
#include "music/DatabaseRegistry.h"
#include "music/FileRecordDB.h"
#include "music/GuitarChordDB.h"

inline void DeleteEveryDatabase()
{
	DeleteDatabases();
	delete gGuitarChordDB;
	gGuitarChordDB = nullptr;
	delete gArticulationDB;
	gArticulationDB = nullptr;
	delete gIdeaDB;
	gIdeaDB = nullptr;
	delete gSongTemplateDB;
	gSongTemplateDB = nullptr;
	delete gRhythmGenerators;
	gRhythmGenerators = nullptr;
}
