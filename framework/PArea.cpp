// Shared memory areas over the process's handle table and memory views.
#include "PArea.h"

#include "platform/PlatObjects.h"

#include "PSystem.h"

// Creates a memory mapping or finds an existing one by id, and holds one view of it per object. An
// id packs the process id into the high 32 bits and the mapping's handle into the low 32, so
// process 5 with handle 12 gives 5 * 2^32 + 12. The creating constructor makes such an id, and
// _Map takes it apart again for the other two. Constructors report failure only through fStatus,
// which stays P_BAD_VALUE when the arguments are refused.
static int64 MakeAreaId(uint32 processId, uint32 handle)
{
	return (int64)(((uint64)processId << 32) | handle);
}

static bool ArgumentsValid(void** address, int32 addressMode, int32 protection)
{
	if (addressMode != P_ANY_ADDRESS && addressMode != P_EXACT_ADDRESS)
		return false;
	if (addressMode == P_EXACT_ADDRESS
		&& (address == nullptr || (uintptr_t)*address % P_AREA_GRANULARITY != 0))
		return false;
	return protection == P_READ_AREA || protection == P_READ_WRITE_AREA;
}

PArea::PArea(const char* name, void** address, int32 addressMode, int64 size, int32 protection) :
	fId(0),
	fStatus(P_BAD_VALUE),
	fAddress(nullptr),
	fSize(0),
	fOwnsHandle(false)
{
	if (name == nullptr || !ArgumentsValid(address, addressMode, protection))
		return;
	// The upper bound keeps the rounding below from overflowing int64.
	if (size <= 0 || size > INT64_MAX - P_AREA_GRANULARITY)
		return;
	// Rounds up to whole granules: 1 byte takes one granule, one granule plus 1 byte takes two.
	int64 rounded = (size + P_AREA_GRANULARITY - 1) / P_AREA_GRANULARITY * P_AREA_GRANULARITY;

	PlatHandle handle = PlatCreateMapping((size_t)rounded);
	if (handle == 0) {
		fStatus = P_ERROR;
		return;
	}
	fMapping = PlatLookupMapping(handle);
	void* view = fMapping ? fMapping->MapView(addressMode == P_EXACT_ADDRESS ? *address : nullptr,
					 addressMode == P_EXACT_ADDRESS, protection == P_READ_WRITE_AREA)
						  : nullptr;
	if (view == nullptr) {
		// fOwnsHandle is still false here, so the destructor would not close this handle.
		PlatCloseHandle(handle);
		fMapping.reset();
		fStatus = P_ERROR;
		return;
	}
	fId = MakeAreaId(CurrentProcessId(), handle);
	fAddress = view;
	fSize = rounded;
	fOwnsHandle = true;
	fStatus = P_OK;
	if (addressMode == P_ANY_ADDRESS && address != nullptr)
		*address = view;
}

PArea::PArea(int64 id, const char* name, void** address, int32 addressMode, int32 protection) :
	fId(0),
	fStatus(P_BAD_VALUE),
	fAddress(nullptr),
	fSize(0),
	fOwnsHandle(false)
{
	(void)name;
	_Map(id, address, addressMode, protection);
}

PArea::PArea(int64 id) :
	fId(0),
	fStatus(P_BAD_VALUE),
	fAddress(nullptr),
	fSize(0),
	fOwnsHandle(false)
{
	_Map(id, nullptr, P_ANY_ADDRESS, P_READ_WRITE_AREA);
}

void PArea::_Map(int64 id, void** address, int32 addressMode, int32 protection)
{
	if (id == 0 || !ArgumentsValid(address, addressMode, protection))
		return;
	// Areas are shared only inside this process.
	uint32 processId = (uint32)((uint64)id >> 32);
	PlatHandle handle = (PlatHandle)((uint64)id & 0xFFFFFFFFu);
	// Past the argument check, every failure reads P_ERROR.
	fStatus = P_ERROR;
	if (processId != CurrentProcessId())
		return;
	fMapping = PlatLookupMapping(handle);
	if (!fMapping)
		return;
	void* view = fMapping->MapView(addressMode == P_EXACT_ADDRESS ? *address : nullptr,
		addressMode == P_EXACT_ADDRESS, protection == P_READ_WRITE_AREA);
	if (view == nullptr) {
		fMapping.reset();
		return;
	}
	fId = id;
	fAddress = view;
	fSize = (int64)fMapping->Size();
	fStatus = P_OK;
	if (addressMode == P_ANY_ADDRESS && address != nullptr)
		*address = view;
}

PArea::~PArea()
{
	// Delete and CloseHandle leave P_DELETED, which keeps the handle from being closed a second
	// time here.
	if (fOwnsHandle && fStatus == P_OK)
		PlatCloseHandle((PlatHandle)((uint64)fId & 0xFFFFFFFFu));
	_Unmap();
}

void PArea::_Unmap()
{
	// The size comes from fMapping, so the view has to go before the reset. A repeated call finds
	// fAddress null and unmaps nothing.
	if (fAddress != nullptr && fMapping)
		PlatMappingObject::UnmapView(fAddress, fMapping->Size());
	fAddress = nullptr;
	fMapping.reset();
}

status_t PArea::Delete()
{
	if (fStatus < 0 || fId == 0)
		return P_NO_INIT;
	_Unmap();
	PlatCloseHandle((PlatHandle)((uint64)fId & 0xFFFFFFFFu));
	fStatus = P_DELETED;
	return P_OK;
}

status_t PArea::CloseHandle()
{
	if (fStatus < 0 || fId == 0)
		return P_NO_INIT;
	// Unlike Delete, this leaves the view mapped until the destructor.
	PlatCloseHandle((PlatHandle)((uint64)fId & 0xFFFFFFFFu));
	fOwnsHandle = false;
	fStatus = P_DELETED;
	return P_OK;
}
