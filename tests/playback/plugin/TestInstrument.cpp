// The project's own test instrument: it records what the host sends, answers fixed names,
// programs and a state chunk, and plays a square wave while a note is held. Built also in
// variants that crash in the entry point, crash when opened, export only "main", are an effect
// whose entry point starts a worker thread that only effClose ends, or fail in one call.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "TestPluginControl.h"

// The thread sanitizer's own call when the process runs under it: this library is built plainly,
// so the sanitizer sees none of its atomics unless told.
extern "C" void __tsan_release(void* address) __attribute__((weak));

namespace {

TestPluginControl sControl;

#ifdef TEST_PLUGIN_ENTRY_THREAD
pthread_t sWorker;
bool sWorkerRunning = false;
bool sWorkerStop = false;

// Runs code of this library until told to stop: a host that unloads the library under it
// takes the whole process down.
void* _Work(void*)
{
	while (!__atomic_load_n(&sWorkerStop, __ATOMIC_ACQUIRE)) {
		usleep(500);
		__atomic_add_fetch(&sControl.workerTicks, 1, __ATOMIC_RELEASE);
	}
	return nullptr;
}

void _StartWorker()
{
	if (sWorkerRunning)
		return;
	__atomic_store_n(&sWorkerStop, false, __ATOMIC_RELEASE);
	sWorkerRunning = pthread_create(&sWorker, nullptr, _Work, nullptr) == 0;
	if (sWorkerRunning)
		sControl.workersStarted++;
}

void _StopWorker()
{
	if (!sWorkerRunning)
		return;
	__atomic_store_n(&sWorkerStop, true, __ATOMIC_RELEASE);
	pthread_join(sWorker, nullptr);
	sWorkerRunning = false;
	sControl.workersStopped++;
}

// Runs when the library is unloaded: with the worker still running, its next instruction would
// be in unmapped memory a moment later; the fault comes at once instead, so that it does not
// depend on timing.
__attribute__((destructor)) void _UnloadedUnderTheWorker()
{
	if (sWorkerRunning)
		*(volatile int*)nullptr = 1;
}
#endif
bool sConfigured = false;
// Effects come from here, so that one the host never closes is not a leak.
AEffect sEffects[64];
int32_t sNextEffect = 0;

void _DefaultConfig()
{
	if (sConfigured)
		return;
	sConfigured = true;
	TestPluginConfig& config = sControl.config;
#ifdef TEST_PLUGIN_ENTRY_THREAD
	strcpy(config.effectName, "Threaded Effect");
#else
	strcpy(config.effectName, "Test Instrument");
#endif
	strcpy(config.vendor, "Melvanta Tests");
	strcpy(config.product, "Test Product");
	config.vstVersion = 2400;
#ifdef TEST_PLUGIN_ENTRY_THREAD
	config.flags = 0;
#else
	config.flags = kVstFlagIsSynth | kVstFlagHasEditor;
#endif
	config.uniqueID = (int32_t)FourCC('M', 'v', 'T', 'i');
	config.numPrograms = 3;
	config.numParams = 3;
	config.numInputs = 2;
	config.numOutputs = 2;
	strcpy(config.paramNames[0], "Cutoff");
	strcpy(config.paramNames[1], "Resonance");
	strcpy(config.paramNames[2], "Volume");
	strcpy(config.programNames[0], "Warm Pad");
	strcpy(config.programNames[1], "---");
	strcpy(config.programNames[2], "Init");
	config.indexedNames = true;
	config.editorWidth = 320;
	config.editorHeight = 240;
	config.reportedProgram = -1;
#ifdef TEST_PLUGIN_FAULT_CALL
	config.faultCall = TEST_PLUGIN_FAULT_CALL;
	config.faultKind = TEST_PLUGIN_FAULT_KIND;
	strcpy(config.effectName, TEST_PLUGIN_NAME);
	if (config.faultCall == kTestFaultGetChunk || config.faultCall == kTestFaultSetChunk)
		config.flags |= kVstFlagProgramChunks;
#endif
	for (int32_t i = 0; i < kTestChunkSize; i++)
		sControl.chunk[i] = (uint8_t)(0xA0 + i);
}

void* _CrashOnOwnThread(void*)
{
	*(volatile int*)nullptr = 1;
	return nullptr;
}

// Fails as the configuration asks when the call is the configured one.
void _FaultIf(int32_t call)
{
	if (sControl.config.faultCall != call || call == kTestFaultNone)
		return;
	__atomic_add_fetch(&sControl.faults, 1, __ATOMIC_RELEASE);
	switch (sControl.config.faultKind) {
		case kTestFaultAbort:
			abort();
		case kTestFaultHang:
			for (volatile int32_t spin = 0;;)
				spin = spin + 1;
		case kTestFaultThreadCrash: {
			pthread_t thread;
			if (pthread_create(&thread, nullptr, _CrashOnOwnThread, nullptr) == 0)
				(void)pthread_join(thread, nullptr);
			return;
		}
		default:
			*(volatile int*)nullptr = 1;
	}
}

void _Record(int32_t opcode, int32_t index, intptr_t value, float opt)
{
	if (sControl.callCount < kTestMaxCalls)
		sControl.calls[sControl.callCount++] = {opcode, index, value, opt};
}

void _CopyName(void* ptr, const char* text)
{
	if (ptr != nullptr)
		strcpy(static_cast<char*>(ptr), text);
}

// A toolkit's handler, as the host's process finds it: any X error ends the process.
int _FatalXError(void*, void*)
{
	_exit(71);
}

void _InstallFatalXErrorHandler()
{
	// The host's libX11, without linking it here.
	typedef void* (*SetHandler)(void*);
	SetHandler set = reinterpret_cast<SetHandler>(dlsym(RTLD_DEFAULT, "XSetErrorHandler"));
	if (set != nullptr)
		set(reinterpret_cast<void*>(&_FatalXError));
}

// Tells the host of a parameter change when the test asks for it.
void _Automate(AEffect* effect, int32_t index, float value)
{
	if (sControl.config.automateEverything && sControl.host != nullptr)
		(void)sControl.host(effect, kVstHostAutomate, index, 0, nullptr, value);
}

intptr_t _Dispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
	float opt)
{
	(void)effect;
	_Record(opcode, index, value, opt);
	TestPluginConfig& config = sControl.config;
	switch (opcode) {
		case kVstEffOpen:
#ifdef TEST_PLUGIN_CRASH_ON_OPEN
			*(volatile int*)nullptr = 1;
#endif
			if (config.hangInOpen) {
				__atomic_add_fetch(&sControl.opensHanging, 1, __ATOMIC_RELEASE);
				for (int32_t waited = 0;
					 !__atomic_load_n(&sControl.releaseOpen, __ATOMIC_ACQUIRE) && waited < 60000;
					 waited++)
					usleep(1000);
				__atomic_sub_fetch(&sControl.opensHanging, 1, __ATOMIC_RELEASE);
			}
			return 0;
		case kVstEffClose:
			if (__tsan_release != nullptr)
				__tsan_release(&sControl.liveEffects);
			__atomic_sub_fetch(&sControl.liveEffects, 1, __ATOMIC_RELEASE);
#ifdef TEST_PLUGIN_ENTRY_THREAD
			_StopWorker();
#endif
			return 0;
		case kVstEffSetProgram:
			sControl.currentProgram = (int32_t)value;
			return 0;
		case kVstEffGetProgram:
			return config.reportedProgram >= 0 ? config.reportedProgram : sControl.currentProgram;
		case kVstEffSetProgramName:
			strncpy(sControl.programNameSet, static_cast<const char*>(ptr), kTestNameSize - 1);
			return 0;
		case kVstEffGetProgramName: {
			int32_t program = sControl.currentProgram;
			_CopyName(ptr,
				program >= 0 && program < kTestMaxPrograms ? config.programNames[program] : "");
			return 0;
		}
		case kVstEffGetParamLabel:
			_CopyName(ptr, "dB");
			return 0;
		case kVstEffGetParamDisplay:
			_CopyName(ptr, "0.5");
			return 0;
		case kVstEffGetParamName:
			_CopyName(ptr, index >= 0 && index < kTestMaxParams ? config.paramNames[index] : "");
			return 0;
		case kVstEffSetSampleRate:
			sControl.sampleRate = opt;
			return 0;
		case kVstEffSetBlockSize:
			sControl.blockSize = value;
			return 0;
		case kVstEffMainsChanged:
			if (value != 0)
				_FaultIf(kTestFaultResume);
			sControl.resumed = value != 0;
			return 0;
		case kVstEffEditGetRect: {
			static ERect rect;
			rect = {0, 0, config.editorHeight, config.editorWidth};
			*static_cast<ERect**>(ptr) = &rect;
			return 1;
		}
		case kVstEffEditOpen:
			sControl.editorParent = reinterpret_cast<intptr_t>(ptr);
			sControl.editorOpens++;
			if (config.fatalXErrorHandler)
				_InstallFatalXErrorHandler();
			return 1;
		case kVstEffEditClose:
			sControl.editorCloses++;
			return 0;
		case kVstEffEditIdle:
			_FaultIf(kTestFaultEditIdle);
			sControl.editorIdles++;
			return 0;
		case kVstEffGetChunk:
			_FaultIf(kTestFaultGetChunk);
			*static_cast<void**>(ptr) = sControl.chunk;
			return kTestChunkSize;
		case kVstEffSetChunk:
			_FaultIf(kTestFaultSetChunk);
			// As a plug-in that keeps its chunk as text does, the byte after it is read too.
			sControl.chunkSetSize = (int32_t)value;
			memcpy(sControl.chunkSet, ptr,
				value + 1 < kTestChunkSize ? (size_t)value + 1 : kTestChunkSize);
			_Automate(effect, 0, 0.0f);
			return 0;
		case kVstEffProcessEvents: {
			sControl.processEventsCalls++;
			VstEvents* events = static_cast<VstEvents*>(ptr);
			for (int32_t i = 0; i < events->numEvents; i++) {
				VstMidiEvent* event = events->events[i];
				if (sControl.eventCount < kTestMaxEvents)
					sControl.events[sControl.eventCount++] = *event;
				uint8_t status = event->midiData[0] & 0xF0;
				if (status == 0x90 && event->midiData[2] > 0) {
					_FaultIf(kTestFaultFirstNote);
					sControl.noteVelocity = event->midiData[2];
				} else if (status == 0x80 || status == 0x90)
					sControl.noteVelocity = 0;
			}
			return 1;
		}
		case kVstEffGetProgramNameIndexed:
			if (!config.indexedNames)
				return 0;
			_CopyName(ptr,
				index >= 0 && index < kTestMaxPrograms ? config.programNames[index] : "");
			return 1;
		case kVstEffGetEffectName:
			_CopyName(ptr, config.effectName);
			return 1;
		case kVstEffGetVendorString:
			_CopyName(ptr, config.vendor);
			return 1;
		case kVstEffGetProductString:
			_CopyName(ptr, config.product);
			return 1;
		case kVstEffCanDo:
			return config.midiPrograms > 0
					&& strcmp(static_cast<const char*>(ptr), "midiProgramNames") == 0
				? 1
				: 0;
		case kVstEffGetVstVersion:
			return config.vstVersion;
		case kVstEffGetMidiProgramName: {
			MidiProgramName* record = static_cast<MidiProgramName*>(ptr);
			int32_t program = record->thisProgramIndex;
			if (program >= 0 && program < config.midiPrograms) {
				strcpy(record->name, program == 1 ? "" : "Bass \"Deep\"");
				record->midiProgram = (int8_t)(program + 10);
				record->midiBankMsb = 1;
				record->midiBankLsb = (int8_t)program;
				record->parentCategoryIndex = program == 0 ? 1 : -1;
			}
			return config.midiPrograms;
		}
		case kVstEffGetMidiProgramCategory: {
			MidiProgramCategory* category = static_cast<MidiProgramCategory*>(ptr);
			if (category->thisCategoryIndex == 1) {
				strcpy(category->name, "Bass");
				category->parentCategoryIndex = 0;
			} else {
				strcpy(category->name, "Synth");
				category->parentCategoryIndex = -1;
			}
			return 2;
		}
		default:
			return 0;
	}
}

void _SetParameter(AEffect* effect, int32_t index, float value)
{
	_FaultIf(kTestFaultSetParameter);
	if (index >= 0 && index < kTestMaxParams)
		sControl.params[index] = value;
	_Automate(effect, index, value);
}

float _GetParameter(AEffect*, int32_t index)
{
	return index >= 0 && index < kTestMaxParams ? sControl.params[index] : 0.0f;
}

void _ProcessReplacing(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
	sControl.processCalls++;
	if (sControl.config.faultThread == 0 || sControl.config.faultThread == (uint64_t)pthread_self())
		_FaultIf(kTestFaultProcess);
	_Automate(effect, 0, 0.0f);
	sControl.lastFrames = frames;
	for (int32_t i = 0; i < 4 && i < effect->numInputs; i++)
		sControl.lastInputs[i] = inputs[i];
	for (int32_t i = 0; i < 70 && i < 65; i++)
		sControl.lastOutputs[i] = outputs[i];
	float sum = 0.0f;
	for (int32_t i = 0; i < effect->numInputs; i++) {
		for (int32_t f = 0; f < frames; f++)
			sum += inputs[i][f];
	}
	sControl.inputSum = sum;
	float level = sControl.noteVelocity / 127.0f * 0.5f;
	// Only the outputs it declares: a one-output instrument leaves the second alone.
	for (int32_t i = 0; i < 2 && i < effect->numOutputs; i++) {
		for (int32_t f = 0; f < frames; f++)
			outputs[i][f] = ((f / 32) % 2 == 0) ? level : -level;
	}
	// Outputs past the first two are written too, as a multi-output instrument would.
	for (int32_t i = 2; i < effect->numOutputs; i++) {
		for (int32_t f = 0; f < frames; f++)
			outputs[i][f] = 1.0f;
	}
}

// What the process that loads the plug-in holds open, but for this listing's own descriptors.
void _ReportDescriptors(const char* path)
{
	int out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	if (out < 0)
		return;
	DIR* listing = opendir("/proc/self/fd");
	if (listing != nullptr) {
		int own = dirfd(listing);
		while (dirent* entry = readdir(listing)) {
			if (entry->d_name[0] == '.')
				continue;
			int fd = atoi(entry->d_name);
			if (fd == own || fd == out)
				continue;
			char link[64];
			snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
			char target[256] = {};
			ssize_t length = readlink(link, target, sizeof(target) - 1);
			dprintf(out, "%d %s\n", fd, length > 0 ? target : "");
		}
		closedir(listing);
	}
	close(out);
}

[[maybe_unused]] AEffect* _Entry(VstHostCallbackProc host)
{
#ifdef TEST_PLUGIN_CRASH_ON_LOAD
	*(volatile int*)nullptr = 1;
#endif
	_DefaultConfig();
	sControl.host = host;
#ifdef TEST_PLUGIN_ENTRY_THREAD
	_StartWorker();
#endif
	TestPluginConfig& config = sControl.config;
	if (config.descriptorReport[0] != '\0')
		_ReportDescriptors(config.descriptorReport);
	if (config.callBackFromEntry && host != nullptr) {
		sControl.entryVersionAnswer = host(nullptr, kVstHostVersion, 0, 0, nullptr, 0.0f);
		char capability[] = "sendVstEvents";
		sControl.entryCanDoAnswer = host(nullptr, kVstHostCanDo, 0, 0, capability, 0.0f);
	}
	AEffect* effect = &sEffects[sNextEffect];
	sNextEffect = (sNextEffect + 1) % 64;
	memset(effect, 0, sizeof(*effect));
	effect->magic = config.badMagic ? 0x12345678 : kVstEffectMagic;
	effect->dispatcher = _Dispatcher;
	effect->setParameter = _SetParameter;
	effect->getParameter = _GetParameter;
	effect->numPrograms = config.numPrograms;
	effect->numParams = config.numParams;
	effect->numInputs = config.numInputs;
	effect->numOutputs = config.numOutputs;
	effect->flags = config.flags;
	effect->uniqueID = config.uniqueID;
	effect->version = 7;
	effect->initialDelay = 11;
	effect->processReplacing = _ProcessReplacing;
	if (config.callBackFromEntry && host != nullptr)
		host(effect, kVstHostCurrentId, 0, 0, nullptr, 0.0f);
	sControl.lastEffect = effect;
	__atomic_add_fetch(&sControl.liveEffects, 1, __ATOMIC_RELEASE);
	return effect;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) TestPluginControl* TestPluginControlBlock()
{
	_DefaultConfig();
	return &sControl;
}

extern "C" __attribute__((visibility("default"))) TestPluginControl* TestPluginResetControl()
{
	memset(&sControl, 0, sizeof(sControl));
	sConfigured = false;
	_DefaultConfig();
	return &sControl;
}

#if defined(TEST_PLUGIN_NO_ENTRY)
#elif defined(TEST_PLUGIN_MAIN_ONLY)
extern "C" __attribute__((visibility("default"))) AEffect* TestPluginMain(
	VstHostCallbackProc host) __asm__("main");
AEffect* TestPluginMain(VstHostCallbackProc host)
{
	return _Entry(host);
}
#else
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(VstHostCallbackProc host)
{
	return _Entry(host);
}
#endif
