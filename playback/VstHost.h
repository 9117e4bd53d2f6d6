// The process-wide registry of VST instruments: the registered plug-ins, the folder scan, the
// shared and use-counted live instances, the plug-in GUI thread and the editor windows.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "framework/PList.h"
#include "framework/PTypes.h"
#include "playback/RenderLock.h"
#include "playback/VstInterface.h"

class PMessage;
class PThread;
class VstInstance;
class VstPluginHostService;
class VstCompositionHost;
class AudioRenderer;
class Composition;
class VstBlockProcessor;

// Reports one step of a long operation (a text per plug-in program written).
typedef void (*VstProgressFunction)(void* cookie, const char* text);

// What the two steps of adding a plug-in with options pass between them.
struct VstPluginOptions {
	VstInstance* instance = nullptr;
	bool overwrite = false;
	bool multiChannel = false;
	int32 uniqueID = 0;
	char* title = nullptr;
	char* path = nullptr;
	char* name = nullptr;
	char* info = nullptr;
};

// What a probe in a child process learnt of a plug-in.
struct VstProbeResult {
	int32 status;
	int32 uniqueID;
	int32 programs;
	// The presets its instruments offer, and the registry's info text for it.
	int32 presets;
	bool isInstrument;
	bool usesMidiProgramNames;
	// The probe wrote the plug-in's instrument file (asked with kVstProbeWriteInstrumentFile).
	bool wroteInstrumentFile;
	char effectName[256];
	char vendor[256];
	char product[256];
	char info[320];
};

// What a probe does besides loading the plug-in.
enum : uint32 {
	// An instrument gets its instrument file written in the instrument database's folder.
	kVstProbeWriteInstrumentFile = 0x01,
};

// Owner tags of live instances.
constexpr int32 kVstSharedOwnerTag = -1;
constexpr int32 kVstProbeOwnerTag = -13;
// How deep the settings page scans below a folder.
constexpr int32 kVstScanDepth = 2;
// Longest path the scan builds.
constexpr int32 kVstScanPathLength = 1023;
// A probe that has not answered by then is taken as crashed.
constexpr int32 kVstProbeTimeoutMs = 20000;
// How long a request waits for the GUI thread (a plug-in call there that does not return holds
// up every request behind it): as long as a probe.
constexpr int32 kVstGuiRequestTimeoutMs = kVstProbeTimeoutMs;

// Posted to the application when a plug-in has failed and is no longer called: "msg" says which
// and what it did ("amsynth stopped responding in its audio call").
constexpr uint32 kVstPluginFailedNotice = FourCC('V', 's', 't', 'F');
// How often the host looks for plug-ins that failed since it last looked.
constexpr int64 kVstFailureLookMicroseconds = 200000;
// Posted to the application when a plug-in reported parameter changes of its own (the user
// turned a control in its editor) since the host last looked: "vsti" the instance, which may be
// gone by the time the message is read. At most one per instance each look: a drag comes as a
// few of them.
constexpr uint32 kVstPluginParameterNotice = FourCC('V', 's', 't', 'A');
// Told an instance's listeners: its editor window was closed, and the plug-in changed its
// program by itself ("vsti" the instance).
constexpr uint32 kVstEditorClosedNotice = FourCC('V', 's', 't', 'C');
constexpr uint32 kVstProgramChangedNotice = FourCC('V', 's', 't', 'P');

class VstHost {
public:
	// The process-wide registry, created from the "vstiplugins" settings message on the first
	// call and started; later calls ignore the argument.
	static VstHost* Instance(const PMessage* settings);
	// The registry when one has been made, without making one.
	static VstHost* Existing();

	explicit VstHost(const PMessage* settings);
	// Ends the GUI thread (see StopGuiThread); requests still waiting fail.
	~VstHost();

	VstHost(const VstHost&) = delete;
	VstHost& operator=(const VstHost&) = delete;

	// Starts the GUI and timer threads and installs the services of the lower layers; 0, or -1
	// when the GUI thread cannot be started.
	status_t Start();

	// The registered plug-ins
	void SavePluginList(PMessage* settings) const;
	int32 CountPlugins() const { return fPluginPaths.CountItems(); }
	const char* RegisteredPathAt(int32 index) const;
	const char* RegisteredNameAt(int32 index) const;
	const char* RegisteredInfoAt(int32 index) const;
	bool AddPlugin(const char* path, VstProgressFunction progress, void* cookie, int32* uniqueID);
	// AddPlugin for a plug-in that ProbeInChild found to be an instrument: it is not probed
	// again.
	bool AddProbedPlugin(const char* path, VstProgressFunction progress, void* cookie,
		int32* uniqueID);
	// Registers a plug-in a child-process probe found to be an instrument and wrote the
	// instrument file of, without loading it here; false when it is registered already.
	bool RegisterProbed(const char* path, const char* name, const char* info);
	bool AddPluginWithOptions(const char* path, VstPluginOptions* options);
	void FinishAddPluginWithOptions(bool accepted, VstPluginOptions* options);
	void RemovePluginByName(const char* path);
	int32 FindPlugin(const char* nameOrPath) const;
	const char* PluginPathByName(const char* nameOrPath) const;
	void ResetSelectedPlugin() { fCursor = 0; }
	bool GetSelectedPluginInfo(char* name, char* info, char* path, void* unused);
	void RegisterInstrumentFiles();

	// Folder scan
	void ScanDirectory(const char* folder, int32 depth);
	void ClearPluginList();
	const char* PluginPathAt(int32 index) const;
	int32 CountScannedPlugins() const { return fScanList.CountItems(); }
	// The probe status of a scanned plug-in (0 good, else a load status); after
	// ScanAndRegister only.
	int32 ScanStatusAt(int32 index) const;
	// The folders searched by default: each of $VST_PATH and $LXVST_PATH (separated by ':')
	// when either names one, else ~/.vst, ~/.lxvst, the vst and lxvst folders of /usr/lib and
	// /usr/local/lib, and those of lib64 that exist, in the program's path form.
	static void DefaultFolders(PList* folders);
	// The plug-in files (regular files ending in ".so") of the folder and of its subfolders
	// down to depth (none whose name begins with '.'), appended in the folder's order.
	static void FindPluginFiles(const char* folder, int32 depth, PList* paths);
	// The first default folder that exists, in the program's path form; empty when none does.
	static void FindDefaultVSTFolder(char* folder, size_t size);
	// Scans the default folders and the user's own (path strings), probes every plug-in found
	// in a child process, registers those that load and stores the list in the settings
	// (when given). The number of plug-ins newly registered.
	// Without defaults only the user's folders are scanned.
	int32 ScanAndRegister(const PList* userFolders, PMessage* settings, bool withDefaults = true);
	// Loads the plug-in in a child process and reports what it found; a plug-in that crashes
	// or hangs there gives -2 and leaves this process alone. A cancel flag that becomes true
	// ends the wait (and the child) early, with -2.
	static int32 ProbeInChild(const char* path, VstProbeResult* result, uint32 flags = 0,
		const std::atomic<bool>* cancel = nullptr);
	// The probes this process has started, for the tests.
	static int32 CountProbes();
	// The program a probe runs in (melvanta-vst-probe beside the running program, unless set):
	// a fresh process for each probe. Without one (empty) the child of a fork probes itself.
	static void SetProbeProgram(const char* path);
	static std::string ProbeProgram();
	// What a probe's process does: loads the plug-in and fills the result; an instrument's file
	// is written into the folder when one is given. Only in a process that ends after it.
	static void ProbeHere(const char* path, const char* instrumentFolder, VstProbeResult* found);

	// Live instances
	VstInstance* CreateInstance(const char* path, bool registerInstance, const void* owner,
		int32 ownerTag, bool counted);
	VstInstance* GetInstance(const char* path, bool registerInstance, const void* owner,
		int32 ownerTag);
	void ReleaseInstance(VstInstance* instance);
	// Counts one more use of a live instance; false, counting nothing, for an instance the host
	// does not list (which ReleaseInstance would delete outright).
	bool AddRef(VstInstance* instance);
	void AddInstanceEntry(VstInstance* instance, const void* owner, int32 ownerTag, bool counted);
	VstInstance* GetInstanceAt(int32 index, const void** owner, int32* ownerTag) const;
	bool HasInstance(VstInstance* instance);
	// The use count of a live instance; -1 when it is not live.
	int32 UseCount(VstInstance* instance);
	int32 CountInstances() const { return fLiveInstances.CountItems(); }
	int32 InstanceNumber(const VstInstance* instance, const void* owner);
	void AddRefInstancesOfComposition(Composition* composition);
	void CompositionLoadedHook(Composition* composition) { (void)composition; }
	// The instance-list lock: any thread but the render thread, which plays the live
	// instances as they were last handed over to it (LiveInstances) and never takes it.
	[[nodiscard]] bool LockInstances() { return fInstanceLock.Lock(); }
	// Never waits.
	[[nodiscard]] bool TryLockInstances() { return fInstanceLock.TryLock(); }
	void UnlockInstances() { fInstanceLock.Unlock(); }
	// The live instances as the render thread plays them: made under the instance-list lock at
	// every change of the list and never changed afterwards. The one published is read by the
	// render thread within a block (between the plug-in processor's BeginBlock and the end of
	// its ProcessBlock); an instance leaves the list before it is deleted, and is deleted only
	// once no block reads a list that holds it.
	struct LiveList {
		int32 count = 0;
		std::unique_ptr<VstInstance*[]> instances;
	};
	const LiveList* LiveInstances() const { return fLiveList.load(std::memory_order_acquire); }
	// The rate and block size new instances are prepared for.
	void SetRenderFormat(int32 sampleRate, int32 blockSize, VstTimeInfoCallback callback);
	void PrepareInstance(VstInstance* instance);
	// Installs the plug-in processing into the engine and prepares new instances for its rate
	// and block length; a null engine takes it out again. Not on the render thread.
	void AttachToEngine(AudioRenderer* engine);
	// Prepares every live instance again after the engine's rate or block length changed.
	void PrepareAllInstances();
	// The main window, which editor windows stay in front of; 0 for none.
	void SetMainWindowHandle(uintptr_t window);
	// Without editors (no display to show them on) instances are made without editor windows.
	void SetEditorsEnabled(bool enabled) { fEditorsEnabled = enabled; }
	// The text of the last load failure told to the user.
	const char* LastAlert() const { return fLastAlert; }
	// Instances made for tracks of the plug-in with that library file name ("x.so") are made
	// withheld (kVstLoadWithheld) until another call; null or empty withholds none. Process-wide:
	// it may be set before the registry is made.
	static void SetWithheldPlugin(const char* fileName);
	// What the live withheld instances are ("x.so is not loaded", "; " between plug-ins); empty
	// when there are none.
	std::string WithheldText() { return _FailuresText(true); }
	// The same for every live instance that failed, withheld or not ("x crashed in its audio
	// call"), so that the status line keeps naming them while their tracks hold them.
	std::string FailedText() { return _FailuresText(false); }

	// GUI thread and editors. A request the GUI thread has not served within the request timeout
	// fails (null for a creation) and is left to it; until that thread serves something again,
	// creations and editor closings fail at once and deletions wait in its queue unwaited for.
	VstInstance* CreateOnGuiThread(const char* path, uint32 loadFlags);
	void DeleteOnGuiThread(VstInstance* instance);
	void SetRequestTimeout(int32 milliseconds);
	int32 OpenEditor(VstInstance* instance);
	void CloseEditor(VstInstance* instance);
	void ResizeEditor(VstInstance* instance, int32 width, int32 height);
	bool IsEditorOpen(VstInstance* instance);
	bool IsGuiThreadRunning() const;
	// Asks the GUI thread to leave its loop and waits for it as long as for a request (not at
	// all when it is known to be held up); requests made later fail at once. A GUI thread that
	// does not end by then is left running, detached, with the plug-in that holds it up and
	// everything it needs (told on stderr): it leaves once the plug-in returns, even after the
	// host is gone.
	void StopGuiThread();

	// The callback every plug-in receives.
	static intptr_t HostCallback(AEffect* effect, int32 opcode, int32 index, intptr_t value,
		void* ptr, float opt);

private:
	std::string _FailuresText(bool withheldOnly);
	struct LiveEntry;
	struct Request;
	struct EditorThread;
	struct Gui;

	static void _SetExisting(VstHost* host);
	static std::shared_ptr<Gui> _MakeGui();
	static int32 _GuiThreadMain(void* gui);
	static int32 _EditorThreadMain(void* editor);
	static int32 _TimerThread(void* gui);
	bool _ResolvePath(const char* path, char* resolved, size_t size) const;
	LiveEntry* _FindEntry(const VstInstance* instance) const;
	VstInstance* _FindLiveByFileName(const char* fileName) const;
	void _Alert(int32 status, const char* fileName);
	// The load flags of an instance for a track: withheld for the withheld plug-in.
	uint32 _TrackLoadFlags(const char* fileName);
	static void _FillInfo(VstInstance* instance, int32* presets, char* info, size_t infoSize);
	void _Register(const char* path, const char* name, const char* info);
	// The instance-list lock held: hands a new live list to the render thread and frees the one
	// it replaced once no block reads it.
	void _LiveInstancesChanged();
	// Tells the user, on stderr and to the application, of each instance newly failed. Not the
	// render thread.
	void _ReportFailures();
	// Tells the application of each live instance that noted a parameter change since the last
	// look. The timer thread's.
	void _ReportParameterChanges();
	// Probed: the child-process probe has passed already.
	bool _AddPlugin(const char* path, VstProgressFunction progress, void* cookie, int32* uniqueID,
		bool probed);

	RenderLock fInstanceLock;
	std::atomic<LiveList*> fLiveList;
	PList fScanList;
	PList fScanStatus;
	int32 fCursor;
	PList fPluginPaths;
	PList fPluginNames;
	PList fPluginInfos;
	PList fLiveInstances;
	// The request queue, the editor lists and the locks of the GUI, editor and timer threads:
	// shared with the GUI thread, which keeps them alive while it runs.
	std::shared_ptr<Gui> fGui;
	std::unique_ptr<PThread> fTimerThread;
	std::unique_ptr<PThread> fGuiThread;

	int32 fSampleRate;
	int32 fBlockSize;
	VstTimeInfoCallback fTimeInfoCallback;
	bool fEditorsEnabled;
	char fLastAlert[512];
	// The failure count at the last look; the timer thread's.
	int32 fFailuresSeen = 0;
	// The parameter change count at the last look; the timer thread's.
	int32 fParameterChangesSeen = 0;

	AudioRenderer* fEngine;
	std::unique_ptr<VstBlockProcessor> fProcessor;
	std::unique_ptr<VstPluginHostService> fPluginService;
	std::unique_ptr<VstCompositionHost> fCompositionService;
};
