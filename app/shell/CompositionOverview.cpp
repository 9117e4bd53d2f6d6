// The composition at a glance.
#include "CompositionOverview.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/chordpalette/PaletteMessages.h"
#include "app/songeditor/ToolbarRows.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PList.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "graphics/PFontManager.h"
#include "music/Chord.h"
#include "music/NoteNames.h"
#include "music/Scale.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UIWindow.h"

#include "EditorCommands.h"

namespace {

constexpr int32 kFragmentDepth = 3;
constexpr int32 kMaxChordCards = 32;
constexpr int32 kMaxTrackRows = 16;
constexpr float kCardWidth = 76;
constexpr float kCardHeight = 54;
constexpr float kFieldWidth = 300;
// The strip's margin at the page's left and right edges, the song editor's toolbars' too.
constexpr float kStripIndent = 8;
// The fragment cards: the theme's button colour shade and a light edge.
constexpr uint32 kCardColour = 0xFF3C5A78;
constexpr uint32 kCardEdge = 0x60FFFFFF;
// Below the cards, the room the window manager's title bar takes above the palette's client area.
constexpr float kPaletteTitleRoom = 32;

UIString* Text(const char* text, const char* face, int32 style, float size, uint32 colour)
{
	PFont* font = PFontManager::Get()->GetFont(face, style, size, 0);
	UIString* label = new UIString(text, font, colour);
	if (font != nullptr)
		font->Release();
	return label;
}

UIElement* Gap(float width, float height)
{
	return new UIElement(PRect(0, 0, 1, 1), nullptr, 0, width, width, height, height, UI_SIZE_FIXED,
		0);
}

UIElement* Filler()
{
	return new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 0, 4096, 0, 4096, UI_SIZE_PROPORTIONAL, 0);
}

UITextControl* Field(const char* name, const char* label, uint32 what)
{
	PMessage message(what);
	UITextControl* field =
		new UITextControl(PRect(0, 0, kFieldWidth, 22), name, label, 80, kTextFieldEdges, &message);
	field->SetSizing(kFieldWidth, kFieldWidth, 22, 22, UI_SIZE_FIXED, 0);
	return field;
}

// A fragment's card: a press asks the editor window to open the chord palette on the fragment,
// named by its path (the request the song view's chord row makes).
class ChordCard : public UIRoundedBackground {
public:
	explicit ChordCard(const StructureUnit* fragment) :
		UIRoundedBackground(PRect(0, 0, kCardWidth, kCardHeight), "chordcard", kCardColour, 0),
		fRequest(kOpenSectionPaletteWhat)
	{
		AddSectionPath(&fRequest, fragment);
		SetFlags(Flags() | UI_FLAG_MOUSE_DOWN);
		SetHelpText("Choose the chord in the chord palette");
	}

	// Hidden by its strip for want of room.
	bool clipped = false;

	void MouseDown(const UIMouseEvent& event) override
	{
		UIWindow* window = Window();
		if (window == nullptr || !event.HoldsButton(UIMouseButton::kPrimary))
			return;
		// The palette opens below the cards, its title bar clear of them, the first time and
		// whenever it is set to open where it is asked for.
		PMessage request(fRequest);
		const PRect strip = Parent() != nullptr ? Parent()->Frame() : Frame();
		request.AddPoint("position",
			window->ConvertToScreen(PPoint(Frame().left, strip.bottom + kPaletteTitleRoom)));
		(void)window->PostMessage(&request);
	}

private:
	PMessage fRequest;
};

// The fragments' cards in a row that asks for no width of its own: it takes the room it is
// given and hides the cards that do not fit in it whole.
class ChordStrip : public UIElement {
public:
	ChordStrip() : UIElement(UI_LAYOUT_ROW, "chords", UI_SIZE_PROPORTIONAL, 0) {}

	void CalcSizeLimits(bool recursive) override
	{
		UIElement::CalcSizeLimits(recursive);
		float minWidth, maxWidth, minHeight, maxHeight;
		GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
		SetEffectiveSizing(0, maxWidth, minHeight, maxHeight);
	}

	void Layout(float width, float height, bool invalidate) override
	{
		float x = 0;
		for (int32 i = 0; i < CountChildren(); i++) {
			ChordCard* card = static_cast<ChordCard*>(ChildAt(i));
			float cardWidth;
			card->GetPreferredSize(&cardWidth, nullptr);
			const bool fits = x + cardWidth <= width;
			if (fits == card->clipped) {
				card->clipped = !fits;
				if (fits)
					card->Show();
				else
					card->Hide();
			}
			x += cardWidth + Spacing();
		}
		UIElement::Layout(width, height, invalidate);
	}
};

// The chord's name by its notes: a chord by scale degree in brackets, its quality written
// against its root as in "(C)" and "(Am)". The name is built in a copy, as a chord keeps its
// text in itself.
void CardName(const Chord& chord, const Scale* scale, char* name, size_t size)
{
	Chord shown(chord);
	char* rootEnd = nullptr;
	char* text = shown.GetDisplayName(0, scale, true, false, &rootEnd);
	if (text == nullptr)
		return;
	if (text[0] == '(' && rootEnd != nullptr && rootEnd > text && rootEnd[-1] == ' ')
		memmove(rootEnd - 1, rootEnd, strlen(rootEnd) + 1);
	StrCopy(name, text, size);
}

UIElement* MakeChordCard(const char* chord, const StructureUnit* fragment)
{
	ChordCard* card = new ChordCard(fragment);
	card->SetCornerRadius(6);
	card->SetBorder(kCardEdge, 1);
	card->SetLayoutMode(UI_LAYOUT_COLUMN);
	card->SetSizing(kCardWidth, kCardWidth, kCardHeight, kCardHeight, UI_SIZE_FIXED, 0);
	card->SetInsets(8, 6, 8, 6);
	card->SetSpacing(2);
	for (UIString* label : {Text(chord, "systembold", 1, 16, 0xFFFFFFFF),
			 Text(fragment->BaseName(), "system", 0, 0, 0xFFC8D8E8)}) {
		// Centred across the card.
		label->SetSizing(-1, -1, -1, -1, -4, 0.5f);
		card->AddChild(label);
	}
	return card;
}

// The editor's file and transport commands, as the composition inspector offers them, into
// the row.
UIElement* FillCommandRow(UIElement* row)
{
	struct Command {
		const char* name;
		const char* label;
		uint32 what;
		const char* help;
	};
	const Command commands[] = {
		{"new", "New", kNewComposition, "Create a new composition."},
		{"open", "Open...", kOpenComposition, "Open a composition file."},
		{"save", "Save", kSaveComposition, "Save the composition <S>."},
		{"saveas", "Save As...", kSaveCompositionAs,
			"Save the composition under a new name <Shift S>."},
		{"exportmidi", "Export MIDI...", kExportMidi, "Export the composition as a MIDI file <E>."},
		{"exportwav", "Export WAV...", kExportWav, "Render the composition into a WAV file."},
		{"exportaiff", "Export AIFF...", kExportAiff, "Render the composition into an AIFF file."},
		{"play", "Play", kTransportPlay, "Play the composition from the play cursor <Space>."},
		{"stop", "Stop", kTransportStop, "Stop the playback <Space>."},
	};
	row->SetSpacing(6);
	for (const Command& command : commands) {
		UIButton* button = new UIButton(command.name, command.label, command.what);
		button->SetHelpText(command.help);
		button->SetSizing(10, 300, 10, 40, UI_SIZE_FIXED, 0);
		row->AddChild(button);
	}
	return row;
}

void CollectFragments(StructureUnit* unit, PList* list)
{
	if (unit == nullptr)
		return;
	unit->CollectUnits(list, kFragmentDepth, kFragmentDepth, true);
}

// Puts the elements made in place of the parent's children. The old ones go only now: the
// fonts the new ones share with them are not let go and made again at every refresh.
void ReplaceChildren(UIElement* parent, const std::vector<UIElement*>& made)
{
	parent->RemoveAllChildren(false);
	for (UIElement* child : made)
		parent->AddChild(child);
}

}  // namespace

CompositionOverview::CompositionOverview() :
	fPage(nullptr),
	fHeading(nullptr),
	fDetails(nullptr),
	fChords(nullptr),
	fTracks(nullptr),
	fTitleField(nullptr),
	fComposerField(nullptr)
{
}

UIElement* CompositionOverview::Build(const char* pageName)
{
	UIBackground* page = new UIBackground(PRect(0, 0, 1, 1), pageName, kColorBase, 0);
	page->SetLayoutMode(UI_LAYOUT_COLUMN);
	page->SetSizing(1, 4096, 1, 4096, UI_SIZE_PROPORTIONAL, 0);
	page->SetInsets(28, 22, 28, 12);
	page->SetSpacing(6);
	fPage = page;

	fHeading = Text("", "systembold", 1, 24, kColorOnBase);
	fDetails = Text("", "system", 0, 12, kColorGreyOnReference);
	page->AddChild(FillCommandRow(new UIElement(UI_LAYOUT_ROW, "commands", UI_SIZE_FIXED, 0)));
	page->AddChild(Gap(1, 10));
	page->AddChild(fHeading);
	page->AddChild(fDetails);
	page->AddChild(Gap(1, 14));

	page->AddChild(Text("Song", "systembold", 1, 12, kColorOnBase));
	fChords = new UIElement(UI_LAYOUT_ROW, "chords", UI_SIZE_FIXED, 0);
	fChords->SetSpacing(8);
	page->AddChild(fChords);
	page->AddChild(Gap(1, 14));

	page->AddChild(Text("Tracks", "systembold", 1, 12, kColorOnBase));
	fTracks = new UIElement(UI_LAYOUT_COLUMN, "tracks", UI_SIZE_FIXED, 0);
	fTracks->SetSpacing(3);
	page->AddChild(fTracks);
	page->AddChild(Gap(1, 18));

	fTitleField = Field("title", "Title", kRenameComposition);
	fComposerField = Field("composer", "Composer", kSetComposer);
	page->AddChild(fTitleField);
	page->AddChild(fComposerField);
	page->AddChild(Filler());
	return page;
}

UIElement* CompositionOverview::BuildStrip(SongEditorRoot* page)
{
	UIBackground* strip = new UIBackground(PRect(0, 0, 1, 1), "commandstrip", kColorBase, 0);
	strip->SetLayoutMode(UI_LAYOUT_COLUMN);
	// As wide as the page, as high as it asks to be where there is room.
	strip->SetSizing(1, 4096, 1, 4096, UI_SIZE_SHRINK_ONLY, 0);
	strip->SetInsets(kStripIndent, 6, kStripIndent, 6);
	strip->SetSpacing(4);
	fPage = strip;
	fTitleField = Field("title", "Title", kRenameComposition);
	fComposerField = Field("composer", "Composer", kSetComposer);
	UIElement* fields = new UIElement(UI_LAYOUT_COLUMN, "fields", UI_SIZE_FIXED, 0);
	fields->SetSpacing(4);
	fields->AddChildren(fTitleField, fComposerField);
	// The fragments' chords beside the fields, as high as a card whether there are any or not,
	// as many as the room beside the fields holds.
	fChords = new ChordStrip();
	fChords->SetSpacing(8);
	fChords->SetSizing(0, 4096, kCardHeight, kCardHeight, UI_SIZE_PROPORTIONAL, 0);
	UIElement* row = new UIElement(UI_LAYOUT_ROW, "fieldrow", UI_SIZE_PROPORTIONAL, 0);
	row->SetSpacing(24);
	row->AddChildren(fields, fChords);
	// The commands go on to a second line where the page is too narrow for them.
	WrappingRow* commands = new WrappingRow();
	commands->SetName("commands");
	page->AddWrappingRow(commands);
	strip->AddChildren(FillCommandRow(commands), row);
	return strip;
}

const char* CompositionOverview::Heading() const
{
	// The strip names the composition in its title field.
	if (fHeading == nullptr)
		return fTitleField != nullptr && fTitleField->Text() != nullptr ? fTitleField->Text() : "";
	return fHeading->Text();
}

void CompositionOverview::Refresh(Composition* composition)
{
	if (fPage == nullptr || composition == nullptr)
		return;
	fTitleField->SetText(composition->Name());
	fComposerField->SetText(composition->Composer());
	StructureUnit* root = composition->RootUnit();
	PList fragments;
	CollectFragments(root, &fragments);
	std::vector<UIElement*> cards;
	for (int32 i = 0; i < fragments.CountItems() && i < kMaxChordCards; i++) {
		StructureUnit* fragment = (StructureUnit*)fragments.ItemAt(i);
		const Chord* chord = fragment->InheritedChord();
		char name[kChordTextSize] = "-";
		if (chord != nullptr && chord->Exists())
			CardName(*chord, fragment->InheritedScale(), name, sizeof(name));
		cards.push_back(MakeChordCard(name, fragment));
	}
	ReplaceChildren(fChords, cards);
	// The strip shows the fields and the chords only.
	if (fHeading != nullptr)
		_RefreshDetails(composition);
	fPage->CalcSizeLimits(true);
	fPage->Layout(fPage->Frame().Width(), fPage->Frame().Height(), true);
	fPage->Invalidate(false);
}

void CompositionOverview::_RefreshDetails(Composition* composition)
{
	fHeading->SetText(composition->Name(), false);
	StructureUnit* root = composition->RootUnit();
	char key[64] = "no key";
	if (root != nullptr && root->fScale.GetName()[0] != '\0')
		snprintf(key, sizeof(key), "%s %s", NoteNameOf(root->fScale.GetRoot()),
			root->fScale.GetName());
	char details[256];
	snprintf(details, sizeof(details),
		"by %s   \xC2\xB7   %.0f BPM   \xC2\xB7   %d/4   \xC2\xB7   %s", composition->Composer(),
		root != nullptr ? root->InheritedTempo() : 120.0f,
		root != nullptr ? (int)root->InheritedBeatsPerBar() : 4, key);
	fDetails->SetText(details, false);

	std::vector<UIElement*> rows;
	for (int32 i = 0, shown = 0; i < composition->CountTracks() && shown < kMaxTrackRows; i++) {
		Track* track = composition->TrackAt(i);
		// The metronome's track is the player's own.
		if (track->ID() == kMetronomeTrackID)
			continue;
		shown++;
		const char* name = track->DisplayName();
		const char* instrument = track->GetInstrument()->fName[0] != '\0'
			? track->GetInstrument()->fName
			: "no instrument";
		char row[160];
		if (strcmp(name, instrument) == 0)
			snprintf(row, sizeof(row), "%d   %s", (int)shown, name);
		else
			snprintf(row, sizeof(row), "%d   %s   (%s)", (int)shown, name, instrument);
		rows.push_back(Text(row, "system", 0, 0, kColorOnBase));
	}
	ReplaceChildren(fTracks, rows);
}
