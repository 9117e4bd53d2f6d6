// Instrument sound-source loading: copying a database description into a track's or preview's
// instrument and acquiring its plug-in instance or SoundFont.
#include "Instrument.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "music/InstrumentDB.h"
#include "music/SoundSourceServices.h"
#include "music/WholeFile.h"

namespace {

// The channels of the four previews (chord, scale, rhythm, bass) on a SoundFont: the
// synthesizer's last four, so that they never disturb the tracks.
uint8 sPreviewChannels[4] = {31, 30, 29, 28};

// Shared by every instrument; valid until the next failure.
char sLoadError[256];

const char* const kInvalidInstrument = "Invalid Instrument Selected";

// Stored plug-in states are read whole however large the plug-in made them.
constexpr int32 kPluginStateLimit = 0x7FFFFFFF;

// The default and preview bytes are shared by every instrument that points at them, so a
// stored state's channel is only written into an owner's own byte.
bool IsOwnChannel(const uint8* channel)
{
	if (channel == nullptr || channel == DefaultInstrumentChannel())
		return false;
	for (const uint8& preview : sPreviewChannels) {
		if (channel == &preview)
			return false;
	}
	return true;
}

}  // namespace

const char* Instrument::_CannotLoad(const char* name)
{
	snprintf(sLoadError, sizeof(sLoadError), "Cannot load %s", name != nullptr ? name : "");
	return sLoadError;
}

const char* Instrument::_CannotRestore(const char* name)
{
	snprintf(sLoadError, sizeof(sLoadError), "Cannot restore the stored state of %s",
		name != nullptr ? name : "");
	return sLoadError;
}

// The values are the source's, the channel this instrument's.
void Instrument::_SelectProgram(VstInstance* instance, const Instrument& source) const
{
	PluginHostService* host = GetPluginHostService();
	if (host == nullptr || instance == nullptr)
		return;
	if (source.fBankSelect) {
		host->SendBankProgram(instance, source.fProgram, source.fBankMSB, source.fBankLSB,
			(int32)Channel() - 1);
	} else
		host->SetProgram(instance, source.fProgram);
}

const char* Instrument::Load(const Instrument* source, const void* owner, int32 ownerId)
{
	if (source == nullptr) {
		_ClearNames();
		return nullptr;
	}
	if (source == this)
		return nullptr;

	if (source->fKind == kInstrumentKindVST && source->fChunkFile[0] != '\0')
		return LoadVstPlugin(source->fFileName, owner, ownerId, source);

	PluginHostService* host = GetPluginHostService();
	if (fKind == kInstrumentKindVST && source->fKind == kInstrumentKindVST) {
		VstInstance* instance = nullptr;
		if (strcmp(fFileName, source->fFileName) == 0 && fVstInstance != nullptr) {
			// The same plug-in: its instance stays, only program and bank change.
			instance = fVstInstance;
		} else {
			instance = host != nullptr ? host->GetInstance(source->fFileName, true, owner, ownerId)
									   : nullptr;
			if (instance == nullptr)
				return _CannotLoad(source->fFileName);
			if (fVstInstance != nullptr && host != nullptr)
				host->ReleaseInstance(fVstInstance);
			fVstInstance = nullptr;
		}
		_SelectProgram(instance, *source);
		_CopyDescription(*source);
		fVstInstance = instance;
		return nullptr;
	}

	Unload();
	_CopyDescription(*source);
	switch (fKind) {
		case kInstrumentKindVST: {
			VstInstance* instance =
				host != nullptr ? host->GetInstance(fFileName, true, owner, ownerId) : nullptr;
			if (instance == nullptr)
				return _CannotLoad(fFileName);
			_SelectProgram(instance, *source);
			fVstInstance = instance;
			break;
		}
		case kInstrumentKindSoundFont: {
			if (owner == nullptr && ownerId <= -1 && ownerId >= -4)
				fChannel = &sPreviewChannels[-ownerId - 1];
			SoundFontService* soundFonts = GetSoundFontService();
			if (soundFonts == nullptr)
				break;
			fSoundFontId = soundFonts->LoadBank(fSourceIndex, fFileName);
			if (fSoundFontId >= 0 && Channel() != kInstrumentNoChannel)
				soundFonts->SelectProgram(fSoundFontId, fProgram, fBankMSB, (int32)Channel() - 1);
			break;
		}
		default:
			break;
	}
	return nullptr;
}

const char* Instrument::LoadSoundFont(const Instrument* source, const void* owner, int32 ownerId)
{
	(void)owner;
	(void)ownerId;
	if (source == nullptr) {
		_ClearNames();
		return nullptr;
	}
	if (source == this)
		return nullptr;

	Unload();
	_CopyDescription(*source);
	SoundFontService* soundFonts = GetSoundFontService();
	if (fKind == kInstrumentKindSoundFont && soundFonts != nullptr) {
		fSoundFontId = soundFonts->LoadBank(fSourceIndex, fFileName);
		if (fSoundFontId >= 0)
			soundFonts->SelectProgram(fSoundFontId, fProgram, fBankMSB, (int32)Channel() - 1);
	}
	return nullptr;
}

const char* Instrument::LoadVstPlugin(const char* plugin, const void* owner, int32 ownerId,
	const Instrument* source)
{
	if (plugin == nullptr) {
		_ClearNames();
		return nullptr;
	}

	// The name may lie inside the source or this instrument, which the copy below replaces.
	std::string pluginName(plugin);
	Unload();
	if (source == nullptr && gInstrumentDB != nullptr)
		source = gInstrumentDB->GetInstrumentInGroup(pluginName.c_str(), 0);
	if (source == nullptr) {
		_ClearNames();
		return kInvalidInstrument;
	}

	if (source != this)
		_CopyDescription(*source);
	fVstInstance = nullptr;
	fSoundFontId = -1;
	if (fKind != kInstrumentKindVST)
		return nullptr;

	PluginHostService* host = GetPluginHostService();
	VstInstance* instance = host != nullptr
		? host->CreateInstance(pluginName.c_str(), true, owner, ownerId, 1)
		: nullptr;
	if (instance == nullptr)
		return _CannotLoad(pluginName.c_str());

	const char* result = nullptr;
	if (fChunkFile[0] != '\0') {
		// A missing or empty state file leaves the plug-in in its default state. One that is
		// there but cannot be read or applied does too, and the caller hears of it.
		std::string path;
		if (!StateFilePath(&path))
			result = _CannotRestore(pluginName.c_str());
		else if (WholeFileExists(path.c_str())) {
			void* data = nullptr;
			int32 size = LoadWholeFile(path.c_str(), &data, kPluginStateLimit);
			if (size < 0 || (size > 0 && host->SetState(instance, data, (size_t)size) != P_OK))
				result = _CannotRestore(pluginName.c_str());
			else if (size > 0 && IsOwnChannel(fChannel))
				*fChannel = (uint8)fChunkChannel;
			free(data);
		}
	} else
		_SelectProgram(instance, *this);

	fVstInstance = instance;
	return result;
}

bool Instrument::StateFilePath(std::string* path) const
{
	// The name comes from the instrument file: it must name a file of the folder.
	if (fChunkFile[0] == '\0' || strchr(fChunkFile, '/') != nullptr
		|| strchr(fChunkFile, '\\') != nullptr || strcmp(fChunkFile, ".") == 0
		|| strcmp(fChunkFile, "..") == 0)
		return false;
	std::string folder(gInstrumentDB != nullptr ? gInstrumentDB->GetFolder() : "");
	if (folder.empty())
		return false;
	*path = folder + '/' + fChunkFile;
	return true;
}

const char* Instrument::AttachVstInstance(VstInstance* instance, const void* owner, int32 ownerId)
{
	(void)owner;
	(void)ownerId;
	if (instance == nullptr) {
		_ClearNames();
		return nullptr;
	}

	Unload();
	PluginHostService* host = GetPluginHostService();
	const char* fileName = host != nullptr ? host->InstanceFileName(instance) : nullptr;
	const Instrument* record = gInstrumentDB != nullptr && fileName != nullptr
		? gInstrumentDB->GetInstrumentInGroup(fileName, 0)
		: nullptr;
	if (record == nullptr) {
		fVstInstance = nullptr;
		_ClearNames();
		return kInvalidInstrument;
	}

	if (record != this)
		_CopyDescription(*record);
	fVstInstance = instance;
	fSoundFontId = -1;
	host->AddRef(instance);
	return nullptr;
}
