// The sound-file facade: picks the WAV or AIFF implementation and forwards to it.
#include "SoundFile.h"

#include <new>

#include "AiffFile.h"
#include "WavFile.h"

// Forwards each call to the WAV or AIFF object chosen at construction. The choice is fixed: SetTo
// can open another path but not another type. With an unknown type, or when the object could not
// be allocated, fFile stays null and the calls answer with an error, null or nothing.
SoundFile::SoundFile(const char* path, int32 type, int32 mode) :
	fType(type),
	fStatus(kSoundFileUnknownType)
{
	if (type == kSoundFileTypeWav)
		fFile.reset(new (std::nothrow) WavFile(path, mode));
	else if (type == kSoundFileTypeAiff)
		fFile.reset(new (std::nothrow) AiffFile(path, mode));
	else
		return;
	fStatus = fFile ? P_OK : kSoundFileCannotOpen;
}

SoundFile::~SoundFile() = default;

status_t SoundFile::InitCheck() const
{
	// The file object reports its own state, which can change with SetTo; fStatus matters only
	// when there is no object.
	return fFile ? fFile->InitCheck() : fStatus;
}

status_t SoundFile::SetTo(const char* path, int32 type, int32 mode)
{
	// A different type is refused before the file object is touched, so the file open now stays
	// open.
	if (!fFile || type != fType)
		return kSoundFileUnknownType;
	return fFile->SetTo(path, mode);
}

status_t SoundFile::SetFormat(const SoundFormat& format)
{
	return fFile ? fFile->SetFormat(format) : kSoundFileUnknownType;
}

const SoundFormat* SoundFile::Format() const
{
	return fFile ? fFile->Format() : nullptr;
}

status_t SoundFile::SetInfo(uint32 key, const char* text)
{
	// Unlike the other setters, this reports success without a file.
	return fFile ? fFile->SetInfo(key, text) : P_OK;
}

const char* SoundFile::GetInfo(uint32 key) const
{
	return fFile ? fFile->GetInfo(key) : nullptr;
}

const char* SoundFile::GetInfoAt(int32 index, uint32* key) const
{
	return fFile ? fFile->GetInfoAt(index, key) : nullptr;
}

status_t SoundFile::SetFramePosition(int64 frame)
{
	return fFile ? fFile->SetFramePosition(frame) : kSoundFileUnknownType;
}

status_t SoundFile::ReadFrames(void* buffer, int64* count)
{
	return fFile ? fFile->ReadFrames(buffer, count) : kSoundFileUnknownType;
}

status_t SoundFile::WriteFrames(const void* buffer, int64 count)
{
	return fFile ? fFile->WriteFrames(buffer, count) : kSoundFileUnknownType;
}

status_t SoundFile::Close()
{
	return fFile ? fFile->Close() : kSoundFileUnknownType;
}

void SoundFile::Abort()
{
	if (fFile)
		fFile->Abort();
}
