// Popup menus of a database's records, nested by group path: what the scale and chord choosers
// open. Each record entry carries a copy of the menu's message with "name", "object" (the
// payload) and "record" (the DBRecord).
#pragma once

#include "framework/PTypes.h"

class Database;
class PMenu;
class PMessage;

// Modes of BuildRecordMenu.
enum : int32 {
	kRecordMenuFlat = 0,            // every record in record order, no groups
	kRecordMenuUngroupedFirst = 1,  // the records without a group, then the groups
	kRecordMenuGroupsFirst = 2,     // the groups, then the records without a group
	kRecordMenuGroupsOnly = 3
};

// Fills menu with the records; the message is a copy of templateMessage, else an empty one of
// code. Top-level entries carry it only when code is not 0. Entries named marked are marked.
// Submenus are made here and belong to the menu's maker: ClearRecordMenu frees them.
void BuildRecordMenu(const Database* database, PMenu* menu, uint32 code, const char* marked,
	int32 mode, const PMessage* templateMessage);
// The submenus of the direct subgroups of path, then the records of path itself.
void AddGroupSubmenus(const Database* database, PMenu* menu, const char* path,
	const PMessage* message, const char* marked);
// Removes every entry and deletes the submenus below them.
void ClearRecordMenu(PMenu* menu);
