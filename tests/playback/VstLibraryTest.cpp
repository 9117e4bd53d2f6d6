// The plug-in library of the standard folders: every file probed once in a child process and
// remembered with its size and date, probed again only when it changed or its instrument file
// went; effects and broken files kept as left out, with the reason.
#include "playback/VstLibrary.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/PMessage.h"
#include "framework/TempFolder.h"
#include "music/InstrumentDB.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"

#include "VstTestSupport.h"

namespace {

namespace fs = std::filesystem;

class VstLibraryTest : public testing::Test {
protected:
	void SetUp() override
	{
		// Each probe in a probe program started afresh, as the program's are.
		VstHost::SetProbeProgram(MELVANTA_VST_PROBE_PROGRAM);
		ASSERT_TRUE(fInstrumentFolder.IsValid() && fPlugins.IsValid());
		fInstruments = std::make_unique<InstrumentDB>(fInstrumentFolder.Path().c_str());
		fInstruments->SetFlag(kDBNoAutoSave, true);
		fInstruments->InitAndLoad();
		gInstrumentDB = fInstruments.get();
		fs::create_directories(fs::path(fPlugins.Path()) / "more" / ".hidden");
		Copy("melvanta_test_instrument", "synth.so");
		Copy("melvanta_test_threaded_effect", "more/effect.so");
		Copy("melvanta_test_instrument_crash_load", "crash.so");
		Copy("melvanta_test_instrument", "more/.hidden/unseen.so");
		fPlugins.WriteFile("broken.so", "not a library");
		fPlugins.WriteFile("notes.txt", "not a plug-in");
	}
	void TearDown() override
	{
		gInstrumentDB = nullptr;
		fInstruments.reset();
		VstHost::SetProbeProgram(nullptr);
	}

	void Copy(const char* plugin, const std::string& leaf)
	{
		fs::copy_file(TestPluginPath(plugin), fs::path(fPlugins.Path()) / leaf);
	}
	std::string PluginPath(const std::string& leaf) const { return fPlugins.Path() + "/" + leaf; }
	std::string InstrumentFile() const { return fInstrumentFolder.Path() + "/synth.so.mvINST"; }

	// Scans with what the last scan remembered, as the next start does; the probes it ran.
	int32 Scan(VstLibrary* library)
	{
		PMessage remembered;
		fLast.WriteRemembered(&remembered);
		library->ReadRemembered(&remembered);
		const int32 before = VstHost::CountProbes();
		library->Scan({fPlugins.Path(), fPlugins.Path() + "/"}, fInstrumentFolder.Path());
		fLast = *library;
		return VstHost::CountProbes() - before;
	}
	std::map<std::string, VstLibraryFile> ByPath(const VstLibrary& library) const
	{
		std::map<std::string, VstLibraryFile> files;
		for (const VstLibraryFile& file : library.Files())
			files[file.path] = file;
		return files;
	}

	TempFolder fInstrumentFolder;
	TempFolder fPlugins;
	std::unique_ptr<InstrumentDB> fInstruments;
	VstLibrary fLast;
};

}  // namespace

TEST_F(VstLibraryTest, EachFileIsProbedOnceAndAgainOnlyWhenItChanged)
{
	VstLibrary first;
	// A folder named twice is looked through once; hidden folders and other files not at all.
	EXPECT_EQ(Scan(&first), 4);
	auto files = ByPath(first);
	ASSERT_EQ(files.size(), 4u);
	const VstLibraryFile& synth = files[PluginPath("synth.so")];
	EXPECT_TRUE(synth.instrument);
	EXPECT_TRUE(synth.probed);
	EXPECT_EQ(synth.name, "Test Instrument");
	EXPECT_EQ(synth.info, "Melvanta Tests  (3 presets)");
	EXPECT_EQ(synth.uniqueID, (int32)FourCC('M', 'v', 'T', 'i'));
	// The probe wrote the instrument file: the plug-in never loaded into this process.
	EXPECT_TRUE(fs::exists(InstrumentFile()));
	EXPECT_EQ(first.CountInstruments(), 1);
	struct Expected {
		const char* leaf;
		int32 status;
		const char* reason;
	} leftOut[] = {
		{"more/effect.so", kVstStatusIsEffect, nullptr},
		{"crash.so", kVstStatusCrashed, "crashed or hung"},
		{"broken.so", kVstStatusMissing, "not a VST plug-in that loads"},
	};
	for (const Expected& entry : leftOut) {
		SCOPED_TRACE(entry.leaf);
		const VstLibraryFile& file = files[PluginPath(entry.leaf)];
		EXPECT_FALSE(file.instrument);
		EXPECT_EQ(file.status, entry.status);
		const std::string reason = VstLibrary::LeftOutReason(file);
		EXPECT_EQ(reason.rfind(file.path + ": ", 0), 0u) << reason;
		if (entry.reason != nullptr) {
			EXPECT_NE(reason.find(entry.reason), std::string::npos) << reason;
		}
	}
	EXPECT_NE(VstLibrary::LeftOutReason(files[PluginPath("more/effect.so")]).find("effect"),
		std::string::npos);

	// The next start probes nothing and knows the same.
	VstLibrary second;
	EXPECT_EQ(Scan(&second), 0);
	auto again = ByPath(second);
	ASSERT_EQ(again.size(), 4u);
	for (const auto& [path, file] : files) {
		SCOPED_TRACE(path);
		EXPECT_FALSE(again[path].probed);
		EXPECT_EQ(again[path].status, file.status);
		EXPECT_EQ(again[path].instrument, file.instrument);
		EXPECT_EQ(again[path].info, file.info);
	}

	// A file of another size or date, and an instrument whose instrument file went, are probed
	// again; a file that went is forgotten.
	fs::resize_file(PluginPath("broken.so"), 3);
	fs::remove(InstrumentFile());
	fs::remove(PluginPath("crash.so"));
	VstLibrary third;
	EXPECT_EQ(Scan(&third), 2);
	auto changed = ByPath(third);
	EXPECT_EQ(changed.size(), 3u);
	EXPECT_TRUE(changed[PluginPath("synth.so")].probed);
	EXPECT_TRUE(changed[PluginPath("broken.so")].probed);
	EXPECT_FALSE(changed[PluginPath("more/effect.so")].probed);
	EXPECT_EQ(changed.count(PluginPath("crash.so")), 0u);
	EXPECT_TRUE(fs::exists(InstrumentFile()));
	fs::last_write_time(PluginPath("more/effect.so"),
		fs::last_write_time(PluginPath("more/effect.so")) + std::chrono::seconds(5));
	VstLibrary fourth;
	EXPECT_EQ(Scan(&fourth), 1);
}

// Settings of another version or a damaged file: entries without their dates are dropped, and
// their files probed again.
TEST_F(VstLibraryTest, RememberedEntriesWithoutTheirStampsAreProbedAgain)
{
	VstLibrary first;
	ASSERT_EQ(Scan(&first), 4);
	PMessage remembered;
	first.WriteRemembered(&remembered);
	remembered.RemoveName("date");
	VstLibrary second;
	second.ReadRemembered(&remembered);
	const int32 before = VstHost::CountProbes();
	second.Scan({fPlugins.Path()}, fInstrumentFolder.Path());
	EXPECT_EQ(VstHost::CountProbes() - before, 4);
}

TEST_F(VstLibraryTest, ACancelledScanStopsAtOnce)
{
	std::atomic<bool> cancel{true};
	VstLibrary library;
	const int32 before = VstHost::CountProbes();
	library.Scan({fPlugins.Path()}, fInstrumentFolder.Path(), &cancel);
	EXPECT_EQ(VstHost::CountProbes(), before);
	EXPECT_TRUE(library.Files().empty());
}
