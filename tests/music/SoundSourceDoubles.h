// Test doubles of the plug-in host and the SoundFont synthesizer: they count uses and log the
// calls that reach them, and install themselves as the services while they live.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/PStringUtils.h"
#include "music/Instrument.h"
#include "music/SoundSourceServices.h"

namespace soundtest {

// Both classes register themselves as the service in their constructor and clear the registration
// to null in their destructor. Code under test then reaches them through the service interface,
// where starting, releasing and sending calls append a text line to a log and adjust a use count
// per instance or font. A test compares TakeLog with the calls it expects and reads the counts to
// see whether uses were given back. The destructors do not restore an earlier service, so keep one
// double of a kind alive at a time.
class FakePluginHost : public PluginHostService {
public:
	FakePluginHost() { SetPluginHostService(this); }
	~FakePluginHost() override { SetPluginHostService(nullptr); }

	VstInstance* GetInstance(const char* plugin, bool registerInstance, const void* owner,
		int32 ownerId) override
	{
		(void)registerInstance;
		// Logged before the start is tried, so a plug-in listed in fFailing still leaves its "get"
		// line.
		Log("get " + std::string(plugin) + " " + std::to_string(ownerId) + (owner ? " owned" : ""));
		return _Start(plugin);
	}

	VstInstance* CreateInstance(const char* plugin, bool registerInstance, const void* owner,
		int32 ownerId, int32 flag) override
	{
		(void)registerInstance;
		(void)owner;
		Log("create " + std::string(plugin) + " " + std::to_string(ownerId) + " "
			+ std::to_string(flag));
		return _Start(plugin);
	}

	void ReleaseInstance(VstInstance* instance) override
	{
		// An instance that was not started here has no entry yet: the lookup adds an empty name,
		// and its count goes to -1.
		Log("release " + fNames[instance]);
		fUses[instance]--;
	}

	void AddRef(VstInstance* instance) override
	{
		Log("addref " + fNames[instance]);
		fUses[instance]++;
	}

	int32 FindPlugin(const char* pathOrName) override
	{
		// When the query has the part the helper looks for, it is compared with whole stored
		// paths, otherwise with their file names. Case is ignored and the first match wins.
		bool whole = GetFileNamePartOrNull(pathOrName) != nullptr;
		for (size_t i = 0; i < fPaths.size(); i++) {
			const char* candidate = whole ? fPaths[i].c_str() : GetFileNamePart(fPaths[i].c_str());
			if (CompareNoCase(candidate, pathOrName) == 0)
				return (int32)i;
		}
		return -1;
	}

	const char* PluginPathAt(int32 index) override
	{
		return index >= 0 && index < (int32)fPaths.size() ? fPaths[index].c_str() : nullptr;
	}

	const char* InstanceFileName(VstInstance* instance) override
	{
		return fNames[instance].c_str();
	}

	void SetProgram(VstInstance* instance, int32 program) override
	{
		Log("program " + fNames[instance] + " " + std::to_string(program));
	}

	void SendBankProgram(VstInstance* instance, int32 program, int32 bankMSB, int32 bankLSB,
		int32 channel) override
	{
		Log("bank " + fNames[instance] + " " + std::to_string(program) + " "
			+ std::to_string(bankMSB) + " " + std::to_string(bankLSB) + " ch "
			+ std::to_string(channel));
	}

	status_t SetState(VstInstance* instance, const void* data, size_t size) override
	{
		// Large states are logged by their size.
		if (size <= 64)
			Log("state " + fNames[instance] + " " + std::string((const char*)data, size));
		else
			Log("state " + fNames[instance] + " " + std::to_string(size) + " bytes");
		// The refusal comes after the log line, so a test can see that the state was sent and
		// rejected.
		return fRefuseState ? P_ERROR : P_OK;
	}

	// A live instance made from outside, as a composition file brings one back.
	VstInstance* MakeLiveInstance(const char* plugin) { return _Start(plugin); }

	void Log(const std::string& line) { fLog.push_back(line); }
	std::string TakeLog()
	{
		std::string text;
		for (const std::string& line : fLog)
			text += line + "\n";
		// Emptying the log here means the next call returns just the lines added since this one.
		fLog.clear();
		return text;
	}

	int32 Uses(VstInstance* instance) { return fUses[instance]; }
	int32 LiveUses()
	{
		// Starts and addrefs add one, releases take one away, so balanced use sums to 0. Uses
		// tells which instance is still held.
		int32 total = 0;
		for (const auto& entry : fUses)
			total += entry.second;
		return total;
	}

	std::vector<std::string> fPaths;
	// Matched exactly against the string passed in, case and folder included, unlike the lookup in
	// FindPlugin.
	std::vector<std::string> fFailing;
	bool fRefuseState = false;

private:
	VstInstance* _Start(const char* plugin)
	{
		for (const std::string& failing : fFailing) {
			if (failing == plugin)
				return nullptr;
		}
		// Distinct addresses that are never dereferenced stand for the instances.
		VstInstance* instance = reinterpret_cast<VstInstance*>(&fSlots[fNext++ % kSlots]);
		// Later log lines show this file name, while "get" and "create" show the string as it was
		// passed.
		fNames[instance] = GetFileNamePart(plugin);
		fUses[instance]++;
		return instance;
	}

	// The 65th start gets the first address again, so it replaces that name and adds to that
	// count.
	static constexpr int32 kSlots = 64;
	char fSlots[kSlots] = {};
	int32 fNext = 0;
	std::map<VstInstance*, std::string> fNames;
	std::map<VstInstance*, int32> fUses;
	std::vector<std::string> fLog;
};

class FakeSoundFonts : public SoundFontService {
public:
	FakeSoundFonts() { SetSoundFontService(this); }
	~FakeSoundFonts() override { SetSoundFontService(nullptr); }

	int32 AddPath(const char* folder, bool onlyWhenAbsent) override
	{
		// A folder already present gives its index, or -1 when the caller wanted it added only if
		// absent. Case is ignored.
		for (size_t i = 0; i < fFolders.size(); i++) {
			if (CompareNoCase(fFolders[i].c_str(), folder) == 0)
				return onlyWhenAbsent ? -1 : (int32)i;
		}
		fFolders.push_back(folder);
		return (int32)fFolders.size() - 1;
	}

	const char* PathAt(int32 index) override
	{
		return index >= 0 && index < (int32)fFolders.size() ? fFolders[index].c_str() : nullptr;
	}

	int32 LoadBank(int32 folderIndex, const char* fileName) override
	{
		fLog += "load " + std::to_string(folderIndex) + " " + fileName + "\n";
		if (fFailing == fileName)
			return -1;
		// The id depends on the folder alone: folder 0 gives 100 and folder 2 gives 102. Two banks
		// from one folder therefore share an id and a use count.
		int32 id = 100 + folderIndex;
		fUses[id]++;
		return id;
	}

	void SelectProgram(int32 fontId, int32 preset, int32 bank, int32 channel) override
	{
		fLog += "select " + std::to_string(fontId) + " " + std::to_string(preset) + " "
			+ std::to_string(bank) + " ch " + std::to_string(channel) + "\n";
	}

	void UnloadFont(int32 fontId) override
	{
		fLog += "unload " + std::to_string(fontId) + "\n";
		fUses[fontId]--;
	}

	std::string TakeLog()
	{
		std::string text = fLog;
		fLog.clear();
		return text;
	}

	std::vector<std::string> fFolders;
	std::map<int32, int32> fUses;
	std::string fFailing;

private:
	std::string fLog;
};

}  // namespace soundtest
