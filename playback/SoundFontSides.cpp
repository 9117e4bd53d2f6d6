// The SoundFont synthesizer on several synthesizers side by side, for rendering into a file: the
// channels dealt out, each block's events collected per side, the sides rendered on threads of
// their own and summed.
#include <algorithm>
#include <cstring>
#include <string>

#include <fluidsynth.h>

#include "SoundFontManager.h"

namespace {

// Controllers a side is not given from the synthesizer's: data entry and its steps would act
// again on the parameter the channel names, and the channel mode messages act at once (sound
// off, resets). What data entry set (the bend range, tunings) comes through the library's own
// readings.
bool CarriedController(int32 controller)
{
	return controller != 6 && controller != 38 && controller != 96 && controller != 97
		&& controller < 120;
}

}  // namespace


status_t SoundFontManager::BeginSideBySide(int32 synths)
{
	EndSideBySide();
	synths = std::min(synths, kSoundFontChannels);
	if (synths < 2 || fSettings == nullptr)
		return P_OK;
	// Both locks are re-entrant: a failure below ends what was made under them.
	PlatMutexLocker load(fLoadLock);
	PlatMutexLocker locker(fSynthLock);
	if (fSynth == nullptr)
		return P_ERROR;
	// A side's slices fall where the synthesizer's do: events are drained on their boundaries.
	// (An ending after a failure below moves the synthesizer on by nothing.)
	fSideStart = fSynthFrames;
	// Each side renders on one thread: the library's own workers are for the live synthesizer.
	fluid_settings_setint(fSettings, "synth.cpu-cores", 1);
	for (int32 i = 0; i < synths; i++) {
		auto side = std::make_unique<SideSynth>();
		side->owner = this;
		side->synth = new_fluid_synth(fSettings);
		if (side->synth == nullptr)
			break;
		side->events.reserve(4096);
		side->round = fSideRound;
		fSides.push_back(std::move(side));
	}
	fluid_settings_setint(fSettings, "synth.cpu-cores", fCores);
	if ((int32)fSides.size() < synths) {
		EndSideBySide();
		return P_ERROR;
	}
	for (int32 channel = 0; channel < kSoundFontChannels; channel++)
		_GiveSideChannel(_SideOf(channel), channel);
	// Each side is moved into the synthesizer's slice as far as the synthesizer stands in it.
	const int32 into = (int32)(fSynthFrames % kSynthSliceFrames);
	float scratch[kSynthSliceFrames * 2];
	for (auto& side : fSides) {
		if (into > 0)
			fluid_synth_write_float(side->synth, into, scratch, 0, 2, scratch, 1, 2);
	}
	fSideQuit = false;
	for (size_t i = 1; i < fSides.size(); i++) {
		SideSynth* side = fSides[i].get();
		side->thread = std::make_unique<PThread>("SynthSide", _SideMain, 10, side);
		if (side->thread->InitCheck() != P_OK || side->thread->Resume() != P_OK) {
			EndSideBySide();
			return P_ERROR;
		}
	}
	return P_OK;
}


void SoundFontManager::EndSideBySide()
{
	PlatMutexLocker load(fLoadLock);
	PlatMutexLocker locker(fSynthLock);
	if (fSides.empty())
		return;
	{
		std::lock_guard<std::mutex> lock(fSideLock);
		fSideQuit = true;
	}
	fSideWake.notify_all();
	// The synthesizer rendered nothing meanwhile: its slices are moved on to fall where the
	// clock's do again.
	const int32 behind = (int32)((fSynthFrames - fSideStart) % kSynthSliceFrames);
	if (behind > 0 && fSynth != nullptr) {
		float scratch[kSynthSliceFrames * 2];
		fluid_synth_write_float(fSynth, behind, scratch, 0, 2, scratch, 1, 2);
	}
	for (auto& side : fSides) {
		if (side->thread != nullptr) {
			int32 code = 0;
			(void)side->thread->WaitFor(&code);
		}
		if (side->synth != nullptr)
			delete_fluid_synth(side->synth);
	}
	fSides.clear();
}


SoundFontManager::SideSynth* SoundFontManager::_SideOf(int32 channel) const
{
	if (fSides.empty() || channel < 0)
		return nullptr;
	return fSides[(size_t)channel % fSides.size()].get();
}


int32 SoundFontManager::_SideFontId(SideSynth* side, int32 fontId)
{
	for (const auto& [manager, own] : side->fonts) {
		if (manager == fontId)
			return own;
	}
	std::string path;
	if (!_ReadFontPath(fontId, &path))
		return -1;
	const int32 own = fluid_synth_sfload(side->synth, path.c_str(), 0);
	if (own == FLUID_FAILED)
		return -1;
	side->fonts.emplace_back(fontId, own);
	return own;
}


void SoundFontManager::_GiveSideChannel(SideSynth* side, int32 channel)
{
	if (side == nullptr || fSynth == nullptr)
		return;
	fluid_synth_t* synth = side->synth;
	const ChannelProgram& program = fPrograms[channel];
	const int32 font = program.fPending ? -1 : _SideFontId(side, program.fFontId);
	if (font >= 0)
		fluid_synth_program_select(synth, channel, font, program.fBank, program.fPreset);
	for (int32 controller = 0; controller < 128; controller++) {
		int32 value = 0;
		if (CarriedController(controller)
			&& fluid_synth_get_cc(fSynth, channel, controller, &value) == FLUID_OK)
			fluid_synth_cc(synth, channel, controller, value);
	}
	int32 value = 0;
	if (fluid_synth_get_pitch_wheel_sens(fSynth, channel, &value) == FLUID_OK)
		fluid_synth_pitch_wheel_sens(synth, channel, value);
	if (fluid_synth_get_pitch_bend(fSynth, channel, &value) == FLUID_OK)
		fluid_synth_pitch_bend(synth, channel, value);
	fluid_synth_channel_pressure(synth, channel, fPressures[channel]);
	// What parameter numbers set: the generators' offsets.
	for (int32 generator = 0; generator < GEN_LAST; generator++) {
		const float offset = fluid_synth_get_gen(fSynth, channel, generator);
		if (offset != fluid_synth_get_gen(synth, channel, generator))
			fluid_synth_set_gen(synth, channel, generator, offset);
	}
}


void SoundFontManager::_Collect(uint8 status, int32 channel, int32 data1, int32 data2)
{
	SideSynth* side = _SideOf(channel);
	if (side == nullptr)
		return;
	side->events.push_back(SideEvent{fCollectOffset, status, (uint8)channel, (uint8)(data1 & 127),
		(uint8)(data2 & 127)});
}


bool SoundFontManager::_RenderSideBySide(float* buffer, int32 frames)
{
	for (auto& side : fSides) {
		side->events.clear();
		side->skipped = fSkippedFrames;
		if (side->capacity < frames) {
			side->out = std::make_unique<float[]>((size_t)frames * 2);
			side->capacity = frames;
		}
	}
	fSynthFrames += fSkippedFrames;
	fSkippedFrames = 0;

	// The events of each slice, drained where the synthesizer would drain them, go to the sides;
	// the clocks move on as the synthesizer's would.
	fCollecting = true;
	for (int32 done = 0; done < frames;) {
		int32 slice = kSynthSliceFrames - (int32)(fSynthFrames % kSynthSliceFrames);
		slice = std::min(slice, frames - done);
		if (fSynthFrames % kSynthSliceFrames == 0 && !fReading.load()) {
			fCollectOffset = done;
			fQueue.Drain(this);
		}
		fSynthFrames += (uint64)slice;
		fFrames.fetch_add((uint64)slice, std::memory_order_relaxed);
		done += slice;
	}
	fCollecting = false;

	{
		std::lock_guard<std::mutex> lock(fSideLock);
		fSideFrames = frames;
		fSideBusy = (int32)fSides.size() - 1;
		fSideRound++;
	}
	fSideWake.notify_all();
	_RenderSide(fSides[0].get(), frames);
	{
		std::unique_lock<std::mutex> lock(fSideLock);
		fSideDone.wait(lock, [this] { return fSideBusy == 0; });
	}

	bool voices = false;
	memcpy(buffer, fSides[0]->out.get(), (size_t)frames * 2 * sizeof(float));
	voices = fSides[0]->voices;
	for (size_t i = 1; i < fSides.size(); i++) {
		const float* out = fSides[i]->out.get();
		for (int32 j = 0; j < frames * 2; j++)
			buffer[j] += out[j];
		voices = voices || fSides[i]->voices;
	}
	return voices;
}


void SoundFontManager::_RenderSide(SideSynth* side, int32 frames)
{
	fluid_synth_t* synth = side->synth;
	if (side->skipped > 0) {
		float scratch[kSynthSliceFrames * 2];
		fluid_synth_write_float(synth, (int)side->skipped, scratch, 0, 2, scratch, 1, 2);
	}
	float* out = side->out.get();
	size_t next = 0;
	for (int32 done = 0; done < frames;) {
		for (; next < side->events.size() && side->events[next].offset <= done; next++) {
			const SideEvent& event = side->events[next];
			switch (event.status) {
				case 0x90:
					if (event.data2 == 0)
						fluid_synth_noteoff(synth, event.channel, event.data1);
					else
						fluid_synth_noteon(synth, event.channel, event.data1, event.data2);
					break;
				case 0x80:
					fluid_synth_noteoff(synth, event.channel, event.data1);
					break;
				case 0xB0:
					if (event.data1 == 120)
						fluid_synth_all_sounds_off(synth, event.channel);
					else
						fluid_synth_cc(synth, event.channel, event.data1, event.data2);
					break;
				case 0xE0:
					fluid_synth_pitch_bend(synth, event.channel, event.data1 | (event.data2 << 7));
					break;
				case 0xD0:
					fluid_synth_channel_pressure(synth, event.channel, event.data1);
					break;
				default:
					break;
			}
		}
		const int32 until = next < side->events.size() ? side->events[next].offset : frames;
		float* at = out + (size_t)done * 2;
		fluid_synth_write_float(synth, until - done, at, 0, 2, at, 1, 2);
		done = until;
	}
	side->voices = fluid_synth_get_active_voice_count(synth) > 0;
}


int32 SoundFontManager::_SideMain(void* argument)
{
	SideSynth* side = (SideSynth*)argument;
	SoundFontManager* self = side->owner;
	for (;;) {
		int32 frames = 0;
		{
			std::unique_lock<std::mutex> lock(self->fSideLock);
			self->fSideWake.wait(lock,
				[&] { return self->fSideQuit || self->fSideRound != side->round; });
			if (self->fSideQuit)
				return 0;
			side->round = self->fSideRound;
			frames = self->fSideFrames;
		}
		self->_RenderSide(side, frames);
		std::lock_guard<std::mutex> lock(self->fSideLock);
		if (--self->fSideBusy == 0)
			self->fSideDone.notify_one();
	}
}
