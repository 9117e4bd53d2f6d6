// The plug-in registry: the registered list and its settings, the scan and its probes, shared
// and use-counted live instances, and the GUI thread's requests.
#include "playback/VstHost.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <string>

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "framework/PMessage.h"
#include "framework/TempFolder.h"
#include "music/InstrumentDB.h"
#include "platform/PlatJackAudio.h"
#include "platform/PlatTime.h"
#include "playback/VstInstance.h"
#include "support/Wait.h"

#include "VstTestSupport.h"

namespace {

// Runs the plug-in host against small test plug-ins and checks what it registers, which instances
// it hands out and how it copes with plug-ins that crash, hang or turn out to be effects. The
// fixture puts an instrument database in a temporary folder, publishes it through a global and
// starts a host with its GUI thread. Tests then set the plug-in's behaviour in its control block,
// make requests of the host and look at use counts, the last alert and the opens and closes the
// plug-in saw. The settings and folder tests need no started host.
class VstHostTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fFolder.IsValid());
		fInstruments = std::make_unique<InstrumentDB>(fFolder.Path().c_str());
		// Set before loading, so that automatic saving is off from the start.
		fInstruments->SetFlag(kDBNoAutoSave, true);
		fInstruments->InitAndLoad();
		// The host is given no database of its own, so the global has to be in place before the
		// host does any work.
		gInstrumentDB = fInstruments.get();
		// These tests open no editors.
		fPlugin->config.flags &= ~kVstFlagHasEditor;
		fHost = std::make_unique<VstHost>(nullptr);
		ASSERT_EQ(fHost->Start(), P_OK);
	}

	void TearDown() override
	{
		// The reverse of the setup: the host goes while the database still stands, and the global
		// is cleared before the object it points to is deleted.
		fHost.reset();
		gInstrumentDB = nullptr;
		fInstruments.reset();
	}

	// Registers the instrument's plug-in line with the sharing rule given.
	void WritePluginLine(const std::string& path, int createNew)
	{
		// With createNew 0 the users of the plug-in share one instance; with 1 each request gets
		// its own.
		std::string text = "vstiplugin=\"" + path
			+ "\"; create_new_instance=" + std::to_string(createNew)
			+ "; preset_selection=0; sort=0; group=0;\r\n" + "name=\"Lead\"; _file=\"" + path
			+ "\"; kind=VSTI; _program=0; category=\"\"; function=0;\r\n";
		fFolder.WriteFile("melvanta_test_instrument.so.mvINST", text);
		// The import takes the plug-in's path, while the file in the folder bears the plug-in's
		// file name plus .mvINST. The result 1 is the instrument "Lead"; the plug-in line is not
		// counted.
		ASSERT_EQ(fInstruments->ImportInstrumentFile(path.c_str(), false), 1);
	}

	TempFolder fFolder;
	TestPluginHandle fPlugin;
	std::unique_ptr<InstrumentDB> fInstruments;
	std::unique_ptr<VstHost> fHost;
};

}  // namespace

TEST(VstHostSettingsTest, ListReadsWithDefaultsAndSavesInOrder)
{
	PMessage settings(FourCC('v', 's', 't', 'i'));
	settings.AddString("path", "\\vst\\A.so");
	settings.AddString("path", "\\vst\\x\\B.so");
	settings.AddString("name", "Alpha");
	// Two paths, one name and no info: the paths decide how many entries there are, and the gaps
	// get placeholder texts.
	VstHost host(&settings);
	ASSERT_EQ(host.CountPlugins(), 2);
	EXPECT_STREQ(host.RegisteredNameAt(1), "<unnamed>");
	EXPECT_STREQ(host.RegisteredInfoAt(0), "<no info>");

	PMessage saved(FourCC('v', 's', 't', 'i'));
	host.SavePluginList(&saved);
	VstHost again(&saved);
	ASSERT_EQ(again.CountPlugins(), 2);
	for (int32 i = 0; i < 2; i++) {
		EXPECT_STREQ(again.RegisteredPathAt(i), host.RegisteredPathAt(i));
		EXPECT_STREQ(again.RegisteredNameAt(i), host.RegisteredNameAt(i));
		EXPECT_STREQ(again.RegisteredInfoAt(i), host.RegisteredInfoAt(i));
	}

	// A bare name matches the file-name part in any case; a text with a separator the path.
	EXPECT_EQ(host.FindPlugin("b.SO"), 1);
	EXPECT_EQ(host.FindPlugin("\\VST\\a.so"), 0);
	EXPECT_EQ(host.FindPlugin("\\other\\A.so"), -1);
	// The tail of a path is not enough: a text with a separator has to match the whole.
	EXPECT_EQ(host.FindPlugin("x\\B.so"), -1);

	// The selection works as a cursor: the reset puts it at the start, each successful call hands
	// out one entry and moves on, and false marks the end.
	host.ResetSelectedPlugin();
	char name[kVstNameSize], info[kVstNameSize], path[kVstScanPathLength + 1];
	EXPECT_TRUE(host.GetSelectedPluginInfo(name, info, path, nullptr));
	EXPECT_STREQ(name, "Alpha");
	EXPECT_TRUE(host.GetSelectedPluginInfo(name, info, path, nullptr));
	EXPECT_STREQ(path, "\\vst\\x\\B.so");
	EXPECT_FALSE(host.GetSelectedPluginInfo(name, info, path, nullptr));

	// Removal ignores case as well, and the second entry moves up to index 0.
	host.RemovePluginByName("\\VST\\A.SO");
	ASSERT_EQ(host.CountPlugins(), 1);
	EXPECT_STREQ(host.RegisteredNameAt(0), "<unnamed>");
}

TEST_F(VstHostTest, AddingRegistersOnceWithPresetInfoAndWritesTheInstrumentFile)
{
	int32 uniqueID = 0;
	ASSERT_TRUE(fHost->AddPlugin(TestInstrumentPath().c_str(), nullptr, nullptr, &uniqueID));
	EXPECT_EQ(uniqueID, (int32)FourCC('M', 'v', 'T', 'i'));
	ASSERT_EQ(fHost->CountPlugins(), 1);
	EXPECT_STREQ(fHost->RegisteredNameAt(0), "Test Instrument");
	// The number is the plug-in's program count; the case with one program further down gets the
	// singular.
	EXPECT_STREQ(fHost->RegisteredInfoAt(0), "Melvanta Tests  (3 presets)");
	EXPECT_TRUE(std::filesystem::exists(fFolder / "melvanta_test_instrument.so.mvINST"));
	// The probe is gone again and never was a live instance.
	EXPECT_EQ(fHost->CountInstances(), 0);
	// A path already registered is refused and the list stays as it is.
	EXPECT_FALSE(fHost->AddPlugin(TestInstrumentPath().c_str(), nullptr, nullptr, nullptr));
	EXPECT_EQ(fHost->CountPlugins(), 1);

	// Taken out first because a registered path would be refused, which would leave the old text
	// with three presets.
	fHost->RemovePluginByName(TestInstrumentPath().c_str());
	fPlugin->config.numPrograms = 1;
	ASSERT_TRUE(fHost->AddPlugin(TestInstrumentPath().c_str(), nullptr, nullptr, nullptr));
	EXPECT_STREQ(fHost->RegisteredInfoAt(0), "Melvanta Tests  (1 preset)");
}

TEST_F(VstHostTest, AddingWithOptionsKeepsTheProbeUntilFinished)
{
	VstPluginOptions options;
	ASSERT_TRUE(fHost->AddPluginWithOptions(TestInstrumentPath().c_str(), &options));
	ASSERT_NE(options.instance, nullptr);
	EXPECT_STREQ(options.title, "Melvanta Tests Test Instrument (3 presets)");
	// Nothing is registered yet. That waits for FinishAddPluginWithOptions, which also ends the
	// probe and clears the pointer to it.
	EXPECT_EQ(fHost->CountPlugins(), 0);
	options.multiChannel = true;
	fHost->FinishAddPluginWithOptions(true, &options);
	EXPECT_EQ(options.instance, nullptr);
	ASSERT_EQ(fHost->CountPlugins(), 1);
	std::string file = fFolder.ReadFile("melvanta_test_instrument.so.mvINST");
	// One instance that serves several channels is a shared one, so the option is written as 0.
	EXPECT_NE(file.find("create_new_instance=0;"), std::string::npos);
	EXPECT_FALSE(fHost->AddPluginWithOptions(TestInstrumentPath().c_str(), &options));
}

TEST_F(VstHostTest, SharedPluginGivesOneInstanceCountedPerUse)
{
	WritePluginLine(TestInstrumentPath(), 0);
	int owner = 0;
	VstInstance* first = fHost->GetInstance(TestInstrumentPath().c_str(), true, &owner, 3);
	ASSERT_NE(first, nullptr);
	// By bare name, resolved through the plug-in line.
	VstInstance* second = fHost->GetInstance("melvanta_test_instrument.so", true, &owner, 4);
	EXPECT_EQ(second, first);
	EXPECT_EQ(fHost->UseCount(first), 2);
	const void* entryOwner = nullptr;
	int32 tag = 0;
	// The entry keeps the owner passed in but carries the shared tag, not the 3 or 4 that the two
	// requests gave.
	EXPECT_EQ(fHost->GetInstanceAt(0, &entryOwner, &tag), first);
	EXPECT_EQ(tag, kVstSharedOwnerTag);
	EXPECT_EQ(entryOwner, &owner);
	// Prepared for the renderer and resumed.
	EXPECT_TRUE(first->IsResumed());

	// A probe never gets the live instance, so deleting the probe leaves it alone.
	VstInstance* probe =
		fHost->GetInstance(TestInstrumentPath().c_str(), false, nullptr, kVstProbeOwnerTag);
	ASSERT_NE(probe, nullptr);
	EXPECT_NE(probe, first);
	fHost->ReleaseInstance(probe);
	EXPECT_TRUE(fHost->HasInstance(first));

	// Two uses need two releases: the first takes the count from 2 to 1, the second removes the
	// instance.
	fHost->ReleaseInstance(first);
	EXPECT_TRUE(fHost->HasInstance(first));
	EXPECT_EQ(fHost->UseCount(first), 1);
	fHost->ReleaseInstance(first);
	EXPECT_FALSE(fHost->HasInstance(first));
	EXPECT_EQ(fHost->CountInstances(), 0);
}

TEST_F(VstHostTest, UnsharedPluginGivesNumberedInstances)
{
	WritePluginLine(TestInstrumentPath(), 1);
	int owner = 0;
	int otherOwner = 0;
	VstInstance* first = fHost->GetInstance(TestInstrumentPath().c_str(), true, &owner, 3);
	VstInstance* second = fHost->GetInstance(TestInstrumentPath().c_str(), true, &owner, 4);
	VstInstance* alone =
		fHost->CreateInstance(TestInstrumentPath().c_str(), true, &otherOwner, 9, true);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	ASSERT_NE(alone, nullptr);
	EXPECT_NE(first, second);
	int32 tag = 0;
	fHost->GetInstanceAt(0, nullptr, &tag);
	// Unshared instances keep the tag of their request.
	EXPECT_EQ(tag, 3);
	fHost->GetInstanceAt(1, nullptr, &tag);
	EXPECT_EQ(tag, 4);
	// Created while another instance of the file lives: may be shared.
	fHost->GetInstanceAt(2, nullptr, &tag);
	EXPECT_EQ(tag, kVstSharedOwnerTag);
	// The two instances of one owner are numbered from 1. The other owner has a single instance,
	// which gets 0 and not 1.
	EXPECT_EQ(fHost->InstanceNumber(first, &owner), 1);
	EXPECT_EQ(fHost->InstanceNumber(second, &owner), 2);
	EXPECT_EQ(fHost->InstanceNumber(alone, &otherOwner), 0);
	for (VstInstance* instance : {first, second, alone})
		fHost->ReleaseInstance(instance);
	EXPECT_EQ(fHost->CountInstances(), 0);
}

TEST_F(VstHostTest, FailedLoadsAreToldAndLeaveNoInstance)
{
	// Without this flag the test instrument passes for an effect.
	fPlugin->config.flags &= ~kVstFlagIsSynth;
	EXPECT_EQ(fHost->CreateInstance(TestInstrumentPath().c_str(), true, nullptr, 1, true), nullptr);
	EXPECT_STREQ(fHost->LastAlert(),
		"Plug-in \"melvanta_test_instrument.so\" is a VST effect.\nPlease select a VST instrument.");
	EXPECT_EQ(fHost->CountInstances(), 0);

	std::string crashing = TestPluginPath("melvanta_test_instrument_crash_load");
	// The library crashes while it is being loaded, yet the caller only gets null and the test
	// process goes on.
	EXPECT_EQ(fHost->GetInstance(crashing.c_str(), true, nullptr, 1), nullptr);
	EXPECT_STREQ(fHost->LastAlert(),
		"Plug-in \"melvanta_test_instrument_crash_load.so\" crashed "
		"during instantiation.\nPlease contact support.");

	std::string missing = TestPluginPath("no_such_plugin");
	// A file that does not exist gets the general text, which does not speak of a crash.
	EXPECT_EQ(fHost->CreateInstance(missing.c_str(), true, nullptr, 1, true), nullptr);
	EXPECT_STREQ(fHost->LastAlert(),
		"Error when instantiating plug-in \"no_such_plugin.so\".\nPlease contact support.");
	// Added by hand, a plug-in that crashes when opened is caught by its probe.
	std::string crashingOpen = TestPluginPath("melvanta_test_instrument_crash_open");
	EXPECT_FALSE(fHost->AddPlugin(crashingOpen.c_str(), nullptr, nullptr, nullptr));
	EXPECT_STREQ(fHost->LastAlert(),
		"Plug-in \"melvanta_test_instrument_crash_open.so\" crashed "
		"during instantiation.\nPlease contact support.");
	EXPECT_EQ(fHost->CountPlugins(), 0);
	// A bare name nobody knows is never opened.
	EXPECT_EQ(fHost->CreateInstance("unknown.so", true, nullptr, 1, true), nullptr);
	EXPECT_EQ(fHost->CountInstances(), 0);
}

TEST_F(VstHostTest, RequestsFailAtOnceWhenTheGuiThreadIsGone)
{
	EXPECT_TRUE(fHost->IsGuiThreadRunning());
	fHost->StopGuiThread();
	EXPECT_FALSE(fHost->IsGuiThreadRunning());
	// Nobody is left to serve the request, so waiting for an answer would never end.
	EXPECT_EQ(fHost->CreateOnGuiThread(TestInstrumentPath().c_str(), kVstLoadInstrument), nullptr);
	EXPECT_EQ(fHost->CreateInstance(TestInstrumentPath().c_str(), true, nullptr, 1, true), nullptr);
	// The plug-in was not opened on the caller's thread as a substitute either.
	EXPECT_EQ(fPlugin.CountCalls(kVstEffOpen), 0);
}

TEST_F(VstHostTest, ARefusedEffectIsClosedAndAPluginLibraryStaysLoaded)
{
	// Its entry point starts a thread that runs in the library until effClose ends it.
	std::string effect = TestPluginPath("melvanta_test_threaded_effect");
	EXPECT_EQ(fHost->CreateInstance(effect.c_str(), true, nullptr, 1, true), nullptr);
	EXPECT_STREQ(fHost->LastAlert(),
		"Plug-in \"melvanta_test_threaded_effect.so\" is a VST effect.\nPlease select a VST "
		"instrument.");
	// This test holds no handle of its own: the library is loaded only because the host keeps it.
	void* library = dlopen(effect.c_str(), RTLD_NOW | RTLD_NOLOAD);
	// RTLD_NOLOAD gives a handle only for a library already in memory. The handle adds a
	// reference, which the dlclose at the end gives back.
	ASSERT_NE(library, nullptr);
	auto control =
		reinterpret_cast<TestPluginControlProc>(dlsym(library, "TestPluginControlBlock"));
	ASSERT_NE(control, nullptr);
	TestPluginControl* plugin = control();
	EXPECT_EQ(plugin->workersStarted, 1);
	// The stopped worker shows that the refused effect was closed and not just dropped. A thread
	// still running in a library that has been unloaded would crash the process.
	EXPECT_EQ(plugin->workersStopped, 1);

	// Loaded as the effect it is, released and loaded again: the same library each time.
	for (int32 round = 0; round < 2; round++) {
		VstInstance* instance = fHost->CreateOnGuiThread(effect.c_str(), kVstLoadEffect);
		ASSERT_NE(instance, nullptr);
		EXPECT_EQ(instance->Status(), kVstStatusLoaded);
		fHost->DeleteOnGuiThread(instance);
	}
	// One start from the refused load and one from each of the two rounds, every one matched by a
	// stop.
	EXPECT_EQ(plugin->workersStarted, 3);
	EXPECT_EQ(plugin->workersStopped, 3);
	dlclose(library);
}

TEST_F(VstHostTest, APluginThatNeverReturnsHoldsUpNoRequestPastTheTimeout)
{
	fHost->SetRequestTimeout(300);
	fPlugin->config.hangInOpen = true;
	std::string path = TestInstrumentPath();
	// Lets the open call that is held up return. The store is atomic because the plug-in runs on
	// another thread.
	auto release = [&] { __atomic_store_n(&fPlugin->releaseOpen, true, __ATOMIC_RELEASE); };
	// Made on a thread of its own, so that a request that never returns shows up as a failed wait
	// and does not hang the test.
	auto first = std::async(std::launch::async,
		[&] { return fHost->CreateInstance(path.c_str(), true, nullptr, 1, true); });
	if (first.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
		// Needed before leaving: the future from std::async waits for its thread when it is
		// destroyed, which would hang here if the plug-in were still held.
		release();
		FAIL() << "the request waited for the plug-in";
	}
	EXPECT_EQ(first.get(), nullptr);
	EXPECT_STREQ(fHost->LastAlert(),
		"Error when instantiating plug-in \"melvanta_test_instrument.so\".\nPlease contact "
		"support.");
	EXPECT_EQ(__atomic_load_n(&fPlugin->opensHanging, __ATOMIC_ACQUIRE), 1);

	// While the GUI thread is held up, a request fails at once rather than after its own wait.
	fHost->SetRequestTimeout(60000);
	auto second = std::async(std::launch::async,
		[&] { return fHost->CreateInstance(path.c_str(), true, nullptr, 1, true); });
	// The request may now wait for 60 seconds, so an answer within 10 can only be an immediate
	// refusal.
	bool answered = second.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
	EXPECT_TRUE(answered);
	// Cleared before the release, so that the opens that follow do not hang too.
	fPlugin->config.hangInOpen = false;
	release();
	EXPECT_EQ(second.get(), nullptr);

	// Once the plug-in returns, the instance made too late is closed and requests work again.
	VstInstance* instance = nullptr;
	(void)WaitUntil([&] {
		// Asked repeatedly, as requests may still be refused until the GUI thread is free again.
		instance = fHost->CreateInstance(path.c_str(), true, nullptr, 1, true);
		return instance != nullptr;
	});
	ASSERT_NE(instance, nullptr);
	// The late open and this one. The refused requests in between never reached the plug-in, and
	// the single close belongs to the late instance.
	EXPECT_EQ(fPlugin.CountCalls(kVstEffOpen), 2);
	EXPECT_EQ(fPlugin.CountCalls(kVstEffClose), 1);
	fHost->ReleaseInstance(instance);
	EXPECT_EQ(fPlugin.CountCalls(kVstEffClose), 2);
}

TEST_F(VstHostTest, QuittingLeavesAGuiThreadThatAPluginHoldsUp)
{
	const std::string path = TestInstrumentPath();
	auto release = [&] { __atomic_store_n(&fPlugin->releaseOpen, true, __ATOMIC_RELEASE); };
	// Counts the open calls that are held up at this moment, so 0 means that the plug-in has
	// returned.
	auto hanging = [&] { return __atomic_load_n(&fPlugin->opensHanging, __ATOMIC_ACQUIRE); };
	struct Case {
		const char* what;
		int32 requestTimeout;
		int32 stopTimeout;
		// The request gives up before the stop: the thread is then known to be held up.
		bool givenUpFirst;
	};
	// In the first case the stop gives up after 300 ms while the request still has most of its
	// 3000 ms left. In the second the request gives up first, and the stop must not use its 60000
	// ms: it has to see that the thread is stuck, or the 10 seconds allowed below run out.
	const Case cases[] = {
		{"held up in a request still waited for", 3000, 300, false},
		{"known to be held up", 300, 60000, true},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		// The round before destroyed its host; the first round uses the one from the fixture.
		if (fHost == nullptr) {
			fHost = std::make_unique<VstHost>(nullptr);
			ASSERT_EQ(fHost->Start(), P_OK);
		}
		// Takes back the release of the round before, which would let the plug-in through at once.
		__atomic_store_n(&fPlugin->releaseOpen, false, __ATOMIC_RELEASE);
		fPlugin.ClearCalls();
		fPlugin->config.hangInOpen = true;
		fHost->SetRequestTimeout(test.requestTimeout);
		// Both threads work through this pointer, and both have finished by the time fHost is
		// reset: one future has been read and the other was seen ready.
		VstHost* host = fHost.get();
		auto creating = std::async(std::launch::async,
			[host, &path] { return host->CreateInstance(path.c_str(), true, nullptr, 1, true); });
		(void)WaitUntil([&] { return hanging() != 0; });
		// The plug-in has to be inside its open call before the stop, or the test would stop an
		// idle thread.
		ASSERT_EQ(hanging(), 1);
		if (test.givenUpFirst) {
			EXPECT_EQ(creating.get(), nullptr);
		}

		// The same setting bounds the wait in StopGuiThread, hence the second call.
		fHost->SetRequestTimeout(test.stopTimeout);
		testing::internal::CaptureStderr();
		auto stopping = std::async(std::launch::async, [host] { host->StopGuiThread(); });
		const bool stopped =
			stopping.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
		// The capture ends before the outcome is examined, so that the failing way out does not
		// leave standard error redirected.
		const std::string said = testing::internal::GetCapturedStderr();
		if (!stopped) {
			release();
			stopping.wait();
			FAIL() << "quitting waited for the plug-in";
		}
		EXPECT_NE(said.find("The plug-in GUI thread did not end"), std::string::npos) << said;
		EXPECT_FALSE(fHost->IsGuiThreadRunning());
		EXPECT_EQ(fHost->CreateOnGuiThread(path.c_str(), kVstLoadInstrument), nullptr);
		// In the other case the result has been read already, and get may be called only once on a
		// future.
		if (!test.givenUpFirst) {
			EXPECT_EQ(creating.get(), nullptr);
		}

		// The host goes while the plug-in still holds the thread; when the plug-in returns, the
		// thread closes the instance made too late on what it kept of the host, and ends.
		fHost.reset();
		fPlugin->config.hangInOpen = false;
		release();
		(void)WaitUntil([&] { return TestLiveEffects(fPlugin.Get()) <= 0; });
		// The wait also ends on a negative count, so one close too many would be caught here.
		EXPECT_EQ(TestLiveEffects(fPlugin.Get()), 0);
		EXPECT_EQ(hanging(), 0);
		EXPECT_EQ(fPlugin.CountCalls(kVstEffOpen), 1);
		EXPECT_EQ(fPlugin.CountCalls(kVstEffClose), 1);
	}
}

TEST(VstHostScanTest, ScanFindsPluginFilesDownToTheDepth)
{
	TempFolder folder;
	namespace fs = std::filesystem;
	for (const char* sub : {"x/y/z", ".cache"})
		fs::create_directories(fs::path(folder.Path()) / sub);
	for (const char* file :
		{"A.so", "x/B.so", "x/y/C.so", "x/y/z/D.so", "E.SO", "x/F.so.txt", ".cache/G.so"})
		folder.WriteFile(file, "");
	// A folder whose name ends like a plug-in file.
	fs::create_directories(fs::path(folder.Path()) / "H.so");

	VstHost host(nullptr);
	std::string root = folder.Path();
	host.ScanDirectory(root.c_str(), kVstScanDepth);
	std::vector<std::string> found;
	for (int32 i = 0; i < host.CountScannedPlugins(); i++)
		found.push_back(host.PluginPathAt(i));
	// The order in which a directory lists its entries is not fixed.
	std::sort(found.begin(), found.end());
	// Left out are D.so, one level below the depth; E.SO, whose ending is in capitals; F, which
	// ends in .txt; G.so, in a folder whose name starts with a dot; and H.so, which is itself a
	// folder.
	std::vector<std::string> expected = {root + "/A.so", root + "/x/B.so", root + "/x/y/C.so"};
	EXPECT_EQ(found, expected);
	host.ClearPluginList();
	EXPECT_EQ(host.CountScannedPlugins(), 0);
	EXPECT_EQ(host.PluginPathAt(0), nullptr);
}

// $VST_PATH and $LXVST_PATH, when they name anything, stand for the standard folders.
TEST(VstHostScanTest, DefaultFoldersAreVstPathsElseHomeAndTheSystem)
{
	const char* names[] = {"VST_PATH", "LXVST_PATH", "HOME"};
	std::vector<std::pair<bool, std::string>> saved;
	for (const char* name : names) {
		// Whether a variable was set is kept apart from its value, because unset and empty must be
		// restored differently.
		const char* value = getenv(name);
		saved.emplace_back(value != nullptr, value != nullptr ? value : "");
	}
	// A fixed home folder makes the expected paths the same on every machine.
	setenv("HOME", "/home/tester", 1);
	std::vector<std::string> standard = {"/home/tester/.vst", "/home/tester/.lxvst", "/usr/lib/vst",
		"/usr/lib/lxvst", "/usr/local/lib/vst", "/usr/local/lib/lxvst"};
	for (const char* lib64 :
		{"/usr/lib64/vst", "/usr/lib64/lxvst", "/usr/local/lib64/vst", "/usr/local/lib64/lxvst"}) {
		// The lib64 folders are expected only where they exist; the other standard folders are
		// listed either way.
		if (std::filesystem::is_directory(lib64))
			standard.push_back(lib64);
	}
	struct Case {
		const char* vstPath;
		const char* lxvstPath;
		std::vector<std::string> expected;
	} cases[] = {
		{"/opt/vst:relative::/srv/vst/", nullptr, {"/opt/vst", "/srv/vst"}},
		{nullptr, "/opt/lxvst", {"/opt/lxvst"}},
		{"/opt/vst", "/opt/lxvst:/srv/lxvst", {"/opt/vst", "/opt/lxvst", "/srv/lxvst"}},
		{"", "", standard},
		{nullptr, "relative", standard},
		{nullptr, nullptr, standard},
	};
	// Relative and empty parts are dropped and a trailing slash is cut, so
	// "/opt/vst:relative::/srv/vst/" leaves /opt/vst and /srv/vst. When nothing usable is left, as
	// with "relative" alone, the standard folders take over. With both variables set, VST_PATH
	// comes first.
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.vstPath != nullptr ? c.vstPath : "(unset)") + " "
			+ (c.lxvstPath != nullptr ? c.lxvstPath : "(unset)"));
		c.vstPath != nullptr ? setenv("VST_PATH", c.vstPath, 1) : unsetenv("VST_PATH");
		c.lxvstPath != nullptr ? setenv("LXVST_PATH", c.lxvstPath, 1) : unsetenv("LXVST_PATH");
		PList folders;
		VstHost::DefaultFolders(&folders);
		std::vector<std::string> found;
		for (int32 i = 0; i < folders.CountItems(); i++) {
			found.push_back(static_cast<const char*>(folders.ItemAt(i)));
			// The strings in the list belong to the caller, so each is copied and then freed.
			free(folders.ItemAt(i));
		}
		EXPECT_EQ(found, c.expected);
	}
	for (size_t i = 0; i < saved.size(); i++)
		saved[i].first ? setenv(names[i], saved[i].second.c_str(), 1) : unsetenv(names[i]);
}

TEST(VstHostScanTest, DefaultFolderIsTheFirstThatExists)
{
	TempFolder folder;
	const char* oldPath = getenv("VST_PATH");
	// Copied at once, because setenv may change the storage that getenv points to.
	std::string savedPath = oldPath != nullptr ? oldPath : "";
	setenv("VST_PATH", ("/nonexistent/vst:" + folder.Path()).c_str(), 1);
	char found[kVstScanPathLength + 1];
	// The first folder named does not exist, so the second is taken.
	VstHost::FindDefaultVSTFolder(found, sizeof(found));
	oldPath != nullptr ? setenv("VST_PATH", savedPath.c_str(), 1) : unsetenv("VST_PATH");
	std::string expected = folder.Path();
	EXPECT_EQ(std::string(found), expected);
}

TEST_F(VstHostTest, ScanProbesInAChildAndRegistersOnlyTheInstrumentsThatLoad)
{
	TempFolder plugins;
	namespace fs = std::filesystem;
	for (const char* name : {"melvanta_test_instrument", "melvanta_test_instrument_crash_load",
			 "melvanta_test_instrument_crash_open", "melvanta_test_threaded_effect"})
		fs::copy_file(TestPluginPath(name), fs::path(plugins.Path()) / (std::string(name) + ".so"));
	// The ending makes the scan try this file, although nothing can load it.
	plugins.WriteFile("broken.so", "not a library");
	std::string root = plugins.Path();
	PList userFolders;
	userFolders.AddItem(const_cast<char*>(root.c_str()));
	PMessage settings(FourCC('v', 's', 't', 'i'));
	// The result counts what was registered, one instrument, and not the five files scanned.
	EXPECT_EQ(fHost->ScanAndRegister(&userFolders, &settings, false), 1);
	ASSERT_EQ(fHost->CountScannedPlugins(), 5);
	struct Expected {
		const char* leaf;
		int32 status;
	};
	// The effect is told as one, not taken for a crash (its entry point's thread keeps running
	// until the probe closes it). The thread sanitizer cannot follow a thread started in a
	// forked child and ends the child: there it is reported as crashed.
#if defined(__SANITIZE_THREAD__)
	constexpr int32 kThreadedEffectStatus = kVstStatusCrashed;
#else
	constexpr int32 kThreadedEffectStatus = kVstStatusIsEffect;
#endif
	const Expected expected[] = {
		{"/melvanta_test_instrument.so", kVstStatusLoaded},
		{"/melvanta_test_instrument_crash_load.so", kVstStatusCrashed},
		{"/melvanta_test_instrument_crash_open.so", kVstStatusCrashed},
		{"/melvanta_test_threaded_effect.so", kThreadedEffectStatus},
		{"/broken.so", kVstStatusMissing},
	};
	for (int32 i = 0; i < 5; i++) {
		std::string path = fHost->PluginPathAt(i);
		SCOPED_TRACE(path);
		int32 status = 1;
		// Files are looked up by name because the scan order is not fixed. The leading slash in
		// the table makes the whole file name match and not just its tail.
		for (const Expected& entry : expected) {
			if (path.ends_with(entry.leaf))
				status = entry.status;
		}
		EXPECT_EQ(fHost->ScanStatusAt(i), status);
	}
	ASSERT_EQ(fHost->CountPlugins(), 1);
	EXPECT_STREQ(settings.GetString("path", 0), (root + "/melvanta_test_instrument.so").c_str());
	EXPECT_STREQ(settings.GetString("name", 0), "Test Instrument");
	// The four files that did not qualify left nothing in the settings.
	EXPECT_EQ(settings.GetString("path", 1), nullptr);
	EXPECT_TRUE(std::filesystem::exists(fFolder / "melvanta_test_instrument.so.mvINST"));

	VstProbeResult result;
	// A child process has its own copy of the memory, so the name and program count reach this
	// process only through the result.
	ASSERT_EQ(VstHost::ProbeInChild(TestInstrumentPath().c_str(), &result), kVstStatusLoaded);
	EXPECT_STREQ(result.effectName, "Test Instrument");
	EXPECT_EQ(result.programs, 3);
	EXPECT_TRUE(result.isInstrument);
}

TEST_F(VstHostTest, AProbeChildHoldsOnlyTheStandardDescriptorsAndItsReport)
{
	const char* server = getenv("MELVANTA_TEST_JACK_SERVER");
	if (server == nullptr)
		GTEST_SKIP() << "MELVANTA_TEST_JACK_SERVER is not set (tools/test-services.sh starts one)";
	// A JACK client's connections are what a child left holding them keeps the server waiting on.
	PlatJackClient client;
	ASSERT_EQ(client.Open("melvanta-probe", server, nullptr, nullptr, nullptr), 0)
		<< client.LastError();
	std::string report = fFolder / "descriptors.txt";
	// Strictly less, because strcpy also writes the terminating zero.
	ASSERT_LT(report.size(), sizeof(fPlugin->config.descriptorReport));
	// Set before the child is forked, which therefore inherits the path; the plug-in loaded there
	// writes its open descriptors to this file.
	strcpy(fPlugin->config.descriptorReport, report.c_str());
	VstProbeResult result;
	EXPECT_EQ(VstHost::ProbeInChild(TestInstrumentPath().c_str(), &result), kVstStatusLoaded);
	fPlugin->config.descriptorReport[0] = '\0';
	// Closed only after the probe, so that the client's descriptors were open when the child
	// started.
	client.Close();

	std::ifstream lines(report);
	ASSERT_TRUE(lines.good());
	std::map<int, std::string> held;
	std::string all;
	int fd = -1;
	std::string target;
	while (lines >> fd >> target) {
		// Lines hold a descriptor number and what it refers to; the second map of the text, in
		// all, is there for failure messages.
		held[fd] = target;
		all += std::to_string(fd) + " " + target + "\n";
	}
	EXPECT_EQ(held.size(), 4u) << all;
	for (int standard : {0, 1, 2})
		EXPECT_EQ(held.count(standard), 1u) << all;
	// Searching backwards from position 0 tests only the start of the text. Linux shows a pipe as
	// "pipe:" and a number, and this one carries the child's report.
	EXPECT_EQ(held[3].rfind("pipe:", 0), 0u) << all;
}

TEST_F(VstHostTest, AScanOfRealPluginsRegistersTheirInstruments)
{
	// The plug-ins of Debian's dpf-plugins-vst (tools/install-deps.sh installs it), copied into a
	// folder of their own, so that whatever else is installed on the machine stays out.
	const char* system = "/usr/lib/vst";
	const char* instruments[] = {"Kars-vst.so", "Nekobi-vst.so"};
	const char* effects[] = {"3BandEQ-vst.so", "3BandSplitter-vst.so", "AmplitudeImposer-vst.so",
		"CycleShifter-vst.so", "MVerb-vst.so", "MaBitcrush-vst.so", "MaFreeverb-vst.so",
		"MaGigaverb-vst.so", "MaPitchshift-vst.so", "PingPongPan-vst.so", "SoulForce-vst.so"};
	namespace fs = std::filesystem;
	// The first instrument stands for the whole package: without it the test is skipped, but with
	// it the second must be there too or the test fails.
	if (!fs::exists(fs::path(system) / instruments[0]))
		GTEST_SKIP() << system << "/" << instruments[0]
					 << " is not installed (Debian package dpf-plugins-vst)";
	TempFolder plugins;
	int32 copied = 0;
	for (const char* name : instruments) {
		ASSERT_TRUE(fs::exists(fs::path(system) / name)) << name;
		fs::copy_file(fs::path(system) / name, fs::path(plugins.Path()) / name);
		copied++;
	}
	for (const char* name : effects) {
		// Effects that are not there are passed over, so the scan is held to the number copied and
		// not to a fixed one.
		if (fs::exists(fs::path(system) / name)) {
			fs::copy_file(fs::path(system) / name, fs::path(plugins.Path()) / name);
			copied++;
		}
	}
	std::string root = plugins.Path();
	PList userFolders;
	userFolders.AddItem(const_cast<char*>(root.c_str()));
	PMessage settings(FourCC('v', 's', 't', 'i'));
	// Only the two instruments are registered, however many effects were copied.
	EXPECT_EQ(fHost->ScanAndRegister(&userFolders, &settings, false), 2);
	ASSERT_EQ(fHost->CountScannedPlugins(), copied);
	for (int32 i = 0; i < fHost->CountScannedPlugins(); i++) {
		std::string path = fHost->PluginPathAt(i);
		SCOPED_TRACE(path);
		bool instrument = path.ends_with("Kars-vst.so") || path.ends_with("Nekobi-vst.so");
		EXPECT_EQ(fHost->ScanStatusAt(i), instrument ? kVstStatusLoaded : kVstStatusIsEffect);
	}
	for (const char* name : instruments) {
		int32 index = fHost->FindPlugin(name);
		ASSERT_GE(index, 0) << name;
		// The path registered is that of the copy in the temporary folder, not of the installed
		// file.
		EXPECT_EQ(fHost->RegisteredPathAt(index), root + "/" + name);
		EXPECT_TRUE(fs::exists(fFolder / (std::string(name) + ".mvINST"))) << name;
	}
	EXPECT_EQ(fHost->FindPlugin("3BandEQ-vst.so"), -1);
}
