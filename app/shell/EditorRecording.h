// The editor window's MIDI recording: the song's recording in passes, each pass a phrase on the
// track armed for input, and the short recordings that controls ('MREC') and structure units
// ('FRec') ask the MIDI input for.
#pragma once

#include <atomic>

#include "app/controls/MidiRecording.h"
#include "framework/PTypes.h"

class EditorWindow;
class PMessage;
class StructureUnit;

// Made with the window and deleted with it; window looper thread unless said otherwise.
class EditorRecording {
public:
	explicit EditorRecording(EditorWindow& editor);

	EditorRecording(const EditorRecording&) = delete;
	EditorRecording& operator=(const EditorRecording&) = delete;

	// The pass marks, the controls' requests and time-outs, the units' chord recorder; false
	// for a what code of another family.
	bool HandleMessage(PMessage* message);

	// #pragma mark - the song's recording

	// The record button: the devices record and the song plays from the record start.
	void Start();
	// The devices stop and the last pass is placed; from another thread it posts the stop to
	// the window's looper.
	void Stop();
	// Any thread.
	bool IsRecording() const { return fActive.load(); }
	// The transport's selection: with a range (start below end) the recording starts at its
	// start and, with loop, plays it again and again, each pass its own placement.
	void SetRange(int32 start, int32 end, bool loop);
	// Render thread (the player's start callback): marks the end of a pass; nothing else.
	void TakePass();
	// The pairs of one pass (taken over, new uint32[]) become a phrase on the record track.
	void FinishPass(uint32* pairs, int32 count);
	// The song player's start callback (recording is this object): every play start and loop
	// restart.
	static void OnPlayerStarted(int32 tick, float tempo, void* recording);

	// #pragma mark - recordings for a requester

	// The control whose recording runs, or null.
	void* Recorder() const { return fRecorderInstance; }
	// The control goes: its recording ends unheard.
	void ForgetRecorder(void* instance);
	// The chord recorder of a structure unit ('FRec'); editor is the window.
	static void OnFragmentChordRecorded(void* editor, uint32* events, int32 count, int32 startTime);

private:
	friend class EditorWindowTestAccess;

	void _TakeRecordedPasses();
	void _PlaceMarkAtRunStart(uint32 startSerial, uint32* boundary, int64* frame);
	void _RecordRequest(PMessage* message);
	void _RecordTimedOut(PMessage* message);
	void _EndRecordRequest();
	void _ToggleFragmentRecording(PMessage* message);
	void _RecordFragmentChord(uint32* events, int32 count);
	// Song lock held.
	StructureUnit* _FindChordRecordUnit();

	EditorWindow& fEditor;
	// The pass in progress, and the track it goes to (by ID: looked up again when the pass is
	// taken). Read by the player's start callback on the render thread.
	std::atomic<bool> fActive = false;
	int32 fStartTick = 0;
	int32 fTrackID = -1;
	// The recording's first pass has begun: its start mark was taken.
	bool fPassBegun = false;
	// The request of a control, and the unit waiting for its chord (by pointer and path: both
	// are checked against the open composition when the chord comes).
	void* fRecorderInstance = nullptr;
	MidiRecorderCallback fRecorderCallback = nullptr;
	int32 fRecorderSerial = 0;
	StructureUnit* fChordRecordUnit = nullptr;
	char fChordRecordPath[256];
};
