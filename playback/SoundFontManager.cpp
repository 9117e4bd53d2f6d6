// The built-in SoundFont synthesizer: FluidSynth settings, fonts, events and rendering.
#include "SoundFontManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

#include <fluidsynth.h>

#include "framework/PFile.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/Database.h"
#include "music/InstrumentDB.h"
#include "platform/PlatFile.h"

namespace {

constexpr float kDefaultGain = 0.2f;
constexpr int32 kDefaultSampleRate = 48000;

char* CopyText(const char* text)
{
	size_t length = strlen(text);
	char* copy = new (std::nothrow) char[length + 1];
	if (copy != nullptr)
		memcpy(copy, text, length + 1);
	return copy;
}


void FreeTexts(PList* list)
{
	for (int32 i = 0; i < list->CountItems(); i++)
		delete[](char*) list->ItemAt(i);
	list->MakeEmpty();
}


int32 FindTextIgnoringCase(const PList* list, const char* text)
{
	for (int32 i = 0; i < list->CountItems(); i++) {
		if (strcasecmp((const char*)list->ItemAt(i), text) == 0)
			return i;
	}
	return -1;
}


bool ValidChannel(int32 channel)
{
	return channel >= 0 && channel < kSoundFontChannels;
}

}  // namespace


struct SoundFontManager::LoadedFont {
	int32 fId;
	// -1 until the synthesizer has read the font.
	int32 fSynthId;
	char* fPath;
	int32 fUseCount;
	// The synthesizer refused it once: it is not read again.
	bool fUnreadable;
};


SoundFontManager* SoundFontManager::Instance(float gain, bool reverb, bool chorus,
	const PMessage* settings, int32 sampleRate)
{
	static SoundFontManager* sManager = [&] {
		SoundFontManager* manager =
			new SoundFontManager(gain, reverb, chorus, settings, sampleRate);
		SetSoundFontService(manager);
		return manager;
	}();
	return sManager;
}


SoundFontManager::SoundFontManager(float gain, bool reverb, bool chorus, const PMessage* settings,
	int32 sampleRate, int32 cpuCores) :
	fSynth(nullptr),
	fSettings(nullptr),
	fLoadLock(true),
	fSynthLock(true),
	fReading(false),
	fRenderingBlock(false),
	fHoldingBack(false),
	fPeakLeft(0.0f),
	fPeakRight(0.0f),
	fSampleRate(sampleRate > 0 ? sampleRate : kDefaultSampleRate),
	fCores(cpuCores > 1 ? cpuCores : 1),
	fNextFontId(1),
	fFrames(0),
	fSynthFrames(0),
	fExportSynths(std::clamp((int32)std::thread::hardware_concurrency(), 1, 8))
{
	for (ChannelProgram& program : fPrograms)
		program = ChannelProgram{-1, 0, 0, false};
	_ReadBanks(settings);

	fSettings = new_fluid_settings();
	if (fSettings == nullptr)
		return;
	fluid_settings_setint(fSettings, "synth.reverb.active", reverb ? 1 : 0);
	fluid_settings_setint(fSettings, "synth.chorus.active", chorus ? 1 : 0);
	fluid_settings_setnum(fSettings, "synth.gain", gain > 0.0f ? (double)gain : kDefaultGain);
	fluid_settings_setnum(fSettings, "synth.sample-rate", (double)fSampleRate);
	fluid_settings_setint(fSettings, "synth.midi-channels", kSoundFontChannels);
	fluid_settings_setint(fSettings, "synth.cpu-cores", fCores);
	// A General MIDI font holds some 140 MiB of samples, of which a song uses a few presets'.
	fluid_settings_setint(fSettings, "synth.dynamic-sample-loading", 1);
	// Our own slices do the timing; the synthesizer needs no driver or MIDI input of its own.
	fSynth = _CreateSynth();
}


SoundFontManager::~SoundFontManager()
{
	EndSideBySide();
	for (int32 i = 0; i < fFonts.CountItems(); i++) {
		LoadedFont* font = (LoadedFont*)fFonts.ItemAt(i);
		delete[] font->fPath;
		delete font;
	}
	fFonts.MakeEmpty();
	if (fSynth != nullptr)
		delete_fluid_synth(fSynth);
	if (fSettings != nullptr)
		delete_fluid_settings(fSettings);
	FreeTexts(&fFolders);
	FreeTexts(&fBankPaths);
	FreeTexts(&fBankNames);
	FreeTexts(&fBankInfos);
}


fluid_synth_t* SoundFontManager::_CreateSynth()
{
	fSynthFrames = 0;
	return new_fluid_synth(fSettings);
}


void SoundFontManager::_ReadBanks(const PMessage* settings)
{
	if (settings == nullptr)
		return;
	const char* path = nullptr;
	for (int32 i = 0; settings->FindString("path", &path, i) == P_OK && path != nullptr; i++) {
		const char* name = nullptr;
		const char* info = nullptr;
		if (settings->FindString("name", &name, i) != P_OK || name == nullptr)
			name = "<unnamed>";
		if (settings->FindString("info", &info, i) != P_OK || info == nullptr)
			info = "<no info>";
		char* pathCopy = CopyText(path);
		char* nameCopy = CopyText(name);
		char* infoCopy = CopyText(info);
		if (pathCopy == nullptr || nameCopy == nullptr || infoCopy == nullptr) {
			delete[] pathCopy;
			delete[] nameCopy;
			delete[] infoCopy;
			return;
		}
		fBankPaths.AddItem(pathCopy);
		fBankNames.AddItem(nameCopy);
		fBankInfos.AddItem(infoCopy);
	}
}


// #pragma mark - Settings


status_t SoundFontManager::SetReverb(bool on)
{
	if (fSynth == nullptr)
		return P_ERROR;
	PlatMutexLocker load(fLoadLock);
	PlatMutexLocker locker(fSynthLock);
	fluid_settings_setint(fSettings, "synth.reverb.active", on ? 1 : 0);
	return fluid_synth_reverb_on(fSynth, -1, on ? 1 : 0) == FLUID_OK ? P_OK : P_ERROR;
}


status_t SoundFontManager::SetChorus(bool on)
{
	if (fSynth == nullptr)
		return P_ERROR;
	PlatMutexLocker load(fLoadLock);
	PlatMutexLocker locker(fSynthLock);
	fluid_settings_setint(fSettings, "synth.chorus.active", on ? 1 : 0);
	return fluid_synth_chorus_on(fSynth, -1, on ? 1 : 0) == FLUID_OK ? P_OK : P_ERROR;
}


status_t SoundFontManager::SetGain(float gain)
{
	if (fSynth == nullptr)
		return P_ERROR;
	PlatMutexLocker load(fLoadLock);
	PlatMutexLocker locker(fSynthLock);
	fluid_settings_setnum(fSettings, "synth.gain", (double)gain);
	fluid_synth_set_gain(fSynth, gain);
	return P_OK;
}


status_t SoundFontManager::SetSampleRate(int32 rate)
{
	if (fSettings == nullptr || rate < 8000 || rate > 192000)
		return P_BAD_VALUE;
	PlatMutexLocker load(fLoadLock);
	PlatMutexLocker locker(fSynthLock);
	if (rate == fSampleRate && fSynth != nullptr)
		return P_OK;
	fluid_settings_setnum(fSettings, "synth.sample-rate", (double)rate);
	fSampleRate = rate;
	return _Recreate();
}


status_t SoundFontManager::SetCores(int32 cores)
{
	if (fSettings == nullptr || cores < 1 || cores > 256)
		return P_BAD_VALUE;
	PlatMutexLocker load(fLoadLock);
	PlatMutexLocker locker(fSynthLock);
	if (cores == fCores && fSynth != nullptr)
		return P_OK;
	fluid_settings_setint(fSettings, "synth.cpu-cores", cores);
	fCores = cores;
	return _Recreate();
}


status_t SoundFontManager::_Recreate()
{
	// The sides were given the channels of the synthesizer that goes.
	EndSideBySide();
	if (fSynth != nullptr)
		delete_fluid_synth(fSynth);
	fSynth = _CreateSynth();
	if (fSynth == nullptr)
		return P_ERROR;

	// The fonts come back in their old order under the manager's old ids; those not read yet
	// stay unread, and the channels' programs come back with their samples.
	for (int32 i = 0; i < fFonts.CountItems(); i++) {
		LoadedFont* font = (LoadedFont*)fFonts.ItemAt(i);
		if (font->fSynthId < 0)
			continue;
		std::string path = PlatToSystemPath(font->fPath);
		font->fSynthId = fluid_synth_sfload(fSynth, path.c_str(), 0);
	}
	for (int32 channel = 0; channel < kSoundFontChannels; channel++) {
		ChannelProgram& program = fPrograms[channel];
		int32 synthId = _SynthFontId(program.fFontId);
		if (synthId >= 0 && !program.fPending)
			fluid_synth_program_select(fSynth, channel, synthId, program.fBank, program.fPreset);
	}
	return P_OK;
}


void SoundFontManager::SaveToPrefs(PMessage* settings) const
{
	if (settings == nullptr)
		return;
	for (int32 i = 0; i < fBankPaths.CountItems(); i++)
		settings->AddString("path", (const char*)fBankPaths.ItemAt(i));
	for (int32 i = 0; i < fBankPaths.CountItems(); i++)
		settings->AddString("name", (const char*)fBankNames.ItemAt(i));
	for (int32 i = 0; i < fBankPaths.CountItems(); i++)
		settings->AddString("info", (const char*)fBankInfos.ItemAt(i));
}


// #pragma mark - Folders and banks


int32 SoundFontManager::AddPath(const char* folder, bool onlyWhenAbsent)
{
	if (folder == nullptr)
		return -1;
	int32 index = FindTextIgnoringCase(&fFolders, folder);
	if (index >= 0)
		return onlyWhenAbsent ? -1 : index;
	char* copy = CopyText(folder);
	if (copy == nullptr || !fFolders.AddItem(copy)) {
		delete[] copy;
		return -1;
	}
	return fFolders.CountItems() - 1;
}


const char* SoundFontManager::PathAt(int32 index)
{
	return (const char*)fFolders.ItemAt(index);
}


const char* SoundFontManager::BankPathAt(int32 index) const
{
	return (const char*)fBankPaths.ItemAt(index);
}


const char* SoundFontManager::BankNameAt(int32 index) const
{
	return (const char*)fBankNames.ItemAt(index);
}


const char* SoundFontManager::BankInfoAt(int32 index) const
{
	return (const char*)fBankInfos.ItemAt(index);
}


void SoundFontManager::RemoveBank(const char* path)
{
	if (path == nullptr)
		return;
	int32 index = FindTextIgnoringCase(&fBankPaths, path);
	if (index < 0)
		return;
	delete[](char*) fBankPaths.RemoveItemAt(index);
	delete[](char*) fBankNames.RemoveItemAt(index);
	delete[](char*) fBankInfos.RemoveItemAt(index);
}


void SoundFontManager::RegisterInstruments()
{
	if (gInstrumentDB == nullptr)
		return;
	for (int32 i = 0; i < fBankPaths.CountItems(); i++)
		gInstrumentDB->LoadInstrumentFile((const char*)fBankPaths.ItemAt(i), false);
	gInstrumentDB->RefreshViews();
}


// #pragma mark - Fonts (the load lock guards the font list and the channels' programs)


SoundFontManager::LoadedFont* SoundFontManager::_FindFont(int32 fontId) const
{
	for (int32 i = 0; i < fFonts.CountItems(); i++) {
		LoadedFont* font = (LoadedFont*)fFonts.ItemAt(i);
		if (font->fId == fontId)
			return font;
	}
	return nullptr;
}


bool SoundFontManager::_ReadFontPath(int32 fontId, std::string* path) const
{
	const LoadedFont* font = _FindFont(fontId);
	if (font == nullptr || font->fSynthId < 0)
		return false;
	*path = PlatToSystemPath(font->fPath);
	return true;
}


int32 SoundFontManager::_SynthFontId(int32 fontId) const
{
	LoadedFont* font = _FindFont(fontId);
	return font != nullptr ? font->fSynthId : -1;
}


void SoundFontManager::_BeginReading()
{
	fReading.store(true);
	// A block rendered from before the flag may be playing events: it ends first. Its end is
	// awaited by the render thread's own flag, not by taking the synthesizer lock: the render
	// thread only tries that lock, and a reader held up there would silence a block.
	while (fRenderingBlock.load())
		std::this_thread::yield();
}


void SoundFontManager::_EndReading()
{
	fReading.store(false);
}


int32 SoundFontManager::_ReadFont(int32 fontId)
{
	LoadedFont* font = _FindFont(fontId);
	if (font == nullptr || fSynth == nullptr)
		return -1;
	if (font->fSynthId >= 0 || font->fUnreadable)
		return font->fSynthId;
	std::string path = PlatToSystemPath(font->fPath);
	_BeginReading();
	int32 synthId = fluid_synth_sfload(fSynth, path.c_str(), 0);
	_EndReading();
	if (synthId == FLUID_FAILED) {
		font->fUnreadable = true;
		return -1;
	}
	font->fSynthId = synthId;
	return synthId;
}


void SoundFontManager::_ReadProgram(int32 channel)
{
	ChannelProgram& program = fPrograms[channel];
	if (!program.fPending)
		return;
	program.fPending = false;
	int32 synthId = _ReadFont(program.fFontId);
	if (synthId < 0)
		return;
	// The library reads the preset's samples that no other channel holds, under its own lock.
	_BeginReading();
	fluid_synth_program_select(fSynth, channel, synthId, program.fBank, program.fPreset);
	_EndReading();
	// A side rendering the channel takes the program too.
	if (SideSynth* side = _SideOf(channel); side != nullptr) {
		PlatMutexLocker locker(fSynthLock);
		_GiveSideChannel(side, channel);
	}
}


int32 SoundFontManager::LoadBank(int32 folderIndex, const char* fileName)
{
	const char* folder = PathAt(folderIndex);
	if (folder == nullptr || fileName == nullptr)
		return -1;
	char path[P_PATH_LENGTH + 1];
	if (snprintf(path, sizeof(path), "%s/%s", folder, fileName) >= (int)sizeof(path))
		return -1;
	return LoadFont(path);
}


int32 SoundFontManager::LoadFont(const char* path)
{
	if (path == nullptr || fSynth == nullptr)
		return -1;
	PlatMutexLocker load(fLoadLock);
	for (int32 i = 0; i < fFonts.CountItems(); i++) {
		LoadedFont* font = (LoadedFont*)fFonts.ItemAt(i);
		if (strcmp(font->fPath, path) == 0) {
			font->fUseCount++;
			return font->fId;
		}
	}
	std::string systemPath = PlatToSystemPath(path);
	// Only regular files reach the library's reader.
	if (PlatEntryKindOf(systemPath.c_str()) != kPlatFileEntry)
		return -1;
	LoadedFont* font = new (std::nothrow) LoadedFont{fNextFontId, -1, CopyText(path), 1, false};
	if (font == nullptr || font->fPath == nullptr || !fFonts.AddItem(font)) {
		if (font != nullptr)
			delete[] font->fPath;
		delete font;
		return -1;
	}
	if (!fHoldingBack.load() && _ReadFont(font->fId) < 0) {
		fFonts.RemoveItem(font);
		delete[] font->fPath;
		delete font;
		return -1;
	}
	return fNextFontId++;
}


void SoundFontManager::UnloadFont(int32 fontId)
{
	PlatMutexLocker load(fLoadLock);
	LoadedFont* font = _FindFont(fontId);
	if (font == nullptr || --font->fUseCount > 0)
		return;
	if (fSynth != nullptr && font->fSynthId >= 0) {
		_BeginReading();
		fluid_synth_sfunload(fSynth, font->fSynthId, 0);
		_EndReading();
	}
	for (ChannelProgram& program : fPrograms) {
		if (program.fFontId == fontId)
			program = ChannelProgram{-1, 0, 0, false};
	}
	fFonts.RemoveItem(font);
	delete[] font->fPath;
	delete font;
}


int32 SoundFontManager::UseCount(int32 fontId) const
{
	PlatMutexLocker load(fLoadLock);
	LoadedFont* font = _FindFont(fontId);
	return font != nullptr ? font->fUseCount : 0;
}


void SoundFontManager::FontName(int32 fontId, char* name, int32 size) const
{
	if (name == nullptr || size < 1)
		return;
	name[0] = '\0';
	PlatMutexLocker load(fLoadLock);
	LoadedFont* font = _FindFont(fontId);
	if (font == nullptr)
		return;
	const char* leaf = strrchr(font->fPath, '\\');
	if (leaf == nullptr)
		leaf = strrchr(font->fPath, '/');
	StrCopy(name, leaf != nullptr ? leaf + 1 : font->fPath, size);
}


int32 SoundFontManager::CountPresets(int32 fontId)
{
	int32 count = 0;
	char name[64];
	int32 program;
	int32 bank;
	if (!StartPresets(fontId))
		return 0;
	while (NextPreset(fontId, name, &program, &bank))
		count++;
	return count;
}


bool SoundFontManager::StartPresets(int32 fontId)
{
	PlatMutexLocker load(fLoadLock);
	int32 synthId = _ReadFont(fontId);
	fluid_sfont_t* font =
		fSynth != nullptr && synthId >= 0 ? fluid_synth_get_sfont_by_id(fSynth, synthId) : nullptr;
	if (font == nullptr)
		return false;
	fluid_sfont_iteration_start(font);
	return true;
}


bool SoundFontManager::NextPreset(int32 fontId, char* name, int32* program, int32* bank)
{
	PlatMutexLocker load(fLoadLock);
	int32 synthId = _SynthFontId(fontId);
	fluid_sfont_t* font =
		fSynth != nullptr && synthId >= 0 ? fluid_synth_get_sfont_by_id(fSynth, synthId) : nullptr;
	fluid_preset_t* preset = font != nullptr ? fluid_sfont_iteration_next(font) : nullptr;
	if (preset == nullptr)
		return false;
	const char* presetName = fluid_preset_get_name(preset);
	if (name != nullptr)
		StrCopy(name, presetName != nullptr ? presetName : "", 64);
	if (program != nullptr)
		*program = fluid_preset_get_num(preset);
	if (bank != nullptr)
		*bank = fluid_preset_get_banknum(preset);
	return true;
}


void SoundFontManager::SelectProgram(int32 fontId, int32 preset, int32 bank, int32 channel)
{
	if (!ValidChannel(channel))
		return;
	if (bank < 0)
		bank = 0;
	fActivity.fetch_add(1, std::memory_order_release);
	PlatMutexLocker load(fLoadLock);
	fPrograms[channel] = ChannelProgram{fontId, preset, bank, true};
	if (!fHoldingBack.load())
		_ReadProgram(channel);
}


void SoundFontManager::HoldBackLoading()
{
	PlatMutexLocker load(fLoadLock);
	fHoldingBack.store(true);
}


void SoundFontManager::LoadHeldBack()
{
	PlatMutexLocker load(fLoadLock);
	fHoldingBack.store(false);
	for (int32 i = 0; i < fFonts.CountItems(); i++)
		(void)_ReadFont(((LoadedFont*)fFonts.ItemAt(i))->fId);
	for (int32 channel = 0; channel < kSoundFontChannels; channel++)
		_ReadProgram(channel);
}


// #pragma mark - Immediate events (the load lock first, so that none waits on a reading with the
// synthesizer lock held)


// They go through the queue, due at once: the render thread plays them before its next slice,
// and no thread but a font load or a re-creation holds the synthesizer lock it renders under.

void SoundFontManager::NoteOn(int32 /*fontId*/, int32 channel, int32 key, int32 velocity)
{
	_NowEvent(0x90, channel, key, velocity);
}


void SoundFontManager::NoteOff(int32 /*fontId*/, int32 channel, int32 key)
{
	_NowEvent(0x80, channel, key, 0);
}


void SoundFontManager::ControlChange(int32 /*fontId*/, int32 channel, int32 controller, int32 value)
{
	_NowEvent(0xB0, channel, controller, value);
}


void SoundFontManager::PitchBend(int32 /*fontId*/, int32 channel, int32 value)
{
	_NowEvent(0xE0, channel, value & 127, (value >> 7) & 127);
}


void SoundFontManager::ChannelPressure(int32 /*fontId*/, int32 channel, int32 value)
{
	_NowEvent(0xD0, channel, value, 0);
}


void SoundFontManager::AllSoundOff(int32 channel)
{
	_NowEvent(0xB0, channel, 123, 0);
	_NowEvent(0xB0, channel, 120, 0);
}


void SoundFontManager::_NowEvent(uint8 status, int32 channel, int32 data1, int32 data2)
{
	if (!ValidChannel(channel))
		return;
	fActivity.fetch_add(1, std::memory_order_release);
	(void)fQueue.InsertNow(status, (uint8)channel, (uint8)(data1 & 127), (uint8)(data2 & 127));
}


bool SoundFontManager::QueueEvent(uint64 time, uint8 status, uint8 channel, uint8 data1,
	uint8 data2)
{
	fActivity.fetch_add(1, std::memory_order_release);
	return fQueue.Insert(time, status, channel, data1, data2);
}


// Render thread.
bool SoundFontManager::PostEvent(uint64 time, uint8 status, uint8 channel, uint8 data1, uint8 data2)
{
	fActivity.fetch_add(1, std::memory_order_release);
	return fQueue.Post(time, status, channel, data1, data2);
}


// #pragma mark - Playing (the synthesizer lock is held)


void SoundFontManager::PlayNoteOn(int32 channel, int32 key, int32 velocity)
{
	if (fSynth == nullptr || !ValidChannel(channel))
		return;
	// Side by side, a note sounds on its channel's side alone.
	if (fCollecting) {
		_Collect(0x90, channel, key, velocity);
		return;
	}
	if (velocity == 0)
		fluid_synth_noteoff(fSynth, channel, key & 127);
	else
		fluid_synth_noteon(fSynth, channel, key & 127, velocity & 127);
}


void SoundFontManager::PlayNoteOff(int32 channel, int32 key)
{
	if (fSynth == nullptr || !ValidChannel(channel))
		return;
	if (fCollecting)
		_Collect(0x80, channel, key, 0);
	else
		fluid_synth_noteoff(fSynth, channel, key & 127);
}


void SoundFontManager::PlayControlChange(int32 channel, int32 controller, int32 value)
{
	if (fSynth == nullptr || !ValidChannel(channel))
		return;
	if (controller == 120)
		fluid_synth_all_sounds_off(fSynth, channel);
	else
		fluid_synth_cc(fSynth, channel, controller & 127, value & 127);
	if (fCollecting)
		_Collect(0xB0, channel, controller, value);
}


void SoundFontManager::PlayAllSoundOff(int32 channel)
{
	if (fSynth == nullptr || !ValidChannel(channel))
		return;
	fluid_synth_all_sounds_off(fSynth, channel);
	if (fCollecting)
		_Collect(0xB0, channel, 120, 0);
}


void SoundFontManager::PlayPitchBend(int32 channel, int32 value)
{
	if (fSynth == nullptr || !ValidChannel(channel))
		return;
	fluid_synth_pitch_bend(fSynth, channel, value & 0x3FFF);
	if (fCollecting)
		_Collect(0xE0, channel, value & 127, (value >> 7) & 127);
}


void SoundFontManager::PlayChannelPressure(int32 channel, int32 value)
{
	if (fSynth == nullptr || !ValidChannel(channel))
		return;
	fluid_synth_channel_pressure(fSynth, channel, value & 127);
	fPressures[channel] = (uint8)(value & 127);
	if (fCollecting)
		_Collect(0xD0, channel, value, 0);
}


// #pragma mark - Rendering


int32 SoundFontManager::Render(float* buffer, int32 frames)
{
	if (buffer == nullptr || frames < 1)
		return 0;
	if (!fSynthLock.TryLock()) {
		memset(buffer, 0, (size_t)frames * 2 * sizeof(float));
		fFrames.fetch_add((uint64)frames, std::memory_order_relaxed);
		return frames;
	}
	// Before fReading is read: a reading that starts meanwhile either is seen or waits for it.
	fRenderingBlock.store(true);
	if (!fSides.empty()) {
		const bool voices = _RenderSideBySide(buffer, frames);
		fRenderingBlock.store(false);
		fSynthLock.Unlock();
		_NoteLevels(buffer, frames, voices);
		return frames;
	}
	// The silent frames the engine skipped, rendered into nothing: the slices fall again where
	// they would have without the skip. What was due meanwhile waits for the first slice.
	if (fSkippedFrames != 0 && fSynth != nullptr) {
		float scratch[kSynthSliceFrames * 2];
		fluid_synth_write_float(fSynth, (int)fSkippedFrames, scratch, 0, 2, scratch, 1, 2);
		fSynthFrames += fSkippedFrames;
	}
	fSkippedFrames = 0;
	int32 done = 0;
	while (done < frames) {
		// Slices end where the synthesizer computes its next 64 frames, so that a drained event
		// starts exactly at the counter value it was drained at.
		int32 slice = kSynthSliceFrames - (int32)(fSynthFrames % kSynthSliceFrames);
		if (slice > frames - done)
			slice = frames - done;
		// While a font or a preset is read, the events wait: each would wait for the reading.
		if (fSynthFrames % kSynthSliceFrames == 0 && !fReading.load())
			fQueue.Drain(this);
		float* out = buffer + (size_t)done * 2;
		if (fSynth != nullptr)
			fluid_synth_write_float(fSynth, slice, out, 0, 2, out, 1, 2);
		else
			memset(out, 0, (size_t)slice * 2 * sizeof(float));
		fSynthFrames += (uint64)slice;
		fFrames.fetch_add((uint64)slice, std::memory_order_relaxed);
		done += slice;
	}
	const bool voices = fSynth != nullptr && fluid_synth_get_active_voice_count(fSynth) > 0;
	fRenderingBlock.store(false);
	fSynthLock.Unlock();
	_NoteLevels(buffer, frames, voices);
	return frames;
}


void SoundFontManager::_NoteLevels(const float* buffer, int32 frames, bool voices)
{
	float peakLeft = fPeakLeft.load(std::memory_order_relaxed);
	float peakRight = fPeakRight.load(std::memory_order_relaxed);
	bool quiet = !voices;
	for (int32 i = 0; i < frames; i++) {
		if (buffer[i * 2] > peakLeft)
			peakLeft = buffer[i * 2];
		if (buffer[i * 2 + 1] > peakRight)
			peakRight = buffer[i * 2 + 1];
		quiet = quiet && std::fabs(buffer[i * 2]) < kSilentLevel
			&& std::fabs(buffer[i * 2 + 1]) < kSilentLevel;
	}
	fPeakLeft.store(peakLeft, std::memory_order_relaxed);
	fPeakRight.store(peakRight, std::memory_order_relaxed);
	fQuietFrames = quiet ? fQuietFrames + frames : 0;
}


bool SoundFontManager::IsSilent()
{
	// Half a second under the level: longer than any effect's delay line, so what the reverb
	// still holds is only its floor, never a tail on its way back.
	return fQuietFrames >= (int64)fSampleRate / 2;
}
