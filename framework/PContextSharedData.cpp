// Shared context values, and the context's list of them.
#include "PContextSharedData.h"

#include <cstdint>
#include <cstring>

#include "PContext.h"
#include "PMessage.h"
#include "PStringUtils.h"

namespace {

constexpr const char* kChangeSuffix = "_changed";

}  // namespace

// #pragma mark - binding

ContextSharedData::ContextSharedData() :
	fType(P_INT32_TYPE),
	fValue(nullptr),
	fGetter(nullptr),
	fCookie(nullptr),
	fOwner(nullptr),
	fSubscribed(false)
{
	fStorage.fInt64 = 0;
	fName[0] = '\0';
	fChangeEvent[0] = '\0';
}

ContextSharedData::ContextSharedData(Context* owner, const char* name, uint32 type, void* value) :
	ContextSharedData()
{
	Bind(owner, name, type, value);
}

ContextSharedData::ContextSharedData(Context* owner, const char* name, uint32 type,
	ContextSharedDataGetter getter, void* cookie) :
	ContextSharedData()
{
	BindGetter(owner, name, type, getter, cookie);
}

ContextSharedData::~ContextSharedData()
{
	if (fOwner != nullptr)
		fOwner->_RemoveSharedData(this);
}

void ContextSharedData::_Attach(Context* owner, const char* name, uint32 type)
{
	if (fOwner != nullptr)
		fOwner->_RemoveSharedData(this);
	fOwner = owner;
	if (fOwner != nullptr)
		fOwner->_AddSharedData(this);
	StrCopy(fName, name);
	fType = type;
	fValue = nullptr;
	fGetter = nullptr;
	fCookie = nullptr;
	fChangeEvent[0] = '\0';
	fSubscribed = false;
}

void ContextSharedData::Bind(Context* owner, const char* name, uint32 type, void* value)
{
	_Attach(owner, name, type);
	fValue = value;
}

void ContextSharedData::BindGetter(Context* owner, const char* name, uint32 type,
	ContextSharedDataGetter getter, void* cookie)
{
	_Attach(owner, name, type);
	fGetter = getter;
	fCookie = cookie;
}

void ContextSharedData::BindInt32(Context* owner, const char* name, int32 value)
{
	_Attach(owner, name, P_INT32_TYPE);
	fStorage.fInt64 = 0;
	fStorage.fInt32 = value;
	fValue = &fStorage;
}

void ContextSharedData::BindInt64(Context* owner, const char* name, int64 value)
{
	_Attach(owner, name, P_INT64_TYPE);
	fStorage.fInt64 = value;
	fValue = &fStorage;
}

void ContextSharedData::BindFloat(Context* owner, const char* name, float value)
{
	_Attach(owner, name, P_FLOAT_TYPE);
	fStorage.fInt64 = 0;
	fStorage.fFloat = value;
	fValue = &fStorage;
}

// #pragma mark - reading

const void* ContextSharedData::_ValueAddress() const
{
	if (fValue != nullptr)
		return fValue;
	if (fGetter != nullptr)
		return fGetter(fCookie);
	return nullptr;
}

int64 ContextSharedData::_ReadValue() const
{
	const void* address = _ValueAddress();
	if (address == nullptr)
		return 0;
	if (fType == P_POINTER_TYPE) {
		void* pointer = nullptr;
		memcpy(&pointer, address, sizeof(pointer));
		return (int64) reinterpret_cast<intptr_t>(pointer);
	}
	if (fType == P_INT64_TYPE) {
		int64 value = 0;
		memcpy(&value, address, sizeof(value));
		return value;
	}
	int32 value = 0;
	memcpy(&value, address, sizeof(value));
	return value;
}

int32 ContextSharedData::GetInt32() const
{
	return (int32)(uint32)(uint64)_ReadValue();
}

void* ContextSharedData::GetPointer() const
{
	return reinterpret_cast<void*>((intptr_t)_ReadValue());
}

float ContextSharedData::GetFloat() const
{
	const void* address = _ValueAddress();
	if (address == nullptr)
		return 0.0f;
	float value = 0;
	memcpy(&value, address, sizeof(value));
	return value;
}

// #pragma mark - changing

void ContextSharedData::SetInt32(int32 value)
{
	if (fValue == nullptr)
		return;
	int32 current = 0;
	memcpy(&current, fValue, sizeof(current));
	if (current == value)
		return;
	memcpy(fValue, &value, sizeof(value));
	NotifyChanged();
}

void ContextSharedData::SetFloat(float value)
{
	if (fValue == nullptr)
		return;
	float current = 0;
	memcpy(&current, fValue, sizeof(current));
	if (current == value)
		return;
	memcpy(fValue, &value, sizeof(value));
	NotifyChanged();
}

void ContextSharedData::SetValuePointer(void* value)
{
	if (fValue == nullptr || value == fValue)
		return;
	fValue = value;
	NotifyChanged();
}

void ContextSharedData::NotifyChanged()
{
	if (fOwner == nullptr || fChangeEvent[0] == '\0')
		return;
	// The subscriptions that Subscribe makes live in the owner's own list, so the owner is
	// included: otherwise nobody who subscribed through the item would ever be told.
	fOwner->PublishEvent(fChangeEvent, fName, this, 0, nullptr, fSubscribed);
}

void ContextSharedData::Subscribe(ContextEventFunc function, void* cookie)
{
	if (fOwner == nullptr)
		return;
	if (!fSubscribed) {
		char event[kChangeEventSize];
		StrCopy(event, fName);
		StrAppend(event, kChangeSuffix);
		StrCopy(fChangeEvent, fOwner->RegisterEvent(event));
		fSubscribed = true;
	}
	fOwner->SubscribeEvent(fChangeEvent, function, cookie);
}

// #pragma mark - the context's list

void Context::_AddSharedData(ContextSharedData* item)
{
	if (item != nullptr && !fSharedData.HasItem(item))
		fSharedData.AddItem(item);
}

void Context::_RemoveSharedData(ContextSharedData* item)
{
	fSharedData.RemoveItem(item);
}

ContextSharedData* Context::FindSharedData(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (int32 i = 0; i < fSharedData.CountItems(); i++) {
		ContextSharedData* item = static_cast<ContextSharedData*>(fSharedData.ItemAt(i));
		if (strcmp(item->Name(), name) == 0)
			return item;
	}
	return nullptr;
}

bool Context::GetSharedDataName(int32 index, char* name, size_t size) const
{
	const ContextSharedData* item =
		static_cast<const ContextSharedData*>(fSharedData.ItemAt(index));
	if (item == nullptr)
		return false;
	if (name != nullptr)
		StrCopy(name, item->Name(), size);
	return true;
}
