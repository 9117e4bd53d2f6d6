// The report of placements removed by validation.
#include "PlacementReport.h"

#include <cstdio>
#include <string>


void FormatPlacementRemovalReport(int32 count, bool noMorphSource, bool twoMorphers, char* out,
	size_t outSize)
{
	if (out == nullptr || outSize == 0)
		return;
	char head[96];
	// A count of 1 gives "1 phrase was removed"; any other, 0 included, gives the plural, as in "3
	// phrases were removed".
	snprintf(head, sizeof(head), "%d phrase%s removed for the following reason(s):\n", (int)count,
		count == 1 ? " was" : "s were");
	std::string text = head;
	if (noMorphSource)
		text += "- no source phrase found for Phrase Morpher\n";
	if (twoMorphers)
		text += "- two Phrase Morphers one after the other is not allowed\n";
	// The text is assembled at full length first, so outSize alone decides where it is cut.
	snprintf(out, outSize, "%s", text.c_str());
}
