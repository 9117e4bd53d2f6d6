// The controller lane: construction, message identity, values, rendering and point editing.
#include "MIDIController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "framework/PList.h"
#include "framework/PStringUtils.h"

#include "Phrase.h"
#include "TickGrid.h"
#include "TrackEvent.h"

namespace {

constexpr uint32 kControllerColour = 0xFFFFDDDD;
constexpr uint32 kControllerStyle = 3;
constexpr int32 kTextSize = 1024;
constexpr int32 kNumberTextSize = 32;

// Label and starting value for a well-known controller number, used by SetController where the
// caller gives none.
struct ControllerPreset {
	int32 fNumber;
	const char* fName;
	int32 fValue;
};

const ControllerPreset kPresets[] = {
	{1, "MIDI Modulation", 0},
	{7, "MIDI Volume", 100},
	{10, "MIDI Pan", 64},
	{11, "MIDI Expression", 100},
	{64, "MIDI Sustain", 0},
	{68, "MIDI Legato", 0},
	{91, "MIDI Reverb", 0},
	{93, "MIDI Chorus", 0},
};

// Returns null for a number without a preset; SetController then falls back to value 0 and a
// numbered label.
const ControllerPreset* FindPreset(int32 number)
{
	for (const ControllerPreset& preset : kPresets) {
		if (preset.fNumber == number)
			return &preset;
	}
	return nullptr;
}

// The value at tick on the line through both ends. Equal ends give y1, which avoids dividing by
// zero. Working in double also keeps the tick differences from overflowing int32.
float LineValue(int32 t1, float y1, int32 t2, float y2, int32 tick)
{
	if (t1 == t2)
		return y1;
	return (float)((double)y1 + ((double)y2 - y1) * ((double)tick - t1) / ((double)t2 - t1));
}

}  // namespace

const char* GetControllerGroupName()
{
	return "MIDI Controllers";
}

uint32 GetControllerColour(const MIDIController*)
{
	return kControllerColour;
}

// Eases from 0 to 1 with flat ends: 0 gives 0, 0.5 gives 0.5 and 1 gives 1. Outside that range the
// curve swings back instead of holding.
float RaisedCosine(float x)
{
	const float pi = 3.14159265358979f;
	return (sinf(-pi / 2.0f + pi * x) + 1.0f) / 2.0f;
}

// #pragma mark - Construction

MIDIController::MIDIController() :
	fControllerNumber(0),
	fStatus(kStatusControlChange),
	fByteCount(2),
	fLastRecordTick(-1)
{
	memset(&fDefinition, 0, sizeof(fDefinition));
	StrCopy(fDefinition.fLabel, "MIDI Controller");
	StrCopy(fDefinition.fDescription, "MIDI Controller ");
	StrCopy(fDefinition.fFormat, "%.0f");
	fDefinition.fFlags = kParamConstant;
	fDefinition.fStyle = kControllerStyle;
	fDefinition.fKind = kParamKindSlider;
	fDefinition.fMinimum = 0.0f;
	fDefinition.fMaximum = (float)kControllerMax7Bit;
	fDefinition.fLaneHeight = kControllerLaneHeight;
	StrCopy(fDefinition.fCaptions[0], "0");
	StrCopy(fDefinition.fCaptions[1], "");
	StrCopy(fDefinition.fCaptions[2], "127");
	_SetKey(0);

	// A new lane has one point at tick 0 with value 0, held in the object's own array.
	memset(&fEnvelope, 0, sizeof(fEnvelope));
	fEnvelope.fCapacity = kEnvelopeInlinePoints;
	fEnvelope.fCount = 1;
	fEnvelope.fInline = true;
	// Points into this very object, so a bitwise copy would refer to the other object's array; the
	// copy constructor sets the pointer anew.
	fEnvelope.fPoints = fEnvelope.fInlinePoints;
}

// Copies the definition and the points but not the recording position, which starts again at -1.
MIDIController::MIDIController(const MIDIController& other) :
	fControllerNumber(other.fControllerNumber),
	fStatus(other.fStatus),
	fByteCount(other.fByteCount),
	fLastRecordTick(-1)
{
	memcpy(&fDefinition, &other.fDefinition, sizeof(fDefinition));
	memset(&fEnvelope, 0, sizeof(fEnvelope));
	const ParamEnvelope& source = other.fEnvelope;
	int32 count = source.fCount < 0 ? 0 : source.fCount;
	// Inline points go into the copy's own array, cut to its size. A source without storage is
	// treated the same way.
	if (source.fInline || source.fPoints == nullptr) {
		fEnvelope.fInline = true;
		fEnvelope.fPoints = fEnvelope.fInlinePoints;
		fEnvelope.fCapacity = kEnvelopeInlinePoints;
		if (count > kEnvelopeInlinePoints)
			count = kEnvelopeInlinePoints;
		if (source.fPoints != nullptr && count > 0)
			memcpy(fEnvelope.fInlinePoints, source.fPoints, sizeof(EnvelopePoint) * (size_t)count);
	} else {
		// The copy gets a heap array of its own, never smaller than the point count, so each
		// object can delete its array independently.
		int32 capacity = source.fCapacity > count ? source.fCapacity : count;
		fEnvelope.fPoints = new EnvelopePoint[(size_t)capacity];
		fEnvelope.fCapacity = capacity;
		if (count > 0)
			memcpy(fEnvelope.fPoints, source.fPoints, sizeof(EnvelopePoint) * (size_t)count);
	}
	fEnvelope.fCount = count;
}

// The inline array is part of the object and must not be deleted.
MIDIController::~MIDIController()
{
	if (!fEnvelope.fInline && fEnvelope.fPoints != nullptr)
		delete[] fEnvelope.fPoints;
}

// Two hex digits at least: number 7 gives "midi_ctrl_07", 64 gives "midi_ctrl_40".
void MIDIController::_SetKey(int32 code)
{
	snprintf(fDefinition.fKey, sizeof(fDefinition.fKey), "midi_ctrl_%02X", (unsigned)code);
}

// An empty envelope first gets a point at tick 0, so that there is an entry to write to.
void MIDIController::_SetFirstValue(float value)
{
	if (fEnvelope.fCount < 1)
		_KeepFirstPoint();
	fEnvelope.fPoints[0].fValue = value;
}

// Cuts the lane down to its first point, or creates one at tick 0 with value 0 when there is none.
void MIDIController::_KeepFirstPoint()
{
	if (fEnvelope.fCount >= 1) {
		fEnvelope.fCount = 1;
		return;
	}
	AddPoint(0, 0.0f, 0, 0);
}

// #pragma mark - Identity

void MIDIController::SetController(int32 number, int32 defaultValue, const char* name)
{
	// Called before the first field changes, as in the other editing methods.
	_WillChange();
	fControllerNumber = number;
	fStatus = kStatusControlChange;
	// A controller value is a single data byte, which makes MaximumSendValue return the 7-bit
	// limit.
	fByteCount = 1;

	const ControllerPreset* preset = FindPreset(number);
	// A negative default means "take the preset's value": number 7 without a name starts at 100 as
	// "MIDI Volume".
	if (defaultValue >= 0)
		_SetFirstValue((float)defaultValue);
	else
		_SetFirstValue(preset != nullptr ? (float)preset->fValue : 0.0f);
	if (name != nullptr)
		StrCopy(fDefinition.fLabel, name);
	else if (preset != nullptr)
		StrCopy(fDefinition.fLabel, preset->fName);
	else {
		char label[kTextSize];
		snprintf(label, sizeof(label), "MIDI Controller %d", (int)number);
		StrCopy(fDefinition.fLabel, label);
	}

	char numberText[kNumberTextSize];
	snprintf(numberText, sizeof(numberText), "\nMIDI Controller %d", (int)number);
	// The description starts with the label; SetName relies on this to exchange the name and keep
	// the rest.
	StrCopy(fDefinition.fDescription, fDefinition.fLabel);
	StrAppend(fDefinition.fDescription, numberText);
	_SetKey(number);
}

void MIDIController::SetMessageType(int32 status, int32 byteCount, int32 defaultValue,
	const char* name)
{
	_WillChange();
	// A negative number makes GetMessageBytes use fStatus instead of a control change.
	fControllerNumber = -1;
	fStatus = status;
	fByteCount = byteCount;
	// With a negative default, any status other than pitch bend keeps the first point's present
	// value.
	if (defaultValue >= 0)
		_SetFirstValue((float)defaultValue);
	else if (status == kStatusPitchBend)
		_SetFirstValue((float)kPitchBendCentre);
	if (name != nullptr)
		StrCopy(fDefinition.fLabel, name);

	StrCopy(fDefinition.fDescription, fDefinition.fLabel);
	// Range and captions are widened for two data bytes; for other counts they stay as they were.
	if (byteCount == 2) {
		fDefinition.fMinimum = 0.0f;
		fDefinition.fMaximum = (float)kControllerMax14Bit;
		fDefinition.fKind = kParamKindSlider;
		StrCopy(fDefinition.fCaptions[0], "0");
		StrCopy(fDefinition.fCaptions[1], "");
		StrCopy(fDefinition.fCaptions[2], "16383");
		StrAppend(fDefinition.fDescription, "\nValue range: 0 to 16383\nCenter: 8192");
	}
	_SetKey(status);
}

void MIDIController::SetName(const char* name)
{
	// An unchanged name returns before _WillChange, so it does not count as an edit.
	if (name == nullptr || strcmp(name, fDefinition.fLabel) == 0)
		return;
	_WillChange();
	// Takes what follows the old label in the description. The text must be copied out before the
	// description is overwritten. A description that does not begin with the label is replaced by
	// the new name alone.
	const size_t length = strlen(fDefinition.fLabel);
	const std::string rest = strncmp(fDefinition.fDescription, fDefinition.fLabel, length) == 0
		? std::string(fDefinition.fDescription + length)
		: std::string();
	StrCopy(fDefinition.fLabel, name);
	StrCopy(fDefinition.fDescription, fDefinition.fLabel);
	StrAppend(fDefinition.fDescription, rest.c_str());
}

// #pragma mark - Values

float MIDIController::ValueAt(int32 tick) const
{
	const EnvelopePoint* points = fEnvelope.fPoints;
	int32 count = fEnvelope.fCount;
	if (points == nullptr || count < 1)
		return 0.0f;
	// A constant lane has the first point's value at each tick, whatever other points it holds.
	if (IsConstant())
		return points[0].fValue;

	// Finds the last point at or before the tick and the first one after it, relying on tick
	// order. Of several points sharing a tick the last counts, so a jump takes its final value.
	// Points at negative ticks are not used as the left end.
	int32 previous = -1;
	int32 next = -1;
	for (int32 i = 0; i < count; i++) {
		if (points[i].fTick > tick) {
			next = i;
			break;
		}
		if (points[i].fTick >= 0)
			previous = i;
	}
	// Before the first usable point its level is not extrapolated: the value of point 0 applies.
	// After the last point that point's value holds.
	if (previous < 0)
		return points[0].fValue;
	if (next < 0)
		return points[previous].fValue;
	const EnvelopePoint& p = points[previous];
	const EnvelopePoint& n = points[next];
	// Points (0, 0) and (960, 96) give 24 at tick 240. The divisor cannot be zero, because next
	// lies after the tick and previous does not.
	return (float)((double)p.fValue
		+ ((double)n.fValue - p.fValue) * ((double)tick - p.fTick) / ((double)n.fTick - p.fTick));
}

int32 MIDIController::MaximumSendValue() const
{
	return fByteCount == 2 ? kControllerMax14Bit : kControllerMax7Bit;
}

void MIDIController::GetMessageBytes(float value, uint8* kind, uint8* valueByte,
	uint8* keyByte) const
{
	// Truncation toward zero first; NaN and values beyond int32 clamp like any other.
	int32 maximum = MaximumSendValue();
	// The limits are tested before the cast, since converting a float outside the int32 range is
	// undefined. NaN fails both comparisons and sends 0.
	int32 sent = 0;
	if (value >= (float)maximum)
		sent = maximum;
	else if (value > 0.0f)
		sent = (int32)value;

	// A controller puts its value in the value byte and its number in the key byte. A two-byte
	// message splits 14 bits, high part in the value byte: 8200 gives 64 and 8. A one-byte message
	// carries its data in the key byte.
	if (fControllerNumber >= 0 && fControllerNumber <= kControllerMax7Bit) {
		*kind = (uint8)kStatusControlChange;
		*valueByte = (uint8)sent;
		*keyByte = (uint8)fControllerNumber;
	} else if (fByteCount == 2) {
		*kind = (uint8)fStatus;
		*valueByte = (uint8)(sent >> 7);
		*keyByte = (uint8)(sent & 0x7F);
	} else {
		*kind = (uint8)fStatus;
		*valueByte = 0;
		*keyByte = (uint8)sent;
	}
}

// The caller, or the list it is added to, takes over the new event. Zeroing first gives the fields
// not set here a defined value.
TrackEvent* MIDIController::_NewEvent(int32 tick) const
{
	TrackEvent* event = new TrackEvent();
	memset(event, 0, sizeof(TrackEvent));
	event->fTick = tick;
	uint8 valueByte;
	uint8 keyByte;
	GetMessageBytes(ValueAt(tick), &event->fKind, &valueByte, &keyByte);
	event->fValue = valueByte;
	event->fKey = keyByte;
	return event;
}

void MIDIController::Render(int32 from, int32 to, PList* list) const
{
	if (list == nullptr)
		return;
	// A constant lane needs one event, at tick 0. The test makes just the range that contains 0
	// produce it, so rendering in consecutive blocks does not repeat it.
	if (IsConstant()) {
		if (from <= 0 && 0 < to) {
			list->AddItem(_NewEvent(0));
		}
		return;
	}
	// 64 bits, because adding the step near the end of the int32 range would overflow.
	int64 t = from;
	// A positive start is moved up to the next multiple of the step, so consecutive blocks share
	// one raster. The end is exclusive, so a tick on the border belongs to the later block.
	if (from > 0 && from % kControllerRenderStep != 0)
		t = ((int64)from / kControllerRenderStep + 1) * kControllerRenderStep;
	for (; t < to; t += kControllerRenderStep) {
		list->AddItem(_NewEvent((int32)t));
	}
}

// #pragma mark - Points

bool MIDIController::_Grow()
{
	int32 count = fEnvelope.fCount < 0 ? 0 : fEnvelope.fCount;
	// At the limit nothing is changed and AddPoint reports -1.
	if (fEnvelope.fPoints != nullptr && count >= kMaxLanePoints)
		return false;
	int32 capacity = GrownEnvelopeCapacity(count, kMaxLanePoints);
	EnvelopePoint* grown = new EnvelopePoint[(size_t)capacity];
	if (fEnvelope.fPoints != nullptr && count > 0)
		memcpy(grown, fEnvelope.fPoints, sizeof(EnvelopePoint) * (size_t)count);
	// The old array is released after its points have been copied. Pointers and references to
	// points taken before the call are no longer valid.
	if (!fEnvelope.fInline && fEnvelope.fPoints != nullptr)
		delete[] fEnvelope.fPoints;
	fEnvelope.fPoints = grown;
	fEnvelope.fCapacity = capacity;
	fEnvelope.fInline = false;
	fEnvelope.fCount = count;
	return true;
}

int32 MIDIController::AddPoint(int32 tick, float value, int32 extra, int16 flagWord)
{
	_WillChange();
	if ((fEnvelope.fPoints == nullptr || fEnvelope.fCount >= fEnvelope.fCapacity) && !_Grow())
		return -1;

	// Read after _Grow, which may have moved the points.
	EnvelopePoint* points = fEnvelope.fPoints;
	int32 count = fEnvelope.fCount;
	bool sharedTicks = (fDefinition.fFlags & kParamSharedTicks) != 0;
	// Points are kept in tick order, so the place is found by search; appending, the usual
	// case when lanes are built or read, needs none. A point at the same tick takes its place
	// unless ticks are shared, when the new one goes after those already there.
	int32 index = count;
	if (count > 0 && points[count - 1].fTick >= tick) {
		auto before = [](const EnvelopePoint& point, int32 t) { return point.fTick < t; };
		auto after = [](int32 t, const EnvelopePoint& point) { return t < point.fTick; };
		if (sharedTicks)
			index = (int32)(std::upper_bound(points, points + count, tick, after) - points);
		else {
			index = (int32)(std::lower_bound(points, points + count, tick, before) - points);
			if (points[index].fTick == tick) {
				// Just the value is replaced; the existing point keeps its fExtra and fFlagWord.
				points[index].fValue = value;
				return index;
			}
		}
	}
	// The ranges overlap, which memmove allows and memcpy does not.
	if (index < count)
		memmove(points + index + 1, points + index,
			sizeof(EnvelopePoint) * (size_t)(count - index));
	points[index].fTick = tick;
	points[index].fValue = value;
	points[index].fExtra = extra;
	points[index].fFlagWord = flagWord;
	fEnvelope.fCount = count + 1;
	return index;
}

status_t MIDIController::GetPoint(int32 index, int32* tick, float* value) const
{
	// A bad index still sets both outputs, to zero, so callers never read them uninitialised.
	if (index < 0 || index >= fEnvelope.fCount || fEnvelope.fPoints == nullptr) {
		*tick = 0;
		*value = 0.0f;
		return P_ERROR;
	}
	*tick = fEnvelope.fPoints[index].fTick;
	*value = fEnvelope.fPoints[index].fValue;
	return P_OK;
}

// Closes the gap and keeps the capacity. It does not call _WillChange; the public methods do that
// once before removing.
void MIDIController::_RemoveAt(int32 index)
{
	int32 count = fEnvelope.fCount;
	if (index < 0 || index >= count)
		return;
	EnvelopePoint* points = fEnvelope.fPoints;
	memmove(points + index, points + index + 1,
		sizeof(EnvelopePoint) * (size_t)(count - index - 1));
	fEnvelope.fCount = count - 1;
}

void MIDIController::RemovePoint(int32 index)
{
	_WillChange();
	// Index 0 or below clears the lane down to its first point instead of removing that point, so
	// a lane is not emptied here.
	if (index < 1) {
		if (fEnvelope.fCount > 1)
			fEnvelope.fCount = 1;
		return;
	}
	_RemoveAt(index);
}

// Returns the index where the walk stopped, the place of the first point after the range. Ticks 0,
// 100, 200, 300 with 100 to 200 inclusive lose two points and return 1.
int32 MIDIController::RemovePointsBetween(int32 t1, bool t1Inclusive, int32 t2, bool t2Inclusive)
{
	_WillChange();
	const EnvelopePoint* points = fEnvelope.fPoints;
	int32 k = 0;
	while (k < fEnvelope.fCount && (t1Inclusive ? points[k].fTick < t1 : points[k].fTick <= t1))
		k++;
	while (k < fEnvelope.fCount && fEnvelope.fCount > 1) {
		int32 tick = points[k].fTick;
		if (t2Inclusive ? tick > t2 : tick >= t2)
			break;
		// The first point stays even inside the range. After a removal the next point slides into
		// place k, so k must not advance.
		if (k == 0)
			k++;
		else
			_RemoveAt(k);
	}
	return k;
}

// With shared ticks this is the first of the points at that tick; -1 means there is none.
int32 MIDIController::IndexOfPointAt(int32 tick) const
{
	for (int32 i = 0; i < fEnvelope.fCount; i++) {
		if (fEnvelope.fPoints[i].fTick == tick)
			return i;
	}
	return -1;
}

// Sets all points at the tick and returns the index of the first. Without such a point it returns
// 0, the same number as for point 0.
int32 MIDIController::SetPointsValue(int32 tick, float value, int32 hint)
{
	_WillChange();
	EnvelopePoint* points = fEnvelope.fPoints;
	int32 count = fEnvelope.fCount;
	// The hint is a guess that saves the search; an index out of range falls back to 0.
	if (hint < 0 || hint >= count)
		hint = 0;
	int32 first = -1;
	if (hint < count && points[hint].fTick == tick) {
		first = hint;
		// The hint may name a later one of several points at the tick, so step back to the first.
		while (first > 0 && points[first - 1].fTick == tick)
			first--;
	} else {
		for (int32 i = 0; i < count && points[i].fTick <= tick; i++) {
			if (points[i].fTick == tick) {
				first = i;
				break;
			}
		}
		if (first < 0)
			return 0;
	}
	for (int32 i = first; i < count && points[i].fTick == tick; i++)
		points[i].fValue = value;
	return first;
}

void MIDIController::SetLinearValues(int32 t1, float y1, int32 t2, float y2)
{
	_WillChange();
	// The values are swapped along with the ticks, so the line keeps its direction when drawn from
	// right to left.
	if (t1 > t2) {
		std::swap(t1, t2);
		std::swap(y1, y2);
	}
	for (int32 i = 0; i < fEnvelope.fCount; i++) {
		EnvelopePoint& point = fEnvelope.fPoints[i];
		if (point.fTick >= t1 && point.fTick <= t2)
			point.fValue = LineValue(t1, y1, t2, y2, point.fTick);
	}
}

// First drops the points in the range that lie off the grid and moves the others onto the line,
// then adds points at grid positions that have none. Both ends are inclusive.
void MIDIController::DrawLinearRamp(int32 t1, float y1, int32 t2, float y2, int32 grid)
{
	_WillChange();
	if (t1 > t2) {
		std::swap(t1, t2);
		std::swap(y1, y2);
	}
	if (grid < 1)
		grid = 1;

	for (int32 i = 0; i < fEnvelope.fCount;) {
		EnvelopePoint& point = fEnvelope.fPoints[i];
		if (point.fTick < t1 || point.fTick > t2) {
			i++;
			continue;
		}
		if (SnapTickNearest(point.fTick, grid) != point.fTick) {
			// The first point always stays, as it is.
			if (i == 0)
				i++;
			else
				_RemoveAt(i);
			// Either the index has advanced or another point has moved into it, so the loop
			// continues without a further step.
			continue;
		}
		point.fValue = LineValue(t1, y1, t2, y2, point.fTick);
		i++;
	}

	// Stepping to the next grid point rather than by the grid keeps triplet grids on their
	// points (0, 170, 340, 512, ...).
	int32 last = SnapTickDown(t2, grid);
	for (int32 g = SnapTickUp(t1, grid); g <= last;) {
		// Points kept by the first pass already have their line value. The check also avoids a
		// second point at the tick when the lane allows shared ticks.
		if (IndexOfPointAt(g) < 0)
			AddPoint(g, LineValue(t1, y1, t2, y2, g), 0, 0);
		if (g >= last)
			break;
		int32 next = SnapTickUp(g + 1, grid);
		// Ends the loop if snapping does not move forward, which would otherwise repeat the same
		// position endlessly.
		if (next <= g)
			break;
		g = next;
	}
}

// Limits the values of points from t1 to t2, both included; ticks and point count stay the same.
void MIDIController::ClampValues(int32 t1, int32 t2, float minimum, float maximum)
{
	_WillChange();
	for (int32 i = 0; i < fEnvelope.fCount; i++) {
		EnvelopePoint& point = fEnvelope.fPoints[i];
		if (point.fTick < t1 || point.fTick > t2)
			continue;
		if (point.fValue < minimum)
			point.fValue = minimum;
		else if (point.fValue > maximum)
			point.fValue = maximum;
	}
}

// Appends indices, not points, to what the list already holds, with all four edges included. The
// indices hold until points are added or removed.
void MIDIController::SelectPointsInRect(PList* list, int32 t1, int32 t2, float minimum,
	float maximum) const
{
	for (int32 i = 0; i < fEnvelope.fCount; i++) {
		const EnvelopePoint& point = fEnvelope.fPoints[i];
		if (point.fTick >= t1 && point.fTick <= t2 && point.fValue >= minimum
			&& point.fValue <= maximum)
			AddIndexItem(list, i);
	}
}
