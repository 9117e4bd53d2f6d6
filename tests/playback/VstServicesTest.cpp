// The host as the lower layers use it: instruments load their plug-in through it, and a
// composition file stores and restores its instances and their state.
#include <memory>
#include <string>

#include <string.h>

#include <gtest/gtest.h>

#include "composition/Composition.h"
#include "composition/CompositionServices.h"
#include "composition/Track.h"
#include "framework/TempFolder.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "music/SoundSourceServices.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"

#include "VstTestSupport.h"

namespace {

// The plug-in's file name, which the tests use both as the instrument group to look up in the
// database and as the name FindPlugin resolves.
constexpr const char* kGroup = "melvanta_test_instrument.so";

// Each test gets an empty temporary folder, a database published through gInstrumentDB and a
// started host that knows one plug-in. The test instrument keeps its state in one block per loaded
// library, so the tests read through fPlugin what the host did to any instance.
class VstServicesTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fFolder.IsValid());
		fInstruments = std::make_unique<InstrumentDB>(fFolder.Path().c_str());
		fInstruments->SetFlag(kDBNoAutoSave, true);
		fInstruments->InitAndLoad();
		gInstrumentDB = fInstruments.get();
		// This must come before the host makes an effect: the entry point copies config.flags into
		// each new effect, so a later change would not reach one already made.
		fPlugin->config.flags &= ~kVstFlagHasEditor;
		fHost = std::make_unique<VstHost>(nullptr);
		ASSERT_EQ(fHost->Start(), P_OK);
		ASSERT_TRUE(fHost->AddPlugin(TestInstrumentPath().c_str(), nullptr, nullptr, nullptr));
		ASSERT_EQ(fInstruments->ImportInstrumentFile(TestInstrumentPath().c_str(), false), 1);
	}

	void TearDown() override
	{
		// The host goes while the database is still alive, and the global is cleared before the
		// database it points to is deleted.
		fHost.reset();
		gInstrumentDB = nullptr;
		fInstruments.reset();
	}

	TempFolder fFolder;
	TestPluginHandle fPlugin;
	std::unique_ptr<InstrumentDB> fInstruments;
	std::unique_ptr<VstHost> fHost;
};

}  // namespace

TEST_F(VstServicesTest, HostInstallsItsServicesWhileItLives)
{
	EXPECT_NE(GetPluginHostService(), nullptr);
	EXPECT_NE(GetCompositionPluginHost(), nullptr);
	EXPECT_EQ(GetPluginHostService()->FindPlugin(kGroup), 0);
	EXPECT_STREQ(GetPluginHostService()->PluginPathAt(0), TestInstrumentPath().c_str());
	fHost.reset();
	EXPECT_EQ(GetPluginHostService(), nullptr);
	EXPECT_EQ(GetCompositionPluginHost(), nullptr);
}

TEST_F(VstServicesTest, InstrumentLoadsItsPluginThroughTheHost)
{
	const Instrument* init = fInstruments->GetInstrumentInGroup(kGroup, 2);
	ASSERT_NE(init, nullptr);
	EXPECT_STREQ(init->fName, "Init");
	// Declared outside the inner scope so that it outlives the instrument that is given its
	// address.
	uint8 channel = 3;
	int owner = 0;
	{
		Instrument instrument;
		instrument.SetChannelPointer(&channel);
		EXPECT_EQ(instrument.Load(init, &owner, 5), nullptr);
		VstInstance* instance = instrument.GetVstInstance();
		ASSERT_NE(instance, nullptr);
		EXPECT_TRUE(fHost->HasInstance(instance));
		EXPECT_EQ(fHost->UseCount(instance), 1);
		// The plug-in stores the value of each effSetProgram here, so 2 shows that loading "Init"
		// selected its program.
		EXPECT_EQ(fPlugin->currentProgram, 2);
		instrument.Unload();
		EXPECT_FALSE(fHost->HasInstance(instance));
	}
	EXPECT_EQ(fHost->CountInstances(), 0);
}

TEST_F(VstServicesTest, CompositionFileRestoresInstancesAndTheirState)
{
	std::string path = fFolder / "song.mvCOMP";
	const Instrument* lead = fInstruments->GetInstrumentInGroup(kGroup, 0);
	ASSERT_NE(lead, nullptr);
	{
		Composition composition;
		Track* track = composition.AddTrack(lead);
		ASSERT_NE(track, nullptr);
		VstInstance* instance = track->GetInstrument()->GetVstInstance();
		ASSERT_NE(instance, nullptr);
		EXPECT_EQ(fHost->UseCount(instance), 1);
		fPlugin->params[0] = 0.3f;
		fPlugin->params[2] = 0.9f;
		instance->SetOutputGain(0.7f);
		ASSERT_EQ(composition.Save(path.c_str()), P_OK);
	}
	EXPECT_EQ(fHost->CountInstances(), 0);
	// The control block outlives the closed instance, and making a new effect does not reset
	// params. Without these zeros, 0.3 and 0.9 would still be there and the checks below would
	// pass even if nothing were restored.
	fPlugin->params[0] = 0.0f;
	fPlugin->params[2] = 0.0f;

	Composition restored;
	ASSERT_EQ(restored.Load(path.c_str()), P_OK);
	ASSERT_EQ(restored.CountTracks(), 1);
	VstInstance* instance = restored.TrackAt(0)->GetInstrument()->GetVstInstance();
	ASSERT_NE(instance, nullptr);
	EXPECT_TRUE(fHost->HasInstance(instance));
	EXPECT_EQ(fHost->UseCount(instance), 1);
	EXPECT_FLOAT_EQ(fPlugin->params[0], 0.3f);
	EXPECT_FLOAT_EQ(fPlugin->params[2], 0.9f);
	EXPECT_FLOAT_EQ(instance->OutputGain(), 0.7f);
}

TEST_F(VstServicesTest, RegisteredPluginsBringTheirInstrumentFiles)
{
	// A second database on the same folder starts without the plug-in's group, so what appears
	// after RegisterInstrumentFiles came from that call.
	InstrumentDB fresh(fFolder.Path().c_str());
	fresh.SetFlag(kDBNoAutoSave, true);
	fresh.InitAndLoad();
	gInstrumentDB = &fresh;
	EXPECT_EQ(fresh.GetInstrumentInGroup(kGroup, 0), nullptr);
	fHost->RegisterInstrumentFiles();
	const Instrument* first = fresh.GetInstrumentInGroup(kGroup, 0);
	ASSERT_NE(first, nullptr);
	EXPECT_STREQ(first->fName, "Warm Pad");
	EXPECT_EQ(first->fKind, kInstrumentKindVST);
	// fresh is destroyed when this body ends, before TearDown resets the host, so the global must
	// point to the fixture's database again by then.
	gInstrumentDB = fInstruments.get();
}
