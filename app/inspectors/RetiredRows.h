// Taking panel rows down when a page is rebuilt. A slider gives up its window's looper lock while
// it tracks a drag, so that the messages it posts are handled at once; one of them may make the
// inspector rebuild the very page the slider sits on. A row holding a control in the middle of a
// press is therefore not deleted with its page: it is kept, detached, so that the drag goes on
// and its last value and its release reach the inspector; it is deleted once the press has
// ended. Every other row is deleted at once.
//
// What is retired is the element that holds the controls (a page, a list panel), never a
// control itself, and it carries its target itself (the list fillers give their panels the
// list's): detaching changes only the element's own links, so a press below it keeps its window
// and finds its target on the element without looking past it, while no other thread writes
// anything it reads.
#pragma once

#include "framework/PTypes.h"

class UIElement;
class UIWindow;

// Window looper thread with the looper lock held (a press sets and clears its state under it).
// Detaches the element from its parent and deletes it, or keeps it while a press inside goes on.
void RetireElement(UIElement* element);
// Deletes the kept elements of the window whose presses have ended; RetireElement does it first.
void SweepRetiredElements(UIWindow* window);
// Deletes every kept element of the window, for the window's end: its presses end with its thread.
void ReleaseRetiredElements(UIWindow* window);
int32 CountRetiredElements(UIWindow* window);

// Whether a control in the element's subtree is tracking a press right now.
bool HasPressInProgress(const UIElement* element);
