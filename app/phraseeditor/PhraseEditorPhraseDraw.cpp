// One placed phrase in the piano roll: the boxes of its notes and of itself, the colours of its
// notes, the note bodies with their texts and accent marks, the phrase box with its shading,
// magnet icon and name label, the peak overview of audio phrases and the line handles.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/PAntialiasedShapes.h"
#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PGradient.h"
#include "graphics/PPixelSpans.h"
#include "graphics/PText2.h"
#include "phrases/Modificator.h"
#include "phrases/PhraseEvent.h"
#include "ui/controls/UITruncate.h"
#include "ui/core/UIColor.h"

#include "NoteColumns.h"
#include "PhraseEditorElement.h"
#include "PhraseEditorImages.h"
#include "PhraseEditorShown.h"

namespace {

constexpr uint32 kGreyedNoteColour = 0xFFCCCCCC;
// How far a note's drawing reaches past its rect: the outline, a lane's extra row and a single
// row's accent mark (16 pixels from 7 left of the note's start).
constexpr float kClipMargin = 20;
constexpr uint32 kGreyedOutline = 0xFFAAAAAA;
constexpr uint32 kHighlightedFill = 0xFF808080;
constexpr uint32 kAbsoluteNoteColour = 0xFFF1AD63;
constexpr uint32 kChordToneNoteColour = 0xFF46AA64;
constexpr uint32 kScaleNoteColour = 0xFF63AAF1;
constexpr uint32 kOtherNoteColour = 0xFFF16363;
constexpr uint32 kFocusShade = 0x4044A8DF;
constexpr uint32 kSelectedShade = 0x40000000;
constexpr uint32 kPhraseShade = 0x18000000;
constexpr uint32 kSelectedLabel = 0xFF000000;
constexpr uint32 kLabel = 0xFF606060;
constexpr uint32 kHandleColour = 0xFF000000;
constexpr uint32 kHandleInner = 0xFF808080;
constexpr uint32 kSelectedPeaks = 0xFF777777;
// The lowest key drawn; unresolved notes lie below it.
constexpr int32 kLowestDrawnKey = -12;
// The lowest key that widens a phrase's box.
constexpr int32 kLowestBoxedKey = -64;
constexpr int32 kMagnetFollowsEnvelope = 0x80;

uint32 ScaleChannels(uint32 colour, uint32 factor)
{
	const uint32 r = ((colour >> 16) & 0xFF) * factor >> 8;
	const uint32 g = ((colour >> 8) & 0xFF) * factor >> 8;
	const uint32 b = (colour & 0xFF) * factor >> 8;
	return (colour & 0xFF000000) | r << 16 | g << 8 | b;
}

bool IsLinePhrase(const Phrase* source)
{
	return (source->Flags() & (kPhraseLine | kPhraseFreehandLine)) != 0
		&& source->GetGenerator() != nullptr;
}

// The placement whose audio and length an audio placement shows: its root original for a
// linked copy.
PlacedPhrase* AudioSourceOf(PlacedPhrase* placement)
{
	PlacedPhrase* root = placement->RootOriginal();
	return root != nullptr ? root : placement;
}

// Appends as much of text as fits; the label stays terminated.
void AppendCut(char* label, size_t size, const char* text)
{
	size_t used = strnlen(label, size);
	while (text != nullptr && *text != '\0' && used + 1 < size)
		label[used++] = *text++;
	label[used] = '\0';
}

// A note's outline in copy mode: four one-pixel edges that leave the corners open, the right one
// just past the box, written in place from the box's first pixel.
void WriteOutline(uint32* first, int32 stride, int32 width, int32 height, uint32 colour)
{
	FillSpan(first + 1, colour, width - 1);
	FillSpan(first + (int64)(height - 1) * stride + 1, colour, width - 1);
	for (int32 y = 1; y < height - 1; y++) {
		first[(int64)y * stride] = colour;
		first[(int64)y * stride + width] = colour;
	}
}

// The same through the clip: a box wholly inside it is written in place with one clip for all.
void DrawOutline(PBitmap* target, float l, float t, float r, float b, uint32 colour)
{
	const PRect whole(l, t, r + 1, b);
	uint32* first;
	if (target->ClipRectToPixels(whole, &first, nullptr) == whole && b - t >= 1) {
		WriteOutline(first, target->Width(), (int32)(r - l), (int32)(b - t), colour);
		return;
	}
	FillRect(target, PRect(l + 1, t, r, t + 1), 0, colour);
	FillRect(target, PRect(l + 1, b - 1, r, b), 0, colour);
	FillRect(target, PRect(l, t + 1, l + 1, b - 1), 0, colour);
	FillRect(target, PRect(r, t + 1, r + 1, b - 1), 0, colour);
}

// Whether a coordinate lies on a pixel's edge; every note's box is asked, so without a call to
// floor (coordinates stay far inside int32).
bool IsWhole(float x)
{
	return x == (float)(int32)x;
}

// A narrowed clip that puts the bitmap's bounds back when it goes.
class ClipScope {
public:
	ClipScope(PBitmap* target, PRect clip) : fTarget(target), fSaved(target->Bounds())
	{
		target->SetBounds(fSaved & clip);
	}
	~ClipScope() { fTarget->SetBounds(fSaved); }

	ClipScope(const ClipScope&) = delete;
	ClipScope& operator=(const ClipScope&) = delete;

private:
	PBitmap* fTarget;
	PRect fSaved;
};

}  // namespace

// #pragma mark - Boxes

void PhraseEditorElement::NoteRect(PlacedPhrase* placement, const PhraseEvent& note, float* left,
	float* top, float* right, float* bottom) const
{
	const PRect frame = Frame();
	const float l = TickToX(note.fStart + placement->GetPosition());
	float r, t, b;
	if (_IsSingleRow()) {
		r = l + 9;
		t = std::floor(frame.top + fInset);
		b = t + 16;
	} else {
		r = l + (float)((int64)fBeatWidth * note.fLength >> 8);
		t = std::floor(frame.bottom - fInset
			- std::floor((note.fKey + 1 - fBottomNote) * fRowHeight + fYOffset));
		b = t + std::floor(fRowHeight);
		if (b == t)
			b = t + 1;
		const uint8 lane = note.fEditorMarks[_MarkSet()];
		const int32 lanes = lane >> 4;
		if (lane != 0 && lanes > 0) {
			const int32 index = lane & 15;
			if (fOverlapLaneMode == kOverlapLanesParallel) {
				const float h = std::floor(fRowHeight / lanes);
				t += index * h;
				b = t + h;
			} else
				t += index * std::floor(fRowHeight / (lanes + 1));
		}
	}
	if (l == r)
		r = l + 1;
	*left = l;
	*top = t;
	*right = r;
	*bottom = b;
}

PRect PhraseEditorElement::PhraseRect(PlacedPhrase* placement) const
{
	if (placement == nullptr)
		return PRect(0, 0, 0, 0);
	const PRect frame = Frame();
	const Phrase* source = placement->GetPhrase();
	const float left = TickToX(placement->GetPosition());
	if (source->IsAudio()) {
		const float right =
			left + (float)((int64)fBeatWidth * placement->GetEffectiveLength() >> 8);
		return PRect(left, frame.top + fInset, right, frame.bottom - fInset);
	}
	const Phrase* shown = ShownCopyToRead(placement);
	int32 lowest = 1000;
	int32 highest = 0;
	for (int32 i = 0; i < shown->CountEvents(); i++) {
		const int32 key = shown->Events()[i].fKey;
		if (key < kLowestBoxedKey)
			continue;
		lowest = std::min(lowest, key);
		highest = std::max(highest, key);
	}
	const bool line = IsLinePhrase(source);
	int32 firstTick = 0, lastTick = 0;
	if (line) {
		const Modificator* generator = source->GetGenerator();
		int32 end = 1;
		if ((source->Flags() & kPhraseLine) == 0)
			end = std::max(0, (int32)generator->fParams[0].fRangeLow2);
		float first = 0, last = 0;
		(void)generator->GetEnvelopePoint(0, 0, &firstTick, &first);
		(void)generator->GetEnvelopePoint(0, end, &lastTick, &last);
		for (const float value : {first, last}) {
			if ((source->Flags() & kPhraseLine) != 0) {
				lowest = std::min(lowest, (int32)std::floor(value));
				highest = std::max(highest, (int32)std::floor(value));
			} else {
				lowest = std::min(lowest, (int32)std::floor(value - 0.5f));
				highest = std::max(highest, (int32)std::floor(value + 0.5f));
			}
		}
		if (firstTick > lastTick)
			std::swap(firstTick, lastTick);
	}
	PRect box;
	box.left = left;
	box.right = left + (float)((int64)fBeatWidth * shown->Length() >> 8);
	if (_IsSingleRow()) {
		box.top = std::floor(frame.top + fInset);
		box.bottom = box.top + 16;
	} else {
		box.top =
			frame.bottom - fInset - std::floor((highest + 1 - fBottomNote) * fRowHeight + fYOffset);
		box.bottom =
			frame.bottom - fInset - std::floor((lowest - fBottomNote) * fRowHeight + fYOffset) - 1;
	}
	if (line) {
		// Five pixels kept around both ends of the line.
		const float a = firstTick / 256.0f * fBeatWidth;
		const float c = lastTick / 256.0f * fBeatWidth;
		const float w = (float)((int64)fBeatWidth * shown->Length() >> 8);
		if (a < 5)
			box.left -= 5 - a;
		if (c > w - 5)
			box.right += c + 5 - w;
	}
	return box;
}

// #pragma mark - Colours

// A selected phrase of a song lane in phrase mode, or a selected note where notes are edited.
bool PhraseEditorElement::_IsHighlighted(PlacedPhrase* placement, const PhraseEvent& note) const
{
	if (fEditMode == kPEModePhraseEditor || fEditMode == kPEModeSongNotes)
		return (note.fFlags & kEventSelected) != 0;
	return fEditMode == kPEModeSongPhrases && placement != nullptr && placement->GetMark() != 0
		&& (fOptions & kPENoPhraseHighlight) == 0;
}

uint32 PhraseEditorElement::PhraseColour(PlacedPhrase* placement) const
{
	uint32 colour = fPhraseColor.ToARGB();
	Track* track = TrackOfPlacement(placement);
	if ((fOptions & kPETrackColours) != 0 && track != nullptr)
		colour = track->Colour();
	uint32 channels[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};
	uint32 alpha = colour >> 24;
	const bool linked = placement != nullptr && placement->GetLinkedOriginal() != nullptr;
	for (uint32& x : channels) {
		// A linked copy goes halfway to grey 160; an ordinary placement a little darker.
		x = linked ? (x * 128 + 128 * 160) >> 8 : (x >> 1) + (x & 127);
		if (fRowHeight <= 2.0f)
			x = x * 160 >> 8;
	}
	if (!linked)
		alpha = 255;
	colour = alpha << 24 | channels[0] << 16 | channels[1] << 8 | channels[2];
	if (fColorNotes == 2)
		colour = PackedHSVToRGB((PackedRGBToHSV(colour) & 0xFFFF00FF) | 0xFF00);
	return colour;
}

uint32 PhraseEditorElement::NoteColour(uint32 base, PlacedPhrase* placement,
	const PhraseEvent& note, uint32* outline) const
{
	const bool editsCopies = fEditMode == kPEModePhraseEditor || fEditMode == kPEModeSongNotes;
	const bool highlighted = _IsHighlighted(placement, note);
	uint32 fill = base;
	uint32 edge = 0xFF000000;
	if (fColorNotes == 1) {
		uint32 harmony = kOtherNoteColour;
		if ((note.fFlags & kEventAbsoluteForm) != 0)
			harmony = kAbsoluteNoteColour;
		else if (note.fHarmonyClass == kHarmonyChordTone)
			harmony = kChordToneNoteColour;
		else if (note.fHarmonyClass == kHarmonyScaleNote)
			harmony = kScaleNoteColour;
		fill = highlighted ? kHighlightedFill : harmony;
		if (highlighted)
			edge = harmony;
	} else if (fColorNotes == 2) {
		float level = note.fLevel;
		if (editsCopies) {
			switch (note.fLevelCode) {
				case kAccentStrong:
					level = 1.0f;
					break;
				case kAccentMedium:
					level = 0.8f;
					break;
				case kAccentWeak:
					level = 0.6f;
					break;
				default:
					level = note.fLevelCode / 127.0f;
					break;
			}
		}
		const float white = std::clamp((1 - level * level) * 255.0f, 0.0f, 255.0f);
		const uint32 whiteness = (uint32)white << 24 | 0x00FFFFFF;
		fill = BlendColor(highlighted ? 0xFF000000 : base, whiteness);
		if (highlighted)
			edge = base;
	} else if (highlighted)
		fill = kHighlightedFill;
	if ((fOptions & kPEGeneratedColour) != 0 && (note.fFlags & kEventGenerated) != 0)
		fill = fGeneratedNoteColor.ToARGB();
	else if ((fOptions & kPEEditCopy) != 0 && (note.fFlags & kEventResolvedBeyond) != 0) {
		uint32 lighter = 0xFF000000;
		for (int32 shift = 0; shift < 24; shift += 8) {
			const uint32 x = (fill >> shift) & 0xFF;
			lighter |= (x + ((255 - x) >> 1)) << shift;
		}
		fill = lighter;
	}
	if (outline != nullptr)
		*outline = edge;
	return fill;
}

// #pragma mark - Drawing

void PhraseEditorElement::DrawPhrase(PBitmap* target, PlacedPhrase* placement)
{
	if (target == nullptr || placement == nullptr)
		return;
	Phrase* source = placement->GetPhrase();
	PlacedPhrase* root = placement->RootOriginal();
	if (root != nullptr && root->GetPhrase()->IsAudio())
		source->AddFlags(kPhraseAudio);
	Track* track = TrackOfPlacement(placement);
	const int32 envelopeMode = PhraseEnvelopeModeOf(track);
	if (track != nullptr && track->DisplayOption() == 0 && envelopeMode == 0) {
		bool done = false;
		_DrawPhraseBox(target, placement, track, &done);
		if (done)
			return;
	}
	if (source->IsAudio()) {
		_DrawAudioOverview(target, placement, track);
		return;
	}
	const bool greyed = track != nullptr && (track->DisplayOption() == 1 || envelopeMode > 0);
	const uint32 base = greyed ? kGreyedNoteColour : PhraseColour(placement);
	const Phrase* shown = ShownCopyToRead(placement);
	const int32 position = placement->GetPosition();
	const int32 marks = _MarkSet();
	int32 lanes = 0;
	auto considered = [&](const PhraseEvent& note) {
		const int64 start = (int64)note.fStart + position;
		return start < fEndTick && start + note.fLength > fStartTick
			&& note.fKey >= kLowestDrawnKey;
	};
	// A repaint of a drag step looks only at the notes near its rect.
	const int32* near = nullptr;
	int32 visited = shown->CountEvents();
	const bool listed = fStepColumns != nullptr
		&& fStepColumns->NotesNear(placement, target->Bounds(), shown->CountEvents(), &near,
			&visited);
	auto noteAt = [&](int32 k) -> const PhraseEvent& {
		return shown->Events()[listed ? near[k] : k];
	};
	for (int32 k = 0; k < visited; k++) {
		const PhraseEvent& note = noteAt(k);
		if (!considered(note))
			continue;
		const int32 lane = note.fEditorMarks[marks] & 15;
		if (lane != 0) {
			lanes = std::max(lanes, lane);
			continue;
		}
		_DrawNoteBody(target, placement, note, base, greyed, true, 0);
	}
	if (fOverlapLaneMode > 0 && !_IsSingleRow()) {
		for (int32 lane = 1; lane <= lanes; lane++) {
			for (int32 k = 0; k < visited; k++) {
				const PhraseEvent& note = noteAt(k);
				if (considered(note) && (note.fEditorMarks[marks] & 15) == lane)
					_DrawNoteBody(target, placement, note, base, greyed, false, lane);
			}
		}
	}
	_DrawLineHandles(target, placement);
}

void PhraseEditorElement::_PhraseLabel(PlacedPhrase* placement, Track* track, char* label,
	size_t size) const
{
	const bool audio = placement->GetPhrase()->IsAudio();
	const char* name =
		audio ? AudioSourceOf(placement)->GetPhrase()->Name() : placement->GetPhrase()->Name();
	// Cut to the buffer: the track's name, then as much of ":" and the phrase's as fits.
	label[0] = '\0';
	if ((fOptions & kPETrackLabels) != 0 && track != nullptr) {
		AppendCut(label, size, track->DisplayName());
		if (placement->GetPhrase()->Name()[0] != '\0') {
			AppendCut(label, size, ":");
			AppendCut(label, size, name);
		}
	} else
		AppendCut(label, size, name);
}

bool PhraseEditorElement::CutLabelAt(PPoint point, Track* track, std::string* label)
{
	PlacedPhrase* placement = nullptr;
	if (fShowPhraseNames <= 0 || !FindHitAt(point, &placement) || placement == nullptr)
		return false;
	char text[kTextSize] = "";
	_PhraseLabel(placement, track, text, sizeof(text));
	PText2* measure = _NameLabel();
	if (measure == nullptr || text[0] == '\0')
		return false;
	measure->SetText(text);
	int32 width = 0, height = 0;
	measure->GetPreferredSize(&width, &height);
	const PRect box = PhraseRect(placement);
	// The widest room a label has: without the magnet icon before it.
	if ((float)width < box.Width() - 3)
		return false;
	*label = text;
	return true;
}

bool PhraseEditorElement::_BoxBesides(PlacedPhrase* placement, const PRect& bounds) const
{
	const Phrase* source = placement->GetPhrase();
	// A line's box reaches out to its envelope's ends; audio asks nothing of its notes.
	if (source->IsAudio() || IsLinePhrase(source))
		return false;
	// As PhraseRect spans it: from the position, the shown copy's length wide.
	const float left = TickToX(placement->GetPosition());
	const float right =
		left + (float)((int64)fBeatWidth * ShownCopyToRead(placement)->Length() >> 8);
	return left > bounds.right || right < bounds.left;
}

void PhraseEditorElement::_DrawPhraseBox(PBitmap* target, PlacedPhrase* placement, Track* track,
	bool* done)
{
	PRect box;
	const PRect bounds = target->Bounds();
	if (fStepColumns == nullptr || !fStepColumns->BoxOf(placement, &box)) {
		// A lane of a long song holds many boxes beside the picture: each would be measured
		// by its notes for nothing.
		if (_BoxBesides(placement, bounds)) {
			*done = true;
			return;
		}
		box = PhraseRect(placement);
	}
	if (box.left > bounds.right || box.right < bounds.left || box.top > bounds.bottom
		|| box.bottom < bounds.top) {
		*done = true;
		return;
	}
	const bool selected = placement->GetMark() != 0;
	const bool focused = fEditMode == kPEModeSongNotes && placement == fFocusPhrase;
	if ((fDrawPass & kPEPhraseBoxes) != 0 || focused
		|| ((fOptions & kPESelectedBoxes) != 0 && selected)) {
		const uint32 shade = focused ? kFocusShade : (selected ? kSelectedShade : kPhraseShade);
		FillRect(target, PRect(box.left, box.top, box.right, box.bottom + 1), 1, shade);
	}
	float labelOffset = 0;
	if (fEditMode == kPEModeSongPhrases && track->Kind() != kTrackKindPercussion
		&& track->Kind() != kTrackKindAudio) {
		const int32 magnet = placement->GetMagnetMode();
		int32 icon = -1;
		if (magnet == 0)
			icon = kMagnetIconOff;
		else if (magnet == 1 || magnet == 2)
			icon = kMagnetIconLying;
		else if ((magnet & kMagnetFollowsEnvelope) != 0)
			icon = kMagnetIconUpright;
		if (const PBitmap* image = MagnetImage(icon)) {
			const float x = box.left - 2, y = box.top - 15;
			DrawBitmap(target, image, PRect(x, y, x + kMagnetIconSize, y + kMagnetIconSize), 1);
		}
		labelOffset = 16;
	}
	if (fShowPhraseNames > 0) {
		const bool audio = placement->GetPhrase()->IsAudio();
		char label[kTextSize] = "";
		_PhraseLabel(placement, track, label, sizeof(label));
		PText2* text = _NameLabel();
		if (text != nullptr) {
			// A label longer than its box, or than the lane where the box runs past the song's
			// end, ends in "...": the whole one is the box's tip.
			char shown[kTextSize + 4];
			const float left = box.left + 2 + labelOffset;
			const float end = std::min(box.right, Frame().right);
			TruncateToWidth(text, label, shown, sizeof(shown), std::max(1, (int32)(end - 1 - left)),
				false);
			text->SetText(shown);
			text->SetColor(selected ? kSelectedLabel : kLabel);
			PRect right = target->Bounds();
			right.right = std::min(right.right, box.right);
			const ClipScope clip(target, right);
			fNameImages.Draw(target, text, PPoint(left, audio ? box.top + 1 : box.top - 12));
		}
	}
	*done = (fDrawPass & kPEBoxPass) != 0;
}

void PhraseEditorElement::_DrawNoteBody(PBitmap* target, PlacedPhrase* placement,
	const PhraseEvent& note, uint32 base, bool greyed, bool firstPass, int32 lane)
{
	float l, t, r, b;
	NoteRect(placement, note, &l, &t, &r, &b);
	const PRect frame = Frame();
	if (b < frame.top || t > frame.bottom || r < frame.left || l >= frame.right)
		return;
	// A note wholly outside the clip (a step of a drag repaints only what moved) costs nothing.
	const PRect clip = target->Bounds();
	if (b + kClipMargin < clip.top || t - kClipMargin > clip.bottom || r + kClipMargin < clip.left
		|| l - kClipMargin > clip.right)
		return;
	const uint8 laneByte = note.fEditorMarks[_MarkSet()];
	const int32 lanes = laneByte >> 4;
	if (fOverlapLaneMode == kOverlapLanesParallel && lanes != 0 && (laneByte & 15) < lanes - 1)
		b += 1;
	uint32 outline;
	const uint32 fill = NoteColour(base, placement, note, &outline);
	if (greyed)
		outline = kGreyedOutline;
	if (_IsSingleRow()) {
		if (!firstPass)
			return;
		int32 mark = kAccentMarkStrong;
		if (_IsHighlighted(placement, note))
			mark = kAccentMarkSelected;
		else if (note.fLevelCode == kAccentWeak)
			mark = kAccentMarkWeak;
		else if (note.fLevelCode == kAccentMedium)
			mark = kAccentMarkMedium;
		DrawBitmap(target, AccentMarkImage(mark), PRect(l - 7, t + 1, l + 9, t + 17), 1);
		return;
	}
	if (fRowHeight > 1.0f && fRowHeight != 2.0f) {
		_DrawShadedBox(target, PRect(l, t, r, b), fill, outline);
	} else if (fRowHeight == 2.0f)
		FillRect(target, PRect(l, t, r - 1, lane > 0 ? t + 2 : b), 0, fill);
	else
		FillRect(target, PRect(l, t, r - 1, t + 1), 0, fill);
	if (firstPass && fShowParameters != 0)
		_DrawNoteText(target, note, PRect(l, t, r, b));
}

// The note body: a gradient from the fill halfway to white at the top down to the fill, and the
// outline. Notes of one fill and height have the same gradient rows, so those of the last such
// note are kept and copied into every opaque note on whole pixels, as far as the clip shows it.
void PhraseEditorElement::_DrawShadedBox(PBitmap* target, PRect box, uint32 fill, uint32 outline)
{
	const uint32 light = BlendColor(fill, 0x80FFFFFF);
	const int32 height = (int32)(box.bottom - box.top);
	const PRect whole(box.left, box.top, box.right + 1, box.bottom);
	const bool onPixels =
		IsWhole(box.left) && IsWhole(box.top) && IsWhole(box.right) && IsWhole(box.bottom);
	uint32* first = nullptr;
	const PRect drawn = onPixels ? target->ClipRectToPixels(whole, &first, nullptr) : PRect();
	if ((fill >> 24) != 255 || height < 2 || height - 2 > kShadeRows || !onPixels
		|| (drawn.IsValid() && first == nullptr)) {
		FillLinearGradient(target, PRect(box.left, box.top + 1, box.right, box.bottom - 1),
			PPoint(box.left, box.top + 1), PColor(light), PPoint(box.left, box.bottom - 1),
			PColor(fill));
		DrawOutline(target, box.left, box.top, box.right, box.bottom, outline);
		return;
	}
	if (!drawn.IsValid())
		return;
	ShadeRows* shade = nullptr;
	for (ShadeRows& entry : fShades) {
		if (entry.fill == fill && entry.height == height)
			shade = &entry;
	}
	if (shade == nullptr) {
		// The rows as the gradient primitive makes them, from a column of the same geometry.
		shade = &fShades[fNextShade];
		fNextShade = (fNextShade + 1) % kShadeEntries;
		uint32 column[kShadeRows + 2] = {};
		const PBitmap scratch(PRect(0, 0, 1, (float)height), 4, column);
		FillLinearGradient(scratch, PRect(0, 1, 1, (float)height - 1), PPoint(0, 1), PColor(light),
			PPoint(0, (float)height - 1), PColor(fill));
		for (int32 y = 1; y < height - 1; y++)
			shade->rows[y - 1] = column[y];
		shade->fill = fill;
		shade->height = height;
	}
	const int32 stride = target->Width();
	const int32 width = (int32)(box.right - box.left);
	if (drawn == whole) {
		for (int32 y = 1; y < height - 1; y++)
			FillSpan(first + (int64)y * stride, shade->rows[y - 1], width);
		WriteOutline(first, stride, width, height, outline);
		return;
	}
	// Part of the box: the rows and columns of the box that the clip shows, each written as the
	// whole box would have it.
	const int32 top = (int32)(drawn.top - box.top);
	const int32 bottom = (int32)(drawn.bottom - box.top);
	const int32 left = (int32)(drawn.left - box.left);
	const int32 right = (int32)(drawn.right - box.left);
	auto pixel = [&](int32 x, int32 y) { return first + (int64)(y - top) * stride + (x - left); };
	auto span = [&](int32 y, int32 from, int32 to, uint32 colour) {
		from = std::max(from, left);
		to = std::min(to, right);
		if (y >= top && y < bottom && from < to)
			FillSpan(pixel(from, y), colour, to - from);
	};
	for (int32 y = std::max(top, 1); y < std::min(bottom, height - 1); y++) {
		span(y, 0, width, shade->rows[y - 1]);
		span(y, 0, 1, outline);
		span(y, width, width + 1, outline);
	}
	span(0, 1, width, outline);
	span(height - 1, 1, width, outline);
}

void PhraseEditorElement::_DrawNoteText(PBitmap* target, const PhraseEvent& note, PRect box)
{
	const TextTier tier = _TierFor(fRowHeight);
	if (tier == kTierNone)
		return;
	PText2* text = _TierText(tier, false);
	if (text == nullptr)
		return;
	char description[kTextSize] = "";
	DescribeNote(note, description, sizeof(description));
	text->SetText(description);
	text->SetColor(0xFFFFFFFF);
	const float lift = tier == kTierLarge ? 6.0f : 5.0f;
	const ClipScope clip(target, box);
	text->Draw(target, PPoint(box.left + 2, box.top + std::floor(fRowHeight * 0.5f - lift)), 1);
}

void PhraseEditorElement::_DrawLineHandles(PBitmap* target, PlacedPhrase* placement)
{
	const Phrase* source = placement->GetPhrase();
	if ((source->Flags() & kPhraseLine) == 0 || source->GetGenerator() == nullptr
		|| (fEditMode != kPEModeSongPhrases && fEditMode != kPEModeSongNotes))
		return;
	// The line runs between the handles' centres: the left ends of the end points' notes.
	const float half = std::floor(std::min(fRowHeight, 10.0f) * 0.5f);
	PPoint ends[2];
	for (int32 i = 0; i < 2; i++) {
		const PRect handle = LineHandleRect(placement, i);
		FillRect(target, handle, 0, kHandleColour);
		if (placement->GetMark() == 0 && fRowHeight >= 3.0f) {
			FillRect(target,
				PRect(handle.left + 1, handle.top + 1, handle.right - 1, handle.bottom - 1), 0,
				kHandleInner);
		}
		ends[i] = PPoint(handle.left + half, handle.top + half);
	}
	DrawAntialiasedLine(target, ends[0].x, ends[0].y, ends[1].x, ends[1].y, kHandleColour);
}

void PhraseEditorElement::_DrawAudioOverview(PBitmap* target, PlacedPhrase* placement, Track* track)
{
	PlacedPhrase* audio = AudioSourceOf(placement);
	const Phrase* source = audio->GetPhrase();
	const float* peaks = source->Overview();
	const int64 count = source->OverviewCount();
	const int64 length = source->Length();
	if (peaks == nullptr || count < 1 || length < 1)
		return;
	uint32 colour = ScaleChannels(track != nullptr ? track->Colour() : fPhraseColor.ToARGB(), 210);
	if (placement->GetMark() != 0)
		colour = kSelectedPeaks;
	const PRect frame = Frame();
	PRect box = PhraseRect(placement);
	int64 first = 0;
	if (placement->GetPosition() < fStartTick) {
		float tempo = 120.0f;
		if (track != nullptr && track->Composition() != nullptr) {
			if (StructureUnit* rootUnit = track->Composition()->Structure()->RootUnit())
				tempo = rootUnit->InheritedTempo();
		}
		if (!(tempo > 0))
			tempo = 120.0f;
		first = (int64)((fStartTick - placement->GetPosition()) * 30.0 / tempo);
		box.left = frame.left + ((fOptions & kPEKeyboard) != 0 ? fKeyboardWidth : 0) + fInset;
	}
	const float half = (frame.Height() - 2 * fInset) * 0.5f;
	const float centre = std::floor(frame.bottom - fInset - half);
	const int64 step = (count << 16) / std::max<int64>(1, length * fBeatWidth);
	auto meanFrom = [&](int64 position) {
		const int64 from = position >> 8;
		const int64 to = std::min((position + step) >> 8, count - 1);
		float sum = 0;
		int64 n = 0;
		for (int64 i = from; i <= to; i++, n++)
			sum += peaks[i];
		return n > 0 ? sum / n : 0.0f;
	};
	// The columns left of the clip are stepped over at once: a column shows the mean the
	// column before it found.
	int64 p = first << 8;
	float x = box.left;
	float peak = 0;
	const float visible = target->Bounds().left;
	if (x < visible) {
		const int64 skipped = (int64)std::ceil(visible - x);
		p += skipped * step;
		x += (float)skipped;
		if ((p >> 8) < count)
			peak = meanFrom(p - step);
	} else if ((p >> 8) < count)
		peak = peaks[p >> 8];
	const float right = std::min(box.right, target->Bounds().right);
	for (; x < right; x += 1) {
		if ((p >> 8) >= count)
			break;
		float h = std::floor(half * peak + 0.5f);
		if (h == 0)
			h = 1;
		FillRect(target, PRect(x, centre - h, x + 1, centre + h - 1), 0, colour);
		peak = meanFrom(p);
		p += step;
	}
}
