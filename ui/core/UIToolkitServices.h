// The services the toolkit adds to every window: its theme, its animations and their thread,
// help tips, the in-place edit box and drags. Each window gets a record of its own in its first
// service slot when it is made and loses it when it is deleted.
#pragma once

#include <string>

#include "framework/PPoint.h"
#include "framework/PRect.h"
#include "framework/PTypes.h"

#include "UIAnimation.h"

class PBitmap;
class PMessage;
class PlatDragOut;
class UIElement;
class UIWindow;
struct UILayer;
struct UITheme;

// Installs the window hooks and the root factory (a white UIBackground), and starts the help
// timer; once, before the first window opens. UIInit calls it.
void InstallToolkitServices();
// Hands the edit boxes' clipboard to the X11 CLIPBOARD selection of that display (null:
// $DISPLAY) for the rest of the process; false when the display cannot be opened. Called by
// whoever chooses the X11 window backend.
bool UseX11Clipboard(const char* displayName);

// The window's edit box host: a request given it opens in that window at the rect, in the
// window's own coordinates (an element's frame). Null for a window made before the services.
class EditBoxHost;
EditBoxHost* EditBoxHostOf(UIWindow* window);
// True while an edit box is open in the window and takes its keys.
bool EditBoxOpenIn(UIWindow* window);

// #pragma mark - theme

// The window's own theme record; null for a null window or one made before the services.
UITheme* WindowTheme(const UIWindow* window);
// A preset (null: "Default"; an unknown name changes nothing) and a redraw.
void SetWindowThemePreset(UIWindow* window, const char* name);
// Everything but the list selection colour, and a redraw.
void CopyWindowTheme(UIWindow* window, const UIWindow* from);
// The ten theme keys; reading derives the shades but does not redraw.
void ReadWindowTheme(UIWindow* window, const PMessage* message);
[[nodiscard]] status_t WriteWindowTheme(const UIWindow* window, PMessage* message);
void DeriveWindowThemeColors(UIWindow* window);

// #pragma mark - animations

// Adds an animation (duration 0: no end) and starts the window's "anim" thread when it has none.
UIAnimation* AddWindowAnimation(UIWindow* window, UIAnimationStep step, uint32 duration,
	void* cookie);
UIAnimation* AddWindowAnimationAt(UIWindow* window, UIAnimationStep step, int64 start,
	uint32 duration, void* cookie);
void RemoveWindowAnimation(UIWindow* window, UIAnimation* entry);
// Fades and moves a layer's element; with removeAtEnd the layer goes at the last step.
void AnimateLayer(UIWindow* window, UILayer* layer, int64 duration, bool fade, float alphaFrom,
	float alphaTo, bool move, bool relayout, PRect rectFrom, PRect rectTo, bool removeAtEnd,
	bool deleteElement, bool easeOut);
void AnimateLayerAt(UIWindow* window, UILayer* layer, int64 start, int64 duration, bool fade,
	float alphaFrom, float alphaTo, bool move, bool relayout, PRect rectFrom, PRect rectTo,
	bool removeAtEnd, bool deleteElement, bool easeOut);
// Runs the due animations once now, under the hierarchy lock, as the "anim" thread does.
void StepWindowAnimations(UIWindow* window);
int32 CountWindowAnimations(UIWindow* window);

// #pragma mark - help

constexpr int32 kHelpModeNone = 0;
constexpr int32 kHelpModeStatus = 1;
constexpr int32 kHelpModeTips = 2;

// Shows a help text in the status element of mode 1; installed by the controls (the element is
// their text label).
typedef void (*UIHelpStatusSetter)(UIElement* element, const char* text);
void SetHelpStatusSetter(UIHelpStatusSetter setter);

void SetHelpMode(UIWindow* window, int32 mode, int32 word1, int32 word2, UIElement* statusElement);
// Help counter +1 (true) or -1 (false); going negative hides the help with its animation.
void AllowHelp(UIWindow* window, bool allow);
void ShowHelpText(UIWindow* window, const char* text, PPoint point);
void HideHelpTip(UIWindow* window, bool immediately);
bool IsHelpTipVisible(UIWindow* window);
// The element of the open tip (its root), or null.
UIElement* HelpTipElement(UIWindow* window);

// #pragma mark - drags

// Drags message from the window on the calling thread until the button is let go. Over the
// program's windows the drag stays in the process: the element under the pointer sees a copy as
// the window's drag message, and the window under it at the release gets a copy with
// "drop_point" posted. A file drag ('_DRP', its first "file" only; none: no drag) that leaves
// the program's windows goes to other programs through the drag-out backend. The picture, when
// given, becomes the cursor (CreateDragCursor) with the hot spot inside it. Escape calls the
// drag off.
void StartDrag(UIWindow* window, const PMessage* message, const PBitmap* picture, PPoint hotSpot);
// Files dragged out to other programs go through this backend; null (the start): they do not
// leave the program.
void SetDragOutBackend(PlatDragOut* backend);
// Makes the XDND source of that display (null: $DISPLAY) the drag-out backend for the rest of
// the process; false when the display cannot be opened.
bool UseX11DragOut(const char* displayName);
// The path of the last file dragged out of the window, "" for none.
std::string DraggedOutFilePath(UIWindow* window);
