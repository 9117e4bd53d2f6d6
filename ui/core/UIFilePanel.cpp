// The file panels: filter list, path parts, the answer checks, and the synchronous and
// asynchronous runs with their reply.
#include "UIFilePanel.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "framework/PList.h"
#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "framework/PSystem.h"
#include "framework/PThread.h"
#include "platform/PlatFile.h"

#include "UIFileList.h"
#include "UIUtf8.h"
#include "UIWindow.h"

namespace {

std::mutex sPanelLock;
UIFilePanelRunner* sRunner = nullptr;
UIFilePanelReplaceQuestion sReplaceQuestion = nullptr;
std::deque<UIFilePanelAnswer> sScriptedAnswers;
// The panels whose dialogs run now.
std::vector<UIFilePanel*> sOpenPanels;

bool TakeScriptedAnswer(UIFilePanelAnswer* answer)
{
	std::lock_guard<std::mutex> hold(sPanelLock);
	if (sScriptedAnswers.empty())
		return false;
	*answer = std::move(sScriptedAnswers.front());
	sScriptedAnswers.pop_front();
	return true;
}

PlatEntryKind KindOf(const std::string& programPath)
{
	return PlatEntryKindOf(PlatToSystemPath(programPath.c_str()).c_str());
}

}  // namespace

void CloseFilePanelsOf(const UIWindow* window)
{
	if (window == nullptr)
		return;
	std::lock_guard<std::mutex> hold(sPanelLock);
	for (UIFilePanel* panel : sOpenPanels) {
		if (panel->Parent() == window)
			panel->Close();
	}
}

void SetFilePanelRunner(UIFilePanelRunner* runner)
{
	std::lock_guard<std::mutex> hold(sPanelLock);
	sRunner = runner;
}

void SetFilePanelReplaceQuestion(UIFilePanelReplaceQuestion question)
{
	std::lock_guard<std::mutex> hold(sPanelLock);
	sReplaceQuestion = question;
}

void PushFilePanelAnswer(const UIFilePanelAnswer& answer)
{
	std::lock_guard<std::mutex> hold(sPanelLock);
	sScriptedAnswers.push_back(answer);
}

void ClearFilePanelAnswers()
{
	std::lock_guard<std::mutex> hold(sPanelLock);
	sScriptedAnswers.clear();
}

UIFilePanel::UIFilePanel(uint32 mode, const char* folder, const char* fileName, const char* title,
	PLooper* replyLooper, const PMessage* replyMessage, UIFilePanelCallback callback) :
	fMode(mode),
	fFolder(folder != nullptr ? folder : ""),
	fFileName(fileName != nullptr ? fileName : ""),
	fTitle(title != nullptr ? title : ""),
	fReplyLooper(replyLooper),
	fReplyMessage(replyMessage != nullptr ? new PMessage(*replyMessage) : nullptr),
	fCallback(callback)
{
	CopyTextUtf8(fPath, fFolder.c_str(), sizeof(fPath));
	memset(fFilter, 0, sizeof(fFilter));
}

UIFilePanel::~UIFilePanel()
{
	// The reply and the callback of a running dialog still use the panel.
	// A callback may delete its panel on the panel's own thread, which cannot wait for itself.
	if (fThread != nullptr && fThread->Id() != CurrentThreadId()) {
		int32 code = 0;
		(void)fThread->WaitFor(&code);
	}
}

void UIFilePanel::SetFilter(const char* text)
{
	memset(fFilter, 0, sizeof(fFilter));
	// Two zeros end the list, so the text keeps at most size - 2 bytes.
	CopyTextUtf8(fFilter, text, sizeof(fFilter) - 1);
	for (char* p = fFilter; *p != '\0'; p++) {
		if (*p == ':')
			*p = '\0';
	}
	fFilterIndex = 1;
}

int32 UIFilePanel::CountFilters() const
{
	int32 strings = 0;
	size_t at = 0;
	while (at < sizeof(fFilter) - 1 && fFilter[at] != '\0') {
		at += strlen(fFilter + at) + 1;
		strings++;
	}
	return strings / 2;
}

const char* UIFilePanel::FilterName(int32 index) const
{
	if (index < 0 || index >= CountFilters())
		return nullptr;
	size_t at = 0;
	for (int32 i = 0; i < index * 2; i++)
		at += strlen(fFilter + at) + 1;
	return fFilter + at;
}

const char* UIFilePanel::FilterPattern(int32 index) const
{
	const char* name = FilterName(index);
	return name != nullptr ? name + strlen(name) + 1 : nullptr;
}

void UIFilePanel::SetFilterIndex(int32 index)
{
	if (index >= 1 && index <= CountFilters())
		fFilterIndex = index;
}

char* UIFilePanel::FileName()
{
	char* cut = strrchr(fPath, '/');
	return cut != nullptr ? cut + 1 : nullptr;
}

char* UIFilePanel::Directory()
{
	const char* cut = strrchr(fPath, '/');
	fDirectory.assign(fPath, cut != nullptr ? (size_t)(cut - fPath) : strlen(fPath));
	return fDirectory.data();
}

void UIFilePanel::GetPaths(PList* list)
{
	if (list == nullptr)
		return;
	auto add = [list](const std::string& path) {
		char* copy = new char[path.size() + 1];
		memcpy(copy, path.c_str(), path.size() + 1);
		list->AddItem(copy);
	};
	const size_t first = strnlen(fPath, sizeof(fPath) - 1);
	if (!IsMultiple() || first + 1 >= sizeof(fPath) || fPath[first + 1] == '\0') {
		add(std::string(fPath, first));
		return;
	}
	size_t at = first + 1;
	while (at < sizeof(fPath) && fPath[at] != '\0') {
		const size_t length = strnlen(fPath + at, sizeof(fPath) - at);
		add(JoinPath(fPath, std::string(fPath + at, length).c_str()));
		at += length + 1;
	}
}

bool UIFilePanel::AcceptAnswer(const UIFilePanelAnswer& answer, UIWindow* parent)
{
	if (answer.result != 0)
		return true;
	if (answer.path.empty())
		return false;
	if (IsFolder())
		return KindOf(answer.path) == kPlatDirectoryEntry;
	if (IsMultiple() && !answer.names.empty()) {
		for (const std::string& name : answer.names) {
			if (KindOf(JoinPath(answer.path.c_str(), name.c_str())) != kPlatFileEntry)
				return false;
		}
		return true;
	}
	const PlatEntryKind kind = KindOf(answer.path);
	if (!IsSave())
		return kind == kPlatFileEntry;
	// The folder it goes into must exist; an existing file is replaced only when the user says so.
	if (KindOf(ParentFolder(answer.path.c_str())) != kPlatDirectoryEntry
		|| kind == kPlatDirectoryEntry)
		return false;
	if (kind == kPlatNoEntry)
		return true;
	UIFilePanelReplaceQuestion question;
	{
		std::lock_guard<std::mutex> hold(sPanelLock);
		question = sReplaceQuestion;
	}
	return question != nullptr && question(answer.path.c_str(), parent);
}

void UIFilePanel::_StoreAnswer(const UIFilePanelAnswer& answer)
{
	if (answer.result != 0)
		return;
	memset(fPath, 0, sizeof(fPath));
	size_t at = CopyTextUtf8(fPath, answer.path.c_str(), sizeof(fPath) - 1) + 1;
	if (!IsMultiple() || answer.names.size() < 2)
		return;
	// Folder, then the names, each ended by a zero, then an empty name; names that do not fit
	// whole are left out.
	for (const std::string& name : answer.names) {
		if (at + name.size() + 2 > sizeof(fPath))
			break;
		memcpy(fPath + at, name.c_str(), name.size() + 1);
		at += name.size() + 1;
	}
}

int32 UIFilePanel::_RunDialog()
{
	// The path buffer starts as the initial file name, as the dialog shows it.
	CopyTextUtf8(fPath, fFileName.c_str(), sizeof(fPath));
	fCloseRequested.store(false);
	{
		std::lock_guard<std::mutex> hold(sPanelLock);
		sOpenPanels.push_back(this);
	}
	const int32 result = _Ask();
	std::lock_guard<std::mutex> hold(sPanelLock);
	sOpenPanels.erase(std::remove(sOpenPanels.begin(), sOpenPanels.end(), this), sOpenPanels.end());
	return result;
}

int32 UIFilePanel::_Ask()
{
	for (;;) {
		UIFilePanelAnswer answer;
		if (!TakeScriptedAnswer(&answer)) {
			UIFilePanelRunner* runner;
			{
				std::lock_guard<std::mutex> hold(sPanelLock);
				runner = sRunner;
			}
			// Without a runner nothing can show the panel: it ends cancelled at once.
			if (runner == nullptr)
				return -1;
			answer = runner->Run(this, fParent);
		}
		if (answer.result != 0)
			return -1;
		if (AcceptAnswer(answer, fParent)) {
			if (IsMultiple() && answer.names.size() == 1)
				answer.path = JoinPath(answer.path.c_str(), answer.names[0].c_str());
			_StoreAnswer(answer);
			return 0;
		}
		// A refused scripted answer ends the dialog as a cancel: a script never loops.
		if (fCloseRequested.load())
			return -1;
		{
			std::lock_guard<std::mutex> hold(sPanelLock);
			if (sScriptedAnswers.empty() && sRunner == nullptr)
				return -1;
		}
	}
}

int32 UIFilePanel::Go(UIWindow* parent)
{
	fParent = parent;
	UIModalLoop waiting(parent);
	return _RunDialog();
}

void UIFilePanel::Show(UIWindow* parent)
{
	if (fThread != nullptr) {
		int32 code = 0;
		(void)fThread->WaitFor(&code);
	}
	fResult = -1;
	fParent = parent;
	fThread.reset(new PThread("filepanell", _ThreadMain, 10, this));
	if (fThread->InitCheck() != P_OK || fThread->Resume() != P_OK) {
		fThread.reset();
		_ThreadMain(this);
	}
}

int32 UIFilePanel::_ThreadMain(void* data)
{
	SetThreadName("filepanell");
	UIFilePanel* panel = (UIFilePanel*)data;
	panel->fResult = panel->_RunDialog();
	if (panel->fReplyLooper != nullptr && panel->fReplyMessage != nullptr) {
		panel->fReplyMessage->ReplaceInt32("result", panel->fResult);
		panel->fReplyMessage->ReplaceString("fullpathandfile", panel->Path());
		panel->fReplyMessage->ReplaceString("paneldirectory", panel->Directory());
		panel->fReplyLooper->PostMessage(panel->fReplyMessage.get());
	}
	if (panel->fCallback != nullptr)
		panel->fCallback(panel, panel->fResult);
	return 0;
}

void UIFilePanel::Close()
{
	fCloseRequested.store(true);
}
