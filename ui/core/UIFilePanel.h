// The open, save and folder panels: ask the user for a file to open, a name to save under or a
// folder, synchronously (Go) or on a thread of their own with a reply message (Show). The panel
// itself is the model; a dialog runner shows it, and tests script the answers.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "framework/PTypes.h"

class PList;
class PLooper;
class PMessage;
class PThread;
class UIFilePanel;
class UIWindow;

// Called on the panel's thread after an asynchronous dialog.
typedef void (*UIFilePanelCallback)(UIFilePanel* panel, int32 result);

// Mode bits.
constexpr uint32 kFilePanelSave = 0x1;
constexpr uint32 kFilePanelFolder = 0x4;  // ignored together with 0x2
constexpr uint32 kFilePanelMultiple = 0x8;

// What a dialog answers: a path (folder and names for a multiple choice) or a cancel.
struct UIFilePanelAnswer {
	int32 result = -1;
	// Paths ('/'): the chosen file or folder; for a multiple choice the folder.
	std::string path;
	// Names chosen in that folder for a multiple choice; empty otherwise.
	std::vector<std::string> names;
};

// Shows a panel and waits for the user's answer. Installed by the window layer; runs on the
// thread of Go or of the panel.
class UIFilePanelRunner {
public:
	virtual ~UIFilePanelRunner() = default;
	virtual UIFilePanelAnswer Run(UIFilePanel* panel, UIWindow* parent) = 0;
};
void SetFilePanelRunner(UIFilePanelRunner* runner);

// Asks whether an existing file may be replaced; true replaces. Installed with the alerts; until
// then nothing is replaced.
typedef bool (*UIFilePanelReplaceQuestion)(const char* path, UIWindow* parent);
void SetFilePanelReplaceQuestion(UIFilePanelReplaceQuestion question);

// Scripted answers, taken in order by the next dialogs instead of showing one (the headless
// windows and the tests use them). An answer still passes the panel's checks: an open panel
// refuses a file that does not exist, a save panel asks before replacing one.
void PushFilePanelAnswer(const UIFilePanelAnswer& answer);
void ClearFilePanelAnswers();

// Asks every open dialog shown for window to close as cancelled: a window's close request ends
// its panels first, since the thread that waits in one may be the window's own looper.
void CloseFilePanelsOf(const UIWindow* window);

class UIFilePanel {
public:
	static constexpr size_t kPathSize = 4096;
	static constexpr size_t kFilterSize = 512;

	UIFilePanel(uint32 mode, const char* folder, const char* fileName, const char* title,
		PLooper* replyLooper, const PMessage* replyMessage, UIFilePanelCallback callback);
	virtual ~UIFilePanel();

	UIFilePanel(const UIFilePanel&) = delete;
	UIFilePanel& operator=(const UIFilePanel&) = delete;

	// "Name:pattern:Name:pattern": the colons become the zeros of the name and pattern list;
	// the first pair is selected.
	void SetFilter(const char* text);
	int32 CountFilters() const;
	// Name and pattern of pair index (0 first); null outside the list.
	const char* FilterName(int32 index) const;
	const char* FilterPattern(int32 index) const;
	int32 FilterIndex() const { return fFilterIndex; }
	void SetFilterIndex(int32 index);

	// Starts the dialog on the panel's own thread and returns at once.
	void Show(UIWindow* parent);
	// Runs the dialog on the calling thread: 0 chosen, -1 cancelled.
	int32 Go(UIWindow* parent);
	// Asks an open dialog to close as cancelled; the runner polls CloseRequested.
	void Close();
	bool CloseRequested() const { return fCloseRequested.load(); }
	// The window the dialog was shown for, null for none.
	const UIWindow* Parent() const { return fParent; }

	int32 Result() const { return fResult; }
	uint32 Mode() const { return fMode; }
	bool IsSave() const { return (fMode & kFilePanelSave) != 0; }
	bool IsFolder() const { return (fMode & kFilePanelFolder) != 0 && (fMode & 0x2) == 0; }
	bool IsMultiple() const { return (fMode & kFilePanelMultiple) != 0; }
	const char* Title() const { return fTitle.c_str(); }
	const char* InitialFolder() const { return fFolder.c_str(); }
	const char* InitialFileName() const { return fFileName.c_str(); }

	char* Path() { return fPath; }
	// The part after the last '/' (in the path buffer); null without one.
	char* FileName();
	// The path cut at its last '/' (the whole path without one); kept by the panel until the
	// next call.
	char* Directory();
	// Appends a heap copy (new char[]) of every chosen path; the caller owns them.
	void GetPaths(PList* list);

	// Checks an answer as the dialog does before it closes; false when the answer must not be
	// taken (an open panel and a missing file, a save panel whose replace question was
	// declined).
	bool AcceptAnswer(const UIFilePanelAnswer& answer, UIWindow* parent);

private:
	static int32 _ThreadMain(void* panel);
	int32 _RunDialog();
	int32 _Ask();
	void _StoreAnswer(const UIFilePanelAnswer& answer);

	uint32 fMode;
	std::string fFolder;
	std::string fFileName;
	std::string fTitle;
	PLooper* fReplyLooper;
	std::unique_ptr<PMessage> fReplyMessage;
	UIFilePanelCallback fCallback;
	UIWindow* fParent = nullptr;
	std::unique_ptr<PThread> fThread;
	std::string fDirectory;
	int32 fResult = -1;
	int32 fFilterIndex = 0;
	std::atomic<bool> fCloseRequested{false};
	char fPath[kPathSize];
	char fFilter[kFilterSize];
};
