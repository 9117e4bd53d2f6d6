// Record text: the reader walked field by field, attribute lists and filters, and the typed
// databases that parse records (chords, scales, progressions, instruments, phrases).
#include <cstdint>
#include <memory>
#include <string>

#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "music/AttributeList.h"
#include "music/ChordDB.h"
#include "music/ChordProgressionDB.h"
#include "music/InstrumentDB.h"
#include "music/RecordFile.h"
#include "music/ScaleDB.h"

#include "FuzzSupport.h"

namespace {

// Runs the input through the record reader and the attribute list, then through one typed database
// chosen by its first byte. The reader works directly on memory, while the databases need a file,
// so the bytes behind the selector are written to the private folder first.
void WalkRecords(const char* text, size_t size)
{
	RecordFile reader(text, text + size);
	char buffer[256];
	// The cap bounds the time spent on one input, even if the reader kept finding records.
	for (int32 records = 0; reader.NextRecord() == 0 && records < 10000; records++) {
		int32 number = 0;
		float value = 0.0f;
		(void)reader.GetInt("_program", &number);
		(void)reader.GetFloat("_val", &value, 2);
		(void)reader.GetString("name", buffer, sizeof(buffer), 0);
		(void)reader.GetString("chords", buffer, sizeof(buffer), 3);
		(void)reader.GetText("explanation", buffer, sizeof(buffer), 0);
		RecordFile sub;
		if (reader.GetSubRecord("sub", &sub) == 0)
			(void)sub.GetString("name", buffer, sizeof(buffer), 0);
		if (reader.AtEnd())
			break;
	}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// A static initializer, so the services are installed once per process and not for each input.
	static bool installed = [] {
		InstallGeneratorServices();
		return true;
	}();
	(void)installed;
	std::string text(reinterpret_cast<const char*>(data), size);
	WalkRecords(text.data(), text.size());

	AttributeList tags;
	tags.Parse(text.c_str());

	// One typed database, chosen by the first byte, reads the bytes as its file; none may save
	// over it.
	if (size < 1)
		return 0;
	// Kept for the whole process, so the shipped file is parsed once. The global is set for each
	// input and cleared at the end.
	static std::unique_ptr<ChordDB> shippedChords = [] {
		auto database = std::make_unique<ChordDB>(fuzz::ShippedData("Chords.mvCHRD").c_str());
		database->SetFlag(kDBNoAutoSave, true);
		return database;
	}();
	gChordDB = shippedChords.get();
	const uint8_t* body = data + 1;
	size_t length = size - 1;
	switch (data[0] % 5) {
		case 0: {
			// The file is written while the argument is evaluated, so it is there before the
			// constructor runs.
			ChordDB chords(fuzz::WriteFile("Chords.mvCHRD", body, length).c_str());
			chords.SetFlag(kDBNoAutoSave, true);
			break;
		}
		case 1: {
			ChordProgressionDB progressions(
				fuzz::WriteFile("ChordProgressions.mvCHPR", body, length).c_str());
			progressions.SetFlag(kDBNoAutoSave, true);
			break;
		}
		case 2: {
			ScaleDB scales(fuzz::WriteFile("Scales.mvSCAL", body, length).c_str());
			scales.SetFlag(kDBNoAutoSave, true);
			break;
		}
		case 3: {
			PhraseDB phrases(fuzz::WriteFile("Phrases.mvPHRS", body, length).c_str());
			phrases.SetFlag(kDBNoAutoSave, true);
			break;
		}
		case 4: {
			// This database gets a folder instead of a file, and loads in a separate call after
			// the flag is set.
			fuzz::WriteFile("instruments/GeneralMIDI.mvINST", body, length);
			InstrumentDB instruments((fuzz::Folder() + "/instruments").c_str());
			instruments.SetFlag(kDBNoAutoSave, true);
			instruments.InitAndLoad();
			break;
		}
	}
	gChordDB = nullptr;
	return 0;
}
