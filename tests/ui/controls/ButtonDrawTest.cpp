// Button drawing probed pixel by pixel: faces in each state, check boxes, spin arrows, markers,
// bottom lines, decorations and truncated labels.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIButtonDecorations.h"
#include "ui/controls/UIButtonFace.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIControlTheme.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/core/UIColor.h"

#include "ControlsTestSupport.h"

namespace {

// The tests draw the elements themselves: the hierarchy lock is held from set-up to tear-down,
// so that the window's own painting never runs meanwhile.
struct DrawFixture : testing::Test {
	void SetUp() override
	{
		PinControlTestFonts();
		held = window->LockHierarchy();
		ASSERT_TRUE(held);
	}
	void TearDown() override
	{
		if (held)
			window->UnlockHierarchy();
	}

	// Under the hierarchy lock: the window thread may paint meanwhile.
	template <typename T>
	T* Attach(T* element, PRect frame)
	{
		EXPECT_TRUE(window->LockHierarchy());
		window->RootElement()->AddChild(element);
		element->MoveTo(frame.LeftTop(), false);
		element->ResizeTo(frame.Width(), frame.Height(), false);
		window->UnlockHierarchy();
		return element;
	}

	// The face as the theme's defaults give it, drawn alone.
	TestCanvas ExpectedFace(PRect face, uint32 edge, uint32 colour, uint32 hsv, bool pressed)
	{
		const UITheme& t = ThemeOf(window.Get());
		TestCanvas canvas(200, 100, 0xFFFFFFFF);
		DrawButtonFace(&canvas.bitmap, face, (uint32)t.edge, edge, (uint32)t.corner, colour, hsv,
			t.buttonShading, pressed);
		return canvas;
	}

	// Draws as the window does, under its hierarchy lock, so that its own painting never runs
	// at the same time.
	void DrawLocked(UIElement* element, TestCanvas* canvas)
	{
		ASSERT_TRUE(window->LockHierarchy());
		element->Draw(&canvas->bitmap);
		window->UnlockHierarchy();
	}

	HeadlessWindow window;
	bool held = false;
};

}  // namespace

TEST_F(DrawFixture, FaceColoursFollowTheState)
{
	UIButton* button = Attach(new UIButton("Go", (uint32)1), PRect(10, 10, 110, 34));
	const UITheme& t = ThemeOf(window.Get());
	const PRect B(10, 10, 110, 34);
	const PPoint probes[] = {PPoint(12, 12), PPoint(107, 31), PPoint(10, 20), PPoint(10, 10)};
	struct {
		int32 value;
		bool enabled;
		uint32 edge, face;
		bool pressed;
	} states[] = {
		{0, true, t.edgeShade, t.buttonShade, false},
		{1, true, BlendColorAlpha(t.edgeShade, t.firstOverlayColor, t.firstOverlayAlpha),
			BlendColorAlpha(t.buttonShade, t.firstOverlayColor, t.firstOverlayAlpha), true},
		{0, false, BlendColorAlpha(t.edgeShade, t.secondOverlayColor, t.secondOverlayAlpha),
			BlendColorAlpha(t.buttonShade, t.secondOverlayColor, t.secondOverlayAlpha), false},
	};
	for (auto s : states) {
		button->SetValue(s.value);
		button->SetEnabled(s.enabled);
		TestCanvas drawn(200, 100, 0xFFFFFFFF);
		DrawLocked(button, &drawn);
		TestCanvas expected =
			ExpectedFace(B, s.edge, s.face, s.value == 0 && s.enabled ? t.button : 0, s.pressed);
		for (PPoint p : probes)
			EXPECT_EQ(drawn.At((int32)p.x, (int32)p.y), expected.At((int32)p.x, (int32)p.y))
				<< s.value << s.enabled << " at " << p.x << "," << p.y;
	}

	// A custom colour its label reads on and a bottom line; the line is drawn in every state.
	button->SetEnabled(true);
	button->SetValue(0);
	button->SetColor(0xFF80B0E0)->SetBottomLineColor(0xFF000000);
	TestCanvas custom(200, 100, 0xFFFFFFFF);
	DrawLocked(button, &custom);
	TestCanvas expected =
		ExpectedFace(B, t.edgeShade, 0xFF80B0E0, PackedRGBToHSV(0xFF80B0E0), false);
	EXPECT_EQ(custom.At(12, 12), expected.At(12, 12));
	for (int32 x = 10; x < 110; x += 9)
		EXPECT_EQ(custom.At(x, 33), 0xFF000000u);
}

TEST_F(DrawFixture, CheckBoxDrawsItsTickOnlyWhenOn)
{
	UICheckBox* box = Attach(new UICheckBox("Loop", (uint32)2), PRect(10, 10, 90, 30));
	float x, y, w, h;
	box->GetBoxRect(&x, &y, &w, &h);
	auto darkInBox = [&](const TestCanvas& c) {
		int32 dark = 0;
		for (int32 py = (int32)(10 + y + 2); py < (int32)(10 + y + h - 2); py++)
			for (int32 px = (int32)(10 + x + 2); px < (int32)(10 + x + w - 2); px++)
				dark += (c.At(px, py) & 0xFF) < 0x60;
		return dark;
	};
	TestCanvas off(200, 100, 0xFFFFFFFF), on(200, 100, 0xFFFFFFFF);
	DrawLocked(box, &off);
	box->SetValue(1);
	DrawLocked(box, &on);
	EXPECT_EQ(darkInBox(off), 0);
	EXPECT_GT(darkInBox(on), 8);
	// The light tick is drawn where the button shade is dark, so the dark tick is used here.
	UICheckBox second("Other", (uint32)3);
	float w2 = 0;
	second.GetPreferredSize(&w2, nullptr);
	EXPECT_GT(w2, 0);
}

// The box stands level with its label: the middle of its rows and the middle of the label's
// letters (capitals to the baseline) differ by a pixel at most, for labels with and without
// descenders.
TEST_F(DrawFixture, CheckBoxSquareIsCentredOnItsLabel)
{
	for (const char* label : {"Mute", "Loop"}) {
		SCOPED_TRACE(label);
		UICheckBox* box = Attach(new UICheckBox(label, (uint32)2), PRect(10, 10, 90, 40));
		float pw = 0, ph = 0;
		ASSERT_TRUE(window->LockHierarchy());
		box->CalcPreferredSize();
		box->GetPreferredSize(&pw, &ph);
		box->ResizeTo(pw, ph, false);
		window->UnlockHierarchy();
		float x, y, w, h;
		box->GetBoxRect(&x, &y, &w, &h);
		float tx, ty;
		box->GetTextOffset(&tx, &ty);
		TestCanvas canvas(200, 100, 0xFFFFFFFF);
		DrawLocked(box, &canvas);
		// Rows of the box: anything drawn in its columns.
		int32 boxTop = 1000, boxBottom = -1;
		for (int32 py = 0; py < 100; py++) {
			for (int32 px = (int32)(10 + x); px < (int32)(10 + x + w); px++) {
				if (canvas.At(px, py) != 0xFFFFFFFFu) {
					boxTop = std::min(boxTop, py);
					boxBottom = std::max(boxBottom, py);
				}
			}
		}
		// Rows of the first letter, a capital without descender, right of the box.
		int32 inkTop = 1000, inkBottom = -1;
		const int32 letterLeft = (int32)(10 + x + tx);
		for (int32 py = 0; py < 100; py++) {
			for (int32 px = letterLeft; px < letterLeft + 6; px++) {
				if ((canvas.At(px, py) & 0xFF) < 0x80) {
					inkTop = std::min(inkTop, py);
					inkBottom = std::max(inkBottom, py);
				}
			}
		}
		ASSERT_GE(boxBottom, boxTop);
		ASSERT_GE(inkBottom, inkTop);
		EXPECT_LE(std::abs((boxTop + boxBottom) - (inkTop + inkBottom)), 2)
			<< "box rows " << boxTop << ".." << boxBottom << ", letter rows " << inkTop << ".."
			<< inkBottom;
		// The whole picture stays inside the check box's frame.
		EXPECT_GE(boxTop, 10);
		EXPECT_GE(inkTop, 10);
		EXPECT_LT(std::max(boxBottom, inkBottom), (int32)(10 + ph));
		window->RootElement()->RemoveChild(box);
		delete box;
	}
}

TEST_F(DrawFixture, SpinArrowsMarkerAndDecorations)
{
	UIMenuSelector* spin =
		Attach(new UIMenuSelector("12", "12", nullptr, 0, nullptr), PRect(10, 10, 110, 34));
	ASSERT_TRUE(window->LockHierarchy());
	spin->CalcPreferredSize();
	spin->ResizeTo(100, 24, false);
	spin->SetHighlightedSpinArrow(1);
	window->UnlockHierarchy();
	TestCanvas canvas(200, 100, 0xFFFFFFFF);
	DrawLocked(spin, &canvas);
	float bx, by, bw, bh;
	spin->MenuArrowRect(&bx, &by, &bw, &bh);
	const float right = std::min(10 + bx + bw, 110.0f);
	const float boxTop = 10 + by;
	const float boxBottom = std::min(boxTop + bh, 34.0f);
	// The box is one line high (16 pixels): six rows per arrow fit inside its edges.
	ASSERT_EQ(boxBottom - boxTop, 16);
	const int32 x0 = (int32)(right - 19) + 2;
	const int32 y0 = (int32)(boxTop + std::floor((boxBottom - boxTop) * 0.5f) - 1);
	EXPECT_EQ(canvas.At(x0 + 1, y0), 0xFF57E4FFu);
	EXPECT_EQ(canvas.At(x0 + 6, y0 - 4), 0xFF57E4FFu);  // the fifth row, two pixels wide
	EXPECT_NE(canvas.At(x0 + 6, y0 - 5), 0xFF57E4FFu);  // the tip is its edge pixel alone
	EXPECT_NE(canvas.At(x0, y0), 0xFF57E4FFu);          // the left edge stays dark
	EXPECT_NE(canvas.At(x0 + 1, y0 + 2), 0xFF57E4FFu);  // the lower arrow is not lit

	// Both arrows, their lit rows and the lower one's light edge, stay inside the face's edges:
	// nothing of them on the edge rows or below the box, over a dark window.
	const uint32 dark = 0xFF102030;
	auto highlight = [&](int32 arrow) {
		ASSERT_TRUE(window->LockHierarchy());
		spin->SetHighlightedSpinArrow(arrow);
		window->UnlockHierarchy();
	};
	TestCanvas unlit(200, 100, dark);
	highlight(0);
	DrawLocked(spin, &unlit);
	for (int32 lit : {1, 2}) {
		highlight(lit);
		TestCanvas drawn(200, 100, dark);
		DrawLocked(spin, &drawn);
		for (int32 py = 0; py < 100; py++) {
			for (int32 px = (int32)right - 20; px < (int32)right; px++) {
				const bool arrow = drawn.At(px, py) != unlit.At(px, py)
					|| (drawn.At(px, py) == 0xFFFFFFFFu && px > (int32)right - 20);
				if (arrow) {
					EXPECT_GT(py, (int32)boxTop) << "arrow " << lit << " at " << px;
					EXPECT_LT(py, (int32)boxBottom - 1) << "arrow " << lit << " at " << px;
				}
			}
		}
	}
	highlight(1);

	UIButton* menu = Attach(new UIButton("More", (uint32)1), PRect(10, 50, 110, 74));
	menu->SetStyle(menu->Style() | kButtonSubmenuMarker);
	TestCanvas marked(200, 100, 0xFFFFFFFF), plain(200, 100, 0xFFFFFFFF);
	DrawLocked(menu, &marked);
	menu->SetStyle(kButtonInvokeOnRelease);
	DrawLocked(menu, &plain);
	// s = 4: the first column is 8 pixels left of the right edge and nine pixels high.
	int32 changed = 0;
	for (int32 py = 50; py < 74; py++)
		changed += marked.At(110 - 8, py) != plain.At(110 - 8, py);
	EXPECT_EQ(changed, 9);
	EXPECT_EQ(marked.At(110 - 7, 50 + 4), plain.At(110 - 7, 50 + 4));

	UIButton* deco = Attach(new UIButton("", (uint32)1), PRect(10, 80, 19, 89));
	SetTriangleDecorations(deco, 0xFF808080, 0xFF000000);
	TestCanvas d(200, 100, 0xFFFFFFFF);
	DrawLocked(deco, &d);
	EXPECT_EQ(d.At(10, 80), 0xFF808080u);
	deco->SetValue(1);
	DrawLocked(deco, &d);
	EXPECT_EQ(d.At(10, 84), 0xFF000000u);
	deco->SetEnabled(false);
	DrawLocked(deco, &d);
	EXPECT_EQ(d.At(10, 84), 0xFFB4B4B4u);
}

TEST_F(DrawFixture, LongLabelsAreShortenedEveryDrawing)
{
	const char* label = "A label far too long to fit into this button";
	UIButton* button = Attach(new UIButton(label, (uint32)1), PRect(10, 10, 110, 34));
	button->SetSizing(-1, -1, -1, -1, 0, 0);
	button->ResizeTo(100, 24, false);
	TestCanvas canvas(200, 100, 0xFFFFFFFF);
	DrawLocked(button, &canvas);
	ASSERT_TRUE(window->LockHierarchy());
	const std::string shownText = button->LabelText()->Text();
	window->UnlockHierarchy();
	const char* shown = shownText.c_str();
	ASSERT_GT(strlen(shown), 3u);
	EXPECT_EQ(strcmp(shown + strlen(shown) - 3, "..."), 0);
	int32 w = 0;
	PFontManager::Get()->GetStringWidth(shown, (int32)strlen(shown) + 2,
		button->LabelText()->Font(), &w, nullptr);
	EXPECT_LE(w, 100);
	EXPECT_STREQ(button->Label(), label);
	// Measured again while it is cut (a panel laid out anew), it is still cut when drawn.
	ASSERT_TRUE(window->LockHierarchy());
	button->CalcPreferredSize();
	window->UnlockHierarchy();
	DrawLocked(button, &canvas);
	ASSERT_TRUE(window->LockHierarchy());
	EXPECT_EQ(std::string(button->LabelText()->Text()), shownText);
	window->UnlockHierarchy();
	// Widened, the full label comes back.
	button->ResizeTo(600, 24, false);
	DrawLocked(button, &canvas);
	ASSERT_TRUE(window->LockHierarchy());
	EXPECT_STREQ(button->LabelText()->Text(), label);
	window->UnlockHierarchy();
}
