// The variation database: the Modificator objects that the variation browser, the variation
// menus and the readers of stored phrases look up by name.
#pragma once

#include "music/Database.h"

class Modificator;
class ModificatorDB;
class PList;

// What the database needs of the Modificator objects, which the generators layer defines; it
// installs its implementation before the database is created.
class ModificatorService {
public:
	virtual ~ModificatorService() = default;

	virtual const char* NameOf(const Modificator* modificator) = 0;
	virtual void Delete(Modificator* modificator) = 0;
	// Adds the built-in variations, in menu order, with ModificatorDB::AddModificator.
	virtual void RegisterBuiltinVariations(ModificatorDB* database) = 0;
};

// The installed service; null until the generators layer installs one. The caller keeps
// ownership.
void SetModificatorService(ModificatorService* service);
ModificatorService* GetModificatorService();

// Records are the registered variations (payload Modificator, owned by the database). The
// "*.lua" files of the folder are listed but never read, and make no records.
class ModificatorDB : public Database {
public:
	explicit ModificatorDB(const char* folder);
	~ModificatorDB() override;

	int32 ParseRecord(DBRecord* record, RecordFile* reader) override;
	void DeletePayload(DBRecord* record) override;

	const char* GetFolder() const { return GetPath(); }
	// The database takes the variation over; returns its new record (null for null).
	DBRecord* AddModificator(Modificator* modificator);
	// Appends every variation, in record order.
	void ListModificators(PList* list) const;
	// The variation named exactly name; -1 with out unchanged when none.
	[[nodiscard]] status_t FindModificator(const char* name, Modificator** out) const;
};

extern ModificatorDB* gModificatorDB;
