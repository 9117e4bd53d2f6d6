// The generators layer as the program starts it: the generator and variation registries in
// their order, every shipped phrase and preset generating over a plain C major bar and coming
// back unchanged from a composition's chunk, generators and variations fed values outside their
// definitions, and the random generator's state kept apart per thread.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <latch>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PList.h"
#include "generators/ApplyContext.h"
#include "generators/GeneratorRegistry.h"
#include "generators/GeneratorServices.h"
#include "generators/ParamDefinition.h"
#include "generators/PhraseDB.h"
#include "generators/PseudoGenerators.h"
#include "generators/RhythmGeneratorContract.h"
#include "generators/VariationRegistry.h"
#include "music/ArticulationDB.h"
#include "music/Chord.h"
#include "music/ChunkStream.h"
#include "music/DatabaseRegistry.h"
#include "music/FileRecordDB.h"
#include "music/GuitarChordDB.h"
#include "music/ModificatorDB.h"
#include "music/RecordTestSupport.h"
#include "music/Scale.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/ProgramRandom.h"
#include "support/Databases.h"

using recordtest::ReadBytes;
using recordtest::TempFolder;
using recordtest::WriteBytes;

namespace {

const char* const kRhythmGenerators[] = {"Schillinger's Interference", "Subdivision", "Polyrhythm",
	"Triplet Rhythm", "Generic Rhythm", "Probabilistic Rhythm", "Simple Intervals",
	"Toggle Intervals"};
const char* const kNoteGenerators[] = {"Chord Generator", "Generic Generator", "Bass Generator",
	"Fingerpicking Generator", "Line"};
const char* const kVariations[] = {"Remove Note", "Double Note", "Join Notes", "Swap Chord Notes",
	"Permute Chord Notes", "Double Phrase", "Triple Phrase", "Mirror Horizontally", "Quantize",
	"Humanize", "Strumming", "Swing", "Staccato-Legato", "Transpose", "Expression",
	"Limit Note Range", "Velocity Generator", "MIDI Echo", "Audio Gain"};

const int16 kMajorTriad[] = {0, 4, 7};
const int16 kMajorScale[] = {0, 2, 4, 5, 7, 9, 11};

// Placements of phrases of any length get two bars.
constexpr int32 kAnyLengthTicks = 2048;

// A C major chord in C major, one 4/4 unit as long as the placement.
class CMajorBar {
public:
	CMajorBar() : fScale("Major", 7, kMajorScale)
	{
		fChord.Set("Major", 3, kMajorTriad, kKeyboardChord, -1);
		fChord.SetRoot(0);
		fScale.SetRoot(0);
	}

	// The context a track builds for the placement at tick 0.
	void Build(ApplyContext* context, PlacedPhrase* placement, int32 beatsPerBar = 4)
	{
		GeneratorContextSource source;
		source.fBeatsPerBar = beatsPerBar;
		source.fTempo = 120.0f;
		source.fPosition = 0;
		source.fLength = placement->GetEffectiveLength();
		source.fChord = &fChord;
		source.fScale = &fScale;
		source.fUnitStart = 0;
		source.fUnitLength = source.fLength;
		source.fPlacement = placement;
		BuildGeneratorContext(context, source);
	}

	Chord* GetChord() { return &fChord; }
	const Scale* GetScale() const { return &fScale; }

private:
	Chord fChord;
	Scale fScale;
};

// The rendered notes of a phrase placed at tick 0 and generated over the bar.
std::vector<PhraseEvent> GenerateOverBar(const Phrase& phrase, CMajorBar* bar,
	PlacedPhrase* placement)
{
	placement->SetPhrase(phrase);
	if (placement->GetLength() <= 0)
		placement->SetLength(kAnyLengthTicks);
	ApplyContext context;
	bar->Build(&context, placement);
	placement->Generate(context.fTags, context.fValues);
	const Phrase* rendered = placement->GetRendered();
	return std::vector<PhraseEvent>(rendered->Events(),
		rendered->Events() + rendered->CountEvents());
}

bool SameNotes(const std::vector<PhraseEvent>& a, const std::vector<PhraseEvent>& b)
{
	if (a.size() != b.size())
		return false;
	for (size_t i = 0; i < a.size(); i++) {
		if (a[i].fStart != b[i].fStart || a[i].fLength != b[i].fLength || a[i].fIndex != b[i].fIndex
			|| a[i].fOffset != b[i].fOffset || a[i].fFlags != b[i].fFlags
			|| a[i].fLevelCode != b[i].fLevelCode)
			return false;
	}
	return true;
}

// The range a stored value is kept in: the definition's limits, the items of a menu.
void ExpectInsideDefinition(const ModificatorParam& param, float value, const char* where)
{
	SCOPED_TRACE(std::string(where) + " " + param.fKey);
	ASSERT_FALSE(std::isnan(value));
	switch (param.fKind) {
		case kParamKindMenu:
			EXPECT_GE(value, 0.0f);
			EXPECT_LE(value, (float)(ParamItemCount(param) - 1));
			break;
		case kParamKindBitMenu:
			EXPECT_GE(value, 0.0f);
			EXPECT_LT(value, (float)(1 << ParamItemCount(param)));
			break;
		case kParamKindCheckBox:
			EXPECT_GE(value, 0.0f);
			EXPECT_LE(value, 1.0f);
			break;
		default:
			if (param.fMaximum > param.fMinimum) {
				EXPECT_GE(value, param.fMinimum);
				EXPECT_LE(value, param.fMaximum);
			}
			break;
	}
}

// Every point of every defined parameter takes the value.
void SetEveryPoint(Modificator* modificator, float value)
{
	for (int32 i = 0; i < modificator->fCount; i++) {
		ParamEnvelope& envelope = *modificator->EditEnvelope(i);
		for (int32 j = 0; j < envelope.fCount && envelope.fPoints != nullptr; j++)
			envelope.fPoints[j].fValue = value;
	}
}

// One generator record in the file's format whose every parameter, and every parameter of its
// rhythm generator (the given one, else the generator's own), is stored with the value.
std::string RecordWithValues(const char* name, const Phrase& generator, const char* value,
	const Modificator* rhythm = nullptr)
{
	std::string line = std::string("name=\"") + name + "\"; length=2048; _params=0; _flags="
		+ std::to_string(generator.Flags()) + "; _generator=\"" + generator.Name() + "\"";
	auto lists = [&](const Modificator* modificator, const char* prefix) {
		std::string keys;
		std::string values;
		for (int32 i = 0; i < modificator->fCount; i++) {
			keys += std::string(i > 0 ? "," : "") + "\"" + modificator->GetParam(i).fKey + "\"";
			values += std::string(i > 0 ? "," : "") + value;
		}
		line += std::string("; _") + prefix + "ctrl=" + keys + "; _" + prefix + "val=" + values;
	};
	lists(generator.GetGenerator(), "");
	if (rhythm == nullptr)
		rhythm = generator.GetRhythmGenerator();
	if (rhythm != nullptr) {
		line += std::string("; _rgenerator=\"") + rhythm->GetName() + "\"";
		lists(rhythm, "r");
	}
	return line + "; group=\"Test\";\r\n";
}

// The program as it starts: services installed, the shipped databases copied into a fresh
// application folder and loaded.
class GeneratorLayerTest : public testing::Test {
protected:
	void SetUp() override
	{
		std::filesystem::path data = std::filesystem::path(MELVANTA_SOURCE_DIR) / "data";
		std::filesystem::copy(data, fFolder.Path(), std::filesystem::copy_options::recursive);
		InstallGeneratorServices();
		InitDatabases(fFolder.Path().c_str());
		ASSERT_NE(gPhraseDB, nullptr);
		ASSERT_NE(gModificatorDB, nullptr);
		gPhraseDB->SetFlag(kDBNoAutoSave, true);
	}

	void TearDown() override { DeleteEveryDatabase(); }

	// The registered note-generator phrases, in record order.
	std::vector<const Phrase*> NoteGeneratorPhrases() const
	{
		std::vector<const Phrase*> phrases;
		for (int32 i = 0; i < gPhraseDB->CountRecords(); i++) {
			const Phrase* phrase = gPhraseDB->PhraseAt(i);
			if (gPhraseDB->RecordAt(i)->fBuiltIn && phrase != nullptr && phrase->IsGenerator())
				phrases.push_back(phrase);
		}
		return phrases;
	}

	// Every registered generator phrase: the rhythm generators, then the note generators.
	std::vector<const Phrase*> AllGeneratorPhrases() const
	{
		std::vector<const Phrase*> phrases;
		for (int32 i = 0; i < gPhraseDB->CountRhythmGenerators(); i++)
			phrases.push_back(gPhraseDB->RhythmGeneratorAt(i));
		for (const Phrase* phrase : NoteGeneratorPhrases())
			phrases.push_back(phrase);
		return phrases;
	}

	TempFolder fFolder;
};

// The names the registry builds, in order: a row without its define function yet is not
// expected, so that only what is wired must be there.
std::vector<std::string> WiredGenerators(bool rhythm)
{
	std::vector<std::string> names;
	for (int32 i = 0; i < CountGeneratorRows(); i++) {
		const GeneratorRow* row = GeneratorRowAt(i);
		if (row->fRhythm == rhythm && row->fDefine != nullptr)
			names.push_back(row->fName);
	}
	return names;
}

}  // namespace

TEST_F(GeneratorLayerTest, StartUpRegistersTheGeneratorsAndVariationsInTheirOrder)
{
	// The registry's own tables hold every name in order.
	std::vector<std::string> rows;
	for (int32 i = 0; i < CountGeneratorRows(); i++)
		rows.push_back(GeneratorRowAt(i)->fName);
	std::vector<std::string> expectedRows(std::begin(kRhythmGenerators),
		std::end(kRhythmGenerators));
	expectedRows.insert(expectedRows.end(), std::begin(kNoteGenerators), std::end(kNoteGenerators));
	EXPECT_EQ(rows, expectedRows);
	std::vector<std::string> variationRows;
	std::vector<std::string> wiredVariations;
	for (int32 i = 0; i < CountVariationRows(); i++) {
		variationRows.push_back(VariationRowAt(i)->fName);
		if (VariationRowAt(i)->fDefine != nullptr)
			wiredVariations.push_back(VariationRowAt(i)->fName);
	}
	EXPECT_EQ(variationRows,
		std::vector<std::string>(std::begin(kVariations), std::end(kVariations)));

	// What start-up made of them.
	std::vector<std::string> rhythm;
	for (int32 i = 0; i < gPhraseDB->CountRhythmGenerators(); i++)
		rhythm.push_back(gPhraseDB->RhythmGeneratorAt(i)->Name());
	EXPECT_EQ(rhythm, WiredGenerators(true));
	ASSERT_NE(gRhythmGenerators, nullptr);
	EXPECT_EQ(gRhythmGenerators->CountItems(), gPhraseDB->CountRhythmGenerators());

	std::vector<std::string> notes;
	for (const Phrase* phrase : NoteGeneratorPhrases()) {
		notes.push_back(phrase->Name());
		EXPECT_STREQ(phrase->Group(), "Generators") << phrase->Name();
		EXPECT_NE(phrase->GetGenerator(), nullptr) << phrase->Name();
	}
	EXPECT_EQ(notes, WiredGenerators(false));

	PList templates;
	gModificatorDB->ListModificators(&templates);
	std::vector<std::string> variations;
	for (int32 i = 0; i < templates.CountItems(); i++) {
		const Modificator* variation = (const Modificator*)templates.ItemAt(i);
		variations.push_back(variation->GetName());
		Modificator* found = nullptr;
		EXPECT_EQ(gModificatorDB->FindModificator(variation->GetName(), &found), P_OK);
		EXPECT_EQ(found, variation);
	}
	EXPECT_EQ(variations, wiredVariations);
}

TEST_F(GeneratorLayerTest, EveryShippedPhraseAndPresetPlaysOverACMajorBar)
{
	std::string text = ReadBytes(std::string(MELVANTA_SOURCE_DIR) + "/data/DB/Phrases.mvPHRS");
	CMajorBar bar;
	int32 presets = 0;
	int32 fromFile = 0;
	std::set<std::string> presetGenerators;
	std::set<std::string> presetRhythms;
	for (int32 i = 0; i < gPhraseDB->CountRecords(); i++) {
		const Phrase* phrase = gPhraseDB->PhraseAt(i);
		ASSERT_NE(phrase, nullptr);
		SCOPED_TRACE(phrase->Name());
		if (!gPhraseDB->RecordAt(i)->fBuiltIn) {
			fromFile++;
			EXPECT_NE(text.find(std::string("name=\"") + phrase->Name() + "\""), std::string::npos);
		}
		if (phrase->IsGenerator()) {
			presets++;
			ASSERT_NE(phrase->GetGenerator(), nullptr);
			EXPECT_NE(phrase->GetGenerator()->fApply, nullptr);
			if (!gPhraseDB->RecordAt(i)->fBuiltIn) {
				presetGenerators.insert(phrase->GetGenerator()->GetName());
				if (phrase->GetRhythmGenerator() != nullptr)
					presetRhythms.insert(phrase->GetRhythmGenerator()->GetName());
			}
		}

		PlacedPhrase placement;
		std::vector<PhraseEvent> notes = GenerateOverBar(*phrase, &bar, &placement);
		ASSERT_FALSE(notes.empty());
		int32 length = placement.GetEffectiveLength();
		for (const PhraseEvent& note : notes) {
			EXPECT_GE(note.fStart, 0);
			EXPECT_LT(note.fStart, length);
			EXPECT_TRUE(note.fLength > 0 || note.fLength == -1) << note.fStart;
		}

		// The notes resolve to keys that sound.
		placement.ResolveNotes(0, length, bar.GetChord(), bar.GetScale(), false, false, false);
		const Phrase* rendered = placement.GetRendered();
		int32 sounding = 0;
		for (int32 e = 0; e < rendered->CountEvents(); e++) {
			int16 key = rendered->GetEvent(e)->fKey;
			sounding += key >= 0 && key <= 127 ? 1 : 0;
		}
		EXPECT_GT(sounding, 0);
	}
	EXPECT_GE(fromFile, 100);
	EXPECT_GE(presets, 40);

	// Every built generator has presets to start from, every rhythm generator among them.
	for (const Phrase* generator : NoteGeneratorPhrases()) {
		const char* name = generator->GetGenerator()->GetName();
		EXPECT_EQ(presetGenerators.count(name), 1u) << name;
	}
	for (int32 i = 0; i < gPhraseDB->CountRhythmGenerators(); i++) {
		const char* name = gPhraseDB->RhythmGeneratorAt(i)->Name();
		EXPECT_EQ(presetRhythms.count(name), 1u) << name;
	}
}

// Whatever length and meter a preset is placed on, every note it plays lies inside the placement.
TEST_F(GeneratorLayerTest, EveryShippedPresetFitsItsPlacement)
{
	struct Fit {
		int32 length;
		int32 beatsPerBar;
	};
	// A beat, a bar of 3/4, of 4/4 and of 7/8 (seven eighths), and 64 bars of 4/4.
	const Fit fits[] = {{256, 4}, {768, 3}, {1024, 4}, {896, 7}, {64 * 1024, 4}};
	CMajorBar bar;
	for (int32 i = 0; i < gPhraseDB->CountRecords(); i++) {
		const Phrase* phrase = gPhraseDB->PhraseAt(i);
		if (gPhraseDB->RecordAt(i)->fBuiltIn || !phrase->IsGenerator())
			continue;
		for (const Fit& fit : fits) {
			SCOPED_TRACE(std::string(phrase->Name()) + " over " + std::to_string(fit.length));
			PlacedPhrase placement;
			placement.SetPhrase(*phrase);
			placement.SetLength(fit.length);
			ApplyContext context;
			bar.Build(&context, &placement, fit.beatsPerBar);
			placement.Generate(context.fTags, context.fValues);
			const Phrase* rendered = placement.GetRendered();
			int32 length = placement.GetEffectiveLength();
			for (int32 e = 0; e < rendered->CountEvents(); e++) {
				const PhraseEvent* note = rendered->GetEvent(e);
				EXPECT_GE(note->fStart, 0);
				EXPECT_LT(note->fStart, length);
				EXPECT_GT(note->fLength, 0) << note->fStart;
				EXPECT_LE(note->fStart + note->fLength, length) << note->fStart;
			}
		}
	}
}

TEST_F(GeneratorLayerTest, EveryPresetStoredInACompositionGeneratesTheSameNotes)
{
	// A generator phrase in a composition is stored as a "pdef" chunk and read back through
	// the registry by its generator's name; its values and fixed seeds must come back with it.
	CMajorBar bar;
	int32 stored = 0;
	for (int32 i = 0; i < gPhraseDB->CountRecords(); i++) {
		const Phrase* preset = gPhraseDB->PhraseAt(i);
		if (!preset->IsGenerator())
			continue;
		SCOPED_TRACE(preset->Name());
		stored++;
		Phrase phrase;
		phrase.CopyFrom(*preset);
		// The registered generators draw their seeds on first use; fix them for the
		// comparison.
		for (Modificator* processor : {phrase.GetGenerator(), phrase.GetRhythmGenerator()}) {
			for (int32 p = 0; processor != nullptr && p < processor->fCount; p++) {
				if (processor->fParams[p].fSeed == 0)
					processor->fParams[p].fSeed = 0xC0FFEEu + (uint32)p;
				processor->fParams[p].fFlags |= kParamSeedFixed;
			}
		}
		ChunkStream stream;
		ASSERT_EQ(phrase.WriteChunk(&stream), P_OK);
		ChunkStream reader(stream.Buffer(), stream.Position());
		Phrase read;
		ASSERT_EQ(read.ReadChunk(&reader), P_OK);
		ASSERT_NE(read.GetGenerator(), nullptr);
		EXPECT_STREQ(read.GetGenerator()->GetName(), phrase.GetGenerator()->GetName());
		EXPECT_EQ(read.GetRhythmGenerator() != nullptr, phrase.GetRhythmGenerator() != nullptr);
		read.AddFlags(kPhraseRegenerate);
		phrase.AddFlags(kPhraseRegenerate);

		PlacedPhrase original;
		PlacedPhrase reloaded;
		EXPECT_TRUE(SameNotes(GenerateOverBar(phrase, &bar, &original),
			GenerateOverBar(read, &bar, &reloaded)));
	}
	EXPECT_GE(stored, 40);
}

TEST_F(GeneratorLayerTest, EveryGeneratorSurvivesValuesOutsideItsDefinition)
{
	CMajorBar bar;
	const float extremes[] = {-1.0e9f, 1.0e9f, NAN, INFINITY, -INFINITY, 0.0f};
	const int32 lengths[] = {1, 256, 16384};
	for (const Phrase* generator : AllGeneratorPhrases()) {
		SCOPED_TRACE(generator->Name());
		for (float value : extremes) {
			SCOPED_TRACE(value);
			Phrase phrase;
			phrase.CopyFrom(*generator);
			SetEveryPoint(phrase.GetGenerator(), value);
			if (phrase.GetRhythmGenerator() != nullptr)
				SetEveryPoint(phrase.GetRhythmGenerator(), value);
			phrase.AddFlags(kPhraseRegenerate);
			for (int32 length : lengths) {
				SCOPED_TRACE(length);
				PlacedPhrase placement;
				placement.SetPhrase(phrase);
				placement.SetLength(length);
				ApplyContext context;
				bar.Build(&context, &placement);
				// A rhythm generator writes its events straight into the source.
				if ((generator->Flags() & kPhraseRhythmGenerator) != 0) {
					Modificator rhythm(*phrase.GetGenerator());
					rhythm.Apply(&placement, context.fTags, context.fValues);
				} else {
					placement.Generate(context.fTags, context.fValues);
				}
				// Without a context as well.
				Modificator copy(*phrase.GetGenerator());
				copy.Apply(&placement, nullptr, nullptr);
				const Phrase* notes = placement.GetPhrase();
				for (int32 e = 0; e < notes->CountEvents(); e++) {
					EXPECT_GE(notes->GetEvent(e)->fStart, 0);
					// A rhythm may end with a whole group of two beats that starts before the
					// end and reaches past it.
					EXPECT_LT(notes->GetEvent(e)->fStart, length + 512);
				}
			}
		}
	}
}

TEST_F(GeneratorLayerTest, StoredValuesOutsideTheDefinitionAreKeptInside)
{
	std::string file = "#Phrase Database\r\n";
	std::vector<const Phrase*> generators = NoteGeneratorPhrases();
	ASSERT_FALSE(generators.empty());
	for (const Phrase* generator : generators) {
		file += RecordWithValues((std::string(generator->Name()) + " High").c_str(), *generator,
			"1000000.000");
		file += RecordWithValues((std::string(generator->Name()) + " Low").c_str(), *generator,
			"-1000000.000");
		file += RecordWithValues((std::string(generator->Name()) + " Broken").c_str(), *generator,
			"nan");
	}
	// Every rhythm generator under a note generator that takes one.
	const Phrase* carrier = nullptr;
	for (const Phrase* generator : generators)
		carrier =
			carrier == nullptr && generator->GetRhythmGenerator() != nullptr ? generator : carrier;
	ASSERT_NE(carrier, nullptr);
	int32 rhythms = gPhraseDB->CountRhythmGenerators();
	for (int32 i = 0; i < rhythms; i++) {
		const Modificator* rhythm = gPhraseDB->RhythmGeneratorAt(i)->GetGenerator();
		file += RecordWithValues((std::string(rhythm->GetName()) + " High").c_str(), *carrier,
			"1000000.000", rhythm);
		file += RecordWithValues((std::string(rhythm->GetName()) + " Low").c_str(), *carrier,
			"-1000000.000", rhythm);
	}
	WriteBytes(fFolder.File("Stored.mvPHRS"), file);
	PhraseDB stored(fFolder.File("Stored.mvPHRS").c_str());
	stored.SetFlag(kDBNoAutoSave, true);

	CMajorBar bar;
	int32 read = 0;
	for (int32 i = 0; i < stored.CountRecords(); i++) {
		if (stored.RecordAt(i)->fBuiltIn)
			continue;
		const Phrase* phrase = stored.PhraseAt(i);
		SCOPED_TRACE(phrase->Name());
		read++;
		const Modificator* processors[] = {phrase->GetGenerator(), phrase->GetRhythmGenerator()};
		for (const Modificator* processor : processors) {
			if (processor == nullptr)
				continue;
			for (int32 p = 0; p < processor->fCount; p++) {
				ExpectInsideDefinition(processor->GetParam(p), processor->GetParamValue(p, 0),
					processor->GetName());
			}
		}
		PlacedPhrase placement;
		(void)GenerateOverBar(*phrase, &bar, &placement);
	}
	EXPECT_EQ(read, 3 * (int32)generators.size() + 2 * rhythms);
}

TEST_F(GeneratorLayerTest, EveryVariationTakesEmptyGeneratedAndOutOfRangeInput)
{
	// A generated chord rhythm and a generated bass line, one after the other on a track.
	CMajorBar bar;
	std::vector<const Phrase*> sources;
	for (const Phrase* phrase : NoteGeneratorPhrases()) {
		if (strcmp(phrase->Name(), "Chord Generator") == 0
			|| strcmp(phrase->Name(), "Bass Generator") == 0)
			sources.push_back(phrase);
	}
	ASSERT_FALSE(sources.empty());

	PList templates;
	gModificatorDB->ListModificators(&templates);
	ASSERT_GT(templates.CountItems(), 0);
	const float extremes[] = {-1.0e9f, 1.0e9f, NAN};
	for (int32 t = 0; t < templates.CountItems(); t++) {
		const Modificator* definition = (const Modificator*)templates.ItemAt(t);
		SCOPED_TRACE(definition->GetName());
		for (int32 round = -1; round < (int32)(sizeof(extremes) / sizeof(extremes[0])); round++) {
			SCOPED_TRACE(round);
			Modificator variation(*definition);
			if (round >= 0)
				SetEveryPoint(&variation, extremes[round]);

			// An empty placement, with and without a context.
			PlacedPhrase empty;
			empty.SetLength(1024);
			ApplyContext context;
			bar.Build(&context, &empty);
			variation.Apply(&empty, nullptr, nullptr);
			variation.Apply(&empty, context.fTags, context.fValues);

			// Generated placements, each alone and, for a track variation, as the track's list.
			std::vector<std::unique_ptr<PlacedPhrase>> placements;
			PList list;
			int32 position = 0;
			for (const Phrase* source : sources) {
				auto placement = std::make_unique<PlacedPhrase>();
				(void)GenerateOverBar(*source, &bar, placement.get());
				placement->SetPosition(position);
				position += placement->GetEffectiveLength();
				list.AddItem(placement.get());
				placements.push_back(std::move(placement));
			}
			for (auto& placement : placements) {
				bar.Build(&context, placement.get());
				int32 before = placement->GetRendered()->CountEvents();
				variation.Apply(placement.get(), context.fTags, context.fValues);
				// Doubling, tripling and echoes multiply the notes, within bounds.
				EXPECT_LE(placement->GetRendered()->CountEvents(), before * 64 + 64);
			}
			if ((definition->fFlags & kModificatorTrackWide) != 0) {
				Modificator trackCopy(variation);
				trackCopy.fFlags |= kModificatorTargetIsList;
				trackCopy.Apply(&list, nullptr, nullptr);
			}
		}
	}
}

TEST(GeneratorRandomTest, EachThreadKeepsItsOwnSequence)
{
	SetRandomSeed(1234);
	uint32 first = Random();
	uint32 second = Random();

	SetRandomSeed(1234);
	EXPECT_EQ(Random(), first);
	// Another thread seeding and drawing leaves this thread's sequence where it was.
	std::thread other([] {
		SetRandomSeed(99);
		for (int32 i = 0; i < 5; i++)
			(void)Random();
	});
	other.join();
	EXPECT_EQ(Random(), second);
}

TEST_F(GeneratorLayerTest, TwoThreadsGeneratingTheSameSeedAtOnceGetTheSamePhrase)
{
	// A preset of every note generator with its seeds fixed, generated on this thread first.
	CMajorBar bar;
	std::vector<std::unique_ptr<Phrase>> presets;
	std::vector<std::vector<PhraseEvent>> expected;
	for (const Phrase* generator : NoteGeneratorPhrases()) {
		auto phrase = std::make_unique<Phrase>();
		phrase->CopyFrom(*generator);
		for (Modificator* processor : {phrase->GetGenerator(), phrase->GetRhythmGenerator()}) {
			if (processor == nullptr)
				continue;
			for (int32 p = 0; p < kModificatorMaxParams; p++) {
				processor->fParams[p].fSeed = 0x5EED0000u + (uint32)p;
				processor->fParams[p].fFlags |= kParamSeedFixed;
			}
		}
		phrase->SetLength(16384);
		PlacedPhrase placement;
		expected.push_back(GenerateOverBar(*phrase, &bar, &placement));
		presets.push_back(std::move(phrase));
	}
	ASSERT_FALSE(presets.empty());

	// Each thread counts, per preset, the rounds whose notes differ from this thread's.
	constexpr int32 kRounds = 20;
	std::latch start(2);
	auto work = [&](std::vector<int32>* differing) {
		CMajorBar threadBar;
		differing->assign(presets.size(), 0);
		start.arrive_and_wait();
		for (int32 round = 0; round < kRounds; round++) {
			for (size_t i = 0; i < presets.size(); i++) {
				PlacedPhrase placement;
				if (!SameNotes(GenerateOverBar(*presets[i], &threadBar, &placement), expected[i]))
					(*differing)[i]++;
			}
		}
	};
	std::vector<int32> differingA;
	std::vector<int32> differingB;
	std::thread a(work, &differingA);
	std::thread b(work, &differingB);
	a.join();
	b.join();
	for (size_t i = 0; i < presets.size(); i++) {
		EXPECT_EQ(differingA[i], 0) << presets[i]->Name();
		EXPECT_EQ(differingB[i], 0) << presets[i]->Name();
	}
}

TEST_F(GeneratorLayerTest, GeneratedNotesStartInsideTheirPhraseAndLastAtLeastATick)
{
	// A hand-edited rhythm longer than the placement it ends up on.
	PlacedPhrase played;
	played.GetPhrase()->SetLength(1280);
	for (int32 start : {0, 256, 512, 1024})
		played.GetPhrase()->AddEvent(MakeRhythmEvent(start, 128, kEventGenerated, kAccentStrong));
	Modificator manual;
	DefineManualEditing(&manual);
	StoreRhythmInModificator(&manual, &played);

	std::vector<const Modificator*> rhythms = {&manual};
	for (int32 i = 0; i < gPhraseDB->CountRhythmGenerators(); i++)
		rhythms.push_back(gPhraseDB->RhythmGeneratorAt(i)->GetGenerator());
	CMajorBar bar;
	// A bar of 3/4 ends inside a triplet group; 700 ticks end off the beat.
	for (int32 length : {768, 700}) {
		for (const Phrase* generator : NoteGeneratorPhrases()) {
			for (const Modificator* rhythm : rhythms) {
				SCOPED_TRACE(std::string(generator->Name()) + " / " + rhythm->GetName() + " / "
					+ std::to_string(length));
				Phrase phrase;
				phrase.CopyFrom(*generator);
				phrase.AdoptRhythmGenerator(new Modificator(*rhythm));
				phrase.SetLength(length);
				PlacedPhrase placement;
				for (const PhraseEvent& note : GenerateOverBar(phrase, &bar, &placement)) {
					EXPECT_GE(note.fStart, 0);
					EXPECT_LT(note.fStart, length);
					EXPECT_GE(note.fLength, 1) << note.fStart;
					EXPECT_LE(note.End(), length) << note.fStart;
				}
			}
		}
	}
}
