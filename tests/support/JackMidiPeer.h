// A JACK MIDI client of the test's own, standing in for a keyboard or a sound module the user
// connects by hand: it sends messages at frames of the server's frame time and records what
// reaches its input with the frame each arrived at.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <jack/jack.h>
#include <jack/midiport.h>

class JackMidiPeer {
public:
	struct Event {
		uint32_t message;
		// The server's frame time it arrived at (the cycle's start plus its offset).
		uint32_t frame;
	};

	~JackMidiPeer() { Close(); }

	// Opens the client with one MIDI input and one output port ("in", "out"); false when the
	// server does not answer.
	bool Open(const char* server, const std::string& name)
	{
		jack_status_t status;
		fClient = jack_client_open(name.c_str(),
			(jack_options_t)(JackNoStartServer | JackServerName), &status, server);
		if (fClient == nullptr)
			return false;
		fIn = jack_port_register(fClient, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
		fOut = jack_port_register(fClient, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
		fReceived.assign(kCapacity, Event{});
		fPosted.assign(kCapacity, Event{});
		fWaiting.reserve(kCapacity);
		return fIn != nullptr && fOut != nullptr
			&& jack_set_process_callback(fClient, _Process, this) == 0
			&& jack_activate(fClient) == 0;
	}
	void Close()
	{
		if (fClient != nullptr)
			jack_client_close(fClient);
		fClient = nullptr;
	}
	jack_client_t* Client() const { return fClient; }
	std::string InName() const { return jack_port_name(fIn); }
	std::string OutName() const { return jack_port_name(fOut); }
	// What jack_connect answers (0 when connected).
	int Connect(const std::string& from, const std::string& to)
	{
		return jack_connect(fClient, from.c_str(), to.c_str());
	}
	uint32_t Now() const { return jack_frame_time(fClient); }
	uint32_t Period() const { return jack_get_buffer_size(fClient); }
	uint32_t Rate() const { return jack_get_sample_rate(fClient); }

	// Sent at the frame (one not yet begun; a past one at the next cycle's start). False when
	// kCapacity messages wait already.
	bool SendAt(uint32_t message, uint32_t frame)
	{
		std::lock_guard<std::mutex> hold(fSendLock);
		const uint32_t write = fPostedWrite.load(std::memory_order_relaxed);
		if (write - fPostedRead.load(std::memory_order_acquire) >= kCapacity)
			return false;
		fPosted[write % kCapacity] = {message, frame};
		fPostedWrite.store(write + 1, std::memory_order_release);
		return true;
	}
	std::vector<Event> Received() const
	{
		const size_t count = CountReceived();
		return std::vector<Event>(fReceived.begin(), fReceived.begin() + (long)count);
	}
	size_t CountReceived() const { return fReceivedCount.load(std::memory_order_acquire); }

private:
	static constexpr uint32_t kCapacity = 4096;

	// The test's own client: its process thread neither waits nor allocates, and no cycle's
	// input or output is put off for the test's threads (a cycle skipped would lose what came
	// in it and send late what was due in it).
	static int _Process(jack_nframes_t frames, void* argument)
	{
		JackMidiPeer* self = (JackMidiPeer*)argument;
		void* in = jack_port_get_buffer(self->fIn, frames);
		void* out = jack_port_get_buffer(self->fOut, frames);
		jack_midi_clear_buffer(out);
		const jack_nframes_t start = jack_last_frame_time(self->fClient);
		const uint32_t count = jack_midi_get_event_count(in);
		size_t received = self->fReceivedCount.load(std::memory_order_relaxed);
		for (uint32_t i = 0; i < count && received < kCapacity; i++) {
			jack_midi_event_t event;
			if (jack_midi_event_get(&event, in, i) != 0 || event.size < 1 || event.size > 3)
				continue;
			uint32_t packed = 0;
			for (size_t b = 0; b < event.size; b++)
				packed |= (uint32_t)event.buffer[b] << (8 * b);
			self->fReceived[received++] = {packed, start + event.time};
		}
		self->fReceivedCount.store(received, std::memory_order_release);

		// What the test posted joins the messages waiting for their frames.
		uint32_t read = self->fPostedRead.load(std::memory_order_relaxed);
		const uint32_t write = self->fPostedWrite.load(std::memory_order_acquire);
		for (; read != write && self->fWaiting.size() < kCapacity; read++)
			self->fWaiting.push_back(self->fPosted[read % kCapacity]);
		self->fPostedRead.store(read, std::memory_order_release);
		uint32_t last = 0;
		for (size_t i = 0; i < self->fWaiting.size();) {
			const int32_t ahead = (int32_t)(self->fWaiting[i].frame - start);
			if (ahead >= (int32_t)frames) {
				i++;
				continue;
			}
			const uint32_t offset = ahead > (int32_t)last ? (uint32_t)ahead : last;
			const uint32_t message = self->fWaiting[i].message;
			const uint8_t bytes[3] = {(uint8_t)message, (uint8_t)(message >> 8),
				(uint8_t)(message >> 16)};
			const size_t length = (bytes[0] & 0xF0) == 0xC0 || (bytes[0] & 0xF0) == 0xD0 ? 2 : 3;
			(void)jack_midi_event_write(out, offset, bytes, length);
			last = offset;
			self->fWaiting.erase(self->fWaiting.begin() + (long)i);
		}
		return 0;
	}

	jack_client_t* fClient = nullptr;
	jack_port_t* fIn = nullptr;
	jack_port_t* fOut = nullptr;
	// The test's threads post to the process thread: one writer at a time.
	std::mutex fSendLock;
	std::vector<Event> fPosted;
	std::atomic<uint32_t> fPostedWrite{0};
	std::atomic<uint32_t> fPostedRead{0};
	// The process thread's own: the messages posted that wait for their frames.
	std::vector<Event> fWaiting;
	// Written by the process thread only; what lies below the count is final.
	std::vector<Event> fReceived;
	std::atomic<size_t> fReceivedCount{0};
};
