// The instrument description: defaults, function names, the release of its sound source and
// the file-name helpers used across the program.
#include "Instrument.h"

#include <cstring>

#include "music/SoundSourceServices.h"

namespace {

// The channel of every instrument whose owner gave it none.
uint8 sDefaultChannel = 1;

struct FunctionName {
	const char* fName;
	int32 fBit;
};

// The row order is the index InstrumentFunctionName takes: index 2 gives "Bass" with bit 4. A new
// function needs a row here and a higher kInstrumentFunctionCount, which is both the array size
// and the range check.
const FunctionName kFunctionNames[kInstrumentFunctionCount] = {
	{"Solo", kInstrumentSolo},
	{"Harmony", kInstrumentHarmony},
	{"Bass", kInstrumentBass},
	{"Percussion", kInstrumentPercussion},
	{"Arpeggiated", kInstrumentArpeggiated},
	{"Sound FX", kInstrumentSoundFX},
};

}  // namespace

uint8* DefaultInstrumentChannel()
{
	return &sDefaultChannel;
}

Instrument::Instrument() :
	fRecord(nullptr),
	fFunctions(0),
	fChordType(0),
	fProgram(-1),
	fBankMSB(-1),
	fBankLSB(-1),
	fNote(-1),
	fKind(kInstrumentKindMIDI),
	fSourceIndex(-1),
	fChunkChannel(0),
	fVstInstance(nullptr),
	fSoundFontId(-1),
	fBankSelect(false),
	fChannel(&sDefaultChannel)
{
	fName[0] = '\0';
	fCategory[0] = '\0';
	fFileName[0] = '\0';
	fChunkFile[0] = '\0';
}

Instrument::~Instrument()
{
	Unload();
}

void Instrument::Unload()
{
	// The kind decides which handle counts, so a kind of -1 releases neither. Each handle is reset
	// even when its service is gone, so the destructor's call after an explicit Unload finds
	// nothing left to release.
	if (fKind == kInstrumentKindVST && fVstInstance != nullptr) {
		PluginHostService* host = GetPluginHostService();
		if (host != nullptr)
			host->ReleaseInstance(fVstInstance);
		fVstInstance = nullptr;
	} else if (fKind == kInstrumentKindSoundFont && fSoundFontId >= 0) {
		SoundFontService* soundFonts = GetSoundFontService();
		if (soundFonts != nullptr)
			soundFonts->UnloadFont(fSoundFontId);
		fSoundFontId = -1;
	}
}

VstInstance* Instrument::GetVstInstance() const
{
	return fKind == kInstrumentKindVST ? fVstInstance : nullptr;
}

void Instrument::SetChannelPointer(uint8* channel)
{
	fChannel = channel != nullptr ? channel : &sDefaultChannel;
}

// The assignment overwrites this instrument's handles without releasing them, so a loaded
// instrument has to be unloaded before the call. Clearing them afterwards leaves the source as the
// only one that releases its sound.
void Instrument::_CopyDescription(const Instrument& source)
{
	uint8* channel = fChannel;
	*this = source;
	fChannel = channel;
	fVstInstance = nullptr;
	fSoundFontId = -1;
}

void Instrument::_ClearNames()
{
	fName[0] = '\0';
	fFileName[0] = '\0';
}

// #pragma mark - Free functions

bool Instrument::IsSoundFontKit() const
{
	return fKind == kInstrumentKindSoundFont && fBankMSB == kInstrumentPercussionBank;
}

const char* InstrumentFunctionName(int32 index, int32* bit)
{
	if (index < 0 || index >= kInstrumentFunctionCount)
		return nullptr;
	if (bit != nullptr)
		*bit = kFunctionNames[index].fBit;
	return kFunctionNames[index].fName;
}

// A path that ends in a separator gives an empty string, not the whole path; a null path comes
// back as null.
const char* GetFileNamePart(const char* path)
{
	const char* part = GetFileNamePartOrNull(path);
	return part != nullptr ? part : path;
}

const char* GetFileNamePartOrNull(const char* path)
{
	if (path == nullptr)
		return nullptr;
	// Either separator: a path stored by an older version may hold '\'.
	const char* slash = strrchr(path, '/');
	const char* backslash = strrchr(path, '\\');
	// The later separator wins when a path mixes both: "a/b\c.dll" gives "c.dll".
	const char* separator =
		backslash != nullptr && (slash == nullptr || backslash > slash) ? backslash : slash;
	return separator != nullptr ? separator + 1 : nullptr;
}
