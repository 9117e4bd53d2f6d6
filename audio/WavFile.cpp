// Reading and writing RIFF/WAVE files over the shared chunk tree; every number is little-endian.
#include "WavFile.h"

#include <cstdio>
#include <cstring>

#include "framework/PStringUtils.h"

#include "FileHelpers.h"

// Maps a RIFF/WAVE file onto the shared chunk tree and answers the hooks of SoundFileBase through
// three shortcuts into it: the container, the format chunk and the sample chunk. For a file read,
// the hooks fill the shortcuts and _ReadFormat derives the descriptor from the kept format bytes.
// For a created file, SetFormat comes before SetInfo, because it builds the tree that texts are
// added to and _Finish sizes. The functions at the end recognize a WAV file and put its format
// into words.
static constexpr uint32 kTagWave = PackTag("WAVE");
static constexpr uint32 kTagFormat = PackTag("fmt ");
static constexpr uint32 kTagData = PackTag("data");

// The extensible format: a 40-byte record whose sub-format names the samples by a GUID; those of
// the plain codes end in these 14 bytes, after the code's own 16 bits.
static constexpr uint16 kWavFormatExtensible = 0xFFFE;
static constexpr uint32 kExtensibleRecordSize = 40;
// The sub-format takes bytes 24 to 39: 2 bytes of code and the 14 of the tail, which end the
// 40-byte record exactly.
static constexpr uint32 kSubFormatOffset = 24;
static constexpr uint8 kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00,
	0xAA, 0x00, 0x38, 0x9B, 0x71};

WavFile::WavFile(const char* path, int32 mode) :
	SoundFileBase(false),
	fRiff(nullptr),
	fFormatChunk(nullptr),
	fDataChunk(nullptr)
{
	// The shortcuts are already null here, and virtual calls made by SetTo reach the WavFile hooks
	// because the base is fully built.
	if (path != nullptr)
		(void)SetTo(path, mode);  // the status stays for InitCheck
}

WavFile::~WavFile()
{
	// Must run here, not in the base destructor: by then the WavFile part is gone and its _Finish
	// could no longer be reached.
	_Close();
}

void WavFile::_ForgetChunks()
{
	fRiff = nullptr;
	fFormatChunk = nullptr;
	fDataChunk = nullptr;
}

bool WavFile::_AcceptTopContainer(SoundChunk* chunk)
{
	if (chunk->tag != kTagRiff || chunk->formType != kTagWave)
		return false;
	fRiff = chunk;
	return true;
}

// The first chunk of each tag wins; later duplicates stay in the tree but never replace the
// shortcut.
void WavFile::_NoteChunk(SoundChunk* chunk, bool inInfoList)
{
	(void)inInfoList;
	if (chunk->tag == kTagFormat && fFormatChunk == nullptr)
		fFormatChunk = chunk;
	else if (chunk->tag == kTagData && fDataChunk == nullptr)
		fDataChunk = chunk;
}

bool WavFile::_HoldsData(uint32 tag, bool inInfoList) const
{
	// The format record and the INFO texts are needed in memory; sample bytes are not asked for,
	// as they are read by file range.
	return tag == kTagFormat || (inInfoList && tag != kTagJunk);
}

void WavFile::_ReadFormat()
{
	// Without a format chunk the status is left alone and fHasFormat is not set.
	if (fFormatChunk == nullptr || !fFormatChunk->data)
		return;
	// Shorter than the fields every format has: damaged, not a format of zeros.
	if (fFormatChunk->dataSize < (uint32)kWavFormatRecordSize) {
		fStatus = kSoundFileNotSoundFile;
		return;
	}
	// A longer record (the extensible format) starts with the same 16 bytes.
	uint8 bytes[kWavFormatRecordSize] = {};
	memcpy(bytes, fFormatChunk->data.get(),
		fFormatChunk->dataSize < (uint32)kWavFormatRecordSize ? fFormatChunk->dataSize
															  : (uint32)kWavFormatRecordSize);
	WavFormatRecord record;
	WavRecordFromBytes(bytes, &record);
	if (record.formatCode == kWavFormatExtensible
		&& fFormatChunk->dataSize >= kExtensibleRecordSize) {
		const uint8* subFormat = fFormatChunk->data.get() + kSubFormatOffset;
		// The code is the first two bytes, low byte first: 03 00 gives 3, float. With another tail
		// the record keeps the extensible code.
		if (memcmp(subFormat + 2, kSubFormatTail, sizeof(kSubFormatTail)) == 0)
			record.formatCode = (uint16)(subFormat[0] | subFormat[1] << 8);
		// Only the plain sample codes are read through it.
		if (record.formatCode != kWavFormatPCM && record.formatCode != kWavFormatFloat)
			record.formatCode = kWavFormatExtensible;
	}
	WavRecordToDescriptor(record, &fFormat);
	// Set even for an unsupported format, so Format() can still describe a file whose InitCheck
	// fails.
	fHasFormat = true;
	if (fFormat.format != kSampleFormatPCM && fFormat.format != kSampleFormatFloat)
		fStatus = kSoundFileUnsupported;
}

int64 WavFile::_SampleStart() const
{
	return fDataChunk != nullptr ? fDataChunk->offset : -1;
}

int64 WavFile::_SampleEnd() const
{
	return fDataChunk != nullptr ? fDataChunk->offset + fDataChunk->declaredSize : -1;
}

// Builds root, RIFF, format and sample chunk in that order, which puts the format ahead of the
// samples. The sample chunk starts with size 0 until _Finish.
status_t WavFile::SetFormat(const SoundFormat& format)
{
	// Only a new file takes a format, and only once: its samples follow the first one.
	if (fMode != kSoundFileCreate || fHandle < 0 || fFormatChunk != nullptr)
		return P_ERROR;
	WavFormatRecord record;
	DescriptorToWavRecord(format, &record);
	uint8 bytes[kWavFormatRecordSize];
	WavRecordToBytes(record, bytes);

	// Emptying the tree invalidates pointers into it, so the shortcuts and the INFO list are
	// cleared with it.
	fChunks.MakeEmpty();
	_ForgetChunks();
	fInfoList = nullptr;
	fRoot = fChunks.AddChunk(kTagFile, kTagFile, 0, nullptr);
	fRiff = fRoot != nullptr ? fChunks.AddChunk(kTagRiff, kTagWave, 0, fRoot) : nullptr;
	fFormatChunk = fRiff != nullptr
		? fChunks.AddChunk(kTagFormat, 0, kWavFormatRecordSize, fRiff, bytes, sizeof(bytes))
		: nullptr;
	fDataChunk = fFormatChunk != nullptr ? fChunks.AddChunk(kTagData, 0, 0, fRiff) : nullptr;
	// Each step above passes a null on, so this one test catches a failure in any of them.
	if (fDataChunk == nullptr) {
		fChunks.MakeEmpty();
		_ForgetChunks();
		fRoot = nullptr;
		return P_ERROR;
	}
	// Taken back from the record, so the caller sees the format as a reader of the file would: the
	// second PCM format shows as PCM.
	WavRecordToDescriptor(record, &fFormat);
	fHasFormat = true;
	return P_OK;
}

status_t WavFile::SetInfo(uint32 key, const char* text)
{
	// Texts are written with a new file; the chunks of a file read from disk stay as they are.
	if (fRiff == nullptr || text == nullptr || fMode != kSoundFileCreate)
		return P_ERROR;
	// The list is made with the first text, after the sample chunk, so a file without texts has no
	// list.
	if (fInfoList == nullptr) {
		fInfoList = fChunks.AddChunk(kTagList, kTagInfo, 0, fRiff);
		if (fInfoList == nullptr)
			return P_ERROR;
	}
	// Keys and chunk tags hold their four characters in opposite byte orders, hence the swap here
	// and in both getters.
	return _AddTextChunk(SwapInt32(key), text, fInfoList);
}

const char* WavFile::GetInfo(uint32 key) const
{
	return _FindText(SwapInt32(key));
}

const char* WavFile::GetInfoAt(int32 index, uint32* key) const
{
	if (fInfoList == nullptr || index < 0)
		return nullptr;
	int32 seen = 0;
	for (int32 i = 0; i < fChunks.CountChunks(); i++) {
		SoundChunk* chunk = fChunks.ChunkAt(i);
		if (chunk->parent != fInfoList)
			continue;
		// Counts only direct children of the list, in tree order. The key is set even when the
		// chunk holds no text and null is returned.
		if (seen++ == index) {
			if (key != nullptr)
				*key = SwapInt32(chunk->tag);
			return _TextOf(chunk);
		}
	}
	return nullptr;
}

void WavFile::_Finish()
{
	// The real sample size replaces the 0 from SetFormat before Layout runs, so the layout is made
	// with it.
	fDataChunk->size = (uint32)fBytesWritten;
	fDataChunk->headerDirty = true;
	fChunks.Layout();
	fFormatChunk->headerDirty = true;
	fFormatChunk->dataDirty = true;
}

bool IsWavFile(const char* path)
{
	uint8 head[100];
	int64 done = ReadFileHead(path, head, sizeof(head));
	// Twelve bytes reach just past "WAVE" (8 + 4), so a shorter file is refused before unread
	// bytes are compared.
	return done >= 12 && memcmp(head, "RIFF", 4) == 0 && memcmp(head + 8, "WAVE", 4) == 0;
}

const char* ChannelWord(int32 channels)
{
	switch (channels) {
		case 1:
			return "mono";
		case 2:
			return "stereo";
		case 3:
			return "3-channel";
		case 4:
			return "4-channel";
		default:
			// Zero and negative counts end up as "unknown".
			return channels > 4 ? ">4-channel" : "unknown";
	}
}

const char* SampleFormatWord(uint32 format)
{
	switch (format) {
		case kSampleFormatPCM:
			return "PCM";
		case kSampleFormatFloat:
			return "float";
		case kSampleFormatULaw:
			return "u-law";
		case kSampleFormatALaw:
			return "a-law";
		case kSampleFormatADPCM:
			return "ADPCM";
		// The second PCM format also lands here; descriptors converted from a WAV record never
		// carry it.
		default:
			return "unknown";
	}
}

// With a usable buffer each outcome leaves a text, failures included; without one nothing is
// written.
bool DescribeWavFile(const char* path, char* text, size_t textSize)
{
	if (text == nullptr || textSize == 0)
		return false;
	if (path == nullptr) {
		StrCopy(text, "WAV [prg error]", textSize);
		return false;
	}
	WavFile file(path, kSoundFileRead);
	const SoundFormat* format = file.Format();
	// Both tests are needed: an unsupported format has a descriptor but a bad status, and a file
	// without a format chunk has no descriptor to print.
	if (file.InitCheck() != P_OK || format == nullptr) {
		StrCopy(text, "WAV [open error]", textSize);
		return false;
	}
	snprintf(text, textSize, "WAV %s %d-bit %s @ %d Hz", ChannelWord(format->channels),
		(int)format->bitsPerSample, SampleFormatWord(format->format), (int)format->sampleRate);
	return true;
}
