// The branching history of versions of the open composition: undo, redo, the History page's list
// and the crash-recovery store beside the composition file, with the "LastSession.txt" marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/PTypes.h"

#include "HistoryEntry.h"

class ChunkStream;
class Composition;
struct TrackImageMark;
struct VersionStream;
class HistoryReadAhead;
class HistoryWriter;

constexpr int32 kHistoryPathSize = 1024;

// The local time as the entries store it.
struct HistoryTime {
	uint8 year;   // year - 1900
	uint8 month;  // 1..12
	uint8 day;
	uint8 hour;
	uint8 minute;
	uint8 second;
};

// One process-wide object follows the composition open in the editor (TheHistory()); it has no
// lock of its own: the editor calls it from its threads under "songlock".
class History {
public:
	// Where the current local time comes from; replaceable so that stored times can be replayed.
	typedef void (*TimeSource)(HistoryTime* now);

	static constexpr int32 kGrowStep = 128;
	static constexpr int32 kDescriptionLength = 63;
	// Coalesced "*..." stores lie less than this many seconds apart.
	static constexpr int32 kCoalesceSeconds = 2;
	// A store flushes when the last flush is at least this many seconds ago.
	static constexpr int32 kFlushSeconds = 10;

	History();
	~History();

	History(const History&) = delete;
	History& operator=(const History&) = delete;

	// Opening and closing
	void SetBaseFolder(const char* folder);
	// The path named by "LastSession.txt" in the base folder, or null when there is none.
	const char* ReadLastSession();
	// A null path opens an untitled history held in memory only.
	void Open(const char* compositionPath);
	void Reopen(const char* path);
	// Only while memory-only: moves the versions to the history folder of the path.
	void SetPath(const char* path);
	void Close();
	void SetEnabled(bool enabled) { fEnabled = enabled; }
	bool IsEnabled() const { return fEnabled; }
	bool IsMemoryOnly() const { return fMemoryOnly; }
	const char* HistoryFolder() const { return fHistoryFolder; }

	// Adding versions; the data is copied. With onlyWhenChanged a composition whose bytes are
	// those of the current version adds nothing (still 0); stored, when given, tells whether a
	// version was added or replaced.
	status_t StoreComposition(const char* description, Composition* composition,
		bool onlyWhenChanged = false, bool* stored = nullptr);
	// Whether the composition as it is now is the current version, byte for byte.
	bool MatchesCurrentVersion(Composition* composition);
	// For a composition just opened or put in place (song lock held): writes it as a version is
	// written, so that its tracks keep their bytes and, where it is the current version byte for
	// byte, the next store compares with it without reading the version's file. The first store
	// after an opening then writes only what its edit changed. Stores nothing.
	void PrepareStores(Composition* composition);
	status_t AddVersion(const char* description, const void* data, int32 size);
	status_t AddBranchVersion(int32 parentID, const char* description, const void* data,
		int32 size);
	void Flush(bool rewriteWholeIndex);
	// On: the flushes hand their files to the history's writer thread, which writes them in
	// order behind the caller; a flush of versions waits for the one before it, so that a kill
	// loses at most the last version flushed (one of the index alone, an undo's, does not). A
	// read waits for the write of its file, a removal and the opening and closing of the history
	// for all writes first. Off (the default) waits for them and writes on the
	// calling thread again.
	void SetWritesInBackground(bool on);
	bool WritesInBackground() const { return fWriter != nullptr; }
	// Returns once every flush so far is on disk.
	void WaitForWrites() const;

	// Moving between versions. The data stays the history's and is valid until the next call.
	status_t StepBack(uint8** data, int32* size);
	status_t StepForward(uint8** data, int32* size);
	status_t SelectVersion(int32 id, uint8** data, int32* size);
	// The same, then reads the version into the composition; the result is that of the read.
	status_t Undo(Composition* composition);
	status_t Redo(Composition* composition);
	status_t GoToVersion(int32 id, Composition* composition);
	status_t LoadVersionData(int32 id, uint8** data, int32* size);
	// Starts reading the data file of version id on a thread of its own, so that a move to it
	// soon after (a revert of the version the user selected) takes the bytes read instead of
	// reading them then. Nothing when the version's bytes are in memory, or it is the current
	// one; a read ahead of another version is given up.
	void ReadAhead(int32 id);

	// Querying
	int32 CountVersions() const;
	// The n-th version from 0, as stored (year - 1900, month from 1).
	status_t GetVersionInfo(int32 n, int32* year, int32* month, int32* day, int32* hour,
		int32* minute, int32* second, const char** description, int32* id, int32* branch) const;
	int32 CurrentVersionID() const;
	int32 LastVersionID() const;
	// The entry index (from 1), -1 when absent.
	int32 IndexOfVersion(int32 id) const;
	void GetLocalTimeBytes(uint8* year, uint8* month, uint8* day, uint8* hour, uint8* minute,
		uint8* second) const;
	void SetTimeSource(TimeSource source) { fTimeSource = source; }
	// -1 for id means the current version.
	int32 NextOnBranch(int32 id) const;
	int32 PreviousOnBranch(int32 id) const;
	bool IsAncestor(int32 id, int32 candidate) const;

	// Editing the tree
	void RenameVersion(int32 id, const char* description);
	void DeleteVersion(int32 id);
	void DeleteVersionTree(int32 id);
	// Drops every version newer than lastKept (an ID; 0 or less drops them all) with their
	// branches and files, and makes current the version; what a "No" to saving leaves.
	void DiscardVersionsAfter(int32 lastKept, int32 current);
	status_t KeepOnlyDescendants(int32 id);

	// Temporary versions, held in memory and dropped at the end.
	void BeginTemporaryVersions();
	void EndTemporaryVersions();
	// What temporary versions' stores write into and take from, made ready while they last
	// (song lock held). Stores nothing. A call does a slice of the work, of a few milliseconds
	// at most: it is false where the next call with the same store has more to do.
	enum class TemporaryStore {
		// The two streams their stores take turns with (the third in the turns of the one
		// they began from, kept meanwhile), written with the song as it is into memory made
		// resident at its size: their first stores then write into no fresh pages and copy
		// only what their edits changed.
		kSpare,
		kThird,
		// Where the song's tracks keep other bytes than in the version they began from (the
		// edit copies built as note editing begins differ from those stored), a copy of the
		// spare as written: their deltas take from it rather than from that version's bytes.
		kDeltaBase,
	};
	bool ReadyTemporaryStore(Composition* composition, TemporaryStore which);

private:
	// An entry as the history holds it: the stored record and the version data not yet
	// written to its file (owned; null when the data is in the file).
	struct Slot {
		HistoryEntry entry;
		uint8* data;
		// The bytes data holds room for.
		int32 capacity;
		// A temporary version's data may hold only what differs from a stream kept while the
		// temporary versions last: the runs it takes from there and the bytes between them,
		// this many bytes in all (0: data holds the version's bytes whole).
		int32 deltaSize;
		// The stream: the one they began from (false) or fDeltaBase (true).
		bool fromDeltaBase;
	};

	void _Reset(int32 capacity);
	void _FreeSlots();
	bool _Grow();
	// Whether the header can hand out another version ID.
	bool _HasNextID() const;
	Slot* _SlotOf(int32 id);
	const Slot* _SlotOf(int32 id) const;
	void _Now(HistoryTime* now) const;
	static int32 _SecondsOfDay(const HistoryTime& time);
	void _SetDescription(HistoryEntry* entry, const char* description);
	// Takes owned over when it holds data (capacity bytes of room), else copies data.
	bool _SetSlotData(Slot* slot, const void* data, int32 size, std::unique_ptr<uint8[]>* owned,
		int32 capacity);
	// A buffer for a version's data of size bytes, and its capacity: one the writer is done
	// with, or a new one with room to grow.
	std::unique_ptr<uint8[]> _DataBuffer(int32 size, int32* capacity);
	// The room a buffer for a version of size bytes is made with: a song grows by its edits,
	// and the next versions fit too.
	static int32 _RoomFor(int32 size)
	{
		return size <= INT32_MAX - size / 8 ? size + size / 8 : size;
	}
	void _ReadyMemoryForStores(int32 size);
	// The size the song's write would have, from the stream temporary versions began from and
	// the tracks' kept bytes now.
	int32 _SizeOfTemporaryWrite(Composition* composition) const;
	// The stream that holds the version's bytes as stored, or null.
	const ChunkStream* _KeptVersion(int32 id) const;
	// After a move to the version the spare stream holds: that stream becomes the last one, so
	// that the next store compares with it.
	void _KeepCurrentStream(int32 id);
	status_t _AddVersion(const char* description, const void* data, int32 size,
		std::unique_ptr<uint8[]>* owned, int32 capacity = 0);
	status_t _AddBranchVersion(int32 parentID, const char* description, const void* data,
		int32 size, std::unique_ptr<uint8[]>* owned, int32 capacity = 0);
	void _DataPath(int32 id, char* out, size_t outSize) const;
	void _WriteDataFile(int32 id, const void* data, int32 size) const;
	// Flush for the writer thread.
	void _PostFlush(bool rewriteWholeIndex);
	void _RemoveDataFile(int32 id) const;
	void _WriteLastSession() const;
	void _RemoveLastSession() const;
	void _CreateHistoryFolder() const;
	void _ReadIndex();
	void _KeepDamagedIndex() const;
	void _WriteWholeIndex() const;
	void _AppendIndex() const;
	void _Mark(int32 index);
	void _RemoveMarked();
	status_t _Move(int32 id, uint8** data, int32* size);
	status_t _ReadInto(status_t moved, uint8* data, int32 size, Composition* composition);
	// The composition written as a version stores it, plain; 0 or -1. inPlace: the marks of
	// the stream's last write, whose bytes it still holds (see Composition::WriteChunks).
	status_t _WriteVersion(Composition* composition, ChunkStream* stream,
		std::vector<TrackImageMark>* marks, const std::vector<TrackImageMark>* inPlace = nullptr);
	// The composition written into the spare stream (the version before the last's buffer,
	// written over); null when the write failed, the spare kept.
	std::shared_ptr<VersionStream> _WriteIntoSpare(Composition* composition);
	// The song written into the stream as a version is, its tracks' kept bytes left where they
	// lie in place; false when the write failed.
	bool _WriteInto(VersionStream* stream, Composition* composition);
	// The temporary version's bytes the stream holds, as what differs from the delta base, or
	// else the remembered stream: each track's kept bytes found there at the same serial are
	// taken from there. Null without either, or where it would save little.
	std::unique_ptr<uint8[]> _DeltaOf(const VersionStream& stream, int32* deltaSize,
		bool* fromDeltaBase) const;
	// The slot's version bytes made whole again from its delta and its stream, plain, into out
	// (room for entry.size); false where the delta does not fit them.
	bool _ExpandDelta(const Slot& slot, uint8* out) const;
	// Every slot that holds a delta holds its bytes whole again, scrambled as a store keeps
	// them: before they are written, and before the remembered stream goes.
	void _ExpandDeltas();
	// Whether the plain bytes hold the composition of the current version; with the marks of
	// their write, the tracks' kept bytes they share with the last version stored are not compared.
	bool _IsCurrentVersion(const uint8* plain, int32 size,
		const std::vector<TrackImageMark>* marks = nullptr);

	char fBaseFolder[kHistoryPathSize];
	char fLastSessionPath[kHistoryPathSize];
	char fCompositionPath[kHistoryPathSize];
	char fHistoryFolder[kHistoryPathSize];
	char fIndexPath[kHistoryPathSize];
	int32 fRememberedVersion;
	// The first ID handed out after temporary versions began.
	int32 fFirstTemporaryID;
	int32 fCapacity;
	int32 fCount;
	Slot* fSlots;
	bool fMemoryOnly;
	bool fSavedMemoryOnly;
	int32 fReadBufferCapacity;
	uint8* fReadBuffer;
	// The version whose plain bytes the read buffer holds, as a move read them (0: none), and
	// their size: the first store after a move compares with them rather than with the file.
	int32 fReadBufferVersion = 0;
	int32 fReadBufferSize = 0;
	// The read buffer a read-ahead's bytes replaced, handed to the next read-ahead to read into:
	// a large song's buffer is neither freed nor made anew on the window's thread.
	std::unique_ptr<uint8[]> fRetiredReadBuffer;
	int32 fRetiredReadCapacity = 0;
	// Seconds since midnight.
	int32 fLastFlushTime;
	bool fEnabled;
	bool fRepointPending;
	TimeSource fTimeSource;
	// Size of the last stored composition, reserved for the next one.
	int32 fLastStoreSize;
	// The plain bytes of the last version stored and its ID (0: none), against which the next
	// store finds whether its edit changed anything; exact when they are the bytes the version
	// was stored with (not a later write that differs in its time stamp), which a move to the
	// version then reads instead of its file.
	// Shared with the writer while it writes the version's file from them.
	std::shared_ptr<VersionStream> fLastStream;
	int32 fLastStreamID;
	bool fLastStreamExact = false;
	// The stream of the version before, whose buffer the next store writes over, and the ID of
	// the version whose exact bytes it still holds (0: none): an undo just after an edit reads
	// it instead of the file.
	std::shared_ptr<VersionStream> fSpareStream;
	int32 fSpareStreamID = 0;
	// While temporary versions last: the stream of the version they began from, which the
	// version that ends them is compared with instead of that version's file. No store writes
	// over it meanwhile.
	std::shared_ptr<VersionStream> fRememberedStream;
	bool fRememberedStreamExact = false;
	// The stream the stores take turns with while the remembered one is out of their turns:
	// kept from the last temporary versions for the next ones, or made by ReadyTemporaryStore.
	// Stands for no version.
	std::shared_ptr<VersionStream> fThirdStream;
	// While temporary versions last, where made (TemporaryStore::kDeltaBase): the bytes their
	// deltas take from. Never written over; dropped with them.
	std::shared_ptr<VersionStream> fDeltaBase;
	// The delta base while its memory is made resident, before the spare's bytes go in.
	std::shared_ptr<VersionStream> fDeltaBaseMaking;
	// Streams let go of while the writer writes in the background: the next write it is handed
	// frees them on its thread, as unmapping a large song's stream takes milliseconds.
	std::vector<std::shared_ptr<const void>> fReleased;
	// While a store adds its version: the plain bytes it hands the writer instead of a
	// scrambled copy of them (the slot then holds no data), until the store's flush posts them.
	std::shared_ptr<const VersionStream> fPlainToPost;
	// The index of the slot that version fills (-1: none).
	int32 fPlainSlot = -1;
	// Null while the flushes write on the calling thread.
	std::unique_ptr<HistoryWriter> fWriter;
	// The read ahead of one version's data file (ReadAhead), until a move takes it; given up
	// when the version's bytes change or its file goes. Before fWriter, which it may wait for.
	mutable std::unique_ptr<HistoryReadAhead> fReadAhead;
	// The index and its records the last write handed to the writer held: a flush that would
	// write them again, with no data file, hands over nothing.
	std::string fPostedIndexPath;
	std::vector<uint8> fPostedRecords;
};

// The history of the composition open in the editor.
History& TheHistory();
