// The song view's drawing: the order of the rows and their clips, the background, the body of a
// track lane, the play cursor, the drag overlay, and the header rules every row shares (the
// header colour, the label with its shadow, the separator).
#include "SongView.h"

#include <algorithm>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "graphics/PAntialiasedShapes.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PImageScaler.h"
#include "graphics/PText2.h"
#include "platform/PlatWindow.h"
#include "ui/core/UIColor.h"
#include "ui/core/UITheme.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

namespace {

constexpr uint32 kSeparatorColour = 0xFF808080;
constexpr uint32 kCursorLineColour = 0xFF888888;
constexpr uint32 kCursorEdgeColour = 0x60000000;
constexpr uint32 kCursorFillColour = 0x60888888;
constexpr uint32 kLabelShadowColour = 0x60FFFFFF;
constexpr uint32 kLabelColour = 0xFF000000;
// Headers take these two greys, plain and armed, in each theme except 0, where the lane's own
// colour is used.
constexpr uint32 kGreyHeader = 0xFFB5B5B5;
constexpr uint32 kGreyHeaderArmed = 0xFF989898;
constexpr uint32 kHeaderDarkening = 0x10000000;
// Lanes are taken to end no further right than this when the background is filled.
constexpr int32 kBackgroundRight = 4000;
// The cursor may stand this far past the end of the song.
constexpr int32 kCursorPastEnd = 64;
// Twelve rows, the first six widening by a pixel on both sides, make a head from x - 6 to x + 7
// and 12 pixels high. CursorRect() gives the repaint area from its own constants for the same
// shape, so both must change together or a moving cursor leaves traces.
constexpr int32 kCursorHeadRows = 12;
constexpr int32 kCursorHeadWidening = 6;
constexpr float kStripWidth = 7;

// Rounds to a whole pixel with an exact half going down: 10.5 gives 10 and 10.6 gives 11.
// CursorRect() rounds the scroll offset by the same rule, so the repainted area and the drawn
// cursor agree.
float RoundOffset(float value)
{
	return std::floor(value + 0.499f);
}

}  // namespace

// #pragma mark - Order and frame

bool SongView::_CompositionIsCurrent() const
{
	if (fComposition == nullptr)
		return false;
	// Drawn only while it is the editor's: the editor deletes a composition it replaced.
	EditorServices* editor = Editor();
	// A view without an editor has nothing to compare with, so its composition counts as current.
	return editor == nullptr || editor->CurrentComposition() == fComposition;
}

// Paints from back to front under the song's read lock: background, fixed rows, scrolled lanes,
// then cursor and overlay. The target's bounds serve as the clip and are narrowed along the way,
// so each exit after the lock must restore them and release the lock.
void SongView::DrawView(PBitmap* target)
{
	if (target == nullptr)
		return;
	fScratchBitmap = *target;
	EditorServices* editor = Editor();
	// Another thread painting at once holds "ViewHier", which a piano-roll press holding the song
	// lock may wait for: it only tries the lock and leaves the view to the window thread.
	UIWindow* window = Window();
	const bool otherThread = window != nullptr && window->NativeWindow() != nullptr
		&& !window->NativeWindow()->IsWindowThread();
	if (!LockSongForReading(otherThread))
		return;
	const PRect saved = target->Bounds();
	const PRect frame = Frame();
	PRect clip = saved & frame;
	target->SetBounds(clip);
	const PPoint scroll = ScrollOffset();
	const float fl = frame.left;
	const float ft = frame.top;
	// The origins ox and oy move with the scroll, while fl and ft stay at the view's corner.
	// Headers and fixed rows hold their place by using the latter.
	const float ox = fl - RoundOffset(scroll.x);
	const float oy = ft - RoundOffset(scroll.y);
	fTrackHeaderTheme = editor != nullptr ? editor->IntSetting("trkhdr_theme", 1) : 1;

	// Needs only lane geometry and the theme, not the composition, so it can run before the check
	// that the composition is still current.
	_DrawBackground(target, fl, ox, oy);

	// A composition the editor has replaced is not drawn through: nothing but the background.
	if (!_CompositionIsCurrent() && fComposition != nullptr) {
		target->SetBounds(saved);
		UnlockSongAfterReading();
		return;
	}
	// Reached with the current composition or with none at all; a replaced one has already
	// returned above.
	_RefreshCells();

	// Passes the clip by address: the call moves its top below the fixed rows, and the scrolled
	// lanes then cannot paint over them.
	_DrawFixedLanes(target, &clip, fl, ft, ox, oy);
	target->SetBounds(clip);

	_DrawScrolledLanes(target, clip, fl, ft, ox, oy);

	// The cursor's head reaches up into the fixed rows, so the clip starts again from the bounds
	// saved on entry. Only the header column is cut off, which hides a cursor scrolled to the left
	// beneath it.
	PRect unclipped = saved;
	unclipped.left = std::max(unclipped.left, fl + (float)fHeaderWidth);
	target->SetBounds(unclipped);
	_DrawPlayCursor(target, ox, ft);
	_DrawOverlay(target);
	target->SetBounds(saved);
	UnlockSongAfterReading();
}

// Fills what the lanes leave free in three parts: right of the narrowest lane, below the last
// lane, and the header column below it. With no lanes the bottom is 0, so the first part is empty
// and the other two cover everything from oy down.
void SongView::_DrawBackground(PBitmap* target, float fl, float ox, float oy)
{
	const PRect frame = Frame();
	// Without a theme the colour set earlier stays in use.
	if (const UITheme* theme = WindowTheme(Window()))
		fBackgroundColor.SetARGB(Window()->ResolveColor(theme->workShade | 0xFF000000));
	const uint32 background = fBackgroundColor.ToARGB();
	SetHeaderColour(BlendColor(background, kHeaderDarkening));

	int32 minRight = kBackgroundRight;
	int32 maxBottom = 0;
	for (int32 i = 0; i < fLaneCount; i++) {
		// The smallest right edge counts: lanes ending at 1200 and 1800 start the fill at 1200,
		// and the longer lane paints over it afterwards.
		minRight = std::min(minRight, fLanes[i].x + fLanes[i].width);
		maxBottom = std::max(maxBottom, fLanes[i].y + fLanes[i].height);
	}
	const PRect outer = Parent() != nullptr ? Parent()->Frame() : frame;
	FillRect(target, PRect(ox + (float)minRight, oy, outer.right, oy + (float)maxBottom), 0,
		background);
	FillRect(target,
		PRect(fl + (float)fHeaderWidth, oy + (float)maxBottom, outer.right, outer.bottom), 0,
		background);
	FillRect(target, PRect(fl, oy + (float)maxBottom, fl + (float)fHeaderWidth, outer.bottom), 0,
		HeaderColour());
}

// Places rows by ft instead of oy, which keeps them still while the lanes scroll vertically. The
// walk ends at the master track lane, so a timeline lane is drawn here only if it comes before
// that one.
void SongView::_DrawFixedLanes(PBitmap* target, PRect* clip, float fl, float ft, float ox, float oy)
{
	for (int32 i = 0; i < fLaneCount; i++) {
		SongViewLane* lane = &fLanes[i];
		// The fixed rows do not scroll down; a repaint below them leaves them as they are.
		const bool shown =
			ft + (float)lane->y < clip->bottom && ft + (float)(lane->y + lane->height) > clip->top;
		if (lane->kind == kLaneTimeline) {
			if (shown) {
				DrawTimelineHeader(target, lane, fl, ft, ox, oy);
				DrawRuler(target, lane, fl, ft, ox, oy);
			}
		} else if (lane->kind == kLaneMasterTrack) {
			if (shown) {
				DrawMasterTrackHeader(target, lane, fl, ft, ox, oy);
				DrawChordCells(target, lane, fl, ft, ox, oy);
				_DrawLanePastEnd(target, *lane, fl, ft, ox, oy);
			}
			// Done even when the row itself needs no repaint, because the scrolled lanes must stay
			// below it in any case. With ft 100, y 40 and height 30, the clip starts at 170 or
			// lower.
			clip->top = std::max(clip->top, ft + (float)(lane->y + lane->height));
			break;
		}
	}
}

void SongView::_DrawScrolledLanes(PBitmap* target, PRect clip, float fl, float ft, float ox,
	float oy)
{
	for (int32 i = 0; i < fLaneCount; i++) {
		SongViewLane* lane = &fLanes[i];
		if (lane->kind == kLaneTimeline || lane->kind == kLaneMasterTrack)
			continue;
		// A repaint of part of the view draws the lanes it covers only.
		const float top = oy + (float)lane->y;
		if (top + (float)lane->height <= clip.top || top >= clip.bottom)
			continue;
		// A lane that fails this check gets a plain grey header only; the drawing methods below
		// are not called for it.
		if (!IsLaneCurrent(*lane)) {
			_DrawGoneLane(target, lane, fl, oy);
			continue;
		}
		switch (lane->kind) {
			case kLaneTrack:
				DrawTrackHeader(target, lane, fl, ft, ox, oy);
				DrawTrackLaneBody(target, lane, fl, ft, ox, oy);
				break;
			case kLaneGroupTrack:
				DrawGroupTrackHeader(target, lane, fl, ft, ox, oy);
				DrawGroupTrackBody(target, lane, fl, ft, ox, oy);
				break;
			case kLaneController:
				DrawParameterLaneHeader(target, lane, fl, ft, ox, oy);
				DrawControllerLaneBody(target, lane, fl, ft, ox, oy);
				break;
			case kLaneEnvelope:
				DrawParameterLaneHeader(target, lane, fl, ft, ox, oy);
				DrawEnvelopeLaneBody(target, lane, fl, ft, ox, oy);
				break;
			default:
				break;
		}
		_DrawLanePastEnd(target, *lane, fl, ft, ox, oy);
	}
}

void SongView::_DrawGoneLane(PBitmap* target, SongViewLane* lane, float fl, float oy)
{
	const float top = oy + (float)lane->y;
	const float height = (float)lane->height;
	FillRect(target, PRect(fl, top, fl + (float)fHeaderWidth, top + height - 1), 0, kGreyHeader);
	_DrawHeaderSeparator(target, fl, top, height);
}

// Gives the part of a lane's body that may be painted, never reaching into the header column. A
// reach above 0 also admits that many pixels left of the lane's start. For a lane scrolled out of
// sight the left edge can pass the right one, so callers must test the result before drawing
// content.
PRect SongView::_LaneBodyBounds(PRect bounds, const SongViewLane& lane, float fl, float ox,
	float oy, float reach) const
{
	const float left = ox + (float)lane.x;
	const float top = oy + (float)lane.y;
	PRect body =
		bounds & PRect(left - reach, top, left + (float)lane.width, top + (float)lane.height);
	body.left = std::max(body.left, fl + (float)fHeaderWidth);
	return body;
}

// Moves the lane's editor to the scrolled position and leaves the lane's last pixel row free for
// the separator.
void SongView::_PlaceLaneEditor(const SongViewLane& lane, float ox, float oy)
{
	if (lane.editor == nullptr)
		return;
	lane.editor->MoveTo(PPoint(ox + (float)lane.x, oy + (float)lane.y), false);
	lane.editor->ResizeTo((float)lane.width, (float)(lane.height - 1), false);
}

// The caller must hold the song for reading. The target's bounds are narrowed to the body while
// the lane draws and put back at the end.
void SongView::DrawTrackLaneBody(PBitmap* target, SongViewLane* lane, float fl, float ft, float ox,
	float oy)
{
	P_VERIFY(MayReadSong());
	(void)ft;
	const PRect saved = target->Bounds();
	const float left = ox + (float)lane->x;
	const float top = oy + (float)lane->y;
	const PRect body = _LaneBodyBounds(saved, *lane, fl, ox, oy, 0);
	target->SetBounds(body);
	// Done before the visibility test, so the editor's frame follows the scroll even while the
	// lane is out of sight.
	_PlaceLaneEditor(*lane, ox, oy);
	if (lane->editor != nullptr && body.IsValid())
		lane->editor->Draw(target);
	FillRect(target,
		PRect(left, top + (float)(lane->height - 1), left + (float)lane->width,
			top + (float)lane->height),
		0, kSeparatorColour);
	target->SetBounds(saved);
}

void SongView::_DrawPlayCursor(PBitmap* target, float ox, float ft)
{
	const int32 position = TimelinePosition();
	// Without a composition the length is 0, and the cursor shows only at ticks 0 to 64.
	const int32 songLength = fComposition != nullptr && fComposition->RootUnit() != nullptr
		? fComposition->RootUnit()->fLength
		: 0;
	if (position < 0 || position > songLength + kCursorPastEnd)
		return;
	int32 start = 0;
	// When a unit other than the root is shown, x counts from that unit's first tick, and a
	// position outside its range draws no cursor. The tick just at the end still counts as inside.
	if (fLaneCount > 0 && fComposition != nullptr && _ShownUnit() != fComposition->RootUnit()) {
		start = fLanes[0].startTick;
		if (position < start || position > start + fLanes[0].lengthTicks)
			return;
	}
	const float x =
		ox + (float)(fHeaderWidth + kLaneIndent) + (float)TicksToPixels(position - start);
	const float y = ft + (float)(fLaneCount > 0 ? fLanes[0].height : fRulerHeight);
	FillRect(target, PRect(x, y, x + 1, y + (float)CursorHeight()), 0, kCursorLineColour);
	// The head is built upwards from its tip. Row 0 has edges at x - 1 and x + 1 around one filled
	// pixel; row 5 reaches the full 13 pixels, and later rows keep that width.
	float l = x, r = x + 1;
	for (int32 row = 0; row < kCursorHeadRows; row++) {
		const float rowY = y - 1 - (float)row;
		if (row < kCursorHeadWidening) {
			l -= 1;
			r += 1;
		}
		if (row < kCursorHeadRows - 1) {
			FillRect(target, PRect(l, rowY, l + 1, rowY + 1), 1, kCursorEdgeColour);
			FillRect(target, PRect(r - 1, rowY, r, rowY + 1), 1, kCursorEdgeColour);
			FillRect(target, PRect(l + 1, rowY, r - 1, rowY + 1), 1, kCursorFillColour);
		} else
			FillRect(target, PRect(l + 1, rowY, r - 1, rowY + 1), 1, kCursorEdgeColour);
	}
}

// Bit 1 of the flags draws the points as a connected line and bit 2 draws the text; both may be
// set. Positions are used as stored, with no scroll added.
void SongView::_DrawOverlay(PBitmap* target)
{
	const SongViewOverlay& overlay = *fOverlay;
	if (overlay.flags <= 0)
		return;
	if ((overlay.flags & 1) != 0) {
		// The count is capped to the array's size; one point alone draws nothing, since each
		// segment needs the point before it.
		const int32 count = std::min(overlay.pointCount, SongViewOverlay::kMaxPoints);
		for (int32 i = 1; i < count; i++) {
			DrawAntialiasedLine(target, overlay.points[i - 1].x, overlay.points[i - 1].y,
				overlay.points[i].x, overlay.points[i].y, overlay.lineColor);
		}
	}
	if ((overlay.flags & 2) != 0 && overlay.text[0] != '\0') {
		fText->SetText(overlay.text);
		fText->SetColor(overlay.textColor);
		(void)fText->Draw(target, overlay.textPosition);
	}
}

// #pragma mark - Header rules

uint32 SongView::_HeaderColour(uint32 laneColour, bool armed) const
{
	if (fTrackHeaderTheme == 0) {
		if (!armed)
			return laneColour;
		const uint32 c = laneColour;
		// Darkens to about 7/8 by adding a half, a quarter and an eighth: a channel of 0x80
		// becomes 0x40 + 0x20 + 0x10 = 0x70. The masks clear the low bits first so that no channel
		// shifts into its neighbour, and alpha is set back to opaque.
		return (((c & 0xFEFEFE) >> 1) + ((c & 0xFCFCFC) >> 2) + ((c & 0xF8F8F8) >> 3)) | 0xFF000000;
	}
	return armed ? kGreyHeaderArmed : kGreyHeader;
}

void SongView::_DrawHeaderBackground(PBitmap* target, float fl, float top, float height,
	float width, uint32 laneColour, bool armed)
{
	// Stops one pixel short of the lane's height, where _DrawHeaderSeparator() puts its line.
	FillRect(target, PRect(fl, top, fl + width, top + height - 1), 0,
		_HeaderColour(laneColour, armed));
	// In this theme the header is grey, so a strip at the left edge carries the lane's colour,
	// more strongly changed when armed.
	if (fTrackHeaderTheme == 1) {
		FillRect(target, PRect(fl, top, fl + kStripWidth, top + height - 1), 0,
			SaturateColor(laneColour, armed ? 80 : 40));
	}
}

void SongView::_DrawLabel(PBitmap* target, const char* label, float x, float y, uint32 background)
{
	fText->SetText(label);
	int32 width = 0, height = 0;
	fText->GetPreferredSize(&width, &height);
	// The text's area is filled opaque first, so a label drawn again does not build up over its
	// old pixels.
	FillRect(target, PRect(x, y, x + (float)width, y + (float)height), 1, background | 0xFF000000);
	fText->SetColor(kLabelShadowColour);
	// The shadow goes first, one pixel right and down, so the label lies on top. Both passes share
	// fText, so the colour must be set before each.
	fLabelImages.Draw(target, fText.get(), PPoint(x + 1, y + 1));
	fText->SetColor(kLabelColour);
	fLabelImages.Draw(target, fText.get(), PPoint(x, y));
}

void SongView::_DrawHeaderSeparator(PBitmap* target, float fl, float top, float height)
{
	FillRect(target, PRect(fl, top + height - 1, fl + (float)fHeaderWidth, top + height), 0,
		kSeparatorColour);
}

void SongView::_DrawIcon(PBitmap* target, int32 icon, float x, float y)
{
	// An index outside the icon table draws nothing, which keeps the array access below in range.
	if (icon < 0 || icon >= kHeaderIconCount)
		return;
	(void)DrawBitmapScaled(target, &fHeaderIcons[icon],
		PRect(x, y, x + (float)kHeaderIconSize, y + (float)kHeaderIconSize), 1);
}
