// What the piano-roll tests share: a canvas to draw into, placed phrases built from a list of
// notes, an element placed at a frame, and pinned fonts.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

#include "app/phraseeditor/PhraseEditorElement.h"
#include "graphics/CanvasTestSupport.h"
#include "graphics/PBitmap.h"
#include "graphics/PNativeFont.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

// What no drawing has touched: the canvases start with it.
constexpr uint32 kUntouched = 0xFF123456;

struct NoteSpec {
	int32 start;
	int32 length;
	int16 key;
	uint32 flags = kEventAbsoluteForm;
	int8 levelCode = 0;
	uint8 harmony = 0;
};

// A placement of a phrase of length ticks at position whose rendered and edit copies hold the
// notes with their keys resolved, and whose key range is theirs.
inline std::unique_ptr<PlacedPhrase> MakePlacement(int32 position, int32 length,
	std::initializer_list<NoteSpec> notes, const char* name = "Phrase")
{
	Phrase phrase;
	phrase.SetLength(length);
	phrase.SetName(name);
	auto placement = std::make_unique<PlacedPhrase>(&phrase);
	placement->SetPosition(position);
	// As a render leaves it: the rendered copy as long as the phrase.
	placement->GetRendered()->SetLength(length);
	int16 lowest = kEmptyRangeLowest, highest = kEmptyRangeHighest;
	for (const NoteSpec& given : notes) {
		PhraseEvent event;
		event.fStart = given.start;
		event.fLength = given.length;
		event.fKey = given.key;
		event.fIndex = (int8)given.key;
		event.fFlags = given.flags;
		event.fLevelCode = given.levelCode;
		event.fLevel = 1.0f;
		event.fHarmonyClass = given.harmony;
		placement->GetPhrase()->AddEvent(event);
		placement->GetRendered()->AddEvent(event);
		placement->GetEditCopy()->AddEvent(event);
		lowest = std::min(lowest, given.key);
		highest = std::max(highest, given.key);
	}
	placement->SetKeyRange(lowest, highest);
	return placement;
}

inline void PlaceElement(PhraseEditorElement* element, PRect frame)
{
	element->MoveTo(frame.LeftTop(), false);
	element->ResizeTo(frame.Width(), frame.Height(), false);
}

// A plain element of the given options: one beat per 32 pixels, rows of 10 pixels from note 60
// up, time 0 to 1024, no fitting.
inline std::unique_ptr<PhraseEditorElement> MakeElement(uint32 options, int32 mode,
	PRect frame = PRect(0, 0, 200, 160))
{
	auto element = std::make_unique<PhraseEditorElement>(options, mode);
	PlaceElement(element.get(), frame);
	element->SetTimeRange(0, 1024);
	element->SetNoteRange(75, 60);
	element->SetMaxZoom(40);
	element->SetMinVisibleNotes(1);
	element->SetHeight(frame.Height());
	element->SetZoom(10);
	element->SetBeatWidth(32);
	return element;
}

inline void PinPhraseEditorTestFonts()
{
	PNativeFont::SetFaceFile("Segoe UI", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	PNativeFont::SetFaceFile("Tahoma", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}
