// The window theme: derived shades, colour-code resolution, theme keys, presets and theme files.
#include "UITheme.h"

#include <cstring>
#include <vector>

#include "framework/PMessage.h"
#include "platform/PlatFile.h"

#include "UIColor.h"
#include "UICornerMasks.h"

// Entry i names kPresets[i], so both tables must keep the same order and length. Index 0 is also
// what SetPreset uses for a null name, and the constructor relies on index 1.
const char* const UITheme::kPresetNames[kPresetCount] = {"Default", "Light Brown", "Blue Sky",
	"Old Light Grey", "Dark Grey Rounded", "Very Dark 1", "Very Dark 2"};

namespace {

// Apart from buttonText and the overlay values, the colours are packed as alpha, hue, saturation
// and brightness, not as RGB: 0xFF2227D0 has hue 0x22, saturation 0x27 and brightness 0xD0.
struct ThemePreset {
	uint32 base, button, edgeColor;
	int32 edge, corner, buttonShading;
	ColorCode buttonText;
	uint32 work, list, listSelection;
	uint32 firstOverlayColor, firstOverlayAlpha, secondOverlayColor, secondOverlayAlpha;
};

constexpr ThemePreset kPresets[UITheme::kPresetCount] = {
	{0xFF00005F, 0xFF00004B, 0xFF000087, 1, 4, 2, 0x00DEA000, 0xFF00006A, 0xFF000045, 0xFF9080E0,
		0x40000000, 0xFFFFFFFF, 0x60A0A0A0, 128},
	{0xFF2227D0, 0xFF241CC5, 0xFF21376F, 1, 3, 1, 0x00DEA000, 0xFF221DE1, 0xFF0000FF, 0xFF9080E0,
		0x40000000, 0xFFFFFFFF, 0x60A0A0A0, 128},
	{0xFF992BE3, 0xFFA400FF, 0xFF21376F, 1, 3, 2, 0x00DEA000, 0xFF9A10FF, 0xFF0000FF, 0xFF9080E0,
		0x40000000, 255, 0x60A0A0A0, 128},
	{0xFF0000D8, 0xFF0000FB, 0xFF000074, 1, 1, 2, 0x00DEA000, 0xFF0000E8, 0xFF0000FF, 0xFF9080E0,
		0x40000000, 255, 0x80FFFFFF, 255},
	{0xFF000068, 0xFF0000CB, 0xFF00003D, 1, 6, 0, 0x00DEA000, 0xFF0000E1, 0xFF0000E6, 0xFF9080E0,
		0x40000000, 255, 0x60A0A0A0, 255},
	{0xFF000026, 0xFF00007A, 0xFF8E0099, 1, 3, 0, 0x00DEA000, 0xFF0000E1, 0xFF00005D, 0xFF9080E0,
		0x40000000, 255, 0x60A0A0A0, 128},
	{0xFF000047, 0xFF000062, 0xFF000000, 1, 2, 2, 0x00DEA000, 0xFF0000E1, 0xFF000028, 0xFF8E94A4,
		0x40000000, 255, 0x60A0A0A0, 128},
};

// Copies the source values and leaves the derived shades stale, so DeriveShades has to follow
// before anything is resolved.
void ApplyPreset(UITheme* theme, const ThemePreset& p)
{
	theme->base = p.base;
	theme->button = p.button;
	theme->edgeColor = p.edgeColor;
	theme->edge = p.edge;
	theme->corner = p.corner;
	theme->buttonShading = p.buttonShading;
	theme->buttonText = p.buttonText;
	theme->work = p.work;
	theme->list = p.list;
	theme->listSelection = p.listSelection;
	theme->firstOverlayColor = p.firstOverlayColor;
	theme->firstOverlayAlpha = p.firstOverlayAlpha;
	theme->secondOverlayColor = p.secondOverlayColor;
	theme->secondOverlayAlpha = p.secondOverlayAlpha;
}

constexpr uint32 kOpaqueBlack = 0xFF000000;
constexpr uint32 kOpaqueWhite = 0xFFFFFFFF;

// The threshold itself counts as dark: with 140, a brightness of 141 gives black and 140 gives
// white.
uint32 BlackOrWhite(uint32 brightness, uint32 threshold)
{
	return brightness > threshold ? kOpaqueBlack : kOpaqueWhite;
}

int32 ReadKey(const PMessage* message, const char* key, int32 defaultValue)
{
	int32 value = defaultValue;
	// The default is stored again after a failed lookup, so whatever the call left in value does
	// not matter.
	if (message != nullptr && message->FindInt32(key, &value, 0) != P_OK)
		value = defaultValue;
	return value;
}

}  // namespace

// Picks a coloured shade that stands out from a background of the given brightness: light on dark,
// darker on light. Brightness 90 gives value 220, 110 gives 230, 130 gives 140 and 200 gives 150.
// Saturation is lowered on dark backgrounds and raised on light ones.
uint32 AdaptiveShade(uint32 hue, uint32 saturation, uint32 brightness)
{
	const int32 s = (int32)(saturation & 0xFF);
	const int32 l = (int32)brightness;
	int32 shadedS;
	int32 v;
	if (l < 100) {
		shadedS = s > 20 ? s - 20 : s;
		v = 220;
	} else if (l < 120) {
		shadedS = s > l - 80 ? s - (l - 80) : s;
		v = 120 + l;
	} else if (l < 140) {
		// The guard keeps the sum inside a byte: at brightness 130 saturation grows by 30 only
		// when below 225, so it reaches 254 at most. A larger one stays as it is.
		shadedS = s < 355 - l ? s + (l - 100) : s;
		v = 270 - l;
	} else {
		shadedS = s < 235 ? s + 20 : s;
		v = 150;
	}
	return PackedHSVToRGB(0xFF000000 | ((hue & 0xFF) << 16) | ((uint32)shadedS << 8) | (uint32)v);
}

UITheme::UITheme()
{
	ApplyPreset(this, kPresets[1]);
	// The preset has corner 3; with 1 instead, a new theme holds the same values that Read falls
	// back on for missing keys.
	corner = 1;
	DeriveShades();
}

// Has to run after every change to the packed colours, because Resolve and the drawing code read
// the stored shades. Base and work are forced opaque whatever alpha they were given.
void UITheme::DeriveShades()
{
	baseShade = PackedHSVToRGB(base) | 0xFF000000;
	buttonShade = PackedHSVToRGB(button);
	edgeShade = PackedHSVToRGB(edgeColor);
	listShade = PackedHSVToRGB(list);
	listSelectionShade = PackedHSVToRGB(listSelection);
	workShade = PackedHSVToRGB(work) | 0xFF000000;
}

uint32 UITheme::Resolve(ColorCode code, uint32 reference) const
{
	// Every symbolic code has a top byte of 0 and a second byte of 0xDC to 0xDF: the common
	// plain colours leave after one test.
	if ((code & 0xFF000000) != 0 || (code >> 16) < 0xDC)
		return code;
	// Whole codes are compared first, before the low byte is split off as a parameter.
	switch (code) {
		case kColorBase:
			return baseShade;
		case kColorButton:
			return buttonShade;
		case kColorList:
			return listShade;
		case kColorListSelection:
			return listSelectionShade;
		default:
			break;
	}
	const uint32 family = code & 0xFFFF00;
	const uint32 pp = code & 0xFF;
	switch (family) {
		case kColorBaseLighter:
			// pp is the strength of the blend: 0x40 lays white at alpha 0x40 over the base, and
			// the darker family does the same with black.
			return BlendColor(baseShade, 0x00FFFFFF | (pp << 24));
		case kColorBaseDarker:
			return BlendColor(baseShade, pp << 24);
		case kColorBaseAlpha:
			return (baseShade & 0x00FFFFFF) | (pp << 24);
		case kColorBaseMoreSaturated:
			// The saturation families start from the packed base colour and not from baseShade,
			// since they change one component before the conversion to RGB.
			return HSVToRGBMoreSaturated(base, pp);
		case kColorBaseLessSaturated:
			return HSVToRGBLessSaturated(base, pp);
		case kColorBaseWithSaturation:
			return HSVToRGBWithSaturation(base, pp);
		case kColorBaseSaturationCapped:
			return HSVToRGBSaturationCapped(base, pp);
		case kColorOnButton:
			return BlackOrWhite(ColorBrightness(buttonShade), 140);
		case kColorOnBase:
			return BlackOrWhite(ColorBrightness(baseShade), 140);
		case kColorOnBaseAbove:
			return BlackOrWhite(ColorBrightness(baseShade), pp);
		case kColorOnBaseAboveGrey:
			return ColorBrightness(baseShade) > pp ? kOpaqueBlack : 0xFFAAAAAA;
		case kColorOnReference:
			// The reference is the colour the caller draws on, so the same code can give black in
			// one place and white in another.
			return BlackOrWhite(ColorBrightness(reference), 140);
		case kColorGreyOnReference:
			return ColorBrightness(reference) > 140 ? 0xFF787878 : 0xFFAAAAAA;
		case kColorGreyOnButton:
			return ColorBrightness(buttonShade) > 140 ? 0xFF404040 : 0xFFCCCCCC;
		default:
			break;
	}
	// These families carry two parameters, hue in the second lowest byte and saturation in the
	// lowest, so just the byte above them identifies the family. They are tried after the narrower
	// families, which also fix the second lowest byte.
	const uint32 hue = (code >> 8) & 0xFF;
	switch (code & 0xFF0000) {
		case kColorAdaptiveOnBase:
			return AdaptiveShade(hue, pp, ColorBrightness(baseShade));
		case kColorAdaptiveOnButton:
			return AdaptiveShade(hue, pp, ColorBrightness(buttonShade));
		case kColorAdaptiveOnReference:
			return AdaptiveShade(hue, pp, ColorBrightness(reference));
		default:
			// An unknown code comes back unchanged, as a plain colour does.
			return code;
	}
}

// A missing key takes the default and not the theme's present value, so a message with one key
// resets the other nine. A null message resets all ten. The overlay colours are not part of the
// message and stay.
void UITheme::Read(const PMessage* message)
{
	base = (uint32)ReadKey(message, "uibase", (int32)0xFF2227D0);
	button = (uint32)ReadKey(message, "uibutn", (int32)0xFF241CC5);
	edgeColor = (uint32)ReadKey(message, "uiedgc", (int32)0xFF21376F);
	edge = ReadKey(message, "uiedge", 1);
	corner = ReadKey(message, "uicorn", 1);
	buttonText = (uint32)ReadKey(message, "uibtxt", 0x00DEA000);
	buttonShading = ReadKey(message, "uibshd", 1);
	work = (uint32)ReadKey(message, "uiwork", (int32)0xFF221DE1);
	list = (uint32)ReadKey(message, "uilist", (int32)0xFF0000FF);
	listSelection = (uint32)ReadKey(message, "uilsel", (int32)0xFF9080E0);
	DeriveShades();
}

status_t UITheme::Write(PMessage* message) const
{
	if (message == nullptr)
		return P_BAD_VALUE;
	// The keys must match those in Read and IsThemeMessage. Derived shades are left out because
	// Read computes them again.
	const struct {
		const char* key;
		int32 value;
	} fields[] = {{"uibase", (int32)base}, {"uibutn", (int32)button}, {"uiedgc", (int32)edgeColor},
		{"uiedge", edge}, {"uicorn", corner}, {"uibtxt", (int32)buttonText},
		{"uiwork", (int32)work}, {"uibshd", buttonShading}, {"uilist", (int32)list},
		{"uilsel", (int32)listSelection}};
	for (const auto& field : fields) {
		// Fields added before a failure remain in the message, so the caller should discard it on
		// an error.
		if (message->AddInt32(field.key, field.value, -1) == nullptr)
			return P_BAD_VALUE;
	}
	return P_OK;
}

// An unknown name returns false and leaves the source colours as they were; deriving the shades
// again then changes nothing that was up to date.
bool UITheme::SetPreset(const char* name)
{
	if (name == nullptr)
		name = kPresetNames[0];
	bool found = false;
	for (int32 i = 0; i < kPresetCount; i++) {
		if (strcmp(name, kPresetNames[i]) == 0) {
			ApplyPreset(this, kPresets[i]);
			found = true;
			break;
		}
	}
	DeriveShades();
	return found;
}

void UITheme::CopyFrom(const UITheme& other)
{
	// The list selection colour belongs to this theme and survives the copy. The assignment brings
	// in the other theme's listSelectionShade, so the shades must be derived again after the
	// restore.
	const uint32 ownSelection = listSelection;
	*this = other;
	listSelection = ownSelection;
	DeriveShades();
}

status_t UITheme::ReadFile(const char* path)
{
	PMessage message;
	const status_t status = ReadFileMessage(path, &message);
	// The theme is touched after the whole file has been read and unflattened, so a failed load
	// keeps the present colours.
	if (status == P_OK)
		Read(&message);
	return status;
}

bool UITheme::IsThemeMessage(const PMessage* message)
{
	if (message == nullptr)
		return false;
	const char* const keys[] = {"uibase", "uibutn", "uiedgc", "uiedge", "uicorn", "uibtxt",
		"uiwork", "uibshd", "uilist", "uilsel"};
	bool found = false;
	int32 value = 0;
	// One key is enough to pass; once it is found, the remaining lookups are skipped.
	for (const char* key : keys)
		found = found || message->FindInt32(key, &value, 0) == P_OK;
	const struct {
		const char* key;
		int32 lowest, highest;
	} bounded[] = {{"uiedge", 0, 1}, {"uicorn", 0, kCornerMaskRadiusLimit - 1}, {"uibshd", 0, 6}};
	// A bounded key that is absent passes, but one out of range rejects the whole message,
	// whatever else it holds: a uibshd of 7 returns false.
	for (const auto& entry : bounded) {
		if (message->FindInt32(entry.key, &value, 0) == P_OK
			&& (value < entry.lowest || value > entry.highest))
			return false;
	}
	return found;
}

status_t UITheme::ReadFileMessage(const char* path, PMessage* message)
{
	if (path == nullptr || message == nullptr)
		return P_BAD_VALUE;
	const std::string systemPath = PlatToSystemPath(path);
	if (PlatEntryKindOf(systemPath.c_str()) != kPlatFileEntry)
		return P_NOT_FOUND;
	int fd = -1;
	if (PlatOpenFile(systemPath.c_str(), kPlatRead, kPlatMustExist, &fd) != kPlatOpened)
		return P_ERROR;
	const int64 size = PlatFileSize(fd);
	// The size is limited before the buffer is allocated, so an empty or oversized file is refused
	// without reading it. The descriptor has to be closed on this path too.
	if (size <= 0 || size > kMaxFileSize) {
		PlatCloseFile(fd);
		return P_BAD_VALUE;
	}
	std::vector<uint8> bytes((size_t)size);
	const int64 got = PlatReadFile(fd, bytes.data(), bytes.size());
	PlatCloseFile(fd);
	// A short read counts as a failure, so a partly filled buffer never reaches Unflatten.
	if (got != size)
		return P_ERROR;
	if (message->Unflatten(bytes.data(), bytes.size()) != P_OK)
		return P_BAD_VALUE;
	return P_OK;
}

status_t UITheme::WriteFile(const char* path) const
{
	if (path == nullptr)
		return P_BAD_VALUE;
	PMessage message(kThemeFileWhat);
	if (Write(&message) != P_OK)
		return P_BAD_VALUE;
	// The message is flattened completely in memory before the file is replaced, so an error up to
	// this point leaves an existing theme file as it was.
	std::vector<uint8> bytes(message.FlattenedSize());
	if (message.Flatten(bytes.data(), bytes.size()) != P_OK)
		return P_ERROR;
	const std::string systemPath = PlatToSystemPath(path);
	return PlatReplaceFile(systemPath.c_str(), bytes.data(), bytes.size()) ? P_OK : P_ERROR;
}
