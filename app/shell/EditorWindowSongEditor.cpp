// The song editor on the "Composition" page: its context with the timeline, transport and
// metronome inspectors beside it under the root context, the page itself, the editing settings
// its controls store, and the end of note editing before the quit.
#include "EditorWindow.h"

#include <cstring>

#include "app/inspectors/InspectedView.h"
#include "app/inspectors/UIMetronomeInspector.h"
#include "app/inspectors/UITimelineInspector.h"
#include "app/inspectors/UITransportInspector.h"
#include "app/songeditor/ModeToolbar.h"
#include "app/songeditor/SongEditorContext.h"
#include "app/songeditor/SongEditorWindow.h"
#include "app/songeditor/ToolbarRows.h"
#include "app/songview/SongView.h"
#include "framework/PContext.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "CompositionOverview.h"

void EditorWindow::_CreateSongEditor()
{
	if (fRootContext == nullptr || fSongEditor != nullptr)
		return;
	// The inspectors first: the song editor's toolbar takes its buttons from them.
	(void)new UITimelineInspector(fRootContext.get());
	(void)new UITransportInspector(fRootContext.get());
	(void)new UIMetronomeInspector(fRootContext.get());
	fSongEditor = new SongEditorContext(fRootContext.get());
	fSongEditor->SetComposition(fComposition);
}

UIElement* EditorWindow::_BuildSongEditorPage()
{
	_CreateSongEditor();
	UIElement* editor = SongEditor::BuildWindow(fSongEditor);
	fSongView = fSongEditor->SongView();
	// The file commands and the title and composer stand above the toolbars until the
	// composition's inspector offers them; they post to the window, beside the song editor's
	// tree whose messages go to its context.
	SongEditorRoot* page = new SongEditorRoot(kEditorPageLabels[kPageComposition]);
	page->SetLayoutMode(UI_LAYOUT_COLUMN);
	page->SetSpacing(0);
	page->SetSizing(1, 4096, 1, 4096, UI_SIZE_PROPORTIONAL, 0);
	fOverview.reset(new CompositionOverview());
	page->AddChildren(fOverview->BuildStrip(page), editor);
	return page;
}

void EditorWindow::FinishNoteEditing()
{
	// Under the window's looper lock, as a mode key's handler does it: the quit asks on the
	// application thread.
	if (fSongEditor == nullptr || fWindow == nullptr || !fWindow->Lock())
		return;
	fSongEditor->Toolbar()->Build(0);
	fWindow->Unlock();
}

void EditorWindow::SetIntSetting(const char* key, int32 value)
{
	if (key == nullptr)
		return;
	for (int32 i = 0; i < kPreferenceKeyCount; i++) {
		const PreferenceKey& entry = kPreferenceKeys[i];
		if (entry.kind != kPreferenceInt || strcmp(entry.name, key) != 0)
			continue;
		std::lock_guard<std::mutex> hold(fPrefsLock);
		memcpy((char*)&fPrefs + entry.offset, &value, sizeof(value));
		return;
	}
}
