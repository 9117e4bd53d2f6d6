// The "Composition" page: the song editor's two toolbar rows above the song view in its scroll
// group, every control wired to the song editor context or to a change callback that stores an
// editing setting of the editor.
#pragma once

#include "framework/PTypes.h"

class PMenuItem;
class SongEditorContext;
class UIButton;
class UIElement;
class UIMenuField;
class UIMenuSelector;

namespace SongEditor {

// Builds the page once, at the start, for the context (which keeps the song view and the
// controls); the caller owns the root. The tree is not in a window yet.
UIElement* BuildWindow(SongEditorContext* context);

// The selectors' change callbacks: each stores the chosen value in the editor's setting of the
// same name ("snap", "grid", "transpose_mode", "resize_mode"); a new grid repaints the song view.
void OnSnapChanged(UIMenuSelector* selector, int32 index);
void OnGridChanged(UIMenuSelector* selector, int32 index);
// The horizontal scroll bar's zoom: the beat width that makes the shown unit the given content
// width, keeping the tick at the visible area's left edge (keepLeft) or at the lane area's right
// edge in place.
void OnZoomBarChanged(float contentWidth, float unused, void* context, bool keepLeft);
// Callbacks no control installs: the snap by a menu's entry (256 to 8 ticks for entries 0 to 5)
// and the move mode.
void OnSnapMenuItem(UIMenuField* field, PMenuItem* item);
void OnMoveModeMenuItem(UIMenuField* field, PMenuItem* item);
void SetMoveMode(void* unused, int32 mode);

// The time displays and their format fields (TimeDisplays.cpp).
UIButton* MakeTimeDisplay(bool primary);
UIMenuField* MakeFormatField(bool primary);

// The "Preview" field (PreviewOptions.cpp) and its selection callback, which the key P calls
// with the field's first entry too.
UIMenuField* MakePreviewField();
void UpdatePreviewMenu(UIMenuField* field, PMenuItem* item);

}  // namespace SongEditor
