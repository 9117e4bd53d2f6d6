// Chord-generator and metronome tracks filled from the song structure.
#include "StructureTracks.h"

#include <algorithm>
#include <cstring>

#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PList.h"
#include "framework/PLocker.h"
#include "generators/PhraseDB.h"
#include "music/Instrument.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

#include "TrackFill.h"

namespace {

constexpr int32 kTicksPerBeat = 256;
constexpr const char* kMetronomeName = "Metronome";
constexpr const char* kExpressionName = "Expression";
constexpr int32 kPercussionKind = 1;

// The "Expression" variation's parameters.
enum {
	kExpressionParam = 0,
	kStrongParam = 1,
	kWeakParam = 3,
};
constexpr float kFullExpression = 127.0f;

// "renderlock", then the track's "tracklock": the order every render takes them in.
class FillLocks {
public:
	FillLocks(Composition* composition, Track* track) :
		fRender(composition->RenderLocker()),
		fTrack(track->Locker())
	{
	}

	bool IsLocked() const { return fRender.IsLocked() && fTrack.IsLocked(); }

private:
	PAutoLocker fRender;
	PAutoLocker fTrack;
};

// Sets the value of the first point of the parameter's envelope; nothing when it has none.
// Whether the value changed.
bool SetFirstPoint(Modificator* envelope, int32 param, float value)
{
	ParamEnvelope* points = envelope->EditEnvelope(param);
	if (points == nullptr || points->fCount <= 0 || points->fPoints == nullptr
		|| points->fPoints[0].fValue == value)
		return false;
	points->fPoints[0].fValue = value;
	return true;
}

Modificator* ExpressionOf(Track* track)
{
	Modificator* envelope = track->EnvelopeAt(0);
	if (envelope == nullptr || envelope->GetName() == nullptr
		|| strcmp(envelope->GetName(), kExpressionName) != 0)
		return nullptr;
	return envelope;
}

// The click of the beat on the key (its low byte: an absolute note's key is its index).
PhraseEvent Click(int32 beat, bool strong, int16 key)
{
	PhraseEvent event;
	event.fStart = beat * kTicksPerBeat;
	event.fGridOffset = 0;
	event.fLength = kClickTicks;
	event.fLevel = 1.0f;
	event.fFlags = kEventAbsoluteForm;
	event.fIndex = (int8)(key & 0xFF);
	event.fKey = (int16)(key & 0xFF);
	event.fOffset = 0;
	event.fLevelCode = strong ? kAccentStrong : kAccentWeak;
	return event;
}

int32 BeatsPerBarOf(StructureUnit* line)
{
	return line->InheritedBeatsPerBar() >= 1 ? line->InheritedBeatsPerBar() : 1;
}

// Calls visit(line) for each line from tick 0 on, in order, while it returns true. False when a
// visit returned false.
template <typename Visit>
bool ForEachLine(Composition* composition, Visit visit)
{
	int32 tick = 0;
	for (StructureUnit* line = composition->UnitAt(tick, kUnitDepthLine); line != nullptr;
		 line = composition->UnitAt(tick, kUnitDepthLine)) {
		const int32 length = line->fLength;
		// A line without length would hold the walk at its tick for ever.
		if (length <= 0)
			break;
		if (!visit(line))
			return false;
		if (tick > kTrackRangeEnd - length)
			break;
		tick += length;
	}
	return true;
}

// Whether the track holds exactly the clicks a fill would make now: each play start prepares the
// metronome, and on a long song a refill regenerates a placement per line. A reference line
// holds the repeat of its line's clicks.
bool ClicksMatch(Composition* composition, const Track* track, int16 strongKey, int16 weakKey)
{
	int32 index = 0;
	const bool same = ForEachLine(composition, [&](StructureUnit* line) {
		const PlacedPhrase* placement = track->PhraseAt(index++);
		if (placement == nullptr || placement->GetPosition() != line->fStart)
			return false;
		if (!line->IsReal())
			return placement->RepeatSource() != nullptr;
		if (placement->GetLinkedOriginal() != nullptr || placement->GetResizeMode() != kResizeScale)
			return false;
		const Phrase* clicks = placement->GetPhrase();
		const int32 beats = std::min(line->fLength / kTicksPerBeat, kMaxPhraseEvents);
		if (clicks->Length() != line->fLength || (clicks->Flags() & kPhraseFixedOutput) == 0
			|| clicks->CountEvents() != beats)
			return false;
		const int32 beatsPerBar = BeatsPerBarOf(line);
		const PhraseEvent* events = clicks->Events();
		for (int32 i = 0; i < beats; i++) {
			const bool strong = i % beatsPerBar == 0;
			const PhraseEvent wanted = Click(i, strong, strong ? strongKey : weakKey);
			const PhraseEvent& event = events[i];
			if (event.fStart != wanted.fStart || event.fLength != wanted.fLength
				|| event.fIndex != wanted.fIndex || event.fLevelCode != wanted.fLevelCode
				|| (event.fFlags & kEventAbsoluteForm) == 0)
				return false;
		}
		return true;
	});
	return same && index == track->CountPhrases();
}

// One click phrase per real line from tick 0 on; a reference line gets the repeat of its line's
// clicks as the placement is added.
void FillClicks(Composition* composition, Track* track, int16 strongKey, int16 weakKey)
{
	track->RemovePhrasesInRange(0, kTrackRangeEnd);
	(void)ForEachLine(composition, [&](StructureUnit* line) {
		if (!line->IsReal())
			return true;
		PlacedPhrase* placement = new PlacedPhrase();
		Phrase* clicks = placement->GetPhrase();
		clicks->SetLength(line->fLength);
		clicks->SetFlags(kPhraseFixedOutput);
		const int32 beatsPerBar = BeatsPerBarOf(line);
		const int32 beats = line->fLength / kTicksPerBeat;
		for (int32 i = 0; i < beats && clicks->CountEvents() < kMaxPhraseEvents; i++) {
			const bool strong = i % beatsPerBar == 0;
			clicks->AddEvent(Click(i, strong, strong ? strongKey : weakKey));
		}
		placement->SetResizeMode(kResizeScale);
		if (track->AddPhrase(placement, line->fStart) == 0)
			delete placement;
		return true;
	});
}

void MakeMetronome(Composition* composition, Track* track, const Instrument* instrument,
	int16 strongKey, int16 weakKey, const int32* velocities)
{
	{
		FillLocks locks(composition, track);
		if (!locks.IsLocked())
			return;
		composition->UpdateStructure();
		bool changed = !ClicksMatch(composition, track, strongKey, weakKey);
		if (changed)
			FillClicks(composition, track, strongKey, weakKey);
		track->SetKind(kPercussionKind);
		track->SetName(kMetronomeName);
		if (velocities != nullptr) {
			if (Modificator* expression = ExpressionOf(track)) {
				changed |= SetFirstPoint(expression, kExpressionParam, kFullExpression);
				changed |= SetFirstPoint(expression, kStrongParam,
					SongEditor::AccentPercentOfVelocity(velocities[0]));
				changed |= SetFirstPoint(expression, kWeakParam,
					SongEditor::AccentPercentOfVelocity(velocities[1]));
			}
		}
		if (changed)
			track->InvalidateAll();
	}
	// Loading an instrument may take long: the other tracks render meanwhile, this one only
	// once it has its instrument.
	if (instrument != nullptr) {
		PAutoLocker trackLocker(track->Locker());
		if (trackLocker.IsLocked())
			track->SetInstrument(instrument);
	}
}

}  // namespace

namespace SongEditor {

void AddChordGeneratorTrack(Composition* composition, Track* track, bool linkCopies)
{
	if (composition == nullptr || track == nullptr)
		return;
	FillLocks locks(composition, track);
	if (!locks.IsLocked())
		return;
	composition->UpdateStructure();
	::AddChordGeneratorTrack(composition, track, linkCopies);
	track->InvalidateAll();
}

void AddMetronomeTrack(Composition* composition, Track* track, const Instrument* instrument)
{
	if (composition == nullptr || track == nullptr)
		return;
	MakeMetronome(composition, track, instrument, kMetronomeKey, kMetronomeKey, nullptr);
}

void AddAccentedMetronomeTrack(Composition* composition, Track* track, const Instrument* instrument,
	int16 strongKey, int16 weakKey, int32 strongVelocity, int32 weakVelocity)
{
	if (composition == nullptr || track == nullptr)
		return;
	const int32 velocities[2] = {strongVelocity, weakVelocity};
	MakeMetronome(composition, track, instrument, strongKey, weakKey, velocities);
}

float AccentPercentOfVelocity(int32 velocity)
{
	if (velocity <= 0)
		return 0.0f;
	if (velocity >= 127)
		return 100.0f;
	// Half a velocity above, so that the render's truncation lands on the velocity itself.
	return ((float)velocity + 0.5f) * 100.0f / 127.0f;
}

bool SetClickVelocity(Track* track, bool strong, int32 velocity)
{
	if (track == nullptr)
		return false;
	Modificator* expression = ExpressionOf(track);
	if (expression == nullptr)
		return false;
	SetFirstPoint(expression, strong ? kStrongParam : kWeakParam,
		AccentPercentOfVelocity(velocity));
	return true;
}

}  // namespace SongEditor

bool SetMetronomeTrackMuted(bool muted)
{
	SongEdit edit(SongEdit::kUnrecorded);
	Track* track = edit.IsOpen() ? edit.Song()->FindTrackByID(kMetronomeTrackID) : nullptr;
	if (track == nullptr)
		return false;
	track->SetMuted(muted);
	edit.TellPlayer();
	return true;
}

bool SetMetronomeClickVelocity(bool strong, int32 velocity)
{
	SongEdit edit(SongEdit::kUnrecorded);
	Track* track = edit.IsOpen() ? edit.Song()->FindTrackByID(kMetronomeTrackID) : nullptr;
	if (track == nullptr)
		return false;
	PAutoLocker trackLocker(track->Locker());
	if (!SongEditor::SetClickVelocity(track, strong, velocity))
		return false;
	track->Invalidate(0, kTrackRangeEnd);
	edit.TellPlayer();
	return true;
}

bool PrepareMetronomeWhilePlaying(const std::function<Track*(Composition*)>& prepare)
{
	SongEdit edit(SongEdit::kUnrecorded);
	if (!edit.IsOpen() || prepare(edit.Song()) == nullptr)
		return false;
	// Generated under the edit's song lock, as at a play start: the publish then only renders.
	(void)edit.Song()->GeneratePending();
	edit.TellPlayer();
	return true;
}
