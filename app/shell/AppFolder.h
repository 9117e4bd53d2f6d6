// The application folder and the data tree the program ships: finding the tree and seeding a
// new user's folder from it without ever replacing what the user has.
#pragma once

#include <string>

#include "framework/PTypes.h"

// The environment variable that names the data tree (for installations and tests).
constexpr const char* kDataTreeVariable = "MELVANTA_DATA";

// The shipped data tree, in the system's form: $MELVANTA_DATA when set, else the first "data"
// folder holding "DB" beside the program or one or two levels above it, else
// "../share/melvanta" beside the program's folder. Empty when none holds "DB"; looked (may be
// null) then names where it looked.
std::string FindShippedDataTree(std::string* looked);

// Copies into target every regular file of source that target lacks, folder by folder (at most
// kMaxSeedDepth levels), making the folders it needs; nothing in target is replaced. The number
// of files copied, or -1 when target cannot be made.
constexpr int32 kMaxSeedDepth = 8;
int32 CompleteFolderFrom(const std::string& source, const std::string& target);

// Makes the folder and every missing folder above it; false when it cannot.
bool MakeFolderPath(const std::string& folder);
