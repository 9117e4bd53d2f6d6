// The JACK client over libjack: the server is never started from here, its messages are kept
// quiet, and its notices leave the callbacks through a signal to a thread of ours.
#include "PlatJackAudio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jack/jack.h>

#include "PlatDebug.h"
#include "PlatJackPatch.h"
#include "PlatProcess.h"
#include "PlatThread.h"
#include "PlatTime.h"

// Notices of the client's own, never passed on.
static constexpr uint32_t kNoticeConnections = 0x100;
static constexpr uint32_t kNoticePorts = 0x200;
// These bits lie above the public kNoticeShutdown, kNoticeBufferSize and kNoticeSampleRate (1, 2
// and 4), so one mask carries both kinds and the notice thread strips its own with a single AND.
static constexpr uint32_t kOwnNotices = kNoticeConnections | kNoticePorts;
// A connection undone is learnt only once the change has settled: a client that quits has its
// connections undone before its ports go, and a connection of a port that went is kept.
static constexpr int64_t kLearnDelayMicros = 250000;
// A port that came is connected once its client is active: tried again for a while.
static constexpr int64_t kRestoreRetryMicros = 100000;
// A port notice allows 100 tries, the first at once and the others 100 ms apart, so about ten
// seconds; a further port notice starts the count again.
static constexpr int32_t kRestoreTries = 100;

static void QuietJackMessage(const char*)
{
}

static void QuietenJack()
{
	// libjack keeps these two handlers for the whole process and not for each client, so setting
	// them once is enough.
	static bool sQuiet = false;
	if (sQuiet)
		return;
	jack_set_error_function(QuietJackMessage);
	jack_set_info_function(QuietJackMessage);
	sQuiet = true;
}

const char* PlatJackDefaultServerName()
{
	const char* name = getenv("JACK_DEFAULT_SERVER");
	// An empty value, or one of 64 characters or more, counts as unset. The pointer returned
	// points into the environment, so it holds only until that variable is changed.
	if (name != nullptr && name[0] != '\0' && strlen(name) < 64)
		return name;
	return "default";
}

PlatJackClient::PlatJackClient() :
	fClient(nullptr),
	fOutputCount(0),
	fInputCount(0),
	fActive(false),
	fProcess(nullptr),
	fNotice(nullptr),
	fCookie(nullptr),
	fOpenBufferSize(0),
	fOpenSampleRate(0),
	fPending(0),
	fNoticeRunning(false),
	fServerGone(false),
	fXruns(0),
	fNoticeThread(),
	fHasNoticeThread(false),
	fGuestProcess(nullptr),
	fGuestCookie(nullptr),
	fGuestBusy(false),
	fGuestPorts(nullptr),
	fGuestPortsCookie(nullptr)
{
	memset(fOutputs, 0, sizeof(fOutputs));
	memset(fInputs, 0, sizeof(fInputs));
	fLastError[0] = '\0';
}

PlatJackClient::~PlatJackClient()
{
	Close();
}

// Any earlier session is closed first, so the object can be opened again. The client is only set
// up here: no process cycle runs before Activate, which leaves time for RegisterPorts.
int32_t PlatJackClient::Open(const char* clientName, const char* serverName, ProcessFunc process,
	NoticeFunc notice, void* cookie)
{
	Close();
	QuietenJack();
	if (serverName == nullptr || serverName[0] == '\0')
		serverName = PlatJackDefaultServerName();
	jack_status_t status = (jack_status_t)0;
	// JackServerName is what makes jack_client_open read the extra serverName argument. Without
	// JackUseExactName the server may give the client another name than the one asked for;
	// ClientName returns the real one.
	jack_client_t* client = jack_client_open(clientName != nullptr ? clientName : "Melvanta",
		(jack_options_t)(JackNoStartServer | JackServerName), &status, serverName);
	if (client == nullptr) {
		snprintf(fLastError, sizeof(fLastError),
			"The JACK server \"%s\" is not running (status 0x%x).", serverName, (unsigned)status);
		return -1;
	}
	// libjack opens its server connections without close-on-exec.
	PlatMarkDescriptorsCloseOnExec();
	fClient = client;
	fProcess = process;
	fNotice = notice;
	fCookie = cookie;
	// What an earlier session left is cleared before the callbacks are installed; cleared later,
	// it could wipe out a shutdown reported by the new server.
	fServerGone.store(false);
	fPending.store(0);
	// These two values are the baseline that _BufferSize and _SampleRate compare with, so they are
	// read before those callbacks are set.
	fOpenBufferSize = jack_get_buffer_size(client);
	fOpenSampleRate = jack_get_sample_rate(client);
	jack_set_process_callback(client, _Process, this);
	jack_set_buffer_size_callback(client, _BufferSize, this);
	jack_set_sample_rate_callback(client, _SampleRate, this);
	jack_on_shutdown(client, _Shutdown, this);
	jack_set_xrun_callback(client, _Xrun, this);
	jack_set_port_registration_callback(client, _PortRegistered, this);
	jack_set_port_connect_callback(client, _PortConnected, this);
	fXruns.store(0);

	// Set before the thread starts, because its loop tests the flag first and would otherwise end
	// at once. If the thread cannot be made, Open still succeeds, but fNotice is not called and
	// the patch is not tended.
	fNoticeRunning.store(true);
	fHasNoticeThread = PlatThreadCreate(_NoticeThread, this, &fNoticeThread);
	if (!fHasNoticeThread)
		fNoticeRunning.store(false);
	return 0;
}

// Must not be called from the notice function, which runs on the very thread that is joined here.
// The client is let go first and the thread after it; notices still pending when the flag drops
// are not delivered.
void PlatJackClient::Close()
{
	if (fClient == nullptr)
		return;
	if (fServerGone.load()) {
		// libjack's client of a server that went away is left as it is: closing it, or
		// unregistering its ports, touches the gone server's memory (a segfault once another
		// client of the process has joined a server since).
		_ForgetPorts();
		fActive.store(false);
	} else {
		Deactivate();
		UnregisterPorts();
		jack_client_close((jack_client_t*)fClient);
	}
	fClient = nullptr;
	if (fHasNoticeThread) {
		// The flag goes down before the signal, so that a thread woken from its wait finds it
		// cleared and leaves the loop.
		fNoticeRunning.store(false);
		fNoticeSignal.Signal();
		PlatThreadJoin(fNoticeThread);
		fHasNoticeThread = false;
	}
}

uint32_t PlatJackClient::SampleRate() const
{
	return fClient != nullptr ? jack_get_sample_rate((jack_client_t*)fClient) : 0;
}

uint32_t PlatJackClient::BufferSize() const
{
	return fClient != nullptr ? jack_get_buffer_size((jack_client_t*)fClient) : 0;
}

// Success means only that the server took the request; the new size reaches the owner as
// kNoticeBufferSize through _BufferSize.
int32_t PlatJackClient::RequestBufferSize(uint32_t frames)
{
	if (fClient == nullptr || frames == 0)
		return -1;
	return jack_set_buffer_size((jack_client_t*)fClient, frames) == 0 ? 0 : -1;
}

int32_t PlatJackClient::CountPhysicalPorts(bool playback) const
{
	if (fClient == nullptr)
		return 0;
	// A physical playback port takes our output: it is an input port of the server.
	const char** ports = jack_get_ports((jack_client_t*)fClient, nullptr, JACK_DEFAULT_AUDIO_TYPE,
		JackPortIsPhysical | (playback ? JackPortIsInput : JackPortIsOutput));
	int32_t count = 0;
	if (ports != nullptr) {
		while (ports[count] != nullptr && count < 1024)
			count++;
		jack_free(ports);
	}
	return count;
}

// Replaces the ports held so far. UnregisterPorts takes fPortsLock again inside this call, so that
// lock has to stay recursive.
int32_t PlatJackClient::RegisterPorts(int32_t inputs, int32_t outputs)
{
	if (fClient == nullptr || inputs < 0 || outputs < 0 || inputs > kMaxPorts
		|| outputs > kMaxPorts)
		return -1;
	PlatMutexLocker ports(fPortsLock);
	UnregisterPorts();
	char name[32];
	for (int32_t i = 0; i < inputs; i++) {
		snprintf(name, sizeof(name), "in_%d", (int)(i + 1));
		fInputs[i] = jack_port_register((jack_client_t*)fClient, name, JACK_DEFAULT_AUDIO_TYPE,
			JackPortIsInput, 0);
		if (fInputs[i] == nullptr) {
			UnregisterPorts();
			return -1;
		}
		// The count rises only after a port is really there, so a failure undoes just what was
		// made: when out_2 of a 2 in, 2 out request fails, the counts are 2 and 1, and in_1, in_2
		// and out_1 are unregistered.
		fInputCount = i + 1;
	}
	for (int32_t i = 0; i < outputs; i++) {
		snprintf(name, sizeof(name), "out_%d", (int)(i + 1));
		fOutputs[i] = jack_port_register((jack_client_t*)fClient, name, JACK_DEFAULT_AUDIO_TYPE,
			JackPortIsOutput, 0);
		if (fOutputs[i] == nullptr) {
			UnregisterPorts();
			return -1;
		}
		fOutputCount = i + 1;
	}
	return 0;
}

void PlatJackClient::UnregisterPorts()
{
	if (fClient == nullptr)
		return;
	PlatMutexLocker ports(fPortsLock);
	if (!fServerGone.load()) {
		for (int32_t i = 0; i < fInputCount; i++)
			jack_port_unregister((jack_client_t*)fClient, (jack_port_t*)fInputs[i]);
		for (int32_t i = 0; i < fOutputCount; i++)
			jack_port_unregister((jack_client_t*)fClient, (jack_port_t*)fOutputs[i]);
	}
	_ForgetPorts();
}

// Drops the handles without a call to libjack, which is why Close can use it after the server went
// away. With the counts at 0, the buffer and name getters treat every index as out of range.
void PlatJackClient::_ForgetPorts()
{
	memset(fOutputs, 0, sizeof(fOutputs));
	memset(fInputs, 0, sizeof(fInputs));
	fInputCount = 0;
	fOutputCount = 0;
}

// The index counts from 0 while the port names count from 1: index 0 is "out_1".
float* PlatJackClient::OutputBuffer(int32_t index, uint32_t frames)
{
	if (index < 0 || index >= fOutputCount)
		return nullptr;
	return (float*)jack_port_get_buffer((jack_port_t*)fOutputs[index], frames);
}

const float* PlatJackClient::InputBuffer(int32_t index, uint32_t frames)
{
	if (index < 0 || index >= fInputCount)
		return nullptr;
	return (const float*)jack_port_get_buffer((jack_port_t*)fInputs[index], frames);
}

const char* PlatJackClient::OutputPortName(int32_t index) const
{
	if (index < 0 || index >= fOutputCount)
		return "";
	return jack_port_name((jack_port_t*)fOutputs[index]);
}

const char* PlatJackClient::InputPortName(int32_t index) const
{
	if (index < 0 || index >= fInputCount)
		return "";
	return jack_port_name((jack_port_t*)fInputs[index]);
}

// The client and its guest may both call this. Whoever comes second gets 0 at the fActive test,
// before the connect step, so its connect argument has no effect.
int32_t PlatJackClient::Activate(bool connect)
{
	if (fClient == nullptr)
		return -1;
	PlatMutexLocker locker(fActiveLock);
	if (fActive.load())
		return 0;
	if (jack_activate((jack_client_t*)fClient) != 0) {
		snprintf(fLastError, sizeof(fLastError), "The JACK client could not be activated.");
		return -1;
	}
	fActive.store(true);
	// The ports are new: every connection of the patch waits for them.
	PlatJackPatch::Shared().WaitForAll();
	// The notice thread does the restoring. Its _TendPatch needs fActiveLock, which is held here
	// to the end, so it starts only after the connections below are made.
	_Post(kNoticePorts);
	if (!connect)
		return 0;
	const char** ports = jack_get_ports((jack_client_t*)fClient, nullptr, JACK_DEFAULT_AUDIO_TYPE,
		JackPortIsPhysical | JackPortIsInput);
	if (ports != nullptr) {
		// Pairs are made until either side runs out: with 4 outputs and 2 physical ports, out_1
		// and out_2 are connected and the other two stay free.
		for (int32_t i = 0; i < fOutputCount && ports[i] != nullptr; i++)
			jack_connect((jack_client_t*)fClient, jack_port_name((jack_port_t*)fOutputs[i]),
				ports[i]);
		jack_free(ports);
	}
	return 0;
}

// Taking fActiveLock waits for a _TendPatch that is using the client, and with fActive cleared a
// later one returns before it touches the patch.
void PlatJackClient::Deactivate()
{
	PlatMutexLocker locker(fActiveLock);
	if (fClient == nullptr || !fActive.load())
		return;
	if (!fServerGone.load())
		jack_deactivate((jack_client_t*)fClient);
	fActive.store(false);
}

void PlatJackClient::SetGuest(ProcessFunc process, PortsFunc ports, void* cookie)
{
	// _Process raises fGuestBusy before it loads this pointer. So either the cycle sees null, or
	// the loop below sees the mark and waits. For the same reason a guest must not call this from
	// its own process function: it would wait for itself.
	fGuestProcess.store(nullptr);
	while (fGuestBusy.load())
		PlatSleepMilliseconds(0);
	{
		// _PortRegistered holds this lock while it calls the guest, so getting it means that no
		// call to the old ports function is still running.
		PlatMutexLocker locker(fGuestPortsLock);
		fGuestPorts = process != nullptr ? ports : nullptr;
		fGuestPortsCookie = process != nullptr ? cookie : nullptr;
	}
	if (process == nullptr)
		return;
	// The cookie is stored before the function, so a cycle that finds the new function also finds
	// its cookie.
	fGuestCookie.store(cookie);
	fGuestProcess.store(process);
}

int32_t PlatJackClient::Connect(const char* source, const char* destination)
{
	if (fClient == nullptr || source == nullptr || destination == nullptr)
		return -1;
	int result = jack_connect((jack_client_t*)fClient, source, destination);
	// EEXIST means that the two ports are connected already, which is the state asked for.
	return result == 0 || result == EEXIST ? 0 : -1;
}

int32_t PlatJackClient::ConnectToPhysical(int32_t outputIndex, int32_t physicalIndex)
{
	if (fClient == nullptr || outputIndex < 0 || outputIndex >= fOutputCount || physicalIndex < 0)
		return -1;
	const char** ports = jack_get_ports((jack_client_t*)fClient, nullptr, JACK_DEFAULT_AUDIO_TYPE,
		JackPortIsPhysical | JackPortIsInput);
	if (ports == nullptr)
		return -1;
	int32_t result = -1;
	int32_t count = 0;
	// Counting stops one past the wanted index, so the test below holds just when that port
	// exists. For index 1, two ports give count 2 and a connection; a single port gives count 1
	// and the result stays -1.
	while (ports[count] != nullptr && count <= physicalIndex)
		count++;
	if (physicalIndex < count)
		result = Connect(jack_port_name((jack_port_t*)fOutputs[outputIndex]), ports[physicalIndex]);
	jack_free(ports);
	return result;
}

const char* PlatJackClient::ClientName() const
{
	return fClient != nullptr ? jack_get_client_name((jack_client_t*)fClient) : "";
}

// The counter is 32 bits wide and wraps, at 48000 Hz after a little under 25 hours. Compare two
// times by their difference read as signed, as PlatJackMidi::_Process does.
uint32_t PlatJackClient::FrameTime() const
{
	return fClient != nullptr ? jack_frame_time((jack_client_t*)fClient) : 0;
}

uint32_t PlatJackClient::CycleStartFrame() const
{
	return fClient != nullptr ? jack_last_frame_time((jack_client_t*)fClient) : 0;
}

int PlatJackClient::_Process(uint32_t frames, void* argument)
{
	PlatJackClient* client = (PlatJackClient*)argument;
	PlatRealTimeMark realTime;
	if (client->fProcess != nullptr)
		client->fProcess(client->fCookie, frames);
	// The mark must go up before the pointer is read; the other way round, SetGuest could return
	// while this cycle is about to call the guest it has just detached.
	client->fGuestBusy.store(true);
	ProcessFunc guest = client->fGuestProcess.load();
	if (guest != nullptr)
		guest(client->fGuestCookie.load(), frames);
	client->fGuestBusy.store(false);
	return 0;
}

// JACK's notification thread: only the guest is told (the client's own ports are its own), and
// the patch, which may now be made.
void PlatJackClient::_PortRegistered(uint32_t, int, void* argument)
{
	PlatJackClient* client = (PlatJackClient*)argument;
	client->_Post(kNoticePorts);
	PlatMutexLocker locker(client->fGuestPortsLock);
	if (client->fGuestPorts != nullptr)
		client->fGuestPorts(client->fGuestPortsCookie);
}

// JACK calls these also when a client activates; only a change from the values at opening is a
// notice.
int PlatJackClient::_BufferSize(uint32_t frames, void* argument)
{
	PlatJackClient* client = (PlatJackClient*)argument;
	if (frames != client->fOpenBufferSize) {
		// The value seen last becomes the new baseline, so going back counts as a change too:
		// opened at 256, then 512, 512 and 256 give a notice, none, and a notice.
		client->fOpenBufferSize = frames;
		client->_Post(kNoticeBufferSize);
	}
	return 0;
}

int PlatJackClient::_SampleRate(uint32_t rate, void* argument)
{
	PlatJackClient* client = (PlatJackClient*)argument;
	if (rate != client->fOpenSampleRate) {
		client->fOpenSampleRate = rate;
		client->_Post(kNoticeSampleRate);
	}
	return 0;
}

// May run like a signal handler: only an atomic and a semaphore post.
void PlatJackClient::_Shutdown(void* argument)
{
	PlatJackClient* client = (PlatJackClient*)argument;
	// Set before the post, so that whoever handles kNoticeShutdown already finds IsServerGone
	// true.
	client->fServerGone.store(true);
	client->_Post(kNoticeShutdown);
}

// JACK's notification thread: the connections changed (the patch settles them later).
void PlatJackClient::_PortConnected(uint32_t a, uint32_t b, int connect, void* argument)
{
	PlatJackClient* client = (PlatJackClient*)argument;
	PlatJackPatch::Shared().Noted(client->fClient, a, b, connect != 0);
	client->_Post(kNoticeConnections);
}

int PlatJackClient::_Xrun(void* argument)
{
	((PlatJackClient*)argument)->fXruns.fetch_add(1);
	return 0;
}

void PlatJackClient::_Post(uint32_t notice)
{
	// The bit is stored before the signal, or the thread could wake, find nothing and sleep again
	// with the notice pending. Posts that arrive before it wakes merge: 2 and 4 are delivered as
	// one call with 6.
	fPending.fetch_or(notice);
	fNoticeSignal.Signal();
}

void* PlatJackClient::_NoticeThread(void* argument)
{
	PlatJackClient* client = (PlatJackClient*)argument;
	// The two deadlines are monotonic microseconds, with -1 for none. They live on this thread's
	// stack, so they need no lock.
	int64_t learnAt = -1;
	int64_t restoreAt = -1;
	int32_t restoreTries = 0;
	while (client->fNoticeRunning.load()) {
		int64_t wait = -1;
		const int64_t now = PlatMonotonicMicroseconds();
		for (int64_t due : {learnAt, restoreAt}) {
			// Picks the nearer deadline: at 1000000, with learnAt 1250000 and restoreAt 1100000,
			// the wait is 100000. One already reached gives 0, which skips the wait.
			if (due >= 0 && (wait < 0 || due - now < wait))
				wait = due > now ? due - now : 0;
		}
		if (wait != 0)
			client->fNoticeSignal.Wait(wait);
		// Reading and clearing in one step loses nothing: a bit posted just after stays for the
		// next pass.
		uint32_t notices = client->fPending.exchange(0);
		if (!client->fNoticeRunning.load())
			break;
		client->_TendPatch(notices, PlatMonotonicMicroseconds(), &learnAt, &restoreAt,
			&restoreTries);
		notices &= ~kOwnNotices;
		if (notices != 0 && client->fNotice != nullptr)
			client->fNotice(client->fCookie, notices);
	}
	return nullptr;
}

void PlatJackClient::_TendPatch(uint32_t notices, int64_t now, int64_t* learnAt, int64_t* restoreAt,
	int32_t* restoreTries)
{
	// Each further change moves the deadline, so learning waits for a quiet spell: changes at 0
	// and 200 ms are settled at 450 ms.
	if ((notices & kNoticeConnections) != 0)
		*learnAt = now + kLearnDelayMicros;
	if ((notices & kNoticePorts) != 0) {
		*restoreAt = now;
		*restoreTries = kRestoreTries;
	}
	// A client without a server, or not active, asks nothing; Deactivate waits for what runs.
	PlatMutexLocker locker(fActiveLock);
	if (fServerGone.load() || !fActive.load())
		return;
	PlatJackPatch& patch = PlatJackPatch::Shared();
	if (*restoreAt >= 0 && now >= *restoreAt) {
		// The order is fActiveLock, then fPortsLock. Code that holds PortsLock must therefore not
		// call Activate or Deactivate, or the two threads could block each other.
		PlatMutexLocker ports(fPortsLock);
		// A try is used up only when Restore returns true; false ends the retries at once, as does
		// the counter reaching 0.
		const bool again = patch.Restore(fClient) && --*restoreTries > 0;
		*restoreAt = again ? now + kRestoreRetryMicros : -1;
	}
	if (*learnAt >= 0 && now >= *learnAt) {
		patch.Settle(fClient);
		*learnAt = -1;
	}
}
