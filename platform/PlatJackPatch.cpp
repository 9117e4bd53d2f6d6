// The patch of the program's JACK ports: learnt from the server's connections, stored as text and
// made again when the ports at both ends are there.
#include "PlatJackPatch.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <jack/jack.h>

namespace {

// The name comes from the server because JACK may alter the one a client asked for to keep it
// unique. With a client named "prog", own "midi_out" gives "prog:midi_out".
std::string FullName(jack_client_t* client, const std::string& own)
{
	return std::string(jack_get_client_name(client)) + ":" + own;
}

bool Connected(jack_client_t* client, const std::string& ownFull, const std::string& other)
{
	jack_port_t* port = jack_port_by_name(client, ownFull.c_str());
	return port != nullptr && jack_port_connected_to(port, other.c_str()) != 0;
}

}  // namespace

PlatJackPatch& PlatJackPatch::Shared()
{
	// Created on first use and never deleted, so a JACK thread still running while the process
	// exits does not meet a destroyed patch.
	static PlatJackPatch* sPatch = new PlatJackPatch();
	return *sPatch;
}

// Replaces the list with connections that all wait, for the next Restore to make. Null leaves the
// patch empty and unknown, while an empty text is a known patch without connections, which keeps
// Restore enabled.
void PlatJackPatch::SetText(const char* text)
{
	PlatMutexLocker locker(fLock);
	fConnections.clear();
	fKnown = text != nullptr;
	if (text == nullptr)
		return;
	const char* line = text;
	while (*line != '\0' && (int32_t)fConnections.size() < kMaxConnections) {
		const char* end = strchr(line, '\n');
		const size_t length = end != nullptr ? (size_t)(end - line) : strlen(line);
		const std::string_view row(line, length);
		const size_t tab = row.find('\t');
		// The first tab splits the row: "midi_out", tab, "synth:in" gives own "midi_out" and other
		// "synth:in". The other name needs a colon because it is looked up as a full name; our own
		// must have none because FullName puts the client's name in front.
		if (tab != std::string_view::npos) {
			Connection connection;
			connection.own.assign(row.substr(0, tab));
			connection.other.assign(row.substr(tab + 1));
			connection.waiting = true;
			if (!connection.own.empty() && connection.own.size() < kMaxPortName
				&& connection.other.find(':') != std::string::npos
				&& connection.other.size() < kMaxPortName
				&& connection.own.find(':') == std::string::npos)
				fConnections.push_back(connection);
		}
		// Stops on the newline or on the terminator, and only a newline is stepped over, so the
		// last line may lack one and the loop never runs past the end.
		line += length;
		if (*line == '\n')
			line++;
	}
}

std::string PlatJackPatch::Text() const
{
	PlatMutexLocker locker(fLock);
	std::string text;
	for (const Connection& connection : fConnections)
		text += connection.own + "\t" + connection.other + "\n";
	return text;
}

bool PlatJackPatch::IsKnown() const
{
	PlatMutexLocker locker(fLock);
	return fKnown;
}

void PlatJackPatch::MarkKnown()
{
	PlatMutexLocker locker(fLock);
	fKnown = true;
}

void PlatJackPatch::Clear()
{
	PlatMutexLocker locker(fLock);
	fConnections.clear();
	fChanges.clear();
	fKnown = false;
}

// The caller holds fLock. The pointer is good only until fConnections next grows or shrinks.
PlatJackPatch::Connection* PlatJackPatch::_Find(const std::string& own, const std::string& other)
{
	for (Connection& connection : fConnections) {
		if (connection.own == own && connection.other == other)
			return &connection;
	}
	return nullptr;
}

void PlatJackPatch::Noted(void* handle, uint32_t a, uint32_t b, bool connected)
{
	jack_client_t* client = (jack_client_t*)handle;
	jack_port_t* first = client != nullptr ? jack_port_by_id(client, a) : nullptr;
	jack_port_t* second = client != nullptr ? jack_port_by_id(client, b) : nullptr;
	if (first == nullptr || second == nullptr)
		return;
	const bool firstMine = jack_port_is_mine(client, first) != 0;
	const bool secondMine = jack_port_is_mine(client, second) != 0;
	// A connection between two ports of our own, or of two other clients, is none of ours.
	if (firstMine == secondMine)
		return;
	jack_port_t* own = firstMine ? first : second;
	jack_port_t* other = firstMine ? second : first;
	const char* ownName = jack_port_short_name(own);
	const char* otherName = jack_port_name(other);
	if (ownName == nullptr || otherName == nullptr || strlen(ownName) >= kMaxPortName
		|| strlen(otherName) >= kMaxPortName)
		return;
	PlatMutexLocker locker(fLock);
	// Names are copied, not port handles, because a port may be gone by the time Settle runs. Once
	// 1024 changes are pending, further ones are dropped until Settle empties the list.
	if ((int32_t)fChanges.size() < kMaxConnections * 4)
		fChanges.push_back(Change{ownName, otherName, connected});
}

void PlatJackPatch::Settle(void* handle)
{
	jack_client_t* client = (jack_client_t*)handle;
	if (client == nullptr)
		return;
	PlatMutexLocker locker(fLock);
	// Replayed in the order they came, so a pair connected and then disconnected between two calls
	// ends as disconnected.
	for (const Change& change : fChanges) {
		Connection* connection = _Find(change.own, change.other);
		if (change.connected) {
			if (connection != nullptr)
				connection->waiting = false;
			else if ((int32_t)fConnections.size() < kMaxConnections)
				fConnections.push_back(Connection{change.own, change.other, false});
			continue;
		}
		if (connection == nullptr)
			continue;
		// Presence is tested now, not when the notice came. If "synth" quits, "synth:in" is gone
		// by this time and its connection waits; if the user unplugs it, both ports are found and
		// the connection is erased.
		const bool ownThere =
			jack_port_by_name(client, FullName(client, change.own).c_str()) != nullptr;
		const bool otherThere = jack_port_by_name(client, change.other.c_str()) != nullptr;
		// A connection already waiting survives a disconnect even with both ports there, since it
		// has yet to be made again.
		if (ownThere && otherThere && !connection->waiting)
			fConnections.erase(fConnections.begin() + (connection - fConnections.data()));
		else
			connection->waiting = true;
	}
	fChanges.clear();
}

void PlatJackPatch::WaitForAll()
{
	PlatMutexLocker locker(fLock);
	for (Connection& connection : fConnections)
		connection.waiting = true;
}

bool PlatJackPatch::Restore(void* handle)
{
	jack_client_t* client = (jack_client_t*)handle;
	if (client == nullptr)
		return false;
	// The server is asked without the lock: its notices of what we connect come to Noted, on
	// JACK's thread, while the request waits.
	std::vector<Connection> waiting;
	{
		PlatMutexLocker locker(fLock);
		// A process that keeps no patch (a tool, a test) only learns what happens.
		if (!fKnown)
			return false;
		for (const Connection& connection : fConnections) {
			if (connection.waiting)
				waiting.push_back(connection);
		}
	}
	bool again = false;
	std::vector<Connection> made;
	for (const Connection& connection : waiting) {
		const std::string ownFull = FullName(client, connection.own);
		jack_port_t* port = jack_port_by_name(client, ownFull.c_str());
		jack_port_t* other = jack_port_by_name(client, connection.other.c_str());
		// A missing port leaves the connection waiting but does not ask for another try; only a
		// failed connect does.
		if (port == nullptr || other == nullptr)
			continue;
		// A pair already connected keeps this value and counts as made, without a request to the
		// server.
		int result = EEXIST;
		if (!Connected(client, ownFull, connection.other)) {
			// The signal flows from an output port to an input port, whichever end is ours.
			const bool ownIsOutput = (jack_port_flags(port) & JackPortIsOutput) != 0;
			result = ownIsOutput ? jack_connect(client, ownFull.c_str(), connection.other.c_str())
								 : jack_connect(client, connection.other.c_str(), ownFull.c_str());
		}
		if (result == 0 || result == EEXIST)
			made.push_back(connection);
		else
			again = true;
	}
	PlatMutexLocker locker(fLock);
	for (const Connection& connection : made) {
		// Looked up again by name because the list may have changed while the lock was free; a
		// connection removed meanwhile is not brought back.
		if (Connection* held = _Find(connection.own, connection.other))
			held->waiting = false;
	}
	return again;
}
