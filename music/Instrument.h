// The instrument description of a track or preview, with the loading of its sound source.
#pragma once

#include <string>

#include "framework/PTypes.h"

struct DBRecord;
class VstInstance;

constexpr int32 kInstrumentNameSize = 64;

enum {
	kInstrumentKindMIDI = 0,
	kInstrumentKindVST = 1,
	kInstrumentKindSoundFont = 2,
	kInstrumentKindAudio = 3,
};

// Function bits: the roles an instrument can play.
enum {
	kInstrumentSolo = 1,
	kInstrumentHarmony = 2,
	kInstrumentBass = 4,
	kInstrumentPercussion = 8,
	kInstrumentArpeggiated = 16,
	kInstrumentSoundFX = 32,
};

// The SoundFont bank of percussion kits.
constexpr int32 kInstrumentPercussionBank = 128;

// The owner's channel byte holds this when the owner plays on no channel.
constexpr uint8 kInstrumentNoChannel = 255;
constexpr int32 kInstrumentFunctionCount = 6;

// A plain value copied whole by assignment, loaded sound source included: a copy of a loaded
// instrument shares its plug-in instance or SoundFont use, and only one of the two may release
// it (an owner that borrows one marks its copy with kind -1 before it goes). Database records
// hold plain descriptions, which copy freely.
class Instrument {
public:
	Instrument();
	Instrument(const Instrument& other) = default;
	Instrument& operator=(const Instrument& other) = default;
	~Instrument();

	// Releases the plug-in instance or the SoundFont use; a second call releases nothing.
	void Unload();
	VstInstance* GetVstInstance() const;
	// Whether it is a kit of a SoundFont's percussion bank, which sounds as drums on whatever
	// synthesizer channel it plays.
	bool IsSoundFontKit() const;

	// Sound-source loading. Each returns null on success, else a message text that stays valid
	// until the next failure of any instrument. owner and ownerId identify who plays the sound:
	// a track passes its owner handle and track ID, the previews null and -1 .. -4. Every load
	// keeps this instrument's channel pointer.
	const char* Load(const Instrument* source, const void* owner, int32 ownerId);
	// Never opens a plug-in and never fails.
	const char* LoadSoundFont(const Instrument* source, const void* owner, int32 ownerId);
	// Always a new plug-in instance; restores the stored state when the source has one and
	// moves the owner's own channel byte to the state's channel. A missing or empty state file
	// leaves the plug-in in its default state and still succeeds; a state file that cannot be
	// read or that the plug-in refuses leaves it so too, with the instance loaded, and the
	// result is a text saying so. Without a source, the first record of the plug-in's group is
	// used; when there is none the result is "Invalid Instrument Selected".
	const char* LoadVstPlugin(const char* plugin, const void* owner, int32 ownerId,
		const Instrument* source);
	// The plug-in state file the record names (fChunkFile) in the instrument database's folder;
	// false, with path left, when it names none or names no plain file of that folder (a
	// separator, an absolute path, "." or ".."): such a name is refused, never followed.
	bool StateFilePath(std::string* path) const;
	// Binds this instrument to a live instance and takes one more use of it.
	const char* AttachVstInstance(VstInstance* instance, const void* owner, int32 ownerId);

	// The channel this instrument plays on (1-based; kInstrumentNoChannel for none).
	uint8 Channel() const { return fChannel != nullptr ? *fChannel : kInstrumentNoChannel; }
	// Points the instrument at its owner's channel byte, which the owner keeps alive; null
	// points it back at the program-wide default.
	void SetChannelPointer(uint8* channel);
	uint8* ChannelPointer() const { return fChannel; }

	char fName[kInstrumentNameSize];
	DBRecord* fRecord;
	char fCategory[kInstrumentNameSize];
	int32 fFunctions;
	int32 fChordType;
	int32 fProgram;
	int32 fBankMSB;
	int32 fBankLSB;
	int32 fNote;
	int32 fKind;
	int32 fSourceIndex;
	char fFileName[kInstrumentNameSize];
	char fChunkFile[kInstrumentNameSize];
	int32 fChunkChannel;
	VstInstance* fVstInstance;
	int32 fSoundFontId;
	bool fBankSelect;
	uint8* fChannel;

private:
	// Copies the source whole but keeps this instrument's channel pointer and leaves it without
	// a loaded sound source.
	void _CopyDescription(const Instrument& source);
	void _SelectProgram(VstInstance* instance, const Instrument& source) const;
	void _ClearNames();
	static const char* _CannotLoad(const char* name);
	static const char* _CannotRestore(const char* name);
};

// "Solo", "Harmony", "Bass", "Percussion", "Arpeggiated", "Sound FX" for index 0 to 5 (with the
// bit stored when bit is given); null for any other index.
const char* InstrumentFunctionName(int32 index, int32* bit);

// The program-wide channel byte (holding 1) of instruments whose owner gave them none.
uint8* DefaultInstrumentChannel();

// The part of a path after its last separator, '/' or '\' (a path stored by an older version
// may hold '\'), else the path.
const char* GetFileNamePart(const char* path);
// The same, but null when the path holds neither separator.
const char* GetFileNamePartOrNull(const char* path);
