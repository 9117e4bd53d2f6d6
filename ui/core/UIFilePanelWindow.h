// The file panels drawn by the toolkit: a window with the folder's entries (folders first,
// hidden entries left out, files through the chosen filter), the typed file name of save panels,
// the filter choice and OK and Cancel. Installed as the panels' runner.
#pragma once

#include "UIFilePanel.h"

class UIWindow;

// Makes the drawn panels the runner of every file panel.
void InstallFilePanelWindows();
// Called with every panel window once it is shown (tests look at it and answer); null for none.
typedef void (*UIFilePanelShownHook)(UIWindow* window);
void SetFilePanelShownHook(UIFilePanelShownHook hook);

// The panel window's parts, for tests.
constexpr const char* kFilePanelListName = "files";
constexpr const char* kFilePanelNameField = "filename";
constexpr uint32 kFilePanelOK = FourCC('f', 'p', 'O', 'K');
constexpr uint32 kFilePanelCancel = FourCC('f', 'p', 'C', 'N');
constexpr uint32 kFilePanelNextFilter = FourCC('f', 'p', 'F', 'L');
// Opens the name field's edit box (posted as the panel opens).
constexpr uint32 kFilePanelEditName = FourCC('f', 'p', 'E', 'N');
// Row height of the entries list, and where the first row starts below the list's top.
constexpr float kFilePanelRowHeight = 18;
constexpr float kFilePanelHeaderHeight = 22;
