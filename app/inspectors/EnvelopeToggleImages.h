// The 16 x 16 pictures of the list rows' two toggles: the envelope/value switch (a slider above
// a three-point envelope, the part in force drawn dark) and the show/hide switch (the envelope
// drawn light, or dark while shown).
#pragma once

class PBitmap;

enum EnvelopeToggleImage {
	kValueInForceImage,     // slider dark, envelope light
	kEnvelopeInForceImage,  // slider light, envelope dark
	kEnvelopeHiddenImage,   // envelope light
	kEnvelopeShownImage,    // envelope dark
};

// Made on the first call, any thread, and kept for the process's lifetime.
const PBitmap* EnvelopeToggleBitmap(EnvelopeToggleImage image);
