// Exporting the composition, or one of its tracks, as a Standard MIDI File.
#include "Composition.h"

#include <vector>

#include "framework/PLocker.h"
#include "music/Instrument.h"

#include "MidiExport.h"
#include "StructureUnit.h"
#include "TempoMap.h"
#include "Track.h"

namespace {

// -1 while the whole composition is written, else the one track written; one file is written
// at a time.
int32 sExportTrackIndex = -1;

// Any rate does: only the ticks, tempi and meters of the map are written.
constexpr int32 kTempoMapSampleRate = 44100;

// Every change of tempo and meter of the song, in tick order.
std::vector<MidiTempoChange> TempoChangesOf(StructureUnit* root)
{
	TempoMap map;
	map.Build(root, kTempoMapSampleRate, TempoMap::kNormalSpeed);
	std::vector<MidiTempoChange> changes;
	TempoSegment segment;
	for (int32 i = 0; map.GetSegment(i, &segment); i++) {
		changes.push_back({segment.fStartTick, MidiExportTempo(segment.fTempo),
			MidiExportNumerator(segment.fBeatsPerBar)});
	}
	return changes;
}

// The tracks of the song a file holds: every one but the metronome's, which playback adds to
// the composition for its clicks and no file keeps.
int32 CountExportedTracks(Composition* composition)
{
	int32 count = 0;
	for (int32 i = 0; i < composition->CountTracks(); i++)
		count += composition->TrackAt(i)->ID() != kMetronomeTrackID ? 1 : 0;
	return count;
}

Track* ExportedTrackAt(Composition* composition, int32 index)
{
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		Track* track = composition->TrackAt(i);
		if (track->ID() != kMetronomeTrackID && index-- == 0)
			return track;
	}
	return nullptr;
}

}  // namespace

status_t Composition::ExportMidi(const char* path)
{
	// The export lays the structure out and renders every track: no render may run meanwhile.
	PAutoLocker renderLocker(&fRenderLock);
	UpdateStructure();
	sExportTrackIndex = -1;
	StructureUnit* root = RootUnit();
	std::vector<MidiTempoChange> changes = TempoChangesOf(root);
	status_t result = WriteMidiFile(path, 1, CountExportedTracks(this),
		MidiExportTempo(root->fTempo), WriteMidiTrackCallback, this, Name(), kMidiExportText,
		MidiExportNumerator(root->fBeatsPerBar), 4, changes.data(), (int32)changes.size());
	return result;
}

status_t Composition::ExportMidiTrack(const char* path, int32 trackIndex)
{
	if (TrackAt(trackIndex) == nullptr)
		return P_ERROR;
	PAutoLocker renderLocker(&fRenderLock);
	UpdateStructure();
	sExportTrackIndex = trackIndex;
	StructureUnit* root = RootUnit();
	std::vector<MidiTempoChange> changes = TempoChangesOf(root);
	status_t result = WriteMidiFile(path, 1, 1, MidiExportTempo(root->fTempo),
		WriteMidiTrackCallback, this, Name(), kMidiExportText,
		MidiExportNumerator(root->fBeatsPerBar), 4, changes.data(), (int32)changes.size());
	sExportTrackIndex = -1;
	return result;
}

int32 Composition::WriteMidiTrackCallback(int32 trackIndex, void* cookie)
{
	Composition* composition = static_cast<Composition*>(cookie);
	Track* track;
	if (sExportTrackIndex >= 0)
		track = composition->TrackAt(sExportTrackIndex);
	else {
		track = ExportedTrackAt(composition, trackIndex);
		if (track != nullptr && track->IsMuted())
			return 0;
	}
	if (track == nullptr)
		return 0;

	EventBuffer* buffer = track->CurrentEventBuffer();
	track->Render(0, kSongEndTick, buffer);
	// A kit of a SoundFont plays on the track's own synthesizer channel; a file player has its
	// kits on the percussion channel only.
	const Instrument* instrument = track->GetInstrument();
	const int32 channel = instrument != nullptr && instrument->IsSoundFontKit()
		? kMidiPercussionChannel
		: MidiExportChannel(track->MidiChannel());
	WriteMidiTrackEvents(track->DisplayName(), channel, MidiExportProgram(instrument, channel),
		*buffer);
	return 0;
}
