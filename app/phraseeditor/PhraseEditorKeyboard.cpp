// The keyboard strip at the left of the note rows, and the text objects that the note texts and
// the key names share by row height.
#include <algorithm>
#include <cmath>

#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "music/NoteNames.h"

#include "PhraseEditorElement.h"

namespace {

struct KeyColours {
	uint32 body;
	uint32 outside;  // a key outside the notes 0 to 127
	uint32 bottom;
	uint32 name;
};

constexpr KeyColours kWhiteKey = {0xFFFFFFFF, 0xFFFFAAAA, 0xFFBBBBBB, 0xFF000000};
constexpr KeyColours kBlackKey = {0xFF111111, 0xFF884444, 0xFF999999, 0xFFFFFFFF};
constexpr float kKeyWidthPerRowPixel = 6.0f;

struct TierFont {
	const char* name;
	int32 flags;
	float size;
};

// By tier: rows above 10 pixels, above 6, above 4.
constexpr TierFont kNoteTextFonts[3] = {
	{"systemnonaa", kFontGreyscale, 9.0f},
	{"systemnonaa", kFontGreyscale, 7.0f},
	{"systemnonaa", kFontGreyscale, 6.0f},
};
constexpr TierFont kKeyNameFonts[3] = {
	{"system", 0, 8.0f},
	{"systemnonaa", kFontGreyscale, 6.0f},
	{"systemnonaa", kFontGreyscale, 5.0f},
};
constexpr TierFont kNameLabelFont = {"systemnonaa", kFontGreyscale, 8.0f};

PText2* MakeText(const TierFont& font, const char* text)
{
	PFont* made = PFontManager::Get()->GetFont(font.name, font.flags, font.size, 0);
	if (made == nullptr)
		return nullptr;
	PText2* object = new PText2(text, made, 0xFF000000);
	made->Release();
	return object;
}

int32 PitchClassOfNote(int32 note)
{
	return ((note + 120) % 12 + 12) % 12;
}

}  // namespace

PhraseEditorElement::TextTier PhraseEditorElement::_TierFor(float rowHeight)
{
	if (rowHeight > 10)
		return kTierLarge;
	if (rowHeight > 6)
		return kTierMedium;
	if (rowHeight > 4)
		return kTierSmall;
	return kTierNone;
}

PText2* PhraseEditorElement::_TierText(TextTier tier, bool forKeyboard)
{
	if (tier == kTierNone)
		return nullptr;
	// Whichever drawing needs a tier first makes its object with its own font; the other then
	// uses the same object.
	if (fTierTexts[tier] == nullptr)
		fTierTexts[tier].reset(MakeText((forKeyboard ? kKeyNameFonts : kNoteTextFonts)[tier], "C"));
	return fTierTexts[tier].get();
}

PText2* PhraseEditorElement::_NameLabel()
{
	if (fNameText == nullptr)
		fNameText.reset(MakeText(kNameLabelFont, ""));
	return fNameText.get();
}

void PhraseEditorElement::DrawKeyboardAndNames(PBitmap* target, float x, float top,
	float maximumWidth)
{
	if (fRowHeight <= 2.0f) {
		fKeyboardDrawnWidth = 0;
		return;
	}
	const float width = std::min(fRowHeight * kKeyWidthPerRowPixel, maximumWidth);
	fKeyboardDrawnWidth = width;
	const float right = x + fInset;
	const float left = right - width;
	const TextTier tier = _TierFor(fRowHeight);
	// The partly visible row below the bottom row is drawn too.
	float y = top + Frame().Height() - fInset - fRowHeight - (float)fYOffset + fRowHeight;
	for (int32 note = fBottomNote - 1; y + fRowHeight >= top; note++, y -= fRowHeight) {
		const int32 pitchClass = PitchClassOfNote(note);
		const KeyColours& key = IsBlackKey(pitchClass) ? kBlackKey : kWhiteKey;
		const bool sounds = note >= 0 && note <= 127;
		FillRect(target, PRect(left, y, right, y + fRowHeight - 1), 0,
			sounds ? key.body : key.outside);
		FillRect(target, PRect(left, y + fRowHeight - 1, right, y + fRowHeight), 0, key.bottom);
		if ((fShowAllKeyboardNotes == 0 && pitchClass != 0) || tier == kTierNone)
			continue;
		PText2* text = _TierText(tier, true);
		if (text == nullptr)
			continue;
		char name[kNoteNameSize];
		text->SetText(FormatNoteNameWithOctave(note, name));
		text->SetColor(key.name);
		int32 textWidth = 0, textHeight = 0;
		text->GetPreferredSize(&textWidth, &textHeight);
		text->Draw(target,
			PPoint(right - textWidth - 1,
				y + std::floor((fRowHeight - 1 - textHeight) * 0.5f + 0.5f)),
			1);
	}
}
