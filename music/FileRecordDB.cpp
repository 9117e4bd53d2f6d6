// The idea and song-template databases: one record per file of their folders.
#include "FileRecordDB.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/ChunkStream.h"
#include "music/Instrument.h"
#include "music/WholeFile.h"

IdeaDB* gIdeaDB = nullptr;
SongTemplateDB* gSongTemplateDB = nullptr;

namespace {

constexpr uint32 kFileRecordFlags = 0x501;

// Fills the record from its file: the path as payload, the file name as name. False when the
// record names no file of the database.
bool TakeFile(Database* database, DBRecord* record)
{
	delete record->fTags;
	record->fTags = nullptr;
	const char* path = database->FileAt(record->fFileIndex);
	if (path == nullptr)
		return false;
	record->fPayload = strdup(path);
	FileRecordName(path, record->fName, sizeof(record->fName));
	return record->fPayload != nullptr;
}

}  // namespace

void FileRecordName(const char* path, char* out, size_t outSize)
{
	if (out == nullptr || outSize == 0)
		return;
	StrCopy(out, GetFileNamePart(path != nullptr ? path : ""), outSize);
	char* dot = strrchr(out, '.');
	if (dot != nullptr)
		*dot = '\0';
}

// #pragma mark - IdeaDB

IdeaDB::IdeaDB(const char* folder) : Database(folder, "*.mvIDEA", kFileRecordFlags)
{
	InitAndLoad();
}

IdeaDB::~IdeaDB()
{
	Close();
}

int32 IdeaDB::ParseRecord(DBRecord* record, RecordFile* reader)
{
	(void)reader;
	if (!TakeFile(this, record))
		return kParseDrop;
	record->fTags = new AttributeList();
	return kParseKeep;
}

void IdeaDB::DeletePayload(DBRecord* record)
{
	free(record->fPayload);
	record->fPayload = nullptr;
}

DBRecord* IdeaDB::AddIdea(const ChunkStream* stream, const char* name)
{
	if (stream == nullptr || name == nullptr)
		return nullptr;
	std::string path(GetFolder());
	path += '/';
	path += name;
	path += ".mvIDEA";
	// A record for a file that was never written would name nothing.
	if (SaveWholeFile(path.c_str(), stream->Buffer(), stream->Position()) < 0)
		return nullptr;

	DBRecord* record = new DBRecord();
	record->fPayload = strdup(path.c_str());
	FileRecordName(path.c_str(), record->fName, sizeof(record->fName));
	record->fFileIndex = AddFile(path.c_str());
	AddRecord(record);
	return record;
}

// #pragma mark - SongTemplateDB

SongTemplateDB::SongTemplateDB(const char* folder) : Database(folder, "*.mvCOMP", kFileRecordFlags)
{
	InitAndLoad();
}

SongTemplateDB::~SongTemplateDB()
{
	Close();
}

int32 SongTemplateDB::ParseRecord(DBRecord* record, RecordFile* reader)
{
	(void)reader;
	return TakeFile(this, record) ? kParseKeep : kParseDrop;
}

void SongTemplateDB::DeletePayload(DBRecord* record)
{
	free(record->fPayload);
	record->fPayload = nullptr;
}
