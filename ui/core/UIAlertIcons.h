// The four built-in alert icons, 32 x 32 pixels of 0xAARRGGBB (alpha 0 transparent), drawn once
// on first use: a red and a yellow exclamation mark, a blue letter "i" and a light bulb.
#pragma once

#include "framework/PTypes.h"

constexpr int32 kAlertIconSize = 32;

// Alert flags that choose the icon; the first set bit in this order wins.
constexpr uint32 kAlertSameSizeButtons = 0x1;
constexpr uint32 kAlertIconStop = 0x2;
constexpr uint32 kAlertIconWarning = 0x4;
constexpr uint32 kAlertIconInfo = 0x8;
constexpr uint32 kAlertIconIdea = 0x10;
constexpr uint32 kAlertMayClose = 0x20;

// The icon the flags show, or null for none. The pixels live for the whole process.
const uint32* AlertIconPixels(uint32 flags);

// The size every button gets with kAlertSameSizeButtons: the widest preferred width (80 when
// that is below 100) and the highest preferred height.
void AlertButtonSize(float widestWidth, float highestHeight, float* width, float* height);
