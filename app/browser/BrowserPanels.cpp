// Making, opening and deleting the editor window's browser panels.
#include "BrowserPanels.h"

#include "framework/PMessage.h"
#include "ui/core/UIWindow.h"

#include "DatabaseView.h"
#include "UIChordDBLayer.h"
#include "UIInstrumentDBLayer.h"
#include "UIPhraseDBLayer.h"
#include "UIProgressionDBLayer.h"
#include "UIScaleDBLayer.h"
#include "UIVariationDBLayer.h"

const char* const kBrowserPanelNames[6] = {"ScaleDB", "ChordDB", "ProgressionDB", "PhraseDB",
	"VariationDB", "InstrumentDB"};

void CreateBrowserPanels(Context* root)
{
	if (root == nullptr)
		return;
	// Owned by the context tree from here on.
	new UIScaleDBLayer(root, kBrowserPanelNames[0]);
	new UIChordDBLayer(root, kBrowserPanelNames[1]);
	new UIProgressionDBLayer(root, kBrowserPanelNames[2]);
	new UIPhraseDBLayer(root, kBrowserPanelNames[3]);
	new UIVariationDBLayer(root, kBrowserPanelNames[4]);
	new UIInstrumentDBLayer(root, kBrowserPanelNames[5]);
}

void DeleteBrowserPanels(Context* root, UIWindow* window)
{
	if (root == nullptr)
		return;
	const bool locked = window != nullptr && window->Lock();
	for (const char* name : kBrowserPanelNames) {
		// A child of the root: its destructor leaves the root's children and stores its state.
		if (Context* panel = root->FindChildByName(name))
			delete panel;
	}
	if (locked)
		window->Unlock();
	DeleteRetiredRecords();
}

bool OpenCloseBrowserPanel(Context* root, const char* name, UIWindow* window, UIMouseButton buttons)
{
	Context* panel = root != nullptr && name != nullptr ? root->FindChildByName(name) : nullptr;
	if (panel == nullptr)
		return false;
	PMessage message(kBrowserOpenClose);
	message.AddPointer("window", window);
	message.AddPoint("position", PPoint(0, 100));
	UIAddButtonsField(&message, buttons);
	(void)panel->PostMessage(&message, false);
	return true;
}
