// The databases whose records are whole files of a folder: the ideas ("*.mvIDEA") and the song
// templates ("*.mvCOMP"). Neither saves itself.
#pragma once

#include "music/Database.h"

class ChunkStream;

// Every record's payload is a malloc'ed copy of its file's path; its name is the file name
// without folder and without its last extension.
class IdeaDB : public Database {
public:
	explicit IdeaDB(const char* folder);
	~IdeaDB() override;

	int32 ParseRecord(DBRecord* record, RecordFile* reader) override;
	void DeletePayload(DBRecord* record) override;

	const char* GetFolder() const { return GetPath(); }
	// Writes the stream's bytes to "<folder>/<name>.mvIDEA" and adds a record for it; returns
	// the record, or null (and adds nothing) when the file could not be written.
	DBRecord* AddIdea(const ChunkStream* stream, const char* name);
};

class SongTemplateDB : public Database {
public:
	explicit SongTemplateDB(const char* folder);
	~SongTemplateDB() override;

	int32 ParseRecord(DBRecord* record, RecordFile* reader) override;
	void DeletePayload(DBRecord* record) override;

	const char* GetFolder() const { return GetPath(); }
};

// The record name of a file: its file name without folder and without its last extension.
void FileRecordName(const char* path, char* out, size_t outSize);

extern IdeaDB* gIdeaDB;
extern SongTemplateDB* gSongTemplateDB;
