// The plug-in library of the standard plug-in folders, scanned on a thread of its own once the
// editor window is up: the files that are new or changed since the last scan are probed in child
// processes, and the window's looper is told ('VSlr') when the result is ready to be taken.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/PTypes.h"
#include "playback/VstLibrary.h"

class PLooper;
class PMessage;
class PThread;

// Posted to the target looper when a scan has ended.
constexpr uint32 kPluginLibraryReady = FourCC('V', 'S', 'l', 'r');

class PluginLibrary {
public:
	explicit PluginLibrary(PLooper* target);
	// Ends a scan still running (the probe in progress is given up) and waits for it.
	~PluginLibrary();

	PluginLibrary(const PluginLibrary&) = delete;
	PluginLibrary& operator=(const PluginLibrary&) = delete;

	// Starts a scan of the folders with what the settings message remembered of earlier ones;
	// an instrument's file goes into instrumentFolder. Not while one runs.
	status_t Start(const std::vector<std::string>& folders, const PMessage* remembered,
		const std::string& instrumentFolder);
	bool IsScanning() const { return fScanning.load(); }
	// The folders of the last scan started.
	const std::vector<std::string>& Folders() const { return fFolders; }
	// The files of the scan that ended, moved out (false when none has ended since the last
	// take). The target's thread.
	bool TakeResult(VstLibrary* library);

private:
	static int32 _ScanMain(void* library);

	PLooper* fTarget;
	std::unique_ptr<PThread> fThread;
	std::atomic<bool> fCancel{false};
	std::atomic<bool> fScanning{false};
	std::vector<std::string> fFolders;
	std::string fInstrumentFolder;
	std::mutex fLock;
	// Written by the scan thread, taken by the target (fLock).
	std::unique_ptr<VstLibrary> fLibrary;
	bool fReady = false;
};
