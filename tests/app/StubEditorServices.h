// Editor services for tests of one control, view or panel without an editor window: everything
// beyond what a test overrides does nothing and answers null.
#pragma once

#include "app/edits/EditorServices.h"

class StubEditorServices : public EditorServices {
public:
	PLocker* SongLock() override { return nullptr; }
	Composition* CurrentComposition() override { return nullptr; }
	bool AddHistory(const char*) override { return true; }
	void ShowErrorPopup(const char*) override {}
	void ShowStatusPopup(const char*) override {}
	void ShowColoredPopup(const char*, uint32) override {}
	void SetStatusText(int32, const char*) override {}
	UIWindow* Window() override { return nullptr; }
	Context* RootContext() override { return nullptr; }
	PPreferenceFile* Settings() override { return nullptr; }
	AudioRenderer* AudioEngine() override { return nullptr; }
	const PBitmap* PreviewButtonImage() override { return nullptr; }
	void BeginBrowserPanelAnimation(EditorPanel*, bool, PPoint*, float*) override {}
	void CloseBrowserPanel(EditorPanel*) override {}
	void OpenBrowserPanel(EditorPanel*, bool) override {}
};
