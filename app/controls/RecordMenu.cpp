// Record menus of a database, nested by group path.
#include "RecordMenu.h"

#include <cstdlib>
#include <cstring>

#include "framework/PList.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/ChordDB.h"
#include "music/Database.h"

namespace {

// Turns a flat list of records into nested menus by scanning all the group paths again for each
// menu level. BuildRecordMenu chooses the order of the top level, AddGroupSubmenus descends one
// path component per recursion, and both get their entries from RecordEntry, which overwrites the
// record fields of one shared message before each new item. ClearRecordMenu takes the result
// apart.
PMenuItem* RecordEntry(DBRecord* record, PMessage* message, bool withMessage, const char* marked)
{
	PMenuItem* item;
	if (withMessage) {
		message->ReplaceString("name", record->fName);
		message->ReplacePointer("object", record->fPayload);
		message->ReplacePointer("record", record);
		item = new PMenuItem(record->fName, message);
	} else
		item = new PMenuItem(record->fName, nullptr);
	if (marked != nullptr && strcmp(record->fName, marked) == 0)
		item->SetMarked(true);
	return item;
}

void AddUngrouped(const Database* database, PMenu* menu, PMessage* message, bool withMessage,
	const char* marked)
{
	for (int32 i = 0; i < database->CountRecords(); i++) {
		DBRecord* record = database->RecordAt(i);
		if (record->fGroupPath[0] == '\0')
			menu->AddItem(RecordEntry(record, message, withMessage, marked));
	}
}

// The subgroup one level below path that the group path lies in, or false.
bool SubgroupOf(const char* groupPath, const char* path, char* out, size_t outSize)
{
	// With path "Jazz" the group path "Jazz/Minor/Old" is cut at index 10 and gives "Jazz/Minor";
	// with an empty path it gives "Jazz".
	const size_t length = strlen(path);
	const size_t total = strlen(groupPath);
	// A group path equal to path ends here too: its records belong to this level, not to a
	// subgroup.
	if (total <= length)
		return false;
	// Testing for the '/' keeps "Jazzy" from counting as a subgroup of "Jazz".
	if (length > 0 && (strncmp(groupPath, path, length) != 0 || groupPath[length] != '/'))
		return false;
	// Cut at the first '/' after the character that follows the path.
	const char* slash = strchr(groupPath + length + 1, '/');
	size_t cut = slash != nullptr ? (size_t)(slash - groupPath) : total;
	if (cut >= outSize)
		cut = outSize - 1;
	memcpy(out, groupPath, cut);
	out[cut] = '\0';
	return true;
}

}  // namespace

void BuildRecordMenu(const Database* database, PMenu* menu, uint32 code, const char* marked,
	int32 mode, const PMessage* templateMessage)
{
	if (database == nullptr || menu == nullptr)
		return;
	PMessage message(code);
	if (templateMessage != nullptr)
		message = *templateMessage;
	// Decided by code alone: with code 0 the top-level entries get no message even if a template
	// was given.
	const bool withMessage = code != 0;
	switch (mode) {
		case kRecordMenuFlat:
			for (int32 i = 0; i < database->CountRecords(); i++)
				menu->AddItem(RecordEntry(database->RecordAt(i), &message, withMessage, marked));
			// Only the flat mode adds this placeholder; the others add nothing for an empty
			// database.
			if (database->CountRecords() == 0)
				menu->AddItem(new PMenuItem("<no items found>", nullptr));
			break;
		case kRecordMenuUngroupedFirst:
			AddUngrouped(database, menu, &message, withMessage, marked);
			AddGroupSubmenus(database, menu, "", &message, marked);
			break;
		case kRecordMenuGroupsFirst:
			AddGroupSubmenus(database, menu, "", &message, marked);
			AddUngrouped(database, menu, &message, withMessage, marked);
			break;
		// Groups only, and also any mode value not listed above.
		default:
			AddGroupSubmenus(database, menu, "", &message, marked);
			break;
	}
}

void AddGroupSubmenus(const Database* database, PMenu* menu, const char* path,
	const PMessage* message, const char* marked)
{
	if (database == nullptr || menu == nullptr)
		return;
	if (path == nullptr)
		path = "";
	// Holds one strdup copy of each distinct subgroup, in the order the records first name it;
	// each copy is freed once its submenu is built.
	PList subgroups;
	char subgroup[kGroupPathSize];
	for (int32 i = 0; i < database->CountRecords(); i++) {
		if (!SubgroupOf(database->RecordAt(i)->fGroupPath, path, subgroup, sizeof(subgroup)))
			continue;
		bool known = false;
		for (int32 k = 0; k < subgroups.CountItems() && !known; k++)
			known = strcmp(static_cast<const char*>(subgroups.ItemAt(k)), subgroup) == 0;
		if (!known)
			subgroups.AddItem(strdup(subgroup));
	}
	for (int32 k = 0; k < subgroups.CountItems(); k++) {
		char* group = static_cast<char*>(subgroups.ItemAt(k));
		PMenu* submenu = new PMenu();
		AddGroupSubmenus(database, submenu, group, message, marked);
		const char* slash = strrchr(group, '/');
		// Below the top level just the last component is shown: "Jazz/Minor" appears as "Minor".
		menu->AddSubmenu(path[0] == '\0' || slash == nullptr ? group : slash + 1, submenu);
		free(group);
	}
	// Records without a group are left to the caller, which places them before or after the groups
	// or leaves them out.
	if (path[0] == '\0')
		return;
	// A private copy, because RecordEntry writes into the message and the caller's is const.
	// Entries inside groups carry it whatever the code was.
	PMessage entry(*message);
	for (int32 i = 0; i < database->CountRecords(); i++) {
		DBRecord* record = database->RecordAt(i);
		if (strcmp(record->fGroupPath, path) == 0)
			menu->AddItem(RecordEntry(record, &entry, true, marked));
	}
}

void ClearRecordMenu(PMenu* menu)
{
	if (menu == nullptr)
		return;
	// The submenus are collected first, since they are reached only through the items that are
	// about to be removed.
	PList submenus;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		if (PMenu* submenu = menu->ItemAt(i)->Submenu())
			submenus.AddItem(submenu);
	}
	// The entries go first, so that no entry points at a submenu that is gone.
	menu->RemoveAllItems();
	for (int32 i = 0; i < submenus.CountItems(); i++)
		DeleteChordMenu(static_cast<PMenu*>(submenus.ItemAt(i)));
}
