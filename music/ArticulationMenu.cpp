// The menu of controller sets offered for a track.
#include "framework/PMenu.h"
#include "framework/PMessage.h"

#include "ArticulationDB.h"

// Rebuilds the menu from scratch: a "None" entry carrying id 0, then one entry per controller set
// carrying that set's id in a message of code what.
void ArticulationDB::BuildControllerSetMenu(PMenu* menu, uint32 what, int32 currentSetId) const
{
	if (menu == nullptr)
		return;
	menu->RemoveAllItems();

	PMessage message(what);
	message.AddInt32("controllerset", 0);
	PMenuItem* none = new PMenuItem("None", &message);
	none->SetMarked(currentSetId == 0 || currentSetId == -1);
	menu->AddItem(none);

	bool marked = none->IsMarked();
	const char* name = nullptr;
	int32 id = 0;
	for (int32 i = 0; GetControllerSet(i, &name, &id) != 0; i++) {
		PMessage setMessage(what);
		setMessage.AddInt32("controllerset", id);
		PMenuItem* item = new PMenuItem(name, &setMessage);
		// At most one set gets the mark, the first whose id matches; with currentSetId 0 or -1
		// "None" already holds it and the loop marks nothing.
		if (id == currentSetId && !marked) {
			item->SetMarked(true);
			marked = true;
		}
		menu->AddItem(item);
	}

	if (CountControllerSets() == 0) {
		PMenuItem* item = new PMenuItem("None found", nullptr);
		item->SetEnabled(false);
		item->SetMarked(true);
		menu->AddItem(item);
	} else if (!marked)
		none->SetMarked(true);
}
