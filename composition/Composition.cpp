// The composition document: construction, identity, the track list, the render cache, channel
// assignment and the hand-over of plug-in instances between two documents.
#include "Composition.h"

#include <cstdio>
#include <cstring>

#include "framework/PStringUtils.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "music/SoundSourceServices.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "platform/PlatDebug.h"

#include "CompositionServices.h"
#include "StructureUnit.h"
#include "Track.h"

namespace {

constexpr const char* kGlobalEnvelopeName = "Global Phrase Envelope";
constexpr const char* kEnvelopeLabel = "Envelope Segments";
constexpr float kGlobalEnvelopeValue = 72.0f;
// Channels are numbered from 1 to 16, not from 0, so tables indexed by channel need one element
// more than this.
constexpr int32 kChannelCount = 16;
constexpr int32 kGeneralMidiPercussionChannel = 10;
constexpr const char* kAudioTrackName = "Audio";
constexpr const char* kPresetTemplate = "{preset}";
constexpr int32 kAudioTrackKind = 3;
// "Show&Edit Chord Notes"
constexpr int32 kShowAndEditChordNotes = 2;

// The result is cut to kCompositionTextSize - 1 characters and always terminated; a null text is
// stored as the empty string. The destination must have room for kCompositionTextSize bytes.
void CopyName(char* out, const char* text)
{
	snprintf(out, kCompositionTextSize, "%s", text != nullptr ? text : "");
}

// Null and the empty string count as equal, so a plug-in without a file name matches whichever way
// its absence is given.
bool SameText(const char* a, const char* b)
{
	return strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

}  // namespace

Composition::Composition(const char* path) :
	fTrackListVersion(0),
	fLiveChordInput(false),
	fNextTrackID(0),
	fPhraseEnvelopeMode(0),
	fIncludePluginStates(true),
	fByteStreamSize(0),
	fRenderBufferIndex(0),
	fRangeStart{0, 0},
	fRangeEnd{0, 0},
	fDetachedInstances(nullptr),
	fPlaybackSpeed(TempoMap::kNormalSpeed),
	fNoteShading(kNoteShadingScaleNotes),
	fChordNotes(kShowAndEditChordNotes),
	fPhraseShading(kPhraseShadingAll),
	fNoteColouring(kNoteColouringByVelocity),
	fPhraseNames(1),
	fShowNoteParameters(0),
	fGroupTrackOverwrite(0),
	fGroupTrackMode(0),
	fRenderLock("renderlock"),
	fSongLock(nullptr),
	fWritingFile(false)
{
	// The default names and the envelope are set before the file is read, so Load starts from a
	// complete document. Its status is dropped here: construction ends the same way whether or not
	// the file could be read.
	CopyName(fName, kDefaultCompositionName);
	CopyName(fComposer, kDefaultComposerName);
	RootUnit()->SetName(fName);
	_InitGlobalEnvelope();
	if (path != nullptr)
		(void)Load(path);
}

Composition::~Composition()
{
	// The composition owns the tracks still in its list. One taken out with RemoveTrackByID is no
	// longer reached from here.
	_DeleteTracks();
	fTempoMap.MakeEmpty();
}

void Composition::_InitGlobalEnvelope()
{
	fGlobalEnvelope.SetName(kGlobalEnvelopeName);
	fGlobalEnvelope.fCount = 1;
	// The count is set first, so that the envelope has a parameter 0 to describe and to give its
	// constant value.
	ModificatorParam* param = fGlobalEnvelope.EditParamDefinition(0);
	param->fKey[0] = '\0';
	snprintf(param->fLabel, sizeof(param->fLabel), "%s", kEnvelopeLabel);
	fGlobalEnvelope.SetParamConstant(0, kGlobalEnvelopeValue);
}

void Composition::_DeleteTracks()
{
	// The list stores untyped pointers; without the cast back to Track the destructor would not
	// run. No lock is taken here, so no other thread may be using the tracks.
	for (int32 i = 0; i < fTracks.CountItems(); i++)
		delete static_cast<Track*>(fTracks.ItemAt(i));
	fTracks.MakeEmpty();
	fTrackListVersion.fetch_add(1, std::memory_order_acq_rel);
}

// #pragma mark - Identity

void Composition::SetName(const char* name)
{
	// Compares only as many characters as fName can hold. A longer name that differs past that
	// point is stored as the same text and so is not reported as a change. Null goes through
	// WillChange even when the name is already empty. The call comes while the old name is still
	// in place.
	if (name == nullptr || strncmp(name, fName, sizeof(fName) - 1) != 0)
		WillChange();
	CopyName(fName, name);
	RootUnit()->SetName(fName);
}

void Composition::SetComposer(const char* composer)
{
	if (composer == nullptr || strncmp(composer, fComposer, sizeof(fComposer) - 1) != 0)
		WillChange();
	CopyName(fComposer, composer);
}

void Composition::SetFilePath(const char* path)
{
	if (path == nullptr) {
		fFilePath.reset();
		return;
	}
	size_t length = strlen(path);
	// Reuses the buffer when the stored path is at least as long as the new one: over a stored
	// path of 7 characters, one of 4 moves 5 bytes, terminator included. The length of the stored
	// text stands in for the buffer size, which is not kept. The argument may point into the
	// stored path itself, hence memmove.
	if (fFilePath && strlen(fFilePath.get()) >= length) {
		memmove(fFilePath.get(), path, length + 1);
		return;
	}
	// The copy is complete before the old buffer is let go, so a failed allocation leaves the
	// previous path in place.
	std::unique_ptr<char[]> copy(new char[length + 1]);
	memcpy(copy.get(), path, length + 1);
	fFilePath = std::move(copy);
}

void Composition::SetLiveChordInput(bool on, const uint8* heldKeys)
{
	fLiveChordInput = on;
	SetHeldKeyTable(heldKeys);
}

void Composition::SetPlaybackSpeed(int32 factor)
{
	// The factor and the invalidation of the tempo map belong together: under one hold of the
	// lock, a renderer cannot meet the new speed while the map made for the old one still counts
	// as valid.
	PAutoLocker renderLocker(&fRenderLock);
	fPlaybackSpeed = factor;
	InvalidateTempoMap();
}

void Composition::BuildTempoMap()
{
	// The map depends on the structure, the sample rate and the playback speed; a change to one of
	// them makes it stale.
	fTempoMap.Build(RootUnit(), AudioSampleRate(), fPlaybackSpeed);
}

// #pragma mark - Tracks

Track* Composition::TrackAt(int32 index) const
{
	return static_cast<Track*>(fTracks.ItemAt(index));
}

Track* Composition::FindTrackByID(int32 id) const
{
	for (int32 i = 0; i < fTracks.CountItems(); i++) {
		Track* track = TrackAt(i);
		if (track->ID() == id)
			return track;
	}
	return nullptr;
}

// Takes the track out of the list without deleting it: the caller owns the result. An unknown ID
// gives null and leaves the list version alone, although WillChange has been called by then.
Track* Composition::RemoveTrackByID(int32 id)
{
	WillChange();
	PAutoLocker renderLocker(&fRenderLock);
	Track* track = FindTrackByID(id);
	if (track != nullptr) {
		fTracks.RemoveItem(track);
		fTrackListVersion.fetch_add(1, std::memory_order_acq_rel);
	}
	return track;
}

Track* Composition::AddTrack(const Instrument* instrument, bool borrowed)
{
	WillChange();
	bool useDefault = instrument == nullptr;
	// Without an instrument the track gets the database's default, and the caller's borrowed flag
	// is overridden. The instrument stays null if there is no database.
	if (useDefault) {
		instrument = gInstrumentDB != nullptr ? gInstrumentDB->GetDefaultInstrument() : nullptr;
		borrowed = false;
	}
	Track* track = new Track(fNextTrackID++, instrument, this, borrowed);
	if (useDefault)
		track->SetName(kPresetTemplate);
	// The track is built and named before the lock is taken; renderers can meet it only once it is
	// in the list. The version rises after the list has changed, still under the lock.
	PAutoLocker renderLocker(&fRenderLock);
	fTracks.AddItem(track);
	fTrackListVersion.fetch_add(1, std::memory_order_acq_rel);
	return track;
}

Track* Composition::AddAudioTrack()
{
	WillChange();
	Instrument audio;
	audio.fKind = kInstrumentKindAudio;
	Track* track = new Track(fNextTrackID++, &audio, this, false);
	track->SetName(kAudioTrackName);
	track->SetKind(kAudioTrackKind);
	PAutoLocker renderLocker(&fRenderLock);
	fTracks.AddItem(track);
	fTrackListVersion.fetch_add(1, std::memory_order_acq_rel);
	return track;
}

status_t Composition::AppendTrack(Track* track)
{
	if (track == nullptr)
		return P_BAD_VALUE;
	WillChange();
	// A negative ID means none was given yet, except for the metronome's, which is kept. An ID at
	// or above the counter pushes it on: with the counter at 5, a track with ID 12 keeps it and
	// the next new track gets 13. An ID of 3 is kept and the counter stays at 5.
	if (track->ID() < 0 && track->ID() != kMetronomeTrackID)
		track->SetID(fNextTrackID++);
	else if (track->ID() >= fNextTrackID)
		fNextTrackID = track->ID() + 1;  // IDs are never handed out twice
	track->SetComposition(this);
	PAutoLocker renderLocker(&fRenderLock);
	fTracks.AddItem(track);
	fTrackListVersion.fetch_add(1, std::memory_order_acq_rel);
	return P_OK;
}

Track* Composition::ArmedTrackAt(int32 n) const
{
	for (int32 i = 0; i < fTracks.CountItems(); i++) {
		Track* track = TrackAt(i);
		// The order of the test matters: n is counted down only at armed tracks. With the tracks
		// at 2 and 5 armed, n = 1 passes over 2 and returns 5. An n beyond the last armed track
		// gives null.
		if (track->IsInputArmedFlag() && n-- == 0)
			return track;
	}
	return nullptr;
}

int32 Composition::DisarmAllTracks()
{
	for (int32 i = 0; i < fTracks.CountItems(); i++)
		TrackAt(i)->SetInputArmed(false);
	// This is the number of tracks gone through, not of those that were armed.
	return fTracks.CountItems();
}

void Composition::ClearArmedFlags()
{
	for (int32 i = 0; i < fTracks.CountItems(); i++)
		TrackAt(i)->SetInputArmedFlag(false);
}

int32 Composition::CountGroupedTracks() const
{
	int32 count = 0;
	for (int32 i = 0; i < fTracks.CountItems(); i++) {
		if (TrackAt(i)->IsInGroupTrack())
			count++;
	}
	return count;
}

uint8 Composition::FindFreeMidiChannel(int32 kind, const char* plugin, const VstInstance* instance)
{
	// Indexed by the channel number itself; element 0 stays unused.
	bool used[kChannelCount + 1] = {};
	switch (kind) {
		case kInstrumentKindMIDI:
		case kInstrumentKindSoundFont: {
			for (int32 i = 0; i < fTracks.CountItems(); i++) {
				Track* track = TrackAt(i);
				uint8 channel = track->MidiChannel();
				// Only tracks of the same kind compete for channels. The range check also keeps a
				// channel outside 1 to 16 from writing past the table.
				if (track->GetInstrument()->fKind == kind && channel >= 1
					&& channel <= kChannelCount)
					used[channel] = true;
			}
			// On a General MIDI device (no file of its own) channel 10 plays percussion: a
			// melodic instrument never gets it.
			if (kind == kInstrumentKindMIDI && (plugin == nullptr || plugin[0] == '\0'))
				used[kGeneralMidiPercussionChannel] = true;
			// The lowest free channel wins: with 1 to 9 taken and no file named, 10 is reserved
			// and the result is 11. When nothing is free, the last channel is shared.
			for (int32 channel = 1; channel <= kChannelCount; channel++) {
				if (!used[channel])
					return (uint8)channel;
			}
			return kChannelCount;
		}

		case kInstrumentKindVST: {
			CompositionPluginHost* host = GetCompositionPluginHost();
			bool shared = false;
			bool found = false;
			for (int32 i = 0; host != nullptr; i++) {
				const Composition* owner = nullptr;
				int32 userID = 0;
				VstInstance* live = host->GetInstanceAt(i, &owner, &userID);
				if (live == nullptr)
					break;
				// The instance must belong to this composition and come from the named file. A
				// null instance never matches, since the walk ends at the first null, and so gets
				// channel 1.
				if (owner == this && live == instance
					&& SameText(host->InstanceFileName(live), plugin)) {
					found = true;
					// A negative user ID marks an instance that several tracks may play. Only then
					// do channels have to be told apart; with an instance of its own a track can
					// use channel 1.
					shared = userID < 0;
					break;
				}
			}
			if (!found || !shared)
				return 1;
			for (int32 i = 0; i < fTracks.CountItems(); i++) {
				Track* track = TrackAt(i);
				const Instrument* record = track->GetInstrument();
				uint8 channel = track->MidiChannel();
				if (record->fKind == kInstrumentKindVST && record->fVstInstance == instance
					&& SameText(record->fFileName, plugin) && channel >= 1
					&& channel <= kChannelCount)
					used[channel] = true;
			}
			for (int32 channel = 1; channel <= kChannelCount; channel++) {
				if (!used[channel])
					return (uint8)channel;
			}
			return 1;
		}

		default:
			return kChannelCount;
	}
}

uint8 Composition::FreeMidiChannel(int32 kind, const char* plugin, const VstInstance* instance)
{
	return FindFreeMidiChannel(kind, plugin, instance);
}

int32 Composition::InstanceOrdinal(const VstInstance* instance)
{
	CompositionPluginHost* host = GetCompositionPluginHost();
	return host != nullptr ? host->InstanceOrdinal(instance, this) : 0;
}

int32 Composition::InstanceFileHandle(const VstInstance* instance)
{
	if (instance == nullptr)
		return 0;
	// Handles count from 1, and 0 means no instance or one that is not this composition's. During
	// a file write the numbers come from fFileInstances, not from the host's present list, so
	// instances coming or going in the host do not shift them.
	std::vector<const VstInstance*> present;
	if (!fWritingFile)
		_CollectFileInstances(&present);
	const std::vector<const VstInstance*>& instances = fWritingFile ? fFileInstances : present;
	for (size_t i = 0; i < instances.size(); i++) {
		if (instances[i] == instance)
			return (int32)i + 1;
	}
	return 0;
}

void Composition::_CollectFileInstances(std::vector<const VstInstance*>* instances)
{
	instances->clear();
	CompositionPluginHost* host = GetCompositionPluginHost();
	for (int32 i = 0; host != nullptr; i++) {
		const Composition* owner = nullptr;
		VstInstance* instance = host->GetInstanceAt(i, &owner, nullptr);
		if (instance == nullptr)
			break;
		// Keeps the host's order. If the host holds A, B and C and B belongs to another
		// composition, A gets handle 1 and C gets 2.
		if (owner == this)
			instances->push_back(instance);
	}
}

// #pragma mark - Rendering

bool Composition::_TrackMatchesMask(const Track* track, int32 mask) const
{
	// A mask of 0 selects every track; otherwise bit n selects kind n. Kinds outside the known
	// range are turned away before the shift, which would be undefined for a negative count.
	if (mask == 0)
		return true;
	int32 kind = track->GetInstrument()->fKind;
	if (kind < kInstrumentKindMIDI || kind > kInstrumentKindAudio)
		return false;
	return (mask & (1 << kind)) != 0;
}

int32 Composition::RenderAll(int32 from, int32 to, int32 kindMask, bool flag)
{
	// Two threads switching the buffer index at once would render into the buffers the other
	// one reads.
	PAutoLocker renderLocker(&fRenderLock);
	// The result has three meanings: 0 without the lock, 1 when a buffer already holds the range,
	// otherwise the number of events gathered, which can itself be 0 or 1.
	if (!renderLocker.IsLocked())
		return 0;
	// Comes before the dirty check, so that a track the update marks dirty is not missed.
	UpdateStructure();

	bool dirty = false;
	for (int32 i = 0; i < fTracks.CountItems(); i++) {
		if (TrackAt(i)->IsDirty()) {
			dirty = true;
			break;
		}
	}

	int32 current = fRenderBufferIndex;
	int32 other = 1 - current;
	// With no dirty track, a request for the current range needs no work, and one for the range of
	// the other buffers only switches the index. Going back and forth between two ranges thus
	// renders nothing.
	if (!dirty && fRangeStart[current] == from && fRangeEnd[current] == to)
		return 1;
	if (!dirty && fRangeStart[other] == from && fRangeEnd[other] == to) {
		fRenderBufferIndex = other;
		return 1;
	}

	// The buffers current until now stay untouched for whoever still reads them; what they hold
	// of a range a dirty track's edit touched is forgotten as that track renders (see
	// TrackRenderStarting). The range of the new current buffers is known once all have
	// rendered into them.
	fRenderBufferIndex = other;
	int32 events = 0;
	for (int32 i = 0; i < fTracks.CountItems(); i++) {
		Track* track = TrackAt(i);
		if (!_TrackMatchesMask(track, kindMask))
			continue;
		EventBuffer* buffer = track->CurrentEventBuffer();
		// A clean track's events of the range are usually at hand from the last renders.
		if (!track->ReuseOutput(from, to, other))
			track->Render(from, to, buffer, flag);
		events += buffer->CountEvents();
	}
	fRangeStart[other] = from;
	fRangeEnd[other] = to;
	return events;
}

void Composition::RenderRange(int32 from, int32 to)
{
	(void)RenderAll(from, to, 0, false);
}

void Composition::TrackRenderStarting(const Track* track, int32 bufferIndex)
{
	// Ranges are half open. An edit of 100 to 200 leaves a buffer of 200 to 400 valid but empties
	// the record of one of 0 to 101. The buffer about to be written is forgotten in either case.
	// The track must still be marked dirty here, or stale events in the other buffer would pass as
	// current.
	for (int32 i = 0; i < 2; i++) {
		if (i == bufferIndex
			|| (track->IsDirty() && track->DirtyFrom() < fRangeEnd[i]
				&& fRangeStart[i] < track->DirtyTo())) {
			fRangeStart[i] = 0;
			fRangeEnd[i] = 0;
		}
	}
}

int32 Composition::PrepareWindows(const PlayerTrackCollector& collect)
{
	// The tracks are read for the player: an edit of another thread must wait.
	P_VERIFY(IsSongLockHeld());
	PAutoLocker renderLocker(&fRenderLock);
	if (!renderLocker.IsLocked())
		return 0;
	UpdateStructure();
	// Each dirty track's regeneration forgets the ranges its edit made stale.
	for (int32 i = 0; i < fTracks.CountItems(); i++) {
		Track* track = TrackAt(i);
		// The collector runs with both the song lock and the render lock held, so it should only
		// store what it is given. The shared pointer lets the events outlive the locks. Without a
		// collector the tracks still publish.
		std::shared_ptr<const PlayerEvents> events = track->PublishPlayerEvents();
		if (collect)
			collect(track, std::move(events));
	}
	return fTracks.CountItems();
}

int32 Composition::GeneratePending()
{
	PAutoLocker renderLocker(&fRenderLock);
	if (!renderLocker.IsLocked())
		return 0;
	UpdateStructure();
	int32 generated = 0;
	for (int32 i = 0; i < fTracks.CountItems(); i++) {
		Track* track = TrackAt(i);
		// As the player's publish would, before it renders what it plays.
		if (track->Kind() != kTrackKindAudio && track->IsDirty()) {
			// Covers the whole tick range, with no buffer to gather events in: the track is
			// brought up to date, but no window of events is produced.
			track->Render(INT32_MIN, INT32_MAX, nullptr);
			generated++;
		}
	}
	return generated;
}

int32 Composition::NoteSelectedNotes()
{
	PAutoLocker renderLocker(&fRenderLock);
	if (!renderLocker.IsLocked())
		return 0;
	// Counts placements with a selection in at least one of their three copies, not the selected
	// notes.
	int32 holding = 0;
	for (int32 i = 0; i < fTracks.CountItems(); i++) {
		Track* track = TrackAt(i);
		for (int32 p = 0; p < track->CountPhrases(); p++) {
			PlacedPhrase* placement = track->PhraseAt(p);
			// Each copy is looked at: || would skip the later ones.
			bool selected = placement->GetPhrase()->NoteWhetherSelected();
			selected = placement->GetRendered()->NoteWhetherSelected() || selected;
			selected = placement->GetEditCopyToMark()->NoteWhetherSelected() || selected;
			if (selected)
				holding++;
		}
	}
	return holding;
}

int32 Composition::RegenerateAll()
{
	for (int32 i = 0; i < fTracks.CountItems(); i++) {
		Track* track = TrackAt(i);
		(void)track->ClearPhraseMarks();
		track->GeneratePhrases(0, kSongEndTick);
	}
	return fTracks.CountItems();
}

void Composition::InvalidateTrackRange(int32 firstTick, int32 endTick)
{
	for (int32 i = 0; i < fTracks.CountItems(); i++)
		TrackAt(i)->Invalidate(firstTick, endTick);
}

// #pragma mark - Plug-in hand-over

int32 Composition::DetachVstInstances(PList* list)
{
	for (int32 i = 0; i < fTracks.CountItems(); i++) {
		Track* track = TrackAt(i);
		Instrument* record = track->GetInstrumentRecord();
		// A track that borrows its instance does not own it, so it is neither listed nor cleared.
		if (record->fKind != kInstrumentKindVST || record->fVstInstance == nullptr
			|| track->IsBorrowed())
			continue;
		// Without a list the instances are only let go of, so the caller must already know them.
		// The records added here are the list holder's to delete.
		if (list != nullptr) {
			DetachedInstance* detached = new DetachedInstance;
			detached->fTrackID = track->ID();
			detached->fInstance = record->fVstInstance;
			detached->fSoundFontId = -1;
			list->AddItem(detached);
		}
		// Deleting this composition must no longer release the instance.
		record->fVstInstance = nullptr;
	}
	// The number of tracks looked at, not of instances detached.
	return fTracks.CountItems();
}

void ReleaseDetachedInstances(PList* list)
{
	if (list == nullptr)
		return;
	for (int32 i = 0; i < list->CountItems(); i++) {
		DetachedInstance* detached = static_cast<DetachedInstance*>(list->ItemAt(i));
		if (detached == nullptr)
			continue;
		// A record stands for either a plug-in instance or a sound font. Its field is reset
		// afterwards, so a second call passes over it, as it does over a record whose instance
		// someone has taken and cleared. The records and the list itself are not deleted here.
		if (detached->fInstance != nullptr) {
			PluginHostService* host = GetPluginHostService();
			if (host != nullptr)
				host->ReleaseInstance(detached->fInstance);
			detached->fInstance = nullptr;
		} else if (detached->fSoundFontId >= 0) {
			SoundFontService* soundFonts = GetSoundFontService();
			if (soundFonts != nullptr)
				soundFonts->UnloadFont(detached->fSoundFontId);
			detached->fSoundFontId = -1;
		}
	}
}
