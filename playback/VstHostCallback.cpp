// The host callback: identity, capabilities and timing answered to plug-ins, editor resizing,
// program-change notices and the parameter changes made in a plug-in's own editor.
#include "VstHost.h"

#include <string.h>

#include "framework/PStringUtils.h"
#include "playback/VstInstance.h"

namespace {

constexpr const char* kHostVendor = "Orvanel";
constexpr const char* kHostProduct = "Melvanta";
constexpr int32 kHostVersion = 2400;
// The host's strings fit the 64 bytes a plug-in gives for them.
constexpr size_t kHostStringSize = 64;

constexpr const char* kCapabilities[] = {
	"sendVstEvents",
	"sendVstMidiEvent",
	"sendVstTimeInfo",
	"sizeWindow",
	"sendVstMidiEventFlagIsRealtime",
	"supplyIdle",
};

intptr_t _CanDo(const char* text)
{
	if (text == nullptr)
		return 0;
	for (const char* capability : kCapabilities) {
		if (strcmp(text, capability) == 0)
			return 1;
	}
	return 0;
}

VstTimeInfo* _FillTimeInfo(VstInstance* instance, int32 filterFlags)
{
	VstTimeInfo* info = instance->TimeInfo();
	memset(info, 0, sizeof(*info));
	VstTimeInfoCallback callback = instance->TimeInfoCallback();
	if (callback != nullptr) {
		callback(info, filterFlags);
		return info;
	}
	info->samplePos = 0.0;
	info->sampleRate = 48000.0;
	info->tempo = 120.0;
	info->timeSigNumerator = 4;
	info->timeSigDenominator = 4;
	info->flags = kVstTempoValid | kVstTimeSigValid;
	if ((filterFlags & kVstPpqPosValid) != 0) {
		info->ppqPos = 0.0;
		info->flags |= kVstPpqPosValid;
	}
	return info;
}

void _ProgramChangeNotice(VstInstance* instance)
{
	if (instance == nullptr || instance->Effect() == nullptr)
		return;
	int32 program = (int32)instance->Dispatch(kVstEffGetProgram);
	if (program != instance->CurrentProgram() && instance->CountListeners() > 0)
		instance->NotifyListeners(kVstProgramChangedNotice, true);
}

}  // namespace

intptr_t VstHost::HostCallback(AEffect* effect, int32 opcode, int32 index, intptr_t value,
	void* ptr, float opt)
{
	(void)opt;
	VstInstance* instance = nullptr;
	if (effect != nullptr && effect->user != nullptr)
		instance = static_cast<VstInstance*>(effect->user);
	else
		instance = VstInstance::LoadingInstance();
	if (instance != nullptr && effect != nullptr && instance->Effect() == nullptr)
		instance->BindEffect(effect);

	switch (opcode) {
		case kVstHostAutomate:
			// A parameter the user set in the plug-in's editor: the song's version takes it up
			// once the host's timer thread hands the change on.
			if (instance != nullptr)
				instance->NoteParameterChange();
			return 0;
		case kVstHostVersion:
			return kHostVersion;
		case kVstHostCurrentId:
			return effect != nullptr ? effect->uniqueID : -1;
		case kVstHostIdle:
			if (instance != nullptr && instance->Effect() == effect)
				instance->Dispatch(kVstEffEditIdle);
			return 0;
		case kVstHostPinConnected:
			return value == 0 ? 1 : 0;
		case kVstHostGetTime:
			if (instance == nullptr)
				return 0;
			return reinterpret_cast<intptr_t>(_FillTimeInfo(instance, (int32)value));
		case kVstHostNeedIdle:
			if (instance != nullptr && instance->Effect() == effect)
				instance->Dispatch(kVstEffIdle);
			return 0;
		case kVstHostSizeWindow: {
			VstHost* host = Existing();
			if (host != nullptr && instance != nullptr)
				host->ResizeEditor(instance, index, (int32)value);
			return 1;
		}
		case kVstHostGetSampleRate:
			// Answered at once: setting the value on the plug-in from inside its own call would
			// re-enter its dispatcher, possibly on the render thread.
			return instance != nullptr ? (intptr_t)instance->SampleRate() : 48000;
		case kVstHostGetBlockSize:
			return instance != nullptr ? instance->BlockSize() : 512;
		case kVstHostGetVendorString:
			if (ptr != nullptr)
				StrCopy(static_cast<char*>(ptr), kHostVendor, kHostStringSize);
			return 1;
		case kVstHostGetProductString:
			if (ptr != nullptr)
				StrCopy(static_cast<char*>(ptr), kHostProduct, kHostStringSize);
			return 1;
		case kVstHostGetVendorVersion:
			return 1;
		case kVstHostCanDo:
			return _CanDo(static_cast<const char*>(ptr));
		case kVstHostGetLanguage:
			return 1;
		case kVstHostUpdateDisplay:
		case kVstHostEndEdit:
			_ProgramChangeNotice(instance);
			return 0;
		default:
			return 0;
	}
}
