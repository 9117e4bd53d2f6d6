// The four note generators of this folder as the registry builds them at start-up.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generators/GeneratorServices.h"
#include "generators/LineGenerator.h"
#include "generators/PhraseDB.h"
#include "music/RecordTestSupport.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "GeneratorTestSupport.h"
#include "NoteGeneratorTestSupport.h"

using generatortest::RhythmListScope;
using recordtest::TempFolder;

namespace {

// Walks the records in order and returns the first phrase whose name matches exactly, or null when
// none does. The pointer is the one PhraseAt gave, not a copy, so callers use it only while the
// database is alive.
const Phrase* FindGenerator(const PhraseDB& database, const char* name)
{
	for (int32 i = 0; i < database.CountRecords(); i++) {
		const Phrase* phrase = database.PhraseAt(i);
		// A record can yield no phrase, so the pointer is tested before its name is read.
		if (phrase != nullptr && strcmp(phrase->Name(), name) == 0)
			return phrase;
	}
	return nullptr;
}

}  // namespace

TEST(NoteGeneratorRegistryTest, RegisteredWithTheirRhythmsAndDefaults)
{
	TempFolder folder;
	RhythmListScope list;
	InstallGeneratorServices();
	// The test writes nothing to this folder, so the phrases found below come from building the
	// database and not from a stored file.
	PhraseDB database(folder.File("Phrases.mvPHRS").c_str());
	database.SetFlag(kDBNoAutoSave, true);

	struct Expected {
		const char* phrase;
		const char* generator;
		const char* rhythm;
		int32 length;
	};
	// Phrase and generator names are listed apart because they can differ: the phrase "Line" holds
	// the generator "LineGen". A null rhythm means that the phrase must have no rhythm generator.
	const Expected rows[] = {
		{"Chord Generator", "Chord Generator", "Simple Intervals", 1024},
		{"Generic Generator", "Generic Generator", "Probabilistic Rhythm", 0},
		{"Fingerpicking Generator", "Fingerpicking Generator", nullptr, 0},
		{"Line", "LineGen", nullptr, 1024},
	};
	for (const Expected& row : rows) {
		SCOPED_TRACE(row.phrase);
		const Phrase* phrase = FindGenerator(database, row.phrase);
		// The lookup of "Line" after the loop is dereferenced without a check and relies on this
		// assertion having passed for its row.
		ASSERT_NE(phrase, nullptr);
		EXPECT_STREQ(phrase->Group(), "Generators");
		EXPECT_EQ(phrase->Length(), row.length);
		EXPECT_EQ(phrase->CountEvents(), 0);
		ASSERT_NE(phrase->GetGenerator(), nullptr);
		EXPECT_STREQ(phrase->GetGenerator()->GetName(), row.generator);
		if (row.rhythm == nullptr) {
			EXPECT_EQ(phrase->GetRhythmGenerator(), nullptr);
			continue;
		}
		ASSERT_NE(phrase->GetRhythmGenerator(), nullptr);
		EXPECT_STREQ(phrase->GetRhythmGenerator()->GetName(), row.rhythm);
	}

	// The registered line rises an octave from middle C over two beats.
	const Modificator* line = FindGenerator(database, "Line")->GetGenerator();
	int32 tick;
	float value;
	// Neither variable has an initial value, so a failed lookup must end the test before they are
	// read.
	ASSERT_EQ(line->GetEnvelopePoint(kLineParamLine, 0, &tick, &value), 0);
	EXPECT_EQ(tick, 0);
	EXPECT_EQ(value, 60.0f);
	ASSERT_EQ(line->GetEnvelopePoint(kLineParamLine, 1, &tick, &value), 0);
	EXPECT_EQ(tick, 512);
	EXPECT_EQ(value, 72.0f);
	EXPECT_EQ(line->Envelope(kLineParamLine).fCount, 2);
}

TEST(NoteGeneratorRegistryTest, RegisteredChordGeneratorPlaysEveryBeat)
{
	TempFolder folder;
	RhythmListScope list;
	InstallGeneratorServices();
	PhraseDB database(folder.File("Phrases.mvPHRS").c_str());
	database.SetFlag(kDBNoAutoSave, true);
	const Phrase* chord = FindGenerator(database, "Chord Generator");
	ASSERT_NE(chord, nullptr);

	// Its "Simple Intervals" rhythm places one event per beat; the chord voices each one.
	PlacedPhrase placement;
	placement.SetPhrase(*chord);
	placement.Generate(nullptr, nullptr);
	const Phrase* phrase = placement.GetPhrase();
	// Four beats of 256 ticks fill the 1024 ticks, with six voices on each: 4 * 6 = 24. The
	// assertion also guards the indexing in the loop.
	ASSERT_EQ(phrase->CountEvents(), 24);
	for (int32 i = 0; i < 24; i++) {
		// The integer division comes first and gives the beat: event 13 is on beat 13 / 6 = 2, so
		// it starts at 512 and has index 13 % 6 = 1.
		EXPECT_EQ(phrase->GetEvent(i)->fStart, i / 6 * 256);
		EXPECT_EQ(phrase->GetEvent(i)->fLength, 256);
		EXPECT_EQ(phrase->GetEvent(i)->fIndex, i % 6);
	}
}

TEST(NoteGeneratorRegistryTest, ShippedPresetsGenerateTheSameNotesEveryTime)
{
	TempFolder folder;
	RhythmListScope list;
	InstallGeneratorServices();
	std::string path = folder.File("Phrases.mvPHRS");
	// The copy must be in place before the database is constructed on its path. Working on a copy
	// keeps the source tree's file out of the test.
	recordtest::WriteBytes(path,
		recordtest::ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/Phrases.mvPHRS"));
	PhraseDB database(path.c_str());
	database.SetFlag(kDBNoAutoSave, true);

	const char* const generators[] = {"Chord Generator", "Generic Generator",
		"Fingerpicking Generator", "LineGen"};
	ApplyContext context = notegentest::MakeContext(4, {60, 64, 67}, {0, 2, 4, 5, 7, 9, 11});
	int32 presets = 0;
	for (int32 i = 0; i < database.CountRecords(); i++) {
		if (database.RecordAt(i)->fBuiltIn)
			continue;
		const Phrase* phrase = database.PhraseAt(i);
		if (phrase == nullptr || phrase->GetGenerator() == nullptr)
			continue;
		bool ours = false;
		for (const char* name : generators)
			ours = ours || strcmp(phrase->GetGenerator()->GetName(), name) == 0;
		if (!ours)
			continue;
		SCOPED_TRACE(phrase->Name());
		presets++;
		// Both placements get the same phrase and context, so a choice that depended on state left
		// behind by the first run would show up as a difference.
		PlacedPhrase first;
		first.SetPhrase(*phrase);
		first.Generate(context.fTags, context.fValues);
		PlacedPhrase second;
		second.SetPhrase(*phrase);
		second.Generate(context.fTags, context.fValues);
		std::vector<PhraseEvent> notes = notegentest::EventsOf(first.GetPhrase());
		EXPECT_GE(notes.size(), 4u);
		EXPECT_TRUE(notegentest::SameOutput(notes, notegentest::EventsOf(second.GetPhrase())));
		for (const PhraseEvent& note : notes) {
			EXPECT_GE(note.fStart, 0);
			EXPECT_GT(note.fLength, 0);
		}
	}
	// Without a lower bound the test would pass even if the filters above skipped every record.
	EXPECT_GE(presets, 16);
}
