// The variation browser panel "Variations": the variation database's view with a row of
// controls under each variation, one per shown parameter. A click on a variation attaches a copy
// of it to every selected placed phrase (a click that deselects it takes it off again); a button
// clears every variation from the selected phrases; rows leave as 'DRmo' drags.
#pragma once

#include "app/edits/SongEvents.h"

#include "UIDBLayer.h"

class UIListItem;
struct DBRecord;

constexpr uint32 kVariationSelect = FourCC('M', 'o', 'd', 'S');
constexpr uint32 kVariationEdit = FourCC('M', 'o', 'd', 'E');
constexpr uint32 kVariationAdd = FourCC('M', 'o', 'd', 'A');
constexpr uint32 kVariationsClear = FourCC('C', 'l', 'V', 'a');
// The parameter controls' messages ("mod", "cont"; "val" for choices, "value" from sliders).
constexpr uint32 kVariationSlider = FourCC('M', 'O', '!', '!');
constexpr uint32 kVariationCheckBox = FourCC('M', 'O', 'C', '!');
constexpr uint32 kVariationChoice = FourCC('M', 'O', 'M', '!');
constexpr uint32 kVariationThreeValues = FourCC('M', 'O', '3', '!');
constexpr uint32 kVariationTwoValues = FourCC('M', 'O', '2', '!');
constexpr uint32 kVariationChoices = FourCC('M', 'O', 'M', 'M');

class UIVariationDBLayer : public UIDBLayer {
public:
	UIVariationDBLayer(Context* parent, const char* name);
	~UIVariationDBLayer() override;

	bool MessageReceived(PMessage* message) override;

	// The view's row hook: the parameter controls of the record's variation, under its row.
	static void BuildVariationParameterRow(UIListItem* row, DBRecord* record);

private:
	void _Clicked(const PMessage* message);
	void _Clear();
	void _SetParameter(const PMessage* message);
};
