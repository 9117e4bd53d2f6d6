// The connections of the program's JACK ports as the user patched them, kept by port name for
// the whole process (a client that joins a returning server finds them) and made again whenever
// the port at the other end is there.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "PlatMutex.h"

class PlatJackPatch {
public:
	// Every connection of a program's port is kept; a remembered connection is forgotten only when
	// both its ports are there and unconnected, which is the user's undoing of it.
	static constexpr int32_t kMaxConnections = 256;
	static constexpr size_t kMaxPortName = 320;

	// The process's one patch.
	static PlatJackPatch& Shared();

	// The stored form: one connection a line, our port's own name (without the client's), a tab,
	// the other port's full name. Lines that are not of that form are left out.
	void SetText(const char* text);
	std::string Text() const;
	// A patch was given (SetText) or the first start's connections were made (MarkKnown): a
	// client then connects nothing by guess.
	bool IsKnown() const;
	void MarkKnown();
	// Forgets everything and is unknown again.
	void Clear();

	// JACK's notification thread (no server request is made): a connection of two ports came
	// or went; one of ours is noted for Settle. client is a jack_client_t.
	void Noted(void* client, uint32_t a, uint32_t b, bool connected);
	// A thread of the client's own, a while after the last Noted: a connection made goes into the
	// patch; one undone whose two ports are still there was undone by the user and leaves it; one
	// undone because a port went waits for the port to come back.
	void Settle(void* client);
	// A client whose ports are new (just activated): every connection waits for it.
	void WaitForAll();
	// A thread of the client's own: connects the waiting connections whose two ports are there,
	// once the patch is known (before, it only learns).
	// True when one of them is still unconnected with both its ports there (the other client
	// not yet active): worth another try.
	bool Restore(void* client);

private:
	struct Connection {
		std::string own;    // our port's name without the client's
		std::string other;  // the other port's full name
		bool waiting = false;
	};

	struct Change {
		std::string own;
		std::string other;
		bool connected = false;
	};

	PlatJackPatch() = default;

	Connection* _Find(const std::string& own, const std::string& other);

	mutable PlatMutex fLock;
	std::vector<Connection> fConnections;
	std::vector<Change> fChanges;
	bool fKnown = false;
};
