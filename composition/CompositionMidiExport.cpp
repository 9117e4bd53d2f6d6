// Exporting the composition, or one of its tracks, as a Standard MIDI File.
#include "Composition.h"

#include "framework/PLocker.h"

#include "MidiExport.h"
#include "StructureUnit.h"
#include "Track.h"

namespace {

// -1 while the whole composition is written, else the one track written; one file is written
// at a time.
int32 sExportTrackIndex = -1;

}  // namespace

status_t Composition::ExportMidi(const char* path)
{
	// The export lays the structure out and renders every track: no render may run meanwhile.
	PAutoLocker renderLocker(&fRenderLock);
	UpdateStructure();
	sExportTrackIndex = -1;
	StructureUnit* root = RootUnit();
	status_t result = WriteMidiFile(path, 1, CountTracks(), MidiExportTempo(root->fTempo),
		WriteMidiTrackCallback, this, Name(), kMidiExportText,
		MidiExportNumerator(root->fBeatsPerBar), 4);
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
	status_t result = WriteMidiFile(path, 1, 1, MidiExportTempo(root->fTempo),
		WriteMidiTrackCallback, this, Name(), kMidiExportText,
		MidiExportNumerator(root->fBeatsPerBar), 4);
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
		track = composition->TrackAt(trackIndex);
		if (track != nullptr && track->IsMuted())
			return 0;
	}
	if (track == nullptr)
		return 0;

	EventBuffer* buffer = track->CurrentEventBuffer();
	track->Render(0, kSongEndTick, buffer);
	int32 channel = MidiExportChannel(track->MidiChannel());
	WriteMidiTrackEvents(track->DisplayName(), channel,
		MidiExportProgram(track->GetInstrument(), channel), *buffer);
	return 0;
}
