// The overlap analysis of the song lanes: notes of equal key that sound at the same time in
// different phrases are gathered into groups, and each grouped note gets an overlap-lane byte
// (the number of phrases of its group, and its phrase's place among them) for its sub-row.
#include <algorithm>
#include <climits>
#include <vector>

#include "phrases/PhraseEvent.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorShown.h"

namespace {

// What the analysis keeps in a note's editor words.
constexpr int32 kGroupWord = 0;
constexpr int32 kPhraseWord = 1;
// The lane byte holds phrase counts and indexes of four bits each.
constexpr int32 kMaxLanePhrases = 15;

OverlapGroup* GroupOf(const PhraseEvent& note)
{
	return static_cast<OverlapGroup*>(note.fEditorWords[kGroupWord]);
}

bool Overlap(int32 start, int32 end, int32 otherStart, int32 otherEnd)
{
	return (start <= otherStart && end > otherStart) || (start > otherStart && otherEnd > start);
}

}  // namespace

void OverlapGroup::AddNote(PhraseEvent* note, int32 start)
{
	if (fCount >= kMaxMembers)
		return;
	for (int32 i = 0; i < fCount; i++) {
		if (fNotes[i] == note)
			return;
	}
	fNotes[fCount] = note;
	fStarts[fCount] = start;
	fCount++;
}

void PhraseEditorElement::BuildOverlapGroups()
{
	if (fOverlapLaneMode == kOverlapLanesOff)
		return;
	const int32 marks = _MarkSet();
	if (fOverlapLanesDirty[marks] == 0)
		return;
	for (int32 t = 0; t < CountTracks(); t++) {
		Track* track = TrackAt(t);
		for (int32 i = 0; i < track->CountPhrases(); i++)
			ShownCopyToMark(track->PhraseAt(i))->ResetEventMarks(marks == 1);
	}
	// A track's placements stand in position order, but a long one may reach past those after
	// it: the running latest end lets each placement skip the ones that end before it starts.
	std::vector<std::vector<int32>> reach((size_t)CountTracks());
	for (int32 t = 0; t < CountTracks(); t++) {
		Track* track = TrackAt(t);
		std::vector<int32>& ends = reach[(size_t)t];
		ends.resize((size_t)track->CountPhrases());
		int32 latest = INT32_MIN;
		for (int32 i = 0; i < track->CountPhrases(); i++) {
			PlacedPhrase* placement = track->PhraseAt(i);
			latest = std::max(latest, placement->GetPosition() + placement->GetEffectiveLength());
			ends[(size_t)i] = latest;
		}
	}
	PList groups;
	// Only the notes of placements that overlap another can join a group.
	std::vector<PlacedPhrase*> overlapping;
	for (int32 t = 0; t < CountTracks(); t++) {
		Track* track = TrackAt(t);
		for (int32 i = 0; i < track->CountPhrases(); i++) {
			if (CollectOverlaps(&groups, track->PhraseAt(i), reach))
				overlapping.push_back(track->PhraseAt(i));
		}
	}
	AssignOverlapLanes(&groups);
	fOverlapLanesDirty[marks] = 0;
	// The notes keep no reference to a group once the analysis is over.
	for (PlacedPhrase* placement : overlapping) {
		Phrase* copy = ShownCopyToMark(placement);
		for (int32 e = 0; e < copy->CountEvents(); e++)
			copy->Events()[e].fEditorWords[kGroupWord] = nullptr;
	}
	for (int32 i = 0; i < groups.CountItems(); i++)
		delete static_cast<OverlapGroup*>(groups.ItemAt(i));
}

bool PhraseEditorElement::CollectOverlaps(PList* groups, PlacedPhrase* placement,
	const std::vector<std::vector<int32>>& reach)
{
	const int32 position = placement->GetPosition();
	const int32 end = position + placement->GetEffectiveLength();
	PList candidates;
	for (int32 t = 0; t < CountTracks(); t++) {
		Track* track = TrackAt(t);
		// Every placement before the first that reaches past position ends before it.
		const std::vector<int32>& ends = reach[(size_t)t];
		const int32 first =
			(int32)(std::upper_bound(ends.begin(), ends.end(), position) - ends.begin());
		for (int32 i = first; i < track->CountPhrases(); i++) {
			PlacedPhrase* other = track->PhraseAt(i);
			if (other == placement)
				continue;
			// A track's placements stand in position order.
			if (other->GetPosition() >= end)
				break;
			if (other->GetPosition() + other->GetEffectiveLength() > position)
				candidates.AddItem(other);
		}
	}
	// Overlapping is mutual: a placement that overlaps none has no note in any group.
	if (candidates.IsEmpty())
		return false;
	Phrase* copy = ShownCopyToMark(placement);
	for (int32 e = 0; e < copy->CountEvents(); e++) {
		PhraseEvent* note = &copy->Events()[e];
		if (note->fKey < 0)
			continue;
		note->fEditorWords[kPhraseWord] = placement;
		const int32 start = position + note->fStart;
		const int32 stop = start + note->fLength;
		for (int32 c = 0; c < candidates.CountItems(); c++) {
			PlacedPhrase* other = static_cast<PlacedPhrase*>(candidates.ItemAt(c));
			Phrase* otherCopy = ShownCopyToMark(other);
			for (int32 f = 0; f < otherCopy->CountEvents(); f++) {
				PhraseEvent* match = &otherCopy->Events()[f];
				if (match->fKey < 0 || match->fKey != note->fKey)
					continue;
				const int32 matchStart = other->GetPosition() + match->fStart;
				if (!Overlap(start, stop, matchStart, matchStart + match->fLength))
					continue;
				OverlapGroup* group = GroupOf(*note);
				if (group == nullptr) {
					group = GroupOf(*match);
					if (group == nullptr) {
						// Every group a note refers to is already in the list.
						group = new OverlapGroup;
						groups->AddItem(group);
					}
					group->AddNote(note, start);
					note->fEditorWords[kGroupWord] = group;
				} else if (GroupOf(*match) != nullptr && GroupOf(*match) != group)
					MergeOverlapGroups(GroupOf(*match), group, groups);
				group->AddNote(match, matchStart);
				match->fEditorWords[kGroupWord] = group;
				match->fEditorWords[kPhraseWord] = other;
			}
		}
	}
	return true;
}

void PhraseEditorElement::MergeOverlapGroups(OverlapGroup* from, OverlapGroup* into, PList* groups)
{
	for (int32 t = 0; t < CountTracks(); t++) {
		Track* track = TrackAt(t);
		for (int32 i = 0; i < track->CountPhrases(); i++) {
			Phrase* copy = ShownCopyToMark(track->PhraseAt(i));
			for (int32 e = 0; e < copy->CountEvents(); e++) {
				if (GroupOf(copy->Events()[e]) == from)
					copy->Events()[e].fEditorWords[kGroupWord] = into;
			}
		}
	}
	// The absorbed group's members join the surviving one only when a later comparison adds
	// them again.
	groups->RemoveItem(from);
	delete from;
}

void PhraseEditorElement::AssignOverlapLanes(PList* groups)
{
	const int32 marks = _MarkSet();
	for (int32 g = 0; g < groups->CountItems(); g++) {
		const OverlapGroup* group = static_cast<const OverlapGroup*>(groups->ItemAt(g));
		if (group->CountNotes() < 2)
			continue;
		const void* first = group->NoteAt(0)->fEditorWords[kPhraseWord];
		const void* second = group->NoteAt(1)->fEditorWords[kPhraseWord];
		if (first == nullptr || second == nullptr || first == second)
			continue;
		const void* phrases[OverlapGroup::kSlots];
		int32 lanes[OverlapGroup::kSlots];
		int32 count = 0;
		for (int32 i = 0; i < group->CountNotes(); i++) {
			const void* phrase = group->NoteAt(i)->fEditorWords[kPhraseWord];
			int32 lane = 0;
			while (lane < count && phrases[lane] != phrase)
				lane++;
			if (lane == count)
				phrases[count++] = phrase;
			lanes[i] = lane;
		}
		// More phrases than the byte can count: the notes keep their whole rows.
		if (count > kMaxLanePhrases)
			continue;
		for (int32 i = 0; i < group->CountNotes(); i++)
			group->NoteAt(i)->fEditorMarks[marks] = (uint8)(count * 16 + lanes[i]);
	}
}
