// The instrument database: the "*.mvINST" files of the database folder, one group per file,
// with the plug-in lines the plug-in host consults and the finders of default instruments.
#pragma once

#include <cstddef>

#include "framework/PList.h"
#include "music/Database.h"

class Instrument;

constexpr int32 kPluginFileNameSize = 128;
constexpr int32 kPluginPathSize = 1024;

// Every record's payload is an Instrument that the database owns; its group path begins with
// the name of the file it came from, without ".mvINST".
class InstrumentDB : public Database {
public:
	explicit InstrumentDB(const char* folder);
	~InstrumentDB() override;

	// Reads only the two General MIDI files; the others come with their SoundFont or plug-in.
	void Load() override;
	int32 ParseRecord(DBRecord* record, RecordFile* reader) override;
	void WriteRecord(DBRecord* record, RecordFile* writer) override;
	void WriteHeader(RecordFile* writer) override;
	bool RewritesField(const char* key) const override;
	void DeletePayload(DBRecord* record) override;
	void RemoveTypedKeys(AttributeList* tags) override;
	void StoreTypedKeys(DBRecord* record) override;

	// Finders. Each answers a payload of the database, or null. A group is a group path that
	// matches when equal or when followed by '/'; a null group matches every record.
	// The first record of the group named exactly name; with a null name the group's first.
	Instrument* FindInstrument(const char* group, const char* name) const;
	Instrument* GetInstrumentInGroup(const char* group, int32 index) const;
	// "Piano" of "VIVerid.oz2", else the piano of a full General MIDI SoundFont, else
	// "Acoustic Piano" of "GeneralMIDI", else the first record.
	Instrument* GetDefaultInstrument() const;
	// Copies the default instrument whole; nothing is loaded.
	void CopyDefaultInstrument(Instrument* destination) const;
	Instrument* FindGMInstrument(int32 program) const;
	Instrument* FindGMPercussion(int32 note) const;
	Instrument* FindByProgram(int32 program, const char* group) const;
	// The group's first record on the SoundFont percussion bank (MSB 128, LSB below 1).
	Instrument* FindPercussionKit(const char* group) const;
	// The first group whose first record is a SoundFont preset and which holds at least 127
	// records; valid until the records change. Null when none.
	const char* FindSoundFontGroup();

	// Files and sources
	const char* GetFolder() const { return GetPath(); }
	// path + ".mvINST", else the database folder's file of path's file name + ".mvINST".
	bool InstrumentFileExists(const char* path) const;
	// 1 when one of those files was loaded, 0 when neither exists.
	int32 LoadInstrumentFile(const char* path, bool refresh);
	int32 ImportInstrumentFile(const char* path, bool refresh);
	// Takes out and deletes every record whose instrument plays that file (ignoring ASCII case),
	// leaving the files' modified state as it was; listeners are told and views refilled.
	void RemoveInstrumentsOfSource(const char* fileName);
	// Takes out and deletes every SoundFont record of that SoundFont path; the SoundFont's own
	// instrument file is not rewritten for it. Listeners are told and views refilled.
	void RemoveSoundFontFile(const char* path);
	// Stores a plug-in's state block as a new instrument of the plug-in's group; the state goes
	// to a ".mvVSTI" file of the database folder. The new record, or null when the state file
	// could not be written.
	DBRecord* AddVstiInstrument(const char* pluginFileName, const void* data, int32 size,
		const char* displayName, int32 channel);

	// The stored "vstiplugin" line of the plug-in (its file name compared ignoring ASCII case),
	// as a reader positioned on it; null when none.
	const RecordFile* GetVstiPluginLine(const char* fileName) const;
	// The plug-in path written on that line; null when none.
	const char* GetVstiPluginEntry(const char* fileName) const;
	int32 CountVstiPlugins() const { return fPlugins.CountItems(); }

private:
	struct PluginEntry;

	PluginEntry* _FindPlugin(const char* fileName) const;
	Instrument* _FirstOf(const char* group, const char* name) const;
	Instrument* _FirstInstrument() const;
	// The piano (program 0, bank 0) of the first full General MIDI SoundFont, or null.
	Instrument* _SoundFontPiano() const;
	void _DeleteRecord(DBRecord* record);
	// The file the SoundFont at a source index and file name lies in: folder "\" file name.
	void _SoundFontPath(const Instrument* instrument, char* out, size_t outSize) const;
	void _WriteFileValue(const Instrument* instrument, RecordFile* writer) const;

	PList fPlugins;
};

extern InstrumentDB* gInstrumentDB;
