// The face of a button: edge, square or masked round corners and one of seven shadings.
#pragma once

#include "framework/PRect.h"
#include "framework/PTypes.h"

class PBitmap;

// Shading styles of a face (the theme's button shading).
enum {
	kFaceFlat = 0,
	kFaceLightGradient = 1,
	kFaceMediumGradient = 2,
	kFaceStrongGradient = 3,
	kFaceGlossLight = 4,
	kFaceGlossMedium = 5,
	kFaceGlossDark = 6
};

// Paints the face into face (whole pixels). edgeStyle 0 none, 1 one pixel, 2+ two pixels with
// square corners; radius 0 square, 1 softened corner pixels, 2-8 and 16 masked, anything else
// leaves the corner squares alone. faceHSV 0 derives the gloss hue and saturation from
// faceColour; pressed darkens the rounded gloss styles.
void DrawButtonFace(const PBitmap* bitmap, PRect face, uint32 edgeStyle, uint32 edgeColour,
	uint32 radius, uint32 faceColour, uint32 faceHSV, int32 shading, bool pressed);
