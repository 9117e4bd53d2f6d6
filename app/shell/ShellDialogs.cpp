// The shell's modal questions.
#include "ShellDialogs.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <strings.h>
#include <sys/stat.h>

#include "framework/PApplication.h"
#include "framework/PDamagedFile.h"
#include "platform/PlatUserFolder.h"
#include "ui/core/UIAlert.h"
#include "ui/core/UIFilePanel.h"
#include "ui/core/UIWindow.h"

namespace {

// More holds than any dispatch nests.
constexpr int32 kMaxHolds = 16;

}  // namespace

// The lock nests, so one Unlock may not free it: a thread with three holds unlocks three times,
// and the destructor locks three times. A null window, or one this thread has not locked, gives a
// count of 0 and the gap does nothing.
LooperLockGap::LooperLockGap(UIWindow* window) : fWindow(window), fHolds(0)
{
	while (fWindow != nullptr && fHolds < kMaxHolds && fWindow->IsLockedByCurrentThread()) {
		fWindow->Unlock();
		fHolds++;
	}
}

LooperLockGap::~LooperLockGap()
{
	for (int32 i = 0; i < fHolds; i++) {
		if (!fWindow->Lock())
			break;
	}
}

bool TakeDamagedFilesText(std::string* text)
{
	const std::vector<PDamagedFileNote> notes = PTakeDamagedFileNotes();
	if (notes.empty())
		return false;
	*text = notes.size() == 1
		? "A file could not be read whole. A copy of it, as it was, is kept:\n"
		: "Some files could not be read whole. Copies of them, as they were, are kept:\n";
	for (const PDamagedFileNote& note : notes) {
		if (note.keptAt.empty()) {
			fprintf(stderr,
				"melvanta: damaged file %s: it is left as it is (no copy could be made)\n",
				note.path.c_str());
			*text += "\n" + note.path + "\nno copy could be made; the file is left as it is.\n";
		} else {
			fprintf(stderr, "melvanta: damaged file %s: a copy of it is kept at %s\n",
				note.path.c_str(), note.keptAt.c_str());
			*text += "\n" + note.path + "\ncopy: " + note.keptAt + "\n";
		}
	}
	return true;
}

void ShowShellAlert(UIWindow* owner, const char* title, const char* text)
{
	LooperLockGap gap(owner);
	// Its one button only acknowledges: the window's close button does as much.
	UIAlert* alert = new UIAlert(title, text, kAlertIconWarning | kAlertMayClose, "OK");
	(void)alert->Go(owner);
}

// Only the result 0, the first button, is a yes, so closing the window counts as the second
// answer.
bool AskShellChoice(UIWindow* owner, const char* title, const char* text, const char* first,
	const char* second)
{
	LooperLockGap gap(owner);
	UIAlert* alert = new UIAlert(title, text, kAlertIconWarning | kAlertMayClose, first, second);
	return alert->Go(owner) == 0;
}

std::string UserFilesFolder(const char* remembered)
{
	std::string folder = remembered != nullptr ? remembered : "";
	// Both folders lose their trailing slashes, so that "/data/" and "/data" compare equal; the
	// size test keeps the root "/" from becoming empty.
	while (folder.size() > 1 && folder.back() == '/')
		folder.pop_back();
	std::string data = gApplication != nullptr ? gApplication->Directory() : "";
	while (data.size() > 1 && data.back() == '/')
		data.pop_back();
	struct stat info;
	// A remembered folder that has since been removed, or whose path now names a plain file, falls
	// through to the documents folder.
	if (!folder.empty() && folder != data && stat(folder.c_str(), &info) == 0
		&& S_ISDIR(info.st_mode))
		return folder;
	return PlatUserDocumentsFolder();
}

bool AskShellFile(UIWindow* owner, bool save, const char* title, const char* filter,
	const char* folder, const char* fileName, const char* extension, std::string* path)
{
	UIFilePanel panel(save ? kFilePanelSave : 0, folder != nullptr ? folder : "",
		fileName != nullptr ? fileName : "", title != nullptr ? title : "", nullptr, nullptr,
		nullptr);
	if (filter != nullptr)
		panel.SetFilter(filter);
	int32 result;
	{
		// The gap covers the modal run alone: the caller's holds are back before the result is
		// looked at. The panel is declared outside, as its path is read afterwards.
		LooperLockGap gap(owner);
		result = panel.Go(owner);
	}
	if (result != 0 || panel.Path()[0] == '\0')
		return false;
	*path = panel.Path();
	// With ".mvCOMP", "Song" becomes "Song.mvCOMP", while "Song.MVCOMP" stays as typed.
	if (save && extension != nullptr && !EndsWithNoCase(path->c_str(), extension))
		*path += extension;
	return true;
}

std::string FileBaseName(const std::string& path)
{
	size_t cut = path.find_last_of('/');
	// A backslash separates only in a path without any slash.
	if (cut == std::string::npos)
		cut = path.find_last_of('\\');
	std::string leaf = cut == std::string::npos ? path : path.substr(cut + 1);
	const size_t dot = leaf.find_last_of('.');
	// Only the last extension goes: "Ballad.v2.mvCOMP" gives "Ballad.v2". A leading dot is part of
	// the name, so ".hidden" stays whole.
	if (dot != std::string::npos && dot > 0)
		leaf.resize(dot);
	return leaf;
}

bool EndsWithNoCase(const char* text, const char* suffix)
{
	if (text == nullptr || suffix == nullptr)
		return false;
	const size_t length = strlen(text);
	const size_t suffixLength = strlen(suffix);
	// The length is compared first, or a longer suffix would put the pointer before the start of
	// the text. An empty suffix matches any text.
	return length >= suffixLength && strcasecmp(text + length - suffixLength, suffix) == 0;
}
