// The six database browser panels of the editor window: made at start-up under the root
// context, closed, and deleted before the window at quit; and the call that opens or closes
// one of them, as the song editor's browser buttons do.
#pragma once

#include "framework/PTypes.h"
#include "ui/core/UIInputEvent.h"

class Context;
class UIWindow;

// The browsers' context names, in the order they are made.
extern const char* const kBrowserPanelNames[6];

// Makes the scale, chord, progression, phrase, variation and instrument panels as children of
// root. The editor window's looper thread (or before the window runs); the databases exist.
void CreateBrowserPanels(Context* root);
// Deletes them (and the records they took out of the databases) with the window's looper lock
// held, so that none of their handlers runs meanwhile; before the window quits and before the
// databases are deleted.
void DeleteBrowserPanels(Context* root, UIWindow* window);
// Sends the browser named name (a context under root) 'OpCl' with the window and the mouse
// buttons of the press: exactly 1 opens it on the left, any other value on the right; an open
// browser closes. It publishes "BrowserOpened" or "BrowserClosed". False when there is no such
// browser. The window's looper thread.
bool OpenCloseBrowserPanel(Context* root, const char* name, UIWindow* window,
	UIMouseButton buttons);
