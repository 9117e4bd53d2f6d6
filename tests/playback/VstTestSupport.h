// Shared pieces of the plug-in host tests: the test instruments' paths and their control block.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "framework/PSharedLibrary.h"
#include "plugin/TestPluginControl.h"

extern "C" void __tsan_acquire(void* address) __attribute__((weak));

// The test instrument's count of effects not yet closed. The instrument tells the thread
// sanitizer of each close, which it cannot see otherwise (the library is built plainly): a test
// that waits for a close then sees, for the sanitizer too, everything done in the plug-in before
// it, even on a thread it never joins.
inline int32_t TestLiveEffects(TestPluginControl* control)
{
	int32_t live = __atomic_load_n(&control->liveEffects, __ATOMIC_ACQUIRE);
	if (__tsan_acquire != nullptr)
		__tsan_acquire(&control->liveEffects);
	return live;
}

inline std::string TestPluginPath(const char* name)
{
	return std::string(MELVANTA_TEST_PLUGIN_DIR) + "/" + name + ".so";
}

inline std::string TestInstrumentPath()
{
	return TestPluginPath("melvanta_test_instrument");
}

// Keeps the test instrument loaded for the whole test, so that what it recorded outlives the
// instances, and starts it from its default configuration.
class TestPluginHandle {
public:
	explicit TestPluginHandle(const std::string& path = TestInstrumentPath())
	{
		if (fLibrary.Load(path.c_str()) != P_OK)
			return;
		auto reset =
			reinterpret_cast<TestPluginControlProc>(fLibrary.FindSymbol("TestPluginResetControl"));
		if (reset != nullptr)
			fControl = reset();
	}

	TestPluginControl* operator->() const { return fControl; }
	TestPluginControl* Get() const { return fControl; }

	// The calls with that opcode, in order.
	int32_t CountCalls(int32_t opcode) const
	{
		int32_t count = 0;
		for (int32_t i = 0; i < fControl->callCount; i++)
			count += fControl->calls[i].opcode == opcode ? 1 : 0;
		return count;
	}
	const TestPluginCall* LastCall(int32_t opcode) const
	{
		for (int32_t i = fControl->callCount - 1; i >= 0; i--) {
			if (fControl->calls[i].opcode == opcode)
				return &fControl->calls[i];
		}
		return nullptr;
	}
	void ClearCalls() const { fControl->callCount = 0; }

private:
	PSharedLibrary fLibrary;
	TestPluginControl* fControl = nullptr;
};
