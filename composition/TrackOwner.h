// What a track needs of the document that owns it: the structure, the tempo map, its sibling
// tracks, the render-buffer index, the global phrase envelope and channel assignment. The
// composition implements it; tests use small doubles.
#pragma once

#include "framework/PTypes.h"

class Modificator;
class PLocker;
class SongStructure;
class TempoMap;
class Track;
class VstInstance;

class TrackOwner {
public:
	virtual ~TrackOwner() = default;

	// The structure tree whose units the track resolves its notes against; never null.
	virtual SongStructure* Structure() = 0;
	// Null while the document has no tempo map.
	virtual TempoMap* GetTempoMap() = 0;

	virtual int32 CountTracks() const = 0;
	virtual Track* TrackAt(int32 index) const = 0;

	// 0 or 1: which of the two event buffers of every track is current.
	virtual int32 RenderBufferIndex() const = 0;
	// Null when the document has none.
	virtual Modificator* GlobalPhraseEnvelope() = 0;
	// Whether the chord held on the MIDI input replaces the structure's chords.
	virtual bool IsLiveChordInput() const = 0;

	// The channel (1-16) a new track of that instrument kind, plug-in and instance should use.
	virtual uint8 FreeMidiChannel(int32 kind, const char* plugin, const VstInstance* instance) = 0;
	// The 1-based position of the instance among the document's instances of the same plug-in,
	// 0 when there are fewer than two.
	virtual int32 InstanceOrdinal(const VstInstance* instance) = 0;
	// The number by which the file being written names the instance, in the "trak" chunk of
	// every track using it and in the instance's own "vsti" chunk: 1, 2, 3... given out anew
	// for each write; 0 for none. A document that writes no plug-in states keeps 0.
	virtual int32 InstanceFileHandle(const VstInstance* instance)
	{
		(void)instance;
		return 0;
	}

	// The lock that serialises the document's renders (see Composition::RenderLocker), which
	// the track's publishing for the player needs held; null for a document without one.
	virtual PLocker* RenderLocker() { return nullptr; }

	// Renders every track of the document over [from, to) into its current buffer.
	virtual void RenderRange(int32 from, int32 to) = 0;
	// Track::Render is about to render the track into its buffer of bufferIndex (-1: into
	// none), regenerating what is dirty: what the document remembers of the ranges its
	// buffers hold may no longer be true.
	virtual void TrackRenderStarting(const Track* track, int32 bufferIndex)
	{
		(void)track;
		(void)bufferIndex;
	}
};
