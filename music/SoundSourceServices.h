// The plug-in host and the SoundFont synthesizer as instrument loading sees them.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

// A live plug-in instance; defined by the playback layer, only pointed at here.
class VstInstance;

// Implemented by the playback layer's plug-in host, which installs itself at start-up.
class PluginHostService {
public:
	virtual ~PluginHostService() = default;

	// A shared instance (one more use counted) or a new one; null when the plug-in cannot be
	// started, which the host reports to the user itself. A bare file name is resolved through
	// the plug-in lines of the instrument database.
	virtual VstInstance* GetInstance(const char* plugin, bool registerInstance, const void* owner,
		int32 ownerId) = 0;
	// Always a new instance; otherwise as GetInstance.
	virtual VstInstance* CreateInstance(const char* plugin, bool registerInstance,
		const void* owner, int32 ownerId, int32 flag) = 0;
	// Gives one use back; the host deletes the instance after its last use.
	virtual void ReleaseInstance(VstInstance* instance) = 0;
	// Counts one more use of a live instance; an unknown instance is ignored.
	virtual void AddRef(VstInstance* instance) = 0;

	// Index in the host's list of plug-in paths (a path compared whole, a bare name with the
	// file-name part of each path, ignoring ASCII case); -1 when absent.
	virtual int32 FindPlugin(const char* pathOrName) = 0;
	// The path at that index of the list; null out of range.
	virtual const char* PluginPathAt(int32 index) = 0;
	// The instance's plug-in file name, without folder.
	virtual const char* InstanceFileName(VstInstance* instance) = 0;

	virtual void SetProgram(VstInstance* instance, int32 program) = 0;
	// Queues controller 0, controller 32 and a program change on the zero-based channel.
	virtual void SendBankProgram(VstInstance* instance, int32 program, int32 bankMSB, int32 bankLSB,
		int32 channel) = 0;
	// Restores a stored state block; anything but P_OK means the plug-in did not take it. The
	// data stays the caller's and is freed when the call returns.
	[[nodiscard]] virtual status_t SetState(VstInstance* instance, const void* data,
		size_t size) = 0;
};

// Implemented by the playback layer's SoundFont manager.
class SoundFontService {
public:
	virtual ~SoundFontService() = default;

	// Index of the folder in the manager's list (compared ignoring ASCII case); when absent it
	// is appended, unless onlyWhenAbsent is set, which answers -1 for a known folder.
	virtual int32 AddPath(const char* folder, bool onlyWhenAbsent) = 0;
	// The folder at that index; null out of range.
	virtual const char* PathAt(int32 index) = 0;
	// Loads folder + "\" + file name, or takes one more use of it; the SoundFont id or -1.
	virtual int32 LoadBank(int32 folderIndex, const char* fileName) = 0;
	virtual void SelectProgram(int32 fontId, int32 preset, int32 bank, int32 channel) = 0;
	// Gives one use back; an id that is not loaded is ignored.
	virtual void UnloadFont(int32 fontId) = 0;
};

// The installed services; null until the playback layer installs them (and in tests that
// install none). The caller keeps ownership.
void SetPluginHostService(PluginHostService* host);
PluginHostService* GetPluginHostService();
void SetSoundFontService(SoundFontService* manager);
SoundFontService* GetSoundFontService();
