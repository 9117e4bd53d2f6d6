// The Modificator object: construction, copying, its definition, parameter values, seeds and
// envelope editing.
#include "Modificator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/PStringUtils.h"
#include "framework/PSystem.h"

#include "Phrase.h"
#include "ProgramRandom.h"

// StoreRhythmEnvelope takes event starts of a phrase as envelope ticks without converting them, so
// the two limits have to agree; a difference stops the build.
static_assert(kMaxEnvelopeTick == kMaxPhraseTicks, "envelopes span what phrases may");

namespace {

// Fifteen random bits divided by 32768 give a fraction from 0 to 32767/32768, which never reaches
// 1.
constexpr uint32 kRandomMask = 0x7FFF;
constexpr float kRandomRange = 32768.0f;

bool ValidParam(int32 param)
{
	return param >= 0 && param < kModificatorMaxParams;
}

// What an envelope without storage and a parameter outside the definition read as.
const ParamEnvelope kEmptyEnvelope = {};
const ModificatorParam kEmptyParam = {};

// All zero is the state of an envelope without storage: null points, count 0, capacity 0 and not
// inline.
void ZeroEnvelope(ParamEnvelope* envelope)
{
	memset(envelope, 0, sizeof(ParamEnvelope));
}

// A zeroed array of count envelopes.
ParamEnvelope* NewEnvelopes(int32 count)
{
	ParamEnvelope* envelopes = new ParamEnvelope[(size_t)count];
	for (int32 i = 0; i < count; i++)
		ZeroEnvelope(&envelopes[i]);
	return envelopes;
}

// Switches to the array inside the envelope and frees a heap array if there was one. Points are
// not carried over and fCount is left as it was, so the caller has to set both.
void UseInlineStorage(ParamEnvelope* envelope)
{
	if (!envelope->fInline && envelope->fPoints != nullptr)
		delete[] envelope->fPoints;
	envelope->fInline = true;
	envelope->fPoints = envelope->fInlinePoints;
	envelope->fCapacity = kEnvelopeInlinePoints;
}

void SetPoint(EnvelopePoint* point, int32 tick, float value)
{
	point->fTick = tick;
	point->fValue = value;
	point->fExtra = 0;
	point->fFlagWord = 0;
}

// One value drawn from [low, high), whole numbers for the integer format.
float DrawValue(float low, float high, const char* format)
{
	// An empty or reversed range yields low without using up a random number.
	if (low >= high)
		return low;
	float r = (float)(Random() & kRandomMask) / kRandomRange;
	// The added 0.99 lets whole-number draws reach high: for 0 to 3 the sum stays below 3.99, so
	// flooring gives 0, 1, 2 or 3.
	if (strcmp(format, "%.0f") == 0)
		return floorf(low + r * (high - low + 0.99f));
	return low + r * (high - low);
}

}  // namespace

Modificator::Modificator() :
	fCount(0),
	fFlags(0),
	fColour(kModificatorDefaultColour),
	fTransposeAmount(0),
	fApply(nullptr),
	fDefinition(nullptr),
	fEnvelopes(nullptr),
	fEnvelopeCount(0)
{
	memset(fParams, 0, sizeof(fParams));
}

// The default constructor runs first, because Assign frees the envelopes and releases the
// definition it finds, which must be null by then.
Modificator::Modificator(const Modificator& other) : Modificator()
{
	Assign(other);
}

Modificator::~Modificator()
{
	_FreeEnvelopes();
	if (fDefinition != nullptr)
		fDefinition->ReleaseReference();
}

// fCount can lie outside the parameter arrays, so loops over parameters use this clamped count
// instead.
int32 Modificator::_DefinedCount() const
{
	if (fCount < 0)
		return 0;
	return fCount > kModificatorMaxParams ? kModificatorMaxParams : fCount;
}

// Heap points are deleted one envelope at a time before the array; inline points are part of the
// array and go with it.
void Modificator::_FreeEnvelopes()
{
	for (int32 i = 0; i < fEnvelopeCount; i++) {
		ParamEnvelope& envelope = fEnvelopes[i];
		if (!envelope.fInline && envelope.fPoints != nullptr)
			delete[] envelope.fPoints;
	}
	delete[] fEnvelopes;
	fEnvelopes = nullptr;
	fEnvelopeCount = 0;
}

// Looks up a slot without creating one, unlike EditEnvelope. Null means that the array does not
// reach this parameter.
ParamEnvelope* Modificator::_StoredEnvelope(int32 param) const
{
	if (param < 0 || param >= fEnvelopeCount)
		return nullptr;
	return &fEnvelopes[param];
}

// Gives the slot storage of its own, so the two objects can be edited independently afterwards. An
// envelope without points leaves the slot empty.
void Modificator::_CopyEnvelope(int32 param, const ParamEnvelope& source)
{
	// The slot is zeroed, as a new array's are.
	ParamEnvelope& envelope = fEnvelopes[param];
	if (source.fPoints == nullptr)
		return;
	int32 count = source.fCount < 0 ? 0 : source.fCount;
	if (source.fInline) {
		if (count > kEnvelopeInlinePoints)
			count = kEnvelopeInlinePoints;
		envelope.fInline = true;
		// The pointer must name this slot's own array; copying the source's pointer would tie the
		// copy to the source's memory.
		envelope.fPoints = envelope.fInlinePoints;
		envelope.fCapacity = source.fCapacity;
		memcpy(envelope.fInlinePoints, source.fPoints, sizeof(EnvelopePoint) * (size_t)count);
	} else {
		if (source.fCapacity < 1)
			return;
		// The count is held to the capacity, since that is the size of the array allocated below.
		if (count > source.fCapacity)
			count = source.fCapacity;
		envelope.fPoints = new EnvelopePoint[(size_t)source.fCapacity];
		envelope.fCapacity = source.fCapacity;
		memcpy(envelope.fPoints, source.fPoints, sizeof(EnvelopePoint) * (size_t)count);
	}
	envelope.fCount = count;
}

// The definition is shared by reference, while parameter states and envelopes are copied.
// Self-assignment returns early, as freeing the envelopes would destroy the source.
Modificator& Modificator::Assign(const Modificator& source)
{
	if (&source == this)
		return *this;
	_FreeEnvelopes();
	fColour = source.fColour;
	fFlags = source.fFlags;
	// If both objects already share one definition, the extra reference is given back just below
	// and its count ends unchanged.
	if (source.fDefinition != nullptr)
		source.fDefinition->AcquireReference();
	if (fDefinition != nullptr)
		fDefinition->ReleaseReference();
	fDefinition = source.fDefinition;
	fCount = source._DefinedCount();
	fApply = source.fApply;
	memcpy(fParams, source.fParams, sizeof(fParams));
	// Slots up to the last envelope with storage, in one array.
	int32 used = fCount < source.fEnvelopeCount ? fCount : source.fEnvelopeCount;
	// With envelope slots 0 to 4 of which only slot 1 has storage, used drops to 2 and slot 0
	// stays empty in the copy.
	while (used > 0 && source.fEnvelopes[used - 1].fPoints == nullptr)
		used--;
	if (used > 0) {
		fEnvelopes = NewEnvelopes(used);
		fEnvelopeCount = used;
		for (int32 i = 0; i < used; i++)
			_CopyEnvelope(i, source.fEnvelopes[i]);
	}
	return *this;
}

// #pragma mark - Definition

ModificatorDefinition* Modificator::_OwnDefinition()
{
	// Copy on write: every change of the definition goes through here, apart from
	// ClearParamDefinitions, which makes its own copy. Other objects that share the definition
	// keep the old one.
	if (fDefinition == nullptr)
		fDefinition = new ModificatorDefinition;
	else if (fDefinition->IsShared()) {
		// The copy is made before the reference is released, because it reads from the old
		// definition.
		ModificatorDefinition* own = new ModificatorDefinition(*fDefinition, true);
		fDefinition->ReleaseReference();
		fDefinition = own;
	}
	return fDefinition;
}

const char* Modificator::GetName() const
{
	return fDefinition != nullptr ? fDefinition->fName : "";
}

const char* Modificator::GetDescription() const
{
	return fDefinition != nullptr ? fDefinition->fDescription : "";
}

void Modificator::SetName(const char* name)
{
	StrCopy(_OwnDefinition()->fName, name != nullptr ? name : "");
}

void Modificator::SetDescription(const char* description)
{
	StrCopy(_OwnDefinition()->fDescription, description != nullptr ? description : "");
}

const ModificatorParam& Modificator::ParamDefinition(int32 param) const
{
	const ModificatorParam* definition =
		fDefinition != nullptr ? fDefinition->ParamAt(param) : nullptr;
	return definition != nullptr ? *definition : kEmptyParam;
}

// Combines the definition, which may be shared, with this object's own state. Flags, ranges, seed,
// lane height and bound control come from fParams, so two objects with one definition can differ
// in them.
ModificatorParam Modificator::GetParam(int32 param) const
{
	ModificatorParam whole = ParamDefinition(param);
	if (!ValidParam(param))
		return whole;
	const ModificatorParamState& state = fParams[param];
	whole.fFlags = state.fFlags;
	whole.fRangeLow1 = state.fRangeLow1;
	whole.fRangeHigh1 = state.fRangeHigh1;
	whole.fRangeLow2 = state.fRangeLow2;
	whole.fRangeHigh2 = state.fRangeHigh2;
	whole.fSeed = state.fSeed;
	whole.fLaneHeight = state.fLaneHeight;
	whole.fBoundControl = state.fBoundControl;
	return whole;
}

const char* Modificator::ParamCaption(int32 param, int32 caption) const
{
	if (caption < 0 || caption >= kParamCaptionCount)
		return "";
	return ParamDefinition(param).fCaptions[caption];
}

// Writes both halves that GetParam puts together: the whole definition, and the fields that this
// object keeps for itself in fParams.
void Modificator::SetParamDefinition(int32 param, const ModificatorParam& definition)
{
	if (!ValidParam(param))
		return;
	*_OwnDefinition()->EditParam(param) = definition;
	ModificatorParamState& state = fParams[param];
	state.fFlags = definition.fFlags;
	state.fRangeLow1 = definition.fRangeLow1;
	state.fRangeHigh1 = definition.fRangeHigh1;
	state.fRangeLow2 = definition.fRangeLow2;
	state.fRangeHigh2 = definition.fRangeHigh2;
	state.fSeed = definition.fSeed;
	state.fLaneHeight = definition.fLaneHeight;
	state.fBoundControl = definition.fBoundControl;
}

// Changes made through this pointer do not reach fParams, so GetParam goes on reporting the
// object's own flags, ranges and seed. Use SetParamDefinition to change both.
ModificatorParam* Modificator::EditParamDefinition(int32 param)
{
	if (!ValidParam(param))
		return nullptr;
	return _OwnDefinition()->EditParam(param);
}

void Modificator::ClearParamDefinitions()
{
	if (fDefinition == nullptr)
		return;
	// A shared definition is left as it is for its other holders, and this object moves to a copy.
	// Parameter states and envelopes are not touched.
	if (fDefinition->IsShared()) {
		ModificatorDefinition* own = new ModificatorDefinition(*fDefinition, false);
		fDefinition->ReleaseReference();
		fDefinition = own;
	} else
		fDefinition->ClearParams();
}

bool Modificator::SharesDefinitionWith(const Modificator& other) const
{
	return fDefinition != nullptr && fDefinition == other.fDefinition;
}

int32 Modificator::Apply(void* target, const uint32* tags, const uint32* values)
{
	if (fApply == nullptr)
		return 0;
	return fApply(this, target, tags, values);
}

// #pragma mark - Values and seeds

float Modificator::GetParamValue(int32 param, int32 tick) const
{
	if (!ValidParam(param))
		return 0.0f;
	const ParamEnvelope& envelope = Envelope(param);
	if (envelope.fPoints == nullptr)
		return 0.0f;
	const EnvelopePoint* points = envelope.fPoints;
	// A constant parameter reads its first point at every tick.
	if ((fParams[param].fFlags & kParamConstant) != 0)
		return points[0].fValue;

	// The search ends at the first point later than tick, so it relies on points in tick order.
	// Among several points at the same tick the first one wins.
	const EnvelopePoint* low = nullptr;
	const EnvelopePoint* high = nullptr;
	for (int32 j = 0; j < envelope.fCount; j++) {
		const EnvelopePoint& point = points[j];
		if (point.fTick == tick)
			return point.fValue;
		if (point.fTick > tick) {
			high = &point;
			break;
		}
		// Points at negative ticks never serve as the left neighbour.
		if (point.fTick >= 0)
			low = &point;
	}
	// Before the first usable point, the value of the first stored point holds.
	if (low == nullptr)
		return points[0].fValue;
	// After the last point its value holds, and hold style steps from point to point instead of
	// interpolating.
	if (high == nullptr || (ParamDefinition(param).fStyle & kParamStyleHold) != 0)
		return low->fValue;
	// Between (0, 10) and (100, 20), tick 25 gives 10 + 10 * 25 / 100 = 12.5. The span cannot be
	// 0, as low lies before tick and high after it.
	double done = (double)(float)(tick - low->fTick);
	double span = (double)(float)(high->fTick - low->fTick);
	double rise = (double)high->fValue - (double)low->fValue;
	return (float)((double)low->fValue + rise * done / span);
}

// Replaces the whole envelope by one point at tick 0. The kParamConstant flag is not set here.
void Modificator::SetParamConstant(int32 param, float value)
{
	if (!ValidParam(param))
		return;
	ParamEnvelope& envelope = *EditEnvelope(param);
	UseInlineStorage(&envelope);
	envelope.fCount = 1;
	SetPoint(&envelope.fPoints[0], 0, value);
}

// The ticks 0, 1 and 2 merely number the three values; RandomizeValues addresses them by the same
// indexes.
void Modificator::SetParamPoints(int32 param, float first, float second, float third)
{
	if (!ValidParam(param))
		return;
	ParamEnvelope& envelope = *EditEnvelope(param);
	UseInlineStorage(&envelope);
	envelope.fCount = 3;
	SetPoint(&envelope.fPoints[0], 0, first);
	SetPoint(&envelope.fPoints[1], 1, second);
	SetPoint(&envelope.fPoints[2], 2, third);
}

// Starts the random generator for this parameter. The first call without a fixed seed draws one
// and keeps it, so later calls repeat the same sequence.
void Modificator::SeedRandom(int32 param)
{
	if (!ValidParam(param))
		return;
	ModificatorParamState& state = fParams[param];
	// Seed 0 counts as no seed, even when the fixed flag is set.
	if ((state.fFlags & kParamSeedFixed) == 0 || state.fSeed == 0) {
		uint32 seed = Random() + (uint32)SystemTimeMicroseconds();
		SetRandomSeed(seed);
		state.fSeed = seed;
		state.fFlags |= kParamSeedFixed;
	} else
		SetRandomSeed(state.fSeed);
}

// Takes over seeds that another object fixed, for instance through SeedRandom, where this one has
// none. A fixed seed already held here is kept.
void Modificator::KeepSeedsDrawnBy(const Modificator& other)
{
	for (int32 i = 0; i < kModificatorMaxParams; i++) {
		ModificatorParamState& state = fParams[i];
		const ModificatorParamState& drawn = other.fParams[i];
		bool fixed = (state.fFlags & kParamSeedFixed) != 0 && state.fSeed != 0;
		if (fixed || (drawn.fFlags & kParamSeedFixed) == 0 || drawn.fSeed == 0)
			continue;
		state.fSeed = drawn.fSeed;
		state.fFlags |= kParamSeedFixed;
	}
}

// Changes only the flag; the stored seeds stay. Clearing it makes the next SeedRandom draw a new
// seed.
int32 Modificator::SetSeedsFixed(bool fixed)
{
	for (int32 i = 0; i < _DefinedCount(); i++) {
		if (fixed)
			fParams[i].fFlags |= kParamSeedFixed;
		else
			fParams[i].fFlags &= ~(uint32)kParamSeedFixed;
	}
	return fCount;
}

// #pragma mark - Envelope editing

const ParamEnvelope& Modificator::Envelope(int32 param) const
{
	const ParamEnvelope* envelope = _StoredEnvelope(param);
	return envelope != nullptr ? *envelope : kEmptyEnvelope;
}

// Creates the slot when needed, so it returns null only for an invalid parameter. Growing replaces
// the array, which invalidates pointers and references to envelopes obtained earlier.
ParamEnvelope* Modificator::EditEnvelope(int32 param)
{
	if (!ValidParam(param))
		return nullptr;
	if (param >= fEnvelopeCount) {
		// The envelopes move into a longer array; inline points move with their envelope.
		int32 count = param + 1;
		ParamEnvelope* grown = NewEnvelopes(count);
		for (int32 i = 0; i < fEnvelopeCount; i++) {
			ParamEnvelope& from = fEnvelopes[i];
			ParamEnvelope& to = grown[i];
			memcpy(&to, &from, sizeof(ParamEnvelope));
			// After the byte copy an inline envelope still points into the old array, which is
			// deleted below. Heap pointers stay valid and now belong to the new slot.
			if (from.fPoints == from.fInlinePoints)
				to.fPoints = to.fInlinePoints;
		}
		delete[] fEnvelopes;
		fEnvelopes = grown;
		fEnvelopeCount = count;
	}
	return &fEnvelopes[param];
}

// Makes room for one more point, and returns false only when kMaxEnvelopePoints is reached.
// Growing moves the points to the heap, so a caller must fetch fPoints after this call.
bool Modificator::_GrowEnvelope(ParamEnvelope* envelope)
{
	if (envelope->fPoints != nullptr && envelope->fCount + 1 <= envelope->fCapacity)
		return true;
	int32 count = envelope->fPoints != nullptr ? envelope->fCount : 0;
	if (count >= kMaxEnvelopePoints)
		return false;
	int32 capacity = GrownEnvelopeCapacity(count, kMaxEnvelopePoints);
	EnvelopePoint* grown = new EnvelopePoint[(size_t)capacity];
	if (count > 0)
		memcpy(grown, envelope->fPoints, sizeof(EnvelopePoint) * (size_t)count);
	// The old array goes only after its points are copied; inline storage is never deleted here.
	if (!envelope->fInline && envelope->fPoints != nullptr)
		delete[] envelope->fPoints;
	envelope->fPoints = grown;
	envelope->fCapacity = capacity;
	envelope->fCount = count;
	envelope->fInline = false;
	return true;
}

// Closes the gap and keeps the order. The index must be in range, as nothing is checked here.
void Modificator::_RemovePoint(ParamEnvelope* envelope, int32 index)
{
	int32 after = envelope->fCount - index - 1;
	if (after > 0) {
		memmove(&envelope->fPoints[index], &envelope->fPoints[index + 1],
			sizeof(EnvelopePoint) * (size_t)after);
	}
	envelope->fCount--;
}

// With ticks 0, 10 and 20, adding 10 changes the value at index 1, adding 15 inserts at index 2
// and adding 30 appends at index 3.
int32 Modificator::AddEnvelopePoint(int32 param, int32 tick, float value)
{
	if (!ValidParam(param))
		return -1;
	ParamEnvelope& envelope = *EditEnvelope(param);
	// The points are kept in tick order: appending, the usual case when an envelope is read or
	// drawn, needs no search, and a point at a tick already held takes that point's value.
	int32 count = envelope.fPoints != nullptr ? envelope.fCount : 0;
	int32 index = count;
	// The binary search needs points in tick order, and the last tick being at or past the new one
	// keeps its result within the array.
	if (count > 0 && envelope.fPoints[count - 1].fTick >= tick) {
		auto before = [](const EnvelopePoint& point, int32 t) { return point.fTick < t; };
		index = (int32)(std::lower_bound(envelope.fPoints, envelope.fPoints + count, tick, before)
			- envelope.fPoints);
		if (envelope.fPoints[index].fTick == tick) {
			envelope.fPoints[index].fValue = value;
			return index;
		}
	}
	if (!_GrowEnvelope(&envelope))
		return -1;
	EnvelopePoint* points = envelope.fPoints;
	if (index < envelope.fCount)
		memmove(&points[index + 1], &points[index],
			sizeof(EnvelopePoint) * (size_t)(envelope.fCount - index));
	SetPoint(&points[index], tick, value);
	envelope.fCount++;
	return index;
}

// Adds at the end whatever the tick, so duplicates and points out of order are possible. Calls
// that depend on tick order need the caller to append in order.
int32 Modificator::AppendEnvelopePoint(int32 param, int32 tick, float value)
{
	if (!ValidParam(param))
		return -1;
	ParamEnvelope& envelope = *EditEnvelope(param);
	if (!_GrowEnvelope(&envelope))
		return -1;
	SetPoint(&envelope.fPoints[envelope.fCount], tick, value);
	envelope.fCount++;
	return envelope.fCount - 1;
}

status_t Modificator::GetEnvelopePoint(int32 param, int32 index, int32* tick, float* value) const
{
	const ParamEnvelope& envelope = Envelope(param);
	if (envelope.fPoints == nullptr || index < 0 || index >= envelope.fCount) {
		*tick = 0;
		*value = 0.0f;
		return P_ERROR;
	}
	*tick = envelope.fPoints[index].fTick;
	*value = envelope.fPoints[index].fValue;
	return P_OK;
}

// Storage and capacity stay, so points added next reuse them.
void Modificator::ClearEnvelope(int32 param)
{
	ParamEnvelope* envelope = _StoredEnvelope(param);
	if (envelope != nullptr)
		envelope->fCount = 0;
}

void Modificator::RemoveEnvelopePoint(int32 param, int32 index)
{
	if (_StoredEnvelope(param) == nullptr)
		return;
	ParamEnvelope& envelope = *_StoredEnvelope(param);
	if (envelope.fPoints == nullptr)
		return;
	if (index < 0) {
		envelope.fCount = 1;
		return;
	}
	if (index < envelope.fCount)
		_RemovePoint(&envelope, index);
}

// Both ends are exclusive and may be given in either order: between 30 and 10, a point at 20 goes
// while those at 10 and 30 stay.
void Modificator::RemoveEnvelopePointsBetween(int32 param, int32 a, int32 b)
{
	if (_StoredEnvelope(param) == nullptr)
		return;
	ParamEnvelope& envelope = *_StoredEnvelope(param);
	int32 low = a < b ? a : b;
	int32 high = a < b ? b : a;
	for (int32 j = 0; j < envelope.fCount;) {
		int32 tick = envelope.fPoints[j].fTick;
		// After a removal j stays, because the next point has moved into its place.
		if (tick > low && tick < high)
			_RemovePoint(&envelope, j);
		else
			j++;
	}
}

// Scans all points instead of trusting their order, since AppendEnvelopePoint does not enforce
// one. An empty envelope returns tick 0 and value 0, the same as a real point there.
int32 Modificator::FirstEnvelopePoint(int32 param, float* value) const
{
	const ParamEnvelope& envelope = Envelope(param);
	int32 best = -1;
	for (int32 j = 0; j < envelope.fCount; j++) {
		if (best < 0 || envelope.fPoints[j].fTick < envelope.fPoints[best].fTick)
			best = j;
	}
	if (value != nullptr)
		*value = best < 0 ? 0.0f : envelope.fPoints[best].fValue;
	return best < 0 ? 0 : envelope.fPoints[best].fTick;
}

int32 Modificator::LastEnvelopePoint(int32 param, float* value) const
{
	const ParamEnvelope& envelope = Envelope(param);
	int32 best = -1;
	for (int32 j = 0; j < envelope.fCount; j++) {
		if (best < 0 || envelope.fPoints[j].fTick > envelope.fPoints[best].fTick)
			best = j;
	}
	if (value != nullptr)
		*value = best < 0 ? 0.0f : envelope.fPoints[best].fValue;
	return best < 0 ? 0 : envelope.fPoints[best].fTick;
}

// Restores strict order around a point whose tick was changed, by removing the points it reached
// or passed. With ticks 0, 10, 20, 5, 40 and index 3, the points at 20 and 10 go and the result is
// index 1.
int32 Modificator::RemovePointsPassedBy(int32 param, int32 index)
{
	if (_StoredEnvelope(param) == nullptr)
		return index;
	ParamEnvelope& envelope = *_StoredEnvelope(param);
	if (index < 0 || index >= envelope.fCount)
		return index;
	int32 tick = envelope.fPoints[index].fTick;
	for (int32 j = index + 1; j < envelope.fCount;) {
		if (envelope.fPoints[j].fTick <= tick)
			_RemovePoint(&envelope, j);
		else
			j++;
	}
	for (int32 j = index - 1; j >= 0; j--) {
		if (envelope.fPoints[j].fTick >= tick) {
			_RemovePoint(&envelope, j);
			// Each removal before the point moves it down one place.
			index--;
		}
	}
	return index;
}

// Makes room in time: a point exactly at tick stays, later ones move by delta. The sum is formed
// in 64 bits so that it cannot overflow before it is bounded.
int32 Modificator::ShiftEnvelopeAfter(int32 param, int32 tick, int32 delta)
{
	if (_StoredEnvelope(param) == nullptr)
		return 0;
	ParamEnvelope& envelope = *_StoredEnvelope(param);
	for (int32 j = 0; j < envelope.fCount; j++) {
		if (envelope.fPoints[j].fTick > tick)
			envelope.fPoints[j].fTick =
				BoundedEnvelopeTick((int64)envelope.fPoints[j].fTick + delta);
	}
	return envelope.fCount;
}

// Removes the span after tick and closes the gap. With tick 100 and length 50, points at 120 and
// 150 go, one at 160 moves to 110 and one at 100 stays.
void Modificator::CutEnvelopeAfter(int32 param, int32 tick, int32 length)
{
	if (_StoredEnvelope(param) == nullptr)
		return;
	ParamEnvelope& envelope = *_StoredEnvelope(param);
	int64 end = (int64)tick + length;
	for (int32 j = 0; j < envelope.fCount;) {
		int32 pointTick = envelope.fPoints[j].fTick;
		if (pointTick > tick && pointTick <= end) {
			_RemovePoint(&envelope, j);
			continue;
		}
		if (pointTick > end)
			envelope.fPoints[j].fTick = BoundedEnvelopeTick((int64)pointTick - length);
		j++;
	}
}

// #pragma mark - Ranges

int32 Modificator::CollapseRanges()
{
	// Sets each range to the single value now in use, so that DrawValue, given equal bounds,
	// returns exactly that value in RandomizeValues.
	for (int32 i = 0; i < _DefinedCount(); i++) {
		const ParamEnvelope& envelope = Envelope(i);
		if (envelope.fPoints == nullptr)
			continue;
		ModificatorParamState& state = fParams[i];
		state.fRangeLow1 = envelope.fPoints[0].fValue;
		state.fRangeHigh1 = envelope.fPoints[0].fValue;
		// Only this kind has a second drawn value. Its third is derived and therefore has no
		// range.
		if (ParamDefinition(i).fKind == kParamKindThreeValues && envelope.fCapacity > 1) {
			state.fRangeLow2 = envelope.fPoints[1].fValue;
			state.fRangeHigh2 = envelope.fPoints[1].fValue;
		}
	}
	return fCount;
}

int32 Modificator::RandomizeValues()
{
	for (int32 i = 0; i < _DefinedCount(); i++) {
		const ModificatorParam& definition = ParamDefinition(i);
		const ModificatorParamState& state = fParams[i];
		int32 kind = definition.fKind;
		if (kind != kParamKindSlider && kind != kParamKindThreeValues
			&& kind != kParamKindTwoValues)
			continue;
		// The number of point slots that the kind writes below; parameters with less capacity are
		// skipped.
		int32 needed = kind == kParamKindThreeValues ? 3 : kind == kParamKindTwoValues ? 2 : 1;
		const ParamEnvelope& envelope = Envelope(i);
		if (envelope.fPoints == nullptr || envelope.fCapacity < needed)
			continue;
		// The slot exists already, so EditEnvelope does not move the array here.
		EnvelopePoint* points = EditEnvelope(i)->fPoints;
		points[0].fValue = DrawValue(state.fRangeLow1, state.fRangeHigh1, definition.fFormat);
		// The last value fills up to the maximum: with a maximum of 100, a draw of 30 gives 70,
		// and draws of 30 and 50 give 20 as the third.
		if (kind == kParamKindTwoValues)
			points[1].fValue = definition.fMaximum - points[0].fValue;
		else if (kind == kParamKindThreeValues) {
			points[1].fValue = DrawValue(state.fRangeLow2, state.fRangeHigh2, definition.fFormat);
			points[2].fValue = definition.fMaximum - points[0].fValue - points[1].fValue;
		}
	}
	return fCount;
}

// Rewrites the envelope of parameter 0 with one point per start time, holding the event's level
// code as its value.
void StoreRhythmEnvelope(Modificator* rhythm, const Phrase& phrase)
{
	if (rhythm == nullptr || rhythm->fCount < 1)
		return;
	rhythm->ClearEnvelope(0);
	for (int32 i = 0; i < phrase.CountEvents(); i++) {
		const PhraseEvent* event = phrase.GetEvent(i);
		// Of events with the same start only the first counts; without this test AddEnvelopePoint
		// would overwrite its value with the last one's. Levels 90 and 70 at start 0 store 90.
		// Equal starts must be neighbours for this to work.
		if (i > 0 && phrase.GetEvent(i - 1)->fStart == event->fStart)
			continue;
		rhythm->AddEnvelopePoint(0, event->fStart, (float)event->fLevelCode);
	}
}
