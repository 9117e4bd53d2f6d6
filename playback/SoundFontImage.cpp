// Small SoundFont files built in memory.
#include "SoundFontImage.h"

#include <cmath>
#include <cstring>

#include "music/WholeFile.h"

namespace {

// Names occupy a fixed field, so the preset, instrument and sample records keep the constant size
// a reader steps by.
constexpr int32 kNameBytes = 20;
constexpr int32 kSamplePadding = 46;
constexpr int32 kGeneratorInstrument = 41;
constexpr int32 kGeneratorSampleId = 53;
constexpr int32 kMaxPresets = 128;
constexpr int32 kMaxFrames = 1 << 20;

// Appends little-endian fields to a vector it does not own. Chunks nest, so an inner one must be
// closed before the one around it.
class Writer {
public:
	explicit Writer(std::vector<uint8>* out) : fOut(out) {}

	void U8(uint8 value) { fOut->push_back(value); }
	// Low byte first, with bits above 16 dropped: a sample of -2 arrives as 0xFFFE and is stored
	// as FE FF.
	void U16(uint32 value)
	{
		U8((uint8)value);
		U8((uint8)(value >> 8));
	}
	void U32(uint32 value)
	{
		U16(value & 0xFFFF);
		U16(value >> 16);
	}
	void Tag(const char* tag) { fOut->insert(fOut->end(), tag, tag + 4); }
	void Name(const char* name)
	{
		char field[kNameBytes] = {};
		if (name != nullptr)
			strncpy(field, name, kNameBytes);
		fOut->insert(fOut->end(), field, field + kNameBytes);
	}
	// Opens a chunk; Close writes its size and pads it to an even length.
	size_t Open(const char* tag)
	{
		Tag(tag);
		// An offset, not a pointer, since later appends may reallocate the vector.
		size_t at = fOut->size();
		U32(0);
		return at;
	}
	void Close(size_t at)
	{
		// The size leaves out the tag, the size field itself and the pad byte below. An enclosing
		// chunk, closed later, does count that pad.
		uint32 size = (uint32)(fOut->size() - at - 4);
		for (int32 i = 0; i < 4; i++)
			(*fOut)[at + (size_t)i] = (uint8)(size >> (8 * i));
		if (size % 2 != 0)
			U8(0);
	}
	void Text(const char* tag, const char* text)
	{
		size_t at = Open(tag);
		size_t length = strlen(text);
		fOut->insert(fOut->end(), text, text + length);
		// "EMU8000" takes 7 + 1 = 8 bytes and needs no padding; "Melvanta Click" takes 14 + 1 = 15
		// and gets one more zero.
		U8(0);
		// Text chunks keep an even size of their own, terminator and padding included.
		if ((length + 1) % 2 != 0)
			U8(0);
		Close(at);
	}

private:
	std::vector<uint8>* fOut;
};

}  // namespace


bool BuildSoundFontImage(const char* fontName, const SoundFontPresetEntry* presets, int32 count,
	const int16* sample, int32 frames, int32 sampleRate, std::vector<uint8>* image)
{
	// Checked before the image is cleared, so rejected arguments leave its old content alone. At
	// least 8 frames keep the loop start of 4 from passing the loop end, frames - 4.
	if (image == nullptr || presets == nullptr || sample == nullptr || count < 1
		|| count > kMaxPresets || frames < 8 || frames > kMaxFrames || sampleRate < 8000)
		return false;
	image->clear();
	Writer out(image);
	size_t riff = out.Open("RIFF");
	out.Tag("sfbk");

	size_t info = out.Open("LIST");
	out.Tag("INFO");
	size_t version = out.Open("ifil");
	out.U16(2);
	out.U16(1);
	out.Close(version);
	out.Text("isng", "EMU8000");
	out.Text("INAM", fontName != nullptr ? fontName : "Melvanta");
	out.Close(info);

	size_t sdta = out.Open("LIST");
	out.Tag("sdta");
	size_t smpl = out.Open("smpl");
	for (int32 i = 0; i < frames; i++)
		out.U16((uint16)sample[i]);
	// The format wants 46 zero samples after each sample; the sample header's end does not include
	// them.
	for (int32 i = 0; i < kSamplePadding; i++)
		out.U16(0);
	out.Close(smpl);
	out.Close(sdta);

	size_t pdta = out.Open("LIST");
	out.Tag("pdta");
	size_t phdr = out.Open("phdr");
	// One record more than there are presets: a preset's zones run up to the next record's zone
	// index, so "EOP" closes the last one.
	for (int32 i = 0; i <= count; i++) {
		out.Name(i < count ? presets[i].fName : "EOP");
		out.U16(i < count ? (uint32)presets[i].fProgram : 0);
		out.U16(i < count ? (uint32)presets[i].fBank : 0);
		out.U16((uint32)i);  // one zone per preset
		out.U32(0);
		out.U32(0);
		out.U32(0);
	}
	out.Close(phdr);
	size_t pbag = out.Open("pbag");
	for (int32 i = 0; i <= count; i++) {
		out.U16((uint32)i);
		out.U16(0);
	}
	out.Close(pbag);
	size_t pmod = out.Open("pmod");
	for (int32 i = 0; i < 10; i++)
		out.U8(0);
	out.Close(pmod);
	size_t pgen = out.Open("pgen");
	for (int32 i = 0; i < count; i++) {
		out.U16(kGeneratorInstrument);
		out.U16(0);
	}
	// The closing generator record, which the last pbag entry points at.
	out.U32(0);
	out.Close(pgen);

	size_t inst = out.Open("inst");
	out.Name("Sample");
	out.U16(0);
	out.Name("EOI");
	out.U16(1);
	out.Close(inst);
	size_t ibag = out.Open("ibag");
	out.U16(0);
	out.U16(0);
	// The closing zone: its generator index 1 ends the first zone after its single generator.
	out.U16(1);
	out.U16(0);
	out.Close(ibag);
	size_t imod = out.Open("imod");
	for (int32 i = 0; i < 10; i++)
		out.U8(0);
	out.Close(imod);
	size_t igen = out.Open("igen");
	out.U16(kGeneratorSampleId);
	out.U16(0);
	out.U32(0);
	out.Close(igen);

	size_t shdr = out.Open("shdr");
	out.Name("Sample");
	out.U32(0);
	out.U32((uint32)frames);
	// Loop points are filled in, but no generator turns looping on.
	out.U32(4);
	out.U32((uint32)frames - 4);
	out.U32((uint32)sampleRate);
	out.U8(60);
	out.U8(0);
	out.U16(0);
	out.U16(1);  // mono
	out.Name("EOS");
	for (int32 i = 0; i < 5; i++)
		out.U32(0);
	out.U8(0);
	out.U8(0);
	out.U16(0);
	out.U16(0);
	out.Close(shdr);
	out.Close(pdta);
	out.Close(riff);
	return true;
}


bool BuildClickSoundFont(std::vector<uint8>* image)
{
	// 12 ms of a 2 kHz tone that dies away quickly.
	constexpr int32 kRate = 48000;
	constexpr int32 kFrames = 576;
	int16 sample[kFrames];
	for (int32 i = 0; i < kFrames; i++) {
		double t = (double)i / kRate;
		// The peak of 28000 stays inside int16, and by the last frame the envelope is down to
		// about 230.
		sample[i] = (int16)(28000.0 * std::exp(-t * 400.0) * std::sin(2.0 * M_PI * 2000.0 * t));
	}
	const SoundFontPresetEntry presets[] = {{"Click", 0, 0}, {"Accent Click", 1, 0}};
	return BuildSoundFontImage("Melvanta Click", presets, 2, sample, kFrames, kRate, image);
}


status_t EnsureClickSoundFont(const char* path)
{
	if (path == nullptr)
		return P_BAD_VALUE;
	// An existing file is kept whatever it contains.
	if (WholeFileExists(path))
		return P_OK;
	std::vector<uint8> image;
	if (!BuildClickSoundFont(&image))
		return P_ERROR;
	return SaveWholeFile(path, image.data(), (int32)image.size()) == (int32)image.size() ? P_OK
																						 : P_ERROR;
}
