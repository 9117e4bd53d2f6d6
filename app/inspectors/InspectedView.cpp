// The song view of the inspectors.
#include "InspectedView.h"

#include <atomic>

namespace {

std::atomic<SongView*> sView{nullptr};

}  // namespace

SongView* InspectedSongView()
{
	return sView.load(std::memory_order_acquire);
}

void SetInspectedSongView(SongView* view)
{
	sView.store(view, std::memory_order_release);
}
