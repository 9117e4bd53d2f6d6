// The palette window: its build, the open and close requests, its handler, the view switch and
// the fit onto the screen.
#include "ChordPalette.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/controls/GlyphImages.h"
#include "app/edits/EditorServices.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PContext.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "ChordPaletteContext.h"
#include "ChordPaletteSettings.h"
#include "ChordPreview.h"
#include "PaletteControls.h"
#include "PaletteMessages.h"

namespace {

// A light blue that reads at 4.5:1 on the dark face and on faces as light as #515151.
constexpr uint32 kViewButtonLabelColour = 0xFF7FD0FF;
constexpr int32 kToolWindowLook = 3;
constexpr uint32 kPaletteWindowFlags = 0x33;
constexpr int32 kCloseButtonAlignment = 0x94;

const char* const kRootName = "root";
const char* const kViewName = "root2";
const char* const kPaletteFirstTitle = "Chords";

// Chord colour modes of the List and Scale Degrees views go up to 2, the Palette view's to 4.
constexpr int32 kHighestListColorMode = 2;

// The names given here are what the view switch later looks the buttons up by in SetButtonValue,
// so they have to match there.
UIButton* MakeViewButton(const char* name, const char* label, uint32 what, bool shown)
{
	UIButton* button = new UIButton(name, label, what);
	button->SetStyle(kButtonRadio);
	SetDarkFace(button, kViewButtonLabelColour);
	button->SetSizing(-1, -1, 20, 20, UI_SIZE_FIXED, 0.5f);
	button->SetValue(shown ? 1 : 0);
	return button;
}

// The header shows the List view chosen: every build starts the palette in it.
UIElement* MakeHeader(UIString** title)
{
	UIElement* header = new UIElement(UI_LAYOUT_ROW, "", 0, 0);

	UIButton* close = new UIButton("", "X", kClosePaletteWhat);
	// Light on the palette's dark face.
	close->SetImages(GlyphImage(kGlyphCloseLight), GlyphImage(kGlyphCloseLightPressed),
		GlyphImage(kGlyphCloseLight));
	close->SetAlignment(kCloseButtonAlignment);
	close->SetSizing(20, 20, 20, 20, UI_SIZE_FIXED, 0);
	close->SetHelpText("Close inspector");

	*title = new UIString(kPaletteFirstTitle, kThemeContrastText, 2, 0xFFFFFFFF, nullptr, 0xC3000);
	(*title)->SetSizing(1, 4096, 1, 4096, UI_SIZE_FIXED, 0.5f);

	UIElement* stretch = new UIElement(PRect(0, 0, 1, 1), "", 0, 1, 2000, 1, 1, 0, 0);

	UIElement* showAs = new UIElement(UI_LAYOUT_ROW, "", 0, 0);
	UIString* label = new UIString("Show As", nullptr, kThemeContrastText);
	label->SetSizing(-1, -1, -1, -1, UI_SIZE_FIXED, 0.5f);
	// A fixed value, so the comparisons below mark "List" alone. It has to agree with the view
	// mode BuildChordPaletteWindow stores.
	const int32 view = kPaletteViewList;
	showAs->AddChildren(label,
		MakeViewButton("mode3", "Scale Degrees", kShowScaleDegreesWhat,
			view == kPaletteViewScaleDegrees),
		MakeViewButton("mode0", "List", kShowListWhat, view == kPaletteViewList),
		MakeViewButton("mode2", "Palette", kShowPaletteWhat, view == kPaletteViewPalette));
	UIElement* column = new UIElement(UI_LAYOUT_COLUMN, "", 0, 0);
	column->SetSpacing(0);
	column->AddChildren(MakeSpacer(1, 1, UI_SIZE_FIXED), showAs);

	header->AddChildren(close, *title, stretch, column);
	return header;
}

// Takes the hierarchy lock itself for the one lookup and change. A name that is not found, or that
// belongs to something other than a button, changes nothing.
void SetButtonValue(UIWindow* window, const char* name, int32 value)
{
	UIHierarchyLocker locker(window);
	if (UIButton* button = dynamic_cast<UIButton*>(window->FindElement(name)))
		button->SetValue(value);
}

// The List and Scale Degrees views' options taken from the "chdp_" settings.
void LoadListOptions()
{
	ChordPaletteSettings& settings = PaletteSettings();
	ChordPaletteState& state = ChordPalette::state;
	state.midiIn.store(settings.midiIn.load());
	state.previewMode.store(settings.previewMode.load());
	state.playRootPosition.store(settings.playRootPosition.load());
	// The Palette view's modes 3 and 4 do not exist in these views and become 2; modes 0 to 2 pass
	// unchanged.
	state.colorMode = std::min(settings.colorMode.load(), kHighestListColorMode);
}

// 'mod0' and 'mod3'.
void ShowListFamily(UIWindow* window, int32 view)
{
	ChordPaletteSettings& settings = PaletteSettings();
	// Options change hands when the Palette view is left: from its context into the settings, and
	// from there into the shared state. List and Scale Degrees both work on that state, so a
	// switch between them copies nothing. The old mode has to be read before the new one is stored
	// below.
	if (settings.viewMode.load() == kPaletteViewPalette) {
		if (ChordPaletteContext* context = ChordPalette::context.load()) {
			const PaletteViewData& data = context->ViewData();
			settings.midiIn.store(data.midiIn.load());
			settings.previewMode.store(data.previewMode);
			settings.playRootPosition.store(data.playRootPosition);
			settings.colorMode.store(data.colorMode);
		}
		LoadListOptions();
	}
	settings.viewMode.store(view);
	// Clears the two buttons of the views not chosen; going to List, that is "mode3" here and
	// "mode2" next. The chosen button is not touched.
	SetButtonValue(window, view == kPaletteViewList ? "mode3" : "mode0", 0);
	SetButtonValue(window, "mode2", 0);
	ChordPalette::RebuildView(window);
}

void ShowPaletteFamily(UIWindow* window)
{
	ChordPaletteSettings& settings = PaletteSettings();
	ChordPaletteState& state = ChordPalette::state;
	if (settings.viewMode.load() == kPaletteViewList) {
		settings.midiIn.store(state.midiIn.load());
		settings.previewMode.store(state.previewMode.load());
		settings.playRootPosition.store(state.playRootPosition.load());
		settings.colorMode.store(state.colorMode);
	}
	// Stored before the rebuild, which picks the view to build from this setting.
	settings.viewMode.store(kPaletteViewPalette);
	SetButtonValue(window, "mode0", 0);
	SetButtonValue(window, "mode3", 0);
	ChordPalette::RebuildView(window);
}

void MoveAndShow(UIWindow* window, PMessage* message)
{
	PPoint position = message->GetPoint("position");
	const bool show = message->GetBool("force_open");
	// A negative x means "stay where you are"; OpenChordPalette sends (-1, -1) for it.
	if (position.x >= 0) {
		// Whole on the screen, as near the place asked for as it fits.
		const PRect screen = GetScreenFrame();
		const PRect client = window->ScreenClientRect();
		if (screen.IsValid() && client.IsValid()) {
			// With a screen from 0 to 1920 and a client 300 wide, an x of 1800 becomes 1620. The
			// outer max has the last word, so a palette wider than the screen keeps its left edge
			// visible and runs over on the right.
			position.x = std::max(screen.left, std::min(position.x, screen.right - client.Width()));
			position.y =
				std::max(screen.top, std::min(position.y, screen.bottom - client.Height()));
		}
		window->MoveTo(position);
		// From now on OpenChordPalette ignores its caller's position unless the "mupal" setting is
		// on.
		ChordPalette::state.placed.store(true);
	}
	// Without the flag a hidden palette has been given its new target and view but stays hidden.
	if (show) {
		window->Show();
		ChordPalette::state.paletteOpen.store(true);
	}
}

void TitleForSection()
{
	ChordPaletteState& state = ChordPalette::state;
	TargetSectionAccess access;
	StructureUnit* section = access.Section();
	// The access also comes back empty when the song has changed or the section is no longer found
	// in it, so this is an ordinary case and not just a missing target.
	if (section == nullptr) {
		snprintf(state.title, sizeof(state.title), "Chord At ?");
		return;
	}
	char position[64];
	EditorServices* editor = Editor();
	if (editor == nullptr
		|| !editor->FormatSongPosition(section->fStart, position, sizeof(position))) {
		// Bars and beats from 1, as the song's ruler counts them.
		const int32 beatsPerBar =
			std::max<int32>(1, access.SectionComposition()->BeatsPerBarAt(section->fStart));
		// Whole beats from the start of the song, the ticks within a beat dropped. With four beats
		// to the bar, beat 9 gives 9 / 4 + 1 = 3 and 9 % 4 + 1 = 2, so "3.2". The minimum of 1
		// above keeps the division from meeting a zero.
		const int32 beat = section->fStart / kUnitTicksPerBeat;
		snprintf(position, sizeof(position), "%d.%d", (int)(beat / beatsPerBar + 1),
			(int)(beat % beatsPerBar + 1));
	}
	snprintf(state.title, sizeof(state.title), "Chord At %s", position);
}

void RetargetToSection(UIWindow* window, PMessage* message)
{
	ChordPaletteState& state = ChordPalette::state;
	// The progression's scale is put aside before the mode changes and before the rebuild can
	// replace the current scale. TakeTargetChordAndScale brings it back when a progression target
	// comes without a scale of its own.
	if (state.targetMode == kPaletteTargetProgression)
		state.savedScale = state.currentScale;
	state.targetMode = kPaletteTargetSection;
	void* unit = nullptr;
	// A message without "fragment" keeps the section already targeted; one that carries it, even
	// as null, replaces the target.
	if (message->FindPointer("fragment", &unit) == P_OK) {
		SectionTarget& target = ChordPalette::targetSection;
		target.unit = unit;
		target.composition = message->GetPointer("composition");
		const char* path = nullptr;
		// Emptied first, so that a message without a path cannot pair the new unit with the path
		// of the old one.
		target.path[0] = '\0';
		if (message->FindString("path", &path) == P_OK)
			snprintf(target.path, sizeof(target.path), "%s", path);
	}
	// The title has to be ready before the rebuild, which copies it into the header's label.
	TitleForSection();
	// The window list names the palette by its header.
	window->SetTitle(state.title);
	ChordPalette::RebuildView(window);
	MoveAndShow(window, message);
}

void RetargetToEditor(UIWindow* window, PMessage* message, int32 mode)
{
	ChordPaletteState& state = ChordPalette::state;
	// Moving from one progression to another saves nothing; the scale is kept just on the way to
	// the phrase editor.
	if (mode == kPaletteTargetPhraseEditor && state.targetMode == kPaletteTargetProgression)
		state.savedScale = state.currentScale;
	state.targetMode = mode;
	state.targetWhat = (uint32)message->GetInt32("what");
	void* pointer = nullptr;
	// Handler and cookie are replaced independently: a field the message lacks leaves the earlier
	// value in force.
	if (message->FindPointer("handler", &pointer) == P_OK)
		state.targetHandler = (PMessageCallback)pointer;
	if (message->FindPointer("cookie", &pointer) == P_OK)
		state.targetCookie = pointer;
	bool given = false;
	// Three outcomes: no "haschord" field keeps the remembered chord, false drops it, and true
	// holds only if the chord can be read from the message. The scale below follows the same rule.
	if (message->FindBool("haschord", &given) == P_OK)
		state.hasTargetChord = given && FindChordField(message, "chord", &state.targetChord);
	if (message->FindBool("hasscale", &given) == P_OK)
		state.hasTargetScale = given && FindScaleField(message, "scale", &state.targetScale);
	// With the section target emptied, TargetSectionAccess finds nothing, so the view about to be
	// built takes its neighbouring scales and chord naming without a section.
	ChordPalette::targetSection = SectionTarget();
	snprintf(state.title, sizeof(state.title), "%s",
		mode == kPaletteTargetPhraseEditor ? "Phrase Editor" : "Progression Editor");
	window->SetTitle(state.title);
	ChordPalette::RebuildView(window);
	MoveAndShow(window, message);
}

UIElement* BuildPaletteView(UIElement* view, Chord* chord, Scale* scale, UIWindow* window)
{
	view->SetInsets(20, 10, 0, 0);
	view->SetSpacing(4);
	{
		// The inner block ends the song access before the view is built, so the build does not run
		// inside it.
		TargetSectionAccess access;
		if (StructureUnit* section = access.Section()) {
			access.SectionComposition()->FindPreviousScale(section, &ChordPalette::previousScale);
			access.SectionComposition()->FindNextScale(section, &ChordPalette::nextScale);
		} else if (scale != nullptr) {
			// Without a section there are no neighbours to look for, and both stand in as the
			// given scale. With no scale either, they keep their last values.
			ChordPalette::previousScale = *scale;
			ChordPalette::nextScale = *scale;
		}
	}
	ChordPaletteContext* context = ChordPalette::context.load();
	// Null leaves the new view element empty; RebuildView adds content only when there is some.
	if (context == nullptr)
		return nullptr;
	UIElement* content = context->ShowPaletteView(chord, scale, &ChordPalette::previousScale,
		&ChordPalette::nextScale, window->UserData());
	// Raised after the build, since the MIDI input thread reads this flag; RebuildView lowers it
	// for the other two views.
	context->SetShown(true);
	return content;
}

int32 SectionNaming()
{
	TargetSectionAccess access;
	StructureUnit* section = access.Section();
	// A naming of 0, whether the section reports it or there is no section, becomes 1, so callers
	// do not see 0.
	const int32 naming = section != nullptr ? section->InheritedChordNaming() : 0;
	return naming == 0 ? 1 : naming;
}

}  // namespace

namespace ChordPalette {

void KeepOnScreen(UIWindow* target)
{
	if (target == nullptr)
		return;
	// Corrects an overrun at the bottom and the right. With the screen ending at 1080 and a client
	// from 700 to 1180, the top moves up by 100 to 600. It stops at 0, so a palette taller than
	// the screen still shows its top. Overruns at the left and the top are left as they are.
	const PRect screen = GetScreenFrame();
	const PRect client = target->ScreenClientRect();
	if (!client.IsValid())
		return;
	PPoint origin = client.LeftTop();
	bool moved = false;
	if (client.bottom > screen.bottom) {
		origin.y = std::max(0.0f, origin.y - (client.bottom - screen.bottom));
		moved = true;
	}
	if (client.right > screen.right) {
		origin.x = std::max(0.0f, origin.x - (client.right - screen.right));
		moved = true;
	}
	// The move does not wait for the window's thread: no lock needs to be let go for it.
	if (moved && origin != client.LeftTop())
		target->MoveTo(origin);
}

void RebuildView(UIWindow* target)
{
	// Replaces the element named "root2" by a new one built for the current mode and target.
	// Hierarchy lock and disabled updates span the whole exchange and are undone at the end, so a
	// return added in between would have to undo both.
	if (target == nullptr || !target->LockHierarchy())
		return;
	target->EnableUpdates(false, false, true);
	UIElement* root = target->RootElement();
	if (UIElement* old = root->FindChild(kViewName)) {
		// The context drops its pointers to the old view's buttons before the view is retired; the
		// other order would leave its nodes naming elements on their way out.
		if (ChordPaletteContext* owner = ChordPalette::context.load())
			owner->ForgetView(old);
		RetireChild(root, old);
	}
	UIElement* view = new UIElement(UI_LAYOUT_COLUMN, kViewName, 0, 0);
	root->AddChild(view);
	if (state.titleLabel != nullptr)
		state.titleLabel->SetText(state.title);

	Chord* chord = nullptr;
	Scale* scale = nullptr;
	TakeTargetChordAndScale(&chord, &scale);
	ChordPaletteContext* owner = ChordPalette::context.load();
	UIElement* content = nullptr;
	switch (PaletteSettings().viewMode.load()) {
		case kPaletteViewPalette:
			content = BuildPaletteView(view, chord, scale, target);
			break;
		case kPaletteViewScaleDegrees:
			view->SetInsets(20, 10, 20, 10);
			view->SetSpacing(4);
			state.naming = SectionNaming();
			// The first time, the view is created from the chord and scale passed in. Later the
			// build takes neither, so both have to be placed in the state beforehand.
			if (state.degreesRoot == nullptr)
				content = CreateScaleDegreesView(chord, scale, target->UserData());
			else {
				// The pointer may be kept after this call: it names the palette's own default or
				// edited chord, not one inside the song.
				state.currentChord = chord;
				if (scale != nullptr)
					state.currentScale = *scale;
				// Published before the build, so other threads read the new scale as soon as the
				// view can show it.
				PublishCurrentScale();
				content = BuildScaleDegreesView(true);
			}
			if (owner != nullptr)
				owner->SetShown(false);
			break;
		// Also takes in any stored view number that is not one of the other two, so an odd value
		// in the settings file opens the List view.
		default:
			view->SetInsets(20, 10, 20, 10);
			view->SetSpacing(4);
			// Null after BuildChordPaletteWindow, which clears it so that a new window gets its
			// List view created afresh.
			if (state.listRoot == nullptr)
				content = CreateListView(chord, scale, target->UserData());
			else {
				state.currentChord = chord;
				if (scale != nullptr)
					state.currentScale = *scale;
				PublishCurrentScale();
				content = BuildListView(true);
			}
			if (owner != nullptr)
				owner->SetShown(false);
			break;
	}
	if (content != nullptr)
		view->AddChild(content);
	target->EnableUpdates(true, false, true);
	target->Relayout(2);
	target->UnlockHierarchy();
	// The new view may be larger than the old one, so the fit is checked again, with the hierarchy
	// already unlocked.
	KeepOnScreen(target);
}

// A close from the window manager hides the palette like its own close button: its MIDI
// listening ends with it, the held keys go to the tracks again.
bool OnWindowQuitRequested(void* cookie, PMessage*)
{
	state.paletteOpen.store(false);
	if (UIWindow* target = (UIWindow*)cookie)
		target->Hide();
	// False turns the quit down: the window lives on hidden, and the pointer in
	// ChordPalette::window stays good for the next opening.
	return false;
}

bool WindowHandler(void* cookie, PMessage* message)
{
	UIWindow* target = (UIWindow*)cookie;
	if (target == nullptr)
		return true;
	switch (message->what) {
		case kPaletteTargetSectionWhat:
			RetargetToSection(target, message);
			break;
		case kPaletteTargetPhraseEditorWhat:
			RetargetToEditor(target, message, kPaletteTargetPhraseEditor);
			break;
		case kPaletteTargetProgressionWhat:
			RetargetToEditor(target, message, kPaletteTargetProgression);
			break;
		case kShowListWhat:
			ShowListFamily(target, kPaletteViewList);
			break;
		case kShowScaleDegreesWhat:
			ShowListFamily(target, kPaletteViewScaleDegrees);
			break;
		case kShowPaletteWhat:
			ShowPaletteFamily(target);
			break;
		// Other keys end here; Escape falls through to the close.
		case UI_MSG_KEY_DOWN:
			// Escape closes the palette as its close button does.
			if (message->GetInt32("key") != UI_KEY_ESCAPE)
				break;
			[[fallthrough]];
		case kClosePaletteWhat:
			// The open flag drops at once, while the hiding follows when the posted quit request
			// reaches OnWindowQuitRequested. That clears the flag again, to no further effect.
			state.paletteOpen.store(false);
			(void)target->PostWhat(P_QUIT_REQUESTED);
			break;
		case kStopPreviewWhat:
			StopChordPreview(message->GetInt32("mode"));
			break;
		default:
			break;
	}
	return true;
}

}  // namespace ChordPalette

namespace {

// A window built ahead of the palette's first opening, hidden and running, with its header's
// title label: the first build takes it instead of making one. Only its maker and its taker
// touch it, under the lock; a teardown clears the request, and a window made meanwhile ends.
std::mutex sPreparedLock;
bool sPrepareRequested = false;
UIWindow* sPreparedWindow = nullptr;
UIString* sPreparedTitle = nullptr;

// The hidden window with its header, its looper running; the palette's state is left alone.
UIWindow* MakePaletteWindow(UIString** title)
{
	UIWindow* window = new UIWindow(PRect(100, 100, 116, 116), "chordpalette", kPaletteFirstTitle,
		kToolWindowLook, kPaletteWindowFlags);
	(void)window->AddHandler(P_ANY_WHAT, ChordPalette::WindowHandler, window);
	(void)window->AddHandler(P_QUIT_REQUESTED, ChordPalette::OnWindowQuitRequested, window);
	// RebuildView passes this pointer on to whichever of the three views it builds, as their
	// owner.
	window->SetUserData(&ChordPalette::state);

	UIBackground* root = new UIBackground(PRect(0, 0, 300, 200), "root", kColorBase, 0);
	root->SetLayoutMode(UI_LAYOUT_COLUMN);
	root->SetSizing(120, -1, -1, -1, -4, 0);
	root->SetWindowGrip(true);
	window->SetRootElement(root, false, true);
	root->AddChild(MakeHeader(title));
	AllowHelp(window, true);
	(void)window->Run();
	return window;
}

}  // namespace

void RequestChordPaletteWindow(UIWindow* looper)
{
	if (looper == nullptr)
		return;
	{
		// The request has to be recorded before the message goes out: PrepareChordPaletteWindow
		// returns at once if it finds none.
		std::lock_guard<std::mutex> hold(sPreparedLock);
		sPrepareRequested = true;
	}
	(void)looper->PostWhat(kPreparePaletteWhat);
}

void PrepareChordPaletteWindow()
{
	{
		// A first check spares the work when no window is wanted. The lock is not held while the
		// window is made, so that a teardown or a first opening need not wait for it.
		std::lock_guard<std::mutex> hold(sPreparedLock);
		if (!sPrepareRequested || sPreparedWindow != nullptr
			|| ChordPalette::window.load() != nullptr)
			return;
	}
	UIString* title = nullptr;
	UIWindow* window = MakePaletteWindow(&title);
	{
		std::lock_guard<std::mutex> hold(sPreparedLock);
		// The same conditions are tested again because they may have changed meanwhile. If
		// ForgetPreparedChordPaletteWindow cleared the request, or BuildChordPaletteWindow stored
		// its own window, the result is false and the new window quits below.
		const bool wanted = sPrepareRequested && sPreparedWindow == nullptr
			&& ChordPalette::window.load() == nullptr;
		// Used up either way: one request gives at most one window.
		sPrepareRequested = false;
		if (wanted) {
			sPreparedWindow = window;
			sPreparedTitle = title;
			return;
		}
	}
	// A palette was built or torn down meanwhile: this one is not needed.
	window->Quit();
}

void ForgetPreparedChordPaletteWindow()
{
	UIWindow* window = nullptr;
	{
		// The pointer is taken out under the lock and the window quit after it. A window still
		// being made is covered by the cleared request, which makes its maker discard it.
		std::lock_guard<std::mutex> hold(sPreparedLock);
		sPrepareRequested = false;
		window = sPreparedWindow;
		sPreparedWindow = nullptr;
		sPreparedTitle = nullptr;
	}
	if (window != nullptr)
		window->Quit();
}

void BuildChordPaletteWindow()
{
	ChordPaletteState& state = ChordPalette::state;
	ChordPalette::defaultChord.Set("tmp", 0, nullptr, kKeyboardChord, kChordNoBass);
	ChordPalette::defaultScale = Scale("tmp", 0, nullptr);
	// Makes the next List rebuild create the view rather than reuse one from an earlier window.
	state.listRoot = nullptr;
	state.targetMode = kPaletteNoTarget;
	state.paletteOpen.store(false);
	state.placed.store(false);
	EditorServices* editor = Editor();
	// Made once and reused by later builds. Its parent is the "songeditor" context, or the
	// editor's root when that is not found, or null without an editor.
	if (ChordPalette::context.load() == nullptr) {
		Context* root = editor != nullptr ? editor->RootContext() : nullptr;
		Context* parent = root != nullptr ? root->FindChildByName("songeditor") : nullptr;
		ChordPalette::context.store(
			new ChordPaletteContext(parent != nullptr ? parent : root, "chordpopup"));
	}
	snprintf(state.title, sizeof(state.title), "%s", kPaletteFirstTitle);

	UIWindow* window = nullptr;
	{
		// Window and title label move over together and the shared pointers are cleared, so the
		// window has a single taker. With nothing prepared, the label is null for a moment and
		// MakePaletteWindow fills it in.
		std::lock_guard<std::mutex> hold(sPreparedLock);
		window = sPreparedWindow;
		state.titleLabel = sPreparedTitle;
		sPreparedWindow = nullptr;
		sPreparedTitle = nullptr;
	}
	if (window == nullptr)
		window = MakePaletteWindow(&state.titleLabel);
	// The theme and the help mode in force now, as if the window were made now.
	if (UIWindow* editorWindow = editor != nullptr ? editor->Window() : nullptr)
		CopyWindowTheme(window, editorWindow);
	SetHelpMode(window, PaletteSettings().enableHelp.load() != 0 ? kHelpModeTips : kHelpModeNone, 0,
		0, nullptr);
	// Whatever view the settings file named, a new window starts in List, matching the button its
	// header shows as chosen.
	PaletteSettings().viewMode.store(kPaletteViewList);

	if (window->LockHierarchy()) {
		window->RootElement()->CalcSizeLimits(true);
		window->UnlockHierarchy();
	}
	// Stored last, because a non-null pointer here counts as a finished palette for
	// OpenChordPalette and for PrepareChordPaletteWindow.
	ChordPalette::window.store(window);
}

void OpenChordPalette(int32 flags, PPoint position, StructureUnit* section, const Scale* scale,
	const Chord* chord, uint32 what, PMessageCallback handler, void* cookie)
{
	if (ChordPalette::window.load() == nullptr) {
		// A mere change of target does not build a palette; without the show flag and without a
		// window the call does nothing.
		if ((flags & kPaletteShow) == 0)
			return;
		BuildChordPaletteWindow();
	}
	UIWindow* window = ChordPalette::window.load();
	// Its first showing is where its caller asks for it; later ones only when so set.
	if (PaletteSettings().moveToCaller.load() == 0 && ChordPalette::state.placed.load())
		position = PPoint(-1, -1);
	// The flags carry the target mode and the show bit in one number; the mode is what remains
	// when the bit is masked out.
	const int32 mode = flags & ~kPaletteShow;
	const bool show = (flags & kPaletteShow) != 0;
	PMessage message(kPaletteTargetSectionWhat);
	switch (mode) {
		case kPaletteTargetSection: {
			// Added even when the section is null, so that RetargetToSection replaces the earlier
			// target instead of keeping it.
			message.AddPointer("fragment", section);
			if (section != nullptr) {
				// The path travels with the address because the message is handled later:
				// TargetSectionAccess then looks the unit up in the song by both, rather than
				// following a pointer that may have gone stale.
				char path[kSectionPathSize];
				section->GetPath(path, sizeof(path));
				message.AddString("path", path);
				message.AddPointer("composition", static_cast<Composition*>(section->Owner()));
			}
			break;
		}
		case kPaletteTargetPhraseEditor:
		case kPaletteTargetProgression:
			message.what = mode == kPaletteTargetPhraseEditor ? kPaletteTargetPhraseEditorWhat
															  : kPaletteTargetProgressionWhat;
			// Sent for null as well, so that a target without a scale or chord clears the one
			// remembered from before.
			message.AddBool("hasscale", scale != nullptr);
			if (scale != nullptr)
				AddScaleField(&message, "scale", *scale);
			message.AddBool("haschord", chord != nullptr);
			if (chord != nullptr)
				AddChordField(&message, "chord", *chord);
			message.AddInt32("what", (int32)what);
			message.AddPointer("handler", (void*)handler);
			message.AddPointer("cookie", cookie);
			break;
		default:
			// An unknown mode posts nothing, so the palette is neither retargeted nor moved or
			// shown.
			return;
	}
	message.AddPoint("position", position);
	message.AddBool("force_open", show);
	(void)window->PostMessage(&message);
}

void CloseChordPalette()
{
	if (UIWindow* window = ChordPalette::window.load()) {
		// Hides the window and keeps it, so the next opening reuses it with its context.
		window->Hide();
		ChordPalette::state.paletteOpen.store(false);
	}
}
