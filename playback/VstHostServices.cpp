// The lower layers' view of the plug-in host, forwarded to the registry and the instances.
#include "VstHostServices.h"

#include <stdlib.h>
#include <string.h>

#include "playback/VstHost.h"
#include "playback/VstInstance.h"

namespace {

// The composition names plug-ins by file name only; any folder part is dropped so that a file
// cannot make the host open a path of its choosing.
const char* _BareName(const char* plugin)
{
	// Null passes straight through, because strrchr must not be given a null pointer;
	// CreateInstance below turns it into a refusal.
	if (plugin == nullptr)
		return nullptr;
	const char* name = strrchr(plugin, '\\');
	if (name == nullptr)
		name = strrchr(plugin, '/');
	// The result points into the caller's string, so it lives only as long as that does.
	// "Plugins/Synth.dll" gives "Synth.dll", while "Plugins/" gives an empty name.
	return name != nullptr ? name + 1 : plugin;
}

}  // namespace

VstInstance* VstPluginHostService::GetInstance(const char* plugin, bool registerInstance,
	const void* owner, int32 ownerId)
{
	return fHost->GetInstance(plugin, registerInstance, owner, ownerId);
}

VstInstance* VstPluginHostService::CreateInstance(const char* plugin, bool registerInstance,
	const void* owner, int32 ownerId, int32 flag)
{
	// The interface carries the flag as a number; any value but 0 becomes true.
	return fHost->CreateInstance(plugin, registerInstance, owner, ownerId, flag != 0);
}

void VstPluginHostService::ReleaseInstance(VstInstance* instance)
{
	fHost->ReleaseInstance(instance);
}

void VstPluginHostService::AddRef(VstInstance* instance)
{
	(void)fHost->AddRef(instance);
}

int32 VstPluginHostService::FindPlugin(const char* pathOrName)
{
	return fHost->FindPlugin(pathOrName);
}

const char* VstPluginHostService::PluginPathAt(int32 index)
{
	return fHost->RegisteredPathAt(index);
}

const char* VstPluginHostService::InstanceFileName(VstInstance* instance)
{
	return instance != nullptr ? instance->Name() : nullptr;
}

// The instance calls the plug-in at once and records the program as current, unlike
// SendBankProgram, which only queues events.
void VstPluginHostService::SetProgram(VstInstance* instance, int32 program)
{
	if (instance != nullptr)
		instance->SetProgram(program);
}

// The instance queues three events at time 0 under its event lock: controller 0 with bankMSB,
// controller 32 with bankLSB, then the program change. Only the low four bits of the channel
// count, so 17 addresses channel 1.
void VstPluginHostService::SendBankProgram(VstInstance* instance, int32 program, int32 bankMSB,
	int32 bankLSB, int32 channel)
{
	if (instance != nullptr)
		instance->SendBankProgram(program, bankMSB, bankLSB, channel);
}

status_t VstPluginHostService::SetState(VstInstance* instance, const void* data, size_t size)
{
	// The instance takes an int32 size: without this bound 0x80000000 bytes would turn negative in
	// the cast. A size of 0 gets past here and is refused by the instance with the same status.
	if (instance == nullptr || size > 0x7FFFFFFF)
		return P_BAD_VALUE;
	return instance->SetState(data, (int32)size);
}

VstInstance* VstCompositionHost::GetInstanceAt(int32 index, const Composition** owner,
	int32* userID)
{
	// The host reports owners as untyped pointers, hence the local and the cast. It starts as null
	// so that the caller's owner is defined even if the host writes nothing; callers that don't
	// need the owner pass null.
	const void* anyOwner = nullptr;
	VstInstance* instance = fHost->GetInstanceAt(index, &anyOwner, userID);
	if (owner != nullptr)
		*owner = static_cast<const Composition*>(anyOwner);
	return instance;
}

VstInstance* VstCompositionHost::CreateInstance(const char* plugin, const Composition* owner,
	int32 userID)
{
	const char* name = _BareName(plugin);
	// Catches a null plug-in as well as a path that ends in its separator, such as "Plugins/",
	// before the host is asked.
	if (name == nullptr || name[0] == '\0')
		return nullptr;
	// Counted once per track that binds to it when the composition is read.
	return fHost->CreateInstance(name, true, owner, userID, false);
}

const char* VstCompositionHost::InstanceFileName(VstInstance* instance)
{
	return instance != nullptr ? instance->Name() : nullptr;
}

float VstCompositionHost::OutputGain(VstInstance* instance)
{
	// No instance reads as silence, whereas a newly constructed instance starts at a gain of 1.0.
	return instance != nullptr ? instance->OutputGain() : 0.0f;
}

void VstCompositionHost::SetOutputGain(VstInstance* instance, float gain)
{
	if (instance != nullptr)
		instance->SetOutputGain(gain);
}

// On success the caller owns a malloc'd copy and must release it with free. On failure neither
// output is written.
bool VstCompositionHost::GetState(VstInstance* instance, void** block, int32* size)
{
	if (instance == nullptr || block == nullptr || size == nullptr)
		return false;
	void* state = nullptr;
	// The block belongs to the instance or to the plug-in, and a later GetState may free or
	// replace it, hence the copy below. A plug-in that has failed yields the last state kept for
	// it, if there is one.
	int32 stateSize = instance->GetState(&state);
	if (state == nullptr || stateSize <= 0)
		return false;
	void* copy = malloc((size_t)stateSize);
	if (copy == nullptr)
		return false;
	memcpy(copy, state, (size_t)stateSize);
	*block = copy;
	*size = stateSize;
	return true;
}

// SetRememberedHandle has to come first: with a handle of 0 no copy is kept. With a copy,
// ApplyKeptState can later select the track's program and then apply the state again over it.
void VstCompositionHost::SetState(VstInstance* instance, const void* block, int32 size)
{
	if (instance == nullptr || size <= 0)
		return;
	(void)instance->SetState(block, size);
	// An instance a file names by its handle gets its tracks later: their program comes first.
	if (instance->ChunkId() != 0)
		instance->KeepRestoredState(block, size);
}

int32 VstCompositionHost::RememberedHandle(VstInstance* instance)
{
	// 0 means no handle, which is also the value an instance is constructed with.
	return instance != nullptr ? instance->ChunkId() : 0;
}

void VstCompositionHost::SetRememberedHandle(VstInstance* instance, int32 handle)
{
	if (instance != nullptr)
		instance->SetChunkId(handle);
}

bool VstCompositionHost::IsRestored(VstInstance* instance)
{
	return instance != nullptr && instance->IsRestored();
}

void VstCompositionHost::SetRestored(VstInstance* instance, bool restored)
{
	if (instance != nullptr)
		instance->SetRestored(restored);
}

void VstCompositionHost::AddRefInstancesOfComposition(Composition* composition)
{
	fHost->AddRefInstancesOfComposition(composition);
}

void VstCompositionHost::CompositionLoadedHook(Composition* composition)
{
	fHost->CompositionLoadedHook(composition);
}

int32 VstCompositionHost::InstanceOrdinal(const VstInstance* instance, const Composition* owner)
{
	return fHost->InstanceNumber(instance, owner);
}
