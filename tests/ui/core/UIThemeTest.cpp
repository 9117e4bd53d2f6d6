// The theme: derived shades, colour codes, theme keys, presets and the shipped theme files.
#include "ui/core/UITheme.h"

#include <string>

#include <gtest/gtest.h>

#include "framework/PMessage.h"
#include "framework/TempFolder.h"
#include "ui/core/UIColor.h"

namespace {

// A theme whose base shade is the given opaque grey (value v, no saturation).
UITheme GreyBase(uint32 value)
{
	UITheme theme;
	// The packed order is alpha, hue, saturation, value, so putting the value in the low byte
	// leaves hue and saturation at 0. A value above 255 would spill into the saturation byte and
	// no longer give a grey.
	theme.base = 0xFF000000 | value;
	theme.DeriveShades();
	return theme;
}

}  // namespace

// A new theme shares its base with the preset but has its own corner, 1 against 3. It is also
// usable at once: baseShade is already converted, although the test never calls DeriveShades.
TEST(UIThemeTest, NewThemeIsLightBrownWithCornerOne)
{
	UITheme theme;
	UITheme preset;
	ASSERT_TRUE(preset.SetPreset("Light Brown"));
	EXPECT_EQ(theme.base, preset.base);
	EXPECT_EQ(theme.corner, 1);
	EXPECT_EQ(preset.corner, 3);
	EXPECT_EQ(theme.baseShade, PackedHSVToRGB(0xFF2227D0));
	EXPECT_EQ(theme.firstOverlayAlpha, 0xFFFFFFFFu);
}

TEST(UIThemeTest, DerivedShadesForceOrKeepAlpha)
{
	UITheme theme;
	// Each colour gets its own alpha so that a mix-up shows. The value 0x7F without saturation
	// becomes 7F7F7F in all four; base and work are forced to alpha FF, while button and list keep
	// 0x20 and 0x40.
	theme.base = 0x1000007F;
	theme.button = 0x2000007F;
	theme.work = 0x3000007F;
	theme.list = 0x4000007F;
	theme.DeriveShades();
	EXPECT_EQ(theme.baseShade, 0xFF7F7F7Fu);
	EXPECT_EQ(theme.workShade, 0xFF7F7F7Fu);
	EXPECT_EQ(theme.buttonShade, 0x207F7F7Fu);
	EXPECT_EQ(theme.listShade, 0x407F7F7Fu);
}

TEST(UIThemeTest, ResolvesCodes)
{
	UITheme theme = GreyBase(255);
	theme.button = 0xFF00008D;  // grey 141
	// GreyBase derived the shades before the button changed, so they have to be derived again or
	// Resolve would answer with the old button.
	theme.DeriveShades();
	struct Case {
		ColorCode code;
		uint32 reference;
		uint32 expected;
	};
	// In several codes the low byte is a parameter: 0xDEFC40 puts 0x40 into the alpha of the white
	// base shade. The reference matters to codes such as 0xDEAA00, whose answer flips from white
	// to black between the greys 140 and 141.
	const Case cases[] = {
		{0xFF123456, 0, 0xFF123456},  // plain colours pass
		{0x00DEF000, 0, 0xFFFFFFFF},  // base shade
		{0xDEF001, 0, 0xDEF001},      // a whole-word code with a parameter is plain
		{0xDEFB40, 0, 0xFFBFBFBF},    // darkened by 64/256: (192 x 255) >> 8 = 191
		{0xDEFA00, 0, 0xFFFFFFFF},
		{0xDEFC40, 0, 0x40FFFFFF},
		{0xDEA000, 0, 0xFF000000},           // button brightness 141 reads black
		{0xDEAA00, 0xFF8C8C8C, 0xFFFFFFFF},  // reference brightness 140 reads white
		{0xDEAA00, 0xFF8D8D8D, 0xFF000000},
		{0xDED2FF, 0, 0xFFAAAAAA},
		{0xDEA600, 0xFF000000, 0xFFAAAAAA},
		{0xDEA500, 0, 0xFF404040},
		{0xDEB000, 0, 0xFF8D8D8D},
	};
	for (const Case& c : cases)
		EXPECT_EQ(theme.Resolve(c.code, c.reference), c.expected) << std::hex << c.code;

	// The other side of the limit: the same code gave black for button grey 141 in the table and
	// gives white for 140 (0x8C).
	UITheme grey140 = theme;
	grey140.button = 0xFF00008C;
	grey140.DeriveShades();
	EXPECT_EQ(grey140.Resolve(0xDEA000, 0), 0xFFFFFFFFu);
}

// In 0xDF00FF the middle byte is the hue and the low byte the saturation. For the middle band
// below, L = 130 gives s = 80 + 30 = 110 (0x6E) and v = 270 - 130 = 140 (0x8C), with the hue 0x40
// passed through.
TEST(UIThemeTest, AdaptiveShadesFollowTheBrightness)
{
	// Hue 0, saturation 255 on a dark base: HSV (0, 235, 220); on a light one (0, 255, 150).
	EXPECT_EQ(GreyBase(50).Resolve(0xDF00FF, 0), PackedHSVToRGB(0xFF00EBDC));
	EXPECT_EQ(GreyBase(200).Resolve(0xDF00FF, 0), PackedHSVToRGB(0xFF00FF96));
	// Brightness 110: s = 16 is not above 30, so s stays and v = 230.
	EXPECT_EQ(GreyBase(110).Resolve(0xDF0010, 0), PackedHSVToRGB(0xFF0010E6));
	// Middle band 120..139: s + (L - 100), v = 270 - L.
	EXPECT_EQ(AdaptiveShade(0x40, 0x50, 130), PackedHSVToRGB(0xFF406E8C));
	// A 0xDC code takes the brightness from the reference, not from the base: the base is black,
	// yet the white reference gives the shade for a light ground.
	EXPECT_EQ(GreyBase(0).Resolve(0xDC00FF, 0xFFFFFFFF), PackedHSVToRGB(0xFF00FF96));
}

TEST(UIThemeTest, PresetsAndUnknownNames)
{
	UITheme theme;
	ASSERT_TRUE(theme.SetPreset("Very Dark 2"));
	EXPECT_EQ(theme.listSelection, 0xFF8E94A4u);
	EXPECT_EQ(theme.corner, 2);
	// A null name is accepted and selects a preset of its own, with corner 4.
	ASSERT_TRUE(theme.SetPreset(nullptr));
	EXPECT_EQ(theme.base, 0xFF00005Fu);
	EXPECT_EQ(theme.corner, 4);
	const UITheme before = theme;
	theme.base = 0xFF000010;  // not derived yet
	// An unknown name leaves base and corner as they are but still derives the shades: value 0x10
	// set by hand above turns up as 0xFF101010.
	EXPECT_FALSE(theme.SetPreset("default"));
	EXPECT_EQ(theme.base, 0xFF000010u);
	EXPECT_EQ(theme.baseShade, 0xFF101010u);
	EXPECT_EQ(theme.corner, before.corner);
}

TEST(UIThemeTest, CopyKeepsTheOwnListSelection)
{
	UITheme dark;
	ASSERT_TRUE(dark.SetPreset("Very Dark 2"));
	UITheme copy;
	copy.CopyFrom(dark);
	EXPECT_EQ(copy.base, dark.base);
	EXPECT_EQ(copy.secondOverlayAlpha, dark.secondOverlayAlpha);
	// The selection is the one a new theme starts with, not the 0xFF8E94A4 of the source, and its
	// shade is derived from that kept value.
	EXPECT_EQ(copy.listSelection, 0xFF9080E0u);
	EXPECT_EQ(copy.listSelectionShade, PackedHSVToRGB(0xFF9080E0));
}

TEST(UIThemeTest, KeysRoundTripWithoutTheOverlays)
{
	UITheme empty;
	empty.SetPreset("Blue Sky");
	PMessage none;
	// Missing keys fall back to defaults instead of keeping what the theme had, hence the start
	// from another preset. The defaults are those of a new theme: the base of Light Brown, but
	// corner 1.
	empty.Read(&none);
	UITheme defaults;
	defaults.SetPreset("Light Brown");
	EXPECT_EQ(empty.base, defaults.base);
	EXPECT_EQ(empty.corner, 1);
	EXPECT_EQ(empty.buttonText, 0x00DEA000u);

	UITheme source;
	ASSERT_TRUE(source.SetPreset("Dark Grey Rounded"));
	PMessage keys;
	ASSERT_EQ(source.Write(&keys), P_OK);
	const char* order[] = {"uibase", "uibutn", "uiedgc", "uiedge", "uicorn", "uibtxt", "uiwork",
		"uibshd", "uilist", "uilsel"};
	for (const char* key : order) {
		int32 value;
		EXPECT_EQ(keys.FindInt32(key, &value), P_OK) << key;
	}
	UITheme target;
	// Set before Read, so that finding it unchanged afterwards shows that Read leaves the overlays
	// alone.
	target.secondOverlayColor = 0x12345678;
	target.Read(&keys);
	EXPECT_EQ(target.base, source.base);
	EXPECT_EQ(target.corner, 6);
	EXPECT_EQ(target.buttonShading, 0);
	EXPECT_EQ(target.list, source.list);
	EXPECT_EQ(target.secondOverlayColor, 0x12345678u);
	EXPECT_EQ(target.baseShade, source.baseShade);
}

TEST(UIThemeTest, ShippedPresetFilesMatchThePresets)
{
	for (const char* name : UITheme::kPresetNames) {
		UITheme preset;
		ASSERT_TRUE(preset.SetPreset(name));
		UITheme fromFile;
		// Starts from a different preset, so that a field ReadFile failed to set would show
		// wherever the two presets differ.
		fromFile.SetPreset("Blue Sky");
		// The file name is the preset's name as it stands, spaces included, so a renamed preset
		// needs its file renamed too.
		const std::string path =
			std::string(MELVANTA_SOURCE_DIR) + "/data/Themes/" + name + ".mvTHEM";
		ASSERT_EQ(fromFile.ReadFile(path.c_str()), P_OK) << path;
		EXPECT_EQ(fromFile.base, preset.base) << name;
		EXPECT_EQ(fromFile.button, preset.button) << name;
		EXPECT_EQ(fromFile.edgeColor, preset.edgeColor) << name;
		EXPECT_EQ(fromFile.corner, preset.corner) << name;
		EXPECT_EQ(fromFile.buttonShading, preset.buttonShading) << name;
		EXPECT_EQ(fromFile.work, preset.work) << name;
		EXPECT_EQ(fromFile.list, preset.list) << name;
		EXPECT_EQ(fromFile.listSelection, preset.listSelection) << name;
	}
}

TEST(UIThemeTest, ThemeFilesRefuseWhatTheyCannotRead)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	UITheme theme;
	ASSERT_TRUE(theme.SetPreset("Very Dark 1"));
	ASSERT_EQ(theme.WriteFile((folder / "dark.mvTHEM").c_str()), P_OK);
	UITheme back;
	ASSERT_EQ(back.ReadFile((folder / "dark.mvTHEM").c_str()), P_OK);
	EXPECT_EQ(back.edgeColor, 0xFF8E0099u);

	folder.WriteFile("junk.mvTHEM", "not a message at all");
	UITheme untouched;
	untouched.SetPreset("Blue Sky");
	EXPECT_NE(untouched.ReadFile((folder / "junk.mvTHEM").c_str()), P_OK);
	EXPECT_NE(untouched.ReadFile(folder.Path().c_str()), P_OK);
	EXPECT_NE(untouched.ReadFile((folder / "missing").c_str()), P_OK);
	folder.WriteFile("huge.mvTHEM", std::string(UITheme::kMaxFileSize + 1, 'x'));
	EXPECT_NE(untouched.ReadFile((folder / "huge.mvTHEM").c_str()), P_OK);
	// The four failed reads (junk, a folder, a missing path, a file over the limit) must leave the
	// theme untouched, still with the base of Blue Sky.
	EXPECT_EQ(untouched.base, 0xFF992BE3u);
}
