// Opening web pages and mail drafts with the desktop's handler, never through a shell.
#pragma once

#include <string>

#include "framework/PTypes.h"

// Mail texts are cut after this many characters.
constexpr size_t kMailTextLimit = 2020;

// True for http:, https: and mailto: addresses without control characters or blanks.
bool IsOpenableURL(const char* url);
// "mailto:" with the address, then "?subject=" and "&body=" with both percent-encoded (null is
// empty); cut after kMailTextLimit characters, never inside an escape.
std::string BuildMailURL(const char* address, const char* subject, const char* body);

// Runs a program from an argument vector (argv[0] is looked up in PATH); 0 when it started.
typedef int32 (*URLLauncher)(const char* const* argv);
// Tests install a launcher that records instead of starting anything; null restores the default.
void SetURLLauncher(URLLauncher launcher);

// Opens the mail program with a new message; -1 when the text is not an openable address.
int32 SendMail(const char* address, const char* subject, const char* body);
// Opens the page in the desktop's browser; -1 for any address but http, https and mailto.
int32 OpenURL(const char* url);
