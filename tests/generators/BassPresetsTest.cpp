// The bass-line presets shipped in "DB\Phrases.mvPHRS": each loads as a copy of the bass
// generator with its stored values and seeds, and generates the same line on every run.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generators/ApplyContext.h"
#include "generators/BassGenerator.h"
#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "music/RecordTestSupport.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

// Copies the shipped phrase database into a temporary folder, opens the copy and checks the
// records of one group as bass presets: generator, parameters, seeds, rhythm generator and length.
// Generate then plays a preset through a new placement and a new context and returns its notes as
// plain values, so that two runs can be compared. The generator services are installed before the
// database is opened.
const char* const kPresetGroup = "Bass Lines/Generated";

// C major under a C major chord, the next phrase starting on A3.
ApplyContext PresetContext()
{
	const int32 major[] = {0, 2, 4, 5, 7, 9, 11};
	const int32 chord[] = {48, 52, 55};
	ApplyContext context;
	context.Add(FourCC('S', 'i', 'g', 'n'), 4);
	context.Add(FourCC('C', 'h', 'd', 'N'), 3);
	context.Add(FourCC('C', 't', 'B', 'a'), 48);
	// The counts 3 and 7 are written apart from the arrays and have to match their lengths.
	context.AddIndexed(FourCC('C', 't', '0', '0'), 3, chord);
	context.Add(FourCC('S', 'c', 'l', 'N'), 7);
	context.AddIndexed(FourCC('S', 'c', '0', '0'), 7, major);
	context.Add(FourCC('X', 'n', 'o', 't'), 57);
	context.Add(FourCC('X', 'f', 'l', 'g'), 0x11);
	return context;
}

struct GeneratedNote {
	int32 start;
	int32 length;
	uint32 flags;
	int32 index;
	int32 offset;

	bool operator==(const GeneratedNote& other) const = default;
};

std::vector<GeneratedNote> Generate(const Phrase& preset)
{
	PlacedPhrase placement(&preset);
	ApplyContext context = PresetContext();
	placement.Generate(context.fTags, context.fValues);
	std::vector<GeneratedNote> notes;
	const Phrase* phrase = placement.GetPhrase();
	// The notes are copied by value because the placement is gone once this returns.
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		const PhraseEvent* event = phrase->GetEvent(i);
		notes.push_back(
			{event->fStart, event->fLength, event->fFlags, event->fIndex, event->fOffset});
	}
	return notes;
}

}  // namespace

TEST(BassPresetsTest, PresetsLoadAndRepeatTheirLines)
{
	TempFolder folder;
	std::string text = ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/Phrases.mvPHRS");
	WriteBytes(folder.File("Phrases.mvPHRS"), text);
	InstallGeneratorServices();
	PhraseDB database(folder.File("Phrases.mvPHRS").c_str());
	database.SetFlag(kDBNoAutoSave, true);

	int32 presets = 0;
	for (int32 i = 0; i < database.CountRecords(); i++) {
		if (strcmp(database.RecordAt(i)->fGroupPath, kPresetGroup) != 0)
			continue;
		presets++;
		const Phrase* preset = database.PhraseAt(i);
		ASSERT_NE(preset, nullptr);
		SCOPED_TRACE(preset->Name());
		const Modificator* generator = preset->GetGenerator();
		ASSERT_NE(generator, nullptr);
		EXPECT_STREQ(generator->GetName(), "Bass Generator");
		// The loop below indexes this many parameters, so a different count has to stop the test
		// here.
		ASSERT_EQ(generator->fCount, kBassParamCount);
		for (int32 p = 0; p < kBassParamCount; p++) {
			// A seed drawn anew for each run would let the two lines compared at the end differ.
			EXPECT_NE(generator->fParams[p].fSeed, 0u);
			EXPECT_NE(generator->fParams[p].fFlags & kParamSeedFixed, 0u);
		}
		ASSERT_NE(preset->GetRhythmGenerator(), nullptr);
		EXPECT_STREQ(preset->GetRhythmGenerator()->GetName(), "Probabilistic Rhythm");
		EXPECT_GT(preset->Length(), 0);

		std::vector<GeneratedNote> first = Generate(*preset);
		// Two empty lines would compare equal, and the loop over the notes would check nothing.
		ASSERT_FALSE(first.empty());
		for (const GeneratedNote& note : first) {
			EXPECT_LT(note.start, preset->Length());
			EXPECT_TRUE(note.flags == 0x90 || note.flags == 0xC0 || note.flags == 0x11
				|| note.flags == 0x211 || note.flags == 0x41)
				<< std::hex << note.flags;
		}
		EXPECT_EQ(Generate(*preset), first);
	}
	// Without this floor a renamed group would skip every record, and the test would pass having
	// checked no preset.
	EXPECT_GE(presets, 12);
}
