// What the WAV and AIFF files share: opening, parsing into the chunk tree, reading frames from
// the sample chunk, appending frames, and finishing a created file at close.
#pragma once

#include <string>

#include "framework/PTypes.h"

#include "SoundChunks.h"
#include "SoundFormat.h"

// Open modes of the sound files.
enum {
	kSoundFileRead = 0,
	kSoundFileCreate = 1,  // written to a temporary file that replaces the named one at close
	kSoundFileReadWrite = 2,
};

// Statuses of the sound files.
constexpr status_t kSoundFileCannotOpen = -1;
constexpr status_t kSoundFileNotSoundFile = -2;
constexpr status_t kSoundFileUnsupported = -3;
constexpr status_t kSoundFileUnknownType = -10;

// Text keys of SetInfo and GetInfo.
constexpr uint32 kSoundInfoName = FourCC('I', 'N', 'A', 'M');
constexpr uint32 kSoundInfoArtist = FourCC('I', 'A', 'R', 'T');
constexpr uint32 kSoundInfoCopyright = FourCC('I', 'C', 'O', 'P');
constexpr uint32 kSoundInfoComment = FourCC('I', 'C', 'M', 'T');

// Texts given to SetInfo are cut to this many characters.
constexpr int32 kSoundInfoMaxLength = 65533;

class SoundFileBase {
public:
	virtual ~SoundFileBase();

	SoundFileBase(const SoundFileBase&) = delete;
	SoundFileBase& operator=(const SoundFileBase&) = delete;

	// Finishes and closes what is open, then opens the path in the mode.
	[[nodiscard]] status_t SetTo(const char* path, int32 mode);
	status_t InitCheck() const { return fStatus; }

	// Format and texts.
	[[nodiscard]] virtual status_t SetFormat(const SoundFormat& format) = 0;
	// Null while the file has no format chunk.
	const SoundFormat* Format() const { return fHasFormat ? &fFormat : nullptr; }
	virtual status_t SetInfo(uint32 key, const char* text) = 0;
	virtual const char* GetInfo(uint32 key) const = 0;
	virtual const char* GetInfoAt(int32 index, uint32* key) const = 0;

	// Frames.
	status_t SetFramePosition(int64 frame);
	[[nodiscard]] status_t ReadFrames(void* buffer, int64* count);
	[[nodiscard]] status_t WriteFrames(const void* buffer, int64 count);
	// A created file will not take the place of its name: Close and the destructor discard it.
	void Abort() { fWriteFailed = true; }
	// Finishes a created file and closes it now: P_OK when it took the place of its name (any
	// earlier file of the name is gone), P_ERROR when it was discarded and an earlier file
	// stays as it was. A file opened for reading just closes.
	[[nodiscard]] status_t Close();

protected:
	SoundFileBase(bool bigEndian);

	// Finishes a created file and closes the handle; every subclass destructor calls it. False
	// when a created file was discarded.
	bool _Close();

	// Format hooks.
	// The outermost container read from the file; false when it is not this format's.
	virtual bool _AcceptTopContainer(SoundChunk* chunk) = 0;
	// Every other chunk read, for the shortcuts.
	virtual void _NoteChunk(SoundChunk* chunk, bool inInfoList) = 0;
	virtual bool _HoldsData(uint32 tag, bool inInfoList) const = 0;
	// Derives the descriptor from the format chunk and sets the status for unsupported formats.
	virtual void _ReadFormat() = 0;
	// The file range of the sample bytes; a start of -1 when there is no sample chunk.
	virtual int64 _SampleStart() const = 0;
	virtual int64 _SampleEnd() const = 0;
	// Converts samples just read, in place.
	virtual void _SamplesFromFile(void* data, int64 bytes);
	// Writes samples at the current position; the bytes written or -1.
	virtual int64 _WriteSamples(const void* buffer, int64 bytes);
	// Sets the final sizes of a created file before its headers are written.
	virtual void _Finish() = 0;
	// Forgets the chunk shortcuts (the tree is emptied by the caller).
	virtual void _ForgetChunks() = 0;

	// The size of the file read, in bytes.
	int64 _FileSize() const { return fFileSize; }

	// Text chunks.
	// Adds a text chunk under parent, cut to kSoundInfoMaxLength characters and zero-padded to
	// an even size that always keeps a closing zero.
	status_t _AddTextChunk(uint32 tag, const char* text, SoundChunk* parent);
	// The text of the first plain chunk with that tag below the root; null when there is none.
	const char* _FindText(uint32 tag) const;
	// The text a chunk holds; null when it holds none.
	static const char* _TextOf(const SoundChunk* chunk);

	int32 fHandle;
	int32 fMode;
	ChunkTree fChunks;
	SoundFormat fFormat;
	bool fHasFormat;
	status_t fStatus;
	bool fHeaderReserved;
	int64 fReadFrame;
	int64 fFramesWritten;
	int64 fBytesWritten;
	SoundChunk* fRoot;
	SoundChunk* fInfoList;
	SoundChunk* fJunk;

private:
	void _Parse();
	bool _ParseChunk(SoundChunk* parent, int64 position, bool inInfoList, int64* next);
	status_t _ReserveHeader();

	bool fBigEndian;
	bool fWriteFailed;
	bool fClosedKept;
	bool fTopAccepted;
	int64 fFileSize;
	std::string fPath;
	std::string fTemporaryPath;
};
