// ALSA PCM playback for the wave-output path: the device list from ALSA's hints, format tests,
// and a device opened for interleaved 16-bit stereo with cancellable blocking writes.
#pragma once

#include <atomic>
#include <cstdint>

struct PlatAlsaDevice {
	static constexpr int32_t kNameSize = 128;
	static constexpr int32_t kDescriptionSize = 256;
	char name[kNameSize];                // the stable key ("default", "null", "hw:CARD=…")
	char description[kDescriptionSize];  // one line, for showing
};

// Playback devices from ALSA's hints, "default" first; at most maxDevices. The count.
int32_t PlatAlsaListPlaybackDevices(PlatAlsaDevice* devices, int32_t maxDevices);
// True when the device opens for 16-bit interleaved playback of that many channels at exactly
// that rate.
bool PlatAlsaTestFormat(const char* name, uint32_t rate, uint32_t channels);

class PlatAlsaPcm {
public:
	PlatAlsaPcm();
	~PlatAlsaPcm();

	PlatAlsaPcm(const PlatAlsaPcm&) = delete;
	PlatAlsaPcm& operator=(const PlatAlsaPcm&) = delete;

	// 16-bit interleaved; the rate, period and period count asked for are approached, and what
	// the device settled on is read back. 0, or -1 with LastError set.
	int32_t Open(const char* name, uint32_t rate, uint32_t channels, uint32_t periodFrames,
		uint32_t periods);
	void Close();
	bool IsOpen() const { return fPcm != nullptr; }
	uint32_t Rate() const { return fRate; }
	uint32_t PeriodFrames() const { return fPeriodFrames; }
	uint32_t BufferFrames() const { return fBufferFrames; }
	const char* LastError() const { return fLastError; }

	// Writes all frames, waiting for room in steps of at most 20 ms while *keepGoing holds; an
	// underrun is recovered and counted. The frames written (fewer when stopped), or -1 when the
	// device failed. *waited tells whether the call had to wait for the device.
	int32_t Write(const int16_t* samples, uint32_t frames, const std::atomic<bool>* keepGoing,
		bool* waited);
	// Drops what is queued and makes the device ready for new writes.
	void DropAndPrepare();
	int32_t Underruns() const { return fUnderruns; }

private:
	void* fPcm;  // snd_pcm_t
	uint32_t fChannels;
	uint32_t fRate;
	uint32_t fPeriodFrames;
	uint32_t fBufferFrames;
	int32_t fUnderruns;
	char fLastError[160];
};
