// The editor window's browser panels: the stacks of open panels along the left and the right
// edge of the window, the song editor's browser buttons that open and close them, the rows
// dropped from them outside the song view, and the expression lists edited from a button.
#pragma once

#include "framework/PList.h"
#include "framework/PPoint.h"
#include "framework/PTypes.h"

// An expression list's button asks for the list's editor window, to the editor window, which
// passes it to HandleMessage (pointer "exp", string "expbuttname": the button's name).
constexpr uint32 kEditExpression = FourCC('E', 'x', 'p', 'r');

class EditorPanel;
class EditorWindow;
class PMessage;

// Made with the window and deleted with it; the stacks do not own their panels. Window looper
// thread.
class EditorBrowserPanels {
public:
	explicit EditorBrowserPanels(EditorWindow& editor);

	EditorBrowserPanels(const EditorBrowserPanels&) = delete;
	EditorBrowserPanels& operator=(const EditorBrowserPanels&) = delete;

	// The browser buttons ('db!S', 'db!C', 'db!p', 'db!P', 'db!V', 'db!I' with "buttons"), the
	// browsers' drags dropped outside the song view, and 'Expr'; false for another what code.
	bool HandleMessage(PMessage* message);

	// #pragma mark - the stacks

	// The panel joins the far end of its stack: its place, and its height down to the foot of
	// the panel area.
	void BeginAnimation(EditorPanel* panel, bool left, PPoint* position, float* height);
	// The panel leaves its stack; those further from the edge close the gap.
	void Close(EditorPanel* panel);
	// The panel moves to the edge of its stack (index 0), joining it when it was not in it.
	void Open(EditorPanel* panel, bool left);
	// Every panel in line again and as tall as the panel area; takes the hierarchy lock.
	void Layout();
	int32 Count(bool left) const;
	EditorPanel* At(bool left, int32 index) const;

private:
	void _PutInLine(PList* stack, bool left);
	// A browser's drag message dropped at its "drop_point" outside the song view: an enabled
	// chord, scale or instrument chooser there takes its own kind, anything else goes to the
	// context the element under the point reports to.
	bool _HandleDrop(PMessage* message);

	EditorWindow& fEditor;
	PList fLeftPanels;
	PList fRightPanels;
};
