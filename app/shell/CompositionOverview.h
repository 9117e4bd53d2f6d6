// The "Composition" page until the song editor fills it: the open composition at a glance (its
// title, tempo, metre and key, the chords of its fragments, its tracks and their instruments)
// with its title and composer editable in place; a fragment's chord opens the chord palette.
#pragma once

#include "framework/PTypes.h"

class Composition;
class SongEditorRoot;
class UIElement;
class UIString;
class UITextControl;

// What the fields post to the editor window when Enter is pressed ("enterpressed" true,
// "element" the field); the same codes the composition's inspectors use.
constexpr uint32 kRenameComposition = FourCC('S', 'S', 'n', 'a');
constexpr uint32 kSetComposer = FourCC('S', 'o', 'C', 'o');

// Owned by the editor window; its elements belong to the window's tree. Built and refreshed on
// the window's looper thread or the application looper during start-up.
class CompositionOverview {
public:
	CompositionOverview();

	// The page's element tree, named "Composition".
	UIElement* Build(const char* pageName);
	// Only the command row, the title and composer fields and the fragments' chords, for the top
	// of the page, which gives the command row its width.
	UIElement* BuildStrip(SongEditorRoot* page);
	// Shows the composition (the caller holds the song lock and the window's hierarchy lock).
	void Refresh(Composition* composition);

	UITextControl* TitleField() const { return fTitleField; }
	UITextControl* ComposerField() const { return fComposerField; }
	const char* Heading() const;

private:
	// The heading, the details and the tracks of the whole page.
	void _RefreshDetails(Composition* composition);

	UIElement* fPage;
	UIString* fHeading;
	UIString* fDetails;
	UIElement* fChords;
	UIElement* fTracks;
	UITextControl* fTitleField;
	UITextControl* fComposerField;
};
