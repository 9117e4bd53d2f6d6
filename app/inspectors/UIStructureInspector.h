// The inspector "Structure": the song structure as a list of the composition, its verses and
// their lines, with the position and length formats of the rows, the row buttons that add a verse
// or line before or after one and delete one, the song editor's active view on a double-click and
// the master track inspector on a selection; and the records dropped on a row: a scale, a chord
// progression, a phrase.
#pragma once

#include "app/panels/UIInspector.h"

class Composition;
class PMenuItem;
class StructureUnit;
class UIList;
class UIListItem;
class UIMenuField;

// The buttons of a row's popup bar, to the structure inspector's OnRowCommand (the row is the
// message's callback cookie): a verse or line added before or after the row's, the row's deleted.
constexpr uint32 kAddStructureUnitBefore = FourCC('A', 'd', 'd', 'B');
constexpr uint32 kAddStructureUnitAfter = FourCC('A', 'd', 'd', 'A');
constexpr uint32 kDeleteStructureUnit = FourCC('D', 'e', 'l', 'e');

// The context is "Structure". Window looper thread; events arrive inside their publication.
class UIStructureInspector : public UIInspector {
public:
	explicit UIStructureInspector(Context* parent);
	~UIStructureInspector() override;

	bool MessageReceived(PMessage* message) override;

	// Rebuilds the rows for the composition's structure (the open one; the pointer is compared
	// with it) and shows that composition from now on.
	void FillStructureList(Composition* composition);

	UIList* List() const { return fList; }
	int32 PositionFormat() const { return fPositionFormat; }
	int32 LengthFormat() const { return fLengthFormat; }
	UIElement* HeaderSpacer() const { return fHeaderSpacer; }

	static void OnStartFormatChosen(UIMenuField* field, PMenuItem* item);
	static void OnLengthFormatChosen(UIMenuField* field, PMenuItem* item);
	static void OnListEvent(UIList* list, int32 code, int32 index);
	static void* ShowRowPopup(UIList* list, UIListItem* row);
	static void HideRowPopup(UIList* list, void* bar);
	static bool OnRowCommand(void* row, PMessage* message);

private:
	UIElement* _BuildStructurePage();
	void _AddUnitRows(StructureUnit* unit, UIListItem* parentRow);
	bool _DropTarget(const PMessage* message, StructureUnit** unit);
	bool _RowCommand(UIListItem* row, uint32 what);

	UIList* fList;
	UIElement* fHeaderSpacer;
	Composition* fShown;
	int32 fPositionFormat;
	int32 fLengthFormat;
	UIListItem* fReselectRow;
	const StructureUnit* fReselectUnit;
};
