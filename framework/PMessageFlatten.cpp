// The flattened byte image of a message: written in this machine's byte order, read in either,
// and read only within the bounds the caller gives.
#include "PMessage.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Images nest messages in messages; a damaged or hostile image must not run the reader out of
// stack, so deeper nesting than any archive needs is taken as damage.
constexpr int32 kMaxNestingDepth = 256;

constexpr status_t kWrongMagic = P_ERROR;
constexpr status_t kDamaged = P_BAD_VALUE;

inline size_t Pad4(size_t size)
{
	return (size + 3) & ~(size_t)3;
}

inline size_t NameAreaLength(const char* name)
{
	return (strlen(name) + 4) & ~(size_t)3;
}

inline void WriteWord(uint8* at, uint32 value)
{
	memcpy(at, &value, sizeof(value));
}

inline uint32 ReadWord(const uint8* at, bool swapped)
{
	uint32 value;
	memcpy(&value, at, sizeof(value));
	return swapped ? __builtin_bswap32(value) : value;
}

// Reverses each whole unit of the value in place; a trailing partial unit stays as it is.
void SwapUnits(uint8* bytes, size_t size, size_t unit)
{
	for (size_t offset = 0; offset + unit <= size; offset += unit) {
		for (size_t i = 0; i < unit / 2; i++) {
			uint8 byte = bytes[offset + i];
			bytes[offset + i] = bytes[offset + unit - 1 - i];
			bytes[offset + unit - 1 - i] = byte;
		}
	}
}

size_t SwapUnitFor(uint32 type)
{
	switch (type) {
		case P_INT16_TYPE:
		case P_UINT16_TYPE:
			return 2;
		case P_INT32_TYPE:
		case P_UINT32_TYPE:
		case P_FLOAT_TYPE:
		case P_POINT_TYPE:
		case P_RECT_TYPE:
			return 4;
		case P_INT64_TYPE:
		case P_UINT64_TYPE:
		case P_DOUBLE_TYPE:
		case P_OFF_T_TYPE:
			return 8;
		default:
			return 1;
	}
}

}  // namespace

size_t PMessage::FlattenedSize() const
{
	size_t size = 16;
	for (uint32 i = 0; i < fFieldCount; i++) {
		const PMessageField& field = fFields[i];
		size_t value;
		if (field.type == P_MESSAGE_TYPE)
			value = static_cast<const PMessage*>(field.data)->FlattenedSize();
		else if (field.size == 0)
			continue;  // a value of 0 bytes has no image: its size word would end the image
		else
			value = field.size;
		size += 12 + NameAreaLength(field.name) + Pad4(value);
	}
	return size;
}

status_t PMessage::Flatten(void* buffer, size_t size) const
{
	if (buffer == nullptr)
		return P_ERROR;
	uint8* start = static_cast<uint8*>(buffer);
	return _FlattenInto(start, start + (size & ~(size_t)3), size);
}

status_t PMessage::_FlattenInto(uint8* start, uint8* end, size_t sizeWord) const
{
	if (end - start < 12)
		return P_ERROR;
	WriteWord(start, P_MESSAGE_MAGIC);
	WriteWord(start + 4, sizeWord > UINT32_MAX ? UINT32_MAX : (uint32)sizeWord);
	WriteWord(start + 8, what);
	uint8* position = start + 12;

	for (uint32 i = 0; i < fFieldCount; i++) {
		const PMessageField& field = fFields[i];
		const PMessage* nested = nullptr;
		size_t valueSize;
		if (field.type == P_MESSAGE_TYPE) {
			nested = static_cast<const PMessage*>(field.data);
			valueSize = nested->FlattenedSize();
		} else if (field.size == 0) {
			continue;
		} else {
			valueSize = field.size;
		}
		size_t nameArea = NameAreaLength(field.name);
		size_t paddedValue = Pad4(valueSize);
		size_t record = 12 + nameArea + paddedValue;
		if ((size_t)(end - position) < record)
			return P_ERROR;

		WriteWord(position, (uint32)valueSize);
		WriteWord(position + 4, field.type);
		WriteWord(position + 8, (uint32)nameArea);
		// Padding is zeroed so that equal messages give equal images.
		uint8* name = position + 12;
		memset(name, 0, nameArea);
		memcpy(name, field.name, strlen(field.name));
		uint8* value = name + nameArea;
		if (nested != nullptr) {
			status_t status = nested->_FlattenInto(value, value + valueSize, valueSize);
			if (status != P_OK)
				return status;
		} else {
			memcpy(value, _ValueOf(field), valueSize);
			memset(value + valueSize, 0, paddedValue - valueSize);
		}
		position += record;
	}

	if (end - position < 4)
		return P_ERROR;
	WriteWord(position, 0);
	return P_OK;
}

status_t PMessage::Unflatten(const void* buffer, size_t size)
{
	MakeEmpty();
	if (buffer == nullptr)
		return P_ERROR;
	uint32 oldWhat = what;
	const uint8* start = static_cast<const uint8*>(buffer);
	status_t status = _UnflattenFrom(start, start + size, 0);
	if (status != P_OK) {
		// A damaged image leaves no half-read message behind.
		MakeEmpty();
		what = oldWhat;
		return P_ERROR;
	}
	return P_OK;
}

status_t PMessage::Unflatten(const void* buffer)
{
	MakeEmpty();
	if (buffer == nullptr)
		return P_ERROR;
	const uint8* start = static_cast<const uint8*>(buffer);
	uint32 magic = ReadWord(start, false);
	bool swapped = magic != P_MESSAGE_MAGIC;
	if (swapped && magic != __builtin_bswap32(P_MESSAGE_MAGIC))
		return P_ERROR;
	// The header's size word is the writer's buffer size, which holds the whole image.
	return Unflatten(buffer, ReadWord(start + 4, swapped));
}

status_t PMessage::_UnflattenFrom(const uint8* start, const uint8* end, int32 depth)
{
	if (end - start < 4)
		return kDamaged;
	uint32 magic = ReadWord(start, false);
	bool swapped;
	if (magic == P_MESSAGE_MAGIC)
		swapped = false;
	else if (magic == __builtin_bswap32(P_MESSAGE_MAGIC))
		swapped = true;
	else
		return kWrongMagic;
	if (end - start < 12)
		return kDamaged;
	what = ReadWord(start + 8, swapped);

	const uint8* position = start + 12;
	for (;;) {
		size_t left = (size_t)(end - position);
		if (left < 4)
			return kDamaged;  // no terminator
		uint32 valueSize = ReadWord(position, swapped);
		if (valueSize == 0)
			return P_OK;
		if (left < 12)
			return kDamaged;
		uint32 type = ReadWord(position + 4, swapped);
		size_t nameArea = ReadWord(position + 8, swapped) & ~(uint32)3;
		left -= 12;
		if (nameArea == 0 || nameArea > left)
			return kDamaged;
		const char* name = reinterpret_cast<const char*>(position + 12);
		const void* nul = memchr(name, 0, nameArea);
		if (nul == nullptr || static_cast<const char*>(nul) - name > (ptrdiff_t)kMaxNameLength)
			return kDamaged;
		left -= nameArea;
		size_t paddedValue = Pad4(valueSize);
		if (paddedValue > left)
			return kDamaged;
		const uint8* value = position + 12 + nameArea;

		if (type == P_MESSAGE_TYPE) {
			if (depth + 1 > kMaxNestingDepth)
				return kDamaged;
			PMessage* nested = new (std::nothrow) PMessage();
			if (nested == nullptr)
				return kDamaged;
			status_t status = nested->_UnflattenFrom(value, value + valueSize, depth + 1);
			if (status == kWrongMagic) {
				// Only that field is lost; its length is known, so reading goes on.
				delete nested;
			} else if (status != P_OK) {
				delete nested;
				return kDamaged;
			} else if (_InsertAdopted(name, -1, swapped ? 0 : 1000, nested) == nullptr) {
				return kDamaged;
			}
		} else {
			size_t unit = SwapUnitFor(type);
			PMessageField* field;
			if (swapped && unit > 1) {
				uint8 small[32];
				std::unique_ptr<uint8[]> large;
				uint8* bytes = small;
				if (valueSize > sizeof(small)) {
					large.reset(new (std::nothrow) uint8[valueSize]);
					if (!large)
						return kDamaged;
					bytes = large.get();
				}
				memcpy(bytes, value, valueSize);
				SwapUnits(bytes, valueSize, unit);
				field = InsertField(name, type, -1, valueSize, bytes);
			} else {
				field = InsertField(name, type, -1, valueSize, value);
			}
			// Unknown types are kept with their bytes; only 'ANYT' or no memory fails here.
			if (field == nullptr)
				return kDamaged;
		}
		position = value + paddedValue;
	}
}
