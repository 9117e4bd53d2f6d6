// Plug-in processing inside the engine's block, and the time information plug-ins ask for.
#include "VstBlockProcessor.h"

#include <string.h>

#include "playback/AudioRenderer.h"
#include "playback/AudioSource.h"
#include "playback/VstHost.h"

VstBlockProcessor::VstBlockProcessor(VstHost* host) :
	fHost(host),
	fList(nullptr),
	fPool(std::make_unique<VstEventPool>())
{
	memset(fInputs, 0, sizeof(fInputs));
	memset(fOutputs, 0, sizeof(fOutputs));
	(void)fBlockEvents.SetFixedCapacity(kVstBlockListCapacity);
}

VstBlockProcessor::~VstBlockProcessor() = default;

// Render thread.
void VstBlockProcessor::BeginBlock(const AudioBlock& block)
{
	fBlockSerial.Enter();
	fList = fHost->LiveInstances();
	for (int32 i = 0; fList != nullptr && i < fList->count; i++) {
		VstInstance* instance = fList->instances[i];
		instance->BlockList()->Clear();
		instance->BlockList()->SetStartTime(block.start);
	}
}

// Render thread.
bool VstBlockProcessor::IsSilent()
{
	fBlockSerial.Enter();
	const VstHost::LiveList* list = fHost->LiveInstances();
	bool silent = true;
	for (int32 i = 0; list != nullptr && i < list->count && silent; i++)
		silent = !list->instances[i]->IsResumed();
	fBlockSerial.Leave();
	return silent;
}

// Render thread.
void VstBlockProcessor::ProcessBlock(AudioBlock& block)
{
	for (int32 i = 0; fList != nullptr && i < fList->count; i++) {
		VstInstance* instance = fList->instances[i];
		if (instance->IsResumed())
			_RenderInstance(instance, block);
	}
	fList = nullptr;
	fBlockSerial.Leave();
}

// Render thread. A plug-in is called in pieces no longer than the block size it was prepared
// for (a plug-in may count on that), each piece with the block's events that fall in it: the
// sound file export's long blocks reach it as the device's periods do.
void VstBlockProcessor::_RenderInstance(VstInstance* instance, AudioBlock& block)
{
	float gain = instance->OutputGain();
	float peakLeft = instance->fPeakLeft.load(std::memory_order_relaxed);
	float peakRight = instance->fPeakRight.load(std::memory_order_relaxed);
	int32 pieceFrames = instance->BlockSize();
	if (pieceFrames <= 0 || pieceFrames > kVstMaxBlockFrames)
		pieceFrames = kVstMaxBlockFrames;
	EventBuffer* list = instance->BlockList();
	// Both lists hold kVstBlockListCapacity events: the copy never allocates.
	const bool split =
		block.frames > pieceFrames && list->CountEvents() > 0 && fBlockEvents.CopyEventsFrom(*list);
	int32 done = 0;
	while (done < block.frames) {
		int32 frames = block.frames - done;
		if (frames > pieceFrames)
			frames = pieceFrames;
		if (split)
			_TakePieceEvents(list, block, done, frames);
		fOutputs[0] = block.left;
		fOutputs[1] = block.right;
		memset(block.left, 0, sizeof(float) * (size_t)frames);
		memset(block.right, 0, sizeof(float) * (size_t)frames);
		instance->RenderBlock(fPool.get(), block.start + (uint64)done, fInputs, fOutputs, frames);
		list->Clear();
		// A plug-in with one output sounds on both channels.
		const float* rightOutput = instance->CountOutputs() == 1 ? block.left : block.right;
		float* mix = block.mix + 2 * done;
		for (int32 f = 0; f < frames; f++) {
			float left = block.left[f] * gain;
			float right = rightOutput[f] * gain;
			mix[2 * f] += left;
			mix[2 * f + 1] += right;
			if (left > peakLeft)
				peakLeft = left;
			if (right > peakRight)
				peakRight = right;
		}
		done += frames;
	}
	instance->fPeakLeft.store(peakLeft, std::memory_order_relaxed);
	instance->fPeakRight.store(peakRight, std::memory_order_relaxed);
}

// Render thread. The list holds the block's events of the piece [first, first + frames), and
// starts at the piece: an event before the block goes with the first piece, one after its end
// with the last.
void VstBlockProcessor::_TakePieceEvents(EventBuffer* list, const AudioBlock& block, int32 first,
	int32 frames)
{
	list->Clear();
	list->SetStartTime(block.start + (uint64)first);
	const bool last = first + frames >= block.frames;
	const int32 count = fBlockEvents.CountEvents();
	for (int32 i = 0; i < count; i++) {
		const uint64 time = fBlockEvents.EventAt(i)->fTime;
		const bool before = time < block.start + (uint64)first;
		const bool after = time >= block.start + (uint64)(first + frames);
		if ((!before || first == 0) && (!after || last))
			(void)list->AppendEventsOf(fBlockEvents, i, i + 1);
	}
}

void VstBlockProcessor::TimeInfoCallback(VstTimeInfo* info, int32 filterFlags)
{
	AudioRenderer* engine = AudioRenderer::Engine();
	info->sampleRate = engine != nullptr ? engine->SampleRate() : 48000.0;
	info->tempo = 120.0;
	info->timeSigNumerator = 4;
	info->timeSigDenominator = 4;
	info->flags = kVstTempoValid | kVstTimeSigValid;
	if (engine == nullptr)
		return;
	AudioSource* player = engine->SourceAt(0);
	AudioSourcePosition position;
	if (player == nullptr || !player->GetPosition(engine->LastBlockStart(), &position))
		return;
	info->samplePos = (double)position.songSample;
	if (position.tempo > 0.0f)
		info->tempo = position.tempo;
	if (position.beatsPerBar > 0)
		info->timeSigNumerator = position.beatsPerBar;
	if (position.playing)
		info->flags |= kVstTransportPlaying;
	if ((filterFlags & kVstPpqPosValid) != 0) {
		info->ppqPos = position.tick / 256.0;
		info->flags |= kVstPpqPosValid;
	}
}
