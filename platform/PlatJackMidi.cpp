// JACK MIDI ports.
#include "PlatJackMidi.h"

#include <cerrno>
#include <cstring>

#include <jack/midiport.h>

#include "PlatProcess.h"
#include "PlatThread.h"

bool PlatMidiMessageRing::Write(uint32_t message)
{
	uint32_t write = fWrite.load(std::memory_order_relaxed);
	uint32_t next = (write + 1) % kSize;
	if (next == fRead.load(std::memory_order_acquire))
		return false;
	fMessages[write] = message;
	fWrite.store(next, std::memory_order_release);
	return true;
}


bool PlatMidiMessageRing::Read(uint32_t* message)
{
	uint32_t read = fRead.load(std::memory_order_relaxed);
	if (read == fWrite.load(std::memory_order_acquire))
		return false;
	*message = fMessages[read];
	fRead.store((read + 1) % kSize, std::memory_order_release);
	return true;
}


class PlatJackMidi::Output : public PlatMidiOutput {
public:
	explicit Output(PlatJackMidi* owner) : fOwner(owner) {}
	~Output() override
	{
		if (!fOwner->fOutTarget.empty()) {
			jack_disconnect(fOwner->fClient, jack_port_name(fOwner->fOutPort),
				fOwner->fOutTarget.c_str());
			fOwner->fOutTarget.clear();
		}
	}
	bool Send(uint32_t message) override { return fOwner->_Send(message); }

private:
	PlatJackMidi* fOwner;
};


class PlatJackMidi::Input : public PlatMidiInput {
public:
	explicit Input(PlatJackMidi* owner) : fOwner(owner) {}
	~Input() override
	{
		if (!fOwner->fInSource.empty()) {
			jack_disconnect(fOwner->fClient, fOwner->fInSource.c_str(),
				jack_port_name(fOwner->fInPort));
			fOwner->fInSource.clear();
		}
		PlatMutexLocker locker(fOwner->fReceiveLock);
		fOwner->fReceive = nullptr;
		fOwner->fCookie = nullptr;
	}

private:
	PlatJackMidi* fOwner;
};


PlatJackMidi::PlatJackMidi(const char* clientName, const char* serverName) :
	fClient(nullptr),
	fOutPort(nullptr),
	fInPort(nullptr),
	fInSignal(),
	fInThread(),
	fInThreadRunning(false),
	fQuit(false),
	fReceive(nullptr),
	fCookie(nullptr)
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
	fOutPort = jack_port_register(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
	fInPort = jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
	if (fOutPort == nullptr || fInPort == nullptr
		|| jack_set_process_callback(client, &_Process, this) != 0) {
		jack_client_close(client);
		return;
	}
	fInThreadRunning = PlatThreadCreate(&_InputMain, this, &fInThread);
	if (!fInThreadRunning || jack_activate(client) != 0) {
		jack_client_close(client);
		return;
	}
	fClient = client;
}


PlatJackMidi::~PlatJackMidi()
{
	if (fClient != nullptr) {
		jack_deactivate(fClient);
		jack_client_close(fClient);
	}
	fQuit.store(true);
	if (fInThreadRunning) {
		sem_post(&fInSignal);
		PlatThreadJoin(fInThread);
	}
	sem_destroy(&fInSignal);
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
	fOutTarget = target;
	return new Output(this);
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
	fInSource = source;
	return new Input(this);
}


bool PlatJackMidi::_Send(uint32_t message)
{
	if (fClient == nullptr || PlatMidiMessageLength((uint8_t)message) == 0)
		return false;
	// Many senders share the ring's one writing end.
	PlatMutexLocker locker(fSendLock);
	return fOutRing.Write(message);
}


// JACK's process thread: never allocates, never locks.
int PlatJackMidi::_Process(jack_nframes_t frames, void* argument)
{
	PlatJackMidi* self = (PlatJackMidi*)argument;
	void* out = jack_port_get_buffer(self->fOutPort, frames);
	jack_midi_clear_buffer(out);
	uint32_t message;
	while (self->fOutRing.Read(&message)) {
		uint8_t bytes[3] = {(uint8_t)message, (uint8_t)(message >> 8), (uint8_t)(message >> 16)};
		int32_t length = PlatMidiMessageLength(bytes[0]);
		if (jack_midi_event_write(out, 0, bytes, (size_t)length) != 0)
			break;
	}

	void* in = jack_port_get_buffer(self->fInPort, frames);
	uint32_t count = jack_midi_get_event_count(in);
	bool received = false;
	for (uint32_t i = 0; i < count; i++) {
		jack_midi_event_t event;
		if (jack_midi_event_get(&event, in, i) != 0 || event.size < 1 || event.size > 3)
			continue;
		uint32_t packed = 0;
		for (size_t b = 0; b < event.size; b++)
			packed |= (uint32_t)event.buffer[b] << (8 * b);
		if (self->fInRing.Write(packed))
			received = true;
	}
	if (received)
		sem_post(&self->fInSignal);
	return 0;
}


void* PlatJackMidi::_InputMain(void* argument)
{
	PlatJackMidi* self = (PlatJackMidi*)argument;
	while (true) {
		while (sem_wait(&self->fInSignal) != 0 && errno == EINTR) {
		}
		if (self->fQuit.load())
			break;
		uint32_t message;
		while (self->fInRing.Read(&message)) {
			PlatMutexLocker locker(self->fReceiveLock);
			if (self->fReceive != nullptr)
				self->fReceive(self->fCookie, message);
		}
	}
	return nullptr;
}
