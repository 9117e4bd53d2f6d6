// The variation registry and the variation menu.
#include "VariationRegistry.h"

#include <cstring>

#include "framework/PList.h"
#include "framework/PMenu.h"
#include "music/ModificatorDB.h"
#include "phrases/Modificator.h"

namespace {

constexpr uint32 kDefaultVariationWhat = 'Modi';

// Registration order. A variation that is built gets its define function here; rows without
// one are left out of the registry.
const VariationRow kVariationRows[] = {
	{"Remove Note", nullptr},
	{"Double Note", nullptr},
	{"Join Notes", nullptr},
	{"Swap Chord Notes", nullptr},
	{"Permute Chord Notes", nullptr},
	{"Double Phrase", nullptr},
	{"Triple Phrase", nullptr},
	{"Mirror Horizontally", nullptr},
	{"Quantize", nullptr},
	{"Humanize", nullptr},
	{"Strumming", nullptr},
	{"Swing", nullptr},
	{"Staccato-Legato", nullptr},
	{"Transpose", nullptr},
	{"Expression", nullptr},
	{"Limit Note Range", nullptr},
	{"Velocity Generator", nullptr},
	{"MIDI Echo", nullptr},
	{"Audio Gain", nullptr},
};

constexpr int32 kVariationRowCount = (int32)(sizeof(kVariationRows) / sizeof(kVariationRows[0]));

}  // namespace

int32 CountVariationRows()
{
	return kVariationRowCount;
}

const VariationRow* VariationRowAt(int32 index)
{
	if (index < 0 || index >= kVariationRowCount)
		return nullptr;
	return &kVariationRows[index];
}

void RegisterBuiltinVariations(ModificatorDB* database)
{
	RegisterVariationRows(database, kVariationRows, kVariationRowCount);
}

void RegisterVariationRows(ModificatorDB* database, const VariationRow* rows, int32 count)
{
	if (database == nullptr || rows == nullptr)
		return;
	for (int32 i = 0; i < count; i++) {
		const VariationRow& row = rows[i];
		if (row.fDefine == nullptr)
			continue;
		Modificator* modificator = new Modificator;
		row.fDefine(modificator);
		database->AddModificator(modificator);
	}
}

bool IsVariationOffered(const Modificator* variation, int32 place)
{
	if (variation == nullptr)
		return false;
	bool audio = (variation->fFlags & kModificatorAudio) != 0;
	switch (place) {
		case kVariationsForAudioTrack:
			return audio;
		case kVariationsOutsideTrack:
			return !audio && (variation->fFlags & kModificatorTracksOnly) == 0;
		default:
			return !audio;
	}
}

void BuildVariationMenu(PMenu* menu, const char* current, uint32 what, PMessageCallback callback,
	void* cookie)
{
	if (menu == nullptr)
		return;
	menu->RemoveAllItems();
	if (gModificatorDB == nullptr)
		return;
	PList templates;
	gModificatorDB->ListModificators(&templates);
	PMessage message(what != 0 ? what : kDefaultVariationWhat);
	if (callback != nullptr)
		message.SetCallback(callback, cookie);
	for (int32 i = 0; i < templates.CountItems(); i++) {
		const Modificator* variation = (const Modificator*)templates.ItemAt(i);
		if ((variation->fFlags & kModificatorAudio) != 0)
			continue;
		message.ReplaceString("name", variation->GetName());
		PMenuItem* item = new PMenuItem(variation->GetName(), &message);
		if (current != nullptr && strcmp(current, variation->GetName()) == 0)
			item->SetMarked(true);
		menu->AddItem(item);
	}
}
