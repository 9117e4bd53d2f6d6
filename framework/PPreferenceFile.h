// The settings file: values in use, values to store and a snapshot, kept as messages and stored
// as one flattened message in one file.
#pragma once

#include <cstddef>
#include <memory>

#include "PMessage.h"
#include "PTypes.h"

// The what code of the current and persistent messages.
constexpr uint32 P_PREFERENCES_WHAT = FourCC('P', 'r', 'e', 'f');

// Values set with the persist flag go into the persistent message as well as the current one;
// only the persistent message reaches the file when the object is destroyed. Used from one thread
// at a time. A text GetString hands out lies in the current message: it stays valid until a
// value is set or a default stored (which may move the message's table).
class PPreferenceFile {
public:
	// The file is the name's part after its first '/' (or '\') in the folder; without a folder it lies in
	// the "settings" folder of the per-user data folder. With createFolder the folder and any
	// missing folders above it are made. Loads the file.
	PPreferenceFile(const char* name, const char* folder, bool createFolder);
	// Current becomes a copy of persistent, which is then saved.
	virtual ~PPreferenceFile();

	PPreferenceFile(const PPreferenceFile&) = delete;
	PPreferenceFile& operator=(const PPreferenceFile&) = delete;

	// 0 when the file was read or there was none yet; otherwise why its values are not here.
	// P_DAMAGED: the file did not read as settings; it was kept at DamagedPath() (its name with
	// ".damaged" beside it, or where it lay when it could not be moved) and the values start
	// empty, until a Load reads a file again. A file that exists but could not be read (another
	// opener held it, a read failed) is never saved over until a later Load reads it.
	status_t InitCheck() const { return fLoadStatus; }
	// Where the damaged file the values should have come from was kept (as the program writes
	// paths, ''); null when none was found.
	const char* DamagedPath() const { return fDamagedPath.get(); }
	// Reads the file into current and persistent; a missing, empty or damaged file leaves both
	// empty. 0, or the reason the file gave nothing (P_DAMAGED for a damaged one).
	status_t Load();
	// Writes current into a temporary file that then replaces the file, so that a failed save
	// leaves the old file whole; then persistent becomes a copy of current. On failure
	// persistent is unchanged.
	status_t Save();
	// Persistent becomes a copy of current.
	virtual void Commit();
	// Called by NotifyChanges for each value that differs from the snapshot.
	virtual void ValueChanged(const char* name);

	PMessage* CurrentMessage() { return &fCurrent; }
	PMessage* PersistentMessage() { return &fPersistent; }
	PMessage* SnapshotMessage() { return &fSnapshot; }
	// The file's path (a system path, with '/').
	const char* Path() const { return fPath.get(); }

	// Setters: every value of that name, of any type, is removed first (from persistent too
	// when persist is set), then the new value is appended.
	void SetString(const char* name, const char* text, bool persist);
	void SetInt32(const char* name, int32 value, bool persist);
	void SetInt64(const char* name, int64 value, bool persist);
	void SetFloat(const char* name, float value, bool persist);
	// Stores a copy of the message.
	void SetMessage(const char* name, const PMessage* message, bool persist);
	// Raw bytes, type 'RAWT'.
	void SetData(const char* name, const void* data, size_t size, bool persist);

	// Getters read the first value of that name and type from current. When there is none the
	// default is stored with persist set and returned; GetString with a null default stores
	// nothing and returns null.
	const char* GetString(const char* name, const char* defaultText);
	int32 GetInt32(const char* name, int32 defaultValue);
	int64 GetInt64(const char* name, int64 defaultValue);
	float GetFloat(const char* name, float defaultValue);
	// Copies the first nested message of that name; 0 or -1.
	status_t FindMessage(const char* name, PMessage* message) const;
	// The first 'RAWT' value of that name; 0 or -1.
	status_t FindData(const char* name, const void** data, size_t* size) const;

	// Current and persistent both become copies of the message, what code included.
	void Assign(const PMessage* message);

	// Snapshot becomes a copy of current.
	void TakeSnapshot();
	// NotifyChanges, then current becomes a copy of snapshot.
	void RevertToSnapshot();
	// NotifyChanges, then current and persistent become copies of snapshot, then Save.
	void RevertToSnapshotAndSave();
	// Calls ValueChanged for every value of current that differs from the snapshot's value of
	// the same name, type and index; values on one side only are not reported.
	void NotifyChanges();

	// Handed to the file after each save; null for none.
	void SetFileType(const char* type);

private:
	void _CreateFolder();
	// Whether current flattens to exactly these bytes.
	bool _WritesBackAs(const void* bytes, size_t size) const;
	void _Set(const char* name, uint32 type, const void* data, size_t size, bool persist);

	PMessage fCurrent;
	PMessage fPersistent;
	PMessage fSnapshot;
	std::unique_ptr<char[]> fName;
	std::unique_ptr<char[]> fFolder;
	std::unique_ptr<char[]> fFileType;
	std::unique_ptr<char[]> fPath;
	std::unique_ptr<char[]> fDamagedPath;
	status_t fLoadStatus = P_NO_INIT;
	// False while a file lies at the path whose contents were not read.
	bool fMayReplace = false;
};

// Copies source into destination (unless they are the same buffer), then turns every '\' of
// destination into '_'; returns destination, which must hold the source's text.
char* BackslashesToUnderscores(const char* source, char* destination);
