// The editor's settings table: defaults, reading and writing back.
#include "EditorPreferences.h"

#include <cstring>
#include <filesystem>
#include <string>

#include <stdlib.h>

#include <gtest/gtest.h>

#include "framework/PPreferenceFile.h"
#include "framework/PStringUtils.h"

// Fills a settings file in a fresh temporary folder with a few keys, reads it into a zeroed
// EditorPreferences, changes two fields, writes the table back and reads it again through a second
// settings object. Keys that were set must survive both passes, while the others must come back as
// defaults.
TEST(EditorPreferences, MissingKeysTakeTheirDefaultsAndEveryValueRoundTrips)
{
	// mkdtemp replaces the six X characters in place, so this has to be a writable array.
	char pattern[] = "/tmp/melvanta-prefs-XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	const std::string folder = pattern;
	{
		PPreferenceFile settings("settings", folder.c_str(), true);
		settings.SetInt32("snap", 32, true);
		settings.SetFloat("sf2_gain", 0.7f, true);
		settings.SetString("last_comp", "Ann", true);
		const uint8 state[3] = {1, 2, 3};
		settings.SetData("chordpreviewstate", state, sizeof(state), true);

		EditorPreferences read;
		memset(&read, 0, sizeof(read));
		ReadPreferences(&settings, "/songs", &read);
		EXPECT_EQ(read.snap, 32);
		EXPECT_FLOAT_EQ(read.sf2_gain, 0.7f);
		EXPECT_STREQ(read.last_comp, "Ann");
		// Stops the test on a wrong size, before data[2] is indexed.
		ASSERT_EQ(read.chordpreviewstate.size, 3);
		EXPECT_EQ(read.chordpreviewstate.data[2], 3);
		// Defaults, stored into the settings as they are read.
		EXPECT_EQ(read.open_last, 0);
		EXPECT_EQ(read.transpose_mode, 2);
		EXPECT_EQ(read.dmuc, 7);
		EXPECT_STREQ(read.lastver, "v1.0");
		EXPECT_STREQ(read.compdir, "/songs");
		EXPECT_EQ(read.scalepreviewstate.data, nullptr);
		// The fallback of -1 would come back had ReadPreferences not stored its default of 2.
		EXPECT_EQ(settings.GetInt32("transpose_mode", -1), 2);

		read.overlap = 0;
		StrCopy(read.hostapi, "ALSA", sizeof(read.hostapi));
		WritePreferences(read, &settings);
		// Released only after WritePreferences has used the data blocks.
		ReleasePreferenceData(&read);
	}
	// The first settings object is already destroyed here, so these values come through the
	// folder.
	PPreferenceFile again("settings", folder.c_str(), false);
	EditorPreferences back;
	memset(&back, 0, sizeof(back));
	ReadPreferences(&again, "/songs", &back);
	EXPECT_EQ(back.overlap, 0);
	EXPECT_STREQ(back.hostapi, "ALSA");
	EXPECT_EQ(back.snap, 32);
	ASSERT_EQ(back.chordpreviewstate.size, 3);
	EXPECT_EQ(back.chordpreviewstate.data[0], 1);
	ReleasePreferenceData(&back);
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
}
