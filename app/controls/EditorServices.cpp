// The installed editor services.
#include "EditorServices.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "composition/History.h"
#include "framework/PLocker.h"

namespace {

std::atomic<EditorServices*> sServices{nullptr};

// A history text as formed by the printf-style variants, the NUL included.
constexpr size_t kHistoryTextSize = 256;

}  // namespace

void EditorServices::AddHistoryFormat(const char* format, ...)
{
	char text[kHistoryTextSize];
	va_list arguments;
	va_start(arguments, format);
	if (format == nullptr || vsnprintf(text, sizeof(text), format, arguments) < 0)
		text[0] = '\0';
	va_end(arguments);
	AddHistory(text);
}

void EditorServices::BeginTemporaryVersions()
{
	PAutoLocker locker(SongLock());
	if (SongLock() == nullptr || locker.IsLocked())
		TheHistory().BeginTemporaryVersions();
}

void EditorServices::EndTemporaryVersions()
{
	PAutoLocker locker(SongLock());
	if (SongLock() == nullptr || locker.IsLocked())
		TheHistory().EndTemporaryVersions();
}

EditorServices* Editor()
{
	return sServices.load(std::memory_order_acquire);
}

void SetEditorServices(EditorServices* services)
{
	sServices.store(services, std::memory_order_release);
}
