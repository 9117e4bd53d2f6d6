// The inspector "File Import/Export": the buttons that create, open, save and export the
// composition and import MIDI files, each forwarded to the editor window.
#pragma once

#include "app/panels/UIInspector.h"

class UIButton;

// The Recents buttons of the composition inspector's page and the rows of the recent files'
// panels they show, posted to the composition inspector: the panel of the recent compositions or
// of the recent MIDI files shown, and a row's file opened as a composition or in the MIDI
// import. The page's other buttons post EditorCodes.h's composition file commands.
constexpr uint32 kShowRecentCompositions = FourCC('O', 'p', 'n', 'R');
constexpr uint32 kShowRecentMidiFiles = FourCC('O', 'p', 'M', 'R');
constexpr uint32 kOpenRecentComposition = FourCC('O', 'p', 'R', 'e');  // string "path"
constexpr uint32 kOpenRecentMidiFile = FourCC('O', 'M', 'R', 'e');     // string "path"

// The context is "Composition". Window looper thread.
class UICompositionInspector : public UIInspector {
public:
	explicit UICompositionInspector(Context* parent);
	~UICompositionInspector() override;

	bool MessageReceived(PMessage* message) override;

	UIButton* CompositionRecentsButton() const { return fCompositionRecents; }
	UIButton* MidiRecentsButton() const { return fMidiRecents; }

private:
	UIElement* _BuildFilePage();

	UIButton* fCompositionRecents;
	UIButton* fMidiRecents;
};

// The inspectors of the editor window, made as children of the root context in the order
// Composition, MasterTrack, Structure, Track, Phrase; deleted in the reverse order. Delete them
// before their window goes.
class InspectorSet {
public:
	explicit InspectorSet(Context* root);
	~InspectorSet();

	InspectorSet(const InspectorSet&) = delete;
	InspectorSet& operator=(const InspectorSet&) = delete;

	UIInspector* Composition() const { return fInspectors[0]; }
	UIInspector* MasterTrack() const { return fInspectors[1]; }
	UIInspector* Structure() const { return fInspectors[2]; }
	UIInspector* Track() const { return fInspectors[3]; }
	UIInspector* Phrase() const { return fInspectors[4]; }

private:
	UIInspector* fInspectors[5];
};
