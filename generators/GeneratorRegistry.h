// The built-in generator phrases: the eight rhythm generators and five note generators in their
// registration order, and the functions that define each one's generator.
#pragma once

#include "framework/PTypes.h"

class Modificator;
class Phrase;
class PhraseDB;

// Fills the generator Modificator that the phrase under construction owns and returns it.
typedef Modificator* (*GeneratorDefineFunc)(Phrase* phrase);

// One row of the registry.
struct GeneratorRow {
	const char* fName;
	// Rhythm generators go into the rhythm-generator list, the others into the database.
	bool fRhythm;
	uint32 fFlags;
	int32 fLength;
	// The rhythm generator a note generator starts with; null for none.
	const char* fRhythmGenerator;
	const char* fExplanation;
	// Null while the generator is not built: its row is then skipped.
	GeneratorDefineFunc fDefine;
};

int32 CountGeneratorRows();
// Rows in registration order; null past the end.
const GeneratorRow* GeneratorRowAt(int32 index);

// Builds every built-in row whose generator exists, in order; called by the PhraseDB
// constructor before it loads its file.
void RegisterGenerators(PhraseDB* database);
// The same over other rows.
void RegisterGeneratorRows(PhraseDB* database, const GeneratorRow* rows, int32 count);
// Makes the empty phrase the "Line" generator phrase (length 1024, group "Generators", flags
// 0x40B00, a new generator defined by DefineLineGenerator).
void RegisterLineGenerator(Phrase* phrase);

// The define functions of the registry, implemented beside each generator.
Modificator* DefineSchillingerInterference(Phrase* phrase);
Modificator* DefineSubdivision(Phrase* phrase);
Modificator* DefinePolyrhythm(Phrase* phrase);
Modificator* DefineTripletRhythm(Phrase* phrase);
Modificator* DefineGenericRhythm(Phrase* phrase);
Modificator* DefineProbabilisticRhythm(Phrase* phrase);
Modificator* DefineSimpleIntervals(Phrase* phrase);
Modificator* DefineToggleIntervals(Phrase* phrase);
Modificator* DefineChordGenerator(Phrase* phrase);
Modificator* DefineGenericGenerator(Phrase* phrase);
Modificator* DefineBassGenerator(Phrase* phrase);
Modificator* DefineFingerpickingGenerator(Phrase* phrase);
Modificator* DefineLineGenerator(Phrase* phrase);
