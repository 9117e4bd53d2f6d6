// A value a context shares under a name, read through a variable, a getter or its own storage.
#pragma once

#include <cstddef>

#include "PContextEvents.h"
#include "PTypes.h"

class Context;

// Answers where the shared value lives; called as getter(cookie).
typedef void* (*ContextSharedDataGetter)(void* cookie);

class ContextSharedData {
public:
	// Longest item name kept, the NUL included.
	static constexpr size_t kNameSize = 32;
	// The name followed by the change suffix.
	static constexpr size_t kChangeEventSize = kNameSize + 8;

	// No owner, empty name, type 'LONG', nothing bound.
	ContextSharedData();
	// Bind and BindGetter at construction.
	ContextSharedData(Context* owner, const char* name, uint32 type, void* value);
	ContextSharedData(Context* owner, const char* name, uint32 type, ContextSharedDataGetter getter,
		void* cookie);
	// Leaves the owner's list while the owner lives.
	~ContextSharedData();

	ContextSharedData(const ContextSharedData&) = delete;
	ContextSharedData& operator=(const ContextSharedData&) = delete;

	// Binding appends the item to the owner's shared data (leaving a previous owner's). The
	// item never owns an outside variable.
	void Bind(Context* owner, const char* name, uint32 type, void* value);
	void BindGetter(Context* owner, const char* name, uint32 type, ContextSharedDataGetter getter,
		void* cookie);
	// The value goes into the item's own storage.
	void BindInt32(Context* owner, const char* name, int32 value);
	void BindInt64(Context* owner, const char* name, int64 value);
	void BindFloat(Context* owner, const char* name, float value);

	// Read through the value pointer, else through the getter's answer, else 0. The type says
	// how wide the value is: a native pointer for 'PNTR', 64 bits for 'LLNG', 32 bits otherwise;
	// GetInt32 answers the low 32 bits of it.
	int32 GetInt32() const;
	void* GetPointer() const;
	void* GetValue() const { return GetPointer(); }
	float GetFloat() const;

	// Only with a value pointer bound: a different value is stored and announced.
	void SetInt32(int32 value);
	void SetFloat(float value);
	// Only with a value pointer bound: a different pointer is bound instead and announced.
	void SetValuePointer(void* value);

	// Publishes the change event from the owner (object name: the item's name; object: the
	// item). Without a change event, before the first Subscribe, nobody is told.
	void NotifyChanged();
	// Registers the change event ("<name>_changed") on the owner the first time, then
	// subscribes the function to it there.
	void Subscribe(ContextEventFunc function, void* cookie);

	const char* Name() const { return fName; }
	uint32 Type() const { return fType; }
	Context* Owner() const { return fOwner; }
	// Empty until the first Subscribe.
	const char* ChangeEvent() const { return fChangeEvent; }

private:
	friend class Context;

	// Called by an owner being destroyed before the item.
	void _Detach() { fOwner = nullptr; }
	void _Attach(Context* owner, const char* name, uint32 type);
	const void* _ValueAddress() const;
	int64 _ReadValue() const;

	union {
		int32 fInt32;
		int64 fInt64;
		float fFloat;
		uint8 fBytes[8];
	} fStorage;
	char fName[kNameSize];
	uint32 fType;
	void* fValue;
	ContextSharedDataGetter fGetter;
	void* fCookie;
	Context* fOwner;
	char fChangeEvent[kChangeEventSize];
	bool fSubscribed;
};
