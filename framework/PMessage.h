// Typed messages: a what code plus named, typed fields, with the byte image they flatten to.
#pragma once

#include <cstddef>

#include "PColor.h"
#include "PPoint.h"
#include "PRect.h"
#include "PTypes.h"

class PHandler;
class PMessage;

// The per-message callback: called as callback(cookie, message); true ends the dispatch.
typedef bool (*PMessageCallback)(void* cookie, PMessage* message);

// Field type codes.
constexpr uint32 P_STRING_TYPE = FourCC('C', 'S', 'T', 'R');
constexpr uint32 P_INT8_TYPE = FourCC('B', 'Y', 'T', 'E');
constexpr uint32 P_INT16_TYPE = FourCC('S', 'H', 'R', 'T');
constexpr uint32 P_INT32_TYPE = FourCC('L', 'O', 'N', 'G');
constexpr uint32 P_INT64_TYPE = FourCC('L', 'L', 'N', 'G');
constexpr uint32 P_BOOL_TYPE = FourCC('B', 'O', 'O', 'L');
constexpr uint32 P_FLOAT_TYPE = FourCC('F', 'L', 'O', 'T');
constexpr uint32 P_DOUBLE_TYPE = FourCC('D', 'B', 'L', 'E');
constexpr uint32 P_POINTER_TYPE = FourCC('P', 'N', 'T', 'R');
constexpr uint32 P_MESSAGE_TYPE = FourCC('M', 'S', 'G', 'G');
constexpr uint32 P_RGB_COLOR_TYPE = FourCC('R', 'G', 'B', '8');
constexpr uint32 P_RECT_TYPE = FourCC('R', 'E', 'C', 'T');
constexpr uint32 P_POINT_TYPE = FourCC('B', 'P', 'N', 'T');
constexpr uint32 P_RAW_TYPE = FourCC('R', 'A', 'W', 'T');
constexpr uint32 P_UINT16_TYPE = FourCC('U', 'S', 'H', 'T');
constexpr uint32 P_UINT32_TYPE = FourCC('U', 'L', 'N', 'G');
constexpr uint32 P_UINT64_TYPE = FourCC('U', 'L', 'L', 'G');
constexpr uint32 P_OFF_T_TYPE = FourCC('O', 'F', 'F', 'T');
// Never stored; in queries it matches every type.
constexpr uint32 P_ANY_TYPE = FourCC('A', 'N', 'Y', 'T');

// The magic word that starts every flattened image.
constexpr uint32 P_MESSAGE_MAGIC = FourCC('P', 'M', 'S', 'G');

// One value of a message. Pointer fields ('PNTR') hold a whole native pointer: 8 bytes in this
// 64-bit build, in memory and in the flattened image alike. The image of a pointer is only
// meaningful inside the process that wrote it (posted messages, drags, replies), so no fixed
// 4-byte width is needed to read it elsewhere.
struct PMessageField {
	static constexpr size_t kInlineSize = 16;
	static constexpr size_t kNameSize = 32;  // 31 characters and the NUL

	uint32 type;
	uint32 hash;
	uint32 size;
	// Null when the value lies in inlineData; otherwise the value in the message's data area,
	// a heap block owned by the field, or (type 'MSGG') the nested message owned by the field.
	void* data;
	uint8 inlineData[kInlineSize];
	char name[kNameSize];
};

class PMessage {
public:
	static constexpr uint32 kInlineFields = 64;
	// The heap table grows by half again, and by this many entries at least.
	static constexpr uint32 kFieldGrowStep = 128;
	static constexpr uint32 kDataAreaSize = 128;
	static constexpr size_t kMaxNameLength = PMessageField::kNameSize - 1;

	// Construction and copying; copies are deep (nested messages included).
	PMessage();
	explicit PMessage(uint32 what);
	// Lets PMessage(0) and PMessage('CODE') pick the what-code form.
	explicit PMessage(int32 what);
	PMessage(const PMessage& other);
	// A null source gives an empty message.
	explicit PMessage(const PMessage* other);
	// Takes the other's fields over without copying them; the other is left empty.
	PMessage(PMessage&& other) noexcept;
	virtual ~PMessage();
	// Safe also when other lies inside this message (a nested message of it).
	PMessage& operator=(const PMessage& other);
	PMessage& operator=(PMessage&& other) noexcept;

	// Routing settings read by the looper's dispatch; not part of the flattened image.
	PMessage* SetCallback(PMessageCallback callback, void* cookie);
	// The object whose MessageReceived takes the message at dispatch; not owned.
	PMessage* SetHandlerObject(PHandler* object);
	PMessageCallback Callback() const { return fCallback; }
	void* Cookie() const { return fCookie; }
	PHandler* HandlerObject() const { return fHandlerObject; }

	uint32 what;

	// Add: index -1 appends; n >= 0 inserts before the n-th value of that name and type.
	// Each returns this message, or null for a name that is null or longer than 31 characters
	// (or when memory runs out).
	PMessage* AddRect(const char* name, PRect rect, int32 index = -1);
	PMessage* AddPoint(const char* name, PPoint point, int32 index = -1);
	// A null text is stored as the empty text.
	PMessage* AddString(const char* name, const char* text, int32 index = -1);
	PMessage* AddInt8(const char* name, int8 value, int32 index = -1);
	PMessage* AddInt16(const char* name, int16 value, int32 index = -1);
	PMessage* AddInt32(const char* name, int32 value, int32 index = -1);
	PMessage* AddInt64(const char* name, int64 value, int32 index = -1);
	PMessage* AddBool(const char* name, bool value, int32 index = -1);
	PMessage* AddFloat(const char* name, float value, int32 index = -1);
	PMessage* AddDouble(const char* name, double value, int32 index = -1);
	// The message never owns what the pointer points to.
	PMessage* AddPointer(const char* name, const void* pointer, int32 index = -1);
	// Stores a deep copy; the caller keeps its message. A null message is refused.
	PMessage* AddMessage(const char* name, const PMessage* message, int32 index = -1);
	PMessage* AddColor(const char* name, PColor color, int32 index = -1);
	// Raw bytes of any type but 'ANYT'. For 'MSGG' data is a PMessage, as FindData hands out.
	PMessage* AddData(const char* name, uint32 type, const void* data, size_t size,
		int32 index = -1);

	// Replace: replaces the index-th value of that name and type, or appends a new field when
	// there is none (or the index is negative). Same results as Add.
	PMessage* ReplaceRect(const char* name, PRect rect, int32 index = 0);
	PMessage* ReplacePoint(const char* name, PPoint point, int32 index = 0);
	PMessage* ReplaceString(const char* name, const char* text, int32 index = 0);
	PMessage* ReplaceInt8(const char* name, int8 value, int32 index = 0);
	PMessage* ReplaceInt16(const char* name, int16 value, int32 index = 0);
	PMessage* ReplaceInt32(const char* name, int32 value, int32 index = 0);
	PMessage* ReplaceInt64(const char* name, int64 value, int32 index = 0);
	PMessage* ReplaceBool(const char* name, bool value, int32 index = 0);
	PMessage* ReplaceFloat(const char* name, float value, int32 index = 0);
	PMessage* ReplaceDouble(const char* name, double value, int32 index = 0);
	PMessage* ReplacePointer(const char* name, const void* pointer, int32 index = 0);
	PMessage* ReplaceMessage(const char* name, const PMessage* message, int32 index = 0);
	PMessage* ReplaceColor(const char* name, PColor color, int32 index = 0);
	PMessage* ReplaceData(const char* name, uint32 type, const void* data, size_t size,
		int32 index = 0);

	// Find: 0, or -1 when there is no such value (the out argument is then untouched).
	// An index of -1 means the first value, as 0 does.
	status_t FindRect(const char* name, PRect* rect, int32 index = 0) const;
	status_t FindPoint(const char* name, PPoint* point, int32 index = 0) const;
	// Points *text at the stored text; valid until the field or the table changes.
	status_t FindString(const char* name, const char** text, int32 index = 0) const;
	status_t FindInt8(const char* name, int8* value, int32 index = 0) const;
	status_t FindInt16(const char* name, int16* value, int32 index = 0) const;
	status_t FindInt32(const char* name, int32* value, int32 index = 0) const;
	status_t FindInt64(const char* name, int64* value, int32 index = 0) const;
	status_t FindBool(const char* name, bool* value, int32 index = 0) const;
	status_t FindFloat(const char* name, float* value, int32 index = 0) const;
	status_t FindDouble(const char* name, double* value, int32 index = 0) const;
	status_t FindPointer(const char* name, void** pointer, int32 index = 0) const;
	template <typename T>
	status_t FindPointer(const char* name, T** pointer, int32 index = 0) const
	{
		void* value = nullptr;
		status_t status = FindPointer(name, &value, index);
		if (status == P_OK && pointer != nullptr)
			*pointer = static_cast<T*>(value);
		return status;
	}
	// Assigns a deep copy of the nested message to *message.
	status_t FindMessage(const char* name, PMessage* message, int32 index = 0) const;
	status_t FindColor(const char* name, PColor* color, int32 index = 0) const;
	// The address and size of the stored bytes (for 'MSGG' the nested PMessage); type may be 'ANYT'.
	status_t FindData(const char* name, uint32 type, const void** data, int32* size,
		int32 index = 0) const;
	status_t FindData(const char* name, uint32 type, const void** data, uint32* size,
		int32 index = 0) const;
	status_t FindData(const char* name, uint32 type, const void** data, size_t* size,
		int32 index = 0) const;
	status_t FindData(const char* name, uint32 type, const void** data, int64* size,
		int32 index = 0) const;
	// For callers that want the address only.
	status_t FindData(const char* name, uint32 type, const void** data, std::nullptr_t,
		int32 index = 0) const
	{
		return FindData(name, type, data, static_cast<int32*>(nullptr), index);
	}

	// Get: the value, or a fixed default when absent (null, 0, false, (0, 0), (0, 0, 0, 0)).
	PRect GetRect(const char* name, int32 index = 0) const;
	PPoint GetPoint(const char* name, int32 index = 0) const;
	const char* GetString(const char* name, int32 index = 0) const;
	int16 GetInt16(const char* name, int32 index = 0) const;
	int32 GetInt32(const char* name, int32 index = 0) const;
	bool GetBool(const char* name, int32 index = 0) const;
	float GetFloat(const char* name, int32 index = 0) const;
	double GetDouble(const char* name, int32 index = 0) const;
	void* GetPointer(const char* name, int32 index = 0) const;

	// Removal and queries.
	// Removes the index-th value of that name whose type matches (type may be 'ANYT'); 0 or -1.
	status_t RemoveData(const char* name, uint32 type = P_ANY_TYPE, int32 index = 0);
	// Removes every value of that name, of any type; 0, or -1 when there was none.
	status_t RemoveName(const char* name);
	// Releases every value; the what code, the table and the data area's used count stay.
	void MakeEmpty();
	bool IsEmpty() const { return fFieldCount == 0; }
	// Distinct names among the fields of that type ('ANYT': of any type).
	int32 CountNames(uint32 type) const;
	// The index-th distinct name among the fields whose type matches, the type of its first
	// matching field and the count of its fields of that type. Out pointers may be null.
	status_t GetInfo(uint32 type, int32 index, const char** name, uint32* foundType,
		int32* count) const;
	// The type of the first field of that name and the count of its fields of that type.
	status_t GetNameInfo(const char* name, uint32* foundType, int32* count) const;

	// Inspection: all fields in table order, the table's capacity and the data area's fill.
	int32 CountFields() const { return (int32)fFieldCount; }
	const PMessageField* FieldAt(int32 index) const;
	uint32 FieldCapacity() const
	{
		return fFields == fInlineFields ? kInlineFields : fHeapCapacity;
	}
	uint32 DataAreaUsed() const { return fDataUsed; }
	bool IsInDataArea(const void* address) const;

	// The flattened byte image: the writer's byte order; the reader takes either.
	size_t FlattenedSize() const;
	// 0, or -1 when the buffer is too small (what was written is then no valid image).
	[[nodiscard]] status_t Flatten(void* buffer, size_t size) const;
	// Replaces what code and fields by those of the image; routing settings stay.
	// 0, or -1 for a null buffer, a wrong magic or a damaged image (the message is then empty).
	// Never reads past size bytes.
	[[nodiscard]] status_t Unflatten(const void* buffer, size_t size);
	// Reads within the buffer size recorded in the image's own header (the size Flatten was
	// given). Only for images whose buffer is known to be that large; prefer the sized form.
	[[nodiscard]] status_t Unflatten(const void* buffer);

	// Core operations.
	// Sum of the name read as little-endian 32-bit words, a last partial word zero-padded.
	static uint32 HashName(const char* name);
	// The index-th field (-1: the first) of that name whose type matches, or null.
	PMessageField* FindFieldIn(const char* name, uint32 type, int32 index) const;
	PMessageField* LocateField(const char* name, uint32 type, int32 index) const
	{
		return FindFieldIn(name, type, index);
	}
	// Add semantics; null for a bad name or when memory runs out.
	PMessageField* InsertField(const char* name, uint32 type, int32 index, size_t size,
		const void* data);
	// Replace semantics; null for a bad name or when memory runs out.
	PMessageField* ReplaceField(const char* name, uint32 type, int32 index, size_t size,
		const void* data);

private:
	void _Init();
	void _CopyFrom(const PMessage& other);
	// Moves the fields of other into this empty message and leaves other empty.
	void _TakeFrom(PMessage& other);
	PMessageField* _NewEntry(const char* name, uint32 type, int32 index);
	const void* _ValueOf(const PMessageField& field) const;
	void _ReleaseAll();
	void _ReleaseValue(PMessageField& field);
	bool _StoreValue(PMessageField& field, uint32 type, size_t size, const void* data);
	bool _GrowTable();
	void _RemoveAt(uint32 position);
	PMessage* _Add(const char* name, uint32 type, const void* data, size_t size, int32 index);
	PMessage* _Replace(const char* name, uint32 type, const void* data, size_t size, int32 index);
	status_t _Find(const char* name, uint32 type, void* out, size_t size, int32 index) const;
	// Adds a nested message that the caller hands over; deletes it when that fails.
	PMessageField* _InsertAdopted(const char* name, int32 index, uint32 sizeWord,
		PMessage* message);
	// Image writing and bounded reading; depth counts the nesting of the image being read.
	status_t _FlattenInto(uint8* start, uint8* end, size_t sizeWord) const;
	status_t _UnflattenFrom(const uint8* start, const uint8* end, int32 depth);

	PMessageCallback fCallback;
	void* fCookie;
	PHandler* fHandlerObject;
	PMessageField* fFields;
	PMessageField fInlineFields[kInlineFields];
	uint32 fFieldCount;
	uint32 fHeapCapacity;
	uint8 fDataArea[kDataAreaSize];
	uint32 fDataUsed;
};
