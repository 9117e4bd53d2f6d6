// What the composition needs of the playback layer: the plug-in host's live instances and the
// audio device's sample rate. The playback layer installs them; tests install doubles.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

class Composition;
class VstInstance;

// The sample rate the tempo map is built for while the playback layer has set none.
constexpr int32 kDefaultAudioSampleRate = 44100;

// The plug-in host as the composition file and the document see it.
class CompositionPluginHost {
public:
	virtual ~CompositionPluginHost() = default;

	// The index-th live instance in the host's order with its owner (the composition it was
	// created for, or null) and user ID (the track ID it was created for, -1 for an instance
	// shared by several tracks); null past the end. Either output may be null.
	virtual VstInstance* GetInstanceAt(int32 index, const Composition** owner, int32* userID) = 0;
	// A new instance of the named plug-in for the composition with use count 1; null when it
	// cannot be created (the host reports that to the user itself). The name is a bare file
	// name, looked up among the plug-ins the host knows, never opened as a path.
	virtual VstInstance* CreateInstance(const char* plugin, const Composition* owner,
		int32 userID) = 0;
	// The plug-in's file name, without folder.
	virtual const char* InstanceFileName(VstInstance* instance) = 0;
	virtual float OutputGain(VstInstance* instance) = 0;
	virtual void SetOutputGain(VstInstance* instance, float gain) = 0;
	// A new state block (release it with free()) and its size; false when there is none.
	virtual bool GetState(VstInstance* instance, void** block, int32* size) = 0;
	// Sizes of 0 or less are ignored.
	virtual void SetState(VstInstance* instance, const void* block, int32 size) = 0;

	// The handle read from a "vsti" chunk that the instance remembers; 0 when none.
	virtual int32 RememberedHandle(VstInstance* instance) = 0;
	virtual void SetRememberedHandle(VstInstance* instance, int32 handle) = 0;
	// Set when a version 1 "vsti" chunk restored the instance's state.
	virtual bool IsRestored(VstInstance* instance) = 0;
	virtual void SetRestored(VstInstance* instance, bool restored) = 0;

	// Gives every instance that remembers a handle to the plug-in tracks of the composition
	// that recorded the same handle, one more use per track.
	virtual void AddRefInstancesOfComposition(Composition* composition) = 0;
	virtual void CompositionLoadedHook(Composition* composition) = 0;
	// The 1-based position of the instance among the composition's instances of the same
	// plug-in; 0 when there are fewer than two.
	virtual int32 InstanceOrdinal(const VstInstance* instance, const Composition* owner) = 0;
};

// The installed host; null until the playback layer installs one. The caller keeps ownership.
void SetCompositionPluginHost(CompositionPluginHost* host);
CompositionPluginHost* GetCompositionPluginHost();

// Frames per second of the audio output, read whenever a tempo map is built.
void SetAudioSampleRate(int32 rate);
int32 AudioSampleRate();
