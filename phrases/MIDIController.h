// A MIDI controller lane of a track: a constant value or an envelope of points that the track
// sends to its instrument as control changes or another MIDI message while the song plays.
#pragma once

#include "framework/PTypes.h"

#include "ModificatorParam.h"

class ChunkStream;
class PList;
class RecordFile;
struct TrackEvent;

class MIDIController;

// MIDI status bytes without channel.
constexpr int32 kStatusControlChange = 0xB0;
constexpr int32 kStatusPitchBend = 0xE0;

constexpr int32 kControllerLaneHeight = 48;
// Ticks between two events of an envelope lane rendered into a list.
constexpr int32 kControllerRenderStep = 16;
// Largest value of a 7-bit and of a 14-bit lane; 8192 is the centre of pitch bend.
constexpr int32 kControllerMax7Bit = 127;
constexpr int32 kControllerMax14Bit = 16383;
constexpr int32 kPitchBendCentre = 8192;

// Browser group and colour of controller lanes.
const char* GetControllerGroupName();
uint32 GetControllerColour(const MIDIController* lane = nullptr);

// The fade curve of the value tools: (sin(-pi/2 + pi * x) + 1) / 2, 0 at x = 0 and 1 at x = 1.
float RaisedCosine(float x);

// The lane's value is a float in its own units: 0..127 for 7-bit messages, 0..16383 for 14-bit
// ones; it is truncated toward zero and clamped to that range when sent. The definition and the
// envelope are public like a Modificator's, since lane editors and panels read them directly.
// No lock of its own: the owning track serialises access.
class MIDIController {
public:
	MIDIController();
	// The last recorded tick is not copied.
	MIDIController(const MIDIController& other);
	virtual ~MIDIController();

	MIDIController& operator=(const MIDIController&) = delete;

	// Identity
	// A control-change lane of number 0..127; a negative default takes the number's preset
	// value, a null name its preset name.
	void SetController(int32 number, int32 defaultValue, const char* name);
	// A lane of another message type (controller number -1); byteCount 2 carries a 14-bit value.
	void SetMessageType(int32 status, int32 byteCount, int32 defaultValue, const char* name);
	int32 GetControllerNumber() const { return fControllerNumber; }
	int32 GetStatus() const { return fStatus; }
	int32 GetByteCount() const { return fByteCount; }
	const char* GetName() const { return fDefinition.fLabel; }
	// Another name (the description keeps what follows the name in it).
	void SetName(const char* name);
	bool IsConstant() const { return (fDefinition.fFlags & kParamConstant) != 0; }
	// Set and read only by the controller recorder; -1 while not recording.
	void SetLastRecordTick(int32 tick) { fLastRecordTick = tick; }
	int32 GetLastRecordTick() const { return fLastRecordTick; }

	// Values
	float ValueAt(int32 tick) const;
	// The largest value the lane's message can carry: 16383 for two data bytes, else 127.
	int32 MaximumSendValue() const;
	// The message for a lane value, as it goes into the track's event buffer: the value is
	// truncated and clamped to 0..MaximumSendValue(), so no data byte ever reaches 128.
	void GetMessageBytes(float value, uint8* kind, uint8* valueByte, uint8* keyByte) const;
	// Appends new TrackEvents (which the list's owner deletes) for [from, to): one at tick 0 for
	// a constant lane whose window holds it, else one every 16 ticks.
	virtual void Render(int32 from, int32 to, PList* list) const;

	// Points
	int32 CountPoints() const { return fEnvelope.fCount; }
	// Returns the point's index.
	int32 AddPoint(int32 tick, float value, int32 extra, int16 flagWord);
	// -1, with tick 0 and value 0.0, for an index out of range.
	status_t GetPoint(int32 index, int32* tick, float* value) const;
	// The count becomes 0; the caller adds points next.
	void ClearPoints()
	{
		_WillChange();
		fEnvelope.fCount = 0;
	}
	// An index below 1 keeps only the first point; one at or past the count does nothing.
	void RemovePoint(int32 index);
	// Never removes the first point and stops when one point is left; returns the index at
	// which the walk stopped.
	int32 RemovePointsBetween(int32 t1, bool t1Inclusive, int32 t2, bool t2Inclusive);
	// The first point exactly at tick, or -1.
	int32 IndexOfPointAt(int32 tick) const;
	// Gives every point at tick the value, trying hint first; returns the run's first index
	// (0 when no point is at tick), which the caller passes as the next hint.
	int32 SetPointsValue(int32 tick, float value, int32 hint);
	void SetLinearValues(int32 t1, float y1, int32 t2, float y2);
	void DrawLinearRamp(int32 t1, float y1, int32 t2, float y2, int32 grid);
	void ClampValues(int32 t1, int32 t2, float minimum, float maximum);
	// Appends the indexes (as index items) of the points inside the rectangle.
	void SelectPointsInRect(PList* list, int32 t1, int32 t2, float minimum, float maximum) const;

	// Value tools. (a, b, c, d) is a fade-in from a to b, full effect from b to c and a fade-out
	// from c to d; a and d both negative act on every point with full effect. A factor of 0 is
	// taken as 0.001.
	void OffsetValues(float delta, int32 a, int32 b, int32 c, int32 d);
	void OffsetValues(const PList* ignored, float delta, int32 a, int32 b, int32 c, int32 d);
	void ScaleValues(float factor, int32 a, int32 b, int32 c, int32 d);
	// Undoes ScaleValues with the same arguments.
	void UnscaleValues(float factor, int32 a, int32 b, int32 c, int32 d);
	// The same for the points whose indexes the selection holds (as SelectPointsInRect fills
	// it); the scale forms scale the distance from centre.
	void OffsetSelectedValues(const PList* selection, float delta, int32 a, int32 b, int32 c,
		int32 d);
	void ScaleSelectedValues(const PList* selection, float factor, float centre, int32 a, int32 b,
		int32 c, int32 d);
	void UnscaleSelectedValues(const PList* selection, float factor, float centre, int32 a, int32 b,
		int32 c, int32 d);

	// Persistence: the "mctr" chunk and the "cont" record. The label is not stored: a lane
	// reads back with its preset name.
	status_t WriteChunk(ChunkStream* stream) const;
	[[nodiscard]] status_t ReadChunk(ChunkStream* stream);
	// Adds the lane's fields to the current record; the caller ends it.
	status_t WriteRecord(RecordFile* record) const;
	// -1, with the lane unchanged, when the record has no "cont" field.
	[[nodiscard]] status_t ReadRecord(const RecordFile* record);

	// The owner's check that the lane may change now, called first by every change of its
	// identity or its points through the calls above (a track's lanes change only inside an
	// edit of its song). Null for none; never copied with the lane.
	using ChangeCheck = void (*)(void* owner);
	void SetChangeCheck(ChangeCheck check, void* owner)
	{
		fChangeCheck = check;
		fCheckOwner = owner;
	}

	ModificatorParam fDefinition;
	ParamEnvelope fEnvelope;

private:
	void _WillChange() const
	{
		if (fChangeCheck != nullptr)
			fChangeCheck(fCheckOwner);
	}

	void _SetFirstValue(float value);
	void _SetKey(int32 code);
	// Keeps the first point only, making one at (0, 0.0) when there is none.
	void _KeepFirstPoint();
	[[nodiscard]] bool _Grow();
	TrackEvent* _NewEvent(int32 tick) const;
	void _RemoveAt(int32 index);
	// The effect of the value tools at tick: 0..1, or -1 outside the fade range.
	static float _FadeWeight(int32 tick, int32 a, int32 b, int32 c, int32 d);
	static bool _InSelection(const PList* selection, int32 index);

	int32 fControllerNumber;
	int32 fStatus;
	int32 fByteCount;
	int32 fLastRecordTick;
	ChangeCheck fChangeCheck = nullptr;
	void* fCheckOwner = nullptr;
};
