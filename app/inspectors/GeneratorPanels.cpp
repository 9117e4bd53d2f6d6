// The two generator panel builders: rows in parameter order, the generator panel's indented
// sliders and the rhythm panel's slider pairs.
#include "GeneratorPanels.h"

#include <cstdio>
#include <cstring>

#include "app/controls/UISlider3Control.h"
#include "app/controls/UISliderControl.h"
#include "generators/PseudoGenerators.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"

#include "ParameterRows.h"
#include "RhythmEditorPanel.h"

namespace {

// A generator's parameters become rows of controls appended to a parent element. Both public
// builders check their input, pick a Modificator and hand it to BuildRows, which walks the
// parameters in order and refills one message for each row. Sliders pass through MakePanelSlider
// and PlaceSlider, where the two panel kinds differ; the other kinds come from MakeRow. PanelBuild
// carries a half-filled slider row from one parameter to the next.
constexpr float kIndentWidth = 60;

enum PanelKind {
	kGeneratorPanel,
	kRhythmPanel,
};

struct PanelBuild {
	PanelKind kind;
	UIElement* parent;
	// The rhythm panel's row of compact sliders while a pair is open.
	UIElement* openPair = nullptr;
};

UIElement* NewRow()
{
	return new UIElement(UI_LAYOUT_ROW, nullptr, UI_SIZE_PROPORTIONAL, 0);
}

UISliderControl* MakePanelSlider(const PanelBuild& build, const Modificator* modificator,
	int32 parameter, const PMessage* message)
{
	const ModificatorParam& definition = modificator->ParamDefinition(parameter);
	if (build.kind == kGeneratorPanel) {
		// The indented slider gives up the width its spacer takes: 60 + 206 = 266, so its right
		// edge lines up with that of the unindented sliders.
		const bool indented = (modificator->fParams[parameter].fFlags & kParamNarrowSlider) != 0;
		return MakeSliderRow(definition, ParameterPointValue(modificator, parameter, 0),
			definition.fLabel, PRect(0, 100, indented ? 206 : 266, 340), message);
	}
	// snprintf stops at the buffer's end, so an overlong label is cut short and still terminated.
	char text[kParamLabelSize + 2];
	snprintf(text, sizeof(text), "%s:", definition.fLabel);
	return MakeSliderRow(definition, ParameterPointValue(modificator, parameter, 0), text,
		PRect(10, 100, 276, 340), message);
}

void PlaceSlider(PanelBuild* build, UISliderControl* slider, uint32 flags)
{
	if (build->kind == kGeneratorPanel) {
		if ((flags & kParamNarrowSlider) == 0) {
			build->parent->AddChild(slider, -1, true);
			return;
		}
		// Only the spacer's width between: the slider sits 60 pixels right of those above it.
		UIElement* row = NewRow();
		row->SetSpacing(0);
		row->AddChild(new UIElement(PRect(0, 0, 1, 1), nullptr, 0, kIndentWidth, kIndentWidth, 1, 1,
			UI_SIZE_PROPORTIONAL, 0));
		row->AddChild(slider);
		build->parent->AddChild(row, -1, true);
		return;
	}
	// An open flag met while a row is already open starts nothing new; the slider just joins the
	// open row. A close flag with no row open has no effect, because the slider is added on its
	// own and the function returns first.
	if (build->openPair == nullptr && (flags & kParamOpenRow) != 0)
		build->openPair = NewRow();
	if (build->openPair == nullptr) {
		build->parent->AddChild(slider, -1, true);
		return;
	}
	slider->SetSizing(80, 130, 20, -1, UI_SIZE_FIXED, 0);
	build->openPair->AddChild(slider);
	// The row reaches the parent only here, so a check box or menu met between the two sliders
	// would land above the pair. A slider with both flags makes a row of one.
	if ((flags & kParamCloseRow) != 0) {
		build->parent->AddChild(build->openPair, -1, true);
		build->openPair = nullptr;
	}
}

// The row of every kind but the slider, which the panel places itself.
UIElement* MakeRow(Modificator* modificator, int32 parameter, PMessage* message)
{
	switch (modificator->ParamDefinition(parameter).fKind) {
		case kParamKindCheckBox:
			return MakeCheckBoxRow(modificator, parameter, 0.0f, PRect(0, 0, -1, -1), message);
		case kParamKindMenu:
			return MakeChoiceRow(modificator, parameter, false, message);
		case kParamKindBitMenu:
			return MakeChoiceRow(modificator, parameter, true, message);
		case kParamKindThreeValues:
			return MakeSplitRow(modificator, parameter, message);
		case kParamKindTwoValues:
			return MakeTwoTextSliderRow(modificator, parameter, message);
		default:
			return nullptr;
	}
}

void BuildRows(PanelKind kind, UIElement* parent, PlacedPhrase* placement, Modificator* modificator,
	PMessageCallback callback, void* cookie)
{
	// The code table is what later tells the message handler whether a row edits the generator or
	// the rhythm generator, since the message fields are the same for both.
	const ParameterRowCodes& codes = kind == kGeneratorPanel ? kGeneratorRowCodes : kRhythmRowCodes;
	PanelBuild build{kind, parent};
	PMessage message((uint32)0);
	message.SetCallback(callback, cookie);
	for (int32 i = 0; i < modificator->fCount && i < kModificatorMaxParams; i++) {
		const uint32 flags = modificator->fParams[i].fFlags;
		const uint32 code = ParameterRowCode(codes, modificator->ParamDefinition(i).fKind);
		// Skipping a parameter does not renumber the rest: if parameter 0 is hidden, the first row
		// still carries "cont" 1, which the handler uses directly as the parameter index.
		if ((flags & kParamHidden) != 0 || code == 0)
			continue;
		// The message is reused, so the last parameter's "phrase" and "cont" are cleared before
		// new ones are added; otherwise a row could carry a stale index.
		message.MakeEmpty();
		message.what = code;
		message.AddPointer("phrase", placement);
		message.AddInt32("cont", i);
		if (modificator->ParamDefinition(i).fKind == kParamKindSlider)
			PlaceSlider(&build, MakePanelSlider(build, modificator, i, &message), flags);
		else if (UIElement* row = MakeRow(modificator, i, &message))
			parent->AddChild(row, -1, true);
	}
	// Every built-in definition closes the pairs it opens; one left open is shown as it is.
	if (build.openPair != nullptr)
		parent->AddChild(build.openPair, -1, true);
}

}  // namespace

void BuildGeneratorParameterPanel(UIElement* parent, PlacedPhrase* placement,
	PMessageCallback callback, void* cookie)
{
	if (parent == nullptr || placement == nullptr)
		return;
	Modificator* generator = placement->GetPhrase()->GetGenerator();
	if (generator != nullptr)
		BuildRows(kGeneratorPanel, parent, placement, generator, callback, cookie);
}

void BuildRhythmGeneratorParameterPanel(UIElement* parent, PlacedPhrase* placement,
	PMessageCallback callback, void* cookie)
{
	if (parent == nullptr || placement == nullptr)
		return;
	const Phrase* source = placement->GetPhrase();
	Modificator* rhythm = source->GetRhythmGenerator();
	// The flag counts as well as the pointer: a rhythm generator that exists while the phrase's
	// flag is off gets no rows.
	if ((source->Flags() & kPhraseHasRhythmGenerator) == 0 || rhythm == nullptr)
		return;
	// The choice rests on an exact match of the generator's name. This branch returns before
	// BuildRows, so the parameters of that generator get no rows of their own.
	if (strcmp(rhythm->GetName(), kManualEditingGeneratorName) == 0) {
		BuildManualRhythmEditor(parent, placement, callback, cookie);
		return;
	}
	BuildRows(kRhythmPanel, parent, placement, rhythm, callback, cookie);
}
