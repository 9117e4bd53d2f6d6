// Port names without the system's client numbers, and the lengths of short messages.
#include "platform/PlatMidiPort.h"

#include <string>

#include <gtest/gtest.h>

TEST(PlatMidiPortTest, ClientNumbersLeaveTheNames)
{
	// A bracket goes only when it holds digits and is closed, and one neighbouring space goes with
	// it.
	const std::pair<const char*, const char*> cases[] = {
		{"a2j:Midi Through [14] (playback): Midi Through Port-0",
			"a2j:Midi Through (playback): Midi Through Port-0"},
		{"a2j:USB Keys [24] (capture): USB Keys MIDI 1", "a2j:USB Keys (capture): USB Keys MIDI 1"},
		{"system:midi_playback_1", "system:midi_playback_1"},
		{"Synth [x]", "Synth [x]"},
		{"Open [12", "Open [12"},
		{"", ""},
	};
	for (const auto& test : cases) {
		std::string name = test.first;
		PlatMidiDropClientNumbers(name.data());
		// The name is shortened in place behind the string's back, so its size() is stale and only
		// the C string can be compared.
		EXPECT_STREQ(name.c_str(), test.second);
	}
}


TEST(PlatMidiPortTest, ShortMessageLengths)
{
	// Channel bits do not affect the length; 0 marks bytes without a fixed one, such as 0xF0 or
	// the data byte 0x40.
	const std::pair<uint8_t, int32_t> cases[] = {
		{0x90, 3},
		{0x80, 3},
		{0xB5, 3},
		{0xE0, 3},
		{0xC3, 2},
		{0xD0, 2},
		{0xF8, 1},
		{0xF2, 3},
		{0xF0, 0},
		{0x40, 0},
	};
	for (const auto& test : cases)
		EXPECT_EQ(PlatMidiMessageLength(test.first), test.second) << (int)test.first;
}
