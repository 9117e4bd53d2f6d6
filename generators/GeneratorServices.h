// Connecting the generators layer to the layers below it: the services that phrases and the
// variation database call, the phrase-database factory of the database registry, and reading
// stored variations.
#pragma once

#include "framework/PTypes.h"

class ChunkStream;
class Modificator;

// Installs every service of this layer and the phrase-database factory; call once at start-up
// before InitDatabases. Calling it again changes nothing.
void InstallGeneratorServices();

// Reads the next "ctrl" chunk onto a copy of the variation template its name names (the caller
// owns the result). A chunk whose name no template carries is stepped over, so that a reader
// of a run of "ctrl" chunks moves on; the result is then null. A chunk of another tag is left
// unread.
Modificator* ReadOrSkipModificatorChunk(ChunkStream* stream);
