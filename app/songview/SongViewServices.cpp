// The song view's services: the installed ones, or the defaults.
#include "SongViewServices.h"

#include <atomic>
#include <cstdio>

#include "framework/PApplication.h"
#include "framework/PContext.h"
#include "platform/PlatFile.h"

namespace {

SongViewServices sDefaults;
std::atomic<SongViewServices*> sInstalled{nullptr};

}  // namespace

void SongViewServices::FormatTimecode(char* text, size_t size, int32 tick, int32 format)
{
	(void)format;
	if (text != nullptr && size > 0)
		snprintf(text, size, "%.2f", (double)tick / 256.0);
}

Context* SongViewServices::TransportContext()
{
	return Context::FindByName("Transport");
}

void SongViewServices::GetTimelineRange(bool* active, int32* start, int32* end)
{
	*active = fRangeActive;
	*start = fRangeStart;
	*end = fRangeEnd;
}

void SongViewServices::SetTimelineRange(bool active, int32 start, int32 end)
{
	fRangeActive = active;
	fRangeStart = start;
	fRangeEnd = end;
}

Context* SongViewServices::InspectorContext(int32 inspector)
{
	switch (inspector) {
		case kInspectTimeline:
			return Context::FindByName("Timeline");
		case kInspectMasterTrack:
			return Context::FindByName("MasterTrack");
		case kInspectTrack:
			return Context::FindByName("Track");
		case kInspectPhrase:
			return Context::FindByName("Phrase");
		default:
			return nullptr;
	}
}

const char* SongViewServices::DragOutFolder()
{
	// A folder of the program's own: a file of the user's folder could be a link someone
	// planted, which the export would write through.
	fDragOutFolder = PlatPrivateFolder();
	return fDragOutFolder.empty() ? nullptr : fDragOutFolder.c_str();
}

SongViewServices* SongViewHost()
{
	SongViewServices* services = sInstalled.load(std::memory_order_acquire);
	return services != nullptr ? services : &sDefaults;
}

void SetSongViewServices(SongViewServices* services)
{
	sInstalled.store(services, std::memory_order_release);
}
