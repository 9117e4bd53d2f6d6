// The chord preview player and the "PreviewCounter" thread.
#include "ChordPreview.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "framework/PSystem.h"
#include "framework/PThread.h"
#include "music/Chord.h"
#include "music/Instrument.h"
#include "playback/AudioRenderer.h"

#include "ChordPaletteSettings.h"

namespace {

// Above this a chord note sounds an octave lower when the fold flag is set.
constexpr int32 kFoldAbove = 67;
// Runs the thread that polls for due stops; Start passes it when it creates the thread.
constexpr int32 kPreviewCounterPriority = 7;

void EngineNoteOn(Instrument* instrument, int32 channel, int32 key, int32 velocity)
{
	// The engine is looked up again on each call, so a preview made while there is none is silent
	// and nothing else fails.
	if (AudioRenderer* engine = AudioRenderer::Engine())
		engine->StartPreviewNote(instrument, channel, key, velocity, 0xFFFFFFFF);
}

void EngineSilence(Instrument* instrument, int32 channel)
{
	if (AudioRenderer* engine = AudioRenderer::Engine())
		engine->StopPreviewNotes(instrument, channel);
}

const ChordPreviewOutput kEngineOutput = {EngineNoteOn, EngineSilence};
// Atomic because the counter thread may be stopping a preview while another thread swaps the
// output. PlayChordPreview and StopChordPreview load it once and use that pointer to their end, so
// an installed struct has to outlive a call already under way.
std::atomic<const ChordPreviewOutput*> sOutput{&kEngineOutput};

struct Target {
	Instrument* instrument;
	int32 channel;
};

// Channels 1 to 16 pass unchanged; other values, such as 0 or 17, become 1.
int32 ChannelOf(const Instrument* instrument)
{
	const uint8 channel = instrument->Channel();
	return channel >= 1 && channel <= 16 ? channel : 1;
}

// Calls each with the instrument and channel of every unmuted, armed track of the open
// composition, under the song lock.
template <typename Each>
void ForEachActiveTrack(Each each)
{
	EditorServices* editor = Editor();
	if (editor == nullptr)
		return;
	// The guard lives until the function returns, so the callback runs with the lock held and the
	// tracks cannot change under it. A callback must not wait for a thread that needs this lock.
	SongRead read;
	Composition* composition = read.Song();
	for (int32 i = 0; composition != nullptr && i < composition->CountTracks(); i++) {
		Track* track = composition->TrackAt(i);
		if (track == nullptr || track->IsMuted() || !track->IsInputArmed())
			continue;
		each(Target{track->GetInstrumentRecord(), track->MidiChannel()});
	}
}

Instrument* PreviewInstrument(int32 which)
{
	EditorServices* editor = Editor();
	return editor != nullptr ? editor->PreviewInstrument(which) : nullptr;
}

// Silences the target first, so the notes of the previous chord do not mix with the new one. The
// chord is not const because asking for a pitch may resolve a scale degree in it; callers pass a
// copy.
void SoundChord(const ChordPreviewOutput* output, Target target, Chord* chord, const Scale* scale,
	bool fold)
{
	output->silence(target.instrument, target.channel);
	const int32 count = chord->GetNoteCount();
	for (int32 i = 0; i < count; i++) {
		int32 pitch = chord->GetPitch(i, scale);
		// Drops the note by one octave, once: 72 becomes 60 and 67 stays, while 84 becomes 72 and
		// is still above the limit.
		if (fold && pitch > kFoldAbove)
			pitch -= 12;
		output->noteOn(target.instrument, target.channel, pitch, kChordPreviewVelocity);
	}
}

// The thread and its reference count.
std::mutex sCounterLock;
std::condition_variable sCounterWake;
// The count, the quit flag and the thread pointer are touched only under sCounterLock. The atomics
// of PreviewCounter are used outside that lock.
int32 sRefCount = 0;
bool sQuit = false;
std::unique_ptr<PThread> sThread;

}  // namespace

std::atomic<int64> PreviewCounter::startTime{0};
std::atomic<int64> PreviewCounter::stopTime{0};
std::atomic<int32> PreviewCounter::stopMode{0};

void SetChordPreviewOutput(const ChordPreviewOutput* output)
{
	sOutput.store(output != nullptr ? output : &kEngineOutput);
}

// The result lies between the lowest note and eleven keys above it. With a lowest note of 40
// (class 4), pitch 67 has class 7 and gives 36 + 7 = 43; pitch 60 has class 0, which gives 36,
// below the limit, so 12 is added for 48.
int32 PlaceBassPitch(int32 pitch)
{
	const int32 lowest = PaletteSettings().bassLowestNote.load();
	const int32 lowestClass = lowest % 12;
	// The remainder of a negative number is negative in C++, so -1 % 12 is -1; adding 12 and
	// reducing again gives class 11.
	const int32 bassClass = ((pitch % 12) + 12) % 12;
	int32 key = lowest - lowestClass + bassClass;
	if (bassClass < lowestClass)
		key += 12;
	return key;
}

void PlayChordPreview(int32 modeWord, const Chord* chord, const Scale* scale)
{
	const bool fold = (modeWord & ChordPreviewFoldHigh) != 0;
	const int32 mode = modeWord & ~ChordPreviewFoldHigh;
	if (mode == kChordPreviewNone || chord == nullptr)
		return;
	PreviewCounter::startTime.store(SystemTimeMicroseconds());
	// Cancels a stop still pending from an earlier preview, which would otherwise cut this chord
	// off before its time.
	PreviewCounter::stopTime.store(0);
	const ChordPreviewOutput* output = sOutput.load();
	// Pitches are computed on a copy: computing resolves a scale degree in the chord itself.
	Chord copy(*chord);
	if (mode == kChordPreviewChord || mode == kChordPreviewChordAndBass) {
		if (Instrument* instrument = PreviewInstrument(kPreviewInstrumentChord))
			SoundChord(output, Target{instrument, ChannelOf(instrument)}, &copy, scale, fold);
		if (mode == kChordPreviewChord)
			return;
		Instrument* bass = PreviewInstrument(kPreviewInstrumentBass);
		if (bass == nullptr)
			return;
		const int32 channel = ChannelOf(bass);
		output->silence(bass, channel);
		output->noteOn(bass, channel, PlaceBassPitch(copy.GetBassPitch(scale)),
			kBassPreviewVelocity);
		return;
	}
	// Mode 3 and anything above it end here. The tracks are served one after another, so they can
	// share the one copy.
	ForEachActiveTrack([&](Target target) { SoundChord(output, target, &copy, scale, fold); });
}

void StopChordPreview(int32 modeWord)
{
	// The fold flag changes only pitches, and silencing works on a whole instrument and channel,
	// so neither the flag nor the chord is needed to stop.
	const int32 mode = modeWord & ~ChordPreviewFoldHigh;
	if (mode == kChordPreviewNone)
		return;
	const ChordPreviewOutput* output = sOutput.load();
	if (mode == kChordPreviewChord || mode == kChordPreviewChordAndBass) {
		if (Instrument* instrument = PreviewInstrument(kPreviewInstrumentChord))
			output->silence(instrument, ChannelOf(instrument));
		if (mode == kChordPreviewChord)
			return;
		if (Instrument* bass = PreviewInstrument(kPreviewInstrumentBass))
			output->silence(bass, ChannelOf(bass));
		return;
	}
	ForEachActiveTrack([&](Target target) { output->silence(target.instrument, target.channel); });
}

void PreviewCounter::Start()
{
	std::lock_guard<std::mutex> hold(sCounterLock);
	if (sRefCount++ > 0)
		return;
	sQuit = false;
	// Clears a stop left from an earlier run before the new thread can poll it. The thread's first
	// act is to take sCounterLock, so it waits until this method returns.
	stopTime.store(0);
	stopMode.store(0);
	sThread =
		std::make_unique<PThread>("PreviewCounter", _ThreadMain, kPreviewCounterPriority, nullptr);
	(void)sThread->Resume();
}

void PreviewCounter::Stop()
{
	std::unique_ptr<PThread> ending;
	{
		std::lock_guard<std::mutex> hold(sCounterLock);
		if (sRefCount > 1) {
			sRefCount--;
			return;
		}
		sRefCount = 0;
		sQuit = true;
		// The pointer is moved out under the lock but waited for outside it: the thread needs the
		// lock to see sQuit, so waiting while holding it would deadlock. A Stop without a running
		// thread finds a null pointer and returns. The counter thread must not call this itself,
		// as it would wait for its own end.
		ending = std::move(sThread);
	}
	sCounterWake.notify_all();
	if (ending != nullptr) {
		int32 code = 0;
		(void)ending->WaitFor(&code);
	}
}

bool PreviewCounter::IsRunning()
{
	std::lock_guard<std::mutex> hold(sCounterLock);
	return sThread != nullptr;
}

// Both times count from the start of the sound. With a start of 1000000, a release at 1200000 arms
// the stop for 4000000, while one at 1500000 is past the 1300000 limit and stops at once. A
// release exactly on the limit still rings on.
void PreviewCounter::Release(int32 mode, int64 now)
{
	const int64 start = startTime.load();
	if (now > start + kPreviewReleaseThreshold) {
		if (mode >= kChordPreviewChord)
			StopChordPreview(mode);
		return;
	}
	// The mode first: the thread reads it once it sees the time.
	stopMode.store(mode);
	stopTime.store(start + kPreviewRingOnTime);
}

void PreviewCounter::ArmStop(int32 mode)
{
	stopMode.store(mode);
	stopTime.store(startTime.load() + kPreviewRingOnTime);
}

bool PreviewCounter::Poll(int64 now)
{
	const int64 due = stopTime.load();
	if (due <= 0 || now <= due)
		return false;
	// Read before the time is claimed. If another time is stored in between, the exchange below
	// fails and this mode is thrown away.
	const int32 mode = stopMode.load();
	// A new preview meanwhile cleared the time or armed another: only the stop seen is taken.
	int64 expected = due;
	if (!stopTime.compare_exchange_strong(expected, 0))
		return false;
	StopChordPreview(mode);
	return true;
}

int32 PreviewCounter::_ThreadMain(void*)
{
	std::unique_lock<std::mutex> hold(sCounterLock);
	while (!sQuit) {
		// Waiting gives up the lock, so Start and Stop can proceed meanwhile. An early or spurious
		// wake does no harm, since Poll compares the time itself.
		sCounterWake.wait_for(hold, std::chrono::microseconds(kPreviewPollPeriod));
		if (sQuit)
			break;
		// Poll may take the song lock and call the output, so the counter lock is released around
		// it; otherwise Start, Stop and IsRunning would be blocked for that long.
		hold.unlock();
		(void)Poll(SystemTimeMicroseconds());
		hold.lock();
	}
	return 0;
}
