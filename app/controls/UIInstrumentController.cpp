// The instrument chooser: its parts, the refresh from the instrument, loading, the plug-in
// messages and drops.
#include "UIInstrumentController.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "app/controls/DragCodes.h"
#include "app/edits/EditorServices.h"
#include "app/edits/InstrumentCommands.h"
#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PList.h"
#include "framework/PLocker.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/Database.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"
#include "playback/VstInstrumentMenus.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIAlert.h"
#include "ui/core/UIWindow.h"

#include "ChooserDrops.h"
#include "ElementLocks.h"

namespace {

constexpr const char* kPartName = "UIIC";
constexpr const char* kLoadFailedTitle = "VSTi plug-in could not be loaded";
// Wide enough for "Instrument:" in the interface font.
constexpr float kCaptionWidth = 72;

// The controllers that exist, so that a message naming one is acted on only while it lives.
std::mutex sLiveLock;
// Guarded by sLiveLock. The constructor adds the controller as its last step and the destructor
// removes it as its first, and _IsLive() looks up the address without using the object behind it.
PList sLiveControllers;

UIString* Caption(const char* text)
{
	UIString* caption =
		new UIString(PRect(0, 20, 200, 41), kPartName, text, nullptr, kColorOnReference);
	caption->SetSizing(kCaptionWidth, kCaptionWidth, 2, 20, UI_SIZE_FIXED, 0.5f);
	return caption;
}

UIMenuField* Chooser(const char* help, MenuFieldCallback callback, void* controller)
{
	UIMenuField* field =
		new UIMenuField(PRect(), kPartName, "", "Select", -1, nullptr, 3, callback);
	field->SetSizing(10, 190, 10, 50, UI_SIZE_FIXED, 0);
	field->SetUserData(controller);
	field->SetHelpText(help);
	return field;
}

UIButton* SmallButton(const char* label, uint32 what, void* controller, const char* help)
{
	PMessage message(what);
	message.AddPointer("source", controller);
	// Only the Edit message carries a callback, with the controller as its cookie. The Save
	// message has none and names its controller just through "source".
	if (what == kInstrumentEditCode)
		message.SetCallback(UIInstrumentController::HandlePluginMessage, controller);
	UIButton* button = new UIButton(PRect(0, 0, 40, 23), kPartName, label, &message);
	button->SetSizing(32, 32, 23, 23, UI_SIZE_FIXED, 0);
	button->SetHelpText(help);
	return button;
}

// The flag behind hidden records what was done last, so repeated calls with the same wish do not
// stack up Hide() or Show() calls. A null button is accepted because the Save button can be left
// out.
void ShowWhen(UIButton* button, bool show, bool* hidden)
{
	if (button == nullptr)
		return;
	if (show && *hidden) {
		button->Show();
		*hidden = false;
	} else if (!show && !*hidden) {
		button->Hide();
		*hidden = true;
	}
}

// The loaded plug-in instance, when it is still live.
VstInstance* LiveInstance(const Instrument* instrument)
{
	// The pointer kept by the instrument does not prove that the instance still exists, so the
	// host is asked first. Callers may use the result without another check as long as it is not
	// null.
	VstInstance* instance = instrument != nullptr ? instrument->GetVstInstance() : nullptr;
	VstHost* host = VstHost::Existing();
	return instance != nullptr && host != nullptr && host->HasInstance(instance) ? instance
																				 : nullptr;
}

// Runs on the window's looper thread: the one set of plug-in handlers a window needs for all
// its instrument controllers (AddHandler does not add the same entry twice).
bool InstallHandlers(void* cookie, PMessage*)
{
	PLooper* window = static_cast<PLooper*>(cookie);
	const uint32 codes[] = {kInstrumentEditCode, kVstEditorClosedNotice, kVstProgramChangedNotice};
	// The cookie is null because one handler serves every controller in the window.
	// HandlePluginMessage() then takes the controller from the message.
	for (uint32 code : codes)
		(void)window->AddHandler(code, UIInstrumentController::HandlePluginMessage, nullptr);
	return true;
}

}  // namespace

UIInstrumentController::UIInstrumentController(PRect frame, const char* name, const char* label,
	uint32 flags, const void* ownerComposition, int32 ownerSlot, const PMessage* message) :
	UIBackground(frame, name, 0, 1),
	fLabelText(nullptr),
	fFlags(flags | kInstrumentControllerPluginHandlers),
	fInstrument(nullptr),
	fTrackID(-1),
	fOwnerComposition(ownerComposition),
	fOwnerSlot(ownerSlot),
	fBorrowed(false),
	fLabelString(nullptr),
	fPresetString(nullptr),
	fSourceMenu(nullptr),
	fPresetMenu(nullptr),
	fEditButton(nullptr),
	fSaveButton(nullptr),
	fEditHidden(false),
	fSaveHidden(false),
	fPostCode(message != nullptr ? message->what : 0),
	fListenedInstance(nullptr),
	fListenedWindow(nullptr)
{
	SetColor(kChooserTransparent, false);
	SetFlags(Flags() | UI_FLAG_MOUSE_MOVED);
	SetLayoutMode(UI_LAYOUT_COLUMN);
	SetSizing(-1, -1, -1, -1, UI_SIZE_FIXED, 0);
	// The caption element does not exist yet, so this call only stores the copy that Caption()
	// receives below.
	SetLabelText(label);

	fLabelString = Caption(fLabelText);
	fSourceMenu = Chooser("Select a VSTi, SF2 or MIDI instrument.", SourceMenuSelected, this);
	(void)BuildVSTiInstanceMenu(fSourceMenu->Menu(), ownerComposition != nullptr, ownerComposition);
	fSourceMenu->UpdateLabelFromMarked();
	fEditButton = SmallButton("Edit", kInstrumentEditCode, this, "Open VSTi editor window.");
	UIElement* sourceRow = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	sourceRow->AddChildren(fLabelString, fSourceMenu, fEditButton);

	fPresetString = Caption("Preset:");
	fPresetMenu = Chooser("Select a preset from the current\nVSTi, SF2 or MIDI instrument.",
		PresetMenuSelected, this);
	(void)BuildVSTiPresetMenu(fPresetMenu->Menu(), "GeneralMIDI", nullptr, false);
	// With this flag fSaveButton stays null for the controller's whole life, so code that touches
	// the button has to allow for that.
	if ((fFlags & kInstrumentControllerNoSaveButton) == 0) {
		fSaveButton = SmallButton("Save", kInstrumentStateCode, this,
			"Store current VSTi state as an instrument preset.\nYou can recall this state "
			"anytime by selecting\nthe preset.");
	}
	UIElement* presetRow = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	presetRow->AddChildren(fPresetString, fPresetMenu, fSaveButton);
	AddChildren(sourceRow, presetRow);
	SetPreferredSize(kPreferredWidth, kPreferredHeight);

	UIElement* parts[] = {fSourceMenu, fPresetMenu, fEditButton, fSaveButton};
	for (UIElement* part : parts)
		ForwardDragHovers(part, this);
	// Registration comes last, when the parts exist, so that a message cannot find a half-built
	// controller through _IsLive().
	std::lock_guard<std::mutex> hold(sLiveLock);
	sLiveControllers.AddItem(this);
}

UIInstrumentController::~UIInstrumentController()
{
	{
		std::lock_guard<std::mutex> hold(sLiveLock);
		(void)sLiveControllers.RemoveItem(this);
	}
	// This runs before Unload(), while an instance of the controller's own instrument can still be
	// there to drop its listener.
	_StopListening();
	free(fLabelText);
	// A borrowed instrument belongs to the caller or the song and is left alone here.
	if (OwnsInstrument()) {
		fInstrument->Unload();
		delete fInstrument;
	}
}

bool UIInstrumentController::_IsLive(const UIInstrumentController* controller)
{
	std::lock_guard<std::mutex> hold(sLiveLock);
	return controller != nullptr && sLiveControllers.HasItem(controller);
}

void UIInstrumentController::AttachedToWindow()
{
	UIWindow* window = Window();
	if (window == nullptr || (fFlags & kInstrumentControllerPluginHandlers) == 0)
		return;
	// The handler list belongs to the looper's thread; the tree may be built on another one.
	PMessage install(kInstallHandlers);
	// InstallHandlers() casts the void pointer straight back to PLooper*, so it has to be made
	// from a PLooper* here. Passing the UIWindow* itself could yield a wrong address if the base
	// is not at the start of the object.
	install.SetCallback(InstallHandlers, static_cast<PLooper*>(window));
	(void)window->PostMessage(&install);
}

void UIInstrumentController::CalcPreferredSize()
{
	SetPreferredSize(kPreferredWidth, kPreferredHeight);
}

void UIInstrumentController::SetLabelText(const char* text)
{
	HierarchyScope hierarchy(this);
	free(fLabelText);
	// A null text is stored as an empty string, so fLabelText is a real string that can go to the
	// caption as it is.
	fLabelText = strdup(text != nullptr ? text : "");
	if (fLabelString != nullptr)
		fLabelString->SetText(fLabelText);
}

void UIInstrumentController::SetEnabled(bool enabled)
{
	HierarchyScope hierarchy(this);
	UIElement* parts[] = {fLabelString, fPresetString, fSourceMenu, fPresetMenu, fEditButton,
		fSaveButton};
	for (UIElement* part : parts) {
		if (part != nullptr)
			part->SetEnabled(enabled);
	}
}

bool UIInstrumentController::AcceptsDrops() const
{
	// SetEnabled() switches the parts together, so the source menu can answer for both choosers.
	return fSourceMenu->IsEnabled();
}

void UIInstrumentController::SetInstrument(::Instrument* instrument, const void* ownerComposition,
	int32 ownerSlot)
{
	// An instrument handed back to the controller that already owns it is not deleted. It becomes
	// borrowed below, and from then on the caller has to release it.
	if (OwnsInstrument() && instrument != fInstrument) {
		fInstrument->Unload();
		delete fInstrument;
	}
	fInstrument = instrument;
	// A negative ID ends track mode: _Resolve(), _Target() and the conditional song locks all go
	// by this field.
	fTrackID = -1;
	fOwnerComposition = ownerComposition;
	fOwnerSlot = ownerSlot;
	fBorrowed = true;
	Update();
}

void UIInstrumentController::SetTrack(int32 trackID)
{
	if (OwnsInstrument()) {
		fInstrument->Unload();
		delete fInstrument;
	}
	// The pointer stays null until Update() resolves the track. A negative ID therefore shows
	// nothing, because _Resolve() then finds neither a track nor an instrument.
	fInstrument = nullptr;
	fTrackID = trackID;
	fOwnerSlot = trackID;
	fBorrowed = true;
	Update();
}

bool UIInstrumentController::_Resolve()
{
	// Clearing these first keeps the name of a former track's missing plug-in from showing up on
	// another instrument.
	fMissingPlugin.clear();
	fMissingPreset.clear();
	if (fTrackID < 0)
		return fInstrument != nullptr;
	// Dropping the old pointer first means that a failed lookup cannot leave one from an earlier
	// lock.
	fInstrument = nullptr;
	// This lock ends when the method returns. A caller that goes on to use a track's fInstrument
	// therefore takes its own SongRead before calling and keeps it for as long as it uses the
	// pointer.
	SongRead read;
	Track* track = read.IsLocked() ? read.Song()->FindTrackByID(fTrackID) : nullptr;
	if (track == nullptr)
		return false;
	fInstrument = track->GetInstrumentRecord();
	fMissingPlugin = track->UnresolvedPlugin();
	fMissingPreset = track->UnresolvedInstrument();
	fOwnerComposition = read.Song();
	return true;
}

// #pragma mark - Refresh

const char* UIInstrumentController::_TopGroup(char* out, size_t size) const
{
	// Keeps the part of the group path before the first slash: "Keys/Piano" gives "Keys", and a
	// path without a slash stays whole. Without an instrument or record the result is empty.
	out[0] = '\0';
	if (fInstrument == nullptr || fInstrument->fRecord == nullptr)
		return out;
	StrCopy(out, fInstrument->fRecord->fGroupPath, size);
	if (char* slash = strchr(out, '/'))
		*slash = '\0';
	return out;
}

void UIInstrumentController::Update()
{
	HierarchyScope hierarchy(this);
	// The song lock is taken after the hierarchy and released before it. RebuildInstanceMenu() and
	// _ProgramChanged() use the same order, and reversing it in one place could deadlock two
	// threads.
	std::unique_ptr<SongRead> read(fTrackID >= 0 ? new SongRead : nullptr);
	// A missing track or an instrument without a record leaves the chooser showing what it showed
	// before.
	if (!_Resolve() || fInstrument->fRecord == nullptr)
		return;
	SetColor(kChooserTransparent, true);
	char group[kGroupPathSize];
	_TopGroup(group, sizeof(group));
	VstInstance* instance = LiveInstance(fInstrument);

	PMenu* sources = fSourceMenu->Menu();
	sources->ClearMarks();
	// The first matching entry gets the mark and ends the search, so menu order decides when both
	// the group and the live instance are listed.
	for (int32 i = 0; i < sources->CountItems(); i++) {
		PMessage* message = sources->ItemAt(i)->Message();
		if (message == nullptr)
			continue;
		const char* entryGroup = message->GetString("group");
		const bool groupEntry = message->what == kInstrumentGroupCode && entryGroup != nullptr
			&& strcmp(entryGroup, group) == 0;
		const bool instanceEntry = message->what == kInstrumentLiveInstanceCode
			&& instance != nullptr && message->GetPointer("vsti") == instance;
		if (groupEntry || instanceEntry) {
			sources->ItemAt(i)->SetMarked(true);
			break;
		}
	}
	fSourceMenu->UpdateLabelFromMarked();

	// True only with a live instance, which is what allows the HasEditor() call further down. It
	// also decides whether the Save button and the state entry are offered.
	const bool plugin = fInstrument->fKind == kInstrumentKindVST && instance != nullptr;
	// The presets depend on the group, so the menu is built again from nothing instead of being
	// marked anew like the source menu.
	fPresetMenu->Menu()->RemoveAllItems();
	(void)BuildVSTiPresetMenu(fPresetMenu->Menu(), group, fInstrument->fName,
		plugin && (fFlags & kInstrumentControllerStateEntry) != 0);
	fPresetMenu->UpdateLabelFromMarked();
	// A plug-in the song names that no plug-in folder holds: the row names the track's choice,
	// which the song keeps, not the default instrument that plays meanwhile.
	if (!fMissingPlugin.empty()) {
		// This has to follow both UpdateLabelFromMarked() calls, which would replace these labels,
		// and precede _Relayout(), which measures them. A missing plug-in "Synth" shows as "Synth
		// (not found)".
		sources->ClearMarks();
		fSourceMenu->SetLabel((fMissingPlugin + " (not found)").c_str());
		fPresetMenu->Menu()->ClearMarks();
		fPresetMenu->SetLabel(fMissingPreset.c_str());
	}
	_Relayout();

	ShowWhen(fEditButton, plugin && instance->HasEditor(), &fEditHidden);
	ShowWhen(fSaveButton, plugin, &fSaveHidden);
}

void UIInstrumentController::_Relayout()
{
	// The menus' new labels change their sizes: the rows are placed again around them.
	UIWindow* window = Window();
	// There may be no window yet, or the lock may fail. The result is kept so that only a lock
	// taken here is released at the end.
	const bool locked = window != nullptr && window->LockHierarchy();
	// The limits have to be computed first, because the preferred size read next is used for both
	// the resize and the layout.
	CalcSizeLimits(true);
	float width = 0, height = 0;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height, true);
	Layout(width, height, true);
	Invalidate(false);
	if (locked)
		window->UnlockHierarchy();
}

void UIInstrumentController::RebuildInstanceMenu()
{
	HierarchyScope hierarchy(this);
	{
		// A track's menu lists the instances of the song open now.
		std::unique_ptr<SongRead> read(fTrackID >= 0 ? new SongRead : nullptr);
		(void)_Resolve();
		// For a track, _Resolve() was called for its side effect: it sets fOwnerComposition to the
		// open song, from which the menu is then built.
		PMenu* menu = fSourceMenu->Menu();
		menu->RemoveAllItems();
		(void)BuildVSTiInstanceMenu(menu, fOwnerComposition != nullptr, fOwnerComposition);
	}
	// Update() takes its own song lock after the block has released this one, then marks the
	// current entry among the new items.
	Update();
}

// #pragma mark - Loading

InstrumentTarget UIInstrumentController::_Target() const
{
	// A track goes out by its ID alone, because its instrument pointer is valid only under the
	// song lock and none is held here. Otherwise the ID is -1 and the pointer, composition and
	// slot say where to load.
	if (fTrackID >= 0)
		return {fTrackID, nullptr, nullptr, -1};
	return {-1, fInstrument, fOwnerComposition, fOwnerSlot};
}

void UIInstrumentController::LoadPreset(const ::Instrument* preset)
{
	const char* error = nullptr;
	// The return value and the error are separate. False ends here without a refresh or a post,
	// while true with an error text still does both after telling the user.
	if (LoadInstrumentPreset(_Target(), preset, &error))
		_AfterLoad(error);
}

void UIInstrumentController::LoadVstiSource(bool newInstance, const char* fileName,
	VstInstance* instance)
{
	const char* error = nullptr;
	// A null instance asks for a new one made from the file name. SourceMenuSelected() checks a
	// live instance with the host before passing it in.
	if (LoadInstrumentPlugin(_Target(), fileName, newInstance ? nullptr : instance, &error))
		_AfterLoad(error);
}

void UIInstrumentController::LoadDroppedPreset(const ::Instrument* preset)
{
	const char* error = nullptr;
	if (DropInstrumentPreset(_Target(), preset, &error))
		_AfterLoad(error);
}

void UIInstrumentController::_AfterLoad(const char* error)
{
	if (error != nullptr) {
		char text[256];
		StrCopy(text, error);
		(new UIAlert(kLoadFailedTitle, text, kAlertIconWarning, "OK"))->Go(nullptr);
	}
	// The refresh comes before the post, so the chooser already shows the new state when the
	// message goes out.
	Update();
	_Post();
}

void UIInstrumentController::_Post()
{
	UIWindow* window = Window();
	// A controller constructed without a message has code 0 and posts nothing after a load.
	if (window == nullptr || fPostCode == 0)
		return;
	std::unique_ptr<SongRead> read(fTrackID >= 0 ? new SongRead : nullptr);
	if (!_Resolve())
		return;
	PMessage message(fPostCode);
	message.AddPointer("instrument", fInstrument);
	// The full group path is sent here, not the shortened one the menus use, and an instrument
	// without a record sends an empty string.
	message.AddString("group",
		fInstrument->fRecord != nullptr ? fInstrument->fRecord->fGroupPath : "");
	message.AddString("preset", fInstrument->fName);
	(void)window->PostMessageTo(&message, UIElement::Target());
}

void UIInstrumentController::AdoptPreset(const ::Instrument* preset)
{
	// A track's instrument is the song's: loaded, never replaced by one of the controller's.
	if (fTrackID >= 0) {
		LoadPreset(preset);
		return;
	}
	// An instrument made here belongs to the controller, so its destructor, SetTrack() or a
	// SetInstrument() call with a different one unloads and deletes it.
	if (fInstrument == nullptr) {
		fInstrument = new ::Instrument();
		fBorrowed = false;
	}
	(void)fInstrument->Load(preset, fOwnerComposition, fOwnerSlot);
	fBorrowed = false;
	// Outside track mode adoption only refreshes the chooser: there is no alert and no post,
	// unlike LoadPreset().
	Update();
}

// #pragma mark - Menus

void UIInstrumentController::SourceMenuSelected(UIMenuField* field, PMenuItem* entry)
{
	// The callback is static, so the controller comes from the user data that Chooser() stored in
	// the field.
	UIInstrumentController* self = static_cast<UIInstrumentController*>(field->UserData());
	PMessage* message = entry != nullptr ? entry->Message() : nullptr;
	if (self == nullptr || message == nullptr)
		return;
	switch (message->what) {
		// Choosing a group loads the first instrument in it. An empty group, or no instrument
		// database, leaves the current instrument in place.
		case kInstrumentGroupCode: {
			const char* group = message->GetString("group");
			const ::Instrument* first = gInstrumentDB != nullptr && group != nullptr
				? gInstrumentDB->GetInstrumentInGroup(group, 0)
				: nullptr;
			if (first != nullptr)
				self->LoadPreset(first);
			break;
		}
		case kInstrumentNewInstanceCode:
			self->LoadVstiSource(true, message->GetString("dllname"), nullptr);
			break;
		case kInstrumentLiveInstanceCode: {
			// The menu may have stood open while the instance went away.
			VstInstance* instance = static_cast<VstInstance*>(message->GetPointer("vsti"));
			VstHost* host = VstHost::Existing();
			if (instance != nullptr && host != nullptr && host->HasInstance(instance))
				self->LoadVstiSource(false, message->GetString("dllname"), instance);
			break;
		}
		default:
			break;
	}
}

void UIInstrumentController::PresetMenuSelected(UIMenuField* field, PMenuItem* entry)
{
	UIInstrumentController* self = static_cast<UIInstrumentController*>(field->UserData());
	PMessage* message = entry != nullptr ? entry->Message() : nullptr;
	if (self == nullptr || message == nullptr)
		return;
	// The shown instrument's group and name, read under the song lock for a track's.
	char group[kGroupPathSize];
	char name[kInstrumentNameSize];
	{
		// Group and name are copied into local buffers because a track's instrument may not be
		// read once this lock ends, and the load below runs without it.
		std::unique_ptr<SongRead> read(self->fTrackID >= 0 ? new SongRead : nullptr);
		if (!self->_Resolve())
			return;
		self->_TopGroup(group, sizeof(group));
		StrCopy(name, self->fInstrument->fName, sizeof(name));
	}
	const char* preset = message->GetString("preset");
	if (preset != nullptr) {
		// The preset is looked up within the shown instrument's top group, and a name not found
		// there loads nothing.
		const ::Instrument* found =
			gInstrumentDB != nullptr ? gInstrumentDB->FindInstrument(group, preset) : nullptr;
		if (found != nullptr)
			self->LoadPreset(found);
		return;
	}
	if (message->what != kInstrumentStateCode)
		return;
	HierarchyScope hierarchy(self);
	// The state entry is an action and not a preset, so the mark and label go back to the
	// instrument's current name before the message is passed on to the target.
	self->fPresetMenu->Menu()->MarkItemsByLabel(name);
	self->fPresetMenu->UpdateLabelFromMarked();
	if (UIWindow* window = self->Window())
		(void)window->PostMessageTo(message, self->UIElement::Target());
}

// #pragma mark - Plug-in messages

bool UIInstrumentController::HandlePluginMessage(void* cookie, PMessage* message)
{
	switch (message->what) {
		case kInstrumentEditCode: {
			UIInstrumentController* source =
				static_cast<UIInstrumentController*>(message->GetPointer("source"));
			// With a cookie, the callback acts only for its own controller; the window's handler
			// has none and accepts the one the message names. The controller may have been deleted
			// since the message was posted, so _IsLive() has to pass before source is used.
			if ((cookie != nullptr && cookie != source) || !_IsLive(source))
				return false;
			source->_OpenEditor();
			return true;
		}
		case kVstEditorClosedNotice:
			// Nothing in the chooser depends on the editor being open, so the notice is just
			// reported as handled.
			return true;
		case kVstProgramChangedNotice: {
			UIInstrumentController* target =
				static_cast<UIInstrumentController*>(message->GetPointer("cookie"));
			VstInstance* instance = static_cast<VstInstance*>(message->GetPointer("vsti"));
			// The same checks as for the Edit button, on the controller that _OpenEditor()
			// registered as a listener. The instance is not verified here; _ProgramChanged() does
			// that before using it.
			if (instance == nullptr || (cookie != nullptr && cookie != target) || !_IsLive(target))
				return false;
			// The other listeners' copies (the editor's own) go on to their handlers.
			target->_ProgramChanged(instance);
			return true;
		}
		default:
			return false;
	}
}

void UIInstrumentController::_OpenEditor()
{
	VstInstance* instance = nullptr;
	{
		// The song lock covers only the lookup and is released before the editor is opened.
		std::unique_ptr<SongRead> read(fTrackID >= 0 ? new SongRead : nullptr);
		if (_Resolve() && fInstrument->fKind == kInstrumentKindVST)
			instance = LiveInstance(fInstrument);
	}
	UIWindow* window = Window();
	if (instance == nullptr || window == nullptr)
		return;
	// Opening the editor again for the same instance does not add a second listener, and a
	// different instance replaces the earlier one. This is the only place where listening starts,
	// so program changes are followed from the first opening on.
	if (instance != fListenedInstance) {
		_StopListening();
		instance->AddListener(window, this);
		fListenedInstance = instance;
		fListenedWindow = window;
	}
	char title[kVstNameSize + 16];
	// The fixed text takes 14 characters and the terminator one more, which fits the 16 added to
	// the name size. snprintf() would cut a longer title.
	snprintf(title, sizeof(title), "VSTi Editor (%s)", instance->EffectName());
	instance->SetEditorTitle(title);
	(void)instance->OpenEditor();
}

void UIInstrumentController::_StopListening()
{
	VstHost* host = VstHost::Existing();
	// The host is asked before the stored pointer is used, since the instance may be gone. The
	// fields are cleared either way, so a second call does nothing.
	if (fListenedInstance != nullptr && host != nullptr && host->HasInstance(fListenedInstance))
		fListenedInstance->RemoveListener(fListenedWindow, this);
	fListenedInstance = nullptr;
	fListenedWindow = nullptr;
}

void UIInstrumentController::_ProgramChanged(VstInstance* instance)
{
	// Only the shown instrument's own instance renames it; a notice from one it no longer
	// plays may name an instance that is gone.
	HierarchyScope hierarchy(this);
	std::unique_ptr<SongRead> read(fTrackID >= 0 ? new SongRead : nullptr);
	// Until it equals the live instance, the pointer from the notice is only compared and never
	// used.
	if (!_Resolve() || instance != LiveInstance(fInstrument))
		return;
	char name[kVstNameSize];
	// Starting from the current name keeps it in place if GetProgram() writes nothing.
	StrCopy(name, fInstrument->fName);
	(void)instance->GetProgram(name);
	StrCopy(fInstrument->fName, name);
	PMenu* menu = fPresetMenu->Menu();
	// The presets stay the same and only the mark moves. A program name that matches no entry
	// leaves the menu without a mark.
	if (PMenuItem* marked = menu->FindMarked())
		marked->SetMarked(false);
	menu->MarkFirstByLabel(fInstrument->fName);
	fPresetMenu->UpdateLabelFromMarked();
}

// #pragma mark - Drops

void UIInstrumentController::MouseMoved(PPoint, UITransit transit, PMessage* dragMessage)
{
	ShowDropFeedback(this, transit, dragMessage, AcceptsDrops(), kDragInstrument,
		kDropFeedbackInstrument);
}

bool FindOwningInstrumentController(UIElement* element, UIInstrumentController** out)
{
	// The search starts with the element itself, so the nearest controller wins. When none is
	// found, out is left untouched.
	for (; element != nullptr; element = element->Parent()) {
		if (UIInstrumentController* controller = dynamic_cast<UIInstrumentController*>(element)) {
			if (out != nullptr)
				*out = controller;
			return true;
		}
	}
	return false;
}

bool DropInstrumentOnController(UIElement* element, const PMessage* drop)
{
	UIInstrumentController* controller = nullptr;
	// There is no known controller on this path, so no feedback is cleared. The refusals below do
	// clear it, because no load follows them.
	if (drop == nullptr || drop->what != kDragInstrument
		|| !FindOwningInstrumentController(element, &controller))
		return false;
	if (!controller->AcceptsDrops()) {
		ClearDropFeedback(controller);
		return false;
	}
	// The pointer came with a drag: only an instrument of the database is taken.
	const Instrument* instrument = static_cast<const Instrument*>(drop->GetPointer("instrument"));
	// The lookup compares the dragged pointer with the database's records, so an instrument that
	// left the database during the drag is refused before it can be loaded.
	if (instrument == nullptr || gInstrumentDB == nullptr
		|| gInstrumentDB->FindRecordByPayload(instrument) == nullptr) {
		ClearDropFeedback(controller);
		return false;
	}
	controller->LoadDroppedPreset(instrument);
	// True says that the controller took the drop, not that the load succeeded:
	// LoadDroppedPreset() returns no result.
	return true;
}
