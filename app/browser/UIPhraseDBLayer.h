// The phrase browser panel "Phrases": the phrase database's view, from which phrases are dragged
// into the composition ('DRph'), previewed with a chosen instrument at the chord and scale of the
// timeline position, opened in the phrase editor and removed; a toggle couples the library's
// selection with the composition's.
#pragma once

#include "app/edits/SongEvents.h"

#include "BrowserPreview.h"
#include "UIDBLayer.h"

class Phrase;
class PMenuItem;
class UIMenuField;

constexpr uint32 kPhraseSelect = FourCC('P', 'h', '!', '!');
constexpr uint32 kPhraseEdit = FourCC('E', 'd', 't', 'P');
constexpr uint32 kPhraseRemove = FourCC('R', 'm', 'v', 'P');
constexpr uint32 kPhrasePreview = FourCC('P', 'r', 'v', 'P');
constexpr uint32 kPhraseCouple = FourCC('l', 'e', 'f', 't');

// Whether the panel may remove, edit and preview the phrase: a note phrase, or a generator
// preset (its explanation names "Preset"); not a built-in generator.
bool IsEditablePhrase(const Phrase* phrase);

class UIPhraseDBLayer : public UIDBLayer {
public:
	UIPhraseDBLayer(Context* parent, const char* name);
	~UIPhraseDBLayer() override;

	bool MessageReceived(PMessage* message) override;
	static void OnPreviewInstrumentChosen(UIMenuField* field, PMenuItem* item);

	int32 PreviewChoice() const { return fChoice; }
	UIButton* PreviewButton() const { return fPreview; }
	const BrowserPreview& PreviewPlayer() const { return fPlayer; }
	UIButton* EditButton() const { return fEdit; }
	UIButton* RemoveButton() const { return fRemove; }
	UIButton* CouplingToggle() const { return fCouple; }
	UIMenuField* InstrumentField() const { return fInstruments; }

private:
	void _SelectionChanged(const PMessage* message);
	void _FollowComposition();
	void _Edit();
	void _Remove();
	bool _Preview();
	void _EnableButtons(bool enabled);

	int32 fChoice;
	UIButton* fPreview;
	UIButton* fEdit;
	UIButton* fRemove;
	UIButton* fCouple;
	UIMenuField* fInstruments;
	BrowserPreview fPlayer;
};
