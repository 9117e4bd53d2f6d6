// The variation registry and the variation menu.
#include "VariationRegistry.h"

#include <cstring>

#include "framework/PList.h"
#include "framework/PMenu.h"
#include "music/ModificatorDB.h"
#include "phrases/Modificator.h"

namespace {

// Turns the table of define functions into Modificator templates in the database, and later lists
// those templates in a menu. Registration has to run before the menu is built, or there is nothing
// to list. Table order is the order in which templates are added. The flags set by the define
// functions decide where a variation is offered.
constexpr uint32 kDefaultVariationWhat = FourCC('M', 'o', 'd', 'i');

// Registration order. A variation that is built gets its define function here; rows without
// one are left out of the registry.
const VariationRow kVariationRows[] = {
	{"Remove Note", DefineRemoveNote},
	{"Double Note", DefineDoubleNote},
	{"Join Notes", DefineJoinNotes},
	{"Swap Chord Notes", DefineSwapChordNotes},
	{"Permute Chord Notes", DefinePermuteChordNotes},
	{"Double Phrase", DefineDoublePhrase},
	{"Triple Phrase", DefineTriplePhrase},
	{"Mirror Horizontally", DefineMirrorHorizontally},
	{"Quantize", DefineQuantize},
	{"Humanize", DefineHumanize},
	{"Strumming", DefineStrumming},
	{"Swing", DefineSwing},
	{"Staccato-Legato", DefineStaccatoLegato},
	{"Transpose", DefineTranspose},
	{"Expression", DefineExpression},
	{"Limit Note Range", DefineLimitNoteRange},
	{"Velocity Generator", DefineVelocityGenerator},
	{"MIDI Echo", DefineMidiEcho},
	{"Audio Gain", DefineAudioGain},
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
		// Tested before the allocation, so a skipped row creates no Modificator.
		if (row.fDefine == nullptr)
			continue;
		Modificator* modificator = new Modificator;
		// The template is defined before it is added, so the database receives it with its name,
		// flags and parameters in place.
		row.fDefine(modificator);
		database->AddModificator(modificator);
	}
}

bool IsVariationOffered(const Modificator* variation, int32 place)
{
	if (variation == nullptr)
		return false;
	// The audio flag splits the variations into two separate sets: an audio track is offered only
	// those that have it, and other places only those that lack it. Outside a track, those limited
	// to tracks drop out as well, such as Limit Note Range.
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
	// Clearing comes before the database test, so without a database the menu ends up empty and
	// keeps no old entries.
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
		// One message serves all items in turn, so the name must be replaced before each item is
		// made from it.
		message.ReplaceString("name", variation->GetName());
		PMenuItem* item = new PMenuItem(variation->GetName(), &message);
		// A null current, or a name that matches no template exactly, leaves the menu without a
		// mark.
		if (current != nullptr && strcmp(current, variation->GetName()) == 0)
			item->SetMarked(true);
		menu->AddItem(item);
	}
}
