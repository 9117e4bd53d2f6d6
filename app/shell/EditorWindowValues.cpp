// The settings pages' generic value setters, the panels' animation speed and the user-interface
// theme: its presets and its export to and import from theme files.
#include "EditorWindow.h"

#include <cstdio>
#include <string>

#include "framework/PApplication.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "ui/core/UITheme.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "App.h"

namespace {

constexpr const char* kThemeFilter =
	"Theme Files (*.mvUI):*.mvUI:Shipped Themes (*.mvTHEM):*.mvTHEM:All Files:*.*";
constexpr const char* kThemeFolder = "Themes";

}  // namespace

bool EditorWindow::_HandleValueMessage(PMessage* message)
{
	switch (message->what) {
		case kStoreValueHelp:
		case kStoreValueRepaint:
		case kStoreValue:
		case kToggleValue:
			_StoreValue(message);
			return true;
		case kPanelAnimation:
			_SetPanelAnimation(message);
			return true;
		case kDatabaseInfo:
		case kDatabasePreferences:
			return true;
		case kThemePreset:
			_ApplyThemePreset(message);
			return true;
		case kAskThemeToImport:
		case kAskThemeToExport:
			_AskForThemeFile(message->what == kAskThemeToExport);
			return true;
		case kThemeToImport:
			_ImportTheme(message);
			return true;
		case kThemeToExport:
			_ExportTheme(message);
			return true;
		default:
			return false;
	}
}

// #pragma mark - values

// "ptr" must name one of the editor's integer settings: a message never writes anywhere else.
void EditorWindow::_StoreValue(PMessage* message)
{
	void* pointer = nullptr;
	int32* variable = nullptr;
	if (message->FindPointer("ptr", &pointer) == P_OK && pointer != nullptr) {
		for (int32 i = 0; i < kPreferenceKeyCount; i++) {
			const PreferenceKey& key = kPreferenceKeys[i];
			if (key.kind == kPreferenceInt && (uint8*)&fPrefs + key.offset == pointer)
				variable = (int32*)pointer;
		}
	}
	if (variable != nullptr) {
		int32 value = 0;
		if (message->FindInt32("value", &value) != P_OK)
			value = message->GetInt32("state");
		if (message->what == kToggleValue)
			*variable ^= value;
		else
			*variable = value;
	}
	if (message->what == kStoreValueHelp && variable != nullptr)
		SetHelpMode(fWindow, fPrefs.enable_help != 0 ? kHelpModeTips : kHelpModeNone, 0, 0,
			nullptr);
	else if (message->what == kStoreValueRepaint)
		fWindow->InvalidateAll();
}

void EditorWindow::_SetPanelAnimation(PMessage* message)
{
	int32 value = 0;
	if (message->FindInt32("value", &value) != P_OK)
		return;
	fRootContext->SetInt32("panelinanimation", value);
	fRootContext->SetInt32("paneloutanimation", value);
}

// #pragma mark - themes

void EditorWindow::_ApplyThemePreset(PMessage* message)
{
	const char* name = nullptr;
	if (message->FindString("theme", &name) != P_OK || name == nullptr)
		return;
	// The window's elements draw with the theme: it changes with none of them painting.
	UIHierarchyLocker hierarchy(fWindow);
	SetWindowThemePreset(fWindow, name);
	fWindow->InvalidateAll();
}

// The application's panel answers with the file; the shipped themes lie in the folder it opens.
void EditorWindow::_AskForThemeFile(bool save)
{
	const std::string folder =
		std::string(gApplication != nullptr ? gApplication->Directory() : ".") + "/" + kThemeFolder;
	PMessage request(save ? kSaveDialogRequest : kOpenDialogRequest);
	request.AddInt32("message", (int32)(save ? kThemeToExport : kThemeToImport));
	request.AddPointer("looper", fWindow);
	request.AddString("path", folder.c_str());
	if (save)
		request.AddString("fname", "MyTheme.mvUI");
	request.AddString("title", save ? "Save the current theme" : "Select a theme to open");
	request.AddString("filters", kThemeFilter);
	PostToApplication(request);
}

// A file that cannot be read, is no theme or holds values no theme has is refused with a
// message; the window keeps its theme.
void EditorWindow::_ImportTheme(PMessage* message)
{
	const char* path = nullptr;
	if (message->FindString("file", &path) != P_OK || path == nullptr)
		return;
	PMessage theme;
	char text[1200];
	if (UITheme::ReadFileMessage(path, &theme) != P_OK) {
		snprintf(text, sizeof(text), "The theme file could not be read:\n%s", path);
		ShowErrorPopup(text);
		return;
	}
	if (!UITheme::IsThemeMessage(&theme)) {
		snprintf(text, sizeof(text), "This is not a theme file:\n%s", path);
		ShowErrorPopup(text);
		return;
	}
	UIHierarchyLocker hierarchy(fWindow);
	ReadWindowTheme(fWindow, &theme);
	fWindow->InvalidateAll();
}

// The ten keys of the window's theme as the whole file, replaced only once it is written out.
void EditorWindow::_ExportTheme(PMessage* message)
{
	const char* path = nullptr;
	const UITheme* theme = WindowTheme(fWindow);
	if (message->FindString("file", &path) != P_OK || path == nullptr || theme == nullptr)
		return;
	if (theme->WriteFile(path) != P_OK) {
		char text[1200];
		snprintf(text, sizeof(text), "The theme could not be written to\n%s", path);
		ShowErrorPopup(text);
	}
}
