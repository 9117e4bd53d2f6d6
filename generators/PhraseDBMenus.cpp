// The generator and rhythm-generator menus of the phrase panels.
#include "PhraseDB.h"

#include <cstring>

#include "framework/PMenu.h"
#include "phrases/Phrase.h"

#include "PseudoGenerators.h"

namespace {

constexpr uint32 kGeneratorWhat = FourCC('G', 'e', 'n', 'e');
constexpr uint32 kRhythmGeneratorWhat = FourCC('R', 'G', 'e', 'n');

// Overwrites "name" in the caller's message for each item, so a single message can serve a whole
// menu. The mark needs an exact, case-sensitive match with current.
PMenuItem* NewItem(const char* label, const char* current, PMessage* message)
{
	message->ReplaceString("name", label);
	PMenuItem* item = new PMenuItem(label, message);
	if (current != nullptr && strcmp(current, label) == 0)
		item->SetMarked(true);
	return item;
}

}  // namespace

void BuildGeneratorMenu(PMenu* menu, const char* current, PMessageCallback callback, void* cookie)
{
	if (menu == nullptr)
		return;
	// Emptied before the database check, so without a database the menu ends up empty rather than
	// keeping old items.
	menu->RemoveAllItems();
	if (gPhraseDB == nullptr)
		return;
	// The generator bit as both value and mask picks each phrase that has it, and the zeros accept
	// any parameter count and length. The status is ignored because an empty list simply adds no
	// items.
	PList generators;
	(void)gPhraseDB->FindPhrasesByFlags(kPhraseGenerator, kPhraseGenerator, 0, 0, &generators);
	PMessage message(kGeneratorWhat);
	message.SetCallback(callback, cookie);
	for (int32 i = 0; i < generators.CountItems(); i++) {
		const Phrase* phrase = (const Phrase*)generators.ItemAt(i);
		menu->AddItem(NewItem(phrase->Name(), current, &message));
	}
}

void BuildRhythmGeneratorMenu(PMenu* menu, const char* current, const char* pointerField,
	const void* pointer, PMessageCallback callback, void* cookie)
{
	if (menu == nullptr)
		return;
	menu->RemoveAllItems();
	PMessage message(kRhythmGeneratorWhat);
	message.SetCallback(callback, cookie);
	if (pointerField != nullptr)
		message.AddPointer(pointerField, pointer);
	// Added before the database check: manual editing stays available even when there are no
	// rhythm generators to list.
	menu->AddItem(NewItem(kManualEditingGeneratorName, current, &message));
	menu->AddSeparator();
	if (gPhraseDB == nullptr)
		return;
	for (int32 i = 0; i < gPhraseDB->CountRhythmGenerators(); i++)
		menu->AddItem(NewItem(gPhraseDB->RhythmGeneratorAt(i)->Name(), current, &message));
}
