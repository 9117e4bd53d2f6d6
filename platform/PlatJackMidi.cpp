// JACK MIDI ports.
#include "PlatJackMidi.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <jack/midiport.h>

#include "PlatDebug.h"
#include "PlatJackAudio.h"
#include "PlatProcess.h"
#include "PlatThread.h"
#include "PlatTime.h"

namespace {

// A stamp further ahead than this many periods is no stamp of the song's: it goes at once.
constexpr int32_t kMaxPeriodsAhead = 8;
// After ports changed, they are looked at again this often, this many times.
constexpr long kRetryNanoseconds = 250000000;
constexpr int32_t kPortRetries = 8;

}  // namespace


// The own output port; a chosen one (connected) disconnects its port again when it goes.
class PlatJackMidi::Output : public PlatMidiOutput {
public:
	Output(PlatJackMidi* owner, bool chosen) : fOwner(owner), fChosen(chosen) {}
	~Output() override
	{
		if (!fChosen)
			return;
		PlatMutexLocker locker(fOwner->fConnectLock);
		if (!fOwner->fOutTarget.empty()) {
			jack_disconnect(fOwner->fClient, jack_port_name(fOwner->fOutPort),
				fOwner->fOutTarget.c_str());
			fOwner->fOutTarget.clear();
		}
	}
	bool Send(uint32_t message) override { return fOwner->_Send(message, false, 0); }
	bool SendAt(uint32_t message, uint64_t frame) override
	{
		return fOwner->_Send(message, true, frame);
	}
	bool HoldsUntilFrame() const override { return true; }

private:
	PlatJackMidi* fOwner;
	bool fChosen;
};


class PlatJackMidi::Input : public PlatMidiInput {
public:
	explicit Input(PlatJackMidi* owner) : fOwner(owner) {}
	~Input() override
	{
		{
			PlatMutexLocker locker(fOwner->fConnectLock);
			if (!fOwner->fInSource.empty()) {
				jack_disconnect(fOwner->fClient, fOwner->fInSource.c_str(),
					jack_port_name(fOwner->fInPort));
				fOwner->fInSource.clear();
			}
		}
		PlatMutexLocker locker(fOwner->fReceiveLock);
		fOwner->fReceive = nullptr;
		fOwner->fCookie = nullptr;
	}

private:
	PlatJackMidi* fOwner;
};


PlatJackMidi::PlatJackMidi(const char* clientName, const char* serverName)
{
	sem_init(&fInSignal, 0, 0);
	jack_status_t status;
	int options = JackNoStartServer | (serverName != nullptr ? JackServerName : 0);
	jack_client_t* client = serverName != nullptr
		? jack_client_open(clientName, (jack_options_t)options, &status, serverName)
		: jack_client_open(clientName, (jack_options_t)options, &status);
	if (client == nullptr)
		return;
	// libjack opens its server connections without close-on-exec.
	PlatMarkDescriptorsCloseOnExec();
	if (!_RegisterPorts(client) || jack_set_process_callback(client, &_Process, this) != 0
		|| jack_set_port_registration_callback(client, &_PortRegistered, this) != 0) {
		jack_client_close(client);
		return;
	}
	_StartInputThread(client);
	if (!fInThreadRunning || jack_activate(client) != 0) {
		jack_client_close(client);
		PlatMutexLocker locker(fConnectLock);
		fClient = nullptr;
		return;
	}
	fOwnOutput = new Output(this, false);
}


PlatJackMidi::PlatJackMidi(PlatJackClient* host)
{
	sem_init(&fInSignal, 0, 0);
	jack_client_t* client =
		host != nullptr && !host->HasGuest() ? (jack_client_t*)host->Handle() : nullptr;
	if (client == nullptr)
		return;
	bool registered = false;
	{
		PlatMutexLocker ports(host->PortsLock());
		registered = _RegisterPorts(client);
	}
	if (!registered)
		return;
	_StartInputThread(client);
	if (fInThreadRunning) {
		fHost = host;
		host->SetGuest(&_GuestProcess, &_GuestPorts, this);
		if (host->Activate(false) == 0) {
			fOwnOutput = new Output(this, false);
			return;
		}
		host->SetGuest(nullptr, nullptr, nullptr);
		fHost = nullptr;
	}
	PlatMutexLocker ports(host->PortsLock());
	jack_port_unregister(client, fOutPort);
	jack_port_unregister(client, fInPort);
	PlatMutexLocker locker(fConnectLock);
	fClient = nullptr;
}


PlatJackMidi::~PlatJackMidi()
{
	if (fHost != nullptr) {
		// Returns once no cycle is inside our ports; a gone server's ports are let be.
		fHost->SetGuest(nullptr, nullptr, nullptr);
		if (!fHost->IsServerGone() && fHost->Handle() == fClient) {
			PlatMutexLocker ports(fHost->PortsLock());
			jack_port_unregister(fClient, fOutPort);
			jack_port_unregister(fClient, fInPort);
		}
	} else if (fClient != nullptr) {
		jack_deactivate(fClient);
		jack_client_close(fClient);
	}
	fQuit.store(true);
	if (fInThreadRunning) {
		sem_post(&fInSignal);
		PlatThreadJoin(fInThread);
	}
	sem_destroy(&fInSignal);
	delete fOwnOutput;
}


// Either both ports, or none left on the client.
bool PlatJackMidi::_RegisterPorts(jack_client_t* client)
{
	fOutPort = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
	fInPort = jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
	if (fOutPort != nullptr && fInPort != nullptr)
		return true;
	if (fOutPort != nullptr)
		jack_port_unregister(client, fOutPort);
	if (fInPort != nullptr)
		jack_port_unregister(client, fInPort);
	fOutPort = nullptr;
	fInPort = nullptr;
	return false;
}


// The process callback and the input thread see the client from their start on.
void PlatJackMidi::_StartInputThread(jack_client_t* client)
{
	fRate = jack_get_sample_rate(client);
	fClient = client;
	fInThreadRunning = PlatThreadCreate(&_InputMain, this, &fInThread);
}


std::string PlatJackMidi::OutputPortName() const
{
	return fOutPort != nullptr && fClient != nullptr ? jack_port_name(fOutPort) : "";
}


std::string PlatJackMidi::InputPortName() const
{
	return fInPort != nullptr && fClient != nullptr ? jack_port_name(fInPort) : "";
}


uint32_t PlatJackMidi::SampleRate() const
{
	return fClient != nullptr ? jack_get_sample_rate(fClient) : 0;
}


bool PlatJackMidi::_PortAt(bool wantInputs, int32_t index, std::string* name)
{
	if (fClient == nullptr || index < 0)
		return false;
	const char** ports = jack_get_ports(fClient, nullptr, JACK_DEFAULT_MIDI_TYPE,
		wantInputs ? JackPortIsInput : JackPortIsOutput);
	if (ports == nullptr)
		return false;
	std::string own = std::string(jack_get_client_name(fClient)) + ":";
	bool found = false;
	int32_t at = 0;
	for (int32_t i = 0; ports[i] != nullptr; i++) {
		if (strncmp(ports[i], own.c_str(), own.size()) == 0)
			continue;
		if (at++ == index) {
			*name = ports[i];
			found = true;
			break;
		}
	}
	jack_free(ports);
	return found;
}


int32_t PlatJackMidi::_CountPorts(bool wantInputs)
{
	int32_t count = 0;
	std::string name;
	while (count < 4096 && _PortAt(wantInputs, count, &name))
		count++;
	return count;
}


int32_t PlatJackMidi::CountOutputs()
{
	return _CountPorts(true);
}


bool PlatJackMidi::OutputName(int32_t index, char* name, size_t size)
{
	std::string port;
	if (!_PortAt(true, index, &port))
		return false;
	PlatMidiDropClientNumbers(port.data());
	PlatMidiCopyName(name, size, port.c_str());
	return true;
}


int32_t PlatJackMidi::CountInputs()
{
	return _CountPorts(false);
}


bool PlatJackMidi::InputName(int32_t index, char* name, size_t size)
{
	std::string port;
	if (!_PortAt(false, index, &port))
		return false;
	PlatMidiDropClientNumbers(port.data());
	PlatMidiCopyName(name, size, port.c_str());
	return true;
}


PlatMidiOutput* PlatJackMidi::OpenOutput(int32_t index)
{
	std::string target;
	if (!_PortAt(true, index, &target))
		return nullptr;
	int result = jack_connect(fClient, jack_port_name(fOutPort), target.c_str());
	if (result != 0 && result != EEXIST)
		return nullptr;
	PlatMutexLocker locker(fConnectLock);
	fOutTarget = target;
	return new Output(this, true);
}


PlatMidiInput* PlatJackMidi::OpenInput(int32_t index, PlatMidiReceiveFunc receive, void* cookie)
{
	std::string source;
	if (receive == nullptr || !_PortAt(false, index, &source))
		return nullptr;
	{
		PlatMutexLocker locker(fReceiveLock);
		fReceive = receive;
		fCookie = cookie;
	}
	int result = jack_connect(fClient, source.c_str(), jack_port_name(fInPort));
	if (result != 0 && result != EEXIST) {
		PlatMutexLocker locker(fReceiveLock);
		fReceive = nullptr;
		fCookie = nullptr;
		return nullptr;
	}
	PlatMutexLocker locker(fConnectLock);
	fInSource = source;
	return new Input(this);
}


PlatMidiOutput* PlatJackMidi::OwnOutput()
{
	return fOwnOutput;
}


void PlatJackMidi::SetOwnInputReceiver(PlatMidiReceiveFunc receive, void* cookie)
{
	PlatMutexLocker locker(fReceiveLock);
	fOwnReceive = receive;
	fOwnCookie = cookie;
}


void PlatJackMidi::SetPortsChangedCallback(PlatMidiPortsChangedFunc callback, void* cookie)
{
	PlatMutexLocker locker(fReceiveLock);
	fPortsCallback = callback;
	fPortsCookie = cookie;
}


bool PlatJackMidi::_Send(uint32_t message, bool timed, uint64_t frame)
{
	if (fClient == nullptr || PlatMidiMessageLength((uint8_t)message) == 0)
		return false;
	// Many senders share the ring's one writing end.
	PlatMutexLocker locker(fSendLock);
	return fOutRing.Write(Outgoing{message, (uint32_t)frame, timed});
}


// JACK's process thread: never allocates, never locks. Each stamped message goes out at its
// frame within the period it falls in (a late one at once); one stamped for a later period
// waits, with everything behind it, for that period.
int PlatJackMidi::_Process(jack_nframes_t frames, void* argument)
{
	PlatJackMidi* self = (PlatJackMidi*)argument;
	PlatRealTimeMark realTime;
	void* out = jack_port_get_buffer(self->fOutPort, frames);
	jack_midi_clear_buffer(out);
	const jack_nframes_t cycleStart = jack_last_frame_time(self->fClient);
	uint32_t last = 0;
	Outgoing entry;
	while (self->fOutRing.Peek(&entry)) {
		uint32_t offset = last;
		if (entry.timed) {
			// Frame times wrap around: the difference, read signed, is how far ahead it is.
			const int32_t ahead = (int32_t)(entry.frame - cycleStart);
			if (ahead >= (int32_t)frames && ahead < kMaxPeriodsAhead * (int32_t)frames)
				break;
			if (ahead > (int32_t)last && ahead < (int32_t)frames)
				offset = (uint32_t)ahead;
		}
		uint8_t bytes[3] = {(uint8_t)entry.message, (uint8_t)(entry.message >> 8),
			(uint8_t)(entry.message >> 16)};
		int32_t length = PlatMidiMessageLength(bytes[0]);
		if (jack_midi_event_write(out, offset, bytes, (size_t)length) != 0)
			break;
		last = offset;
		self->fOutRing.Drop();
	}

	void* in = jack_port_get_buffer(self->fInPort, frames);
	uint32_t count = jack_midi_get_event_count(in);
	bool received = false;
	// The cycle's start on the monotonic clock is now; each message lies its offset later, as
	// the engine's device maps its frames.
	const int64_t cycleMicros = count > 0 ? PlatMonotonicMicroseconds() : 0;
	const int64_t rate = self->fRate;
	for (uint32_t i = 0; i < count; i++) {
		jack_midi_event_t event;
		if (jack_midi_event_get(&event, in, i) != 0 || event.size < 1 || event.size > 3)
			continue;
		uint32_t packed = 0;
		for (size_t b = 0; b < event.size; b++)
			packed |= (uint32_t)event.buffer[b] << (8 * b);
		const int64_t played =
			rate > 0 ? cycleMicros + (int64_t)event.time * 1000000 / rate : cycleMicros;
		if (self->fInRing.Write({packed, cycleStart + event.time, played}))
			received = true;
	}
	if (received)
		sem_post(&self->fInSignal);
	return 0;
}


void PlatJackMidi::_GuestProcess(void* argument, uint32_t frames)
{
	(void)_Process(frames, argument);
}


void PlatJackMidi::_GuestPorts(void* argument)
{
	_PortRegistered(0, 0, argument);
}


// JACK's notification thread, where no server request may be made: the input thread connects.
void PlatJackMidi::_PortRegistered(jack_port_id_t, int, void* argument)
{
	PlatJackMidi* self = (PlatJackMidi*)argument;
	self->fPortsChanged.store(true);
	sem_post(&self->fInSignal);
}


// The input thread: the ports asked for that came back are connected again.
void PlatJackMidi::_Reconnect()
{
	PlatMutexLocker locker(fConnectLock);
	if (fClient == nullptr)
		return;
	// Only what is not connected asks the server: the lookups are the client's own.
	if (!fOutTarget.empty() && jack_port_by_name(fClient, fOutTarget.c_str()) != nullptr
		&& !jack_port_connected_to(fOutPort, fOutTarget.c_str()))
		(void)jack_connect(fClient, jack_port_name(fOutPort), fOutTarget.c_str());
	if (!fInSource.empty() && jack_port_by_name(fClient, fInSource.c_str()) != nullptr
		&& !jack_port_connected_to(fInPort, fInSource.c_str()))
		(void)jack_connect(fClient, fInSource.c_str(), jack_port_name(fInPort));
}


void* PlatJackMidi::_InputMain(void* argument)
{
	PlatJackMidi* self = (PlatJackMidi*)argument;
	// A port comes before its client is active, when it cannot be connected yet: the ports are
	// looked at again for a while after each change.
	int32_t retries = 0;
	while (true) {
		bool timedOut = false;
		if (retries > 0) {
			timespec until;
			clock_gettime(CLOCK_REALTIME, &until);
			until.tv_nsec += kRetryNanoseconds;
			until.tv_sec += until.tv_nsec / 1000000000;
			until.tv_nsec %= 1000000000;
			int result;
			while ((result = sem_timedwait(&self->fInSignal, &until)) != 0 && errno == EINTR) {
			}
			timedOut = result != 0;
		} else {
			while (sem_wait(&self->fInSignal) != 0 && errno == EINTR) {
			}
		}
		if (self->fQuit.load())
			break;
		bool look = false;
		if (self->fPortsChanged.exchange(false)) {
			retries = kPortRetries;
			look = true;
		} else if (timedOut) {
			retries--;
			look = true;
		}
		if (look) {
			self->_Reconnect();
			PlatMidiPortsChangedFunc callback = nullptr;
			void* cookie = nullptr;
			{
				PlatMutexLocker locker(self->fReceiveLock);
				callback = self->fPortsCallback;
				cookie = self->fPortsCookie;
			}
			if (callback != nullptr)
				callback(cookie);
		}
		Incoming entry;
		while (self->fInRing.Read(&entry)) {
			PlatMutexLocker locker(self->fReceiveLock);
			if (self->fReceive != nullptr)
				self->fReceive(self->fCookie, entry.message, entry.playedMicros, entry.frame);
			else if (self->fOwnReceive != nullptr)
				self->fOwnReceive(self->fOwnCookie, entry.message, entry.playedMicros, entry.frame);
		}
	}
	return nullptr;
}
