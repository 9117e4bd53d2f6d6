// The instrument description of a track or preview, with the loading of its sound source.
#pragma once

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

// The owner's channel byte holds this when the owner plays on no channel.
constexpr uint8 kInstrumentNoChannel = 255;

class Instrument {
public:
	Instrument();
	// Copies take the whole description but never the loaded sound source: a source's uses are
	// counted once per Load, so a copy starts unloaded.
	Instrument(const Instrument& other);
	Instrument& operator=(const Instrument& other);
	~Instrument();

	// Releases the plug-in instance or the SoundFont use; a second call releases nothing.
	void Unload();
	VstInstance* GetVstInstance() const;

	// Sound-source loading. Each returns null on success, else a message text that stays valid
	// until the next failure of any instrument. owner and ownerId identify who plays the sound:
	// a track passes its composition and track ID, the previews null and -1 .. -4.
	const char* Load(const Instrument* source, const void* owner, int32 ownerId);
	const char* LoadSoundFont(const Instrument* source, const void* owner, int32 ownerId);
	// Always a new plug-in instance; restores the stored state when the source has one. Without
	// a source, the first record of the plug-in's group is used. When the plug-in loads but its
	// stored state cannot be restored, the instance is kept with its default state and a
	// message text is returned.
	const char* LoadVstPlugin(const char* plugin, const void* owner, int32 ownerId,
		const Instrument* source);
	const char* AttachVstInstance(VstInstance* instance, const void* owner, int32 ownerId);

	// The channel this instrument plays on (1-based; kInstrumentNoChannel for none).
	uint8 Channel() const { return fChannel != nullptr ? *fChannel : kInstrumentNoChannel; }
	// Points the instrument at its owner's channel byte, which the owner keeps alive.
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
	void _CopyDescription(const Instrument& source);
	void _SelectProgram(VstInstance* instance, const Instrument& source) const;
	void _ClearNames();
};

// "Solo", "Harmony", "Bass", "Percussion", "Arpeggiated", "Sound FX" for index 0 to 5 (with the
// bit stored when bit is given); null for any other index.
const char* InstrumentFunctionName(int32 index, int32* bit);

// The part of a path after its last backslash, else after its last slash, else the path.
const char* GetFileNamePart(const char* path);
// The same, but null when the path holds neither separator.
const char* GetFileNamePartOrNull(const char* path);
