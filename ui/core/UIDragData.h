// What a drag carries: the program's own messages as sized, process-stamped images; files as
// a list of file URIs; and the messages the drop target builds from them ('_DRP' with "file"
// strings, 'UNKN' for anything else). Everything read here comes from outside and is checked.
#pragma once

#include <string>
#include <vector>

#include "framework/PTypes.h"

class PMessage;

constexpr uint32 kDropFilesWhat = FourCC('_', 'D', 'R', 'P');
constexpr uint32 kDropUnknownWhat = FourCC('U', 'N', 'K', 'N');
// The first word of a dragged message's image: EncodeDragMessage writes it and
// DecodeDragMessage takes only images that start with it.
constexpr uint32 kDragImageMagic = FourCC('M', 'v', 'D', 'g');

// The X11 drag type of the program's own messages; files travel as text/uri-list.
constexpr const char* kDragMessageType = "application/x-melvanta-message";
constexpr const char* kDragUriListType = "text/uri-list";

// Bounds of what a drop may bring.
constexpr size_t kMaxDragImageBytes = 16 * 1024 * 1024;
constexpr size_t kMaxDroppedFiles = 4096;  // as the platform's uri-list reader
constexpr size_t kMaxDroppedPathBytes = 4096;

// The image of a message to drag: a header (magic, this process's id, the message's size) and
// the flattened message. False when the message cannot be flattened or is too large.
bool EncodeDragMessage(const PMessage* message, std::vector<uint8>* image);
// Reads an image of exactly size bytes into message. Only images made by this process are
// taken (they may carry pointers that mean something only here); false for anything else, and
// the message is then empty.
bool DecodeDragMessage(const void* image, size_t size, PMessage* message);

// A system path ('/') as a file URI with its bytes percent-encoded where URIs need it.
std::string FileUriFromPath(const std::string& systemPath);
// The local paths of a text/uri-list ('/'), in order: comments skipped, only "file:" URIs with
// no host or "localhost", percent-decoded, without NUL bytes, at most kMaxDroppedFiles paths of
// at most kMaxDroppedPathBytes each.
std::vector<std::string> PathsFromUriList(const char* text, size_t length);

// '_DRP' with one "file" string per path, in the system's form as the window's own drops
// carry them (their bytes unchanged).
void MakeDropFilesMessage(const std::vector<std::string>& systemPaths, PMessage* message);
// The drop message for what a drag brought: the program's message when image decodes, else
// '_DRP' from a uri-list, else 'UNKN'.
void MakeDropMessage(const std::string& type, const void* data, size_t size, PMessage* message);
// The first "file" string of a '_DRP' message as a uri-list of one file URI (only the first
// file travels), sized to the path; empty when there is none.
std::string DragOutUriList(const PMessage* message);
