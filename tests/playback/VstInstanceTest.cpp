// The plug-in instance against the project's test instrument: loading and its status codes,
// names, programs, the state block, the event drain and processing.
#include "playback/VstInstance.h"

#include <memory>
#include <string>
#include <vector>

#include <string.h>

#include <gtest/gtest.h>

#include "VstTestSupport.h"

namespace {

// The defaults suit most tests: instrument, no editor. A caller that gives its own flags replaces
// both, so it has to add kVstLoadNoEditor itself. Construction does the loading, so anything set
// through a TestPluginHandle to influence it has to be set before this call.
std::unique_ptr<VstInstance> Load(const std::string& path,
	uint32 flags = kVstLoadInstrument | kVstLoadNoEditor)
{
	return std::make_unique<VstInstance>(path.c_str(), flags);
}

}  // namespace

// Runs a table of load cases. The same instrument gives different results as its magic, its synth
// flag or the requested kind changes: an instrument asked for as an effect gives -3, an effect
// asked for as an instrument -4, and a missing library, entry point or magic -1.
TEST(VstInstanceTest, LoadStatusFollowsEntryPointMagicAndKind)
{
	struct Case {
		const char* plugin;
		bool effect;
		bool badMagic;
		uint32 flags;
		int32 status;
		// A plug-in refused for its kind is closed (its entry point made the effect); a record
		// of the wrong magic is no effect to close.
		int32 closes;
	} cases[] = {
		{"melvanta_test_instrument", false, false, kVstLoadInstrument, 0, 0},
		{"melvanta_test_instrument_main", false, false, kVstLoadInstrument, 0, 0},
		{"melvanta_test_instrument_no_entry", false, false, kVstLoadInstrument, -1, 0},
		{"no_such_plugin", false, false, kVstLoadInstrument, -1, 0},
		{"melvanta_test_instrument", false, true, kVstLoadInstrument, -1, 0},
		{"melvanta_test_instrument", false, false, kVstLoadEffect, -3, 1},
		{"melvanta_test_instrument", true, false, kVstLoadInstrument, -4, 1},
		{"melvanta_test_instrument", true, false, kVstLoadEffect, 0, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(
			std::string(c.plugin) + (c.effect ? " effect" : "") + (c.badMagic ? " magic" : ""));
		// Taken before the load, so the configuration is in place when the entry point runs, and
		// kept after it, so the call log can be read even when the load is refused. Get() may be
		// null, hence the checks before use.
		TestPluginHandle plugin(TestPluginPath(c.plugin));
		if (plugin.Get() != nullptr) {
			if (c.effect)
				plugin->config.flags &= ~kVstFlagIsSynth;
			plugin->config.badMagic = c.badMagic;
		}
		auto instance = Load(TestPluginPath(c.plugin), c.flags | kVstLoadNoEditor);
		EXPECT_EQ(instance->Status(), c.status);
		// Status 0 alone is not enough: the last row loads an effect with success and still has to
		// answer false here.
		EXPECT_EQ(instance->IsLoadedInstrument(), c.status == 0 && !c.effect);
		if (c.status != 0) {
			EXPECT_EQ(instance->Effect(), nullptr);
			// A refused plug-in is not opened.
			if (plugin.Get() != nullptr) {
				EXPECT_EQ(plugin.CountCalls(kVstEffOpen), 0);
				EXPECT_EQ(plugin.CountCalls(kVstEffClose), c.closes);
			}
		}
	}
}

// The constructor has to contain the fault and return normally. The object stays usable for asking
// its status, with no effect behind it.
TEST(VstInstanceTest, FaultInEntryPointGivesCrashedStatus)
{
	auto instance = Load(TestPluginPath("melvanta_test_instrument_crash_load"));
	EXPECT_EQ(instance->Status(), kVstStatusCrashed);
	EXPECT_EQ(instance->Effect(), nullptr);
}

TEST(VstInstanceTest, OpensInOrderAndCopiesTheEffectRecord)
{
	TestPluginHandle plugin;
	auto instance = Load(TestInstrumentPath());
	ASSERT_EQ(instance->Status(), 0);
	// Guards the two reads of the call log below, which would otherwise look at entries that were
	// never filled.
	ASSERT_GE(plugin->callCount, 2);
	EXPECT_EQ(plugin->calls[0].opcode, kVstEffOpen);
	EXPECT_EQ(plugin->calls[1].opcode, kVstEffGetVstVersion);
	EXPECT_EQ(instance->CountPrograms(), 3);
	EXPECT_EQ(instance->CountParameters(), 3);
	EXPECT_EQ(instance->CountOutputs(), 2);
	EXPECT_EQ(instance->UniqueID(), (int32)FourCC('M', 'v', 'T', 'i'));
	EXPECT_EQ(instance->PluginVersion(), 7);
	EXPECT_EQ(instance->InitialDelay(), 11);
	// The plug-in has an editor, but Load asked for none to be opened, so the two answers differ.
	EXPECT_TRUE(instance->HasEditor());
	EXPECT_FALSE(instance->HasEditorWindow());
	// Name() is the file name with its extension, while EffectName() is what the plug-in says of
	// itself.
	EXPECT_STREQ(instance->Name(), "melvanta_test_instrument.so");
	EXPECT_STREQ(instance->EffectName(), "Test Instrument");
	EXPECT_STREQ(instance->Vendor(), "Melvanta Tests");
	// The effect's user field points back to the instance, so code that is handed just the effect
	// can find its owner.
	EXPECT_EQ(instance->Effect()->user, instance.get());
}

// A container's generic name is replaced by the file name with a suffix, and an empty effect name
// by the product name. Versions 0 and 1000 both become 1, while 2 and 2400 pass unchanged.
TEST(VstInstanceTest, NamesAndVersionAreNormalised)
{
	struct Case {
		const char* effectName;
		intptr_t version;
		const char* expectedName;
		int32 expectedVersion;
	} cases[] = {
		{"Container Synth", 0, "melvanta_test_instrument.so (SynthEdit)", 1},
		{"", 2, "Test Product", 2},
		{"Lead", 1000, "Lead", 1},
		{"Lead", 2400, "Lead", 2400},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.effectName);
		TestPluginHandle plugin;
		strcpy(plugin->config.effectName, c.effectName);
		plugin->config.vstVersion = c.version;
		auto instance = Load(TestInstrumentPath());
		EXPECT_STREQ(instance->EffectName(), c.expectedName);
		EXPECT_EQ(instance->VstVersion(), c.expectedVersion);
	}
}

TEST(VstInstanceTest, ProgramNamesFallBackAndMidiProgramsCarryCategories)
{
	{
		TestPluginHandle plugin;
		plugin->config.indexedNames = false;
		auto instance = Load(TestInstrumentPath());
		char name[kVstNameSize];
		instance->GetProgramNameIndexed(2, name);
		EXPECT_STREQ(name, "Init");
		// The fallback leaves the plug-in on that program, the instance's own unchanged.
		EXPECT_EQ(plugin->currentProgram, 2);
		EXPECT_EQ(instance->CurrentProgram(), 0);
	}
	{
		// A plug-in without programs is shown as having one, named "Default", so callers find at
		// least one entry to list.
		TestPluginHandle plugin;
		plugin->config.numPrograms = 0;
		auto instance = Load(TestInstrumentPath());
		char name[kVstNameSize];
		instance->GetProgramNameIndexed(0, name);
		EXPECT_STREQ(name, "Default");
		EXPECT_EQ(instance->CountPrograms(), 1);
	}
	{
		TestPluginHandle plugin;
		plugin->config.numPrograms = 1;
		plugin->config.midiPrograms = 3;
		auto instance = Load(TestInstrumentPath());
		// One ordinary program next to three MIDI programs is enough for the MIDI names to be
		// used.
		EXPECT_TRUE(instance->UsesMidiProgramNames());
		MidiProgramName record;
		char path[kVstNameSize];
		ASSERT_TRUE(instance->GetMidiProgramName(0, 0, &record, path));
		// The path holds the parent categories from the outermost in, with a slash after every
		// part. A program without a category gives an empty path, as index 2 shows below.
		EXPECT_STREQ(path, "Synth/Bass/");
		// The index passed in is a position in the plug-in's list, not the MIDI program number:
		// index 0 carries program 10.
		EXPECT_EQ(record.midiProgram, 10);
		ASSERT_TRUE(instance->GetMidiProgramName(2, 0, &record, path));
		EXPECT_STREQ(path, "");
		// Three programs have indexes 0 to 2, so 3 is the first one refused.
		EXPECT_FALSE(instance->GetMidiProgramName(3, 0, &record, path));
	}
}

// A record is a 4-byte float followed by a 36-byte name field. Three parameters and a closing
// record for the program name make 4 * 40 = 160 bytes. The closing record starts at 3 * 40 = 120,
// with value 0 and its name at 124.
TEST(VstInstanceTest, ParameterStateIsFortyBytesPerRecordAndRestoresByName)
{
	TestPluginHandle plugin;
	auto instance = Load(TestInstrumentPath());
	plugin->params[0] = 0.25f;
	plugin->params[1] = 0.5f;
	plugin->params[2] = 0.75f;
	instance->SetProgram(2);
	void* block = nullptr;
	int32 size = instance->GetState(&block);
	ASSERT_EQ(size, 160);
	// Copied at once, so the restore below does not depend on how long the instance keeps its
	// block.
	std::vector<uint8> state((uint8*)block, (uint8*)block + size);
	float value = 0.0f;
	memcpy(&value, &state[40], 4);
	EXPECT_FLOAT_EQ(value, 0.5f);
	EXPECT_STREQ((const char*)&state[44], "Resonance");
	// Byte 35 of the record is index 31 of the name field, well past the nine letters of
	// "Resonance", so this checks that the rest of the field is zeroed.
	EXPECT_EQ(state[40 + 35], 0);
	memcpy(&value, &state[120], 4);
	EXPECT_FLOAT_EQ(value, 0.0f);
	EXPECT_STREQ((const char*)&state[124], "Init");

	// Parameter 1 has another name now: 0 and 2 are set, then the program name.
	plugin->params[0] = plugin->params[1] = plugin->params[2] = 0.0f;
	strcpy(plugin->config.paramNames[1], "Drive");
	ASSERT_EQ(instance->SetState(state.data(), size), P_OK);
	EXPECT_FLOAT_EQ(plugin->params[0], 0.25f);
	EXPECT_FLOAT_EQ(plugin->params[1], 0.0f);
	EXPECT_FLOAT_EQ(plugin->params[2], 0.75f);
	EXPECT_STREQ(plugin->programNameSet, "Init");
}

TEST(VstInstanceTest, StateBlocksOfOddSizesAreBounded)
{
	TestPluginHandle plugin;
	auto instance = Load(TestInstrumentPath());
	// One record: only the program name.
	uint8 record[40] = {};
	// The last record is read as the program name, and here the last is also the first. Its value
	// of 1 would show up in params[0] if it were taken for a parameter.
	float one = 1.0f;
	memcpy(record, &one, 4);
	strcpy((char*)record + 4, "Cutoff");
	ASSERT_EQ(instance->SetState(record, 40), P_OK);
	EXPECT_FLOAT_EQ(plugin->params[0], 0.0f);
	EXPECT_STREQ(plugin->programNameSet, "Cutoff");

	// A record without terminator and a trailing part-record: names stop at 35 bytes, the
	// partial record is ignored, nothing is read past the block.
	std::vector<uint8> block(100, 'x');
	// 100 bytes are two whole records and 20 bytes over. The second record is the last whole one,
	// so its 36 name bytes, all 'x', give the program name, cut to 35 to leave room for the
	// terminator.
	memcpy(block.data(), &one, 4);
	// Emptied so that the length check below cannot be met by the name left from the first
	// restore.
	strcpy(plugin->programNameSet, "");
	ASSERT_EQ(instance->SetState(block.data(), (int32)block.size()), P_OK);
	EXPECT_EQ(strlen(plugin->programNameSet), 35u);

	// One byte short of a single record, so there is not even a program name to read.
	EXPECT_EQ(instance->SetState(block.data(), 39), P_BAD_VALUE);
	EXPECT_EQ(instance->SetState(nullptr, 40), P_BAD_VALUE);
	EXPECT_EQ(instance->SetState(block.data(), 0), P_BAD_VALUE);
}

TEST(VstInstanceTest, ChunkStateIsThePluginsOwn)
{
	TestPluginHandle plugin;
	plugin->config.flags |= kVstFlagProgramChunks;
	auto instance = Load(TestInstrumentPath());
	void* block = nullptr;
	int32 size = instance->GetState(&block);
	ASSERT_EQ(size, kTestChunkSize);
	// The pointer is the plug-in's own memory, not a copy, so the caller must not free it.
	EXPECT_EQ(block, plugin->chunk);
	// The byte after the state's five is no byte of the plug-in's: it finds a zero there.
	uint8 restored[6] = {1, 2, 3, 4, 5, 0x7F};
	ASSERT_EQ(instance->SetState(restored, 5), P_OK);
	// The added zero is not counted: the plug-in is told 5 bytes, the size the caller gave.
	EXPECT_EQ(plugin->chunkSetSize, 5);
	EXPECT_EQ(plugin->chunkSet[4], 5);
	EXPECT_EQ(plugin->chunkSet[5], 0);
}

TEST(VstInstanceTest, WithoutParametersOrChunksThereIsNoState)
{
	TestPluginHandle plugin;
	plugin->config.numParams = 0;
	auto instance = Load(TestInstrumentPath());
	// Starts as a non-null address, so the check below proves that GetState() itself writes the
	// null.
	void* block = &plugin;
	EXPECT_EQ(instance->GetState(&block), 0);
	EXPECT_EQ(block, nullptr);
}

// A plug-in is suspended only after a resume, and hears of a new rate or block size only while
// suspended; one that was never resumed is closed without a suspend.
TEST(VstInstanceTest, PowerChangesComeInTheOrderPluginsExpect)
{
	// Turns the call log into words that can be compared as one string. Opcodes without a case,
	// such as the version query made at load, are left out, so they may come and go without
	// breaking the test.
	auto sequence = [](const TestPluginHandle& plugin) {
		std::string text;
		for (int32 i = 0; i < plugin->callCount; i++) {
			const TestPluginCall& call = plugin->calls[i];
			switch (call.opcode) {
				case kVstEffOpen:
					text += "open ";
					break;
				case kVstEffClose:
					text += "close ";
					break;
				case kVstEffMainsChanged:
					// One opcode serves both directions: a non-zero value switches the plug-in on,
					// zero switches it off.
					text += call.value != 0 ? "resume " : "suspend ";
					break;
				case kVstEffSetSampleRate:
					text += "rate ";
					break;
				case kVstEffSetBlockSize:
					text += "block ";
					break;
				default:
					break;
			}
		}
		return text;
	};
	{
		TestPluginHandle plugin;
		// The instance is destroyed at once. The handle outlives it, so the close can still be
		// read from the log.
		Load(TestInstrumentPath()).reset();
		EXPECT_EQ(sequence(plugin), "open close ");
		EXPECT_FALSE(plugin->resumed);
	}
	{
		TestPluginHandle plugin;
		auto instance = Load(TestInstrumentPath());
		// The first call finds the plug-in not yet resumed and gives "rate block resume". The
		// second has to wrap the change and gives "suspend rate block resume". Of the two
		// Suspend() calls just the first reaches the plug-in, and after Resume() the destructor
		// adds "suspend close".
		instance->SetSampleRateAndBlockSize(44100, 256);
		instance->SetSampleRateAndBlockSize(48000, 128);
		instance->Suspend();
		instance->Suspend();
		instance->Resume();
		instance.reset();
		EXPECT_EQ(sequence(plugin),
			"open rate block resume suspend rate block resume suspend resume suspend close ");
	}
}

TEST(VstInstanceTest, UniqueIdIHrmIsNotSentClose)
{
	// Both cases run, so the test also shows that a plug-in with its usual ID does get exactly one
	// close.
	for (bool noClose : {false, true}) {
		TestPluginHandle plugin;
		if (noClose)
			plugin->config.uniqueID = (int32)FourCC('I', 'H', 'r', 'm');
		Load(TestInstrumentPath()).reset();
		EXPECT_EQ(plugin.CountCalls(kVstEffClose), noClose ? 0 : 1);
		EXPECT_FALSE(plugin->resumed);
	}
}

// Members are destroyed in reverse order, so the plug-in handle, declared first, outlives the
// instance that uses the plug-in. The pool belongs to the caller of the drain, not to the
// instance.
class VstDrainTest : public testing::Test {
protected:
	void SetUp() override
	{
		fInstance = Load(TestInstrumentPath());
		ASSERT_EQ(fInstance->Status(), 0);
		fPool = std::make_unique<VstEventPool>();
	}

	// Valid for indexes below the count the last drain returned; the next drain into the same pool
	// replaces the contents.
	const VstMidiEvent& At(int32 i) const { return *fPool->block.events[i]; }

	TestPluginHandle fPlugin;
	std::unique_ptr<VstInstance> fInstance;
	std::unique_ptr<VstEventPool> fPool;
};

TEST_F(VstDrainTest, BankProgramGoesOutAtOnceInOrder)
{
	fInstance->SendBankProgram(5, 0, 1, 9);
	ASSERT_EQ(fInstance->DrainEvents(fPool.get(), 1000, 256), 3);
	// Bank select has to come before the program change, since a synth applies the stored bank
	// when the program change arrives. The arguments 5, 0, 1, 9 are program, controller 0 value,
	// controller 32 value and channel. A program change has one data byte, so its third byte is 0.
	const uint8 expected[3][3] = {{0xB9, 0, 0}, {0xB9, 32, 1}, {0xC9, 5, 0}};
	for (int32 i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(At(i).type, kVstMidiType);
		EXPECT_EQ(At(i).byteSize, 32);
		EXPECT_EQ(At(i).deltaFrames, 0);
		EXPECT_EQ(At(i).flags, kVstMidiEventIsRealtime);
		EXPECT_EQ(memcmp(At(i).midiData, expected[i], 3), 0);
	}
	// The three messages do not pass through the timed list, so nothing is left there to be sent
	// again.
	EXPECT_EQ(fInstance->TimedList()->CountEvents(), 0);
}

TEST_F(VstDrainTest, TimedEventsAreDueInsideTheBlockAndNoteOffsFollowTheirList)
{
	// The value comes before the note or controller number here, the reverse of the MIDI byte
	// order: 100, 60, 0 is velocity 100, note 60, channel 0.
	ASSERT_TRUE(fInstance->AddTimedEvent(900, kTrackEventNoteOn, 100, 60, 0));
	ASSERT_TRUE(fInstance->AddTimedEvent(1100, kTrackEventNoteOff, 64, 60, 2));
	ASSERT_TRUE(fInstance->AddTimedEvent(1256, kTrackEventNoteOn, 90, 62, 0));
	EventBuffer* block = fInstance->BlockList();
	block->SetStartTime(1000);
	block->AddAtTime(1010, kTrackEventNoteOff, 70, 61, 3);
	block->AddAtTime(1020, 0xB0, 7, 1, 3);

	// The block covers frames 1000 up to but not including 1256. Timed events go out first and the
	// block list follows, so the result is not sorted by offset: the timed event at 100 comes
	// before the block-list event at 10.
	ASSERT_EQ(fInstance->DrainEvents(fPool.get(), 1000, 256), 4);
	// Late: delivered at the block's start; not realtime.
	EXPECT_EQ(At(0).deltaFrames, 0);
	EXPECT_EQ(At(0).flags, 0);
	EXPECT_EQ(At(0).midiData[0], 0x90);
	// A timed note-off keeps its value.
	EXPECT_EQ(At(1).deltaFrames, 100);
	EXPECT_EQ(At(1).midiData[0], 0x82);
	EXPECT_EQ(At(1).midiData[2], 64);
	// A block-list note-off has velocity 0.
	EXPECT_EQ(At(2).deltaFrames, 10);
	EXPECT_EQ(At(2).midiData[0], 0x83);
	EXPECT_EQ(At(2).midiData[2], 0);
	EXPECT_EQ(At(3).midiData[0], 0xB3);
	EXPECT_EQ(At(3).midiData[1], 1);
	EXPECT_EQ(At(3).midiData[2], 7);
	// The event at the block's end waits.
	ASSERT_EQ(fInstance->TimedList()->CountEvents(), 1);
	EXPECT_EQ(fInstance->TimedList()->EventAt(0)->fTime, 1256u);
}

TEST_F(VstDrainTest, MoreThanFiveHundredEventsWaitForTheNextBlock)
{
	for (int32 i = 0; i < 620; i++)
		ASSERT_TRUE(fInstance->AddTimedEvent(0, 0xB0, (uint8)(i & 0x7F), 7, 0));
	fInstance->BlockList()->SetStartTime(0);
	// Of 620 events, all due, the first 500 fill the pool and 120 stay queued in their order.
	EXPECT_EQ(fInstance->DrainEvents(fPool.get(), 0, 256), kVstMaxBlockEvents);
	EXPECT_EQ(fInstance->TimedList()->CountEvents(), 120);
	EXPECT_EQ(fInstance->DrainEvents(fPool.get(), 256, 256), 120);
	// The first event left over is number 500, whose value was 500 & 0x7F = 116. Finding it in
	// front shows that none was lost, repeated or reordered.
	EXPECT_EQ(At(0).midiData[2], 500 & 0x7F);
	EXPECT_EQ(fInstance->TimedList()->CountEvents(), 0);
}

TEST_F(VstDrainTest, BlockListEventsPastThePoolWaitInTheTimedList)
{
	for (int32 i = 0; i < 450; i++)
		ASSERT_TRUE(fInstance->AddTimedEvent(0, 0xB0, 1, 7, 0));
	EventBuffer* block = fInstance->BlockList();
	block->SetStartTime(1000);
	for (int32 i = 0; i < 100; i++)
		block->AddAtTime(1000 + (uint64)i, kTrackEventNoteOn, 100, (uint8)i, 1);
	// The 450 timed events leave room for 50 of the 100 notes, so slot 499 holds note 49. Notes 50
	// to 99 move to the timed list with their own times.
	EXPECT_EQ(fInstance->DrainEvents(fPool.get(), 1000, 256), kVstMaxBlockEvents);
	EXPECT_EQ(At(499).midiData[1], 49);
	// Emptying the block list shows that the waiting notes no longer depend on it.
	block->Clear();
	block->SetStartTime(1256);
	ASSERT_EQ(fInstance->DrainEvents(fPool.get(), 1256, 256), 50);
	EXPECT_EQ(At(0).midiData[0], 0x91);
	EXPECT_EQ(At(0).midiData[1], 50);
	// Note 50 was due at 1050, before this block starts at 1256, so it goes out at offset 0
	// instead of a negative one.
	EXPECT_EQ(At(0).deltaFrames, 0);
}

TEST_F(VstDrainTest, RenderBlockDeliversEventsThenProcesses)
{
	// Setting the rate and block size also resumes the plug-in, which the fixture has merely
	// loaded.
	fInstance->SetSampleRateAndBlockSize(44100, 256);
	EXPECT_TRUE(fInstance->IsResumed());
	EXPECT_FLOAT_EQ(fPlugin->sampleRate, 44100.0f);
	EXPECT_EQ(fPlugin->blockSize, 256);
	fInstance->BlockList()->SetStartTime(0);
	fInstance->BlockList()->AddAtTime(0, kTrackEventNoteOn, 127, 60, 0);
	std::vector<float> left(256), right(256);
	float* inputs[kVstOutputPointers] = {};
	float* outputs[kVstOutputPointers] = {left.data(), right.data()};
	fInstance->RenderBlock(fPool.get(), 0, inputs, outputs, 256);
	EXPECT_EQ(fPlugin->processEventsCalls, 1);
	EXPECT_EQ(fPlugin->processCalls, 1);
	// Sound in the very first frame means the note-on reached the plug-in before processing, not
	// after it.
	EXPECT_NE(left[0], 0.0f);
	// Without events the dispatcher is not asked to process any.
	fInstance->BlockList()->Clear();
	fInstance->RenderBlock(fPool.get(), 256, inputs, outputs, 256);
	EXPECT_EQ(fPlugin->processEventsCalls, 1);
	EXPECT_EQ(fPlugin->processCalls, 2);
}

TEST_F(VstDrainTest, OutputsPastTwoGoToDiscardAndInputsStayZero)
{
	// The old instance goes first, so the changed channel counts are in place when the plug-in is
	// loaded again.
	fInstance.reset();
	fPlugin->config.numOutputs = 8;
	fPlugin->config.numInputs = 3;
	fInstance = Load(TestInstrumentPath());
	std::vector<float> left(128), right(128);
	float* inputs[kVstOutputPointers] = {};
	float* outputs[kVstOutputPointers] = {left.data(), right.data()};
	// Two passes are needed: what the plug-in writes in the first could only be heard as input in
	// the second.
	for (int32 pass = 0; pass < 2; pass++)
		fInstance->ProcessReplacing(inputs, outputs, 128);
	EXPECT_EQ(fPlugin->lastOutputs[0], left.data());
	EXPECT_EQ(fPlugin->lastOutputs[1], right.data());
	// The shared buffer fills every pointer up to index 64, well past the eight outputs the
	// plug-in has, so none of them is null.
	for (int32 i = 2; i < 65; i++) {
		ASSERT_NE(fPlugin->lastOutputs[i], nullptr) << i;
		EXPECT_EQ(fPlugin->lastOutputs[i], fPlugin->lastOutputs[2]) << i;
	}
	// Silent input and discarded output need separate buffers, or the ones written to outputs 2 to
	// 7 would come back as input. The inputs can share one buffer among themselves.
	EXPECT_NE(fPlugin->lastInputs[0], fPlugin->lastOutputs[2]);
	EXPECT_EQ(fPlugin->lastInputs[0], fPlugin->lastInputs[2]);
	// The plug-in wrote ones into outputs 2 to 7 in the first pass; the inputs still read zero.
	EXPECT_EQ(fPlugin->inputSum, 0.0f);
}
