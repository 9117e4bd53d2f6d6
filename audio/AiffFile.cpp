// Reading and writing AIFF and AIFC files over the shared chunk tree.
#include "AiffFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/PStringUtils.h"

#include "FileHelpers.h"
#include "WavFile.h"

// Fits AIFF and AIFC onto the chunk tree of SoundFileBase. For a file being read, the hooks pick
// out the FORM, COMM and SSND chunks, _ReadFormat turns COMM into fFormat, and the sample hooks
// give the byte range and the byte order. For a new file SetFormat has to come first, as it builds
// the tree that SetInfo adds texts to and _Finish completes with the final counts. The three chunk
// pointers refer to chunks of fChunks and must be dropped when it is emptied.
static constexpr uint32 kTagAiff = PackTag("AIFF");
static constexpr uint32 kTagAifc = PackTag("AIFC");
static constexpr uint32 kTagVersion = PackTag("FVER");
static constexpr uint32 kTagCommon = PackTag("COMM");
static constexpr uint32 kTagSound = PackTag("SSND");
static constexpr uint32 kTagName = PackTag("NAME");
static constexpr uint32 kTagAuthor = PackTag("AUTH");
static constexpr uint32 kTagAnnotation = PackTag("ANNO");
static constexpr uint32 kTagComment = PackTag("COMT");
static constexpr uint32 kTagCopyright = PackTag("(c) ");

// The AIFC version 1 stamp.
static constexpr uint32 kAifcVersion = 0xA2805140;
// Channels (2 bytes), frame count (4), bits per sample (2) and the extended sample rate (10).
static constexpr uint32 kPlainCommonSize = 18;
// The 18 plain bytes, a 4-byte compression type and 16 bytes for its name: a length byte, 14
// characters and a pad byte.
static constexpr uint32 kAifcCommonSize = 38;

AiffFile::AiffFile(const char* path, int32 mode) :
	SoundFileBase(true),
	fForm(nullptr),
	fCommChunk(nullptr),
	fSoundChunk(nullptr),
	fAifc(false),
	fLittleEndianSamples(false),
	fScratchSize(0)
{
	if (path != nullptr)
		(void)SetTo(path, mode);  // the status stays for InitCheck
}

AiffFile::~AiffFile()
{
	// Closed here, while the object is still an AiffFile, so that virtual calls reach this class's
	// _Finish and _WriteSamples. In the base destructor they no longer would.
	_Close();
	fScratch.reset();
}

void AiffFile::_ForgetChunks()
{
	fForm = nullptr;
	fCommChunk = nullptr;
	fSoundChunk = nullptr;
	fAifc = false;
	fLittleEndianSamples = false;
}

bool AiffFile::_AcceptTopContainer(SoundChunk* chunk)
{
	if (chunk->tag != kTagForm || (chunk->formType != kTagAiff && chunk->formType != kTagAifc))
		return false;
	fForm = chunk;
	fAifc = chunk->formType == kTagAifc;
	return true;
}

void AiffFile::_NoteChunk(SoundChunk* chunk, bool inInfoList)
{
	(void)inInfoList;
	// The first COMM and the first SSND count; later ones do not replace them.
	if (chunk->tag == kTagCommon && fCommChunk == nullptr)
		fCommChunk = chunk;
	else if (chunk->tag == kTagSound && fSoundChunk == nullptr)
		fSoundChunk = chunk;
}

bool AiffFile::_HoldsData(uint32 tag, bool inInfoList) const
{
	switch (tag) {
		// COMM has to be listed with the texts, because _ReadFormat takes its fields from the
		// chunk's data in memory.
		case kTagCommon:
		case kTagName:
		case kTagAuthor:
		case kTagAnnotation:
		case kTagComment:
		case kTagCopyright:
			return true;
		default:
			return inInfoList && tag != kTagJunk;
	}
}

static uint32 SampleFormatOfCompression(const uint8* type, bool* littleEndian)
{
	*littleEndian = false;
	if (memcmp(type, "NONE", 4) == 0 || memcmp(type, "twos", 4) == 0)
		return kSampleFormatPCM;
	// The same PCM samples as "twos" with their bytes the other way round, hence the tag spelled
	// backwards.
	if (memcmp(type, "sowt", 4) == 0) {
		*littleEndian = true;
		return kSampleFormatPCM;
	}
	if (memcmp(type, "fl32", 4) == 0 || memcmp(type, "FL32", 4) == 0)
		return kSampleFormatFloat;
	if (memcmp(type, "ima4", 4) == 0)
		return kSampleFormatADPCM;
	if (memcmp(type, "ulaw", 4) == 0)
		return kSampleFormatULaw;
	if (memcmp(type, "alaw", 4) == 0)
		return kSampleFormatALaw;
	return kSampleFormatUnknown;
}

void AiffFile::_ReadFormat()
{
	// Without a loaded COMM chunk the status and fHasFormat stay as they were.
	if (fCommChunk == nullptr || !fCommChunk->data)
		return;
	// Shorter than the fields every common chunk has: damaged, not a format of zeros.
	if (fCommChunk->dataSize < kPlainCommonSize) {
		fStatus = kSoundFileNotSoundFile;
		return;
	}
	// The compression fields of a short AIFC chunk read as zeros past its end.
	uint8 common[22] = {};
	memcpy(common, fCommChunk->data.get(),
		fCommChunk->dataSize < sizeof(common) ? fCommChunk->dataSize : sizeof(common));
	// The size of the COMM chunk decides, not fAifc: 18 bytes leave no room for a compression
	// type, which means big-endian PCM.
	if (fCommChunk->size <= kPlainCommonSize) {
		fFormat.format = kSampleFormatPCM;
		fLittleEndianSamples = false;
	} else {
		fFormat.format = SampleFormatOfCompression(common + 18, &fLittleEndianSamples);
	}
	// Channels are at byte 0, bits at 6 and the rate at 8. The frame count at byte 2 is not used
	// here.
	fFormat.channels = (int16)ReadBigEndian16(common);
	fFormat.bitsPerSample = (int16)ReadBigEndian16(common + 6);
	double rate = ExtendedToDouble(common + 8);
	// Converting a double outside the range of uint32 is undefined, so the rate is checked against
	// 2^32 first. Infinite, negative or too large rates become 0, and fractions are cut off:
	// 44100.5 gives 44100.
	fFormat.sampleRate =
		(std::isfinite(rate) && rate > 0.0 && rate < 4294967296.0) ? (uint32)rate : 0;
	// Set before the checks below, so an unsupported or damaged file has its format values beside
	// the error status.
	fHasFormat = true;
	if (fFormat.format != kSampleFormatPCM)
		fStatus = kSoundFileUnsupported;
	// The common chunk counts the frames the sound chunk holds, so a file that ends inside its
	// sound chunk has lost frames: damaged, not a shorter sound.
	if (fSoundChunk != nullptr
		&& fSoundChunk->offset + (int64)fSoundChunk->declaredSize > _FileSize())
		fStatus = kSoundFileNotSoundFile;
}

int64 AiffFile::_SampleStart() const
{
	// The chunk's content starts with two 4-byte fields, offset and block size, and the samples
	// follow. With content at byte 46 and a declared size of 408, the samples run from 54 up to
	// 454, which is 400 bytes.
	return fSoundChunk != nullptr ? fSoundChunk->offset + 8 : -1;
}

int64 AiffFile::_SampleEnd() const
{
	return fSoundChunk != nullptr ? fSoundChunk->offset + fSoundChunk->declaredSize : -1;
}

void AiffFile::_SamplesFromFile(void* data, int64 bytes)
{
	// Reversing the big-endian samples gives the little-endian order callers expect. Bits are
	// rounded up to whole bytes: 12 bits take 2 and 20 take 3, while 8 bits take 1 and are left
	// alone.
	if (!fLittleEndianSamples)
		SwapSampleBytes(data, bytes, (fFormat.bitsPerSample + 7) / 8);
}

int64 AiffFile::_WriteSamples(const void* buffer, int64 bytes)
{
	// The caller's buffer is const, so the bytes are swapped in a copy. The scratch buffer is kept
	// between calls and replaced only when a larger one is needed.
	if (fScratchSize < bytes) {
		fScratch.reset(new (std::nothrow) uint8[(size_t)bytes]);
		// A failed allocation has already released the old buffer, so the size must drop to 0 or
		// the next call would copy into null.
		fScratchSize = fScratch ? bytes : 0;
		if (!fScratch)
			return -1;
	}
	memcpy(fScratch.get(), buffer, (size_t)bytes);
	// There is no test of fLittleEndianSamples, because SetFormat declares new files as plain or
	// "NONE" PCM, both big-endian.
	SwapSampleBytes(fScratch.get(), bytes, (fFormat.bitsPerSample + 7) / 8);
	return FileWrite(fHandle, fScratch.get(), bytes);
}

status_t AiffFile::SetFormat(const SoundFormat& format)
{
	// Only a new file takes a format, and only once: its samples follow the first one.
	if (fMode != kSoundFileCreate || fHandle < 0 || fCommChunk != nullptr)
		return P_ERROR;
	bool aifc = format.format != kSampleFormatPCM && format.format != kSampleFormatFloat;

	// A refused format leaves a FORM chunk behind but no COMM, so another call may get this far
	// and must start from an empty tree.
	fChunks.MakeEmpty();
	_ForgetChunks();
	fInfoList = nullptr;
	fRoot = fChunks.AddChunk(kTagFile, kTagFile, 0, nullptr);
	fForm = fRoot != nullptr ? fChunks.AddChunk(kTagForm, aifc ? kTagAifc : kTagAiff, 0, fRoot)
							 : nullptr;
	if (fForm == nullptr)
		return P_ERROR;
	fAifc = aifc;
	if (aifc) {
		uint8 version[4];
		WriteBigEndian32(version, kAifcVersion);
		SoundChunk* chunk = fChunks.AddChunk(kTagVersion, 0, 4, fForm, version, 4);
		if (chunk == nullptr)
			return P_ERROR;
		chunk->dataDirty = true;
	}
	switch (format.format) {
		case kSampleFormatUnknown:
		case kSampleFormatFloat:
		case kSampleFormatULaw:
		case kSampleFormatALaw:
		case kSampleFormatADPCM:
			return kSoundFileUnsupported;
		// Besides PCM, values not named above pass too. They get an AIFC file of type "NONE",
		// which _ReadFormat reads back as PCM.
		default:
			break;
	}

	uint8 common[kAifcCommonSize] = {};
	WriteBigEndian16(common, (uint16)format.channels);
	// The frame count is not known yet; _Finish writes it over these four bytes.
	WriteBigEndian32(common + 2, 0);
	WriteBigEndian16(common + 6, (uint16)format.bitsPerSample);
	DoubleToExtended((double)format.sampleRate, common + 8);
	uint32 commonSize = kPlainCommonSize;
	if (aifc) {
		static const char kName[] = "not compressed";
		// A 4-byte tag, not a text.
		// NOLINTNEXTLINE(bugprone-not-null-terminated-result)
		memcpy(common + 18, "NONE", 4);
		// A Pascal string: the length 14, then the characters without their NUL. That fills bytes
		// 22 to 36, and the zeroed byte 37 pads it to an even length.
		common[22] = (uint8)(sizeof(kName) - 1);
		memcpy(common + 23, kName, sizeof(kName) - 1);
		commonSize = kAifcCommonSize;
	}
	// Zero offset and block size, so the samples begin directly after these 8 bytes, where
	// _SampleStart expects them.
	uint8 soundHeader[8] = {};
	fCommChunk = fChunks.AddChunk(kTagCommon, 0, commonSize, fForm, common, commonSize);
	fSoundChunk = fCommChunk != nullptr ? fChunks.AddChunk(kTagSound, 0, sizeof(soundHeader), fForm,
					  soundHeader, sizeof(soundHeader))
										: nullptr;
	if (fSoundChunk == nullptr) {
		// Everything is undone, since a COMM chunk left in place would make the test at the top
		// refuse another attempt.
		fChunks.MakeEmpty();
		_ForgetChunks();
		fRoot = nullptr;
		return P_ERROR;
	}
	// The format is read back from the COMM bytes just built, so fFormat holds what a reader of
	// the file would get.
	_ReadFormat();
	return P_OK;
}

static uint32 TagOfKey(uint32 key)
{
	switch (key) {
		case kSoundInfoName:
			return kTagName;
		case kSoundInfoArtist:
			return kTagAuthor;
		case kSoundInfoCopyright:
			return kTagCopyright;
		case kSoundInfoComment:
			// ANNO holds plain text, while a COMT chunk holds structured comments with time
			// stamps.
			return kTagAnnotation;
		default:
			return 0;
	}
}

status_t AiffFile::SetInfo(uint32 key, const char* text)
{
	// Texts are written with a new file; the chunks of a file read from disk stay as they are.
	uint32 tag = TagOfKey(key);
	// fForm is null until SetFormat has built the tree, so on a new file the texts must come after
	// the format.
	if (fForm == nullptr || text == nullptr || tag == 0 || fMode != kSoundFileCreate)
		return P_ERROR;
	return _AddTextChunk(tag, text, fForm);
}

const char* AiffFile::GetInfo(uint32 key) const
{
	uint32 tag = TagOfKey(key);
	return tag != 0 ? _FindText(tag) : nullptr;
}

const char* AiffFile::GetInfoAt(int32 index, uint32* key) const
{
	if (fForm == nullptr || index < 0)
		return nullptr;
	int32 seen = 0;
	for (int32 i = 0; i < fChunks.CountChunks(); i++) {
		SoundChunk* chunk = fChunks.ChunkAt(i);
		if (chunk->parent != fForm)
			continue;
		if (chunk->tag != kTagCopyright && chunk->tag != kTagName && chunk->tag != kTagAuthor
			&& chunk->tag != kTagAnnotation) {
			continue;
		}
		// The index counts text chunks directly under FORM, in tree order. With COMM, NAME, SSND
		// and ANNO, index 1 is ANNO.
		if (seen++ == index) {
			if (key != nullptr)
				*key = SwapInt32(chunk->tag);
			return _TextOf(chunk);
		}
	}
	return nullptr;
}

void AiffFile::_Finish()
{
	// The size counts the samples only; the layout and the close add the pad byte after them.
	fSoundChunk->size = (uint32)(8 + fBytesWritten);
	fSoundChunk->headerDirty = true;
	fChunks.Layout();
	// The frame count occupies bytes 2 to 5, hence at least 6 bytes.
	if (fCommChunk->data && fCommChunk->dataSize >= 6)
		WriteBigEndian32(fCommChunk->data.get() + 2, (uint32)fFramesWritten);
	fCommChunk->headerDirty = true;
	fCommChunk->dataDirty = true;
}

bool IsAiffFile(const char* path)
{
	uint8 head[100];
	int64 done = ReadFileHead(path, head, sizeof(head));
	// The length test comes first, because the buffer is uninitialized beyond the bytes read. A
	// failed read gives -1 and ends here as well.
	return done >= 12 && memcmp(head, "FORM", 4) == 0
		&& (memcmp(head + 8, "AIFF", 4) == 0 || memcmp(head + 8, "AIFC", 4) == 0);
}

bool DescribeAiffFile(const char* path, char* text, size_t textSize)
{
	if (text == nullptr || textSize == 0)
		return false;
	if (path == nullptr) {
		StrCopy(text, "AIFF [prg error]", textSize);
		return false;
	}
	AiffFile file(path, kSoundFileRead);
	const SoundFormat* format = file.Format();
	// An encoding that _ReadFormat marks as unsupported is also reported as an open error.
	if (file.InitCheck() != P_OK || format == nullptr) {
		StrCopy(text, "AIFF [open error]", textSize);
		return false;
	}
	snprintf(text, textSize, "AIFF %s %d-bit %s @ %d Hz", ChannelWord(format->channels),
		(int)format->bitsPerSample, SampleFormatWord(format->format), (int)format->sampleRate);
	return true;
}

// Writes the sign and a 15-bit exponent with bias 16383 into two bytes, then a 64-bit mantissa
// whose leading one is stored. 44100 is 0.6729 x 2^16, so the exponent is 16 - 1 + 16383 = 0x400E
// and the mantissa starts with 0xAC44 (44100), followed by zeros.
void DoubleToExtended(double value, uint8* extended)
{
	memset(extended, 0, 10);
	// Negative zero compares equal too and is written without its sign.
	if (value == 0.0)
		return;
	uint32 sign = std::signbit(value) ? 0x8000 : 0;
	double magnitude = std::fabs(value);
	// These starting values are the pattern of infinity, and NaN is written that way too.
	int32 exponent = 0x7FFF;
	uint64 mantissa = 0;
	if (std::isfinite(magnitude)) {
		int binaryExponent = 0;
		double fraction = std::frexp(magnitude, &binaryExponent);  // magnitude = fraction x 2^e
		exponent = binaryExponent - 1 + 16383;
		if (exponent >= 0x7FFF) {
			exponent = 0x7FFF;
		} else if (exponent <= 0) {
			// Denormal: the leading one is no longer explicit.
			mantissa = (uint64)std::ldexp(fraction, 64 + exponent - 1);
			exponent = 0;
		} else {
			// frexp gives a fraction from 0.5 up to but not including 1, so scaling by 2^64 sets
			// the top bit and still fits in 64 bits.
			mantissa = (uint64)std::ldexp(fraction, 64);
		}
	}
	WriteBigEndian16(extended, (uint16)(sign | (uint32)exponent));
	WriteBigEndian32(extended + 2, (uint32)(mantissa >> 32));
	WriteBigEndian32(extended + 6, (uint32)mantissa);
}

double ExtendedToDouble(const uint8* extended)
{
	uint32 head = ReadBigEndian16(extended);
	bool negative = (head & 0x8000) != 0;
	int32 exponent = (int32)(head & 0x7FFF);
	uint32 high = ReadBigEndian32(extended + 2);
	uint32 low = ReadBigEndian32(extended + 6);
	double value;
	if (exponent == 0 && high == 0 && low == 0)
		value = 0.0;
	else if (exponent == 0x7FFF)
		value = HUGE_VAL;
	else {
		exponent -= 16383;
		// The mantissa's halves are scaled separately. For 44100 the exponent is 15 and high is
		// 0xAC440000, and dividing that by 2^16 gives 44100.
		value = std::ldexp((double)high, exponent - 31) + std::ldexp((double)low, exponent - 63);
	}
	return negative ? -value : value;
}
