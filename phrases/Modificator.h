// The parameterised processor on which every phrase generator and every variation is built: up
// to twenty parameters with one value envelope each, a flag word, colour, name, description and
// the apply function that does the work. The generators layer defines and applies them.
#pragma once

#include "framework/PTypes.h"

#include "ModificatorDefinition.h"
#include "ModificatorParam.h"

class ChunkStream;
class Modificator;
class Phrase;

constexpr uint32 kModificatorDefaultColour = 0xFFDDDDFF;

// Variation flag word
enum {
	kModificatorTrackWide = 0x1,
	kModificatorTargetIsList = 0x2,
	kModificatorNotRemovable = 0x4,
	kModificatorTransposeValid = 0x8,
	kModificatorAudio = 0x10,
	kModificatorTracksOnly = 0x20,
};

// The target is one PlacedPhrase, or a PList of a track's PlacedPhrases when the processor's
// kModificatorTargetIsList flag is set. tags and values are a generator context or both null.
typedef int32 (*ModificatorApplyFunc)(Modificator* self, void* target, const uint32* tags,
	const uint32* values);

// A Modificator shares its definition (name, description, parameter keys, labels, texts,
// limits and captions) with the copies made of it; each copy keeps its own flag word, colour,
// parameter states (flags, seeds, ranges, lane heights) and envelopes. Changing the definition
// gives the Modificator a definition of its own first, so its copies and templates keep theirs.
// The envelopes live in one array that reaches only as far as the last one given points. A
// Modificator owns its envelopes and holds one reference to its definition; its apply function
// is a plain function pointer.
class Modificator {
public:
	Modificator();
	Modificator(const Modificator& other);
	~Modificator();

	// Copies the flag word, colour, count, apply function, parameter states and envelopes and
	// shares the definition; the transpose amount is not copied.
	Modificator& Assign(const Modificator& source);
	Modificator& operator=(const Modificator& source) { return Assign(source); }

	// Definition
	const char* GetName() const;
	const char* GetDescription() const;
	uint32 GetColour() const { return fColour; }
	void SetName(const char* name);
	void SetDescription(const char* description);
	// Parameter param as defined (parameter index below kModificatorMaxParams; an empty
	// parameter otherwise). Its flags, seed, ranges and lane height are the defaults the
	// definition gave; the Modificator's own are in fParams.
	const ModificatorParam& ParamDefinition(int32 param) const;
	// A whole copy of parameter param: its definition with the Modificator's own flags, seed,
	// ranges, lane height and bound control.
	ModificatorParam GetParam(int32 param) const;
	const char* ParamKey(int32 param) const { return ParamDefinition(param).fKey; }
	const char* ParamLabel(int32 param) const { return ParamDefinition(param).fLabel; }
	// Caption 0-based below kParamCaptionCount; "" otherwise.
	const char* ParamCaption(int32 param, int32 caption) const;
	// Defines slot param: the definition's fields are taken as they are and its flags, seed,
	// ranges, lane height and bound control become the parameter's state. The count and the
	// envelope stay as they are.
	void SetParamDefinition(int32 param, const ModificatorParam& definition);
	// The definition of param to change in place (a caption, a renamed label): the
	// Modificator first takes a definition of its own when it shares one. Null for an index
	// outside the parameters.
	ModificatorParam* EditParamDefinition(int32 param);
	// Forgets every parameter definition (each reads as empty) as a definition made anew
	// starts; the name, description, count, states and envelopes stay.
	void ClearParamDefinitions();
	// Whether both use one definition object.
	bool SharesDefinitionWith(const Modificator& other) const;

	// Calls the apply function; 0 without one.
	int32 Apply(void* target, const uint32* tags, const uint32* values);

	// Parameter values and seeds (parameter index below kModificatorMaxParams)
	float GetParamValue(int32 param, int32 tick) const;
	// Gives envelope param its inline storage with one point (0, value).
	void SetParamConstant(int32 param, float value);
	// Gives envelope param its inline storage with points (0, first), (1, second), (2, third).
	void SetParamPoints(int32 param, float first, float second, float third);
	// Seeds the program's random generator for the parameter, drawing and fixing a new seed
	// unless a fixed one is stored. Any slot below kModificatorMaxParams may be used.
	void SeedRandom(int32 param);
	// Sets or clears the seed-fixed flag of every defined parameter; returns the count.
	int32 SetSeedsFixed(bool fixed);
	// Every slot without a fixed seed takes the one other fixed in the same slot (a copy of
	// this Modificator that drew seeds when it was applied).
	void KeepSeedsDrawnBy(const Modificator& other);

	// Envelopes
	// Envelope param; an empty one without storage when it has none or param is outside. What
	// these two return stays valid until a later parameter's envelope is given storage.
	const ParamEnvelope& Envelope(int32 param) const;
	// Envelope param to change in place, made (empty, without storage) when it has none; null
	// for an index outside the parameters.
	ParamEnvelope* EditEnvelope(int32 param);
	// Inserts in tick order, or replaces the value of the point at that tick; returns its index.
	int32 AddEnvelopePoint(int32 param, int32 tick, float value);
	// Appends without ordering; returns the index.
	int32 AppendEnvelopePoint(int32 param, int32 tick, float value);
	// 0 with the point; -1 with tick 0 and value 0.0 when index is outside the envelope.
	status_t GetEnvelopePoint(int32 param, int32 index, int32* tick, float* value) const;
	// Count 0; the storage stays.
	void ClearEnvelope(int32 param);
	// index >= 0 removes that point; a negative index keeps only the first point.
	void RemoveEnvelopePoint(int32 param, int32 index);
	// Removes the points strictly between the two ticks.
	void RemoveEnvelopePointsBetween(int32 param, int32 a, int32 b);
	// The smallest (largest) tick with its point's value; tick 0 and 0.0 for an empty envelope.
	// value may be null.
	int32 FirstEnvelopePoint(int32 param, float* value) const;
	int32 LastEnvelopePoint(int32 param, float* value) const;
	// After point index was dragged to a new tick: removes the points it passed; returns its
	// new index.
	int32 RemovePointsPassedBy(int32 param, int32 index);
	// Moves every point after tick by delta, to no further than kMaxEnvelopeTick either way;
	// returns the count.
	int32 ShiftEnvelopeAfter(int32 param, int32 tick, int32 delta);
	// Removes the points in (tick, tick + length] and moves later points back by length.
	void CutEnvelopeAfter(int32 param, int32 tick, int32 length);

	// Ranges
	int32 CollapseRanges();
	int32 RandomizeValues();

	// Persistence: the "ctrl" chunk. Reading needs the parameters defined already.
	status_t WriteChunk(ChunkStream* stream) const;
	[[nodiscard]] status_t ReadChunk(ChunkStream* stream);

	int32 fCount;
	ModificatorParamState fParams[kModificatorMaxParams];
	uint32 fFlags;
	uint32 fColour;
	// Semitones last applied to a track's list; valid while kModificatorTransposeValid is set.
	int32 fTransposeAmount;
	ModificatorApplyFunc fApply;

private:
	// The parameter count, kept inside the parameter arrays.
	int32 _DefinedCount() const;
	ModificatorDefinition* _OwnDefinition();
	void _FreeEnvelopes();
	// Envelope param when it has a slot in the array, else null.
	ParamEnvelope* _StoredEnvelope(int32 param) const;
	void _CopyEnvelope(int32 param, const ParamEnvelope& source);
	[[nodiscard]] bool _GrowEnvelope(ParamEnvelope* envelope);
	void _RemovePoint(ParamEnvelope* envelope, int32 index);
	void _ReadParam(ChunkStream* stream, int32 param);

	// Null until something is defined: the empty definition.
	ModificatorDefinition* fDefinition;
	// Envelopes 0 .. fEnvelopeCount - 1 in one array, up to the last one given storage or
	// points; null with none.
	ParamEnvelope* fEnvelopes;
	int32 fEnvelopeCount;
};

// Reads the next "ctrl" chunk onto a new copy of the template its name names (the caller owns
// the result); null, with the chunk left unread, when no template has that name.
Modificator* ReadModificatorChunk(ChunkStream* stream);

// Fills the rhythm generator's first envelope with one point per onset, valued by the note's
// rhythm level (its level code), which is what "Manual Editing" reads back. Notes that start
// with the event before them (a chord) give no point of their own.
void StoreRhythmEnvelope(Modificator* rhythm, const Phrase& phrase);
