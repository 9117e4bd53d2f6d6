// The binary interface between the host and a VST 2 plug-in library on 64-bit Linux: the effect
// record, the dispatcher and host-callback codes, and the event, time and editor records.
// Written from the published facts of that interface; the offsets are checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/PTypes.h"

struct AEffect;

typedef intptr_t (*VstHostCallbackProc)(AEffect* effect, int32 opcode, int32 index, intptr_t value,
	void* ptr, float opt);
typedef intptr_t (*VstDispatcherProc)(AEffect* effect, int32 opcode, int32 index, intptr_t value,
	void* ptr, float opt);
typedef void (*VstProcessProc)(AEffect* effect, float** inputs, float** outputs, int32 frames);
typedef void (
	*VstProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs, int32 frames);
typedef void (*VstSetParameterProc)(AEffect* effect, int32 index, float value);
typedef float (*VstGetParameterProc)(AEffect* effect, int32 index);
// The library's entry point ("VSTPluginMain" or "main").
typedef AEffect* (*VstEntryProc)(VstHostCallbackProc hostCallback);

// 'VstP' in the effect record's first word.
constexpr int32 kVstEffectMagic = (int32)FourCC('V', 's', 't', 'P');

struct AEffect {
	int32 magic;
	int32 _pad0;
	VstDispatcherProc dispatcher;
	VstProcessProc process;  // the old accumulating form; never called
	VstSetParameterProc setParameter;
	VstGetParameterProc getParameter;
	int32 numPrograms;
	int32 numParams;
	int32 numInputs;
	int32 numOutputs;
	int32 flags;
	int32 _pad1;
	intptr_t reserved1;
	intptr_t reserved2;
	int32 initialDelay;
	int32 realQualities;
	int32 offQualities;
	float ioRatio;
	void* object;
	void* user;
	int32 uniqueID;
	int32 version;
	VstProcessProc processReplacing;
	VstProcessDoubleProc processDoubleReplacing;
	char future[56];
};

static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, process) == 16);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, reserved1) == 64);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, version) == 116);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);

// Effect record flags.
enum : int32 {
	kVstFlagHasEditor = 0x1,
	kVstFlagProgramChunks = 0x20,
	kVstFlagIsSynth = 0x100,
};

// Dispatcher operations.
enum : int32 {
	kVstEffOpen = 0,
	kVstEffClose = 1,
	kVstEffSetProgram = 2,
	kVstEffGetProgram = 3,
	kVstEffSetProgramName = 4,
	kVstEffGetProgramName = 5,
	kVstEffGetParamLabel = 6,
	kVstEffGetParamDisplay = 7,
	kVstEffGetParamName = 8,
	kVstEffSetSampleRate = 10,
	kVstEffSetBlockSize = 11,
	kVstEffMainsChanged = 12,
	kVstEffEditGetRect = 13,
	kVstEffEditOpen = 14,
	kVstEffEditClose = 15,
	kVstEffEditIdle = 19,
	kVstEffGetChunk = 23,
	kVstEffSetChunk = 24,
	kVstEffProcessEvents = 25,
	kVstEffGetProgramNameIndexed = 29,
	kVstEffGetEffectName = 45,
	kVstEffGetVendorString = 47,
	kVstEffGetProductString = 48,
	kVstEffCanDo = 51,
	kVstEffIdle = 53,
	kVstEffGetParameterProperties = 56,
	kVstEffGetVstVersion = 58,
	kVstEffGetMidiProgramName = 62,
	kVstEffGetMidiProgramCategory = 64,
};

// Host-callback operations.
enum : int32 {
	kVstHostAutomate = 0,
	kVstHostVersion = 1,
	kVstHostCurrentId = 2,
	kVstHostIdle = 3,
	kVstHostPinConnected = 4,
	kVstHostGetTime = 7,
	kVstHostNeedIdle = 14,
	kVstHostSizeWindow = 15,
	kVstHostGetSampleRate = 16,
	kVstHostGetBlockSize = 17,
	kVstHostGetVendorString = 32,
	kVstHostGetProductString = 33,
	kVstHostGetVendorVersion = 34,
	kVstHostCanDo = 37,
	kVstHostGetLanguage = 38,
	kVstHostUpdateDisplay = 42,
	kVstHostEndEdit = 44,
	kVstHostLastOpcode = 44,
};

// Events handed to the plug-in in one block.
enum : int32 {
	kVstMidiType = 1,
	kVstMidiEventIsRealtime = 1,
};

struct VstMidiEvent {
	int32 type;
	int32 byteSize;
	int32 deltaFrames;
	int32 flags;
	int32 noteLength;
	int32 noteOffset;
	uint8 midiData[4];
	int8 detune;
	uint8 noteOffVelocity;
	uint8 reserved1;
	uint8 reserved2;
};

static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
static_assert(offsetof(VstMidiEvent, detune) == 28);
static_assert(offsetof(VstMidiEvent, noteOffVelocity) == 29);

// The head of an event block; the pointer array runs on past the two declared entries.
struct VstEvents {
	int32 numEvents;
	intptr_t reserved;
	VstMidiEvent* events[2];
};

static_assert(offsetof(VstEvents, reserved) == 8);
static_assert(offsetof(VstEvents, events) == 16);

// An event block with room for a fixed number of events, laid out as VstEvents.
template <int32 Capacity>
struct VstEventBlock {
	int32 numEvents;
	intptr_t reserved;
	VstMidiEvent* events[Capacity];

	VstEvents* Events() { return reinterpret_cast<VstEvents*>(this); }
};

// Time-info flags.
enum : int32 {
	kVstTransportPlaying = 0x2,
	kVstNanosValid = 0x100,
	kVstPpqPosValid = 0x200,
	kVstTempoValid = 0x400,
	kVstBarsValid = 0x800,
	kVstCyclePosValid = 0x1000,
	kVstTimeSigValid = 0x2000,
};

struct VstTimeInfo {
	double samplePos;
	double sampleRate;
	double nanoSeconds;
	double ppqPos;
	double tempo;
	double barStartPos;
	double cycleStartPos;
	double cycleEndPos;
	int32 timeSigNumerator;
	int32 timeSigDenominator;
	int32 smpteOffset;
	int32 smpteFrameRate;
	int32 samplesToNextClock;
	int32 flags;
};

static_assert(sizeof(VstTimeInfo) == 88);

// The host's filler of a time-info record (called on the render thread).
typedef void (*VstTimeInfoCallback)(VstTimeInfo* info, int32 filterFlags);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, timeSigDenominator) == 68);
static_assert(offsetof(VstTimeInfo, flags) == 84);

// The editor's rectangle as the plug-in reports it.
struct ERect {
	int16 top;
	int16 left;
	int16 bottom;
	int16 right;
};

static_assert(sizeof(ERect) == 8);

constexpr int32 kVstMidiNameSize = 64;

// One program of a plug-in that names its programs per MIDI channel.
struct MidiProgramName {
	int32 thisProgramIndex;
	char name[kVstMidiNameSize];
	int8 midiProgram;
	int8 midiBankMsb;
	int8 midiBankLsb;
	int8 reserved;
	int32 parentCategoryIndex;
	int32 flags;
};

static_assert(sizeof(MidiProgramName) == 80);

struct MidiProgramCategory {
	int32 thisCategoryIndex;
	char name[kVstMidiNameSize];
	int32 parentCategoryIndex;
	int32 flags;
};

static_assert(sizeof(MidiProgramCategory) == 76);
