// File URI lists (text/uri-list) as other programs drag and paste them: local paths read out of
// them with bounds, and paths written into them with their bytes percent-encoded.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t kPlatMaxUriListFiles = 4096;
constexpr size_t kPlatMaxUriListPathBytes = 4096;

// A system path ('/') as a file URI.
std::string PlatFileUriFromPath(const std::string& systemPath);
// The local paths of a uri-list, in order: comments skipped, only "file:" URIs with no host or
// "localhost", percent-decoded, without NUL bytes, at most kPlatMaxUriListFiles paths of at most
// kPlatMaxUriListPathBytes each.
std::vector<std::string> PlatPathsFromUriList(const char* text, size_t length);
