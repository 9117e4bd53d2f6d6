// The progression editor page and its message handler.
#include "ProgressionEditor.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "app/controls/EditorCodes.h"
#include "app/controls/UIButtonList2.h"
#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PLocker.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UIWindow.h"

#include "ChordPalette.h"
#include "ChordPaletteSettings.h"
#include "ChordPreview.h"
#include "PaletteControls.h"
#include "PaletteMessages.h"

namespace {


// Runs the progression editor page: it builds the controls, keeps the chords being edited, and
// previews them or stores them in the progression database. Button messages and palette deliveries
// arrive at static handlers that find the context and call its methods. The boxes hold the order
// of the progression but only point at chords, which the page's pool owns; saving and previewing
// read the boxes. The preview player works on its own thread and reports its end by a message to
// the editor window.
const char* const kContextName = "progressioneditor";
const char* const kBoxesHelp =
	"The progression being edited.\nInsert a new chord by selecting the\nsmall square between "
	"chord boxes.\nReplace a chord by selecting a chord box.\nRemove a chord by right clicking "
	"in a chord box\nand selecting 'Remove Chord' from the popup.";
const char* const kGroupHelp =
	"Select group in the database (optional).\nUse the '/' character to subgroup.\nThe "
	"following tokens can be used:\n\u2022 {date}: YYYY-MM-DD\n\u2022 {datetime}: YYYY-MM-DD "
	"HH:MM\n\u2022 {time}: HH:MM\n\u2022 {title}: composition title\n\u2022 {composer}: composer "
	"name";
constexpr uint32 kTextFieldFlags = 0x4E3;

// Atomic, and loaded once into a local before use, so the pointer that is tested for null is the
// same one that is called.
std::atomic<ProgressionSelectHook> sSelectHook{nullptr};

UIElement* Spacer(float width, float height, float policy = UI_SIZE_FIXED)
{
	return MakeSpacer(width, height, policy);
}

UIButton* MakePageButton(const char* label, uint32 what, float minWidth, float maxWidth,
	float maxHeight, const char* help, void* context)
{
	// The context travels as the callback's cookie and comes back as the first argument of
	// HandleMessage.
	PMessage message = CallbackMessage(what, ProgressionEditorContext::HandleMessage, context);
	UIButton* button = new UIButton(label, &message);
	button->SetSizing(minWidth, maxWidth, 10, maxHeight, UI_SIZE_FIXED, 0);
	if (help != nullptr)
		button->SetHelpText(help);
	return button;
}

UITextControl* MakeTextField(const char* name, const char* label, const char* text,
	const char* help)
{
	UITextControl* field = new UITextControl(PRect(0, 0, 160, 0), name, label, -1, kTextFieldFlags,
		(const PMessage*)nullptr);
	field->SetText(text);
	field->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
	field->SetHelpText(help);
	return field;
}

ProgressionEditorContext* LiveContext()
{
	// Looks the page up by name, so the result is null once it has gone. Code that holds an older
	// pointer compares it with this before using it.
	return dynamic_cast<ProgressionEditorContext*>(Context::FindByName(kContextName));
}

}  // namespace

const char* const kChordListToken = "{list of chords}";

void SetProgressionSelectHook(ProgressionSelectHook hook)
{
	sSelectHook.store(hook);
}

// A chord the page owns with the label its box shows.
struct ProgressionEditorContext::PoolEntry {
	explicit PoolEntry(const Chord& source)
	{
		// The entry copies the chord, so the box stays good after the palette or the database
		// changes or frees the source.
		chord.CopyFrom(source);
		Chord named(source);
		// The label is cut to kChordTextSize if the name is longer, and always ends in a
		// terminator.
		snprintf(label, sizeof(label), "%s",
			named.GetDisplayName(kNotationProgression, nullptr, true, true));
	}

	Chord chord;
	char label[kChordTextSize];
};

ProgressionEditorContext::ProgressionEditorContext(Context* parent) :
	Context(parent, kContextName, false),
	fLoaded(nullptr),
	fBoxes(nullptr),
	fName(nullptr),
	fGroup(nullptr),
	fPreview(nullptr),
	fApply(nullptr),
	fRoot(nullptr)
{
	// A chord without notes stands in until the palette delivers one; kOpenPaletteWhat passes its
	// address to the palette.
	fScratch.Set("tmp", 0, nullptr, kKeyboardChord, kChordNoBass);
	SetHandler(HandleMessage);
}

ProgressionEditorContext::~ProgressionEditorContext()
{
	// A preview still playing keeps its player, which no longer calls back here.
	if (AudioRenderer* engine = AudioRenderer::Engine()) {
		// Players are registered with the engine under the page's address, so this finds the
		// page's own one. Without the reset, the player's end would call back with a context that
		// is gone.
		if (RTSongRenderer* player = dynamic_cast<RTSongRenderer*>(engine->FindSource(this)))
			player->SetCallbacks(nullptr, nullptr, nullptr);
	}
}

// Builds the page and keeps pointers to the controls that later methods read or change. The other
// methods test these for null, as they may be called before the page is built.
UIElement* ProgressionEditorContext::BuildWindow(Composition*)
{
	UIBackground* root = new UIBackground(PRect(0, 0, 100, 100), "proot", kColorBase, 0);
	root->SetLayoutMode(UI_LAYOUT_ROW);
	UIElement* column = new UIElement(UI_LAYOUT_COLUMN, "", 0, 0);
	root->AddChildren(Spacer(16, 1), column, Spacer(16, 1));

	UIElement* buttons = new UIElement(UI_LAYOUT_ROW, "", 0, 0);
	// The preview button's message and the two box messages lead to HandleMessage with this
	// context, like those of the plain page buttons.
	PMessage preview = CallbackMessage(kPreviewWhat, HandleMessage, this);
	fPreview = new UIButton(PRect(0, 0, -1, -1), "progpreview", "Preview Progression", &preview);
	fPreview->SetSizing(10, 200, 10, 200, UI_SIZE_FIXED, 0);
	fPreview->SetStyle(kButtonToggle);
	fPreview->SetHelpText("Preview the progression using the chord preview settings");
	buttons->AddChildren(fPreview,
		MakePageButton("Open Chord Palette...", kOpenPaletteWhat, 10, 300, 50,
			"Open chord palette window", this));

	UIElement* boxesRow = new UIElement(UI_LAYOUT_ROW, "", 0, 0);
	boxesRow->SetSizing(1, 4096, 1, 168, 0, 0);
	PMessage pressed = CallbackMessage(kBoxPressedWhat, HandleMessage, this);
	PMessage released = CallbackMessage(kBoxReleasedWhat, HandleMessage, this);
	fBoxes = new UIButtonList2(true, false, 84, 20, &pressed, &released, 12);
	fBoxes->SetHelpText(kBoxesHelp);
	boxesRow->AddChild(fBoxes);

	UIString* hint = new UIString("Select the '+' button to insert, or the chord buttons to "
								  "overwrite a chord chosen from the palette",
		nullptr, kThemeContrastText);
	const PColor rule[4] = {PColor(kColorBase), PColor(0xDEFB4C), PColor(230, 230, 230),
		PColor(kColorBase)};
	UIBorder* separator = new UIBorder(PRect(0, 0, 100, 2), "", 4, 0, rule, 0, 0, nullptr);
	separator->SetSizing(10, 2800, 2, 2, -4, 0);

	UIElement* fields = new UIElement(UI_LAYOUT_ROW, "", 0, 0);
	fName = MakeTextField("PRname", "Name:", kChordListToken,
		"Name of the progression.\nBy using the special token '{list of chords}'\nthe "
		"progression can be named after the chords in it.");
	fGroup = MakeTextField("PRgroup", "Group:", "", kGroupHelp);
	fields->AddChildren(fName, Spacer(12, 1), fGroup,
		MakePageButton("Add To Progression Browser", kAddWhat, 10, 300, 50, nullptr, this));

	UIElement* actions = new UIElement(UI_LAYOUT_ROW, "", 0, 0);
	fApply = MakePageButton("Apply Changes", kApplyWhat, 100, 500, 50,
		"Update chord progression in the database\n(if applicable)", this);
	fApply->SetEnabled(false);
	actions->AddChildren(MakePageButton("Reset", kProgressionEditorReset, 10, 300, 50,
							 "Empty the list of chords", this),
		fApply);

	column->AddChildren(Spacer(1, 16), buttons, boxesRow, Spacer(1, 32), hint, separator, fields,
		actions, Spacer(1, 20));
	fRoot = root;
	return root;
}

bool ProgressionEditorContext::HandleMessage(void* cookie, PMessage* message)
{
	ProgressionEditorContext* self = (ProgressionEditorContext*)cookie;
	if (self == nullptr)
		return true;
	switch (message->what) {
		case kOpenPaletteWhat: {
			Scale scale;
			bool hasScale = false;
			{
				// The song's scale is copied inside this block because the pointer into the song
				// may be used only while SongRead is held. The palette is opened after the hold
				// has ended.
				SongRead read;
				Composition* composition = read.Song();
				Scale* inherited = composition != nullptr && composition->RootUnit() != nullptr
					? composition->RootUnit()->InheritedScale()
					: nullptr;
				if (inherited != nullptr) {
					scale = *inherited;
					hasScale = true;
				}
			}
			OpenChordPalette(kPaletteShow | kPaletteTargetProgression, PPoint(400, 100), nullptr,
				hasScale ? &scale : nullptr, &self->fScratch, kProgressionChordWhat, nullptr,
				nullptr);
			break;
		}
		case kProgressionEditorReset:
			self->LoadProgression(nullptr);
			break;
		case kProgressionEditorShow:
			// A null pointer empties the page, just as Reset does.
			self->LoadProgression((ChordProgression*)message->GetPointer("progression"));
			break;
		case kAddWhat:
			self->_AddToDatabase(true);
			break;
		case kPreviewWhat:
			self->_Preview();
			break;
		case kPlaceWhat: {
			Chord chord;
			// A chord given by pointer wins; otherwise the chord field is decoded into the local
			// copy. With neither, nothing is placed.
			if (const Chord* given = (const Chord*)message->GetPointer("chordptr"))
				self->PlaceChord(*given);
			else if (FindDeliveredChord(message, &chord))
				self->PlaceChord(chord);
			break;
		}
		case kBoxPressedWhat: {
			const void* data = message->GetPointer("dataptr");
			// A box of a page reset since the press has no chord left.
			if (data != nullptr && self->_Holds(data)) {
				// CurrentScale's result is kept in a local so that its address can be passed to
				// the preview.
				const Scale scale = ChordPalette::CurrentScale();
				PlayChordPreview(ChordPalette::PreviewFlags(), (const Chord*)data, &scale);
			}
			break;
		}
		case kBoxReleasedWhat:
			// The fold flag is masked out because it shapes how the chord is voiced, and the rest
			// of the flags tell the preview mode, as in _Preview.
			StopChordPreview(ChordPalette::PreviewFlags() & ~ChordPreviewFoldHigh);
			break;
		case kApplyWhat:
			self->_Apply();
			break;
		case kPreviewEnded:
			// Posted from the player's thread: the page may have gone since.
			if (self == LiveContext() && self->fPreview != nullptr) {
				HierarchyHold hold(self->fPreview);
				self->fPreview->SetEnabled(true);
				self->fPreview->SetValue(0);
			}
			break;
		default:
			break;
	}
	return true;
}

// The result tells whether the message was meant for this page, not whether a chord was placed: a
// release, an unreadable chord or a closed page still gives true.
bool ProgressionEditorContext::HandlePaletteDelivery(PMessage* message)
{
	if (message == nullptr || message->what != kProgressionChordWhat)
		return false;
	Chord chord;
	if (IsDeliveredRelease(message) || !FindDeliveredChord(message, &chord))
		return true;
	if (ProgressionEditorContext* self = LiveContext()) {
		// The palette is opened with fScratch as its chord, so opening it again starts from the
		// last one delivered.
		self->fScratch = chord;
		self->PlaceChord(chord);
	}
	return true;
}

void ProgressionEditorContext::LoadProgression(ChordProgression* progression)
{
	HierarchyHold hold(fRoot);
	// Remembered so that _Apply can write back to this progression; null makes _Apply add a new
	// one.
	fLoaded = progression;
	if (progression == nullptr) {
		if (fName != nullptr)
			fName->SetText(kChordListToken);
		if (fGroup != nullptr)
			fGroup->SetText("");
	} else {
		if (fName != nullptr)
			fName->SetText(progression->GetName());
		// The group path belongs to the database record, not to the progression, so it is looked
		// up by name. Without a record the field is left empty.
		const DBRecord* record = gChordProgressionDB != nullptr
			? gChordProgressionDB->FindRecordByName(progression->GetName())
			: nullptr;
		if (fGroup != nullptr)
			fGroup->SetText(record != nullptr ? record->fGroupPath : "");
	}
	// The boxes go before the pool, because their data pointers lead to chords that clearing the
	// pool frees.
	if (fBoxes != nullptr)
		fBoxes->RemoveAllItems();
	fPool.clear();
	for (int32 i = 0; progression != nullptr && i < progression->CountChords(); i++) {
		const Chord* chord = progression->ChordAt(i);
		if (chord == nullptr)
			continue;
		// Each entry is allocated on its own, so its address stays the same when the vector grows
		// and the boxes' pointers remain valid.
		fPool.push_back(std::make_unique<PoolEntry>(*chord));
		if (fBoxes != nullptr)
			fBoxes->InsertItem(fPool.back()->label, &fPool.back()->chord);
	}
}

void ProgressionEditorContext::PlaceChord(const Chord& chord)
{
	HierarchyHold hold(fRoot);
	// The entry of a chord that gets overwritten stays in the pool until the next LoadProgression,
	// so a pointer still held by a box or a pending press does not dangle.
	fPool.push_back(std::make_unique<PoolEntry>(chord));
	if (fBoxes != nullptr)
		fBoxes->SetItems(fPool.back()->label, &fPool.back()->chord);
}

// Only compares addresses and never reads through data, so it may be given the pointer of a chord
// already freed.
bool ProgressionEditorContext::_Holds(const void* data) const
{
	for (const auto& entry : fPool) {
		if (&entry->chord == data)
			return true;
	}
	return false;
}

void ProgressionEditorContext::_FillProgression(ChordProgression* progression) const
{
	// Goes by the boxes and not the pool: the pool is in order of placing and still holds
	// overwritten chords. Boxes without a chord are skipped.
	for (int32 i = 0; fBoxes != nullptr && i < fBoxes->CountItems(); i++) {
		if (const Chord* chord = (const Chord*)fBoxes->ItemDataAt(i))
			progression->AddChord(*chord);
	}
}

// Gives the typed name, or one made of the box labels if the field holds exactly the token: boxes
// C, Am and G give "C - Am - G". The size must be at least 1. A token inside a longer text is not
// replaced.
void ProgressionEditorContext::ChosenName(char* out, size_t size) const
{
	const char* text = fName != nullptr ? fName->Text() : kChordListToken;
	if (text == nullptr)
		text = "";
	if (strcmp(text, kChordListToken) != 0) {
		snprintf(out, size, "%s", text);
		return;
	}
	out[0] = '\0';
	size_t used = 0;
	for (int32 i = 0; fBoxes != nullptr && i < fBoxes->CountItems(); i++) {
		const char* label = fBoxes->ItemLabelAt(i);
		const int written =
			snprintf(out + used, size - used, "%s%s", i > 0 ? " - " : "", label ? label : "");
		// snprintf returns the length it wanted, so a result that reaches the space left means the
		// text was cut. With size 8, "C" and then "Fmaj7" leave "C - Fma", terminated, and the
		// loop ends.
		if (written < 0 || (size_t)written >= size - used)
			break;
		used += (size_t)written;
	}
}

void ProgressionEditorContext::_AddToDatabase(bool select)
{
	if (gChordProgressionDB == nullptr)
		return;
	// Handed to the database below and not deleted here; its name is still read for the hook after
	// that.
	ChordProgression* progression = new ChordProgression();
	_FillProgression(progression);
	char name[kProgressionNameSize];
	ChosenName(name, sizeof(name));
	progression->SetName(name);
	const char* group = fGroup != nullptr && fGroup->Text() != nullptr ? fGroup->Text() : "";
	gChordProgressionDB->AddProgression(progression, group);
	ProgressionSelectHook hook = sSelectHook.load();
	// The hook runs only while a "ProgressionDB" context exists, and only for the Add button,
	// since _Apply passes false.
	if (select && hook != nullptr && Context::FindByName("ProgressionDB") != nullptr)
		hook(progression->GetName(), group);
}

// Writes the page back into the loaded progression, or adds a new one if none is loaded or its
// record has gone. The record is looked up by the progression's address, so a freed one is not
// read.
void ProgressionEditorContext::_Apply()
{
	// The page keeps the database's own progression: one whose record has gone is not touched.
	if (fLoaded != nullptr
		&& (gChordProgressionDB == nullptr
			|| gChordProgressionDB->FindRecordByPayload(fLoaded) == nullptr))
		fLoaded = nullptr;
	if (fLoaded == nullptr) {
		_AddToDatabase(false);
		return;
	}
	// Clearing comes first because _FillProgression appends. The boxes point at the pool's copies,
	// so this does not empty them.
	fLoaded->ClearList();
	_FillProgression(fLoaded);
	char name[kProgressionNameSize];
	ChosenName(name, sizeof(name));
	// The name is set only if it changed; an unchanged one leaves the progression's name alone.
	if (strcmp(name, fLoaded->GetName()) != 0)
		fLoaded->SetName(name);
	gChordProgressionDB->MoveToGroup(fLoaded,
		fGroup != nullptr && fGroup->Text() != nullptr ? fGroup->Text() : "");
}

// Works as a switch: a press while the page's own player is running ends the playback, and
// otherwise a new player is made. The button is a toggle, so each way out that starts nothing pops
// it up again.
void ProgressionEditorContext::_Preview()
{
	AudioRenderer* engine = AudioRenderer::Engine();
	if (engine != nullptr) {
		RTSongRenderer* own = dynamic_cast<RTSongRenderer*>(engine->FindSource(this));
		if (own != nullptr && own->IsPlaying()) {
			// The button is not popped here; the player's finish callback does that through
			// kPreviewEnded.
			own->PlayNextOrStop();
			return;
		}
	}
	if (fBoxes == nullptr || fBoxes->CountItems() == 0 || engine == nullptr) {
		_PopPreviewButton();
		return;
	}
	ChordProgression progression;
	_FillProgression(&progression);
	const int32 flags = ChordPalette::PreviewFlags();
	// One flag word carries two things: the fold bit decides between folding and root position,
	// and the remaining bits are the mode.
	const int32 mode = flags & ~ChordPreviewFoldHigh;
	const bool rootPosition = (flags & ChordPreviewFoldHigh) == 0;
	EditorServices* editor = Editor();
	Composition* preview = nullptr;
	{
		// Held while the preview is made, since CreateProgressionPreview is given the current
		// song.
		SongRead read;
		preview = Composition::CreateProgressionPreview(progression, read.Song(),
			editor != nullptr ? editor->PreviewInstrument(kPreviewInstrumentChord) : nullptr,
			editor != nullptr ? editor->PreviewInstrument(kPreviewInstrumentBass) : nullptr, mode,
			(int16)PaletteSettings().bassLowestNote.load(), false, rootPosition, nullptr);
	}
	if (preview == nullptr) {
		_PopPreviewButton();
		return;
	}
	if (editor != nullptr)
		editor->SendMidiProgramChanges(preview);
	// The page's own player only: another preview's player is never taken over.
	RTSongRenderer* player = new RTSongRenderer(preview, true, true, true);
	// Set before the player starts, so that the end of even a very short preview is reported.
	player->SetCallbacks(nullptr, _OnPreviewFinished, this);
	player->Start(0, 0, -1, false);
	engine->AddSource(player, this);
	// AddSource's outcome is seen only by looking the player up again; if it is not there, it
	// still belongs to this method.
	if (engine->FindSource(this) == nullptr) {
		// The engine is going away and did not take the player.
		delete player;
		_PopPreviewButton();
	}
}

// Only sets the value back to 0, which raises the toggle; the message handler for the preview's
// end also enables the button.
void ProgressionEditorContext::_PopPreviewButton()
{
	if (fPreview == nullptr)
		return;
	HierarchyHold hold(fPreview);
	fPreview->SetValue(0);
}

void ProgressionEditorContext::_OnPreviewFinished(void* context)
{
	// The player's thread: the button is set on the editor window's looper.
	EditorServices* editor = Editor();
	// Without an editor window there is no thread to hand the message to, so the end goes
	// unreported.
	UIWindow* window = editor != nullptr ? editor->Window() : nullptr;
	if (window == nullptr)
		return;
	// The context is passed on without being read, since the page may be gone; HandleMessage
	// compares it with the live page before use.
	PMessage ended = CallbackMessage(kPreviewEnded, HandleMessage, context);
	(void)window->PostMessage(&ended);
}
