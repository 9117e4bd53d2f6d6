// What the define functions of generators and variations use to fill a Modificator, and the
// guarded readers through which apply functions turn parameter values into counts and indexes.
#pragma once

#include "framework/PTypes.h"

class Modificator;
struct ModificatorParam;

// Lane height of every defined parameter, in pixels.
constexpr int32 kDefaultLaneHeight = 48;

// One parameter of a definition table.
struct ParamSetup {
	const char* fKey;
	// For the menu kinds the caption, then each item after a '|'.
	const char* fLabel;
	int32 fKind;
	float fMinimum;
	float fMaximum;
	float fDefault;
	const char* fFormat;
	uint32 fFlags;
	uint32 fStyle;
	const char* fDescription = nullptr;
	// Left end, centre and right end of a slider; null for none.
	const char* fCaptions[3] = {nullptr, nullptr, nullptr};
};

// Starts a definition: name, parameter count 0 with no parameter definitions, and the apply
// function. The flag word, colour, description, parameter states and envelopes stay as they are.
void BeginDefinition(Modificator* modificator, const char* name,
	int32 (*apply)(Modificator*, void*, const uint32*, const uint32*));
// Appends a parameter with its one-point envelope (the default) and both random ranges set to
// minimum .. maximum; returns its index, or -1 when the Modificator is full.
int32 DefineParam(Modificator* modificator, const ParamSetup& setup);
// Sets one of the seven captions (0-based).
void SetParamCaption(Modificator* modificator, int32 param, int32 caption, const char* text);

// The number of items after the caption of a menu label ("Snap|1 Beat|Half Beat" has 2).
int32 ParamItemCount(const ModificatorParam& param);
// The value limited to what the definition allows: a menu to its items, a bit menu to its bits,
// a check box to 0 or 1, anything else to minimum .. maximum when that range is not empty. A
// value that is not a number becomes the lowest allowed value.
float ClampParamValue(const ModificatorParam& param, float value);
// The value at the tick, clamped to the definition, truncated toward zero. Use it for every
// choice, switch and count, above all before the value indexes a table.
int32 GetParamInt(const Modificator* modificator, int32 param, int32 tick);
// The value at the tick, clamped to the definition.
float GetClampedParamValue(const Modificator* modificator, int32 param, int32 tick);
