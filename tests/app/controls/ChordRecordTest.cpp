// Chord entry from MIDI input: the keys held at the last key press become the chord controller's
// chord, recognised or added to the chord database; a recording asked for with the record button
// and played into a real JACK MIDI port; a controller deleted while it records is not called.
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/StubEditorServices.h"
#include "app/controls/UIChordController.h"
#include "app/edits/EditorServices.h"
#include "framework/PLooper.h"
#include "platform/PlatJackMidi.h"
#include "playback/MidiDevices.h"
#include "ui/controls/UIButton.h"

#include "AppControlsTestSupport.h"

using namespace apptest;

namespace {

constexpr uint32 kChange = FourCC('f', 'r', 'C', 'h');

uint32 NoteOn(int32 key, int32 velocity = 100)
{
	return 0x90 | (uint32)key << 8 | (uint32)velocity << 16;
}

uint32 NoteOff(int32 key)
{
	return 0x80 | (uint32)key << 8 | 64u << 16;
}

// What the editor window does with 'MREC', on the window's looper: records MIDI input for the
// instance that asked, and calls it back when the recording ends, unless it was forgotten.
class TestRecorder : public StubEditorServices {
public:
	TestRecorder(UIWindow* window, MidiDevices* devices) : fWindow(window), fDevices(devices)
	{
		PMessage install(FourCC('i', 'n', 's', 't'));
		install.SetCallback(
			[](void* cookie, PMessage*) {
				TestRecorder* self = (TestRecorder*)cookie;
				(void)self->fWindow->AddHandler(kMidiRecordRequestWhat, Request, self);
				(void)self->fWindow->AddHandler(kMidiRecordTimeoutWhat, TimedOut, self);
				return true;
			},
			this);
		PMessage reply;
		(void)window->PostMessage(&install, nullptr, &reply);
		SetEditorServices(this);
	}
	~TestRecorder() override { SetEditorServices(nullptr); }

	PLocker* SongLock() override { return nullptr; }
	Composition* CurrentComposition() override { return nullptr; }
	bool AddHistory(const char*) override { return true; }
	void ShowErrorPopup(const char*) override {}
	void ShowStatusPopup(const char*) override {}
	void ForgetMidiRecorder(void* instance) override
	{
		if (instance == fInstance) {
			fInstance = nullptr;
			fCallback = nullptr;
		}
	}

	bool IsRecording() const override { return fRecording.load(); }

private:
	static bool Request(void* cookie, PMessage* message)
	{
		TestRecorder* self = (TestRecorder*)cookie;
		if (self->fRecording.load()) {
			self->_End();
			return true;
		}
		if (message->GetInt32("state") == 0) {
			self->fInstance = nullptr;
			self->fCallback = nullptr;
			return true;
		}
		self->fInstance = message->GetPointer("recorder_instance");
		self->fCallback =
			reinterpret_cast<MidiRecorderCallback>(message->GetPointer("recorder_callback"));
		self->fDevices->StartRecording(self->fWindow, message->GetInt32("auto_start") != 0,
			message->GetInt32("stop_seconds"), message->GetInt32("timeout_seconds"));
		self->fRecording.store(true);
		return true;
	}
	// As the editor window does: the devices post a time-out every 200 ms until it is handled,
	// so one of the recording before may come after the next has started; it ends nothing.
	static bool TimedOut(void* cookie, PMessage* message)
	{
		TestRecorder* self = (TestRecorder*)cookie;
		if (self->fRecording.load()
			&& message->GetInt32("recording") == self->fDevices->RecordingSerial())
			self->_End();
		return true;
	}
	void _End()
	{
		fDevices->EndRecording();
		int32 count = 0;
		uint32* pairs = nullptr;
		fDevices->TakeRecording(&count, &pairs);
		fRecording.store(false);
		void* instance = fInstance;
		MidiRecorderCallback callback = fCallback;
		fInstance = nullptr;
		fCallback = nullptr;
		if (instance != nullptr && callback != nullptr)
			callback(instance, pairs, count, 0);
		else
			delete[] pairs;
	}

	UIWindow* fWindow;
	MidiDevices* fDevices;
	void* fInstance = nullptr;
	MidiRecorderCallback fCallback = nullptr;
	std::atomic<bool> fRecording{false};
};

class ChordRecordTest : public ControlWindowTest {
protected:
	UIChordController* Build()
	{
		UIChordController* controller = new UIChordController(PRect(10, 10, 400, 200), "frchord",
			0x1, "Chord:", kChange, FourCC('p', 'r', 'C', 'h'));
		window->RootElement()->AddChild(controller);
		LayOut(controller);
		return controller;
	}
	struct Delivery {
		UIChordController* controller;
		const std::vector<uint32>* messages;
	};
	// Hands the recorded events to the controller on the window's looper, as the recorder does;
	// with wait, returns once the window is idle again, else at once (delivery lives until then).
	void Deliver(UIChordController* controller, const std::vector<uint32>& messages)
	{
		Delivery delivery{controller, &messages};
		Post(&delivery, true);
	}
	void Post(Delivery* delivery, bool wait)
	{
		PMessage message(FourCC('d', 'l', 'v', 'r'));
		message.SetCallback(
			[](void* cookie, PMessage*) {
				Delivery* d = (Delivery*)cookie;
				const size_t count = d->messages->size();
				uint32* events = new uint32[2 * count + 1];
				for (size_t i = 0; i < count; i++) {
					events[2 * i] = (uint32)(i * 10);
					events[2 * i + 1] = (*d->messages)[i];
				}
				UIChordController::OnChordRecorded(d->controller, events, (int32)count, 0);
				return true;
			},
			delivery);
		if (!wait) {
			ASSERT_EQ(window->PostMessage(&message), P_OK);
			return;
		}
		PMessage reply;
		ASSERT_EQ(window->PostMessage(&message, nullptr, &reply), P_OK);
		window.Idle();
	}
};

}  // namespace

TEST_F(ChordRecordTest, TheKeysHeldAtTheLastPressBecomeTheChord)
{
	UIChordController* controller = Build();
	PostedMessages changes(window.Get(), kChange);
	struct Case {
		const char* what;
		std::vector<uint32> events;
		std::vector<int16> intervals;  // empty: nothing taken
		int32 root;
	};
	const Case cases[] = {
		{"a triad held, then let go",
			{NoteOn(60), NoteOn(64), NoteOn(67), NoteOff(60), NoteOff(64), NoteOff(67)}, {0, 4, 7},
			0},
		{"a key let go before the last press",
			{NoteOn(60), NoteOn(64), NoteOff(64), NoteOn(67), NoteOff(60), NoteOff(67)}, {0, 7}, 0},
		{"a press of velocity 0", {NoteOn(62), NoteOn(65, 0), NoteOn(69)}, {0, 3, 7}, 2},
		{"one key", {NoteOn(60), NoteOff(60)}, {}, 0},
		{"one key after a chord", {NoteOn(60), NoteOn(64), NoteOff(60), NoteOff(64), NoteOn(69)},
			{}, 0},
		{"nothing", {}, {}, 0},
	};
	int32 taken = 0;
	for (const Case& test : cases) {
		Click(Centre(controller->RecordButton()));
		ASSERT_EQ(controller->RecordButton()->Value(), 1) << test.what;
		const ::Chord before = controller->Chord() != nullptr ? *controller->Chord() : ::Chord();
		Deliver(controller, test.events);
		if (test.intervals.empty()) {
			// Nothing taken: the chord stays, the button stays on, nobody is told.
			EXPECT_EQ(controller->RecordButton()->Value(), 1) << test.what;
			EXPECT_TRUE(controller->Chord() == nullptr || controller->Chord()->IsIdentical(before))
				<< test.what;
			EXPECT_EQ(changes.Count(), taken) << test.what;
			Click(Centre(controller->RecordButton()));
			continue;
		}
		ASSERT_NE(controller->Chord(), nullptr) << test.what;
		const ::Chord& chord = *controller->Chord();
		EXPECT_EQ(std::vector<int16>(chord.Intervals(), chord.Intervals() + chord.GetNoteCount()),
			test.intervals)
			<< test.what;
		EXPECT_EQ(chord.GetRoot(), test.root) << test.what;
		EXPECT_EQ(chord.GetOctave(), 5) << test.what;
		EXPECT_EQ(controller->RecordButton()->Value(), 0) << test.what;
		ASSERT_TRUE(WaitUntil([&] { return changes.Count() == taken + 1; })) << test.what;
		EXPECT_EQ(changes.At(taken++)->GetPointer("chordcontroller"), controller);
	}
}

TEST_F(ChordRecordTest, AChordTheDatabaseDoesNotKnowIsAddedAndShownInTheBrowser)
{
	UIChordController* controller = Build();
	PostedMessages shown(window.Get(), kShowChordInBrowserWhat);
	const int32 records = gChordDB->CountRecords();
	Deliver(controller, {NoteOn(60), NoteOn(61), NoteOn(62)});
	ASSERT_EQ(gChordDB->CountRecords(), records + 1);
	DBRecord* added = gChordDB->RecordAt(records);
	EXPECT_STREQ(added->fName, "New Chord");
	EXPECT_STREQ(added->fGroupPath, "User Defined");
	ASSERT_TRUE(WaitUntil([&] { return shown.Count() == 1; }));
	EXPECT_STREQ(shown.At(0)->GetString("scrollto"), "New Chord");
	EXPECT_STREQ(controller->Chord()->GetName(), "New Chord");
	// The same keys again are known now.
	Deliver(controller, {NoteOn(48), NoteOn(49), NoteOn(50)});
	EXPECT_EQ(gChordDB->CountRecords(), records + 1);
	EXPECT_EQ(shown.Count(), 1);
	EXPECT_EQ(controller->Chord()->GetRoot(), 0);
}

// The recorder calls back on the window's looper: the controller changes under the window's
// hierarchy lock, never while another thread holds it (the window thread paints under it).
TEST_F(ChordRecordTest, ARecordedChordIsTakenUnderTheWindowsHierarchyLock)
{
	UIChordController* controller = Build();
	Click(Centre(controller->RecordButton()));
	ASSERT_EQ(controller->RecordButton()->Value(), 1);
	const std::vector<uint32> events = {NoteOn(62), NoteOn(65), NoteOn(69)};
	Delivery delivery{controller, &events};
	ASSERT_TRUE(window->LockHierarchy());
	Post(&delivery, false);
	// Watched for a while: nothing may change while the hierarchy is held.
	usleep(300000);
	EXPECT_TRUE(controller->Chord() == nullptr || controller->Chord()->GetRoot() != 2)
		<< "the chord changed while the hierarchy was held";
	EXPECT_EQ(controller->RecordButton()->Value(), 1);
	window->UnlockHierarchy();
	window.Idle();
	EXPECT_EQ(controller->RecordButton()->Value(), 0);
	ASSERT_NE(controller->Chord(), nullptr);
	EXPECT_EQ(controller->Chord()->GetRoot(), 2);
}

TEST_F(ChordRecordTest, AControllerDeletedWhileItRecordsIsNotCalledBack)
{
	MidiDevices devices(false);
	TestRecorder recorder(window.Get(), &devices);
	UIChordController* controller = Build();
	Click(Centre(controller->RecordButton()));
	ASSERT_TRUE(WaitUntil([&] { return recorder.IsRecording(); }));
	DeleteOnLooper(window.Get(), controller);
	// Keys played after the deletion end the recording after a second of silence.
	for (uint32 message :
		{NoteOn(60), NoteOn(64), NoteOn(67), NoteOff(60), NoteOff(64), NoteOff(67)})
		devices.HandleInput(message, -1);
	EXPECT_TRUE(WaitUntil([&] { return !recorder.IsRecording(); }, 5000));
	window.Idle();
	devices.Close();
}

namespace {

int32 IndexOfPort(PlatMidiBackend* backend, const std::string& name, bool outputs)
{
	char text[kPlatMidiNameSize];
	const int32 count = outputs ? backend->CountOutputs() : backend->CountInputs();
	for (int32 i = 0; i < count; i++) {
		const bool named = outputs ? backend->OutputName(i, text, sizeof(text))
								   : backend->InputName(i, text, sizeof(text));
		if (named && name == text)
			return i;
	}
	return -1;
}

}  // namespace

TEST_F(ChordRecordTest, AChordPlayedIntoAJackMidiPortIsRecognisedOrAdded)
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	if (server == nullptr || server[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_JACK_SERVER is not set (start tools/test-services.sh)";
	const std::string pid = std::to_string(getpid());
	PlatJackMidi* ours = new PlatJackMidi(("melvanta-chords-" + pid).c_str(), server);
	ASSERT_TRUE(ours->IsConnected());
	PlatJackMidi keyboard(("melvanta-keys-" + pid).c_str(), server);
	ASSERT_TRUE(keyboard.IsConnected());
	MidiDevices devices(true);
	devices.AddBackend(ours);
	ASSERT_EQ(devices.SelectInByName(keyboard.OutputPortName().c_str()), P_OK);
	std::unique_ptr<PlatMidiOutput> keys(
		keyboard.OpenOutput(IndexOfPort(&keyboard, ours->InputPortName(), true)));
	ASSERT_NE(keys, nullptr);

	TestRecorder recorder(window.Get(), &devices);
	UIChordController* controller = Build();
	PostedMessages changes(window.Get(), kChange);
	PostedMessages shown(window.Get(), kShowChordInBrowserWhat);
	const auto play = [&](std::initializer_list<int32> notes) {
		Click(Centre(controller->RecordButton()));
		ASSERT_TRUE(WaitUntil([&] { return recorder.IsRecording(); }));
		// Played as a hand plays a chord: the keys a little apart, held a moment.
		for (int32 note : notes) {
			ASSERT_TRUE(keys->Send(NoteOn(note)));
			std::this_thread::sleep_for(std::chrono::milliseconds(40));
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
		for (int32 note : notes)
			ASSERT_TRUE(keys->Send(NoteOff(note)));
		// The recording ends a second after the last key went up.
		ASSERT_TRUE(WaitUntil([&] { return !recorder.IsRecording(); }, 6000));
		window.Idle();
	};

	// E minor, played in the octave below middle C, is the stored chord in octave 5.
	play({52, 55, 59});
	ASSERT_TRUE(WaitUntil([&] { return changes.Count() == 1; }));
	ASSERT_NE(controller->Chord(), nullptr);
	EXPECT_STREQ(controller->Chord()->GetName(), "Minor");
	EXPECT_EQ(controller->Chord()->GetRoot(), 4);
	EXPECT_EQ(controller->Chord()->GetOctave(), 5);
	EXPECT_EQ(controller->RecordButton()->Value(), 0);
	EXPECT_EQ(shown.Count(), 0);

	// A cluster the database does not know becomes "New Chord" and is shown in the browser.
	play({60, 61, 63});
	ASSERT_TRUE(WaitUntil([&] { return changes.Count() == 2 && shown.Count() == 1; }));
	EXPECT_STREQ(controller->Chord()->GetName(), "New Chord");
	EXPECT_STREQ(shown.At(0)->GetString("scrollto"), "New Chord");
	EXPECT_NE(gChordDB->FindRecordByName("New Chord"), nullptr);
	devices.Close();
}
