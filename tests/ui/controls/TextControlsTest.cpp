// Text fields, text labels, links and the peak meter in a headless window.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/controls/UIAudioPeakView.h"
#include "ui/controls/UIControlTheme.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UITextControl.h"
#include "ui/controls/UIURLOpen.h"
#include "ui/controls/UIURLString.h"
#include "ui/core/UIColor.h"
#include "ui/core/UIToolkitServices.h"

#include "ControlsTestSupport.h"

namespace {

constexpr uint32 kTyped = FourCC('t', 'y', 'p', 'e');

struct TextFixture : testing::Test {
	void SetUp() override { PinControlTestFonts(); }

	template <typename T>
	T* Attach(T* element)
	{
		UIHierarchyLocker locker(window.Get());
		window->RootElement()->AddChild(element);
		return element;
	}

	// A key as the native window reports it, with the text it types.
	void Key(int32 key, const char* text = nullptr)
	{
		PlatEvent event;
		event.type = kPlatEventKeyDown;
		event.key = key;
		if (text != nullptr)
			snprintf(event.text, sizeof(event.text), "%s", text);
		window.Native()->Inject(event);
		window.Idle();
	}

	void DrawLocked(UIElement* element, TestCanvas* canvas)
	{
		ASSERT_TRUE(window->LockHierarchy());
		element->Draw(&canvas->bitmap);
		window->UnlockHierarchy();
	}

	float LineHeight()
	{
		PFont* font = PFontManager::Get()->GetFont("system", 0, 0, 0);
		int32 a = 0, d = 0, l = 0;
		font->GetHeight(&a, &d, &l);
		font->Release();
		return (float)(a + d + l) + 6;
	}

	HeadlessWindow window;
};

}  // namespace

TEST_F(TextFixture, FieldPostsOnEveryCharacterAndOnEnter)
{
	PMessage message(kTyped);
	UITextControl* field =
		Attach(new UITextControl(PRect(10, 10, 210, 34), "t", "Name", -1, 0x4E3, &message));
	PostedMessages posted(window.Get(), kTyped);
	const PRect f = field->FieldRect();
	window.Press((int32)f.left + 5, (int32)f.top + 5);
	ASSERT_TRUE(WaitUntil([&] { return field->IsEditOpen() && window.CountLayers() > 0; }));
	Key('A', "a");
	Key('B', "b");
	// The live text while the box is open; the box takes each key on its own thread and writes
	// the text before it posts the change, so the text is read once both changes are in.
	EXPECT_TRUE(WaitUntil([&] { return posted.Count() >= 2; }));
	EXPECT_STREQ(field->Text(), "ab");
	Key(kPlatKeyReturn);
	ASSERT_TRUE(WaitUntil([&] { return !field->IsPressed(); }));
	window.Release((int32)f.left + 5, (int32)f.top + 5);
	window.Idle();
	EXPECT_STREQ(field->Text(), "ab");
	ASSERT_EQ(posted.Count(), 3);
	bool enter = true;
	(void)posted.At(0)->FindBool("enterpressed", &enter);
	EXPECT_FALSE(enter);
	(void)posted.At(2)->FindBool("enterpressed", &enter);
	EXPECT_TRUE(enter);
	UITextControl* element = nullptr;
	(void)posted.At(2)->FindPointer("element", &element);
	EXPECT_EQ(element, field);

	// Escape keeps the previous text; the messages sent while typing stay sent.
	window.Idle();
	posted.Clear();
	window.Press((int32)f.left + 5, (int32)f.top + 5);
	ASSERT_TRUE(WaitUntil([&] { return field->IsEditOpen() && window.CountLayers() > 0; }));
	Key('X', "x");
	Key(kPlatKeyEscape);
	ASSERT_TRUE(WaitUntil([&] { return !field->IsPressed(); }));
	window.Release((int32)f.left + 5, (int32)f.top + 5);
	window.Idle();
	EXPECT_STREQ(field->Text(), "ab");
	EXPECT_EQ(posted.Count(), 1);

	// A press elsewhere in the window accepts the text without an Enter message.
	window.Idle();
	posted.Clear();
	window.Press((int32)f.left + 5, (int32)f.top + 5);
	ASSERT_TRUE(WaitUntil([&] { return field->IsEditOpen() && window.CountLayers() > 0; }));
	Key('C', "c");
	window.Release((int32)f.left + 5, (int32)f.top + 5);
	window.Press(300, 200);
	window.Release(300, 200);
	ASSERT_TRUE(WaitUntil([&] { return !field->IsPressed(); }));
	window.Idle();
	// The box opens with the whole text selected, so typing replaces it.
	EXPECT_STREQ(field->Text(), "c");
	ASSERT_EQ(posted.Count(), 1);
	(void)posted.At(0)->FindBool("enterpressed", &enter);
	EXPECT_FALSE(enter);
}

TEST_F(TextFixture, FieldGeometryAndDestructionWhileOpen)
{
	UITextControl low(PRect(0, 0, 5, 5), "low", nullptr, -1, 0, (PMessage*)nullptr);
	float pw = 0, ph = 0;
	low.CalcPreferredSize();
	low.GetPreferredSize(&pw, &ph);
	EXPECT_EQ(pw, 10);
	EXPECT_EQ(ph, LineHeight());
	UITextControl fixed(PRect(0, 0, 100, 40), "fixed", nullptr, -1, 0x1, (PMessage*)nullptr);
	fixed.CalcPreferredSize();
	fixed.GetPreferredSize(&pw, &ph);
	EXPECT_EQ(ph, LineHeight());

	UITextControl* labelled = Attach(
		new UITextControl(PRect(10, 10, 210, 34), "l", "Label", -1, 0x40, (PMessage*)nullptr));
	PText2 label("Label", nullptr, 0xFF000000);
	int32 lw = 0;
	label.GetRotatedSize(&lw, nullptr);
	EXPECT_EQ(labelled->FieldRect().left, 10 + (float)lw + 8 + 1);
	// A press on the label opens nothing; read-only fields open nothing.
	window.Press(12, 15);
	window.Release(12, 15);
	window.Idle();
	// The press's own thread is done with the field before the test changes the field's tree.
	ASSERT_TRUE(WaitUntil([&] { return window->CountPendingWork() == 0; }));
	EXPECT_FALSE(labelled->IsEditOpen());

	// A disabled field draws its text grey.
	const PRect f = labelled->FieldRect();
	{
		UIHierarchyLocker locker(window.Get());
		labelled->SetText("W");
		labelled->SetEnabled(false);
		TestCanvas canvas(300, 100, 0xFFFFFFFF);
		DrawLocked(labelled, &canvas);
		bool grey = false;
		for (int32 y = (int32)f.top; y < (int32)f.bottom; y++)
			for (int32 x = (int32)f.left; x < (int32)f.left + 20; x++)
				grey = grey || (canvas.At(x, y) & 0xFFFFFF) == 0x808080;
		EXPECT_TRUE(grey);
		labelled->SetEnabled(true);
	}

	window.Press((int32)f.left + 5, (int32)f.top + 5);
	ASSERT_TRUE(WaitUntil([&] { return labelled->IsEditOpen() && window.CountLayers() > 0; }));
	ASSERT_TRUE(window->LockHierarchy());
	window->RootElement()->RemoveChild(labelled);
	window->UnlockHierarchy();
	delete labelled;
	window.Release((int32)f.left + 5, (int32)f.top + 5);
	window.Idle();
}

TEST_F(TextFixture, FieldFollowsItsFrameWhenAContainerMovesIt)
{
	// A column lays its children out by setting their frames first: a field pushed down by a
	// child added above it is pressed where it is drawn.
	UIElement* column = Attach(new UIElement(UI_LAYOUT_COLUMN, "column", 0, 0));
	UIElement* above = new UIElement(PRect(0, 0, 100, 10), "above", 0, 100, 100, 10, 10, -2, 0);
	UITextControl* field =
		new UITextControl(PRect(0, 0, 200, 24), "moved", "Name", 60, 0x40, (PMessage*)nullptr);
	field->SetSizing(200, 200, 24, 24, -2, 0);
	column->AddChildren(above, field);
	ASSERT_TRUE(window->LockHierarchy());
	column->ResizeTo(300, 200, false);
	column->CalcSizeLimits(true);
	column->Layout(300, 200, false);
	const float before = field->Frame().top;
	above->SetSizing(100, 100, 70, 70, -2, 0);
	column->CalcSizeLimits(true);
	column->Layout(300, 200, false);
	window->UnlockHierarchy();
	EXPECT_EQ(field->Frame().top - before, 60);
	EXPECT_EQ(field->FieldRect().top, field->Frame().top + 1);
	const PRect f = field->FieldRect();
	window.Press((int32)f.left + 5, (int32)f.top + 5);
	EXPECT_TRUE(WaitUntil([&] { return field->IsEditOpen(); }));
	window.Release((int32)f.left + 5, (int32)f.top + 5);
	field->CloseEdit();
	window.Idle();
}

TEST_F(TextFixture, LabelsFollowTheirText)
{
	UIString* text = Attach(new UIString("Hello", nullptr, 0xFF000000));
	const PRect first = text->Frame();
	int32 w = 0, h = 0;
	text->TextObject()->GetRotatedSize(&w, &h);
	EXPECT_EQ(first.Width(), (float)w);
	EXPECT_EQ(first.Height(), (float)h);
	text->SetText("Hello");
	EXPECT_EQ(text->Frame().Width(), first.Width());
	text->SetText("Hello, wider world");
	EXPECT_GT(text->Frame().Width(), first.Width());
	// Read after the window's own relayout, under its lock, as its layout pass writes the limits.
	window.Idle();
	float minW = 0, maxW = 0;
	ASSERT_TRUE(window->LockHierarchy());
	text->GetSizing(&minW, &maxW, nullptr, nullptr, nullptr, nullptr);
	const float shownWidth = text->Frame().Width();
	window->UnlockHierarchy();
	EXPECT_EQ(minW, shownWidth);
	EXPECT_EQ(maxW, 4096);
	// The window thread paints the labels meanwhile: what follows changes them under its lock.
	UIHierarchyLocker locker(window.Get());
	text->SetFixedSize(200, 0);
	text->CalcPreferredSize();
	float pw = 0;
	text->GetPreferredSize(&pw, nullptr);
	EXPECT_EQ(pw, 200);
	text->SetText(nullptr);
	EXPECT_STREQ(text->Text(), "");

	EXPECT_EQ(text->Alpha(), 255);
	text->SetText("R");
	text->SetColor(0xFFFF0000);
	text->SetAlpha(0x40);
	EXPECT_EQ(text->Alpha(), 0x40);
	TestCanvas canvas(300, 100, 0xFFFFFFFF);
	DrawLocked(text, &canvas);
	EXPECT_EQ(text->Color() >> 24, 0x40u);

	// Disabled: drawn once in the dimmed colour.
	text->SetAlpha(255);
	text->SetEnabled(false);
	DrawLocked(text, &canvas);
	const UITheme& t = ThemeOf(window.Get());
	EXPECT_EQ(text->Color(),
		BlendColorAlpha(0xFFFF0000, t.secondOverlayColor, t.secondOverlayAlpha));

	// A shadow label over a light background gets its shadow one pixel right and down.
	UIString* shadow =
		Attach(new UIString("I", 0xFF000000, kStringShadow, 0xFFFF0000, nullptr, 0xC3000));
	shadow->MoveTo(PPoint(50, 50), false);
	TestCanvas light(300, 100, 0xFFFFFFFF), dark(300, 100, 0xFF000000);
	DrawLocked(shadow, &light);
	DrawLocked(shadow, &dark);
	bool red = false;
	for (uint32 p : light.pixels)
		red = red || (((p >> 16) & 0xFF) > 0xC0 && (p & 0xFF) < 0x40);
	EXPECT_TRUE(red);
	bool darkRed = false;
	for (uint32 p : dark.pixels)
		darkRed = darkRed || (((p >> 16) & 0xFF) > 0x80 && ((p >> 8) & 0xFF) < 0x40);
	EXPECT_FALSE(darkRed);
}

namespace {

std::vector<std::string> sOpened;

int32 RecordOpen(const char* const* argv)
{
	sOpened.push_back(argv[1]);
	return 0;
}

}  // namespace

TEST_F(TextFixture, LinksLightUpAndOpenOrPost)
{
	sOpened.clear();
	SetURLLauncher(RecordOpen);
	UIURLString* mail = Attach(
		new UIURLString(PRect(10, 10, 200, 24), "", "me@host.org", nullptr, 0xFF000000, 0xC3000));
	{
		UIHierarchyLocker locker(window.Get());
		mail->CalcPreferredSize();
		mail->ResizeTo(150, 14, false);
	}
	window.Press(20, 15);
	window.Release(20, 15);
	window.Idle();
	EXPECT_TRUE(sOpened.empty());  // not lit yet
	window.Move(20, 15);
	EXPECT_TRUE(mail->IsHovered());
	window.Press(20, 15);
	window.Release(20, 15);
	window.Idle();
	ASSERT_EQ(sOpened.size(), 1u);
	EXPECT_EQ(sOpened[0], "mailto:me@host.org?subject=&body=");
	window.Move(300, 200);
	EXPECT_FALSE(mail->IsHovered());

	PMessage message(kTyped);
	UIURLString* posting =
		Attach(new UIURLString("http://example.org", &message, nullptr, 0xFF000000));
	{
		UIHierarchyLocker locker(window.Get());
		posting->MoveTo(PPoint(10, 50), false);
		posting->ResizeTo(150, 14, false);
	}
	PostedMessages posted(window.Get(), kTyped);
	window.Move(20, 55);
	window.Press(20, 55);
	window.Release(20, 55);
	window.Press(20, 55);
	window.Release(20, 55);
	window.Idle();
	EXPECT_EQ(posted.Count(), 1);  // the press cleared the light
	EXPECT_EQ(sOpened.size(), 1u);
	SetURLLauncher(nullptr);
}

// A line with descenders stays whole inside the field, at the field's line height and at the
// frame the controls window gives it, with and without edges and a label; it stands where the
// edit box shows it while typing (centred in the field), so the text does not jump.
TEST_F(TextFixture, FieldTextKeepsItsDescendersInsideTheField)
{
	struct Case {
		const char* label;
		uint32 flags;
		float height;
	};
	const Case cases[] = {{nullptr, 0x1, 18}, {"Name", 0x4E3, 22}, {nullptr, 0x40, 30}};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << "flags " << c.flags << ", height " << c.height);
		UITextControl* field = Attach(new UITextControl(PRect(10, 10, 210, 10 + c.height), "t",
			c.label, -1, c.flags, (PMessage*)nullptr));
		field->SetText("Typing jgpqy");
		TestCanvas canvas(260, 80, 0xFFFFFFFF);
		DrawLocked(field, &canvas);
		const PRect f = field->FieldRect();
		int32 inside = 0, outside = 0, top = 1000, bottom = -1;
		for (int32 y = 0; y < 80; y++) {
			for (int32 x = (int32)f.left; x < (int32)f.right; x++) {
				if ((canvas.At(x, y) & 0xFF) >= 0x80)
					continue;
				const bool in = y >= (int32)f.top && y < (int32)f.bottom;
				// The field's own edges are not text.
				const bool edge = (c.flags & 0x40) != 0
					&& (y == (int32)f.top - 1 || y == (int32)f.bottom || x == (int32)f.left - 1
						|| x == (int32)f.right);
				if (edge)
					continue;
				(in ? inside : outside)++;
				if (in) {
					top = std::min(top, y);
					bottom = std::max(bottom, y);
				}
			}
		}
		EXPECT_GT(inside, 50);
		EXPECT_EQ(outside, 0) << "ink outside the field " << f.top << ".." << f.bottom;
		// Room above and below the ink differs by a pixel at most.
		EXPECT_LE(std::abs((top - (int32)f.top) - ((int32)f.bottom - 1 - bottom)), 2)
			<< "ink rows " << top << ".." << bottom;
		window->RootElement()->RemoveChild(field);
		delete field;
	}
}

TEST_F(TextFixture, PeakMeterSegmentsAndHold)
{
	// Detached: a window would repaint it on its own clock meanwhile.
	std::unique_ptr<UIAudioPeakView> owned(new UIAudioPeakView(PRect(0, 0, 250, 40), "", 250, 40));
	UIAudioPeakView* meter = owned.get();
	const PRect r = meter->MeterRect();
	const int32 cells = (r.IntegerWidth() - 1) >> 2;
	ASSERT_EQ(cells, 58);
	auto segment = [&](const TestCanvas& c, int32 i) { return c.At((int32)r.left + 4 * i + 1, 2); };
	TestCanvas silent(260, 50, 0);
	ASSERT_TRUE(window->LockHierarchy());
	meter->DrawAt(&silent.bitmap, 1000000);
	window->UnlockHierarchy();
	EXPECT_EQ(segment(silent, 0), 0xFF00B200u);
	EXPECT_EQ(segment(silent, 1), 0x8032FF00u);  // the hold mark on the second segment
	EXPECT_EQ(segment(silent, 2), 0xFF000000u);

	meter->SetLevels(1.0f, 0.5f);
	TestCanvas full(260, 50, 0);
	ASSERT_TRUE(window->LockHierarchy());
	meter->DrawAt(&full.bitmap, 1050000);
	window->UnlockHierarchy();
	EXPECT_EQ(segment(full, 40), 0xFF00B200u);
	EXPECT_EQ(segment(full, 57), 0x8032FF00u);  // the hold on the last segment, over a lit one
	EXPECT_FLOAT_EQ(meter->Levels().leftLevel, 0.6f);
	EXPECT_FLOAT_EQ(meter->Levels().leftHold, 0.9f);
	// Half a second later the bar has fallen ten periods' worth, however few repaints came.
	ASSERT_TRUE(window->LockHierarchy());
	meter->DrawAt(&full.bitmap, 1550000);
	window->UnlockHierarchy();
	EXPECT_NEAR(meter->Levels().leftHold, 0.9f * 0.3487f, 0.002f);

	UIAudioPeakView defaults(PRect(), "", 0, 0);
	defaults.CalcPreferredSize();
	float pw = 0, ph = 0;
	defaults.GetPreferredSize(&pw, &ph);
	EXPECT_EQ(pw, 200);
	EXPECT_EQ(ph, 18);
}

// The scale row under the bars: texts never run into each other (every run of ink is no wider
// than the widest text), the mixer's meter shows the unit and at least ten labels, and a
// narrow one fewer labels rather than a smear; "0" stands at the right end.
TEST_F(TextFixture, PeakMeterScaleLabelsKeepApart)
{
	float widest = 0;
	for (const char* text : {"dB", "0", "-3", "-12", "-27", "-\xE2\x88\x9E"}) {
		int32 w = 0;
		PText2(text, nullptr, 0xFF000000).GetPreferredSize(&w, nullptr);
		widest = std::max(widest, (float)w);
	}
	struct Case {
		float width;
		int32 fewestTexts;
	};
	for (const Case c : {Case{250, 11}, Case{400, 12}, Case{120, 4}}) {
		SCOPED_TRACE(testing::Message() << "width " << c.width);
		UIAudioPeakView meter(PRect(0, 0, c.width, 40), "", c.width, 40);
		TestCanvas canvas(410, 50, 0);
		ASSERT_TRUE(window->LockHierarchy());
		meter.DrawAt(&canvas.bitmap, 1000000);
		window->UnlockHierarchy();
		const PRect r = meter.MeterRect();
		std::vector<bool> ink((size_t)c.width, false);
		for (int32 x = 0; x < (int32)c.width; x++)
			for (int32 y = (int32)r.bottom; y < 40; y++)
				ink[(size_t)x] = ink[(size_t)x] || (canvas.At(x, y) & 0xFF) < 0x80;
		// Runs of ink; blanks of up to 3 columns join the glyphs of one text.
		std::vector<std::pair<int32, int32>> runs;
		int32 blank = 1000;
		for (int32 x = 0; x < (int32)c.width; x++) {
			if (!ink[(size_t)x]) {
				blank++;
				continue;
			}
			if (blank <= 3 && !runs.empty())
				runs.back().second = x;
			else
				runs.emplace_back(x, x);
			blank = 0;
		}
		EXPECT_GE((int32)runs.size(), c.fewestTexts);
		for (const auto& run : runs)
			EXPECT_LE(run.second - run.first + 1, widest)
				<< "ink from " << run.first << " to " << run.second;
		ASSERT_FALSE(runs.empty());
		EXPECT_GE(runs.back().second, (int32)c.width - 8) << "no \"0\" at the right end";
	}
}

TEST_F(TextFixture, HelpTextsShowInTheStatusLabelOfModeOne)
{
	UIString* status = Attach(new UIString("Ready", nullptr, 0xFF000000));
	SetHelpMode(window.Get(), kHelpModeStatus, 0, 0, status);
	ShowHelpText(window.Get(), "Drag a phrase onto a track", PPoint(10, 10));
	EXPECT_STREQ(status->Text(), "Drag a phrase onto a track");
	EXPECT_TRUE(IsHelpTipVisible(window.Get()));
	EXPECT_EQ(HelpTipElement(window.Get()), nullptr);
	// Hiding leaves the text; suppressed help changes nothing.
	HideHelpTip(window.Get(), true);
	EXPECT_FALSE(IsHelpTipVisible(window.Get()));
	EXPECT_STREQ(status->Text(), "Drag a phrase onto a track");
	AllowHelp(window.Get(), false);
	ShowHelpText(window.Get(), "Hidden", PPoint(10, 10));
	EXPECT_STREQ(status->Text(), "Drag a phrase onto a track");
	AllowHelp(window.Get(), true);
	// A status element that is not a label is left alone.
	UIElement* plain = Attach(new UIElement(PRect(0, 0, 10, 10), "plain", 0, 1, 10, 1, 10, 0, 0));
	SetHelpMode(window.Get(), kHelpModeStatus, 0, 0, plain);
	ShowHelpText(window.Get(), "Nowhere", PPoint(10, 10));
	EXPECT_STREQ(status->Text(), "Drag a phrase onto a track");
}
