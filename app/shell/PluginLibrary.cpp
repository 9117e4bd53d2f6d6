// The plug-in library's scan thread.
#include "PluginLibrary.h"

#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "framework/PThread.h"

namespace {

// Below normal: the window and the sound come first.
constexpr int32 kScanPriority = 7;

}  // namespace

PluginLibrary::PluginLibrary(PLooper* target) : fTarget(target), fLibrary(new VstLibrary())
{
}

// The cancel mark comes before the wait, or the wait would last for the whole scan. The thread
// uses this object's members, so they may go only after it has ended.
PluginLibrary::~PluginLibrary()
{
	fCancel.store(true);
	if (fThread != nullptr) {
		int32 code = 0;
		(void)fThread->WaitFor(&code);
	}
}

status_t PluginLibrary::Start(const std::vector<std::string>& folders, const PMessage* remembered,
	const std::string& instrumentFolder)
{
	if (fScanning.load())
		return P_ERROR;
	// fScanning falls before the thread has quite finished, so the old thread is waited for before
	// the folders and the library it reads are changed.
	if (fThread != nullptr) {
		int32 code = 0;
		(void)fThread->WaitFor(&code);
		fThread.reset();
	}
	fFolders = folders;
	fInstrumentFolder = instrumentFolder;
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (fLibrary == nullptr)
			fLibrary.reset(new VstLibrary());
		fLibrary->ReadRemembered(remembered);
		fReady = false;
	}
	fCancel.store(false);
	// Set before the thread runs: a short scan could otherwise clear the mark first and leave it
	// standing, and each later Start would be refused.
	fScanning.store(true);
	fThread.reset(new PThread("plug-in library", _ScanMain, kScanPriority, this));
	if (fThread->InitCheck() != P_OK || fThread->Resume() != P_OK) {
		fThread.reset();
		fScanning.store(false);
		return P_ERROR;
	}
	return P_OK;
}

int32 PluginLibrary::_ScanMain(void* cookie)
{
	PluginLibrary* self = static_cast<PluginLibrary*>(cookie);
	// The library is this thread's until the scan ends: Start made it, and no take happens
	// before the ready mark.
	VstLibrary* library = nullptr;
	{
		std::lock_guard<std::mutex> hold(self->fLock);
		library = self->fLibrary.get();
	}
	library->Scan(self->fFolders, self->fInstrumentFolder, &self->fCancel);
	{
		std::lock_guard<std::mutex> hold(self->fLock);
		// A cancelled scan leaves nothing to take.
		self->fReady = !self->fCancel.load();
	}
	// Cleared before the post, so that the target can start another scan while handling the
	// message.
	self->fScanning.store(false);
	if (!self->fCancel.load() && self->fTarget != nullptr)
		(void)self->fTarget->PostWhat(kPluginLibraryReady);
	return 0;
}

bool PluginLibrary::TakeResult(VstLibrary* library)
{
	std::lock_guard<std::mutex> hold(fLock);
	if (!fReady || fLibrary == nullptr || library == nullptr)
		return false;
	*library = *fLibrary;
	fReady = false;
	return true;
}
