// The lists of processors that the track and phrase inspectors show: one name row per controller
// lane or variation and, under it, a panel with one control row per parameter, where the user
// switches a parameter between one value and an envelope, shows or hides its envelope lane and
// sets the value. Every call rebuilds the list from scratch.
#pragma once

#include "framework/PTypes.h"
#include "ui/core/UIBackground.h"

class MIDIController;
class Modificator;
class PList;
class Track;
class UIList;
class UISliderControl;

// The panel under a name row ("root", a column of control rows between gaps). The sliders it
// holds are live panel controls (kPanelSlider) while it lives, so that a toggle's message that
// names one finds it gone after a rebuild.
class UIParameterPanel : public UIBackground {
public:
	UIParameterPanel(float height, uint32 colour);
	~UIParameterPanel() override;

	// The slider becomes a live panel control until the panel goes.
	void AddLiveSlider(UISliderControl* slider);

private:
	PList* fSliders;
};

// Window looper thread with the looper lock held, during the inspector's page refresh; the
// lists' rows post to the list's target (the inspector). Each call first takes the earlier rows
// down (RetireElement: a row whose slider is being dragged lives on until the drag ends).
// The track's controller lanes, each a name row (the lane's label) over its panel; codes 'mc!!',
// 'mcte', 'mcS!' with "track" and "midictrl". A track without variations first gets its "Expression"
// ("Audio Gain" for an audio track).
void FillMidiControllerList(UIList* list, Track* track);
// The track's variations with the owner field "track"; the editor's remembered track variation is
// selected and scrolled to. The same first variation as above.
void FillTrackVariationList(UIList* list, Track* track);
// The variations (Modificator pointers in processing order) of any owner, whose name and pointer
// every message carries; codes 'pc!!', 'pcte', 'pcS!', 'pctc', 'pctm' with "ctrl" (the
// variation's index) and "cont" (the parameter's). The variation at selectedIndex is selected and
// scrolled to (-1: none). Consecutive variations of one name share a name row.
void FillVariationList(UIList* list, const PList* variations, int32 selectedIndex,
	const char* ownerField, void* owner);
