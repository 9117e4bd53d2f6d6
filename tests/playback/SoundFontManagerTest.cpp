// The SoundFont manager: use counts and presets on Debian's GM font, the rendering slices and
// queue timing (a live note in the engine's next block), sample-rate changes, the keyword table
// and byte-exact instrument files, presets read as they are chosen (held back at a start, and
// while the synthesizer plays), and synthesizers side by side against one.
#include "playback/SoundFontManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PList.h"
#include "framework/PMessage.h"
#include "framework/TempFolder.h"
#include "music/Instrument.h"
#include "playback/ClockedDevice.h"
#include "playback/InstrumentOutputs.h"
#include "playback/MidiDevices.h"
#include "playback/PlaybackSetup.h"
#include "playback/SoundFontImage.h"

#include "EngineTestSupport.h"

namespace {

bool HaveGMFont()
{
	std::ifstream file(kDefaultGMSoundFont);
	return file.good();
}

#define REQUIRE_GM_FONT() \
	if (!HaveGMFont()) \
	GTEST_SKIP() << "Debian's FluidR3_GM.sf2 (fluid-soundfont-gm) is not installed"

std::string ReadFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// A font of presets over one short tone, written into the folder.
std::string WriteFixtureFont(const TempFolder& folder, const std::string& leaf,
	const std::vector<SoundFontPresetEntry>& presets)
{
	std::vector<int16> tone(4800);
	for (size_t i = 0; i < tone.size(); i++)
		tone[i] = (int16)(20000.0 * std::sin(2.0 * M_PI * 440.0 * (double)i / 48000.0));
	std::vector<uint8> image;
	EXPECT_TRUE(BuildSoundFontImage("Fixture", presets.data(), (int32)presets.size(), tone.data(),
		(int32)tone.size(), 48000, &image));
	std::string path = folder / leaf;
	std::ofstream(path, std::ios::binary)
		.write((const char*)image.data(), (std::streamsize)image.size());
	return path;
}

// A font of one tone preset (bank 0) loaded into the manager and selected on the channel with
// the bank given; its ID.
int32 LoadToneFont(SoundFontManager* manager, const TempFolder& folder, int32 preset, int32 bank,
	int32 channel)
{
	std::string path = WriteFixtureFont(folder, "tone.sf2", {{"Tone", preset, 0}});
	int32 font = manager->LoadFont(path.c_str());
	if (font >= 0)
		manager->SelectProgram(font, preset, bank, channel);
	return font;
}

// The first frame (of the left channel) whose level passes the threshold, or -1.
int64 FirstLoudFrame(const std::vector<float>& stereo, float threshold = 1e-4f)
{
	for (size_t i = 0; i < stereo.size() / 2; i++) {
		if (std::fabs(stereo[i * 2]) > threshold)
			return (int64)i;
	}
	return -1;
}

}  // namespace


TEST(SoundFontManagerTest, SharesLoadedFontsByUseCount)
{
	REQUIRE_GM_FONT();
	SoundFontManager manager(0.5f, false, false, nullptr, 48000);
	ASSERT_TRUE(manager.HasSynthesizer());
	int32 first = manager.LoadFont(kDefaultGMSoundFont);
	ASSERT_GE(first, 0);
	EXPECT_EQ(manager.LoadFont(kDefaultGMSoundFont), first);
	EXPECT_EQ(manager.UseCount(first), 2);
	manager.UnloadFont(first);
	EXPECT_EQ(manager.UseCount(first), 1);
	char name[64];
	manager.FontName(first, name, sizeof(name));
	EXPECT_STREQ(name, "FluidR3_GM.sf2");
	manager.UnloadFont(first);
	EXPECT_EQ(manager.UseCount(first), 0);
	manager.FontName(first, name, sizeof(name));
	EXPECT_STREQ(name, "");
	manager.UnloadFont(12345);
	EXPECT_EQ(manager.LoadFont("/no/such/font.sf2"), -1);
}


TEST(SoundFontManagerTest, WalksTheGMPresets)
{
	REQUIRE_GM_FONT();
	SoundFontManager manager(0.5f, false, false, nullptr, 48000);
	int32 font = manager.LoadFont(kDefaultGMSoundFont);
	ASSERT_GE(font, 0);
	int32 count = manager.CountPresets(font);
	EXPECT_GT(count, 128);
	ASSERT_TRUE(manager.StartPresets(font));
	char name[64];
	int32 program = -1;
	int32 bank = -1;
	bool sawPiano = false;
	bool sawDrums = false;
	int32 walked = 0;
	while (manager.NextPreset(font, name, &program, &bank)) {
		walked++;
		if (program == 0 && bank == 0)
			sawPiano = strstr(name, "Piano") != nullptr;
		if (bank == 128)
			sawDrums = true;
	}
	EXPECT_EQ(walked, count);
	EXPECT_TRUE(sawPiano);
	EXPECT_TRUE(sawDrums);
	EXPECT_FALSE(manager.StartPresets(font + 100));
}


TEST(SoundFontManagerTest, QueuedNoteSoundsAtItsSliceAndBankMinusOneIsBankZero)
{
	TempFolder folder;
	SoundFontManager manager(1.0f, false, false, nullptr, 48000);
	ASSERT_GE(LoadToneFont(&manager, folder, 0, -1, 2), 0);

	// An engine block of 480 frames that starts at engine time 48000; the note is due at 48200,
	// so it starts on the 64-frame boundary at or after it: 48000 + 256.
	manager.SetEventTimeBase(48000);
	ASSERT_TRUE(manager.QueueEvent(48200, 0x90, 2, 69, 127));
	std::vector<float> block(480 * 2);
	manager.Render(block.data(), 480);
	// The synthesizer's interpolation takes a few frames to rise; nothing sounds before the slice.
	EXPECT_GE(FirstLoudFrame(block), 256);
	EXPECT_LT(FirstLoudFrame(block), 256 + 8);
	EXPECT_GT(manager.PeakLeft(), 0.01f);

	// A note-off and an all-sound-off bring it down; nothing is left ringing.
	ASSERT_TRUE(manager.QueueEvent(48480, 0xB0, 2, 120, 0));
	for (int32 i = 0; i < 4; i++)
		manager.Render(block.data(), 480);
	EXPECT_EQ(FirstLoudFrame(block), -1);
}


TEST(SoundFontManagerTest, SampleRateChangeKeepsFontsProgramsAndTiming)
{
	TempFolder folder;
	SoundFontManager manager(1.0f, false, false, nullptr, 48000);
	int32 font = LoadToneFont(&manager, folder, 7, 0, 0);
	ASSERT_GE(font, 0);
	std::vector<float> block(100 * 2);
	manager.Render(block.data(), 100);

	ASSERT_EQ(manager.SetSampleRate(44100), P_OK);
	EXPECT_EQ(manager.SampleRate(), 44100);
	EXPECT_EQ(manager.UseCount(font), 1);
	EXPECT_EQ(manager.CountPresets(font), 1);
	// The counter runs on: an event queued for engine time 200 after re-basing at 100 is due
	// 100 frames later, on the first slice of the new synthesizer at or after that.
	manager.SetEventTimeBase(100);
	ASSERT_TRUE(manager.QueueEvent(228, 0x90, 0, 69, 127));
	std::vector<float> next(256 * 2);
	manager.Render(next.data(), 256);
	EXPECT_GE(FirstLoudFrame(next), 128);
	EXPECT_LT(FirstLoudFrame(next), 128 + 8);
	EXPECT_EQ(manager.SetSampleRate(5), P_BAD_VALUE);
}


TEST(SoundFontManagerTest, CategoryFromNameFollowsTheKeywordTable)
{
	struct Case {
		const char* fName;
		const char* fCategory;
		int32 fFunction;
		int32 fChord;
	};
	const Case cases[] = {
		{"Acoustic Grand Piano", "Piano", 19, 0},
		{"Distortion Guitar", "Guitar", 19, 2},
		{"Nylon Guitar", "Guitar", 19, 1},
		{"French Horn", "Brass", 19, 0},
		{"English Horn", "Brass", 19, 0},
		{"Deep Bass", "Guitar", 4, 0},
		{"EP 1", "Piano", 19, 0},
		{"Soft ep", "Piano", 19, 0},
		{"Deep", "", 0, 0},
		{"Epic", "", 0, 0},
		{"Music Box", "Chromatic Percussion", 19, 0},
		{"Tenor Sax", "Reed", 1, 0},
		{"Standard Drums", "Percussive", 8, 0},
		{"Synth Strings", "Ensemble", 2, 0},
		{"Violin", "Strings", 17, 0},
		{"Sweep Pad", "Synth Pad", 2, 0},
		{"Crystal", "Synth Pad", 2, 0},
		{"FX 3", "Sound Effects", 32, 0},
		{"", "", 0, 0},
	};
	for (const Case& test : cases) {
		int32 function = -1;
		int32 chord = -1;
		char category[64] = "x";
		CategoryFromName(test.fName, nullptr, &function, category, sizeof(category), &chord);
		EXPECT_STREQ(category, test.fCategory) << test.fName;
		EXPECT_EQ(function, test.fFunction) << test.fName;
		EXPECT_EQ(chord, test.fChord) << test.fName;
	}
}


TEST(SoundFontManagerTest, InstrumentFileIsWrittenByteExact)
{
	TempFolder folder;
	// Latin-1 é in the name and a quote. (The synthesizer names an unnamed preset itself.)
	std::string path = WriteFixtureFont(folder, "fixture.sf2",
		{{"Distortion Guitar", 30, 0}, {"Caf\xE9 \"Piano\"", 1, 0}, {"Deep Bass", 5, 8}});
	SoundFontManager manager(1.0f, false, false, nullptr, 48000);
	int32 font = manager.LoadFont(path.c_str());
	ASSERT_GE(font, 0);
	ASSERT_EQ(manager.WriteInstrumentFile(font, path.c_str(), folder.Path().c_str()), P_OK);

	// The synthesizer walks presets in bank, then program order.
	std::string expected =
		"#Instruments generated from Soundfont \"fixture.sf2\" programs:\r\n"
		"#format: name=<name>; kind=<MIDI|VSTI|SF2>; program=<prg>; category=<cat>; "
		"function=<fn>;\r\n"
		"name=\"Cafe 'Piano'\"; _file=\""
		+ path
		+ "\"; kind=SF2; _program=1; _bank=0; "
		  "category=\"Piano\"; function=19; \r\n"
		  "name=\"Distortion Guitar\"; _file=\""
		+ path
		+ "\"; kind=SF2; _program=30; _bank=0; "
		  "category=\"Guitar\"; function=19; _chord=2\r\n"
		  "name=\"Deep Bass\"; _file=\""
		+ path
		+ "\"; kind=SF2; _program=5; _bank=8; "
		  "category=\"Guitar\"; function=4; \r\n";
	EXPECT_EQ(ReadFile(folder / "fixture.sf2.mvINST"), expected);

	char small[64];
	EXPECT_EQ(manager.BuildInstrumentText(font, path.c_str(), small, sizeof(small)), -1);
}


TEST(SoundFontManagerTest, ScanFindsFontsThreeLevelsDownAndGeneratesBanksOnce)
{
	TempFolder folder;
	std::string deep = folder.Path();
	const std::vector<SoundFontPresetEntry> presets = {{"Lead", 0, 0}, {"Pad", 1, 0}};
	WriteFixtureFont(folder, "top.sf2", presets);
	for (int32 level = 1; level <= 5; level++) {
		deep += "/level" + std::to_string(level);
		std::filesystem::create_directory(deep);
		std::string leaf =
			deep.substr(folder.Path().size() + 1) + "/font" + std::to_string(level) + ".SF2";
		WriteFixtureFont(folder, leaf, presets);
	}
	WriteFixtureFont(folder, "odd.sF2", presets);
	std::ofstream(folder / "fake.sf2") << "not a soundfont";
	std::filesystem::create_directory(folder / ".hidden");
	WriteFixtureFont(folder, ".hidden/hidden.sf2", presets);

	SoundFontManager manager(1.0f, false, false, nullptr, 48000);
	PList found;
	manager.ScanFolder(&found, folder.Path().c_str(), 3);
	std::vector<std::string> leaves;
	for (int32 i = 0; i < found.CountItems(); i++) {
		leaves.push_back(GetFileNamePart((const char*)found.ItemAt(i)));
		delete[](char*) found.ItemAt(i);
	}
	std::sort(leaves.begin(), leaves.end());
	EXPECT_EQ(leaves, (std::vector<std::string>{"font1.SF2", "font2.SF2", "font3.SF2", "top.sf2"}));

	struct Progress {
		std::vector<std::pair<int32, int32>> fCalls;
	} progress;
	auto record = [](int32 files, int32 presetCount, void* cookie) {
		((Progress*)cookie)->fCalls.emplace_back(files, presetCount);
	};
	PList added;
	EXPECT_EQ(manager.ScanAndGenerate(folder.Path().c_str(), &added, record, &progress), 8);
	EXPECT_EQ(added.CountItems(), 4);
	EXPECT_EQ(manager.CountBanks(), 4);
	EXPECT_EQ(progress.fCalls.front(), std::make_pair(4, 0));
	EXPECT_EQ(progress.fCalls.back(), std::make_pair(4, 8));
	EXPECT_STREQ(manager.BankInfoAt(0) + 0,
		std::string("2 presets in ")
			.append(manager.BankPathAt(0))
			.substr(0, strlen(manager.BankInfoAt(0)))
			.c_str());
	for (int32 i = 0; i < added.CountItems(); i++)
		delete[](char*) added.ItemAt(i);
	added.MakeEmpty();

	// A second scan adds nothing, and says so.
	EXPECT_EQ(manager.ScanAndGenerate(folder.Path().c_str(), &added, nullptr, nullptr), 0);
	EXPECT_EQ(added.CountItems(), 0);

	PMessage settings(FourCC('p', 'r', 'e', 'f'));
	manager.SaveToPrefs(&settings);
	SoundFontManager restored(1.0f, false, false, &settings, 48000);
	ASSERT_EQ(restored.CountBanks(), 4);
	EXPECT_STREQ(restored.BankPathAt(2), manager.BankPathAt(2));
	restored.RemoveBank(std::string(manager.BankPathAt(2)).c_str());
	EXPECT_EQ(restored.CountBanks(), 3);
}


TEST(SoundFontManagerTest, BuiltClickFontLoadsAndClicks)
{
	TempFolder folder;
	std::string path = folder / kClickSoundFontName;
	ASSERT_EQ(EnsureClickSoundFont(path.c_str()), P_OK);
	SoundFontManager manager(1.0f, false, false, nullptr, 48000);
	int32 font = manager.LoadFont(path.c_str());
	ASSERT_GE(font, 0);
	EXPECT_EQ(manager.CountPresets(font), 2);
	manager.SelectProgram(font, 1, 0, 9);
	manager.NoteOn(font, 9, 76, 127);
	std::vector<float> block(960 * 2);
	manager.Render(block.data(), 960);
	EXPECT_GE(FirstLoudFrame(block), 0);
}


namespace {

// Records the loudest sample of each block's mix as the post step sees it (after the
// synthesizer rendered).
class BlockLoudness : public AudioSource {
public:
	void RenderBlock(uint64, int32, float*, float*, float*) override {}
	void PostBlock(uint64 blockStart, int32 frames, float* mix) override
	{
		float loudest = 0.0f;
		for (int32 i = 0; i < frames * 2; i++)
			loudest = std::max(loudest, std::fabs(mix[i]));
		std::lock_guard<std::mutex> guard(fMutex);
		fBlocks.push_back({blockStart, loudest});
	}
	std::vector<std::pair<uint64, float>> Blocks()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fBlocks;
	}

private:
	std::mutex fMutex;
	std::vector<std::pair<uint64, float>> fBlocks;
};

}  // namespace


TEST(SoundFontManagerTest, ALiveNotePlaysInTheNextBlockTheEngineRenders)
{
	TempFolder folder;
	SoundFontManager manager(1.0f, false, false, nullptr, 48000);
	int32 font = LoadToneFont(&manager, folder, 0, 0, 0);
	ASSERT_GE(font, 0);
	AudioRenderer engine;
	MidiDevices midi(false);
	ASSERT_EQ(AttachInstrumentsToEngine(&engine, &midi, &manager), P_OK);
	SetInstrumentOutputs(&manager, &midi);
	BlockLoudness loudness;
	engine.AddSource(&loudness);
	ClockedDevice device;
	ASSERT_EQ(device.Start(48000, engine.BlockFrames(), AudioRenderer::ClockedDeviceFill, &engine,
				  false),
		P_OK);
	// The device's first requests: the engine renders one period behind them.
	int64 periods = 0;
	for (; periods < 6; periods++) {
		device.Step();
		ASSERT_TRUE(WaitForRenderer(engine, periods));
	}
	size_t before = loudness.Blocks().size();
	ASSERT_GT(before, 0u);

	Instrument instrument;
	instrument.fKind = kInstrumentKindSoundFont;
	instrument.fSoundFontId = font;
	engine.StartPreviewNote(&instrument, 1, 69, 127, 0xFFFFFFFF);
	device.Step();
	ASSERT_TRUE(WaitForRenderer(engine, periods));
	std::vector<std::pair<uint64, float>> blocks = loudness.Blocks();
	ASSERT_GT(blocks.size(), before);
	EXPECT_GT(blocks[before].second, 0.01f) << "block at " << blocks[before].first;

	engine.ClearSources();
	DetachInstrumentsFromEngine(&engine, &midi, &manager);
	SetInstrumentOutputs(nullptr, nullptr);
}


namespace {

// The loudest sample of the frames after the queued events, rendered on the calling thread.
float LoudestAfter(SoundFontManager* manager, int32 frames)
{
	std::vector<float> block((size_t)frames * 2);
	manager->Render(block.data(), frames);
	float loudest = 0.0f;
	for (float sample : block)
		loudest = std::max(loudest, std::fabs(sample));
	return loudest;
}

}  // namespace


TEST(SoundFontManagerTest, AStartsPresetsAreReadOnlyOnceHeldBackLoadingEndsThenEverySounds)
{
	REQUIRE_GM_FONT();
	SoundFontManager manager(1.0f, false, false, nullptr, 48000);
	manager.HoldBackLoading();
	// Twenty presets of a song's tracks, a channel each: registered, noted, not read.
	const int32 programs[20] = {0, 4, 8, 11, 16, 19, 21, 24, 27, 32, 40, 42, 48, 52, 56, 61, 65, 71,
		73, 80};
	std::vector<int32> fonts;
	for (int32 channel = 0; channel < 20; channel++) {
		fonts.push_back(manager.LoadFont(kDefaultGMSoundFont));
		ASSERT_GE(fonts.back(), 0);
		manager.SelectProgram(fonts.back(), programs[channel], 0, channel);
	}
	EXPECT_EQ(manager.UseCount(fonts[0]), 20);
	EXPECT_TRUE(manager.IsHoldingBack());
	manager.SetEventTimeBase(0);
	ASSERT_TRUE(manager.QueueEvent(0, 0x90, 0, 60, 110));
	EXPECT_EQ(LoudestAfter(&manager, 4800), 0.0f) << "a preset was read while held back";
	ASSERT_TRUE(manager.QueueEvent(4800, 0xB0, 0, 120, 0));

	manager.LoadHeldBack();
	EXPECT_FALSE(manager.IsHoldingBack());
	uint64 time = 9600;
	(void)LoudestAfter(&manager, 4800);
	for (int32 channel = 0; channel < 20; channel++) {
		ASSERT_TRUE(manager.QueueEvent(time, 0x90, (uint8)channel, 60, 110));
		EXPECT_GT(LoudestAfter(&manager, 4800), 0.01f)
			<< "channel " << channel << ", program " << programs[channel];
		ASSERT_TRUE(manager.QueueEvent(time + 4800, 0xB0, (uint8)channel, 120, 0));
		EXPECT_LT(LoudestAfter(&manager, 4800), 0.01f) << "channel " << channel;
		time += 9600;
	}
	for (int32 font : fonts)
		manager.UnloadFont(font);
}


TEST(SoundFontManagerTest, APresetChosenWhileTheSynthesizerPlaysSoundsInItsFirstNote)
{
	REQUIRE_GM_FONT();
	SoundFontManager manager(1.0f, false, false, nullptr, 48000);
	int32 font = manager.LoadFont(kDefaultGMSoundFont);
	ASSERT_GE(font, 0);
	// An organ holds its note at full level: the song that plays while the preset is chosen.
	manager.SelectProgram(font, 16, 0, 0);
	manager.SetEventTimeBase(0);
	ASSERT_TRUE(manager.QueueEvent(0, 0x90, 0, 60, 100));

	// A render thread of the test's own, 256 frames a block, faster than the clock: the
	// loudest sample of each block.
	constexpr int32 kBlock = 256;
	constexpr int32 kBlocks = 4000;
	std::vector<float> loudest(kBlocks, -1.0f);
	std::atomic<int32> rendered{0};
	std::thread render([&] {
		std::vector<float> block(kBlock * 2);
		for (int32 i = 0; i < kBlocks; i++) {
			manager.Render(block.data(), kBlock);
			float peak = 0.0f;
			for (float sample : block)
				peak = std::max(peak, std::fabs(sample));
			loudest[(size_t)i] = peak;
			rendered.store(i + 1);
			std::this_thread::sleep_for(std::chrono::microseconds(300));
		}
	});
	ASSERT_TRUE(WaitUntil([&] { return rendered.load() > 40; }));
	const int32 chosenAt = rendered.load();
	// A violin no channel has held: its samples are read now, on this thread.
	manager.SelectProgram(font, 40, 0, 1);
	const int32 chosen = rendered.load();
	// The organ stops and the violin starts in the same slice, some blocks on.
	const int32 noteBlock = chosen + 20;
	ASSERT_TRUE(manager.QueueEvent((uint64)noteBlock * kBlock, 0xB0, 0, 120, 0));
	ASSERT_TRUE(manager.QueueEvent((uint64)noteBlock * kBlock, 0x90, 1, 64, 110));
	render.join();
	ASSERT_LT(noteBlock + 80, kBlocks);

	// The organ sounded on while the violin was read: no block went silent.
	for (int32 i = 10; i < noteBlock; i++)
		EXPECT_GT(loudest[(size_t)i], 0.01f)
			<< "block " << i << " (chosen between blocks " << chosenAt << " and " << chosen << ")";
	// From its first note's block on, only the violin sounds, and it does.
	float violin = 0.0f;
	for (int32 i = noteBlock + 2; i < noteBlock + 80; i++)
		violin = std::max(violin, loudest[(size_t)i]);
	EXPECT_GT(violin, 0.01f) << "the preset chosen while playing was silent in its first note";
}


namespace {

// A source that only says whether it may still sound: an active one keeps the engine rendering
// every block, as it did before it could idle.
class ActivitySource : public AudioSource {
public:
	explicit ActivitySource(bool active) : fActive(active) {}
	void RenderBlock(uint64, int32, float*, float*, float*) override {}
	void PostBlock(uint64, int32, float*) override {}
	bool IsActive() const override { return fActive; }

private:
	bool fActive;
};

struct SilentStretchRun {
	std::vector<float> stereo;  // what the device played
	int64 idleBlocks = 0;       // blocks the engine did not render before the second note
	int32 underruns = 0;        // periods the device found no block for
};

// A tone preset through the engine on a stepped device: a note released at once, a silent
// stretch of two seconds, then a note queued while it lasts, due a quarter second later, and
// its release.
SilentStretchRun PlaySilentStretch(bool mayIdle, bool reverb)
{
	SilentStretchRun run;
	TempFolder folder;
	SoundFontManager manager(1.0f, reverb, false, nullptr, 48000);
	const int32 font = LoadToneFont(&manager, folder, 0, 0, 0);
	EXPECT_GE(font, 0);
	AudioRenderer engine;
	MidiDevices midi(false);
	EXPECT_EQ(AttachInstrumentsToEngine(&engine, &midi, &manager), P_OK);
	SetInstrumentOutputs(&manager, &midi);
	ActivitySource activity(!mayIdle);
	engine.AddSource(&activity);
	ClockedDevice device;
	EXPECT_EQ(device.Start(48000, engine.BlockFrames(), AudioRenderer::ClockedDeviceFill, &engine,
				  false),
		P_OK);
	device.SetCapture(
		[](void* cookie, const float* left, const float* right, int32 frames) {
			auto* stereo = (std::vector<float>*)cookie;
			for (int32 i = 0; i < frames; i++) {
				stereo->push_back(left[i]);
				stereo->push_back(right[i]);
			}
		},
		&run.stereo);
	const int32 block = engine.BlockFrames();
	const int64 perSecond = 48000 / block;
	int64 periods = 0;
	auto step = [&](int64 count) {
		for (int64 i = 0; i < count; i++) {
			device.Step();
			periods++;
			EXPECT_TRUE(WaitForRenderer(engine, periods - 1));
		}
	};
	step(4);
	EXPECT_TRUE(manager.QueueEvent(engine.DeviceClock() + 1000, 0x90, 0, 69, 127));
	EXPECT_TRUE(manager.QueueEvent(engine.DeviceClock() + 5800, 0x80, 0, 69, 0));
	step(2 * perSecond);
	run.idleBlocks = engine.IdleBlocks();
	const uint64 due = engine.DeviceClock() + 12000;
	EXPECT_TRUE(manager.QueueEvent(due, 0x90, 0, 64, 100));
	EXPECT_TRUE(manager.QueueEvent(due + 9600, 0x80, 0, 64, 0));
	step(2 * perSecond);
	run.underruns = engine.Underruns();

	device.Stop();
	engine.ClearSources();
	DetachInstrumentsFromEngine(&engine, &midi, &manager);
	SetInstrumentOutputs(nullptr, nullptr);
	return run;
}

}  // namespace


// An engine that idled through a silent stretch plays what follows sample for sample as one that
// rendered every block of it, releases included; with the reverb on, all it leaves out is the
// reverb's floor far below the level of silence. On a busy machine the render thread may answer
// one of the device's first periods sooner in one run than in the other, which puts one run a
// block behind from there: the pair is played again then, a few times at most. A wrong idle
// differs in every pair.
TEST(SoundFontManagerTest, ANoteAfterASilentStretchSoundsAsWithoutTheIdle)
{
	const struct {
		bool reverb;
		float tolerance;
	} cases[] = {{false, 0.0f}, {true, kSilentLevel}};
	constexpr int32 kAttempts = 5;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.reverb ? "with reverb" : "without reverb");
		SilentStretchRun rendered, idled;
		int64 differing = -1, first = -1;
		for (int32 attempt = 0; attempt < kAttempts && differing != 0; attempt++) {
			rendered = PlaySilentStretch(false, c.reverb);
			idled = PlaySilentStretch(true, c.reverb);
			EXPECT_EQ(rendered.idleBlocks, 0);
			EXPECT_GT(idled.idleBlocks, 0) << "the engine never idled";
			ASSERT_EQ(idled.stereo.size(), rendered.stereo.size());
			ASSERT_GE(FirstLoudFrame(rendered.stereo), 0);
			differing = 0;
			first = -1;
			for (size_t i = 0; i < rendered.stereo.size(); i++) {
				if (std::fabs(idled.stereo[i] - rendered.stereo[i]) > c.tolerance) {
					differing++;
					first = first < 0 ? (int64)i / 2 : first;
				}
			}
		}
		EXPECT_EQ(differing, 0) << "in each of " << kAttempts
								<< " pairs; in the last, first at frame " << first << " (underruns "
								<< rendered.underruns << " and " << idled.underruns << ")";
		// The second note sounded, after the stretch.
		const std::vector<float> after(rendered.stereo.end() - (std::ptrdiff_t)(2 * 48000 * 2),
			rendered.stereo.end());
		EXPECT_GE(FirstLoudFrame(after), 0);
	}
}


namespace {

// The same events queued on a manager: notes on twelve channels of General MIDI presets (the
// drums on channel 10 among them), with volume, pan, modulation, sustain, a pitch bend, a
// pressure and a sound-off among them, over the first three seconds from engine time 0.
void QueueSideBySideSong(SoundFontManager* manager)
{
	manager->SetEventTimeBase(0);
	for (int32 channel = 0; channel < 12; channel++) {
		const uint64 step = 4000 + (uint64)channel * 700;
		for (int32 note = 0; note < 12; note++) {
			const uint64 at = 100 + (uint64)note * step + (uint64)channel * 37;
			const uint8 key = (uint8)(48 + (note * 5 + channel * 3) % 24);
			EXPECT_TRUE(manager->QueueEvent(at, 0x90, (uint8)channel, key, (uint8)(60 + note * 5)));
			EXPECT_TRUE(manager->QueueEvent(at + step / 2, 0x80, (uint8)channel, key, 0));
		}
		EXPECT_TRUE(manager->QueueEvent(20000, 0xB0, (uint8)channel, 7, (uint8)(40 + channel * 7)));
		EXPECT_TRUE(manager->QueueEvent(30000, 0xB0, (uint8)channel, 10, (uint8)(channel * 10)));
	}
	EXPECT_TRUE(manager->QueueEvent(9000, 0xB0, 1, 1, 100));
	EXPECT_TRUE(manager->QueueEvent(12000, 0xB0, 2, 64, 127));
	EXPECT_TRUE(manager->QueueEvent(60000, 0xB0, 2, 64, 0));
	EXPECT_TRUE(manager->QueueEvent(15000, 0xE0, 3, 0x00, 0x60));
	EXPECT_TRUE(manager->QueueEvent(16000, 0xD0, 4, 100, 0));
	EXPECT_TRUE(manager->QueueEvent(70000, 0xB0, 5, 120, 0));
}

// A manager on Debian's GM font with the presets of QueueSideBySideSong's channels chosen.
std::unique_ptr<SoundFontManager> SideBySideManager(bool effects)
{
	auto manager = std::make_unique<SoundFontManager>(0.2f, effects, effects, nullptr, 48000);
	const int32 font = manager->LoadFont(kDefaultGMSoundFont);
	EXPECT_GE(font, 0);
	const int32 presets[12] = {0, 24, 33, 48, 56, 73, 80, 11, 19, 0, 40, 65};
	for (int32 channel = 0; channel < 12; channel++)
		manager->SelectProgram(font, presets[channel], channel == 9 ? 128 : 0, channel);
	return manager;
}

std::vector<float> RenderInBlocks(SoundFontManager* manager, int32 frames, int32 block)
{
	std::vector<float> stereo((size_t)frames * 2);
	for (int32 done = 0; done < frames; done += block)
		manager->Render(stereo.data() + (size_t)done * 2, std::min(block, frames - done));
	return stereo;
}

// Two renders sound alike: the first is loud enough to tell, and what the second differs by
// stays 30 dB below it. (A voice the library takes again for a new note starts a little
// otherwise than a fresh one: one synthesizer that played other notes before differs from a
// fresh one by some 0.3%, and synthesizers that dealt the voices out otherwise by up to 2%,
// never sample for sample. A note a slice late or lost differs by far more.)
void ExpectSoundAlike(const std::vector<float>& one, const std::vector<float>& other)
{
	ASSERT_EQ(one.size(), other.size());
	double difference = 0.0, sound = 0.0;
	float loudest = 0.0f;
	size_t first = one.size();
	for (size_t i = 0; i < one.size(); i++) {
		const double by = (double)one[i] - (double)other[i];
		difference += by * by;
		sound += (double)one[i] * one[i];
		loudest = std::max(loudest, std::fabs(one[i]));
		first = std::fabs(by) > 1e-3 && first == one.size() ? i : first;
	}
	EXPECT_GT(loudest, 0.05f);
	EXPECT_LT(std::sqrt(difference / std::max(sound, 1e-30)), 0.03)
		<< "first differing by more than 0.001 at frame " << first / 2;
}

}  // namespace


// Synthesizers side by side, summed, sound as one that played every channel from the same
// start: with the reverb and chorus on, for several counts of synthesizers and block lengths
// that do and do not end on the synthesizer's slices.
TEST(SoundFontManagerTest, SynthesizersSideBySideSoundAsOneThatPlayedEveryChannel)
{
	REQUIRE_GM_FONT();
	constexpr int32 kFrames = 3 * 48000;
	const auto alone = SideBySideManager(true);
	QueueSideBySideSong(alone.get());
	const std::vector<float> reference = RenderInBlocks(alone.get(), kFrames, 8192);

	const struct {
		int32 synths;
		int32 block;
	} cases[] = {{2, 8192}, {3, 1000}, {5, 8192}, {32, 333}};
	for (const auto& c : cases) {
		SCOPED_TRACE(testing::Message() << c.synths << " synthesizers, blocks of " << c.block);
		const auto sides = SideBySideManager(true);
		ASSERT_EQ(sides->BeginSideBySide(c.synths), P_OK);
		EXPECT_EQ(sides->SynthsSideBySide(), c.synths);
		QueueSideBySideSong(sides.get());
		ExpectSoundAlike(reference, RenderInBlocks(sides.get(), kFrames, c.block));
		sides->EndSideBySide();
		EXPECT_EQ(sides->SynthsSideBySide(), 0);
	}
	// One synthesizer is no side by side.
	const auto one = SideBySideManager(true);
	EXPECT_EQ(one->BeginSideBySide(1), P_OK);
	EXPECT_EQ(one->SynthsSideBySide(), 0);
}


// The sides take over the channels as they are (programs, controllers, the bend range a
// parameter number set, the bend, the pressure, a skipped stretch that leaves the slices off the
// block's start), and after the rendering the manager's own synthesizer goes on from where the
// sides left the channels.
TEST(SoundFontManagerTest, SidesTakeTheChannelsAsTheyAreAndTheSynthesizerGoesOnFromTheirEnd)
{
	REQUIRE_GM_FONT();
	std::unique_ptr<SoundFontManager> managers[2] = {SideBySideManager(false),
		SideBySideManager(false)};
	std::vector<float> renders[2];
	for (int32 m = 0; m < 2; m++) {
		SoundFontManager* manager = managers[m].get();
		manager->SetEventTimeBase(0);
		EXPECT_TRUE(manager->QueueEvent(0, 0xB0, 1, 7, 50));
		EXPECT_TRUE(manager->QueueEvent(0, 0xB0, 2, 101, 0));
		EXPECT_TRUE(manager->QueueEvent(0, 0xB0, 2, 100, 0));
		EXPECT_TRUE(manager->QueueEvent(0, 0xB0, 2, 6, 12));
		EXPECT_TRUE(manager->QueueEvent(0, 0xE0, 2, 0x00, 0x70));
		EXPECT_TRUE(manager->QueueEvent(0, 0xD0, 3, 90, 0));
		(void)RenderInBlocks(manager, 1000, 1000);
		float skipped[40 * 2];
		manager->SkipBlock(AudioBlock{1000, 40, 48000, skipped, nullptr, nullptr, 40});
		if (m == 1) {
			ASSERT_EQ(manager->BeginSideBySide(3), P_OK);
		}
		manager->SetEventTimeBase(1040);
		for (int32 channel = 1; channel <= 3; channel++) {
			EXPECT_TRUE(manager->QueueEvent(2000, 0x90, (uint8)channel, 60, 100));
			EXPECT_TRUE(manager->QueueEvent(30000, 0x80, (uint8)channel, 60, 0));
		}
		EXPECT_TRUE(manager->QueueEvent(20000, 0xB0, 1, 7, 110));
		EXPECT_TRUE(manager->QueueEvent(21000, 0xE0, 2, 0x00, 0x20));
		renders[m] = RenderInBlocks(manager, 3 * 48000, 4096);
		if (m == 1)
			manager->EndSideBySide();
		// After it, on the synthesizer alone: the volume and the bend as the sides left them.
		const uint64 now = 1040 + 3 * 48000;
		manager->SetEventTimeBase(now);
		for (int32 channel = 1; channel <= 2; channel++) {
			EXPECT_TRUE(manager->QueueEvent(now + 500, 0x90, (uint8)channel, 64, 100));
			EXPECT_TRUE(manager->QueueEvent(now + 20000, 0x80, (uint8)channel, 64, 0));
		}
		const std::vector<float> after = RenderInBlocks(manager, 48000, 4096);
		renders[m].insert(renders[m].end(), after.begin(), after.end());
	}
	ExpectSoundAlike(renders[0], renders[1]);
}
