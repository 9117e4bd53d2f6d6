// The palette's chord preview heard through the whole road: a chord button of the List view
// clicked or held, its notes played by the SoundFont synthesizer through the audio engine on the
// test's JACK server and captured there by a second client. A click rings for three seconds; a
// hold of one and a half seconds stops at the release.
#include <cstdlib>
#include <fstream>

#include "platform/PlatJackAudio.h"
#include "playback/AsioHost.h"
#include "playback/AudioBlockProcessor.h"
#include "playback/AudioRenderer.h"
#include "playback/InstrumentOutputs.h"
#include "playback/SoundFontManager.h"
#include "support/JackCapture.h"

#include "PaletteTestSupport.h"

using namespace palettetest;

namespace {

class Notices : public PLooper {
public:
	Notices() : PLooper("palettenotices") { Run(); }
	~Notices() override { Quit(); }
};

}  // namespace

TEST_F(PaletteTest, PreviewOnJackRingsThreeSecondsAfterAClickAndStopsAtTheReleaseOfAHold)
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	if (server == nullptr || server[0] == '\0')
		GTEST_SKIP() << "MELVANTA_TEST_JACK_SERVER is not set (tools/test.sh starts a server)";
	if (!std::ifstream(kDefaultGMSoundFont).good())
		GTEST_SKIP() << "Debian's FluidR3_GM.sf2 (fluid-soundfont-gm) is not installed";
	setenv("JACK_DEFAULT_SERVER", server, 1);

	Notices notices;
	AudioRenderer engine;
	engine.InitAsio(&notices);
	ASSERT_EQ(engine.OpenDevice("JACK", server, 0, 0, 0, true), P_OK) << engine.LastError();
	const int32 rate = engine.SampleRate();
	SoundFontManager synth(0.8f, false, false, nullptr, rate);
	const int32 font = synth.LoadFont(kDefaultGMSoundFont);
	ASSERT_GE(font, 0);
	synth.SelectProgram(font, 19, 0, 0);  // church organ: it holds as long as the notes do
	SetInstrumentOutputs(&synth, &editor->fMidi);
	ASSERT_EQ(engine.AddBlockProcessor(&synth, kAudioStageSynthesizer), P_OK);
	struct Cleanup {
		AudioRenderer& engine;
		SoundFontManager& synth;
		~Cleanup()
		{
			engine.CloseDevice();
			engine.RemoveBlockProcessor(&synth);
			SetInstrumentOutputs(nullptr, nullptr);
		}
	} cleanup{engine, synth};
	editor->fChordInstrument.fKind = kInstrumentKindSoundFont;
	SetChordPreviewOutput(nullptr);  // the engine, not the recorder

	char port[32];
	engine.DriverHost()->Command(kAsioOutputChannelName, 0, (intptr_t)port);
	JackCapture capture((int64)rate * 16);
	ASSERT_TRUE(capture.Open("MelvantaPaletteCapture", server));
	ASSERT_EQ(capture.Client().Connect(port, capture.Client().InputPortName(0)), 0);
	ASSERT_TRUE(WaitUntil([&] { return capture.Frames() > rate / 2; }));

	const Chord chord = Named("Major", 0, 5);
	const Scale scale = NamedScale("Major", 0);
	Open(kPaletteShow | kPaletteTargetPhraseEditor, nullptr, &scale, &chord);
	PMessage chordOnly(kPreviewNoneWhat + kChordPreviewChord);
	chordOnly.SetCallback(ChordPalette::OnViewOptionMessage, &ChordPalette::state);
	(void)Window()->PostMessage(&chordOnly);
	Idle();
	UIButton* sus4 = ChordButton("Suspended 4th");
	ASSERT_NE(sus4, nullptr);

	// A click: released at once, the chord rings on and stops about 3 s after it began.
	const int64 clickAt = capture.Frames();
	Click(sus4);
	// Five seconds heard from the chord's first sound.
	int64 start = -1;
	EXPECT_TRUE(WaitUntil([&] {
		start = capture.FirstSoundAfter(clickAt);
		return start >= 0 && capture.Frames() >= start + 5 * rate;
	}));
	ASSERT_GE(start, 0) << "the click sounded nothing";
	const double ringing = capture.Energy(start + rate, start + (int64)(2.5 * rate));
	const double after = capture.Energy(start + (int64)(4.3 * rate), start + 5 * rate);
	EXPECT_GT(ringing, 1e-5) << "still sounding two seconds after the release";
	EXPECT_LT(after, ringing * 0.01) << "silent once the ring-on time has passed";

	// A hold: the chord sounds until the release, which stops it well before 3 s.
	UIButton* major = ChordButton("Major");
	ASSERT_NE(major, nullptr);
	const PRect f = major->Frame();
	const int32 x = (int32)((f.left + f.right) / 2), y = (int32)((f.top + f.bottom) / 2);
	const int64 holdAt = capture.Frames();
	Inject(kPlatEventMouseDown, x, y, 1);
	// Held for a second and a half, as a player holds a chord.
	std::this_thread::sleep_for(std::chrono::milliseconds(1500));
	Inject(kPlatEventMouseUp, x, y, 0);
	Idle();
	// Heard to 2.8 s from the chord's first sound.
	int64 held = -1;
	EXPECT_TRUE(WaitUntil([&] {
		held = capture.FirstSoundAfter(holdAt);
		return held >= 0 && capture.Frames() >= held + (int64)(2.8 * rate);
	}));
	ASSERT_GE(held, 0) << "the hold sounded nothing";
	const double holding = capture.Energy(held + rate / 4, held + rate);
	const double released = capture.Energy(held + (int64)(2.3 * rate), held + (int64)(2.8 * rate));
	EXPECT_GT(holding, 1e-5);
	EXPECT_LT(released, holding * 0.01) << "stopped at the release, before the ring-on time";
	EXPECT_EQ(PreviewCounter::stopTime.load(), 0) << "no timed stop pending after a hold";
}
