// The nested chord menu of the chord database: one submenu per group path level, one item per
// chord of a group.
#include "ChordDB.h"

#include <cstdlib>
#include <cstring>

#include "framework/PList.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "music/NoteNames.h"
#include "music/Scale.h"

namespace {

// True when the record's group path lies below prefix; path then receives the group path cut
// at the next '/' after the prefix.
bool SubmenuPath(const char* groupPath, const char* prefix, char* path, size_t pathSize)
{
	size_t prefixLength = strlen(prefix);
	const char* rest;
	if (prefixLength == 0) {
		if (groupPath[0] == '\0')
			return false;
		rest = groupPath;
	} else {
		if (strlen(groupPath) <= prefixLength || strncmp(groupPath, prefix, prefixLength) != 0
			|| groupPath[prefixLength] != '/')
			return false;
		rest = groupPath + prefixLength + 1;
	}
	const char* slash = strchr(rest, '/');
	size_t length = slash != nullptr ? (size_t)(slash - groupPath) : strlen(groupPath);
	if (length >= pathSize)
		length = pathSize - 1;
	memcpy(path, groupPath, length);
	path[length] = '\0';
	return true;
}

// Whether the stored chord, set to the root on a copy, fits the scale: a menu build leaves the
// database's records as they are.
bool FitsOnRoot(const Chord& stored, int32 root, const Scale& scale)
{
	Chord chord(stored);
	chord.SetRoot(root);
	return scale.ContainsChord(chord);
}

const char* LastComponent(const char* path)
{
	const char* slash = strrchr(path, '/');
	return slash != nullptr ? slash + 1 : path;
}

}  // namespace

void ChordDB::BuildChordMenu(PMenu* menu, const char* prefix, const PMessage* message,
	const char* selectedName, const Scale* scale, int32 root, bool includeOutsideChords)
{
	if (menu == nullptr)
		return;
	if (prefix == nullptr)
		prefix = "";

	// The submenu paths one level below the prefix, in order of first appearance.
	PList paths;
	char path[kGroupPathSize];
	for (int32 index = 0; index < CountRecords(); index++) {
		DBRecord* record = RecordAt(index);
		const Chord* stored = (const Chord*)record->fPayload;
		if (stored == nullptr)
			continue;
		if (scale != nullptr && !includeOutsideChords && !FitsOnRoot(*stored, root, *scale))
			continue;
		if (!SubmenuPath(record->fGroupPath, prefix, path, sizeof(path)))
			continue;
		bool known = false;
		for (int32 i = 0; i < paths.CountItems() && !known; i++)
			known = strcmp((const char*)paths.ItemAt(i), path) == 0;
		if (!known)
			paths.AddItem(strdup(path));
	}

	for (int32 i = 0; i < paths.CountItems(); i++) {
		char* submenuPath = (char*)paths.ItemAt(i);
		PMenu* submenu = new PMenu();
		BuildChordMenu(submenu, submenuPath, message, selectedName, scale, root,
			includeOutsideChords);
		menu->AddSubmenu(prefix[0] == '\0' ? submenuPath : LastComponent(submenuPath), submenu);
		free(submenuPath);
	}

	if (prefix[0] == '\0')
		return;

	PMessage itemMessage(message);
	for (int32 index = 0; index < CountRecords(); index++) {
		DBRecord* record = RecordAt(index);
		Chord* stored = (Chord*)record->fPayload;
		if (stored == nullptr || strcmp(record->fGroupPath, prefix) != 0)
			continue;
		bool outside = scale != nullptr && !FitsOnRoot(*stored, root, *scale);
		if (outside && !includeOutsideChords)
			continue;
		itemMessage.ReplaceString("name", record->fName);
		itemMessage.ReplacePointer("object", stored);
		itemMessage.ReplacePointer("record", record);
		char label[kRecordNameSize + 8];
		StrCopy(label, record->fName);
		if (outside)
			AppendWarningMark(label);
		PMenuItem* item = new PMenuItem(label, &itemMessage);
		if (selectedName != nullptr && strcmp(record->fName, selectedName) == 0)
			item->SetMarked(true);
		menu->AddItem(item);
	}
}

void DeleteChordMenu(PMenu* menu)
{
	if (menu == nullptr)
		return;
	PList submenus;
	for (int32 i = 0; i < menu->CountItems(); i++) {
		PMenu* submenu = menu->ItemAt(i)->Submenu();
		if (submenu != nullptr)
			submenus.AddItem(submenu);
	}
	// The entries go first, so that no entry points at a submenu that is gone.
	menu->RemoveAllItems();
	for (int32 i = 0; i < submenus.CountItems(); i++)
		DeleteChordMenu((PMenu*)submenus.ItemAt(i));
	delete menu;
}
