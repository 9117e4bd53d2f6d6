// The track's data and the operations on it other than rendering and the file chunk.
#include "Track.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "composition/Composition.h"
#include "framework/PColor.h"
#include "framework/PStringUtils.h"
#include "generators/VariationCreators.h"
#include "music/InstrumentDB.h"
#include "music/SoundSourceServices.h"
#include "music/VariableTable.h"
#include "phrases/MIDIController.h"
#include "phrases/PlacedPhrase.h"
#include "platform/PlatDebug.h"

#include "SongStructure.h"
#include "TrackOwner.h"

namespace {

TrackServices* sTrackServices = nullptr;

const char* const kVelocityLaneName = "Note On Velocity";
const char* const kPhraseEnvelopeName = "Track Phrase Envelope";
const char* const kPhraseEnvelopeLabel = "Envelope Segments";
const char* const kCannotRestorePrefix = "Cannot restore the stored state of";
const char* const kPluginWarningTitle = "VST plug-in could not be loaded";

constexpr uint8 kPercussionChannel = 10;
constexpr uint8 kColourSaturation = 40;
constexpr uint8 kColourValue = 245;
constexpr int32 kColourHueStep = 39;

void CopyText(char* target, size_t size, const char* text)
{
	if (size == 0)
		return;
	if (text == nullptr)
		text = "";
	strncpy(target, text, size - 1);
	target[size - 1] = '\0';
}

template <size_t N>
void CopyText(char (&target)[N], const char* text)
{
	CopyText(target, N, text);
}

void InitVelocityLane(MIDIController* lane)
{
	lane->SetMessageType(0x90, 1, 0, kVelocityLaneName);
	lane->fDefinition.fFlags |= kParamDiscreteEvents | kParamSharedTicks | kParamRecordArmed;
}

Modificator* NewFirstEnvelope(bool audio)
{
	return audio ? NewAudioGain() : NewExpression();
}

void InitPhraseEnvelope(Modificator* envelope)
{
	envelope->SetName(kPhraseEnvelopeName);
	envelope->fCount = 1;
	ModificatorParam* param = envelope->EditParamDefinition(0);
	param->fKey[0] = '\0';
	CopyText(param->fLabel, kPhraseEnvelopeLabel);
	envelope->ClearEnvelope(0);
}

// Moves item within list from index to index + step when both lie inside.
void MoveItem(PList* list, void* item, int32 step)
{
	int32 index = list->IndexOf(item);
	if (index < 0)
		return;
	int32 target = index + step;
	if (target < 0)
		return;
	list->RemoveItemAt(index);
	list->AddItemAt(item, target);
}

// The serials of the tracks' contents, never handed out twice.
std::atomic<uint64> sContentSerials{0};

uint64 NextContentSerial()
{
	return sContentSerials.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

void SetTrackServices(TrackServices* services)
{
	sTrackServices = services;
}

TrackServices* GetTrackServices()
{
	return sTrackServices;
}

Track::Track(int32 id, const Instrument* instrument, TrackOwner* owner, bool borrowed) :
	fChannel(kInstrumentNoChannel),
	fChannelAssigned(0),
	fID(id),
	fGeneratedMark(0),
	fOwner(owner),
	fKind(kTrackKindNone),
	fBorrowed(borrowed ? 1 : 0),
	fHeight(kTrackDefaultHeight),
	fColour(0),
	fMuted(0),
	fSolo(0),
	fSavedMute(0),
	fDisplayOption(0),
	fRecordAutomation(0),
	fInputArmed(0),
	fNoteColouring(kNoteColouringByVelocity),
	fPhraseNames(1),
	fGroupDisplay(0),
	fChordNotesShown(1),
	fChordNotesEditable(1),
	fNoteShading(kNoteShadingScaleNotes),
	fPhraseShading(kPhraseShadingAll),
	fShowNoteParameters(0),
	fShowPhraseEnvelope(1),
	fPhrasesUnsorted(0),
	fDirty(0),
	fDirtyFrom(0),
	fDirtyTo(kTrackRangeEnd),
	fEditCopiesFrom(0),
	fEditCopiesTo(kTrackRangeEnd),
	fBuildingEditCopy(nullptr),
	fEditCopiesTouched(true),
	fEditCopiesSerial(0),
	fInGroupTrack(0),
	fLowestKey(kTrackKeysBeforeRender),
	fHighestKey(kTrackKeysBeforeRender),
	fMeterLevel(0.0f),
	fVelocityLane(new MIDIController()),
	fVelocityLaneCurrent(false),
	fVelocityLaneContent(0),
	fVelocityLaneEdits(0),
	fLastSentArticulation(-1),
	fControllerSet(0),
	fControllerGroup(0),
	fArticulation(0),
	fLock("tracklock"),
	fDetachedInstances(nullptr),
	fContentSerial(NextContentSerial()),
	fHasOwnPhraseEnvelope(0),
	fStoredInstanceHandle(0)
{
	fName[0] = '\0';
	fDisplayName[0] = '\0';
	InitVelocityLane(fVelocityLane.get());
	fVelocityLane->SetChangeCheck(&Track::_VelocityLaneChanged, this);

	bool loaded = false;
	if (fBorrowed && instrument != nullptr) {
		switch (instrument->fKind) {
			case kInstrumentKindVST:
				loaded = instrument->fVstInstance != nullptr;
				break;
			case kInstrumentKindSoundFont:
				loaded = instrument->fSoundFontId >= 0;
				break;
			default:
				loaded = true;
				break;
		}
	}
	if (loaded) {
		fInstrument = *instrument;
		fChannel = instrument->ChannelPointer() != nullptr ? *instrument->ChannelPointer() : 0;
		fInstrument.SetChannelPointer(&fChannel);
		if (fName[0] == '\0')
			CopyText(fName, instrument->fName);
	} else {
		fBorrowed = 0;
		fInstrument.SetChannelPointer(&fChannel);
		SetInstrument(instrument);
	}

	uint8 red;
	uint8 green;
	uint8 blue;
	HSVToRGB((uint8)((id & 0xFF) * kColourHueStep), kColourSaturation, kColourValue, &red, &green,
		&blue);
	fColour = 0xFF000000u | ((uint32)red << 16) | ((uint32)green << 8) | blue;

	fEnvelopes.AddItem(
		NewFirstEnvelope(instrument != nullptr && instrument->fKind == kInstrumentKindAudio));
	InitPhraseEnvelope(&fPhraseEnvelope);
}

Track::~Track()
{
	for (int32 i = 0; i < fPhrases.CountItems(); i++)
		delete static_cast<PlacedPhrase*>(fPhrases.ItemAt(i));
	fPhrases.MakeEmpty();
	_DeleteEnvelopes();
	_DeleteControllerLanes();
	fVelocityLane.reset();
	if (fBorrowed) {
		// The sound source belongs to another owner: the record must not release it.
		fInstrument.fKind = -1;
		fInstrument.fVstInstance = nullptr;
		fInstrument.fSoundFontId = -1;
	}
}

void Track::DetachAllPhrases()
{
	_ForgetOutput();
	fPhrases.MakeEmpty();
	_PlacementsChanged();
	fDeferred.MakeEmpty();
	fBeforeTrackWide.clear();
}

// #pragma mark - Instrument and channel

void Track::MarkContentChanged()
{
	const uint64 serial = NextContentSerial();
	fPlacementsStaleAt.store(serial, std::memory_order_release);
	fContentSerial.store(serial, std::memory_order_release);
}

void Track::_MarkContentKeepingPlacements()
{
	fContentSerial.store(NextContentSerial(), std::memory_order_release);
}

void Track::_WillChange()
{
	MarkContentChanged();
	if (fOwner != nullptr && fOwner->Structure() != nullptr)
		fOwner->Structure()->WillChange();
}

void Track::_WillChangePlacementList()
{
	_MarkContentKeepingPlacements();
	if (fOwner != nullptr && fOwner->Structure() != nullptr)
		fOwner->Structure()->WillChange();
}

void Track::SetInstrument(const Instrument* instrument)
{
	_WillChange();
	fUnresolvedGroup.clear();
	fUnresolvedName.clear();
	fChannel = kInstrumentNoChannel;
	if (instrument != nullptr) {
		if (instrument->fFileName[0] == '\0'
			&& (instrument->fFunctions & kInstrumentPercussion) != 0
			&& instrument->fKind == kInstrumentKindMIDI) {
			fChannel = kPercussionChannel;
		} else if (fOwner != nullptr) {
			fChannel = fOwner->FreeMidiChannel(instrument->fKind, instrument->fFileName,
				instrument->fVstInstance);
		} else
			fChannel = 1;
	}
	fInstrument.SetChannelPointer(&fChannel);
	if (instrument == nullptr)
		return;
	if (fBorrowed) {
		// The shared sound source stays with its owner; this track loads its own.
		fInstrument.fVstInstance = nullptr;
		fInstrument.fSoundFontId = -1;
		fBorrowed = 0;
	}

	// The plug-in host files the instance under the composition, which is what the document
	// looks for when it writes and reads plug-in states.
	const ::Composition* document = dynamic_cast<const ::Composition*>(fOwner);
	const void* owner = document != nullptr ? static_cast<const void*>(document) : fOwner;
	const char* error = fInstrument.Load(instrument, owner, fID);
	_ApplyInstrumentError(error);
	if (fName[0] == '\0')
		CopyText(fName, instrument->fName);
}

void Track::_ApplyInstrumentError(const char* error)
{
	if (error == nullptr)
		return;
	// The plug-in is loaded, only in its default state: keep it.
	if (strncmp(error, kCannotRestorePrefix, strlen(kCannotRestorePrefix)) == 0)
		return;
	if (sTrackServices != nullptr)
		sTrackServices->ShowWarning(kPluginWarningTitle, error);
	fInstrument.Unload();
	const Instrument* first =
		gInstrumentDB != nullptr ? gInstrumentDB->GetInstrumentInGroup(nullptr, 0) : nullptr;
	if (first != nullptr) {
		fInstrument = *first;
		// A database record holds no loaded source; make sure the copy releases none.
		fInstrument.fVstInstance = nullptr;
		fInstrument.fSoundFontId = -1;
	}
	fInstrument.SetChannelPointer(&fChannel);
}

void Track::AttachInstrumentForLoad(const Instrument* instrument)
{
	fInstrument.SetChannelPointer(&fChannel);
	if (instrument == nullptr)
		return;
	// Plug-in instances come back with the composition; the loader for files opens none.
	fInstrument.LoadSoundFont(instrument, this, fID);
	fInstrument.SetChannelPointer(&fChannel);
	if (fName[0] == '\0')
		CopyText(fName, instrument->fName);
}

void Track::SetMidiChannel(uint8 channel)
{
	_WillChange();
	if (channel != 0) {
		fChannel = channel;
		fChannelAssigned = 1;
	} else
		fChannelAssigned = 0;
}

void Track::FollowInstrumentChannel()
{
	if (fChannelAssigned != 0 || fInstrument.fKind != kInstrumentKindVST)
		return;
	_WillChange();
	// The search for a free channel must not count the channel this track leaves.
	fChannel = kInstrumentNoChannel;
	fChannel = fOwner != nullptr ? fOwner->FreeMidiChannel(fInstrument.fKind, fInstrument.fFileName,
				   fInstrument.fVstInstance)
								 : 1;
}

// #pragma mark - Identity and appearance

void Track::SetName(const char* name)
{
	_WillChange();
	CopyText(fName, name);
}

const char* Track::DisplayName()
{
	// The names a track's name may hold, in a table of this call's own: the song view draws the
	// headers on its painting thread while the window's thread fills the program's template
	// table for the phrase editor.
	VariableTable names;
	const char* plugin =
		fInstrument.fKind == kInstrumentKindVST || fInstrument.fKind == kInstrumentKindSoundFont
		? fInstrument.fFileName
		: "";
	names.Set("plugin", plugin);

	char preset[kTrackNameSize];
	VstInstance* instance =
		fInstrument.fKind == kInstrumentKindVST ? fInstrument.fVstInstance : nullptr;
	if (instance != nullptr && sTrackServices != nullptr
		&& sTrackServices->CountPrograms(instance) < 2 && fInstrument.fChunkFile[0] == '\0') {
		const char* instanceName = sTrackServices->InstanceName(instance);
		if (instanceName == nullptr)
			instanceName = "";
		int32 ordinal = fOwner != nullptr ? fOwner->InstanceOrdinal(instance) : 0;
		if (ordinal >= 1)
			snprintf(preset, sizeof(preset), "%s [%d] ch%d", instanceName, (int)ordinal, fChannel);
		else
			CopyText(preset, instanceName);
	} else
		CopyText(preset, fInstrument.fName);
	names.Set("preset", preset);

	names.Expand(fName, fDisplayName);
	return fDisplayName;
}

// The hidden flag follows the song view's group mode, which lane building writes into it: a
// state of the view, not an edit of the song.
void Track::SetGroupDisplayFlag(uint8 value)
{
	fGroupDisplay = fID == kMetronomeTrackID ? 1 : value;
}

bool Track::IsInGroupTrack() const
{
	if (fKind == kTrackKindPercussion)
		return false;
	return fInGroupTrack != 0;
}

// #pragma mark - Mute, solo, arming, automation

bool Track::_InSoloMode() const
{
	const int32 count = fOwner != nullptr ? fOwner->CountTracks() : 0;
	for (int32 i = 0; i < count; i++) {
		const Track* track = fOwner->TrackAt(i);
		if (track != nullptr && track->fSolo)
			return true;
	}
	return fSolo != 0;
}

void Track::SetSolo(bool on, PList* changed)
{
	_WillChange();
	if (on) {
		if (fSolo)
			return;
		bool otherSolo = false;
		int32 count = fOwner != nullptr ? fOwner->CountTracks() : 0;
		for (int32 i = 0; i < count; i++) {
			Track* track = fOwner->TrackAt(i);
			if (track != nullptr && track != this && track->fSolo)
				otherSolo = true;
		}
		for (int32 i = 0; i < count; i++) {
			Track* track = fOwner->TrackAt(i);
			if (track == nullptr)
				continue;
			if (!otherSolo)
				track->fSavedMute = track->fMuted;
			if (track == this)
				continue;
			track->fMuted = 1;
			if (otherSolo)
				track->fSolo = 0;
			if (changed != nullptr)
				changed->AddItem(track);
		}
		fMuted = 0;
		fSolo = 1;
		return;
	}

	if (!fSolo)
		return;
	int32 count = fOwner != nullptr ? fOwner->CountTracks() : 0;
	for (int32 i = 0; i < count; i++) {
		Track* track = fOwner->TrackAt(i);
		if (track == nullptr)
			continue;
		if (!track->fMuted && track->fSavedMute && changed != nullptr)
			changed->AddItem(track);
		track->fMuted = track->fSavedMute;
		track->fSolo = 0;
	}
	if (count == 0)
		fMuted = fSavedMute;
	fSolo = 0;
}

void Track::SetInputArmed(bool on)
{
	fInputArmed = on ? 1 : 0;
	if (sTrackServices != nullptr)
		sTrackServices->SetMidiInputTarget(on ? this : nullptr, on ? &fInstrument : nullptr);
}

void Track::SetRecordAutomation(bool on)
{
	_WillChange();
	if ((fRecordAutomation != 0) == on)
		return;
	for (int32 i = 0; i < fControllerLanes.CountItems(); i++) {
		MIDIController* lane = ControllerLaneAt(i);
		if (on)
			lane->fDefinition.fFlags |= kParamRecordArmed;
		else
			lane->fDefinition.fFlags &= ~(uint32)kParamRecordArmed;
	}
	for (int32 i = 0; i < fEnvelopes.CountItems(); i++) {
		Modificator* envelope = EnvelopeAt(i);
		for (int32 p = 0; p < envelope->fCount && p < kModificatorMaxParams; p++) {
			ModificatorParamState& param = envelope->fParams[p];
			if (!on)
				param.fFlags &= ~(uint32)kParamRecordArmed;
			else if ((param.fFlags & kParamConstant) == 0)
				param.fFlags |= kParamRecordArmed;
		}
	}
	fRecordAutomation = on ? 1 : 0;
}

bool Track::UpdateRecordAutomationFlag()
{
	bool armed = false;
	for (int32 i = 0; i < fControllerLanes.CountItems() && !armed; i++)
		armed = (ControllerLaneAt(i)->fDefinition.fFlags & kParamRecordArmed) != 0;
	for (int32 i = 0; i < fEnvelopes.CountItems() && !armed; i++) {
		Modificator* envelope = EnvelopeAt(i);
		for (int32 p = 0; p < envelope->fCount && p < kModificatorMaxParams && !armed; p++)
			armed = (envelope->fParams[p].fFlags & kParamRecordArmed) != 0;
	}
	fRecordAutomation = armed ? 1 : 0;
	return armed;
}

bool Track::HasAutomatableLanes() const
{
	const uint32 fixed = kParamConstant | kParamHidden;
	for (int32 i = 0; i < fControllerLanes.CountItems(); i++) {
		if ((ControllerLaneAt(i)->fDefinition.fFlags & fixed) == 0)
			return true;
	}
	for (int32 i = 0; i < fEnvelopes.CountItems(); i++) {
		Modificator* envelope = EnvelopeAt(i);
		for (int32 p = 0; p < envelope->fCount && p < kModificatorMaxParams; p++) {
			if ((envelope->fParams[p].fFlags & fixed) == 0)
				return true;
		}
	}
	return false;
}

// #pragma mark - Lock and invalidation

void Track::Invalidate(int32 from, int32 to)
{
	// A placement's phrase may have changed with its notes: its length, what it asks of its
	// neighbours, and its stored bytes.
	MarkContentChanged();
	if (fChangingPlacements > 0)
		_PlacementsChanged();
	else if (fSpans.RefreshRange(fPhrases, from, to))
		fPlacementsChecked = 0;
	_InvalidateRange(from, to);
}

void Track::_InvalidateRange(int32 from, int32 to)
{
	_MarkContentKeepingPlacements();
	// What the range renders may change (a lane's points, a placement's notes): the buffers
	// keep the rest.
	_WidenStale(from, to);
	if (fDirty) {
		if (from < fDirtyFrom)
			fDirtyFrom = from;
		if (to > fDirtyTo)
			fDirtyTo = to;
	} else {
		fDirtyFrom = from;
		fDirtyTo = to;
	}
	_WidenEditCopyRange(from, to);
	fDirty = 1;
}

void Track::RequestSortAndValidate(bool unsorted)
{
	fPhrasesUnsorted = unsorted ? 1 : 0;
	ValidatePhrases();
}

void Track::ValidatePhrases()
{
	// A placement changed in a way the track was not shown.
	_PlacementsChanged();
	(void)ValidatePlacements();
}

void Track::ResetNoteTables()
{
	fBuffers[0].ResetNoteTable();
	fBuffers[1].ResetNoteTable();
}

EventBuffer* Track::CurrentEventBuffer()
{
	if (fOwner == nullptr)
		return &fBuffers[0];
	return &fBuffers[fOwner->RenderBufferIndex() & 1];
}

// #pragma mark - Envelopes

Modificator* Track::EnvelopeAt(int32 index) const
{
	return static_cast<Modificator*>(fEnvelopes.ItemAt(index));
}

Modificator* Track::FindEnvelope(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (int32 i = 0; i < fEnvelopes.CountItems(); i++) {
		Modificator* envelope = EnvelopeAt(i);
		if (strcmp(envelope->GetName(), name) == 0)
			return envelope;
	}
	return nullptr;
}

bool Track::IsLastEnvelope(const Modificator* envelope) const
{
	int32 count = fEnvelopes.CountItems();
	return count > 0 && fEnvelopes.ItemAt(count - 1) == envelope;
}

void Track::InsertEnvelope(Modificator* envelope, int32 index)
{
	_WillChange();
	if (envelope == nullptr)
		return;
	if (index < 0 || index > fEnvelopes.CountItems())
		fEnvelopes.AddItem(envelope);
	else
		fEnvelopes.AddItemAt(envelope, index);
}

void Track::RemoveEnvelope(Modificator* envelope)
{
	_WillChange();
	fEnvelopes.RemoveItem(envelope);
}

void Track::MoveEnvelopeUp(Modificator* envelope)
{
	_WillChange();
	MoveItem(&fEnvelopes, envelope, -1);
}

void Track::MoveEnvelopeDown(Modificator* envelope)
{
	_WillChange();
	MoveItem(&fEnvelopes, envelope, 1);
}

void Track::CopyGlobalPhraseEnvelope()
{
	const Modificator* global = fOwner != nullptr ? fOwner->GlobalPhraseEnvelope() : nullptr;
	if (global != nullptr)
		fPhraseEnvelope = *global;
}

void Track::ResetPhraseEnvelope()
{
	fPhraseEnvelope.ClearEnvelope(0);
	fHasOwnPhraseEnvelope = 0;
}

const Modificator* Track::EffectivePhraseEnvelope() const
{
	if (fHasOwnPhraseEnvelope)
		return &fPhraseEnvelope;
	return fOwner != nullptr ? fOwner->GlobalPhraseEnvelope() : nullptr;
}

void Track::_DeleteEnvelopes()
{
	for (int32 i = 0; i < fEnvelopes.CountItems(); i++)
		delete EnvelopeAt(i);
	fEnvelopes.MakeEmpty();
}

// #pragma mark - Controller lanes

MIDIController* Track::ControllerLaneAt(int32 index) const
{
	return static_cast<MIDIController*>(fControllerLanes.ItemAt(index));
}

bool Track::IsLastControllerLane(const MIDIController* lane) const
{
	int32 count = fControllerLanes.CountItems();
	return count > 0 && fControllerLanes.ItemAt(count - 1) == lane;
}

void Track::MoveControllerLaneUp(MIDIController* lane)
{
	_WillChange();
	_ForgetOutput();
	MoveItem(&fControllerLanes, lane, -1);
}

void Track::MoveControllerLaneDown(MIDIController* lane)
{
	_WillChange();
	_ForgetOutput();
	MoveItem(&fControllerLanes, lane, 1);
}

void Track::_CheckLaneChange(void* track)
{
	TrackOwner* owner = static_cast<Track*>(track)->fOwner;
	SongStructure* document = owner != nullptr ? owner->Structure() : nullptr;
	P_VERIFY(document == nullptr || document->IsEditOpen());
	(void)document;
}

void Track::_VelocityLaneChanged(void* track)
{
	static_cast<Track*>(track)->fVelocityLaneCurrent.store(false, std::memory_order_relaxed);
}

void Track::_AdoptLane(MIDIController* lane)
{
	lane->SetChangeCheck(&Track::_CheckLaneChange, this);
	fControllerLanes.AddItem(lane);
}

MIDIController* Track::AppendControllerLane(MIDIController* lane)
{
	_ForgetOutput();
	if (lane != nullptr)
		_AdoptLane(lane);
	return lane;
}

void Track::RemoveControllerLane(MIDIController* lane)
{
	_WillChange();
	_ForgetOutput();
	if (fControllerLanes.RemoveItem(lane) && lane != nullptr)
		lane->SetChangeCheck(nullptr, nullptr);
}

MIDIController* Track::AddControllerLane(int32 number, int32 defaultValue, const char* name,
	int32 status, int32 byteCount)
{
	_WillChange();
	MIDIController* lane = new MIDIController();
	if (number >= 0 && number <= 127)
		lane->SetController(number, defaultValue, name);
	else
		lane->SetMessageType(status, byteCount, defaultValue, name);
	return AppendControllerLane(lane);
}

MIDIController* Track::RemoveControllerLaneByNumber(int32 number, int32 status)
{
	_WillChange();
	bool byStatus = number == -1 || number == 255;
	for (int32 i = 0; i < fControllerLanes.CountItems(); i++) {
		MIDIController* lane = ControllerLaneAt(i);
		bool match = byStatus ? lane->GetControllerNumber() == -1 && lane->GetStatus() == status
							  : lane->GetControllerNumber() == number;
		if (match) {
			_ForgetOutput();
			fControllerLanes.RemoveItemAt(i);
			lane->SetChangeCheck(nullptr, nullptr);
			return lane;
		}
	}
	return nullptr;
}

void Track::_DeleteControllerLanes()
{
	for (int32 i = 0; i < fControllerLanes.CountItems(); i++)
		delete ControllerLaneAt(i);
	fControllerLanes.MakeEmpty();
}

// #pragma mark - Articulations

void Track::SetControllerSet(int32 set)
{
	_WillChange();
	fControllerSet = set;
	fControllerGroup = 0;
	fArticulation = 0;
	fLastSentArticulation = -1;
}

void Track::SetControllerGroup(int32 group)
{
	_WillChange();
	fControllerGroup = group;
	fArticulation = 0;
	fLastSentArticulation = -1;
}

void Track::SetArticulation(int32 articulation, int32 lastSent)
{
	_WillChange();
	fArticulation = articulation;
	fLastSentArticulation = lastSent;
}

// #pragma mark - Placements

PlacedPhrase* Track::AppendPhrase(PlacedPhrase* placement)
{
	if (placement == nullptr)
		return nullptr;
	_ForgetOutput();
	fBeforeTrackWide.erase(placement);
	fMayHoldAnchors = fMayHoldAnchors || placement->GetAnchorLine() != nullptr;
	placement->SetTrack(this);
	// Notes it has sounding from a render elsewhere are the track's now.
	if (placement->HasSoundingNotes())
		fSilent = false;
	fPhrases.AddItem(placement);
	fPhrasesUnsorted = 1;
	_PlacementsChanged();
	return placement;
}


namespace {

int ComparePlacements(const void* a, const void* b)
{
	const PlacedPhrase* first = *static_cast<PlacedPhrase* const*>(a);
	const PlacedPhrase* second = *static_cast<PlacedPhrase* const*>(b);
	if (first->GetPosition() != second->GetPosition())
		return first->GetPosition() < second->GetPosition() ? -1 : 1;
	// Independent placements before ghost copies.
	bool firstGhost = first->GhostOriginal() != nullptr;
	bool secondGhost = second->GhostOriginal() != nullptr;
	if (firstGhost != secondGhost)
		return firstGhost ? 1 : -1;
	return 0;
}

}  // namespace

void Track::_InsertPlacement(PlacedPhrase* placement)
{
	fBeforeTrackWide.erase(placement);
	fMayHoldAnchors = fMayHoldAnchors || placement->GetAnchorLine() != nullptr;
	placement->SetTrack(this);
	if (placement->HasSoundingNotes())
		fSilent = false;
	if (fPhrasesUnsorted) {
		fPhrases.AddItem(placement);
		_PlacementsChanged();
		return;
	}
	// Where sorting would put it: after every placement that does not go after it.
	void** items = fPhrases.Items();
	void** end = items + fPhrases.CountItems();
	void** place = std::upper_bound(items, end, (void*)placement,
		[](void* a, void* b) { return ComparePlacements(&a, &b) < 0; });
	int32 index = (int32)(place - items);
	(void)fPhrases.AddItemAt(placement, index);
	fSpans.Insert(index, placement);
}

void Track::_RemovePlacementAt(int32 index)
{
	const PlacedPhrase* placement = PhraseAt(index);
	(void)fPhrases.RemoveItemAt(index);
	fSpans.Remove(index, placement);
}

bool Track::HasPhrase(const PlacedPhrase* placement) const
{
	// Asked of placements that may be gone: only the address is looked at.
	if (placement == nullptr)
		return false;
	const PlacementSpans* spans = _Spans();
	return spans != nullptr ? spans->Holds(placement) : fPhrases.HasItem(placement);
}

int32 Track::_IndexOfPhrase(const PlacedPhrase* placement) const
{
	const PlacementSpans* spans = _Spans();
	if (spans != nullptr) {
		int32 index = spans->IndexOf(fPhrases, placement, placement->GetPosition());
		if (index >= 0)
			return index;
	}
	// Moved since it was sorted in, or the list waits for sorting.
	return fPhrases.IndexOf(placement);
}

const PlacementSpans* Track::_Spans() const
{
	if (fPhrasesUnsorted || fChangingPlacements > 0)
		return nullptr;
	if (!fSpans.IsValid())
		fSpans.Rebuild(fPhrases);
	if (!fSpans.IsValid())
		return nullptr;
	fSpans.Refresh(fPhrases);
	P_VERIFY(fSpans.Matches(fPhrases));
	return &fSpans;
}

void Track::_WidenEditCopiesOver(const PlacedPhrase* placement)
{
	// The length getters may settle a length the placement's phrase has taken meanwhile.
	PlacedPhrase* changed = const_cast<PlacedPhrase*>(placement);
	_WidenEditCopyRange(changed->GetPosition(),
		changed->GetPosition() + changed->GetEffectiveLength());
}

void Track::PlacementChanged(const PlacedPhrase* placement)
{
	placement->MarkStoreChanged();
	_MarkContentKeepingPlacements();
	_WidenEditCopiesOver(placement);
	// A copy made for a trial render changes nothing here.
	if (!fSpans.IsValid() || fSpans.Holds(placement))
		_PlacementListChanged();
}

bool Track::ArePlacementSpansExact() const
{
	fSpans.Refresh(fPhrases);
	return !fSpans.IsValid() || fSpans.Matches(fPhrases);
}

bool Track::ExtendRenderedKeyRange(int32 from, int32 to, int16* lowest, int16* highest)
{
	if (!Lock())
		return false;
	const PlacementSpans* spans = _Spans();
	if (spans != nullptr)
		spans->ExtendRenderedKeyRange(from, to, lowest, highest);
	Unlock();
	return spans != nullptr;
}

void Track::PlacementRendered(const PlacedPhrase* placement)
{
	fSpans.MarkRendered(placement);
	if (placement == fBuildingEditCopy.load(std::memory_order_relaxed))
		return;
	placement->MarkStoreChanged();
	_MarkContentKeepingPlacements();
}

void Track::PlacementStoredChanged(const PlacedPhrase* placement)
{
	placement->MarkStoreChanged();
	_MarkContentKeepingPlacements();
	_WidenEditCopiesOver(placement);
}

void Track::PlacementEditCopyTouched(const PlacedPhrase* placement)
{
	fEditCopiesSerial.fetch_add(1, std::memory_order_acq_rel);
	if (placement != fBuildingEditCopy.load(std::memory_order_relaxed))
		fEditCopiesTouched.store(true, std::memory_order_relaxed);
}

void Track::_PlacementsChanged()
{
	MarkContentChanged();
	fSpans.Forget();
	fPlacementsChecked = 0;
}

void Track::_PlacementListChanged()
{
	_MarkContentKeepingPlacements();
	fSpans.Forget();
	fPlacementsChecked = 0;
}

void Track::SortPhrases()
{
	MarkContentChanged();
	// Ties keep their order on the track, so that the same composition always sorts (and is
	// saved) the same way.
	// A list in order, as one built by appending usually is, is left as it is.
	void** items = fPhrases.Items();
	auto before = [](void* a, void* b) { return ComparePlacements(&a, &b) < 0; };
	if (!std::is_sorted(items, items + fPhrases.CountItems(), before))
		std::stable_sort(items, items + fPhrases.CountItems(), before);
	// The list waited for sorting: its placements may have moved.
	fSpans.Forget();
}

void Track::ResetPhraseOverrides()
{
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		placement->SetLink1(0);
		placement->SetLink2(0);
		placement->SetLink3(0, -1);
		placement->ResetEventMarks();
	}
}

void Track::CommitPhraseEdits()
{
	if (fKind == kTrackKindAudio)
		return;
	// The lanes commit every track at each update in note editing: a track whose edit copies
	// nobody took to change since is passed over, one whose copies all hold what it plays
	// keeps its renders and its stored bytes, and one that commits some renders them alone,
	// before and after, as a drag of their notes does. The mark goes before the look, so that
	// a copy taken during it is looked at next time.
	if (!fEditCopiesTouched.exchange(false, std::memory_order_relaxed))
		return;
	bool committed = false;
	int32 from = kTrackRangeEnd;
	int32 to = 0;
	for (int32 i = 0; i < fPhrases.CountItems(); i++) {
		PlacedPhrase* placement = PhraseAt(i);
		if (!placement->HasUncommittedEdits())
			continue;
		committed = true;
		from = std::min(from, placement->GetPosition());
		to = std::max(to, placement->GetPosition() + placement->GetEffectiveLength());
		(void)placement->CommitEditedNotes(true);
		from = std::min(from, placement->GetPosition());
		to = std::max(to, placement->GetPosition() + placement->GetEffectiveLength());
	}
	if (!committed)
		return;
	fEditCopiesSerial.fetch_add(1, std::memory_order_acq_rel);
	Invalidate(from, std::max(from, to));
}
