// The variation database: registered variations found by name.
#include "ModificatorDB.h"

#include <cstring>

#include "framework/PList.h"
#include "framework/PStringUtils.h"

ModificatorDB* gModificatorDB = nullptr;

namespace {

constexpr uint32 kModificatorDBFlags = 0x501;
ModificatorService* sService = nullptr;

}  // namespace

void SetModificatorService(ModificatorService* service)
{
	sService = service;
}

ModificatorService* GetModificatorService()
{
	return sService;
}

ModificatorDB::ModificatorDB(const char* folder) : Database(folder, "*.lua", kModificatorDBFlags)
{
	if (sService != nullptr)
		sService->RegisterBuiltinVariations(this);
	InitAndLoad();
}

ModificatorDB::~ModificatorDB()
{
	Close();
}

int32 ModificatorDB::ParseRecord(DBRecord* record, RecordFile* reader)
{
	(void)record;
	(void)reader;
	// A script file holds no variation the program can run: it gives no record, so that the
	// lists hand out variations only.
	return kParseDrop;
}

void ModificatorDB::DeletePayload(DBRecord* record)
{
	if (record->fPayload != nullptr && sService != nullptr)
		sService->Delete((Modificator*)record->fPayload);
	record->fPayload = nullptr;
}

DBRecord* ModificatorDB::AddModificator(Modificator* modificator)
{
	if (modificator == nullptr)
		return nullptr;
	DBRecord* record = new DBRecord();
	record->fPayload = modificator;
	record->fBuiltIn = true;
	if (sService != nullptr)
		StrCopy(record->fName, sService->NameOf(modificator));
	AddRecord(record);
	return record;
}

void ModificatorDB::ListModificators(PList* list) const
{
	if (list == nullptr)
		return;
	for (int32 i = 0; i < CountRecords(); i++) {
		void* payload = RecordAt(i)->fPayload;
		if (payload != nullptr)
			list->AddItem(payload);
	}
}

status_t ModificatorDB::FindModificator(const char* name, Modificator** out) const
{
	if (name == nullptr)
		return P_ERROR;
	for (int32 i = 0; i < CountRecords(); i++) {
		DBRecord* record = RecordAt(i);
		if (record->fPayload != nullptr && strcmp(record->fName, name) == 0) {
			if (out != nullptr)
				*out = (Modificator*)record->fPayload;
			return P_OK;
		}
	}
	return P_ERROR;
}
