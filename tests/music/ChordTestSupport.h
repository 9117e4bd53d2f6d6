// A chord database of the test's own, loaded from a fresh folder and installed as the global one.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "music/ChordDB.h"
#include "music/NoteNames.h"

#include "RecordTestSupport.h"

namespace chordtest {

// The shipped chord qualities, copied so that saving never touches the source tree.
inline std::string ShippedChordFile()
{
	return std::string(MELVANTA_SOURCE_DIR) + "/data/DB/Chords.mvCHRD";
}

inline std::string ShippedGuitarFile()
{
	return std::string(MELVANTA_BUILD_DIR) + "/data/DB/GuitarChords.mvDAT";
}

const char* const kSmallChordFile =
	"#Chord Database\r\n"
	"name=\"Major\"; shortname=\",M,Maj\"; notes=0,4,7; group=Triads; \r\n"
	"name=\"Minor\"; shortname=\"m,min\"; notes=0,3,7; group=Triads; \r\n";

class ChordDatabaseTest : public testing::Test {
protected:
	void TearDown() override
	{
		gChordDB = nullptr;
		fDatabase.reset();
		SetChordNotation(0);
	}

	// Loads the text as the chord file of a fresh folder; null text copies the shipped file.
	ChordDB* Load(const char* text = nullptr)
	{
		fPath = fFolder.File("Chords.mvCHRD");
		if (text == nullptr)
			std::filesystem::copy_file(ShippedChordFile(), fPath);
		else
			recordtest::WriteBytes(fPath, text);
		fDatabase = std::make_unique<ChordDB>(fPath.c_str());
		gChordDB = fDatabase.get();
		return gChordDB;
	}

	recordtest::TempFolder fFolder;
	std::string fPath;
	std::unique_ptr<ChordDB> fDatabase;
};

}  // namespace chordtest
