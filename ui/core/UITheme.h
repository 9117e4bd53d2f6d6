// A window's theme: packed HSV colours and style numbers with their derived shades, the symbolic
// colour codes resolved against them, the ten theme keys of a message and the seven presets.
#pragma once

#include "framework/PTypes.h"

class PMessage;

// A plain ARGB colour or one of the symbolic theme codes below (all have 0 in the top byte).
typedef uint32 ColorCode;

constexpr ColorCode kColorBase = 0xDEF000;
constexpr ColorCode kColorButton = 0xDEB000;
constexpr ColorCode kColorList = 0xDEF800;
constexpr ColorCode kColorListSelection = 0xDEF700;
// Base lightened, darkened, with a given alpha, saturation variants (low byte the parameter).
constexpr ColorCode kColorBaseLighter = 0xDEFA00;
constexpr ColorCode kColorBaseDarker = 0xDEFB00;
constexpr ColorCode kColorBaseAlpha = 0xDEFC00;
constexpr ColorCode kColorBaseMoreSaturated = 0xDEFD00;
constexpr ColorCode kColorBaseLessSaturated = 0xDEFE00;
constexpr ColorCode kColorBaseWithSaturation = 0xDEFF00;
constexpr ColorCode kColorBaseSaturationCapped = 0xDEF900;
// Black or white, whichever reads on the colour named.
constexpr ColorCode kColorOnButton = 0xDEA000;
constexpr ColorCode kColorOnBase = 0xDED000;
constexpr ColorCode kColorOnBaseAbove = 0xDED100;
constexpr ColorCode kColorOnBaseAboveGrey = 0xDED200;
constexpr ColorCode kColorOnReference = 0xDEAA00;
constexpr ColorCode kColorGreyOnReference = 0xDEA600;
constexpr ColorCode kColorGreyOnButton = 0xDEA500;
// Adaptive shades of hue hh and saturation ss: 0xDFhhss for the base, 0xDDhhss for the button,
// 0xDChhss for the reference colour.
constexpr ColorCode kColorAdaptiveOnBase = 0xDF0000;
constexpr ColorCode kColorAdaptiveOnButton = 0xDD0000;
constexpr ColorCode kColorAdaptiveOnReference = 0xDC0000;

// The theme record of a window. Colours are packed HSV words unless named a shade (ARGB).
struct UITheme {
	// Names of the presets, "Default" first.
	static constexpr int32 kPresetCount = 7;
	static const char* const kPresetNames[kPresetCount];

	uint32 base = 0;
	uint32 baseShade = 0;
	uint32 button = 0;
	uint32 buttonShade = 0;
	uint32 edgeColor = 0;
	uint32 edgeShade = 0;
	uint32 list = 0;
	uint32 listShade = 0;
	uint32 listSelection = 0;
	uint32 listSelectionShade = 0;
	uint32 firstOverlayColor = 0;
	uint32 firstOverlayAlpha = 0;  // 0xFFFFFFFF keeps the alpha underneath
	uint32 secondOverlayColor = 0;
	uint32 secondOverlayAlpha = 0;
	int32 edge = 0;
	int32 corner = 0;
	int32 buttonShading = 0;
	ColorCode buttonText = 0;
	uint32 work = 0;
	uint32 workShade = 0;

	// A new window's theme: "Light Brown" with corner 1, shades derived.
	UITheme();

	// Recomputes the six derived shades.
	void DeriveShades();
	// The colour a code stands for; plain colours come back unchanged. reference is the colour
	// the result is drawn on, read only by the codes that adapt to it.
	uint32 Resolve(ColorCode code, uint32 reference) const;

	// Reads the ten keys (defaults for missing ones) and derives; the overlays stay.
	void Read(const PMessage* message);
	// Appends the ten keys. P_BAD_VALUE when a field cannot be added.
	[[nodiscard]] status_t Write(PMessage* message) const;
	// Sets every field of the named preset (null: "Default") and derives. An unknown name
	// changes no field but still derives; false then.
	bool SetPreset(const char* name);
	// Everything but the list selection colour, then derives.
	void CopyFrom(const UITheme& other);

	// Shipped theme files: a flattened message holding the ten keys. A file that is not a
	// regular file, is larger than kMaxFileSize or does not unflatten leaves the theme as it is.
	static constexpr int64 kMaxFileSize = 64 * 1024;
	// The what code of the message WriteFile flattens (ReadFile takes any what).
	static constexpr uint32 kThemeFileWhat = FourCC('T', 'h', 'e', 'm');
	[[nodiscard]] status_t ReadFile(const char* path);
	// The file's message as ReadFile takes it, without applying it; the same refusals.
	[[nodiscard]] static status_t ReadFileMessage(const char* path, PMessage* message);
	// Whether the message holds at least one of the ten keys and each key it holds is of a
	// value the toolkit draws (edge 0 or 1, corner radius below the corner masks' limit, one of
	// the seven button shadings).
	static bool IsThemeMessage(const PMessage* message);
	[[nodiscard]] status_t WriteFile(const char* path) const;
};

// The adaptive shade of hue and saturation for a background brightness (0..255), opaque ARGB.
uint32 AdaptiveShade(uint32 hue, uint32 saturation, uint32 brightness);
