// The generator presets and built-in variations the readers of songs look phrases up in,
// installed once per fuzzing process: without them every generator placement and variation of
// an input would be refused before it reached the generators.
#pragma once

#include <memory>
#include <string>

#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "generators/VariationRegistry.h"
#include "music/ModificatorDB.h"

#include "FuzzSupport.h"

namespace fuzz {

inline void InstallGenerators()
{
	static bool installed = [] {
		InstallGeneratorServices();
		// Read from the source tree and never saved.
		static std::unique_ptr<PhraseDB> phrases =
			std::make_unique<PhraseDB>(ShippedData("Phrases.mvPHRS").c_str());
		phrases->SetFlag(kDBNoAutoSave, true);
		gPhraseDB = phrases.get();
		static std::unique_ptr<ModificatorDB> variations =
			std::make_unique<ModificatorDB>((Folder() + "/variations").c_str());
		variations->SetFlag(kDBNoAutoSave, true);
		RegisterBuiltinVariations(variations.get());
		gModificatorDB = variations.get();
		return true;
	}();
	(void)installed;
}

}  // namespace fuzz
