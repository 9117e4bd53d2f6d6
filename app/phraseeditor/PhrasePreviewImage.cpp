// The phrase preview picture and the Phrase Morpher's mark.
#include "PhrasePreviewImage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/PAntialiasedShapes.h"
#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "music/Chord.h"
#include "music/Scale.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"

#include "PhraseEditorElement.h"

// Builds a drag picture by putting a placed phrase into a temporary piano roll, resolving its
// notes against a fixed chord and scale, and drawing the roll into a newly allocated bitmap. A
// generator phrase that carries the name below is replaced by a small substitute phrase and gets a
// mark drawn over the result. The roll is deleted before the function returns, so only the bitmap
// and its separately allocated pixels go to the caller, who releases both through the delete
// function.
const char* const kPhraseMorpherName = "Phrase Morpher";

namespace {

constexpr int32 kEmptyPhraseLength = 1024;
constexpr int32 kMarkSize = 32;

// What a Phrase Morpher phrase shows: the chord's three lowest tones at the first beat and at
// the last half beat of a bar.
void MakeMorpherSubstitute(Phrase* phrase)
{
	phrase->SetLength(1024);
	// The second chord starts at 896 and lasts 128 ticks, so it ends exactly at the phrase length,
	// 1024.
	for (const int32 start : {0, 896}) {
		for (int8 tone = 0; tone < 3; tone++) {
			PhraseEvent event;
			event.fStart = start;
			event.fLength = 128;
			event.fFlags = kEventChordForm;
			event.fIndex = tone;
			event.fLevelCode = kAccentStrong;
			event.fLevel = 1.0f;
			phrase->AddEvent(event);
		}
	}
}

bool IsPhraseMorpher(const Phrase* phrase)
{
	// The name alone is not enough: an ordinary phrase that happens to be called the same still
	// shows its own notes.
	return (phrase->Flags() & kPhraseGenerator) != 0 && phrase->GetGenerator() != nullptr
		&& strcmp(phrase->Name(), kPhraseMorpherName) == 0;
}

// The generator's mark: a note turning into another, on a round plate.
const PBitmap& MorpherMark()
{
	// Static because the bitmap draws on this memory for as long as it exists; the initializer
	// below runs once, even when several threads ask first.
	static uint32 sPixels[kMarkSize * kMarkSize];
	static const PBitmap sMark = [] {
		PBitmap mark(PRect(0, 0, kMarkSize, kMarkSize), 4, sPixels);
		DrawShadedDot(&mark, 16, 16, 15, 0xE0F4F0E0, false);
		DrawShadedDot(&mark, 10, 20, 6, 0xFF4A78C8, true);
		DrawShadedDot(&mark, 22, 11, 6, 0xFFE08A30, true);
		// The three lines meet at (18, 12): a shaft from (13, 15) and two short strokes that form
		// the arrowhead.
		DrawWideAntialiasedLine(&mark, 13, 15, 18, 12, 0xFF303030, 2);
		DrawWideAntialiasedLine(&mark, 18, 12, 15.5f, 11.5f, 0xFF303030, 2);
		DrawWideAntialiasedLine(&mark, 18, 12, 17.5f, 14.5f, 0xFF303030, 2);
		return mark;
	}();
	return sMark;
}

}  // namespace

PBitmap* CreatePhrasePreviewImage(const Phrase* phrase, int32 width, int32 height)
{
	if (phrase == nullptr || width < 1 || height < 1 || width > kLargestPhrasePreview
		|| height > kLargestPhrasePreview)
		return nullptr;

	auto* element = new PhraseEditorElement(kPEOptionsDragPreview, kPEModeDisplay);
	element->SetName("phrase_preview");
	const bool morpher = IsPhraseMorpher(phrase);
	PlacedPhrase* placement;
	if (morpher) {
		Phrase substitute;
		MakeMorpherSubstitute(&substitute);
		placement = new PlacedPhrase(&substitute);
	} else
		placement = new PlacedPhrase(phrase);
	placement->GetRendered()->CopyFrom(*placement->GetPhrase());

	const int16 major[] = {0, 2, 4, 5, 7, 9, 11};
	Scale scale("C major", 7, major);
	const int16 seventh[] = {0, 4, 7, 10};
	Chord chord;
	chord.Set("C 7", 4, seventh, 0, kChordNoBass, false);

	// Without a length of its own an empty phrase would give the roll an empty time range.
	if (placement->GetPhrase()->Length() == 0)
		placement->SetLength(kEmptyPhraseLength);
	placement->Generate(nullptr, nullptr);
	// Read after SetLength and Generate, so that the resolving and the time range below use the
	// final length.
	const int32 length = placement->GetLength();
	placement->ResolveNotes(0, length, &chord, &scale, false, false, false);

	element->AddPhrase(placement);
	element->SetHeight((float)height);
	element->SetNoteRangeMargin(1);
	const int32 position = placement->GetPosition();
	element->SetTimeRange(position, position + SnapTickUp(length, kTicksPerBeat));
	element->SetWidth((float)width);
	element->SetMinVisibleNotes(12);
	element->SetColoringMode(1);
	element->UpdateNoteRange();

	element->CalcPreferredSize();
	float preferredWidth = 0, preferredHeight = 0;
	element->GetPreferredSize(&preferredWidth, &preferredHeight);
	element->MoveTo(PPoint(0, 0), false);
	element->ResizeTo(preferredWidth, preferredHeight, false);
	element->Draw(nullptr);

	const int32 w = (int32)element->ContentWidth();
	const int32 h = (int32)element->ContentHeight();
	// The drawn size may differ from the requested one, so it is checked again; 4 * 1024 caps each
	// side at 4096 pixels.
	if (w < 1 || h < 1 || w > 4 * kLargestPhrasePreview || h > 4 * kLargestPhrasePreview) {
		delete element;
		return nullptr;
	}
	// Zeroed memory leaves undrawn pixels transparent.
	auto* pixels = static_cast<uint32*>(calloc((size_t)w * (size_t)h, sizeof(uint32)));
	if (pixels == nullptr) {
		delete element;
		return nullptr;
	}
	auto* image = new PBitmap(PRect(0, 0, (float)w, (float)h), 4, pixels);
	element->Draw(image);
	delete element;

	if (morpher) {
		// Centred on whole pixels.
		PRect mark(0, 0, kMarkSize, kMarkSize);
		// With w = 101 the offset is 69 / 2 = 34.5, floored to 34.
		mark.OffsetTo(std::floor((float)(w - kMarkSize) / 2),
			std::floor((float)(h - kMarkSize) / 2));
		DrawBitmap(image, &MorpherMark(), mark, 1);
	}
	return image;
}

void DeletePhrasePreviewImage(PBitmap* image)
{
	if (image == nullptr)
		return;
	// The pixels go first, while the bitmap can still tell where they are.
	free(image->Pixels());
	delete image;
}
