// The inspector "File Import/Export": the buttons that create, open, save and export the
// composition and import MIDI files, each forwarded to the editor window.
#pragma once

#include "app/panels/UIInspector.h"

class UIButton;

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
