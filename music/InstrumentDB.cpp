// The instrument database: the record format of the "*.mvINST" files, the plug-in lines and
// the finders of default, General MIDI, percussion and SoundFont instruments.
#include "InstrumentDB.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/Instrument.h"
#include "music/RecordFile.h"
#include "music/SoundSourceServices.h"
#include "music/WholeFile.h"

InstrumentDB* gInstrumentDB = nullptr;

namespace {

constexpr uint32 kInstrumentDBFlags = 0x7B;
const char* const kPattern = "*.mvINST";
const char* const kExtension = ".mvINST";
// Both names serve twice: with the extension as the files Load reads, and bare as the groups the
// finders search. Changing one without the file and group of that name sends the finders to their
// fallbacks.
const char* const kGeneralMIDI = "GeneralMIDI";
const char* const kGeneralMIDIPercussion = "GeneralMIDIPercussion";
// A SoundFont group that holds a whole General MIDI set has at least this many presets.
constexpr int32 kFullSoundFontSize = 127;

// Keys the Instrument keeps itself, in the order they are taken out of a record's tags.
const char* const kTypedKeys[] = {
	"name",
	"kind",
	"_program",
	"category",
	"function",
	"_chord",
	"_lowestnote",
	"_highestnote",
	"_polyphony",
	"_bending",
	"_wave",
	"_envlength",
	"_file",
	"_chunk",
	"_chunkchn",
	"_bank",
	"_midibankmsb",
	"_midibanklsb",
	"_note",
};

// The folder part of a path: everything before its file-name part, without the separator;
// empty when the path has no folder.
std::string FolderOf(const char* path)
{
	// For "/fonts/a.sf2" the leaf starts at "a", and stopping one character before it drops the
	// separator and leaves "/fonts".
	const char* leaf = GetFileNamePartOrNull(path);
	if (leaf == nullptr || leaf == path)
		return std::string();
	return std::string(path, leaf - 1);
}

// Adds the separator only when it is missing, so that callers can append a file name directly:
// "inst" and "inst/" both give "inst/".
std::string FolderWithSeparator(const char* folder)
{
	std::string path(folder != nullptr ? folder : "");
	if (path.empty() || path.back() != '/')
		path += '/';
	return path;
}

// The first component of a group path.
std::string TopComponent(const char* groupPath)
{
	const char* slash = strchr(groupPath, '/');
	return slash != nullptr ? std::string(groupPath, slash) : std::string(groupPath);
}

// A failed read returns the fallback itself, whatever GetInt may have left in value, so a missing
// key and an unreadable number are treated alike.
int32 ReadInt(RecordFile* reader, const char* key, int32 fallback)
{
	int32 value = fallback;
	if (reader->GetInt(key, &value) != P_OK)
		return fallback;
	return value;
}

// The length test comes first because the subtraction would otherwise point before the start of a
// text shorter than the suffix.
bool EndsWithNoCase(const char* text, const char* suffix)
{
	size_t length = strlen(text);
	size_t suffixLength = strlen(suffix);
	return length >= suffixLength && CompareNoCase(text + length - suffixLength, suffix) == 0;
}

}  // namespace

// One "vstiplugin" line from an instrument file. The file name is the search key, the path is kept
// as read, and the entry owns its copy of the line so that WriteRecord can put it back into a
// saved file.
struct InstrumentDB::PluginEntry {
	char fFileName[kPluginFileNameSize];
	char fPath[kPluginPathSize];
	std::unique_ptr<RecordFile> fLine;
};

InstrumentDB::InstrumentDB(const char* folder) : Database(folder, kPattern, kInstrumentDBFlags)
{
	// Loading starts in this body and not in the base constructor, because virtual calls made
	// while Database is being constructed would not reach the overrides of this class.
	InitAndLoad();
}

InstrumentDB::~InstrumentDB()
{
	// Closing here, before the base destructor, happens while virtual calls still reach this
	// class, DeletePayload among them.
	Close();
	// The list holds untyped pointers, so each entry needs the cast for its destructor to run and
	// free the stored line.
	for (int32 i = 0; i < fPlugins.CountItems(); i++)
		delete (PluginEntry*)fPlugins.ItemAt(i);
	fPlugins.MakeEmpty();
}

void InstrumentDB::Load()
{
	AddTagName("name");
	std::string folder = FolderWithSeparator(GetFolder());
	(void)LoadFile((folder + kGeneralMIDI + kExtension).c_str());
	(void)LoadFile((folder + kGeneralMIDIPercussion + kExtension).c_str());
}

// #pragma mark - Record format

int32 InstrumentDB::ParseRecord(DBRecord* record, RecordFile* reader)
{
	// Handles two sorts of line. A plug-in line goes into fPlugins and yields no record; any other
	// line becomes an Instrument owned by the record. The instrument is attached to the record
	// only at the end, so each early return after its creation has to delete it first.
	if (reader == nullptr)
		return kParseDrop;
	// Cleared as well as deleted, because the early return for a plug-in line leaves the record
	// without new tags.
	delete record->fTags;
	record->fTags = nullptr;

	char path[kPluginPathSize];
	if (reader->GetString("vstiplugin", path) == P_OK) {
		const char* fileName = GetFileNamePart(path);
		// The first line for a plug-in wins. Names are compared without regard to case, so
		// "Synth.dll" and "synth.DLL" share one entry and the later line is ignored.
		if (_FindPlugin(fileName) == nullptr) {
			PluginEntry* entry = new PluginEntry();
			StrCopy(entry->fFileName, fileName);
			StrCopy(entry->fPath, path);
			entry->fLine.reset(new RecordFile(reader, true));
			fPlugins.AddItem(entry);
		}
		return kParseDrop;
	}

	// Has to run before the category and function corrections below, which write through
	// record->fTags.
	Database::ParseRecord(record, reader);
	Instrument* instrument = new Instrument();
	if (reader->GetString("name", instrument->fName) != P_OK) {
		delete instrument;
		return kParseStop;
	}

	char kind[32];
	bool hasChunk = false;
	// An unknown or missing kind leaves the constructor's MIDI kind in place. "VSTICHUNK" is the
	// plug-in kind plus a stored state, so it sets the same kind as "VSTI" and only adds the flag.
	if (reader->GetString("kind", kind) == P_OK) {
		if (strcmp(kind, "VSTI") == 0)
			instrument->fKind = kInstrumentKindVST;
		else if (strcmp(kind, "VSTICHUNK") == 0) {
			instrument->fKind = kInstrumentKindVST;
			hasChunk = true;
		} else if (strcmp(kind, "SF2") == 0)
			instrument->fKind = kInstrumentKindSoundFont;
	}

	// The buffer is shared with the plug-in test above, so hasFile, not the contents of path,
	// tells whether a value was read.
	bool hasFile = reader->GetString("_file", path) == P_OK;
	if (instrument->fKind == kInstrumentKindVST) {
		// Without "_file" the file's group, the plug-in's file name, stands for it.
		std::string value = hasFile ? std::string(path) : TopComponent(record->fGroupPath);
		StrCopy(instrument->fFileName, GetFileNamePart(value.c_str()));
		PluginHostService* host = GetPluginHostService();
		// The host is asked with the full value while fFileName keeps only the last part. Without
		// a host, or when the file names an unlisted plug-in, the instrument is still kept.
		instrument->fSourceIndex = host != nullptr ? host->FindPlugin(value.c_str()) : -1;
	} else if (instrument->fKind == kInstrumentKindSoundFont) {
		std::string folder;
		if (hasFile) {
			folder = FolderOf(path);
			// A bare file name lies beside the instrument file being read.
			if (GetFileNamePartOrNull(path) == nullptr && CountFiles() > 0)
				folder = FolderOf(FileAt(CountFiles() - 1));
		}
		// A SoundFont instrument is of no use without its folder, so it is dropped here, unlike a
		// plug-in instrument. "/fonts/a.sf2" gives folder "/fonts" and file name "a.sf2"; a bare
		// "a.sf2" read from "/inst/x.mvINST" gives "/inst".
		if (!hasFile || folder.empty()) {
			delete instrument;
			return kParseDrop;
		}
		StrCopy(instrument->fFileName, GetFileNamePart(path));
		SoundFontService* soundFonts = GetSoundFontService();
		instrument->fSourceIndex =
			soundFonts != nullptr ? soundFonts->AddPath(folder.c_str(), false) : -1;
	}

	instrument->fChunkChannel = 1;
	if (hasChunk) {
		(void)reader->GetString("_chunk", instrument->fChunkFile);
		instrument->fChunkChannel = ReadInt(reader, "_chunkchn", 1);
	}
	// A record without this key gets program 0, not the -1 that a newly constructed instrument
	// holds.
	instrument->fProgram = ReadInt(reader, "_program", 0);
	instrument->fNote = ReadInt(reader, "_note", -1);
	int32 value = 0;
	if (reader->GetInt("_midibanklsb", &value) == P_OK) {
		instrument->fBankLSB = value;
		instrument->fBankSelect = true;
	}
	if (reader->GetInt("_midibankmsb", &value) == P_OK) {
		instrument->fBankMSB = value;
		instrument->fBankSelect = true;
	}
	// Read last, so "_bank" overrides "_midibankmsb" when both are present. It leaves fBankSelect
	// alone: only the two MIDI bank keys turn bank selection on, and that flag decides whether a
	// plug-in's banks are written again.
	if (reader->GetInt("_bank", &value) == P_OK)
		instrument->fBankMSB = value;

	// A category of "-1" means none. The tag is emptied together with the field so that the two
	// agree.
	if (reader->GetString("category", instrument->fCategory) == P_OK
		&& strcmp(instrument->fCategory, "-1") == 0) {
		instrument->fCategory[0] = '\0';
		record->fTags->Set("category", "");
	}
	int32 functions = ReadInt(reader, "function", -1);
	// A missing or negative function becomes 0, no role at all, in the field and the tag alike.
	if (functions < 0) {
		instrument->fFunctions = 0;
		record->fTags->Set("function", "0");
	} else
		instrument->fFunctions = functions;
	instrument->fChordType = ReadInt(reader, "chord", 0);

	// From here the record owns the instrument, and DeletePayload is what frees it. The back
	// pointer has to be kept in step with the record.
	instrument->fRecord = record;
	record->fPayload = instrument;
	StrCopy(record->fName, instrument->fName);
	return kParseKeep;
}

void InstrumentDB::_WriteFileValue(const Instrument* instrument, RecordFile* writer) const
{
	// Shared by WriteRecord and StoreTypedKeys, so that a saved line and the tags give the same
	// "_file". Other kinds add nothing.
	if (instrument->fKind == kInstrumentKindVST) {
		PluginHostService* host = GetPluginHostService();
		const char* pluginPath =
			host != nullptr ? host->PluginPathAt(instrument->fSourceIndex) : nullptr;
		// A plug-in the host does not list keeps its bare file name, which reads back.
		writer->AddString("_file", pluginPath != nullptr ? pluginPath : instrument->fFileName);
	} else if (instrument->fKind == kInstrumentKindSoundFont) {
		char path[kPluginPathSize];
		_SoundFontPath(instrument, path, sizeof(path));
		writer->AddString("_file", path);
	}
}

void InstrumentDB::WriteRecord(DBRecord* record, RecordFile* writer)
{
	const Instrument* instrument = (const Instrument*)record->fPayload;
	if (instrument != nullptr) {
		bool isPlugin = instrument->fKind == kInstrumentKindVST;
		// The plug-in's own line goes out once, ahead of the first plug-in instrument. The flag is
		// set even when no line is stored, so the search is not repeated for each further record.
		if (isPlugin && (fFlags & kDBHeaderWritten) == 0) {
			const PluginEntry* entry = _FindPlugin(instrument->fFileName);
			if (entry != nullptr && entry->fLine != nullptr) {
				// The stored text is copied as it stands, so keys of the line that this class does
				// not know survive a save.
				std::string line(entry->fLine->GetCurrent(), entry->fLine->GetRecordEnd());
				writer->AppendRaw(line.c_str());
				writer->EndRecord();
			}
			SetFlag(kDBHeaderWritten, true);
		}

		// A chunk file name counts only for plug-ins; it chooses "VSTICHUNK" over "VSTI", which is
		// what makes ParseRecord read "_chunk" and "_chunkchn" back.
		bool hasChunk = isPlugin && instrument->fChunkFile[0] != '\0';
		writer->AddString("name", instrument->fName);
		_WriteFileValue(instrument, writer);
		const char* kind = "MIDI";
		if (isPlugin)
			kind = hasChunk ? "VSTICHUNK" : "VSTI";
		else if (instrument->fKind == kInstrumentKindSoundFont)
			kind = "SF2";
		writer->AddString("kind", kind);
		if (hasChunk) {
			writer->AddString("_chunk", instrument->fChunkFile);
			writer->AddInt("_chunkchn", instrument->fChunkChannel);
		}
		writer->AddInt("_program", instrument->fProgram);
		writer->AddInt("_note", instrument->fNote);
		// A plug-in's banks are written only when bank selection is on, and reading either key
		// turns it on again. With MSB 1 and LSB 2 both keys are written; without the flag neither
		// is, and the fields read back as -1.
		if (isPlugin && instrument->fBankSelect) {
			writer->AddInt("_midibankmsb", instrument->fBankMSB);
			writer->AddInt("_midibanklsb", instrument->fBankLSB);
		} else if (instrument->fKind == kInstrumentKindSoundFont)
			writer->AddInt("_bank", instrument->fBankMSB);
		writer->AddString("category", instrument->fCategory);
		writer->AddInt("function", instrument->fFunctions);
		writer->AddInt("_chord", instrument->fChordType);
	}
	// The values have just been written from the instrument, so the tag copies are taken out
	// before the base class handles the record. This changes the record's own tags; StoreTypedKeys
	// can put the keys back. It also happens for a record without an instrument.
	RemoveTypedKeys(record->fTags);
	Database::WriteRecord(record, writer);
}

// The polyphony of older files is no longer kept, and bank numbers only where the kind uses
// them.
bool InstrumentDB::RewritesField(const char* key) const
{
	static const char* const kRewritten[] = {"polyphony", "midibankmsb", "midibanklsb", "bank"};
	for (const char* rewritten : kRewritten) {
		// The match is exact, and the names are listed without a leading underscore.
		if (strcmp(key, rewritten) == 0)
			return true;
	}
	return false;
}

void InstrumentDB::WriteHeader(RecordFile* writer)
{
	writer->AddComment("Instrument Database");
	writer->AddComment("format: _name=<name>; kind=<MIDI|VSTI|SF2>; _program=<prg>; "
					   "category=<cat>; function=<fn>;");
}

void InstrumentDB::DeletePayload(DBRecord* record)
{
	// The cast is needed for the Instrument destructor to run, which also unloads any sound
	// source. Resetting the pointer makes a second call harmless.
	delete (Instrument*)record->fPayload;
	record->fPayload = nullptr;
}

void InstrumentDB::RemoveTypedKeys(AttributeList* tags)
{
	if (tags == nullptr)
		return;
	for (const char* key : kTypedKeys)
		tags->Remove(key);
}

// The counterpart of RemoveTypedKeys: fills the tags from the instrument's current fields,
// creating the list when there is none. Its conditions mirror those in WriteRecord, so a key added
// to one belongs in the other and in kTypedKeys.
void InstrumentDB::StoreTypedKeys(DBRecord* record)
{
	const Instrument* instrument =
		record != nullptr ? (const Instrument*)record->fPayload : nullptr;
	if (instrument == nullptr)
		return;
	if (record->fTags == nullptr)
		record->fTags = new AttributeList();

	// The same keys and values as a written record, as texts.
	RecordFile line;
	// The value goes through a scratch line so that the choice between full path and bare name
	// stays in _WriteFileValue. A MIDI instrument adds no "_file", and hasFileValue is then false.
	_WriteFileValue(instrument, &line);
	char file[kPluginPathSize];
	bool hasFileValue = line.GetString("_file", file) == P_OK;

	AttributeList* tags = record->fTags;
	bool isPlugin = instrument->fKind == kInstrumentKindVST;
	bool hasChunk = isPlugin && instrument->fChunkFile[0] != '\0';
	tags->Set("name", instrument->fName);
	if (hasFileValue)
		tags->Set("_file", file);
	const char* kind = "MIDI";
	if (isPlugin)
		kind = hasChunk ? "VSTICHUNK" : "VSTI";
	else if (instrument->fKind == kInstrumentKindSoundFont)
		kind = "SF2";
	tags->Set("kind", kind);
	if (hasChunk) {
		tags->Set("_chunk", instrument->fChunkFile);
		tags->SetInt("_chunkchn", instrument->fChunkChannel);
	}
	tags->SetInt("_program", instrument->fProgram);
	tags->SetInt("_note", instrument->fNote);
	if (isPlugin && instrument->fBankSelect) {
		tags->SetInt("_midibankmsb", instrument->fBankMSB);
		tags->SetInt("_midibanklsb", instrument->fBankLSB);
	} else if (instrument->fKind == kInstrumentKindSoundFont)
		tags->SetInt("_bank", instrument->fBankMSB);
	tags->Set("category", instrument->fCategory);
	tags->SetInt("function", instrument->fFunctions);
	tags->SetInt("_chord", instrument->fChordType);
}

// #pragma mark - Finders

Instrument* InstrumentDB::_FirstOf(const char* group, const char* name) const
{
	// The scan has no count and ends at the first null record. Records without an instrument are
	// passed over, and a null name accepts the first one that has an instrument. Names must match
	// in case.
	for (int32 i = 0;; i++) {
		DBRecord* record = RecordInGroup(i, group, true);
		if (record == nullptr)
			return nullptr;
		if (record->fPayload != nullptr && (name == nullptr || strcmp(record->fName, name) == 0))
			return (Instrument*)record->fPayload;
	}
}

// The last resort of the finders. It is null for an empty database, so their callers still have to
// expect null.
Instrument* InstrumentDB::_FirstInstrument() const
{
	DBRecord* record = RecordAt(0);
	return record != nullptr ? (Instrument*)record->fPayload : nullptr;
}

Instrument* InstrumentDB::FindInstrument(const char* group, const char* name) const
{
	return _FirstOf(group, name);
}

// Null covers both an index past the group's end and a record that carries no instrument.
Instrument* InstrumentDB::GetInstrumentInGroup(const char* group, int32 index) const
{
	DBRecord* record = RecordInGroup(index, group, true);
	return record != nullptr ? (Instrument*)record->fPayload : nullptr;
}

// Tries four sources in order: "Piano" of one named group, the piano of a large SoundFont,
// "Acoustic Piano" of the General MIDI group, then the first record. Each step runs only when
// those before it found nothing.
Instrument* InstrumentDB::GetDefaultInstrument() const
{
	Instrument* instrument = _FirstOf("VIVerid.oz2", "Piano");
	if (instrument == nullptr)
		instrument = _SoundFontPiano();
	if (instrument == nullptr)
		instrument = _FirstOf(kGeneralMIDI, "Acoustic Piano");
	return instrument != nullptr ? instrument : _FirstInstrument();
}

Instrument* InstrumentDB::_SoundFontPiano() const
{
	// A General MIDI SoundFont sounds wherever the program plays; a MIDI port may be silent.
	for (int32 i = 0; i < CountRecords(); i++) {
		DBRecord* record = RecordAt(i);
		const Instrument* instrument =
			record != nullptr ? (const Instrument*)record->fPayload : nullptr;
		// Program 0 in bank 0 is the acoustic grand piano of General MIDI.
		if (instrument == nullptr || instrument->fKind != kInstrumentKindSoundFont
			|| instrument->fProgram != 0 || instrument->fBankMSB != 0)
			continue;
		// The group path is cut at its first slash in a copy, so that the size is asked of the
		// whole SoundFont: "Big.sf2/Piano" is counted as "Big.sf2". A group of 126 records fails
		// the test, one of 127 passes.
		char group[kGroupPathSize];
		StrCopy(group, record->fGroupPath, sizeof(group));
		if (char* slash = strchr(group, '/'))
			*slash = '\0';
		if (CountRecordsInGroup(group, true) >= kFullSoundFontSize)
			return (Instrument*)record->fPayload;
	}
	return nullptr;
}

void InstrumentDB::CopyDefaultInstrument(Instrument* destination) const
{
	const Instrument* instrument = GetDefaultInstrument();
	// Overwrites every field, the channel pointer included, so an owner with its own channel byte
	// has to set it again afterwards. With no instrument in the database the destination stays as
	// it was.
	if (destination != nullptr && instrument != nullptr)
		*destination = *instrument;
}

// An exact program match comes first, then "Acoustic Piano", then the first record, so an unknown
// program still gives an instrument as long as the first record has one.
Instrument* InstrumentDB::FindGMInstrument(int32 program) const
{
	for (int32 i = 0;; i++) {
		DBRecord* record = RecordInGroup(i, kGeneralMIDI, true);
		if (record == nullptr)
			break;
		Instrument* instrument = (Instrument*)record->fPayload;
		if (instrument != nullptr && instrument->fProgram == program)
			return instrument;
	}
	Instrument* instrument = _FirstOf(kGeneralMIDI, "Acoustic Piano");
	return instrument != nullptr ? instrument : _FirstInstrument();
}

// Percussion instruments are told apart by their note, not their program. An unmatched note falls
// back to "Side Stick".
Instrument* InstrumentDB::FindGMPercussion(int32 note) const
{
	for (int32 i = 0;; i++) {
		DBRecord* record = RecordInGroup(i, kGeneralMIDIPercussion, true);
		if (record == nullptr)
			break;
		Instrument* instrument = (Instrument*)record->fPayload;
		if (instrument != nullptr && instrument->fNote == note)
			return instrument;
	}
	Instrument* instrument = _FirstOf(kGeneralMIDIPercussion, "Side Stick");
	return instrument != nullptr ? instrument : _FirstInstrument();
}

Instrument* InstrumentDB::FindByProgram(int32 program, const char* group) const
{
	for (int32 i = 0;; i++) {
		DBRecord* record = RecordInGroup(i, group, true);
		if (record == nullptr)
			break;
		Instrument* instrument = (Instrument*)record->fPayload;
		if (instrument != nullptr && instrument->fProgram == program)
			return instrument;
	}
	// An unmatched program stays within the group if it can: its first instrument is taken before
	// the first of the whole database.
	Instrument* instrument = _FirstOf(group, nullptr);
	return instrument != nullptr ? instrument : _FirstInstrument();
}

Instrument* InstrumentDB::FindPercussionKit(const char* group) const
{
	for (int32 i = 0;; i++) {
		DBRecord* record = RecordInGroup(i, group, true);
		if (record == nullptr)
			break;
		Instrument* instrument = (Instrument*)record->fPayload;
		// The LSB test accepts 0 as well as the -1 of an instrument that was given no LSB. The
		// fallback does not come from the requested group but from General MIDI percussion.
		if (instrument != nullptr && instrument->fBankMSB == kInstrumentPercussionBank
			&& instrument->fBankLSB < 1) {
			return instrument;
		}
	}
	Instrument* instrument = _FirstOf(kGeneralMIDIPercussion, "Side Stick");
	return instrument != nullptr ? instrument : _FirstInstrument();
}

const char* InstrumentDB::FindSoundFontGroup()
{
	int32 count = GetGroupCount();
	for (int32 i = 0; i < count; i++) {
		const char* group = GetGroupName(i);
		if (group == nullptr)
			continue;
		// Only the group's first record is checked for its kind; the size test then rules out
		// SoundFonts with fewer than 127 presets.
		DBRecord* first = RecordInGroup(0, group, true);
		const Instrument* instrument =
			first != nullptr ? (const Instrument*)first->fPayload : nullptr;
		if (instrument != nullptr && instrument->fKind == kInstrumentKindSoundFont
			&& CountRecordsInGroup(group, true) >= kFullSoundFontSize) {
			return group;
		}
	}
	return nullptr;
}

// #pragma mark - Files and sources

bool InstrumentDB::InstrumentFileExists(const char* path) const
{
	if (path == nullptr)
		return false;
	// The extension is appended, not exchanged: "/a/x.sf2" is looked for as "/a/x.sf2.mvINST" and
	// then as "x.sf2.mvINST" in the database folder. LoadInstrumentFile uses the same order, so
	// both settle on the same file.
	std::string beside = std::string(path) + kExtension;
	if (WholeFileExists(beside.c_str()))
		return true;
	std::string inFolder = FolderWithSeparator(GetFolder()) + GetFileNamePart(path) + kExtension;
	return WholeFileExists(inFolder.c_str());
}

int32 InstrumentDB::LoadInstrumentFile(const char* path, bool refresh)
{
	if (path == nullptr)
		return 0;
	std::string beside = std::string(path) + kExtension;
	if (WholeFileExists(beside.c_str())) {
		// The result 1 says that a file was found, not how many instruments came from it. When the
		// file beside the path exists, the one in the folder is not read.
		LoadFileQuietly(beside.c_str(), refresh);
		return 1;
	}
	std::string inFolder = FolderWithSeparator(GetFolder()) + GetFileNamePart(path) + kExtension;
	if (WholeFileExists(inFolder.c_str())) {
		LoadFileQuietly(inFolder.c_str(), refresh);
		return 1;
	}
	return 0;
}

int32 InstrumentDB::ImportInstrumentFile(const char* path, bool refresh)
{
	return LoadInstrumentFile(path, refresh);
}

void InstrumentDB::_DeleteRecord(DBRecord* record)
{
	// The payload goes first, since it is reached through the record. The record must already be
	// out of the database, which would otherwise keep a pointer to freed memory.
	DeletePayload(record);
	delete record;
}

void InstrumentDB::RemoveInstrumentsOfSource(const char* fileName)
{
	if (fileName == nullptr)
		return;
	// Removing a source's instruments is not to count as an edit, so the modified state is noted
	// here and restored after the loop.
	bool modified = IsModified();
	bool removed = false;
	// Runs from the end so that a removal does not shift the records still to be visited.
	for (int32 i = CountRecords() - 1; i >= 0; i--) {
		DBRecord* record = RecordAt(i);
		const Instrument* instrument = (const Instrument*)record->fPayload;
		if (instrument == nullptr || CompareNoCase(instrument->fFileName, fileName) != 0)
			continue;
		// Noted before the removal, so that only a file that had no unsaved changes is cleared
		// again; one with earlier edits stays due for saving.
		bool dirty = IsFileDirty(record->fFileIndex);
		RemoveRecord(record);
		if (!dirty)
			ClearFileDirty(record->fFileIndex);
		_DeleteRecord(record);
		removed = true;
	}
	SetModified(modified);
	// The browser views still list the deleted records until they are refilled.
	if (removed)
		RefreshViews();
}

void InstrumentDB::_SoundFontPath(const Instrument* instrument, char* out, size_t outSize) const
{
	SoundFontService* soundFonts = GetSoundFontService();
	const char* folder =
		soundFonts != nullptr ? soundFonts->PathAt(instrument->fSourceIndex) : nullptr;
	// Without a known folder the bare file name is returned, a form ParseRecord also accepts. Both
	// branches are bounded by outSize.
	if (folder != nullptr)
		snprintf(out, outSize, "%s/%s", folder, instrument->fFileName);
	else
		StrCopy(out, instrument->fFileName, outSize);
}

void InstrumentDB::RemoveSoundFontFile(const char* path)
{
	if (path == nullptr)
		return;
	int32 lastFile = -1;
	for (int32 i = CountRecords() - 1; i >= 0; i--) {
		DBRecord* record = RecordAt(i);
		const Instrument* instrument = (const Instrument*)record->fPayload;
		if (instrument == nullptr || instrument->fKind != kInstrumentKindSoundFont)
			continue;
		char soundFont[kPluginPathSize];
		_SoundFontPath(instrument, soundFont, sizeof(soundFont));
		// The rebuilt full path is compared, so a SoundFont with the same file name in another
		// folder is left alone.
		if (CompareNoCase(soundFont, path) != 0)
			continue;
		if (lastFile < 0)
			lastFile = record->fFileIndex;
		RemoveRecord(record);
		_DeleteRecord(record);
	}
	if (lastFile >= 0) {
		ClearFileDirty(lastFile);
		RefreshViews();
	}
}

DBRecord* InstrumentDB::AddVstiInstrument(const char* pluginFileName, const void* data, int32 size,
	const char* displayName, int32 channel)
{
	if (pluginFileName == nullptr || displayName == nullptr)
		return nullptr;

	// A long display name is cut so that the number and the suffix always fit and every try
	// gives a new name.
	char name[kInstrumentNameSize];
	// The first pass always runs, as name is not filled before it. Later passes count up until the
	// plug-in's group has no such name: "Pad (VSTi)", then "Pad 2 (VSTi)", "Pad 3 (VSTi)".
	for (int32 n = 1; n == 1 || FindInstrument(pluginFileName, name) != nullptr; n++) {
		char suffix[32];
		if (n == 1)
			StrCopy(suffix, " (VSTi)");
		else
			snprintf(suffix, sizeof(suffix), " %d (VSTi)", (int)n);
		// Of 64 bytes one is for the terminator and 7 for " (VSTi)", which leaves 56 for the
		// display name; with " 2 (VSTi)" it is 54.
		int room = (int)sizeof(name) - 1 - (int)strlen(suffix);
		snprintf(name, sizeof(name), "%.*s%s", room, displayName, suffix);
	}

	// A copy, because only the state file's name loses ".dll"; the group, the host search and the
	// instrument file use the full name. "Synth.dll" and "Pad (VSTi)" give "Synth-Pad
	// (VSTi).mvVSTI".
	std::string plugin(pluginFileName);
	if (EndsWithNoCase(plugin.c_str(), ".dll"))
		plugin.resize(plugin.size() - 4);
	std::string folder = FolderWithSeparator(GetFolder());
	// The names come from the plug-in: only the file name is cleaned, before it is joined to
	// the folder, so that it can never lead out of the folder.
	std::string leaf = plugin + "-" + name + ".mvVSTI";
	SanitizeFileNamePart(leaf.data());
	std::string statePath = folder + leaf;
	// The state is saved before anything is allocated or added, so a failed write returns null and
	// leaves the database unchanged.
	if (SaveWholeFile(statePath.c_str(), data, size) <= 0)
		return nullptr;

	Instrument* instrument = new Instrument();
	instrument->fKind = kInstrumentKindVST;
	StrCopy(instrument->fFileName, pluginFileName);
	PluginHostService* host = GetPluginHostService();
	instrument->fSourceIndex = host != nullptr ? host->FindPlugin(pluginFileName) : -1;
	instrument->fProgram = 0;
	instrument->fBankMSB = 0;
	instrument->fBankLSB = 0;
	instrument->fNote = 60;
	instrument->fBankSelect = false;
	StrCopy(instrument->fName, name);
	StrCopy(instrument->fChunkFile, leaf.c_str());
	instrument->fChunkChannel = channel;

	DBRecord* record = new DBRecord();
	StrCopy(record->fName, name);
	record->fPayload = instrument;
	record->fTags = new AttributeList();
	instrument->fRecord = record;

	// The plug-in's own instrument file; a plug-in without one gets it at the next save.
	std::string fileSuffix = std::string(pluginFileName) + kExtension;
	record->fFileIndex = -1;
	for (int32 i = 0; i < CountFiles() && record->fFileIndex < 0; i++) {
		const char* file = FileAt(i);
		// The suffix test alone would also accept "MySynth.dll.mvINST" for "Synth.dll"; comparing
		// the whole file name rules that out.
		if (EndsWithNoCase(file, fileSuffix.c_str())
			&& CompareNoCase(GetFileNamePart(file), fileSuffix.c_str()) == 0) {
			record->fFileIndex = i;
		}
	}
	if (record->fFileIndex < 0) {
		std::string fileLeaf(fileSuffix);
		SanitizeFileNamePart(fileLeaf.data());
		record->fFileIndex = AddFile((folder + fileLeaf).c_str());
	}
	UpdateGroupPath(record);
	// Added only when payload, name, tags, file index and group are all set. From then on the
	// record belongs to the database, and the returned pointer is only borrowed.
	AddRecord(record);
	SetRecordFileDirty(record, true);
	return record;
}

// Expects a bare file name, as the entries are keyed by the last part of their path. The entry
// stays owned by fPlugins.
InstrumentDB::PluginEntry* InstrumentDB::_FindPlugin(const char* fileName) const
{
	if (fileName == nullptr)
		return nullptr;
	for (int32 i = 0; i < fPlugins.CountItems(); i++) {
		PluginEntry* entry = (PluginEntry*)fPlugins.ItemAt(i);
		if (CompareNoCase(entry->fFileName, fileName) == 0)
			return entry;
	}
	return nullptr;
}

// The line belongs to the database and must not be deleted by the caller; null means that no
// loaded file described the plug-in.
const RecordFile* InstrumentDB::GetVstiPluginLine(const char* fileName) const
{
	const PluginEntry* entry = _FindPlugin(fileName);
	return entry != nullptr ? entry->fLine.get() : nullptr;
}

const char* InstrumentDB::GetVstiPluginEntry(const char* fileName) const
{
	const PluginEntry* entry = _FindPlugin(fileName);
	// Points into the entry, so it stays valid until the database is destroyed.
	return entry != nullptr ? entry->fPath : nullptr;
}
