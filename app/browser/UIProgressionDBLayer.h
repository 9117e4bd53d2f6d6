// The chord-progression browser panel "Progressions": the progression database's view, from
// which progressions are dragged onto the structure ('DRpr'), opened in the progression editor,
// removed, and previewed with a chosen instrument.
#pragma once

#include "app/edits/SongEvents.h"

#include "BrowserPreview.h"
#include "UIDBLayer.h"

// Declares the panel and the message codes that lead into it. The view and the buttons post these
// codes, MessageReceived turns them into calls of the private handlers, and the preview handler
// hands its composition to fPlayer. The accessors only read the panel's state.
class PMenuItem;
struct DBRecord;
class UIMenuField;

constexpr uint32 kProgressionSelect = FourCC('P', 'r', 'o', 'S');
constexpr uint32 kProgressionEdit = FourCC('P', 'r', 'o', 'E');
constexpr uint32 kProgressionAdd = FourCC('P', 'r', 'o', 'A');
constexpr uint32 kProgressionRemove = FourCC('R', 'm', 'C', 'P');
constexpr uint32 kProgressionOpen = FourCC('E', 'd', 'C', 'P');
constexpr uint32 kProgressionPreview = FourCC('P', 'r', 'C', 'P');

class UIProgressionDBLayer : public UIDBLayer {
public:
	UIProgressionDBLayer(Context* parent, const char* name);
	~UIProgressionDBLayer() override;

	bool MessageReceived(PMessage* message) override;
	static void OnPreviewInstrumentChosen(UIMenuField* field, PMenuItem* item);

	int32 PreviewChoice() const { return fChoice; }
	UIButton* PreviewButton() const { return fPreview; }
	const BrowserPreview& PreviewPlayer() const { return fPlayer; }
	UIButton* EditButton() const { return fEdit; }
	UIButton* RemoveButton() const { return fRemove; }
	UIMenuField* InstrumentField() const { return fInstruments; }

private:
	void _Selected(const PMessage* message);
	void _OpenInEditor(const DBRecord* record, bool resetWithout);
	void _Remove();
	bool _Preview();
	void _EnableButtons(bool enabled);

	// Read by _Preview at each start, so a new choice in the menu takes effect with the next
	// preview, not the running one.
	int32 fChoice;
	UIButton* fPreview;
	UIButton* fRemove;
	UIButton* fEdit;
	UIMenuField* fInstruments;
	// Held by value, so it is destroyed after the destructor's body has run and the view is
	// already gone.
	BrowserPreview fPlayer;
};
