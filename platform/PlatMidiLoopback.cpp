// The in-process MIDI system for tests.
#include "PlatMidiLoopback.h"

// Holds a plain pointer to the loopback, which must therefore outlive it.
class PlatMidiLoopback::Output : public PlatMidiOutput {
public:
	Output(PlatMidiLoopback* owner, int32_t index) : fOwner(owner), fIndex(index) {}
	bool Send(uint32_t message) override
	{
		fOwner->_Send(fIndex, message);
		return true;
	}

private:
	PlatMidiLoopback* fOwner;
	int32_t fIndex;
};


// The receiver is kept in the loopback, not here; destroying the input clears it, so the loopback
// must still exist then.
class PlatMidiLoopback::Input : public PlatMidiInput {
public:
	explicit Input(PlatMidiLoopback* owner) : fOwner(owner) {}
	~Input() override
	{
		PlatMutexLocker locker(fOwner->fLock);
		fOwner->fReceive = nullptr;
		fOwner->fCookie = nullptr;
	}

private:
	PlatMidiLoopback* fOwner;
};


// Only the pointers to the names are kept, so the strings must live as long as this object.
PlatMidiLoopback::PlatMidiLoopback(std::vector<const char*> outputNames) :
	fLock(true),
	fNames(std::move(outputNames)),
	fReceive(nullptr),
	fCookie(nullptr)
{
}


PlatMidiLoopback::~PlatMidiLoopback() = default;


int32_t PlatMidiLoopback::CountOutputs()
{
	return (int32_t)fNames.size();
}


bool PlatMidiLoopback::OutputName(int32_t index, char* name, size_t size)
{
	if (index < 0 || index >= (int32_t)fNames.size())
		return false;
	PlatMidiCopyName(name, size, fNames[(size_t)index]);
	return true;
}


// The single input stands for the looping end of output 0 and shares its name, so without outputs
// there is no input either.
int32_t PlatMidiLoopback::CountInputs()
{
	return fNames.empty() ? 0 : 1;
}


bool PlatMidiLoopback::InputName(int32_t index, char* name, size_t size)
{
	if (index != 0 || fNames.empty())
		return false;
	PlatMidiCopyName(name, size, fNames[0]);
	return true;
}


PlatMidiOutput* PlatMidiLoopback::OpenOutput(int32_t index)
{
	if (index < 0 || index >= (int32_t)fNames.size())
		return nullptr;
	return new Output(this, index);
}


PlatMidiInput* PlatMidiLoopback::OpenInput(int32_t index, PlatMidiReceiveFunc receive, void* cookie)
{
	if (index != 0 || fNames.empty() || receive == nullptr)
		return nullptr;
	PlatMutexLocker locker(fLock);
	// There is one receiver slot: opening the input again replaces the earlier receiver.
	fReceive = receive;
	fCookie = cookie;
	return new Input(this);
}


std::vector<uint32_t> PlatMidiLoopback::Sent()
{
	PlatMutexLocker locker(fLock);
	return fSent;
}


void PlatMidiLoopback::Inject(uint32_t message, int64_t playedMicros, int64_t playedFrame)
{
	// The receiver is called without the lock, as a device's input thread calls it.
	PlatMidiReceiveFunc receive;
	void* cookie;
	{
		// Function and cookie are copied under one lock, so a receiver is never paired with
		// another's cookie. With no input open the message is dropped.
		PlatMutexLocker locker(fLock);
		receive = fReceive;
		cookie = fCookie;
	}
	if (receive != nullptr)
		receive(cookie, message, playedMicros, playedFrame);
}


void PlatMidiLoopback::_Send(int32_t index, uint32_t message)
{
	{
		PlatMutexLocker locker(fLock);
		fSent.push_back(message);
	}
	// Runs after the lock is released and the message recorded, so whatever the receiver sends in
	// reply stands later in Sent. Delivery is on the sender's thread, before Send returns, with
	// time 0 and frame -1.
	if (index == 0)
		Inject(message);
}
