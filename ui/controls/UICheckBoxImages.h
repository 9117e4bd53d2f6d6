// The two tick pictures of check boxes, made once from a coverage table built into the program.
#pragma once

class PBitmap;

// Shared by every check box, never freed: a light tick for dark boxes and a dark one for light.
// The first call makes both; later calls return the same two.
const PBitmap* LightTickImage();
const PBitmap* DarkTickImage();
