// The database base: loading and saving record files, records, files, groups, tag names,
// listeners and browser views.
#include "Database.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/PDamagedFile.h"
#include "framework/PFile.h"
#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/RecordFile.h"
#include "platform/PlatFile.h"

namespace {

DatabaseFontHook sFontHook = nullptr;
// Shared by all databases of the process, so that the hook runs once however many of them load.
bool sFontsFetched = false;

const char* const kHeaderComment =
	"This is a database file. Feel free to edit it in a text editor as long as you know what "
	"you are doing.";
// The blank at the end belongs to the prefix, so a record that starts with a longer word is not
// taken for it. kCommonPrefixLength must be kept equal to its length.
const char* const kCommonPrefix = "COMMON ";
constexpr size_t kCommonPrefixLength = 7;

// Only second may be null; LoadFile prints its path before testing it.
void DebugOutput(const char* first, const char* second, const char* third)
{
	fprintf(stderr, "%s%s%s", first, second != nullptr ? second : "", third);
}

bool FileExists(const char* path)
{
	return PlatEntryKindOf(PlatToSystemPath(path).c_str()) == kPlatFileEntry;
}

// Anything at the path, a link that leads nowhere or in a loop included: none of them is a
// missing file.
bool EntryExists(const char* path)
{
	return PlatLinkKindOf(PlatToSystemPath(path).c_str()) != kPlatNoEntry;
}

// The part of a path after its last separator, '/' or '\' (folder paths may mix the two).
const char* LeafOf(const char* path)
{
	// Returns a pointer into path, not a copy. For "a/b\c.txt" the later separator wins and the
	// leaf is "c.txt"; without a separator it is the whole path.
	const char* slash = strrchr(path, '/');
	const char* backslash = strrchr(path, '\\');
	const char* last = slash;
	if (backslash != nullptr && (last == nullptr || backslash > last))
		last = backslash;
	return last != nullptr ? last + 1 : path;
}

// The leaf of path without its last extension.
std::string FileGroupOf(const char* path)
{
	std::string leaf(LeafOf(path));
	// Only the last extension goes: "db/My.Chords.txt" gives "My.Chords".
	size_t dot = leaf.rfind('.');
	if (dot != std::string::npos)
		leaf.resize(dot);
	return leaf;
}

std::string CurrentLine(const RecordFile* reader)
{
	return std::string(reader->GetCurrent(), reader->GetRecordEnd());
}

int CompareTexts(const void* a, const void* b)
{
	// The sort passes pointers to the list's slots, hence the double indirection.
	return CompareNoCase(*(const char* const*)a, *(const char* const*)b);
}

// The longest record line whose fields are checked after reading (the shipped ones stay below
// 2,000 bytes).
constexpr ptrdiff_t kCheckedLineLength = 4096;

void* FlagItem(bool on)
{
	// A flag is stored in a PList as the pointer value 1 or null, so it is read with a null test
	// and never freed or followed.
	return (void*)(intptr_t)(on ? 1 : 0);
}

// The fields of a record line as key and value, each without blanks around it, the quotes of
// its list items or a leading '_' on the key (the typed keys are written with one), in the
// order they come.
std::vector<std::pair<std::string, std::string>> LineFields(const char* line, const char* end)
{
	std::vector<std::pair<std::string, std::string>> fields;
	RecordFile view(line, end);
	auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
	auto trim = [&](std::string* text) {
		while (!text->empty() && blank(text->back()))
			text->pop_back();
		size_t first = 0;
		while (first < text->size() && blank((*text)[first]))
			first++;
		text->erase(0, first);
	};
	const char* limit = view.GetRecordEnd();
	const char* p = line;
	while (p < limit) {
		while (p < limit && blank(*p))
			p++;
		if (p >= limit)
			break;
		const char* next = view.SkipField(p);
		// Guarantees progress where SkipField does not move, or the loop would never end.
		if (next <= p)
			next = p + 1;
		std::string key, value;
		bool inValue = false;
		for (const char* c = p; c < next; c++) {
			// Only the first '=' splits the field: "a=b=c" gives the key "a" and the value "b=c".
			if (!inValue && *c == '=')
				inValue = true;
			else
				(inValue ? value : key) += *c;
		}
		trim(&key);
		trim(&value);
		// A list item's own quotes only: one inside an item is part of what the line holds.
		std::string items;
		for (size_t i = 0; i < value.size(); i++) {
			// A value of "x","y" with its quotes becomes x,y, while the quote in a"b stays. The
			// two end tests come first and keep the neighbour indexes inside the text.
			bool edge =
				i == 0 || i + 1 == value.size() || value[i - 1] == ',' || value[i + 1] == ',';
			if (value[i] != '"' || !edge)
				items += value[i];
		}
		value.swap(items);
		if (!key.empty() && key[0] == '_')
			key.erase(0, 1);
		if (!key.empty() || !value.empty())
			fields.emplace_back(key, value);
		p = next < limit && *next == ';' ? next + 1 : next;
	}
	return fields;
}

}  // namespace

void SetDatabaseFontHook(DatabaseFontHook hook)
{
	sFontHook = hook;
}

// #pragma mark - DBRecord

DBRecord::DBRecord() :
	fPayload(nullptr),
	fFileIndex(-1),
	fSerial(0),
	fTags(nullptr),
	fBuiltIn(false)
{
	fName[0] = '\0';
	fGroupPath[0] = '\0';
}

// Frees the tags alone. The payload's type is known to the database's DeletePayload, which has to
// run before the record is deleted.
DBRecord::~DBRecord()
{
	delete fTags;
}

// #pragma mark - Construction

Database::Database(const char* path, uint32 flags)
{
	_Init(path, nullptr, flags);
}

Database::Database(const char* folder, const char* pattern, uint32 flags)
{
	_Init(folder, pattern, flags);
}

// Shared by both constructors. The path is copied and freed in the destructor, and a null one is
// held as empty text, so later code can use fPath without a test.
void Database::_Init(const char* path, const char* pattern, uint32 flags)
{
	fFlags = flags;
	fPath = strdup(path != nullptr ? path : "");
	StrCopy(fPattern, pattern != nullptr ? pattern : "");
	fGroupsDirty = true;
	fNextSerial = 0;
	fNotify = true;
	fLoadError = false;
	fBaseDamaged = false;
	fScratch[0] = '\0';
}

// Close cannot be left to this destructor: by now a call to DeletePayload would reach only the
// base version, which frees nothing.
Database::~Database()
{
	// Subclasses call Close first; what is left has no payload of theirs any more.
	for (int32 i = 0; i < fRecords.CountItems(); i++)
		delete RecordAt(i);
	fRecords.MakeEmpty();
	_ClearGroupNames();
	_ClearTagNames();
	_ClearFiles();
	for (int32 i = 0; i < fListeners.CountItems(); i++)
		delete (Listener*)fListeners.ItemAt(i);
	free(fPath);
}

void Database::InitAndLoad()
{
	// The mark is set before the hook runs and only when there is one, so a hook installed after
	// the first database has loaded still runs with the next InitAndLoad.
	if (!sFontsFetched && sFontHook != nullptr) {
		sFontsFetched = true;
		sFontHook();
	}
	Load();
}

void Database::Close()
{
	// Saving comes first because WriteRecord needs the records and their payloads. The result is
	// not examined: the records are freed even when the save fails.
	if (IsModified() && (fFlags & kDBNoAutoSave) == 0)
		(void)Save();
	for (int32 i = 0; i < fRecords.CountItems(); i++) {
		DBRecord* record = RecordAt(i);
		if (record->fPayload != nullptr)
			DeletePayload(record);
		record->fPayload = nullptr;
		delete record;
	}
	fRecords.MakeEmpty();
	fGroupsDirty = true;
}

// Returns 0 also when nothing was written, either because nothing changed or because kDBNoAutoSave
// is set. Save itself tests neither.
status_t Database::SaveIfModified()
{
	if (!IsModified() || (fFlags & kDBNoAutoSave) != 0)
		return 0;
	return Save();
}

void Database::SetFlag(uint32 flag, bool on)
{
	if (on)
		fFlags |= flag;
	else
		fFlags &= ~flag;
}

// #pragma mark - Loading

void Database::Load()
{
	// Only the tag names start afresh; records and files are added to those already held. Each
	// AddRecord sets the modified flag and appends its new tag names, so the sorting and the
	// clearing of the flag must come after all files are read.
	_ClearTagNames();
	if ((fFlags & kDBGroupTag) != 0)
		AddTagName("group");
	AddTagName("name");

	if ((fFlags & (kDBFolder | kDBRecordPerFile)) != 0)
		_LoadFolder();
	else
		_LoadSingleFile();
	_SortTagNames();
	// What was read is what the files hold: nothing to save until the user changes it.
	SetModified(false);
}

void Database::_LoadFolder()
{
	PFile folder(fPath, P_FILE_READ);
	// A missing folder leaves the database empty without recording a load error.
	if (folder.InitCheck() != 0 || !folder.IsDirectory())
		return;

	// The listing comes in the file system's order; sorted by name, a folder loads the same
	// way everywhere.
	std::vector<std::string> names;
	char name[P_FILE_NAME_SIZE];
	bool isDirectory = false;
	const char* pattern = fPattern[0] != '\0' ? fPattern : nullptr;
	for (status_t status = folder.GetFirstEntry(name, pattern, &isDirectory); status == 0;
		 status = folder.GetNextEntry(name, &isDirectory)) {
		if (!isDirectory)
			names.push_back(name);
	}
	std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
		return CompareNoCase(a.c_str(), b.c_str()) < 0;
	});

	std::string base(fPath);
	// "db" becomes "db/", so that entry names can simply be appended; a path that already ends in
	// either separator stays as it is.
	if (!base.empty() && base.back() != '\\' && base.back() != '/')
		base += '/';
	_RemoveStaleNewFiles(base);
	for (const std::string& entry : names)
		(void)LoadFile((base + entry).c_str());
}

// A save killed before it was done leaves its new file beside the database file, one that was
// being made for the first time included: those of the folder's database files go.
void Database::_RemoveStaleNewFiles(const std::string& folder) const
{
	const char* pattern = fPattern[0] != '\0' ? fPattern : "*";
	(void)PlatRemoveStaleReplacementsIn(PlatToSystemPath(folder.c_str()).c_str(),
		[pattern](const std::string& leaf) { return PathMatchesPattern(leaf.c_str(), pattern); });
}

void Database::_LoadSingleFile()
{
	(void)PlatRemoveStaleReplacements(PlatToSystemPath(fPath).c_str());
	RecordFile reader(fPath, false);
	if (reader.GetError() != 0) {
		// A file that does not exist yet is a normal start and may be created by a later save. One
		// that exists but cannot be read has no entry in the file lists to mark, so fBaseDamaged
		// is what makes _SaveSingleFile refuse.
		if (EntryExists(fPath)) {
			// Saving would replace what could not be read with what little was loaded.
			fBaseDamaged = true;
			fLoadError = true;
			DebugOutput("Database file ", fPath,
				" could not be read; it will not be saved over.\n");
			_KeepDamagedFile(fPath);
		}
		return;
	}
	int32 fileIndex = AddFile(fPath);
	if (reader.IsDamaged())
		_MarkFileDamaged(fileIndex);
	while (!reader.AtEnd()) {
		const char* current = reader.GetCurrent();
		// Empty lines and comments make no record, and nothing of them is kept for a later save.
		if (current == reader.GetRecordEnd() || *current == '#') {
			if (reader.NextRecord() != 0)
				break;
			continue;
		}
		DBRecord* record = new DBRecord;
		record->fFileIndex = fileIndex;
		RecordFile line(&reader, false);
		int32 result = ParseRecord(record, &line);
		if (result == kParseKeep && !_KeepsEveryField(record, current, reader.GetRecordEnd()))
			_MarkFileDamaged(fileIndex);
		// Every result but kParseKeep drops the record. kParseFailed also marks the file damaged
		// and goes on with the next line; kParseStop marks it and ends the reading.
		if (result != kParseKeep) {
			_DiscardRecord(record);
			if (result == kParseFailed)
				_MarkFileDamaged(fileIndex);
			if (result == kParseStop) {
				_MarkFileDamaged(fileIndex);
				break;
			}
		} else {
			const char* group =
				record->fTags != nullptr ? record->fTags->GetValue("group") : nullptr;
			// Without a "group" tag the record keeps the path that ParseRecord left in it.
			if (group != nullptr)
				StrCopy(record->fGroupPath, group);
			AddRecord(record);
		}
		if (reader.NextRecord() != 0)
			break;
	}
	// Done once after the loop, so one copy is made however many lines were bad.
	if (_IsFileDamaged(fileIndex))
		_KeepDamagedFile(fPath);
}

void Database::LoadFileQuietly(const char* path, bool refresh)
{
	// The earlier setting is put back rather than simply switched on, so the call also works
	// inside a stretch where notifying is already off. Views are refilled at most once instead of
	// once per record; the listeners are not called.
	bool notify = IsNotifying();
	SetNotify(false);
	(void)LoadFile(path);
	SetNotify(notify);
	if (refresh)
		RefreshViews();
}

// For records that never reached fRecords. A parser may have set the payload before it gave up, so
// the payload goes first.
void Database::_DiscardRecord(DBRecord* record)
{
	if (record->fPayload != nullptr)
		DeletePayload(record);
	delete record;
}

status_t Database::LoadFile(const char* path)
{
	DebugOutput("Reading database ", path, " ...\n");
	if (path == nullptr)
		return -1;
	if (!FileExists(path)) {
		// Not listed among the database's files, so nothing is ever written in its place.
		if (EntryExists(path)) {
			fLoadError = true;
			DebugOutput("Database file ", path,
				" is no file that can be read; it is left alone.\n");
		}
		return -1;
	}

	if ((fFlags & kDBRecordPerFile) != 0) {
		DBRecord* record = new DBRecord;
		// The file is registered before parsing because ParseRecord gets no reader here, and
		// fFileIndex is its way to the path. The file stays listed, and the result is 0, even when
		// the record is discarded.
		record->fFileIndex = AddFile(path);
		if (ParseRecord(record, nullptr) == kParseKeep) {
			if (record->fTags == nullptr)
				record->fTags = new AttributeList;
			AddRecord(record);
		} else {
			_DiscardRecord(record);
		}
		return 0;
	}

	(void)PlatRemoveStaleReplacements(PlatToSystemPath(path).c_str());
	// Listed before it is read, so that an unreadable file has an entry to carry the damaged mark
	// that _SaveFolder checks.
	int32 fileIndex = AddFile(path);
	RecordFile reader(path, false);
	if (reader.GetError() != 0) {
		_MarkFileDamaged(fileIndex);
		DebugOutput("Database file ", path, " could not be read; it will not be saved over.\n");
		_KeepDamagedFile(path);
		return -1;
	}
	if (reader.IsDamaged())
		_MarkFileDamaged(fileIndex);
	std::string fileGroup = FileGroupOf(path);
	// Tags of the latest COMMON line. They apply to the records after it until another COMMON line
	// replaces them as a whole.
	AttributeList* common = nullptr;
	while (!reader.AtEnd()) {
		const char* current = reader.GetCurrent();
		const char* end = reader.GetRecordEnd();
		if (current == end || *current == '#') {
			if (reader.NextRecord() != 0)
				break;
			continue;
		}
		// The length test keeps the comparison from running past the end of a short record.
		if ((size_t)(end - current) >= kCommonPrefixLength
			&& strncmp(current, kCommonPrefix, kCommonPrefixLength) == 0) {
			delete common;
			common = new AttributeList(std::string(current + kCommonPrefixLength, end).c_str());
			if (reader.NextRecord() != 0)
				break;
			continue;
		}

		DBRecord* record = new DBRecord;
		if ((fFlags & kDBGroupByFile) != 0)
			StrCopy(record->fGroupPath, fileGroup.c_str());
		RecordFile line(&reader, false);
		int32 result = ParseRecord(record, &line);
		if (result == kParseKeep && !_KeepsEveryField(record, current, end))
			_MarkFileDamaged(fileIndex);
		if (result != kParseKeep) {
			_DiscardRecord(record);
			if (result == kParseFailed)
				_MarkFileDamaged(fileIndex);
			if (result == kParseStop) {
				_MarkFileDamaged(fileIndex);
				break;
			}
		} else {
			if (common != nullptr && common->CountItems() > 0) {
				if (record->fTags == nullptr)
					record->fTags = new AttributeList;
				for (int32 i = 0; i < common->CountItems(); i++) {
					// A record's own value wins: with a common group of Jazz, a record tagged
					// Blues stays Blues and one without a group gets Jazz. The merged tags become
					// the record's own, and the base WriteRecord writes them with it.
					const AttributeItem* item = common->ItemAt(i);
					if (!record->fTags->Has(item->Key()))
						record->fTags->Set(item->Key(), item->Value());
				}
			}
			// Must come before UpdateGroupPath, which takes the file's name through this index,
			// and AddRecord comes last because views and listeners may look at the finished
			// record.
			record->fFileIndex = fileIndex;
			UpdateGroupPath(record);
			AddRecord(record);
		}
		if (reader.NextRecord() != 0)
			break;
	}
	delete common;
	if (_IsFileDamaged(fileIndex))
		_KeepDamagedFile(path);
	return 0;
}

// A field the reader dropped, or a value it read as another, is gone from the record: written
// back, the record lacks a field of the line it was read from, and saving the file would lose
// it. What the writer adds (defaults, counts) or writes in another form (quotes, order, the
// typed keys' '_') loses nothing.
bool Database::_KeepsEveryField(DBRecord* record, const char* line, const char* end)
{
	// The writer adds a list's items one by one, each after a search of the record: a line
	// longer than any the program writes is taken as read rather than written again.
	if (end - line > kCheckedLineLength)
		return true;
	// Writing takes the typed keys out of the tags, as a save does; the record stays as read.
	std::unique_ptr<AttributeList> tags(
		record->fTags != nullptr ? new AttributeList(*record->fTags) : nullptr);
	// The trial write must leave no trace in the database, so the header bit is remembered here
	// and put back alone, the other flags staying as they are.
	uint32 headerWritten = fFlags & kDBHeaderWritten;
	SetFlag(kDBHeaderWritten, true);
	RecordFile writer;
	WriteRecord(record, &writer);
	fFlags = (fFlags & ~kDBHeaderWritten) | headerWritten;
	// The copy made before the write replaces the tags that writing may have stripped.
	if (tags != nullptr) {
		delete record->fTags;
		record->fTags = tags.release();
	}
	const char* written = writer.Text();
	std::vector<std::pair<std::string, std::string>> kept =
		LineFields(written, written + writer.TextLength());
	std::sort(kept.begin(), kept.end());
	// Each field of the line must be among the written ones with the same key and value: a line
	// with x=1 fails if the record writes x=2, unless RewritesField excuses the key. Order does
	// not matter, and a field repeated on the line needs to be written only once.
	for (const auto& field : LineFields(line, end)) {
		if (!std::binary_search(kept.begin(), kept.end(), field)
			&& !RewritesField(field.first.c_str()))
			return false;
	}
	return true;
}

// The damaged file stays as it is, never saved over; a copy of it is kept beside it, and the
// user hears of both at the start.
void Database::_KeepDamagedFile(const char* path) const
{
	// Receives the path of the copy. It is emptied when copying fails, so the note to the user
	// then names no copy.
	std::string kept;
	if (PKeepDamagedFile(path, false, &kept) == P_OK)
		DebugOutput("A copy of the damaged database file is kept at ", kept.c_str(), ".\n");
	else
		kept.clear();
	PNoteDamagedFile(path, kept.c_str());
}

// #pragma mark - Saving

status_t Database::Save()
{
	// The same test as in Load, so a database is written in the layout it was read from.
	if ((fFlags & (kDBFolder | kDBRecordPerFile)) != 0)
		return _SaveFolder();
	return _SaveSingleFile();
}

status_t Database::_SaveSingleFile()
{
	// The file count is zero when the file did not exist at load; only a file that was read has an
	// entry at index 0.
	if (fBaseDamaged || (CountFiles() > 0 && _IsFileDamaged(0))) {
		DebugOutput("Database file ", fPath, " was not saved: it could not be read whole.\n");
		return -1;
	}
	RecordFile writer(fPath, true, false);
	WriteHeader(&writer);
	for (int32 i = 0; i < CountRecords(); i++) {
		DBRecord* record = RecordAt(i);
		// Built-in records are never written to the file, in either save layout.
		if (record->fBuiltIn)
			continue;
		WriteRecord(record, &writer);
		(void)writer.EndRecord();
	}
	if (writer.WriteFile() != 0) {
		DebugOutput("Database file ", fPath, " could not be written.\n");
		return -1;
	}
	return 0;
}

status_t Database::_SaveFolder()
{
	status_t result = 0;
	// Rewrites just the files marked dirty. A damaged or unwritable one makes the result -1 but
	// does not keep the others from being saved.
	for (int32 file = 0; file < CountFiles(); file++) {
		if (!IsFileDirty(file))
			continue;
		if (_IsFileDamaged(file)) {
			DebugOutput("Database file ", FileAt(file),
				" was not saved: it could not be read whole.\n");
			result = -1;
			continue;
		}
		RecordFile writer(FileAt(file), true, (fFlags & kDBScrambled) != 0);
		// The bit describes the file being written, so it starts clear for each one.
		SetFlag(kDBHeaderWritten, false);
		WriteHeader(&writer);
		for (int32 i = 0; i < CountRecords(); i++) {
			DBRecord* record = RecordAt(i);
			// Each file is rebuilt from the records that carry its index, in list order; a record
			// with index -1 belongs to no file and is not written here.
			if (record->fFileIndex != file || record->fBuiltIn)
				continue;
			WriteRecord(record, &writer);
			(void)writer.EndRecord();
		}
		if (writer.WriteFile() != 0) {
			DebugOutput("Database file ", FileAt(file), " could not be written.\n");
			result = -1;
		}
	}
	return result;
}

// #pragma mark - Record operations of the subclasses

int32 Database::ParseRecord(DBRecord* record, RecordFile* reader)
{
	// Without a reader there is no line to parse, so the record is kept as it is; LoadFile then
	// gives it an empty tag list.
	if (record == nullptr || reader == nullptr)
		return kParseKeep;
	delete record->fTags;
	record->fTags = new AttributeList(CurrentLine(reader).c_str());
	return kParseKeep;
}

void Database::WriteRecord(DBRecord* record, RecordFile* writer)
{
	if (record == nullptr || writer == nullptr || record->fTags == nullptr)
		return;
	// A first guess: 10 tags give 5,376 bytes.
	size_t capacity = (size_t)record->fTags->CountItems() * 128 + 4096;
	for (;;) {
		std::vector<char> buffer(capacity);
		// Zero means that everything fitted. Otherwise the returned size is added to the capacity
		// and the whole list is formatted again, so no partly written record reaches the writer.
		int32 needed = record->fTags->Format(buffer.data(), (int32)capacity);
		if (needed == 0) {
			(void)writer->AppendRaw(buffer.data());
			return;
		}
		// Long values: grow rather than drop the tags that did not fit.
		capacity = (size_t)needed + capacity;
	}
}

// The base writer promises to give back every field unchanged. A subclass whose writer alters the
// values of certain keys answers true for them, or _KeepsEveryField would count their files as
// damaged.
bool Database::RewritesField(const char*) const
{
	return false;
}

void Database::WriteHeader(RecordFile* writer)
{
	if (writer != nullptr)
		(void)writer->AddComment(kHeaderComment);
}

// The base class creates no payloads. A subclass that does must free them here; Close and
// _DiscardRecord both rely on it.
void Database::DeletePayload(DBRecord* record)
{
	(void)record;
}

void Database::GetRecordName(const DBRecord* record, char* out, size_t outSize) const
{
	if (out == nullptr || outSize == 0)
		return;
	StrCopy(out, record != nullptr ? record->fName : "", outSize);
}

void Database::RemoveTypedKeys(AttributeList* tags)
{
	(void)tags;
}

void Database::StoreTypedKeys(DBRecord* record)
{
	(void)record;
}

// #pragma mark - Records

void Database::AddRecord(DBRecord* record)
{
	// The database owns the record from here on and deletes it in Close or in the destructor.
	if (record == nullptr)
		return;
	fRecords.AddItem(record);
	// Serials follow the order of adding and are not given out again after a removal.
	record->fSerial = fNextSerial++;
	// Sets the flag of the whole database but not the dirty mark of the record's file, because
	// loading passes through here too.
	SetModified(true);
	fGroupsDirty = true;
	_AddTagNames(record->fTags);
	if (fNotify) {
		RefreshViews();
		NotifyListeners();
	}
}

void Database::RemoveRecord(DBRecord* record)
{
	if (record == nullptr || !fRecords.HasItem(record))
		return;
	// The record is only taken out of the list, neither it nor its payload is deleted, so the
	// caller owns both afterwards. Unlike AddRecord, this calls the listeners even while notifying
	// is off and leaves the views alone.
	SetRecordFileDirty(record, true);
	fRecords.RemoveItem(record);
	fGroupsDirty = true;
	NotifyListeners();
}

void Database::RecordChanged(DBRecord* record)
{
	SetRecordFileDirty(record, true);
	fGroupsDirty = true;
	if (fNotify) {
		RefreshViews();
		NotifyListeners();
	}
}

// Ignores case; of several records with one name, the first in list order is returned.
DBRecord* Database::FindRecordByName(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (int32 i = 0; i < CountRecords(); i++) {
		DBRecord* record = RecordAt(i);
		if (CompareNoCase(record->fName, name) == 0)
			return record;
	}
	return nullptr;
}

// A null payload finds the first record that has none.
DBRecord* Database::FindRecordByPayload(const void* payload) const
{
	for (int32 i = 0; i < CountRecords(); i++) {
		DBRecord* record = RecordAt(i);
		if (record->fPayload == payload)
			return record;
	}
	return nullptr;
}

int32 Database::Query(int32 count, const FilterCondition* conditions, PList* out) const
{
	int32 matches = 0;
	// Stands in for records without tags, so that they go through the filter like the rest.
	AttributeList empty;
	for (int32 i = 0; i < CountRecords(); i++) {
		DBRecord* record = RecordAt(i);
		const AttributeList* tags = record->fTags != nullptr ? record->fTags : &empty;
		// The payloads are collected, not the records, and the matches are counted even when out
		// is null.
		if (tags->EvaluateFilter(count, conditions, -1) != 0) {
			if (out != nullptr)
				out->AddItem(record->fPayload);
			matches++;
		}
	}
	return matches;
}

// #pragma mark - Files

int32 Database::AddFile(const char* path)
{
	// The three lists run in parallel and share one index. Records hold that index in fFileIndex,
	// so single entries must not be removed. Adding the same path twice makes two entries.
	fFiles.AddItem(strdup(path != nullptr ? path : ""));
	fFileDirty.AddItem(FlagItem(false));
	fFileDamaged.AddItem(FlagItem(false));
	return fFiles.CountItems() - 1;
}

bool Database::IsFileDirty(int32 index) const
{
	return fFileDirty.ItemAt(index) != nullptr;
}

void Database::_SetFileFlag(PList* list, int32 index, bool on)
{
	// Records without a file carry -1 and come through here too, so an index out of range is
	// ignored.
	if (index < 0 || index >= list->CountItems())
		return;
	list->Items()[index] = FlagItem(on);
}

void Database::SetRecordFileDirty(DBRecord* record, bool dirty)
{
	if (record != nullptr)
		_SetFileFlag(&fFileDirty, record->fFileIndex, dirty);
	SetModified(dirty);
}

// Clears the mark of one file and leaves the modified flag of the database as it is, which
// SetRecordFileDirty would change.
void Database::ClearFileDirty(int32 index)
{
	_SetFileFlag(&fFileDirty, index, false);
}

int32 Database::FileIndexOf(const char* path) const
{
	if (path == nullptr)
		return -1;
	// Whole paths are tried against all files first, so an exact match wins over an earlier file
	// that merely ends in the same text.
	for (int32 i = 0; i < CountFiles(); i++) {
		if (CompareNoCase(FileAt(i), path) == 0)
			return i;
	}
	size_t length = strlen(path);
	for (int32 i = 0; i < CountFiles(); i++) {
		const char* file = FileAt(i);
		size_t fileLength = strlen(file);
		// Lets a bare name find its file: "chords.txt" matches "db/chords.txt". The match is plain
		// text and need not start at a separator.
		if (fileLength >= length && CompareNoCase(file + fileLength - length, path) == 0)
			return i;
	}
	return -1;
}

void Database::_MarkFileDamaged(int32 index)
{
	fLoadError = true;
	_SetFileFlag(&fFileDamaged, index, true);
}

bool Database::_IsFileDamaged(int32 index) const
{
	return fFileDamaged.ItemAt(index) != nullptr;
}

void Database::_ClearFiles()
{
	// Only the paths are allocated; the entries of the two flag lists are plain values.
	for (int32 i = 0; i < fFiles.CountItems(); i++)
		free(fFiles.ItemAt(i));
	fFiles.MakeEmpty();
	fFileDirty.MakeEmpty();
	fFileDamaged.MakeEmpty();
}

// #pragma mark - Groups

const char* Database::GetTopGroup(const DBRecord* record)
{
	// For "Jazz/Minor" the result is "Jazz". It lies in fScratch, so the caller must copy it
	// before the next call overwrites it.
	if (record == nullptr)
		return "Group";
	StrCopy(fScratch, record->fGroupPath);
	char* slash = strchr(fScratch, '/');
	if (slash != nullptr)
		*slash = '\0';
	return fScratch;
}

void Database::_ClearGroupNames()
{
	for (int32 i = 0; i < fGroupNames.CountItems(); i++)
		free(fGroupNames.ItemAt(i));
	fGroupNames.MakeEmpty();
}

void Database::RebuildGroupList()
{
	if (!fGroupsDirty)
		return;
	_ClearGroupNames();
	for (int32 i = 0; i < CountRecords(); i++) {
		const char* top = GetTopGroup(RecordAt(i));
		bool known = false;
		// Searches from the newest name back, so consecutive records of one group match at once.
		// Case counts here: "jazz" and "Jazz" are two groups.
		for (int32 j = fGroupNames.CountItems() - 1; j >= 0 && !known; j--)
			known = strcmp((const char*)fGroupNames.ItemAt(j), top) == 0;
		if (!known)
			fGroupNames.AddItem(strdup(top));
	}
	fGroupsDirty = false;
}

int32 Database::GetGroupCount()
{
	RebuildGroupList();
	return fGroupNames.CountItems();
}

// The indexes -2 and -1 stand for the two fixed entries; real groups start at 0 in order of first
// appearance. The returned name is freed when the list is next rebuilt, which follows a change to
// the records.
const char* Database::GetGroupName(int32 index)
{
	if (index == -2)
		return "Any Group";
	if (index == -1)
		return "No Group";
	RebuildGroupList();
	return (const char*)fGroupNames.ItemAt(index);
}

namespace {

bool InGroup(const DBRecord* record, const char* group, bool includeSubgroups)
{
	if (group == nullptr)
		return true;
	if (strcmp(record->fGroupPath, group) == 0)
		return true;
	if (!includeSubgroups)
		return false;
	size_t length = strlen(group);
	// The separator test keeps similar names apart: "Jazz" takes in "Jazz/Minor" but not "Jazzy".
	return strncmp(record->fGroupPath, group, length) == 0 && record->fGroupPath[length] == '/';
}

}  // namespace

int32 Database::CountRecordsInGroup(const char* group, bool includeSubgroups) const
{
	int32 count = 0;
	for (int32 i = 0; i < CountRecords(); i++) {
		if (InGroup(RecordAt(i), group, includeSubgroups))
			count++;
	}
	return count;
}

DBRecord* Database::RecordInGroup(int32 index, const char* group, bool includeSubgroups) const
{
	if (index < 0)
		return nullptr;
	for (int32 i = 0; i < CountRecords(); i++) {
		DBRecord* record = RecordAt(i);
		// The index is counted down only for records of the group, as the second test runs only
		// when the first holds: with index 1 the first match lowers it to 0 and the second is
		// returned.
		if (InGroup(record, group, includeSubgroups) && index-- == 0)
			return record;
	}
	return nullptr;
}

DBRecord* Database::AddPayloadRecord(const char* name, void* payload, const char* group)
{
	DBRecord* record = new DBRecord;
	StrCopy(record->fName, name);
	record->fPayload = payload;
	record->fTags = new AttributeList();
	if (group != nullptr)
		record->fTags->Set("group", group);
	// Assigned to the first file when there is one, otherwise to none.
	record->fFileIndex = CountFiles() > 0 ? 0 : -1;
	// The path must be ready before AddRecord, whose views and listeners may already ask for the
	// group.
	UpdateGroupPath(record);
	AddRecord(record);
	return record;
}

void Database::UpdateGroupPath(DBRecord* record)
{
	if (record == nullptr)
		return;
	std::string path;
	// A record of "db/Jazz.txt" with the group tag "Minor" gets "Jazz/Minor", or just "Jazz"
	// without the tag. When the database does not group by file, the tag alone is the path.
	if ((fFlags & kDBGroupByFile) != 0) {
		const char* file = FileAt(record->fFileIndex);
		if (file != nullptr)
			path = FileGroupOf(file);
	}
	if (record->fTags == nullptr)
		record->fTags = new AttributeList;
	const char* group = record->fTags->GetValue("group");
	if (group != nullptr && group[0] != '\0') {
		if (!path.empty())
			path += '/';
		path += group;
	}
	StrCopy(record->fGroupPath, path.c_str());
}

void Database::RenameGroup(const char* oldPath, const char* newName)
{
	if (oldPath == nullptr || newName == nullptr)
		return;
	std::string newPath(oldPath);
	// Only the last part changes: "Jazz/Minor" renamed to "Blue" becomes "Jazz/Blue".
	size_t slash = newPath.rfind('/');
	if (slash != std::string::npos)
		newPath.replace(slash + 1, std::string::npos, newName);
	else
		newPath = newName;

	// The old path is compared against records whose paths change as we go.
	std::string old(oldPath);
	bool changed = false;
	for (int32 i = 0; i < CountRecords(); i++) {
		DBRecord* record = RecordAt(i);
		// Compares whole paths, so records in subgroups of the renamed group keep their old path.
		if (old != record->fGroupPath)
			continue;
		// With file groups the path starts with the file's name, which the "group" tag does
		// not hold; the file part itself cannot be renamed through the tag.
		std::string tagValue = newPath;
		if ((fFlags & kDBGroupByFile) != 0 && FileAt(record->fFileIndex) != nullptr) {
			// For a file group "Jazz" the new path "Jazz/Blue" leaves "Blue" for the tag. Renaming
			// "Jazz" itself gives a path without that prefix, and the record is skipped.
			std::string prefix = FileGroupOf(FileAt(record->fFileIndex)) + "/";
			if (newPath.compare(0, prefix.size(), prefix) != 0)
				continue;
			tagValue = newPath.substr(prefix.size());
		}
		if (record->fTags == nullptr)
			record->fTags = new AttributeList;
		if (record->fTags->Replace("group", "group", tagValue.c_str()) != 0) {
			UpdateGroupPath(record);
			SetRecordFileDirty(record, true);
			changed = true;
		}
	}
	// Views and listeners hear of the rename once, after the last record, and only if a tag was
	// replaced.
	if (changed) {
		fGroupsDirty = true;
		RefreshViews();
		NotifyListeners();
	}
}

// #pragma mark - Tag names

void Database::AddTagName(const char* name)
{
	// Each name is listed once, as the database's own copy, which _ClearTagNames frees.
	if (name == nullptr || fTagNames.HasString(name))
		return;
	fTagNames.AddItem(strdup(name));
}

void Database::_AddTagNames(const AttributeList* tags)
{
	if (tags == nullptr)
		return;
	for (int32 i = 0; i < tags->CountItems(); i++) {
		const char* key = tags->ItemAt(i)->Key();
		// Typed keys, which begin with '_', are kept out of the list of names.
		if (key[0] != '_' && key[0] != '\0')
			AddTagName(key);
	}
}

void Database::_SortTagNames()
{
	// Runs at the end of Load; names that come with records added later are appended after the
	// sorted ones.
	fTagNames.SortItems(CompareTexts);
}

void Database::_ClearTagNames()
{
	for (int32 i = 0; i < fTagNames.CountItems(); i++)
		free(fTagNames.ItemAt(i));
	fTagNames.MakeEmpty();
}

// #pragma mark - Listeners and views

void Database::AddListener(void* owner, DatabaseListener callback)
{
	if (callback == nullptr)
		return;
	// The same owner may be added more than once and is then called once for each entry.
	fListeners.AddItem(new Listener{owner, callback});
}

void Database::RemoveListener(void* owner)
{
	for (int32 i = 0; i < fListeners.CountItems(); i++) {
		Listener* listener = (Listener*)fListeners.ItemAt(i);
		// Removes the owner's first entry only, so each AddListener needs its own RemoveListener.
		if (listener->fOwner == owner) {
			fListeners.RemoveItemAt(i);
			delete listener;
			return;
		}
	}
}

void Database::NotifyListeners()
{
	for (int32 i = 0; i < fListeners.CountItems(); i++) {
		Listener* listener = (Listener*)fListeners.ItemAt(i);
		listener->fCallback(this, listener->fOwner);
	}
}

// Views are not owned: a view must be removed before it is destroyed, or RefreshViews would call
// into a dead object. Adding one twice has no effect.
void Database::AddView(DatabaseBrowserView* view)
{
	if (view != nullptr && !fViews.HasItem(view))
		fViews.AddItem(view);
}

void Database::RemoveView(DatabaseBrowserView* view)
{
	fViews.RemoveItem(view);
}

void Database::RefreshViews()
{
	for (int32 i = 0; i < fViews.CountItems(); i++)
		((DatabaseBrowserView*)fViews.ItemAt(i))->RefillRecords(this);
}
