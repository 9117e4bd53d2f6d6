// Record text: the reader walked field by field, attribute lists and filters, and the typed
// databases that parse records (chords, scales, progressions, instruments, phrases).
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "music/AttributeList.h"
#include "music/ChordDB.h"
#include "music/ChordProgressionDB.h"
#include "music/InstrumentDB.h"
#include "music/RecordFile.h"
#include "music/ScaleDB.h"

namespace {

void WalkRecords(const char* text, size_t size)
{
	RecordFile reader(text, text + size);
	char buffer[256];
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static bool installed = [] {
		InstallGeneratorServices();
		return true;
	}();
	(void)installed;
	std::string text(reinterpret_cast<const char*>(data), size);
	WalkRecords(text.data(), text.size());

	AttributeList tags;
	tags.Parse(text.c_str());

	// The typed databases read the bytes as their file; none may save over it.
	std::string chordPath = fuzz::WriteFile("Chords.mvCHRD", data, size);
	auto chords = std::make_unique<ChordDB>(chordPath.c_str());
	chords->SetFlag(kDBNoAutoSave, true);
	gChordDB = chords.get();
	{
		ChordProgressionDB progressions(
			fuzz::WriteFile("ChordProgressions.mvCHPR", data, size).c_str());
		progressions.SetFlag(kDBNoAutoSave, true);
		ScaleDB scales(fuzz::WriteFile("Scales.mvSCAL", data, size).c_str());
		scales.SetFlag(kDBNoAutoSave, true);
		PhraseDB phrases(fuzz::WriteFile("Phrases.mvPHRS", data, size).c_str());
		phrases.SetFlag(kDBNoAutoSave, true);
		std::string folder = fuzz::Folder() + "/instruments";
		fuzz::WriteFile("instruments/GeneralMIDI.mvINST", data, size);
		InstrumentDB instruments(folder.c_str());
		instruments.SetFlag(kDBNoAutoSave, true);
		instruments.InitAndLoad();
	}
	gChordDB = nullptr;
	return 0;
}
