// Loading, opening and closing a plug-in; programs, parameters and the state block.
#include "VstInstance.h"

#include <atomic>
#include <memory>
#include <new>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "framework/PApplication.h"
#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "platform/PlatDebug.h"
#include "platform/PlatEditorWindow.h"
#include "platform/PlatFaultGuard.h"
#include "platform/PlatTime.h"
#include "playback/AudioRenderer.h"
#include "playback/VstHost.h"

namespace {

// Only the GUI thread (and a probing child process) loads plug-ins; the host callback reads it
// on whatever thread a plug-in calls from.
std::atomic<VstInstance*> sLoadingInstance{nullptr};

struct EntryCall {
	VstEntryProc entry;
	AEffect* effect;
	bool threw;
};

void _CallEntry(void* argument)
{
	EntryCall* call = static_cast<EntryCall*>(argument);
	try {
		call->effect = call->entry(&VstHost::HostCallback);
	} catch (...) {
		call->threw = true;
	}
}

// One dispatcher call as the guard runs it.
struct DispatchCall {
	AEffect* effect;
	int32 opcode;
	int32 index;
	intptr_t value;
	void* ptr;
	float opt;
	intptr_t result;
	bool threw;
};

void _CallDispatch(void* argument)
{
	DispatchCall* call = static_cast<DispatchCall*>(argument);
	try {
		call->result = call->effect->dispatcher(call->effect, call->opcode, call->index,
			call->value, call->ptr, call->opt);
	} catch (...) {
		call->threw = true;
	}
}

struct ParameterCall {
	AEffect* effect;
	int32 index;
	float value;
	bool set;
	bool threw;
};

void _CallParameter(void* argument)
{
	ParameterCall* call = static_cast<ParameterCall*>(argument);
	try {
		if (call->set)
			call->effect->setParameter(call->effect, call->index, call->value);
		else
			call->value = call->effect->getParameter(call->effect, call->index);
	} catch (...) {
		call->threw = true;
	}
}

int64 _BoundOf(int32 opcode)
{
	switch (opcode) {
		case kVstEffOpen:
		case kVstEffEditOpen:
		case kVstEffGetChunk:
		case kVstEffSetChunk:
			return kVstLongCallBoundMicroseconds;
		default:
			return kVstCallBoundMicroseconds;
	}
}

// What a failure message calls the call.
const char* _CallName(int32 opcode)
{
	switch (opcode) {
		case kVstEffOpen:
			return "its opening";
		case kVstEffClose:
			return "its closing";
		case kVstEffMainsChanged:
			return "its resume or suspend call";
		case kVstEffProcessEvents:
			return "its audio call";
		case kVstEffGetChunk:
		case kVstEffSetChunk:
			return "its state call";
		case kVstEffEditGetRect:
		case kVstEffEditOpen:
			return "opening its editor";
		case kVstEffEditClose:
			return "closing its editor";
		case kVstEffEditIdle:
			return "its editor";
		case kVstEffSetProgram:
		case kVstEffGetProgram:
		case kVstEffGetProgramName:
		case kVstEffSetProgramName:
		case kVstEffGetProgramNameIndexed:
			return "a program call";
		case kVstEffGetParamName:
		case kVstEffGetParamLabel:
		case kVstEffGetParamDisplay:
		case kVstEffGetParameterProperties:
			return "a parameter call";
		default:
			return "a call";
	}
}

std::atomic<int32> sFailures{0};
std::atomic<int32> sParameterChanges{0};
// The program's own calls into plug-ins the calling thread is in (VstInstance::OwnCall).
thread_local int32 tOwnCalls = 0;

void _FileNameOf(const char* path, char* out, size_t outSize)
{
	const char* name = strrchr(path, '\\');
	if (name == nullptr)
		name = strrchr(path, '/');
	StrCopy(out, name != nullptr ? name + 1 : path, outSize);
}

int32 _NormalisedVstVersion(intptr_t answer)
{
	if (answer == 2 || answer >= 2000)
		return answer > 0x7FFFFFFF ? 0x7FFFFFFF : (int32)answer;
	return 1;
}

// A plug-in may write past a name's nominal length; it writes into this, and the host copies.
struct NameScratch {
	char text[kVstNameSize * 2];

	NameScratch() { memset(text, 0, sizeof(text)); }
	void CopyTo(char* out, size_t outSize)
	{
		text[sizeof(text) - 1] = '\0';
		StrCopy(out, text, outSize);
	}
};

}  // namespace

VstInstance* VstInstance::LoadingInstance()
{
	return sLoadingInstance.load();
}

VstInstance::VstInstance(const char* libraryPath, uint32 loadFlags) :
	fPeakLeft(0.0f),
	fPeakRight(0.0f),
	fVstVersion(1),
	fNumPrograms(0),
	fNumParams(0),
	fNumInputs(0),
	fNumOutputs(0),
	fReserved1(0),
	fReserved2(0),
	fInitialDelay(0),
	fObject(nullptr),
	fUser(nullptr),
	fUniqueID(0),
	fPluginVersion(0),
	fFlags(0),
	fIsInstrument(false),
	fHasEditor(false),
	fUsesMidiProgramNames(false),
	fProgramsAreChunks(false),
	fBlockSize(512),
	fSampleRate(48000.0f),
	fCurrentProgram(0),
	fResumed(false),
	fMeterView(nullptr),
	fOutputGain(1.0f),
	fTimeInfoCallback(nullptr),
	fStatus(kVstStatusMissing),
	fEditorWindow(nullptr),
	fPluginEditorOpen(false),
	fEffect(nullptr),
	fOwnerTrack(nullptr),
	fChunkId(0),
	fRestored(false),
	fStateBlock(nullptr),
	fZeroBuffer(nullptr),
	fDiscardBuffer(nullptr)
{
	fEffectName[0] = '\0';
	fVendor[0] = '\0';
	fProduct[0] = '\0';
	fFileName[0] = '\0';
	fEditorTitle[0] = '\0';
	memset(&fTimeInfo, 0, sizeof(fTimeInfo));
	// The song player fills the block list on the render thread, where it must not grow: what
	// does not fit in a block is dropped and counted.
	(void)fBlockList.SetFixedCapacity(kVstBlockListCapacity);
	fZeroBuffer = static_cast<float*>(calloc(kVstMaxBlockFrames, sizeof(float)));
	fDiscardBuffer = static_cast<float*>(calloc(kVstMaxBlockFrames, sizeof(float)));
	if (libraryPath == nullptr || fZeroBuffer == nullptr || fDiscardBuffer == nullptr)
		return;
	_FileNameOf(libraryPath, fFileName, sizeof(fFileName));
	if ((loadFlags & kVstLoadWithheld) != 0) {
		fIsInstrument = (loadFlags & kVstLoadInstrument) != 0;
		fStatus = kVstStatusLoaded;
		fFailure.store(kVstFailureWithheld, std::memory_order_release);
		fFailureReported.store(true);
		return;
	}
	_Load(libraryPath, loadFlags);
}

void VstInstance::_Load(const char* libraryPath, uint32 loadFlags)
{
	// A plug-in library is never unloaded: a plug-in may leave threads running in it (started
	// in its entry point or when opened), or keep state a second load could not rebuild.
	if (fLibrary.Load(libraryPath, true) != P_OK)
		return;
	VstEntryProc entry = reinterpret_cast<VstEntryProc>(fLibrary.FindSymbol("VSTPluginMain"));
	if (entry == nullptr)
		entry = reinterpret_cast<VstEntryProc>(fLibrary.FindSymbol("main"));
	if (entry == nullptr)
		return;

	// A fault in its code, wherever it happens, can be named.
	PlatNoteForeignCode(reinterpret_cast<const void*>(entry), fFileName);
	sLoadingInstance = this;
	EntryCall call = {entry, nullptr, false};
	if (PlatRunGuardedWithin(_CallEntry, &call, kVstLongCallBoundMicroseconds, fFileName)
			!= kPlatGuardReturned
		|| call.threw) {
		fStatus = kVstStatusCrashed;
		call.effect = nullptr;
	}
	AEffect* effect = call.effect;
	if (effect == nullptr) {
		fEffect = nullptr;
		return;
	}
	if (effect->magic != kVstEffectMagic) {
		fEffect = nullptr;
		fStatus = kVstStatusMissing;
		return;
	}
	fEffect = effect;
	effect->user = this;
	bool isInstrument = (effect->flags & kVstFlagIsSynth) != 0;
	if (isInstrument && (loadFlags & kVstLoadInstrument) == 0) {
		_CloseRefused();
		fStatus = kVstStatusIsInstrument;
		return;
	}
	if (!isInstrument && (loadFlags & kVstLoadEffect) == 0) {
		_CloseRefused();
		fStatus = kVstStatusIsEffect;
		return;
	}

	fStatus = kVstStatusLoaded;
	// Opened and left suspended: a plug-in hears of its power state only once it has been
	// resumed (some assert that a suspend follows a resume).
	Dispatch(kVstEffOpen);
	fVstVersion = _NormalisedVstVersion(Dispatch(kVstEffGetVstVersion));
	fNumPrograms = effect->numPrograms;
	fNumParams = effect->numParams > 0 ? effect->numParams : 0;
	fNumInputs = effect->numInputs > 0 ? effect->numInputs : 0;
	fNumOutputs = effect->numOutputs > 0 ? effect->numOutputs : 0;
	fReserved1 = effect->reserved1;
	fReserved2 = effect->reserved2;
	fInitialDelay = effect->initialDelay;
	fObject = effect->object;
	fUser = effect->user;
	fUniqueID = effect->uniqueID;
	fPluginVersion = effect->version;
	fFlags = effect->flags;

	_ReadNames();
	_ProbeMidiProgramNames();
	// A plug-in that fails while it is opened is not loaded; it is called no more.
	if (HasFailed()) {
		fStatus = kVstStatusCrashed;
		fEffect = nullptr;
		return;
	}
	if (fHasEditor && (loadFlags & kVstLoadNoEditor) == 0)
		_OpenEditorWindow();
}

// The entry point made the effect (and may have started threads for it): a refused one is
// closed, never opened, so that the plug-in ends what it began.
void VstInstance::_CloseRefused()
{
	if (fEffect->uniqueID != kVstUniqueIdNoClose)
		(void)Dispatch(kVstEffClose);
	fEffect = nullptr;
}

void VstInstance::_ReadNames()
{
	NameScratch effectName;
	Dispatch(kVstEffGetEffectName, 0, 0, effectName.text);
	effectName.CopyTo(fEffectName, sizeof(fEffectName));
	if (strncmp(fEffectName, "Container", 9) == 0) {
		char renamed[kVstFileNameSize + 16];
		snprintf(renamed, sizeof(renamed), "%s (SynthEdit)", fFileName);
		StrCopy(fEffectName, renamed);
	}
	NameScratch vendor;
	Dispatch(kVstEffGetVendorString, 0, 0, vendor.text);
	vendor.CopyTo(fVendor, sizeof(fVendor));
	NameScratch product;
	Dispatch(kVstEffGetProductString, 0, 0, product.text);
	product.CopyTo(fProduct, sizeof(fProduct));
	if (fEffectName[0] == '\0')
		StrCopy(fEffectName, fProduct);
	fIsInstrument = (fFlags & kVstFlagIsSynth) != 0;
	fHasEditor = (fFlags & kVstFlagHasEditor) != 0;
	fProgramsAreChunks = (fFlags & kVstFlagProgramChunks) != 0;
}

void VstInstance::_ProbeMidiProgramNames()
{
	fUsesMidiProgramNames = false;
	if (fNumPrograms > 1)
		return;
	char capability[] = "midiProgramNames";
	if (Dispatch(kVstEffCanDo, 0, 0, capability) != 1)
		return;
	MidiProgramName record;
	memset(&record, 0, sizeof(record));
	record.thisProgramIndex = 0;
	if (Dispatch(kVstEffGetMidiProgramName, 0, 0, &record) > 1)
		fUsesMidiProgramNames = true;
}

void VstInstance::_OpenEditorWindow()
{
	fEditorWindow = PlatEditorWindow::Create("VSTi Editor", 100, 100);
}

// GUI thread, under the dispatch lock, at the window's first showing. The plug-in builds its
// editor only for a window the user asks for: some leave work of their toolkit behind when an
// editor closes (a timer over the closed editor's data), which the next instance's idle then
// runs, so an editor built for every instance at load would end the program once an instance
// is deleted and another shows its editor.
void VstInstance::_OpenPluginEditor()
{
	PlatEditorWindow* window = fEditorWindow.load();
	if (window == nullptr || fPluginEditorOpen)
		return;
	fPluginEditorOpen = true;
	ERect* rect = nullptr;
	Dispatch(kVstEffEditGetRect, 0, 0, &rect);
	if (!HasFailed())
		Dispatch(kVstEffEditOpen, 0, 0, reinterpret_cast<void*>(window->NativeHandle()));
	if (!HasFailed())
		Dispatch(kVstEffEditGetRect, 0, 0, &rect);
	if (HasFailed()) {
		char text[kVstFileNameSize + 96];
		snprintf(text, sizeof(text),
			"%s crashed during opening the editor window. Please contact support.", fFileName);
		if (gApplication != nullptr) {
			PMessage alert(FourCC('A', 'l', 'r', 't'));
			alert.AddString("msg", text);
			alert.AddString("title", "Exception in VSTi plug-in");
			(void)gApplication->PostMessage(&alert);
		} else
			fprintf(stderr, "%s\n", text);
		PlatSleepMilliseconds(2000);
		rect = nullptr;
	}
	int32 width = 200;
	int32 height = 100;
	if (rect != nullptr) {
		width = rect->right - rect->left;
		height = rect->bottom - rect->top;
	}
	window->ResizeClient(width, height);
}

VstInstance::~VstInstance()
{
	if (fStatus == kVstStatusLoaded && fLibrary.IsLoaded() && fEffect != nullptr) {
		Suspend();
		if (fUniqueID != kVstUniqueIdNoClose)
			(void)Dispatch(kVstEffClose);
		fEffect = nullptr;
	}
	RemoveListener(nullptr, nullptr);
	// Lets go of the library, which stays loaded (see _Load).
	fLibrary.Unload();
	// A late call without an effect must not find a deleted instance.
	VstInstance* self = this;
	sLoadingInstance.compare_exchange_strong(self, nullptr);
	free(fStateBlock);
	free(fZeroBuffer);
	free(fDiscardBuffer);
}

intptr_t VstInstance::Dispatch(int32 opcode, int32 index, intptr_t value, void* ptr, float opt)
{
	AEffect* effect = fEffect;
	if (effect == nullptr || effect->dispatcher == nullptr || HasFailed())
		return 0;
	DispatchCall call = {effect, opcode, index, value, ptr, opt, 0, false};
	const int outcome = PlatRunGuardedWithin(_CallDispatch, &call, _BoundOf(opcode), fFileName);
	if (!_Survived(call.threw ? kPlatGuardFaulted : outcome, _CallName(opcode)))
		return 0;
	return call.result;
}

bool VstInstance::_Survived(int outcome, const char* what)
{
	if (outcome == kPlatGuardReturned)
		return true;
	const int32 failure = outcome == kPlatGuardTimedOut ? kVstFailureHung
		: outcome == kPlatGuardAborted                  ? kVstFailureAborted
														: kVstFailureCrashed;
	int32 none = kVstFailureNone;
	fFailedCall.store(what, std::memory_order_relaxed);
	if (fFailure.compare_exchange_strong(none, failure, std::memory_order_acq_rel))
		sFailures.fetch_add(1);
	return false;
}

void VstInstance::DescribeFailure(char* text, size_t size) const
{
	if (text == nullptr || size == 0)
		return;
	text[0] = '\0';
	const int32 failure = Failure();
	if (failure == kVstFailureNone)
		return;
	const char* what = fFailedCall.load(std::memory_order_relaxed);
	const char* name = fEffectName[0] != '\0' ? fEffectName : fFileName;
	if (failure == kVstFailureWithheld) {
		snprintf(text, size, "%s is not loaded", name);
		return;
	}
	const char* how = failure == kVstFailureHung ? "stopped responding"
		: failure == kVstFailureAborted          ? "aborted"
												 : "crashed";
	snprintf(text, size, "%s %s in %s", name, how, what != nullptr ? what : "a call");
}

bool VstInstance::TakeFailureReport()
{
	return HasFailed() && !fFailureReported.exchange(true);
}

int32 VstInstance::CountFailures()
{
	return sFailures.load();
}

// Parameter changes

VstInstance::OwnCall::OwnCall()
{
	tOwnCalls++;
}

VstInstance::OwnCall::~OwnCall()
{
	tOwnCalls--;
}

void VstInstance::NoteParameterChange()
{
	if (tOwnCalls > 0)
		return;
	fParameterChanged.store(true, std::memory_order_release);
	sParameterChanges.fetch_add(1, std::memory_order_release);
}

bool VstInstance::TakeParameterChange()
{
	return fParameterChanged.exchange(false, std::memory_order_acq_rel);
}

int32 VstInstance::CountParameterChanges()
{
	return sParameterChanges.load(std::memory_order_acquire);
}

void VstInstance::BindEffect(AEffect* effect)
{
	if (fEffect == nullptr && fLibrary.IsLoaded())
		fEffect = effect;
}

// Programs

int32 VstInstance::GetProgram(char* name)
{
	int32 program = (int32)Dispatch(kVstEffGetProgram);
	if (name != nullptr) {
		// A plug-in that writes no name leaves the caller's text as it was.
		NameScratch scratch;
		size_t length = strnlen(name, kVstNameSize - 1);
		memcpy(scratch.text, name, length);
		Dispatch(kVstEffGetProgramName, 0, 0, scratch.text);
		scratch.CopyTo(name, kVstNameSize);
	}
	return program;
}

void VstInstance::SetProgram(int32 program)
{
	const OwnCall own;
	Dispatch(kVstEffSetProgram, 0, program);
	fCurrentProgram = program;
}

void VstInstance::GetProgramNameIndexed(int32 program, char* name)
{
	if (fNumPrograms <= 0) {
		StrCopy(name, "Default", kVstNameSize);
		return;
	}
	NameScratch scratch;
	const OwnCall own;
	if (Dispatch(kVstEffGetProgramNameIndexed, program, 2, scratch.text) == 0) {
		Dispatch(kVstEffSetProgram, 0, program);
		memset(scratch.text, 0, sizeof(scratch.text));
		Dispatch(kVstEffGetProgramName, 0, 0, scratch.text);
	}
	scratch.CopyTo(name, kVstNameSize);
}

bool VstInstance::GetMidiProgramName(int32 program, int32 channel, MidiProgramName* record,
	char* categoryPath)
{
	if (record == nullptr)
		return false;
	memset(record, 0, sizeof(*record));
	record->thisProgramIndex = program;
	intptr_t count = Dispatch(kVstEffGetMidiProgramName, channel, 0, record);
	record->name[sizeof(record->name) - 1] = '\0';
	if (count <= 0 || program >= count || record->thisProgramIndex < 0)
		return false;
	if (categoryPath == nullptr)
		return true;
	categoryPath[0] = '\0';
	int32 category = record->parentCategoryIndex;
	// A plug-in could answer a loop of categories; no real tree is deeper than this.
	for (int32 depth = 0; category >= 0 && depth < 64; depth++) {
		MidiProgramCategory entry;
		memset(&entry, 0, sizeof(entry));
		entry.thisCategoryIndex = category;
		if (Dispatch(kVstEffGetMidiProgramCategory, channel, 0, &entry) <= 0)
			break;
		entry.name[sizeof(entry.name) - 1] = '\0';
		if (entry.name[0] != '\0') {
			char path[kVstNameSize];
			snprintf(path, sizeof(path), "%s/%s", entry.name, categoryPath);
			StrCopy(categoryPath, path, kVstNameSize);
		}
		category = entry.parentCategoryIndex;
	}
	return true;
}

void VstInstance::SendBankProgram(int32 program, int32 bankMSB, int32 bankLSB, int32 channel)
{
	PAutoLocker locker(&fEventLock);
	if (!locker.IsLocked())
		return;
	uint8 ch = (uint8)(channel & 0x0F);
	fTimedList.AddAtTime(0, 0xB0, (uint8)bankMSB, 0, ch);
	fTimedList.AddAtTime(0, 0xB0, (uint8)bankLSB, 32, ch);
	fTimedList.AddAtTime(0, 0xC0, 0, (uint8)program, ch);
	if (AudioRenderer* engine = AudioRenderer::Engine())
		engine->NoteActivity();
}

bool VstInstance::AddTimedEvent(uint64 time, uint8 kind, uint8 value, uint8 key, uint8 channel)
{
	PAutoLocker locker(&fEventLock);
	if (!locker.IsLocked())
		return false;
	fTimedList.AddAtTime(time, kind, value, key, channel);
	// An idle engine renders again, until the event has played.
	if (AudioRenderer* engine = AudioRenderer::Engine())
		engine->NoteActivity(time);
	return true;
}

// Parameters

float VstInstance::GetParameterInfo(int32 index, char* name, char* label, char* display)
{
	char properties[256];
	memset(properties, 0, sizeof(properties));
	Dispatch(kVstEffGetParameterProperties, index, 0, properties);
	char* buffers[] = {name, label, display};
	int32 opcodes[] = {kVstEffGetParamName, kVstEffGetParamLabel, kVstEffGetParamDisplay};
	for (int32 i = 0; i < 3; i++) {
		if (buffers[i] == nullptr)
			continue;
		NameScratch scratch;
		Dispatch(opcodes[i], index, 0, scratch.text);
		scratch.CopyTo(buffers[i], kVstNameSize);
	}
	if (fEffect == nullptr || fEffect->getParameter == nullptr || HasFailed())
		return 0.0f;
	ParameterCall call = {fEffect, index, 0.0f, false, false};
	const int outcome =
		PlatRunGuardedWithin(_CallParameter, &call, kVstCallBoundMicroseconds, fFileName);
	if (!_Survived(call.threw ? kPlatGuardFaulted : outcome, "a parameter call"))
		return 0.0f;
	return call.value;
}

void VstInstance::SetParameterByName(const char* name, float value, int32 hint)
{
	if (name == nullptr || fEffect == nullptr || fEffect->setParameter == nullptr)
		return;
	const OwnCall own;
	// Stored names are cut to the record's length; compare the plug-in's the same way.
	auto matches = [&](int32 index) {
		NameScratch scratch;
		Dispatch(kVstEffGetParamName, index, 0, scratch.text);
		scratch.text[kVstStateParamNameLength] = '\0';
		return strncmp(scratch.text, name, kVstStateParamNameLength) == 0;
	};
	auto set = [&](int32 index) {
		if (HasFailed())
			return;
		ParameterCall call = {fEffect, index, value, true, false};
		const int outcome =
			PlatRunGuardedWithin(_CallParameter, &call, kVstCallBoundMicroseconds, fFileName);
		(void)_Survived(call.threw ? kPlatGuardFaulted : outcome, "a parameter call");
	};
	if (hint >= 0 && hint < fNumParams && matches(hint)) {
		set(hint);
		return;
	}
	for (int32 i = 0; i < fNumParams && !HasFailed(); i++) {
		if (matches(i)) {
			set(i);
			return;
		}
	}
}

// State

int32 VstInstance::GetState(void** block)
{
	if (block == nullptr)
		return 0;
	*block = nullptr;
	if (fEffect == nullptr && !HasFailed())
		return 0;
	if (HasFailed()) {
		*block = fGoodState.get();
		return fGoodState != nullptr ? fGoodStateSize : 0;
	}
	if (fProgramsAreChunks) {
		void* chunk = nullptr;
		intptr_t size = Dispatch(kVstEffGetChunk, 0, 0, &chunk);
		if (HasFailed())
			return GetState(block);
		if (chunk == nullptr || size <= 0 || size > 0x7FFFFFFF)
			return 0;
		_KeepGoodState(chunk, (int32)size);
		*block = chunk;
		return (int32)size;
	}
	if (fNumParams < 1)
		return 0;
	int32 size = (fNumParams + 1) * kVstStateRecordSize;
	free(fStateBlock);
	fStateBlock = static_cast<uint8*>(calloc(1, (size_t)size));
	if (fStateBlock == nullptr)
		return 0;
	for (int32 i = 0; i < fNumParams; i++) {
		char name[kVstNameSize];
		float value = GetParameterInfo(i, name, nullptr, nullptr);
		uint8* record = fStateBlock + i * kVstStateRecordSize;
		memcpy(record, &value, sizeof(value));
		memcpy(record + kVstStateNameOffset, name, kVstStateParamNameLength);
		record[kVstStateNameOffset + kVstStateParamNameLength] = 0;
	}
	char programName[kVstNameSize];
	programName[0] = '\0';
	GetProgram(programName);
	// The record keeps the name's first bytes; the rest of it is zero from the allocation.
	uint8* record = fStateBlock + fNumParams * kVstStateRecordSize;
	memcpy(record + kVstStateNameOffset, programName,
		strnlen(programName, kVstStateProgramNameLength));
	if (HasFailed())
		return GetState(block);
	_KeepGoodState(fStateBlock, size);
	*block = fStateBlock;
	return size;
}

void VstInstance::_KeepGoodState(const void* block, int32 size)
{
	if (block == nullptr || size <= 0)
		return;
	if (fGoodState == nullptr || fGoodStateSize != size)
		fGoodState.reset(new (std::nothrow) uint8[(size_t)size]);
	fGoodStateSize = fGoodState != nullptr ? size : 0;
	if (fGoodState != nullptr)
		memcpy(fGoodState.get(), block, (size_t)size);
}

status_t VstInstance::SetState(const void* block, int32 size)
{
	if (block == nullptr || size <= 0)
		return P_BAD_VALUE;
	if (fEffect == nullptr && !HasFailed())
		return P_NO_INIT;
	// What the song holds stays its state even when the plug-in fails to take it.
	_KeepGoodState(block, size);
	if (HasFailed())
		return Failure() == kVstFailureWithheld ? P_OK : P_ERROR;
	const OwnCall own;
	if (fProgramsAreChunks) {
		// A plug-in may read its chunk as text up to a terminating zero it wrote with it: it
		// gets a copy with one behind its bytes, never the bytes of the file around the state.
		std::unique_ptr<uint8[]> chunk(new (std::nothrow) uint8[(size_t)size + 1]);
		if (chunk == nullptr)
			return P_ERROR;
		memcpy(chunk.get(), block, (size_t)size);
		chunk[(size_t)size] = 0;
		Dispatch(kVstEffSetChunk, 0, size, chunk.get());
		return P_OK;
	}
	// Whole records only: every record but the last sets a parameter, the last names the
	// program. A trailing part of a record is ignored.
	int32 records = size / kVstStateRecordSize;
	if (records < 1)
		return P_BAD_VALUE;
	const uint8* bytes = static_cast<const uint8*>(block);
	for (int32 i = 0; i < records - 1; i++) {
		const uint8* record = bytes + i * kVstStateRecordSize;
		float value;
		memcpy(&value, record, sizeof(value));
		char name[kVstStateProgramNameLength + 1];
		memcpy(name, record + kVstStateNameOffset, kVstStateProgramNameLength);
		name[kVstStateProgramNameLength] = '\0';
		SetParameterByName(name, value, i);
	}
	char programName[kVstStateProgramNameLength + 1];
	memcpy(programName, bytes + (records - 1) * kVstStateRecordSize + kVstStateNameOffset,
		kVstStateProgramNameLength);
	programName[kVstStateProgramNameLength] = '\0';
	Dispatch(kVstEffSetProgramName, 0, 0, programName);
	return P_OK;
}

void VstInstance::KeepRestoredState(const void* block, int32 size)
{
	fKeptState.reset();
	fKeptStateSize = 0;
	if (block == nullptr || size <= 0)
		return;
	fKeptState.reset(new (std::nothrow) uint8[(size_t)size]);
	if (fKeptState == nullptr)
		return;
	memcpy(fKeptState.get(), block, (size_t)size);
	fKeptStateSize = size;
}

bool VstInstance::ApplyKeptState(int32 program)
{
	if (fKeptState == nullptr)
		return false;
	SetProgram(program);
	(void)SetState(fKeptState.get(), fKeptStateSize);
	fKeptState.reset();
	fKeptStateSize = 0;
	return true;
}

// Editor and listeners

int32 VstInstance::OpenEditor()
{
	VstHost* host = VstHost::Existing();
	return host != nullptr ? host->OpenEditor(this) : -1;
}

void VstInstance::SetEditorTitle(const char* title)
{
	StrCopy(fEditorTitle, title);
}

void VstInstance::AddListener(PLooper* looper, void* cookie)
{
	PAutoLocker locker(&fListenerLock);
	if (!locker.IsLocked())
		return;
	for (int32 i = 0; i < fListeners.CountItems(); i++) {
		Listener* listener = static_cast<Listener*>(fListeners.ItemAt(i));
		if (listener->looper == looper && listener->cookie == cookie)
			return;
	}
	fListeners.AddItem(new Listener{looper, cookie});
	fListenerCount.store(fListeners.CountItems(), std::memory_order_relaxed);
}

void VstInstance::RemoveListener(PLooper* looper, void* cookie)
{
	PAutoLocker locker(&fListenerLock);
	if (!locker.IsLocked())
		return;
	for (int32 i = fListeners.CountItems() - 1; i >= 0; i--) {
		Listener* listener = static_cast<Listener*>(fListeners.ItemAt(i));
		if (looper == nullptr || (listener->looper == looper && listener->cookie == cookie)) {
			fListeners.RemoveItemAt(i);
			delete listener;
			if (looper != nullptr)
				break;
		}
	}
	fListenerCount.store(fListeners.CountItems(), std::memory_order_relaxed);
}

void VstInstance::NotifyListeners(uint32 what, bool withCookie)
{
	if (CountListeners() == 0)
		return;
	PMessage message(what);
	if (withCookie)
		message.AddPointer("vsti", this);
	const bool realTime = PlatIsRealTimeThread();
	// One listener at a time is copied under the lock and posted outside it. A listener
	// removed meanwhile may still get this notice: its window checks the cookie it names.
	for (int32 i = 0;; i++) {
		if (realTime ? !fListenerLock.TryLock() : !fListenerLock.Lock())
			return;
		const bool more = i < fListeners.CountItems();
		const Listener listener =
			more ? *static_cast<Listener*>(fListeners.ItemAt(i)) : Listener{nullptr, nullptr};
		fListenerLock.Unlock();
		if (!more)
			return;
		if (listener.looper == nullptr)
			continue;
		if (withCookie)
			message.ReplacePointer("cookie", listener.cookie);
		(void)listener.looper->PostMessage(&message);
	}
}
