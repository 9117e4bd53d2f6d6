// The contrast of the texts the program draws, in each theme it ships: every page of the started
// editor, with its status line telling an error, the master track's panel open on a section, the
// song's chords taken live and the chord palette beside the pages it serves. The font manager
// tells the test of each text it draws (its colour, its block and the coverage of each pixel);
// once the window is composited, the pixels of the block the glyphs left uncovered are what lies
// behind the text, and the text reads when its colour stands out from them by WCAG's 4.5:1.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/chordpalette/ChordPalette.h"
#include "app/chordpalette/PaletteMessages.h"
#include "app/controls/MidiRecording.h"
#include "app/panels/UIInspector.h"
#include "app/songview/SongView.h"
#include "composition/StructureUnit.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "graphics/PFontManager.h"
#include "support/Wait.h"
#include "support/WindowIdle.h"
#include "ui/containers/UITabGroup.h"
#include "ui/core/UILayer.h"
#include "ui/core/UITheme.h"
#include "ui/core/UIWindow.h"

#include "MasterTrackHeaderPress.h"
#include "ShellTestSupport.h"
#include "SoundTestSupport.h"

namespace {

constexpr double kLeastContrast = 4.5;

// WCAG's relative luminance of an sRGB colour, and the ratio of two luminances.
double Luminance(uint32 rgb)
{
	const auto linear = [](uint32 channel) {
		const double c = (double)(channel & 0xFF) / 255.0;
		return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
	};
	return 0.2126 * linear(rgb >> 16) + 0.7152 * linear(rgb >> 8) + 0.0722 * linear(rgb);
}

double ContrastRatio(uint32 a, uint32 b)
{
	const double la = Luminance(a), lb = Luminance(b);
	return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// over laid on under by the alpha of over.
uint32 Over(uint32 over, uint32 under)
{
	const uint32 alpha = over >> 24;
	uint32 out = 0;
	for (int32 shift = 0; shift < 24; shift += 8) {
		const uint32 o = (over >> shift) & 0xFF, u = (under >> shift) & 0xFF;
		out |= ((o * alpha + u * (255 - alpha) + 127) / 255) << shift;
	}
	return out;
}

// A text as the font manager drew it: its part inside the target's clip, in window coordinates,
// with the coverage of each pixel of that part.
struct DrawnText {
	std::string text;
	uint32 colour = 0;
	const uint32* target = nullptr;
	PRect block;
	int32 left = 0, top = 0, right = 0, bottom = 0;
	std::vector<uint8> coverage;
};

// Keeps what the font manager draws on the thread that made it, until it is destroyed.
class TextRecorder {
public:
	TextRecorder() : fThread(std::this_thread::get_id())
	{
		PFontManager::Get()->SetTextObserver(Observe, this);
	}
	~TextRecorder() { PFontManager::Get()->SetTextObserver(nullptr, nullptr); }
	TextRecorder(const TextRecorder&) = delete;
	TextRecorder& operator=(const TextRecorder&) = delete;

	const std::vector<DrawnText>& Texts() const { return fTexts; }

private:
	static void Observe(const char* text, int32 length, uint32 colour, const PBitmap* target,
		PRect block, void* cookie)
	{
		TextRecorder* self = static_cast<TextRecorder*>(cookie);
		if (std::this_thread::get_id() != self->fThread || target->Pixels() == nullptr)
			return;
		const PRect clip = target->Bounds() & target->Frame();
		DrawnText drawn;
		drawn.text.assign(text, (size_t)std::max(length, 0));
		drawn.colour = colour;
		drawn.target = target->Pixels();
		drawn.block = block;
		drawn.left = (int32)std::max(block.left, std::ceil(clip.left));
		drawn.top = (int32)std::max(block.top, std::ceil(clip.top));
		drawn.right = (int32)std::min(
			{block.right, std::floor(clip.right), block.left + (float)PFontManager::kSurfaceWidth});
		drawn.bottom = (int32)std::min({block.bottom, std::floor(clip.bottom),
			block.top + (float)PFontManager::kSurfaceHeight});
		if (drawn.right <= drawn.left || drawn.bottom <= drawn.top)
			return;
		const uint32* surface = PFontManager::Get()->SurfacePixels();
		for (int32 y = drawn.top; y < drawn.bottom; y++)
			for (int32 x = drawn.left; x < drawn.right; x++)
				drawn.coverage.push_back(
					(uint8)(surface[(size_t)(y - (int32)block.top) * PFontManager::kSurfaceWidth
								+ (size_t)(x - (int32)block.left)]
						>> 24));
		self->fTexts.push_back(std::move(drawn));
	}

	std::thread::id fThread;
	std::vector<DrawnText> fTexts;
};

// A text that does not read, where it was seen.
struct Finding {
	std::string where;
	std::string text;
	uint32 foreground = 0;
	uint32 background = 0;
	double ratio = 0;
};

struct Area {
	int32 left, top, right, bottom;
	bool Holds(int32 x, int32 y) const { return x >= left && x < right && y >= top && y < bottom; }
};

Area AreaOf(PRect rect)
{
	return {(int32)std::floor(rect.left), (int32)std::floor(rect.top), (int32)std::ceil(rect.right),
		(int32)std::ceil(rect.bottom)};
}

// The frames of the disabled elements under element (a disabled element's children with it):
// WCAG asks no contrast of the text of an inactive control, which shows greyed on purpose.
void CollectDisabled(const UIElement* element, bool disabled, std::vector<Area>* areas)
{
	if (element == nullptr || element->IsHidden())
		return;
	disabled = disabled || !element->IsEnabled();
	if (disabled)
		areas->push_back(AreaOf(element->Frame()));
	for (int32 i = 0; i < element->CountChildren(); i++)
		CollectDisabled(element->ChildAt(i), disabled, areas);
}

// Composites the whole window, telling each text that does not read at 4.5:1 against what lies
// behind it. Texts drawn into pictures the window keeps (not its back bitmap or a layer's
// buffer), texts a later layer covers and the texts of disabled controls are not measured.
std::vector<Finding> MeasureWindow(UIWindow* window, const std::string& where)
{
	std::vector<Finding> findings;
	UIHierarchyLocker locker(window);
	PBitmap* back = window->BackView();
	if (back == nullptr || back->Pixels() == nullptr)
		return findings;
	std::vector<DrawnText> texts;
	{
		TextRecorder recorder;
		window->InvalidateAll();
		window->UpdateNow();
		texts = recorder.Texts();
	}
	// The buffers in the order they are composited: the tree's, then the shown layers'.
	std::vector<const uint32*> buffers = {back->Pixels()};
	std::vector<Area> layerAreas = {Area{0, 0, back->Width(), back->Height()}};
	std::vector<Area> disabled;
	CollectDisabled(window->RootElement(), false, &disabled);
	for (int32 i = 0; i < window->CountLayers(); i++) {
		const UILayer* layer = window->LayerAt(i);
		if (layer->element == nullptr || layer->alpha <= 0
			|| (layer->pageMask != 0 && (layer->pageMask & window->PageMask()) == 0))
			continue;
		buffers.push_back(layer->bufferPixels);
		layerAreas.push_back(AreaOf(layer->element->Frame()));
		CollectDisabled(layer->element, false, &disabled);
	}
	const int32 width = back->Width();
	const uint32* picture = back->Pixels();
	struct Measured {
		uint32 foreground = 0, background = 0;
		double ratio = 0;
		bool measured = false;
	};
	std::vector<Measured> measured(texts.size());
	for (size_t t = 0; t < texts.size(); t++) {
		const DrawnText& text = texts[t];
		const auto buffer = std::find(buffers.begin(), buffers.end(), text.target);
		if (buffer == buffers.end())
			continue;
		const size_t order = (size_t)(buffer - buffers.begin());
		std::vector<uint32> behind, inked;
		bool covered = false, inactive = false, anyInk = false;
		size_t index = 0;
		for (int32 y = text.top; y < text.bottom; y++) {
			for (int32 x = text.left; x < text.right; x++, index++) {
				if (x < 0 || y < 0 || x >= width || y >= back->Height())
					continue;
				const uint8 coverage = text.coverage[index];
				if (coverage == 0) {
					behind.push_back(picture[(size_t)y * width + x] & 0xFFFFFF);
					continue;
				}
				anyInk = true;
				if (coverage == 255)
					inked.push_back(picture[(size_t)y * width + x] & 0xFFFFFF);
				for (size_t above = order + 1; above < layerAreas.size(); above++)
					covered = covered || layerAreas[above].Holds(x, y);
				for (const Area& area : disabled)
					inactive = inactive || area.Holds(x, y);
			}
		}
		if (!anyInk || covered || inactive || behind.empty())
			continue;
		// The middle of the uncovered pixels by luminance: the colour drawn under the text,
		// also on a gradient.
		std::sort(behind.begin(), behind.end(),
			[](uint32 a, uint32 b) { return Luminance(a) < Luminance(b); });
		Measured& result = measured[t];
		result.background = behind[behind.size() / 2];
		// A layer is blended over the window with its opacity, the text with it: there the
		// text's colour is what its whole pixels show.
		if (order > 0 && !inked.empty()) {
			std::sort(inked.begin(), inked.end(),
				[](uint32 a, uint32 b) { return Luminance(a) < Luminance(b); });
			result.foreground = inked[inked.size() / 2];
		} else
			result.foreground = Over(text.colour, result.background);
		result.ratio = ContrastRatio(result.foreground, result.background);
		result.measured = true;
	}
	// An embossed label is drawn twice, a pixel or two apart: the copy that stands out less is
	// its shadow or highlight, a decoration rather than a text to read.
	for (size_t t = 0; t + 1 < texts.size(); t++) {
		const DrawnText& a = texts[t];
		const DrawnText& b = texts[t + 1];
		if (a.text != b.text || a.target != b.target || std::abs(a.block.left - b.block.left) > 2
			|| std::abs(a.block.top - b.block.top) > 2 || a.block.Width() != b.block.Width()
			|| a.block.Height() != b.block.Height())
			continue;
		measured[measured[t].ratio <= measured[t + 1].ratio ? t : t + 1].measured = false;
	}
	std::set<std::string> told;
	for (size_t t = 0; t < texts.size(); t++) {
		const Measured& result = measured[t];
		if (!result.measured || result.ratio >= kLeastContrast)
			continue;
		char key[64];
		snprintf(key, sizeof(key), "%06X/%06X/", result.foreground, result.background);
		if (told.insert(key + texts[t].text).second)
			findings.push_back(
				{where, texts[t].text, result.foreground, result.background, result.ratio});
	}
	return findings;
}

std::string Describe(const std::vector<Finding>& findings)
{
	std::string list;
	char line[512];
	for (const Finding& finding : findings) {
		snprintf(line, sizeof(line), "%s: \"%s\" %.2f:1 (#%06X on #%06X)\n", finding.where.c_str(),
			finding.text.c_str(), finding.ratio, finding.foreground, finding.background);
		list += line;
	}
	return list;
}

class TextContrastTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fProgram.Start(true));
		fEditor = fProgram.Editor();
		// The welcome fades out by itself.
		UIWindow* window = fEditor->Window();
		ASSERT_TRUE(WaitUntil(
			[&] {
				UIHierarchyLocker locker(window);
				return window->CountLayers() == 0;
			},
			20000));
		fPictures = std::string(MELVANTA_BUILD_DIR) + "/text-contrast";
		std::error_code ignored;
		std::filesystem::create_directories(fPictures, ignored);
	}

	void TearDown() override
	{
		if (fEditor != nullptr && fEditor->HasUnsavedChanges())
			PushAlertAnswer(1);
		EXPECT_TRUE(fProgram.Quit());
	}

	// The theme as the preferences' theme menu chooses it.
	void ChooseTheme(const char* name)
	{
		PMessage message(FourCC('T', 'h', 'e', 'm'));
		message.AddString("theme", name);
		Dispatch(fEditor, message);
	}

	// The window's texts once it is idle and its panels have faded in, and its picture.
	void Measure(UIWindow* window, const std::string& where)
	{
		ASSERT_TRUE(WaitForWindowIdle(window));
		ASSERT_TRUE(WaitUntil([&] {
			UIHierarchyLocker locker(window);
			for (int32 i = 0; i < window->CountLayers(); i++)
				if (window->LayerAt(i)->animating)
					return false;
			return true;
		}));
		const std::vector<Finding> found = MeasureWindow(window, where);
		fFindings.insert(fFindings.end(), found.begin(), found.end());
		std::string file = where;
		std::replace(file.begin(), file.end(), ' ', '-');
		std::replace(file.begin(), file.end(), '/', '-');
		if (window == fEditor->Window()) {
			EXPECT_TRUE(fProgram.WritePicture(fPictures + "/" + file + ".png"));
		}
	}

	StructureUnit* FirstSection()
	{
		StructureUnit* section = nullptr;
		if (LockSongForTest(fEditor)) {
			StructureUnit* root = fEditor->CurrentComposition()->RootUnit();
			if (root->CountChildren() > 0 && root->ChildAt(0)->CountChildren() > 0
				&& root->ChildAt(0)->ChildAt(0)->CountChildren() > 0)
				section = root->ChildAt(0)->ChildAt(0)->ChildAt(0);
			UnlockSongForTest(fEditor);
		}
		return section;
	}

	// A press on the master track's chord-override switch (its header's first icon), as the
	// window's press threads make it.
	void PressChordOverrideSwitch()
	{
		SongView* view = fEditor->GetSongView();
		ASSERT_NE(view, nullptr);
		RunOnLooper(fEditor->Window(), [&] {
			UIHierarchyLocker locker(fEditor->Window());
			::PressChordOverrideSwitch(view);
		});
	}

	HeadlessProgram fProgram;
	EditorWindow* fEditor = nullptr;
	std::string fPictures;
	std::vector<Finding> fFindings;
};

}  // namespace

TEST_F(TextContrastTest, EveryPageReadsInEveryShippedTheme)
{
	UIWindow* window = fEditor->Window();
	UITabGroup* tabs = fEditor->MainTabGroup();
	ASSERT_NE(tabs, nullptr);
	for (const char* theme : UITheme::kPresetNames) {
		ChooseTheme(theme);
		fEditor->SetStatusText(kStatusError, "The audio device could not be started.");
		for (int32 page = 0; page < kPageCount; page++) {
			RunOnLooper(window, [&] { fEditor->ShowPage(kEditorPageLabels[page]); });
			Measure(window, std::string(theme) + "/" + kEditorPageLabels[page]);
		}
		fEditor->SetStatusText(kStatusInformation, "Ready.");
		RunOnLooper(window, [&] { fEditor->ShowPage(kEditorPageLabels[kPageComposition]); });
		Measure(window, std::string(theme) + "/status line");
	}
	EXPECT_TRUE(fFindings.empty()) << Describe(fFindings);
}

TEST_F(TextContrastTest, TheMasterTrackReadsInEveryShippedTheme)
{
	UIWindow* window = fEditor->Window();
	StructureUnit* section = FirstSection();
	ASSERT_NE(section, nullptr);
	for (const char* theme : UITheme::kPresetNames) {
		ChooseTheme(theme);
		// The panel opened on a section as the song view's press on it opens it.
		PMessage open(kInspectorOpen);
		open.AddPointer("fragment", section);
		open.AddPointer("window", window);
		open.AddPoint("pos", PPoint(160, 120));
		RunOnLooper(window, [&] {
			Context* panel = fEditor->RootContext()->FindChildByName("MasterTrack");
			ASSERT_NE(panel, nullptr);
			(void)panel->PostMessage(&open, false);
		});
		Measure(window, std::string(theme) + "/Master Track panel");
		// The panel closed by its close box, then the input notes shown by the master track's
		// chord-override switch, and the song's chords taken live from the MIDI keyboard.
		RunOnLooper(window, [&] {
			Context* panel = fEditor->RootContext()->FindChildByName("MasterTrack");
			PMessage close(kInspectorClose);
			if (panel != nullptr)
				(void)panel->PostMessage(&close, false);
		});
		PressChordOverrideSwitch();
		ASSERT_TRUE(fEditor->ShowsInputNotes());
		const uint8 held[kMidiKeys] = {};
		ASSERT_TRUE(LockSongForTest(fEditor));
		fEditor->CurrentComposition()->SetLiveChordInput(true, held);
		UnlockSongForTest(fEditor);
		Measure(window, std::string(theme) + "/Master Track live");
		ASSERT_TRUE(LockSongForTest(fEditor));
		fEditor->CurrentComposition()->SetLiveChordInput(false, held);
		UnlockSongForTest(fEditor);
		PressChordOverrideSwitch();
		ASSERT_FALSE(fEditor->ShowsInputNotes());
	}
	EXPECT_TRUE(fFindings.empty()) << Describe(fFindings);
}

TEST_F(TextContrastTest, TheChordPaletteReadsInEveryShippedTheme)
{
	UIWindow* window = fEditor->Window();
	for (const char* theme : UITheme::kPresetNames) {
		ChooseTheme(theme);
		// Opened on the first section, as its chord card opens it, then serving the
		// progression editor's page.
		PMessage request(kOpenSectionPaletteWhat);
		for (int32 index : {0, 0, 0})
			request.AddInt32("unitpath", index);
		RunOnLooper(window, [&] { fEditor->ShowPage(kEditorPageLabels[kPageComposition]); });
		Dispatch(fEditor, request);
		ASSERT_TRUE(WaitUntil([] {
			UIWindow* palette = ChordPalette::window.load();
			return palette != nullptr && !palette->IsHidden();
		}));
		Measure(ChordPalette::window.load(), std::string(theme) + "/Chord Palette");
		RunOnLooper(window, [&] { fEditor->ShowPage(kEditorPageLabels[kPageProgressionEditor]); });
		Measure(ChordPalette::window.load(), std::string(theme) + "/Chord Palette on the page");
		Measure(window, std::string(theme) + "/Progression Editor with the palette");
	}
	EXPECT_TRUE(fFindings.empty()) << Describe(fFindings);
}
