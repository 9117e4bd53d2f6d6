// The editor's ways of telling without asking: status pop-ups that fade in over the middle of
// the window and go by themselves, the splash shown while the program starts, and the status
// line at the foot of the window.
#include "EditorWindow.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "framework/PStringUtils.h"
#include "framework/PSystem.h"
#include "graphics/PFontManager.h"
#include "ui/controls/UIFittingString.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIColor.h"
#include "ui/core/UILayer.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#ifndef MELVANTA_VERSION
#define MELVANTA_VERSION "2.2"
#endif

namespace {

constexpr uint32 kErrorColour = 0xFFEE8888;
constexpr uint32 kNoticeColour = 0xFF8888EE;
constexpr uint32 kSplashColour = 0xFF49CEFF;
constexpr uint32 kHalfWhite = 0x80FFFFFF;
constexpr uint32 kTitleOutline = 0xFF6EB8D3;
constexpr uint32 kTitleFlags = 0xC3000;
constexpr float kPopupOpacity = 0.8f;
constexpr int64 kFadeIn = 1000000;
constexpr int64 kHold = 2000000;
constexpr int64 kFadeOut = 1500000;
constexpr float kStatusLineHeight = 20;
constexpr uint32 kStatusErrorText = 0xFFB00000;

UIElement* Spacer(float width, float height)
{
	return new UIElement(PRect(0, 0, 1, 1), nullptr, 0, width, width, height, height, UI_SIZE_FIXED,
		0);
}

// A bold or plain label of the size (0: the label's default font).
UIString* Label(const char* text, const char* face, int32 style, float size, uint32 colour)
{
	PFont* font = size > 0 || face != nullptr
		? PFontManager::Get()->GetFont(face != nullptr ? face : "system", style, size, 0)
		: nullptr;
	UIString* label = new UIString(text, font, colour);
	if (font != nullptr)
		font->Release();
	return label;
}

UIElement* PaddedRow(UIElement* content, float padding)
{
	UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	row->AddChild(Spacer(padding, 1));
	row->AddChild(content);
	row->AddChild(Spacer(padding, 1));
	return row;
}

// Sizes the private tree to its wish and gives the point that centres it in the window.
PPoint CentreIn(UIWindow* window, UIElement* root)
{
	root->CalcSizeLimits(true);
	float w = 0, h = 0;
	root->GetPreferredSize(&w, &h);
	root->ResizeTo(w, h, false);
	root->Layout(w, h, false);
	const PRect client = window->ClientRect();
	return PPoint(std::floor((client.Width() - w) * 0.5f),
		std::floor((client.Height() - h) * 0.5f));
}

// The tip of a shortened status text: each of its parts on a line of its own, so that the
// whole of it keeps to a screen no wider than the window.
std::string StatusTip(const char* text)
{
	static constexpr char kSeparator[] = "   \xC2\xB7   ";
	static constexpr size_t kSeparatorLength = sizeof(kSeparator) - 1;
	const std::string whole = text != nullptr ? text : "";
	std::string tip;
	size_t from = 0;
	for (size_t at = whole.find(kSeparator); at != std::string::npos;
		 at = whole.find(kSeparator, from)) {
		tip.append(whole, from, at - from);
		tip += '\n';
		from = at + kSeparatorLength;
	}
	tip.append(whole, from, std::string::npos);
	return tip;
}

// A label's relayout would size the whole window to its wish: only the label's own row is laid
// out again. Hierarchy lock held.
void ReplaceLabelText(UIString* label, const char* text)
{
	label->SetText(text != nullptr ? text : "", false);
	UIElement* row = label->Parent() != nullptr ? label->Parent() : label;
	row->CalcSizeLimits(true);
	row->Layout(row->Frame().Width(), row->Frame().Height(), true);
	row->Invalidate(false);
}

}  // namespace

// #pragma mark - pop-ups

void EditorWindow::ShowPopup(uint32 background, int32 radius, int32 margin, const char* text,
	float textSize, uint32 textColour, const char* secondText, float secondTextSize,
	uint32 secondTextColour)
{
	if (fWindow == nullptr)
		return;
	{
		std::lock_guard<std::mutex> hold(fStatusLock);
		StrCopy(fLastPopup, text != nullptr ? text : "", sizeof(fLastPopup));
	}
	UIRoundedBackground* root = new UIRoundedBackground(PRect(0, 0, 170, 200), "root",
		BlendColor(background, kHalfWhite), background, true);
	root->SetCornerRadius(radius);
	root->SetBorder(kHalfWhite, 1);
	root->SetLayoutMode(UI_LAYOUT_COLUMN);

	UIString* label = textSize > 0
		? Label(text != nullptr ? text : "", "systembold", 1, textSize, textColour)
		: Label(text != nullptr ? text : "", nullptr, 0, 0, textColour);
	root->AddChild(Spacer(1, (float)margin));
	root->AddChild(PaddedRow(label, (float)margin));
	// Half the margin (whole pixels) above a second line.
	const int32 below = secondText != nullptr ? margin / 2 : margin;
	root->AddChild(Spacer(1, (float)below));
	if (secondText != nullptr) {
		UIString* second = secondTextSize > 0
			? Label(secondText, "system", 1, secondTextSize, secondTextColour)
			: Label(secondText, nullptr, 0, 0, secondTextColour);
		UIElement* row = PaddedRow(second, 20);
		row->SetSizing(1, 2048, 1, 2048, 1, 0.5f);
		root->AddChild(row);
		root->AddChild(Spacer(1, (float)margin));
	}

	const PPoint position = CentreIn(fWindow, root);
	UILayer* layer = fWindow->AddLayer(root, position, 0.0f, 0, false, fWindow->PageMask(), false,
		true, true, true, false);
	if (layer == nullptr) {
		delete root;
		return;
	}
	const int64 start = SystemTimeMicroseconds();
	AnimateLayerAt(fWindow, layer, start, kFadeIn, true, 0.0f, kPopupOpacity, false, false, PRect(),
		PRect(), false, false, false);
	AnimateLayerAt(fWindow, layer, start + kFadeIn, kHold, true, kPopupOpacity, kPopupOpacity,
		false, false, PRect(), PRect(), false, false, false);
	AnimateLayerAt(fWindow, layer, start + kFadeIn + kHold, kFadeOut, true, kPopupOpacity, 0.0f,
		false, false, PRect(), PRect(), true, true, false);
}

void EditorWindow::ShowErrorPopup(const char* text)
{
	ShowPopup(kErrorColour, 8, 10, text, 12.0f, 0xFF000000, nullptr, 0, 0);
}

void EditorWindow::ShowNoticePopup(const char* text)
{
	ShowPopup(kNoticeColour, 8, 10, text, 12.0f, 0xFF000000, nullptr, 0, 0);
}

void EditorWindow::ShowColoredPopup(const char* text, uint32 colour)
{
	ShowPopup(colour, 8, 10, text, 0, 0xFF000000, nullptr, 0, 0);
}

// #pragma mark - splash

void EditorWindow::ShowSplash()
{
	if (fWindow == nullptr || fSplashLayer != nullptr)
		return;
	UIRoundedBackground* root = new UIRoundedBackground(PRect(0, 0, 170, 200), "root",
		BlendColor(kSplashColour, kHalfWhite), kSplashColour, true);
	root->SetCornerRadius(16);
	root->SetBorder(kHalfWhite, 1);
	root->SetLayoutMode(UI_LAYOUT_COLUMN);
	root->SetSizing(320, 400, 1, 4096, 1, 0.5f);
	root->SetSpacing(8);

	UIElement* column = new UIElement(UI_LAYOUT_COLUMN, nullptr, UI_SIZE_FIXED, 0.5f);
	column->SetSpacing(1);
	PFont* titleFont = PFontManager::Get()->GetFont("Tahoma", 1, 18.0f, 0);
	column->AddChild(new UIString(kProductName, 0xFF000000, kStringShadow, kTitleOutline, titleFont,
		kTitleFlags));
	if (titleFont != nullptr)
		titleFont->Release();
	char version[96];
	snprintf(version, sizeof(version), "Version %s built %s", MELVANTA_VERSION, __DATE__);
	column->AddChild(Label(version, "system", 0, 0, kColorOnReference));
	column->AddChild(
		Label("Sketch, hear and shape your songs.", "system", 0, 0, kColorOnReference));

	fSplashStatus = Label("Initializing...", "systembold", 0, 0, 0xFF000000);
	UIElement* status = PaddedRow(fSplashStatus, 20);
	status->SetSizing(1, 2048, 1, 2048, 1, 0);

	root->AddChild(Spacer(1, 10));
	root->AddChild(column);
	root->AddChild(Spacer(1, 20));
	root->AddChild(status);
	root->AddChild(Spacer(1, 20));

	const PPoint position = CentreIn(fWindow, root);
	fSplashLayer = fWindow->AddLayer(root, position, 1.0f, 0, false, fWindow->PageMask(), false,
		true, true, true, false);
	if (fSplashLayer == nullptr) {
		delete root;
		fSplashStatus = nullptr;
	}
}

void EditorWindow::SetSplashText(const char* text)
{
	// The start's stages are told on the terminal too, for those who start the program there.
	fprintf(stderr, "melvanta: %s\n", text != nullptr ? text : "");
	if (fWindow == nullptr || fSplashStatus == nullptr || !fWindow->LockHierarchy())
		return;
	ReplaceLabelText(fSplashStatus, text);
	fWindow->UnlockHierarchy();
	fWindow->UpdateNow();
}

const char* EditorWindow::SplashText() const
{
	return fSplashStatus != nullptr ? fSplashStatus->Text() : nullptr;
}

void EditorWindow::CloseSplash()
{
	if (fWindow == nullptr || fSplashLayer == nullptr)
		return;
	if (fWindow->LockHierarchy()) {
		const PRect frame =
			fSplashLayer->element != nullptr ? fSplashLayer->element->Frame() : PRect();
		fWindow->RemoveLayer(fSplashLayer, true);
		fWindow->InvalidateRect(frame, UIInvalidate::kDeferred, nullptr);
		fWindow->UnlockHierarchy();
	}
	fSplashLayer = nullptr;
	fSplashStatus = nullptr;
}

// #pragma mark - status line

UIElement* EditorWindow::_BuildStatusLine()
{
	UIBackground* line = new UIBackground(PRect(0, 0, 1, kStatusLineHeight), "statusline",
		kColorBaseDarker | 0x20, 0);
	line->SetLayoutMode(UI_LAYOUT_ROW);
	line->SetSizing(1, 4096, kStatusLineHeight, kStatusLineHeight, UI_SIZE_PROPORTIONAL, 0.5f);
	line->SetInsets(8, 3, 8, 3);
	// Floating panels stop above the line.
	if (fWindow != nullptr)
		fWindow->SetPanelAreaReserve(kStatusLineHeight);
	std::lock_guard<std::mutex> hold(fStatusLock);
	// A text set before the line was made keeps its level.
	// The text takes the line's width, shortened to it: a long one never widens the window.
	PFont* font = PFontManager::Get()->GetFont("system", 0, 0, 0);
	fStatusLine = new UIFittingString(fStatusText, font,
		fStatusLevel == kStatusError ? kStatusErrorText : kColorOnBase);
	if (font != nullptr)
		font->Release();
	fStatusLine->SetWholeText(fStatusText, StatusTip(fStatusText).c_str());
	line->AddChild(fStatusLine);
	return line;
}

void EditorWindow::SetStatusText(int32 level, const char* text)
{
	{
		std::lock_guard<std::mutex> hold(fStatusLock);
		StrCopy(fStatusText, text != nullptr ? text : "", sizeof(fStatusText));
		fStatusLevel = level;
	}
	if (fWindow == nullptr || fStatusLine == nullptr || !fWindow->LockHierarchy())
		return;
	fStatusLine->SetColor(level == kStatusError ? kStatusErrorText : kColorOnBase);
	fStatusLine->SetWholeText(text, StatusTip(text).c_str());
	fWindow->UnlockHierarchy();
}

void EditorWindow::GetStatusText(char* text, size_t size)
{
	std::lock_guard<std::mutex> hold(fStatusLock);
	StrCopy(text, fStatusText, size);
}

std::string EditorWindow::LastPopupText()
{
	std::lock_guard<std::mutex> hold(fStatusLock);
	return fLastPopup;
}
