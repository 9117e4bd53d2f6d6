// The manual rhythm editor: what the rhythm generator panel shows in place of rows for the
// "Manual Editing" pseudo-generator. A "Snap&Grid: " line with its snap selector, a single-row
// piano roll in which the user sets the rhythm, and a "Preview Rhythm" button that plays it once.
#pragma once

#include <memory>

#include "app/phraseeditor/PhraseEditorElement.h"
#include "framework/PMessage.h"

class PlacedPhrase;
class RTSongRenderer;
class UIMenuSelector;

constexpr uint32 kRhythmChangedWhat = FourCC('G', 'M', 'a', '!');
constexpr uint32 kPreviewRhythmWhat = FourCC('p', 'r', 'R', 'h');

// The rhythm editor's piano roll. It owns the copy of the placed phrase it edits and the song
// player of its last preview, which stops and goes with it. Registered as a live panel control
// (kPanelRhythmEditor) for its lifetime, so that a 'prRh' whose "reditor" it was finds it gone.
// Window looper thread, like every element of the page.
class UIRhythmEditor : public PhraseEditorElement {
public:
	static constexpr int32 kRhythmKey = 64;

	// The element takes the placed phrase over.
	explicit UIRhythmEditor(PlacedPhrase* placement);
	~UIRhythmEditor() override;

	// Plays the edited rhythm once on the rhythm preview instrument (the editor services' third
	// preview instrument) at the tempo given, replacing a preview still playing; false when no
	// audio engine exists.
	bool PlayPreview(float tempo);
	// Stops the preview now (every note of its instruments off) and frees its player.
	void StopPreview();
	RTSongRenderer* PreviewPlayer() const { return fPlayer.get(); }
	// The registration that messages naming the editor carry as "reditorserial".
	int32 Serial() const { return fSerial; }

private:
	int32 fSerial;
	std::unique_ptr<PlacedPhrase> fPlacement;
	std::unique_ptr<RTSongRenderer> fPlayer;
};

// Appends the snap line, the rhythm editor and the preview button to parent. The editor edits a
// copy of the placement reduced to its rhythm and resolved against a chord of its own (every
// event at key 64) and stores each edited rhythm into the placement's rhythm generator, then
// posts 'GMa!' ("phrase") with the callback and cookie when given. The snap follows the setting
// "rgrid" (0 to 3: 256 >> n ticks).
void BuildManualRhythmEditor(UIElement* parent, PlacedPhrase* placement, PMessageCallback callback,
	void* cookie);

// The snap selector's change callback: stores its value n in "rgrid" and gives the rhythm editor
// in its user data snap and grid steps of 256 >> n ticks.
void SelectRhythmEditorSnap(UIMenuSelector* selector, int32 index);

// What the phrase inspector does with 'prRh': plays the rhythm of the "reditor" once at the
// tempo of the open composition's root unit. False, with nothing done, when the message names
// no live rhythm editor (its "reditorserial" too).
bool PlayRhythmPreview(const PMessage* message);
