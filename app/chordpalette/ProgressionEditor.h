// The progression editor page: a row of chord boxes filled with chords chosen in the chord
// palette, previewed one by one and as a whole, named, grouped and added to the progression
// database.
#pragma once

#include <memory>
#include <vector>

#include "framework/PContext.h"
#include "music/Chord.h"

class ChordProgression;
class Composition;
class PMessage;
class UIButton;
class UIButtonList2;
class UIElement;
class UITextControl;

// What the context "progressioneditor" gets from the progression browser: show this progression
// ("progression"), or start an empty one.
constexpr uint32 kProgressionEditorShow = FourCC('P', 'R', 'u', 'p');
constexpr uint32 kProgressionEditorReset = FourCC('P', 'R', 'r', 'e');

// The name field's token that names a progression after its chords.
extern const char* const kChordListToken;

// Tells the progression browser to select the record of that name (and group); installed by
// the browser, which lives above this layer. Editor window's looper thread.
typedef void (*ProgressionSelectHook)(const char* name, const char* group);
void SetProgressionSelectHook(ProgressionSelectHook hook);

// The context "progressioneditor". Everything runs on the editor window's looper thread: the
// page's controls post there with HandleMessage as their callback, and the browser calls it
// synchronously from its own handler.
class ProgressionEditorContext : public Context {
public:
	explicit ProgressionEditorContext(Context* parent);
	~ProgressionEditorContext() override;

	// Builds the page once and returns its root "proot"; the composition is not used.
	UIElement* BuildWindow(Composition* composition);

	// The codes of the page's own controls, which post them with HandleMessage as their callback:
	// open the chord palette on the page, add the progression to the browser, preview it, place
	// a chord in the boxes, a chord box pressed and released, apply the changes.
	static constexpr uint32 kOpenPaletteWhat = FourCC('o', 'p', 'P', 'P');
	static constexpr uint32 kAddWhat = FourCC('P', 'R', 'd', 'b');
	static constexpr uint32 kPreviewWhat = FourCC('P', 'r', 'e', 'v');
	static constexpr uint32 kPlaceWhat =
		FourCC('P', 'r', 'v', 'c');  // pointer "chordptr", or a chord
	static constexpr uint32 kBoxPressedWhat = FourCC('P', 'r', 'B', 'c');  // pointer "dataptr"
	static constexpr uint32 kBoxReleasedWhat = FourCC('P', 'r', 'B', 'd');
	static constexpr uint32 kApplyWhat = FourCC('P', 'R', 'a', 'p');

	static bool HandleMessage(void* context, PMessage* message);
	// The chord palette's deliveries (what code kProgressionChordWhat) as the editor window's
	// handler passes them on: a release is ignored, a chord goes into the boxes of the live
	// context "progressioneditor". True when the message was a delivery.
	static bool HandlePaletteDelivery(PMessage* message);
	// Empties the page (null) or loads the progression's name, group and chords.
	void LoadProgression(ChordProgression* progression);
	// A copy of the chord into the pool and into the boxes: at the marked gap, else in place of
	// the selected box, else nowhere.
	void PlaceChord(const Chord& chord);

	// The chord the palette edits for the page.
	const Chord& ScratchChord() const { return fScratch; }
	UIButtonList2* ChordBoxes() const { return fBoxes; }
	UITextControl* NameField() const { return fName; }
	UITextControl* GroupField() const { return fGroup; }
	UIButton* PreviewButton() const { return fPreview; }
	UIButton* ApplyButton() const { return fApply; }
	int32 CountPooledChords() const { return (int32)fPool.size(); }
	ChordProgression* LoadedProgression() const { return fLoaded; }
	// The name the page gives a progression: the boxes' names joined by " - " for the token.
	void ChosenName(char* out, size_t size) const;

private:
	struct PoolEntry;

	void _AddToDatabase(bool select);
	void _Preview();
	void _PopPreviewButton();
	void _Apply();
	bool _Holds(const void* data) const;
	void _FillProgression(ChordProgression* progression) const;
	static void _OnPreviewFinished(void* context);

	ChordProgression* fLoaded;
	std::vector<std::unique_ptr<PoolEntry>> fPool;
	Chord fScratch;
	UIButtonList2* fBoxes;
	UITextControl* fName;
	UITextControl* fGroup;
	UIButton* fPreview;
	UIButton* fApply;
	UIElement* fRoot;
};
