// Every kind of button drawn in each of its states and compared pixel for pixel with the
// pictures the drawing gave when it was taken: a table of cases, each with the 64-bit digest of
// its strip of pictures. The strips are written as one PNG under the build folder for looking
// at, and a strip that differs from its digest also on its own beside it. Texts are drawn in the
// pinned DejaVu Sans: a new version of that font or of FreeType changes every case with text, and
// the table is then taken again once the written pictures have been looked at.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "graphics/PBitmapDraw.h"
#include "support/PngWriter.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIButtonDecorations.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIAlert.h"
#include "ui/core/UIToolkitServices.h"

#include "ControlsTestSupport.h"

namespace {

constexpr uint32 kWhat = FourCC('p', 'i', 'c', 't');
constexpr int32 kMargin = 4;
constexpr uint32 kLightGround = 0xFFE4E0D8;
constexpr uint32 kDarkGround = 0xFF202830;
constexpr uint32 kSheetGap = 0xFF808080;

uint64 Digest(const std::vector<uint32>& pixels, int32 width, int32 height)
{
	uint64 hash = 0xCBF29CE484222325ULL;
	auto mix = [&hash](uint32 word) {
		for (int32 shift = 0; shift < 32; shift += 8) {
			hash ^= (word >> shift) & 0xFF;
			hash *= 0x100000001B3ULL;
		}
	};
	mix((uint32)width);
	mix((uint32)height);
	for (uint32 p : pixels)
		mix(p);
	return hash;
}

// A small picture for the image buttons: a ring of one colour around a dot of another, with
// half-covered corners so that blending shows.
struct TestImage {
	TestImage(uint32 ring, uint32 dot) : canvas(12, 12, 0)
	{
		FillRect(&canvas.bitmap, PRect(1, 0, 11, 12), 0, ring);
		FillRect(&canvas.bitmap, PRect(0, 1, 12, 11), 0, ring);
		FillRect(&canvas.bitmap, PRect(4, 4, 8, 8), 0, dot);
		for (PPoint p : {PPoint(0, 0), PPoint(11, 0), PPoint(0, 11), PPoint(11, 11)})
			canvas.Set((int32)p.x, (int32)p.y, (ring & 0xFFFFFF) | 0x60000000);
	}
	const PBitmap* Get() const { return &canvas.bitmap; }
	TestCanvas canvas;
};

// One case's pictures side by side, each the element over its ground with a margin around it.
class Strip {
public:
	void Add(const TestCanvas& cell)
	{
		fCells.push_back(cell.pixels);
		fSizes.push_back({cell.bitmap.Width(), cell.bitmap.Height()});
	}
	int32 Width() const
	{
		int32 w = 0;
		for (const auto& s : fSizes)
			w += s.first;
		return w;
	}
	int32 Height() const
	{
		int32 h = 0;
		for (const auto& s : fSizes)
			h = std::max(h, s.second);
		return h;
	}
	// The cells copied into rows of the given width from (left, top).
	void CopyInto(std::vector<uint32>* pixels, int32 width, int32 left, int32 top) const
	{
		int32 x = left;
		for (size_t i = 0; i < fCells.size(); i++) {
			const int32 w = fSizes[i].first;
			for (int32 y = 0; y < fSizes[i].second; y++)
				std::copy_n(&fCells[i][(size_t)y * w], w,
					&(*pixels)[(size_t)(top + y) * width + x]);
			x += w;
		}
	}
	std::vector<uint32> Pixels() const
	{
		std::vector<uint32> pixels((size_t)Width() * Height(), kSheetGap);
		CopyInto(&pixels, Width(), 0, 0);
		return pixels;
	}
	uint64 Digest() const { return ::Digest(Pixels(), Width(), Height()); }

private:
	std::vector<std::vector<uint32>> fCells;
	std::vector<std::pair<int32, int32>> fSizes;
};

// What a case draws with: the window, the test images, and the shots it takes. Elements are
// added under the root at the margin and deleted with the shots. The window's hierarchy lock is
// held for the whole case, so that the window's own layout and painting never run between two
// shots.
class Shots {
public:
	Shots(HeadlessWindow& window, const TestImage* images) :
		fWindow(window.Get()),
		fNative(window.Native()),
		fImages(images)
	{
	}
	~Shots()
	{
		for (UIElement* e : fElements) {
			fWindow->RootElement()->RemoveChild(e);
			delete e;
		}
	}

	// Where the window's pointer is, in its client coordinates.
	void SetPointer(PPoint p) { fNative->SetPointer((int32)p.x, (int32)p.y, 0); }
	const PBitmap* Image(int32 index) const { return fImages[index].Get(); }
	uint32 ground = kLightGround;

	// The element at the margin, sized to width x height (its preferred size where 0).
	template <typename T>
	T* Add(T* element, float width = 0, float height = 0)
	{
		fWindow->RootElement()->AddChild(element);
		fElements.push_back(element);
		element->CalcPreferredSize();
		float pw = 0, ph = 0;
		element->GetPreferredSize(&pw, &ph);
		element->MoveTo(PPoint(kMargin, kMargin), false);
		element->ResizeTo(width > 0 ? width : pw, height > 0 ? height : ph, false);
		return element;
	}

	// The element as it looks now, over the ground.
	void Shoot(UIElement* element)
	{
		const PRect f = element->Frame();
		TestCanvas cell(f.IntegerWidth() + 2 * kMargin, f.IntegerHeight() + 2 * kMargin, ground);
		element->Draw(&cell.bitmap);
		strip.Add(cell);
	}

	// Off, on, disabled, disabled and on.
	void FourStates(UIButton* button)
	{
		for (int32 i = 0; i < 4; i++) {
			button->SetValue(i % 2);
			button->SetEnabled(i < 2);
			Shoot(button);
		}
		button->SetEnabled(true);
		button->SetValue(0);
	}

	Strip strip;

private:
	UIWindow* fWindow;
	PlatWindowHeadless* fNative;
	const TestImage* fImages;
	std::vector<UIElement*> fElements;
};

typedef void (*CaseBuilder)(Shots& s);

UIButton* Push(const char* label)
{
	return new UIButton(label, kWhat);
}

UIButton* WithImages(Shots& s, UIButton* button, uint32 alignment)
{
	button->SetImages(s.Image(0), s.Image(1), s.Image(2));
	button->SetAlignment(alignment);
	return button;
}

// #pragma mark - Text buttons

void PushButton(Shots& s)
{
	s.FourStates(s.Add(Push("Play"), 96, 24));
}

void TextLeft(Shots& s)
{
	UIButton* b = Push("Left");
	b->SetAlignment(kAlignText | kAlignTextLeft);
	s.FourStates(s.Add(b, 96, 24));
}

void TextRightWithoutFace(Shots& s)
{
	UIButton* b = Push("Right");
	b->SetAlignment(kAlignText | kAlignTextRight | kAlignNoFace);
	s.FourStates(s.Add(b, 96, 24));
}

void LongLabelShortened(Shots& s)
{
	UIButton* b = Push("A label far too long to fit into the button");
	b->SetSizing(-1, -1, -1, -1, 0, 0);
	s.FourStates(s.Add(b, 90, 24));
}

void TwoLines(Shots& s)
{
	for (uint32 side : {0u, (uint32)kAlignTextLeft, (uint32)kAlignTextRight}) {
		UIButton* b = Push("Upper");
		b->SetStyle(kButtonInvokeOnRelease | kButtonTwoLines);
		b->SetSecondText("lower line");
		b->SetAlignment(kAlignText | side);
		s.FourStates(s.Add(b, 96, 40));
	}
}

// The second string stands for the label while the button is on; shown, the second text
// stands at the frame's corner.
void SecondText(Shots& s)
{
	UIButton* swapped = Push("Off");
	swapped->SetSecondText("On");
	s.FourStates(s.Add(swapped, 72, 24));
	UIButton* shown = Push("Main");
	shown->SetStyle(kButtonInvokeOnRelease | kButtonShowSecondText);
	shown->SetSecondText("aside");
	s.FourStates(s.Add(shown, 72, 30));
}

// Corner texts show on enabled buttons only.
void CornerTexts(Shots& s)
{
	UIButton* b = Push("C");
	b->SetCornerTexts("7", 0xFF2060C0, "maj", kColorOnReference, "9", 0xFFC02020);
	s.FourStates(s.Add(b, 64, 40));
}

void CustomColours(Shots& s)
{
	UIButton* b = Push("Mute");
	b->SetColor(0xFF4080C0)->SetOnColor(0xFFE0A030)->SetBottomLineColor(0xFF102040);
	b->SetLabelColors(0xFFFFFFFF, 0xFF301000);
	s.FourStates(s.Add(b, 80, 24));
	// An off colour of 0 leaves the off label in the theme's colour.
	UIButton* hue = Push("Solo");
	hue->SetHue(150)->SetLabelColors(0, 0xFFFFFF00);
	s.FourStates(s.Add(hue, 80, 24));
	UIButton* hsv = Push("Arm");
	hsv->SetColorHSV(0xFF00C0E0);
	s.FourStates(s.Add(hsv, 80, 24));
}

void EdgesAndCorners(Shots& s)
{
	const struct {
		uint32 colour;
		int32 edge, corner;
	} styles[] = {{0, 0, 0}, {0xFF802020, 1, 0}, {0xFF208020, 2, 0}, {0, 1, 1}, {0xFF202080, 1, 8},
		{0, 1, 16}, {0, 2, 5}};
	for (const auto& style : styles) {
		UIButton* b = Push("Edge");
		b->SetEdgeStyle(style.colour, style.edge, style.corner);
		s.FourStates(s.Add(b, 64, 36));
	}
}

void StretchedBox(Shots& s)
{
	UIButton* b = Push("Wide");
	b->SetStyle(kButtonInvokeOnRelease | kButtonStretchBox);
	b->SetSizing(-1, 120, -1, -1, 0, 0);
	s.FourStates(s.Add(b, 110, 24));
}

void SubmenuMarker(Shots& s)
{
	UIButton* b = Push("More");
	b->SetStyle(kButtonInvokeOnRelease | kButtonSubmenuMarker);
	s.FourStates(s.Add(b, 96, 24));
	UIButton* dark = Push("Dark");
	dark->SetStyle(kButtonInvokeOnRelease | kButtonSubmenuMarker);
	dark->SetColor(0xFF203040);
	s.FourStates(s.Add(dark, 96, 24));
}

// #pragma mark - Image buttons

void ImageOnly(Shots& s)
{
	s.FourStates(s.Add(WithImages(s, Push(""), kAlignImageOnly), 24, 24));
	s.FourStates(s.Add(WithImages(s, Push(""), kAlignImageOnly | kAlignNoFace), 20, 20));
	// Without a disabled image the normal one stands for it.
	UIButton* b = Push("");
	b->SetImages(s.Image(0), s.Image(1), nullptr)->SetAlignment(kAlignImageOnly);
	s.FourStates(s.Add(b, 24, 24));
}

// A toggle whose on image is its normal one wears the accent ring when on; a push button with
// the same images does not.
void ToggleRing(Shots& s)
{
	const struct {
		uint32 alignment;
		const char* label;
		float width;
	} toggles[] = {{kAlignImageOnly, "", 24}, {kAlignImageOnly | kAlignNoFace, "", 24},
		{kAlignImageBeforeText | kAlignTextLeft, "Loop", 80}};
	for (const auto& t : toggles) {
		UIButton* b = Push(t.label);
		b->SetStyle(kButtonToggle);
		b->SetImages(s.Image(0), s.Image(0), nullptr)->SetAlignment(t.alignment);
		s.FourStates(s.Add(b, t.width, 24));
	}
	UIButton* push = Push("");
	push->SetImages(s.Image(0), s.Image(0), nullptr)->SetAlignment(kAlignImageOnly);
	s.FourStates(s.Add(push, 24, 24));
}

void ImageWithArrow(Shots& s)
{
	s.FourStates(s.Add(WithImages(s, Push(""), kAlignImageLeftArrow), 40, 24));
}

void ImageBeside(Shots& s)
{
	for (uint32 kind : {(uint32)kAlignImageBeforeText, (uint32)kAlignImageAfterText}) {
		for (uint32 side : {0u, (uint32)kAlignTextLeft, (uint32)kAlignTextRight}) {
			UIButton* b = WithImages(s, Push("Beside"), kind | side);
			s.FourStates(s.Add(b, 104, 24));
		}
	}
}

void ImageBesideTwoLines(Shots& s)
{
	UIButton* b = WithImages(s, Push("Top"), kAlignImageBeforeText | kAlignTextLeft);
	b->SetStyle(kButtonInvokeOnRelease | kButtonTwoLines);
	b->SetSecondText("bottom");
	s.FourStates(s.Add(b, 96, 40));
}

void Decorations(Shots& s)
{
	UIButton* triangle = Push("");
	SetTriangleDecorations(triangle, 0xFF808080, 0xFF000000);
	s.FourStates(s.Add(triangle, 9, 9));
	UIButton* dot = Push("");
	SetDotDecorations(dot, 0xFF60A060, 0xFF20C020);
	s.FourStates(s.Add(dot, 9, 9));
	// A decoration takes the box when enabled, the frame when not; the bottom line stays.
	UIButton* boxed = Push("");
	SetDotDecorations(boxed, 0xFF60A060, 0xFF20C020);
	boxed->SetBottomLineColor(0xFF000000);
	s.FourStates(s.Add(boxed, 14, 12));
}

// #pragma mark - Check boxes, menu fields and value selectors

void CheckBoxes(Shots& s)
{
	s.FourStates(s.Add(new UICheckBox("Loop", kWhat)));
	UICheckBox* coloured = new UICheckBox("Coloured", kWhat);
	coloured->SetLabelColors(0xFF2050A0, 0xFFA02050);
	s.FourStates(s.Add(coloured));
	// The label reads on what lies under it.
	s.ground = kDarkGround;
	s.FourStates(s.Add(new UICheckBox("On dark", kWhat)));
}

PMenu* ThreeEntries()
{
	PMenu* menu = new PMenu();
	for (const char* label : {"Quarter", "Eighth", "A sixteenth note with a long name"})
		menu->AddItem(new PMenuItem(label, kWhat));
	return menu;
}

void MenuFields(Shots& s)
{
	s.FourStates(s.Add(new UIMenuField(PRect(0, 0, 1, 1), "grid", "Grid", "Quarter", -1,
		ThreeEntries(), 0, nullptr)));
	s.FourStates(s.Add(new UIMenuField(PRect(0, 0, 1, 1), "fixed", "Snap", "Eighth", 70,
		ThreeEntries(), 0, nullptr)));
	UIMenuField* shortened = new UIMenuField(PRect(0, 0, 1, 1), "long", "Note",
		"A sixteenth note with a long name", -1, ThreeEntries(), 0, nullptr);
	s.FourStates(s.Add(shortened, 140, 0));
	s.FourStates(s.Add(new UIMenuField(PRect(0, 0, 1, 1), "bare", nullptr, "No caption", -1,
		ThreeEntries(), 0, nullptr)));
}

void ValueSelectors(Shots& s)
{
	UIMenuSelector* range = new UIMenuSelector("Tempo", "BPM", nullptr, 0xA, nullptr);
	range->SetIntRange(20, 300, 1, false);
	range->SetIntValue(120);
	s.Add(range, 130, 24);
	for (int32 arrow = 0; arrow < 3; arrow++) {
		range->SetHighlightedSpinArrow(arrow);
		s.Shoot(range);
	}
	s.FourStates(range);
	// A shorter box has shorter arrows; a long value is shortened before them.
	UIMenuSelector* small = new UIMenuSelector("Steps", "", nullptr, 0xA, nullptr);
	small->AddItem("A value whose name is far too long", 1);
	small->AddItem("Short", 2);
	small->SelectItemByIntValue(1);
	small->SetHighlightedSpinArrow(2);
	s.FourStates(s.Add(small, 110, 14));
}

// #pragma mark - States reached by input

// A push button held down shows on and goes off when the pointer leaves; a toggle follows each
// press; a radio button stays on.
void PressedByInput(Shots& s)
{
	UIButton* push = s.Add(Push("Hold"), 80, 24);
	const PPoint inside(20, 12);
	push->MouseDown(UIMouseEvent(inside, UIMouseButton::kPrimary, 1));
	s.Shoot(push);
	push->MouseMoved(PPoint(200, 200), UITransit::kExited, nullptr);
	s.Shoot(push);
	push->MouseMoved(inside, UITransit::kEntered, nullptr);
	s.Shoot(push);
	push->MouseUp(UIMouseEvent(inside));
	s.Shoot(push);

	for (uint32 style : {(uint32)kButtonToggle, (uint32)kButtonRadio}) {
		UIButton* b = Push(style == kButtonToggle ? "Toggle" : "Radio");
		b->SetStyle(style);
		s.Add(b, 80, 24);
		for (int32 i = 0; i < 2; i++) {
			b->MouseDown(UIMouseEvent(inside, UIMouseButton::kPrimary, 1));
			b->MouseUp(UIMouseEvent(inside));
			s.Shoot(b);
		}
	}
}

// The hover colour shows while the pointer is over a hover button, not after it left the frame.
void Hovered(UIButton* b, Shots& s)
{
	const PPoint inside(kMargin + 10, kMargin + 10);
	const PPoint outside(300, 300);
	const auto at = [&](PPoint p, UITransit transit) {
		s.SetPointer(p);
		b->MouseMoved(p, transit, nullptr);
	};
	s.Shoot(b);
	at(inside, UITransit::kEntered);
	s.Shoot(b);
	b->SetValue(1);
	s.Shoot(b);
	// Entered, but the pointer is elsewhere by the time it draws.
	s.SetPointer(outside);
	s.Shoot(b);
	at(outside, UITransit::kExited);
	s.Shoot(b);
}

void HoverButtons(Shots& s)
{
	UIButton* plain = Push("Hover");
	plain->SetStyle(kButtonInvokeOnRelease | kButtonHover);
	Hovered(s.Add(plain, 80, 24), s);
	UIButton* own = WithImages(s, Push(""), kAlignImageOnly);
	own->SetStyle(kButtonInvokeOnRelease | kButtonHover);
	own->SetHoverColor(0xFFC04080);
	Hovered(s.Add(own, 24, 24), s);
}

// The question box's buttons: plain, default with its ring, cancel, each with its letter.
void AlertButtons(Shots& s)
{
	PMessage message(kWhat);
	const UIAlertButtonRole roles[] = {kAlertButtonPlain, kAlertButtonDefault, kAlertButtonCancel};
	for (UIAlertButtonRole role : roles) {
		UIElement* button = AlertPartsInUse()->MakeButton("Replace", &message, 0xFFD8D4CC, role,
			role == kAlertButtonCancel ? -1 : 2);
		s.Shoot(s.Add(button, 90, 26));
	}
}

struct PictureCase {
	const char* name;
	const char* theme;  // null: the window's own
	CaseBuilder build;
	uint64 digest;
};

// The digests of the pictures as the drawing gave them when the table was taken.
const PictureCase kCases[] = {
	{"push", nullptr, PushButton, 0x64C902CCDE4FFACFULL},
	{"push", "Default", PushButton, 0xB3570247BEC6E506ULL},
	{"push", "Blue Sky", PushButton, 0xF56F02BC9ED49650ULL},
	{"push", "Old Light Grey", PushButton, 0xF1B34A8803190444ULL},
	{"push", "Dark Grey Rounded", PushButton, 0x71D2BDFBCBE2612AULL},
	{"push", "Very Dark 1", PushButton, 0xD49055BE514ECD91ULL},
	{"push", "Very Dark 2", PushButton, 0x31D9B6F08D829D3EULL},
	{"text left", nullptr, TextLeft, 0xDFF4747C4FA6434EULL},
	{"text right without face", nullptr, TextRightWithoutFace, 0xD0C2D21618E70152ULL},
	{"long label", nullptr, LongLabelShortened, 0x65A5EBFE56E58F1CULL},
	{"two lines", nullptr, TwoLines, 0xB9CBA63184AD0F8DULL},
	{"second text", nullptr, SecondText, 0x7C9592495A10DC12ULL},
	{"corner texts", nullptr, CornerTexts, 0x558E8D656130FEBEULL},
	{"corner texts", "Very Dark 1", CornerTexts, 0x4D4B87D73EFFC096ULL},
	{"custom colours", nullptr, CustomColours, 0x07DBADB40366F8E6ULL},
	{"edges and corners", nullptr, EdgesAndCorners, 0x59017946645B29D0ULL},
	{"edges and corners", "Dark Grey Rounded", EdgesAndCorners, 0x3A5686F424216A0DULL},
	{"stretched box", nullptr, StretchedBox, 0x07C20D91D7699D70ULL},
	{"submenu marker", nullptr, SubmenuMarker, 0x481BB710D5CA0105ULL},
	{"submenu marker", "Very Dark 2", SubmenuMarker, 0xC8AC155EF3D0FD94ULL},
	{"image only", nullptr, ImageOnly, 0xF52143F02F467CAEULL},
	{"image only", "Blue Sky", ImageOnly, 0xF1BA9161535C3872ULL},
	{"toggle ring", nullptr, ToggleRing, 0x5741AF5A52547E17ULL},
	{"image with arrow", nullptr, ImageWithArrow, 0x91C10F23421ACCFFULL},
	{"image beside text", nullptr, ImageBeside, 0xFB7920E1A5B4BF7BULL},
	{"image beside two lines", nullptr, ImageBesideTwoLines, 0x1DC547E7868C096CULL},
	{"decorations", nullptr, Decorations, 0x4C141FF8296F1D31ULL},
	{"check boxes", nullptr, CheckBoxes, 0x3CA285BFAA1DC39AULL},
	{"check boxes", "Default", CheckBoxes, 0x7F780E460378C755ULL},
	{"check boxes", "Very Dark 1", CheckBoxes, 0xF8DB99E237BBDBA7ULL},
	{"menu fields", nullptr, MenuFields, 0x199AC546985743EDULL},
	{"menu fields", "Old Light Grey", MenuFields, 0x7F7E8709333CEEC5ULL},
	{"menu fields", "Very Dark 2", MenuFields, 0x82D122CC18529C91ULL},
	{"value selectors", nullptr, ValueSelectors, 0xBC4DAFD5C23432D6ULL},
	{"value selectors", "Dark Grey Rounded", ValueSelectors, 0x94C86D8AE0F443C2ULL},
	{"pressed by input", nullptr, PressedByInput, 0x8356FD933C46DC3BULL},
	{"hover", nullptr, HoverButtons, 0xCCA1D85199DE83C0ULL},
	{"alert buttons", nullptr, AlertButtons, 0xD2155DAB5A06B20BULL},
};

std::string CaseName(const PictureCase& c)
{
	return c.theme != nullptr ? std::string(c.name) + " (" + c.theme + ")" : c.name;
}

// "button-picture-check-boxes-very-dark-1.png"
std::string FileName(const PictureCase& c)
{
	std::string name = "button-picture-";
	for (char ch : CaseName(c)) {
		if (ch == ' ')
			name += '-';
		else if (ch != '(' && ch != ')')
			name += (char)tolower((unsigned char)ch);
	}
	return name + ".png";
}

}  // namespace

TEST(ButtonPictures, EveryKindAndStateDrawsAsTaken)
{
	PinControlTestFonts();
	SetMenuPresenter(nullptr);
	UIPopupMenu::SetHeadless(true);
	const TestImage images[3] = {TestImage(0xFF305080, 0xFFF0C040),
		TestImage(0xFF20A040, 0xFFFFFFFF), TestImage(0xFFA0A0A0, 0xFFD0D0D0)};
	std::vector<Strip> strips;
	std::vector<std::string> mismatches;
	for (const PictureCase& c : kCases) {
		SCOPED_TRACE(CaseName(c));
		HeadlessWindow window(PRect(100, 100, 700, 400));
		if (c.theme != nullptr)
			SetWindowThemePreset(window.Get(), c.theme);
		window.Idle();
		uint64 digest = 0;
		{
			UIHierarchyLocker locker(window.Get());
			EXPECT_TRUE(locker.IsLocked());
			Shots shots(window, images);
			c.build(shots);
			digest = shots.strip.Digest();
			strips.push_back(shots.strip);
		}
		// A picture written by an earlier failure goes once its case draws as taken again.
		const std::string path = std::string(MELVANTA_BUILD_DIR) + "/" + FileName(c);
		if (digest == c.digest) {
			std::remove(path.c_str());
			continue;
		}
		char line[160];
		snprintf(line, sizeof(line), "\t{\"%s\", %s%s%s, ..., 0x%016llXULL},", c.name,
			c.theme != nullptr ? "\"" : "", c.theme != nullptr ? c.theme : "nullptr",
			c.theme != nullptr ? "\"" : "", (unsigned long long)digest);
		mismatches.push_back(line);
		const Strip& strip = strips.back();
		std::vector<uint32> pixels = strip.Pixels();
		PBitmap view(PRect(0, 0, strip.Width(), strip.Height()), 4, pixels.data());
		EXPECT_TRUE(WritePng(view, path.c_str())) << path;
		ADD_FAILURE() << "the pictures differ from the digest taken; written to " << path;
	}
	UIPopupMenu::SetHeadless(false);

	// One sheet of every strip, a row each.
	int32 width = 0, height = 0;
	for (const Strip& strip : strips) {
		width = std::max(width, strip.Width());
		height += strip.Height() + 2;
	}
	std::vector<uint32> sheet((size_t)width * height, kSheetGap);
	int32 top = 0;
	for (const Strip& strip : strips) {
		strip.CopyInto(&sheet, width, 0, top);
		top += strip.Height() + 2;
	}
	PBitmap view(PRect(0, 0, width, height), 4, sheet.data());
	const std::string path = std::string(MELVANTA_BUILD_DIR) + "/button-pictures.png";
	EXPECT_TRUE(WritePng(view, path.c_str())) << path;
	std::string fresh;
	for (const std::string& line : mismatches)
		fresh += line + "\n";
	EXPECT_TRUE(mismatches.empty()) << "digests of the pictures drawn now:\n" << fresh;
}
