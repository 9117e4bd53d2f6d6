// ALSA sequencer MIDI ports.
#include "PlatAlsaSeq.h"

#include <cstdio>
#include <cstring>

#include <poll.h>
#include <unistd.h>

#include "PlatThread.h"

namespace {

// Connects the program to other sequencer clients' MIDI ports through one client with an output
// and an input port. Opening by index subscribes the matching port and returns a handle whose
// destructor ends the subscription. Messages travel as packed integers, status in the low byte:
// sending encodes them into events under fSendLock, while a thread started by the constructor
// decodes incoming events and calls the receiver under fReceiveLock. When setup fails fSeq stays
// null, and then the port lists are empty and sending returns false.
constexpr int kPollMilliseconds = 100;

}  // namespace


// Holds a plain pointer to its owner and uses it on destruction, so it must be deleted before the
// PlatAlsaSeq. The owner remembers a single target, the one disconnected here.
class PlatAlsaSeq::Output : public PlatMidiOutput {
public:
	explicit Output(PlatAlsaSeq* owner) : fOwner(owner) {}
	~Output() override
	{
		snd_seq_disconnect_to(fOwner->fSeq, fOwner->fOutPort, fOwner->fOutTarget.fClient,
			fOwner->fOutTarget.fPort);
	}
	bool Send(uint32_t message) override { return fOwner->_Send(message); }

private:
	PlatAlsaSeq* fOwner;
};


class PlatAlsaSeq::Input : public PlatMidiInput {
public:
	explicit Input(PlatAlsaSeq* owner) : fOwner(owner) {}
	~Input() override
	{
		snd_seq_disconnect_from(fOwner->fSeq, fOwner->fInPort, fOwner->fInSource.fClient,
			fOwner->fInSource.fPort);
		// The input thread calls the receiver while holding this lock. Taking it waits for a
		// running callback to end, and after the fields are cleared no further one starts, so the
		// cookie may then be released.
		PlatMutexLocker locker(fOwner->fReceiveLock);
		fOwner->fReceive = nullptr;
		fOwner->fCookie = nullptr;
	}

private:
	PlatAlsaSeq* fOwner;
};


bool PlatAlsaSeq::IsAvailable()
{
	// Needs both read and write permission on the device node, as the client is opened for both
	// directions.
	return access("/dev/snd/seq", R_OK | W_OK) == 0;
}


PlatAlsaSeq::PlatAlsaSeq(const char* clientName) :
	fSeq(nullptr),
	fOutPort(-1),
	fInPort(-1),
	fEncoder(nullptr),
	fDecoder(nullptr),
	fReceive(nullptr),
	fCookie(nullptr),
	fInThread(),
	fInThreadRunning(false),
	fQuit(false),
	fOutTarget{},
	fInSource{}
{
	if (!IsAvailable())
		return;
	snd_seq_t* seq = nullptr;
	if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
		return;
	snd_seq_set_client_name(seq, clientName);
	fOutPort = snd_seq_create_simple_port(seq, "out",
		SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ, SND_SEQ_PORT_TYPE_APPLICATION);
	fInPort = snd_seq_create_simple_port(seq, "in",
		SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE, SND_SEQ_PORT_TYPE_APPLICATION);
	// Only the local handle is closed here; an encoder or decoder already created stays in its
	// field for the destructor to free.
	if (fOutPort < 0 || fInPort < 0 || snd_midi_event_new(16, &fEncoder) < 0
		|| snd_midi_event_new(16, &fDecoder) < 0) {
		snd_seq_close(seq);
		return;
	}
	// Makes the decoder write the status byte every time. With running status it would drop a
	// repeated one, and the packed message would start with a data byte.
	snd_midi_event_no_status(fDecoder, 1);
	// Must be set before the thread starts, since _InputMain reads fSeq at once.
	fSeq = seq;
	fInThreadRunning = PlatThreadCreate(&_InputMain, this, &fInThread);
}


PlatAlsaSeq::~PlatAlsaSeq()
{
	// The thread uses fSeq and fDecoder, so it is told to quit and joined before either is
	// released. The wait for it is normally bounded by the poll timeout.
	fQuit.store(true);
	if (fInThreadRunning)
		PlatThreadJoin(fInThread);
	if (fSeq != nullptr)
		snd_seq_close(fSeq);
	if (fEncoder != nullptr)
		snd_midi_event_free(fEncoder);
	if (fDecoder != nullptr)
		snd_midi_event_free(fDecoder);
}


// Queries the sequencer afresh on each call. An index therefore refers to the ports present at
// that moment and may point elsewhere once clients come or go.
std::vector<PlatAlsaSeq::PortAddress> PlatAlsaSeq::_ListPorts(bool writable)
{
	std::vector<PortAddress> ports;
	if (fSeq == nullptr)
		return ports;
	unsigned int wanted = writable ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
								   : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
	int own = snd_seq_client_id(fSeq);
	snd_seq_client_info_t* client;
	snd_seq_port_info_t* port;
	snd_seq_client_info_alloca(&client);
	snd_seq_port_info_alloca(&port);
	// Starting from -1 makes the query return the first client; the port query below works the
	// same way.
	snd_seq_client_info_set_client(client, -1);
	while (snd_seq_query_next_client(fSeq, client) >= 0 && ports.size() < 1024) {
		int id = snd_seq_client_info_get_client(client);
		if (id == own || id == SND_SEQ_CLIENT_SYSTEM)
			continue;
		snd_seq_port_info_set_client(port, id);
		snd_seq_port_info_set_port(port, -1);
		while (snd_seq_query_next_port(fSeq, port) >= 0 && ports.size() < 1024) {
			// Both capability bits are required: the access itself and the permission to subscribe
			// to it.
			if ((snd_seq_port_info_get_capability(port) & wanted) != wanted
				|| (snd_seq_port_info_get_type(port) & SND_SEQ_PORT_TYPE_MIDI_GENERIC) == 0)
				continue;
			PortAddress address{id, snd_seq_port_info_get_port(port), {}};
			char name[2 * kPlatMidiNameSize + 2];
			snprintf(name, sizeof(name), "%s:%s", snd_seq_client_info_get_name(client),
				snd_seq_port_info_get_name(port));
			PlatMidiCopyName(address.fName, sizeof(address.fName), name);
			ports.push_back(address);
		}
	}
	return ports;
}


int32_t PlatAlsaSeq::CountOutputs()
{
	return (int32_t)_ListPorts(true).size();
}


bool PlatAlsaSeq::OutputName(int32_t index, char* name, size_t size)
{
	std::vector<PortAddress> ports = _ListPorts(true);
	if (index < 0 || index >= (int32_t)ports.size())
		return false;
	PlatMidiCopyName(name, size, ports[(size_t)index].fName);
	return true;
}


int32_t PlatAlsaSeq::CountInputs()
{
	return (int32_t)_ListPorts(false).size();
}


bool PlatAlsaSeq::InputName(int32_t index, char* name, size_t size)
{
	std::vector<PortAddress> ports = _ListPorts(false);
	if (index < 0 || index >= (int32_t)ports.size())
		return false;
	PlatMidiCopyName(name, size, ports[(size_t)index].fName);
	return true;
}


PlatMidiOutput* PlatAlsaSeq::OpenOutput(int32_t index)
{
	std::vector<PortAddress> ports = _ListPorts(true);
	// This also covers a sequencer that never opened, as its list is empty.
	if (index < 0 || index >= (int32_t)ports.size())
		return nullptr;
	const PortAddress& target = ports[(size_t)index];
	if (snd_seq_connect_to(fSeq, fOutPort, target.fClient, target.fPort) < 0)
		return nullptr;
	fOutTarget = target;
	return new Output(this);
}


PlatMidiInput* PlatAlsaSeq::OpenInput(int32_t index, PlatMidiReceiveFunc receive, void* cookie)
{
	std::vector<PortAddress> ports = _ListPorts(false);
	if (receive == nullptr || index < 0 || index >= (int32_t)ports.size())
		return nullptr;
	const PortAddress& source = ports[(size_t)index];
	{
		// The receiver is in place before the subscription, so the first event cannot arrive
		// without one; a failed connection takes it out again.
		PlatMutexLocker locker(fReceiveLock);
		fReceive = receive;
		fCookie = cookie;
	}
	if (snd_seq_connect_from(fSeq, fInPort, source.fClient, source.fPort) < 0) {
		PlatMutexLocker locker(fReceiveLock);
		fReceive = nullptr;
		fCookie = nullptr;
		return nullptr;
	}
	fInSource = source;
	return new Input(this);
}


bool PlatAlsaSeq::_Send(uint32_t message)
{
	int32_t length = PlatMidiMessageLength((uint8_t)message);
	if (fSeq == nullptr || length == 0)
		return false;
	// Unpacks from the low byte up: 0x643C90 becomes 0x90, 0x3C, 0x64. Only the first length bytes
	// are encoded.
	uint8_t bytes[3] = {(uint8_t)message, (uint8_t)(message >> 8), (uint8_t)(message >> 16)};
	PlatMutexLocker locker(fSendLock);
	snd_seq_event_t event;
	snd_seq_ev_clear(&event);
	// The encoder keeps state between calls, hence the lock, and the reset that stops a leftover
	// partial message from joining this one.
	snd_midi_event_reset_encode(fEncoder);
	if (snd_midi_event_encode(fEncoder, bytes, length, &event) != length
		|| event.type == SND_SEQ_EVENT_NONE)
		return false;
	// The event goes from our port to whoever is subscribed, bypassing the queues; output_direct
	// also skips the output buffer, so no drain is needed.
	snd_seq_ev_set_source(&event, fOutPort);
	snd_seq_ev_set_subs(&event);
	snd_seq_ev_set_direct(&event);
	return snd_seq_event_output_direct(fSeq, &event) >= 0;
}


void* PlatAlsaSeq::_InputMain(void* argument)
{
	PlatAlsaSeq* self = (PlatAlsaSeq*)argument;
	int count = snd_seq_poll_descriptors_count(self->fSeq, POLLIN);
	if (count < 1 || count > 8)
		return nullptr;
	struct pollfd descriptors[8];
	snd_seq_poll_descriptors(self->fSeq, descriptors, (unsigned int)count, POLLIN);
	while (!self->fQuit.load()) {
		// A timeout or an interrupted poll only leads back to the fQuit test.
		if (poll(descriptors, (nfds_t)count, kPollMilliseconds) <= 0)
			continue;
		snd_seq_event_t* event = nullptr;
		// One wake-up can stand for several events, so the non-blocking handle is read until it
		// has no more.
		while (snd_seq_event_input(self->fSeq, &event) >= 0 && event != nullptr) {
			uint8_t bytes[16];
			long length = snd_midi_event_decode(self->fDecoder, bytes, sizeof(bytes), event);
			// Drops events that are not MIDI, which decode to an error, and anything over three
			// bytes, such as system exclusive data, which would not fit the packed form.
			if (length < 1 || length > 3)
				continue;
			uint32_t packed = 0;
			for (long b = 0; b < length; b++)
				packed |= (uint32_t)bytes[b] << (8 * b);
			PlatMutexLocker locker(self->fReceiveLock);
			if (self->fReceive != nullptr)
				self->fReceive(self->fCookie, packed, 0, -1);
		}
	}
	return nullptr;
}
