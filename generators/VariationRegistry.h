// The nineteen built-in variations: their registration order, which every variation menu
// follows, their registration as templates of the variation database, and the variation menu.
#pragma once

#include "framework/PMessage.h"
#include "framework/PTypes.h"

class Modificator;
class ModificatorDB;
class PMenu;

// Fills a constructed Modificator with a variation's definition and returns it.
typedef Modificator* (*VariationDefineFunc)(Modificator* modificator);

struct VariationRow {
	const char* fName;
	// Null while the variation is not built: its row is then skipped.
	VariationDefineFunc fDefine;
};

int32 CountVariationRows();
// Rows in registration order; null past the end.
const VariationRow* VariationRowAt(int32 index);

// Adds one template per built variation, in order, with ModificatorDB::AddModificator.
void RegisterBuiltinVariations(ModificatorDB* database);
// The same over other rows.
void RegisterVariationRows(ModificatorDB* database, const VariationRow* rows, int32 count);
// Refills the menu (of a menu field) with the templates of the global variation database that
// are not audio variations, in record order; each item carries a message of code what ('Modi'
// for 0) with "name" and the callback, and the item named current is marked.
void BuildVariationMenu(PMenu* menu, const char* current, uint32 what, PMessageCallback callback,
	void* cookie = nullptr);

// Where a variation menu is offered.
enum {
	kVariationsForTrack = 0,
	kVariationsForAudioTrack = 1,
	kVariationsOutsideTrack = 2,
};

// Whether a menu of that place lists the variation: an audio track only audio variations, any
// other track only the others, a phrase outside a track neither audio nor track-only ones.
bool IsVariationOffered(const Modificator* variation, int32 place);

// The define functions of the registry, implemented beside each variation.
Modificator* DefineRemoveNote(Modificator* modificator);
Modificator* DefineDoubleNote(Modificator* modificator);
Modificator* DefineJoinNotes(Modificator* modificator);
Modificator* DefineSwapChordNotes(Modificator* modificator);
Modificator* DefinePermuteChordNotes(Modificator* modificator);
Modificator* DefineDoublePhrase(Modificator* modificator);
Modificator* DefineTriplePhrase(Modificator* modificator);
Modificator* DefineMirrorHorizontally(Modificator* modificator);
Modificator* DefineQuantize(Modificator* modificator);
Modificator* DefineHumanize(Modificator* modificator);
Modificator* DefineStrumming(Modificator* modificator);
Modificator* DefineSwing(Modificator* modificator);
Modificator* DefineStaccatoLegato(Modificator* modificator);
Modificator* DefineTranspose(Modificator* modificator);
Modificator* DefineExpression(Modificator* modificator);
Modificator* DefineLimitNoteRange(Modificator* modificator);
Modificator* DefineVelocityGenerator(Modificator* modificator);
Modificator* DefineMidiEcho(Modificator* modificator);
Modificator* DefineAudioGain(Modificator* modificator);
