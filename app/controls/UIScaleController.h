// The scale chooser: a base note and a scale from the scale database, optionally a one-octave
// keyboard of the scale's notes and a toggle that asks the owner to preview the scale. Every
// part inside it is named "UISC".
#pragma once

#include "framework/PMessage.h"
#include "music/Scale.h"
#include "ui/core/UIBackground.h"

class Database;
class PMenuItem;
class UIButton;
class UIKeyboard;
class UIMenuField;
class UIMenuSelector;

// Flag bits.
enum : uint32 {
	kScaleControllerNoKeyboard = 0x1,
	kScaleControllerCompact = 0x2  // one row: base note and scale menu only
};

// The drag message of a scale from the scale browser.

// Threads: callbacks, posts and drops run on the owning window's threads; the database listener
// runs on the thread that changes the scale database and takes the window's locks itself.
class UIScaleController : public UIBackground {
public:
	UIScaleController(PRect frame, const char* name, const char* label, uint32 flags, uint32 what,
		uint32 previewWhat, PMessageCallback callback, void* cookie);
	~UIScaleController() override;

	void MouseMoved(PPoint point, UITransit transit, PMessage* dragMessage) override;
	void SetEnabled(bool enabled) override;

	// Shows a scale (null: none) and posts nothing; "None" is shown as "Chromatic".
	void SetScale(const ::Scale* scale);
	const ::Scale& Scale() const { return fScale; }
	// Copies the scale and refreshes only the keyboard.
	void SetScaleQuiet(const ::Scale& scale);

	UIMenuField* ScaleMenu() const { return fScaleMenu; }
	UIMenuSelector* BaseNoteSelector() const { return fBaseNote; }
	UIKeyboard* Keyboard() const { return fKeyboard; }
	UIButton* PreviewButton() const { return fPreviewButton; }
	uint32 ControllerFlags() const { return fFlags; }
	// Whether drops are taken: the choosers are enabled.
	bool AcceptsDrops() const;

	static void ScaleMenuSelected(UIMenuField* field, PMenuItem* entry);
	static void BaseNoteChanged(UIMenuSelector* selector, int32 index);
	static void NoteMenuSelected(UIMenuField* field, PMenuItem* entry);
	static void RebuildScaleMenu(Database* database, void* cookie);

private:
	void _BuildScaleMenu(const char* marked);
	void _RefreshKeyboard();
	void _Post(UIElement* from, PMessage* message);

	uint32 fFlags;
	::Scale fScale;
	uint32 fWhat;
	uint32 fPreviewWhat;
	PMessageCallback fCallback;
	void* fCookie;
	PMessage fTemplate;
	UIMenuSelector* fBaseNote;
	UIMenuField* fScaleMenu;
	UIKeyboard* fKeyboard;
	UIButton* fPreviewButton;
	// The scale database the controller listens to (the one there was at its construction).
	Database* fDatabase;
};

// Climbs from the element through every ancestor named "UISC" to the first one not so named and
// stores it when it is a scale controller; false when there is none.
bool FindOwningScaleController(UIElement* element, UIScaleController** out);

// The editor window's handling of a 'DRsc' dropped outside the song view on element: the
// controller that owns the element shows the message's "scale" (one of the scale database's)
// when it takes drops. Posts nothing; true when a controller took it.
bool DropScaleOnController(UIElement* element, const PMessage* drop);
