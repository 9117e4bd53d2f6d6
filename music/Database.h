// The base of every data library: records with tags and groups, their record-text files,
// listeners and the browser views that show them.
#pragma once

#include <cstddef>
#include <string>

#include "framework/PList.h"
#include "framework/PTypes.h"

class AttributeList;
class Database;
class RecordFile;
struct FilterCondition;

constexpr int32 kRecordNameSize = 128;
constexpr int32 kGroupPathSize = 256;
constexpr int32 kFilePatternSize = 128;

// Database flags.
constexpr uint32 kDBFolder = 0x1;        // the path is a folder; every matching file is read
constexpr uint32 kDBGroupByFile = 0x2;   // group paths begin with the file's name
constexpr uint32 kDBCutExtension = 0x8;  // no effect of its own
constexpr uint32 kDBDisplayMask = 0x70;  // display options of the browser
constexpr uint32 kDBGroupTag = 0x80;     // "group" is offered as a tag name
constexpr uint32 kDBNoAutoSave = 0x100;  // Close and SaveIfModified do not save
constexpr uint32 kDBModified = 0x200;
constexpr uint32 kDBRecordPerFile = 0x400;   // one record per file, read by the subclass
constexpr uint32 kDBHeaderWritten = 0x1000;  // cleared before each file's header is written
constexpr uint32 kDBScrambled = 0x2000;      // folder files are written scrambled

// What ParseRecord tells the loader.
constexpr int32 kParseKeep = 0;
constexpr int32 kParseStop = -1;
constexpr int32 kParseDrop = -2;
// The line could not be read as a record: it is left out, reading goes on, and the file is never
// saved over, so that the line is not lost.
constexpr int32 kParseFailed = -3;

// Called after every change with the database and the owner given at registration.
typedef void (*DatabaseListener)(Database* database, void* owner);

// One record. The payload belongs to the database's subclass and is deleted only through
// Database::DeletePayload; the tag list belongs to the record.
struct DBRecord {
	DBRecord();
	~DBRecord();

	DBRecord(const DBRecord&) = delete;
	DBRecord& operator=(const DBRecord&) = delete;

	char fName[kRecordNameSize];
	void* fPayload;
	int32 fFileIndex;
	int32 fSerial;
	AttributeList* fTags;
	bool fBuiltIn;  // made by the program; never saved
	char fGroupPath[kGroupPathSize];
};

// What the database needs of a browser view of it: the browser derives its views from this
// and registers them with AddView.
class DatabaseBrowserView {
public:
	virtual ~DatabaseBrowserView() = default;
	// Refills the view's list of records from the database.
	virtual void RefillRecords(Database* database) = 0;
};

// Fetches the interface fonts the browser draws records with; the graphics layer installs it.
// Without one, databases load all the same.
typedef void (*DatabaseFontHook)();
void SetDatabaseFontHook(DatabaseFontHook hook);

class Database {
public:
	// A single-file database.
	Database(const char* path, uint32 flags);
	// A folder database whose files match pattern.
	Database(const char* folder, const char* pattern, uint32 flags);
	virtual ~Database();

	Database(const Database&) = delete;
	Database& operator=(const Database&) = delete;

	// Operations a subclass supplies
	virtual void Load();
	// 0, or -1 when the file does not exist or cannot be read.
	virtual status_t LoadFile(const char* path);
	// 0, or -1 when a file could not be written or was left alone because it failed to load.
	virtual status_t Save();
	// kParseKeep, kParseStop or kParseDrop. In one-record-per-file mode reader is null and the
	// record's file index names the file to read.
	virtual int32 ParseRecord(DBRecord* record, RecordFile* reader);
	virtual void WriteRecord(DBRecord* record, RecordFile* writer);
	virtual void WriteHeader(RecordFile* writer);
	// Whether the writer gives a field of this key (without its leading '_') in another form,
	// or leaves it out on purpose: a line whose other fields all come back loses nothing.
	virtual bool RewritesField(const char* key) const;
	virtual void DeletePayload(DBRecord* record);
	virtual void GetRecordName(const DBRecord* record, char* out, size_t outSize) const;
	virtual void RemoveTypedKeys(AttributeList* tags);
	virtual void StoreTypedKeys(DBRecord* record);

	// Life
	// Called at the end of every subclass constructor: loads the database.
	void InitAndLoad();
	// Called by subclass destructors: saves when modified, then deletes every record.
	void Close();
	status_t SaveIfModified();

	uint32 GetFlags() const { return fFlags; }
	void SetFlag(uint32 flag, bool on);
	const char* GetPath() const { return fPath; }
	void SetModified(bool modified) { SetFlag(kDBModified, modified); }
	bool IsModified() const { return (fFlags & kDBModified) != 0; }
	// Off around bulk changes: additions and changes then neither refresh views nor notify.
	void SetNotify(bool on) { fNotify = on; }
	bool IsNotifying() const { return fNotify; }
	// True when a file existed but could not be read, or a record stopped its reading; such
	// files are never saved over.
	bool HadLoadError() const { return fLoadError; }

	// Loads one file without notifications; refreshes the browser views afterwards when asked.
	void LoadFileQuietly(const char* path, bool refresh);

	// Records
	int32 CountRecords() const { return fRecords.CountItems(); }
	DBRecord* RecordAt(int32 index) const { return (DBRecord*)fRecords.ItemAt(index); }
	const PList* Records() const { return &fRecords; }
	// The database owns the record from now on; its group path and file index are set already.
	void AddRecord(DBRecord* record);
	// Takes the record out; the caller deletes it.
	void RemoveRecord(DBRecord* record);
	void RecordChanged(DBRecord* record);
	DBRecord* FindRecordByName(const char* name) const;
	DBRecord* FindRecordByPayload(const void* payload) const;
	// Appends the payload of every record whose tags pass the conditions; returns the count.
	int32 Query(int32 count, const FilterCondition* conditions, PList* out) const;

	// Files
	int32 CountFiles() const { return fFiles.CountItems(); }
	const char* FileAt(int32 index) const { return (const char*)fFiles.ItemAt(index); }
	bool IsFileDirty(int32 index) const;
	// Appends a copy of path to the file list (not dirty) and returns its index.
	int32 AddFile(const char* path);
	void SetRecordFileDirty(DBRecord* record, bool dirty);
	void ClearFileDirty(int32 index);
	// The file equal to path ignoring case, else the first ending with it; -1 when none, so that
	// a record is never filed under an unrelated first file.
	int32 FileIndexOf(const char* path) const;

	// Groups
	// The group path up to its first '/'; valid until the next call. "Group" for null.
	const char* GetTopGroup(const DBRecord* record);
	void RebuildGroupList();
	int32 GetGroupCount();
	// -2 "Any Group", -1 "No Group".
	const char* GetGroupName(int32 index);
	int32 CountRecordsInGroup(const char* group, bool includeSubgroups) const;
	DBRecord* RecordInGroup(int32 index, const char* group, bool includeSubgroups) const;
	void UpdateGroupPath(DBRecord* record);
	void RenameGroup(const char* oldPath, const char* newName);

	// Tag names offered to the user; the list owns its texts.
	int32 CountTagNames() const { return fTagNames.CountItems(); }
	const char* TagNameAt(int32 index) const { return (const char*)fTagNames.ItemAt(index); }
	void AddTagName(const char* name);

	// Listeners and views
	void AddListener(void* owner, DatabaseListener callback);
	void RemoveListener(void* owner);
	void NotifyListeners();
	void AddView(DatabaseBrowserView* view);
	void RemoveView(DatabaseBrowserView* view);
	void RefreshViews();
	int32 CountViews() const { return fViews.CountItems(); }

protected:
	// Adds a new record for payload under name, tagged with group (untagged for null) and filed
	// under the first file when there is one; the database owns record and payload from now on.
	DBRecord* AddPayloadRecord(const char* name, void* payload, const char* group);

	uint32 fFlags;

private:
	struct Listener {
		void* fOwner;
		DatabaseListener fCallback;
	};

	void _Init(const char* path, const char* pattern, uint32 flags);
	void _LoadSingleFile();
	void _LoadFolder();
	status_t _SaveSingleFile();
	status_t _SaveFolder();
	void _MarkFileDamaged(int32 index);
	void _KeepDamagedFile(const char* path) const;
	bool _KeepsEveryField(DBRecord* record, const char* line, const char* end);
	void _RemoveStaleNewFiles(const std::string& folder) const;
	// Deletes a record that was never added, with its payload.
	void _DiscardRecord(DBRecord* record);
	bool _IsFileDamaged(int32 index) const;
	void _ClearTagNames();
	void _ClearGroupNames();
	void _ClearFiles();
	void _AddTagNames(const AttributeList* tags);
	void _SortTagNames();
	void _SetFileFlag(PList* list, int32 index, bool on);

	char* fPath;
	char fPattern[kFilePatternSize];
	PList fRecords;
	PList fFiles;
	PList fFileDirty;    // parallel to fFiles: 0 or 1
	PList fFileDamaged;  // parallel to fFiles: 1 when the file must not be saved over
	PList fGroupNames;
	bool fGroupsDirty;
	PList fTagNames;
	PList fViews;
	PList fListeners;
	int32 fNextSerial;
	bool fNotify;
	bool fLoadError;
	bool fBaseDamaged;
	char fScratch[kGroupPathSize];
};
