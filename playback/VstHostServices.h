// The plug-in host as the instrument loading of the music layer and the composition layer see it.
#pragma once

#include "composition/CompositionServices.h"
#include "music/SoundSourceServices.h"

class VstHost;

// Serves callers that know owners only as untyped pointers. Calls about the registry go to the
// host, while name, program and state calls go directly to the instance, and those accept a null
// instance.
class VstPluginHostService : public PluginHostService {
public:
	explicit VstPluginHostService(VstHost* host) : fHost(host) {}

	VstInstance* GetInstance(const char* plugin, bool registerInstance, const void* owner,
		int32 ownerId) override;
	VstInstance* CreateInstance(const char* plugin, bool registerInstance, const void* owner,
		int32 ownerId, int32 flag) override;
	void ReleaseInstance(VstInstance* instance) override;
	void AddRef(VstInstance* instance) override;
	int32 FindPlugin(const char* pathOrName) override;
	const char* PluginPathAt(int32 index) override;
	const char* InstanceFileName(VstInstance* instance) override;
	void SetProgram(VstInstance* instance, int32 program) override;
	void SendBankProgram(VstInstance* instance, int32 program, int32 bankMSB, int32 bankLSB,
		int32 channel) override;
	// P_OK does not prove that a plug-in took the state: for an instance withheld from loading,
	// the block is merely kept, and GetState later returns it.
	[[nodiscard]] status_t SetState(VstInstance* instance, const void* data, size_t size) override;

private:
	// Borrowed: this class never deletes the host, which must outlive it and must not be null when
	// a forwarding call is made.
	VstHost* fHost;
};

// Gives the composition layer typed owners, and state blocks it can hold on to. Instances it
// creates are always registered under their bare file name. Per-instance calls accept null,
// answering 0, false or null, or doing nothing.
class VstCompositionHost : public CompositionPluginHost {
public:
	explicit VstCompositionHost(VstHost* host) : fHost(host) {}

	VstInstance* GetInstanceAt(int32 index, const Composition** owner, int32* userID) override;
	VstInstance* CreateInstance(const char* plugin, const Composition* owner,
		int32 userID) override;
	const char* InstanceFileName(VstInstance* instance) override;
	float OutputGain(VstInstance* instance) override;
	void SetOutputGain(VstInstance* instance, float gain) override;
	bool GetState(VstInstance* instance, void** block, int32* size) override;
	void SetState(VstInstance* instance, const void* block, int32 size) override;
	int32 RememberedHandle(VstInstance* instance) override;
	void SetRememberedHandle(VstInstance* instance, int32 handle) override;
	bool IsRestored(VstInstance* instance) override;
	void SetRestored(VstInstance* instance, bool restored) override;
	void AddRefInstancesOfComposition(Composition* composition) override;
	void CompositionLoadedHook(Composition* composition) override;
	int32 InstanceOrdinal(const VstInstance* instance, const Composition* owner) override;

private:
	// Borrowed under the same terms as in VstPluginHostService.
	VstHost* fHost;
};
