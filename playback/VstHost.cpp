// The registry: registered plug-ins and their settings, and the shared, use-counted live
// instances.
#include "VstHost.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PApplication.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "framework/PThread.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "music/RecordFile.h"
#include "playback/AudioRenderer.h"
#include "playback/VstBlockProcessor.h"
#include "playback/VstHostServices.h"
#include "playback/VstInstance.h"
#include "playback/VstInstrumentFile.h"

// Keeps the list of registered plug-ins and the use-counted instances that tracks play through. A
// plug-in is probed in a child process, loaded once for its details and then registered as three
// parallel texts. Instances are created and deleted through the GUI thread; registered ones are
// prepared with the render format and entered in fLiveInstances under fInstanceLock. Each change
// to that list publishes a fresh LiveList for the render thread, and the replaced one is deleted
// after the running block ends. ReleaseInstance takes an instance out of the list before deleting
// it.
struct VstHost::LiveEntry {
	VstInstance* instance;
	// Starts at 0 for an instance made uncounted, whose uses are added later, one for each track
	// linked to it.
	int32 useCount;
	const void* owner;
	int32 ownerTag;
};

namespace {

// Read by the host callback on any thread.
std::atomic<VstHost*> sHost{nullptr};
// The plug-in whose track instances are made withheld (SetWithheldPlugin).
std::mutex sWithheldLock;
// A bare file name, compared exactly and with case; while it is empty no plug-in is withheld.
std::string sWithheld;

// The copy comes from strdup and has to be released with free. Null becomes an empty text, so the
// parallel lists keep an item for it.
char* _CopyText(const char* text)
{
	return strdup(text != nullptr ? text : "");
}

void _FreeTexts(PList* list)
{
	for (int32 i = 0; i < list->CountItems(); i++)
		free(list->ItemAt(i));
	list->MakeEmpty();
}

// Returns a pointer into the path itself, so the result lives no longer than the path. A forward
// slash is looked for only when there is no backslash.
const char* _FileNamePart(const char* path)
{
	const char* name = strrchr(path, '\\');
	if (name == nullptr)
		name = strrchr(path, '/');
	return name != nullptr ? name + 1 : path;
}

bool _IsAbsolute(const char* path)
{
	return path[0] == '\\' || path[0] == '/';
}

}  // namespace

// The settings count only on the call that creates the host; later calls ignore them.
VstHost* VstHost::Instance(const PMessage* settings)
{
	VstHost* host = sHost.load();
	if (host == nullptr) {
		host = new VstHost(settings);
		// Published before Start, so that whatever Start sets going can already find the host
		// through Existing.
		sHost = host;
		(void)host->Start();
	}
	return host;
}

VstHost* VstHost::Existing()
{
	return sHost.load();
}

void VstHost::_SetExisting(VstHost* host)
{
	sHost = host;
}

VstHost::VstHost(const PMessage* settings) :
	fCursor(0),
	fGui(_MakeGui()),
	fSampleRate(48000),
	fBlockSize(512),
	fTimeInfoCallback(nullptr),
	fEditorsEnabled(true),
	fEngine(nullptr)
{
	// From here until the destructor the pointer is never null, so an exchange always yields a
	// list to delete.
	fLiveList.store(new LiveList());
	fLastAlert[0] = '\0';
	if (settings != nullptr) {
		// The three texts of a plug-in share one index, and the first missing path ends the list.
		// A missing name or info gets a placeholder, which keeps the lists the same length.
		for (int32 i = 0;; i++) {
			const char* path = settings->GetString("path", i);
			if (path == nullptr)
				break;
			const char* name = settings->GetString("name", i);
			const char* info = settings->GetString("info", i);
			_Register(path, name != nullptr ? name : "<unnamed>",
				info != nullptr ? info : "<no info>");
		}
	}
}

void VstHost::_ReportFailures()
{
	const int32 failures = VstInstance::CountFailures();
	// The count is compared first, so a pass with nothing new takes no lock. When the lock is busy
	// fFailuresSeen stays as it was, and the next call tries again.
	if (failures == fFailuresSeen || !TryLockInstances())
		return;
	// This is the count read before the scan. A failure that arrives during the scan leaves the
	// counts different and causes another pass.
	fFailuresSeen = failures;
	for (int32 i = 0; i < fLiveInstances.CountItems(); i++) {
		VstInstance* instance = static_cast<LiveEntry*>(fLiveInstances.ItemAt(i))->instance;
		if (!instance->TakeFailureReport())
			continue;
		char text[kVstFailureTextSize];
		instance->DescribeFailure(text, sizeof(text));
		fprintf(stderr, "Melvanta: %s; it is no longer called and its track is silent.\n", text);
		if (gApplication != nullptr)
			(void)gApplication->PostTypedMessage(kVstPluginFailedNotice, "s:msg", text);
	}
	UnlockInstances();
}

void VstHost::_ReportParameterChanges()
{
	const int32 changes = VstInstance::CountParameterChanges();
	if (changes == fParameterChangesSeen || !TryLockInstances())
		return;
	fParameterChangesSeen = changes;
	for (int32 i = 0; i < fLiveInstances.CountItems(); i++) {
		VstInstance* instance = static_cast<LiveEntry*>(fLiveInstances.ItemAt(i))->instance;
		// The message carries just the instance's address and adds no use, so it does not keep the
		// instance alive until it is received.
		if (instance->TakeParameterChange() && gApplication != nullptr)
			(void)gApplication->PostTypedMessage(kVstPluginParameterNotice, "p:vsti", instance);
	}
	UnlockInstances();
}

VstHost::~VstHost()
{
	// Detaching comes first, because the processor reads fLiveList during a block and the list is
	// deleted below.
	AttachToEngine(nullptr);
	StopGuiThread();
	// Services are withdrawn only while they are still this host's own; one installed by somebody
	// else stays.
	if (GetPluginHostService() == fPluginService.get())
		SetPluginHostService(nullptr);
	if (GetCompositionPluginHost() == fCompositionService.get())
		SetCompositionPluginHost(nullptr);
	_FreeTexts(&fScanList);
	_FreeTexts(&fPluginPaths);
	_FreeTexts(&fPluginNames);
	_FreeTexts(&fPluginInfos);
	for (int32 i = 0; i < fLiveInstances.CountItems(); i++)
		delete static_cast<LiveEntry*>(fLiveInstances.ItemAt(i));
	// Detached from the engine above: no block reads the list.
	delete fLiveList.exchange(nullptr);
	VstHost* self = this;
	// Clears the global pointer only if it still names this host. The exchange writes to its
	// expected value on failure, hence the local copy of this.
	sHost.compare_exchange_strong(self, nullptr);
}

// Registered plug-ins

void VstHost::_Register(const char* path, const char* name, const char* info)
{
	// The lists must grow and shrink together, since one index stands for the same plug-in in all
	// three.
	fPluginPaths.AddItem(_CopyText(path));
	fPluginNames.AddItem(_CopyText(name));
	fPluginInfos.AddItem(_CopyText(info));
}

void VstHost::SavePluginList(PMessage* settings) const
{
	if (settings == nullptr)
		return;
	// Writes the fields the constructor reads back. Values are indexed separately under each field
	// name, so three runs one after the other still pair up by index.
	for (int32 i = 0; i < fPluginPaths.CountItems(); i++)
		settings->AddString("path", static_cast<const char*>(fPluginPaths.ItemAt(i)));
	for (int32 i = 0; i < fPluginNames.CountItems(); i++)
		settings->AddString("name", static_cast<const char*>(fPluginNames.ItemAt(i)));
	for (int32 i = 0; i < fPluginInfos.CountItems(); i++)
		settings->AddString("info", static_cast<const char*>(fPluginInfos.ItemAt(i)));
}

const char* VstHost::RegisteredPathAt(int32 index) const
{
	return static_cast<const char*>(fPluginPaths.ItemAt(index));
}

const char* VstHost::RegisteredNameAt(int32 index) const
{
	return static_cast<const char*>(fPluginNames.ItemAt(index));
}

const char* VstHost::RegisteredInfoAt(int32 index) const
{
	return static_cast<const char*>(fPluginInfos.ItemAt(index));
}

// Despite its name it compares the whole registered path, without regard to case, and removes the
// first match from all three lists.
void VstHost::RemovePluginByName(const char* path)
{
	if (path == nullptr)
		return;
	for (int32 i = 0; i < fPluginPaths.CountItems(); i++) {
		if (CompareNoCase(RegisteredPathAt(i), path) != 0)
			continue;
		free(fPluginPaths.RemoveItemAt(i));
		free(fPluginNames.RemoveItemAt(i));
		free(fPluginInfos.RemoveItemAt(i));
		return;
	}
}

int32 VstHost::FindPlugin(const char* nameOrPath) const
{
	if (nameOrPath == nullptr)
		return -1;
	// A separator in the text asks for a whole-path match; otherwise only file names are compared.
	// So "synth.dll" finds "\vst\Synth.dll", while "\other\synth.dll" does not.
	bool wholePath = strchr(nameOrPath, '\\') != nullptr || strchr(nameOrPath, '/') != nullptr;
	for (int32 i = 0; i < fPluginPaths.CountItems(); i++) {
		const char* path = RegisteredPathAt(i);
		const char* compared = wholePath ? path : _FileNamePart(path);
		if (CompareNoCase(compared, nameOrPath) == 0)
			return i;
	}
	return -1;
}

const char* VstHost::PluginPathByName(const char* nameOrPath) const
{
	// An unknown name passes index -1 on to the list; _ResolvePath tests the result for null.
	return RegisteredPathAt(FindPlugin(nameOrPath));
}

// Steps through the registered plug-ins, one for each successful call, and returns false at the
// end without moving the cursor. The name and info buffers need kVstNameSize bytes and the path
// buffer kVstScanPathLength + 1; a null buffer is skipped.
bool VstHost::GetSelectedPluginInfo(char* name, char* info, char* path, void* unused)
{
	(void)unused;
	if (fCursor < 0 || fCursor >= fPluginPaths.CountItems())
		return false;
	if (name != nullptr)
		StrCopy(name, RegisteredNameAt(fCursor), kVstNameSize);
	if (info != nullptr)
		StrCopy(info, RegisteredInfoAt(fCursor), kVstNameSize);
	if (path != nullptr)
		StrCopy(path, RegisteredPathAt(fCursor), kVstScanPathLength + 1);
	fCursor++;
	return true;
}

void VstHost::RegisterInstrumentFiles()
{
	if (gInstrumentDB == nullptr)
		return;
	for (int32 i = 0; i < fPluginPaths.CountItems(); i++)
		gInstrumentDB->ImportInstrumentFile(RegisteredPathAt(i), false);
	gInstrumentDB->RefreshViews();
}

void VstHost::_FillInfo(VstInstance* instance, int32* presets, char* info, size_t infoSize)
{
	int32 count = instance->CountPrograms();
	// The MIDI names replace the plain program count. They are counted on channel 0 by asking for
	// one index after another until the plug-in refuses.
	if (instance->UsesMidiProgramNames()) {
		count = 0;
		MidiProgramName record;
		// A plug-in that names programs for ever is cut at the MIDI range of banks.
		while (count < 16384 && instance->GetMidiProgramName(count, 0, &record, nullptr))
			count++;
	}
	*presets = count;
	// A count of 128 gives the vendor followed by "(128 presets)"; 1 and 0 both take the singular.
	snprintf(info, infoSize, "%s  (%d preset%s)", instance->Vendor(), (int)count,
		count > 1 ? "s" : "");
}

bool VstHost::AddPlugin(const char* path, VstProgressFunction progress, void* cookie,
	int32* uniqueID)
{
	return _AddPlugin(path, progress, cookie, uniqueID, false);
}

// For a path the caller has already probed: the child process is skipped and the plug-in is loaded
// here directly.
bool VstHost::AddProbedPlugin(const char* path, VstProgressFunction progress, void* cookie,
	int32* uniqueID)
{
	return _AddPlugin(path, progress, cookie, uniqueID, true);
}

// Loads the plug-in just long enough to read its details, register it and write its instrument
// file. The caller's uniqueID is written only once an instance exists.
bool VstHost::_AddPlugin(const char* path, VstProgressFunction progress, void* cookie,
	int32* uniqueID, bool probed)
{
	if (path == nullptr || FindPlugin(path) >= 0)
		return false;
	// A plug-in that crashes while it loads or opens takes only the probing process down.
	VstProbeResult probe;
	int32 probeStatus = probed ? kVstStatusLoaded : ProbeInChild(path, &probe);
	if (probeStatus != kVstStatusLoaded) {
		_Alert(probeStatus, _FileNamePart(path));
		return false;
	}
	// Unregistered, so this instance is never shared and never reaches the live list. That is why
	// it can be deleted directly below.
	VstInstance* instance = GetInstance(path, false, nullptr, kVstProbeOwnerTag);
	if (instance == nullptr)
		return false;
	if (uniqueID != nullptr)
		*uniqueID = instance->UniqueID();
	int32 presets = 0;
	char info[kVstNameSize + 64];
	_FillInfo(instance, &presets, info, sizeof(info));
	_Register(path, instance->EffectName(), info);
	// An instrument file that already exists is kept as it is.
	if (gInstrumentDB == nullptr || !gInstrumentDB->InstrumentFileExists(path))
		(void)WriteVstInstrumentFile(path, instance, false, progress, cookie);
	DeleteOnGuiThread(instance);
	return true;
}

// Registers from texts alone, without loading anything. An empty name or info is treated like a
// missing one, and a path already registered is refused.
bool VstHost::RegisterProbed(const char* path, const char* name, const char* info)
{
	if (path == nullptr || path[0] == '\0' || FindPlugin(path) >= 0)
		return false;
	_Register(path, name != nullptr && name[0] != '\0' ? name : "<unnamed>",
		info != nullptr && info[0] != '\0' ? info : "<no info>");
	return true;
}

// First half of a two-step add. On true, options holds a loaded instance and four allocated texts,
// and nothing is registered yet. FinishAddPluginWithOptions has to follow whether or not the user
// accepts, as it releases them. On false, options is left untouched.
bool VstHost::AddPluginWithOptions(const char* path, VstPluginOptions* options)
{
	if (path == nullptr || options == nullptr || FindPlugin(path) >= 0)
		return false;
	VstProbeResult probe;
	int32 probeStatus = ProbeInChild(path, &probe);
	if (probeStatus != kVstStatusLoaded) {
		_Alert(probeStatus, _FileNamePart(path));
		return false;
	}
	VstInstance* instance = GetInstance(path, false, nullptr, kVstProbeOwnerTag);
	if (instance == nullptr)
		return false;
	int32 presets = 0;
	char info[kVstNameSize + 64];
	_FillInfo(instance, &presets, info, sizeof(info));
	char title[kVstNameSize * 2 + 64];
	snprintf(title, sizeof(title), "%s %s (%d preset%s)", instance->Vendor(),
		instance->EffectName(), (int)presets, presets > 1 ? "s" : "");
	options->instance = instance;
	options->uniqueID = instance->UniqueID();
	options->path = _CopyText(path);
	options->name = _CopyText(instance->EffectName());
	options->info = _CopyText(info);
	options->title = _CopyText(title);
	return true;
}

void VstHost::FinishAddPluginWithOptions(bool accepted, VstPluginOptions* options)
{
	if (options == nullptr)
		return;
	if (accepted && options->path != nullptr && options->instance != nullptr) {
		// _Register stores copies, so the texts in options can still be freed below.
		_Register(options->path, options->name, options->info);
		if (options->overwrite || gInstrumentDB == nullptr
			|| !gInstrumentDB->InstrumentFileExists(options->path)) {
			(void)WriteVstInstrumentFile(options->path, options->instance, options->multiChannel,
				nullptr, nullptr);
		}
	}
	free(options->title);
	free(options->info);
	free(options->name);
	free(options->path);
	// With the pointers cleared, a second call finds nothing to register, free or delete.
	options->title = options->info = options->name = options->path = nullptr;
	if (options->instance != nullptr)
		DeleteOnGuiThread(options->instance);
	options->instance = nullptr;
}

// Live instances

bool VstHost::_ResolvePath(const char* path, char* resolved, size_t size) const
{
	// An absolute path is used as given. Any other name is looked up in the instrument database
	// first and among the registered plug-ins second, and either result counts only if it is
	// absolute.
	if (path == nullptr || path[0] == '\0')
		return false;
	if (_IsAbsolute(path)) {
		StrCopy(resolved, path, size);
		return true;
	}
	const char* stored =
		gInstrumentDB != nullptr ? gInstrumentDB->GetVstiPluginEntry(path) : nullptr;
	if (stored == nullptr || !_IsAbsolute(stored))
		stored = PluginPathByName(path);
	if (stored == nullptr || !_IsAbsolute(stored))
		return false;
	StrCopy(resolved, stored, size);
	return true;
}

// The caller must hold fInstanceLock, also for as long as it uses the returned entry.
VstHost::LiveEntry* VstHost::_FindEntry(const VstInstance* instance) const
{
	for (int32 i = 0; i < fLiveInstances.CountItems(); i++) {
		LiveEntry* entry = static_cast<LiveEntry*>(fLiveInstances.ItemAt(i));
		if (entry->instance == instance)
			return entry;
	}
	return nullptr;
}

// Needs fInstanceLock held. With several live instances of one file it returns the one that was
// added first.
VstInstance* VstHost::_FindLiveByFileName(const char* fileName) const
{
	for (int32 i = 0; i < fLiveInstances.CountItems(); i++) {
		LiveEntry* entry = static_cast<LiveEntry*>(fLiveInstances.ItemAt(i));
		if (CompareNoCase(entry->instance->Name(), fileName) == 0)
			return entry->instance;
	}
	return nullptr;
}

// The text stays in fLastAlert even when there is no application to post it to.
void VstHost::_Alert(int32 status, const char* fileName)
{
	// A file name is at most 255 bytes on the systems served; longer text would cut the message.
	if (status == kVstStatusCrashed) {
		snprintf(fLastAlert, sizeof(fLastAlert),
			"Plug-in \"%.255s\" crashed during instantiation.\nPlease contact support.", fileName);
	} else if (status == kVstStatusIsEffect) {
		snprintf(fLastAlert, sizeof(fLastAlert),
			"Plug-in \"%.255s\" is a VST effect.\nPlease select a VST instrument.", fileName);
	} else {
		snprintf(fLastAlert, sizeof(fLastAlert),
			"Error when instantiating plug-in \"%.255s\".\nPlease contact support.", fileName);
	}
	if (gApplication != nullptr) {
		PMessage alert(FourCC('A', 'l', 'r', 't'));
		alert.AddString("msg", fLastAlert);
		(void)gApplication->PostMessage(&alert);
	}
}

void VstHost::SetWithheldPlugin(const char* fileName)
{
	// The lock covers the text as a whole, since _TrackLoadFlags compares it while creating an
	// instance.
	std::lock_guard<std::mutex> hold(sWithheldLock);
	sWithheld = fileName != nullptr ? fileName : "";
}

std::string VstHost::_FailuresText(bool withheldOnly)
{
	std::string text;
	RenderLocker locker(fInstanceLock);
	if (!locker.IsLocked())
		return text;
	for (int32 i = 0; i < fLiveInstances.CountItems(); i++) {
		VstInstance* instance = GetInstanceAt(i, nullptr, nullptr);
		if (instance == nullptr || !instance->HasFailed()
			|| (withheldOnly && instance->Failure() != kVstFailureWithheld))
			continue;
		char said[kVstFailureTextSize];
		instance->DescribeFailure(said, sizeof(said));
		// A text already contained in the result is left out, so two instances that failed with
		// the same words are named once. Different texts are joined with "; ".
		if (text.find(said) == std::string::npos)
			text += (text.empty() ? "" : "; ") + std::string(said);
	}
	return text;
}

uint32 VstHost::_TrackLoadFlags(const char* fileName)
{
	uint32 flags = fEditorsEnabled ? kVstLoadInstrument : (kVstLoadInstrument | kVstLoadNoEditor);
	std::lock_guard<std::mutex> hold(sWithheldLock);
	// Withholding also turns the editor off, whatever fEditorsEnabled says.
	if (!sWithheld.empty() && fileName != nullptr && sWithheld == fileName)
		flags |= kVstLoadWithheld | kVstLoadNoEditor;
	return flags;
}

// Always builds a new instance, even when one of the same file is live; in that case the new entry
// just carries the shared owner tag. With registerInstance false the instance is neither prepared
// nor listed, and the caller has to release it.
VstInstance* VstHost::CreateInstance(const char* path, bool registerInstance, const void* owner,
	int32 ownerTag, bool counted)
{
	char resolved[kVstScanPathLength + 1];
	if (!_ResolvePath(path, resolved, sizeof(resolved)))
		return nullptr;
	const char* fileName = _FileNamePart(resolved);
	{
		// The lock covers the look-up alone and is released before the GUI thread creates the
		// instance.
		RenderLocker locker(fInstanceLock);
		if (locker.IsLocked() && _FindLiveByFileName(fileName) != nullptr)
			ownerTag = kVstSharedOwnerTag;
	}
	VstInstance* instance = CreateOnGuiThread(resolved, _TrackLoadFlags(fileName));
	if (instance == nullptr) {
		_Alert(kVstStatusMissing, fileName);
		return nullptr;
	}
	if (instance->Status() != kVstStatusLoaded) {
		// A failed load can still return an object. Its status is read for the alert before the
		// object is deleted.
		_Alert(instance->Status(), fileName);
		DeleteOnGuiThread(instance);
		return nullptr;
	}
	if (registerInstance) {
		// Prepared before the render thread can reach it.
		PrepareInstance(instance);
		AddInstanceEntry(instance, owner, ownerTag, counted);
	}
	return instance;
}

VstInstance* VstHost::GetInstance(const char* path, bool registerInstance, const void* owner,
	int32 ownerTag)
{
	char resolved[kVstScanPathLength + 1];
	if (!_ResolvePath(path, resolved, sizeof(resolved)))
		return nullptr;
	const char* fileName = _FileNamePart(resolved);

	// A probe always builds an instance of its own: the prober deletes what it gets, and a
	// live shared instance must never be deleted under its tracks.
	if (registerInstance) {
		bool share = false;
		const RecordFile* line =
			gInstrumentDB != nullptr ? gInstrumentDB->GetVstiPluginLine(fileName) : nullptr;
		// Sharing must be asked for: without a database line, or without this value in it, the
		// default 1 gives each caller its own instance.
		int32 createNew = 1;
		if (line != nullptr && line->GetInt("create_new_instance", &createNew) == P_OK
			&& createNew == 0) {
			share = true;
			ownerTag = kVstSharedOwnerTag;
		}
		if (share) {
			RenderLocker locker(fInstanceLock);
			if (locker.IsLocked()) {
				VstInstance* live = _FindLiveByFileName(fileName);
				if (live != nullptr) {
					// The entry is certain to exist, because the instance was found in the same
					// list under the same lock.
					_FindEntry(live)->useCount++;
					return live;
				}
			}
		}
	}

	// A probe gets no editor and ignores the withheld name, which applies to track instances.
	uint32 flags =
		registerInstance ? _TrackLoadFlags(fileName) : (kVstLoadInstrument | kVstLoadNoEditor);
	VstInstance* instance = CreateOnGuiThread(resolved, flags);
	if (instance == nullptr) {
		_Alert(kVstStatusMissing, fileName);
		return nullptr;
	}
	if (instance->Status() != kVstStatusLoaded) {
		_Alert(instance->Status(), fileName);
		DeleteOnGuiThread(instance);
		return nullptr;
	}
	if (registerInstance) {
		PrepareInstance(instance);
		AddInstanceEntry(instance, owner, ownerTag, true);
	}
	return instance;
}

void VstHost::AddInstanceEntry(VstInstance* instance, const void* owner, int32 ownerTag,
	bool counted)
{
	RenderLocker locker(fInstanceLock);
	if (!locker.IsLocked())
		return;
	fLiveInstances.AddItem(new LiveEntry{instance, counted ? 1 : 0, owner, ownerTag});
	_LiveInstancesChanged();
}

// Call with fInstanceLock held, so that the copy matches the list. It must not run inside a render
// block, since it would wait for that block to end.
void VstHost::_LiveInstancesChanged()
{
	LiveList* list = new LiveList();
	list->count = fLiveInstances.CountItems();
	// At least one slot is allocated, so an empty list still has a valid array.
	list->instances.reset(new VstInstance*[(size_t)std::max(list->count, 1)]);
	for (int32 i = 0; i < list->count; i++)
		list->instances[i] = static_cast<LiveEntry*>(fLiveInstances.ItemAt(i))->instance;
	// The order matters: blocks that begin after the exchange see the new list, and the wait lets
	// a block that may have picked up the old one finish. Deleting any earlier would free a list
	// still being read.
	LiveList* replaced = fLiveList.exchange(list);
	if (fProcessor != nullptr)
		fProcessor->WaitForBlockEnd();
	delete replaced;
}

void VstHost::ReleaseInstance(VstInstance* instance)
{
	if (instance == nullptr || !fInstanceLock.Lock())
		return;
	LiveEntry* entry = _FindEntry(instance);
	if (entry == nullptr) {
		// Never in the list, so the render thread cannot reach it: deleted without holding the
		// lock the render thread needs.
		fInstanceLock.Unlock();
		DeleteOnGuiThread(instance);
		return;
	}
	// With three uses, the first two releases only count down and the third removes the instance.
	// An entry still at 0 goes to -1 and is removed at once.
	if (--entry->useCount > 0) {
		fInstanceLock.Unlock();
		return;
	}
	fLiveInstances.RemoveItem(entry);
	delete entry;
	// Out of the list the render thread plays before it goes.
	_LiveInstancesChanged();
	// Unlocked before the deletion, so that fInstanceLock isn't held while the GUI thread takes
	// the plug-in down.
	fInstanceLock.Unlock();
	DeleteOnGuiThread(instance);
}

// Returns false for an instance that isn't listed, such as a probe's; the caller then holds no use
// it could release.
bool VstHost::AddRef(VstInstance* instance)
{
	RenderLocker locker(fInstanceLock);
	if (!locker.IsLocked())
		return false;
	LiveEntry* entry = _FindEntry(instance);
	if (entry == nullptr)
		return false;
	entry->useCount++;
	return true;
}

// Takes no lock itself: the caller holds fInstanceLock over the call and while it uses the
// instance, as _FailuresText does.
VstInstance* VstHost::GetInstanceAt(int32 index, const void** owner, int32* ownerTag) const
{
	LiveEntry* entry = static_cast<LiveEntry*>(fLiveInstances.ItemAt(index));
	if (entry == nullptr)
		return nullptr;
	if (owner != nullptr)
		*owner = entry->owner;
	if (ownerTag != nullptr)
		*ownerTag = entry->ownerTag;
	return entry->instance;
}

bool VstHost::HasInstance(VstInstance* instance)
{
	RenderLocker locker(fInstanceLock);
	return locker.IsLocked() && _FindEntry(instance) != nullptr;
}

int32 VstHost::UseCount(VstInstance* instance)
{
	RenderLocker locker(fInstanceLock);
	if (!locker.IsLocked())
		return -1;
	LiveEntry* entry = _FindEntry(instance);
	// -1 means not listed, which differs from 0, a listed instance that nobody uses yet.
	return entry != nullptr ? entry->useCount : -1;
}

// Numbers the instances of one plug-in under one owner, from 1 in list order, and returns 0 when
// there is just one. With A, B, A in the list, the first A is 1, the second A is 2 and B is 0.
int32 VstHost::InstanceNumber(const VstInstance* instance, const void* owner)
{
	RenderLocker locker(fInstanceLock);
	if (!locker.IsLocked() || instance == nullptr)
		return 0;
	int32 matches = 0;
	int32 position = 0;
	for (int32 i = 0; i < fLiveInstances.CountItems(); i++) {
		LiveEntry* entry = static_cast<LiveEntry*>(fLiveInstances.ItemAt(i));
		if (entry->owner != owner || entry->instance->UniqueID() != instance->UniqueID())
			continue;
		matches++;
		if (entry->instance == instance)
			position = matches;
		// Finding the instance isn't enough to stop; a second match must show that a number is
		// needed at all.
		if (position > 0 && matches >= 2)
			break;
	}
	return matches >= 2 ? position : 0;
}

// Links the tracks of a loaded composition to the live instances restored for them, by matching
// the handle stored in the track with the instance's chunk id. Each linked track adds one use, so
// an uncounted instance played by two tracks goes from 0 to 2.
void VstHost::AddRefInstancesOfComposition(Composition* composition)
{
	if (composition == nullptr)
		return;
	RenderLocker locker(fInstanceLock);
	if (!locker.IsLocked())
		return;
	for (int32 i = 0; i < fLiveInstances.CountItems(); i++) {
		LiveEntry* entry = static_cast<LiveEntry*>(fLiveInstances.ItemAt(i));
		int32 chunkId = entry->instance->ChunkId();
		// 0 stands for no id. Without this test such an instance would match the tracks whose
		// handle is already cleared.
		if (chunkId == 0)
			continue;
		for (int32 t = 0; t < composition->CountTracks(); t++) {
			Track* track = composition->TrackAt(t);
			if (track == nullptr)
				continue;
			Instrument* instrument = track->GetInstrumentRecord();
			if (instrument->fKind != kInstrumentKindVST || track->StoredInstanceHandle() != chunkId)
				continue;
			instrument->fVstInstance = entry->instance;
			// Cleared so that a second call cannot link and count the same track again.
			track->SetStoredInstanceHandle(0);
			entry->useCount++;
			// The first track's program, under the state the file kept for the plug-in (a
			// bank selected by MIDI events comes with the next block, after it).
			if (!instrument->fBankSelect)
				(void)entry->instance->ApplyKeptState(instrument->fProgram);
		}
		// Comes after the track loop, because ApplyKeptState above still works from the kept
		// state.
		entry->instance->KeepRestoredState(nullptr, 0);
	}
}

// A rate or size that isn't positive leaves the former value, but the callback is replaced even by
// null. Live instances notice nothing until PrepareInstance runs on them again.
void VstHost::SetRenderFormat(int32 sampleRate, int32 blockSize, VstTimeInfoCallback callback)
{
	if (sampleRate > 0)
		fSampleRate = sampleRate;
	if (blockSize > 0)
		fBlockSize = blockSize;
	fTimeInfoCallback = callback;
}

void VstHost::PrepareInstance(VstInstance* instance)
{
	instance->SetTimeInfoCallback(fTimeInfoCallback);
	instance->SetSampleRateAndBlockSize(fSampleRate, fBlockSize);
}

// Moves the processor from the former engine to the new one; null detaches and destroys it.
// Removal comes first, so the old engine never keeps a pointer to a destroyed processor.
void VstHost::AttachToEngine(AudioRenderer* engine)
{
	if (fEngine != nullptr && fProcessor != nullptr)
		fEngine->RemoveBlockProcessor(fProcessor.get());
	fEngine = nullptr;
	if (engine == nullptr) {
		fProcessor.reset();
		return;
	}
	if (fProcessor == nullptr)
		fProcessor = std::make_unique<VstBlockProcessor>(this);
	// If the engine refuses, fEngine stays null and the processor is kept for a later attempt.
	if (engine->AddBlockProcessor(fProcessor.get(), kAudioStagePlugins) != P_OK)
		return;
	fEngine = engine;
	SetRenderFormat(engine->SampleRate(), engine->BlockFrames(),
		VstBlockProcessor::TimeInfoCallback);
	PrepareAllInstances();
}

void VstHost::PrepareAllInstances()
{
	// Reads the engine's rate and block size afresh, so after a change of format one call brings
	// all live instances up to date. Passing the present callback keeps it unchanged.
	if (fEngine != nullptr)
		SetRenderFormat(fEngine->SampleRate(), fEngine->BlockFrames(), fTimeInfoCallback);
	RenderLocker locker(fInstanceLock);
	if (!locker.IsLocked())
		return;
	for (int32 i = 0; i < fLiveInstances.CountItems(); i++)
		PrepareInstance(static_cast<LiveEntry*>(fLiveInstances.ItemAt(i))->instance);
}
