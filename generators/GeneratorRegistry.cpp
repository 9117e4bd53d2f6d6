// The registry of built-in generator phrases and the "Line" generator phrase.
#include "GeneratorRegistry.h"

#include <cstring>

#include "framework/PStringUtils.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"

#include "PhraseDB.h"

namespace {

const char* const kLineName = "Line";
// Shared by the table row and MakeLinePhrase, so both ways of building a "Line" phrase give the
// same flags.
constexpr uint32 kLineFlags = 0x40B00;
constexpr int32 kLineLength = 1024;
// The line a new "Line" phrase starts with: from middle C up an octave over two beats.
constexpr float kLineStartKey = 60.0f;
constexpr float kLineEndKey = 72.0f;
// Half of kLineLength: 512 ticks for two beats makes 256 ticks a beat, so the whole phrase of 1024
// ticks spans four beats and the starting line fills the first two.
constexpr int32 kLineEndTick = 512;

// Registration order. A generator that is built gets its define function here; rows without
// one are left out of the registry.
const GeneratorRow kGeneratorRows[] = {
	{"Schillinger's Interference", true, 0x880, 0, nullptr,
		"Creates a rhythm pattern based on Schillinger's work\n(The Schillinger System Of "
		"Musical Composition, Book I. Theory Of Rhythm).\nThis rhythm generator will go a "
		"little further.\nYou can specify 3 durations between pulses,\ntheir starting phases "
		"and the interpretation\nof the resulting interference.\n",
		DefineSchillingerInterference},
	{"Subdivision", true, 0x80, 0, nullptr,
		"Creates rhythm based on subdivision.\nIdeal for percussions.", DefineSubdivision},
	{"Polyrhythm", true, 0x880, 0, nullptr,
		"Creates 2 or 3 independent rhythms.\nYou can specify the number of beats to divide.\n",
		DefinePolyrhythm},
	{"Triplet Rhythm", true, 0x880, 0, nullptr,
		"Creates simple triplets with or without the center note\n\n", DefineTripletRhythm},
	{"Generic Rhythm", true, 0x80, 0, nullptr,
		"The very first rhythm generator written in this app,\nit works quite well.\n",
		DefineGenericRhythm},
	{"Probabilistic Rhythm", true, 0x80, 0, nullptr,
		"Rhythm generator based on probabilities.\nYou can set the amount of randomness.\n",
		DefineProbabilisticRhythm},
	{"Simple Intervals", true, 0x880, 0, nullptr,
		"The simplest rhythm generator.\nIt places events at the intervals specified.\n",
		DefineSimpleIntervals},
	{"Toggle Intervals", true, 0x880, 0, nullptr, "You can turn certain intervals on and off.\n",
		DefineToggleIntervals},
	{"Chord Generator", false, 0x1B40, 1024, "Simple Intervals",
		"This simple phrase plays all chord notes\nwith optional added notes (extensions).",
		DefineChordGenerator},
	{"Generic Generator", false, 0x340, 0, "Probabilistic Rhythm",
		"Creates a phrase based on your parameters.\nThis generator will create a phrase that "
		"bests suits your\ninput parameters. There is some randomness - \nor none depending on "
		"the parameters.\n",
		DefineGenericGenerator},
	{"Bass Generator", false, 0x3340, 0, "Probabilistic Rhythm",
		"Creates a phrase specifically for bass lines.\n", DefineBassGenerator},
	{"Fingerpicking Generator", false, 0x300, 0, nullptr,
		"Creates guitar fingerpicking style patterns\nwith a few options. Use guitar chords\n"
		"(Track Hints: Use Guitar Chords)",
		DefineFingerpickingGenerator},
	{kLineName, false, kLineFlags, kLineLength, nullptr,
		"Hold down Ctrl for line on the piano roll!\nAfter drawing check the Generator "
		"properties\nto set further options.",
		DefineLineGenerator},
};

// Taken from the table itself, so a row added or removed above changes the bounds of the lookup
// and registration functions without further edits.
constexpr int32 kGeneratorRowCount = (int32)(sizeof(kGeneratorRows) / sizeof(kGeneratorRows[0]));

// Matches the name exactly, case included, and also finds rows that have no define function; null
// when no row carries the name.
const GeneratorRow* FindRow(const char* name)
{
	for (const GeneratorRow& row : kGeneratorRows) {
		if (strcmp(row.fName, name) == 0)
			return &row;
	}
	return nullptr;
}

// A note generator's rhythm generator: the named rhythm generator ignoring case, else the
// first one registered.
void AttachRhythmGenerator(PhraseDB* database, Phrase* phrase, const char* name)
{
	// With an empty list there is no first entry to fall back on, so the phrase stays without a
	// rhythm generator. In kGeneratorRows the rhythm rows stand before the note rows, which fills
	// the list before the first note generator looks into it.
	if (database->CountRhythmGenerators() < 1)
		return;
	Phrase temporary;
	// The fallback is copied first and overwritten only when the name is found. "Chord Generator"
	// asks for "Simple Intervals" and gets it if that row was registered, otherwise whatever was
	// registered first.
	temporary.CopyFrom(*database->RhythmGeneratorAt(0));
	const Phrase* named = database->FindRhythmGeneratorNoCase(name);
	if (named != nullptr)
		temporary.CopyFrom(*named);
	// The phrase adopts a fresh copy of the generator, so changing its rhythm settings leaves the
	// database's own rhythm generator as it was.
	if (temporary.GetGenerator() != nullptr)
		phrase->AdoptRhythmGenerator(new Modificator(*temporary.GetGenerator()));
}

// Sets up a "Line" phrase both for the registry and for RegisterLineGenerator. The define function
// must run last, because it fills the generator that the phrase already owns by then.
void MakeLinePhrase(Phrase* phrase, GeneratorDefineFunc define)
{
	if (phrase == nullptr)
		return;
	phrase->SetLength(kLineLength);
	phrase->SetName(kLineName);
	phrase->SetGroup(kGeneratorPhraseGroup);
	phrase->SetFlags(kLineFlags);
	phrase->MakeEmpty();
	phrase->AdoptGenerator(new Modificator);
	if (define != nullptr)
		define(phrase);
}

}  // namespace

int32 CountGeneratorRows()
{
	return kGeneratorRowCount;
}

const GeneratorRow* GeneratorRowAt(int32 index)
{
	// With the 13 rows above, 0 to 12 are valid; a negative index gives null just as one past the
	// end does.
	if (index < 0 || index >= kGeneratorRowCount)
		return nullptr;
	return &kGeneratorRows[index];
}

// The lookup result is used without a null check, so the table must keep a row named kLineName.
// Unlike registration, this leaves the envelope as the define function made it and sets no
// starting line.
void RegisterLineGenerator(Phrase* phrase)
{
	MakeLinePhrase(phrase, FindRow(kLineName)->fDefine);
}

void RegisterGenerators(PhraseDB* database)
{
	RegisterGeneratorRows(database, kGeneratorRows, kGeneratorRowCount);
}

void RegisterGeneratorRows(PhraseDB* database, const GeneratorRow* rows, int32 count)
{
	if (database == nullptr || rows == nullptr)
		return;
	for (int32 i = 0; i < count; i++) {
		const GeneratorRow& row = rows[i];
		// Tested before the phrase is allocated, so a skipped row leaves nothing to free.
		if (row.fDefine == nullptr)
			continue;
		Phrase* phrase = new Phrase;
		phrase->SetName(row.fName);
		phrase->SetGroup(row.fRhythm ? kRhythmGeneratorPhraseGroup : kGeneratorPhraseGroup);
		phrase->SetRhythmGeneratorName(row.fRhythmGenerator != nullptr ? row.fRhythmGenerator : "");
		phrase->SetExplanation(row.fExplanation);
		phrase->SetFlags(row.fFlags);
		phrase->SetLength(row.fLength);
		phrase->SetRequiredParamCount(0);

		// MakeLinePhrase sets name, group, flags and length again from the constants, so for a row
		// of this name they override the row's own flags and length. The define function still
		// comes from the row.
		if (strcmp(row.fName, kLineName) == 0) {
			MakeLinePhrase(phrase, row.fDefine);
			Modificator* line = phrase->GetGenerator();
			// The points are replaced only if the define function gave the generator a first
			// parameter with an envelope. Clearing comes first so that no default points remain
			// beside the two added here: key 60 at tick 0 and key 72 at tick 512.
			if (line->fCount > 0 && line->Envelope(0).fPoints != nullptr) {
				line->ClearEnvelope(0);
				line->AddEnvelopePoint(0, 0, kLineStartKey);
				line->AddEnvelopePoint(0, kLineEndTick, kLineEndKey);
			}
		} else {
			// The generator has to be adopted before the define call, which works on the one the
			// phrase owns.
			phrase->AdoptGenerator(new Modificator);
			row.fDefine(phrase);
		}

		// Rhythm generators go to their own list and end here; they get no rhythm generator
		// themselves and are not added as ordinary phrases.
		if (row.fRhythm) {
			database->AddRhythmGenerator(phrase);
			continue;
		}
		// Done before the phrase is handed to the database, so it arrives complete. "Fingerpicking
		// Generator" and "Line" name no rhythm generator and skip this.
		if (row.fRhythmGenerator != nullptr)
			AttachRhythmGenerator(database, phrase, row.fRhythmGenerator);
		database->AddPhrase(phrase, nullptr);
	}
}
