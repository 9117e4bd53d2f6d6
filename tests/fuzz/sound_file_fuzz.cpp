// WAV and AIFF files through the sound-file facade: opened, described and read to the end.
#include <cstdint>
#include <string>

#include "audio/SoundFile.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string path = fuzz::WriteFile("sound", data, size);
	for (int32 type : {int32(kSoundFileTypeWav), int32(kSoundFileTypeAiff)}) {
		SoundFile file(path.c_str(), type, kSoundFileRead);
		if (file.InitCheck() != 0)
			continue;
		(void)file.Format();
		uint32 key = 0;
		for (int32 i = 0; i < 64 && file.GetInfoAt(i, &key) != nullptr; i++) {
		}
		static int16 buffer[8192];
		for (int32 blocks = 0; blocks < 4096; blocks++) {
			int64 count = 1024;
			if (file.ReadFrames(buffer, &count) != 0 || count <= 0)
				break;
		}
	}
	return 0;
}
