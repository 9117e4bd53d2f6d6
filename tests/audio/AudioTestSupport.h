// Helpers of the audio tests: a fresh folder per test, byte builders for hand-made files,
// whole-file reads and writes through the C library, and small files written through SoundFile.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "SoundFile.h"
#include "SoundFormat.h"

namespace audiotest {

// A folder of its own under the test temporary folder, removed with its files at the end.
class TempFolder {
public:
	// The path joins the suite name, the test name and the process id, so tests running in
	// parallel processes get separate folders. Two objects alive in one test share the same path,
	// and the second would wipe the first one's files. Construct it while a test is running,
	// because current_test_info() is null otherwise.
	TempFolder()
	{
		const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
		std::string name = std::string(info->test_suite_name()) + "_" + info->name();
		for (char& c : name) {
			// Names of parameterized tests contain slashes, which would turn one folder name into
			// nested folders.
			if (c == '/')
				c = '_';
		}
		fPath = testing::TempDir() + "melvanta_audio_" + name + "_" + std::to_string(getpid());
		// A folder left under the same name by an earlier run would leak its files into this test.
		Remove();
		std::filesystem::create_directories(fPath);
	}

	~TempFolder() { Remove(); }

	std::string File(const char* leaf) const { return fPath + "/" + leaf; }
	const std::string& Path() const { return fPath; }

private:
	void Remove()
	{
		// The overload taking an error code reports failures without throwing, which matters
		// because the destructor calls this too. A folder that does not exist is not an error.
		std::error_code error;
		std::filesystem::remove_all(fPath, error);
	}

	std::string fPath;
};

// How many temporary files a writer left in the folder.
inline int CountTemporaries(const std::string& folder)
{
	int count = 0;
	std::error_code error;
	// If the folder cannot be opened, the error code is set and the loop runs zero times, so the
	// result is 0.
	for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
		if (entry.path().extension() == ".tmp")
			count++;
	}
	return count;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
	std::vector<uint8_t> bytes;
	FILE* file = fopen(path.c_str(), "rb");
	// A file that cannot be opened gives the same empty result as an empty file; use PathExists to
	// tell them apart.
	if (file == nullptr)
		return bytes;
	uint8_t buffer[4096];
	size_t count;
	while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0)
		bytes.insert(bytes.end(), buffer, buffer + count);
	fclose(file);
	return bytes;
}

// The ASSERT macros need a void function and leave only this one. After a failure here the calling
// test is marked failed but keeps running.
inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
	FILE* file = fopen(path.c_str(), "wb");
	ASSERT_NE(file, nullptr);
	// An empty vector still creates the file, or cuts an existing one to zero length.
	if (!bytes.empty()) {
		ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
	}
	fclose(file);
}

inline bool PathExists(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0;
}

// Appends values in either byte order.
class ByteBuilder {
public:
	explicit ByteBuilder(bool bigEndian) : fBigEndian(bigEndian) {}

	ByteBuilder& Text(const char* text)
	{
		// The terminator is not appended, so a four-letter tag adds exactly four bytes, in the
		// same order for both byte orders.
		for (; *text != '\0'; text++)
			fBytes.push_back((uint8_t)*text);
		return *this;
	}

	ByteBuilder& U32(uint32_t value)
	{
		for (int i = 0; i < 4; i++) {
			// For 0x11223344 the big-endian shifts 24, 16, 8, 0 give 11 22 33 44, and the
			// little-endian shifts 0, 8, 16, 24 give 44 33 22 11.
			int shift = fBigEndian ? 24 - 8 * i : 8 * i;
			fBytes.push_back((uint8_t)(value >> shift));
		}
		return *this;
	}

	ByteBuilder& U16(uint16_t value)
	{
		for (int i = 0; i < 2; i++) {
			int shift = fBigEndian ? 8 - 8 * i : 8 * i;
			fBytes.push_back((uint8_t)(value >> shift));
		}
		return *this;
	}

	ByteBuilder& Raw(const std::vector<uint8_t>& bytes)
	{
		fBytes.insert(fBytes.end(), bytes.begin(), bytes.end());
		return *this;
	}

	ByteBuilder& Zeros(size_t count)
	{
		fBytes.insert(fBytes.end(), count, 0);
		return *this;
	}

	const std::vector<uint8_t>& Bytes() const { return fBytes; }

private:
	bool fBigEndian;
	std::vector<uint8_t> fBytes;
};

// None of these readers checks bounds: the caller must make sure that the last byte read, here at
// + 3, lies inside the vector.
inline uint32_t Little32(const std::vector<uint8_t>& bytes, size_t at)
{
	return (uint32_t)bytes[at] | ((uint32_t)bytes[at + 1] << 8) | ((uint32_t)bytes[at + 2] << 16)
		| ((uint32_t)bytes[at + 3] << 24);
}

inline uint16_t Little16(const std::vector<uint8_t>& bytes, size_t at)
{
	return (uint16_t)(bytes[at] | (bytes[at + 1] << 8));
}

inline uint32_t Big32(const std::vector<uint8_t>& bytes, size_t at)
{
	// Each byte is widened before the shift, since a byte of 0x80 or more moved up by 24 does not
	// fit a signed int.
	return ((uint32_t)bytes[at] << 24) | ((uint32_t)bytes[at + 1] << 16)
		| ((uint32_t)bytes[at + 2] << 8) | (uint32_t)bytes[at + 3];
}

inline uint16_t Big16(const std::vector<uint8_t>& bytes, size_t at)
{
	return (uint16_t)((bytes[at] << 8) | bytes[at + 1]);
}

inline std::string Tag(const std::vector<uint8_t>& bytes, size_t at)
{
	return std::string(bytes.begin() + (long)at, bytes.begin() + (long)at + 4);
}

// A ramp of distinct 16-bit samples, interleaved.
inline std::vector<int16_t> Ramp16(int frames, int channels)
{
	std::vector<int16_t> samples((size_t)frames * (size_t)channels);
	// The samples start at -16000, -15743, -15486. The step of 257 is 256 + 1, so both bytes
	// change from sample to sample and swapped bytes show up. From sample 190 on (32830) the value
	// no longer fits and the cast wraps it to negative numbers.
	for (size_t i = 0; i < samples.size(); i++)
		samples[i] = (int16_t)((int)(i * 257) - 16000);
	return samples;
}

inline SoundFormat MakeFormat(uint32 sampleFormat, int channels, int bits, uint32 rate)
{
	SoundFormat format;
	format.format = sampleFormat;
	format.channels = (int16)channels;
	format.bitsPerSample = (int16)bits;
	format.sampleRate = rate;
	return format;
}

// A new 16-bit PCM file of the type holding Ramp16(frames, channels), named when a name is given.
inline void WriteRampFile(const std::string& path, int32 type, int channels, uint32 rate,
	int frames, const char* name = nullptr)
{
	// The file object is local, so it is destroyed before the caller opens the path again.
	SoundFile file(path.c_str(), type, kSoundFileCreate);
	ASSERT_EQ(file.InitCheck(), 0);
	ASSERT_EQ(file.SetFormat(MakeFormat(1, channels, 16, rate)), 0);
	if (name != nullptr) {
		ASSERT_EQ(file.SetInfo(kSoundInfoName, name), 0);
	}
	std::vector<int16_t> samples = Ramp16(frames, channels);
	if (frames > 0) {
		ASSERT_EQ(file.WriteFrames(samples.data(), frames), 0);
	}
}

}  // namespace audiotest
