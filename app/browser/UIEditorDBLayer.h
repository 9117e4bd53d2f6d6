// The browser panels with an editor below their list that "More..." shows and "Less..." hides
// (scales, chords, instruments): the toggle, the separator, and the editor's elements, which take
// no space while hidden so that the collapsed panel shows only the list, the toggle and a spacer.
#pragma once

#include <vector>

#include "UIDBLayer.h"

struct DBRecord;
class Database;

class UIEditorDBLayer : public UIDBLayer {
public:
	UIButton* MoreButton() const { return fMore; }
	bool IsEditorShown() const { return fShown; }

protected:
	UIEditorDBLayer(Context* parent, const char* name, const char* title);

	// Appends the "More..." toggle and the separator (hidden) to the view's panel.
	void AddMoreButtonAndSeparator();
	// Appends an element of the editor to the view's panel, hidden.
	void AddEditorElement(UIElement* element);
	// "state" 0 hides the editor ("More..."), anything else shows it ("Less..."); the panel is
	// laid out again.
	void ShowEditor(int32 state);
	// A new record of the payload in the database: name, a "group" tag from the text, the first
	// file; the database takes both over and refreshes its views. The panel's view then selects
	// it without telling the panel.
	DBRecord* AddEditorRecord(Database* database, const char* name, void* payload,
		const char* group);

	UIButton* fMore;
	UIElement* fSeparator;

private:
	std::vector<UIElement*> fEditor;
	bool fShown;
};
