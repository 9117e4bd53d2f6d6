// The in-memory message: field table, storage rules, copying and the typed field families.
#include "PMessage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "platform/PlatDebug.h"

// Keeps a message's named, typed values in one ordered table of fixed-size entries, the first 64
// inside the object and any larger table on the heap. A value of up to 16 bytes lies in its entry,
// a larger one in the message's shared data area while there is room and then in a heap block, and
// a nested message is an owned deep copy. The typed Add and Replace calls come together in
// InsertField and ReplaceField, and reading starts from FindFieldIn, with the Get calls wrapping
// the Find calls. Because entries shift on insertion and removal, addresses handed out by
// FindString or FindData last only until the table changes.
static_assert(sizeof(PRect) == 16, "a rectangle is stored as four floats");
// The raw bytes of these structs become the stored value, so a change in their layout would also
// change what a field holds. All three fit the 16 bytes inside an entry.
static_assert(sizeof(PPoint) == 8, "a point is stored as two floats");
static_assert(sizeof(PColor) == 4, "a colour is stored as four bytes");

namespace {

// A nested message has no byte count of its own, so AddMessage and AddData put this word in the
// entry's size, and the Replace calls put the one below. FindData reports it as the size.
constexpr uint32 kAddMessageSizeWord = 1000;
constexpr uint32 kReplaceMessageSizeWord = 0;

bool ValidName(const char* name)
{
	// strnlen stops after 32 bytes, so an overlong name is not read to its end. A name of 31
	// characters passes, 32 fail, and the empty name is accepted. _NewEntry relies on this limit
	// to keep a NUL behind the copied name.
	return name != nullptr && strnlen(name, PMessageField::kNameSize) <= PMessage::kMaxNameLength;
}

bool SameName(const PMessageField& field, uint32 hash, const char* name)
{
	// The hash rejects most entries cheaply, but different names can share one, so strcmp has the
	// last word.
	return field.hash == hash && strcmp(field.name, name) == 0;
}

bool TypeMatches(uint32 fieldType, uint32 type)
{
	// The wildcard works only in the type asked for; entries never hold it, because InsertField
	// and ReplaceField refuse it.
	return type == P_ANY_TYPE || fieldType == type;
}

}  // namespace

// #pragma mark - construction and copying

void PMessage::_Init()
{
	// Overwrites the pointers without freeing anything, so it may run only on a new message, after
	// _ReleaseAll, or once another message has taken the fields. The inline entries stay
	// uninitialised; fFieldCount says how many are valid.
	what = 0;
	fCallback = nullptr;
	fCookie = nullptr;
	fHandlerObject = nullptr;
	fFields = fInlineFields;
	fFieldCount = 0;
	fHeapCapacity = 0;
	fDataUsed = 0;
}

PMessage::PMessage()
{
	_Init();
}

PMessage::PMessage(uint32 code)
{
	_Init();
	what = code;
}

PMessage::PMessage(int32 code)
{
	_Init();
	what = (uint32)code;
}

PMessage::PMessage(const PMessage& other)
{
	_Init();
	_CopyFrom(other);
}

PMessage::PMessage(const PMessage* other)
{
	_Init();
	if (other != nullptr)
		_CopyFrom(*other);
}

PMessage::PMessage(PMessage&& other) noexcept
{
	// The members must be valid before _TakeFrom runs, since it leaves fFields at the inline table
	// when the source uses its own.
	_Init();
	_TakeFrom(other);
}

PMessage::~PMessage()
{
	_ReleaseAll();
}

PMessage& PMessage::operator=(const PMessage& other)
{
	// Without this test a self-assignment would make a needless deep copy of every field.
	if (this == &other)
		return *this;
	// Copy first: other may be a nested message that releasing this one would delete.
	PMessage copy(other);
	_ReleaseAll();
	_Init();
	// The temporary gives up its fields here, so its destructor finds an empty message and frees
	// nothing that now belongs to this one.
	_TakeFrom(copy);
	return *this;
}

PMessage& PMessage::operator=(PMessage&& other) noexcept
{
	// A self-move would otherwise release the very fields it is about to take.
	if (this != &other) {
		_ReleaseAll();
		_Init();
		_TakeFrom(other);
	}
	return *this;
}

void PMessage::_CopyFrom(const PMessage& other)
{
	// Expects a message fresh from _Init. The routing settings are copied along with the fields,
	// and the handler object is shared, not duplicated.
	what = other.what;
	fCallback = other.fCallback;
	fCookie = other.fCookie;
	fHandlerObject = other.fHandlerObject;

	// The number of fields decides, not where the source keeps them: a source whose heap table has
	// shrunk to 64 fields or fewer is copied into the inline table. If the table can't be
	// allocated, the copy keeps the what code and routing settings but has no fields.
	if (other.fFieldCount > kInlineFields) {
		P_VERIFY_NOT_REAL_TIME();
		PMessageField* table = new (std::nothrow) PMessageField[other.fHeapCapacity];
		if (table == nullptr)
			return;
		fFields = table;
		fHeapCapacity = other.fHeapCapacity;
	}
	// The used part of the area is copied whole, gaps left by removed values included, so each
	// value keeps its offset and fDataUsed still fits.
	memcpy(fDataArea, other.fDataArea, other.fDataUsed);
	fDataUsed = other.fDataUsed;

	// count trails i when a value is left out, so the copied entries stay contiguous and in order.
	uint32 count = 0;
	for (uint32 i = 0; i < other.fFieldCount; i++) {
		const PMessageField& source = other.fFields[i];
		PMessageField& field = fFields[count];
		// This copies the source's data pointer too. Each branch below must replace a non-null
		// one, or both messages would own the same block; a null one means the value came along in
		// inlineData.
		field = source;
		if (source.type == P_MESSAGE_TYPE) {
			P_VERIFY_NOT_REAL_TIME();
			// The copy constructor calls _CopyFrom again, so nesting of any depth is duplicated
			// level by level.
			field.data = new (std::nothrow) PMessage(*static_cast<const PMessage*>(source.data));
		} else if (source.data != nullptr && other.IsInDataArea(source.data)) {
			// Keeps the offset and swaps the base: a value 40 bytes into the source's area is 40
			// bytes into this one.
			field.data = fDataArea + (static_cast<const uint8*>(source.data) - other.fDataArea);
		} else if (source.data != nullptr) {
			P_VERIFY_NOT_REAL_TIME();
			uint8* block = new (std::nothrow) uint8[source.size];
			if (block != nullptr)
				memcpy(block, source.data, source.size);
			field.data = block;
		}
		// A value that could not be copied for want of memory is left out.
		if (source.data != nullptr && field.data == nullptr)
			continue;
		count++;
	}
	fFieldCount = count;
}

void PMessage::_TakeFrom(PMessage& other)
{
	// Expects this message to own nothing yet. Nothing is allocated on this path, which lets the
	// move operations be noexcept.
	what = other.what;
	fCallback = other.fCallback;
	fCookie = other.fCookie;
	fHandlerObject = other.fHandlerObject;
	// A heap table changes hands by its pointer alone. An inline table is part of the other
	// object, so its used entries have to be copied.
	if (other.fFields != other.fInlineFields) {
		fFields = other.fFields;
		fHeapCapacity = other.fHeapCapacity;
	} else {
		memcpy(fInlineFields, other.fInlineFields, sizeof(PMessageField) * other.fFieldCount);
	}
	fFieldCount = other.fFieldCount;
	memcpy(fDataArea, other.fDataArea, other.fDataUsed);
	fDataUsed = other.fDataUsed;
	// Heap blocks and nested messages keep their addresses when they change owner. Values in the
	// data area have just been copied to a new place, so their pointers must be moved to this
	// message's area.
	for (uint32 i = 0; i < fFieldCount; i++) {
		PMessageField& field = fFields[i];
		if (field.type != P_MESSAGE_TYPE && field.data != nullptr && other.IsInDataArea(field.data))
			field.data = fDataArea + (static_cast<const uint8*>(field.data) - other.fDataArea);
	}
	// other no longer owns any value or table.
	uint32 otherWhat = other.what;
	// Resetting other is what prevents a double delete, because its entries still point at the
	// same blocks. Its what code survives, but its callback, cookie and handler object are
	// cleared.
	other._Init();
	other.what = otherWhat;
}

void PMessage::_ReleaseAll()
{
	// The values go first, because the table holds the only pointers to them. fDataUsed is not
	// reset here; the assignment operators call _Init afterwards for that.
	MakeEmpty();
	if (fFields != fInlineFields)
		delete[] fFields;
	fFields = fInlineFields;
	fHeapCapacity = 0;
}

PMessage* PMessage::SetCallback(PMessageCallback callback, void* cookie)
{
	fCallback = callback;
	fCookie = cookie;
	return this;
}

PMessage* PMessage::SetHandlerObject(PHandler* object)
{
	fHandlerObject = object;
	return this;
}

// #pragma mark - storage

bool PMessage::IsInDataArea(const void* address) const
{
	// Compares integers because ordering pointers into unrelated objects has no defined result in
	// C++. The whole area counts, not only its used part, and null gives false.
	uintptr_t value = reinterpret_cast<uintptr_t>(address);
	uintptr_t start = reinterpret_cast<uintptr_t>(fDataArea);
	return value >= start && value < start + kDataAreaSize;
}

const void* PMessage::_ValueOf(const PMessageField& field) const
{
	// A null data pointer is not a missing value: it means that the bytes lie in the entry itself.
	// The result then moves whenever the entry does.
	return field.data != nullptr ? field.data : field.inlineData;
}

void PMessage::_ReleaseValue(PMessageField& field)
{
	// The type must be tested first, since a nested message has to be deleted as a PMessage, which
	// in turn releases its own fields. The entry must belong to this message, as IsInDataArea
	// knows only this area.
	if (field.type == P_MESSAGE_TYPE)
		delete static_cast<PMessage*>(field.data);
	else if (field.data != nullptr && !IsInDataArea(field.data))
		delete[] static_cast<uint8*>(field.data);
	field.data = nullptr;
}

bool PMessage::_StoreValue(PMessageField& field, uint32 type, size_t size, const void* data)
{
	// Nested messages never come here: they are copied before their entry exists.
	field.type = type;
	field.size = (uint32)size;
	if (size <= PMessageField::kInlineSize) {
		// memmove, because ReplaceField may be handed bytes that lie in this same inlineData.
		if (size > 0)
			memmove(field.inlineData, data, size);
		field.data = nullptr;
		return true;
	}
	// The area is packed without alignment and never reclaimed; at most 127 bytes are used.
	if (size + fDataUsed < kDataAreaSize) {
		uint8* target = fDataArea + fDataUsed;
		memcpy(target, data, size);
		fDataUsed += (uint32)size;
		field.data = target;
		return true;
	}
	P_VERIFY_NOT_REAL_TIME();
	uint8* block = new (std::nothrow) uint8[size];
	if (block == nullptr)
		return false;
	memcpy(block, data, size);
	field.data = block;
	return true;
}

bool PMessage::_GrowTable()
{
	// Ensures room for one more entry. The 65th field moves the table to the heap with 128
	// entries; after that it grows to 256, 384 and then 576, where half of 384 first exceeds the
	// step of 128.
	uint32 capacity = FieldCapacity();
	if (fFieldCount < capacity)
		return true;
	uint32 newCapacity = fFields == fInlineFields
		? kFieldGrowStep
		: fHeapCapacity + std::max(fHeapCapacity / 2, kFieldGrowStep);
	P_VERIFY_NOT_REAL_TIME();
	PMessageField* table = new (std::nothrow) PMessageField[newCapacity];
	if (table == nullptr)
		return false;
	// A bytewise copy is enough: inline values travel inside their entries and the other pointers
	// refer to memory outside the table. Every PMessageField pointer obtained earlier is invalid
	// from here on.
	memcpy(table, fFields, sizeof(PMessageField) * fFieldCount);
	if (fFields != fInlineFields)
		delete[] fFields;
	fFields = table;
	fHeapCapacity = newCapacity;
	return true;
}

PMessageField* PMessage::_NewEntry(const char* name, uint32 type, int32 index)
{
	// Growing comes first, because it may replace fFields and the positions and references below
	// depend on it.
	if (!_GrowTable())
		return nullptr;
	uint32 hash = HashName(name);
	// Appending is the default, and it also applies when index is beyond the existing values. With
	// fields x, y, x of one type, inserting x at index 1 gives position 2, while index 5 appends.
	uint32 position = fFieldCount;
	if (index >= 0) {
		int32 seen = 0;
		for (uint32 i = 0; i < fFieldCount; i++) {
			const PMessageField& field = fFields[i];
			if (field.type == type && SameName(field, hash, name)) {
				if (seen == index) {
					position = i;
					break;
				}
				seen++;
			}
		}
	}
	if (position < fFieldCount)
		memmove(fFields + position + 1, fFields + position,
			sizeof(PMessageField) * (fFieldCount - position));
	PMessageField& field = fFields[position];
	// The slot may still hold bytes of the entry that was moved up, or was never initialised, so
	// each member is set. Clearing data matters most: a stale pointer would be released twice.
	field.type = type;
	field.hash = hash;
	field.size = 0;
	field.data = nullptr;
	// Zeroing all 32 bytes supplies the NUL that the memcpy of the bare characters leaves out.
	memset(field.name, 0, sizeof(field.name));
	memcpy(field.name, name, strlen(name));
	fFieldCount++;
	return &field;
}

void PMessage::_RemoveAt(uint32 position)
{
	if (position >= fFieldCount)
		return;
	// The value must be released before the memmove overwrites the entry that points to it. The
	// later entries then move down one place, which keeps their order and so the index of each
	// value.
	_ReleaseValue(fFields[position]);
	memmove(fFields + position, fFields + position + 1,
		sizeof(PMessageField) * (fFieldCount - position - 1));
	fFieldCount--;
}

// #pragma mark - core operations

uint32 PMessage::HashName(const char* name)
{
	if (name == nullptr)
		return 0;
	uint32 hash = 0;
	const uint8* bytes = reinterpret_cast<const uint8*>(name);
	size_t length = strlen(name);
	size_t i = 0;
	// Bytes are assembled by shifts, so the hash is the same on either byte order and needs no
	// aligned name. For "abcde" the word 0x64636261 plus the leftover 0x65 gives 0x646362C6. The
	// sum wraps on overflow, and swapping whole words doesn't change it, so "abcdefgh" and
	// "efghabcd" collide.
	for (; i + 4 <= length; i += 4)
		hash += (uint32)bytes[i] | ((uint32)bytes[i + 1] << 8) | ((uint32)bytes[i + 2] << 16)
			| ((uint32)bytes[i + 3] << 24);
	uint32 last = 0;
	for (size_t shift = 0; i < length; i++, shift += 8)
		last |= (uint32)bytes[i] << shift;
	return hash + last;
}

PMessageField* PMessage::FindFieldIn(const char* name, uint32 type, int32 index) const
{
	if (name == nullptr)
		return nullptr;
	// Negative indexes ask for the first match here, whereas in InsertField they append and in
	// ReplaceField they add a new field.
	if (index < 0)
		index = 0;
	uint32 hash = HashName(name);
	int32 seen = 0;
	for (uint32 i = 0; i < fFieldCount; i++) {
		// The index counts only entries that match both name and type. With P_ANY_TYPE, values of
		// different types under one name share a single numbering in table order.
		PMessageField& field = fFields[i];
		if (TypeMatches(field.type, type) && SameName(field, hash, name)) {
			if (seen == index)
				return &field;
			seen++;
		}
	}
	return nullptr;
}

PMessageField* PMessage::InsertField(const char* name, uint32 type, int32 index, size_t size,
	const void* data)
{
	// The size limit keeps the cast to the 32-bit size member from cutting off high bits.
	if (!ValidName(name) || type == P_ANY_TYPE || size > UINT32_MAX)
		return nullptr;
	// Null data is accepted only for an empty value. A message field needs a real source even when
	// its size word is 0.
	if (data == nullptr && (size > 0 || type == P_MESSAGE_TYPE))
		return nullptr;
	if (type == P_MESSAGE_TYPE) {
		// Copy first: the source may be this message itself.
		P_VERIFY_NOT_REAL_TIME();
		PMessage* copy = new (std::nothrow) PMessage(*static_cast<const PMessage*>(data));
		if (copy == nullptr)
			return nullptr;
		return _InsertAdopted(name, index, (uint32)size, copy);
	}

	// A value taken from this message's own table (a short text from GetString, say) would
	// move when the table grows or opens a gap: take it aside first.
	uintptr_t address = reinterpret_cast<uintptr_t>(data);
	uintptr_t tableStart = reinterpret_cast<uintptr_t>(fFields);
	// The range covers the table's full capacity. Bytes in the data area or in a heap block need
	// no such detour, as they stay put while entries move.
	uintptr_t tableEnd = tableStart + sizeof(PMessageField) * FieldCapacity();
	std::unique_ptr<uint8[]> aside;
	if (size > 0 && address >= tableStart && address < tableEnd) {
		P_VERIFY_NOT_REAL_TIME();
		aside.reset(new (std::nothrow) uint8[size]);
		if (!aside)
			return nullptr;
		memcpy(aside.get(), data, size);
		data = aside.get();
	}

	// From here data points outside the table, so growing or shifting it can't disturb the source.
	PMessageField* field = _NewEntry(name, type, index);
	if (field == nullptr)
		return nullptr;
	if (!_StoreValue(*field, type, size, data)) {
		// Nothing was stored, so the entry must not appear to own anything when _RemoveAt releases
		// it and closes the gap.
		field->data = nullptr;
		_RemoveAt((uint32)(field - fFields));
		return nullptr;
	}
	return field;
}

PMessageField* PMessage::ReplaceField(const char* name, uint32 type, int32 index, size_t size,
	const void* data)
{
	if (!ValidName(name) || type == P_ANY_TYPE || size > UINT32_MAX)
		return nullptr;
	if (data == nullptr && (size > 0 || type == P_MESSAGE_TYPE))
		return nullptr;
	// A negative index skips the search, because FindFieldIn would take it for the first value and
	// replace that.
	PMessageField* field = index >= 0 ? FindFieldIn(name, type, index) : nullptr;
	if (field == nullptr)
		return InsertField(name, type, -1, size, data);

	// Store the new value before releasing the old one: data may point into it.
	PMessageField old = *field;
	if (type == P_MESSAGE_TYPE) {
		P_VERIFY_NOT_REAL_TIME();
		// The nested copy is complete before the entry changes, so data may be the message being
		// replaced, and a failed allocation leaves the old one in place.
		PMessage* copy = new (std::nothrow) PMessage(*static_cast<const PMessage*>(data));
		if (copy == nullptr)
			return nullptr;
		field->size = (uint32)size;
		field->data = copy;
	} else if (!_StoreValue(*field, type, size, data)) {
		*field = old;
		return nullptr;
	}
	// A replaced heap block or nested message is freed here. Space in the data area is not given
	// back, so repeated replacements with 20-byte values use up the area after six and then go to
	// the heap.
	_ReleaseValue(old);
	return field;
}

PMessageField* PMessage::_InsertAdopted(const char* name, int32 index, uint32 sizeWord,
	PMessage* message)
{
	// The caller has given up the message whatever happens, so every failure path must delete it,
	// including the one for a bad name.
	PMessageField* field = ValidName(name) ? _NewEntry(name, P_MESSAGE_TYPE, index) : nullptr;
	if (field == nullptr) {
		delete message;
		return nullptr;
	}
	field->size = sizeWord;
	field->data = message;
	return field;
}

PMessage* PMessage::_Add(const char* name, uint32 type, const void* data, size_t size, int32 index)
{
	return InsertField(name, type, index, size, data) != nullptr ? this : nullptr;
}

PMessage* PMessage::_Replace(const char* name, uint32 type, const void* data, size_t size,
	int32 index)
{
	return ReplaceField(name, type, index, size, data) != nullptr ? this : nullptr;
}

status_t PMessage::_Find(const char* name, uint32 type, void* out, size_t size, int32 index) const
{
	// A failed lookup returns before out is touched, which is what lets the Get calls preset their
	// defaults.
	const PMessageField* field = FindFieldIn(name, type, index);
	if (field == nullptr || out == nullptr)
		return P_ERROR;
	// A value stored through AddData may be shorter than its type: the rest reads as zero.
	size_t stored = field->size < size ? field->size : size;
	// Copying bytes also avoids reading a typed value straight from the data area, where it may be
	// unaligned. A stored value longer than the type is cut to size bytes.
	memcpy(out, _ValueOf(*field), stored);
	if (stored < size)
		memset(static_cast<uint8*>(out) + stored, 0, size - stored);
	return P_OK;
}

// #pragma mark - Add

PMessage* PMessage::AddRect(const char* name, PRect rect, int32 index)
{
	// As in the other typed adders, the address of a local is enough, because InsertField copies
	// the bytes before it returns.
	return _Add(name, P_RECT_TYPE, &rect, sizeof(rect), index);
}

PMessage* PMessage::AddPoint(const char* name, PPoint point, int32 index)
{
	return _Add(name, P_POINT_TYPE, &point, sizeof(point), index);
}

PMessage* PMessage::AddString(const char* name, const char* text, int32 index)
{
	if (text == nullptr)
		text = "";
	// The NUL is stored too, as FindString requires it. A text of 15 characters takes 16 bytes and
	// stays in the entry; one of 16 takes 17 and goes to the data area or the heap.
	return _Add(name, P_STRING_TYPE, text, strlen(text) + 1, index);
}

PMessage* PMessage::AddInt8(const char* name, int8 value, int32 index)
{
	return _Add(name, P_INT8_TYPE, &value, sizeof(value), index);
}

PMessage* PMessage::AddInt16(const char* name, int16 value, int32 index)
{
	return _Add(name, P_INT16_TYPE, &value, sizeof(value), index);
}

PMessage* PMessage::AddInt32(const char* name, int32 value, int32 index)
{
	return _Add(name, P_INT32_TYPE, &value, sizeof(value), index);
}

PMessage* PMessage::AddInt64(const char* name, int64 value, int32 index)
{
	return _Add(name, P_INT64_TYPE, &value, sizeof(value), index);
}

PMessage* PMessage::AddBool(const char* name, bool value, int32 index)
{
	// Stores exactly one byte, 0 or 1, without depending on how the platform represents bool.
	uint8 byte = value ? 1 : 0;
	return _Add(name, P_BOOL_TYPE, &byte, 1, index);
}

PMessage* PMessage::AddFloat(const char* name, float value, int32 index)
{
	return _Add(name, P_FLOAT_TYPE, &value, sizeof(value), index);
}

PMessage* PMessage::AddDouble(const char* name, double value, int32 index)
{
	return _Add(name, P_DOUBLE_TYPE, &value, sizeof(value), index);
}

PMessage* PMessage::AddPointer(const char* name, const void* pointer, int32 index)
{
	// Passes the address of the parameter, so the pointer itself is the stored value and its
	// target is never read.
	return _Add(name, P_POINTER_TYPE, &pointer, sizeof(pointer), index);
}

PMessage* PMessage::AddMessage(const char* name, const PMessage* message, int32 index)
{
	return _Add(name, P_MESSAGE_TYPE, message, kAddMessageSizeWord, index);
}

PMessage* PMessage::AddColor(const char* name, PColor color, int32 index)
{
	return _Add(name, P_RGB_COLOR_TYPE, &color, sizeof(color), index);
}

PMessage* PMessage::AddData(const char* name, uint32 type, const void* data, size_t size,
	int32 index)
{
	// For a nested message data is the address of a PMessage, not a run of bytes, so the caller's
	// size is ignored.
	if (type == P_MESSAGE_TYPE)
		size = kAddMessageSizeWord;
	return _Add(name, type, data, size, index);
}

// #pragma mark - Replace

PMessage* PMessage::ReplaceRect(const char* name, PRect rect, int32 index)
{
	return _Replace(name, P_RECT_TYPE, &rect, sizeof(rect), index);
}

PMessage* PMessage::ReplacePoint(const char* name, PPoint point, int32 index)
{
	return _Replace(name, P_POINT_TYPE, &point, sizeof(point), index);
}

PMessage* PMessage::ReplaceString(const char* name, const char* text, int32 index)
{
	if (text == nullptr)
		text = "";
	return _Replace(name, P_STRING_TYPE, text, strlen(text) + 1, index);
}

PMessage* PMessage::ReplaceInt8(const char* name, int8 value, int32 index)
{
	return _Replace(name, P_INT8_TYPE, &value, sizeof(value), index);
}

PMessage* PMessage::ReplaceInt16(const char* name, int16 value, int32 index)
{
	return _Replace(name, P_INT16_TYPE, &value, sizeof(value), index);
}

PMessage* PMessage::ReplaceInt32(const char* name, int32 value, int32 index)
{
	return _Replace(name, P_INT32_TYPE, &value, sizeof(value), index);
}

PMessage* PMessage::ReplaceInt64(const char* name, int64 value, int32 index)
{
	return _Replace(name, P_INT64_TYPE, &value, sizeof(value), index);
}

PMessage* PMessage::ReplaceBool(const char* name, bool value, int32 index)
{
	uint8 byte = value ? 1 : 0;
	return _Replace(name, P_BOOL_TYPE, &byte, 1, index);
}

PMessage* PMessage::ReplaceFloat(const char* name, float value, int32 index)
{
	return _Replace(name, P_FLOAT_TYPE, &value, sizeof(value), index);
}

PMessage* PMessage::ReplaceDouble(const char* name, double value, int32 index)
{
	return _Replace(name, P_DOUBLE_TYPE, &value, sizeof(value), index);
}

PMessage* PMessage::ReplacePointer(const char* name, const void* pointer, int32 index)
{
	return _Replace(name, P_POINTER_TYPE, &pointer, sizeof(pointer), index);
}

PMessage* PMessage::ReplaceMessage(const char* name, const PMessage* message, int32 index)
{
	// If there is no value to replace, ReplaceField adds one with this same size word, so the
	// entry then differs from one made by AddMessage.
	return _Replace(name, P_MESSAGE_TYPE, message, kReplaceMessageSizeWord, index);
}

PMessage* PMessage::ReplaceColor(const char* name, PColor color, int32 index)
{
	return _Replace(name, P_RGB_COLOR_TYPE, &color, sizeof(color), index);
}

PMessage* PMessage::ReplaceData(const char* name, uint32 type, const void* data, size_t size,
	int32 index)
{
	if (type == P_MESSAGE_TYPE)
		size = kReplaceMessageSizeWord;
	return _Replace(name, type, data, size, index);
}

// #pragma mark - Find

status_t PMessage::FindRect(const char* name, PRect* rect, int32 index) const
{
	return _Find(name, P_RECT_TYPE, rect, sizeof(PRect), index);
}

status_t PMessage::FindPoint(const char* name, PPoint* point, int32 index) const
{
	return _Find(name, P_POINT_TYPE, point, sizeof(PPoint), index);
}

status_t PMessage::FindString(const char* name, const char** text, int32 index) const
{
	const PMessageField* field = FindFieldIn(name, P_STRING_TYPE, index);
	if (field == nullptr || text == nullptr)
		return P_ERROR;
	// A text without its NUL (possible through AddData or a foreign image) is no text.
	const char* value = static_cast<const char*>(_ValueOf(*field));
	// The test for size 0 must come first, or the index of the last byte would wrap around. Only
	// the last byte is checked, so a text with an earlier NUL is accepted and reads shorter.
	if (field->size == 0 || value[field->size - 1] != '\0')
		return P_ERROR;
	*text = value;
	return P_OK;
}

status_t PMessage::FindInt8(const char* name, int8* value, int32 index) const
{
	return _Find(name, P_INT8_TYPE, value, sizeof(int8), index);
}

status_t PMessage::FindInt16(const char* name, int16* value, int32 index) const
{
	return _Find(name, P_INT16_TYPE, value, sizeof(int16), index);
}

status_t PMessage::FindInt32(const char* name, int32* value, int32 index) const
{
	return _Find(name, P_INT32_TYPE, value, sizeof(int32), index);
}

status_t PMessage::FindInt64(const char* name, int64* value, int32 index) const
{
	return _Find(name, P_INT64_TYPE, value, sizeof(int64), index);
}

status_t PMessage::FindBool(const char* name, bool* value, int32 index) const
{
	uint8 byte = 0;
	// A null value is passed on as a null out, so _Find reports the error and the assignment below
	// never sees a null pointer. Any non-zero stored byte reads as true.
	status_t status = _Find(name, P_BOOL_TYPE, value != nullptr ? &byte : nullptr, 1, index);
	if (status == P_OK)
		*value = byte != 0;
	return status;
}

status_t PMessage::FindFloat(const char* name, float* value, int32 index) const
{
	return _Find(name, P_FLOAT_TYPE, value, sizeof(float), index);
}

status_t PMessage::FindDouble(const char* name, double* value, int32 index) const
{
	return _Find(name, P_DOUBLE_TYPE, value, sizeof(double), index);
}

status_t PMessage::FindPointer(const char* name, void** pointer, int32 index) const
{
	return _Find(name, P_POINTER_TYPE, pointer, sizeof(void*), index);
}

status_t PMessage::FindMessage(const char* name, PMessage* message, int32 index) const
{
	// The copying assignment duplicates the nested message before it releases the target's fields,
	// so message may even be the one that contains it.
	const PMessageField* field = FindFieldIn(name, P_MESSAGE_TYPE, index);
	if (field == nullptr || message == nullptr)
		return P_ERROR;
	*message = *static_cast<const PMessage*>(field->data);
	return P_OK;
}

status_t PMessage::FindColor(const char* name, PColor* color, int32 index) const
{
	return _Find(name, P_RGB_COLOR_TYPE, color, sizeof(PColor), index);
}

status_t PMessage::FindData(const char* name, uint32 type, const void** data, int32* size,
	int32 index) const
{
	const PMessageField* field = FindFieldIn(name, type, index);
	if (field == nullptr)
		return P_ERROR;
	// Hands out the storage itself, not a copy. Bytes in the data area can be unaligned, so a
	// caller should copy them out and not cast the address to a wider type.
	if (data != nullptr)
		*data = _ValueOf(*field);
	if (size != nullptr)
		*size = (int32)field->size;
	return P_OK;
}

status_t PMessage::FindData(const char* name, uint32 type, const void** data, uint32* size,
	int32 index) const
{
	int32 stored = 0;
	status_t status = FindData(name, type, data, &stored, index);
	if (status == P_OK && size != nullptr)
		*size = (uint32)stored;
	return status;
}

status_t PMessage::FindData(const char* name, uint32 type, const void** data, size_t* size,
	int32 index) const
{
	int32 stored = 0;
	// Goes through the int32 form and casts back, which restores large sizes: 3000000000 is stored
	// as -1294967296 and returns as 3000000000. In the 64-bit forms below, the cast to uint32 also
	// prevents sign extension.
	status_t status = FindData(name, type, data, &stored, index);
	if (status == P_OK && size != nullptr)
		*size = (uint32)stored;
	return status;
}

status_t PMessage::FindData(const char* name, uint32 type, const void** data, int64* size,
	int32 index) const
{
	int32 stored = 0;
	status_t status = FindData(name, type, data, &stored, index);
	if (status == P_OK && size != nullptr)
		*size = (uint32)stored;
	return status;
}

// #pragma mark - Get

PRect PMessage::GetRect(const char* name, int32 index) const
{
	// The getters drop the status and rely on a failed Find leaving this default alone. A caller
	// that must tell a stored zero from a missing value needs the Find call.
	PRect rect(0, 0, 0, 0);
	FindRect(name, &rect, index);
	return rect;
}

PPoint PMessage::GetPoint(const char* name, int32 index) const
{
	PPoint point(0, 0);
	FindPoint(name, &point, index);
	return point;
}

const char* PMessage::GetString(const char* name, int32 index) const
{
	// Null means there is no usable text, while a stored empty text returns a pointer to its NUL.
	const char* text = nullptr;
	FindString(name, &text, index);
	return text;
}

int16 PMessage::GetInt16(const char* name, int32 index) const
{
	int16 value = 0;
	FindInt16(name, &value, index);
	return value;
}

int32 PMessage::GetInt32(const char* name, int32 index) const
{
	int32 value = 0;
	FindInt32(name, &value, index);
	return value;
}

bool PMessage::GetBool(const char* name, int32 index) const
{
	bool value = false;
	FindBool(name, &value, index);
	return value;
}

float PMessage::GetFloat(const char* name, int32 index) const
{
	float value = 0;
	FindFloat(name, &value, index);
	return value;
}

double PMessage::GetDouble(const char* name, int32 index) const
{
	double value = 0;
	FindDouble(name, &value, index);
	return value;
}

void* PMessage::GetPointer(const char* name, int32 index) const
{
	void* value = nullptr;
	FindPointer(name, &value, index);
	return value;
}

// #pragma mark - removal and queries

status_t PMessage::RemoveData(const char* name, uint32 type, int32 index)
{
	PMessageField* field = FindFieldIn(name, type, index);
	if (field == nullptr)
		return P_ERROR;
	// The position is worked out from the entry's address in the table, which holds because
	// FindFieldIn returns a pointer into fFields.
	_RemoveAt((uint32)(field - fFields));
	return P_OK;
}

status_t PMessage::RemoveName(const char* name)
{
	if (name == nullptr)
		return P_ERROR;
	uint32 hash = HashName(name);
	bool removed = false;
	uint32 i = 0;
	while (i < fFieldCount) {
		if (SameName(fFields[i], hash, name)) {
			// The next entry moves into this position: examine it again.
			_RemoveAt(i);
			removed = true;
		} else {
			i++;
		}
	}
	return removed ? P_OK : P_ERROR;
}

void PMessage::MakeEmpty()
{
	// The entries keep their old pointers' slots, now null, and a zero count makes them free for
	// reuse. As the fill of the data area is kept, later large values continue behind the old
	// ones.
	for (uint32 i = 0; i < fFieldCount; i++)
		_ReleaseValue(fFields[i]);
	fFieldCount = 0;
}

int32 PMessage::CountNames(uint32 type) const
{
	int32 names = 0;
	for (uint32 i = 0; i < fFieldCount; i++) {
		const PMessageField& field = fFields[i];
		if (!TypeMatches(field.type, type))
			continue;
		bool seen = false;
		// A name is counted at its first matching entry, found by scanning back over the earlier
		// ones, so the cost grows with the square of the field count. With a as int32, a as string
		// and b as int32, P_ANY_TYPE gives 2 and P_STRING_TYPE gives 1.
		for (uint32 j = 0; j < i && !seen; j++)
			seen =
				TypeMatches(fFields[j].type, type) && SameName(fFields[j], field.hash, field.name);
		if (!seen)
			names++;
	}
	return names;
}

status_t PMessage::GetInfo(uint32 type, int32 index, const char** name, uint32* foundType,
	int32* count) const
{
	if (index < 0)
		return P_ERROR;
	int32 names = 0;
	for (uint32 i = 0; i < fFieldCount; i++) {
		const PMessageField& field = fFields[i];
		if (!TypeMatches(field.type, type))
			continue;
		bool seen = false;
		for (uint32 j = 0; j < i && !seen; j++)
			seen =
				TypeMatches(fFields[j].type, type) && SameName(fFields[j], field.hash, field.name);
		if (seen)
			continue;
		// Counts first appearances until index of them have passed. For the names a, b, a, c,
		// index 2 skips a and b, ignores the second a and stops at c.
		if (names++ < index)
			continue;
		if (name != nullptr)
			*name = field.name;
		if (foundType != nullptr)
			*foundType = field.type;
		if (count != nullptr) {
			int32 values = 0;
			// Counting can start at i, because no earlier entry matches both this name and this
			// type. Values of the same name but another type are left out, even when the query was
			// for P_ANY_TYPE.
			for (uint32 j = i; j < fFieldCount; j++) {
				if (fFields[j].type == field.type && SameName(fFields[j], field.hash, field.name))
					values++;
			}
			*count = values;
		}
		return P_OK;
	}
	return P_ERROR;
}

status_t PMessage::GetNameInfo(const char* name, uint32* foundType, int32* count) const
{
	// The name's first entry in table order settles the type, so inserting or removing values can
	// change which type is reported.
	const PMessageField* field = FindFieldIn(name, P_ANY_TYPE, 0);
	if (field == nullptr)
		return P_ERROR;
	if (foundType != nullptr)
		*foundType = field->type;
	if (count != nullptr) {
		int32 values = 0;
		for (uint32 i = 0; i < fFieldCount; i++) {
			if (fFields[i].type == field->type && SameName(fFields[i], field->hash, field->name))
				values++;
		}
		*count = values;
	}
	return P_OK;
}

const PMessageField* PMessage::FieldAt(int32 index) const
{
	// The negative test must precede the cast, which would turn -1 into a huge unsigned number.
	// The returned entry is the live one and moves with the table.
	if (index < 0 || (uint32)index >= fFieldCount)
		return nullptr;
	return &fFields[index];
}
