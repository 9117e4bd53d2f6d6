// Shared memory areas: whole 64 KiB units, mapped read-only or read-write, named by a 64-bit id
// of process id and mapping handle.
#pragma once

#include <memory>

#include "PTypes.h"

class PlatMappingObject;

// Address modes: let the system choose the address, or demand the given one.
constexpr int32 P_ANY_ADDRESS = 0;
constexpr int32 P_EXACT_ADDRESS = 1;
// Protections.
constexpr int32 P_READ_AREA = 1;
constexpr int32 P_READ_WRITE_AREA = 2;
// Sizes and exact addresses are multiples of this.
constexpr int64 P_AREA_GRANULARITY = 0x10000;

class PArea {
public:
	// Creates an area of size rounded up to P_AREA_GRANULARITY. With P_ANY_ADDRESS the mapped
	// address is written through address when given; with P_EXACT_ADDRESS *address is demanded.
	PArea(const char* name, void** address, int32 addressMode, int64 size, int32 protection);
	// Maps another view of an existing area of this process; another process's gives -1.
	PArea(int64 id, const char* name, void** address, int32 addressMode, int32 protection);
	// The same, read-write at any address.
	explicit PArea(int64 id);
	// Unmaps this view; an area this object created also loses its handle (views that others
	// hold stay valid).
	~PArea();

	PArea(const PArea&) = delete;
	PArea& operator=(const PArea&) = delete;

	status_t InitCheck() const { return fStatus; }
	int64 Id() const { return fId; }
	void* Address() const { return fAddress; }
	int64 Size() const { return fSize; }

	// Unmaps the view and closes the handle of the id; P_NO_INIT when invalid.
	status_t Delete();
	// Closes the handle of the id (the area can no longer be opened by it) but keeps this view
	// mapped until the object goes, for threads that may still be inside it.
	status_t CloseHandle();

private:
	void _Map(int64 id, void** address, int32 addressMode, int32 protection);
	void _Unmap();

	int64 fId;
	status_t fStatus;
	void* fAddress;
	int64 fSize;
	bool fOwnsHandle;
	std::shared_ptr<PlatMappingObject> fMapping;
};
