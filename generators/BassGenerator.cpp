// The bass generator: its definition, the candidate notes, the movement patterns and the
// octave transposition. The lead-in to the next phrase is in BassConnection.cpp.
#include "BassGenerator.h"

#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

#include "ApplyContext.h"
#include "BassConnection.h"
#include "GeneratorRegistry.h"
#include "NoteGrouping.h"
#include "ParamDefinition.h"
#include "RhythmEvents.h"
#include "RhythmGeneratorContract.h"

namespace {

const char* const kBassGeneratorName = "Bass Generator";
constexpr uint32 kBassParamStyle = 0x39;

// The parameters that may be chosen at random (value 0): all but "transpose".
constexpr int32 kBassRandomParams = 5;

constexpr int32 kDefaultChordNotes = 4;
constexpr int32 kDefaultScaleNotes = 7;

// Candidate note forms.
constexpr uint32 kBassSemitones = kEventBassForm | kEventOffsetSemitones;
constexpr uint32 kBassScaleSteps = kEventBassForm | kEventOffsetScaleSteps;
constexpr uint32 kChordNote = kEventChordForm | kEventOffsetSemitones;
constexpr uint32 kChordNoteFromTop = kEventChordForm | kEventOffsetSemitones | kEventFromTop;

// "Alternating" under "Random" redraws a repeated note; a generator stuck on one value must
// not hold the line for ever, so after this many redraws the next candidate is taken.
constexpr int32 kMaxAlternatingRedraws = 256;

// Values of "notes".
enum {
	kNotesBassOnly = 1,
	kNotesBassOctave = 2,
	kNotesBassFifth = 3,
	kNotesBassFifthOctave = 4,
	kNotesChord = 5,
	kNotesScale = 6,
	kNotesGuitarBottom2 = 7,
	kNotesGuitarBottom3 = 8,
	kNotesGuitarBottom4 = 9,
	kNotesGuitarBottom5 = 10,
	kNotesGuitarAll6 = 11,
	kNotesGuitarTop3 = 12,
	kNotesGuitarTop4 = 13,
	kNotesGuitarTop5 = 14,
};

struct BassParamDefinition {
	const char* fKey;
	float fMaximum;
	float fDefault;
	const char* fLabel;
	const char* fDescription;
};

const BassParamDefinition kBassParams[kBassParamCount] = {
	{"notes", 14.0f, 1.0f,
		"Note Usage|Select Randomly|Use Only Bass Note|Use Bass Note+Octave|Use Bass Note+Fifth|"
		"Use Bass Note+Fifth+Octave|Use All Chord Notes|Use All Scale Notes|"
		"Use Bottom 2 Guitar Chord Notes|Use Bottom 3 Guitar Chord Notes|"
		"Use Bottom 4 Guitar Chord Notes|Use Bottom 5 Guitar Chord Notes|"
		"Use All 6 Guitar Chord Notes|Use Top 3 Guitar Chord Notes|Use Top 4 Guitar Chord Notes|"
		"Use Top 5 Guitar Chord Notes",
		"Select specific notes to use in the phrase"},
	{"gmove", 5.0f, 1.0f, "Global Movement|Select Randomly|Up|Down|Up-Down|Down-Up|Random",
		"Select global note movement that\nis valid for the whole phrase"},
	{"lmove", 2.0f, 1.0f, "Note Movement|Select Randomly|None|Alternating",
		"Specify how the successive notes relate to each other"},
	{"connect", 3.0f, 1.0f, "Connection To Next Phrase|Select Randomly|None|One-note|Two-note",
		"Specify how many notes to use to connect\nto the next phrase.\nIt is possible to insert "
		"some lead-in notes\nat the end of the phrase using this setting.\nThis is an optional "
		"setting.\nNOTE: you will see the effect of all connection settings\nwhen the phrase is "
		"inserted into the composition!"},
	{"connectdir", 3.0f, 1.0f,
		"Connection Movement|Select Randomly|Converge|Approach From Opposite Direction|"
		"Mixed/Random",
		"Specify how the connection to the next phrase occurs\n(if the previous 'Connection' "
		"setting is not 'None').\n'Converge' will insert notes to approach the next note.\nNOTE: "
		"you will see the effect of all connection settings\nwhen the phrase is inserted into the "
		"composition!"},
	{"transpose", 4.0f, 2.0f, "Transpose|None|-1 Octave|-2 Octaves|-3 Octaves|-4 Octaves",
		"Specify the number of octaves to transpose the notes."},
};

int8 ClampOffset(int64 offset)
{
	if (offset > 127)
		return 127;
	if (offset < -128)
		return -128;
	return (int8)offset;
}

void GiveCandidate(PhraseEvent* event, const BassCandidate& candidate)
{
	event->fFlags = candidate.fFlags;
	event->fIndex = candidate.fIndex;
	event->fOffset = candidate.fOffset;
}

bool SameNote(const PhraseEvent& a, const PhraseEvent& b)
{
	return a.fFlags == b.fFlags && a.fIndex == b.fIndex && a.fOffset == b.fOffset;
}

// Of events sharing a start only the first stays.
void RemoveDuplicateStarts(Phrase* phrase)
{
	if (phrase->CountEvents() < 2)
		return;
	int32 kept = phrase->GetEvent(0)->fStart;
	for (int32 i = 1; i < phrase->CountEvents();) {
		int32 start = phrase->GetEvent(i)->fStart;
		if (start == kept) {
			phrase->RemoveEvent(i);
			continue;
		}
		kept = start;
		i++;
	}
}

// The event whose start lies nearest to the middle of the placement; the lower on a tie.
int32 MiddleEvent(const PhraseEvent* events, int32 count, int32 length)
{
	int64 middle = length >> 1;
	int32 best = 0;
	int64 bestDistance = -1;
	for (int32 i = 0; i < count; i++) {
		int64 distance = (int64)events[i].fStart - middle;
		if (distance < 0)
			distance = -distance;
		if (bestDistance < 0 || distance < bestDistance) {
			bestDistance = distance;
			best = i;
		}
	}
	return best;
}

// The positions over k candidates of a run of n events starting at first. Only the first
// kMaxSpreadEvents events of a longer run are spread; the rest keep the position of the last
// of them (see SpreadPosition).
void Spread(const PhraseEvent* events, int32 first, int32 n, int32 k, int32* positions)
{
	int32 used = n < kMaxSpreadEvents ? n : kMaxSpreadEvents;
	if (used == k) {
		for (int32 i = 0; i < used; i++)
			positions[i] = i;
	} else if (k < used) {
		int32 lengths[kMaxSpreadEvents] = {};
		for (int32 i = 0; i < used; i++)
			lengths[i] = events[first + i].fLength;
		GroupEventsByLength(used, lengths, k, positions);
	} else {
		PickRandomNoteSubset(used, k, positions);
	}
}

int32 SpreadPosition(const int32* positions, int32 n, int32 i)
{
	int32 used = n < kMaxSpreadEvents ? n : kMaxSpreadEvents;
	return positions[i < used ? i : used - 1];
}

// A rising (or, with falling set, a falling) spread of events first .. first + n - 1 over the
// k candidates from base up; returns the position, counted from base, of the run's last event.
int32 AssignSpread(PhraseEvent* events, int32 first, int32 n, const BassCandidate* candidates,
	int32 base, int32 k, bool falling)
{
	int32 positions[kMaxSpreadEvents];
	Spread(events, first, n, k, positions);
	for (int32 i = 0; i < n; i++) {
		int32 position = SpreadPosition(positions, n, i);
		int32 candidate = falling ? base + k - 1 - position : base + position;
		GiveCandidate(&events[first + i], candidates[candidate]);
	}
	return SpreadPosition(positions, n, n - 1);
}

void AssignRandom(PhraseEvent* events, int32 count, const BassCandidate* candidates,
	int32 candidateCount, bool alternating)
{
	GiveCandidate(&events[0], candidates[0]);
	int32 previous = 0;
	for (int32 i = 1; i < count; i++) {
		int32 choice = ScaleIndex(candidateCount, DrawFraction());
		for (int32 redraw = 0; alternating && choice == previous; redraw++) {
			if (redraw == kMaxAlternatingRedraws) {
				choice = (previous + 1) % candidateCount;
				break;
			}
			choice = ScaleIndex(candidateCount, DrawFraction());
		}
		GiveCandidate(&events[i], candidates[choice]);
		previous = choice;
	}
}

// The first event after the run of equal notes that starts at first.
int32 RunEnd(const PhraseEvent* events, int32 count, int32 first)
{
	int32 end = first + 1;
	while (end < count && SameNote(events[end], events[first]))
		end++;
	return end;
}

// The runs after the first exchange their notes in pairs; an unpaired last run keeps its note.
void Alternate(PhraseEvent* events, int32 count)
{
	int32 start = RunEnd(events, count, 0);
	while (start < count - 1) {
		int32 second = RunEnd(events, count, start);
		if (second >= count)
			break;
		int32 end = RunEnd(events, count, second);
		BassCandidate first = {events[start].fFlags, events[start].fIndex, events[start].fOffset};
		BassCandidate next = {events[second].fFlags, events[second].fIndex, events[second].fOffset};
		for (int32 i = start; i < second; i++)
			GiveCandidate(&events[i], next);
		for (int32 i = second; i < end; i++)
			GiveCandidate(&events[i], first);
		start = end;
	}
}

void AssignNotes(Phrase* phrase, const BassCandidate* candidates, int32 candidateCount,
	int32 globalMove, int32 noteMove, int32 length)
{
	int32 count = phrase->CountEvents();
	PhraseEvent* events = phrase->Events();
	if (candidateCount < 2 || count < 2) {
		for (int32 i = 0; i < count; i++)
			GiveCandidate(&events[i], candidates[0]);
		return;
	}

	bool alternating = noteMove == kBassNoteMoveAlternating;
	int32 top = candidateCount - 1;
	switch (globalMove) {
		case kBassMoveUp:
			AssignSpread(events, 0, count, candidates, 0, candidateCount, false);
			break;
		case kBassMoveDown:
			AssignSpread(events, 0, count, candidates, 0, candidateCount, true);
			break;
		case kBassMoveUpDown:
		case kBassMoveDownUp: {
			int32 middle = MiddleEvent(events, count, length);
			bool upFirst = globalMove == kBassMoveUpDown;
			int32 last =
				AssignSpread(events, 0, middle + 1, candidates, 0, candidateCount, !upFirst);
			int32 rest = count - 1 - middle;
			if (rest < 1)
				break;
			// Rising to the peak leaves the candidates below it for the way down; falling to
			// the valley leaves those above it for the way up.
			int32 turn = upFirst ? last : top - last;
			int32 room = upFirst ? turn : top - turn;
			if (room < 1) {
				// The first part ended on the outermost candidate: the rest stays there.
				for (int32 i = middle + 1; i < count; i++)
					GiveCandidate(&events[i], candidates[turn]);
				break;
			}
			AssignSpread(events, middle + 1, rest, candidates, upFirst ? 0 : turn + 1, room,
				upFirst);
			break;
		}
		case kBassMoveRandom:
			AssignRandom(events, count, candidates, candidateCount, alternating);
			return;
		default:
			return;
	}
	if (alternating)
		Alternate(events, count);
}

void TransposeDown(Phrase* phrase, int32 octaves, int32 scaleNotes)
{
	if (octaves <= 0)
		return;
	for (int32 i = 0; i < phrase->CountEvents(); i++) {
		PhraseEvent* event = phrase->GetEvent(i);
		int64 steps = (event->fFlags & kEventOffsetScaleSteps) != 0 ? (int64)octaves * scaleNotes
																	: (int64)octaves * 12;
		event->fOffset = ClampOffset((int64)event->fOffset - steps);
	}
}

}  // namespace

int32 BuildBassCandidates(int32 notes, int32 chordNotes, int32 scaleNotes,
	BassCandidate* candidates)
{
	if (candidates == nullptr)
		return 0;
	int32 chordCount = chordNotes > 0 ? chordNotes : kDefaultChordNotes;
	if (chordCount > kBassMaxCandidates)
		chordCount = kBassMaxCandidates;
	int32 scaleCount = scaleNotes > 0 ? scaleNotes : kDefaultScaleNotes;
	if (scaleCount > kBassMaxCandidates - 1)
		scaleCount = kBassMaxCandidates - 1;

	int32 count = 0;
	auto add = [&](uint32 flags, int32 index, int32 offset) {
		candidates[count++] = {flags, (int8)index, (int8)offset};
	};
	switch (notes) {
		case kNotesBassOctave:
			add(kBassSemitones, 0, 0);
			add(kBassSemitones, 0, 12);
			break;
		case kNotesBassFifth:
			add(kBassSemitones, 0, 0);
			add(kBassSemitones, 0, 7);
			break;
		case kNotesBassFifthOctave:
			add(kBassSemitones, 0, 0);
			add(kBassSemitones, 0, 7);
			add(kBassSemitones, 0, 12);
			break;
		case kNotesChord:
			for (int32 i = 0; i < chordCount; i++)
				add(kChordNote, i, 0);
			break;
		case kNotesScale:
			for (int32 i = 0; i < scaleCount; i++)
				add(kBassScaleSteps, 0, i);
			add(kBassSemitones, 0, 12);
			break;
		case kNotesGuitarBottom2:
		case kNotesGuitarBottom3:
		case kNotesGuitarBottom4:
		case kNotesGuitarBottom5:
		case kNotesGuitarAll6:
			for (int32 i = 0; i < notes - kNotesGuitarBottom2 + 2; i++)
				add(kChordNote, i, 0);
			break;
		case kNotesGuitarTop3:
		case kNotesGuitarTop4:
		case kNotesGuitarTop5:
			for (int32 i = -(notes - kNotesGuitarTop3 + 3); i <= -1; i++)
				add(kChordNoteFromTop, i, 0);
			break;
		case kNotesBassOnly:
		default:
			add(kBassSemitones, 0, 0);
			break;
	}
	return count;
}

Modificator* DefineBassGenerator(Phrase* phrase)
{
	Modificator* generator =
		BeginRhythmGeneratorDefinition(phrase, kBassGeneratorName, ApplyBassGenerator);
	if (generator == nullptr)
		return nullptr;
	for (const BassParamDefinition& param : kBassParams) {
		ParamSetup setup = {param.fKey, param.fLabel, kParamKindMenu, 0.0f, param.fMaximum,
			param.fDefault, "", kParamConstant, kBassParamStyle, param.fDescription};
		DefineParam(generator, setup);
	}
	return generator;
}

int32 ApplyBassGenerator(Modificator* self, void* target, const uint32* tags, const uint32* values)
{
	PlacedPhrase* placement = static_cast<PlacedPhrase*>(target);
	if (self == nullptr || placement == nullptr || self->fCount < kBassParamCount)
		return 0;

	// Values read from a file are kept to the menus before they choose anything.
	int32 position = placement->GetPosition();
	int32 params[kBassParamCount];
	for (int32 i = 0; i < kBassParamCount; i++)
		params[i] = GetParamInt(self, i, position);
	// Every choice seeds in turn, so that each keeps its own stored seed; the draws after the
	// last one continue the sequence of "connectdir".
	for (int32 i = 0; i < kBassRandomParams; i++) {
		self->SeedRandom(i);
		if (params[i] == 0)
			params[i] = 1 + ScaleIndex((int32)self->ParamDefinition(i).fMaximum, DrawFraction());
	}

	Phrase* phrase = placement->GetPhrase();
	RemoveDuplicateStarts(phrase);
	int32 length = placement->GetLength();
	int32 scaleNotes = GetContextInt(tags, values, FourCC('S', 'c', 'l', 'N'));
	if (scaleNotes <= 0)
		scaleNotes = kDefaultScaleNotes;

	BassCandidate candidates[kBassMaxCandidates];
	int32 candidateCount = BuildBassCandidates(params[kBassParamNotes],
		GetContextInt(tags, values, FourCC('C', 'h', 'd', 'N')), scaleNotes, candidates);
	AssignNotes(phrase, candidates, candidateCount, params[kBassParamGlobalMove],
		params[kBassParamNoteMove], length);
	ConnectBassToNextPhrase(phrase, params[kBassParamNotes], params[kBassParamConnect],
		params[kBassParamConnectDirection], length, tags, values);
	TransposeDown(phrase, params[kBassParamTranspose], scaleNotes);
	return 0;
}
