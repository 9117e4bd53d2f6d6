// The "Expression Editor": a small window that edits one expression list (values with weights,
// a selection mode) in place, and blocks its caller until it closes. At most one modal editor is
// open at a time.
#pragma once

#include "framework/PTypes.h"

class ExpressionList;
class UIWindow;

constexpr uint32 kExpressionModeChosen = FourCC('x', 'T', 'y', 'p');
constexpr uint32 kExpressionAdd = FourCC('e', 'x', 'p', 'A');
constexpr uint32 kExpressionRemove = FourCC('e', 'x', 'p', 'R');
constexpr uint32 kExpressionRemoveAll = FourCC('e', 'x', 'R', 'A');
constexpr uint32 kExpressionDone = FourCC('D', 'o', 'n', 'e');
constexpr uint32 kExpressionRefresh = FourCC('U', 'p', 'd', 'a');
constexpr uint32 kExpressionChoice = FourCC('m', 'e', 'a', '3');

// Opens the editor with its left-top at (x, y) on the screen and returns when it has closed
// (at once when a modal editor is open already). The caller's thread waits meanwhile: its
// window handles no message until then. The list is changed only on the editor's own looper.
void ExpressionEditorWindow(ExpressionList* list, float x, float y, UIWindow* caller, bool modal);

// The open editor's window, or null (for tests that drive it).
UIWindow* OpenExpressionEditor();
