// ALSA PCM playback over alsa-lib: opened non-blocking so that no call can hang on a device,
// writes wait with snd_pcm_wait in short steps.
#include "PlatAlsaPcm.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <alsa/asoundlib.h>

// Lists ALSA playback devices, tests formats and streams interleaved 16-bit samples to one open
// device. Open negotiates the format and stores what the device settled on; Write then feeds
// frames, using the stored channel count to step through the samples, and Close or DropAndPrepare
// discards what is still queued. The functions that reach ALSA by name first install this empty
// handler, so that alsa-lib prints no messages of its own.
static void QuietAlsaMessage(const char*, int, const char*, int, const char*, ...)
{
}

static void QuietenAlsa()
{
	static bool sQuiet = false;
	if (sQuiet)
		return;
	snd_lib_error_set_handler(QuietAlsaMessage);
	sQuiet = true;
}

// Cuts the text to size - 1 characters and turns line breaks and tabs into spaces, since ALSA
// descriptions may span several lines. Null text gives an empty string; size must be at least 1,
// because the terminator is written regardless.
static void CopyLine(char* destination, size_t size, const char* text)
{
	size_t i = 0;
	for (; text != nullptr && text[i] != '\0' && i + 1 < size; i++)
		destination[i] = text[i] == '\n' || text[i] == '\t' ? ' ' : text[i];
	destination[i] = '\0';
}

int32_t PlatAlsaListPlaybackDevices(PlatAlsaDevice* devices, int32_t maxDevices)
{
	if (devices == nullptr || maxDevices < 1)
		return 0;
	QuietenAlsa();
	int32_t count = 0;
	// Entry 0 is filled before ALSA is asked, so the caller gets a usable list even when the hints
	// fail.
	CopyLine(devices[0].name, sizeof(devices[0].name), "default");
	CopyLine(devices[0].description, sizeof(devices[0].description),
		"Default output of the system");
	count = 1;

	void** hints = nullptr;
	if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr)
		return count;
	for (void** hint = hints; *hint != nullptr && count < maxDevices; hint++) {
		char* name = snd_device_name_get_hint(*hint, "NAME");
		char* description = snd_device_name_get_hint(*hint, "DESC");
		char* direction = snd_device_name_get_hint(*hint, "IOID");
		// ALSA leaves IOID out for a device that works in both directions, so null counts as
		// playback.
		bool playback = direction == nullptr || strcmp(direction, "Output") == 0;
		// A name too long for the field is skipped rather than cut, because a shortened name would
		// no longer open the device.
		if (name != nullptr && playback && strlen(name) < PlatAlsaDevice::kNameSize) {
			// The hint for "default" only improves the description of entry 0; adding it again
			// would list the device twice.
			if (strcmp(name, "default") == 0) {
				if (description != nullptr)
					CopyLine(devices[0].description, sizeof(devices[0].description), description);
			} else {
				CopyLine(devices[count].name, sizeof(devices[count].name), name);
				CopyLine(devices[count].description, sizeof(devices[count].description),
					description != nullptr ? description : name);
				count++;
			}
		}
		// Each hint string is a separate allocation owned by the caller; free accepts the null
		// ones.
		free(name);
		free(description);
		free(direction);
	}
	snd_device_name_free_hint(hints);
	return count;
}

bool PlatAlsaTestFormat(const char* name, uint32_t rate, uint32_t channels)
{
	if (name == nullptr)
		return false;
	QuietenAlsa();
	snd_pcm_t* pcm = nullptr;
	if (snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
		return false;
	snd_pcm_hw_params_t* params = nullptr;
	snd_pcm_hw_params_malloc(&params);
	// Order matters: snd_pcm_hw_params_any fills the full configuration space, and each later call
	// narrows it. The rate is tested last, against the access, format and channels already fixed,
	// with direction 0 for an exact match.
	bool accepted = params != nullptr && snd_pcm_hw_params_any(pcm, params) >= 0
		&& snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0
		&& snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE) >= 0
		&& snd_pcm_hw_params_set_channels(pcm, params, channels) >= 0
		&& snd_pcm_hw_params_test_rate(pcm, params, rate, 0) == 0;
	if (params != nullptr)
		snd_pcm_hw_params_free(params);
	snd_pcm_close(pcm);
	return accepted;
}

PlatAlsaPcm::PlatAlsaPcm() :
	fPcm(nullptr),
	fChannels(2),
	fRate(0),
	fPeriodFrames(0),
	fBufferFrames(0),
	fUnderruns(0)
{
	fLastError[0] = '\0';
}

PlatAlsaPcm::~PlatAlsaPcm()
{
	Close();
}

int32_t PlatAlsaPcm::Open(const char* name, uint32_t rate, uint32_t channels, uint32_t periodFrames,
	uint32_t periods)
{
	// The old device goes first, so a failed Open leaves the object closed.
	Close();
	QuietenAlsa();
	if (name == nullptr || channels < 1 || channels > 8 || periodFrames < 1 || periods < 2) {
		snprintf(fLastError, sizeof(fLastError), "Bad output format.");
		return -1;
	}
	snd_pcm_t* pcm = nullptr;
	int error = snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
	if (error < 0) {
		snprintf(fLastError, sizeof(fLastError), "%s: %s", name, snd_strerror(error));
		return -1;
	}

	snd_pcm_hw_params_t* hw = nullptr;
	snd_pcm_sw_params_t* sw = nullptr;
	snd_pcm_hw_params_malloc(&hw);
	snd_pcm_sw_params_malloc(&sw);
	// These three go in as wishes and are overwritten with the nearest values the device offers;
	// 256 frames in 4 periods ask for a buffer of 1024.
	unsigned int settledRate = rate;
	snd_pcm_uframes_t period = periodFrames;
	snd_pcm_uframes_t buffer = (snd_pcm_uframes_t)periodFrames * periods;
	const char* step = "hardware parameters";
	bool ok = hw != nullptr && sw != nullptr && snd_pcm_hw_params_any(pcm, hw) >= 0
		&& snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0
		&& snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) >= 0
		&& snd_pcm_hw_params_set_channels(pcm, hw, channels) >= 0
		&& snd_pcm_hw_params_set_rate_near(pcm, hw, &settledRate, nullptr) >= 0
		&& snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr) >= 0
		&& snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) >= 0
		&& snd_pcm_hw_params(pcm, hw) >= 0;
	if (ok) {
		step = "software parameters";
		snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
		snd_pcm_hw_params_get_buffer_size(hw, &buffer);
		// Playback starts once every period of the ring has been written, as the first fill does.
		snd_pcm_uframes_t threshold = period * periods;
		// A threshold beyond the buffer could never be reached and playback would not start by
		// itself: 4 periods of 256 on a buffer of 768 start at 768.
		if (threshold > buffer)
			threshold = buffer;
		// With avail_min at one period, snd_pcm_wait wakes once a whole period is free, not for a
		// few frames.
		ok = snd_pcm_sw_params_current(pcm, sw) >= 0
			&& snd_pcm_sw_params_set_start_threshold(pcm, sw, threshold) >= 0
			&& snd_pcm_sw_params_set_avail_min(pcm, sw, period) >= 0
			&& snd_pcm_sw_params(pcm, sw) >= 0;
	}
	if (hw != nullptr)
		snd_pcm_hw_params_free(hw);
	if (sw != nullptr)
		snd_pcm_sw_params_free(sw);
	if (!ok || period < 1) {
		snprintf(fLastError, sizeof(fLastError), "%s: the device refused the %s.", name, step);
		snd_pcm_close(pcm);
		return -1;
	}
	fPcm = pcm;
	fChannels = channels;
	fRate = settledRate;
	fPeriodFrames = (uint32_t)period;
	fBufferFrames = (uint32_t)buffer;
	fUnderruns = 0;
	return 0;
}

void PlatAlsaPcm::Close()
{
	if (fPcm == nullptr)
		return;
	// Drop stops at once and discards queued frames; draining would wait for them to play.
	snd_pcm_drop((snd_pcm_t*)fPcm);
	snd_pcm_close((snd_pcm_t*)fPcm);
	fPcm = nullptr;
}

int32_t PlatAlsaPcm::Write(const int16_t* samples, uint32_t frames,
	const std::atomic<bool>* keepGoing, bool* waited)
{
	if (waited != nullptr)
		*waited = false;
	if (fPcm == nullptr || samples == nullptr)
		return -1;
	snd_pcm_t* pcm = (snd_pcm_t*)fPcm;
	uint32_t written = 0;
	// Bounded: a device that keeps failing ends the call.
	int32_t failures = 0;
	while (written < frames) {
		// Tested before each write attempt, so after a stop the caller waits for at most one 20 ms
		// step and gets the frames written so far.
		if (keepGoing != nullptr && !keepGoing->load(std::memory_order_acquire))
			break;
		// A write may accept only part of the frames. The offset counts samples, so 100 frames
		// written in stereo continue at sample 200.
		snd_pcm_sframes_t result =
			snd_pcm_writei(pcm, samples + (size_t)written * fChannels, frames - written);
		if (result == -EAGAIN) {
			if (waited != nullptr)
				*waited = true;
			// A timeout returns 0 and simply leads back to the keepGoing test.
			int ready = snd_pcm_wait(pcm, 20);
			if (ready < 0 && snd_pcm_recover(pcm, ready, 1) < 0)
				return -1;
			continue;
		}
		if (result < 0) {
			if (result == -EPIPE)
				fUnderruns++;
			// Recovery prepares the stream again so the same frames can be retried. Failures add
			// up over the whole call without being reset by a good write: the 101st returns -1,
			// even if some frames went out.
			if (snd_pcm_recover(pcm, (int)result, 1) < 0 || ++failures > 100)
				return -1;
			continue;
		}
		written += (uint32_t)result;
	}
	return (int32_t)written;
}

void PlatAlsaPcm::DropAndPrepare()
{
	if (fPcm == nullptr)
		return;
	// Drop leaves the stream stopped, and it takes no writes until prepared again. Playback then
	// restarts at the start threshold.
	snd_pcm_drop((snd_pcm_t*)fPcm);
	snd_pcm_prepare((snd_pcm_t*)fPcm);
}
