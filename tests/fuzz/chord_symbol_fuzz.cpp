// Chord symbols as users type them and files store them, and the names made from what was read.
#include <cstdint>
#include <memory>
#include <string>

#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/Scale.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static std::unique_ptr<ChordDB> chords = [] {
		auto database = std::make_unique<ChordDB>(fuzz::ShippedData("Chords.mvCHRD").c_str());
		database->SetFlag(kDBNoAutoSave, true);
		return database;
	}();
	gChordDB = chords.get();
	std::string text(reinterpret_cast<const char*>(data), size);
	Chord chord;
	chord.ParseSymbol(text.c_str());
	static const int16 kMajor[] = {0, 2, 4, 5, 7, 9, 11};
	Scale scale("Ionian", 7, kMajor);
	(void)chord.GetDisplayName(15, &scale, true, true);
	(void)chord.GetSymbol(true, 0);
	(void)chord.ComputePitches(&scale);
	chord.MakeAbsolute(&scale);
	(void)chord.GetPitchClassMask();
	return 0;
}
