// What the project's test instrument records of the host and how a test configures it. The test
// finds the block through the exported "TestPluginControlBlock" of the loaded library.
#pragma once

#include <cstdint>

#include "playback/VstInterface.h"

constexpr int32_t kTestMaxParams = 8;
constexpr int32_t kTestMaxPrograms = 8;
constexpr int32_t kTestMaxCalls = 4096;
constexpr int32_t kTestMaxEvents = 2048;
constexpr int32_t kTestNameSize = 64;
constexpr int32_t kTestChunkSize = 24;

// The call a fault variant fails in, and how.
enum : int32_t {
	kTestFaultNone = 0,
	kTestFaultProcess,
	kTestFaultFirstNote,
	kTestFaultResume,
	kTestFaultGetChunk,
	kTestFaultSetChunk,
	kTestFaultSetParameter,
	kTestFaultEditIdle,
};
enum : int32_t {
	kTestFaultCrash = 0,
	kTestFaultAbort,
	kTestFaultHang,
	// A null write on a thread of its own, started in the call and waited for: no guard of the
	// host's holds it.
	kTestFaultThreadCrash,
};

struct TestPluginCall {
	int32_t opcode;
	int32_t index;
	intptr_t value;
	float opt;
};

struct TestPluginConfig {
	char effectName[kTestNameSize];
	char vendor[kTestNameSize];
	char product[kTestNameSize];
	intptr_t vstVersion;
	int32_t flags;
	int32_t uniqueID;
	int32_t numPrograms;
	int32_t numParams;
	int32_t numInputs;
	int32_t numOutputs;
	char paramNames[kTestMaxParams][kTestNameSize];
	char programNames[kTestMaxPrograms][kTestNameSize];
	// Answer of effGetProgramNameIndexed: 0 makes the host fall back to set and get.
	bool indexedNames;
	// MIDI program names offered when above 0 (with "midiProgramNames" answered 1).
	int32_t midiPrograms;
	int16_t editorWidth;
	int16_t editorHeight;
	// The program effGetProgram answers; -1 answers the last one set.
	int32_t reportedProgram;
	// Call the host from inside the entry point, before the effect is returned.
	bool callBackFromEntry;
	bool badMagic;
	// effOpen does not return until releaseOpen is set (or a minute has passed).
	bool hangInOpen;
	// When set, the entry point writes a line "descriptor target" for each descriptor open in
	// its process into this file.
	char descriptorReport[256];
	// effEditOpen puts in place, for the whole process, an X error handler that ends it, as a
	// plug-in's toolkit does.
	bool fatalXErrorHandler;
	// The call that fails (kTestFaultNone: none) and how: a null write, an abort, or a loop that
	// never ends.
	int32_t faultCall;
	int32_t faultKind;
	// setParameter, effSetChunk and processReplacing tell the host of the change with
	// audioMasterAutomate, as a plug-in that reports every change of its parameters does.
	bool automateEverything;
	// A fault in processReplacing comes only on the thread with this pthread_t (0: on any), such
	// as the window thread an export renders on, not the device's.
	uint64_t faultThread;
};

struct TestPluginControl {
	TestPluginConfig config;
	VstHostCallbackProc host;
	AEffect* lastEffect;
	// Effects made and not yet closed (atomic builtins, see TestLiveEffects): a test that sees
	// the count fall sees everything the closed effect's thread did before.
	int32_t liveEffects;

	int32_t callCount;
	TestPluginCall calls[kTestMaxCalls];

	// Events accumulated over every effProcessEvents.
	int32_t eventCount;
	VstMidiEvent events[kTestMaxEvents];
	int32_t processEventsCalls;

	int32_t processCalls;
	int32_t lastFrames;
	float* lastInputs[4];
	float* lastOutputs[70];
	float inputSum;

	float params[kTestMaxParams];
	int32_t currentProgram;
	char programNameSet[kTestNameSize];
	uint8_t chunk[kTestChunkSize];
	uint8_t chunkSet[kTestChunkSize];
	int32_t chunkSetSize;

	intptr_t editorParent;
	int32_t editorOpens;
	int32_t editorCloses;
	int32_t editorIdles;
	float sampleRate;
	intptr_t blockSize;
	bool resumed;

	// What the entry point heard back from the host.
	intptr_t entryVersionAnswer;
	intptr_t entryCanDoAnswer;
	// Note currently sounding (velocity 0 when none); the plug-in renders a square wave then.
	int32_t noteVelocity;

	// Set by the test to let a hanging effOpen return (atomic builtins on both sides).
	bool releaseOpen;
	int32_t opensHanging;
	// The threaded variant's worker, started in the entry point and ended by effClose: how often
	// each happened, and the worker's ticks (one per half millisecond).
	int32_t workersStarted;
	int32_t workersStopped;
	int32_t workerTicks;
	// Calls that reached the fault (atomic builtins).
	int32_t faults;
};

extern "C" TestPluginControl* TestPluginControlBlock();
// Forgets everything recorded and restores the default configuration.
extern "C" TestPluginControl* TestPluginResetControl();
typedef TestPluginControl* (*TestPluginControlProc)();
