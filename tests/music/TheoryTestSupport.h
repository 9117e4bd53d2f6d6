// Shared fixtures of the scale, progression and instrument tests: a small chord database
// installed as the global one for the running test.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "music/Chord.h"
#include "music/ChordDB.h"

#include "RecordTestSupport.h"

namespace theorytest {

const char* const kChordFile =
	"#Chord Database\r\n"
	"name=\"Major\"; shortname=\",M,Maj\"; notes=0,4,7; group=Triads; \r\n"
	"name=\"Minor\"; shortname=\"m,min\"; notes=0,3,7; group=Triads; \r\n"
	"name=\"Diminished\"; shortname=\"dim\"; notes=0,3,6; group=Triads; \r\n"
	"name=\"Seventh\"; shortname=\"7\"; notes=0,4,7,10; group=Sevenths; \r\n";

// Installs a chord database of major, minor, diminished and seventh chords as gChordDB while it lives.
class GlobalChords {
public:
	explicit GlobalChords(const recordtest::TempFolder& folder)
	{
		std::string path = folder.File("Chords.mvCHRD");
		recordtest::WriteBytes(path, kChordFile);
		fDatabase = std::make_unique<ChordDB>(path.c_str());
		fDatabase->SetFlag(kDBNoAutoSave, true);
		gChordDB = fDatabase.get();
	}

	~GlobalChords() { gChordDB = nullptr; }

private:
	std::unique_ptr<ChordDB> fDatabase;
};

// A chord with the given intervals on a root, made without the database.
inline Chord MakeChord(const char* name, int32 root, int16 a, int16 b, int16 c)
{
	Chord chord;
	chord.SetFromNoteList(name, a, b, c);
	chord.SetRoot(root);
	return chord;
}

}  // namespace theorytest
