// What the rows of the controller lane and variation lists change in the song: a new value, the
// switch between one value and an envelope, the envelope lane shown or hidden; each in one edit
// that records the owner's version text or marks the song changed.
#pragma once

#include <functional>

#include "framework/PTypes.h"

class Modificator;
class PlacedPhrase;
class Track;

// The rows' message codes. A variation's parameter: its value ("value"), the switch between one
// value and an envelope ("state"), its envelope lane shown or hidden ("state"), a check box's
// and a menu's choice. A controller lane: its value, the switch and its envelope lane shown.
constexpr uint32 kVariationRowValue = FourCC('p', 'c', '!', '!');
constexpr uint32 kVariationRowEnvelopeMode = FourCC('p', 'c', 't', 'e');
constexpr uint32 kVariationRowEnvelopeShown = FourCC('p', 'c', 'S', '!');
constexpr uint32 kVariationRowCheckBox = FourCC('p', 'c', 't', 'c');
constexpr uint32 kVariationRowChoice = FourCC('p', 'c', 't', 'm');
constexpr uint32 kLaneRowValue = FourCC('m', 'c', '!', '!');
constexpr uint32 kLaneRowEnvelopeMode = FourCC('m', 'c', 't', 'e');
constexpr uint32 kLaneRowEnvelopeShown = FourCC('m', 'c', 'S', '!');

// One row's message, by value: the code and the fields the change reads.
struct ListRowChange {
	uint32 what = 0;
	// "cont": the variation's parameter (not read for a controller lane).
	int32 parameter = -1;
	// "state": the toggle's new state; the check box's on or off.
	int32 state = 0;
	// "value": the slider's value.
	float value = 0;
	// "val": the chosen menu item's value ('pctm').
	float choice = 0;
	// "event" is not 0: the slider's change is one the history keeps.
	bool event = false;
};

// What the list's view does after the change: the events it publishes so that its pages are
// built again. known is false for a code that is none of the owner's.
struct ListRowEffects {
	bool known = true;
	// "SongStructureChanged" to every subscriber, the view among them.
	bool structureChangedToAll = false;
	// "SongStructureChanged" to the other subscribers.
	bool structureChangedToOthers = false;
	// "TrackContentsChanged".
	bool trackContentsChanged = false;
};

// The view's own steps, run under the edit's lock as the change is made, so that they see the
// model as the change leaves it: the mode switch's row shows the mode (envelope on or off) and
// the first point's value; a value that renders the track again repaints the variation's
// function displays. Either may be empty.
struct ListRowSteps {
	std::function<void(bool envelope, float value)> showMode;
	std::function<void(Modificator* variation)> redrawDisplays;
};

// Window looper thread. A lane, variation or parameter that no longer exists changes nothing.

// A row of the controller lane list changed the lane at laneIndex of the track (a pointer only
// compared with the open composition's tracks; another changes nothing): its value, its envelope
// switch or its lane's showing. A new value is heard at once on the track's instrument; showing
// or hiding the lane stores no version, it only marks the song changed.
ListRowEffects ChangeControllerLane(const Track* track, int32 laneIndex,
	const ListRowChange& change, const ListRowSteps& steps);
// The same for a row of the track's variation list (the variation at variationIndex, the track
// compared as above), with the track's version texts.
ListRowEffects ChangeTrackVariation(const Track* track, int32 variationIndex,
	const ListRowChange& change, const ListRowSteps& steps);
// The same codes for a variation of the placement, with the phrase's texts. The caller holds
// the song lock and has found the placement in the song (or owns it); its edit, when it has one
// open, takes this one's version.
ListRowEffects ChangePhraseVariation(PlacedPhrase* placement, int32 variationIndex,
	const ListRowChange& change, const ListRowSteps& steps);

// The value of envelope point index of the parameter (0.0 when it has no such point).
float ParameterPointValue(const Modificator* modificator, int32 parameter, int32 index);
// Sets the value of envelope point index in place; the other points stay. An envelope that ends
// just before the index gets the point, at tick index (a constant's point 0 at tick 0, a three-way
// split's points at ticks 0, 1 and 2); a point further away is not made.
void SetParameterPointValue(Modificator* modificator, int32 parameter, int32 index, float value);
