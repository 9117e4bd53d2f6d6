// The track's velocity lane, its controller-set menu and the interpolation of transpositions
// between two placements.
#include "Track.h"

#include <cstring>
#include <utility>

#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/ArticulationDB.h"
#include "phrases/MIDIController.h"
#include "phrases/NoteResolution.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

#include "SongStructure.h"
#include "TrackOwner.h"

namespace {

// Building and committing the lane must look up the same envelope, or unedited notes would compare
// as changed.
const char* const kExpressionName = "Expression";
// Scales an envelope value of 100 to velocity 127, and 50 to 63.5.
constexpr float kExpressionToVelocity = 1.27f;
constexpr int32 kMaxTransposeSteps = 48;

}  // namespace

// A level of 0 or more is the velocity itself. Levels -1 to -3 read parameter 1 to 3 of the
// expression envelope at the tick: -2 with a value of 80 gives 101.6. Lower levels, or a missing
// envelope, go through RhythmLevelToVelocity.
float Track::_EventVelocity(const Modificator* expression, int32 tick,
	const PhraseEvent& event) const
{
	int8 level = event.fLevelCode;
	if (level >= 0)
		return (float)level;
	if (level >= -3 && expression != nullptr)
		return expression->GetParamValue(-level, tick) * kExpressionToVelocity;
	return (float)RhythmLevelToVelocity(level);
}

// Flattens the notes of all placements into one lane, a point per event, which CommitVelocityLane
// later writes back. The lane object is made once and then refilled only when a serial has moved
// or the lane is not marked current.
void Track::BuildVelocityLane()
{
	if (fVelocityLane == nullptr) {
		fVelocityLane.reset(new MIDIController());
		fVelocityLane->SetMessageType(0x90, 1, 0, "Note On Velocity");
		fVelocityLane->fDefinition.fFlags |= kParamDiscreteEvents | kParamSharedTicks;
		fVelocityLane->SetChangeCheck(&Track::_VelocityLaneChanged, this);
		fVelocityLaneCurrent.store(false, std::memory_order_relaxed);
	}
	// The lanes build it at every update in note editing: a walk of every note of the track.
	// The serials are read before the walk, so that a change during it has the next build
	// make the lane anew.
	const uint64 content = ContentSerial();
	const uint64 edits = EditCopiesSerial();
	if (fVelocityLaneCurrent.load(std::memory_order_relaxed) && content == fVelocityLaneContent
		&& edits == fVelocityLaneEdits)
		return;
	fVelocityLane->ClearPoints();
	const Modificator* expression = FindEnvelope(kExpressionName);
	for (int32 p = 0; p < fPhrases.CountItems(); p++) {
		PlacedPhrase* placement = PhraseAt(p);
		// as_const picks the const overload, as the build only reads; the commit takes the
		// writable copy.
		const Phrase* edit = std::as_const(*placement).GetEditCopy();
		for (int32 e = 0; e < edit->CountEvents(); e++) {
			const PhraseEvent& event = edit->Events()[e];
			int32 tick = placement->GetPosition() + event.fStart;
			// The event index and placement index stored with the point are how the commit finds
			// the note again, since notes of a chord share a tick.
			fVelocityLane->AddPoint(tick, _EventVelocity(expression, tick, event), e, (int16)p);
		}
	}
	fVelocityLaneContent = content;
	fVelocityLaneEdits = edits;
	fVelocityLaneCurrent.store(true, std::memory_order_relaxed);
}

// Writes edited points back to the notes starting within from..to, both ends included. The lane
// must have been built for the present placements and events, because points are matched by index.
void Track::CommitVelocityLane(int32 from, int32 to)
{
	if (fVelocityLane == nullptr)
		return;
	const Modificator* expression = FindEnvelope(kExpressionName);
	const ParamEnvelope& points = fVelocityLane->fEnvelope;
	// Where the last match was found. The next note's point is usually near it, so the search
	// starts there.
	int32 running = 0;
	bool anyChange = false;
	for (int32 p = 0; p < fPhrases.CountItems(); p++) {
		PlacedPhrase* placement = PhraseAt(p);
		// Relies on the list being in order of position: nothing after this one can start earlier.
		if (placement->GetPosition() > to)
			break;
		if (placement->GetPosition() + placement->GetLength() < from)
			continue;
		Phrase* edit = placement->GetEditCopy();
		bool changed = false;
		for (int32 e = 0; e < edit->CountEvents(); e++) {
			PhraseEvent& event = edit->Events()[e];
			int32 tick = placement->GetPosition() + event.fStart;
			if (tick < from || tick > to)
				continue;
			int32 found = -1;
			// With running at 40 of 100 points, the first pass looks at 40..99 and the second at
			// 0..39, so each point is tried at most once.
			for (int32 pass = 0; pass < 2 && found < 0; pass++) {
				int32 start = pass == 0 ? running : 0;
				int32 end = pass == 0 ? points.fCount : running;
				for (int32 i = start; i < end; i++) {
					const EnvelopePoint& point = points.fPoints[i];
					if (point.fExtra == e && point.fFlagWord == (int16)p) {
						found = i;
						break;
					}
				}
			}
			// A note without a point keeps its level, and the next search starts from the
			// beginning.
			if (found < 0) {
				running = 0;
				continue;
			}
			running = found;
			float value = points.fPoints[found].fValue;
			// Only a value differing from what the note already yields is written. Otherwise a
			// note following the expression envelope, such as level -2, would be frozen to a fixed
			// number.
			if (value != _EventVelocity(expression, tick, event)) {
				// Held to 1..127 before the conversion, which a huge or undefined value would
				// not survive.
				int32 velocity = 1;
				// Fractions are cut off: 101.6 becomes 101, and 0.4 becomes 1. An undefined value
				// fails both comparisons and stays 1.
				if (value >= 127.0f)
					velocity = 127;
				else if (value > 1.0f)
					velocity = (int32)value;
				event.fLevelCode = (int8)velocity;
				changed = true;
			}
		}
		// Committed once per placement, after all its events, and the track is invalidated once at
		// the end.
		if (changed) {
			placement->CommitEditedNotes(true);
			anyChange = true;
		}
	}
	if (anyChange)
		InvalidateAll();
}

void Track::BuildControllerSetMenu(PMenu* menu, uint32 what) const
{
	if (menu == nullptr)
		return;
	menu->RemoveAllItems();
	if (fControllerSet == 0 || gArticulationDB == nullptr) {
		menu->AddItem((new PMenuItem("None (Select Controller Set)", nullptr))->SetEnabled(false));
		return;
	}
	int32 added = 0;
	// The database is asked for one index after another until it answers 0, which ends the set.
	for (int32 i = 0;; i++) {
		const char* name = nullptr;
		int32 number = 0;
		int32 defaultValue = 0;
		int32 status = 0;
		int32 byteCount = 0;
		if (gArticulationDB->GetController(i, fControllerSet, &name, &number, &defaultValue,
				&status, &byteCount)
			== 0) {
			break;
		}
		PMessage message(what);
		message.AddString("name", name != nullptr ? name : "");
		message.AddInt32("ctrl", number);
		message.AddInt32("status", status);
		message.AddInt32("numbytes", byteCount);
		message.AddInt32("default", defaultValue);
		PMenuItem* item = new PMenuItem(name != nullptr ? name : "", &message);
		// Marks a controller that already has a lane. The match is by name, which
		// _NameLanesAfterControllerSet brings in line with the set.
		for (int32 l = 0; l < fControllerLanes.CountItems() && name != nullptr; l++) {
			if (strcmp(ControllerLaneAt(l)->GetName(), name) == 0)
				item->SetMarked(true);
		}
		menu->AddItem(item);
		added++;
	}
	if (added == 0) {
		menu->AddItem(
			(new PMenuItem("No Controllers In Controller Set", nullptr))->SetEnabled(false));
	}
}

// Gives each lane the name of the first controller in the set that matches it; a lane without a
// match keeps its name.
void Track::_NameLanesAfterControllerSet()
{
	if (fControllerSet == 0 || gArticulationDB == nullptr)
		return;
	for (int32 l = 0; l < fControllerLanes.CountItems(); l++) {
		MIDIController* lane = ControllerLaneAt(l);
		const char* name = nullptr;
		int32 number = 0;
		int32 status = 0;
		for (int32 i = 0; gArticulationDB->GetController(i, fControllerSet, &name, &number, nullptr,
							  &status, nullptr)
			 != 0;
			 i++) {
			// Numbers 0 to 127 are compared by number alone. Any other controller matches a lane
			// whose number is -1 and whose status is the same.
			const bool controlChange = number >= 0 && number <= 127;
			if (controlChange ? lane->GetControllerNumber() == number
							  : lane->GetControllerNumber() == -1 && lane->GetStatus() == status) {
				lane->SetName(name);
				break;
			}
		}
	}
}

// Transposes the placements strictly between first and last so that their highest keys follow a
// straight line over position. The two ends are measured once, before anything is changed, so the
// line stays put.
void Track::InterpolateTranspositions(int32 first, int32 last, int32 mode)
{
	if (first < 0)
		first = 0;
	if (last < 0)
		last = 0;
	int32 count = fPhrases.CountItems();
	if (first >= count || last >= count || last - first < 2 || fOwner == nullptr)
		return;

	fOwner->RenderRange(0, kTrackRangeEnd);
	PlacedPhrase* a = PhraseAt(first);
	PlacedPhrase* b = PhraseAt(last);
	float keyA = a->GetHighestKey();
	float keyB = b->GetHighestKey();
	int32 positionA = a->GetPosition();
	int32 positionB = b->GetPosition();
	if (positionB == positionA)
		return;
	// Keys per 256 ticks. From key 60 at 0 to key 72 at 3072 the slope is 1, so a placement at
	// 1024 aims at 64.
	float slope = (keyB - keyA) / ((float)(positionB - positionA) / 256.0f);

	for (int32 i = first + 1; i < last; i++) {
		PlacedPhrase* placement = PhraseAt(i);
		if (placement == nullptr)
			break;
		if (fOwner->Structure()->UnitAt(placement->GetPosition()) == nullptr)
			break;
		int32 from = placement->GetPosition();
		int32 to = from + placement->GetEffectiveLength();
		float target = keyA + (float)(from - positionA) / 256.0f * slope;

		// The search starts from no transposition, whatever the placement had before. Each trial
		// is invalidated and rendered before its highest key is read.
		int32 amount = 0;
		placement->SetTranspose(amount, mode);
		Invalidate(from, to);
		fOwner->RenderRange(from, to);
		float key = placement->GetHighestKey();
		bool lowering = key >= target;
		// The step before the current one. If the key is on target at once, both stay 0 and 0 is
		// chosen.
		int32 otherAmount = amount;
		float otherKey = key;
		// The limit ends the search when the key does not reach the target; the last amount tried
		// is then chosen if it came nearer.
		for (int32 n = 0; n < kMaxTransposeSteps; n++) {
			if (lowering ? key <= target : key >= target)
				break;
			otherAmount = amount;
			otherKey = key;
			amount += lowering ? -1 : 1;
			placement->SetTranspose(amount, mode);
			Invalidate(from, to);
			fOwner->RenderRange(from, to);
			key = placement->GetHighestKey();
		}
		// Of the two bracketing transpositions the one nearer the target wins; the upper one
		// on a tie.
		int32 lowerAmount = lowering ? amount : otherAmount;
		int32 upperAmount = lowering ? otherAmount : amount;
		float lowerKey = lowering ? key : otherKey;
		float upperKey = lowering ? otherKey : key;
		int32 chosen = target - lowerKey >= upperKey - target ? upperAmount : lowerAmount;
		placement->SetTranspose(chosen, mode);
		Invalidate(from, to);

		// The whole repeat group takes the same transposition. If several of its members lie
		// between the ends, the last one handled decides for all.
		PlacedPhrase* source =
			placement->RepeatSource() != nullptr ? placement->RepeatSource() : placement;
		for (int32 r = 0; r < fPhrases.CountItems(); r++) {
			PlacedPhrase* other = PhraseAt(r);
			if (other != placement && (other == source || other->RepeatSource() == source)) {
				other->SetTranspose(chosen, mode);
				Invalidate(other->GetPosition(),
					other->GetPosition() + other->GetEffectiveLength());
			}
		}
	}
}
