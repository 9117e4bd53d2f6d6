// Diagnostic views of the composition: a text listing of the rendered events, one merged stream
// of timed MIDI messages, and the plug-in instances the tracks share.
#include "Composition.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "music/Instrument.h"
#include "music/WholeFile.h"

#include "CompositionServices.h"
#include "StructureUnit.h"
#include "Track.h"

namespace {

// Counted from 1, as MidiChannel() gives it; the status bytes and the listing use that number
// minus 1.
constexpr uint8 kPercussionChannel = 10;
// Tracks merged into the byte stream at most.
constexpr int32 kMergedTracks = 16;
constexpr int32 kByteStreamSlack = 4096;
constexpr int32 kRecordSize = 8;

// Composition ticks (256 per beat) as ticks of 96 per beat.
int64 ToExportTicks(int64 ticks)
{
	// Rounds down for ticks of zero or more: 256 gives 96, 100 gives 37 (from 37.5).
	return (ticks * 96) >> 8;
}

void Append(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Append(std::string* text, const char* format, ...)
{
	// Longer pieces are cut at 255 characters; vsnprintf still ends them with a zero.
	char line[256];
	va_list arguments;
	va_start(arguments, format);
	vsnprintf(line, sizeof(line), format, arguments);
	va_end(arguments);
	text->append(line);
}

// One record is eight bytes: the delta in four, high byte first, then kind, status and two data
// bytes.
void PutRecord(uint8* out, uint32 delta, uint8 kind, uint8 status, uint8 first, uint8 second)
{
	out[0] = (uint8)(delta >> 24);
	out[1] = (uint8)(delta >> 16);
	out[2] = (uint8)(delta >> 8);
	out[3] = (uint8)delta;
	out[4] = kind;
	out[5] = status;
	out[6] = first;
	out[7] = second;
}

}  // namespace

status_t Composition::DumpEventsAsText(const char* path)
{
	if (path == nullptr)
		return P_ERROR;
	// Renders into the current buffers like no other render does: keep the others out.
	PAutoLocker renderLocker(&fRenderLock);
	// Brings the tree up to date before the root's length is read from it.
	UpdateStructure();
	std::string text;
	int32 length = RootUnit()->fLength;
	for (int32 i = 0; i < fTracks.CountItems(); i++) {
		Track* track = TrackAt(i);
		EventBuffer* buffer = track->CurrentEventBuffer();
		track->Render(0, kSongEndTick, buffer, false);
		int32 channel = track->MidiChannel() - 1;
		Append(&text, "Track %d: midi_channel=%d  length=%d (%d beats)\n", (int)i, (int)channel,
			(int)length, (int)(length / 256));
		if (track->MidiChannel() != kPercussionChannel)
			Append(&text, "%d: PRGCHG  ch%d  data[0]=%u\n", 0, (int)channel,
				(unsigned)track->GetInstrument()->fProgram);
		// Times restart with each track. A line shows the distance from that track's previous
		// event, so events at 256 and 384 print 96 and 48.
		int32 previous = 0;
		for (int32 e = 0; e < buffer->CountEvents(); e++) {
			const TrackEvent* event = buffer->EventAt(e);
			Append(&text, "%ld: %s  ch%d  data[0]=%u  data[1]=%u\n",
				(long)ToExportTicks((int64)event->fTick - previous),
				event->fKind == kTrackEventNoteOn ? "note on" : "note off", (int)channel,
				(unsigned)event->fKey, (unsigned)event->fValue);
			previous = event->fTick;
		}
	}
	return SaveWholeFile(path, text.data(), (int32)text.size()) >= 0 ? P_OK : P_ERROR;
}

// Program records come first, then the events of the tracks merged by time. RenderAll takes the
// render lock again while this method holds it, so the lock has to nest on one thread.
status_t Composition::RenderToMidiByteStream(uint8** buffer, int32* length)
{
	// The buffers just rendered stay current until they have been read.
	PAutoLocker renderLocker(&fRenderLock);
	(void)RenderAll(0, kSongEndTick, 0, false);
	int32 events = 0;
	for (int32 i = 0; i < fTracks.CountItems(); i++)
		events += TrackAt(i)->CurrentEventBuffer()->CountEvents();
	// An upper bound, since muted tracks and those past the merge limit are counted too: 2 tracks
	// with 10 events ask for 12 * 8 + 4096 = 4192 bytes.
	int32 needed = (fTracks.CountItems() + events) * kRecordSize + kByteStreamSlack;
	// A buffer that is large enough is reused; otherwise the old one is freed, which ends the life
	// of a pointer handed out earlier.
	if (!fByteStream || fByteStreamSize < needed) {
		fByteStream.reset(new (std::nothrow) uint8[needed]);
		fByteStreamSize = fByteStream ? needed : 0;
	}
	int32 written = 0;
	if (fByteStream) {
		uint8* out = fByteStream.get();
		for (int32 i = 0; i < fTracks.CountItems(); i++) {
			Track* track = TrackAt(i);
			uint8 channel = (uint8)((track->MidiChannel() - 1) & 0x0F);
			uint8 program = track->MidiChannel() == kPercussionChannel
				? 0
				: (uint8)track->GetInstrument()->fProgram;
			// Kind 2 marks a program record, kind 3 below an event. Every track gets one, even if
			// it is muted or not merged.
			PutRecord(out + written, 0, 2, (uint8)(0xC0 | channel), program, 0);
			written += kRecordSize;
		}

		Track* merged[kMergedTracks];
		int32 positions[kMergedTracks];
		int32 count = 0;
		// Muted tracks are skipped before counting, so they use up none of the merge places.
		for (int32 i = 0; i < fTracks.CountItems() && count < kMergedTracks; i++) {
			if (TrackAt(i)->IsMuted())
				continue;
			merged[count] = TrackAt(i);
			positions[count] = 0;
			count++;
		}
		int32 previous = 0;
		// Each pass writes the earliest pending event, which needs every buffer sorted by tick.
		// The strict comparison lets the lower track win a tie and leaves out events at
		// kSongEndTick or later. Ticks 0, 256 and 0, 128 come out as 0, 0, 128, 256, with deltas
		// 0, 0, 48, 48.
		for (;;) {
			int32 best = -1;
			int32 bestTick = kSongEndTick;
			for (int32 t = 0; t < count; t++) {
				const TrackEvent* event = merged[t]->CurrentEventBuffer()->EventAt(positions[t]);
				if (event != nullptr && event->fTick < bestTick) {
					best = t;
					bestTick = event->fTick;
				}
			}
			if (best < 0 || written + kRecordSize > fByteStreamSize)
				break;
			const TrackEvent* event = merged[best]->CurrentEventBuffer()->EventAt(positions[best]);
			positions[best]++;
			// Any other kind serves as the status byte itself, with the channel merged into its
			// low four bits.
			uint8 status = event->fKind == kTrackEventNoteOn ? 0x90
				: event->fKind == kTrackEventNoteOff         ? 0x80
															 : event->fKind;
			uint8 channel = (uint8)((merged[best]->MidiChannel() - 1) & 0x0F);
			PutRecord(out + written, (uint32)ToExportTicks((int64)event->fTick - previous), 3,
				(uint8)(status | channel), (uint8)event->fKey, (uint8)event->fValue);
			written += kRecordSize;
			previous = event->fTick;
		}
	}
	// If the allocation failed, the caller gets a null buffer and length 0, still with P_OK.
	if (buffer != nullptr)
		*buffer = fByteStream.get();
	if (length != nullptr)
		*length = written;
	return P_OK;
}

void Composition::DescribeSharedInstances(PList* list)
{
	if (list == nullptr)
		return;
	list->MakeEmpty();
	CompositionPluginHost* host = GetCompositionPluginHost();
	for (int32 i = 0; i < fTracks.CountItems(); i++) {
		Track* track = TrackAt(i);
		const Instrument* record = track->GetInstrument();
		VstInstance* instance = record->GetVstInstance();
		if (record->fKind != kInstrumentKindVST || instance == nullptr)
			continue;
		SharedInstanceInfo* info = nullptr;
		for (int32 k = 0; k < list->CountItems(); k++) {
			SharedInstanceInfo* entry = static_cast<SharedInstanceInfo*>(list->ItemAt(k));
			if (entry->fInstance == instance) {
				info = entry;
				break;
			}
		}
		const char* trackName = track->DisplayName();
		if (info != nullptr) {
			// The text names at most three tracks, while fCount goes on: five sharing tracks give
			// three names and a count of 5.
			if (info->fCount < 3) {
				size_t used = strlen(info->fText);
				snprintf(info->fText + used, sizeof(info->fText) - used, ", '%s'", trackName);
			}
			info->fCount++;
			continue;
		}
		info = new SharedInstanceInfo;
		const char* fileName = host != nullptr ? host->InstanceFileName(instance) : nullptr;
		// Without a host, or when it knows no name, the instrument's own file name stands in.
		if (fileName == nullptr)
			fileName = record->fFileName;
		snprintf(info->fFileName, sizeof(info->fFileName), "%s", fileName);
		snprintf(info->fText, sizeof(info->fText), "%s (existing instance used in '%s'",
			info->fFileName, trackName);
		info->fInstance = instance;
		info->fCount = 1;
		list->AddItem(info);
	}
}
