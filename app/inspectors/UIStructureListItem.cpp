// The structure list's row: its texts, drawing and size.
#include "UIStructureListItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/CompositionServices.h"
#include "composition/StructureUnit.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "framework/PTime.h"
#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PFontManager.h"
#include "graphics/PText2.h"
#include "ui/containers/UIList.h"
#include "ui/core/UIWindow.h"

#include "StructureTimeText.h"

// Draws and sizes one row of the structure list from a unit it does not own. The constructor makes
// the texts from the unit's own values, CalcPreferredSize turns their sizes into a row height and
// two vertical offsets, and Draw rewrites the texts and paints them at those offsets. Draw reads
// the song under SongRead and first looks the unit up in the open song's tree, because a row can
// outlast its unit. The display modes come from the state of the list's target context, under the
// two names defined here.
const char* const kPositionModeState = "show_timecode";
const char* const kLengthModeState = "show_length";

namespace {

constexpr uint32 kItemFlags = 0x000C0040;
// Marks a tempo or beats per bar that follows the host. -2 is exact both as a float and as an
// int32, so the equality tests below are reliable.
constexpr float kHostValue = -2.0f;
constexpr int32 kTextSize = 512;
// Stands in the position text until the first drawing writes the real start.
const char* const kUnsetPosition = "00:00:00:00";

// Adds text to the row's annotation, after a comma when it already holds something.
void Append(char* out, size_t size, const char* text)
{
	if (out[0] != '\0')
		StrAppend(out, ", ", size);
	StrAppend(out, text, size);
}

// "120 BPM", "97.50 BPM"; inside "Host Tempo(...)" for a unit that follows its host.
void FormatTempo(char* out, size_t size, bool host, float tempo)
{
	char value[32];
	// Tests the stored value, not the rounded one: 120 gives "120 BPM", but 119.999 is not whole
	// and prints as "120.00 BPM".
	if (tempo == std::floor(tempo))
		snprintf(value, sizeof(value), "%.0f BPM", tempo);
	else
		snprintf(value, sizeof(value), "%.2f BPM", tempo);
	snprintf(out, size, host ? "Host Tempo(%s)" : "%s", value);
}

// The composition, where the unit still belongs to its structure tree.
Composition* CompositionHolding(Composition* composition, const StructureUnit* unit)
{
	StructureUnit* root = composition != nullptr ? composition->RootUnit() : nullptr;
	if (root == nullptr || (root != unit && root->FindDescendant(unit) == nullptr))
		return nullptr;
	return composition;
}

}  // namespace

// Needs a size of at least 1, as the terminator is written before anything else; a null unit
// therefore gives an empty string. A tempo of 120 and 4 beats per bar give "120 BPM, 4/X". A tempo
// of -2 adds nothing without hosts, and with them "Host Tempo(120 BPM)" if 120 is inherited.
void BuildUnitAnnotation(StructureUnit* unit, bool withHosts, char* out, size_t size)
{
	out[0] = '\0';
	if (unit == nullptr)
		return;
	if (unit->fScale.IsValid())
		Append(out, size, unit->fScale.GetFullName());
	char text[64];
	if (unit->fTempo > 0) {
		FormatTempo(text, sizeof(text), false, unit->fTempo);
		Append(out, size, text);
	} else if (withHosts && unit->fTempo == kHostValue) {
		FormatTempo(text, sizeof(text), true, unit->InheritedTempo());
		Append(out, size, text);
	}
	if (unit->fBeatsPerBar > 0) {
		snprintf(text, sizeof(text), "%d/X", (int)unit->fBeatsPerBar);
		Append(out, size, text);
	} else if (withHosts && unit->fBeatsPerBar == (int32)kHostValue) {
		snprintf(text, sizeof(text), "Host Sig(%d/X)", (int)unit->InheritedBeatsPerBar());
		Append(out, size, text);
	}
}

// Reads the unit's name and values, so the unit must be alive and the song locked, as it is in
// FillStructureList.
UIStructureListItem::UIStructureListItem(StructureUnit* unit) :
	UIListItem(nullptr),
	fUnit(unit),
	fTextColour(kColorOnReference),
	fSelectedTextColour(kColorOnReference),
	fSelectionColour(kColorListSelection),
	fNameText(new PText2(unit != nullptr ? unit->Name() : "", nullptr, kColorOnReference)),
	fNameOffset(0),
	fAnnotationText(nullptr),
	fPositionText(new PText2(kUnsetPosition, nullptr, kColorOnReference)),
	fAnnotationOffset(0)
{
	SetFlags(Flags() | kItemFlags);
	char annotation[kTextSize];
	BuildUnitAnnotation(unit, false, annotation, sizeof(annotation));
	// The annotation text exists only if the unit has values of its own, which is how
	// CalcPreferredSize tells a row of one line from a row of two.
	if (annotation[0] != '\0') {
		// The brackets and the space add 3 characters: at most 511 + 3 and the terminator make
		// 515, within the 516 here.
		char wrapped[kTextSize + 4];
		snprintf(wrapped, sizeof(wrapped), " (%s)", annotation);
		fAnnotationText = new PText2("", nullptr, kColorOnReference);
		fAnnotationText->SetText(wrapped);
	}
}

// The three texts belong to the row; fUnit does not and is left alone.
UIStructureListItem::~UIStructureListItem()
{
	delete fNameText;
	delete fAnnotationText;
	delete fPositionText;
}

const char* UIStructureListItem::NameText() const
{
	return fNameText->Text();
}

const char* UIStructureListItem::PositionText() const
{
	return fPositionText->Text();
}

const char* UIStructureListItem::AnnotationText() const
{
	return fAnnotationText != nullptr ? fAnnotationText->Text() : nullptr;
}

void UIStructureListItem::_Modes(int32* position, int32* length) const
{
	*position = kTimeBeats;
	*length = kTimeBeats;
	// Read without storing a default: drawing must not write the inspector's state.
	auto* inspector = dynamic_cast<Context*>(Target());
	if (inspector == nullptr || !inspector->HasState())
		return;
	const PMessage* state = inspector->StateMessage();
	(void)state->FindInt32(kPositionModeState, position);
	(void)state->FindInt32(kLengthModeState, length);
}

void UIStructureListItem::Draw(PBitmap* bitmap)
{
	if (bitmap == nullptr || List() == nullptr)
		return;
	int32 positionMode, lengthMode;
	_Modes(&positionMode, &lengthMode);
	// The beat formats use a narrow column of 36, the time formats one of 70; SpacerFor in the
	// inspector has to keep the same difference.
	const bool beatsColumn = positionMode == kTimeBeats || positionMode == kTimeMeasuresBeats;
	const PRect row = RowRect();
	float margin = 0, levelIndent = 0;
	List()->GetSpacing(&margin, &levelIndent, nullptr);
	// With a margin of 4, 10 per level and level 2, a name in the beat formats starts at 4 + 20 +
	// 36 = 60.
	const float indent = margin + levelIndent * (float)Level() + (beatsColumn ? 36 : 70);

	PRect visible;
	if (!ClipToList(&visible))
		return;
	UIRowDrawBounds scope(bitmap, visible);
	// The unit and its song are read under the song lock, which an undo replacing the song holds.
	// Another thread painting at once only tries it, as the song view does.
	UIWindow* window = Window();
	SongRead read(window == nullptr || !window->IsWindowThread());
	Composition* composition = read.IsLocked() ? CompositionHolding(read.Song(), fUnit) : nullptr;
	// Covers a lock that was not obtained as well as a unit no longer in the song; either way the
	// row stays blank for this drawing.
	if (composition == nullptr)
		return;

	// One buffer serves the annotation, the name and the position in turn, and each is handed to
	// its text object before the next overwrites it.
	char text[kTextSize];
	BuildUnitAnnotation(fUnit, true, text, sizeof(text));
	if (text[0] != '\0') {
		if (fAnnotationText == nullptr)
			fAnnotationText = new PText2("", nullptr, kColorOnReference);
		fAnnotationText->SetText(text);
	}

	const int32 beatsPerBar = composition->RootUnit()->InheritedBeatsPerBar();
	const int32 rate = AudioSampleRate();
	StrCopy(text, fUnit->Name(), sizeof(text));
	// -1 hides the length. Otherwise a name "Verse" with the length text "16" becomes "Verse
	// (16)".
	if (lengthMode >= 0) {
		char length[PTime::kTextSize];
		FormatStructureTime(length, sizeof(length), lengthMode, fUnit->fStart, fUnit->fLength, true,
			composition, beatsPerBar, rate);
		StrAppend(text, " (", sizeof(text));
		StrAppend(text, length, sizeof(text));
		StrAppend(text, ")", sizeof(text));
	}
	fNameText->SetText(text);
	FormatStructureTime(text, sizeof(text), positionMode, fUnit->fStart, fUnit->fLength, false,
		composition, beatsPerBar, rate);
	fPositionText->SetText(text);
	int32 positionWidth = 0, positionHeight = 0;
	fPositionText->GetPreferredSize(&positionWidth, &positionHeight);

	const bool active = Editor() != nullptr && Editor()->ActiveStructureUnit() == fUnit;
	uint32 colour;
	uint32 named;
	if (!IsSelected()) {
		// The text colour is resolved against the pixel beneath the row. If the row begins above
		// the list, the sample moves down into it: row top 90 and list top 100 give 101.
		const float top = std::max(row.top + 1, List()->Frame().top + 1);
		const uint32 under = bitmap->GetPixel(row.left + 1, top);
		colour = window != nullptr ? window->ResolveColor(fTextColour, under) : fTextColour;
		named = active ? kActiveViewColour : colour;
	} else {
		uint32 fill = 0;
		if (fSelectionColour != 0) {
			// The fill is resolved first because the text colour is then chosen against it; a
			// selection colour of 0 paints no fill.
			fill = window != nullptr ? window->ResolveColor(fSelectionColour, 0) : fSelectionColour;
			FillRect(bitmap, row, 0, fill);
		}
		colour = window != nullptr ? window->ResolveColor(fSelectedTextColour, fill)
								   : fSelectedTextColour;
		named = active ? kActiveViewSelectedColour : colour;
	}
	fPositionText->SetColor(colour);
	fNameText->SetColor(named);

	const PPoint at = Frame().LeftTop();
	// Beat positions are right-aligned to end 8 before the column's edge: a text 20 wide starts at
	// 36 - 20 - 8 = 8. Time positions start at 4.
	const float positionX = beatsColumn ? 36.0f - (float)positionWidth - 8.0f : 4.0f;
	fPositionText->Draw(bitmap, at + PPoint(positionX, fNameOffset));
	fNameText->Draw(bitmap, at + PPoint(indent, fNameOffset));
	if (fAnnotationText != nullptr) {
		fAnnotationText->SetColor(named);
		fAnnotationText->Draw(bitmap, at + PPoint(indent, fAnnotationOffset));
	}
	DrawDecorations(bitmap, row);
}

void UIStructureListItem::CalcPreferredSize()
{
	float nameWidth, nameHeight, annotationWidth = 0, annotationHeight = 0;
	RowTextSize(fNameText, &nameWidth, &nameHeight);
	RowTextSize(fAnnotationText, &annotationWidth, &annotationHeight);
	const float nameLine = RowTextLineHeight(fNameText);
	// Inside a list the row takes the full content width, so its text does not decide the width; a
	// row without a list uses the wider of its two texts.
	const float width = List() != nullptr ? List()->GetContentRect(nullptr, nullptr).Width()
										  : std::max(nameWidth, annotationWidth);
	// With a text height and a line height of 16, this gives 16 + 1 + 6 = 23 and a name offset of
	// 1 + 3 = 4. An annotation of the same size is then drawn at 23 + 1 + 3 = 27 and brings the
	// row to 46.
	float height = nameHeight + 1 + std::floor(0.4f * nameLine);
	fNameOffset = 1 + std::floor(0.2f * nameLine);
	if (fAnnotationText != nullptr) {
		const float annotationLine = RowTextLineHeight(fAnnotationText);
		fAnnotationOffset = height + 1 + std::floor(0.2f * annotationLine);
		height += annotationHeight + 1 + std::floor(0.4f * annotationLine);
	}
	SetPreferredSize(width, height);
	const uint32 flags = Flags();
	// The flags decide which limits are fixed; a limit whose bit is clear gets -1. kItemFlags
	// contains 0x40000 and 0x80000, so the constructor itself fixes the minimum width and height.
	SetSizing((flags & 0x40000) != 0 ? width : -1, (flags & 0x100000) != 0 ? width : -1,
		(flags & 0x80000) != 0 ? height : -1, (flags & 0x200000) != 0 ? height : -1, -4, 0);
}
