// The header column's pictures: 16 x 16 images with an 18-byte TGA-style header, made once from
// the character drawings below over a rounded button face.
#include "SongViewIcons.h"

#include <cstring>
#include <mutex>

#include "graphics/PBitmap.h"

#include "SongView.h"

namespace {

// Turns small character drawings into button images that live in static storage. The first valid
// HeaderIconImage call runs MakeAll, which has MakeBlock fill one block per icon: a header, then
// each pixel as FacePixel gives it, overlaid with the ink that PaletteColour finds for the
// drawing's character. Later calls just return an address inside sBlocks, so callers have nothing
// to free. The icon number indexes kArt and sBlocks alike, so the drawings must stay in the order
// of the icon constants.
constexpr int32 kSize = kHeaderIconSize;
// 16 * 16 * 4 = 1024 bytes. With 2 bytes of offset and 18 of header a block takes 1044 bytes,
// exactly 261 words; the + 3 below rounds up should a size change.
constexpr int32 kPixelBytes = kSize * kSize * 4;
// A block starts 2 bytes past a word boundary, so that its pixels after the header are words.
constexpr int32 kBlockWords =
	(PBitmap::kTGAPixelAlignmentOffset + PBitmap::kTGAHeaderSize + kPixelBytes + 3) / 4;

constexpr uint32 kFaceColour = 0xFFDCDCDC;
constexpr uint32 kBorderColour = 0xFF5A5A5A;
constexpr uint32 kPinkFace = 0xFFF6BDBD;
constexpr uint32 kGreenFace = 0xFFBDEBBD;
constexpr uint32 kYellowFace = 0xFFF6E08A;

// One picture: the face colour and sixteen rows; '.' leaves the face, every other character is
// a colour of the palette below.
struct IconArt {
	uint32 face;
	// A row may be shorter than sixteen characters, or null: MakeBlock shows the bare face beyond
	// its end. Characters past the sixteenth are not drawn.
	const char* rows[kSize];
};

// Every ink has an alpha byte of FF, which leaves 0 free to mean no ink. The '.' gets there
// through the default, and so does a mistyped character, which leaves a gap in the picture and
// raises no error.
uint32 PaletteColour(char code)
{
	switch (code) {
		case 'k':
			return 0xFF000000;
		case 'w':
			return 0xFFFFFFFF;
		case 'r':
			return 0xFFD02020;
		case 'g':
			return 0xFF107010;
		case 'b':
			return 0xFF2850D0;
		case 'e':
			return 0xFF8C8C8C;
		case 't':
			return 0xFFEEEEEE;
		default:
			return 0;
	}
}

// A surplus entry does not compile, but a missing one does: the last icons would then have a zero
// face and null rows, and show as a bare border.
const IconArt kArt[kHeaderIconCount] = {
	// kIconMuteOff, kIconMuteOn: the letter m.
	{kFaceColour,
		{"", "", "", "", "", "...kk.kkk.kkk...", "...kkk..kkk.kk..", "...kk...kk..kk..",
			"...kk...kk..kk..", "...kk...kk..kk..", "...kk...kk..kk..", "", "", "", "", ""}},
	{kPinkFace,
		{"", "", "", "", "", "...rr.rrr.rrr...", "...rrr..rrr.rr..", "...rr...rr..rr..",
			"...rr...rr..rr..", "...rr...rr..rr..", "...rr...rr..rr..", "", "", "", "", ""}},
	// kIconSoloOff, kIconSoloOn: the letter S.
	{kFaceColour,
		{"", "", "", "......kkkk......", ".....kk..kk.....", ".....kk.........", "......kkk.......",
			"........kkk.....", "..........kk....", ".....kk...kk....", "......kkkkk.....", "", "",
			"", "", ""}},
	{kGreenFace,
		{"", "", "", "......gggg......", ".....gg..gg.....", ".....gg.........", "......ggg.......",
			"........ggg.....", "..........gg....", ".....gg...gg....", "......ggggg.....", "", "",
			"", "", ""}},
	// kIconDisplayOptions: an eye.
	{kFaceColour,
		{"", "", "", "", ".....kkkkkk.....", "...kk......kk...", "..k....kk....k..",
			".k....kkkk....k.", "..k....kk....k..", "...kk......kk...", ".....kkkkkk.....", "", "",
			"", "", ""}},
	// kIconEnvelopesShown, kIconEnvelopesHidden: a polyline through three square points.
	{kFaceColour,
		{"", "", "", "..........kkk...", "..........kkk...", ".........k.kk...", "........k..k....",
			".......k....k...", "..kkk.k......k..", "..kkkk.......kk.", "..kkk........kk.", "", "",
			"", "", ""}},
	{kFaceColour,
		{"", "", "", "..........www...", "..........www...", ".........w.ww...", "........w..w....",
			".......w....w...", "..www.w......w..", "..wwww.......ww.", "..www........ww.", "", "",
			"", "", ""}},
	// kIconPluginEditor: VST.
	{kFaceColour,
		{"", "", "", "", "", "..k.k.kkk.kkk...", "..k.k.k....k....", "..k.k.kkk..k....",
			"..k.k...k..k....", "...k..kkk..k....", "", "", "", "", "", ""}},
	// kIconOverwriteOff, kIconOverwriteOn: a double arrow.
	{kFaceColour,
		{"", "", "", "", "....k......k....", "...kk......kk...", "..kkkkkkkkkkkk..",
			".kkkkkkkkkkkkkk.", "..kkkkkkkkkkkk..", "...kk......kk...", "....k......k....", "", "",
			"", "", ""}},
	{kPinkFace,
		{"", "", "", "", "....r......r....", "...rr......rr...", "..rrrrrrrrrrrr..",
			".rrrrrrrrrrrrrr.", "..rrrrrrrrrrrr..", "...rr......rr...", "....r......r....", "", "",
			"", "", ""}},
	// kIconGroupEditable, kIconGroupReadOnly, kIconGroupHidden: a pen.
	{kFaceColour,
		{"", "...........kk...", "..........kkkk..", ".........kkkk...", "........kkkk....",
			".......kkkk.....", "......kkkk......", ".....kkkk.......", "....kkkk........",
			"...kkkk.........", "...kkk..........", "..kk............", "..k.............", "", "",
			""}},
	{kFaceColour,
		{"", "...........kk...", "..........kwwk..", ".........kwwk...", "........kwwk....",
			".......kwwk.....", "......kwwk......", ".....kwwk.......", "....kwwk........",
			"...kwwk.........", "...kwk..........", "..kk............", "..k.............", "", "",
			""}},
	{kFaceColour,
		{"", "...........kk...", "..........kkkk..", ".........kkkk...", "........kkkk....",
			".......kkkk.....", "rrrrrrrrrrrrrrr.", "rrrrrrrrrrrrrrr.", "....kkkk........",
			"...kkkk.........", "...kkk..........", "..kk............", "..k.............", "", "",
			""}},
	// kIconChordOverride, kIconChordOverrideLit: a keyboard.
	{kFaceColour,
		{"", "", "", "..kkkkkkkkkkkkk.", "..kwkkwkkwwkkwk.", "..kwkkwkkwwkkwk.", "..kwkkwkkwwkkwk.",
			"..kwwkwwkwwkwwk.", "..kwwkwwkwwkwwk.", "..kwwkwwkwwkwwk.", "..kkkkkkkkkkkkk.", "", "",
			"", "", ""}},
	{kYellowFace,
		{"", "", "", "..kkkkkkkkkkkkk.", "..kwkkwkkwwkkwk.", "..kwkkwkkwwkkwk.", "..kwkkwkkwwkkwk.",
			"..kwwkwwkwwkwwk.", "..kwwkwwkwwkwwk.", "..kwwkwwkwwkwwk.", "..kkkkkkkkkkkkk.", "", "",
			"", "", ""}},
	// kIconVoiceLeading, kIconVoiceLeadingGrey: a horseshoe magnet.
	{kFaceColour,
		{"", "", "...tt......tt...", "...tt......tt...", "...rr......bb...", "...rr......bb...",
			"...rr......bb...", "...rr......bb...", "...rrr....bbb...", "....rrrrbbbb....",
			".....rrrbbb.....", "", "", "", "", ""}},
	{kFaceColour,
		{"", "", "...tt......tt...", "...tt......tt...", "...ee......ee...", "...ee......ee...",
			"...ee......ee...", "...ee......ee...", "...eee....eee...", "....eeeeeeee....",
			".....eeeeee.....", "", "", "", "", ""}},
	// kIconLanesMenu: a triangle pointing down.
	{kFaceColour,
		{"", "", "", "", "", "...kkkkkkkkk....", "....kkkkkkk.....", ".....kkkkk......",
			"......kkk.......", ".......k........", "", "", "", "", "", ""}},
	// kIconTrackMenu: three lines.
	{kFaceColour,
		{"", "", "", "", "...kkkkkkkkkk...", "", "", "...kkkkkkkkkk...", "", "", "...kkkkkkkkkk...",
			"", "", "", "", ""}},
};

// Declared as words so that each block's storage is word-aligned: the header begins at byte 2 and
// the pixels at byte 20, where they can be written as uint32.
uint32 sBlocks[kHeaderIconCount][kBlockWords];
std::once_flag sMade;

// The face: a rounded square with a one-pixel border, corners cut by two pixels.
uint32 FacePixel(int32 x, int32 y, uint32 face)
{
	// dx and dy tell how far a pixel reaches into the two-pixel margin: for x = 0, 1, 2 dx is 2,
	// 1, 0, and for x = 13, 14, 15 it is 0, 1, 2.
	const int32 dx = x < 2 ? 2 - x : (x > kSize - 3 ? x - (kSize - 3) : 0);
	const int32 dy = y < 2 ? 2 - y : (y > kSize - 3 ? y - (kSize - 3) : 0);
	// In the top left corner (0,0), (1,0) and (0,1) have sums of 4, 3 and 3, and become fully
	// transparent.
	if (dx + dy > 2)
		return 0;
	// The sum of 2 carries the border across the cut corner: (1,1) touches no edge of the image,
	// yet 1 + 1 gives it the border colour.
	if (x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1 || dx + dy == 2)
		return kBorderColour;
	return face;
}

void MakeBlock(int32 icon)
{
	uint8* block = reinterpret_cast<uint8*>(sBlocks[icon]) + PBitmap::kTGAPixelAlignmentOffset;
	memset(block, 0, PBitmap::kTGAHeaderSize);
	block[2] = 2;  // uncompressed truecolour
	// Width and height are 16-bit little-endian fields, and only their low bytes are written.
	// Bytes 13 and 15 stay 0 from the memset, which is right for sizes up to 255.
	block[12] = kSize;
	block[14] = kSize;
	block[16] = 32;
	uint32* pixels = reinterpret_cast<uint32*>(block + PBitmap::kTGAHeaderSize);
	const IconArt& art = kArt[icon];
	for (int32 y = 0; y < kSize; y++) {
		const char* row = art.rows[y];
		const size_t length = row != nullptr ? strlen(row) : 0;
		for (int32 x = 0; x < kSize; x++) {
			uint32 pixel = FacePixel(x, y, art.face);
			// The length test keeps row[x] from being read past the end of a short row or through
			// a null one.
			const uint32 ink = (size_t)x < length ? PaletteColour(row[x]) : 0;
			// Ink covers face and border but not the transparent corners, so the outline stays
			// rounded. The red bar of kIconGroupHidden, for example, replaces the border at (0,6).
			if (ink != 0 && pixel != 0)
				pixel = ink;
			pixels[y * kSize + x] = pixel;
		}
	}
}

void MakeAll()
{
	for (int32 i = 0; i < kHeaderIconCount; i++)
		MakeBlock(i);
}

}  // namespace

const void* HeaderIconImage(int32 icon)
{
	if (icon < 0 || icon >= kHeaderIconCount)
		return nullptr;
	// Threads arriving during the first call wait here until all blocks are filled, so no caller
	// gets a half-made picture.
	std::call_once(sMade, MakeAll);
	return reinterpret_cast<const uint8*>(sBlocks[icon]) + PBitmap::kTGAPixelAlignmentOffset;
}
