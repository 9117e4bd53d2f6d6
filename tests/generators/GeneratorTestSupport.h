// Stand-in generators registered under the real registry's names, for the phrase database and
// registry tests.
#pragma once

#include <cstring>
#include <vector>

#include "generators/GeneratorRegistry.h"
#include "generators/ParamDefinition.h"
#include "generators/PhraseDB.h"
#include "music/DatabaseRegistry.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"

namespace generatortest {

inline int32 ApplyNothing(Modificator*, void*, const uint32*, const uint32*)
{
	return 0;
}

// A generator named after its phrase with a choice "interval" (three items), a slider
// "amount" (0 .. 1) and a hidden slider "depth".
inline Modificator* DefineStandIn(Phrase* phrase)
{
	Modificator* generator = phrase->GetGenerator();
	BeginDefinition(generator, phrase->Name(), ApplyNothing);
	DefineParam(generator,
		{"interval", "Interval|Beat|Half|Quarter", kParamKindMenu, 0.0f, 2.0f, 0.0f, "",
			kParamConstant, 0x39});
	DefineParam(generator,
		{"amount", "Amount", kParamKindSlider, 0.0f, 1.0f, 0.5f, "%.2f", kParamConstant, 0x39});
	DefineParam(generator,
		{"depth", "Depth", kParamKindSlider, 0.0f, 8.0f, 1.0f, "%.0f",
			kParamConstant | kParamHidden, 0x39});
	return generator;
}

// The built-in rows, each with the stand-in generator.
inline std::vector<GeneratorRow> StandInRows()
{
	std::vector<GeneratorRow> rows;
	for (int32 i = 0; i < CountGeneratorRows(); i++) {
		GeneratorRow row = *GeneratorRowAt(i);
		row.fDefine = DefineStandIn;
		rows.push_back(row);
	}
	return rows;
}

// Publishes a rhythm-generator list for the test's database and removes it afterwards.
class RhythmListScope {
public:
	RhythmListScope() { gRhythmGenerators = new PList; }
	~RhythmListScope()
	{
		delete gRhythmGenerators;
		gRhythmGenerators = nullptr;
	}
};

}  // namespace generatortest
