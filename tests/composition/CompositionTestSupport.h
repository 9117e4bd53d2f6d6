// Fixtures of the composition tests: a plug-in host double, a small song built in code and a
// fresh folder per test.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>

#include <gtest/gtest.h>

#include "composition/Composition.h"
#include "composition/CompositionServices.h"
#include "composition/EventBuffer.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"

namespace compositiontest {

// The support code gives composition tests a plug-in host without plug-ins, a fixed song and a
// folder on disk. Constructing a FakeCompositionHost registers it as the host and destroying it
// clears that registration, so it has to outlive the composition calls that need a host. Instances
// are added directly by a test or through CreateInstance, and the recorded calls and states can be
// inspected afterwards. Lengths are in ticks, kBeat of them to a beat.
constexpr int32 kBeat = 256;

// Each event of the buffer as its tick, kind, value and key, for comparing two renders.
inline std::vector<std::vector<uint32>> EventsOf(const EventBuffer& buffer)
{
	// Four numbers per event make two renders comparable with one vector comparison; time stamps
	// and channels are left out, so a difference in those goes unnoticed.
	std::vector<std::vector<uint32>> events;
	for (int32 i = 0; i < buffer.CountEvents(); i++) {
		const TrackEvent* event = buffer.EventAt(i);
		events.push_back({(uint32)event->fTick, event->fKind, event->fValue, event->fKey});
	}
	return events;
}

// Live instances are addresses of slots that are never dereferenced.
class FakeCompositionHost : public CompositionPluginHost {
public:
	// What the fake knows of one instance. A handle of 0 means that none is remembered, which
	// AddRefInstancesOfComposition relies on.
	struct Live {
		std::string name;
		const Composition* owner;
		int32 userID;
		float gain;
		std::string state;
		int32 handle;
		bool restored;
	};

	// One registration exists at a time: with two fakes alive, destroying either one leaves no
	// host registered.
	FakeCompositionHost() { SetCompositionPluginHost(this); }
	~FakeCompositionHost() override { SetCompositionPluginHost(nullptr); }

	VstInstance* AddInstance(const char* name, const Composition* owner, int32 userID,
		const std::string& state = "", float gain = 1.0f)
	{
		// A full table yields null, and CreateInstance passes that on, so a seventeenth instance
		// looks like a failed load.
		if (fCount >= kSlots)
			return nullptr;
		// The values follow the order of Live's fields: a new instance starts with handle 0 and
		// not restored.
		fLive[fCount] = {name, owner, userID, gain, state, 0, false};
		return _InstanceAt(fCount++);
	}

	// The index is not checked, so the instance must be one that this host handed out.
	Live& Info(VstInstance* instance) { return fLive[_IndexOf(instance)]; }
	int32 Count() const { return fCount; }

	VstInstance* GetInstanceAt(int32 index, const Composition** owner, int32* userID) override
	{
		// An index equal to the count gives null, so a caller can enumerate from 0 until null
		// comes back.
		if (index < 0 || index >= fCount)
			return nullptr;
		if (owner != nullptr)
			*owner = fLive[index].owner;
		if (userID != nullptr)
			*userID = fLive[index].userID;
		return _InstanceAt(index);
	}

	VstInstance* CreateInstance(const char* plugin, const Composition* owner, int32 userID) override
	{
		// Recorded before the failure check, so created lists failed attempts too, in call order.
		created.push_back(plugin);
		// A name in fFailing must equal the requested one exactly for the load to fail.
		for (const std::string& failing : fFailing) {
			if (failing == plugin)
				return nullptr;
		}
		return AddInstance(plugin, owner, userID);
	}

	const char* InstanceFileName(VstInstance* instance) override
	{
		return Info(instance).name.c_str();
	}
	float OutputGain(VstInstance* instance) override { return Info(instance).gain; }
	void SetOutputGain(VstInstance* instance, float gain) override { Info(instance).gain = gain; }
	bool GetState(VstInstance* instance, void** block, int32* size) override
	{
		// The extra byte keeps the allocation from being of size zero when the state is empty. The
		// block comes from malloc and the fake keeps no pointer to it, so the receiver has to
		// release it with free.
		const std::string& state = Info(instance).state;
		*block = malloc(state.size() + 1);
		memcpy(*block, state.data(), state.size());
		*size = (int32)state.size();
		return true;
	}
	void SetState(VstInstance* instance, const void* block, int32 size) override
	{
		// An empty block leaves the previous state in place instead of clearing it.
		if (size > 0)
			Info(instance).state.assign((const char*)block, (size_t)size);
	}
	int32 RememberedHandle(VstInstance* instance) override { return Info(instance).handle; }
	void SetRememberedHandle(VstInstance* instance, int32 handle) override
	{
		Info(instance).handle = handle;
	}
	bool IsRestored(VstInstance* instance) override { return Info(instance).restored; }
	void SetRestored(VstInstance* instance, bool restored) override
	{
		Info(instance).restored = restored;
	}
	// Counts, per instance that remembers a handle, the tracks that recorded the same one.
	void AddRefInstancesOfComposition(Composition* composition) override
	{
		// Counts add up over calls: if two tracks store handle 5 and an instance remembers 5, each
		// call adds 2 to that instance's entry. The instance's owner plays no part.
		attachCalls++;
		for (int32 i = 0; i < fCount; i++) {
			if (fLive[i].handle == 0)
				continue;
			for (int32 t = 0; t < composition->CountTracks(); t++) {
				if (composition->TrackAt(t)->StoredInstanceHandle() == fLive[i].handle)
					attachedTracks[i]++;
			}
		}
	}
	void CompositionLoadedHook(Composition*) override {}
	int32 InstanceOrdinal(const VstInstance*, const Composition*) override { return 0; }

	std::vector<std::string> created;
	std::vector<std::string> fFailing;
	int32 attachCalls = 0;
	// Indexed like fLive, so its size has to keep up with kSlots.
	int32 attachedTracks[16] = {};

private:
	static constexpr int32 kSlots = 16;

	// The pointer serves only as an identity that _IndexOf can turn back into a number.
	VstInstance* _InstanceAt(int32 index) { return reinterpret_cast<VstInstance*>(&fSlots[index]); }
	int32 _IndexOf(VstInstance* instance) const
	{
		return (int32)(reinterpret_cast<const char*>(instance) - fSlots);
	}

	// One char per slot makes pointer subtraction the index itself: &fSlots[3] - fSlots is 3.
	char fSlots[kSlots] = {};
	Live fLive[kSlots];
	int32 fCount = 0;
};

// Containers such as verses keep the default length 0; only fragments are given one.
inline StructureUnit* AddUnit(StructureUnit* parent, const char* name, int32 length = 0)
{
	StructureUnit* unit = new StructureUnit;
	unit->SetName(name);
	unit->fLength = length;
	parent->AppendChild(unit);
	return unit;
}

// Two verses of lines and fragments with chords and tempi, and a repetition of the first verse.
inline void BuildSong(Composition* composition)
{
	// The fragments add up to 16 beats (4096 ticks) in the first verse and 6 beats (1536 ticks) in
	// the second.
	StructureUnit* root = composition->RootUnit();
	root->fTempo = 96.0f;
	root->fBeatsPerBar = 3;
	StructureUnit* verse = AddUnit(root, "Verse1");
	StructureUnit* line = AddUnit(verse, "Line1");
	AddUnit(line, "A", 4 * kBeat);
	// The only fragment with a tempo of its own, so the song has a tempo change inside a line.
	AddUnit(line, "B", 4 * kBeat)->fTempo = 140.0f;
	StructureUnit* second = AddUnit(verse, "Line2");
	AddUnit(second, "A", 8 * kBeat);
	StructureUnit* chorus = AddUnit(root, "Verse2");
	AddUnit(AddUnit(chorus, "Line1"), "A", 6 * kBeat);
	AddUnit(root, "/Verse1");
	// The tree was edited directly, so the structure is marked stale first and then brought up to
	// date before a test reads it.
	composition->InvalidateStructure();
	composition->UpdateStructure();
}

inline std::string ReadFile(const std::filesystem::path& path)
{
	// A file that cannot be opened reads as an empty string, the same as an empty file.
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
	// The temporary stream is closed at the end of this statement, so the bytes can be read back
	// as soon as the function returns. An existing file is replaced.
	std::ofstream(path, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
}

// A folder of its own for each test.
class FolderTest : public testing::Test {
protected:
	void SetUp() override
	{
		// Unique per process: the same test may run from several build folders at once.
		const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
		std::string pattern = testing::TempDir() + "composition-" + info->name() + "-XXXXXX";
		// mkdtemp overwrites the six X's in place, hence the writable string. On failure the
		// assertion leaves SetUp before fFolder is set, and the test body is skipped.
		ASSERT_NE(nullptr, mkdtemp(pattern.data()));
		fFolder = pattern;
	}

	void TearDown() override { std::filesystem::remove_all(fFolder); }

	std::string PathOf(const char* leaf) const { return (fFolder / leaf).string(); }

	std::filesystem::path fFolder;
};

}  // namespace compositiontest
