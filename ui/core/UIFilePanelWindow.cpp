// The drawn file panel: its window, the entries list, the name field and the answer.
#include "UIFilePanelWindow.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/PMessage.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PText2.h"

#include "EditBox.h"
#include "UIAlert.h"
#include "UIBackground.h"
#include "UICursor.h"
#include "UIElement.h"
#include "UIFileList.h"
#include "UITheme.h"
#include "UIToolkitServices.h"
#include "UIUtf8.h"
#include "UIWindow.h"

namespace {

std::mutex sHookLock;
UIFilePanelShownHook sShownHook = nullptr;

// One run of a panel: what the window shows and the answer it gives.
struct PanelRun {
	UIFilePanel* panel = nullptr;
	UIWindow* window = nullptr;
	std::string folder;
	std::string fileName;
	UIFileList list;
	int32 selected = -1;  // index into the rows; row 0 is ".." where there is a parent
	int32 scroll = 0;
	bool hasParent = false;
	UIElement* nameField = nullptr;

	std::mutex lock;
	std::condition_variable answered;
	bool done = false;
	UIFilePanelAnswer answer;

	int32 CountRows() const { return list.CountItems() + (hasParent ? 1 : 0); }
	// The entry of a row; null for "..".
	const UIFileEntry* EntryOfRow(int32 row) const
	{
		return list.ItemAt(hasParent ? row - 1 : row);
	}

	// Hierarchy lock held by the caller when the window draws.
	void Read()
	{
		const char* pattern = panel->FilterPattern(panel->FilterIndex() - 1);
		(void)list.Read(folder.c_str(), pattern, panel->IsFolder());
		hasParent = ParentFolder(folder.c_str()) != folder;
		selected = -1;
		scroll = 0;
	}

	void Finish(const UIFilePanelAnswer& result)
	{
		std::lock_guard<std::mutex> hold(lock);
		if (done)
			return;
		answer = result;
		done = true;
		answered.notify_all();
	}

	// OK: the selected file, the typed name (save panels), or the folder.
	void Accept()
	{
		UIFilePanelAnswer result;
		result.result = 0;
		const UIFileEntry* entry = selected >= 0 ? EntryOfRow(selected) : nullptr;
		if (panel->IsFolder())
			result.path = entry != nullptr && entry->isFolder
				? JoinPath(folder.c_str(), entry->name.c_str())
				: folder;
		else if (entry != nullptr && !entry->isFolder && !panel->IsSave())
			result.path = JoinPath(folder.c_str(), entry->name.c_str());
		else if (!fileName.empty())
			result.path =
				fileName.find('/') == 0 ? fileName : JoinPath(folder.c_str(), fileName.c_str());
		else
			return;
		// An open panel stays open for a file that is not there; a save panel's replace question
		// comes from the panel once the window has closed.
		if (!panel->IsSave() && !panel->AcceptAnswer(result, nullptr))
			return;
		Finish(result);
	}

	void Enter(const std::string& path)
	{
		if (!window->LockHierarchy())
			return;
		folder = path;
		Read();
		window->UnlockHierarchy();
		window->InvalidateAll();
	}
};

void DrawText(PBitmap* target, const char* text, float x, float y, uint32 colour)
{
	PText2 label(text, nullptr, colour);
	label.Draw(target, PPoint(x, y), 1);
}

// The folder's path above its entries; a press selects, a double press opens a folder or takes a
// file, the wheel scrolls.
class UIFileBrowser : public UIElement {
public:
	explicit UIFileBrowser(PanelRun* run) :
		UIElement(PRect(0, 0, 440, 260), kFilePanelListName, UI_FLAG_DRAWS | UI_FLAG_MOUSE_DOWN,
			200, 4096, 120, 4096, 1, 0),
		fRun(run)
	{
	}

	void CalcPreferredSize() override { SetPreferredSize(440, 260); }

	void Draw(PBitmap* target) override
	{
		const PRect f = Frame();
		const UITheme* theme = WindowTheme(Window());
		FillRect(target, f, 0, 0xFFFFFFFF);
		FillRect(target, PRect(f.left, f.top, f.right, f.top + kFilePanelHeaderHeight), 0,
			0xFFE4E4E4);
		DrawText(target, fRun->folder.c_str(), f.left + 4, f.top + 3, 0xFF000000);
		const int32 visible = VisibleRows();
		for (int32 i = 0; i < visible; i++) {
			const int32 row = fRun->scroll + i;
			if (row >= fRun->CountRows())
				break;
			const float top = f.top + kFilePanelHeaderHeight + i * kFilePanelRowHeight;
			if (row == fRun->selected) {
				FillRect(target, PRect(f.left, top, f.right, top + kFilePanelRowHeight), 0,
					theme != nullptr ? theme->listSelectionShade | 0xFF000000 : 0xFF9DB8E8);
			}
			const UIFileEntry* entry = fRun->EntryOfRow(row);
			const std::string name =
				entry == nullptr ? ".." : (entry->isFolder ? entry->name + "/" : entry->name);
			DrawText(target, name.c_str(), f.left + 6, top + 2,
				entry != nullptr && entry->isFolder ? 0xFF203080 : 0xFF000000);
		}
		FillRect(target, PRect(f.left, f.top, f.right, f.top + 1), 0, 0xFF808080);
		FillRect(target, PRect(f.left, f.bottom - 1, f.right, f.bottom), 0, 0xFF808080);
	}

	void MouseDown(const UIMouseEvent& event) override
	{
		const PPoint point = event.position;
		const uint32 clicks = event.clicks;
		const PRect f = Frame();
		if (point.y < f.top + kFilePanelHeaderHeight)
			return;
		const int32 row = fRun->scroll
			+ (int32)((point.y - f.top - kFilePanelHeaderHeight) / kFilePanelRowHeight);
		if (row < 0 || row >= fRun->CountRows())
			return;
		fRun->selected = row;
		const UIFileEntry* entry = fRun->EntryOfRow(row);
		if (entry != nullptr && !entry->isFolder)
			fRun->fileName = entry->name;
		Invalidate(false);
		if (clicks < 2)
			return;
		if (entry == nullptr)
			fRun->Enter(ParentFolder(fRun->folder.c_str()));
		else if (entry->isFolder)
			fRun->Enter(JoinPath(fRun->folder.c_str(), entry->name.c_str()));
		else
			fRun->Accept();
	}

	void MouseWheel(const UIMouseEvent&, float delta) override
	{
		const int32 most = fRun->CountRows() - VisibleRows();
		fRun->scroll -= delta > 0 ? 3 : -3;
		fRun->scroll = fRun->scroll > most ? most : fRun->scroll;
		fRun->scroll = fRun->scroll < 0 ? 0 : fRun->scroll;
		Invalidate(false);
	}

private:
	int32 VisibleRows() const
	{
		const int32 rows =
			(int32)((Frame().Height() - kFilePanelHeaderHeight) / kFilePanelRowHeight);
		return rows > 0 ? rows : 0;
	}

	PanelRun* fRun;
};

// The typed file name: a press opens an edit box over it.
class UINameField : public UIElement {
public:
	explicit UINameField(PanelRun* run) :
		UIElement(PRect(0, 0, 200, 24), kFilePanelNameField,
			UI_FLAG_DRAWS | UI_FLAG_MOUSE_DOWN | UI_FLAG_PRESS_THREAD, 80, 4096, 24, 24, 1, 0),
		fRun(run)
	{
	}

	void CalcPreferredSize() override { SetPreferredSize(200, 24); }

	void Draw(PBitmap* target) override
	{
		const PRect f = Frame();
		FillRect(target, f, 0, 0xFFFFFFFF);
		FillRect(target, PRect(f.left, f.bottom - 1, f.right, f.bottom), 0, 0xFF808080);
		DrawText(target, fRun->fileName.c_str(), f.left + 3, f.top + 4, 0xFF000000);
	}

	void MouseDown(const UIMouseEvent&) override { EditName(); }

	// Edits the name in an edit box over the field, its text selected, with the window's looper
	// lock held (it is let go while the box is open): Return takes the name and presses OK,
	// Escape cancels the panel, and a press elsewhere keeps the name typed unless it named
	// another file (a press in the list).
	void EditName()
	{
		// The edit box writes the text into this buffer while it is open.
		std::vector<char> buffer(UIFilePanel::kPathSize);
		CopyTextUtf8(buffer.data(), fRun->fileName.c_str(), buffer.size());
		const std::string opened = buffer.data();
		bool entered = false;
		EditBoxRequest* request = new EditBoxRequest(Frame(), buffer.data(), (int32)buffer.size(),
			kEditBoxFieldFlags, OnEnter, nullptr, &entered);
		request->SetHost(EditBoxHostOf(Window()));
		UIWindow* window = Window();
		// A press elsewhere in the panel (its OK button, the list) ends the edit first; one in
		// the box moves its caret.
		fRequest.store(request);
		window->AddObserver(this, true, false);
		window->Unlock();
		const int32 outcome = OpenEditBox(request);
		fRequest.store(nullptr);
		if (!window->Lock())
			return;
		window->RemoveObserver(this);
		if (outcome == 0) {
			// The window thread draws the name.
			UIHierarchyLocker locker(window);
			if (entered || fRun->fileName == opened)
				fRun->fileName = buffer.data();
		}
		Invalidate(false);
		if (outcome == 0 && entered)
			fRun->Accept();
		else if (outcome != 0)
			fRun->Finish(UIFilePanelAnswer());
	}

	void MouseDownElsewhere(const UIMouseEvent& event) override
	{
		EditBoxRequest* request = fRequest.load();
		if (request != nullptr && !Frame().Contains(event.position))
			(void)CloseEditBox(request);
	}

private:
	static void OnEnter(EditBoxRequest*, void* cookie) { *static_cast<bool*>(cookie) = true; }

	PanelRun* fRun;
	// The open edit's request (closed through the box's registry), null while none is open.
	std::atomic<EditBoxRequest*> fRequest{nullptr};
};

// Button text of the filter choice.
std::string FilterLabel(UIFilePanel* panel)
{
	const char* name = panel->FilterName(panel->FilterIndex() - 1);
	return name != nullptr ? name : "All Files";
}

bool PanelMessage(void* cookie, PMessage* message)
{
	PanelRun* run = static_cast<PanelRun*>(cookie);
	switch (message->what) {
		case kFilePanelOK:
			run->Accept();
			return true;
		case kFilePanelCancel:
			run->Finish(UIFilePanelAnswer());
			return true;
		case UI_MSG_KEY_DOWN:
			// Return takes the panel's choice as OK does, Escape cancels it.
			if (message->GetInt32("key") == UI_KEY_ESCAPE)
				run->Finish(UIFilePanelAnswer());
			else if (message->GetInt32("key") == UI_KEY_ENTER)
				run->Accept();
			return true;
		case kFilePanelEditName: {
			// The panel may have been answered before it came to its name.
			bool done = false;
			{
				std::lock_guard<std::mutex> hold(run->lock);
				done = run->done;
			}
			auto* field = dynamic_cast<UINameField*>(run->nameField);
			if (field != nullptr && !done)
				field->EditName();
			return true;
		}
		case kFilePanelNextFilter: {
			const int32 count = run->panel->CountFilters();
			if (count > 0)
				run->panel->SetFilterIndex(run->panel->FilterIndex() % count + 1);
			run->Enter(run->folder);
			return true;
		}
		default:
			return false;
	}
}

bool PanelQuitRequested(void* cookie, PMessage*)
{
	static_cast<PanelRun*>(cookie)->Finish(UIFilePanelAnswer());
	return false;
}

class WindowRunner : public UIFilePanelRunner {
public:
	UIFilePanelAnswer Run(UIFilePanel* panel, UIWindow* parent) override
	{
		PanelRun run;
		run.panel = panel;
		run.folder = panel->InitialFolder()[0] != '\0' ? panel->InitialFolder() : "/";
		run.fileName = panel->InitialFileName();
		const char* title =
			panel->Title()[0] != '\0' ? panel->Title() : (panel->IsSave() ? "Save" : "Open");
		UIWindow* window = new UIWindow(PRect(0, 0, 480, 360), "filepanel", title, 1, 0x33);
		if (window->InitCheck() != P_OK) {
			delete window;
			return UIFilePanelAnswer();
		}
		run.window = window;
		run.Read();
		(void)window->AddHandler(kFilePanelOK, PanelMessage, &run);
		(void)window->AddHandler(kFilePanelCancel, PanelMessage, &run);
		(void)window->AddHandler(kFilePanelNextFilter, PanelMessage, &run);
		(void)window->AddHandler(kFilePanelEditName, PanelMessage, &run);
		(void)window->AddHandler(UI_MSG_KEY_DOWN, PanelMessage, &run);
		(void)window->AddHandler(P_QUIT_REQUESTED, PanelQuitRequested, &run);
		if (parent != nullptr)
			CopyWindowTheme(window, parent);

		UIBackground* root = new UIBackground(PRect(0, 0, 480, 360), "root", kColorBase, 0);
		root->SetLayoutMode(UI_LAYOUT_COLUMN);
		root->SetInsets(8, 8, 8, 8);
		root->SetSpacing(6);
		UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
		row->SetSpacing(6);
		UIAlertParts* parts = AlertPartsInUse();
		PMessage ok(kFilePanelOK), cancel(kFilePanelCancel), filter(kFilePanelNextFilter);
		const std::string filterLabel = FilterLabel(panel);
		UIElement* buttons[3] = {parts->MakeButton(filterLabel.c_str(), &filter, 0xFFB4B4B4,
									 kAlertButtonPlain, -1),
			parts->MakeButton("OK", &ok, 0xFFB4B4B4, kAlertButtonDefault, -1),
			parts->MakeButton("Cancel", &cancel, 0xFFB4B4B4, kAlertButtonCancel, -1)};
		for (UIElement* button : buttons)
			button->SetSizing(10, 300, 10, 300, UI_SIZE_FIXED, 0);
		run.nameField = new UINameField(&run);
		row->AddChildren(run.nameField, buttons[0], buttons[1], buttons[2]);
		root->AddChildren(new UIFileBrowser(&run), row);
		window->SetRootElement(root, false, true);
		const PRect screen = GetScreenFrame();
		window->MoveTo(PPoint(std::floor((screen.Width() - 480) * 0.5f),
			std::floor((screen.Height() - 360) * 0.5f)));
		UIWindow* outer = parent != nullptr ? parent->SetModalWindow(window) : nullptr;
		window->Show();
		window->Activate();
		// A save panel's name takes the keys as the panel opens, its text selected.
		if (panel->IsSave())
			(void)window->PostWhat(kFilePanelEditName);

		UIFilePanelShownHook hook;
		{
			std::lock_guard<std::mutex> hold(sHookLock);
			hook = sShownHook;
		}
		if (hook != nullptr)
			hook(window);
		{
			// Close asks without a wake-up of its own: look every 50 ms.
			std::unique_lock<std::mutex> hold(run.lock);
			while (!run.done && !panel->CloseRequested())
				run.answered.wait_for(hold, std::chrono::milliseconds(50));
		}
		if (parent != nullptr)
			(void)parent->SetModalWindow(outer);
		window->Quit();
		return run.done ? run.answer : UIFilePanelAnswer();
	}
};

}  // namespace

void InstallFilePanelWindows()
{
	static WindowRunner sRunner;
	SetFilePanelRunner(&sRunner);
}

void SetFilePanelShownHook(UIFilePanelShownHook hook)
{
	std::lock_guard<std::mutex> hold(sHookLock);
	sShownHook = hook;
}
